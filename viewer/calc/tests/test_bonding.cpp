// Bonds of the file read again: taken for the same atoms, kept otherwise.
#include <sstream>

#include "viewer/calc/bonding.h"
#include "viewer/calc/tests/molfix.h"
#include "viewer/core/memgate.h"

namespace orvane {
namespace {

TEST(Bonding, FileBondsOnlyForTheSameAtoms) {
  struct Case {
    const char* name;
    std::unique_ptr<Model> file;
    bool taken;
    const char* message;
  };
  // Builds a new model on each call, since take_file_bonds changes the one it is given. Atoms 1
  // and 2 sit elsewhere than in the files, so a match can't rest on the coordinates, only on the
  // number and elements of the atoms.
  auto shown = [] {
    return test::make_model({{7, 0, 0, 0}, {0, 1.8, 0, 0}, {0, -0.5, 1.7, 0}}, {{1, 2, 0}});
  };
  Case cases[] = {
      {"same atoms", test::make_model({{7, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {{0, 1, 0}, {0, 2, 1}}),
       true, ""},
      {"other element", test::make_model({{5, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {{0, 1, 0}}),
       false, "w.xlr no longer holds the atoms shown: the bonds are kept.\n"},
      {"fewer atoms", test::make_model({{7, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 0}}), false,
       "w.xlr no longer holds the atoms shown: the bonds are kept.\n"},
  };
  for (Case& c : cases) {
    auto m = shown();
    const double x = m->atom_coords[1][0];
    std::ostringstream err;
    EXPECT_EQ(take_file_bonds(*m, *c.file, "w.xlr", err), c.taken) << c.name;
    EXPECT_EQ(err.str(), c.message) << c.name;
    const auto orig = shown();
    // Bonds taken must equal the file's two rows, replacing the single {1, 2, 0}; a refusal must
    // leave that one row.
    const Model& want = c.taken ? *c.file : *orig;
    // A wrong count ends the test here, before rows past n_bonds are compared.
    ASSERT_EQ(m->n_bonds, want.n_bonds) << c.name;
    for (int j = 0; j < want.n_bonds; ++j)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(m->bonds[j][k], want.bonds[j][k]) << c.name;
    EXPECT_EQ(m->atom_coords[1][0], x);  // atoms stay as shown
  }
}

TEST(Bonding, MoreBondsThanRoomGrowTheTable) {
  auto m = test::make_model({{5, 0, 0, 0}, {0, 1, 0, 0}});
  auto f = test::make_model({{5, 0, 0, 0}, {0, 1, 0, 0}});
  // Five rows more than a new model has room for, so the file model must itself be grown before it
  // can be filled.
  const int n = f->bond_capacity + 5;
  std::ostringstream quiet;
  ASSERT_TRUE(grow_model_to(*f, 2, n, quiet));
  for (int j = 0; j < n; ++j) {
    f->bonds[j][0] = 0;
    f->bonds[j][1] = 1;
    // The codes run 0, 1, 2 in turn, so the last row, checked below, shows that the tail was taken
    // over too.
    f->bonds[j][2] = j % 3;
  }
  f->n_bonds = n;
  std::ostringstream err;
  ASSERT_TRUE(take_file_bonds(*m, *f, "f", err));
  EXPECT_EQ(m->n_bonds, n);
  EXPECT_GE(m->bond_capacity, n);
  EXPECT_EQ(m->bonds[n - 1][2], (n - 1) % 3);
}

}  // namespace
}  // namespace orvane
