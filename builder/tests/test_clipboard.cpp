// The clipboard: copy with the free valences at cut bonds, cut and undo,
// paste onto the copied atoms, the copies between segment and clipboard,
// and the atom limit of an insert.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "bmodel_fix.h"
#include "builder/core/clipboard.h"
#include "builder/core/history.h"

namespace orvane {
namespace {

using testfix::make_bmodel;

// A free valence sits 0.525 angstrom from its atom: the cut bond is
// 0.525 x 1.88972666351 + 0.6 bohr.
const double kCut = 0.525 * 1.88972666351 + 0.6;

double dist(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Clears up to the capacity and not just the atom count, so that no old flag waits in a slot that
// a later atom will take. Bond flags are left alone.
void select_only(BModel& m, std::initializer_list<int> atoms) {
  for (int i = 0; i < m.atom_capacity; ++i) m.build->sel_full[std::size_t(i)] = 0;
  for (int i : atoms) m.build->sel_full[std::size_t(i)] = 1;
}

// Holds its own copies of counts, coordinates, elements and bonds, so it can be compared after the
// model has changed. Selection flags and the SYBYL and UFF types are not part of it.
struct Snapshot {
  int n_atoms, n_bonds;
  std::vector<double> coords;
  std::vector<int> elements, bonds;
};

Snapshot snap(const Molecule& m) {
  Snapshot s{m.n_atoms, m.n_bonds, {}, {}, {}};
  for (int i = 0; i < m.n_atoms; ++i) {
    s.elements.push_back(m.atom_types[std::size_t(i)]);
    s.coords.insert(s.coords.end(), m.atom_coords[i], m.atom_coords[i] + 3);
  }
  for (int k = 0; k < m.n_bonds; ++k) s.bonds.insert(s.bonds.end(), m.bonds[k], m.bonds[k] + 3);
  return s;
}

// Coordinates are compared exactly, without a tolerance: a copy or an undo has to bring back the
// same values, not values computed again.
void expect_same(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.n_atoms, b.n_atoms);
  EXPECT_EQ(a.n_bonds, b.n_bonds);
  EXPECT_EQ(a.elements, b.elements);
  EXPECT_EQ(a.coords, b.coords);
  EXPECT_EQ(a.bonds, b.bonds);
}

TEST(BuilderClipboard, OneAtomWithTwoCutBondsGivesTwoFreeValencesAlongTheOldBonds) {
  // C0 bonded to C1 on x (single) and to O2 along (2, 2, 1) (double).
  auto m = make_bmodel({{"C", 0, 0, 0}, {"C", 2.9, 0, 0}, {"O", 2, 2, 1}},
                       {{0, 1, 0}, {0, 2, 1}});
  // Types set by hand, so that the check below shows them carried over to the clipboard; the new
  // valences get 32 and 0 instead.
  m->atom_sybyl_types[0] = 1;
  m->atom_uff_types[0] = 8;
  BuildState s;
  select_only(*m, {0});
  const Snapshot before = snap(*m);
  std::unique_ptr<Clipboard> clip;
  std::ostringstream out, err;
  ASSERT_TRUE(copy_selection(*m, s, clip, out, err)) << err.str();
  EXPECT_EQ(err.str(), "");
  // Copying must leave the model as it was, with modified still 0, although the clipboard holds
  // two atoms that the model does not have.
  expect_same(snap(*m), before);
  EXPECT_EQ(s.modified, 0);
  // The model has atoms 0 to 2, so 3 is the first slot behind them; a flag left there would select
  // the next atom added.
  EXPECT_EQ(m->build->sel_full[3], 0);  // the valences left no flag behind

  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->n_atoms, 3);
  EXPECT_EQ((std::array{clip->atom_types[0], clip->atom_sybyl_types[0], clip->atom_uff_types[0]}),
            (std::array{5, 1, 8}));
  const double origin[3] = {0, 0, 0};
  // The bond to O2 runs along (2, 2, 1), of length 3, so its unit vector is (2/3, 2/3, 1/3).
  // Scaled by the cut length, 0.9921 + 0.6 = 1.5921 bohr, it gives the second valence; the first
  // lies on x.
  const double along[2][3] = {{kCut, 0, 0}, {kCut * 2 / 3, kCut * 2 / 3, kCut / 3}};
  for (int v = 1; v <= 2; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ((std::array{clip->atom_types[std::size_t(v)], clip->atom_sybyl_types[std::size_t(v)],
                          clip->atom_uff_types[std::size_t(v)]}),
              (std::array{111, 32, 0}));
    EXPECT_NEAR(dist(clip->atom_coords[v], origin), 1.592, 5e-4);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(clip->atom_coords[v][c], along[v - 1][c], 1e-12);
  }
  ASSERT_EQ(clip->n_bonds, 2);
  EXPECT_EQ((std::array{clip->bonds[0][0], clip->bonds[0][1], clip->bonds[0][2]}),
            (std::array{0, 1, 0}));
  // The valence takes over the order of the bond it replaces, here 1 for the double bond.
  EXPECT_EQ((std::array{clip->bonds[1][0], clip->bonds[1][1], clip->bonds[1][2]}),
            (std::array{0, 2, 1}));
}

// With all atoms selected no bond is cut, so the copy has the 8 atoms and 7 bonds of ethane and no
// valence of type 111.
TEST(BuilderClipboard, WholeMoleculeAndEmptySelection) {
  auto m = testfix::ethane();
  BuildState s;
  std::unique_ptr<Clipboard> clip;
  std::ostringstream out, err;
  select_only(*m, {0, 1, 2, 3, 4, 5, 6, 7});
  ASSERT_TRUE(copy_selection(*m, s, clip, out, err));
  const Snapshot c = snap(*m);
  EXPECT_EQ(clip->n_atoms, 8);
  EXPECT_EQ(clip->n_bonds, 7);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NE(clip->atom_types[std::size_t(i)], 111);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(clip->atom_coords[i][k], m->atom_coords[i][k]);
  }
  for (int k = 0; k < 7; ++k)
    for (int w = 0; w < 3; ++w) EXPECT_EQ(clip->bonds[k][w], m->bonds[k][w]);

  // An empty selection is no failure: the copy succeeds and replaces the earlier content with an
  // empty clipboard.
  select_only(*m, {});
  ASSERT_TRUE(copy_selection(*m, s, clip, out, err));
  EXPECT_EQ(clip->n_atoms, 0);
  EXPECT_EQ(clip->n_bonds, 0);
  expect_same(snap(*m), c);
}

TEST(BuilderClipboard, ASelectedFreeValenceOnACutBondMovesInTheModelOnly) {
  // C0 - OO1 at 3 bohr: copying the valence alone leaves a new valence at
  // C0's place, and the copied valence moves to the cut length from it.
  auto m = make_bmodel({{"C", 0, 0, 0}, {"OO", 3, 0, 0}}, {{0, 1, 0}});
  BuildState s;
  select_only(*m, {1});
  std::unique_ptr<Clipboard> clip;
  std::ostringstream out, err;
  ASSERT_TRUE(copy_selection(*m, s, clip, out, err));
  // This copy does change the model, by moving the valence from 3 to about 1.592 bohr, so it has
  // to be marked as modified. The clipboard took the coordinates before the move.
  EXPECT_EQ(s.modified, 1);
  EXPECT_NEAR(m->atom_coords[1][0], kCut, 1e-12);
  EXPECT_EQ(m->n_atoms, 2);
  ASSERT_EQ(clip->n_atoms, 2);
  EXPECT_EQ(clip->atom_coords[0][0], 3.0);  // the old place
  EXPECT_EQ(clip->atom_coords[1][0], 0.0);  // the new valence at C0's place
}

// The pasted atoms keep their coordinates and go behind the existing ones, with the indexes in
// their bonds raised by the old atom count. Stored bond picks are reset by a paste, which is why
// two are set beforehand.
TEST(BuilderClipboard, PasteCoversTheCopiedAtomsAndSelectsOnlyTheNewOnes) {
  auto m = testfix::ethane();
  BuildState s;
  s.rotation_bond = 2;
  s.torsion_bonds[0] = 1;
  std::unique_ptr<Clipboard> clip;
  std::ostringstream out, err;
  // With a null clipboard the paste reports false and adds nothing.
  EXPECT_FALSE(paste_clipboard(*m, s, clip.get(), err));  // nothing to paste
  EXPECT_EQ(m->n_atoms, 8);
  select_only(*m, {0, 2, 3, 4});  // a methyl, cut from C1
  ASSERT_TRUE(copy_selection(*m, s, clip, out, err));
  ASSERT_EQ(clip->n_atoms, 5);
  // The second round shows that a paste does not use up the clipboard and that the selection moves
  // on to the latest copy.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(paste_clipboard(*m, s, clip.get(), err));
    // Each paste adds four atoms and one valence, and four bonds: k is 8 and then 13, the bond
    // count 11 and then 15.
    const int k = 8 + 5 * (round - 1);
    ASSERT_EQ(m->n_atoms, k + 5);
    ASSERT_EQ(m->n_bonds, 7 + 4 * round);
    const int src[4] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(m->atom_coords[k + i][c], m->atom_coords[src[i]][c]);
    EXPECT_EQ(m->atom_types[std::size_t(k + 4)], 111);
    for (int i = 0; i < m->n_atoms; ++i) EXPECT_EQ(m->build->sel_full[std::size_t(i)], i >= k);
    // The new bonds are the last four; the first of them, 0-1 in the clipboard, becomes k to k+1.
    const int b = m->n_bonds - 4;
    EXPECT_EQ((std::array{m->bonds[b][0], m->bonds[b][1], m->bonds[b][2]}),
              (std::array{k, k + 1, 0}));
  }
  EXPECT_EQ(s.rotation_bond, -1);
  EXPECT_EQ(s.torsion_bonds[0], -1);
  EXPECT_EQ(s.modified, 1);
}

TEST(BuilderClipboard, CutLeavesFreeValencesAndUndoRestoresTheModel) {
  auto m = testfix::ethane();
  BuildState s;
  UndoHistory h;
  std::ostringstream out, err;
  // The state before the cut must be saved first, because the undo goes back to it. The save after
  // the cut carries code 109, from which the tip gets its Cut.
  ASSERT_TRUE(save_to_undo(h, *m, s, 0, err));
  const Snapshot before = snap(*m);
  select_only(*m, {1, 5, 6, 7});  // the second methyl
  std::unique_ptr<Clipboard> clip;
  ASSERT_TRUE(cut_selection(*m, s, clip, out, err)) << err.str();
  ASSERT_TRUE(save_to_undo(h, *m, s, 109, err));
  EXPECT_EQ(h.controls.undo_tip, "Undo Cut");
  // C0 and its three H stay; a free valence on C0 points where C1 was.
  ASSERT_EQ(m->n_atoms, 5);
  ASSERT_EQ(m->n_bonds, 4);
  // The valence is searched by its type, so the test does not rely on where the cut leaves it
  // among the atoms.
  int valence = -1;
  for (int i = 0; i < m->n_atoms; ++i)
    if (m->atom_types[std::size_t(i)] == 111) valence = i;
  ASSERT_GE(valence, 0);
  const double origin[3] = {0, 0, 0};
  EXPECT_NEAR(dist(m->atom_coords[valence], origin), kCut, 1e-12);
  EXPECT_NEAR(m->atom_coords[valence][0], kCut, 1e-12);
  for (int i = 0; i < m->n_atoms; ++i) EXPECT_EQ(m->build->sel_full[std::size_t(i)], 0);
  EXPECT_EQ(s.modified, 1);
  // The clipboard: the methyl and a valence towards C0.
  ASSERT_EQ(clip->n_atoms, 5);
  EXPECT_EQ(clip->n_bonds, 4);
  EXPECT_EQ(clip->atom_types[4], 111);
  // In the clipboard the valence belongs to C1 at x = 2.9 and points back to C0, so it sits at 2.9
  // - 1.592 = 1.308.
  EXPECT_NEAR(clip->atom_coords[4][0], 2.9 - kCut, 1e-12);

  ASSERT_TRUE(restore_from_undo(h, *m, s));
  expect_same(snap(*m), before);
  destroy_history(h);
}

TEST(BuilderClipboard, UnrestrictedCutDeletesSelectedBondsAndBareFreeValences) {
  // H0-C1-C2 with a free valence OO3 on C2; the bond C1-C2 and the valence
  // are selected. Unrestricted: the bond goes, the valence goes without a
  // new one on C2.
  auto m = make_bmodel({{"H", -2, 0, 0}, {"C", 0, 0, 0}, {"C", 2.9, 0, 0}, {"OO", 4.5, 0, 0}},
                       {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}});
  BuildState s;
  s.unrestricted = 1;
  select_only(*m, {3});
  // Bond 1 is C1-C2. With it and the valence's own bond gone, one of the three bonds is left,
  // H0-C1.
  m->build->bond_sel_full[1] = 1;
  std::unique_ptr<Clipboard> clip;
  std::ostringstream out, err;
  ASSERT_TRUE(cut_selection(*m, s, clip, out, err));
  ASSERT_EQ(m->n_atoms, 3);
  ASSERT_EQ(m->n_bonds, 1);
  EXPECT_EQ((std::array{m->bonds[0][0], m->bonds[0][1]}), (std::array{0, 1}));
  // One bond is left, so slot 1 is now behind the end; a flag kept there would select the next
  // bond added.
  EXPECT_EQ(m->build->bond_sel_full[1], 0);
  EXPECT_EQ(clip->n_atoms, 2);  // the valence and one towards C2
}

// The copies in both directions report false on a null source and say so on out. Bond order -2
// stands for undefined.
TEST(BuilderClipboard, SegmentAndClipboardCopiesAndUndefinedBonds) {
  auto seg = test::make_model({{5, 0, 0, 0}, {7, 2.5, 0, 0}, {0, -1, 1, 0}},
                              {{0, 1, -2}, {0, 2, 0}});
  std::unique_ptr<Clipboard> clip;
  std::ostringstream out, err;
  EXPECT_FALSE(segment_to_clipboard(clip, nullptr, out, err));
  EXPECT_FALSE(clipboard_to_segment(seg.get(), nullptr, out, err));
  EXPECT_EQ(out.str(), "fmodel not created.\nclipboard empty\n");
  ASSERT_TRUE(segment_to_clipboard(clip, seg.get(), out, err));
  // The clipboard has its own copy of the -2, so both models have to be converted. The result is
  // 1, although the bond is changed in two places.
  EXPECT_EQ(undefined_bonds_to_single(*seg, clip.get()), 1);
  EXPECT_EQ(seg->bonds[0][2], 0);
  EXPECT_EQ(clip->bonds[0][2], 0);  // a later paste brings no -2 back
  auto other = test::make_model({});
  other->box_min[0] = -7;
  other->props->sel_fragment = 1;
  ASSERT_TRUE(clipboard_to_segment(other.get(), clip.get(), out, err));
  EXPECT_EQ(other->n_atoms, 3);
  EXPECT_EQ(other->n_bonds, 2);
  EXPECT_EQ(other->atom_types[1], 7);
  EXPECT_EQ(other->atom_coords[1][0], 2.5);
  EXPECT_EQ(other->box_min[0], -7);  // box and attachment atom stay
  EXPECT_EQ(other->props->sel_fragment, 1);
}

// A model of n unbonded atoms.
std::unique_ptr<BModel> atoms(int n) {
  // The arrays must grow before the loop writes to them, and the atom count is set last, once the
  // atoms are filled in.
  auto m = make_bmodel({}, {});
  std::ostringstream err;
  EXPECT_TRUE(grow_bmodel_to(*m, n, 0, err));
  for (int i = 0; i < n; ++i) {
    m->atom_types[std::size_t(i)] = 0;
    m->atom_coords[i][0] = i;
  }
  m->n_atoms = n;
  return m;
}

// The total decides: 32757 + 10 = 32767 is refused and 32756 + 10 = 32766 is accepted. A refused
// insert adds no atoms and leaves the selection as it was.
TEST(BuilderClipboard, InsertAppendsTheSegmentUpToTheAtomLimit) {
  std::initializer_list<test::AtomSpec> ten = {
      {5, 0, 0, 0}, {0, 1, 0, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}, {0, 4, 0, 0},
      {0, 5, 0, 0}, {0, 6, 0, 0}, {0, 7, 0, 0}, {0, 8, 0, 0}, {0, 9, 0, 0}};
  auto seg = test::make_model(ten, {{0, 1, 0}, {0, 2, 1}});
  const double offset[3] = {1, 2, 3};
  struct Case {
    int existing;
    InsertResult result;
  };
  for (const Case c : {Case{32757, InsertResult::too_many_atoms},
                       Case{32756, InsertResult::inserted}, Case{0, InsertResult::inserted}}) {
    SCOPED_TRACE(c.existing);
    auto m = atoms(c.existing);
    BuildState s;
    // An old selection, to tell the outcomes apart: a refusal keeps it, while an insert clears it
    // and selects the new atoms. With no existing atoms, atom 0 is itself new and so ends up
    // selected.
    m->build->sel_full[0] = 1;
    std::ostringstream out, err;
    EXPECT_EQ(insert_model(*m, s, seg.get(), offset, out, err), c.result);
    if (c.result != InsertResult::inserted) {
      EXPECT_EQ(m->n_atoms, c.existing);
      EXPECT_EQ(m->build->sel_full[0], 1);
      continue;
    }
    const int k = c.existing;
    ASSERT_EQ(m->n_atoms, k + 10);
    ASSERT_EQ(m->n_bonds, 2);
    EXPECT_EQ((std::array{m->bonds[1][0], m->bonds[1][1], m->bonds[1][2]}),
              (std::array{k, k + 2, 1}));
    EXPECT_EQ(m->atom_types[std::size_t(k)], 5);
    // The offset is added to each coordinate: the last segment atom goes from (9, 0, 0) to (10, 2,
    // 3).
    EXPECT_EQ((std::array{m->atom_coords[k + 9][0], m->atom_coords[k + 9][1],
                          m->atom_coords[k + 9][2]}),
              (std::array{10.0, 2.0, 3.0}));
    // ASSERT stops at the first wrong flag; EXPECT could print a message for each of up to 32766
    // atoms.
    for (int i = 0; i < m->n_atoms; ++i) ASSERT_EQ(m->build->sel_full[std::size_t(i)], i >= k);
  }
  auto m = atoms(1);
  BuildState s;
  std::ostringstream out, err;
  // A null segment has a result of its own, distinct from the refusal at the atom limit.
  EXPECT_EQ(insert_model(*m, s, nullptr, offset, out, err), InsertResult::nothing);
}

}  // namespace
}  // namespace orvane
