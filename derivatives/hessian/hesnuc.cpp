/*
 * Adds the second derivatives of the point-charge repulsion, pair by pair, to the upper triangle
 * of the Hessian, stored by columns. Dummy centres act on the atoms but have no rows of their own.
 */
#include "derivatives/hessian/hesnuc.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"

namespace xal {

void HesNucRep(int na, const double* xnuc, double* H) {
  const int n = na + getivalf(key::ndum1);
  if (n < 2) return;
  const std::size_t ld = 3 * std::size_t(na);
  auto at = [&](int row, int col) -> double& { return H[std::size_t(row) + ld * std::size_t(col)]; };
  for (int I = 2; I <= n; ++I)
    for (int J = 1; J < I; ++J) {
      const double* ci = xnuc + 5 * std::size_t(I - 1);
      const double* cj = xnuc + 5 * std::size_t(J - 1);
      const double R[3] = {cj[1] - ci[1], cj[2] - ci[2], cj[3] - ci[3]};
      const double r2 = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
      if (r2 == 0.0)
        fatalerr(1, "HesNucRep",
                 "centres " + std::to_string(J) + " and " + std::to_string(I) +
                     " coincide: no nuclear repulsion Hessian",
                 J, I);
      // t is 1/r^3 and s is 3q/r^5. Unit charges 2 apart along z give t = 0.125, s = 0.09375, so
      // zz is 0.25 and xx -0.125.
      const double q = ci[0] * cj[0], t = 1.0 / std::sqrt(r2 * r2 * r2), s = 3.0 * q * t / r2;
      for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b) {
          const double h = s * R[a] * R[b] - (a == b ? q * t : 0.0);
          if (J <= na) at(3 * (J - 1) + a, 3 * (J - 1) + b) += h;
          if (I <= na) at(3 * (I - 1) + a, 3 * (I - 1) + b) += h;
          // As J < I, this block lies wholly above the diagonal and needs both (a, b) and (b, a).
          if (J <= na && I <= na) {
            at(3 * (J - 1) + a, 3 * (I - 1) + b) -= h;
            if (a != b) at(3 * (J - 1) + b, 3 * (I - 1) + a) -= h;
          }
        }
    }
}

}  // namespace xal
