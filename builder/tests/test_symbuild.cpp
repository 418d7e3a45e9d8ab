// The symmetrizer's and superimposer's inputs against
// tools/make_ffdata_fixtures.py's water and their answers read line by line:
// summary before the last coordinate line, one after it not read, the
// fitted copy appended with its bonds, early ends and bad lines leaving the
// model as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "fdfix.h"
#include "builder/core/symbuild.h"

namespace orvane {
namespace {

// Takes the angstrom of the answer lines to the bohr of the model: 0.5291770600 in a line becomes
// 1.0 in atom_coords.
constexpr double kBohr = 1.88972666351;

// Builds a fresh model on each call, so an apply in one table case cannot change the start of the
// next. Its atom 1 has y = 1.55 and its atom 0 z = 0.25, the values the refusal checks look for.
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
  // The width is checked apart from the fixture, so that a line whose columns have shifted is
  // printed by itself.
  for (int i = 4; i < 7; ++i) EXPECT_EQ(lines[std::size_t(i)].size(), 56u) << lines[std::size_t(i)];
  // A descriptor that cannot be written to has to come back as 0, not as the 1 of a whole write.
  EXPECT_EQ(sym_build_output(*m, -1), 0);
}

TEST(SymmetrizerAnswer, Table) {
  // the group from the 14th character, the count from the 46th
  const auto summary_line = [](const char* group, const char* count) {
    std::string s = std::string("* Point group ") + group;
    // The prefix has 14 characters, so the group starts at index 14; padding to 45 puts the count
    // at index 45 whatever the length of the group's name.
    s.resize(45, ' ');
    return s + count + " degrees of freedom";
  };
  const std::string summary = summary_line("C2v", "3");
  // Differs from summary in both values, so the message shows which of the two lines was taken.
  // The last one ahead of the final coordinate line wins.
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
  // An answer is sized by the atom count and fed line by line. In the last case three good lines
  // still follow the bad one, and the answer must stay failed instead of counting them as its
  // three atoms.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = water();
    BuildSymmetryAnswer a(m->n_atoms);
    for (const std::string& l : c.lines) a.add_line(l);
    EXPECT_EQ(a.complete(), c.complete);
    EXPECT_EQ(a.message(), c.message);
    EXPECT_EQ(a.apply(*m), c.complete);
    if (c.complete) {
      // 0.76 angstrom is about 1.436 bohr, well away from the starting 1.55, so this also shows
      // that apply wrote the coordinates.
      EXPECT_NEAR(m->atom_coords[1][1], 0.76 * kBohr, 1e-12);
      EXPECT_NEAR(m->atom_coords[2][2], -0.47 * kBohr, 1e-12);
    } else {
      EXPECT_DOUBLE_EQ(m->atom_coords[1][1], 1.55);  // unchanged
    }
  }
}

// The answer is complete by its own count of 2, but the model has 3 atoms. apply must compare the
// counts before it writes anything: atom 0 would otherwise get z = 3 angstrom, about 5.67 bohr, in
// place of 0.25.
TEST(SymmetrizerAnswer, AtomCountChangedMeanwhile) {
  auto m = water();
  BuildSymmetryAnswer a(2);
  a.add_line("! 1 2 3");
  a.add_line("! 4 5 6");
  EXPECT_TRUE(a.complete());
  EXPECT_FALSE(a.apply(*m));
  EXPECT_DOUBLE_EQ(m->atom_coords[0][2], 0.25);
}

TEST(SuperimposerInput, BothBlocks) {
  auto m = water();
  auto segment = water();
  // the atom block of the symmetrizer's fixture, once per molecule
  const std::string sym = testfix::data_text("water_sym.inp");
  const auto from = sym.find("$coordinates\n");
  const auto to = sym.find("$end\n") + 5;
  // The added 5 is the length of "$end" with its newline, so the cut keeps the closing line. Both
  // molecules are the same water, hence the same block twice.
  const std::string block = "$natoms 3\n" + sym.substr(from, to - from);
  int status = 0;
  EXPECT_EQ(testfix::written_text([&](int fd) { return superimpose_output(*m, *segment, fd); },
                                  status),
            block + block);
  EXPECT_EQ(status, 1);
}

TEST(SuperimposerAnswer, Table) {
  // the fitted copy lies on the model's own atoms: every pair overlaps
  const std::vector<std::string> fitted = {
      "! 0.0 0.0 0.1322942650 O", "! 0.0 0.8202244430 -0.4762593540 H",
      "! 0.0529177060 -0.7143890310 -0.5291770600 H"};
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool applied;
    std::string message;
  } cases[] = {
      {"a whole answer", {"header", fitted[0], "", fitted[1], fitted[2], "  RMS deviation:  0.0012"},
       true, "RMS deviation: 0.001200"},
      {"more fitted lines than atoms",
       {fitted[0], fitted[1], fitted[2], "! 9 9 9 H", "  RMS deviation: 0.5"}, true,
       "RMS deviation: 0.500000"},
      {"no deviation line", {fitted[0], fitted[1], fitted[2]}, false,
       "Superimpose operation failed.\n"},
      {"the deviation before the last atom", {fitted[0], fitted[1], "  RMS deviation: 0.1", fitted[2]},
       false, "Superimpose operation failed.\n"},
      {"a fitted line without numbers", {fitted[0], "! O", fitted[1], fitted[2], "  RMS deviation: 0.1"},
       false, "Superimpose operation failed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = water();
    auto segment = water();
    // Set on the segment alone, so finding 17 on atom 3 later proves that the copy's types come
    // from the segment and not from the model.
    segment->atom_uff_types[0] = 17;
    SuperimposeAnswer a(segment->n_atoms);
    for (const std::string& l : c.lines) a.add_line(l);
    int close = 0;
    std::ostringstream err;
    EXPECT_EQ(a.apply(*m, *segment, close, err), c.applied);
    EXPECT_EQ(a.message(), c.message);
    // A refused answer must add neither atoms nor bonds; the checks further down index the
    // appended ones and would not hold here.
    if (!c.applied) {
      EXPECT_EQ(m->n_atoms, 3);
      EXPECT_EQ(m->n_bonds, 2);
      continue;
    }
    // Three atoms and two bonds are appended to the same number already there. These are
    // assertions because the checks below read slots 3 to 5 and bonds 2 and 3.
    ASSERT_EQ(m->n_atoms, 6);
    ASSERT_EQ(m->n_bonds, 4);
    EXPECT_EQ(close, 1);
    EXPECT_EQ(m->atom_types[3], m->atom_types[0]);
    EXPECT_EQ(m->atom_uff_types[3], 17);
    EXPECT_NEAR(m->atom_coords[4][1], 0.8202244430 * kBohr, 1e-9);
    // The copy's bonds are renumbered by the old atom count: the segment's atom 0 becomes 3 and
    // its atom 2 becomes 5, while the bond value 0 is carried over.
    EXPECT_EQ(m->bonds[2][0], 3);
    EXPECT_EQ(m->bonds[3][1], 5);
    EXPECT_EQ(m->bonds[3][2], 0);
  }
}

// The fit lies 10 angstrom, about 18.9 bohr, along x from the model. close starts at 1 here and at
// 0 in the table, so apply has to write it in both outcomes.
TEST(SuperimposerAnswer, DistantFitSetsNoCloseContacts) {
  auto m = water();
  auto segment = water();
  SuperimposeAnswer a(3);
  for (const char* l : {"! 10 0 0 O", "! 10 0.8 -0.5 H", "! 10 -0.7 -0.5 H", "  RMS deviation: 2.0"})
    a.add_line(l);
  int close = 1;
  std::ostringstream err;
  EXPECT_TRUE(a.apply(*m, *segment, close, err));
  EXPECT_EQ(close, 0);
}

}  // namespace
}  // namespace orvane
