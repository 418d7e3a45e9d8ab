// The undo history: snapshots, the cursor, the redo branch and the state
// of the Undo and Redo controls.
#include <gtest/gtest.h>

#include <sstream>

#include "bmodel_fix.h"
#include "builder/core/history.h"
#include "viewer/core/memgate.h"

namespace orvane {
namespace {

using testfix::make_bmodel;

// Appends an atom bonded to atom 0 (an "Insert").
void insert_atom(BModel& m, double x) {
  // The old count is the new atom's row. Room in the tables is not checked here, so a caller
  // adding many atoms must grow them first, as the 150-atom loop below does.
  const int i = m.n_atoms++;
  m.atom_types[std::size_t(i)] = 0;
  m.atom_sybyl_types[std::size_t(i)] = 5;
  m.atom_uff_types[std::size_t(i)] = 1;
  m.atom_coords[i][0] = x;
  m.atom_coords[i][1] = m.atom_coords[i][2] = 0.0;
  // Starting from one atom and no bonds, bond k ends at atom k + 1; the later check that bond 149
  // ends at atom 150 rests on this.
  const int k = m.n_bonds++;
  m.bonds[k][0] = 0;
  m.bonds[k][1] = i;
  m.bonds[k][2] = 0;
}

// The counts alone can't tell a move from no move: {2, 1, 2.0} and {2, 1, 5.0} differ only in the
// last atom's x.
struct Shape {
  int atoms, bonds;
  double last_x;
};
// Needs at least one atom, since the last row is read at n_atoms - 1.
Shape shape(const BModel& m) { return {m.n_atoms, m.n_bonds, m.atom_coords[m.n_atoms - 1][0]}; }

TEST(BuilderHistory, UndoAndRedoSequences) {
  auto m = make_bmodel({{"C", 0, 0, 0}}, {});
  BuildState s;
  UndoHistory h;
  std::ostringstream err;
  // A snapshot holds the state after its operation, so the untouched model has to be saved first
  // as the state to go back to. With it alone, neither control is on.
  ASSERT_TRUE(save_to_undo(h, *m, s, 0, err));
  EXPECT_FALSE(h.controls.undo_sensitive);
  EXPECT_FALSE(h.controls.redo_sensitive);
  insert_atom(*m, 2.0);
  ASSERT_TRUE(save_to_undo(h, *m, s, 3, err));
  m->atom_coords[1][0] = 5.0;
  ASSERT_TRUE(save_to_undo(h, *m, s, 4, err));
  insert_atom(*m, 7.0);
  ASSERT_TRUE(save_to_undo(h, *m, s, 103, err));
  EXPECT_TRUE(h.controls.undo_sensitive);
  EXPECT_EQ(h.controls.undo_tip, "Undo Center All");

  // One row per step: the operation, whether it did something, then the
  // model and the controls after it.
  struct Step {
    char op;  // u undo, r redo
    bool did;
    Shape want;
    bool undo_on, redo_on;
    // The undo tip names the operation of the snapshot the cursor stands on, the redo tip that of
    // the one after it. At the newest snapshot the redo tip keeps its previous text, so only
    // redo_on tells whether a redo is possible.
    const char* undo_tip;
    const char* redo_tip;
  } steps[] = {
      {'u', true, {2, 1, 5.0}, true, true, "Undo Move", "Redo Center All"},
      {'u', true, {2, 1, 2.0}, true, true, "Undo Insert", "Redo Move"},
      {'u', true, {1, 0, 0.0}, false, true, "Undo Undefined", "Redo Insert"},
      {'u', false, {1, 0, 0.0}, false, true, "Undo Undefined", "Redo Insert"},
      {'r', true, {2, 1, 2.0}, true, true, "Undo Insert", "Redo Move"},
      {'r', true, {2, 1, 5.0}, true, true, "Undo Move", "Redo Center All"},
      {'r', true, {3, 2, 7.0}, true, false, "Undo Center All", "Redo Center All"},
      {'r', false, {3, 2, 7.0}, true, false, "Undo Center All", "Redo Center All"},
  };
  // The rows form one walk, three steps back and three forward with a refused step at each end;
  // each starts where the row before left the model, so their order matters.
  for (const Step& st : steps) {
    // Cleared before each step, so that a 1 afterwards comes from this step and a refused one is
    // seen to leave it at 0.
    s.modified = 0;
    const bool did = st.op == 'u' ? restore_from_undo(h, *m, s) : redo(h, *m, s);
    const Shape got = shape(*m);
    SCOPED_TRACE(std::string(1, st.op) + " to " + std::to_string(st.want.atoms));
    EXPECT_EQ(did, st.did);
    EXPECT_EQ(got.atoms, st.want.atoms);
    EXPECT_EQ(got.bonds, st.want.bonds);
    EXPECT_EQ(got.last_x, st.want.last_x);
    EXPECT_EQ(h.controls.undo_sensitive, st.undo_on);
    EXPECT_EQ(h.controls.redo_sensitive, st.redo_on);
    EXPECT_EQ(h.controls.undo_tip, st.undo_tip);
    EXPECT_EQ(h.controls.redo_tip, st.redo_tip);
    EXPECT_EQ(s.modified, st.did ? 1 : 0);
  }
  destroy_history(h);
  EXPECT_EQ(h.cur, nullptr);
}

TEST(BuilderHistory, ANewEditCutsTheRedoBranchAndRestoresIntoTheRows) {
  auto m = make_bmodel({{"C", 0, 0, 0}}, {});
  m->build->sel_full[0] = 1;
  BuildState s;
  UndoHistory h;
  std::ostringstream err;
  save_to_undo(h, *m, s, 0, err);
  for (int i = 0; i < 150; ++i) {  // past the first 100 atoms: the tables grow
    ASSERT_TRUE(grow_bmodel_to(*m, m->n_atoms + 1, m->n_bonds + 1, err));
    insert_atom(*m, 1.0 + i);
  }
  // Both rows lie past the first 100 and get values insert_atom never writes, so the redo below
  // must bring back the edited contents of the grown tables.
  m->atom_uff_types[149] = 9;
  m->bonds[148][2] = 2;
  save_to_undo(h, *m, s, 3, err);
  const int capacity = m->atom_capacity;
  ASSERT_TRUE(restore_from_undo(h, *m, s));
  EXPECT_EQ(m->n_atoms, 1);
  EXPECT_EQ(m->n_bonds, 0);
  EXPECT_EQ(m->atom_capacity, capacity);  // rows stay
  EXPECT_EQ(m->build->sel_full[0], 1);    // the selection is no part of a snapshot
  ASSERT_TRUE(redo(h, *m, s));
  EXPECT_EQ(m->n_atoms, 151);
  EXPECT_EQ(m->atom_uff_types[149], 9);
  EXPECT_EQ(m->atom_sybyl_types[150], 5);
  EXPECT_EQ(m->bonds[148][2], 2);
  EXPECT_EQ(m->bonds[149][1], 150);

  // Back to the one-atom snapshot, which leaves the 151-atom one ahead of the cursor as the branch
  // for the next save to cut.
  ASSERT_TRUE(restore_from_undo(h, *m, s));
  m->atom_coords[0][1] = 3.0;
  ASSERT_TRUE(save_to_undo(h, *m, s, 17, err));  // a snap: no name
  EXPECT_EQ(h.controls.undo_tip, "Undo Undefined");
  EXPECT_FALSE(h.controls.redo_sensitive);
  EXPECT_EQ(h.cur->next, nullptr);
  EXPECT_EQ(h.last, h.cur);
  EXPECT_FALSE(redo(h, *m, s));
  EXPECT_EQ(m->n_atoms, 1);
  ASSERT_TRUE(save_to_undo(h, *m, s, 8, err));
  EXPECT_EQ(h.controls.undo_tip, "Undo Undefined");
  ASSERT_TRUE(restore_from_undo(h, *m, s));
  EXPECT_EQ(h.controls.redo_tip, "Redo Undefined");
  destroy_history(h);
}

TEST(BuilderHistory, AFailedSnapshotChangesNothing) {
  auto m = make_bmodel({{"C", 0, 0, 0}}, {});
  BuildState s;
  UndoHistory h;
  std::ostringstream err;
  save_to_undo(h, *m, s, 0, err);
  s.modified = 0;
  {
    // The callback refuses whatever size it is asked for, which makes the save fail; the inner
    // braces end the refusal before the checks.
    GateScope refuse([](std::size_t, void*) { return false; }, nullptr);
    EXPECT_FALSE(save_to_undo(h, *m, s, 3, err));
  }
  EXPECT_FALSE(err.str().empty());
  EXPECT_EQ(s.modified, 0);
  EXPECT_FALSE(h.controls.undo_sensitive);
  // The cursor is still on the first snapshot, with no partly made one linked behind it.
  EXPECT_EQ(h.cur, h.first.get());
  EXPECT_EQ(h.cur->next, nullptr);
  destroy_history(h);
}

}  // namespace
}  // namespace orvane
