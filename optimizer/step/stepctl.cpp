// Eigenvalue limits, step length and the Hessian rescale after a failed
// step; the cycle summary line of the step routines.
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/step/optstep.h"

namespace xal {
namespace {

// Keeps an optimization step within bounds: eigenvalues are clamped to magnitude limits, an
// overlong step vector is shortened, and the Hessian can be multiplied by a factor that a later
// call divides out again. The routines change the caller's arrays in place. ScalHESS keeps its
// state between calls in the caller's scale argument, where 1.0 means that no scaling is in force.
void replaced(int i, const char* what, double v) {
  intc::out("**WARNING** Magnitude of eigenvalue " + fmt::I(i, 3) + what + "\n  Replaced by " +
            fmt::F(v, 12, 6));
}

}  // namespace

void LimEIGV(int ns, double eigmin, double eigmax, double* B) {
  // The scans rely on ascending eigenvalues, since each stops at the first one inside its limit.
  // With eigmin 0.001, -0.0002 becomes -0.001; an exact zero stays zero.
  int i = 1;
  for (; i <= ns; ++i) {
    double& b = B[i - 1];
    if (b > eigmin) break;
    if (std::abs(b) < eigmin && b != 0.0) {
      b = b < 0 ? -eigmin : eigmin;
      replaced(i, " too small.", b);
    }
  }
  if (i > ns) return;
  for (i = 1; i <= ns; ++i) {
    double& b = B[i - 1];
    if (std::abs(b) < eigmax) break;
    b = b < 0 ? -eigmax : eigmax;
    replaced(i, " too large.", b);
  }
  if (i > ns) return;
  for (i = ns; i >= 1; --i) {
    double& b = B[i - 1];
    if (b < eigmax) break;
    b = eigmax;
    replaced(i, " too large.", b);
  }
}

void ScalSTEP(int n, double dmax, int iprnt, double* D) {
  double l = 0;
  for (int k = 0; k < n; ++k) l += D[k] * D[k];
  l = std::sqrt(l);
  if (l > dmax) {
    // One common factor keeps the direction: D = (0.3, 0.4) with dmax 0.25 has length 0.5, so D
    // becomes (0.15, 0.2).
    const double f = dmax / l;
    if (iprnt >= 2) intc::out(" Calculated Step too Large.  Step scaled by " + fmt::F(f, 9, 6));
    for (int k = 0; k < n; ++k) D[k] *= f;
    l = dmax;
  }
  if (iprnt >= 2) intc::out(" Step Taken.  Stepsize is " + fmt::F(l, 9, 6));
}

void ScalHESS(int n, int iprnt, const double* B, double* H, double& scale) {
  const std::size_t nn = std::size_t(n) * std::size_t(n);
  // An earlier factor is divided out and the call ends there, so two scalings never compound.
  if (scale != 1.0) {
    for (std::size_t k = 0; k < nn; ++k) H[k] /= scale;
    scale = 1.0;
    return;
  }
  if (B[0] >= 0.001 && B[1] >= 0.0) {
    // B = (0.1, 0.2) gives 4, which is applied; (0.1, 0.3) gives 6, and H and scale stay as they
    // are.
    const double s = 2.0 * B[1] / B[0];
    if (s <= 5.0) {
      scale = s;
      if (iprnt >= 2) intc::out(" ** Scaling Hessian by " + fmt::F(s, 9, 6) + " **\n");
      for (std::size_t k = 0; k < nn; ++k) H[k] *= s;
      return;
    }
  }
  if (iprnt >= 3) intc::out(" ** No Hessian Scaling Attempted **\n");
}

void cycle_summary(int ncyc, double energy, double rmsg, double rmsd, int iprnt) {
  const std::string line = " ** Cycle " + fmt::I(ncyc, 4) + "  Energy " + fmt::F(energy, 16, 9) +
                           "   RMSG " + fmt::F(rmsg, 8, 5) + "   RMSD " + fmt::F(rmsd, 8, 5) + " **";
  if (iprnt == 1) intc::out("\n" + line);
  const int log = getivalf(key::icond);
  io::write_line(log, "");
  io::write_line(log, line);
  io::flush(log);
}

}  // namespace xal
