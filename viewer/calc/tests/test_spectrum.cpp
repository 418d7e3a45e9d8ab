// The spectrum graph against closed forms: ranges, Lorentzian samples, the
// band-edge breaks, ticks and the mouse rules.
#include <cmath>
#include <vector>

#include "viewer/calc/spectrum.h"
#include "viewer/calc/tests/molfix.h"

namespace orvane {
namespace {

// Brace order matters in the cases below: {1000, 0, 0, -50} is a mode at 1000 with a VCD intensity
// of -50 and neither IR nor Raman intensity.
struct Mode {
  double f, ir, raman, vcd;
};

// Puts the modes on a one-atom model. In the cases below, type 0 goes with the ir column, 1 with
// raman and 2 with vcd. vib_modes is indexed without being grown here, so a mode list has to fit
// what make_model set up. Values are narrowed to float, which is why expected values are compared
// with a tolerance or narrowed the same way.
std::unique_ptr<Model> spectrum_model(const std::vector<Mode>& modes, double hw, int type = 0) {
  auto m = test::make_model({{8, 0, 0, 0}});
  PropBlock& p = *m->props;
  p.n_modes = int(modes.size());
  for (std::size_t k = 0; k < modes.size(); ++k) {
    VibMode& v = p.vib_modes[k];
    v.frequency = float(modes[k].f);
    v.ir_intensity = float(modes[k].ir);
    v.raman_intensity = float(modes[k].raman);
    v.vcd_intensity = float(modes[k].vcd);
  }
  p.disp->freq_half_width = float(hw);
  p.disp->freq_type = type;
  return m;
}

// Returns the first exact match, padding blanks included. The pointer leads into dl, so the list
// must outlive it.
const GText* find_text(const DrawList& dl, const std::string& s) {
  for (const GText& t : dl.texts)
    if (t.text == s) return &t;
  return nullptr;
}

// Minor ticks: short lines from y 22 down to 17 away from the two ends.
std::vector<float> minor_ticks(const DrawList& dl, int w) {
  std::vector<float> xs;
  // x 65 and w - 35 are the two ends of the frequency axis, where ticks are left out of the
  // result. Both are whole numbers that a float holds exactly, so comparing with == works.
  for (const GLine& l : dl.lines)
    if (l.y0 == 22 && l.y1 == 17 && l.x0 == l.x1 && l.x0 != 65 && l.x0 != float(w - 35))
      xs.push_back(l.x0);
  return xs;
}

// With a half width, the axis reaches seven half widths past the outer modes: 1600 and 12.5 give
// 1512.5 to 1687.5. Without one it runs from the first stick to the last, and a single stick,
// whose span would be zero, gets 0.1 on either side. The intensity axis includes zero, and only
// the shown type counts: the Raman case tops out at 7 although an IR value is 9.
TEST(Spectrum, AutomaticRanges) {
  struct Case {
    const char* name;
    std::vector<Mode> modes;
    double hw;
    int type;
    FreqRange want;
  };
  const std::vector<Case> cases = {
      {"no modes", {}, 0.0, 0, {-0.1, 0.1, -0.01, 0.01}},
      // One Lorentzian peaks at its own height I.
      {"one mode", {{1600, 80, 0, 0}}, 12.5, 0, {1600 - 7 * 12.5, 1600 + 7 * 12.5, 0, 80}},
      {"one mode, no width", {{1600, 80, 0, 0}}, 0.0, 0, {1599.9, 1600.1, 0, 80}},
      {"VCD sticks", {{1000, 0, 0, -50}, {2000, 0, 0, 30}}, 0.0, 2, {1000, 2000, -50, 30}},
      {"Raman", {{1000, 5, 7, 0}, {3000, 9, 2, 0}}, 0.0, 1, {1000, 3000, 0, 7}},
      // An imaginary mode is no peak, and the axis spans the real ones.
      {"imaginary mode", {{-340.61, 90, 0, 0}, {1600, 80, 0, 0}}, 0.0, 0, {1599.9, 1600.1, 0, 80}},
      {"imaginary mode, width", {{-340.61, 90, 0, 0}, {1600, 80, 0, 0}}, 12.5, 0,
       {1600 - 7 * 12.5, 1600 + 7 * 12.5, 0, 80}},
  };
  for (const Case& c : cases) {
    auto m = spectrum_model(c.modes, c.hw, c.type);
    const FreqRange r = freq_current_range(*m, freq_shown_set(*m));
    // Floats near 1600 lie about 1.2e-4 apart, so a limit such as 1599.9 can be off by 6e-5 once
    // it has been a float. The tolerance leaves room for that.
    EXPECT_NEAR(r.fmin, c.want.fmin, 1e-4) << c.name;
    EXPECT_NEAR(r.fmax, c.want.fmax, 1e-4) << c.name;
    EXPECT_NEAR(r.imin, c.want.imin, 1e-5) << c.name;
    EXPECT_NEAR(r.imax, c.want.imax, 1e-5) << c.name;
  }
}

// A negative frequency marks an imaginary mode: its row shows the magnitude followed by i, while a
// real mode shows just its number here. In the shown set its intensity becomes 0.0 but the entry
// stays, so positions in the set still match mode indices.
TEST(Spectrum, ImaginaryModeRows) {
  auto m = spectrum_model({{-340.61, 90, 0, 0}, {1600, 80, 0, 0}}, 0.0);
  EXPECT_EQ(mode_row_text(*m->props, 0), " 1  340.61i");
  EXPECT_EQ(mode_row_text(*m->props, 1), " 2");
  EXPECT_EQ(freq_shown_set(*m).I, (std::vector<double>{0.0, 80.0}));
}

// An inverted or empty fixed range keeps its lower limit and gets an upper one that is 1 higher:
// 500..400 becomes 500..501 and 3..3 becomes 3..4.
TEST(Spectrum, StandardizedRangeFixesEmptySpans) {
  auto m = spectrum_model({{1000, 10, 0, 0}}, 5.0);
  DispBlock& d = *m->props->disp;
  d.freq_standardize = 1;
  d.freq_range[0] = 500;
  d.freq_range[1] = 400;
  d.freq_range[2] = 3;
  d.freq_range[3] = 3;
  const FreqRange r = freq_drawn_range(*m, freq_shown_set(*m));
  EXPECT_EQ(r.fmin, 500);
  EXPECT_EQ(r.fmax, 501);
  EXPECT_EQ(r.imin, 3);
  EXPECT_EQ(r.imax, 4);
}

TEST(Spectrum, ZeroLineTickOnlyAboveTheBottom) {
  const int w = 700, h = 150;
  struct Case {
    std::vector<Mode> modes;
    int type;
    bool tick;
  };
  const std::vector<Case> cases = {
      {{{1000, 0, 0, -50}, {2000, 0, 0, 30}}, 2, true},
      {{{1000, 0, 0, -1}, {2000, 0, 0, 300}}, 2, false},  // y0 = 22 + 93/301 < 29
      {{{1000, 40, 0, 0}}, 0, false},
  };
  for (const Case& c : cases) {
    auto m = spectrum_model(c.modes, 0.0, c.type);
    Config cfg;
    const DrawList dl = freq_expose(*m, w, h, cfg);
    const FreqRange r = freq_current_range(*m, freq_shown_set(*m));
    // Height of the zero line: the plot starts at y 22 and is h - 57 = 93 high. For -50..30 this
    // is (1 - 30 / 80) * 93 + 22 = 80.125, well clear of the bottom tick. With no negative
    // intensity it is 22, the bottom itself, and a third tick would coincide with the first.
    const double y0 = (1 - r.imax / (r.imax - r.imin)) * (h - 57) + 22;
    int ticks = 0;  // intensity ticks: bottom, top and the zero line
    for (const GLine& l : dl.lines) ticks += l.x0 == 55 && l.x1 == 50;
    EXPECT_EQ(ticks, c.tick ? 3 : 2) << y0;
    if (c.tick) {
      const GText* t = find_text(dl, "   0.00");
      ASSERT_TRUE(t);
      EXPECT_EQ(t->y, int(y0) - 3);
    }
    if (c.type == 2 && c.tick) {
      // The negative stick hangs below the zero line.
      bool below = false;
      // The mode at 1000 is also fmin, so its stick stands at x 65. Its upper end at y 80, the
      // truncated zero line, is what tells it from other lines at that x.
      for (const GLine& l : dl.lines)
        if (l.x0 == std::trunc(65 + (1000 - r.fmin) / (r.fmax - r.fmin) * (w - 100)) &&
            l.y0 < l.y1 && l.y1 == std::trunc(y0))
          below = true;
      EXPECT_TRUE(below);
    }
  }
}

TEST(Spectrum, SamplesAreTheLorentzianSum) {
  const std::vector<Mode> modes = {{1595, 70, 0, 0}, {3657, 4, 0, 0}, {3756, 45, 0, 0},
                                   {1610, 20, 0, 0}};
  const double hw = 9.0;
  auto m = spectrum_model(modes, hw);
  const FreqRange r{1500, 3800, 0, 100};
  const int w = 700;
  const auto smp = freq_curve_samples(freq_shown_set(*m), hw, r, w);
  const double step = (r.fmax - r.fmin) / (w - 100);
  // The step is 2300 / 600, one sample per pixel, which gives 601 samples with both ends included.
  // The 1e-9 keeps floor from losing the last one when the quotient lands just under 600.
  ASSERT_EQ(smp.size(), std::size_t(std::floor((r.fmax - r.fmin) / step + 1e-9)) + 1);
  for (std::size_t i = 0; i < smp.size(); ++i) {
    const double x = r.fmin + double(i) * step;
    double want = 0;
    for (const Mode& q : modes) {
      // The model stores floats, so the reference sum has to start from the same narrowed values
      // to meet the 1e-12 tolerance.
      const float f = float(q.f), I = float(q.ir);
      // A mode counts only within 20 half widths, here 180 on either side. At that distance its
      // term has dropped to I / 401, so the cut leaves a tiny jump that the reference must
      // reproduce.
      if (std::fabs(x - f) <= 20 * hw) want += I / (1 + ((x - f) / hw) * ((x - f) / hw));
    }
    EXPECT_NEAR(smp[i].x, x, 1e-9);
    EXPECT_NEAR(smp[i].s, want, 1e-12 * std::max(1.0, std::fabs(want))) << x;
  }
  // A tiny span still samples every 0.01.
  const auto fine = freq_curve_samples(freq_shown_set(*m), hw, {1600, 1601, 0, 1}, w);
  EXPECT_EQ(fine.size(), 101u);
}

// A curve that rises past the top of the plot must be split into separate strips instead of being
// drawn flat along the edge. The zoom cuts a peak of 100 at 50, which leaves one branch on each
// side.
TEST(Spectrum, CurveBreaksAndRestartsAtTheBandEdges) {
  const int w = 700, h = 157;  // plot height 100
  auto m = spectrum_model({{1000, 100, 0, 0}}, 10.0);
  DispBlock& d = *m->props->disp;
  d.freq_peaks = 0;
  d.freq_zoom[0] = 900;
  d.freq_zoom[1] = 1100;
  d.freq_zoom[2] = 0;
  d.freq_zoom[3] = 50;  // the peak is twice the top
  Config cfg;
  const DrawList dl = freq_expose(*m, w, h, cfg);
  std::vector<const GStrip*> curve;
  // Closed strips are other outlines, so only the open ones are taken as curve branches.
  for (const GStrip& s : dl.strips)
    if (!s.loop) curve.push_back(&s);
  ASSERT_EQ(curve.size(), 2u);
  const float top = float(h - 35);
  EXPECT_EQ(curve[0]->pts.back().y, top);
  EXPECT_EQ(curve[1]->pts.front().y, top);
  for (const GStrip* s : curve)
    for (const GPoint& p : s->pts) EXPECT_LE(p.y, top);
  // S = 50 at f -+ hw: x = 65 + 90 / 200 * 600 and 65 + 110 / 200 * 600.
  EXPECT_NEAR(curve[0]->pts.back().x, 335, 2);
  EXPECT_NEAR(curve[1]->pts.front().x, 395, 2);
  // The second branch starts on the top edge and drops straight down to its first sample, so its
  // first two points share an x.
  EXPECT_EQ(curve[1]->pts[0].x, curve[1]->pts[1].x);
}

// Ticks stand at multiples of 100 inside the range, negative ones included, and not on the limits:
// 0..1000 has neither 0 nor 1000. A multiple close to the upper limit is dropped as well: 100 is
// drawn when the range ends at 110.5 but not when it ends at 109.5.
TEST(Spectrum, MinorTicksEveryHundred) {
  const int w = 700, h = 150;
  struct Case {
    double fmin, fmax;
    std::vector<double> at;
  };
  const std::vector<Case> cases = {
      {0, 99, {}},
      {10, 110.5, {100}},
      {10, 109.5, {}},
      {-50, 250, {0, 100, 200}},
      {0, 250, {100, 200}},
      {-350, -20, {-100, -200, -300}},
      {0, 1000, {100, 200, 300, 400, 500, 600, 700, 800, 900}},
  };
  for (const Case& c : cases) {
    auto m = spectrum_model({}, 0.0);
    DispBlock& d = *m->props->disp;
    d.freq_zoom[0] = float(c.fmin);
    d.freq_zoom[1] = float(c.fmax);
    d.freq_zoom[2] = 0;
    d.freq_zoom[3] = 1;
    Config cfg;
    std::vector<float> want;
    // For -50..250 the tick at 0 belongs at 65 + 50 / 300 * 600 = 165.
    for (double v : c.at) want.push_back(float(65 + (v - c.fmin) / (c.fmax - c.fmin) * (w - 100)));
    std::vector<float> got = minor_ticks(freq_expose(*m, w, h, cfg), w);
    ASSERT_EQ(got.size(), want.size()) << c.fmin << ".." << c.fmax;
    // The drawing order of the ticks is left open, so both lists are sorted before they are
    // compared.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3);
  }
}

// The sticks stand at x 165 and 169. A click at 167 is two pixels from both and the later mode
// wins; 163 and 171 still reach one stick, 162 and 172 reach none. A y of 22 or less picks
// nothing, while 23 does.
TEST(Spectrum, LeftClickPicksTheLastStickWithinTwoPixels) {
  const int w = 700, h = 150;
  // Range 0..600 over 600 pixels: X(f) = f + 65.
  auto m = spectrum_model({{100, 5, 0, 0}, {104, 5, 0, 0}}, 0.0);
  DispBlock& d = *m->props->disp;
  d.freq_zoom[0] = 0;
  d.freq_zoom[1] = 600;
  d.freq_zoom[2] = 0;
  d.freq_zoom[3] = 10;
  struct Case {
    double x, y;
    int want;
  };
  const std::vector<Case> cases = {{167, 80, 1}, {167.9, 80, 1}, {163, 80, 0}, {164, 80, 0},
                                   {171, 80, 1}, {172, 80, -1}, {162, 80, -1}, {167, 22, -1},
                                   {167, 10, -1}, {167, 23, 1}};
  for (const Case& c : cases) EXPECT_EQ(freq_pick(*m, c.x, c.y, w, h), c.want) << c.x << "," << c.y;
  // "Standardize" picks in the fixed range.
  d.freq_standardize = 1;
  d.freq_range[0] = 0;
  d.freq_range[1] = 300;
  // With 0..300 over 600 pixels the first stick moves to x 265 and the second to 273, so a click
  // at 266 can only mean mode 0. The zoom set above is still there and must not be used.
  EXPECT_EQ(freq_pick(*m, 65 + 200 + 1, 80, w, h), 0);
}

TEST(Spectrum, MiddleClickWithoutMotionZoomsToTheMinimumWindow) {
  const int w = 700, h = 157;
  auto m = spectrum_model({{1000, 50, 0, 0}, {2000, 100, 0, 0}}, 0.0);
  // Taken before the drag, because the release changes the zoom that freq_current_range reads.
  const FreqRange r0 = freq_current_range(*m, freq_shown_set(*m));
  DispBlock& d = *m->props->disp;
  freq_drag_press(d, 365, 57, h);
  freq_drag_release(*m, 365, 57, w, h);
  EXPECT_EQ(d.freq_drag[0], d.freq_drag[2]);
  const FreqRange r = freq_current_range(*m, freq_shown_set(*m));
  // The click converts to f = 1500. Its y counts from the top of the window, so 157 - 57 = 100
  // from the bottom, less the margin of 22, gives I = 78. The new window is 0.2 by 0.02 around
  // that point.
  const double f = (365 - 65) / 600.0 * (r0.fmax - r0.fmin) + r0.fmin;
  const double I = (100 - 22) / 100.0 * (r0.imax - r0.imin) + r0.imin;
  EXPECT_NEAR(r.fmax - r.fmin, 0.2, 1e-3);
  EXPECT_NEAR(r.imax - r.imin, 0.02, 1e-5);
  EXPECT_NEAR((r.fmin + r.fmax) / 2, f, 1e-2);
  EXPECT_NEAR((r.imin + r.imax) / 2, I, 1e-3);
}

// The drag runs leftwards and down, so the release has to sort the corners: the lower limits come
// from the release point and the upper ones from the press. The motion uses fractional
// coordinates, yet the limits come out as whole numbers.
TEST(Spectrum, DragZoomsToTheRectangle) {
  const int w = 700, h = 157;
  auto m = spectrum_model({{1000, 50, 0, 0}, {2000, 100, 0, 0}}, 0.0);
  DispBlock& d = *m->props->disp;
  d.freq_zoom[0] = 0;
  d.freq_zoom[1] = 600;
  d.freq_zoom[2] = 0;
  d.freq_zoom[3] = 100;
  freq_drag_press(d, 365, 57, h);       // f 300, I 78
  freq_drag_motion(d, 165.7, 127.2, h);  // f 100, I 8
  Config cfg;
  EXPECT_FALSE(freq_expose(*m, w, h, cfg).strips.empty());
  freq_drag_release(*m, 165, 127, w, h);
  EXPECT_FLOAT_EQ(d.freq_zoom[0], 100);
  EXPECT_FLOAT_EQ(d.freq_zoom[1], 300);
  EXPECT_FLOAT_EQ(d.freq_zoom[2], 8);
  EXPECT_FLOAT_EQ(d.freq_zoom[3], 78);
}

// A selected stick that is too short to notice gets an arrow under the axis, at y 17 below the
// baseline of 22. The arrow depends on the sticks being shown: with freq_peaks off, even the stick
// of 9 has none.
TEST(Spectrum, ShortSelectedStickGetsTheArrow) {
  const int w = 700, h = 157;
  struct Case {
    double intensity;
    int peaks;
    bool arrow;
  };
  // Range 0..100 over 100 pixels: a stick of 9 is short, one of 10 is not.
  const std::vector<Case> cases = {{9, 1, true}, {10, 1, false}, {9, 0, false}, {80, 1, false}};
  for (const Case& c : cases) {
    auto m = spectrum_model({{300, c.intensity, 0, 0}, {400, 100, 0, 0}}, 0.0);
    DispBlock& d = *m->props->disp;
    d.freq_sel = 0;
    d.freq_peaks = std::uint8_t(c.peaks);
    d.freq_zoom[0] = 0;
    d.freq_zoom[1] = 600;
    d.freq_zoom[2] = 0;
    d.freq_zoom[3] = 100;
    Config cfg;
    const DrawList dl = freq_expose(*m, w, h, cfg);
    ASSERT_EQ(dl.arrows.size(), c.arrow ? 1u : 0u) << c.intensity;
    if (c.arrow) {
      EXPECT_EQ(dl.arrows[0].x, 365);
      EXPECT_EQ(dl.arrows[0].y, 17);
      EXPECT_EQ(dl.arrows[0].color[0], 1.0f);
    }
    if (c.peaks) {
      bool red = false;
      // Whenever sticks are drawn, the selected one is red and two wide, with or without the
      // arrow.
      for (const GLine& l : dl.lines) red |= l.x0 == 365 && l.width == 2 && l.color[0] == 1;
      EXPECT_TRUE(red);
    }
    // The caption appears in all four cases, also with the sticks off, and counts modes from 1, so
    // freq_sel 0 reads Mode#1.
    EXPECT_TRUE(find_text(dl, strf("Mode#1 () Frequency=%7.3f IR-Intensity=%7.3f", 300.0,
                                   double(float(c.intensity)))));
  }
}

// Raman intensities of 0 and 1 count as uniform, while 0.5 does not. The span is the distance
// between the outermost frequencies, 3000 - 1000, and is 0 for a single mode.
TEST(Spectrum, RamanUniformAndSpan) {
  auto a = spectrum_model({{1000, 1, 0, 0}, {1500, 1, 1, 0}, {3000, 1, 0, 0}}, 0);
  EXPECT_TRUE(raman_uniform(*a->props));
  EXPECT_DOUBLE_EQ(freq_span(*a->props), 2000);
  auto b = spectrum_model({{1000, 1, 0.5, 0}}, 0);
  EXPECT_FALSE(raman_uniform(*b->props));
  EXPECT_DOUBLE_EQ(freq_span(*b->props), 0);
}

}  // namespace
}  // namespace orvane
