// The reaction-path step: the state machine of one pass, the line-search
// parabolas and the path-point printouts.
#include "optimizer/jobs/rpath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/massproj.h"
#include "framework/units.h"
#include "molecule/zmatconv.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/step/optstep.h"
#include "optimizer/intcoords/zcoord.h"

namespace xal {

// Gives the position of the extremum of a parabola. The gradient form takes x1 as 0 and the slope
// there as -x2, which gives x2^3 / (2 (E2 - E1 + x2^2)) and ignores E3 and x3. With x2 = 0.1 and
// an energy drop of 0.004 the estimate is 0.001 / 0.012 = 0.083.
double PARAMIN(double E1, double x1, double E2, double x2, double E3, double x3, bool gradform) {
  if (gradform) return x2 * x2 * x2 / (2.0 * (E2 - E1 + x2 * x2));
  // Slopes of two chords give the curvature c and the linear term b. The energies 1, 0, 4 at 0, 1,
  // 3 give f = 2, h = 1, c = 1, b = -2 and the minimum at 1. The three positions must differ, and
  // the result is a minimum only for c > 0, which next_trial ensures by asking for a lowest middle
  // point.
  const double f = (E3 - E2) / (x3 - x2), h = (E3 - E1) / (x3 - x1);
  const double c = (f - h) / (x2 - x1), b = f - c * (x2 + x3);
  return -b / (2.0 * c);
}

// Works a new trial into three points ordered x1 < x2 < x3 and keeps that order. The point pushed
// out is held as a spare, in case the window has to move outwards.
void LSPOINT(double E, double xt, double& E1, double& x1, double& E2, double& x2, double& E3,
             double& x3) {
  double xs = xt, Es = E;  // the spare point
  if (xt < x2) {
    xs = x3;
    Es = E3;
    x3 = x2;
    E3 = E2;
    x2 = xt;
    E2 = E;
  } else if (xt > x2 && xt < x3) {
    xs = x3;
    Es = E3;
    x3 = xt;
    E3 = E;
  }
  // The energy still falls at the outer end, so the window moves out by one point and the spare
  // becomes its end. Positions 0, 1, 2 with energies 3, 2, 1 and a trial at 3 become 1, 2, 3.
  // Without this move, a trial beyond x3 is dropped.
  if (E2 > E3) {
    x1 = x2;
    E1 = E2;
    x2 = x3;
    E2 = E3;
    x3 = xs;
    E3 = Es;
  }
}

namespace {

void point_head(int unit, const char* title, int k, double E) {
  io::write_line(unit, fmt::ff("(1X,70('-'))", {}));
  io::write_line(unit, title);
  io::write_line(unit, fmt::ff("('  Step: ',I4,'  Energy is ',F18.9)", {k, E}));
}

double distance(int n, const double* a, const double* b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s);
}

}  // namespace

// The distance is taken between plain Cartesian coordinates even for a mass-weighted path; mwgt
// changes only the title.
void PrPATHC(int unit, int k, int natoms, bool mwgt, std::span<const std::string> symbols,
             const double* A, const double* X, double E) {
  point_head(unit,
             mwgt ? " REACTION PATH IN MASS-WEIGHTED CARTESIAN COORDINATES"
                  : " REACTION PATH IN CARTESIAN COORDINATES",
             k, E);
  prtcoord(unit, 0, natoms, symbols, X);
  io::write_line(unit, fmt::ff("('  Distance from Origin of Search: ',F9.6,'  atomic units')",
                               {distance(3 * natoms, A, X)}));
  io::write_line(unit, fmt::ff("(1X,70('-'))", {}));
}

// The distance runs over all q parameters, so it mixes lengths with angles and is no distance in
// space.
void PrPATHZ(int unit, int k, int nz, std::span<const std::string> zsym, std::span<const double> zval,
             std::span<const int> iz, int q, const double* A, const double* zpar, double E) {
  point_head(unit, " REACTION PATH IN Z-MATRIX COORDINATES", k, E);
  PrnZMAT(unit, nz, zsym, zval, iz);
  io::write_line(unit, fmt::ff("('  Distance from Origin of Search: ',F9.6,'  Z-matrix units')",
                               {distance(q, A, zpar)}));
  io::write_line(unit, fmt::ff("(1X,70('-'))", {}));
}

namespace {

constexpr double kSymThr = 1.0e-8;  // symmetrisation of coordinates, steps, gradients, Hessian
constexpr double kNegThr = -1.0e-4; // a transition state has one eigenvalue below this
// Trial energies of one line search before the search stops: the steps
// past the first grow by one trial length each, so a dmax too short for
// the path never reaches the minimum (HCN from a displaced start took at
// most 11 trials with the default dmax, 61 with dmax 0.001 before the tape
// directory overflowed).
constexpr int kMaxLineTrials = 30;

double norm(int n, const double* a) { return std::sqrt(vdot(n, a, a)); }

// The pass's state machine with what it needs at hand.
class PathStep {
 public:
  // An object lives for one pass only. Whatever the next pass needs must be kept in PathState or
  // PathVectors; g_ and S_ start from zero each time.
  explicit PathStep(PathPass& p)
      : p_(p), s_(*p.s), v_(*p.v), N_(p.N), zmat_(p.z != nullptr && p.z->nz > 0),
        iout_(getivalf(key::iout)), icond_(getivalf(key::icond)) {
    // Steps and gradients have n_ components: the independent variables of a z-matrix, or 3N
    // Cartesians. The buffers hold at least 3N in both modes.
    n_ = zmat_ ? s_.nwork : 3 * N_;
    g_.assign(std::size_t(std::max(n_, 3 * N_)), 0.0);
    S_.assign(g_.size(), 0.0);
    w_.assign(3 * std::size_t(N_), 0.0);
    if (zmat_) {
      const PathZmat& z = *p.z;
      nz_ = z.nz;
      q_ = zmat_params(nz_);
      // Ties carry the sign of their meaning.
      map_.assign(z.ivar.begin(), z.ivar.begin() + q_);
      // Entry m refers to slot |m| - 1, whose sign is multiplied in; 0 and 1000 are passed on
      // unchanged. This is done on a copy, so the caller's ivar does not pick up the signs again
      // on each pass.
      for (int& m : map_)
        if (m != 0 && m != 1000) m *= p.zsign[std::size_t(std::abs(m) - 1)];
      p.zpar.assign(std::size_t(std::max(q_, 1)), 0.0);
    }
  }

  void run() {
    entry();
    dispatch();
  }

 private:
  // The coordinates that steps act on: the z-matrix variables or the Cartesians. In z-matrix mode
  // a change here reaches zval only through rebuild.
  double* X() { return zmat_ ? p_.z->zvar.data() : p_.x; }
  void msg(const std::string& text) {
    if (s_.iprint >= 1) io::write_line(iout_, text);
  }
  void sym(double* v) { symcart(N_, p_.ntrans, p_.images, p_.ops, w_.data(), kSymThr, v); }
  void mass_weight(double* v) { MassWtV(-1, N_, p_.masses, v); }

  // The z-matrix transformation: Cartesians, variables and the gradient
  // (with_hessian: the Hessian too) in the variables.
  void transform(bool with_hessian) {
    PathZmat& z = *p_.z;
    const int nvar = s_.nwork;
    std::vector<double> zval(z.zval);  // converted in place by the transformation
    std::vector<double> xz(3 * std::size_t(nz_)), gv(std::size_t(std::max(nvar, 1))),
        Hv(std::size_t(std::max(nvar, 1)) * std::size_t(std::max(nvar, 1)));
    const std::size_t nw = 6 * std::size_t(nz_) + 36 * std::size_t(nz_) * std::size_t(nz_);
    std::vector<double> work(nw);
    // A value of 0 asks for the Hessian as well, 1 for the gradient alone.
    int ihess = with_hessian ? 0 : 1, ierr = 0;
    GetZINT(nz_, N_, q_, nvar, s_.iprint, ihess, z.zsym, zval.data(), z.iz.data(), map_.data(), 1, p_.G,
            v_.H.data(), p_.R, xz.data(), p_.zpar.data(), z.zvar.data(), gv.data(), Hv.data(),
            std::int64_t(nw), work.data(), ierr);
    if (ierr != 0)
      fatalerr(5, "REACTION PATH module",
               "The transformation to Z-matrix variables failed (GetZINT: the B-matrix cannot be inverted)");
    for (int i = 0; i < nvar; ++i) g_[std::size_t(i)] = gv[std::size_t(i)];
    if (with_hessian) {
      // The transformed matrix is packed with nvar as its leading dimension at the front of H, the
      // layout hessian_step reads. Clearing first removes the rest of the larger Cartesian matrix.
      std::fill(v_.H.begin(), v_.H.end(), 0.0);
      std::copy(Hv.begin(), Hv.begin() + std::ptrdiff_t(nvar) * nvar, v_.H.begin());
    }
  }
  // The q parameters and the z-matrix values of the variables X.
  void rebuild() {
    PathZmat& z = *p_.z;
    BackToZ(nz_, q_, s_.nwork, map_.data(), z.zvar.data(), p_.zpar.data(), z.zval.data());
  }

  void entry() {
    if (!zmat_) sym(p_.x);
    // States 2 and 4 are the ones entered with a newly computed gradient, so only there is it
    // symmetrised and, for a z-matrix, transformed.
    if (s_.state == 2 || s_.state == 4) sym(p_.G);
    if (s_.state == 0 && s_.k == 0) {
      const int n3 = 3 * N_;
      // SymHESS writes its result into v_.H, so it reads from a separate copy.
      std::vector<double> Hin(v_.H.begin(), v_.H.begin() + std::ptrdiff_t(n3) * n3), T(1), U(1);
      SymHESS(N_, p_.ntrans, p_.images, p_.ops, Hin.data(), T.data(), U.data(), kSymThr, v_.H.data());
    }
    if (zmat_) {
      if (s_.state == 0 && s_.k == 0) {
        // The first pass uses only the Hessian; a zeroed gradient keeps old contents of G out of
        // its transformation.
        std::fill_n(p_.G, 3 * N_, 0.0);
        transform(true);
      } else if (s_.state == 2 || s_.state == 4) {
        transform(false);
      }
    } else {
      for (int i = 0; i < n_; ++i) g_[std::size_t(i)] = p_.G ? p_.G[i] : 0.0;
    }
    if (s_.iprint >= 1) {
      io::write_line(iout_, "");
      if (zmat_)
        io::write_line(iout_, "** REACTION PATH SEARCH IN Z-MATRIX COORDINATES **");
      else if (p_.mwgt)
        io::write_line(iout_, "** REACTION PATH SEARCH IN MASS-WEIGHTED CARTESIAN COORDINATES **");
      else
        io::write_line(iout_, "** REACTION PATH SEARCH IN CARTESIAN COORDINATES **");
      io::write_line(iout_, "");
    }
  }

  void print_point() {
    for (int u : {iout_, icond_}) {
      if (zmat_)
        PrPATHZ(u, s_.k, nz_, p_.z->zsym, p_.z->zval, p_.z->iz, q_, v_.A.data(), p_.zpar.data(), p_.E);
      else
        PrPATHC(u, s_.k, N_, p_.mwgt, p_.symbols, v_.A.data(), p_.x, p_.E);
    }
  }

  // The only place where the geometry moves: X = B + S.
  void apply() {
    double* x = X();
    if (zmat_) {
      for (int i = 0; i < n_; ++i) x[i] = v_.B[std::size_t(i)] + S_[std::size_t(i)];
      rebuild();
      return;
    }
    // For a mass-weighted path the step was built in weighted space and is converted here, while B
    // is plain Cartesian. S_ is altered by this, so it has to be filled anew before each call.
    // Symmetrising both the step and the result keeps small errors from breaking the symmetry
    // along the path.
    if (p_.mwgt) mass_weight(S_.data());
    sym(S_.data());
    for (int i = 0; i < n_; ++i) x[i] = v_.B[std::size_t(i)] + S_[std::size_t(i)];
    sym(x);
  }

  void dispatch() {
    // The first point runs through states 0, 1, 2, 3, 4, 5, with the Hessian mode as its first
    // step. Later points have k > 1 and go from 1 to 2 for a gradient, then take a
    // steepest-descent step to 3. State 4 sets up the line search, and state 5 repeats until
    // accept returns to 1.
    switch (s_.state) {
      case 0: start(); break;
      case 1: s_.k > 1 ? next_gradient() : hessian_step(); break;
      case 2: s_.k > 1 ? steepest_descent() : taken(); break;
      case 3:
        // The energy at the end of the initial step becomes the energy at the origin of the line
        // search, where x1 = 0.
        s_.E1 = p_.E;
        msg(" Computing Gradient");
        s_.state = 4;
        still();
        break;
      case 4: bisector(); break;
      case 5: line_search(); break;
    }
  }
  // A pass that does not move: in z-matrix mode the z-matrix values come
  // from the current variables.
  void still() {
    if (zmat_) rebuild();
  }

  void start() {
    s_.k += 1;
    s_.state = 1;
    if (zmat_) {
      rebuild();
      // A keeps the starting geometry for the whole search; the printed distances are measured
      // from it.
      std::copy(p_.zpar.begin(), p_.zpar.begin() + q_, v_.A.begin());
    } else {
      std::copy(p_.x, p_.x + n_, v_.A.begin());
    }
    msg(" Start of New Reaction Path Search");
  }

  void next_gradient() {
    msg(" Computing Gradient");
    s_.state = 2;
    still();
  }

  void hessian_step() {
    msg(" Taking Hessian mode as Initial Reaction Path Step");
    if (zmat_) rebuild();
    print_point();
    const int n = n_;
    double* H = v_.H.data();
    const bool p4 = s_.iprint >= 4;
    auto show = [&](const char* title) {
      if (!p4) return;
      io::write_line(iout_, "");
      io::write_line(iout_, title);
      prmat6(n, n, n, H);
    };
    if (zmat_) {
      show(" Hessian Matrix in Z-Matrix Variables:");
    } else if (p_.mwgt) {
      // Weighting has to come before the projection, because ProjTRF works on the weighted matrix.
      // Z-matrix variables contain no overall translation or rotation, so that branch projects
      // nothing.
      MassWtH(N_, p_.masses, H);
      show(" Mass-Weighted Hessian Matrix:");
      std::vector<double> A(std::size_t(n) * n), B(std::max(std::size_t(n) * n, 6 * std::size_t(n)));
      ProjTRF(N_, s_.iprint, p_.x, p_.masses, A.data(), B.data(), H);
      show(" Hessian Matrix after Projection:");
    } else {
      std::vector<double> P(std::size_t(n) * n), W(std::size_t(n) * std::max(n, 6));
      ProjTRO(N_, p_.x, 2, s_.iprint, P.data(), W.data(), H);
      show(" Hessian Matrix after Projection:");
    }
    std::vector<double> Hn(H, H + std::ptrdiff_t(n) * n), work(std::size_t(n) * n), E(static_cast<std::size_t>(n));
    int info = 0;
    eigsym(Hn.data(), n, work.data(), nullptr, E.data(), info);
    if (info != 0) fatalerr(3, "REACTION PATH module", "The Hessian cannot be diagonalised");
    // From here on v_.H holds the eigenvectors in columns and no longer the Hessian.
    std::copy(Hn.begin(), Hn.end(), v_.H.begin());
    std::copy(E.begin(), E.end(), v_.D.begin());
    if (s_.iprint >= 3) {
      io::write_line(iout_, "");
      io::write_line(iout_, " Hessian Eigenvalues (atomic units)");
      std::vector<fmt::FArg> args(E.begin(), E.end());
      io::write_lines(iout_, fmt::ff("(1X,6F12.6)", args));
    }
    // A transition state has exactly one eigenvalue clearly below zero (the
    // projected translations and rotations stay near zero).
    const int nneg = int(std::count_if(E.begin(), E.end(), [](double e) { return e < kNegThr; }));
    if (nneg != 1)
      fatalerr(3, "REACTION PATH module", "Starting Geometry Does NOT Correspond to TS", nneg);
    const double* e = v_.H.data();  // the mode of the lowest eigenvalue
    const double* x = X();
    for (int i = 0; i < n; ++i) {
      v_.B[std::size_t(i)] = x[i];
      // C takes the part a gradient plays on later points, so it points against the step. The sign
      // chooses which side of the transition state is followed, and since the eigenvector has unit
      // length the step is dmax long.
      v_.C[std::size_t(i)] = -s_.sign * e[i];
      S_[std::size_t(i)] = s_.dmax * s_.sign * e[i];
    }
    s_.state = 2;
    apply();
  }

  void taken() {
    msg(" Taken Hessian mode as Initial Reaction Path Step");
    s_.state = 3;
    still();
  }

  void steepest_descent() {
    msg(" Taking Steepest Descent as Initial Reaction Path Step");
    double* g = g_.data();
    if (p_.mwgt) mass_weight(g);
    const double gn = norm(n_, g);
    // The test comes before the division by gn, so a vanishing gradient ends the search as
    // finished instead of being used to scale a step.
    if (gn < s_.dtol) {
      msg(" Steepest Descent step below threshold - SEARCH HALTED");
      p_.done = true;
      still();
      return;
    }
    msg(" Step size is " + fmt::F(s_.dmax, 9, 6));
    const double* x = X();
    for (int i = 0; i < n_; ++i) {
      // Scales the step to length dmax whatever the size of the gradient: with gn = 0.05 and dmax
      // = 0.15 the factor is -3. The gradient and the geometry before the step go into C and B,
      // and bisector needs that C.
      S_[std::size_t(i)] = -(s_.dmax / gn) * g[i];
      v_.C[std::size_t(i)] = g[i];
      v_.B[std::size_t(i)] = x[i];
    }
    s_.state = 3;
    apply();
  }

  void bisector() {
    msg(" Computing Gradient Bisector");
    double* g = g_.data();
    if (p_.mwgt) mass_weight(g);
    const double gn = norm(n_, g), cn = norm(n_, v_.C.data());
    double* D = v_.D.data();
    // Adds the unit vector against the new gradient to the one along the gradient before the step.
    // An old gradient along (1,0) and a new one along (0,1) give (1,-1), scaled to unit length
    // below. C must be read here before the loop further down replaces it.
    for (int i = 0; i < n_; ++i) D[i] = -g[i] / gn + v_.C[std::size_t(i)] / cn;
    const double dn = norm(n_, D);
    for (int i = 0; i < n_; ++i) D[i] /= dn;
    // The downhill slope along D serves as the first trial length, which is what the gradient form
    // of PARAMIN assumes. In exact arithmetic it is |g| (1 - cos t) / dn, with t the angle between
    // the two gradients, and so not negative.
    s_.x2 = -vdot(n_, g, D);
    if (s_.x2 < 0.0) fatalerr(1, "rpath", "d1 .lt. zero");
    msg(" Initializing Line Search");
    msg(" gradient projector step has length " + fmt::F(s_.x2, 9, 6));
    // Only lengths above twice dmax are cut, and then to dmax itself: with dmax = 0.15, 0.28 stays
    // and 0.35 becomes 0.15. After a cut the length no longer equals the slope, so line_search has
    // to avoid the gradient form.
    if (s_.x2 > 2.0 * s_.dmax) {
      msg(" gradient projector step too large - reducing to " + fmt::F(s_.dmax, 9, 6));
      s_.x2 = s_.dmax;
    }
    const double* x = X();
    for (int i = 0; i < n_; ++i) {
      S_[std::size_t(i)] = s_.x2 * D[i];
      v_.B[std::size_t(i)] = x[i];
      v_.C[std::size_t(i)] = g[i];
    }
    s_.x1 = 0.0;
    s_.L = 0;
    s_.state = 5;
    apply();
  }

  // Lengths are measured from B along D, not from the previous trial, so B and D must stay fixed
  // during a line search. Raising L to an odd number makes the next pass merely request the
  // energy.
  void trial(double x) {
    for (int i = 0; i < n_; ++i) S_[std::size_t(i)] = x * v_.D[std::size_t(i)];
    s_.L += 1;
    apply();
  }

  // The next trial step from three points: the parabola when the middle
  // one is lowest, else outwards or inwards.
  void next_trial() {
    // L rises by two per trial and is even here, so L / 2 + 1 is 2 at L = 2 and reaches the limit
    // of 30 at L = 58. The caller then sees both done and stalled.
    if (s_.L / 2 + 1 >= kMaxLineTrials) {  // the trial energies so far
      p_.stalled = true;
      p_.done = true;
      return;
    }
    if (s_.E2 < s_.E1 && s_.E2 < s_.E3) {
      s_.xt = PARAMIN(s_.E1, s_.x1, s_.E2, s_.x2, s_.E3, s_.x3, false);
      s_.P = true;
      msg(" Fit Parabola using three energies");
      msg("  estimated minimum is " + fmt::F(s_.xt, 9, 6));
    } else {
      // Outwards, the step repeats the last spacing: 0.1 and 0.2 give 0.3. If the energy already
      // rises at x2, the minimum is sought nearer the origin, at half of x2.
      s_.xt = s_.E2 <= s_.E1 ? 2.0 * s_.x3 - s_.x2 : 0.5 * s_.x2;
      // P marks a trial that came from a fit. Only such a trial may end the search as successful;
      // one that merely brackets the minimum may not.
      s_.P = false;
    }
    msg(" Continuing Line Search - taking step of length " + fmt::F(s_.xt, 9, 6));
    trial(s_.xt);
  }

  void accept() {
    s_.k += 1;
    s_.state = 1;
    s_.L = 0;
    if (zmat_) rebuild();
    print_point();
    const double* x = X();
    std::copy(x, x + n_, v_.B.begin());
    // Since k is now above 1, this goes straight on to next_gradient, so the pass that accepts a
    // point also asks for its gradient.
    dispatch();
  }

  void line_search() {
    // An odd L means a geometry was just set and its energy is not there yet. The pass makes L
    // even and returns; the next one evaluates the energy.
    if (s_.L % 2 == 1) {
      msg(" Computing Energy for Line Search");
      s_.L += 1;
      return;
    }
    msg(fmt::ff("(' Line Search  Step:',I4)", {s_.L + 1}));
    const double E = p_.E;
    if (s_.L == 0) {
      s_.E2 = E;
      // Exact comparison works because bisector assigns dmax itself when it cuts the length. The
      // slope then does not match x2, so the next trial simply doubles or halves it: 0.15 leads to
      // 0.30 or 0.075.
      if (s_.x2 == s_.dmax) {
        s_.x3 = E <= s_.E1 ? 2.0 * s_.x2 : 0.5 * s_.x2;
        s_.P = false;
        msg(" Continuing Line Search - taking step of length " + fmt::F(s_.x3, 9, 6));
      } else {
        s_.xt = PARAMIN(s_.E1, s_.x1, s_.E2, s_.x2, s_.E3, s_.x3, true);
        s_.P = true;
        msg(" Fit Parabola using two energies and projected gradient");
        msg("  estimated minimum is " + fmt::F(s_.xt, 9, 6));
        // A fitted position is used only within 0 to dmax; otherwise the trial doubles x2 and no
        // longer counts as fitted.
        if (s_.xt >= 0.0 && s_.xt <= s_.dmax) {
          s_.x3 = s_.xt;
        } else {
          // A negative estimate: the energy fell faster than the gradient
          // foretold, the fitted parabola has its maximum there and the
          // minimum lies further out, as for an estimate beyond dmax.
          s_.P = false;
          s_.x3 = 2.0 * s_.x2;
          msg(std::string(s_.xt < 0.0 ? " Fitted parabola has no minimum" : " Estimated minimum too far") +
              " - taking step of length " + fmt::F(s_.x3, 9, 6));
        }
      }
      trial(s_.x3);
      return;
    }
    if (s_.L == 2) {
      // The fitted point lies below both earlier energies, so it is taken as the minimum, and its
      // energy becomes E1.
      if (s_.P && E < s_.E2 && E < s_.E1) {
        s_.E3 = E;
        msg(" Successful Termination of Line Search");
        s_.E1 = E;
        accept();
        return;
      }
      if (s_.P && s_.x2 < s_.dtol && s_.x3 < s_.dtol) {
        s_.E3 = E;
        if (E <= s_.E2) {
          s_.E1 = E;
        } else {
          s_.E1 = s_.E2;
          s_.x3 = s_.x2;
        }
        msg(" Energies very close - minimum taken to be " + fmt::F(s_.x3, 9, 6));
        accept();
        return;
      }
      // The second trial may lie nearer the origin than the first, as with 0.15 followed by 0.075.
      // Swapping positions together with energies restores x1 < x2 < x3, which next_trial and
      // LSPOINT depend on.
      if (s_.x2 > s_.x3) {
        s_.E3 = s_.E2;
        const double xo = s_.x2;
        s_.x2 = s_.x3;
        s_.E2 = E;
        s_.x3 = xo;
      } else {
        s_.E3 = E;
      }
      next_trial();
      return;
    }
    if (s_.P && E < s_.E1 && E < s_.E2 && E < s_.E3) {
      msg(" Successful Termination of Line Search");
      s_.E1 = E;
      accept();
      return;
    }
    // Must come before next_trial, which picks its step from the updated three points. E1 and x1
    // may move too, so the window can leave the origin.
    LSPOINT(E, s_.xt, s_.E1, s_.x1, s_.E2, s_.x2, s_.E3, s_.x3);
    next_trial();
  }

  PathPass& p_;
  PathState& s_;
  PathVectors& v_;
  // n_ is the number of components in a step, while q_ counts all z-matrix parameters, several of
  // which may be tied to one variable.
  int N_, n_ = 0, nz_ = 0, q_ = 0;
  bool zmat_;
  int iout_, icond_;
  std::vector<double> g_, S_, w_;
  std::vector<int> map_;
};

}  // namespace

// Advances the search by one pass and returns with the geometry for the next calculation. The
// progress is kept in the state and vectors p refers to, so the caller must hand the same ones
// back until done is set.
void rpath(PathPass& p) {
  p.done = false;
  PathStep(p).run();
}

}  // namespace xal
