/*
 * Turns one geometry file into a "$coord" block on standard output. cnvmain checks the arguments
 * and the file, prepares the keys and the output unit for the shared readers, then sends the file
 * by its style to rdstdgeo, rdinpgeo or landed_reader. A deck is searched for its geometry card,
 * and the text after the card, or the file the card names, goes on to one of the other two or is
 * copied straight out. Symbols, coordinates and line numbers collect in one Atoms table, which is
 * checked as a whole before write_block prints it, so a refused coordinate leaves no partial block
 * behind.
 */
#include "xyzmorph/convert.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/slv.h"
#include "framework/units.h"
#include "molecule/readers.h"

namespace xyzmorph {

namespace {

constexpr int kGeomUnit = 64;
constexpr int kOutUnit = 6;

// The card words that end the main program's own atom lines.
constexpr std::array<std::string_view, 35> kCardWords = {
    "titl", "file", "cpu ", "text", "calc", "geom", "basi", "inte", "gues", "scf ", "forc", "intc",
    "freq", "nbo ", "pop ", "pop=", "semi", "opti", "mass", "nmr ", "lmp2", "numh", "rest", "nucl",
    "mp2 ", "mem=", "%mem", "jump", "clea", "stop", "mtst", "dyna", "anfc", "corr", "ffld"};

// Changes ASCII letters only, whatever the locale, and keeps the length, so an offset found in the
// lowered text also holds in the original.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// Strips blanks only; tabs have already become blanks in get_line.
std::string ltrim(const std::string& s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}

// A line of at most `width` characters, tabs as blanks; false at the end.
bool get_line(std::istream& in, std::string& line, std::size_t width) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::replace(line.begin(), line.end(), '\t', ' ');
  // The rest of an overlong line is dropped, not handed on as a further line.
  if (line.size() > width) line.resize(width);
  return true;
}

bool ends_geometry(const std::string& line) {
  // Padding to four characters lets a short word match its table entry ("SCF" becomes "scf ") and
  // turns an empty line into four blanks, which also ends the geometry.
  const std::string w = lower((line + "    ").substr(0, 4));
  if (w == "    ") return true;
  return std::find(kCardWords.begin(), kCardWords.end(), w) != kCardWords.end();
}

// The named values the readers use, the output unit on standard output and
// the converter's form of the readers' fatal reports.
void report(int errnum, std::string_view routine, std::string_view msg, std::int64_t n1,
            std::int64_t n2) {
  // The units and std::cout share standard output, so the units are flushed first to keep a
  // reader's earlier lines ahead of its error report.
  xal::io::flush_all();
  converr(std::cout, errnum, routine, msg, n1, n2);
  std::cout.flush();
}

void program_setup() {
  xal::setival(xal::key::accu, 15);
  xal::depotini();
  xal::physcon();
  // Skipped when the unit is already open, so a second run in the same process does not open it
  // again.
  if (!xal::io::is_open(kOutUnit)) xal::io::open_std(kOutUnit, 1);
  xal::setival(xal::key::iout, kOutUnit);
  xal::setival(xal::key::icond, kOutUnit);
  xal::setival(xal::key::icon, kOutUnit);
  xal::set_err_output_unit(kOutUnit);
  xal::set_fatal_report(report);
}

// A private folder for the Z-matrix reader's working copy, removed at the end.
struct PrivateDir {
  std::string path;
  PrivateDir() {
    const char* t = ::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp fills in the X's in place; when it
    // fails, path stays empty, and code that needs the folder has to test for that.
    std::string templ = std::string(t && *t ? t : "/tmp") + "/xyzmorph.XXXXXX";
    if (::mkdtemp(templ.data())) path = templ;
  }
  ~PrivateDir() {
    // The error code form keeps remove_all from throwing out of a destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

struct Run {
  Atoms atoms;
  std::string source;   // the file the atoms came from (a deck's referenced file)
  bool copied = false;  // the "xlb" copy went to standard output instead of a block
};

// A reader that found no atom: refused, naming the file (and the deck's card).
int no_atoms(const std::string& where, int card_line, const std::string& style) {
  std::cerr << "xyzmorph: " << where;
  if (card_line > 0) std::cerr << ", line " << card_line << " (its GEOM card)";
  std::cerr << ": no atoms read in the " << style << " style\n";
  return kFailed;
}

// The main program's atom lines, from the first line of `in`.
int rdstdgeo(std::istream& in, const std::string& where, int first_line, Atoms& a) {
  std::string line;
  int n = first_line;
  bool ended = false;
  for (; get_line(in, line, 80); ++n) {
    // Column 80 is blanked before the left trim, so it is counted in the file's line and not in
    // the trimmed text; at most 79 columns carry data.
    if (line.size() >= 80) line[79] = ' ';
    line = ltrim(line);
    // Comment lines are passed over but still counted in n. A blank line is no comment: it ends
    // the geometry just below.
    if (!line.empty() && (line[0] == '!' || line[0] == '?' || line[0] == '$')) continue;
    if (ends_geometry(line)) {
      ended = true;
      break;
    }
    // The symbol is the text before the first blank, at most 8 characters. "carbonyl1" has its
    // blank at offset 9 and is refused, and so is a line with no blank, such as a lone "O".
    const auto blank = line.find(' ');
    if (blank == std::string::npos || blank > 8) {
      converr(std::cout, 8, "GEOMETRY module", "Atomic Symbol Too Long for input atom",
              a.count() + 1, 0);
      return kFailed;
    }
    // The main program's list-directed reading: "nan", "inf" and 1e309
    // are no numbers there either.
    xal::ListReader values(std::string_view(line).substr(blank));
    double v[3];
    for (double& x : v)
      if (values.next_real(x) != 0) {
        std::cerr << "xyzmorph: " << where << ", line " << n
                  << ": three numbers expected after the symbol: " << rtrim(line) << "\n";
        return kFailed;
      }
    // Tested before the atom is added, so exactly kMaxAtoms atoms pass and the next atom line is
    // refused.
    if (a.count() == kMaxAtoms) {
      std::cerr << "xyzmorph: " << where << ": more than " << kMaxAtoms << " atoms\n";
      return kFailed;
    }
    // The three lists grow together, three xyz entries to one symbol and one line; cnvmain relies
    // on this when it finds a centre as k / 3.
    a.symbols.push_back(lower(line.substr(0, blank)));
    a.xyz.insert(a.xyz.end(), v, v + 3);
    a.lines.push_back(n);
  }
  if (a.count() > 0) return kWritten;
  std::cerr << "xyzmorph: " << where;
  if (ended)
    std::cerr << ", line " << n << ": the geometry ends before its first atom line: "
              << (line.empty() ? std::string("a blank line") : rtrim(line)) << "\n";
  else if (n == 1)
    std::cerr << ": no atom lines (the file holds no line)\n";
  else
    std::cerr << ": the file ends at line " << n - 1 << " before an atom line\n";
  return kFailed;
}

// One of the main program's foreign readers on `path`; the Z-matrix style
// gets room for `zmat_lines` lines.
int landed_reader(const std::string& style, const std::string& path, int zmat_lines, Atoms& a) {
  // Five doubles a centre; the loop at the end takes x, y and z from slots 1 to 3 and gets the
  // symbol through atom_label.
  std::vector<double> xnuc(5 * std::size_t(kMaxAtoms), 0.0);
  std::vector<int> nmolend(std::size_t(kMaxAtoms) + 1, 0);
  int nat = 0, nmol = 0;
  // Declared outside the try so that the folder outlives the catch block: close_all runs before
  // the destructor removes the files.
  PrivateDir scratch;
  try {
    xal::io::OpenSpec old;
    old.status = xal::io::Status::Old;
    if (xal::io::open(kGeomUnit, path, old) != 0) {
      std::cerr << "xyzmorph: cannot read " << path << "\n";
      return kFailed;
    }
    if (style == "rv90") {
      xal::rdrv90(kGeomUnit, xnuc, nat, true);
    } else if (style == "pdb") {
      xal::rdpdb(kGeomUnit, xnuc, nat, true);
    } else if (style == "mop") {
      xal::readmopac(kGeomUnit, xnuc, nat);
    } else if (style == "car") {
      xal::rdcar(kGeomUnit, xnuc, nat, nmol, nmolend, true);
    } else if (style == "hin") {
      xal::readhyper(kGeomUnit, xnuc, nat);
    } else if (style == "zmat") {
      if (scratch.path.empty()) {
        std::cerr << "xyzmorph: no private folder for the Z-matrix of " << path << "\n";
        return kFailed;
      }
      // Set before the call, so that the working copy is named inside the private folder and not
      // beside the user's file.
      xal::setchval(xal::key::jobname, scratch.path + "/z");
      xal::rdzmatin(kGeomUnit, 0, xnuc, zmat_lines, nat, true);
    }
    xal::io::close(kGeomUnit);
  } catch (const xal::Termination& t) {
    xal::io::close_all();
    // Status 9, the stop of the Z-matrix checks, is passed on as the exit status; any other stop
    // becomes kFailed. The reader has already reported the error.
    return t.status == 9 ? kZmatStop : kFailed;
  }
  for (int i = 0; i < nat; ++i) {
    const double* r = xnuc.data() + 5 * std::size_t(i);
    a.symbols.push_back(lower(rtrim(xal::atom_label(r))));
    for (int k = 1; k <= 3; ++k) a.xyz.push_back(r[k]);
    // With 0 here cnvmain names the file without a line number.
    a.lines.push_back(0);
  }
  return kWritten;
}

// The lines of `in` from here on, in a private file for a reader of units;
// its name tells where they came from ("job.inp after its GEOM card").
std::string rest_to_file(std::istream& in, const PrivateDir& d, const std::string& from) {
  const auto slash = from.rfind('/');
  const std::string base = slash == std::string::npos ? from : from.substr(slash + 1);
  const std::string path = d.path + "/" + base + " after its GEOM card";
  std::ofstream out(path, std::ios::binary);
  out << in.rdbuf();
  return path;
}

// A prefix test: the style "pdbx" passes for "pdb", while a text shorter than the word fails.
bool word_at(const std::string& s, std::string_view w) { return s.compare(0, w.size(), w) == 0; }

// An input deck: the geometry after its GEOM card, in the style it names.
int rdinpgeo(const std::string& path, Run& run) {
  std::ifstream deck(path, std::ios::binary);
  std::string line, card;
  int n = 0;
  bool found = false;
  while (n < 100 && get_line(deck, line, 256)) {
    ++n;
    card = ltrim(line);
    const std::string w = lower((card + "    ").substr(0, 4));
    if (w == "geom" || w == "nucl") {
      found = true;
      break;
    }
  }
  if (!found && n < 100) {
    std::cerr << "xyzmorph: " << path << ": no GEOM or NUCL card (the deck holds " << n
              << (n == 1 ? " line)\n" : " lines)\n");
    return kFailed;
  }
  // The blanks let "bohr " match as the last word of the card and give a file name or style a
  // blank to stop at.
  card.resize(256, ' ');  // a record of 256 columns
  const std::string low = lower(card);
  // An offset of at most 75 means that the five characters "bohr " end by column 80.
  const bool bohr = low.find("bohr ") != std::string::npos && low.find("bohr ") <= 75;
  // The referenced file: after the last "file=", up to the first blank.
  std::string file;
  std::size_t file_at = std::string::npos;
  for (std::size_t p = low.find("file="); p != std::string::npos && p <= 74; p = low.find("file=", p + 1))
    file_at = p;
  if (file_at != std::string::npos) {
    // Cut from card and not from low, because file names keep their letter case.
    const std::string after = card.substr(file_at + 5);
    file = rtrim(after.substr(0, after.find(' ')));
  }
  // The style: the word after the last "geom=", "nucl=" or "style=".
  const std::string head = low.substr(0, file_at);
  // The search stops at "file=", so a key inside the file name is not taken for a style. The key
  // furthest right wins: in "geom=xal style=car" the offsets are 0 and 9, and the style is "car".
  std::string style;
  std::size_t best = std::string::npos, best_len = 0;
  for (std::string_view key : {"geom=", "nucl=", "style="})
    for (std::size_t p = head.find(key); p != std::string::npos; p = head.find(key, p + 1))
      if (best == std::string::npos || p > best) best = p, best_len = key.size();
  if (best != std::string::npos) {
    const std::string after = head.substr(best + best_len);
    style = after.substr(0, std::min(after.find(' '), std::size_t(4)));
  }

  std::ifstream referenced;
  std::istream* src = &deck;
  std::string where = path;
  int first_line = n + 1;
  if (!file.empty()) {
    const auto slash = path.rfind('/');
    // A relative name is tried in the deck's folder first: "sub/d.inp" naming "w.xyz" tries
    // "sub/w.xyz", then "w.xyz" as written.
    const std::string beside = slash == std::string::npos ? file : path.substr(0, slash + 1) + file;
    for (const std::string& cand : {beside, file}) {
      referenced.open(cand, std::ios::binary);
      if (referenced.is_open()) {
        where = cand;
        break;
      }
    }
    // Opening a folder as a stream can succeed on Linux, so it is ruled out separately.
    if (!referenced.is_open() || std::filesystem::is_directory(where)) {
      std::cerr << "xyzmorph: " << path << ", line " << n << ": cannot read the file " << file
                << " its GEOM card names\n";
      return kFailed;
    }
    src = &referenced;
    first_line = 1;
  }
  run.source = where;
  int rc = kWritten;
  PrivateDir d;
  // An "xlb" text is passed through, cut to 80 columns and without trailing blanks. The atom table
  // stays empty, and copied keeps cnvmain from adding a block.
  if (word_at(style, "xlb")) {
    std::string l;
    while (std::getline(*src, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (l.size() > 80) l.resize(80);
      std::cout << rtrim(l) << "\n";
    }
    run.copied = true;
    return kWritten;
  }
  if (style.empty() || word_at(style, "xal") || style == "rv92" || style == "oord") {
    rc = rdstdgeo(*src, where, first_line, run.atoms);
  } else if (word_at(style, "car") || style == "rv90" || word_at(style, "hin") || style == "zmat") {
    if (d.path.empty()) {
      std::cerr << "xyzmorph: no private folder for the geometry of " << path << "\n";
      return kFailed;
    }
    const std::string copy = first_line == 1 ? where : rest_to_file(*src, d, path);
    const std::string kind = style == "rv90" || style == "zmat" ? style : style.substr(0, 3);
    rc = landed_reader(kind, copy, kDeckZmatLines, run.atoms);
    if (rc == kWritten && run.atoms.count() == 0) return no_atoms(path, n, kind);
  }
  // Applies to every style that fills the table: 1.4 bohr becomes 0.740848.
  if (rc == kWritten && bohr)
    for (double& v : run.atoms.xyz) v *= kBohrToAngstrom;
  return rc;
}

const char* const kUsage[] = {"",
                              "Usage: xyzmorph <input_file> <input_style>",
                              "<input_style> may be:",
                              "",
                              "   inp  - standard xal input file",
                              "   rv90 - old Rovena 90 geometry format",
                              "   pdb  - protein data base file",
                              "   mop  - MOPAC Z-matrix format",
                              "   car  - Biosym <car> file",
                              "   zmat - Z matrix",
                              "   hin  - Hyperchem input",
                              ""};

std::string f10_6(double v) {
  // Room for the largest double, which takes 309 digits before the point.
  char b[400];
  std::snprintf(b, sizeof b, "%10.6f", v);
  return b;
}

void field(std::ostream& out, double v) {
  const std::string b = f10_6(v);
  out << (b.size() > 10 ? std::string(10, '*') : b);
}

}  // namespace

// Judged on the rounded text: 999.9999994 prints as 999.999999 and fits, 999.9999996 becomes
// 1000.000000, 11 characters, and does not. Finiteness is tested separately because "nan" would
// pass on length.
bool fits_field(double v) { return std::isfinite(v) && f10_6(v).size() <= 10; }

// Expects lower case. "x1", "q" and "du" are dummies; "xe" and "xe1" are xenon and kept, and "du1"
// is kept because "du" must match whole.
bool is_dummy(const std::string& s) {
  return (!s.empty() && s[0] == 'x' && s.rfind("xe", 0) != 0) || s == "du" ||
         (!s.empty() && s[0] == 'q');
}

void write_block(std::ostream& out, const Atoms& a) {
  out << "$coord 1.0\n";
  for (int i = 0; i < a.count(); ++i) {
    const std::string& s = a.symbols[std::size_t(i)];
    if (is_dummy(s)) continue;
    out << ' ';
    for (int k = 0; k < 3; ++k) {
      field(out, a.xyz[3 * std::size_t(i) + std::size_t(k)]);
      out << "  ";
    }
    char sym[16];
    std::snprintf(sym, sizeof sym, "%-8.8s", s.c_str());
    out << "  " << sym << "\n";
  }
  out << "$end\n";
}

void converr(std::ostream& out, int errnum, std::string_view routine, std::string_view msg,
             long long n1, long long n2) {
  out << " CONVERT: ** Error no.  " << errnum << " in " << routine << " **\n";
  // Two zeros stand for no parameters; one nonzero value prints both.
  if (n1 != 0 || n2 != 0)
    out << " CONVERT: " << msg << " parameters: " << n1 << " " << n2 << "\n";
  else
    out << " CONVERT " << msg << "\n";
}

int cnvmain(std::span<const std::string> args) {
  // A wrong count prints the usage but does not stop the run: with three arguments the first two
  // are still converted.
  if (args.size() != 2)
    for (const char* l : kUsage) std::cout << ' ' << l << '\n';
  std::string file = args.size() > 0 ? rtrim(args[0].substr(0, 256)) : "";
  std::string style = args.size() > 1 ? rtrim(args[1].substr(0, 4)) : "";
  if (file.empty() || !xal::io::file_exists(file)) {
    std::cerr << "xyzmorph: no input file " << (file.empty() ? std::string("given") : file) << "\n";
    return kFailed;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    std::cerr << "xyzmorph: " << file << " is a folder, not a geometry file\n";
    return kFailed;
  }
  // Only a regular file is judged by its size, as a pipe can hold lines without reporting one.
  if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0) {
    std::cerr << "xyzmorph: " << file << " is empty\n";
    return kFailed;
  }
  // Proves the file readable and is also the stream rdstdgeo reads; the other styles open the path
  // themselves.
  std::ifstream probe(file);
  if (!probe) {
    std::cerr << "xyzmorph: cannot read " << file << "\n";
    return kFailed;
  }
  program_setup();
  Run run;
  run.source = file;
  int rc = kWritten;
  // Styles are compared in lower case only, so "PDB" is not recognized. "read", "rv90" and "zmat"
  // must match whole, the rest by their first three letters.
  if (style == "read" || word_at(style, "xyz")) {
    rc = rdstdgeo(probe, file, 1, run.atoms);
  } else if (word_at(style, "inp")) {
    rc = rdinpgeo(file, run);
  } else if (style == "rv90" || word_at(style, "pdb") || word_at(style, "mop") ||
             word_at(style, "car") || style == "zmat" || word_at(style, "hin")) {
    const std::string kind = style == "rv90" || style == "zmat" ? style : style.substr(0, 3);
    rc = landed_reader(kind, file, kMaxAtoms, run.atoms);
    if (rc == kWritten && run.atoms.count() == 0) rc = no_atoms(file, 0, kind);
  } else {
    std::cout << " Unrecognized input format - BYE!\n";
    return kFailed;
  }
  std::cout.flush();
  if (rc != kWritten) return rc;
  // A reader's arithmetic (a Z-matrix of absurd lengths) can leave what
  // no file line held; the main program refuses such a centre too.
  // A kept centre whose coordinate the F10.6 field cannot hold is refused
  // rather than written as asterisks.
  for (std::size_t k = 0; k < run.atoms.xyz.size(); ++k) {
    const double v = run.atoms.xyz[k];
    const std::size_t i = k / 3;
    const bool finite = std::isfinite(v);
    // A dummy may lie outside the field because write_block leaves it out, but even a dummy must
    // be finite.
    if (finite && (fits_field(v) || is_dummy(run.atoms.symbols[i]))) continue;
    std::cerr << "xyzmorph: " << (finite ? run.source : file);
    if (finite && run.atoms.lines[i] > 0) std::cerr << ", line " << run.atoms.lines[i];
    if (!finite)
      std::cerr << ": a coordinate of centre " << i + 1 << " is not a finite number\n";
    else
    {
      char value[64];
      std::snprintf(value, sizeof value, "%.10g", v);
      std::cerr << ": coordinate " << "xyz"[k % 3] << " of centre " << i + 1 << " (" << value
                << ") does not fit the output field F10.6 (-99.999999 to 999.999999)\n";
    }
    return kFailed;
  }
  if (!run.copied) write_block(std::cout, run.atoms);
  std::cout.flush();
  return kWritten;
}

}  // namespace xyzmorph
