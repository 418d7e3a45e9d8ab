// The numerical polarizability by finite electric fields.
#include "vibrations/numpol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/symfile.h"
#include "molecule/geometry.h"
#include "molecule/symframe.h"
#include "scf/scfadd.h"
#include "vibrations/ckpt.h"
#include "vibrations/numhess.h"
#include "vibrations/symgen.h"

namespace xal {

namespace {

constexpr const char* kModule = "FREQUENCY module";
constexpr int kUnit = 1, kCkpt = 40;
const char* const kLabels[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};

// The axes of the field whose results the counter c (1..12) stores, and
// its sign.
void field_of(int c, int axes[2], int& naxes, double& sign) {
  // Odd counters are the positive fields. Counter 4 gives axis 1 (y) with sign -1; counter 9 gives
  // kPairs[1], x and z, with sign +1. Both axes of a pair share the one sign, so +X -Y is never
  // run, and the mixed formulas of PolDerFD rely on that.
  sign = c % 2 == 1 ? 1.0 : -1.0;
  if (c <= 6) {
    naxes = 1;
    axes[0] = (c - 1) / 2;
    return;
  }
  static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  naxes = 2;
  axes[0] = kPairs[(c - 7) / 2][0];
  axes[1] = kPairs[(c - 7) / 2][1];
}

// "field +X" (or "field +X +Y") of the pass whose results counter c stores.
std::string field_name(int c) {
  if (c == 0) return "base field";
  int axes[2], na = 0;
  double sign = 1.0;
  field_of(c, axes, na, sign);
  std::string s = "field";
  // kLabels alternates + and - within each axis: axis 1 with a negative sign takes entry 3, "-Y".
  for (int k = 0; k < na; ++k) s += std::string(" ") + kLabels[2 * axes[k] + (sign > 0 ? 0 : 1)];
  return s;
}

// Puts the field whose results the next pass brings (counter c) in force.
void next_field(PolFieldData& d, int c) {
  int axes[2], na = 0;
  double sign = 1.0;
  field_of(c, axes, na, sign);
  // Starts from the base field each time, so displacements do not pile up: with B = (0, 0, 0.01)
  // and F = 0.005, counter 6 gives A = (0, 0, 0.005).
  for (int k = 0; k < 3; ++k) d.A[k] = d.B[k];
  for (int k = 0; k < na; ++k) d.A[axes[k]] += sign * d.F;
  SetFIELD(d.A);
  if (d.iprint >= 2)
    for (int k = 0; k < na; ++k)
      io::write_line(getivalf(key::iout), std::string(" Setting External Field in the ") +
                                              kLabels[2 * axes[k] + (sign > 0 ? 0 : 1)] + " Direction");
}

}  // namespace

void print_alpha(int unit, const double* a) {
  io::write_line(unit, "      XX          XY          YY          XZ          YZ          ZZ");
  io::write_line(unit, fmt::F(a[0], 12, 6) + fmt::F(a[1], 12, 6) + fmt::F(a[4], 12, 6) +
                           fmt::F(a[2], 12, 6) + fmt::F(a[5], 12, 6) + fmt::F(a[8], 12, 6));
}

namespace {

void report(const PolFieldData& d) {
  const int iout = getivalf(key::iout), icon = getivalf(key::icon);
  io::write_line(iout, " Finite-difference calculations completed");
  io::write_line(icon, "");
  io::write_line(icon, " Polarizabilities calculated by finite-difference   field strength: " +
                           fmt::F(d.F, 9, 6) + " au");
  for (int u : {iout, icon}) {
    io::write_line(u, "");
    io::write_line(u, " <== POLARIZABILITY TENSOR  (atomic units) ==>");
  }
  for (int u : {iout, icon}) {
    io::write_line(u, "");
    print_alpha(u, d.alpha);
  }
  if (d.dipd)
    for (int u : {iout, icon}) PrDipDer(u, d.nat, d.symbols, d.Dder);
  if (d.pold)
    for (int u : {iout, icon}) PrPolDer(u, d.nat, d.symbols, d.Pder);
}

// Rows of a derivative table: atom, symbol, axis, then the values.
void print_rows(int unit, int nat, std::span<const std::string> symbols, const double* V, int ncol,
                int w, int dec) {
  const std::size_t n = 3 * std::size_t(nat);
  const char* axis[3] = {" X", " Y", " Z"};
  for (int a = 0; a < nat; ++a)
    for (int c = 0; c < 3; ++c) {
      // The prefix is 4 + 1 + 4 + 1 = 10 characters, matched by 10 blanks on the y and z rows. The
      // symbol is padded before it is cut, so a short one keeps the width.
      std::string line =
          c == 0 ? fmt::I(a + 1, 4) + " " + (symbols[a] + "    ").substr(0, 4) + " " : std::string(10, ' ');
      line += std::string(axis[c]) + " ";
      // V has 3 nat rows per column. For two atoms, the z row of the second in column 2 is element
      // 2 * 6 + 3 + 2 = 17, the last of 18.
      for (int k = 0; k < ncol; ++k) line += fmt::F(V[std::size_t(k) * n + 3 * a + c], w, dec) + " ";
      io::write_line(unit, line);
    }
}

}  // namespace

void PrDipDer(int unit, int nat, std::span<const std::string> symbols, const double* D) {
  io::write_line(unit, "");
  io::write_line(unit, " <== DIPOLE MOMENT DERIVATIVES  (atomic units) ==>");
  io::write_line(unit, "");
  io::write_line(unit, std::string(20, ' ') + "X" + std::string(10, ' ') + "Y" + std::string(10, ' ') + "Z");
  print_rows(unit, nat, symbols, D, 3, 10, 5);
}

void PrPolDer(int unit, int nat, std::span<const std::string> symbols, const double* P) {
  io::write_line(unit, "");
  io::write_line(unit, " <== POLARIZABILITY DERIVATIVES  (atomic units) ==>");
  io::write_line(unit, "");
  std::string t = std::string(19, ' ') + "XX";
  for (const char* w : {"XY", "YY", "XZ", "YZ", "ZZ"}) t += std::string(9, ' ') + w;
  io::write_line(unit, t);
  print_rows(unit, nat, symbols, P, 6, 10, 4);
}

void GetFIELD(double* v) {
  // The existence test comes first, so `field` is read only when it has been set.
  const bool on = ivalexf(key::field) && getivalf(key::field) == 1;
  v[0] = on ? getrvalf(key::fieldX) : 0.0;
  v[1] = on ? getrvalf(key::fieldY) : 0.0;
  v[2] = on ? getrvalf(key::fieldZ) : 0.0;
}

void SetFIELD(const double* v) {
  // The three places written here must change together: GetFIELD reads back only the named values,
  // so a field put into just one of the others would go unseen by the loop.
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
  WrFIELD(kUnit, v);
  jfio::close(kUnit);
  setival(key::field, 1);
  setrval(key::fieldX, v[0]);
  setrval(key::fieldY, v[1]);
  setrval(key::fieldZ, v[2]);
  extfield[0] = 1.1;
  extfield[1] = 0.0;
  for (int k = 0; k < 3; ++k) extfield[2 + k] = v[k];
}

void GradImage(const double* R, const int* img, int nat, double* scratch, double* g) {
  // The copy is needed because atoms change places: if the operation swaps atoms 1 and 2, writing
  // the image of atom 1 in place would destroy the values of atom 2 before they are read.
  for (int i = 0; i < 3 * nat; ++i) scratch[i] = g[i];
  for (int i = 0; i < nat; ++i) {
    const int j = img[i] - 1;
    // Only R[0], R[4] and R[8] are used, so the operation must be diagonal, as PolSymSkip ensures.
    // With diagonal (-1, 1, 1) taking atom 1 to atom 2, (0.2, 0.1, 0) on atom 1 becomes (-0.2,
    // 0.1, 0) on atom 2.
    for (int c = 0; c < 3; ++c) g[3 * j + c] = R[4 * c] * scratch[3 * i + c];
  }
}

void PolSymSkip(PolFieldData& d, int axis, bool& skipped) {
  skipped = false;
  // The -1 fills the empty second place of a single axis. The last three rows must keep the order
  // of kPairs in field_of, since the axis code is derived from the counter.
  static constexpr int kAxes[6][2] = {{0, -1}, {1, -1}, {2, -1}, {0, 1}, {0, 2}, {1, 2}};
  for (int op = 0; op < d.ntrans; ++op) {
    const double* R = d.ops + 9 * std::size_t(op);
    bool diag = true;
    // The comparison is exact: an operation off by rounding is passed over, which costs an extra
    // pass but no accuracy. In an orthogonal matrix three diagonal elements of size 1 force the
    // others to zero, so those are not examined.
    for (int c = 0; c < 3; ++c) diag = diag && (R[4 * c] == 1.0 || R[4 * c] == -1.0);
    if (!diag) continue;
    bool reverses = true;
    // Each axis of the field must change sign. For +X +Y the diagonal (-1, -1, 1) will do, but the
    // mirror (-1, 1, 1) will not, as it gives -X +Y. The identity reverses nothing and is never
    // chosen.
    for (int k : kAxes[axis - 1])
      if (k >= 0) reverses = reverses && R[4 * k] == -1.0;
    if (!reverses) continue;
    if (axis <= 3) {
      // The dipole transforms as a vector: under (-1, 1, 1) the dipole (0.05, 0, 0.7) of +X
      // becomes (-0.05, 0, 0.7) for -X. The pair fields leave it alone, because only counters 1 to
      // 6 store a dipole.
      for (int c = 0; c < 3; ++c) d.dipole[c] *= R[4 * c];
      if (d.dipd) GradImage(R, d.images + std::size_t(op) * d.nat, d.nat, d.scratch, d.grad);
    } else {
      GradImage(R, d.images + std::size_t(op) * d.nat, d.nat, d.scratch, d.grad);
    }
    ++d.counter;
    skipped = true;
    return;
  }
}

void PolDipFD(PolFieldData& d) {
  const double F = d.F;
  const double* D = d.Dtab;  // D[3 (field - 1) + component]
  auto mu = [&](int field, int c) { return D[3 * (field - 1) + c]; };
  double* a = d.alpha;
  // In a central difference the even powers of F cancel. With F = 0.005, an x dipole of 0.06 at +X
  // and -0.04 at -X gives 0.10 / 0.01 = 10 au.
  a[0] = (mu(1, 0) - mu(2, 0)) / (2 * F);
  a[4] = (mu(3, 1) - mu(4, 1)) / (2 * F);
  a[8] = (mu(5, 2) - mu(6, 2)) / (2 * F);
  // Each off-diagonal element has two estimates, here the y dipole in the x field and the x dipole
  // in the y field. Their mean gives the divisor 4F and makes alpha exactly symmetric.
  a[1] = a[3] = (mu(1, 1) - mu(2, 1) + mu(3, 0) - mu(4, 0)) / (4 * F);
  a[2] = a[6] = (mu(1, 2) - mu(2, 2) + mu(5, 0) - mu(6, 0)) / (4 * F);
  a[5] = a[7] = (mu(5, 1) - mu(6, 1) + mu(3, 2) - mu(4, 2)) / (4 * F);
  if (!d.dipd) return;
  const std::size_t n = 3 * std::size_t(d.nat);
  for (int k = 0; k < 3; ++k) {
    const double* Tp = d.Ttab + std::size_t(2 * k) * n;
    const double* Tm = d.Ttab + std::size_t(2 * k + 1) * n;
    // The dipole derivative equals the field derivative of the force; the slots hold the energy
    // gradient, hence the minus sign.
    for (std::size_t q = 0; q < n; ++q) d.Dder[std::size_t(k) * n + q] = -(Tp[q] - Tm[q]) / (2 * F);
  }
}

void PolDerFD(PolFieldData& d) {
  const std::size_t n = 3 * std::size_t(d.nat);
  const double F2 = d.F * d.F;
  auto g = [&](int slot, std::size_t q) { return -d.Ttab[std::size_t(slot - 1) * n + q]; };
  for (std::size_t q = 0; q < n; ++q) {
    const double g0 = -d.G0[q];
    const double single[3] = {g(1, q) + g(2, q), g(3, q) + g(4, q), g(5, q) + g(6, q)};
    double* P = d.Pder;
    // Second difference of the forces. The divisor is small, 2.5e-5 for F = 0.005, so an error of
    // 1e-6 in the numerator already shows as 0.04 in the result.
    P[0 * n + q] = (single[0] - 2 * g0) / F2;  // XX
    P[2 * n + q] = (single[1] - 2 * g0) / F2;  // YY
    P[5 * n + q] = (single[2] - 2 * g0) / F2;  // ZZ
    // Two pair fields suffice: f(+,+) + f(-,-) is 2 f0 + F^2 (fxx + fyy + 2 fxy) to this order,
    // and removing the two single sums and adding 2 f0 leaves 2 F^2 fxy. For f = 3xy and F = 0.1
    // this is (0.03 + 0.03) / 0.02 = 3.
    P[1 * n + q] = (g(7, q) + g(8, q) + 2 * g0 - single[0] - single[1]) / (2 * F2);   // XY
    P[3 * n + q] = (g(9, q) + g(10, q) + 2 * g0 - single[0] - single[2]) / (2 * F2);  // XZ
    P[4 * n + q] = (g(11, q) + g(12, q) + 2 * g0 - single[1] - single[2]) / (2 * F2); // YZ
  }
}

void PolFieldStep(PolFieldData& d, bool& finished) {
  finished = false;
  const std::size_t n = 3 * std::size_t(d.nat);
  // The counter names the field whose results dipole and grad hold now, 0 being the base field.
  // One turn stores one field; a second turn follows only after a symmetry skip.
  for (;;) {
    const int c = d.counter;
    if (c == 0) {
      GetFIELD(d.B);
      // The repeat returns with the counter still 0, so the next call arrives here again. The flag
      // is not part of the checkpoint and is false by then, which limits the repeat to one pass.
      if (d.rebase) {
        d.rebase = false;
        for (int k = 0; k < 3; ++k) d.A[k] = d.B[k];
        SetFIELD(d.A);
        return;
      }
      if (d.pold)
        for (std::size_t q = 0; q < n; ++q) d.G0[q] = d.grad[q];
    } else if (c <= 12) {
      if (c <= 6)
        for (int k = 0; k < 3; ++k) d.Dtab[3 * (c - 1) + k] = d.dipole[k];
      if (d.dipd || c > 6)
        for (std::size_t q = 0; q < n; ++q) d.Ttab[std::size_t(c - 1) * n + q] = d.grad[q];
      // The negative field of this one by symmetry, in the same call.
      if (d.symok && c % 2 == 1) {
        bool skipped = false;
        // (c + 1) / 2 turns the counters 1, 3, .. 11 into the axis codes 1 to 6. The mapping
        // overwrites dipole and grad, so the positive field must already be in the tables.
        PolSymSkip(d, (c + 1) / 2, skipped);
        if (skipped) {
          if (d.iprint >= 2)
            io::write_line(getivalf(key::iout), " ** -Ve Field Equivalent by Symmetry - Skipping **");
          // The next turn has the even counter and stores the mapped values as if a pass had
          // brought them. It also reaches the tests for 6 and 12, so the closing field may be a
          // skipped one.
          continue;
        }
      }
      // The six single fields are complete, so alpha and the dipole derivatives are formed now;
      // with pold they travel in the checkpoint while the pair fields run.
      if (c == 6) {
        PolDipFD(d);
        if (!d.pold) break;
      }
      if (c == 12) {
        d.counter = 13;
        PolDerFD(d);
        break;
      }
    }
    // On return the counter names the field just put in force, whose results the next call brings.
    next_field(d, c + 1);
    ++d.counter;
    return;
  }
  // The averaging over the operations works on the finished tensors, so it has to follow both
  // difference formulas. With the identity alone there is nothing to average.
  if (d.ntrans > 1 && d.nat > 2) {
    double S1[9], S2[9];
    SymPOL(d.ntrans, d.ops, S1, S2, 1e-6, d.alpha);
    if (d.dipd) SymDIPD(d.nat, d.ntrans, d.images, d.ops, S1, d.Ttab, 1e-6, d.Dder);
    if (d.pold) {
      double W[18];
      std::vector<double> acc(18 * std::size_t(d.nat));
      SymPOLD(d.nat, d.ntrans, d.images, d.ops, W, acc.data(), 1e-6, d.Pder);
    }
  }
  if (d.iprint >= 2) report(d);
  finished = true;
}

// ---------------------------------------------------------------- card

namespace nump_card {
// The order is that of the four-letter words in the table below, and kWords is their count; a new
// option has to be added to both at the same place.
enum Word { kNump, kFiel, kDipd, kPold, kPrin, kWords };
constexpr OptTable<kWords> kTable{{.card = "nump", .routine = kModule, .first_is_card = true, .values_required = true},
    "numpfieldipdpoldprin", {0, 11, 0, 0, 1}};
}  // namespace nump_card

void numpcard(int inp) {
  setival(key::isumscf, 1);
  using namespace nump_card;
  OptCard<Word, kWords> c;
  c.read(inp, kTable);
  const bool later = io::file_exists(jfio::job_file(".polchk"));
  // Later passes take the final integral threshold; a force-field or
  // semi-empirical loop body (no basis card) has none.
  if (later && !chvalexf(key::semi) && rvalexf(key::ithr)) setrval(key::ith1, getrvalf(key::ithr));
  const double F = c.given(kFiel) ? c.r(kFiel) : 0.005;
  // The difference quotients divide by F; a negative F only swaps the
  // fields but is as surely a slip.
  if (!(F > 0.0)) fatalerr(2, kModule, "The field strength (fiel) must be positive", 0, 0);
  // The loop takes F back from the $pol line and puts the fields +F and
  // -F in force through $field, both F10.6: a field they round to 0 gave
  // a zero (or NaN) tensor, one beyond them asterisks.
  static constexpr OptionRange kField{"fiel", 0, 0.000001, 99.999999,
                                      "field strength in au, as the $pol and $field lines hold it (F10.6)"};
  option_in_range(kModule, "nump", kField, F);
  // The F10.6 field is what the SCF gets; a component it holds as at most
  // kScfFieldSkip adds no integrals, and the tensor would be all zeros.
  const double held = std::strtod(fmt::F(F, 10, 6).c_str(), nullptr);
  // held is F after a round trip through the F10.6 text, so the test sees the rounded field:
  // 0.0000024 counts as 0.000002.
  if (held <= kScfFieldSkip)
    option_refused(kModule, "nump", "fiel",
                   option_value_text(F) + " au is " + trim(fmt::F(F, 10, 6)) +
                       " as the $pol and $field lines hold it (F10.6), a field the SCF takes as none "
                       "(components up to " + option_value_text(kScfFieldSkip) +
                       " au add no integrals): give at least 0.000002");
  // Checked on the first pass only, because later GetFIELD returns the base field plus a
  // displacement. Ten characters hold 999.999999 but only -99.999999, so both signs are tried. The
  // pair fields add the same F to each component and need no test of their own.
  if (!later) {
    double B[3];
    GetFIELD(B);
    for (int k = 0; k < 3; ++k)
      for (const double f : {B[k] + F, B[k] - F})
        if (fmt::F(f, 10, 6).find('*') != std::string::npos)
          option_refused(kModule, "nump", "fiel",
                         option_value_text(F) + " au on the field " + option_value_text(B[k]) +
                             " of the geometry card gives " + option_value_text(f) +
                             ", more than the $field line holds (F10.6)");
  }
  // pold wins over dipd, and type 2 brings the dipole derivatives too, since PolNumPass sets dipd
  // for a type above 0.
  const int type = c.given(kPold) ? 2 : c.given(kDipd) ? 1 : 0;
  const int iprint = c.given(kPrin) ? c.i(kPrin) : 2;
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
  wrcntrl(kUnit, 6, "$print", 1, iprint, 0.0, "");
  WrPOL(kUnit, F, type);
  jfio::close(kUnit);
}

// ---------------------------------------------------------------- driver

namespace {

// Owns the storage that the pointers in d refer to. The coordinate data and symbols are sized by
// natc, the difference tables by nat.
struct PolPass {
  int nat = 0, natc = 0, nmol = 0;
  std::vector<double> xyz, charges, masses;
  std::vector<int> bounds;
  std::vector<std::string> symbols;
  LoopSym sym;
  SavedResults saved;
  PolFieldData d;
  std::vector<double> dipole, Dtab, G0, grad, Ttab, scratch, alpha, Pder, Dder;
};

// The records of .polchk after its fingerprint, either direction: the
// saved results; the counter, the two fields, the tables and results and
// the symmetry of the first pass; the symbols of the molecule.
template <class Io>
void pol_records(Io& r, PolPass& p) {
  // One body serves reader and writer, so the two cannot drift apart in order. The spans carry the
  // sizes set in POLNUM and cannot enlarge a vector. F and the type are not here: each pass takes
  // them from $pol.
  r.record();
  results_record(r, p.saved);
  r.record();
  r.io(p.d.counter);
  r.io(std::span<double>(p.d.A, 3));
  r.io(std::span<double>(p.d.B, 3));
  r.io(std::span<double>(p.G0));
  r.io(std::span<double>(p.Ttab));
  r.io(std::span<double>(p.Dtab));
  r.io(std::span<double>(p.alpha));
  r.io(std::span<double>(p.Dder));
  r.io(std::span<double>(p.Pder));
  sym_record(r, p.sym);
  r.record();
  for (std::string& s : p.symbols) r.io(s, 8);
}

void PolNumPass(PolPass& p, bool& finished) {
  const int iout = getivalf(key::iout);
  const int nat = p.nat;
  const std::string chk = jfio::job_file(".polchk");
  {
    int nuniq = 0;
    std::vector<int> uniq;
    read_loop_sym(nat, p.sym, nuniq, uniq);
  }
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
  // Only the first pass may save: later .control holds the results of a field, and the reference
  // ones come from the checkpoint.
  if (!io::file_exists(chk)) save_results(kUnit, true, p.saved);
  const int iprint = ctl_int(kUnit, "$print");
  const double symthr = ctl_real(kUnit, "$sym_threshold");
  double F = 0.005;
  int type = 0;
  RdPOL(kUnit, F, type);
  bool have = false;
  RdDIPOLE(kUnit, p.dipole.data(), have);
  // A missing dipole does no harm on the first pass, as the base field stores none; a later pass
  // stops on it below.
  if (!have) std::fill(p.dipole.begin(), p.dipole.end(), 0.0);
  jfio::close(kUnit);
  const bool later = io::file_exists(chk);
  jfio::open_or_fail(kUnit, jfio::job_file(".coord"), io::Status::Old, kModule);
  RdCoordF(kUnit, p.natc, p.symbols, p.xyz.data(), 0, p.bounds, p.charges.data(), p.masses.data());
  jfio::close(kUnit);
  // Kept apart because reading the checkpoint overwrites p.symbols; the two lists are compared
  // afterwards.
  const std::vector<std::string> coord_symbols = p.symbols;

  PolFieldData& d = p.d;
  d.nat = nat;
  d.iprint = iprint;
  d.F = F;
  d.dipd = type > 0;
  d.pold = type == 2;
  // The solvent's cavity is not quite symmetric: a field's negative is not
  // the image of its positive, so every field is run.
  const bool cosmo = ivalexf(key::cosmo) && getivalf(key::cosmo) != 0;
  d.symok = symthr > 0.0 && !cosmo;
  if (iprint > 0) {
    io::write_line(iout, "");
    io::write_line(iout, " CALCULATING POLARIZABILITY BY CENTRAL DIFFERENCE ON DIPOLE MOMENT IN FIELD");
    io::write_line(iout, "");
    io::write_line(iout, " Field strength: " + fmt::F(F, 10, 6) + " au");
  }
  CkptReader cr(kCkpt, chk);
  if (ckpt_open(cr, kCkpt, chk, "nump", nat, p.natc)) {
    // A rerun meets the checkpoint of the job it repeats: the dipole in
    // .control is not that of its field.
    if (!ckpt_written_by_job(chk)) cr.refuse("was left by an earlier job, whose loop this one does not continue");
    pol_records(cr, p);
    cr.done();
    ckpt_close(kCkpt);
    // Counter 0 is legal, left by the repeat of the base field, while 13 belongs to the finishing
    // pass, which writes no checkpoint. The bounds matter because the counter selects the table
    // slot c - 1.
    if (d.counter < 0 || d.counter > 12 || p.sym.ntrans < 1 || p.sym.ntrans > kMaxOps)
      cr.refuse("holds counters outside this loop");
    for (std::size_t a = 0; a < coord_symbols.size(); ++a)
      if (p.symbols[a] != coord_symbols[a])
        cr.refuse("belongs to another molecule (atom " + std::to_string(a + 1) + " is " + p.symbols[a] + ")");
  } else {
    if (iprint > 0) {
      if (d.dipd) {
        io::write_line(iout, "");
        io::write_line(iout, " Dipole moment derivatives calculated by finite-difference on gradient");
      }
      if (d.pold)
        io::write_line(iout, " Polarizability derivatives calculated by double finite-difference on gradient");
    }
    std::fill(p.Dder.begin(), p.Dder.end(), 0.0);
    std::fill(p.Pder.begin(), p.Pder.end(), 0.0);
    d.counter = 0;
    // With symmetry the SCF before the loop keeps the density symmetric,
    // the field passes (without symmetry) follow the solvent's cavity,
    // which is not quite symmetric: the zero-field forces of the double
    // differences then come from a pass like theirs.
    d.rebase = cosmo && d.pold && symthr > 0.0 && p.sym.ntrans > 1;
  }
  // Each field pass leaves no dipole for its cards to compute: one must be
  // there on the next pass.
  if (later && !have)
    fatalerr(3, kModule,
             "No dipole moment in " + jfio::job_file(".control") + " for the " + field_name(d.counter) +
                 ": the cards between nump and jump computed none (an scf card is missing)");
  // The double differences need the gradient of each pass, the base field included (G0). Dipole
  // derivatives alone use only the displaced fields, so their first pass may come without one.
  if (d.pold || (d.dipd && d.counter > 0)) {
    need_loop_grad(kModule, 4,
                   d.counter == 0 && !later ? "the cards before nump (its derivatives need the forces without a field)"
                                  : "the cards between nump and jump");
    RdGRAD(nat, p.grad.data(), "save");
    // G0 and Ttab are both filled from this negated array, and the formulas undo the sign;
    // dropping it here would flip the sign of the derivative tables.
    for (double& v : p.grad) v = -v;
  }
  d.symbols = p.symbols;
  d.dipole = p.dipole.data();
  d.Dtab = p.Dtab.data();
  d.G0 = p.G0.data();
  d.grad = p.grad.data();
  d.Ttab = p.Ttab.data();
  d.scratch = p.scratch.data();
  d.ops = p.sym.ops.data();
  d.images = p.sym.images.data();
  // ntrans is a copy, so it is taken after the checkpoint has replaced p.sym with the operations
  // of the first pass.
  d.ntrans = p.sym.ntrans;
  d.alpha = p.alpha.data();
  d.Pder = p.Pder.data();
  d.Dder = p.Dder.data();
  PolFieldStep(d, finished);

  if (!finished) {
    // Written after the step, so that the counter matches the field now in force; an earlier copy
    // would send the next results to the wrong slot.
    CkptOut out;
    pol_records(out, p);
    ckpt_write(kCkpt, chk, "nump", nat, p.natc, out);
    jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
    // Takes out the dipole just used, so that a pass computing none is caught by the test above
    // instead of counting the old value again.
    wrcntrl(kUnit, 7, "$dipole", -1, 0, 0.0, "");
    jfio::close(kUnit);
    set_loop_geometry("nump");
    loop_symmetry(false);
    loop_pass("nump", field_name(d.counter));
    return;
  }
  loop_pass("nump", "");
  // A checkpoint left behind would make the next nump card take itself for a later pass.
  ckpt_remove(chk);
  // No derivative asked for: an earlier .deriv (of a numerical Hessian,
  // say) stays as it is.
  if (d.dipd || d.pold) WrDERIV(3 * nat, p.Dder.data(), p.Pder.data(), d.dipd, d.pold);
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
  wrcntrl(kUnit, 9, "$noorient", -1, 0, 0.0, "");
  wrcntrl(kUnit, 6, "$field", -1, 0, 0.0, "");
  // Without this .control would keep the results of the last field instead of the reference ones.
  restore_results(kUnit, true, p.saved);
  jfio::close(kUnit);
  // No field stays in force after the loop: the named values and the
  // external-field record (which kept the last field) alike; the cards
  // after the loop need an SCF without it.
  set_loop_geometry("nump");
  setival(key::field, 0);
  for (int k = 0; k < 5; ++k) extfield[k] = 0.0;
  loop_symmetry(true);
  if (iprint > 1) {
    const std::string stars = " " + std::string(47, '*');
    io::write_lines(iout, "\n\n" + stars + "\n **  APPARENTLY SUCCESSFUL POLAR CALCULATION  **\n" + stars + "\n\n");
  }
}

}  // namespace

void POLNUM(int nfree, double* work, bool& done) {
  done = false;
  PolPass p;
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
  p.natc = ctl_int(kUnit, "$natoms");
  p.nmol = ctl_int(kUnit, "$nmol");
  jfio::close(kUnit);
  jfio::open_or_fail(kUnit, jfio::job_file(".sym"), io::Status::Old, kModule);
  p.nat = ctl_int(kUnit, "$natoms");
  jfio::close(kUnit);
  // Widened before the multiplication, so that the word count cannot overflow an int ahead of the
  // comparison with nfree.
  const long long nat = p.nat, natc = p.natc;
  const long long need = 5 * natc + 193 * nat + p.nmol + 1113;
  if (nfree < need) errstopi(int(8 * need), 6, "POLNUM");
  std::fill(work, work + need, 0.0);
  const std::size_t n = 3 * std::size_t(nat);
  // The sizes must be set before PolNumPass runs, which hands the numeric arrays on as raw
  // pointers or spans that cannot grow them.
  p.xyz.assign(3 * std::size_t(natc), 0.0);
  p.charges.assign(std::size_t(natc), 0.0);
  p.masses.assign(std::size_t(natc), 0.0);
  p.bounds.assign(std::size_t(p.nmol) + 1, 0);
  p.symbols.assign(std::size_t(natc), std::string(8, ' '));
  p.dipole.assign(3, 0.0);
  p.Dtab.assign(18, 0.0);
  p.G0.assign(n, 0.0);
  p.grad.assign(n, 0.0);
  // One column per counter 1 to 12, allocated even when the pair fields are not run, so the
  // checkpoint layout does not depend on the type.
  p.Ttab.assign(12 * n, 0.0);
  p.scratch.assign(n, 0.0);
  p.alpha.assign(9, 0.0);
  p.Pder.assign(6 * n, 0.0);
  p.Dder.assign(3 * n, 0.0);
  PolNumPass(p, done);
}

CardOptions card_options_nump() { return nump_card::kTable.options(); }

}  // namespace xal
