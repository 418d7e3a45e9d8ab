// The small routines on three stacked packed matrices and the service
// table: the field solver in place, the response kernels' stand-ins.
#include "derivatives/cphf/cphfsvc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "derivatives/cphf/cphffld.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "tests/support/xaltest.h"

namespace {

// Elements are compared by position across the three stacked blocks of 4: position 0 holds 1, -3
// and 2, so the result is 3.
TEST(AbsMax3, LargestMagnitudeOfTheThreeComponents) {
  const std::vector<double> X = {1.0, -4.0, 0.0, 2.5,    // x
                                 -3.0, 2.0, 0.0, -2.5,   // y
                                 2.0, 3.0, -0.5, 1.0};   // z
  // The 9.0 exceeds every magnitude in X, so a slot left unwritten or merged with its old content
  // fails the comparison.
  std::vector<double> out(4, 9.0);
  xal::absmax3(X.data(), 4, out.data());
  EXPECT_EQ(out, (std::vector<double>{3.0, 4.0, 0.5, 2.5}));
}

class DscalXyz : public xaltest::FreshJob {};

TEST_F(DscalXyz, DiagonalByTheFactorTheRestByHalfOfIt) {
  // ncf 3: ntri 6, diagonals at 0, 2, 5 of each matrix.
  xal::setival(xal::key::ncf, 3);
  // Offset of each packed row: the diagonal of row i (from 0) sits at itri[i] + i, giving 0, 2 and
  // 5.
  const int itri[] = {0, 1, 3};
  const bool diagonal[] = {true, false, true, false, false, true};
  // Even factor 1.0 changes the data: F[1] = 2 becomes 1, while F[0] stays 1.
  for (double factor : {1.0, -2.0, 0.5}) {
    std::vector<double> F(18);
    for (std::size_t k = 0; k < F.size(); ++k) F[k] = 1.0 + double(k);
    const std::vector<double> F0 = F;
    xal::dscalxyz(F.data(), 6, itri, factor);
    for (std::size_t k = 0; k < F.size(); ++k)
      EXPECT_DOUBLE_EQ(F[k], F0[k] * (diagonal[k % 6] ? factor : factor / 2)) << factor << " " << k;
  }
}

class CphfTable : public xaltest::FreshJob {
 protected:
  // The table outlives a test, so a replaced entry is put back here even when an assertion fails
  // midway.
  void TearDown() override {
    xal::cphfsvc_reset();
    FreshJob::TearDown();
  }
};

int g_calls = 0;
// Ignores its inputs, so null and dummy arguments will do; the count and the 42 show that the call
// arrived.
void fake_cphffld(int, bool, double*, int, int, const double*, double*, double* D1) {
  ++g_calls;
  D1[0] = 42.0;
}

TEST_F(CphfTable, TheStandInStopsAndADoubleCanTakeItsPlace) {
  std::vector<double> S1(3), F1(3), D1(3);
  // Before the program installs the frequency module's kernels.
  xal::cphfsvc_reset();
  xaltest::expect_termination([&] {
    xal::cphfsvc().den1upd(2.0, 1, 1, 0.0, F1.data(), S1.data(), S1.data(), D1.data(), F1.data(),
                           F1.data());
  });
  EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in Den1Upd **");
  EXPECT_EQ(xal::getchtrim("errm2"), " Den1Upd is not available in this build");
  EXPECT_EQ(xal::cphfsvc().cphffld, &xal::cphffld);

  // The accessor hands out the shared table itself, so this assignment holds for later calls until
  // the reset.
  xal::cphfsvc().cphffld = fake_cphffld;
  xal::cphfsvc().cphffld(0, true, nullptr, 1, 1, S1.data(), F1.data(), D1.data());
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(D1[0], 42.0);
  xal::cphfsvc_reset();
  EXPECT_NE(xal::cphfsvc().cphffld, &fake_cphffld);
}

}  // namespace
