// Semi-empirical services of the guess: heavy and ghost counts; ghost
// centres removed in place with their labels, numbers and coordinates;
// the element check of each method and the valence counts it leaves.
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
}

// Ghost or real by the nuclear charge, at the threshold and just above it.
TEST(SemGuess, GhostThreshold) {
  struct Case {
    double q;
    int light_ghosts, kept;
  };
  for (const Case& c : {Case{0.99, 0, 0}, Case{0.991, 0, 1}, Case{0.98, 1, 0}}) {
    std::vector<std::string> labels{"h"};
    int iz[1] = {1}, gh = 0, gl = 0, n = 1;
    double q[1] = {c.q}, xyz[3] = {0, 0, 0};
    xal::semghost(1, iz, q, gh, gl);
    EXPECT_EQ(gl, c.light_ghosts) << c.q;
    xal::semrmdum(n, labels, iz, q, xyz);
    EXPECT_EQ(n, c.kept) << c.q;
  }
}

// The element lists of the methods and the core pairs removed per atom.
struct ChkCase {
  const char* name;
  const char* method;
  std::vector<int> iz;
  int na, nb;          // counts in
  int status, na_out, nb_out;
};
class SemChkel : public ::testing::TestWithParam<ChkCase> {};

TEST_P(SemChkel, ListsAndValenceCounts) {
  const ChkCase& c = GetParam();
  int na = c.na, nb = c.nb, status = 99;
  xal::semchkel(c.method, int(c.iz.size()), c.iz.data(), na, nb, status);
  EXPECT_EQ(status, c.status);
  if (c.status == 0) {
    EXPECT_EQ(na, c.na_out);
    EXPECT_EQ(nb, c.nb_out);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SemChkel,
    ::testing::Values(
        ChkCase{"water_pm3", "pm3", {8, 1, 1}, 5, 0, 0, 4, 0},
        ChkCase{"methyl_pm3", "pm3", {6, 1, 1, 1}, 5, 4, 0, 4, 3},
        ChkCase{"helium_pm3", "pm3", {2}, 1, 0, -1, 0, 0},
        ChkCase{"helium_mindo", "mindo", {2}, 1, 0, -1, 0, 0},
        ChkCase{"helium_am1", "am1", {2}, 1, 0, -1, 0, 0},
        ChkCase{"iron_mndo", "mndo", {26}, 13, 0, -1, 0, 0},
        ChkCase{"iron_pm3", "pm3", {26}, 13, 0, -1, 0, 0},
        ChkCase{"lih_am1", "am1", {3, 1}, 2, 0, -1, 0, 0},
        ChkCase{"lih_mndo", "mndo", {3, 1}, 2, 0, 0, 1, 0},
        ChkCase{"lih_pm3", "pm3", {3, 1}, 2, 0, 0, 1, 0},
        ChkCase{"lih_other_word", "xyz", {3, 1}, 2, 0, 0, 1, 0},
        ChkCase{"bf3_mindo", "mindo", {5, 9, 9, 9}, 16, 0, 0, 12, 0},
        ChkCase{"alcl3_mindo", "mindo", {13, 17, 17, 17}, 32, 0, -1, 0, 0},
        ChkCase{"alcl3_am1", "am1", {13, 17, 17, 17}, 32, 0, 0, 12, 0},
        ChkCase{"potassium_pm3", "pm3", {19}, 10, 9, 0, 1, 0},
        ChkCase{"calcium_pm3", "pm3", {20}, 10, 0, 0, 1, 0},
        ChkCase{"zinc_am1", "am1", {30}, 15, 0, 0, 1, 0},
        ChkCase{"strontium_pm3", "pm3", {38}, 19, 0, 0, 1, 0},
        ChkCase{"cadmium_pm3", "pm3", {48}, 24, 0, 0, 1, 0},
        ChkCase{"iodine_am1", "am1", {53, 53}, 53, 0, 0, 7, 0},
        ChkCase{"xenon_pm3", "pm3", {54}, 27, 0, -1, 0, 0},
        ChkCase{"no_atoms", "pm3", {}, 3, 2, 0, 3, 2}),
    [](const ::testing::TestParamInfo<ChkCase>& i) { return std::string(i.param.name); });

}  // namespace
