// The symmetrizer's input against tools/make_ffdata_fixtures.py's water and
// its answer read line by line: summary before the last coordinate line,
// one after it not read, early ends and bad lines leaving the model as it
// was.
#include <gtest/gtest.h>

#include <vector>

#include "fdfix.h"
#include "builder/core/symbuild.h"

namespace orvane {
namespace {

constexpr double kBohr = 1.88972666351;

std::unique_ptr<BModel> water() {
  auto m = testfix::distorted_water();
  m->build->bdisp->sym_threshold = 0.1f;
  m->build->bdisp->ff_print = 0;
  return m;
}

TEST(SymmetrizerInput, WaterMatchesTheFixture) {
  auto m = water();
  int status = 0;
  const std::string text =
      testfix::written_text([&](int fd) { return sym_build_output(*m, fd); }, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, testfix::data_text("water_sym.inp"));
  const auto lines = sym_build_lines(*m);
  for (int i = 4; i < 7; ++i) EXPECT_EQ(lines[std::size_t(i)].size(), 56u) << lines[std::size_t(i)];
  EXPECT_EQ(sym_build_output(*m, -1), 0);
}

TEST(SymmetrizerAnswer, Table) {
  // the group from the 14th character, the count from the 46th
  const auto summary_line = [](const char* group, const char* count) {
    std::string s = std::string("* Point group ") + group;
    s.resize(45, ' ');
    return s + count + " degrees of freedom";
  };
  const std::string summary = summary_line("C2v", "3");
  const std::string later = summary_line("Cs", "5");
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool complete;
    std::string message;
  } cases[] = {
      {"summary before the coordinates",
       {summary, "", "! 0.0 0.0 0.12", "! 0.0 0.76 -0.47", "! 0.0 -0.76 -0.47"}, true,
       "Point Group: C2v\nDegrees of Freedom: 3"},
      {"summary before the last coordinate line",
       {"! 0.0 0.0 0.12", "! 0.0 0.76 -0.47", later, summary, "! 0.0 -0.76 -0.47"}, true,
       "Point Group: C2v\nDegrees of Freedom: 3"},
      {"a summary after the last coordinate line is not read",
       {"! 0.0 0.0 0.12", "! 0.0 0.76 -0.47", summary, "! 0.0 -0.76 -0.47", later}, true,
       "Point Group: C2v\nDegrees of Freedom: 3"},
      {"a summary without its values keeps the earlier one",
       {summary, "* short", "! 0.0 0.0 0.12", "! 0.0 0.76 -0.47", "! 0.0 -0.76 -0.47"}, true,
       "Point Group: C2v\nDegrees of Freedom: 3"},
      {"no summary", {"! 0.0 0.0 0.12", "! 0.0 0.76 -0.47", "! 0.0 -0.76 -0.47"}, true,
       "No point group was reported."},
      {"an early end", {summary, "! 0.0 0.0 0.12", "! 0.0 0.76 -0.47"}, false,
       "Symmetry operation failed.\n"},
      {"a coordinate line without three numbers",
       {summary, "! 0.0 0.0", "! 0.0 0.76 -0.47", "! 0.0 -0.76 -0.47", "! 1 1 1"}, false,
       "Symmetry operation failed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = water();
    BuildSymmetryAnswer a(m->n_atoms);
    for (const std::string& l : c.lines) a.add_line(l);
    EXPECT_EQ(a.complete(), c.complete);
    EXPECT_EQ(a.message(), c.message);
    EXPECT_EQ(a.apply(*m), c.complete);
    if (c.complete) {
      EXPECT_NEAR(m->atom_coords[1][1], 0.76 * kBohr, 1e-12);
      EXPECT_NEAR(m->atom_coords[2][2], -0.47 * kBohr, 1e-12);
    } else {
      EXPECT_DOUBLE_EQ(m->atom_coords[1][1], 1.55);  // unchanged
    }
  }
}

TEST(SymmetrizerAnswer, AtomCountChangedMeanwhile) {
  auto m = water();
  BuildSymmetryAnswer a(2);
  a.add_line("! 1 2 3");
  a.add_line("! 4 5 6");
  EXPECT_TRUE(a.complete());
  EXPECT_FALSE(a.apply(*m));
  EXPECT_DOUBLE_EQ(m->atom_coords[0][2], 0.25);
}

}  // namespace
}  // namespace orvane
