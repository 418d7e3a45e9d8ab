// prthresh: the worked cases (no sharpening; one step; ten steps print "*").
#include <gtest/gtest.h>

#include <string>

#include "framework/depot.h"
#include "integrals/setup/prthresh.h"
#include "tests/support/xaltest.h"

namespace {

using Prthresh = xaltest::FreshJob;

TEST_F(Prthresh, WorkedCases) {
  struct Case {
    double ithr, ith1, smin, ini, fin;
    const char* lines;
  };
  // In the two sharpened cases the initial threshold is smin / 1000, for example 2e-7 gives 2e-10.
  // Going from 1e-4 to 1e-14 takes ten steps, a count too wide for the one-character field, hence
  // the star.
  const Case cases[] = {
      {1e-10, 1e-9, 1e-3, 1e-9, 1e-10,
       " Integral thresholds are: Final=  0.1000D-09 Initial=  0.1000D-08\n"},
      {1e-10, 1e-9, 2e-7, 2e-10, 1e-11,
       "**WARNING** Near Linear Dependency in Basis\n"
       "  Sharpening final integral threshold by 1 orders of magnitude\n"
       " Integral thresholds are: Final=  0.1000D-10 Initial=  0.2000D-09\n"},
      {1e-4, 1e-4, 3e-10, 3e-13, 1e-14,
       "**WARNING** Near Linear Dependency in Basis\n"
       "  Sharpening final integral threshold by * orders of magnitude\n"
       " Integral thresholds are: Final=  0.1000D-13 Initial=  0.3000D-12\n"},
  };
  for (const Case& c : cases) {
    xal::setrval("ithr", c.ithr);
    xal::setrval("ith1", c.ith1);
    // The captured output grows from case to case, so its earlier length marks where the text of
    // this call begins.
    const std::string before = output();
    double ini = 0, fin = 0;
    xal::prthresh(c.smin, ini, fin, 6);
    EXPECT_NEAR(ini, c.ini, 1e-6 * c.ini);
    EXPECT_NEAR(fin, c.fin, 1e-6 * c.fin);
    // The comparison is exact, so a missing, extra or reordered line fails too.
    EXPECT_EQ(output().substr(before.size()), c.lines);
  }
}

}  // namespace
