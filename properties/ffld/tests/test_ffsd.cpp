// The steepest descent of the pre-optimisation on two helium atoms, whose
// UFF energy is the closed form D[(x/r)^12 - 2(x/r)^6] (x 2.362 A, D 0.056
// kcal/mol): the gradient's length |g| = sqrt(2)|dE/dr| is set by the
// distance, so the walk's steps are known. Cases: |g| 0.15 (the step is the
// gradient), |g| 3.0 (scaled to 0.2 A), the minimum (unchanged), both
// force fields' banner lines and their absence at print 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "properties/ffld/ffcard.h"
#include "properties/ffld/tests/ffcase.h"
#include "properties/ffld/tests/ffjob.h"

namespace {

using namespace fftest;

constexpr double kX = 2.362, kD = 0.056;

double closed_energy(double r) {
  const double u = std::pow(kX / r, 6);
  return kD * (u * u - 2 * u);
}
double closed_slope(double r) {  // dE/dr
  const double u = std::pow(kX / r, 6);
  return 12 * kD / r * (u - u * u);
}

// The distance below x where |g| = sqrt(2)|dE/dr| is `length`.
double distance_for(double length) {
  double lo = 1.0, hi = kX;  // |g| falls from lo to hi
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    (std::sqrt(2.0) * std::abs(closed_slope(mid)) > length ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

class SteepestDescent : public FFJob {
 protected:
  UffSetup s{2};
  void SetUp() override {
    FFJob::SetUp();
    s.itype = {xal::uff_type_of("He4+4"), xal::uff_type_of("He4+4")};
    s.param();
  }
  // Walks from the distance r along z; returns the final geometry.
  std::vector<double> walk(double r, int iprint = 0) {
    std::vector<double> xyz = {0, 0, 0, 0, 0, r}, g(6), copy(6);
    xal::uffsd(2, 10.0, iprint, xyz, s.itype, s.iconn, s.dist, s.rpar, s.kpar, s.bends(), s.tors(), s.invs(),
               s.cnt, g, copy);
    return xyz;
  }
};

TEST_F(SteepestDescent, StepLengths) {
  ASSERT_NEAR(s.energy({0, 0, 0, 0, 0, 2.2}), closed_energy(2.2), 1e-12);
  for (const auto& [length, step] : {std::pair{0.15, 0.15}, std::pair{3.0, 0.2}}) {
    const double r = distance_for(length);
    const std::vector<double> x = walk(r);
    // Each atom moves along z by a whole number m of steps step / sqrt(2),
    // and m is where the energy stops falling.
    const double per_atom = step / std::sqrt(2.0);
    const double moved = x[5] - r;
    const double m = std::round(moved / per_atom);
    EXPECT_GE(m, 1.0) << "|g| " << length;
    EXPECT_NEAR(moved, m * per_atom, 1e-9) << "|g| " << length;
    EXPECT_NEAR(x[2], -moved, 1e-9);
    EXPECT_DOUBLE_EQ(x[0], 0.0);
    const double e_at = closed_energy(r + 2 * m * per_atom);
    EXPECT_LT(e_at, closed_energy(r + 2 * (m - 1) * per_atom));
    EXPECT_GE(closed_energy(r + 2 * (m + 1) * per_atom), e_at);
  }
}

// At the minimum the gradient vanishes, the first trial ties and the
// geometry stays.
TEST_F(SteepestDescent, MinimumUnchanged) {
  const std::vector<double> x = walk(kX, 1);
  EXPECT_EQ(x, (std::vector<double>{0, 0, 0, 0, 0, kX}));
  const std::string o = output();
  EXPECT_NE(o.find(" Starting with Steepest Descent\n End of Steepest Descent\n"), std::string::npos) << o;
}

TEST_F(SteepestDescent, SybylBannersOnlyFromPrintOne) {
  SybSetup y(2);
  y.itype = {xal::syb_type_of("C.3  "), xal::syb_type_of("C.3  ")};
  const Molecule m = molecule("C 0 0 0\nC 0 0 3.0\n");
  y.param(m);
  for (int iprint : {0, 1}) {
    std::vector<double> xyz = m.xyz, g(6), copy(6);
    const std::size_t before = output().size();
    xal::sybsd(2, 10.0, iprint, xyz, y.itype, y.iconn, y.dist, y.rpar, y.kpar, y.bends(), y.tors(), y.cnt, g,
               copy);
    const std::string o = output().substr(before);
    EXPECT_EQ(o.find(" Starting with Steepest Descent\n") != std::string::npos, iprint == 1) << o;
    EXPECT_EQ(o.find(" End of Steepest Descent\n") != std::string::npos, iprint == 1) << o;
    // The carbons repel at 3 A (below their 3.4 A): the walk moves them
    // apart and lowers the energy.
    EXPECT_GT(xyz[5] - xyz[2], 3.0);
    EXPECT_LT(y.energy(xyz), y.energy(m.xyz));
  }
}

}  // namespace
