// The Z-matrix file <job>.zmat (unit 1 within each call). Tables by
// columns, entry (i, c) 1-based at (c-1)*rows + (i-1); see zmatfile.h.
#include "molecule/zmatfile.h"

#include <algorithm>
#include <cmath>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

// Tables are by columns with n rows each. ztok holds the name and then three reference/value
// pairs, while zpar holds 3n names followed by their 3n value texts. ivar, zvname and zsign are
// not indexed by (i, c): their index is the running value number that zmvals hands out.
ZmatTables::ZmatTables(int n)
    : natoms(n),
      zsym(std::size_t(n), std::string(8, ' ')),
      ztok(7 * std::size_t(n), std::string(8, ' ')),
      zpar(6 * std::size_t(n), std::string(8, ' ')),
      parval(3 * std::size_t(n), 0.0),
      zval(3 * std::size_t(n), 0.0),
      iz(4 * std::size_t(n), 0),
      ivar(3 * std::size_t(n), 0),
      zvname(3 * std::size_t(n), std::string(8, ' ')),
      zsign(3 * std::size_t(n), 1) {}

namespace {

constexpr int kUnit = 1;
constexpr double kTetrahedral = 109.4712206344907;
const std::string kBlank8(8, ' ');

std::string zmat_path() { return getchtrim(key::jobname) + ".zmat"; }

bool open_old(const std::string& path, bool staged = false) {
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.staged = staged;
  return io::open(kUnit, path, spec) == 0;
}

// Next record as 80 columns; the iostat.
int read80(std::string& line) { return io::read_cols(kUnit, line, 80); }

// Reads the open file up to its "$zmat" line (left in line); a file
// without one stops the job.
void find_section(std::string& line) {
  // Only the first five columns are compared, so the "$zmatrix" line written by UpdZMAT is found
  // as well.
  for (;;) {
    if (read80(line) != 0) {
      io::close(kUnit);
      fatalerr(3, "Z-Matrix Read", "No $zmatrix section found on <zmat> file!");
    }
    if (line.compare(0, 5, "$zmat") == 0) return;
  }
}

bool blank_or_tab(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Fields of columns 1..79 (a field still open at column 79 is dropped),
// each cut or padded to 8 characters; at most maxf of them. With eq, "="
// separates fields too.
int split_fields(const std::string& line, int maxf, bool eq, std::string* out) {
  // Runs of separators count as one, so with eq set both "r1=1.09" and "r1 = 1.09" give the fields
  // "r1" and "1.09".
  auto sep = [eq](char c) { return blank_or_tab(c) || (eq && c == '='); };
  int nf = 0;
  std::size_t p = 0;  // 0-based column; 78 is column 79
  while (nf < maxf) {
    while (p <= 78 && sep(line[p])) ++p;
    // A field that starts in column 79 has no room left for a closing separator, so it is dropped
    // here already.
    if (p >= 78) break;
    const std::size_t start = p;
    while (p <= 78 && !sep(line[p])) ++p;
    if (p > 78) break;
    out[nf++] = pad(line.substr(start, p - start), 8);
  }
  return nf;
}

// Returns to the caller, so that several faults of one Z-matrix can be listed before errstop ends
// the job.
void error_line(std::string_view text) {
  errstop_text(getivalf(key::iout), "\n  " + std::string(text));
}

[[noreturn]] void integer_expected(std::string_view part) {
  error_line("***ERROR*** Integer Expected on Z-Matrix Line:" + fmt::A(pad(part, 8), 80));
  errstop(9);
}

// Digits of a part read up to its first blank or tab; other characters stop.
double part_digits(std::string_view part, int& ndig) {
  // ndig counts the digits that went into the result, leading zeros included. zmreal needs this to
  // scale a fraction: "05" gives 5 with ndig 2, hence 0.05.
  double v = 0.0;
  ndig = 0;
  for (char c : part) {
    if (blank_or_tab(c)) break;
    if (!digit(c)) integer_expected(part);
    v = 10.0 * v + (c - '0');
    ++ndig;
  }
  // The first loop ends at a blank, so the characters behind it are checked here. Digits there are
  // accepted but do not enter the value.
  for (char c : part)
    if (!digit(c) && !blank_or_tab(c)) integer_expected(part);
  return v;
}

// Value of position k (1-based value number) of a complete Z-matrix.
double value_at(std::span<const double> zval, int n, int k) {
  // Values are numbered bonds first, then angles, then third values, and the index skips the
  // unused leading rows of each column. For n = 4, k = 1 is zval[1] (bond of centre 2), k = 4 is
  // zval[6] (angle of centre 3) and k = 6 is zval[11] (third value of centre 4).
  if (k <= n - 1) return zval[std::size_t(k)];                    // bond of centre k+1
  if (k <= 2 * n - 3) return zval[std::size_t(n + (k - n + 2))];  // angle of centre k-n+3
  return zval[std::size_t(2 * n + (k - 2 * n + 5))];              // third of centre k-2n+6
}

// Number of values of a complete Z-matrix of n centres.
int value_count(int n) { return n <= 1 ? 0 : (n == 2 ? 1 : (n == 3 ? 3 : 3 * n - 6)); }

// The parameter list of UpdZMAT and WrZMAT, then "$end".
void write_params(int n, std::span<const double> zval, std::span<const int> ivar,
                  std::span<const std::string> zvname, std::span<const int> zsign) {
  for (int k = 1; k <= value_count(n); ++k) {
    // Only the first use of a parameter has ivar 0. Plain numbers and repeated uses are skipped,
    // so a name is listed once.
    if (ivar[std::size_t(k - 1)] != 0) continue;
    // zval holds the signed use, so multiplying by the sign again restores the parameter itself:
    // "-d1" stored as -120 with sign -1 is listed as d1 = 120.
    const double v = zsign[std::size_t(k - 1)] * value_at(zval, n, k);
    io::write_line(kUnit, pad(zvname[std::size_t(k - 1)], 8) + " " + fmt::F(v, 12, 6));
  }
  io::write_line(kUnit, "$end");
}

}  // namespace

// Counts the centre lines so that the caller can size the tables for RdZMAT. A file that cannot be
// opened is reported by ierr = -1 with natoms = 0, but a file without its section or its end stops
// the job.
void ChkZMAT(int& natoms, int& ierr) {
  natoms = 0;
  ierr = -1;
  if (!open_old(zmat_path())) return;
  std::string line;
  find_section(line);
  for (;;) {
    if (read80(line) != 0) {
      io::close(kUnit);
      fatalerr(5, "Z-Matrix Read", "No End-of-File marker ($end) found on <zmat> file!");
    }
    // Eight blank columns end the centre list, so a centre name has to begin within the first
    // eight columns.
    if (line.compare(0, 8, kBlank8) == 0 || line.compare(0, 4, "$end") == 0) break;
    ++natoms;
  }
  io::close(kUnit);
  ierr = 0;
}

// Reads the file in two passes: first all centre and parameter texts, then their meaning, since a
// centre line may name parameters that are listed further down. natoms must be the count from
// ChkZMAT, because exactly that many lines are taken as centres. Values stay in the units of the
// file.
void RdZMAT(int natoms, std::span<std::string> zsym, std::span<std::string> ztok,
            std::span<std::string> zpar, std::span<double> parval, std::span<double> zval,
            std::span<int> iz, std::span<int> ivar, std::span<std::string> zvname,
            std::span<int> zsign, int& nvar) {
  const int n = natoms;
  const std::size_t nn = std::size_t(n);
  const std::string path = zmat_path();
  if (!open_old(path))
    fatalerr(2, "Z-Matrix Read", "Z-Matrix Read Requested but no <zmat> file found!");
  std::string line;
  find_section(line);
  for (std::size_t k = 0; k < 7 * nn; ++k) ztok[k] = kBlank8;
  // zmrefs later fills columns 1 to 3 only. Column 4 keeps this 0, which zmatcart takes as the
  // dihedral kind.
  for (std::size_t k = 0; k < 4 * nn; ++k) iz[k] = 0;
  for (std::size_t k = 0; k < 3 * nn; ++k) {
    ivar[k] = 0;
    zsign[k] = 1;
    zvname[k] = kBlank8;
  }
  for (int i = 1; i <= n; ++i) {
    if (read80(line) != 0) {
      io::close(kUnit);
      fatalerr(4, "Z-Matrix Read", "Unexpected End of Z-Matrix on <zmat> file");
    }
    std::string f[7];
    const int nf = split_fields(line, 7, false, f);
    for (int c = 0; c < nf; ++c) ztok[std::size_t(c) * nn + std::size_t(i - 1)] = f[c];
  }
  // This record is skipped without a look at its content. It is the line at which ChkZMAT stopped
  // counting.
  if (read80(line) != 0) {  // the separator
    io::close(kUnit);
    fatalerr(4, "Z-Matrix Read",
             "Unexpected end of file after the Z-Matrix centre lines of " + path);
  }
  // Parameter list; a missing name or value is blank (a blank value reads 0.0).
  const int room = 3 * n;
  int npar = 0;
  for (;;) {
    // End of file closes the list just as "$end" does. A blank line does not: it is stored as a
    // blank entry and uses up a place, which keeps l + 1 below equal to the line number within the
    // list.
    if (read80(line) != 0 || line.compare(0, 4, "$end") == 0) break;
    if (npar == room) {
      io::close(kUnit);
      fatalerr(1, "Z-Matrix Read", "Too Many Parameters in Z-Matrix Parameter List");
    }
    std::string f[2] = {kBlank8, kBlank8};
    split_fields(line, 2, true, f);
    zpar[std::size_t(npar)] = f[0];
    zpar[std::size_t(room + npar)] = f[1];
    ++npar;
  }
  io::close(kUnit);
  // A name without a value is no parameter (it would read as 0).
  bool novalue = false;
  for (int l = 0; l < npar; ++l)
    if (zpar[std::size_t(l)][0] != ' ' && zpar[std::size_t(room + l)][0] == ' ') {
      error_line("***ERROR*** Z-Matrix Parameter " + rtrim(zpar[std::size_t(l)]) +
                 " has no value (line " + std::to_string(l + 1) + " of the parameter list)");
      novalue = true;
    }
  if (novalue) errstop(9);
  for (int l = 0; l < npar; ++l) zmreal(zpar[std::size_t(room + l)], parval[std::size_t(l)]);
  // The names must be in place before zmrefs runs, since references are looked up in zsym.
  for (std::size_t i = 0; i < nn; ++i) zsym[i] = ztok[i];
  // nz runs on through all three columns, which yields the numbering that value_at and UpdZMAT
  // rely on. For four centres, values 1 to 3 are bonds, 4 and 5 angles, and 6 the dihedral.
  int nz = 0;
  for (int c = 1; c <= 3; ++c) {
    zmrefs(ztok, 2 * c, iz, c, zsym, n);
    zmvals(ztok, 2 * c + 1, zval, c, n, npar, zpar, parval, ivar, zvname, zsign, nz);
  }
  // The result is kept until zmcheck has run, so missing values and bad references are reported
  // together. zmcheck may stop the job itself.
  const bool missing = zmmissing(n, ztok);
  zmcheck(n, iz, zval);
  if (missing) errstop(9);
  // Counts the distinct parameters in use: plain numbers (1000) and repeated uses (number of the
  // first use, with sign) are left out.
  nvar = 0;
  for (int k = 0; k < nz; ++k)
    if (ivar[std::size_t(k)] == 0) ++nvar;
}

// Converts a plain decimal number without exponent. For "-1.25" the sign is noted, "1" gives 1,
// "25" gives 25 with two digits, so 1 + 25/100 is negated to -1.25. A field with a leading blank
// is 0.0.
void zmreal(std::string_view field8, double& value) {
  const std::string f = pad(field8, 8);
  // Checks the characters only, not their order. A second sign or point passes here and is stopped
  // in part_digits.
  for (char c : f)
    if (!digit(c) && c != '.' && !blank_or_tab(c) && c != '+' && c != '-') {
      error_line("***ERROR*** Real Number Expected for Z-Matrix Variable: " + f);
      errstop(9);
    }
  if (f[0] == ' ') {
    value = 0.0;
    return;
  }
  const bool neg = f[0] == '-';
  const std::size_t s = (f[0] == '+' || f[0] == '-') ? 1 : 0;
  // Integer part: up to the first blank or "."; with neither, the rest.
  std::size_t e = f.find_first_of(" .", s);
  if (e == std::string::npos) e = 8;
  int nd = 0;
  double v = part_digits(f.substr(s, e - s), nd);
  if (e < 8 && f[e] == '.') {
    const std::string frac = f.substr(e + 1);
    const double fr = part_digits(frac, nd);
    v += fr / std::pow(10.0, nd);
  }
  value = neg ? -v : v;
}

// Turns reference fields into centre numbers. Names are tried before numbers, so a centre named
// "2" is found by its name, and among equal names the first centre wins. A blank field gives 0.
// Forward references are accepted here and rejected by zmcheck.
void zmrefs(std::span<const std::string> ztok, int tcol, std::span<int> iz, int icol,
            std::span<const std::string> zsym, int natoms) {
  const std::size_t nn = std::size_t(natoms);
  for (std::size_t i = 0; i < nn; ++i) {
    const std::string f = pad(ztok[std::size_t(tcol - 1) * nn + i], 8);
    int& ref = iz[std::size_t(icol - 1) * nn + i];
    ref = 0;
    if (f[0] == ' ') continue;
    bool found = false;
    for (std::size_t j = 0; j < nn && !found; ++j)
      if (pad(zsym[j], 8) == f) {
        ref = int(j + 1);
        found = true;
      }
    if (found) continue;
    long v = 0;
    for (char c : f) {
      if (blank_or_tab(c)) break;
      if (!digit(c)) integer_expected(f);
      v = 10 * v + (c - '0');
    }
    for (char c : f)
      if (!digit(c) && !blank_or_tab(c)) integer_expected(f);
    // A field has at most eight digits, so the number fits an int.
    ref = int(v);
  }
}

// Resolves one column of value fields and records where each value came from. ivar is 1000 for a
// plain number, 0 for the first use of a parameter, and plus or minus the number of the first use
// for a repeat. Columns must be processed in the order 1, 2, 3 with the same nz.
void zmvals(std::span<const std::string> ztok, int tcol, std::span<double> zval, int vcol,
            int natoms, int npar, std::span<const std::string> zpar, std::span<const double> parval,
            std::span<int> ivar, std::span<std::string> zvname, std::span<int> zsign, int& nz) {
  const std::size_t nn = std::size_t(natoms);
  for (std::size_t i = 0; i < nn; ++i) {
    const std::string f = pad(ztok[std::size_t(tcol - 1) * nn + i], 8);
    double& val = zval[std::size_t(vcol - 1) * nn + i];
    // A blank field gets no value number, so the numbering of value_at holds only when every
    // required value is present.
    if (f[0] == ' ') {
      val = 0.0;
      continue;
    }
    ++nz;
    const std::size_t k = std::size_t(nz - 1);
    // The extra blank gives nine characters, the length of "-" plus a padded name: "-d1" then
    // matches the parameter "d1". A name that fills all eight characters cannot be matched with a
    // minus.
    const std::string f9 = f + " ";
    int match = 0, sign = 1;
    for (int l = 1; l <= npar && match == 0; ++l) {
      const std::string name = pad(zpar[std::size_t(l - 1)], 8);
      if (name == kBlank8) continue;  // a blank entry names no parameter
      if (f == name) {
        match = l;
      } else if (f9 == "-" + name) {
        match = l;
        sign = -1;
      }
    }
    if (match == 0) {
      // Text that is no known parameter must be a number. A misspelt parameter name therefore ends
      // the job in zmreal.
      zmreal(f, val);
      zvname[k] = kBlank8;
      ivar[k] = 1000;
      zsign[k] = 1;
      continue;
    }
    const std::string name = pad(zpar[std::size_t(match - 1)], 8);
    val = sign * parval[std::size_t(match - 1)];
    zvname[k] = name;
    zsign[k] = sign;
    ivar[k] = 0;
    // The search starts at the first value, so it hits the use with ivar 0. The sign stored in
    // ivar is that of the present field, whatever sign the first use had.
    for (std::size_t kp = 0; kp < k; ++kp) {
      if (ivar[kp] == 1000) continue;
      const std::string earlier = pad(zvname[kp], 8);
      if (f == earlier) {
        ivar[k] = int(kp + 1);
        break;
      }
      if (f9 == "-" + earlier) {
        ivar[k] = -int(kp + 1);
        break;
      }
    }
  }
}

// Only reports and leaves the stop to RdZMAT. Fields without a reference are passed over, as
// zmcheck deals with those.
bool zmmissing(int natoms, std::span<const std::string> ztok) {
  const std::size_t nn = std::size_t(natoms);
  auto empty = [&](int i, int field) {
    return ztok[std::size_t(field - 1) * nn + std::size_t(i - 1)][0] == ' ';
  };
  static constexpr const char* kWhat[3] = {" bond length", " bond angle", " dihedral angle"};
  bool bad = false;
  for (int i = 2; i <= natoms; ++i)
    for (int c = 1; c <= std::min(i - 1, 3); ++c)
      if (!empty(i, 2 * c) && empty(i, 2 * c + 1)) {
        error_line("***ERROR*** Z-Matrix Line " + fmt::I(i, 3) + " has no" + kWhat[c - 1]);
        bad = true;
      }
  return bad;
}

void zmcheck(int natoms, std::span<const int> iz, std::span<double> zval) {
  const std::size_t nn = std::size_t(natoms);
  auto IZ = [&](int i, int c) { return iz[std::size_t(c - 1) * nn + std::size_t(i - 1)]; };
  auto ZV = [&](int i, int c) -> double& {
    return zval[std::size_t(c - 1) * nn + std::size_t(i - 1)];
  };
  bool bad = false;
  auto report = [&](int i, std::string_view a, std::string_view b) {
    error_line("***ERROR*** Z-Matrix Line " + fmt::I(i, 3) + std::string(a) + std::string(b));
    bad = true;
  };
  for (int i = 2; i <= natoms; ++i) {
    if (IZ(i, 1) >= i || IZ(i, 2) >= i || IZ(i, 3) >= i)
      report(i, " refers to a", " not yet defined centre");
    // References that are absent are 0. Centre 2 properly has 0 in both columns 2 and 3, hence the
    // i >= 3 guard. For centre 3 a missing second reference shows up here as 0 equal to 0.
    if (IZ(i, 1) == IZ(i, 2) || IZ(i, 1) == IZ(i, 3) || (i >= 3 && IZ(i, 2) == IZ(i, 3)))
      report(i, " has multiple", " references to the same centre");
    else if (i >= 4 && IZ(i, 3) == 0)
      report(i, " has no", " dihedral reference");
    if (ZV(i, 1) < 0.0) report(i, " has a", " negative bond length");
    if (ZV(i, 2) < 0.0) report(i, " has a", " negative bond angle");
  }
  if (bad) errstop(9);
  // Angles are still in degrees. An input such as 109.471 is replaced by the full-precision
  // tetrahedral angle, so that rounding in the file does not disturb the geometry.
  for (int i = 3; i <= natoms; ++i)
    if (std::fabs(ZV(i, 2) - kTetrahedral) < 0.001) ZV(i, 2) = kTetrahedral;
}

// Recomputes all values from the Cartesian coordinates, overwriting zval, and then writes the
// whole file anew. The tables must come from a complete Z-matrix, as the value numbers are
// calculated from centre and column.
void UpdZMAT(int natoms, const double* xyz, std::span<const std::string> zsym,
             std::span<double> zval, std::span<const int> iz, std::span<const int> ivar,
             std::span<const std::string> zvname, std::span<const int> zsign) {
  const int n = natoms;
  const std::size_t nn = std::size_t(n);
  auto IZ = [&](int i, int c) { return iz[std::size_t(c - 1) * nn + std::size_t(i - 1)]; };
  auto ZV = [&](int i, int c) -> double& {
    return zval[std::size_t(c - 1) * nn + std::size_t(i - 1)];
  };
  // Angles come back in radians and zval is kept in degrees.
  const double todeg = 180.0 / physconst[0];
  for (int i = 2; i <= n; ++i) {
    double r = 0.0;
    bondlen(n, i, IZ(i, 1), xyz, r, false, nullptr);
    ZV(i, 1) = r / physconst[1];
  }
  for (int i = 3; i <= n; ++i) {
    double a = 0.0;
    bangle(n, i, IZ(i, 1), IZ(i, 2), xyz, a, false, nullptr);
    ZV(i, 2) = a * todeg;
  }
  for (int i = 4; i <= n; ++i) {
    double t = 0.0;
    // The third value has to be measured in the same sense in which zmatcart uses it for this
    // kind, or the coordinates could not be rebuilt from it.
    const int kind = IZ(i, 4);
    if (kind == 0)
      dihedr(n, i, IZ(i, 1), IZ(i, 2), IZ(i, 3), xyz, t, false, nullptr);
    else if (kind == 1)  // second bond angle i-A-C
      bangle(n, i, IZ(i, 1), IZ(i, 3), xyz, t, false, nullptr);
    else  // bond A-i against the plane of A, B and C
      oopangle(n, i, IZ(i, 2), IZ(i, 3), IZ(i, 1), xyz, t);
    ZV(i, 3) = t * todeg;
  }

  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  spec.staged = true;
  const std::string path = zmat_path();
  if (io::open(kUnit, path, spec) != 0) fatalerr(1, "Z-Matrix Write", "Unable to open " + path);
  io::write_line(kUnit, "$zmatrix");
  // Value numbers of centre i's values in a complete Z-matrix.
  auto knum = [n](int i, int c) { return c == 1 ? i - 1 : (c == 2 ? n + i - 3 : 2 * n + i - 6); };
  for (int i = 1; i <= n; ++i) {
    std::string rec = pad(zsym[std::size_t(i - 1)], 8);
    const int nv = std::min(i - 1, 3);
    for (int c = 1; c <= nv; ++c) {
      rec += " " + fmt::I(IZ(i, c), 4) + " ";
      // This is the inverse of value_at: for n = 4, centre 3 column 2 is value 4 and centre 4
      // column 3 is value 6.
      const std::size_t k = std::size_t(knum(i, c) - 1);
      if (ivar[k] == 1000) {
        // Numbers and names both take 14 characters. A full line has 8 + 3 * 20 = 68 columns,
        // within the 79 that split_fields reads.
        rec += " " + fmt::F(ZV(i, c), 12, 6) + " ";
      } else {
        const std::string name = rtrim(zvname[k]);
        rec += pad(zsign[k] < 0 ? "-" + name : name, 14);
      }
    }
    io::write_line(kUnit, rec);
  }
  // The blank line ends the centre list for ChkZMAT and is the separator that RdZMAT skips.
  io::write_line(kUnit, "");
  write_params(n, zval, ivar, zvname, zsign);
  // The file is staged, so replacing the old one can still fail at the close.
  if (io::close(kUnit) != 0) fatalerr(1, "Z-Matrix Write", "Unable to replace " + path);
}

// Renews only the parameter list. Values given as plain numbers in the centre lines stay as they
// are in the file, even if zval has changed; UpdZMAT rewrites those too.
void WrZMAT(int natoms, std::span<const double> zval, std::span<const int> ivar,
            std::span<const std::string> zvname, std::span<const int> zsign, bool delcoord) {
  const std::string path = zmat_path();
  // Updated in a staged copy: the centre lines are read, the values after
  // them written anew.
  if (!open_old(path, true)) fatalerr(1, "Z-Matrix Write", "No Z-Matrix file found in <WrZMAT>!");
  std::string line;
  // The two extra records are the "$zmatrix" line and the separator, so the section must begin on
  // the first line of the file.
  for (int k = 0; k < natoms + 2; ++k)
    if (io::read_line(kUnit, line) != 0) {
      io::close(kUnit, true);
      fatalerr(2, "Z-Matrix Write",
               "Unexpected end of file in the Z-Matrix centre lines of " + path);
    }
  write_params(natoms, zval, ivar, zvname, zsign);
  if (io::close(kUnit) != 0) fatalerr(1, "Z-Matrix Write", "Unable to replace " + path);
  if (delcoord) {
    // The coordinate file is removed by opening it and closing it with the delete flag. A failed
    // open is ignored.
    io::OpenSpec spec;
    spec.status = io::Status::Unknown;
    if (io::open(kUnit, getchtrim(key::jobname) + ".coord", spec) == 0) io::close(kUnit, true);
  }
}

}  // namespace xal
