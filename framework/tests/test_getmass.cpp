// Default atomic masses: table values at both ends and inside, and the stop
// for numbers outside 1..92 with the position of the offending entry.
#include <gtest/gtest.h>

#include "framework/depot.h"
#include "framework/getmass.h"
#include "tests/support/xaltest.h"

namespace {

class Mass : public xaltest::FreshJob {};

TEST_F(Mass, TableValues) {
  const int z[] = {1, 6, 28, 79, 83, 84, 92};
  const double want[] = {1.00794, 12.01115, 58.693, 196.967, 208.98, 208.98, 238.03};
  double m[7] = {};
  xal::GetMASS(7, z, m);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(m[i], want[i]) << z[i];
}

TEST_F(Mass, OutsideTableStops) {
  for (const int bad : {0, 93, -1}) {
    const int z[] = {8, bad};
    double m[2] = {};
    xaltest::expect_termination([&] { xal::GetMASS(2, z, m); });
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 2 in GEOMETRY/FREQUENCY module **");
    // The position of the offending entry (the second) is the integer reported.
    EXPECT_EQ(xal::getchtrim("errm2"), " Unknown Atom  Cannot assign atomic mass parameters:2 0");
  }
}

}  // namespace
