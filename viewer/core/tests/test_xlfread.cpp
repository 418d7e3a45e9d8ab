// The fragment reader's rules on small files: bond pairs, the bond marker,
// distance bonds, the attachment atom, lone pairs and the box.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "viewer/core/readers.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testing_support::TempDir;
using testing_support::write_file;

struct Read {
  std::unique_ptr<Model> m;
  std::string err;
};

Read read_text(const std::string& text) {
  TempDir d;
  write_file(d / "f.xlf", text);
  std::ostringstream err;
  auto m = read_xlf_input_file(d / "f.xlf", err);
  return {std::move(m), err.str()};
}

std::set<std::pair<int, int>> pairs(const Model& m) {
  std::set<std::pair<int, int>> s;
  for (int k = 0; k < m.n_bonds; ++k)
    s.insert({std::min(m.bonds[k][0], m.bonds[k][1]), std::max(m.bonds[k][0], m.bonds[k][1])});
  return s;
}

TEST(FragmentReader, BondPairs) {
  struct Case {
    const char* line1;  // the first atom's line; atoms 2 and 3 follow without bonds
    std::set<std::pair<int, int>> bonds;
    int reports;
  };
  const Case cases[] = {
      {"0 0 0 C C.3 C_3 B 2 1 3 2", {{0, 1}, {0, 2}}, 0},
      {"0 0 0 C C.3 C_3 B 2 6 3 1", {{0, 2}}, 1},   // code 6: skipped, the next pair counts
      {"0 0 0 C C.3 C_3 B 0 1 2 1", {{0, 1}}, 1},   // atom 0
      {"0 0 0 C C.3 C_3 B 2 0 3 1 2", {{0, 2}}, 1},  // code 0; a lone last number ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1);
    auto r = read_text(std::string("$coord 1\n") + c.line1 +
                       " \n5 0 0 C C.3 C_3 B\n0 5 0 O O.3 O_3 B\n$end\n");
    ASSERT_TRUE(r.m);
    ASSERT_EQ(r.m->n_atoms, 3);
    EXPECT_EQ(pairs(*r.m), c.bonds);
    std::size_t found = 0, n = 0;
    while ((found = r.err.find("orvane fragment format error on line:", found)) != std::string::npos) {
      ++n;
      ++found;
    }
    EXPECT_EQ(int(n), c.reports) << r.err;
  }
}

TEST(FragmentReader, TypeFieldsEndAtTheBondMarker) {
  // Blank types as the writer puts them: the marker is never a type.
  auto r = read_text(
      "$coord 1\n"
      "    0.0 0.0 0.0    C   C.3    B 2 1\n"
      "    1.5 0.0 0.0    C   OO C_3 B 1 1\n"
      "    0.0 1.5 0.0    B   OO B_3 B\n"
      "    0.0 0.0 1.5    B\n"
      "$end\n");
  ASSERT_TRUE(r.m);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.m->n_atoms, 4);
  EXPECT_EQ(r.m->atom_uff_types[0], 0);
  EXPECT_EQ(r.m->atom_sybyl_types[1], 32);
  EXPECT_EQ(r.m->atom_uff_types[1], 8);  // C_3
  EXPECT_EQ(r.m->atom_types[2], 4);      // boron
  EXPECT_EQ(r.m->atom_uff_types[2], 6);  // B_3
  EXPECT_EQ(r.m->atom_types[3], 4);      // a lone symbol "B" is the element
  EXPECT_EQ(pairs(*r.m), (std::set<std::pair<int, int>>{{0, 1}}));
}

TEST(FragmentReader, DistanceBondsAttachmentLonePairsAndBox) {
  // No " B " anywhere: bonds from distances (C-C 1.54 A, C-H 1.09 A).
  auto r = read_text("$coord 1\n0 0 0 C\n1.54 0 0 C\n-0.6 0.9 0 H\n5 5 5 H\n$end\n");
  ASSERT_TRUE(r.m);
  EXPECT_EQ(pairs(*r.m), (std::set<std::pair<int, int>>{{0, 1}, {0, 2}}));
  EXPECT_EQ(r.m->atom_sybyl_types[0], 32);
  EXPECT_EQ(r.m->atom_uff_types[0], 0);

  const std::string five = "0 0 0 C\n1.5 0 0 C\n3 0 0 C\n4.5 0 0 C\n6 0 0 C\n$end\n";
  struct Attach {
    const char* line;
    int atom;
  };
  for (const Attach a : {Attach{"$attach 2\n", 2}, Attach{"$attach 7\n", -1},
                         Attach{"$attach\n", -1}}) {
    SCOPED_TRACE(a.line);
    auto f = read_text(std::string(a.line) + "$coord 1\n" + five);
    ASSERT_TRUE(f.m);
    EXPECT_EQ(f.m->n_atoms, 5);
    EXPECT_EQ(f.m->props->sel_fragment, a.atom);
  }

  // A lone pair goes with its bond; an unknown symbol is a free valence.
  auto lp = read_text("$coord 1\n0 0 0 O O.3 O_3 B 2 1 3 1\n0.3 0 0 lp B 1 1\n0 1 0 Qq B 1 1\n$end\n");
  ASSERT_TRUE(lp.m);
  ASSERT_EQ(lp.m->n_atoms, 2);
  EXPECT_EQ(lp.m->atom_types[0], 7);
  EXPECT_EQ(lp.m->atom_types[1], 111);
  EXPECT_EQ(pairs(*lp.m), (std::set<std::pair<int, int>>{{0, 1}}));

  // One atom: each axis 6.0 bohr widened by 0.6 x 6.0 on both sides, 7.2 across.
  auto one = read_text("$coord 1\n1 2 3 C C.3 C_3 B\n$end\n");
  ASSERT_TRUE(one.m);
  const double x[3] = {1 * 1.88972666351, 2 * 1.88972666351, 3 * 1.88972666351};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(one.m->box_min[c], x[c] - 3.6, 1e-12);
    EXPECT_NEAR(one.m->box_max[c], x[c] + 3.6, 1e-12);
  }
}

}  // namespace
}  // namespace orvane
