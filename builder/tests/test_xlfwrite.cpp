// The fragment file writer: its lines against the layout written out by
// hand, the round trip through the viewer's fragment reader, and that a
// failed write leaves the file it found whole.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <tuple>

#include "bmodel_fix.h"
#include "builder/core/xlfwrite.h"
#include "viewer/core/readers.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testfix::make_bmodel;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// C (C.3, C_3) - O (Sybyl 0, O_3) = N (Sybyl 0, UFF 0), an H without types
// on C, a free valence on N, and an emptied slot (element -1).
std::unique_ptr<BModel> fragment() {
  auto m = make_bmodel({{"C", 0.1234567891, -1.0, 2.5}, {"O", 2.6457513111, 0.3, -0.2},
                        {"N", 3.3166247904, 2.4494897428, 0.1}, {"H", -1.7320508076, 0.9, 0.4},
                        {"OO", 4.6, 3.1, 0.2}, {"C", 9, 9, 9}},
                       {{0, 1, 0}, {1, 2, 1}, {3, 0, 0}, {2, 4, 4}});
  const int sybyl[6] = {1, 0, 0, 32, 32, 1}, uff[6] = {8, 16, 0, 0, 0, 8};
  for (std::size_t i = 0; i < 6; ++i) {
    m->atom_sybyl_types[i] = sybyl[i];
    m->atom_uff_types[i] = uff[i];
  }
  m->atom_types[5] = -1;
  m->n_atoms = 6;
  return m;
}

TEST(BuilderFragmentFile, LinesFollowTheLayout) {
  auto m = make_bmodel({{"C", 1.0, 0, 0}, {"H", 2.5, 0, 0}}, {{0, 1, 0}});
  m->atom_sybyl_types[0] = 1;
  m->atom_uff_types[0] = 8;
  // 1 bohr = 0.52917706 angstrom, 2.5 bohr = 1.32294265.
  EXPECT_EQ(xlf_fragment_text(*m),
            "$coord 1\n"
            "    0.5291770600    0.0000000000    0.0000000000    C   C.3 C_3 B 2 1\n"
            "    1.3229426500    0.0000000000    0.0000000000    H   OO    B 1 1\n"
            "$end\n");
}

TEST(BuilderFragmentFile, ReadsBackThroughTheViewersReader) {
  TempDir d;
  auto m = fragment();
  ASSERT_EQ(save_xlf_fragment(d / "f.xlf", *m), 1);
  std::ostringstream err;
  auto r = read_xlf_input_file(d / "f.xlf", err);
  ASSERT_TRUE(r);
  EXPECT_EQ(err.str(), "");
  ASSERT_EQ(r->n_atoms, 5);  // the emptied slot is not written
  // Sybyl 0 comes back as 32, UFF 0 as 0, the free valence as one; the
  // UFF type of an atom without a Sybyl type is kept.
  const int element[5] = {5, 7, 6, 0, 111}, sybyl[5] = {1, 32, 32, 32, 32},
            uff[5] = {8, 16, 0, 0, 0};
  const double ab = 0.52917706, ba = 1.88972666351;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const std::size_t a = std::size_t(i);
    EXPECT_EQ(r->atom_types[a], element[i]);
    EXPECT_EQ(r->atom_sybyl_types[a], sybyl[i]);
    EXPECT_EQ(r->atom_uff_types[a], uff[i]);
    for (int c = 0; c < 3; ++c) {
      // Ten decimals of angstrom, read back in bohr.
      const double written = std::round(m->atom_coords[i][c] * ab * 1e10) / 1e10;
      EXPECT_NEAR(r->atom_coords[i][c], written * ba, 1e-12);
      EXPECT_NEAR(r->atom_coords[i][c], m->atom_coords[i][c] * ab * ba, 0.6e-10 * ba);
    }
  }
  std::set<std::tuple<int, int, int>> bonds;
  for (int k = 0; k < r->n_bonds; ++k)
    bonds.insert({std::min(r->bonds[k][0], r->bonds[k][1]),
                  std::max(r->bonds[k][0], r->bonds[k][1]), r->bonds[k][2]});
  EXPECT_EQ(r->n_bonds, 4);  // each bond once
  EXPECT_EQ(bonds, (std::set<std::tuple<int, int, int>>{{0, 1, 0}, {1, 2, 1}, {0, 3, 0}, {2, 4, 4}}));
}

TEST(BuilderFragmentFile, AFailedWriteLeavesTheFileWhole) {
  TempDir d;
  auto m = fragment();
  write_file(d / "old.xlf", "old text\n");
  EXPECT_EQ(save_xlf_fragment(d / "missing/f.xlf", *m), 0);
  std::filesystem::create_directory(d / "dir.xlf");
  EXPECT_EQ(save_xlf_fragment(d / "dir.xlf", *m), 0);
  EXPECT_TRUE(std::filesystem::is_directory(d / "dir.xlf"));
  EXPECT_EQ(save_xlf_fragment("", *m), 0);
  EXPECT_EQ(read_file(d / "old.xlf"), "old text\n");
  // Writing over it replaces it whole and leaves nothing beside it.
  ASSERT_EQ(save_xlf_fragment(d / "old.xlf", *m), 1);
  EXPECT_EQ(read_file(d / "old.xlf"), xlf_fragment_text(*m));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(d.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace orvane
