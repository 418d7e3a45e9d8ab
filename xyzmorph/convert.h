// xyzmorph: one molecule from a geometry file, in a named input style, as a
// "$coord" block on standard output. The foreign styles are read by the
// main program's geometry readers (molecule/), the main program's own atom
// lines and decks here.
#pragma once
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace xyzmorph {

inline constexpr int kMaxAtoms = 15000;      // the atom table
inline constexpr int kDeckZmatLines = 500;   // Z-matrix lines from a deck
inline constexpr double kBohrToAngstrom = 0.5291772486020578;

struct Atoms {
  std::vector<std::string> symbols;  // lower case, at most 8 characters
  std::vector<double> xyz;           // three a centre, in the file's unit
  std::vector<int> lines;            // each centre's line in its file, 0 when not known
  int count() const { return int(symbols.size()); }
};

// Exit status of a run: the block was written, a failure that names the
// file (and line), or a stop of the Z-matrix checks.
enum Status { kWritten = 0, kFailed = 1, kZmatStop = 9 };

// The whole program: arguments after the program name; the block, usage
// and reports on standard output, failures naming a file on standard error.
int cnvmain(std::span<const std::string> args);

// Whether `v` fits the block's F10.6 field (below 1000 and above -100).
bool fits_field(double v);
// The "$coord" block of the kept atoms (dummies and point charges left out).
void write_block(std::ostream& out, const Atoms& a);
bool is_dummy(const std::string& symbol);
// The two report lines of a reader's error.
void converr(std::ostream& out, int errnum, std::string_view routine, std::string_view msg,
             long long n1, long long n2);

}  // namespace xyzmorph
