// The basis reader `basin`, the `next` line reader `rdbaslib` and the field
// reader of basis texts.
//
// Columns are counted from 1 in comments and messages; strings are indexed
// from 0 (column c is line[c-1]). Atom numbers are 1-based centres of the
// nuclear-data block.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/basis_internal.h"
#include "basis/psp.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

namespace basis_detail {

bool read_field(std::string_view field, double& v) { return fmt::read_F(field, 6, v); }

}  // namespace basis_detail

using basis_detail::read_field;

namespace {

constexpr std::string_view kBasin = "basin";
constexpr std::size_t kCols = 120;  // columns of a basis line the reader looks at
constexpr int kFields = 11;         // 10-column fields in columns 11-120

// Next record of unit cut or padded to n columns. False at the end of the
// file (the unit then stays where the next read meets the end again) or
// on a read error.
bool read_cols(int unit, std::string& line, std::size_t n) {
  const int rc = io::read_cols(unit, line, n);
  if (rc == io::kEof) io::backspace(unit);
  return rc == 0;
}

// Shell-type code of a lower-cased four-column type word, 0 for none.
int type_code(std::string_view c4) {
  for (int k = 0; k < kShellTypes; ++k)
    if (pad(kShellTypeWord[std::size_t(k)], 4) == c4) return k + 1;
  return 0;
}

// One primitive as read: exponent; c[0] the first coefficient, c[1] the p
// coefficient of an "l" shell or, with c[2..8], the contractions 2..9.
struct Prim {
  double e = 0.0;
  double c[kMaxContractions] = {};
};

// Reads fields 1..11 of a shell or continuation line. Returns the highest
// position j (1..8) of a non-zero further coefficient (0 when none; always
// 0 for "l", whose fields 4-11 are not read).
int read_prim(int unit, const std::string& line, bool lshell, int ncs, int iprim, Prim& p) {
  double f[kFields + 1] = {};
  const int nread = lshell ? 3 : kFields;
  const std::string where = " of basis line \"" + rtrim(line) + "\" in " +
                            (io::unit_path(unit).empty() ? "unit " + std::to_string(unit)
                                                         : io::unit_path(unit));
  for (int k = 1; k <= nread; ++k) {
    if (!read_field(std::string_view(line).substr(std::size_t(10 * k), 10), f[k]))
      fatalerr(6, kBasin,
               "unreadable number in columns " + std::to_string(10 * k + 1) + "-" +
                   std::to_string(10 * k + 10) + where,
               ncs, iprim);
  }
  // The exponent goes into the basis file as F20.7.
  if (fmt::F(f[1], 20, 7).find('*') != std::string::npos)
    fatalerr(7, kBasin,
             "exponent " + fmt::ld({f[1]}).substr(1) + " in columns 11-20" + where +
                 " is more than the basis file can hold (F20.7)",
             ncs, iprim);
  if (!lshell && f[kFields] != 0.0)
    fatalerr(5, kBasin,
             "more than 9 contractions in a shell (a coefficient in columns 111-120) are not "
             "supported: \"" + rtrim(line) + "\"",
             ncs, iprim);
  p.e = f[1];
  int high = 0;
  for (int j = 0; j < kMaxContractions; ++j) p.c[j] = f[j + 2];
  if (!lshell)
    for (int j = 1; j < kMaxContractions; ++j)
      if (p.c[j] != 0.0) high = j;
  return high;
}

void print_prim(int iout, bool lshell, const Prim& p, bool further) {
  std::string s;
  if (lshell) {
    s = " eta=" + fmt::F(p.e, 14, 7) + "   c(s)=" + fmt::F(p.c[0], 14, 7) + "   c(p)=" +
        fmt::F(p.c[1], 14, 7);
  } else {
    s = " eta=" + fmt::F(p.e, 14, 7) + "   c=" + fmt::F(p.c[0], 14, 7);
    if (further) {
      int last = 0;
      for (int j = 1; j < kMaxContractions; ++j)
        if (p.c[j] != 0.0) last = j;
      for (int j = 1; j <= last; ++j) s += fmt::F(p.c[j], 14, 7);
    }
  }
  io::write_line(iout, s);
}

// Symbol of a centre with every blank and digit dropped, blank-padded to 8.
std::string match_symbol(const double* rec) {
  std::string s;
  for (char c : atom_label(rec))
    if (c != ' ' && !std::isdigit(static_cast<unsigned char>(c))) s.push_back(c);
  return pad(s, 8);
}

}  // namespace

void basin(int unit, std::string_view filter, int iprint, const double* xnuc, int& nbf, int& nsh,
           int& ncf, int& ncs, std::vector<double>& basdat, std::vector<int>& inx, int& npsp,
           int& nradp, int& nelpsp, int maxl, int iunpsp, int iunradp) {
  int iout = getivalf("iout");
  const int na = getivalf("na");
  const std::string filt = pad(filter, 8);
  const bool filtered = trim(filt).size() > 0;
  if (iprint >= 1) {
    io::write_line(iout, " basis functions");
    io::write_line(iout, "");
  }

  std::string line, marks = "  ", label;
  std::vector<int> atoms;
  bool taken = false;
  enum class Step { Search, Element, Next, Finish } step = Step::Search;
  std::vector<Prim> prims;
  prims.reserve(kMaxPrimitives);

  while (step != Step::Finish) {
    if (step == Step::Search) {
      // Skip lines up to the next element line.
      if (!read_cols(unit, line, kCols)) {
        step = Step::Finish;
        continue;
      }
      if (lower(line.substr(0, 4)) != "for ") continue;
      io::backspace(unit);
      step = Step::Element;
      continue;
    }

    if (step == Step::Element) {
      if (filtered && taken) {
        step = Step::Finish;
        continue;
      }
      if (filtered) cleanlab1(filt, marks);
      if (!read_cols(unit, line, kCols)) {
        step = Step::Finish;
        continue;
      }
      label = lower(line.substr(10, 4));
      if (filtered) catword4(marks, label);
      label = pad(label, 8);
      atoms.clear();
      for (int m = 1; m <= na; ++m) {
        if (match_symbol(xnuc + 5 * (m - 1)) == label && (!filtered || filt == label)) {
          atoms.push_back(m);
          taken = true;
        }
      }
      if (atoms.empty()) {
        step = Step::Search;
        continue;
      }
      if (iprint >= 1) {
        std::string s = " For atom: " + label.substr(0, 4) + "  ";
        for (std::size_t k = 0; k < atoms.size(); ++k) {
          if (k > 0 && k % 10 == 0) {
            io::write_line(iout, s);
            s = std::string(17, ' ');
          }
          s += fmt::I(atoms[k], 4);
        }
        io::write_line(iout, s);
      }
      step = Step::Next;
      continue;
    }

    // Step::Next: the next line of the block.
    if (!read_cols(unit, line, kCols)) {
      step = Step::Finish;
      continue;
    }
    io::backspace(unit);
    const std::string c4 = lower(line.substr(0, 4));
    if (c4 == "for ") {
      step = Step::Element;
      continue;
    }
    if (c4 == "psp " || c4 == "ecp ") {
      Rpspinp(unit, iunpsp, iunradp, label, na, npsp, nradp, nelpsp, maxl, iprint, iout);
      continue;
    }
    const int type = type_code(c4);
    if (type == 0) {
      step = Step::Finish;
      continue;
    }
    if (type == 13) fatalerr(1, kBasin, "Sorry - cannot use spherical i-functions at this time");
    const bool lshell = type == 3;

    // Shell line: the first primitive.
    read_cols(unit, line, kCols);
    prims.assign(1, Prim{});
    int ngc = read_prim(unit, line, lshell, ncs, 1, prims[0]);
    if (prims[0].c[0] == 0.0) prims[0].c[0] = 1.0;
    if (lshell && prims[0].c[1] == 0.0) prims[0].c[1] = 1.0;
    if (!(prims[0].e > 0.0)) fatalerr(2, kBasin, "non-positive exponent", ncs, 1);
    if (iprint >= 1) {
      io::write_line(iout, " " + rtrim(c4));
      print_prim(iout, lshell, prims[0], false);
    }

    // Continuation lines.
    while (true) {
      if (!read_cols(unit, line, kCols)) break;
      io::backspace(unit);
      const std::string_view h = std::string_view(line).substr(0, 4);
      if (h != "    " && h != "c   ") break;
      if (h == "    " && line.find_first_not_of(' ') >= 100) break;
      const int iprim = int(prims.size()) + 1;
      if (iprim > kMaxPrimitives)
        fatalerr(3, kBasin, "maximum contr. length 30 exceeded", kMaxPrimitives + 1,
                 kMaxPrimitives + 1);
      read_cols(unit, line, kCols);
      Prim p;
      ngc = std::max(ngc, read_prim(unit, line, lshell, ncs, iprim, p));
      if (lshell) {
        if (p.c[0] == 0.0) p.c[0] = 1.0;
        if (p.c[1] == 0.0) p.c[1] = 1.0;
      }
      if (!(p.e > 0.0)) fatalerr(4, kBasin, "non-positive exponent", ncs, iprim);
      if (iprint >= 1) print_prim(iout, lshell, p, true);
      prims.push_back(p);
    }

    // Shell complete: one copy per atom of the block.
    if (ngc == 0)
      for (Prim& p : prims)
        if (p.c[0] == 0.0) p.c[0] = 1.0;
    const int nf = kShellFuncs[std::size_t(type - 1)];
    const int np = int(prims.size());
    for (int a : atoms) {
      const double* rec = xnuc + 5 * (a - 1);
      const std::size_t s0 = inx.size();
      inx.resize(s0 + 12, 0);
      inx[s0 + 0] = nsh;
      inx[s0 + 1] = a;
      inx[s0 + 2] = nf;
      inx[s0 + 3] = ngc;
      inx[s0 + 10] = ncf;
      inx[s0 + 11] = type;
      ++ncs;
      ncf += nf * (ngc + 1);
      for (const Prim& p : prims) {
        const std::size_t r = basdat.size();
        basdat.resize(r + 13, 0.0);
        basdat[r] = p.e;
        for (int j = 0; j < kMaxContractions; ++j) basdat[r + 1 + std::size_t(j)] = p.c[j];
        basdat[r + 10] = rec[1];
        basdat[r + 11] = rec[2];
        basdat[r + 12] = rec[3];
      }
      nsh += np;
      nbf += nf * np;
    }
  }

  // Primitive and function ranges from the starts of the following shells.
  for (int s = 0; s < ncs; ++s) {
    int* row = inx.data() + 12 * std::size_t(s);
    const bool last = s == ncs - 1;
    row[4] = last ? nsh : row[12];
    row[9] = last ? ncf : row[12 + 10];
  }
}

void rdbaslib(int inp, int iout, std::string& label, std::string& path, int& len) {
  path.clear();
  len = 0;
  std::string line;
  if (!read_cols(inp, line, 256)) {
    // The end of the deck ends the lines too.
    label = "Finish  ";
    return;
  }
  if (lower(line.substr(0, 3)) != "for") {
    io::backspace(inp);
    label = "Finish  ";
    return;
  }
  label = pad(lower(line.substr(10, 4)), 8);
  const std::string low = lower(line);
  for (std::size_t i = 13; i <= 74; ++i) {
    if (low.compare(i, 4, "file") == 0) {
      path = trim(line.substr(i + 5));
      len = int(path.size());
      return;
    }
    if (low.compare(i, 5, "basis") == 0) {
      const std::string dir = getchtrim("BASDIR");
      std::string name = lower(rtrim(line.substr(i + 6)));
      name = ltrim(name);
      const int nl = basname(name, int(name.size()));
      name.resize(std::size_t(nl));
      io::write_line(iout, fmt::ld({"Basis set ", name, " from library"}));
      if (dir.size() + name.size() + 4 > 256)
        fatalerr(1, "rdbaslib", "basis set full pathname exceeds 256 characters",
                 int(dir.size()), nl);
      path = dir + name + ".bas";
      len = int(path.size());
      return;
    }
  }
  io::backspace(inp);
  label = std::string(8, ' ');
}

}  // namespace xal
