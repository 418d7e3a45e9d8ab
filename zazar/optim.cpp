// The optimisation loop: full evaluations, line searches, BFGS steps on the
// inverse Hessian, the numerical force-field Hessian and its inversion.
#include <cmath>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "properties/ffld/ffld.h"
#include "zazar/zazar.h"

namespace xal::zazar {

namespace {

// Minimises a molecule's force-field energy by moving its atoms in place. Each cycle evaluates
// energy and force, then either walks along the force in fixed steps or takes one quasi-Newton
// step from an inverse Hessian refined by successive BFGS updates. That matrix starts as the unit
// matrix or as the inverse of a numerical Hessian. The kernels work in angstrom and kcal/mol while
// the stepping works in bohr and hartree, so the coordinates are rescaled back and forth within
// every cycle. A single scratch area is cut into spans shared by the force field and the
// optimiser.
constexpr double kAngToBohr = 1.8897268777743552;
constexpr double kBohrToAng = 0.529177;
constexpr double kKcalToHartree = 0.0015936;
// Equals -kKcalToHartree * kBohrToAng. The minus sign turns the gradient into a force, and the
// step formulas below rely on that sign.
constexpr double kGradToForce = -0.0008432964672;  // kcal/mol/A to -hartree/bohr
// Equals kKcalToHartree * kBohrToAng squared, with no sign change: the Hessian remains the second
// derivative of the energy.
constexpr double kHessUnit = 0.0004462530946234944;  // kcal/mol/A^2 to hartree/bohr^2
constexpr double kStepMax = 0.3;       // bohr
constexpr double kEarlyExit = 0.1;     // times gtol
constexpr double kCurvature = 1e-8;
constexpr double kHessStep = 0.001;    // angstrom
constexpr double kTiny = 1e-20;
constexpr double kMinSeparation = 1e-4;  // angstrom

// The programs' own rules on the shared force-field kernels.
constexpr UffOptions kUff{.rac_at_theta0 = true, .divide_torsions = false};
constexpr SybOptions kSyb{.blank_type_vdw = true, .extra_bond_rows = true, .wide_breakdown = true};

void dbgline(int dbg, std::string_view text) {
  if (dbg >= 0) io::write_line(dbg, text);
}

double dot(std::span<const double> a, std::span<const double> b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

void scale(std::span<double> v, double f) {
  for (double& x : v) x *= f;
}

void unit_matrix(int m, std::span<double> h) {
  std::fill(h.begin(), h.end(), 0.0);
  // The diagonal lies m + 1 apart: for m = 3 the ones go to 0, 4 and 8.
  for (int i = 0; i < m; ++i) h[std::size_t(i) * (std::size_t(m) + 1)] = 1.0;
}

// The build's force field on the arrays cut from one scratch area.
class ForceField {
 public:
  // `scratch` is taken by reference and moved past what is cut here, so the caller's next cut
  // starts behind these arrays. `m` must outlive the object, because the bond matrix is only
  // viewed, while the atom types are copied.
  ForceField(Field field, const Molecule& m, const Counts& c, double vdwc, int print,
             std::span<double>& scratch)
      : field_(field), n_(m.n), vdwc_(vdwc), print_(print), type_(m.type), conn_(m.conn) {
    const std::size_t nn = std::size_t(n_) * std::size_t(n_);
    auto take = [&](std::size_t k) {
      std::span<double> v = scratch.first(k);
      scratch = scratch.subspan(k);
      return v;
    };
    dist_ = take(nn), rpar_ = take(nn), kpar_ = take(nn);
    const std::size_t nb = std::size_t(c.nbend), nt = std::size_t(c.ntors),
                      no = std::size_t(c.noutp);
    maxbend_ = int(nb), maxtors_ = int(nt), maxoop_ = int(no);
    if (field_ == Field::Uff) {
      // Sized once for all integer lists; a later resize could leave the spans cut from it
      // dangling.
      ints_.assign(4 * nb + 5 * nt + 4 * no, 0);
      std::span<int> iv(ints_);
      auto ti = [&](std::size_t k) {
        std::span<int> v = iv.first(k);
        iv = iv.subspan(k);
        return v;
      };
      // Braced initialisers are evaluated left to right, so the pieces are cut in the order
      // written.
      ub_ = {ti(nb), ti(nb), ti(nb), take(nb), take(nb), take(nb), take(nb), ti(nb)};
      ut_ = {ti(nt), ti(nt), ti(nt), ti(nt), take(nt), take(nt), ti(nt)};
      ui_ = {ti(no), ti(no), ti(no), ti(no), take(no), take(no), take(no), take(no)};
    } else {
      ints_.assign(3 * nb + 5 * nt, 0);
      std::span<int> iv(ints_);
      auto ti = [&](std::size_t k) {
        std::span<int> v = iv.first(k);
        iv = iv.subspan(k);
        return v;
      };
      sb_ = {ti(nb), ti(nb), ti(nb), take(nb), take(nb)};
      st_ = {ti(nt), ti(nt), ti(nt), ti(nt), ti(nt), take(nt)};
    }
  }

  // Must run before either energy method, which reads the parameters and counts filled here. Only
  // the Sybyl branch is given the coordinates, so only its parameters can depend on the geometry
  // passed.
  void setup(std::span<const double> xyz) {
    if (field_ == Field::Uff) {
      uffparam(n_, maxbend_, maxtors_, maxoop_, print_, type_, conn_, rpar_, kpar_, ub_, ut_, ui_,
               cnt_, kUff);
    } else {
      sybparam(n_, maxbend_, maxtors_, print_, xyz, type_, conn_, dist_, rpar_, kpar_, sb_, st_,
               cnt_, kSyb);
    }
  }

  // Takes angstrom; the result is in kcal/mol and is left for the caller to convert.
  double energy(std::span<const double> xyz) {
    double e = 0.0;
    if (field_ == Field::Uff)
      euff(n_, vdwc_, print_, xyz, type_, conn_, dist_, rpar_, kpar_, ub_, ut_, ui_, cnt_, e);
    else
      esyb(n_, vdwc_, print_, xyz, type_, conn_, dist_, rpar_, kpar_, sb_, st_, cnt_, e, kSyb);
    return e;
  }

  double energy_gradient(std::span<const double> xyz, std::span<double> g) {
    double e = 0.0;
    if (field_ == Field::Uff)
      eguff(n_, vdwc_, print_, xyz, type_, conn_, dist_, rpar_, kpar_, ub_, ut_, ui_, cnt_, e, g);
    else
      egsyb(n_, vdwc_, print_, xyz, type_, conn_, dist_, rpar_, kpar_, sb_, st_, cnt_, e, g, kSyb);
    return e;
  }

 private:
  Field field_;
  int n_;
  double vdwc_;
  int print_;
  std::vector<int> type_;
  std::span<const int> conn_;
  std::span<double> dist_, rpar_, kpar_;
  std::vector<int> ints_;
  int maxbend_ = 0, maxtors_ = 0, maxoop_ = 0;
  UffBends ub_;
  UffTors ut_;
  UffInvs ui_;
  SybBends sb_;
  SybTors st_;
  FFCounts cnt_;
};

void check_apart(const Out& out, const Molecule& m) {
  for (int i = 1; i < m.n; ++i)
    for (int j = 0; j < i; ++j) {
      double d2 = 0.0;
      for (int k = 0; k < 3; ++k) {
        const double d = m.xyz[3 * std::size_t(i) + k] - m.xyz[3 * std::size_t(j) + k];
        d2 += d * d;
      }
      // Each pair is seen once, and the lower atom number is reported first, counted from 1.
      if (std::sqrt(d2) < kMinSeparation)
        fferror(out, 8, "Force Field module", "Atoms closer than 1e-4 Angstrom", j + 1, i + 1);
    }
}

}  // namespace

// Inverts `a` by LU factors with row exchanges and writes the inverse, column by column, to
// `ainv`. The contents of `a` are destroyed. A result of false means that a row was practically
// zero, and `ainv` has not been touched.
bool ffminv(std::span<double> a, int m, std::span<double> vv, std::span<double> col,
            std::span<int> indx, std::span<double> ainv) {
  const std::size_t M = std::size_t(m);
  auto A = [&](int i, int j) -> double& { return a[std::size_t(i) + std::size_t(j) * M]; };
  for (int i = 0; i < m; ++i) {
    double big = 0.0;
    for (int j = 0; j < m; ++j) big = std::max(big, std::abs(A(i, j)));
    if (big < kTiny) return false;
    // Pivots are compared relative to the largest element of their row, so a row of large numbers
    // gains no advantage.
    vv[std::size_t(i)] = 1.0 / big;
  }
  // Crout's method, column by column, the pivot chosen by scaled size.
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = A(i, j);
      for (int k = 0; k < i; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i < m; ++i) {
      double sum = A(i, j);
      for (int k = 0; k < j; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
      const double t = vv[std::size_t(i)] * std::abs(sum);
      // With >= a tie goes to the lower row of the matrix.
      if (t >= big) big = t, imax = i;
    }
    if (imax != j) {
      for (int k = 0; k < m; ++k) std::swap(A(imax, k), A(j, k));
      // Row j now sits at imax and takes its scale along; the scale of the finished row j is not
      // needed again.
      vv[std::size_t(imax)] = vv[std::size_t(j)];
    }
    indx[std::size_t(j)] = imax;
    // An exactly zero pivot becomes 1e-20 to avoid dividing by zero; the inversion goes on and
    // still returns true.
    if (A(j, j) == 0.0) A(j, j) = kTiny;
    if (j != m - 1) {
      const double inv = 1.0 / A(j, j);
      for (int i = j + 1; i < m; ++i) A(i, j) *= inv;
    }
  }
  // Forward and back substitution of every unit vector.
  for (int c = 0; c < m; ++c) {
    std::fill(col.begin(), col.begin() + m, 0.0);
    col[std::size_t(c)] = 1.0;
    // Index of the first nonzero element met; the sums start there, as earlier elements contribute
    // nothing.
    int ii = -1;
    for (int i = 0; i < m; ++i) {
      const int ip = indx[std::size_t(i)];
      double sum = col[std::size_t(ip)];
      // Replays the row exchanges on the right-hand side while the substitution moves down.
      col[std::size_t(ip)] = col[std::size_t(i)];
      if (ii >= 0)
        for (int k = ii; k < i; ++k) sum -= A(i, k) * col[std::size_t(k)];
      else if (sum != 0.0)
        ii = i;
      col[std::size_t(i)] = sum;
    }
    for (int i = m - 1; i >= 0; --i) {
      double sum = col[std::size_t(i)];
      for (int k = i + 1; k < m; ++k) sum -= A(i, k) * col[std::size_t(k)];
      col[std::size_t(i)] = sum / A(i, i);
    }
    std::copy(col.begin(), col.begin() + m, ainv.begin() + std::ptrdiff_t(std::size_t(c) * M));
  }
  return true;
}

// On entry `s` is the last step, on return the next one. The caller subtracts steps, and `g` is
// the force, so both `s` and y have the opposite sign of the true displacement and gradient
// change; their product keeps the sign of the curvature.
void bfgsstep(int m, int dbg, std::span<const double> g, std::span<const double> gold,
              std::span<double> h, std::span<double> s, std::span<double> w,
              std::span<double> v, std::span<double> u) {
  const std::size_t M = std::size_t(m);
  // y = g - gold is kept in v until v itself is formed.
  for (std::size_t i = 0; i < M; ++i) v[i] = g[i] - gold[i];
  const double sy = dot(v.first(M), s.first(M));
  // An update with too small or negative curvature could cost the matrix its positive
  // definiteness. It is dropped, and the search restarts from the unit matrix with a step along
  // the force of at most 0.3 bohr.
  if (sy < kCurvature) {
    dbgline(dbg, " **WARNING** Hereditary positive definiteness endangered");
    dbgline(dbg, " Reinitializing Hessian");
    dbgline(dbg, " Taking Steepest Descent Step");
    for (std::size_t i = 0; i < M; ++i) s[i] = -g[i];
    const double len = std::sqrt(dot(s.first(M), s.first(M)));
    if (len > kStepMax) scale(s.first(M), kStepMax / len);
    unit_matrix(m, h);
    return;
  }
  // H is symmetric and only its upper triangle (i <= j) is read and kept:
  // one pass forms w = H y and u = H g, a second one the update. The new
  // H g is u plus the update's three terms applied to g.
  std::fill(w.begin(), w.begin() + std::ptrdiff_t(M), 0.0);
  std::fill(u.begin(), u.begin() + std::ptrdiff_t(M), 0.0);
  for (std::size_t j = 0; j < M; ++j) {
    const double* col = h.data() + j * M;
    const double yj = v[j], gj = g[j];
    double wy = 0.0, ug = 0.0;
    for (std::size_t i = 0; i < j; ++i) {
      w[i] += col[i] * yj;
      u[i] += col[i] * gj;
      wy += col[i] * v[i];
      ug += col[i] * g[i];
    }
    w[j] += wy + col[j] * yj;
    u[j] += ug + col[j] * gj;
  }
  const double hy = dot(v.first(M), w.first(M));
  // Overwrites y, so hy had to be formed first.
  for (std::size_t i = 0; i < M; ++i) v[i] = s[i] / sy - w[i] / hy;
  const double rsy = 1.0 / sy, rhy = 1.0 / hy;
  for (std::size_t j = 0; j < M; ++j) {
    double* col = h.data() + j * M;
    const double sj = s[j], wj = w[j], vj = v[j];
    for (std::size_t i = 0; i <= j; ++i)
      col[i] += (s[i] * sj) * rsy - (w[i] * wj) * rhy + (v[i] * vj) * hy;
  }
  // These products need the old `s`, which the next loop replaces element by element.
  const double sg = dot(s.first(M), g.first(M)) * rsy, wg = dot(w.first(M), g.first(M)) * rhy,
               vg = dot(v.first(M), g.first(M)) * hy;
  for (std::size_t i = 0; i < M; ++i) s[i] = -(u[i] + s[i] * sg - w[i] * wg + v[i] * vg);
  const double len = std::sqrt(dot(s.first(M), s.first(M)));
  // Only the length is limited, the direction stays: a step of 0.6 bohr is halved.
  if (len > kStepMax) scale(s.first(M), kStepMax / len);
}

// Central differences of the gradient, two calls per coordinate: 3 atoms have 9 coordinates and
// need 18 calls. `x` is in angstrom and returns to its start within rounding.
void numhess(int m, std::span<double> x, const GradFn& grad, std::span<double> h,
             std::span<double> gp, std::span<double> gm) {
  const std::size_t M = std::size_t(m);
  std::fill(h.begin(), h.begin() + std::ptrdiff_t(M * M), 0.0);
  for (std::size_t k = 0; k < M; ++k) {
    x[k] += kHessStep;
    grad(x, gp);
    x[k] -= 2.0 * kHessStep;
    grad(x, gm);
    x[k] += kHessStep;
    for (std::size_t i = 0; i < M; ++i) h[k + i * M] = (gp[i] - gm[i]) / (2.0 * kHessStep);
  }
  // The two estimates of each mixed derivative differ slightly, so both become their mean: 0.4 and
  // 0.6 give 0.5.
  for (std::size_t j = 0; j < M; ++j)
    for (std::size_t i = 0; i < j; ++i)
      h[i + j * M] = h[j + i * M] = 0.5 * (h[i + j * M] + h[j + i * M]);
}

// A single evaluation without optimisation. Energy and gradient stay in kcal/mol and angstrom, and
// the gradient keeps its sign. An empty `grad` asks for the energy alone; an empty `setup_xyz`
// sets up the parameters at the molecule's own geometry.
double ff_energy(Field field, const Molecule& m, double vdwc, std::span<double> grad,
                 std::span<const double> setup_xyz) {
  const Counts counts = ffcount(field, m.n, m.conn);
  std::vector<double> area(std::size_t(scratch_need(field, m.n, counts, 0)), 0.0);
  std::span<double> rest(area);
  ForceField ff(field, m, counts, vdwc, 0, rest);
  ff.setup(setup_xyz.empty() ? std::span<const double>(m.xyz) : setup_xyz);
  return grad.empty() ? ff.energy(m.xyz) : ff.energy_gradient(m.xyz, grad);
}

void ffoptim(Field field, Settings s, Molecule& mol, const Out& out, int dbg) {
  const int n = mol.n;
  const int m = 3 * n;
  const std::size_t M = std::size_t(m);
  const Counts counts = ffcount(field, n, mol.conn);
  const std::int64_t need = scratch_need(field, n, counts, s.jobtype);
  // Stops an oversized run before the area is allocated.
  ffmemchk(out, kScratchReals, need, "ZAZAR");
  check_apart(out, mol);

  // One scratch area for the run, cut in the order of the scratch table.
  std::vector<double> area(std::size_t(need), 0.0);
  std::span<double> rest(area);
  auto take = [&](std::size_t k) {
    std::span<double> v = rest.first(k);
    rest = rest.subspan(k);
    return v;
  };
  // Cut before the ForceField is built, because its constructor moves `rest` on; the remaining
  // cuts follow it.
  const std::span<double> g = take(M);
  ForceField ff(field, mol, counts, s.vdwc, s.print, rest);
  const std::span<double> step = take(M), gold = take(M), h = take(M * M);
  const std::span<double> work = s.jobtype == 1 ? take(M * M) : std::span<double>();
  std::vector<double> w(M), v(M), u(M);
  std::vector<int> indx(M);
  // A view of the molecule's own coordinates, so each scaling and step changes them directly.
  const std::span<double> x(mol.xyz);

  const bool dbg_hess = s.print > 1 ? dbg >= 0 : false;
  const char* ffname = field == Field::Uff ? "UFF" : "Sybyl-5.2";
  // c counts the full evaluations, lsn the trial steps of the latest line search.
  int c = 0, lsn = 0;
  bool sd = false, setup = false;
  double e = 0.0, eprev = 0.0;

  auto final_report = [&](double rmsg) {
    out.line(cycle_line(c, e, rmsg));
    for (int a = 0; a < n; ++a)
      out.line(atom_line('!', x[3 * std::size_t(a)], x[3 * std::size_t(a) + 1],
                         x[3 * std::size_t(a) + 2]));
  };
  auto not_finite = [&](double en) {
    if (!std::isfinite(en))
      fferror(out, 9, "Optimization routine <ffoptim>", "Energy or force not finite in cycle", c);
    for (const double gi : g)
      if (!std::isfinite(gi))
        fferror(out, 9, "Optimization routine <ffoptim>", "Energy or force not finite in cycle",
                c);
  };

  while (true) {
    // Full evaluation (ffhess).
    ++c;
    // Done once, at the starting geometry; later cycles keep these parameters.
    if (!setup) {
      ff.setup(x);
      setup = true;
    }
    if (s.jobtype == 1) {
      if (dbg_hess) dbgline(dbg, std::string("  Hessian Calculated Using ") + ffname + " Force Field");
      // w and v serve as gradient buffers here, before the inversion and BFGS steps use them.
      numhess(m, x, [&](std::span<const double> xx, std::span<double> gg) { ff.energy_gradient(xx, gg); },
              h, w, v);
      if (dbg_hess) dbgline(dbg, "  Hessian Calculation Complete");
      scale(h, kHessUnit);
    }
    // With a negative jobtype nothing is evaluated: energy and force stay zero, and for a positive
    // gtol the run ends at the early exit of the first cycle.
    if (s.jobtype >= 0) {
      e = ff.energy_gradient(x, g);
      scale(g, kGradToForce);
      not_finite(e);
    }
    // From here x is in bohr; both reporting exits and the line search convert it back before the
    // kernels or the output see it.
    scale(x, kAngToBohr);
    e *= kKcalToHartree;
    const double gnorm = std::sqrt(dot(g, g));
    const double rmsg = gnorm / std::sqrt(double(m));
    if (s.print > 0) {
      dbgline(dbg, "");
      dbgline(dbg, " ** Cycle:" + fmt::I(c, 4) + "  Energy:" + fmt::F(e, 18, 9) + "   RMSG:" +
                       fmt::F(rmsg, 10, 5));
    }
    // A force this small ends the run without the energy test: gtol = 0.001 gives a limit of
    // 0.0001.
    if (rmsg < kEarlyExit * s.gtol) {
      scale(x, kBohrToAng);
      final_report(rmsg);
      return;
    }
    if (c == 1) {
      // No previous step or force exists yet, so the first quasi-Newton update has to wait, even
      // with a computed Hessian.
      sd = true;
      if (s.jobtype == 1) {
        s.jobtype = 0;
        // The inversion destroys its input and writes its result to h, so it works on a copy.
        std::copy(h.begin(), h.end(), work.begin());
        if (!ffminv(work, m, w, v, indx, h)) {
          if (s.print > 0) {
            dbgline(dbg, " **Matrix Inversion Failed**");
            dbgline(dbg, "  Switching to Unit Hessian");
          }
          unit_matrix(m, h);
        }
      } else {
        unit_matrix(m, h);
      }
    }
    // lsn is 1 when the last search failed at its first trial. Repeating it from the same point
    // would fail the same way forever, so the cycle falls through to a normal step. Nothing resets
    // lsn after that, and no further line search is made.
    if (gnorm > kStepMax && lsn != 1) {
      // Line search along the force in steps of 0.3 bohr.
      sd = true;
      for (std::size_t i = 0; i < M; ++i) step[i] = -(kStepMax / gnorm) * g[i];
      lsn = 0;
      double esave;
      do {
        esave = e;
        for (std::size_t i = 0; i < M; ++i) x[i] -= step[i];
        scale(x, kBohrToAng);
        ++lsn;
        e = ff.energy(x);
        scale(x, kAngToBohr);
        e *= kKcalToHartree;
        if (s.print > 0) {
          dbgline(dbg, "");
          dbgline(dbg, "   line search step:" + fmt::I(lsn, 4) + "  Energy:" + fmt::F(e, 18, 9));
        }
      } while (e < esave);
      // Takes back the last trial, the one that did not lower the energy. With lsn = 3 two steps
      // remain.
      for (std::size_t i = 0; i < M; ++i) x[i] += step[i];
      scale(x, kBohrToAng);
      continue;
    }
    if (sd) {
      // The cap applies when a failed line search sent a large force here; a smaller force is used
      // as the step itself.
      const double f = gnorm > kStepMax ? -(kStepMax / gnorm) : -1.0;
      for (std::size_t i = 0; i < M; ++i) step[i] = f * g[i];
      sd = false;
    } else {
      bfgsstep(m, s.print > 0 ? dbg : -1, g, gold, h, step, w, v, u);
    }
    // Needs a small force and an energy that has fallen, but by less than etol. A rise in energy
    // never counts as converged.
    const bool converged = rmsg < s.gtol && eprev - e < s.etol && e < eprev;
    if (!converged) {
      // The limit is tested only here, although line-search cycles also count in c. With nsteps =
      // 50, an unconverged cycle 50 ends the run before it moves the atoms.
      if (c >= s.nsteps) throw Termination{kExitCycles, "666"};
      for (std::size_t i = 0; i < M; ++i) x[i] -= step[i];
      // Force, energy and the step just taken are what the next BFGS update and convergence test
      // compare against.
      std::copy(g.begin(), g.end(), gold.begin());
      eprev = e;
    }
    scale(x, kBohrToAng);
    if (s.print > 3)
      for (int a = 0; a < n; ++a)
        dbgline(dbg, fmt::ld({x[3 * std::size_t(a)], x[3 * std::size_t(a) + 1],
                              x[3 * std::size_t(a) + 2]}));
    // Energy and RMSG belong to the geometry before the step, while the atoms below are already
    // moved, unless the run has converged.
    out.line(cycle_line(c, e, rmsg));
    for (int a = 0; a < n; ++a)
      out.line(atom_line('@', x[3 * std::size_t(a)], x[3 * std::size_t(a) + 1],
                         x[3 * std::size_t(a) + 2]));
    if (converged) {
      final_report(rmsg);
      return;
    }
  }
}

}  // namespace xal::zazar
