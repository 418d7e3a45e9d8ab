/*
 * Checks which result menu items can be used for a given model, and also the name of a job's
 * output file and the ticks of the axes. The menu tests fill single fields of the property block
 * and look the items up by their menu path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "molfix.h"
#include "viewer/calc/menustate.h"

namespace orvane {
namespace {

// Looking up with at() throws for a path the list lacks, so a renamed item fails its test rather
// than reading as switched off.
std::map<std::string, bool> states(const Model& m, bool conn) {
  std::map<std::string, bool> s;
  for (const ItemState& i : result_item_states(m, conn)) s[i.menu_path] = i.sensitive;
  return s;
}

TEST(MenuState, OrbitalsOnly) {
  auto m = test::make_model({{0, 0, 0, 0}});
  m->props->n_orbitals = 4;
  // Walks through all items, so one switched on by mistake is found as well as an orbital item
  // left off.
  for (const auto& [path, on] : states(*m, false)) {
    const bool orbital = path == "/Window/Orbitals" || path == "/Display/Orbital";
    EXPECT_EQ(on, orbital) << path;
  }
  // a molecule without orbitals read after it greys them out again
  m->props->n_orbitals = 0;
  EXPECT_FALSE(states(*m, false).at("/Window/Orbitals"));
}

TEST(MenuState, EachCondition) {
  struct Case {
    const char* path;
    void (*set)(PropBlock&);
  };
  // Each item is off on a new model and on after its one field is set. A dipole length of 9999.9
  // still counts, but 10000.0, tried below, does not. A long axis component of 0.0 is a value like
  // any other and switches its item on.
  const Case cases[] = {
      {"/Window/NMR", [](PropBlock& p) { p.n_nmr = 3; }},
      {"/Window/Vib. Frequencies", [](PropBlock& p) { p.n_modes = 3; }},
      {"/Window/Dynamics Trajectory", [](PropBlock& p) { p.traj_frames = 1; }},
      {"/Window/Optimization Hist.", [](PropBlock& p) { p.opt_steps = 2; }},
      {"/Window/Potential Scan", [](PropBlock& p) { p.scan_steps = 2; }},
      {"/Window/Reaction Path", [](PropBlock& p) { p.path_steps = 2; }},
      {"/Display/NICS", [](PropBlock& p) { p.n_nics = 1; }},
      {"/Display/Dipole Moment", [](PropBlock& p) { p.dipole[3] = 9999.9; }},
      {"/Display/Molecular Long Axis", [](PropBlock& p) { p.long_axis[0] = 0.0; }},
  };
  for (const Case& c : cases) {
    auto m = test::make_model({{0, 0, 0, 0}});
    EXPECT_FALSE(states(*m, false).at(c.path)) << c.path;
    c.set(*m->props);
    EXPECT_TRUE(states(*m, false).at(c.path)) << c.path;
  }
  auto m = test::make_model({{0, 0, 0, 0}});
  m->props->traj_frames = -1;  // no trajectory file at all
  EXPECT_FALSE(states(*m, false).at("/Window/Dynamics Trajectory"));
  m->props->dipole[3] = 10000.0;
  EXPECT_FALSE(states(*m, true).at("/Display/Dipole Moment"));
  // This item follows the second argument, not the property block.
  EXPECT_TRUE(states(*m, true).at("/Display/Bonding/File data"));
}

TEST(MenuState, JobOutputName) {
  EXPECT_EQ(job_output_name("/jobs/water.xlr"), "/jobs/water.out");
  EXPECT_EQ(job_output_name("water"), "water.out");
  EXPECT_EQ(job_output_name("a.b.xlr"), "a.b.out");
  EXPECT_EQ(job_output_name("/my.jobs/water"), "/my.jobs/water.out");  // dot in a folder
}

TEST(MenuState, AxisTicks) {
  // Ticks stand at whole numbers within the range, ends included: -9 to 9 makes 19, each scaled by
  // 1.88972666351.
  const auto t = axis_ticks(-9.0, 9.0);
  ASSERT_EQ(t.size(), 19u);
  for (std::size_t i = 1; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], 1.88972666351, 1e-12);
  EXPECT_NEAR(t.front(), -9 * 1.88972666351, 1e-12);
  EXPECT_EQ(axis_ticks(-2.7, 1.5).size(), 4u);  // -2 .. 1
}

}  // namespace
}  // namespace orvane
