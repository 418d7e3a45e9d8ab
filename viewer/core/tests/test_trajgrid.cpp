// Trajectory frames and potential grids.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "viewer/core/readers.h"

namespace orvane {
namespace {

const std::string kData = std::string(ORVANE_TEST_DATA) + "/build/";

// Sets up by hand what loading a frame relies on: the atom count and a coordinate array with one
// row of three for each atom.
std::unique_ptr<Model> two_atoms() {
  std::ostringstream err;
  auto m = create_model(err);
  m->n_atoms = 2;
  m->props->traj_coords.alloc(2, 3);
  return m;
}

TEST(Trajectory, CountsAndLoadsFrames) {
  auto m = two_atoms();
  std::ostringstream err;
  // Frame -1 opens the file and returns the number of frames. Later calls pass an empty name and
  // use the file left open, so this call has to come first.
  EXPECT_EQ(read_traj_file(kData + "md40.xlr", *m, -1, err), 40);
  const struct {
    int frame, result;
    double z1;
  } cases[] = {{0, 0, 1.41}, {39, 39, 1.80}, {7, 7, 1.48}, {40, -1, 0}, {-2, -1, 0}};
  for (const auto& c : cases) {
    // Frames run from 0 to 39, and going from 39 back to 7 shows that they can be loaded in any
    // order.
    EXPECT_EQ(read_traj_file("", *m, c.frame, err), c.result) << c.frame;
    if (c.result >= 0) EXPECT_DOUBLE_EQ(m->props->traj_coords[1][2], c.z1) << c.frame;
  }
  // A frame cut short still counts; it fails only when it is loaded.
  EXPECT_EQ(read_traj_file(kData + "md_cut.xlr", *m, -1, err), 40);
  EXPECT_EQ(read_traj_file("", *m, 38, err), 38);
  EXPECT_EQ(read_traj_file("", *m, 39, err), -1);  // its last atom line is missing
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(read_traj_file(kData + "none.xlr", *m, -1, err), -1);
  // After a failed open there is no file to fall back on: the earlier trajectory is not used
  // again.
  EXPECT_EQ(read_traj_file("", *m, 0, err), -1);
  close_traj_file();
}

TEST(Trajectory, ABadAtomLineEndsTheFrame) {
  std::ostringstream err;
  auto m = two_atoms();
  const std::string dir = testing::TempDir();
  // The process number keeps test runs at the same time from sharing a file.
  const std::string name = dir + "/orvane-bad-" + std::to_string(::getpid());
  // The unnamed stream closes at the end of the statement, so the text is on disk before the read.
  // Only the .trajec file exists; the reader derives its name from the .xlr name.
  std::ofstream(name + ".trajec") << "Dynamics step:        1\nH 0 0 0\nH 0 0\n";
  EXPECT_EQ(read_traj_file(name + ".xlr", *m, -1, err), 1);
  EXPECT_EQ(read_traj_file("", *m, 0, err), -1);
  EXPECT_EQ(err.str(), "Input error int .trajec file on line:\n H 0 0\n");
  close_traj_file();
  std::remove((name + ".trajec").c_str());
}

TEST(Grid, ValuesHistogramAndRefusals) {
  ValueGrid g;
  g.points[0] = 11;
  g.points[1] = g.points[2] = 1;
  g.spacing[0] = g.spacing[1] = g.spacing[2] = 0.5;
  // The caller sizes the value array to match the points, 11 * 1 * 1, before reading.
  ASSERT_TRUE(g.potential.resize(11));
  std::ostringstream err;
  EXPECT_EQ(read_grid_file(kData + "ramp.grid", g, err), 11);
  EXPECT_DOUBLE_EQ(g.pot_min, 0.0);
  EXPECT_DOUBLE_EQ(g.pot_max, 10.0);
  EXPECT_DOUBLE_EQ(g.potential[4], 4.0);
  // 0 and 1 in bins 0 and 1, 9 and 10 both in bin 9.
  const int bins[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
  // Ten bins over 0 to 10 are 1 wide, so the maximum would fall into bin 10 and has to be kept in
  // bin 9.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(g.histogram[k], bins[k]) << k;
  EXPECT_EQ(g.fullest_bin, 9);
  EXPECT_EQ(read_grid_file(kData + "flat.grid", g, err), 11);
  EXPECT_EQ(g.histogram[0], 11);  // no division by a zero range
  EXPECT_EQ(g.fullest_bin, 0);
  EXPECT_EQ(read_grid_file(kData + "off.grid", g, err), -1);  // spacing 1e-5 off
  // A short file returns the number of values found, not -1, so callers must compare it with the
  // 11 they expect.
  EXPECT_EQ(read_grid_file(kData + "short.grid", g, err), 7);
  EXPECT_EQ(read_grid_file(kData + "none.grid", g, err), -1);
  g.points[0] = 12;
  EXPECT_EQ(read_grid_file(kData + "ramp.grid", g, err), -1);
  // Refusals are told by the return value alone; no text is written for them.
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace orvane
