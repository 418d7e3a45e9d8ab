// The NMR spectrum: ranges, the height divisor, reference texts, ticks and
// line picking, against hand-computed positions.
#include <cmath>
#include <vector>

#include "viewer/calc/nmrgraph.h"
#include "viewer/calc/tests/molfix.h"

namespace orvane {
namespace {

// Atoms of given elements and NMR values.
std::unique_ptr<Model> nmr_model(const std::vector<std::pair<int, double>>& atoms) {
  // Every test here overwrites the fields it needs on an empty model, and the vector index becomes
  // the atom index used in sel_atoms and in the expected picks.
  auto m = test::make_model({});
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    m->atom_types[i] = atoms[i].first;
    m->atom_coords[int(i)][0] = double(i);
    m->props->nmr_shifts[i] = float(atoms[i].second);
  }
  m->n_atoms = int(atoms.size());
  m->props->n_nmr = m->n_atoms;
  return m;
}

// A range is widened by 1 on each side when its values lie close together: hydrogens at 29.75 and
// 31.25 give 28.75 to 32.25, while 20 and 150 stay as they are. The spread does not come from the
// widened range: those hydrogens expect 2.0, not 3.5, and the wide case expects its plain span of
// 130.
TEST(NmrGraph, RangesAndTheHalfWidthAtCreation) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> atoms;
    int sel;
    NmrRange want;
    double spread;
  };
  const std::vector<Case> cases = {
      {"one value per element", {{6, 120.5}, {0, 31.25}}, 0, {119.5, 121.5}, 2.0},
      {"hydrogens", {{6, 120.5}, {0, 31.25}, {0, 29.75}}, 1, {28.75, 32.25}, 2.0},
      {"wide carbons", {{6, 20}, {6, 150}, {0, 30}}, 0, {20, 150}, 130.0},
  };
  for (const Case& c : cases) {
    auto m = nmr_model(c.atoms);
    m->sel_atoms[0] = c.sel;
    const NmrRange r = nmr_current_range(*m);
    EXPECT_NEAR(r.lo, c.want.lo, 1e-5) << c.name;
    EXPECT_NEAR(r.hi, c.want.hi, 1e-5) << c.name;
    EXPECT_DOUBLE_EQ(nmr_initial_spread(*m), c.spread) << c.name;
  }
  // A stored range of zero width is widened by 1 each side.
  auto m = nmr_model({{6, 50}, {6, 60}});
  m->sel_atoms[0] = 0;
  // The stored range counts because nmr_sel equals the element of the selected atom; the atoms'
  // own values, 50 and 60, must not show through.
  m->props->disp->nmr_sel = 6;
  m->props->disp->nmr_range[0] = m->props->disp->nmr_range[1] = 55;
  const NmrRange r = nmr_current_range(*m);
  EXPECT_EQ(r.lo, 54);
  EXPECT_EQ(r.hi, 56);
}

TEST(NmrGraph, HeightDivisorAndLineHeights) {
  const int w = 700, h = 155;  // full line height 100
  struct Case {
    std::vector<std::pair<int, double>> atoms;
    double hw;
    int n;
  };
  // The divisor is the largest group of same-element lines lying close together. With hw 0.1 the
  // reach is 0.4, so 30 and 30.35 make 2 and the element 6 value between them is not counted,
  // while 30 and 30.45 make 1. A half-width of 0 gives 1 even for equal values.
  const std::vector<Case> cases = {
      {{{0, 30}, {0, 30.35}, {6, 30.2}}, 0.1, 2},  // within 4 hw
      {{{0, 30}, {0, 30.45}}, 0.1, 1},
      {{{0, 30}, {0, 30.1}, {0, 30.2}, {0, 35}}, 0.1, 3},
      {{{0, 30}, {0, 30}}, 0.0, 1},
  };
  for (const Case& c : cases) {
    auto m = nmr_model(c.atoms);
    m->sel_atoms[0] = 0;
    m->props->disp->nmr_half_width = float(c.hw);
    EXPECT_EQ(nmr_divisor(*m, 0, float(c.hw)), c.n);
    Config cfg;
    const DrawList dl = nmr_expose(*m, w, h, cfg);
    int lines = 0;
    // Spectrum lines are recognised as verticals rising from y = 20, which leaves out the ticks
    // that go down to 15. All lines share one divisor, so with N = 3 even the lone line at 35 ends
    // at 20 + 100 / 3 = 53, in integer division.
    for (const GLine& l : dl.lines)
      if (l.y0 == 20 && l.x0 == l.x1 && l.y1 > 20) {
        EXPECT_EQ(l.y1, float(20 + 100 / c.n));
        ++lines;
      }
    int want = 0;
    for (auto& a : c.atoms) want += a.first == 0;
    EXPECT_EQ(lines, want);
  }
}

TEST(NmrGraph, CurvePeaksAtTheLineHeightAndLowIsRight) {
  const int w = 700, h = 155;
  auto m = nmr_model({{0, 30}, {0, 32}});
  m->sel_atoms[0] = 0;
  m->props->disp->nmr_half_width = 0.5f;
  Config cfg;
  const DrawList dl = nmr_expose(*m, w, h, cfg);
  // Nothing above sets the range, so the drawing call itself has to store it. A span of 2 is kept
  // without widening.
  EXPECT_FLOAT_EQ(m->props->disp->nmr_range[0], 30);
  EXPECT_FLOAT_EQ(m->props->disp->nmr_range[1], 32);
  ASSERT_FALSE(dl.strips.empty());
  float peak = 0, at = 0;
  // Both lines reach the same height in theory, since each adds 0.25 / 4.25 to the other. The
  // strict comparison keeps the first of equally high points, so the position found also depends
  // on the order of the strip's points.
  for (const GPoint& p : dl.strips[0].pts)
    if (p.y > peak) {
      peak = p.y;
      at = p.x;
    }
  // Highest near the low value (right end); the other line, 4 hw away, adds
  // 0.25 / 4.25 and halves the height (N = 2).
  EXPECT_NEAR(at, w - 35, 3.0);
  EXPECT_NEAR(peak, 20 + 50 * (1 + 0.25 / 4.25), 0.5);
  EXPECT_NE(dl.arrows.size(), 0u);
  EXPECT_EQ(dl.arrows[0].x, float(w - 35));
}

TEST(NmrGraph, ReferenceTextsAndTheNegativeZero) {
  auto m = nmr_model({{0, 31.25}, {0, 29.75}, {6, 120}});
  DispBlock& d = *m->props->disp;
  // The calls carry the last element through this variable, which is how a later call knows
  // whether the element changed. 10000 matches no atom here, so the first selection must reset the
  // half-width.
  int last = 10000;
  d.nmr_ref_type = 1;  // "Auto"
  // Row 1 is atom 0, because row 0 means no atom. The reference is the lowest hydrogen value,
  // 29.75, not the selected atom's 31.25, and the half-width and its upper limit are 1% and 2% of
  // the 1.5 span.
  NmrSelection s = nmr_select_row(*m, 1, last);
  EXPECT_EQ(s.ref_text, "29.750000");
  EXPECT_TRUE(s.hw_reset);
  EXPECT_DOUBLE_EQ(s.hw, 1.5 * 0.01);
  EXPECT_DOUBLE_EQ(s.upper, 1.5 * 0.02);
  d.nmr_ref = 29.75f;
  m->sel_atoms[0] = 1;
  EXPECT_EQ(nmr_caption(*m), "H  Atoms (Selected value=0.000)");
  d.nmr_ref = 29.7502f;  // -0.0002 prints as -0.000
  EXPECT_EQ(nmr_caption(*m), "H  Atoms (Selected value=0.000)");
  d.nmr_ref = 28.75f;
  EXPECT_EQ(nmr_caption(*m), "H  Atoms (Selected value=1.000)");
  // The same element keeps the half-width; another resets it (equal
  // values widen by 50).
  EXPECT_FALSE(nmr_select_row(*m, 2, last).hw_reset);
  s = nmr_select_row(*m, 3, last);
  EXPECT_TRUE(s.hw_reset);
  EXPECT_DOUBLE_EQ(s.hw, 1.0);
  EXPECT_DOUBLE_EQ(s.upper, 2.0);
  d.nmr_ref_type = 2;
  // Row 2 is the hydrogen with the lowest value, so the text equals that of type 1. The call must
  // also write nmr_ref, which this test last set to 28.75.
  EXPECT_EQ(nmr_select_row(*m, 2, last).ref_text, "29.750000");
  EXPECT_FLOAT_EQ(d.nmr_ref, 29.75f);
  EXPECT_EQ(nmr_select_row(*m, 0, last).ref_text, "");
  EXPECT_EQ(m->sel_atoms[0], -1);
  // The list index has no row for "no atom", so index 2 is the atom that nmr_select_row reaches as
  // row 3; the printed number counts from 1.
  EXPECT_EQ(nmr_list_row(*m, 2), "N 3");  // element 6 is nitrogen
  EXPECT_EQ(nmr_entry_text(31.25, 29.75), "   1.5000");
}

TEST(NmrGraph, TicksOnlyForSpansOfAHundred) {
  const int w = 700, h = 150;
  struct Case {
    double lo, hi;
    std::vector<double> at;
  };
  const std::vector<Case> cases = {
      {0, 99, {}},
      {-50, 60, {0}},
      {0, 1000, {100, 200, 300, 400, 500, 600, 700, 800, 900}},
      {-20, 5, {}},
  };
  for (const Case& c : cases) {
    auto m = nmr_model({{6, c.lo}, {6, c.hi}});
    m->sel_atoms[0] = 0;
    m->props->disp->nmr_sel = 6;
    m->props->disp->nmr_range[0] = float(c.lo);
    m->props->disp->nmr_range[1] = float(c.hi);
    Config cfg;
    const DrawList dl = nmr_expose(*m, w, h, cfg);
    std::vector<float> got;
    // Ticks run down from 20 to 15. The two at the ends of the axis, x = 65 and 665, have the same
    // shape and are skipped, leaving those at multiples of 100.
    for (const GLine& l : dl.lines)
      if (l.y0 == 20 && l.y1 == 15 && l.x0 != 65 && l.x0 != float(w - 35)) got.push_back(l.x0);
    std::vector<float> want;
    for (double v : c.at) {
      const double x = (w - 35) - 600 * (v - c.lo) / (c.hi - c.lo);
      // Ticks too near either end are not drawn. For 0 to 1000 the outermost, 900 and 100, fall at
      // 125 and 605, inside the limits 95 and 625, so all nine remain.
      if (x > 95 && x < w - 75) want.push_back(float(x));
    }
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got.size(), want.size()) << c.lo << ".." << c.hi;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3);
    for (float x : got) {
      EXPECT_GT(x, 95);
      EXPECT_LT(x, w - 75);
    }
  }
}

TEST(NmrGraph, ClicksOnTheLineOrOnePixelRight) {
  const int w = 700, h = 150;
  // Range 0..600 over 600 pixels: x(v) = 665 - v.
  auto m = nmr_model({{6, 100}, {0, 300.5}, {6, 0}, {6, 600}});
  m->sel_atoms[0] = 0;
  m->props->disp->nmr_sel = 6;
  m->props->disp->nmr_range[0] = 0;
  m->props->disp->nmr_range[1] = 600;
  struct Case {
    double x, y;
    int want;
  };
  // Value 100 lies at x = 565: 566.5 still hits, 564 and 567 miss. Value 300.5 lies at 364.5 and
  // is hit from 364, although its atom is not of the selected element. In height, 36 hits and 35
  // does not.
  const std::vector<Case> cases = {{565, 80, 0}, {566.5, 80, 0}, {564, 80, -1}, {567, 80, -1},
                                   {364, 80, 1}, {565, 36, 0}, {565, 35, -1}, {565, 5, -1}};
  for (const Case& c : cases) EXPECT_EQ(nmr_pick(*m, c.x, c.y, w, h), c.want) << c.x << "," << c.y;
}

TEST(NmrGraph, DragReleaseZoomsAndAStillReleaseKeepsTheRange) {
  const int w = 700;
  auto m = nmr_model({{6, 0}, {6, 600}});
  DispBlock& d = *m->props->disp;
  m->sel_atoms[0] = 0;
  d.nmr_sel = 6;
  d.nmr_range[0] = 0;
  d.nmr_range[1] = 600;
  d.nmr_graph_view[0] = d.nmr_graph_view[2] = 165;
  EXPECT_FALSE(nmr_drag_release(*m, w));
  EXPECT_EQ(d.nmr_range[0], 0);
  EXPECT_EQ(d.nmr_range[1], 600);
  // Only one end is moved, so the still release must have left the other at 165. With x = 665 - v,
  // the ends 165 and 265 become 500 and 400, and the left end gives the upper limit.
  d.nmr_graph_view[2] = 265;
  EXPECT_TRUE(nmr_drag_release(*m, w));
  EXPECT_FLOAT_EQ(d.nmr_range[0], 400);
  EXPECT_FLOAT_EQ(d.nmr_range[1], 500);
  // Equal ends mean no drag, so a second release without movement would not zoom again.
  EXPECT_EQ(d.nmr_graph_view[0], d.nmr_graph_view[2]);
}

}  // namespace
}  // namespace orvane
