// Seam band areas of two intersecting atoms and their derivatives with
// respect to the distance (cosmo_bandarea).
#include <cmath>
#include <numbers>

#include "properties/cosmo/cosmo.h"

namespace xal {

void cosmo_bandarea(double ri, double rj, double d, double rs, double& o1, double& o2,
                    double& o3, double& o4, double& o5, double& o6) {
  constexpr double pi = std::numbers::pi;
  const double si = ri + rs, sj = rj + rs;
  // Contact-ring angles of the solvent spheres and their d-derivatives.
  const double ci = (si * si + d * d - sj * sj) / (2.0 * si * d);
  const double cj = (sj * sj + d * d - si * si) / (2.0 * sj * d);
  const double sni = std::sqrt(1.0 - ci * ci), snj = std::sqrt(1.0 - cj * cj);
  const double dci = (d * d + sj * sj - si * si) / (2.0 * si * d * d);
  const double dcj = (d * d + si * si - sj * sj) / (2.0 * sj * d * d);
  const double dsni = -(ci / sni) * dci, dsnj = -(cj / snj) * dcj;
  // Apex shrinking factors; 1 (and constant) when the spheres do not meet.
  double fi = 0.5 * (1.0 - std::cos(pi * sni)), fj = 0.5 * (1.0 - std::cos(pi * snj));
  double dfi = 0.5 * pi * std::sin(pi * sni) * dsni, dfj = 0.5 * pi * std::sin(pi * snj) * dsnj;
  if (std::isnan(sni) || std::isnan(snj)) {
    fi = fj = 1.0;
    dfi = dfj = 0.0;
  }
  const double K = ci + cj, dK = dci + dcj;
  // Slant heights M = sqrt(H^2 + L^2) of the two cones.
  const double Hi = ri * sni - fj * rj * snj, Li = K * rs * fj;
  const double Hj = rj * snj - fi * ri * sni, Lj = K * rs * fi;
  const double Mi = std::sqrt(Hi * Hi + Li * Li), Mj = std::sqrt(Hj * Hj + Lj * Lj);
  const double dHi = ri * dsni - (dfj * rj * snj + fj * rj * dsnj);
  const double dHj = rj * dsnj - (dfi * ri * sni + fi * ri * dsni);
  const double dLi = rs * (dK * fj + K * dfj), dLj = rs * (dK * fi + K * dfi);
  const double dMi = (Hi * dHi + Li * dLi) / Mi, dMj = (Hj * dHj + Lj * dLj) / Mj;

  o3 = pi * ri * sni * Mi;
  o4 = pi * rj * snj * Mj;
  o1 = o3 + 2.0 * pi * ri * ri * (1.0 + ci);
  o2 = o4 + 2.0 * pi * rj * rj * (1.0 + cj);
  o5 = pi * ri * (dsni * Mi + sni * dMi) + 2.0 * pi * ri * ri * dci;
  o6 = pi * rj * (dsnj * Mj + snj * dMj) + 2.0 * pi * rj * rj * dcj;
}

}  // namespace xal
