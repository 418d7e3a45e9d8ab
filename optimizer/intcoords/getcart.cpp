// Back-transformation of a step in delocalised coordinates to Cartesians.
#include <cblas.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string>

#include "framework/atoms.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/transform.h"

namespace xal {

void IntDEV(int ncyc, int n, const double* qt, const double* qe, double thr, int iprnt,
            double& rms, bool& conv) {
  double dmax = n > 0 ? std::abs(qt[0] - qe[0]) : 0.0, ss = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = qt[i] - qe[i];
    dmax = std::max(dmax, std::abs(d));
    ss += d * d;
  }
  rms = n > 0 ? std::sqrt(ss / n) : 0.0;
  conv = dmax < thr;
  if (iprnt >= 5) {
    std::string t = "\n     Iterative generation of Cartesian Coordinates\n"
                    "     Internal   True Value     Estimate     Difference";
    for (int i = 0; i < n; ++i)
      t += "\n     " + fmt::I(i + 1, 5) + "  " + fmt::F(qt[i], 12, 8) + "  " + fmt::F(qe[i], 12, 8) +
           "  " + fmt::F(qt[i] - qe[i], 12, 8);
    intc::out(t);
  }
  if (iprnt >= 3)
    intc::out("     Cycle: " + fmt::I(ncyc, 3) + "  Maximum deviation: " + fmt::F(dmax, 12, 8) +
              "  RMS deviation: " + fmt::F(rms, 12, 8));
}

void UpdCART(int N, int nd, const double* Bp, const double* qt, const double* q, double* x) {
  const int n3 = 3 * N;
  for (int k = 0; k < nd; ++k)
    cblas_daxpy(n3, qt[k] - q[k], Bp + std::size_t(n3) * k, 1, x, 1);
}

void DispPREV(int n, int iprnt, const double* xnew, double* xold) {
  double ss = 0.0;
  for (int i = 0; i < n; ++i) {
    xold[i] = xnew[i] - xold[i];
    ss += xold[i] * xold[i];
  }
  if (iprnt >= 2) intc::out("\n Displacement from previous Coordinates is: " + fmt::F(std::sqrt(ss), 9, 6));
}

void GetCART(int N, int nd, double* qstar, double* dq, primint& prim, const double* U, int ntrans,
             const double* trans, const int* neq, double bskal, int iprnt, double& f, double* x,
             std::int64_t free, double* work, int& ierr) {
  using W = std::int64_t;
  const int np = prim.np, n3 = 3 * N;
  const W L = n3 + 3 * W(nd) + 2 * W(np) + 2 * W(np) * (n3 + W(np));
  ierr = int(std::clamp<W>(free - L, INT_MIN, INT_MAX));
  intc::need_words(free, L, "GetCART");
  if (iprnt >= 2) intc::out("\n New Cartesian Coordinates Obtained by Inverse Iteration");

  // Incoming Cartesians, values, target and step; B+, primitive values, B
  // and the coordinate values sized by np; the two matrices of BINVERT.
  intc::Carver take{work};
  double *x0 = take(n3), *q0 = take(nd), *qt = take(nd), *dq0 = take(nd);
  double *Bp = take(W(n3) * np), *pv = take(np), *B = take(W(n3) * np), *qc = take(np);
  double *G = take(W(np) * np), *Gi = take(W(np) * np);
  for (int k = 0; k < nd; ++k) q0[k] = qstar[k] - dq[k];
  std::copy_n(qstar, nd, qt);
  std::copy_n(x, n3, x0);
  std::copy_n(dq, nd, dq0);

  f = 1.0;
  double rms = 1.0e6;
  int ncyc = 0, nsince = 0;
  bool invfail = false;
  std::string fail;
  for (;;) {
    ++ncyc;
    ++nsince;
    // A primitive gone ill-defined on the way (a bend reaching 180 degrees):
    // a failed back-transformation, which the caller can recover from.
    if (!TryDelBMAT(N, x, prim, 1, 1, 2, bskal, iprnt, nd, U, B, pv, ierr, fail)) {
      intc::out(fail);
      ierr = -1;
      return;
    }
    BINVERT(N, nd, iprnt, B, G, Gi, Bp, ierr);
    bool halve = false;
    if (ierr != 0) {
      if (f != 1.0) {
        intc::out("\n  ***ERROR*** Unable to Invert B-Matrix");
        return;
      }
      invfail = true;
      halve = true;
    } else {
      AtxVEC(np, nd, pv, U, qc);
      const double prev = rms;
      bool conv = false;
      IntDEV(ncyc, nd, qstar, qc, 5.0e-9, iprnt, rms, conv);
      if (conv) {
        if (f != 1.0)
          intc::out("**WARNING** Problems converging back-transformation\n"
                    "  Stepsize reduced by factor of " + fmt::F(f, 12, 6));
        io::write_lines(6, " Full backtransformation converged in" + fmt::I(ncyc, 4) + " cycles");
        return;
      }
      if (ncyc > 30) {
        intc::out("\n  ***ERROR*** Exceeded allowed number of iterative cycles in GetCART");
        ierr = -1;
        return;
      }
      halve = invfail || (rms > prev && nsince > 3);
    }
    if (!halve) {
      UpdCART(N, nd, Bp, qstar, qc, x);
      // B is free until the next cycle: the work of the symmetrisation.
      symcart(N, ntrans, neq, trans, B, 5.0e-9, x);
      continue;
    }
    f /= 2.0;
    std::copy_n(x0, n3, x);
    for (int k = 0; k < nd; ++k) {
      dq[k] = f * dq0[k];
      qstar[k] = q0[k] + dq[k];
    }
    rms = 1.0e6;
    if (iprnt >= 3) intc::out(" Sum of Squares increases - halving stepsize");
    invfail = false;
    nsince = 0;
  }
}

}  // namespace xal
