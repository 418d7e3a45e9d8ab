// Nuclear-repulsion second derivatives against five-point differences of
// the gradient's nuclear forces (NucRepF), with a charged dummy centre;
// the edge cases as one table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "derivatives/force/frconee.h"
#include "derivatives/hessian/hesnuc.h"
#include "derivatives/hessian/hessvc.h"
#include "ecp/pspderiv.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "tests/support/xaltest.h"

namespace xal {
namespace {

class HesNuc : public xaltest::StateJob {};

// Four atoms (C1) and one charged dummy behind them.
const std::vector<double> kCentres = {6.0, 0.1,  -0.2, 0.05, 0.0, 1.0, 2.1, 0.3,  -0.4, 0.0,
                                      8.0, -0.3, 0.2,  2.3,  0.0, 1.0, 0.4, -1.9, 0.8,  0.0,
                                      0.5, 1.7,  1.6,  1.2,  0.0};

// H(X, Y) = -dF_X/dY over the atoms' coordinates, forces over all centres.
TEST_F(HesNuc, AgainstDifferencesOfTheForces) {
  for (int ndum : {0, 1}) {
    SCOPED_TRACE(ndum);
    setival(key::ndum1, ndum);
    const int na = 4, n = 3 * na;
    std::vector<double> H(n * n, 0.0);
    HesNucRep(na, kCentres.data(), H.data());
    const double h = 1.0e-3;
    static constexpr double kW[4] = {1.0, -8.0, 8.0, -1.0};
    static constexpr int kSteps[4] = {-2, -1, 1, 2};
    double err = 0.0, below = 0.0;
    for (int Y = 0; Y < n; ++Y) {
      std::vector<double> dF(3 * (na + ndum), 0.0);
      for (int p = 0; p < 4; ++p) {
        std::vector<double> c = kCentres, F(3 * (na + ndum), 0.0);
        c[std::size_t(5 * (Y / 3) + 1 + Y % 3)] += kSteps[p] * h;
        NucRepF(na + ndum, c.data(), F.data(), 0, nullptr);
        for (std::size_t k = 0; k < F.size(); ++k) dF[k] -= kW[p] * F[k] / (12.0 * h);
      }
      for (int X = 0; X <= Y; ++X) err = std::max(err, std::abs(H[std::size_t(X + n * Y)] - dF[std::size_t(X)]));
      for (int X = Y + 1; X < n; ++X) below = std::max(below, std::abs(H[std::size_t(X + n * Y)]));
    }
    EXPECT_LE(err, 1.0e-10);
    EXPECT_EQ(below, 0.0) << "lower triangle written";
  }
}

TEST_F(HesNuc, EdgeCases) {
  struct Case {
    const char* what;
    int na, ndum;
    std::vector<double> centres;
  };
  const std::vector<Case> cases = {
      {"one atom", 1, 0, {1.0, 0.0, 0.0, 0.0, 0.0}},
      {"one atom beside a dummy pair of its own", 1, 2,
       {1.0, 0.0, 0.0, 0.0, 0.0, 0.5, 3.0, 0.0, 0.0, 0.0, 0.5, -3.0, 0.0, 0.0, 0.0}},
      {"two atoms", 2, 0, {1.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.3, 0.4, 1.2, 0.0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setival(key::ndum1, c.ndum);
    const int n = 3 * c.na;
    std::vector<double> H(n * n, 0.0);
    HesNucRep(c.na, c.centres.data(), H.data());
    if (c.na == 1 && c.ndum == 0) {
      for (double x : H) EXPECT_EQ(x, 0.0);
    } else if (c.na == 1) {
      // The two dummies pull along x and cancel off the axis: xx = 2 q (2/r^3), yy = zz = -q/r^3 twice.
      const double q = 0.5, r3 = 27.0;
      EXPECT_NEAR(H[0], 2 * (2 * q / r3), 1e-15);
      EXPECT_NEAR(H[4], -2 * q / r3, 1e-15);
      EXPECT_NEAR(H[8], -2 * q / r3, 1e-15);
    } else {
      // Both diagonal blocks the same h, the (1, 2) block -h, the (2, 1) block untouched.
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const double d1 = H[std::size_t(a + n * b)], d2 = H[std::size_t(3 + a + n * (3 + b))];
          const double o12 = H[std::size_t(a + n * (3 + b))], o21 = H[std::size_t(3 + a + n * b)];
          if (a <= b) {
            EXPECT_DOUBLE_EQ(d1, d2);
            EXPECT_DOUBLE_EQ(o12, -d1);
          } else {
            EXPECT_DOUBLE_EQ(o12, -H[std::size_t(b + n * a)]);
          }
          EXPECT_EQ(o21, 0.0);
        }
    }
  }
  // Coincident centres stop, naming both.
  setival(key::ndum1, 1);
  const std::vector<double> same = {1.0, 0.2, 0.3, 0.4, 0.0, 0.5, 0.2, 0.3, 0.4, 0.0};
  std::vector<double> H(9, 0.0);
  xaltest::expect_termination([&] { HesNucRep(1, same.data(), H.data()); });
  EXPECT_NE(output().find("centres 1 and 2 coincide"), std::string::npos) << output();
}

}  // namespace
}  // namespace xal

namespace xal {
namespace {

void no_psp_hess(int, int, int, int, const int*, const double*, const double*, const double*,
                 double* H) {
  H[0] = 42.0;
}

// The service table holds the real pseudopotential routines, takes a
// double and goes back with the reset.
TEST(HessServicesTable, RealRoutinesDoubleAndReset) {
  EXPECT_EQ(hessvc().pspfderd, &pspfderd);
  EXPECT_EQ(hessvc().psphessd, &psphessd);
  hessvc().psphessd = no_psp_hess;
  double H = 0.0;
  hessvc().psphessd(1, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, &H);
  EXPECT_EQ(H, 42.0);
  hessvc_reset();
  EXPECT_EQ(hessvc().psphessd, &psphessd);
}

}  // namespace
}  // namespace xal
