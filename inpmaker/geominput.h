// The command line, the two geometry readers, the basis list and the
// text-file reader of the input generator. Messages go to the streams
// given, with the texts of the program.
#pragma once
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "inpmaker/geometry.h"

namespace inpmaker {

struct Args {
  std::string builder_path;  // empty with "-none"
  std::string deck_path;     // the second argument (empty when none was given)
  bool usage = false;        // the usage text was printed: the program ends
};

inline constexpr const char* kUsage =
    "Usage: inpmaker <file_name.xlb> [<file_name.inp>]  or \n"
    "       inpmaker -none            <file_name.inp>\n";

// Arguments after the program name; prints the usage text on `out` when
// they give neither a builder file nor a deck.
Args parse_args(std::span<const std::string> args, std::ostream& out);

// A builder file ("-": standard input) into `g`, in bohr. Sets the builder
// file name (the path after its last "/") and the deck path (`deck` when
// given, else the path with its extension replaced by ".inp"). 0, or -1
// when the file is refused or cannot be opened.
int read_xlb_geometry(const std::string& path, const std::string& deck, Geometry& g,
                      std::string& builder_name, std::string& deck_path, std::istream& in,
                      std::ostream& err);

// The atoms after the geometry card of a deck; 0 (atoms or none), or -1
// when it cannot be opened.
int read_inp_geometry(const std::string& path, Geometry& g, std::ostream& err);

// The entries of the "Basis Set:" combo: entry 0 empty in both lists.
struct BasisList {
  std::vector<std::string> names, values;
};
inline constexpr int kMaxBasisEntries = 1000;
inline constexpr int kMaxBasisSubdirs = 100;

// The basis folder as the main program resolves it: XAL_BASDIR when it
// names a folder; else "basis" under XAL_ROOT, else under `install_root`
// when that is a folder, else under `build_root` (the build tree of the
// main program), with the message naming it on `err` when XAL_BASDIR is set
// or that folder is missing.
std::string basis_dir(const std::string& install_root, const std::string& build_root,
                      std::ostream& err);
// The stored basis names, then the ".bas" files of `dir` and of its
// subfolders (as full paths).
BasisList get_basis_dir(const std::string& dir);

void sort_basis_names(std::vector<std::string>& names);

// The whole text of a file into `text`; -1 (text untouched) when it cannot be opened.
int read_text_file(const std::string& path, std::string& text);

}  // namespace inpmaker
