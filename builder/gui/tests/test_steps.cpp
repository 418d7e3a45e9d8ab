// The drawing area's pointer steps: the click rule, the drag amounts, the
// zoom limits and the information pick as tables;
// then gestures delivered to the window's drawing area (selection, boxes,
// moving an atom, turning about a bond, zooming, the view turns) and one
// drag through the X server; the drawing plane's picks, toggle and shift
// window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gdk/gdkx.h>

#include "builder/core/plane.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/plane.h"
#include "builder/gui/steps.h"
#include "builder/gui/tests/guifix.h"
#include "builder/gui/tests/bwinfix.h"
#include "builder/tests/bmodel_fix.h"
#include "viewer/core/launch.h"
#include "viewer/gui/image.h"
#include "viewer/gui/scriptrun.h"

namespace orvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(StepRules, ClickIsWithinThreePixelsEachAxisTruncated) {
  struct Case {
    double px, py, rx, ry;
    bool click;
  };
  for (const Case& c : {Case{0, 0, 0, 0, true}, Case{0, 0, 3, -3, true}, Case{0, 0, 4, 0, false},
                        Case{0, 0, 0, -4, false}, Case{10.2, 10.2, 13.9, 6.5, true},
                        Case{0.5, 0, 4.4, 0, true}, Case{0, 0, -4.0, 3.9, false},
                        Case{100, 100, 96.1, 103.95, true}})
    EXPECT_EQ(is_click(c.px, c.py, c.rx, c.ry), c.click) << c.px << " " << c.rx << " " << c.ry;
}

TEST(StepRules, DragAnglesAndZoomLimits) {
  // 400 degrees per area height; with Shift one degree per height
  EXPECT_NEAR(drag_angle(50, 500, false), 40.0 * kPi / 180.0, 1e-12);
  // The sign follows the drag: -25 of 500 pixels is -0.05 heights, which at 400 degrees per height
  // gives -20 degrees.
  EXPECT_NEAR(drag_angle(-25, 500, false), -20.0 * kPi / 180.0, 1e-12);
  // The same 50 of 500 pixels with the last argument true give 0.1 of a height, so 0.1 degree
  // instead of 40.
  EXPECT_NEAR(drag_angle(50, 500, true), 0.1 * kPi / 180.0, 1e-12);
  struct Case {
    float zoom;
    double dy;
    int h;
    float want;
  };
  // The change is 40 zoom units per area height: 25 + 40 * 50 / 500 = 29. The result is then held
  // to 5..400, so 25 + 400 = 425 becomes 400 and 6 - 1.6 = 4.4 becomes 5. The cases that start on
  // a limit must stay there.
  for (const Case& c : {Case{25, 50, 500, 29}, Case{25, -50, 500, 21}, Case{25, 5000, 500, 400},
                        Case{25, -5000, 500, 5}, Case{400, 1, 500, 400}, Case{5, -1, 500, 5},
                        Case{6, -20, 500, 5}})
    EXPECT_FLOAT_EQ(zoom_after_drag(c.zoom, c.dy, c.h), c.want) << c.zoom << " " << c.dy;
}

// One number carries either kind of pick: below n_atoms it is an atom, from n_atoms on it is bond
// number picked - n_atoms, and -1 clears both lists. Picking one kind empties the other kind's
// list.
TEST(StepRules, InformationPickShiftsAtomsAndBonds) {
  // chain 0-1-2-3 with a branch 1-4: bonds 0 (0-1), 1 (1-2), 2 (2-3), 3 (1-4)
  auto m = testfix::make_bmodel(
      {{"C", 0, 0, 0}, {"C", 1, 0, 0}, {"C", 2, 0, 0}, {"C", 3, 0, 0}, {"C", 1, 1, 0}},
      {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {1, 4, 0}});
  ASSERT_TRUE(m);
  const int n = m->n_atoms;
  using A = std::array<int, 4>;
  using B = std::array<int, 3>;
  struct Step {
    int picked;
    A atoms;
    B bonds;
  };
  // The steps run on one model and build on each other, so their order matters. New picks enter at
  // the front: the fifth atom pushes atom 2, the oldest, out of the four places. A bond stays in
  // the list only while it joins on to the new one; bond 3 (1-4) shares no atom with bond 2 (2-3)
  // and so starts afresh, then bond 0 (0-1) meets it at atom 1.
  const Step steps[] = {
      {2, {2, -1, -1, -1}, {-1, -1, -1}},
      {0, {0, 2, -1, -1}, {-1, -1, -1}},
      {3, {3, 0, 2, -1}, {-1, -1, -1}},
      {1, {1, 3, 0, 2}, {-1, -1, -1}},
      {4, {4, 1, 3, 0}, {-1, -1, -1}},
      {n + 0, {-1, -1, -1, -1}, {0, -1, -1}},
      {n + 1, {-1, -1, -1, -1}, {1, 0, -1}},
      {n + 2, {-1, -1, -1, -1}, {2, 1, 0}},
      {n + 3, {-1, -1, -1, -1}, {3, -1, -1}},  // meets no atom of bond 2: anew
      {n + 0, {-1, -1, -1, -1}, {0, 3, -1}},
      {n + 1, {-1, -1, -1, -1}, {1, 0, -1}},  // three bonds about atom 1: no torsion
      {0, {0, -1, -1, -1}, {-1, -1, -1}},
      {-1, {-1, -1, -1, -1}, {-1, -1, -1}},
  };
  int k = 0;
  for (const Step& s : steps) {
    info_pick(*m, s.picked);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ((A{m->sel_atoms[0], m->sel_atoms[1], m->sel_atoms[2], m->sel_atoms[3]}), s.atoms)
        << "step " << k;
    EXPECT_EQ((B{m->sel_bonds[0], m->sel_bonds[1], m->sel_bonds[2]}), s.bonds) << "step " << k;
    ++k;
  }
}

// Signed dihedral a-b-c-d in radians (-pi, pi].
double dihedral(const double* a, const double* b, const double* c, const double* d) {
  double b1[3], b2[3], b3[3];
  for (int k = 0; k < 3; ++k) {
    b1[k] = b[k] - a[k];
    b2[k] = c[k] - b[k];
    b3[k] = d[k] - c[k];
  }
  auto cross = [](const double* u, const double* v, double* w) {
    w[0] = u[1] * v[2] - u[2] * v[1];
    w[1] = u[2] * v[0] - u[0] * v[2];
    w[2] = u[0] * v[1] - u[1] * v[0];
  };
  double n1[3], n2[3], m1[3];
  cross(b1, b2, n1);
  cross(b2, b3, n2);
  const double len = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
  // The middle bond is scaled to unit length so that m1 is as long as n1. Without this x and y
  // would have different scales and atan2 would give a wrong angle.
  double u[3] = {b2[0] / len, b2[1] / len, b2[2] / len};
  cross(n1, u, m1);
  const double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
  const double y = m1[0] * n2[0] + m1[1] * n2[1] + m1[2] * n2[2];
  return std::atan2(y, x);
}

using testfix::all_flags;
using testfix::pump;
using testfix::run_pumping;

// Each test opens a file from dir_ with start(), sets a tool by its build_mode number or a button,
// and sends pointer events straight to the drawing area. The helpers turn model positions into
// window pixels, so the gestures do not depend on a fixed picture size.
class Steps : public testfix::BuilderWindowFixture {
 protected:
  // Runs once for the whole suite. The dialog answerer is installed here so that a test which
  // raises a message does not wait for a user.
  static void SetUpTestSuite() { start_gtk(guifix::answer_dialogs); }
  void SetUp() override {
    BuilderWindowFixture::SetUp();
    // The chain H-O-O-H has its atoms as 0, 1, 2, 3 in the model and as 1 to 4 in the file. Bond 1
    // is the O-O bond with one hydrogen on either side, which gives the torsion 0-1-2-3. The
    // stream is a temporary, so the file is closed and complete when the statement ends.
    std::ofstream(dir_ + "/peroxide.xlb")
        << "$ident: XLB (Orvane builder file)\n$coord 0.52917706\n"
           "   1.7000000000    1.6000000000    0.9000000000      H  H      H_    \n"
           "   0.0000000000    1.3700000000    0.0000000000      O  O.3    O_3   \n"
           "   0.0000000000   -1.3700000000    0.0500000000      O  O.3    O_3   \n"
           "  -1.6500000000   -1.6000000000    0.9500000000      H  H      H_    \n"
           "$connectivity\n1 2 1\n2 3 1\n3 4 1\n$end\n";
  }
  BuilderWindow& start(const std::string& name) {
    BuilderWindow& b = open(dir_ + "/" + name);
    // Switched off before a test gets the window; the selection flags expected below hold for this
    // setting.
    bdisp(b).auto_selection = 0;
    return b;
  }
  static BuildDisp& bdisp(BuilderWindow& b) { return *b.model->build->bdisp; }
  // Lays the coordinates out flat, so atom i has places 3*i to 3*i + 2; place 5 is z of atom 1.
  // Comparing two such vectors is exact, with no tolerance for a tiny move.
  static std::vector<double> coords(const BModel& m) {
    std::vector<double> c;
    for (int i = 0; i < m.n_atoms; ++i)
      for (int k = 0; k < 3; ++k) c.push_back(m.atom_coords[i][k]);
    return c;
  }
  // Hover at the start, press, n motions, release at the end; then pump.
  static void drag(BuilderWindow& b, int x1, int y1, int x2, int y2, int button, int n = 4,
                   guint keys = 0) {
    // The state of an event describes the buttons before it: the press therefore carries the keys
    // alone, while the motions and the release carry the button as well. Any button other than 2
    // gets the mask of button 1, so the helper suits buttons 1 and 2.
    const guint mask = keys | (button == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON1_MASK);
    send_pointer_event(b.glarea, GDK_MOTION_NOTIFY, x1, y1, 0, keys);
    send_pointer_event(b.glarea, GDK_BUTTON_PRESS, x1, y1, button, keys);
    // Multiplying before dividing keeps the whole-number steps even and makes the last motion land
    // exactly on the end point: 30 pixels in 4 steps give 7, 15, 22, 30.
    for (int k = 1; k <= n; ++k)
      send_pointer_event(b.glarea, GDK_MOTION_NOTIFY, x1 + (x2 - x1) * k / n,
                         y1 + (y2 - y1) * k / n, 0, mask);
    send_pointer_event(b.glarea, GDK_BUTTON_RELEASE, x2, y2, button, mask);
    pump();
  }
  // Press and release fall on the same pixel with no motion between them, so the gesture is within
  // the click rule.
  static void click(BuilderWindow& b, int x, int y) {
    send_pointer_event(b.glarea, GDK_BUTTON_PRESS, x, y, 1, 0);
    send_pointer_event(b.glarea, GDK_BUTTON_RELEASE, x, y, 1, GDK_BUTTON1_MASK);
    pump();
  }
  // A point that cannot be projected is reported as a failure, but the test goes on with whatever
  // is in w.
  static std::array<int, 2> at(BuilderWindow& b, const double* p) {
    std::array<int, 2> w{-1, -1};
    EXPECT_TRUE(window_point(b, p, w[0], w[1]));
    return w;
  }
  static std::array<int, 2> atom_at(BuilderWindow& b, int i) { return at(b, b.model->atom_coords[i]); }
  // The midpoint is taken in model space and then projected, which keeps the pixel on the bond and
  // away from both atoms.
  static std::array<int, 2> bond_at(BuilderWindow& b, int j) {
    const double* p = b.model->atom_coords[b.model->bonds[j][0]];
    const double* q = b.model->atom_coords[b.model->bonds[j][1]];
    const double mid[3] = {0.5 * (p[0] + q[0]), 0.5 * (p[1] + q[1]), 0.5 * (p[2] + q[2])};
    return at(b, mid);
  }
  // GTK hands out a copy of the text that the caller must free, or null when there is no tooltip;
  // null becomes an empty string here.
  static std::string undo_tip(BuilderWindow& b) {
    gchar* t = gtk_widget_get_tooltip_text(builder_button(b, "Undo"));
    std::string s = t ? t : "";
    g_free(t);
    return s;
  }
  static int height(BuilderWindow& b) { return gtk_widget_get_allocated_height(b.glarea); }
};

TEST_F(Steps, ZoomDragMovesTheEyeWithinItsLimitsOnly) {
  BuilderWindow& b = start("water.xlb");
  const std::vector<double> before = coords(*b.model);
  const int h = height(b);
  const float z0 = b.view.zoom;
  drag(b, 200, 200, 200, 240, 2);  // middle button in the default tool
  // A drag of 40 pixels down adds 40 * 40 / h to the zoom, the same rule as in the table test, now
  // reached through real events.
  EXPECT_NEAR(b.view.zoom, z0 + 40.0 * 40.0 / h, 1e-4);
  // Twenty heights are worth 20 * 40 = 800 units, more than the whole range from 5 to 400, so
  // either limit is reached whatever the zoom was before. Each of the 20 motions covers one
  // height.
  drag(b, 200, 10, 200, 10 + 20 * h, 2, 20);
  EXPECT_FLOAT_EQ(b.view.zoom, 400.0f);
  drag(b, 200, 10 + 20 * h, 200, 10, 2, 20);
  EXPECT_FLOAT_EQ(b.view.zoom, 5.0f);
  // Zooming is a matter of the view: the coordinates must be bitwise the same values and nothing
  // may be left to undo.
  EXPECT_EQ(coords(*b.model), before);
  EXPECT_FALSE(gtk_widget_get_sensitive(builder_button(b, "Undo")));  // no undo entry
}

TEST_F(Steps, LeftDragTurnsTheViewAboutTheScreenAxisAcrossIt) {
  BuilderWindow& b = start("water.xlb");
  const std::vector<double> before = coords(*b.model);
  const int sphere = bdisp(b).sphere_quality;
  const int w = gtk_widget_get_allocated_width(b.glarea), mid = height(b) / 2;
  drag(b, w / 2 - 50, mid, w / 2 + 50, mid, 1);  // across the middle: about the screen's y axis
  // This points into the live view, so the checks after the second drag read the new rotation
  // through the same pointer.
  const float* q = b.view.quat;
  EXPECT_GT(std::abs(q[1]), 0.1f);
  // about y (an odd height puts the row half a pixel off the middle)
  EXPECT_LT(std::abs(q[0]) + std::abs(q[2]), 0.01f * std::abs(q[1]));
  EXPECT_EQ(coords(*b.model), before);
  EXPECT_EQ(bdisp(b).sphere_quality, sphere);  // the rotation quality ends with the drag
  // Shift+left: about the screen's z axis, 400 degrees per height
  const float q0[4] = {0, 0, 0, 1};
  // Starting from the identity makes the quaternion after the drag equal to the turn of that drag
  // alone.
  std::copy_n(q0, 4, b.view.quat);
  const int h = height(b);
  // A single motion of h / 40 whole pixels. Shift chooses the axis here and leaves the scale at
  // 400 degrees per height, unlike the fine scale of drag_angle's flag.
  drag(b, 200, 200, 200, 200 + h / 40, 1, 1, GDK_SHIFT_MASK);
  // The vector part has length sin(angle/2) and the last component is cos(angle/2), hence twice
  // the arc tangent. With h = 400 the drag is 10 pixels and the turn 10 degrees.
  const double turn = 2.0 * std::atan2(std::hypot(q[0], q[1], q[2]), double(q[3]));
  EXPECT_NEAR(q[0], 0.0f, 1e-6);
  EXPECT_NEAR(q[1], 0.0f, 1e-6);
  // The whole-number quotient h / 40 is used again on purpose: it is the distance really dragged,
  // which is less than h / 40.0 when h is no multiple of 40.
  EXPECT_NEAR(turn, double(h / 40) / h * 400.0 * kPi / 180.0, 1e-5);
  EXPECT_EQ(coords(*b.model), before);
}

TEST_F(Steps, BondOrderCyclesOnClicksAndNotOnFourPixelDrags) {
  BuilderWindow& b = start("peroxide.xlb");
  b.state.build_mode = 21;
  const auto p = bond_at(b, 1);  // O-O
  std::vector<int> codes;
  for (int k = 0; k < 5; ++k) {
    // The bond starts with code 0, so five clicks run through 1, 2, 3, 4 and back to 0.
    click(b, p[0], p[1]);
    codes.push_back(b.model->bonds[1][2]);
  }
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(undo_tip(b), "Undo Bond Order");
  // Four pixels on one axis already exceed the click limit, so neither drag may advance the code
  // from 0.
  for (auto [dx, dy] : {std::pair{4, 0}, {0, -4}}) {
    drag(b, p[0], p[1], p[0] + dx, p[1] + dy, 1);
    EXPECT_EQ(b.model->bonds[1][2], 0) << dx << " " << dy;
  }
  drag(b, p[0], p[1], p[0] + 3, p[1] - 3, 1);  // still a click
  EXPECT_EQ(b.model->bonds[1][2], 1);
  // a free valence with one bond stands for that bond; a chosen code is set
  b.model->atom_types[3] = 111;
  // Atom 3 belongs to bond 2 alone, so the click on the atom resolves to that bond. The choice 2
  // sets the code directly instead of stepping it on by one.
  b.state.bond_order_choice = 2;
  const auto v = atom_at(b, 3);
  click(b, v[0], v[1]);
  EXPECT_EQ(b.model->bonds[2][2], 2);
  // empty space and a plain atom change nothing
  const auto o = atom_at(b, 1);
  click(b, o[0], o[1]);
  click(b, 5, 5);
  // These two values were there before the clicks; with the choice still at 2, a click that
  // wrongly hit a bond would show up as a 2.
  EXPECT_EQ(b.model->bonds[0][2], 0);
  EXPECT_EQ(b.model->bonds[1][2], 1);
}

TEST_F(Steps, SelectToggleByClickAndBoxByDrag) {
  BuilderWindow& b = start("water.xlb");
  b.state.build_mode = 5;
  const auto h1 = atom_at(b, 1);
  click(b, h1[0], h1[1]);
  // The string has one character for each atom in model order: O, then the two hydrogens.
  EXPECT_EQ(all_flags(*b.model), "010");
  click(b, h1[0], h1[1]);
  EXPECT_EQ(all_flags(*b.model), "000");
  const auto ob = bond_at(b, 0);
  click(b, ob[0], ob[1]);
  EXPECT_EQ(b.model->build->bond_sel_full[0], 1);
  // a box around the oxygen alone, then one around everything
  const auto o = atom_at(b, 0);
  // Twelve pixels each way is more than a click, so the release is taken as a box.
  drag(b, o[0] - 6, o[1] - 6, o[0] + 6, o[1] + 6, 1);
  EXPECT_EQ(all_flags(*b.model), "100");
  const auto h2 = atom_at(b, 2);
  // The oxygen is drawn above the hydrogens and window y grows downwards, so the box runs from 40
  // pixels above the oxygen to 40 below the hydrogen. The min and max make it independent of which
  // hydrogen lies to the left.
  drag(b, std::min(h1[0], h2[0]) - 20, o[1] - 40, std::max(h1[0], h2[0]) + 20, h1[1] + 40, 1);
  EXPECT_EQ(all_flags(*b.model), "111");
  // The -1 says that no box is in progress any more; a value left over would mean the release did
  // not end it.
  EXPECT_EQ(b.state.selbox[0], -1);
}

TEST_F(Steps, HideNonessentialKeepsTheBoxAndAnEmptyBoxShowsAll) {
  BuilderWindow& b = start("water.xlb");
  b.state.build_mode = 6;
  const auto o = atom_at(b, 0);
  // The box holds the oxygen alone, so both hydrogens become hidden, which reads as 011. The
  // selection flags must not be touched by this tool.
  drag(b, o[0] - 6, o[1] - 6, o[0] + 6, o[1] + 6, 1);
  auto hidden = [&] {
    std::string f;
    for (int i = 0; i < 3; ++i) f += b.model->build->hidden[std::size_t(i)] ? '1' : '0';
    return f;
  };
  EXPECT_EQ(hidden(), "011");
  EXPECT_EQ(all_flags(*b.model), "000");
  // Ten pixels in an empty corner still make a box, not a click, and a box without atoms brings
  // the hidden ones back.
  drag(b, 2, 2, 12, 12, 1);
  EXPECT_EQ(hidden(), "000");
}

TEST_F(Steps, ZoomBoxCentresTheBoxedAtoms) {
  BuilderWindow& b = start("water.xlb");
  b.state.build_mode = 1;
  const auto h1 = atom_at(b, 1);
  const float z0 = b.view.zoom;
  // With one atom in the box the new centre has to be that atom's position, and the zoom value has
  // to fall.
  drag(b, h1[0] - 6, h1[1] - 6, h1[0] + 6, h1[1] + 6, 1);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.view.center[k], b.model->atom_coords[1][k], 1e-5);
  EXPECT_LT(b.view.zoom, z0);
  EXPECT_EQ(all_flags(*b.model), "000");
  // a box over nothing leaves the view
  const float z1 = b.view.zoom;
  drag(b, 2, 2, 12, 12, 1);
  EXPECT_FLOAT_EQ(b.view.zoom, z1);
}

TEST_F(Steps, MoveBringsTheDraggedAtomUnderThePointer) {
  BuilderWindow& b = start("water.xlb");
  b.state.build_mode = 4;
  // The flag is set directly, so the test does not depend on the selection tool; the hydrogen is
  // the one selected atom.
  b.model->build->sel_full[1] = 1;
  const std::vector<double> before = coords(*b.model);
  const auto p = atom_at(b, 1);
  drag(b, p[0], p[1], p[0] + 30, p[1] + 20, 1);
  const auto q = atom_at(b, 1);
  // The window points are whole pixels, so rounding may cost one pixel on each axis.
  EXPECT_NEAR(q[0], p[0] + 30, 1);
  EXPECT_NEAR(q[1], p[1] + 20, 1);
  // the view's axis is z: the atom stays in its plane parallel to the screen
  EXPECT_NEAR(b.model->atom_coords[1][2], before[5], 1e-9);
  const std::vector<double> after = coords(*b.model);
  // The places left out, 3 to 5, belong to the moved atom 1. The other two atoms must keep their
  // values exactly.
  for (int k : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(after[std::size_t(k)], before[std::size_t(k)]);
  // The release has to put this back to -1; otherwise the move would still count as under way.
  EXPECT_EQ(b.state.moving, -1);
  EXPECT_EQ(undo_tip(b), "Undo Move");
}

TEST_F(Steps, RotateAboutABondTurnsTheTorsionByTheDrag) {
  BuilderWindow& b = start("peroxide.xlb");
  b.state.build_mode = 10;
  const auto oo = bond_at(b, 1);
  // The tool works in two gestures: a click on a bond chooses it, and later drags turn about it
  // from any place in the area.
  click(b, oo[0], oo[1]);  // picks the rotation bond
  ASSERT_EQ(b.state.rotation_bond, 1);
  // A reference, so the lengths and angles computed after the drag come from the changed model.
  const BModel& m = *b.model;
  const double t0 = dihedral(m.atom_coords[0], m.atom_coords[1], m.atom_coords[2], m.atom_coords[3]);
  auto oo_length = [&] {
    return std::hypot(m.atom_coords[1][0] - m.atom_coords[2][0],
                      m.atom_coords[1][1] - m.atom_coords[2][1],
                      m.atom_coords[1][2] - m.atom_coords[2][2]);
  };
  const double l0 = oo_length();
  const int h = height(b);
  // The drag starts well away from the bond and goes h / 20 pixels down; with h = 400 this is 20
  // pixels and a turn of 20 degrees.
  drag(b, 30, 100, 30, 100 + h / 20, 1);
  const double t1 = dihedral(m.atom_coords[0], m.atom_coords[1], m.atom_coords[2], m.atom_coords[3]);
  double turn = std::abs(t1 - t0);
  // The dihedral jumps at 180 degrees: going from 170 to -170 looks like 340 degrees, and 360 -
  // 340 gives the real turn of 20.
  if (turn > kPi) turn = 2 * kPi - turn;
  EXPECT_NEAR(turn, double(h / 20) / h * 400.0 * kPi / 180.0, 1e-9);
  EXPECT_NEAR(oo_length(), l0, 1e-9);  // the bond itself stays
  EXPECT_EQ(undo_tip(b), "Undo Bond Rotate");
}

TEST_F(Steps, InfoToolPicksAtomsNewestFirst) {
  BuilderWindow& b = start("water.xlb");
  b.state.build_mode = 2;
  // The order differs from the model's order, so the expected list 2, 0, 1 can come only from the
  // order of the clicks, newest first.
  for (int i : {1, 0, 2}) {
    const auto p = atom_at(b, i);
    click(b, p[0], p[1]);
  }
  EXPECT_EQ((std::array<int, 4>{b.model->sel_atoms[0], b.model->sel_atoms[1],
                                b.model->sel_atoms[2], b.model->sel_atoms[3]}),
            (std::array<int, 4>{2, 0, 1, -1}));
  click(b, 5, 5);
  EXPECT_EQ(b.model->sel_atoms[0], -1);
}

// Control with the left button in the default tool picks constraint atoms:
// the pending record after the stored ones, measured; empty space clears.
TEST_F(Steps, ControlClicksPickAPendingConstraint) {
  BuilderWindow& b = start("water.xlb");
  const BuildBlock& bb = *b.model->build;
  ASSERT_EQ(bb.n_constraints, 0);
  // The shared click helper sends no keys, so this one repeats it with Control held during both
  // press and release.
  const auto ctrl_click = [&](int x, int y) {
    send_pointer_event(b.glarea, GDK_BUTTON_PRESS, x, y, 1, GDK_CONTROL_MASK);
    send_pointer_event(b.glarea, GDK_BUTTON_RELEASE, x, y, 1, GDK_CONTROL_MASK | GDK_BUTTON1_MASK);
    pump();
  };
  for (int i : {0, 1}) {
    const auto p = atom_at(b, i);
    ctrl_click(p[0], p[1]);
  }
  EXPECT_EQ(b.model->sel_atoms[0], 1);
  EXPECT_EQ(b.model->sel_atoms[1], 0);
  // With nothing stored the pending record is at place 0, the first one behind the stored ones. It
  // is filled although n_constraints stays 0, so that count must be used to tell stored records
  // from the pending one.
  const Constraint& c = bb.constraints[0];
  EXPECT_EQ((std::array<int, 4>{c.constr_atoms[0], c.constr_atoms[1], c.constr_atoms[2],
                                c.constr_atoms[3]}),
            (std::array<int, 4>{2, 1, -1, -1}));  // numbered from 1
  // water.xlb: O (0, 0.2214), H (1.4309, -0.8857) in bohr; the value in angstrom
  EXPECT_NEAR(c.constr_value, std::hypot(1.4309, 0.2214 + 0.8857) * 0.52917706, 1e-6);
  EXPECT_EQ(bb.n_constraints, 0);  // pending only
  ctrl_click(5, 5);
  EXPECT_EQ(b.model->sel_atoms[0], -1);
}

// A flick (a fast motion without buttons more than 200 pixels from the last
// left release) spins the view until the next left press; no atom moves.
TEST_F(Steps, FlickSpinsTheViewUntilTheNextLeftPress) {
  BuilderWindow& b = start("water.xlb");
  const std::vector<double> before = coords(*b.model);
  // a loaded machine may take over 0.1 s between the release and the
  // motion: then the flick is tried again
  for (int k = 0; k < 5 && !b.state.spinning; ++k) {
    send_pointer_event(b.glarea, GDK_BUTTON_PRESS, 20, 200, 1, 0);
    send_pointer_event(b.glarea, GDK_BUTTON_RELEASE, 20, 200, 1, GDK_BUTTON1_MASK);
    // The motion is 240 pixels from the release and carries no button, which satisfies the flick
    // rule. The events are sent without pumping in between to keep the delay short.
    send_pointer_event(b.glarea, GDK_MOTION_NOTIFY, 260, 200, 0, 0);
  }
  ASSERT_EQ(b.state.spinning, 1);
  const float q0[4] = {b.view.quat[0], b.view.quat[1], b.view.quat[2], b.view.quat[3]};
  // until the spin's timer has turned the view
  EXPECT_TRUE(guifix::wait_until([&] {
    // A sideways flick turns the view about the screen's y axis, so the change is looked for in
    // the y part and the last part of the quaternion.
    return std::abs(b.view.quat[1] - q0[1]) + std::abs(b.view.quat[3] - q0[3]) != 0.0f;
  }));
  EXPECT_NE(std::abs(b.view.quat[1] - q0[1]) + std::abs(b.view.quat[3] - q0[3]), 0.0f);
  send_pointer_event(b.glarea, GDK_BUTTON_PRESS, 20, 200, 1, 0);
  // Checked before the release is sent: the press itself has to stop the spin.
  EXPECT_EQ(b.state.spinning, 0);
  send_pointer_event(b.glarea, GDK_BUTTON_RELEASE, 20, 200, 1, GDK_BUTTON1_MASK);
  pump();
  const float q1[4] = {b.view.quat[0], b.view.quat[1], b.view.quat[2], b.view.quat[3]};
  // About 0.1 second passes with the main loop served, so a timer that was still alive would have
  // turned the view. The comparison after it is exact.
  for (int k = 0; k < 5; ++k) {
    g_usleep(20000);
    pump();
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(b.view.quat[k], q1[k]);
  EXPECT_EQ(coords(*b.model), before);
}

// One drag of the left button through the X server turns the drawing and
// moves no atom.
TEST_F(Steps, PointerDragThroughTheXServerTurnsTheView) {
  BuilderWindow& b = start("water.xlb");
  gtk_window_move(GTK_WINDOW(b.window), 0, 0);
  pump();
  const std::vector<double> before = coords(*b.model);
  ASSERT_TRUE(save_builder_png(b, dir_ + "/before.png"));
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(b.glarea), &ox, &oy);
  GtkAllocation a;
  gtk_widget_get_allocation(b.glarea, &a);
  // The origin belongs to the GDK window the widget lies in; the allocation adds the widget's
  // offset inside that window. The drag then runs from 60 pixels before the middle to 60 beyond it
  // on both axes.
  const int x = ox + a.x + a.width / 2 - 60, y = oy + a.y + a.height / 2 - 60;
  const std::string xid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(b.window)));
  auto s = [](int v) { return std::to_string(v); };
  // The whole gesture is one xdotool command, so the button stays down over all three moves, and
  // --sync waits for the pointer to arrive before the next step is sent.
  ASSERT_EQ(run_pumping({XDOTOOL, "windowfocus", "--sync", xid, "mousemove", "--sync", s(x), s(y),
                         "mousedown", "1", "mousemove", "--sync", s(x + 40), s(y + 40),
                         "mousemove", "--sync", s(x + 80), s(y + 80), "mousemove", "--sync",
                         s(x + 120), s(y + 120), "mouseup", "1"}),
            0);
  // An unturned view has 1 in the last part of its quaternion, so any real turn shows as a
  // departure from 1.
  EXPECT_GT(std::abs(b.view.quat[3] - 1.0f), 1e-4f);
  EXPECT_EQ(coords(*b.model), before);
  ASSERT_TRUE(save_builder_png(b, dir_ + "/after.png"));
  RgbImage p0, p1;
  ASSERT_TRUE(read_png(dir_ + "/before.png", p0));
  ASSERT_TRUE(read_png(dir_ + "/after.png", p1));
  ASSERT_EQ(p0.width, p1.width);
  EXPECT_LT(share_within(p0, p1, 8), 0.999);
}

// The signed distance of p from the plane through a, b, c (closed form).
double plane_distance(const double* a, const double* b, const double* c, const double* p) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  // The normal's direction, and with it the sign of the result, depends on the order of a, b and
  // c. The three points must not lie on one line, or the length below is zero.
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double len = std::hypot(n[0], n[1], n[2]);
  return (n[0] * (p[0] - a[0]) + n[1] * (p[1] - a[1]) + n[2] * (p[2] - a[2])) / len;
}

bool toggle_active(BuilderWindow& b, const char* tip) {
  return gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, tip)));
}

TEST_F(Steps, ThreePlanePicksTurnTheDrawingPlaneOn) {
  BuilderWindow& b = start("peroxide.xlb");
  EXPECT_TRUE(gtk_widget_get_sensitive(builder_button(b, "Drawing Plane")));
  EXPECT_TRUE(gtk_widget_get_sensitive(b.menu->find("/Build/Show Plane Shift")));
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, "Define Draw Plane")),
                                    TRUE);
  ASSERT_EQ(b.state.build_mode, 16);
  BuildDisp& d = bdisp(b);
  const BModel& m = *b.model;
  const auto p3 = atom_at(b, 3);
  // Four pixels are past the click limit, so the release may not store atom 3 as a plane point.
  drag(b, p3[0], p3[1], p3[0] + 4, p3[1], 1);  // a drag picks nothing
  EXPECT_EQ(d.plane_points[0][0], kPlaneUnset);
  for (int atom : {0, 1, 2}) {
    // The check stands before the click, so it proves that the plane is still off after the first
    // and the second pick.
    EXPECT_EQ(b.state.draw_plane, 0) << atom;
    const auto p = atom_at(b, atom);
    click(b, p[0], p[1]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d.plane_points[0][k], m.atom_coords[atom][k]) << atom;
  }
  for (int i = 0; i < 3; ++i)  // newest first
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d.plane_points[i][k], m.atom_coords[2 - i][k]);
  EXPECT_EQ(b.state.draw_plane, 1);
  EXPECT_EQ(b.state.show_plane_points, 1);
  EXPECT_TRUE(toggle_active(b, "Drawing Plane"));
  EXPECT_TRUE(gtk_widget_get_sensitive(builder_button(b, "Snap To Plane")));
  for (const auto& c : d.plane_corners)
    EXPECT_NEAR(plane_distance(m.atom_coords[0], m.atom_coords[1], m.atom_coords[2], c), 0.0, 1e-9);
  // Corners that all fell on one point would pass the distance check above; this asks that the
  // drawn plane really has an extent around the last pick.
  EXPECT_EQ(std::hypot(d.plane_corners[0][0] - m.atom_coords[2][0],
                       d.plane_corners[0][1] - m.atom_coords[2][1],
                       d.plane_corners[0][2] - m.atom_coords[2][2]) > 7.9, true);
  // the toggle turns it off and on again
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, "Drawing Plane")), FALSE);
  EXPECT_EQ(b.state.draw_plane, 0);
  EXPECT_EQ(b.state.show_plane_points, 0);
  EXPECT_FALSE(gtk_widget_get_sensitive(builder_button(b, "Snap To Plane")));
  // Turning the plane on again needs no new picks, since the three points outlive the switching
  // off.
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, "Drawing Plane")), TRUE);
  EXPECT_EQ(b.state.draw_plane, 1);
}

TEST_F(Steps, DrawingPlaneWithoutThreePointsStaysOffAndAsksForThem) {
  BuilderWindow& b = start("peroxide.xlb");
  BuildDisp& d = bdisp(b);
  // Two of the three places are filled by hand, so the third still has its unset value when the
  // toggle is pressed.
  std::copy_n(b.model->atom_coords[0], 3, d.plane_points[0]);
  std::copy_n(b.model->atom_coords[1], 3, d.plane_points[1]);
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, "Drawing Plane")), TRUE);
  pump();  // the message is answered
  EXPECT_EQ(b.state.draw_plane, 0);
  // The refusal leads on to the cure: the points are shown, the plane's button springs back and
  // the tool for defining points becomes active.
  EXPECT_EQ(b.state.show_plane_points, 1);
  EXPECT_FALSE(toggle_active(b, "Drawing Plane"));
  EXPECT_TRUE(toggle_active(b, "Define Draw Plane"));
  EXPECT_EQ(b.state.build_mode, 16);
  EXPECT_FALSE(gtk_widget_get_sensitive(builder_button(b, "Snap To Plane")));
}

// Snapping in the plane z = 5 bohr shifted by 1 Angstrom: each pick brings
// one more atom of the segment into the shifted plane, the shape kept.
TEST_F(Steps, SnapPicksBringTheSegmentIntoTheShiftedPlane) {
  BuilderWindow& b = start("peroxide.xlb");
  BuildDisp& d = bdisp(b);
  const double pts[3][3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
  std::copy(&pts[0][0], &pts[0][0] + 9, &d.plane_points[0][0]);
  // Set before the plane is switched on, so that the corners read next already include the shift.
  b.state.plane_offset = kAngstromToBohr;
  toggle_drawing_plane(b, 2);
  ASSERT_EQ(b.state.draw_plane, 1);
  // the shifted plane: z = 5 +- 1 Angstrom
  const double z = d.plane_corners[0][2];
  // Which side the plane moves to depends on the normal, so z may be about 6.89 or 3.11; the value
  // found is then used as the target for the atoms.
  EXPECT_NEAR(std::abs(z - 5.0), 1.88972666351, 1e-9);
  for (const auto& c : d.plane_corners) EXPECT_NEAR(c[2], z, 1e-9);
  b.state.build_mode = 17;
  const BModel& m = *b.model;
  auto dist = [&](int i, int j) {
    return std::hypot(m.atom_coords[i][0] - m.atom_coords[j][0],
                      m.atom_coords[i][1] - m.atom_coords[j][1],
                      m.atom_coords[i][2] - m.atom_coords[j][2]);
  };
  // Measured before the first pick, as the reference for the shape through all three moves.
  const double d01 = dist(0, 1), d03 = dist(0, 3), d13 = dist(1, 3), d23 = dist(2, 3);
  const int picks[3] = {3, 0, 1};
  for (int k = 0; k < 3; ++k) {
    // The pixel has to be looked up anew in each round, because the pick before has moved the
    // whole molecule.
    const auto p = atom_at(b, picks[k]);
    click(b, p[0], p[1]);
    EXPECT_EQ(d.snap_atoms[0], picks[k]);
    // Atoms snapped earlier are tested again: a later pick may turn the segment but must leave
    // them in the plane.
    for (int j = 0; j <= k; ++j)
      EXPECT_NEAR(m.atom_coords[picks[j]][2], z, 1e-6) << "pick " << k << " atom " << picks[j];
    EXPECT_EQ(all_flags(m), "1111");  // the whole segment moves
    EXPECT_NEAR(dist(0, 1), d01, 1e-9);
    EXPECT_NEAR(dist(0, 3), d03, 1e-9);
    EXPECT_NEAR(dist(1, 3), d13, 1e-9);
    EXPECT_NEAR(dist(2, 3), d23, 1e-9);
  }
  EXPECT_EQ(undo_tip(b), "Undo Undefined");  // the snap has no name
  EXPECT_EQ(b.state.modified, 1);
  // a click on empty space clears the snap atoms, the plane kept
  click(b, 3, 3);
  for (int a : d.snap_atoms) EXPECT_EQ(a, -1);
  EXPECT_EQ(b.state.draw_plane, 1);
}

TEST_F(Steps, PlaneShiftWindowMovesThePlaneInAngstrom) {
  BuilderWindow& b = start("peroxide.xlb");
  EXPECT_TRUE(b.menu->active("/Build/Show Plane Shift"));
  // The menu item is already checked while no window exists yet; the window is made when it is
  // first shown.
  EXPECT_EQ(plane_shift_window(b), nullptr);
  BuildDisp& d = bdisp(b);
  for (int i = 0; i < 3; ++i) std::copy_n(b.model->atom_coords[i], 3, d.plane_points[i]);
  toggle_drawing_plane(b, 2);
  click(b, 3, 3);  // the end of any release shows it while the plane is on
  GtkWidget* win = plane_shift_window(b);
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(win));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(win)), "User Plane Shift");
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(win)));
  // The parts are attached to the window under these names, which a change to the window has to
  // keep.
  auto* frame = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(win), "frame"));
  auto* reset = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(win), "reset"));
  auto* adj = static_cast<GtkAdjustment*>(g_object_get_data(G_OBJECT(win), "adjustment"));
  ASSERT_TRUE(frame && reset && adj);
  EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(frame)), "Plane Shift (A)");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(reset)), "  Reset  ");
  EXPECT_EQ(gtk_adjustment_get_lower(adj), -10.0);
  EXPECT_EQ(gtk_adjustment_get_upper(adj), 10.0);
  EXPECT_EQ(gtk_adjustment_get_value(adj), 0.0);
  const double* a0 = b.model->atom_coords[0];
  const double* a1 = b.model->atom_coords[1];
  const double* a2 = b.model->atom_coords[2];
  struct Case {
    double slider, offset;
  };
  // The slider is in angstrom and the stored offset in bohr: -2.5 becomes about -4.724. The
  // corners must follow at once, with no redraw or click in between.
  for (const Case& c : {Case{1.0, 1.88972666351}, Case{-2.5, -2.5 * 1.88972666351}}) {
    gtk_adjustment_set_value(adj, c.slider);
    EXPECT_NEAR(b.state.plane_offset, c.offset, 1e-12) << c.slider;
    for (const auto& k : d.plane_corners)
      EXPECT_NEAR(std::abs(plane_distance(a0, a1, a2, k)), std::abs(c.offset), 1e-9) << c.slider;
  }
  gtk_button_clicked(GTK_BUTTON(reset));
  EXPECT_EQ(b.state.plane_offset, 0.0);
  EXPECT_EQ(gtk_adjustment_get_value(adj), 0.0);
  for (const auto& k : d.plane_corners) EXPECT_NEAR(plane_distance(a0, a1, a2, k), 0.0, 1e-9);
  // closing hides it and unchecks the menu item; the item shows it again
  GdkEvent* del = gdk_event_new(GDK_DELETE);
  // Freeing the event drops a reference to its window, so one is added here; without it the window
  // would lose a reference it still needs.
  del->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(win)));
  gtk_main_do_event(del);
  gdk_event_free(del);
  pump();
  // The pointer is unchanged, so closing hides the window and does not destroy it.
  EXPECT_EQ(plane_shift_window(b), win);
  EXPECT_FALSE(gtk_widget_get_visible(win));
  EXPECT_FALSE(b.menu->active("/Build/Show Plane Shift"));
  // Setting the item from code is enough to show the window; no release in the drawing area is
  // needed.
  b.menu->set_active("/Build/Show Plane Shift", true);
  EXPECT_TRUE(gtk_widget_get_visible(win));
  // with the plane off the release hides it
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, "Drawing Plane")), FALSE);
  click(b, 3, 3);
  EXPECT_FALSE(gtk_widget_get_visible(win));
}

TEST_F(Steps, InsertAndMoveMarkCloseContacts) {
  BuilderWindow& b = start("water.xlb");
  b.state.build_mode = 4;
  b.model->build->sel_full[1] = 1;
  const auto h1 = atom_at(b, 1), h2 = atom_at(b, 2);
  // Both pixel positions were read before the drag, so the original place of the moved hydrogen is
  // still known for the way back.
  drag(b, h1[0], h1[1], h2[0], h2[1], 1);  // onto the other hydrogen
  EXPECT_EQ(b.state.close_contacts, 1);
  drag(b, h2[0], h2[1], h1[0], h1[1], 1);
  // The mark is worked out anew for each move, so drawing the atoms apart clears it.
  EXPECT_EQ(b.state.close_contacts, 0);
}

}  // namespace
}  // namespace orvane
