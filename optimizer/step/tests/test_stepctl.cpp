// Eigenvalue limits, step length, the Hessian rescale and the cycle line.
//   StepCtl.EigenvalueLimits   a table of eigenvalue lists and their limits
//   StepCtl.StepLength         scaled only when longer than the limit
//   StepCtl.HessianRescale     2 B(2)/B(1) up to 5; an earlier scaling undone
//   StepCtl.CycleLine          on the log always, on the output at level 1
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/fortfmt.h"
#include "framework/units.h"
#include "optimizer/step/optstep.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
// Each test compares the whole text of output(), so the cases inside one test are kept apart by
// running TearDown and SetUp by hand between them.
class StepCtl : public xaltest::FreshJob {};

TEST_F(StepCtl, EigenvalueLimits) {
  struct Case {
    const char* what;
    Vec in, out;
    int warnings;
  };
  const Case cases[] = {
      {"small and large of both signs", {-30, -1e-5, 2e-5, 0.5, 30}, {-25, -1e-4, 1e-4, 0.5, 25}, 4},
      {"nothing to change", {-0.5, 0.1, 2.0}, {-0.5, 0.1, 2.0}, 0},
      {"an exact zero stays", {0.0, 1e-5, 1.0}, {0.0, 1e-4, 1.0}, 1},
      {"all negative: only small magnitudes raised", {-40, -2e-5}, {-40, -1e-4}, 1},
      {"large positive tail", {0.3, 26, 27}, {0.3, 25, 25}, 2},
      {"a value at the lower limit stays", {1e-4, 0.5}, {1e-4, 0.5}, 0},
  };
  for (const Case& c : cases) {
    xaltest::FreshJob::TearDown();
    // Without this fresh start the warnings of earlier rows would be counted again for this one.
    xaltest::FreshJob::SetUp();
    Vec b = c.in;
    xal::LimEIGV(int(b.size()), 1e-4, 25.0, b.data());
    // The comparison is exact: a replaced value becomes the limit itself with its sign kept (-1e-5
    // gives -1e-4), and the rest must come back unchanged.
    EXPECT_EQ(b, c.out) << c.what;
    const std::string out = output();
    int n = 0;
    // The search phrase stops before "too small" or "too large", so both kinds of warning are
    // counted.
    for (auto p = out.find("**WARNING** Magnitude of eigenvalue"); p != std::string::npos;
         p = out.find("**WARNING** Magnitude of eigenvalue", p + 1))
      ++n;
    EXPECT_EQ(n, c.warnings) << c.what << "\n" << out;
  }
  xaltest::FreshJob::TearDown();
  xaltest::FreshJob::SetUp();
  // Both values are negative, so -30 stays, as in the all-negative row, and the one message names
  // entry 2, counted from 1.
  Vec b{-30, -1e-5};
  xal::LimEIGV(2, 1e-4, 25.0, b.data());
  EXPECT_EQ(output(), "**WARNING** Magnitude of eigenvalue   2 too small.\n  Replaced by    -0.000100\n");
  xaltest::FreshJob::TearDown();
  xaltest::FreshJob::SetUp();
  b = {0.5, 30};
  xal::LimEIGV(2, 1e-4, 25.0, b.data());
  EXPECT_EQ(output(), "**WARNING** Magnitude of eigenvalue   2 too large.\n  Replaced by    25.000000\n");
}

TEST_F(StepCtl, StepLength) {
  Vec d{0.3, 0.4};  // length 0.5
  // The factor is 0.3 / 0.5 = 0.6, which turns 0.3 and 0.4 into 0.18 and 0.24.
  xal::ScalSTEP(2, 0.3, 2, d.data());
  EXPECT_DOUBLE_EQ(d[0], 0.18);
  EXPECT_DOUBLE_EQ(d[1], 0.24);
  EXPECT_EQ(output(),
            " Calculated Step too Large.  Step scaled by  0.600000\n Step Taken.  Stepsize is  0.300000\n");
  xaltest::FreshJob::TearDown();
  xaltest::FreshJob::SetUp();
  // The first call changed d in place, so the step of length 0.5 is set again.
  d = {0.3, 0.4};
  xal::ScalSTEP(2, 0.5, 2, d.data());
  EXPECT_EQ(d, (Vec{0.3, 0.4})) << "exactly the limit";
  EXPECT_EQ(output(), " Step Taken.  Stepsize is  0.500000\n");
  xaltest::FreshJob::TearDown();
  xaltest::FreshJob::SetUp();
  // The step is longer than 0.1, yet with 1 instead of 2 as third argument nothing is printed.
  xal::ScalSTEP(2, 0.1, 1, d.data());
  EXPECT_EQ(output(), "");
}

TEST_F(StepCtl, HessianRescale) {
  struct Case {
    const char* what;
    double b1, b2, scale_in, scale_out, factor;
  };
  // In the first row 2 * 1.0 / 0.5 = 4 is applied. The last row has the same eigenvalues, but the
  // incoming scale of 4 takes precedence: H is multiplied by 1/4 and scale goes back to 1.
  const Case cases[] = {
      {"factor 4", 0.5, 1.0, 1.0, 4.0, 4.0},
      {"factor 6 is above 5", 0.5, 1.5, 1.0, 1.0, 1.0},
      {"factor exactly 5", 0.5, 1.25, 1.0, 5.0, 5.0},
      {"lowest eigenvalue below 0.001", 0.0009, 0.001, 1.0, 1.0, 1.0},
      {"second eigenvalue negative", 0.5, -0.1, 1.0, 1.0, 1.0},
      {"an earlier scaling undone", 0.5, 1.0, 4.0, 1.0, 0.25},
  };
  for (const Case& c : cases) {
    xaltest::FreshJob::TearDown();
    xaltest::FreshJob::SetUp();
    Vec H{1.0, 2.0, 2.0, 3.0};
    const double B[] = {c.b1, c.b2};
    double scale = c.scale_in;
    xal::ScalHESS(2, 3, B, H.data(), scale);
    EXPECT_EQ(scale, c.scale_out) << c.what;
    EXPECT_DOUBLE_EQ(H[3], 3.0 * c.factor) << c.what;
    const std::string out = output();
    // Three outcomes differ in print: a new scaling reports its factor, a refused one says so, and
    // undoing an earlier one is silent.
    if (c.scale_out != 1.0)
      EXPECT_EQ(out, " ** Scaling Hessian by " + xal::fmt::F(c.factor, 9, 6) + " **\n\n") << c.what;
    else if (c.scale_in == 1.0)
      EXPECT_EQ(out, " ** No Hessian Scaling Attempted **\n\n") << c.what;
    else
      EXPECT_EQ(out, "") << c.what;
  }
}

TEST_F(StepCtl, CycleLine) {
  xal::io::OpenSpec spec;
  xal::io::open(8, "job.log", spec);
  // The last argument decides where the line goes: cycle 3 with 2 reaches the log alone, cycle 4
  // with 1 reaches the output as well.
  xal::cycle_summary(3, -76.0107465085, 0.000123456, 0.0123, 2);
  xal::cycle_summary(4, -76.0107465085, 0.0, 0.0, 1);
  const std::string line3 = " ** Cycle    3  Energy    -76.010746509   RMSG  0.00012   RMSD  0.01230 **";
  const std::string line4 = " ** Cycle    4  Energy    -76.010746509   RMSG  0.00000   RMSD  0.00000 **";
  // Unit 8 is still open when the file is read, so text held back in a buffer would make this
  // fail.
  EXPECT_EQ(read_file("job.log"), "\n" + line3 + "\n\n" + line4 + "\n") << "flushed after each line";
  EXPECT_EQ(output(), "\n" + line4 + "\n");
}

}  // namespace
