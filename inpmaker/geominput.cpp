/*
 * Gathers what the window needs before it opens: the arguments, a molecule from a builder file or
 * an existing deck, and the basis sets on offer. The paths parse_args fills in decide which reader
 * runs. Both readers empty the geometry first and pass their atoms through add_atom, which leaves
 * them in bohr. The builder reader refuses an incomplete file, while the deck reader stops quietly
 * at the first line that is no atom. The folder found by basis_dir is the one get_basis_dir lists.
 */
#include "inpmaker/geominput.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "basis/basis.h"
#include "viewer/calc/filepaths.h"
#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/textin.h"

namespace inpmaker {

namespace {

constexpr int kXlbLine = 279;   // 278 characters a line
constexpr int kDeckLine = 200;  // 199 characters a line

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// With a factor of 1 the coordinates are taken as angstrom. A caller whose numbers are already in
// bohr passes kAngstromPerBohr, so that the two conversions cancel. The symbol is cut to the two
// characters Geometry allows.
void add_atom(Geometry& g, double x, double y, double z, double factor, std::string sym) {
  const double f = factor * orvane::kBohrPerAngstrom;
  g.xyz.push_back({x * f, y * f, z * f});
  g.symbols.push_back(sym.substr(0, 2));
}

// A dot before the last slash belongs to a folder: "run.1/water" becomes "run.1/water.inp", while
// "run.1/water.xlb" loses its old extension first.
std::string with_extension(const std::string& path, const std::string& ext) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

// The ".bas" files of a folder, sorted, without their extension.
std::vector<std::string> bas_files(const std::string& dir) {
  std::vector<std::string> names = orvane::get_dir_listing(dir, ".bas");
  sort_basis_names(names);
  return names;
}

std::string stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// A file for reading; a folder is refused (reading one throws).
bool open_file(std::ifstream& f, const std::string& path) {
  if (orvane::isadirectory(path)) return false;
  f.open(path, std::ios::binary);
  return f.is_open();
}

// Runs `read`; a read error of the stream (the run time throws
// std::ios_base::failure from a failing read) names the file and gives -1.
template <class Read>
int guarded_read(const std::string& path, std::ostream& err, Read read) {
  try {
    read();
  } catch (const std::ios_base::failure& e) {
    err << "Error reading " << path << ": " << e.what() << "\n";
    return -1;
  }
  return 0;
}

}  // namespace

Args parse_args(std::span<const std::string> args, std::ostream& out) {
  Args a;
  if (!args.empty() && args[0] == "-none") {
    if (args.size() >= 2) a.deck_path = args[1];
  } else if (!args.empty()) {
    a.builder_path = args[0];
    if (args.size() >= 2) a.deck_path = args[1];
  }
  if (a.builder_path.empty() && a.deck_path.empty()) {
    out << kUsage << '\n';
    a.usage = true;
  }
  return a;
}

int read_xlb_geometry(const std::string& path, const std::string& deck, Geometry& g,
                      std::string& builder_name, std::string& deck_path, std::istream& in,
                      std::ostream& err) {
  // The geometry changes before any check is made, so after -1 it may be empty or hold the atoms
  // read so far.
  g.clear();
  builder_name = orvane::base_part(path);
  std::ifstream file;
  std::istream* src = &in;
  if (path != "-") {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.substr(dot) != ".xlb") {
      err << "Invalid extension.  Unable to open " << path << " file.\n";
      return -1;
    }
    if (!open_file(file, path)) {
      err << "Unable to open " << path << " file.\n";
      return -1;
    }
    src = &file;
  }
  // Standard input has no name to derive a deck from.
  deck_path = !deck.empty() ? deck : path == "-" ? std::string("untitled.inp") : with_extension(path, ".inp");
  orvane::LineSource lines(*src);
  std::string line;
  // a file the builder wrote whole: every atom line read, finite, and its
  // closing "$end"; anything less is refused, naming the file and line
  int number = 0, bad_line = 0;
  bool ended = false;
  auto next = [&] {
    const bool ok = lines.read(line, kXlbLine);
    if (ok) ++number;
    return ok;
  };
  const int r = guarded_read(path, err, [&] {
    while (next()) {
      if (orvane::starts_with(line, "$end")) ended = true;
      if (!orvane::starts_with(line, "$coord")) continue;
      double factor = 1.0;
      if (orvane::scan(orvane::after(line, 7), factor) != 1) factor = 1.0;
      while (next()) {
        if (orvane::starts_with(line, "$")) {
          // The line that closes the atom block goes back to the outer loop, which must see it as
          // $end or as another $coord. The count steps back too, since next() will count the same
          // line again.
          lines.unread(line);
          --number;
          break;
        }
        double x = 0, y = 0, z = 0;
        std::string sym;
        if (orvane::scan(line, x, y, z, sym) < 4 || !std::isfinite(x) || !std::isfinite(y) ||
            !std::isfinite(z)) {
          if (!bad_line) bad_line = number;
          continue;
        }
        add_atom(g, x, y, z, factor, lower(sym));
      }
    }
  });
  if (r != 0) return r;
  const std::string where = path == "-" ? std::string("standard input") : path;
  if (number == 0) {
    err << where << " is empty.\n";
    return -1;
  }
  // Tested before the bad line: a file cut inside an atom line can fail both tests, and then the
  // missing end is the cause to report.
  if (!ended) {
    err << where << " ends after line " << number << " without its $end: the file is cut.\n";
    return -1;
  }
  if (bad_line) {
    err << where << " line " << bad_line << ": not an atom line (x y z symbol, finite numbers).\n";
    return -1;
  }
  if (g.xyz.empty()) {
    err << where << " has no atoms.\n";
    return -1;
  }
  return 0;
}

int read_inp_geometry(const std::string& path, Geometry& g, std::ostream& err) {
  g.clear();
  std::ifstream file;
  if (!open_file(file, path)) {
    err << "Unable to open input file " << path << "\n\n";
    return -1;
  }
  orvane::LineSource lines(file);
  std::string line;
  bool in_geometry = false;
  double factor = 1.0;
  return guarded_read(path, err, [&] {
    while (lines.read(line, kDeckLine)) {
      line = lower(line);
      if (!in_geometry) {
        if (orvane::starts_with(line, "geom")) {
          in_geometry = true;
          factor = line.find("bohr") != std::string::npos ? orvane::kAngstromPerBohr : 1.0;
        }
        continue;
      }
      int num = 0;
      double x = 0, y = 0, z = 0;
      std::string sym;
      // "1 o 0.0 0.0 0.1" fills five fields; "o 0.0 0.0 0.1" fails at the number and is scanned
      // again as four. A line that fits neither form, a blank one included, ends the geometry, and
      // directly after the card that means no atoms but still 0.
      if (orvane::scan(line, num, sym, x, y, z) < 5) {
        sym.clear();
        if (orvane::scan(line, sym, x, y, z) < 4) break;
      }
      add_atom(g, x, y, z, factor, sym);
    }
  });
}

std::string basis_dir(const std::string& install_root, const std::string& build_root,
                      std::ostream& err) {
  const char* env = std::getenv("XAL_BASDIR");
  if (env && *env && orvane::isadirectory(env)) return env;
  std::string root;
  // XAL_ROOT is taken without testing that it is a folder, unlike the install root; a missing
  // "basis" under it shows up in the message below.
  if (const char* r = std::getenv("XAL_ROOT"); r && *r)
    root = r;
  else if (!install_root.empty() && orvane::isadirectory(install_root))
    root = install_root;
  else
    root = build_root;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string dir = root + "/basis";
  // without XAL_BASDIR the main program takes this folder too: a word only
  // when the variable names no folder or this one is missing
  if ((env && *env) || !orvane::isadirectory(dir)) {
    err << "XAL_BASDIR environmental variable is not set to a valid directory!\n"
        << "Trying default XAL_BASDIR " << dir << "\n";
    err.flush();
  }
  return dir;
}

BasisList get_basis_dir(const std::string& folder) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  BasisList b;
  // Names and values grow in pairs, so one index serves both. Past kMaxBasisEntries, the empty
  // first entry included, additions are dropped silently, so the order of the calls below decides
  // which sets are kept.
  auto add = [&](std::string name, std::string value) {
    if (int(b.names.size()) >= kMaxBasisEntries) return;
    b.names.push_back(std::move(name));
    b.values.push_back(std::move(value));
  };
  add("", "");
  for (std::string_view n : xal::stored_basis_names()) add(std::string(n), std::string(n));
  for (const std::string& f : bas_files(dir)) add(stem(f), stem(f));
  std::vector<std::string> subs = orvane::get_dir_listing(dir, "DIRECTORY");
  if (subs.size() > std::size_t(kMaxBasisSubdirs)) subs.resize(std::size_t(kMaxBasisSubdirs));
  for (const std::string& sub : subs) {
    const std::string folder = dir + "/" + sub;
    // The value is the full path with its ".bas" ending, which marks a basis as a file; sets
    // directly in the folder go by bare name instead.
    for (const std::string& f : bas_files(folder)) add(stem(f), folder + "/" + f);
  }
  return b;
}

// Two bubble sorts: the first by bytes, the second moving shorter names forward among neighbours
// with the same first character. The first puts "6-311g.bas" before "6-31g.bas", as '1' sorts
// before 'g'; the second swaps them, 9 characters against 10. Equal lengths are not swapped, which
// keeps their byte order and lets the loop end.
void sort_basis_names(std::vector<std::string>& names) {
  const std::size_t n = names.size();
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 1; i < n; ++i)
      if (names[i - 1].compare(names[i]) > 0) {
        std::swap(names[i - 1], names[i]);
        swapped = true;
      }
  }
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 1; i < n; ++i) {
      const std::string &a = names[i - 1], &b = names[i];
      if (!a.empty() && !b.empty() && a[0] == b[0] && b.size() < a.size()) {
        std::swap(names[i - 1], names[i]);
        swapped = true;
      }
    }
  }
}

int read_text_file(const std::string& path, std::string& text) {
  std::ifstream f;
  if (!open_file(f, path)) return -1;
  std::ostringstream ss;
  std::ostringstream ignored;
  if (guarded_read(path, ignored, [&] { ss << f.rdbuf(); }) != 0) return -1;
  // Assigned after the whole read, so a failure leaves the caller's text alone. An empty file
  // gives an empty text and 0.
  text = ss.str();
  return 0;
}

}  // namespace inpmaker
