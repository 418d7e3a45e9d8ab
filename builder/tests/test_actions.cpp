// The action chosen for a pointer event, the flick rule and the names.
#include <gtest/gtest.h>

#include "bmodel_fix.h"
#include "builder/core/actions.h"

namespace orvane {
namespace {

using testfix::make_bmodel;

// Atoms: 0-1 bonded (both terminal), 2 in the middle of 2-3 and 2-4.
// Picks: -1 nothing, 0 terminal, 2 an inner atom, n_atoms + 0 the bond 0-1.
std::unique_ptr<BModel> model() {
  // A bond is given as two atom indexes and an order, 0 for single. Its place in the list is its
  // number: 0-1 is bond 0, 2-3 is bond 1 and 2-4 is bond 2. The preset states further down name
  // bonds by these numbers.
  return make_bmodel({{"C", 0, 0, 0}, {"C", 2.9, 0, 0}, {"O", 9, 0, 0}, {"H", 10, 1, 0},
                      {"H", 10, -1, 0}},
                     {{0, 1, 0}, {2, 3, 0}, {2, 4, 0}});
}
// A pick at or above the atom count means a bond, and the pick minus the count is its number: with
// five atoms, 5 is bond 0. An atom added to model() would turn this pick into that atom and change
// what the bond rows test.
constexpr int kBond = 5;

enum Ev { L, M, R, NONE, DBL };
// Turns the table's shorthand into an event. The position and the held buttons keep their
// defaults, so NONE is a motion without a drag.
PointerEvent event(Ev e, bool shift = false, bool control = false) {
  PointerEvent ev;
  ev.shift = shift;
  ev.control = control;
  switch (e) {
    case L: ev.kind = PointerKind::press; ev.button = 1; break;
    case M: ev.kind = PointerKind::press; ev.button = 2; break;
    case R: ev.kind = PointerKind::press; ev.button = 3; break;
    // The hover must not pass for a flick: that would give 54 where the hover rows of tools 0 and
    // 1 expect 32, 1 or -1.
    case NONE: ev.kind = PointerKind::motion; ev.sec = 5; ev.usec = 500000; break;
    // event_button gives 0 for a double press even with this field set, so the kind is what marks
    // the event as a double click.
    case DBL: ev.kind = PointerKind::double_press; ev.button = 1; break;
  }
  return ev;
}

// One row: the tool, the event with its modifiers, the pick, a preset for the state and the
// expected action code, where -1 means that the event starts nothing.
struct Case {
  const char* what;
  int tool;
  Ev ev;
  bool shift, control;
  int picked;
  void (*prepare)(BuildState&);
  int want;
};
// Rows without a preset still need a function here, because the loop calls prepare without a null
// check.
void none(BuildState&) {}
// The anchor matters for a right press on a terminal atom: on atom 0 it gives 32 when atom 0 is
// itself the anchor, but 31 when the anchor is atom 2. A hover gives 32 even with another atom as
// anchor.
void anchor0(BuildState& s) { s.anchor_atom = 0; }
void anchor2(BuildState& s) { s.anchor_atom = 2; }
void move_to(BuildState& s) { s.move_to = 1; }
void segment(BuildState& s) { s.select_segment = 1; }
// The state holds bond numbers, not picks, and -1 stands for none, so bond 0 counts as chosen. A
// left press in tool 7 then gives 7, the drag, instead of 43, the first pick.
void length_set(BuildState& s) { s.length_bond = 0; }
void angle_first(BuildState& s) { s.angle_bonds[0] = 1; }
// The filled entries tell how far the picking has come: a left press gives 45 with none, 46 with
// the first and 8 with both. Once both are set a hover gives -1, as there is nothing left to pick.
void angle_both(BuildState& s) { s.angle_bonds[0] = 1; s.angle_bonds[1] = 2; }
void tors_two(BuildState& s) { s.torsion_bonds[0] = 0; s.torsion_bonds[1] = 1; }
// The third bond completes the torsion: the same left press gives 49 with two bonds set and 9 with
// three.
void tors_all(BuildState& s) { tors_two(s); s.torsion_bonds[2] = 2; }
void rot_set(BuildState& s) { s.rotation_bond = 1; }
void chiral_first(BuildState& s) { s.chiral_bonds[0] = 1; }
void chiral_both(BuildState& s) { s.chiral_bonds[0] = 1; s.chiral_bonds[1] = 2; }
void fuse_first(BuildState& s) { s.fuse_records[0][0] = 1; }
void fuse_both(BuildState& s) { s.fuse_records[0][0] = 1; s.fuse_records[1][0] = 2; }
// Two fuse records alone still give 13 on a left press; the rotation bond on top of them changes
// it to 42.
void fuse_rot(BuildState& s) { fuse_both(s); s.rotation_bond = 2; }
// Used by tools 15 and 19 alike: with an orient atom set, a left press gives the drag 15 in both,
// while a double press drops the atom and gives the tool's own pick again, 38 or 39.
void orient(BuildState& s) { s.orient_atom = 2; }

// Checks the choice of action as a table, since it depends on tool, button, modifiers, pick and
// earlier picks together. A new rule needs a row for the press and, where the hover differs, one
// for NONE.
TEST(BuilderActions, CurrentActionTable) {
  const Case cases[] = {
      {"default left", 0, L, false, false, -1, none, 30},
      {"default Shift left", 0, L, true, false, -1, none, 33},
      {"default Shift+Control left", 0, L, true, true, 0, none, 2},
      {"default Control left, empty space (constraint pick)", 0, L, false, true, -1, none, 27},
      {"default Control left, atom (constraint pick)", 0, L, false, true, 2, none, 27},
      {"zoom tool Control left is no constraint pick", 1, L, false, true, 2, none, 1},
      {"default middle", 0, M, false, false, -1, none, 22},
      {"default Control middle", 0, M, false, true, 0, none, 4},
      {"default Shift middle", 0, M, true, false, -1, none, 5},
      {"default both middle", 0, M, true, true, -1, none, -1},
      {"default right empty", 0, R, false, false, -1, none, 3},
      {"default right empty with anchor", 0, R, false, false, -1, anchor2, 29},
      {"default right bond", 0, R, false, false, kBond, none, 29},
      {"default right inner atom", 0, R, false, false, 2, none, 29},
      {"default right terminal, anchor elsewhere", 0, R, false, false, 0, anchor2, 31},
      {"default right terminal, it is the anchor", 0, R, false, false, 0, anchor0, 32},
      {"default right terminal, no anchor", 0, R, false, false, 1, none, 32},
      {"default hover terminal", 0, NONE, false, false, 0, none, 32},
      {"default hover terminal, other anchor", 0, NONE, false, false, 1, anchor0, 32},
      {"default hover inner atom", 0, NONE, false, false, 2, none, -1},
      {"default hover empty", 0, NONE, false, false, -1, none, -1},
      {"zoom box left", 1, L, false, false, -1, none, 1},
      {"zoom box middle", 1, M, false, false, -1, none, 22},
      {"zoom box right", 1, R, false, false, -1, none, -1},
      {"zoom box double", 1, DBL, false, false, -1, none, 23},
      {"zoom box hover", 1, NONE, false, false, -1, none, 1},
      {"insert tool left empty", 3, L, false, false, -1, none, 3},
      {"insert tool hover bond", 3, NONE, false, false, kBond, none, 29},
      {"insert tool middle", 3, M, false, false, -1, none, -1},
      {"move", 4, L, false, false, 0, none, 4},
      {"move to", 4, NONE, false, false, 0, move_to, 25},
      {"select box", 5, L, false, false, -1, none, 5},
      {"select segment", 5, L, false, false, -1, segment, 24},
      {"hide", 6, L, false, false, -1, none, 6},
      {"hide double", 6, DBL, false, false, -1, none, 26},
      {"length first pick", 7, L, false, false, kBond, none, 43},
      {"length drag", 7, L, false, false, kBond, length_set, 7},
      {"length hover set", 7, NONE, false, false, kBond, length_set, -1},
      {"length Shift double", 7, DBL, true, false, kBond, length_set, 44},
      {"angle first", 8, L, false, false, kBond, none, 45},
      {"angle second", 8, L, false, false, kBond, angle_first, 46},
      {"angle hover second", 8, NONE, false, false, kBond, angle_first, 46},
      {"angle drag", 8, L, false, false, kBond, angle_both, 8},
      {"angle hover both", 8, NONE, false, false, kBond, angle_both, -1},
      {"torsion first", 9, L, false, false, kBond, none, 47},
      {"torsion third", 9, L, false, false, kBond, tors_two, 49},
      {"torsion drag", 9, L, false, false, kBond, tors_all, 9},
      {"torsion hover all", 9, NONE, false, false, kBond, tors_all, -1},
      {"rotate pick", 10, L, false, false, kBond, none, 51},
      {"rotate drag", 10, L, false, false, kBond, rot_set, 10},
      {"rotate Shift double", 10, DBL, true, false, kBond, rot_set, 50},
      {"chirality first", 12, L, false, false, kBond, none, 52},
      {"chirality second", 12, L, false, false, kBond, chiral_first, 53},
      {"chirality both", 12, L, false, false, kBond, chiral_both, 12},
      {"chirality hover both", 12, NONE, false, false, kBond, chiral_both, -1},
      {"fuse first", 13, L, false, false, kBond, none, 40},
      {"fuse second", 13, L, false, false, kBond, fuse_first, 13},
      {"fuse hover second", 13, NONE, false, false, kBond, fuse_first, 13},
      {"fuse rotate", 13, L, false, false, kBond, fuse_rot, 42},
      {"fuse both, no rotation bond", 13, L, false, false, kBond, fuse_both, 13},
      {"fuse hover rotate", 13, NONE, false, false, kBond, fuse_rot, -1},
      {"reorient origin", 15, L, false, false, 2, none, 38},
      {"reorient drag", 15, L, false, false, 2, orient, 15},
      {"reorient hover", 15, NONE, false, false, 2, orient, -1},
      {"reorient double resets", 15, DBL, false, false, 2, orient, 38},
      {"replace off atom", 18, L, false, false, -1, none, 29},
      {"replace bond", 18, NONE, false, false, kBond, none, 29},
      {"replace atom", 18, L, false, false, 2, none, 18},
      {"add valence pick", 19, L, false, false, 2, none, 39},
      {"add valence drag", 19, L, false, false, 2, orient, 15},
      {"add valence double resets", 19, DBL, false, false, 2, orient, 39},
      {"info", 2, L, false, false, 0, none, 2},
      {"break", 11, L, false, false, kBond, none, 11},
      {"break hover", 11, NONE, false, false, kBond, none, -1},
      {"centre", 14, L, false, false, 0, none, 14},
      {"plane", 16, L, false, false, 0, none, 16},
      {"snap", 17, L, false, false, 0, none, 17},
      {"delete valence", 20, L, false, false, 0, none, 20},
      {"bond order", 21, L, false, false, kBond, none, 21},
      {"bond order right", 21, R, false, false, kBond, none, -1},
  };
  // Model and state are made anew for each row, because current_action may change both: a double
  // press clears picks and selection, which would leak into the rows after it.
  for (const Case& c : cases) {
    auto m = model();
    BuildState s;
    s.build_mode = c.tool;
    // The preset has to be in place before the call, as the picks already made decide between
    // picking and dragging.
    c.prepare(s);
    EXPECT_EQ(current_action(event(c.ev, c.shift, c.control), *m, s, c.picked), c.want) << c.what;
  }
}

// current_action does more than return a code: a double press without Shift also clears the
// selection and the stored picks. The codes themselves are checked in the table, so the result is
// ignored here.
TEST(BuilderActions, DoubleClickSideEffects) {
  auto m = model();
  BuildState s;
  s.build_mode = 15;
  s.orient_atom = 2;
  // A pick that belongs to another tool than the current one, to show that the reset reaches
  // beyond tool 15.
  s.length_bond = 1;
  // Atom 3 is selected while the double press falls on atom 2, so the flag must go although its
  // atom was not hit.
  m->build->sel_full[3] = 1;
  current_action(event(DBL), *m, s, 2);
  EXPECT_EQ(s.orient_atom, -1);
  EXPECT_EQ(m->build->sel_full[3], 0);
  EXPECT_EQ(s.length_bond, -1);
  // With Shift the selection stays.
  m->build->sel_full[3] = 1;
  s.build_mode = 7;
  current_action(event(DBL, true), *m, s, kBond);
  EXPECT_EQ(m->build->sel_full[3], 1);
}

// A flick is a motion with no button held and no modifier, less than 100000 us after the release
// and more than 200 pixels from it, while the model is not yet spinning. The rows sit on both
// sides of each limit.
TEST(BuilderActions, FlickRule) {
  auto m = model();
  struct Case {
    const char* what;
    long sec, usec;
    int x, y;
    bool shift, control, spinning;
    bool spins;
  } cases[] = {
      {"fast and far", 5, 150000, 300, 0, false, false, false, true},
      {"exactly 99999 us", 5, 199999, 300, 0, false, false, false, true},
      {"100000 us", 5, 200000, 300, 0, false, false, false, false},
      {"next second", 6, 100010, 300, 0, false, false, false, false},
      {"exactly 200 pixels", 5, 150000, 200, 0, false, false, false, false},
      {"201 pixels", 5, 150000, 0, 201, false, false, false, true},
      {"diagonal 142,142", 5, 150000, 142, 142, false, false, false, true},
      {"with Shift", 5, 150000, 300, 0, true, false, false, false},
      {"with Control", 5, 150000, 300, 0, false, true, false, false},
      {"already spinning", 5, 150000, 300, 0, false, false, true, false},
  };
  for (const Case& c : cases) {
    BuildState s;
    // The release is at 5.1 s and (0, 0). At 5.199999 s 99999 us have passed, which still spins.
    // The row at 6.100010 s differs by 10 in the microseconds alone, so the seconds must be
    // counted too. For 142,142 the distance is about 200.8, past the limit although neither axis
    // is.
    s.release_sec = 5;
    s.release_usec = 100000;
    s.release_pix[0] = s.release_pix[1] = 0;
    s.spinning = c.spinning ? 1 : 0;
    PointerEvent ev;
    ev.kind = PointerKind::motion;
    ev.sec = c.sec;
    ev.usec = c.usec;
    ev.x = c.x;
    ev.y = c.y;
    ev.shift = c.shift;
    ev.control = c.control;
    EXPECT_EQ(is_flick(ev, s), c.spins) << c.what;
    // Pick 2 is the inner atom, over which a plain hover gives -1, so 54 can come from the flick
    // alone.
    EXPECT_EQ(current_action(ev, *m, s, 2), c.spins ? 54 : -1) << c.what;
    ev.held1 = true;  // a drag is never a flick
    EXPECT_FALSE(is_flick(ev, s)) << c.what;
  }
}

TEST(BuilderActions, Names) {
  const std::pair<int, const char*> named[] = {
      {3, "Insert"}, {4, "Move"}, {7, "Bond Length"}, {9, "Bond Torsion"},
      {10, "Bond Rotate"}, {11, "Bond Break"}, {13, "Fuse Bonds"}, {14, "Center on Atom"},
      {15, "Reorient"}, {18, "Replace"}, {19, "Add Valence"}, {20, "Delete Valence"},
      {21, "Bond Order"}, {25, "Move to Coordinates"}, {31, "Connect"}, {32, "Attach"},
      {53, "Change Chirality"}, {100, "Hydrogen Fill"}, {101, "Optimize"}, {103, "Center All"},
      {109, "Cut"}, {110, "Paste"}, {127, "Superimose"}, {202, "Symmetry"},
      {203, "Constrained Optimization"}};
  for (const auto& [code, name] : named) EXPECT_EQ(action_name(code), name) << code;
  // Many codes that current_action returns, such as 1, 22 or 54, have no name of their own. The
  // lookup must also take -1, the code for no action, and numbers past the last name.
  for (int code : {0, 1, 2, 5, 6, 8, 12, 16, 17, 22, 23, 24, 26, 27, 29, 30, 33, 38, 39, 40, 42,
                   43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 54, 102, -1, 1000})
    EXPECT_EQ(action_name(code), "Undefined") << code;
}

// The button comes from the held flags for a motion, the lowest held one winning, and from the
// button field for a release.
TEST(BuilderActions, ButtonOfAnEvent) {
  PointerEvent ev;
  ev.kind = PointerKind::motion;
  ev.held2 = ev.held3 = true;
  EXPECT_EQ(event_button(ev), 2);
  ev.held1 = true;
  EXPECT_EQ(event_button(ev), 1);
  ev.kind = PointerKind::release;
  // held1 is still set from the step before, so the 3 shows that a release does not look at the
  // held flags.
  ev.button = 3;
  EXPECT_EQ(event_button(ev), 3);
  ev.kind = PointerKind::double_press;
  EXPECT_EQ(event_button(ev), 0);
}

}  // namespace
}  // namespace orvane
