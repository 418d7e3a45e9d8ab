// Steps in Cartesian coordinates: the unconstrained eigenvector-following
// step, and the large-molecule quasi-Newton step (also in internals).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/linalg.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/jobs/optstate.h"
#include "optimizer/step/optstep.h"

namespace xal {

// Takes one optimisation step per call: a gradient and curvature information become a
// displacement, convergence is tested, and the coordinates move only if the test did not succeed.
// OPTCART works on the Hessian itself, diagonalising it and passing the selected modes to
// quasi_newton_step unless steepest descent is asked for. optbfgs keeps an inverse Hessian in B
// from call to call, so its step is a plain matrix-vector product. Both run ScalSTEP before the
// convergence test, so the test sees the step that would really be taken.
void OPTCART(int ncycle, const CartSystem& m, const StepOptions& o, int& ndiis, int& mode,
             double energy, double eold, double* xc, const double* grad, const double* hessc,
             double* dxc, double* diisx, double* diisg, double* modevec, bool sdflag,
             std::int64_t lwork, double* work, double& rmsgrad, bool& cnvgd) {
  const int iprnt = o.iprnt, N = m.natoms, n3 = 3 * N, nvar = n3 - m.nfix, negreq = o.ts ? 1 : 0;
  const std::int64_t nn = std::int64_t(n3) * n3, g1 = o.gdiis + 1;
  memneed(lwork, 4 * nn + 6 * std::int64_t(n3) + g1 * g1 + std::int64_t(n3) * o.gdiis + g1, 7, "OPTCART");
  // Matrices and vectors come off work in this order, and take is passed on to quasi_newton_step
  // for the rest, so the sum checked above must cover both.
  intc::Carver take{work};
  double *H = take(nn), *V = take(nn), *P = take(nn), *W = take(nn);
  double *g = take(n3), *B = take(n3), *d = take(n3), *gx = take(n3), *v = take(n3);
  const bool fixed = m.nfix > 0;
  if (!fixed) {
    if (!sdflag) {
      std::copy_n(hessc, nn, H);
      if (o.project == 0) {
        if (iprnt >= 2) intc::out("\n Projection of Translations/Rotations Skipped by Request");
      } else {
        ProjTRO(N, xc, o.project, iprnt, P, W, H);
      }
    }
    std::copy_n(grad, n3, g);
  } else {
    // Fixed coordinates shrink the problem to nvar unknowns: 4 atoms with 3 fixed coordinates give
    // 9 instead of 12. The step is then built in d, and ExpFIX brings it back to full length in
    // dxc.
    RmFIX(n3, m.ifix, grad, hessc, sdflag, nvar, g, H);
  }
  rmsgrad = rms(nvar, g, nvar);
  int nneg = 0, ns = nvar;
  double* step = fixed ? d : dxc;
  if (sdflag) {
    for (int k = 0; k < nvar; ++k) step[k] = -g[k];
    if (iprnt >= 2) intc::out("\n ** Taking Steepest Descent Step **");
  } else {
    std::copy_n(H, std::int64_t(nvar) * nvar, V);
    diagonalise(nvar, V, W, B, iprnt, "   Hessian Matrix after Projection");
    // With o.hessian at 0 the threshold follows the gradient down: an rms of 1e-5 gives 1e-9,
    // while anything above 1e-4 stays at 1e-8.
    const double thresh = o.hessian == 0 ? std::min(1.0e-4 * rmsgrad, 1.0e-8) : 1.0e-8;
    int nconx = 0;
    SelMODES(nvar, 0, iprnt, V, B, o.modescreen, g, thresh, nconx, ns);
    LimEIGV(ns, 1.0e-4, 25.0, B);
    NumNEG(ns, B, nneg);
    quasi_newton_step(ncycle, ns, nvar, o, !fixed, rmsgrad, nneg, ndiis, mode, V, B, W, xc, g, diisx, diisg,
                      modevec, take, step);
  }
  ScalSTEP(nvar, o.dmax, iprnt, step);
  const double* gfull = grad;
  if (fixed) {
    ExpFIX(N, 0, n3, m.ifix, d, g, dxc, gx);
    gfull = gx;
  }
  CnvCART(N, m.symbols, xc, dxc, gfull, energy, eold, iprnt, o.gtol, o.dtol, o.etol, nneg, negreq, cnvgd);
  cycle_summary(ncycle, energy, rmsgrad, rms(n3, dxc, sdflag ? nvar : ns), iprnt);
  if (!cnvgd) {
    symcart(N, m.ntrans, m.atimage, m.symops, v, 1e-8, dxc);
    for (int k = 0; k < n3; ++k) xc[k] += dxc[k];
    symcart(N, m.ntrans, m.atimage, m.symops, v, 1e-8, xc);
  }
}

void optbfgs(int ncycle, int n, const StepOptions& o, bool invhess, double energy, double eold,
             double* x, const double* g, const double* gold, double* B, double* s, double* y,
             double* d, double& rmsgrad, bool& cnvgd) {
  const int iprnt = o.iprnt;
  auto Bel = [&](int i, int j) -> double& { return B[std::size_t(i) + std::size_t(j) * n]; };
  if (ncycle == 1) {
    if (invhess) {
      // The inversion works on a copy because B is also where the result goes.
      std::vector<double> A(B, B + std::size_t(n) * n), vv(static_cast<std::size_t>(n));
      std::vector<int> indx(static_cast<std::size_t>(n));
      int ier = 0;
      invlu(A.data(), n, vv.data(), indx.data(), B, ier);
      if (ier != 0) fatalerr(1, "optbfgs", "** ERROR INVERTING HESSIAN **");
    }
    matxvec(n, B, g, s);
  } else {
    // Here d must still hold the step of the previous cycle and gold that cycle's gradient, since
    // y and d have to describe the same move.
    double sy = 0;
    for (int k = 0; k < n; ++k) {
      y[k] = g[k] - gold[k];
      sy += y[k] * d[k];
    }
    // A positive y.d keeps the updated inverse Hessian positive definite; it is also the divisor
    // below, so tiny values are kept out.
    if (sy >= 1.0e-8) {
      // v = B y (in s), then B += [(1 + y.v/sy) d d^T - v d^T - d v^T] / sy.
      matxvec(n, B, y, s);
      double yby = 0;
      for (int k = 0; k < n; ++k) yby += y[k] * s[k];
      const double a = (1.0 + yby / sy) / sy;
      for (int j = 0; j < n; ++j)
        for (int i = j; i < n; ++i) {
          Bel(i, j) += a * d[i] * d[j] - (s[i] * d[j] + d[i] * s[j]) / sy;
          Bel(j, i) = Bel(i, j);
        }
      if (iprnt >= 3) intc::out(" Inverse Hessian updated using BFGS update");
      matxvec(n, B, g, s);
    } else {
      intc::out("**WARNING** Hereditary positive definiteness endangered\n"
                " Hessian Update Skipped this cycle\n Taking Steepest Descent Step");
      // B stays as it was, so the next cycle can try to update it again.
      std::copy_n(g, n, s);
    }
  }
  for (int k = 0; k < n; ++k) d[k] = -s[k];
  ScalSTEP(n, o.dmax, iprnt, d);
  CnvPARM(n, x, d, g, energy, eold, iprnt, o.gtol, o.dtol, o.etol, 0, 0, cnvgd);
  rmsgrad = rms(n, g, n);
  cycle_summary(ncycle, energy, rmsgrad, rms(n, d, n), iprnt);
  if (!cnvgd)
    for (int k = 0; k < n; ++k) x[k] += d[k];
}

}  // namespace xal
