// Steps in internal coordinates (delocalised or z-matrix variables): the
// plain quasi-Newton step with updates, GDIIS and steepest descent, and the
// step with Lagrange multipliers for violated constraints.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/geomutil.h"
#include "framework/linalg.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/jobs/optstate.h"
#include "optimizer/step/optstep.h"

namespace xal {

// Forms one optimization step in internal coordinates from the gradient and the Hessian, limits
// its length, tests convergence and moves the coordinates only if the run has not converged.
// OPTINT works on the plain variables; OPTINTL first enlarges gradient and Hessian by the active
// constraints. Both diagonalise a copy of the Hessian, let SelMODES reduce the modes to ns, bound
// the eigenvalues with LimEIGV and count the negative ones before a step is formed, and each stage
// needs the results of the one before it. The caller's work array supplies the matrices, checked
// once against lwork and then carved in sequence.
void diagonalise(int n, double* V, double* W, double* B, int iprnt, const char* title) {
  if (iprnt >= 4) {
    intc::out(std::string("\n") + title);
    prmat6(n, n, n, V);
  }
  int info = 0;
  eigsym(V, n, W, nullptr, B, info);
  if (info != 0) intc::stop9("\n  ***ERROR*** Unable to Diagonalize Hessian Matrix");
}

// The divisor is separate from the length, so a step of n components can be averaged over ns
// selected modes; a divisor of 0 gives 0 instead of a division by zero.
double rms(int n, const double* v, int div) {
  double s = 0;
  for (int k = 0; k < n; ++k) s += v[k] * v[k];
  return div > 0 ? std::sqrt(s / div) : 0.0;
}

void quasi_newton_step(int ncycle, int ns, int n, const StepOptions& o, bool gdiis_ok, double rmsgrad,
                       int nneg, int& ndiis, int& mode, const double* V, const double* B, double* W,
                       const double* x, const double* g, double* diisx, double* diisg, double* modevec,
                       intc::Carver& take, double* d) {
  // GDIIS is tried only near a minimum: small gradient, no negative eigenvalue, no transition
  // state search. If it leaves ndiis at 1 or less, its result is dropped and FormSTEP overwrites
  // d.
  if (gdiis_ok && o.gdiis > 1 && rmsgrad < 0.1 && nneg == 0 && !o.ts) {
    const std::int64_t g1 = o.gdiis + 1;
    double *bm = take(g1 * g1), *e = take(std::int64_t(n) * o.gdiis), *coef = take(g1), *xw = take(n),
           *gw = take(n);
    GDIIS(ns, n, o.gdiis, ndiis, o.iprnt, V, B, W, x, g, diisx, diisg, bm, e, coef, xw, gw, d);
    if (ndiis > 1) return;
  }
  std::vector<double> F(static_cast<std::size_t>(n));
  std::vector<double> Bk(B, B + n);
  int ierr = 0;
  FormSTEP(ncycle, ns, n, 0, nneg, o.ts ? 1 : 0, mode, o.iprnt, V, Bk.data(), g, F.data(), modevec, d, ierr);
  // No step: the run stops after FormSTEP's box, with the reason.
  if (ierr != 0)
    intc::stop9("\n  ***ERROR*** No optimization step can be formed from the Hessian in cycle " +
                std::to_string(ncycle) + " (" + std::to_string(nneg) + " negative eigenvalues, " +
                (o.ts ? "1" : "0") + " wanted)");
}

void OPTINT(int ncycle, int n, const StepOptions& o, int& ndiis, int& mode, double energy,
            double eold, double* x, const double* g, const double* gold, double* H, double* d,
            double* diisx, double* diisg, double* modevec, bool sdflag, std::int64_t lwork,
            double* work, double& rmsgrad, bool& cnvgd) {
  const int iprnt = o.iprnt, negreq = o.ts ? 1 : 0;
  rmsgrad = rms(n, g, n);
  int nneg = 0, ns = n;
  if (sdflag) {
    // This branch touches neither H nor work, and ns stays n because no modes are selected.
    for (int k = 0; k < n; ++k) d[k] = -g[k];
    if (iprnt >= 2) intc::out("\n ** Taking Steepest Descent Step **");
  } else {
    const std::int64_t nn = std::int64_t(n) * n, g1 = o.gdiis + 1;
    // Covers the pieces carved here and those in quasi_newton_step. With n = 3 and gdiis = 4 the
    // need is 27 + 12 + 25 + 12 + 5 = 81, while 75 are carved; a new take must be counted here.
    const std::int64_t need = 3 * nn + 4 * std::int64_t(n) + g1 * g1 + std::int64_t(n) * o.gdiis + g1;
    memneed(lwork, need, 6, "OPTINT");
    intc::Carver take{work};
    double *V = take(nn), *W = take(nn), *B = take(n), *v = take(n), *r = take(n);
    // Must run before the step is formed, because d still holds the caller's values here and is
    // overwritten below.
    if (o.hessian == 1) UpdHESS(n, o.update, iprnt, d, g, gold, v, r, H);
    // The diagonalisation works on V, so H keeps the updated Hessian for the caller.
    std::copy_n(H, nn, V);
    diagonalise(n, V, W, B, iprnt, "   Hessian Matrix");
    // With hessian 0 the threshold shrinks with the gradient: rms 1e-5 gives 1e-9, while from 1e-4
    // upwards it stays 1e-8.
    const double thresh = o.hessian == 0 ? std::min(1.0e-4 * rmsgrad, 1.0e-8) : 1.0e-8;
    int nconx = 0;
    SelMODES(n, 0, iprnt, V, B, true, g, thresh, nconx, ns);
    LimEIGV(ns, 1.0e-4, 25.0, B);
    NumNEG(ns, B, nneg);
    quasi_newton_step(ncycle, ns, n, o, true, rmsgrad, nneg, ndiis, mode, V, B, W, x, g, diisx, diisg,
                      modevec, take, d);
  }
  ScalSTEP(n, o.dmax, iprnt, d);
  CnvPARM(n, x, d, g, energy, eold, iprnt, o.gtol, o.dtol, o.etol, nneg, negreq, cnvgd);
  // A steepest-descent step selects no modes: its displacement over all n.
  cycle_summary(ncycle, energy, rmsgrad, rms(n, d, sdflag ? n : ns), iprnt);
  // On convergence x stays at the geometry to which energy and g belong.
  if (!cnvgd)
    for (int k = 0; k < n; ++k) x[k] += d[k];
}

void OPTINTL(int ncycle, int ndeg, int nfree, int ncint, const StepOptions& o, int& mode,
             double energy, double eold, const int* active, const double* dev, double* intval,
             const double* gint, double* hint, double* dint, double* modevec, std::int64_t lwork,
             double* work, double& rmsgrad, bool& cnvgd, int& ierr) {
  const int iprnt = o.iprnt, n = nfree, m = ncint;
  if (iprnt >= 2) intc::out("\n   Using Lagrange Multiplier Algorithm\n");
  const int nact = int(std::count(active, active + m, 1));
  // Each active constraint adds two elements: 10 variables with 2 active constraints give D = 14,
  // of which ScalSTEP limits the first 12.
  const int D = n + 2 * nact;
  const std::int64_t DD = std::int64_t(D) * D;
  memneed(lwork, 3 * DD + 2 * std::int64_t(D) + 1, 6, "OPTINT");
  intc::Carver take{work};
  double *haug = take(DD), *V = take(DD), *W = take(DD), *B = take(D), *gaug = take(D);
  std::vector<double> F(static_cast<std::size_t>(D)), step(static_cast<std::size_t>(D));
  AugGRAD(n, m, nact, active, dev, intval, gint, gaug);
  rmsgrad = rms(D, gaug, D);
  // Each active constraint adds one wanted negative eigenvalue, and a transition state search adds
  // one more.
  const int negreq = nact + (o.ts ? 1 : 0);
  int nneg = 0, ns = 0;
  double scale = 1.0;
  for (;;) {
    // Rebuilt on every pass, because ScalHESS may have changed hint since the last one.
    AugHESS(n, m, nact, active, hint, haug);
    std::copy_n(haug, DD, V);
    diagonalise(D, V, W, B, iprnt, "   Hessian Matrix");
    int nconx = 0;
    SelMODES(D, 0, iprnt, V, B, true, gaug, 1.0e-12, nconx, ns);
    LimEIGV(ns, 1.0e-4, 25.0, B);
    NumNEG(ns, B, nneg);
    FormSTEP(ncycle, ns, D, nact, nneg, negreq, mode, iprnt, V, B, gaug, F.data(), modevec, step.data(), ierr);
    if (ierr != -1) break;
    // One rescaled attempt; a second failure undoes the scaling.
    ScalHESS(n + nact, iprnt, B, hint, scale);
    // Scale back at 1.0 means the second attempt failed too: the caller gets ierr = -1, with
    // intval not moved and cnvgd not set here.
    if (scale == 1.0) return;
  }
  ScalSTEP(n + nact, o.dmax, iprnt, step.data());
  CnvINT(n, m, nact, active, intval, step.data(), gaug, energy, eold, iprnt, o.gtol, o.dtol, o.etol, nneg,
         negreq, cnvgd);
  cycle_summary(ncycle, energy, rmsgrad, rms(n + nact, step.data(), ns), iprnt);
  std::copy_n(step.begin(), n, dint);
  ExpCONB(n, m, nact, std::span<const int>(active, std::size_t(m)), step.data(), dint);
  if (!cnvgd)
    for (int k = 0; k < ndeg + m; ++k) intval[k] += dint[k];
}

}  // namespace xal
