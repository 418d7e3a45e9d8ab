// Seam band areas (cosmo_bandarea):
//   CosmoBandArea.Worked        (1.8, 1.5, 2.6, 2.46): the six values to 1e-7
//   CosmoBandArea.Derivatives   out5, out6 against central differences of
//                               out1, out2 in d, over a table of pairs
//   CosmoBandArea.Symmetry      equal spheres give equal halves; the two
//                               atoms exchanged exchange the results
//   CosmoBandArea.Scaling       all inputs times lambda: areas times
//                               lambda^2, derivatives times lambda
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "properties/cosmo/cosmo.h"

namespace {

using Six = std::array<double, 6>;

Six band(double ri, double rj, double d, double rs) {
  Six o{};
  xal::cosmo_bandarea(ri, rj, d, rs, o[0], o[1], o[2], o[3], o[4], o[5]);
  return o;
}

struct Pair {
  double ri, rj, d, rs;
};
// Intersecting pairs: unequal, equal, small and large solvent radii,
// nearly touching and deeply overlapping spheres, contact rings on either
// side of the centres.
constexpr Pair kPairs[] = {
    {1.8, 1.5, 2.6, 2.46}, {2.0, 2.0, 3.0, 1.0},  {3.25, 2.46, 4.1, 2.6}, {1.5, 1.5, 5.5, 1.3},
    {2.2, 1.2, 1.4, 0.5},  {2.0, 1.0, 1.5, 2.0},  {1.0, 2.5, 2.0, 0.1},   {2.4, 2.4, 0.3, 2.5}};

TEST(CosmoBandArea, Worked) {
  const Six o = band(1.8, 1.5, 2.6, 2.46);
  const Six want = {36.7801988, 24.0563433, 7.9440542, 6.9711871, 4.2870411, 4.7864678};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(o[std::size_t(k)], want[std::size_t(k)], 1e-7) << k + 1;
}

TEST(CosmoBandArea, Derivatives) {
  constexpr double h = 1e-5;
  for (const Pair& p : kPairs) {
    const Six o = band(p.ri, p.rj, p.d, p.rs);
    const Six up = band(p.ri, p.rj, p.d + h, p.rs), dn = band(p.ri, p.rj, p.d - h, p.rs);
    // Central differences of smooth functions: error h^2 f''' / 6, about
    // 1e-10 here, rounding about 1e-15 / h.
    EXPECT_NEAR(o[4], (up[0] - dn[0]) / (2 * h), 1e-6) << p.ri << " " << p.rj << " " << p.d;
    EXPECT_NEAR(o[5], (up[1] - dn[1]) / (2 * h), 1e-6) << p.ri << " " << p.rj << " " << p.d;
  }
}

TEST(CosmoBandArea, Symmetry) {
  for (const Pair& p : kPairs) {
    const Six a = band(p.ri, p.rj, p.d, p.rs), b = band(p.rj, p.ri, p.d, p.rs);
    for (int k = 0; k < 6; k += 2) {
      EXPECT_NEAR(a[std::size_t(k)], b[std::size_t(k + 1)], 1e-12 * std::abs(a[std::size_t(k)]) + 1e-14);
      EXPECT_NEAR(a[std::size_t(k + 1)], b[std::size_t(k)], 1e-12 * std::abs(b[std::size_t(k)]) + 1e-14);
    }
    const Six e = band(p.ri, p.ri, p.d, p.rs);
    EXPECT_DOUBLE_EQ(e[0], e[1]);
    EXPECT_DOUBLE_EQ(e[2], e[3]);
    EXPECT_DOUBLE_EQ(e[4], e[5]);
  }
}

TEST(CosmoBandArea, Scaling) {
  for (const Pair& p : kPairs)
    for (double lambda : {0.5, 1.8897, 3.0}) {
      const Six a = band(p.ri, p.rj, p.d, p.rs);
      const Six b = band(lambda * p.ri, lambda * p.rj, lambda * p.d, lambda * p.rs);
      for (int k = 0; k < 6; ++k) {
        const double f = k < 4 ? lambda * lambda : lambda;
        EXPECT_NEAR(b[std::size_t(k)], f * a[std::size_t(k)], 1e-12 * std::abs(f * a[std::size_t(k)]) + 1e-13)
            << k + 1 << " lambda " << lambda;
      }
    }
}

}  // namespace
