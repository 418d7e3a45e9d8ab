// Semi-empirical services of the guess: heavy and ghost counts; ghost
// centres removed in place with their labels, numbers and coordinates;
// the element check refuses while the parameters are not built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "properties/semi/semguess.h"

namespace {

TEST(SemGuess, CountsAndGhostRemoval) {
  std::vector<std::string> labels{"o", "h", "bq", "h", "xc"};
  std::vector<int> iz{8, 1, 1, 1, 6};
  std::vector<double> q{8.0, 1.0, 0.0, 0.99, 0.5};
  std::vector<double> xyz{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  int nheavy = 0, gh = 0, gl = 0;
  xal::semnheavy(5, iz.data(), nheavy);
  EXPECT_EQ(nheavy, 2);
  xal::semghost(5, iz.data(), q.data(), gh, gl);
  EXPECT_EQ(gh, 1);  // the carbon of charge 0.5
  EXPECT_EQ(gl, 1);  // 0.99 is not below 0.99
  int n = 5;
  xal::semrmdum(n, labels, iz.data(), q.data(), xyz.data());
  ASSERT_EQ(n, 2);  // 0.99 is not above 0.99 either
  EXPECT_EQ(labels[1], "h");
  EXPECT_EQ(iz[1], 1);
  EXPECT_EQ(q[1], 1.0);
  EXPECT_EQ(xyz[3], 1.0);
  int na = 5, nb = 5, status = 0;
  xal::semchkel("pm3", 2, iz.data(), na, nb, status);
  EXPECT_EQ(status, -1);
}

}  // namespace
