// The reaction-path step: the state machine of one pass, the line-search
// parabolas and the path-point printouts.
#include "optimizer/rpath.h"

#include <cmath>
#include <string>

#include "framework/atoms.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "molecule/zmatconv.h"

namespace xal {

// The gradform case fits a parabola through E1 at 0 and E2 at x2 whose slope at 0 is -x2; x1, E3
// and x3 are not used. With E1 = 0, x2 = 1 and E2 = -0.5 the curve is -x + 0.5 x^2 and the result
// 1.
double PARAMIN(double E1, double x1, double E2, double x2, double E3, double x3, bool gradform) {
  if (gradform) return x2 * x2 * x2 / (2.0 * (E2 - E1 + x2 * x2));
  const double f = (E3 - E2) / (x3 - x2), h = (E3 - E1) / (x3 - x1);
  // c is the quadratic and b the linear coefficient through three points of distinct x. Energies
  // 1, 1, 4 at 0, 2, 3 give f = 3, h = 1, c = 1, b = -2 and the result 1, a minimum because c is
  // positive.
  const double c = (f - h) / (x2 - x1), b = f - c * (x2 + x3);
  return -b / (2.0 * c);
}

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
  // Still falling at x3, so the triple moves one point outward and takes in the spare. From x = 0,
  // 1, 2 with E2 = -1, a new point 1.5 of energy -1.2 gives 1, 1.5, 2; otherwise the spare is
  // dropped.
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

void PrPATHZ(int unit, int k, int nz, std::span<const std::string> zsym, std::span<const double> zval,
             std::span<const int> iz, int q, const double* A, const double* zpar, double E) {
  point_head(unit, " REACTION PATH IN Z-MATRIX COORDINATES", k, E);
  PrnZMAT(unit, nz, zsym, zval, iz);
  // The q parameters enter the distance unscaled, whatever unit each one has.
  io::write_line(unit, fmt::ff("('  Distance from Origin of Search: ',F9.6,'  Z-matrix units')",
                               {distance(q, A, zpar)}));
  io::write_line(unit, fmt::ff("(1X,70('-'))", {}));
}

}  // namespace xal
