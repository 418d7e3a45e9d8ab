// Timers, the animation step, the history graphs and the capture names.
#include <cmath>
#include <vector>

#include "viewer/calc/capture.h"
#include "viewer/calc/histgraph.h"
#include "viewer/calc/timers.h"
#include "viewer/calc/tests/molfix.h"

namespace orvane {
namespace {

TEST(Timers, IntervalsBySpeed) {
  struct Case {
    int speed, freq, path, scan, opt;
  };
  // With integer division the expected values fit 100 / (speed + 1) + 2 for freq, 500 / (speed +
  // 1) + 1 for path and scan, and 300 / (speed + 1) + 2 for opt. At speed 100 the first quotient
  // is 0, and the added 2 keeps the interval above zero.
  const std::vector<Case> cases = {{100, 2, 5, 5, 4}, {1, 52, 251, 251, 152}, {10, 11, 46, 46, 29}};
  for (const Case& c : cases) {
    EXPECT_EQ(freq_anim_interval(c.speed), c.freq) << c.speed;
    EXPECT_EQ(path_play_interval(c.speed), c.path) << c.speed;
    EXPECT_EQ(scan_play_interval(c.speed), c.scan) << c.speed;
    EXPECT_EQ(geom_opt_play_interval(c.speed), c.opt) << c.speed;
  }
  EXPECT_EQ(free_spin_interval(10), 5);
  EXPECT_EQ(free_spin_interval(100), 1);
}

TEST(Timers, AnimationIsATriangleWaveOfAbout106Ticks) {
  EXPECT_FLOAT_EQ(freq_anim_step(10), float(0.03 * std::pow(10.0, 0.1)));
  EXPECT_FLOAT_EQ(freq_anim_step(1), 0.03f);
  DispBlock d;
  std::vector<int> turns;  // ticks at which the direction turns down
  float lo = 0, hi = 0;
  for (int t = 1; t <= 400; ++t) {
    // The direction has to be read before the advance, since a turn shows only as a change from 1
    // to 0 across one tick.
    const std::uint8_t dir = d.freq_anim_dir;
    freq_anim_advance(d, 10);
    lo = std::min(lo, d.freq_anim_phase);
    hi = std::max(hi, d.freq_anim_phase);
    if (dir == 1 && d.freq_anim_dir == 0) turns.push_back(t);
  }
  ASSERT_GE(turns.size(), 3u);
  // One period runs from -1 to 1 and back, a path of 4, divided by the step of about 0.0378. The
  // 400 ticks hold more than three periods, enough for several intervals between turns.
  const double period = 4.0 / (0.03 * std::pow(10.0, 0.1));  // 105.9
  for (std::size_t i = 1; i < turns.size(); ++i) EXPECT_NEAR(turns[i] - turns[i - 1], period, 3.0);  // each turn overshoots
  EXPECT_GT(hi, 1.0f);
  EXPECT_LT(hi, 1.0f + freq_anim_step(10));
  EXPECT_LT(lo, -1.0f);
  EXPECT_GT(lo, -1.0f - freq_anim_step(10));
}

std::unique_ptr<Model> history_model(const std::vector<double>& e) {
  auto m = test::make_model({{1, 0, 0, 0}});
  PropBlock& p = *m->props;
  p.opt_steps = int(e.size());
  // An empty history still allocates one element, so the size passed is never zero. EXPECT is used
  // because ASSERT returns without a value and cannot stand in a function that returns a model.
  EXPECT_TRUE(p.opt_energy.allocate(e.size() ? e.size() : 1));
  for (std::size_t i = 0; i < e.size(); ++i) p.opt_energy[i] = e[i];
  return m;
}

TEST(Histories, StepAndEnergyMapping) {
  const int w = 350, h = 150;
  struct Case {
    int i, n;
    double x;
  };
  // Steps spread evenly from 105 to w - 20 = 330, so step 2 of 5 lies at 105 + 225 * 2 / 4 =
  // 217.5. A single step has no spacing to divide by and goes to the middle.
  for (const Case& c : std::vector<Case>{{0, 5, 105}, {4, 5, 330}, {2, 5, 217.5}, {0, 1, 217.5}})
    EXPECT_DOUBLE_EQ(history_x(c.i, c.n, w), c.x) << c.i << "/" << c.n;
  EXPECT_DOUBLE_EQ(history_y(-76.0, -76.4, -76.0, h), 115);  // largest at the top
  EXPECT_DOUBLE_EQ(history_y(-76.4, -76.4, -76.0, h), 25);   // smallest at 25
  EXPECT_DOUBLE_EQ(history_y(-76.2, -76.4, -76.0, h), 70);
  EXPECT_DOUBLE_EQ(history_y(-5.0, -5.0, -5.0, h), 70);      // all equal: middle
}

TEST(Histories, GraphMarksTheCurrentStepAndEveryTenthTick) {
  const int w = 350, h = 150;
  std::vector<double> e;
  // Energies fall from step to step, so the first is the largest and its dot must lie at the top,
  // h - 35.
  for (int i = 0; i < 25; ++i) e.push_back(-76.0 - 0.01 * i);
  auto m = history_model(e);
  HistoryData d = history_data(*m->props, History::optimisation);
  Config cfg;
  const DrawList dl = draw_history_graph(History::optimisation, d, {0, 0, 1, 1}, w, h, cfg);
  EXPECT_EQ(m->props->opt_cur, 24);  // -1 becomes the last step
  std::vector<int> thick;
  // Thick ticks mark steps 10 and 20, indices 9 and 19. Their positions, 189.375 and 283.125, are
  // compared as rounded pixels, 189 and 283.
  for (const GLine& l : dl.lines)
    if (l.y0 == 20 && l.y1 == 15 && l.x0 == l.x1 && l.width == 2) thick.push_back(int(l.x0 + 0.5));
  ASSERT_EQ(thick.size(), 2u);
  EXPECT_EQ(thick[0], int(history_x(9, 25, w) + 0.5));
  EXPECT_EQ(thick[1], int(history_x(19, 25, w) + 0.5));
  ASSERT_EQ(dl.dots.size(), 25u);
  EXPECT_EQ(dl.dots[24].color[0], 1);
  EXPECT_EQ(dl.dots[23].color[2], 1);
  EXPECT_FLOAT_EQ(dl.dots[0].y, float(h - 35));  // largest energy first
  bool caption = false, label = false;
  for (const GText& t : dl.texts) {
    caption |= t.text == "Cycle 25 Energy:";
    label |= t.text == "25" && t.x == w - 25;
  }
  EXPECT_TRUE(caption);
  EXPECT_TRUE(label);
}

TEST(Histories, ScanAndPathShowTheirSecondValue) {
  auto m = test::make_model({{1, 0, 0, 0}});
  PropBlock& p = *m->props;
  p.scan_steps = p.path_steps = 2;
  for (auto* b : {&p.scan_energy, &p.scan_value, &p.path_energy, &p.path_value})
    ASSERT_TRUE(b->allocate(2));
  p.scan_energy[0] = -1;
  p.scan_energy[1] = -2;
  p.scan_value[0] = 1.5;
  p.scan_value[1] = 1.75;
  p.path_energy[0] = -3;
  p.path_energy[1] = -3;
  p.path_value[0] = 0.25;
  p.path_value[1] = 0.5;
  // Only the scan gets a current step. The path is left unset and falls back to its last one, so
  // the cases below expect "Step 1" with 1.5 and "Step 2" with 0.5.
  p.scan_cur = 0;
  Config cfg;
  struct Case {
    History h;
    const char* step;
    const char* name;
    const char* value;
  };
  for (const Case& c : std::vector<Case>{{History::scan, "Step 1 Energy:", "Scan value:", "     1.500000"},
                                         {History::path, "Step 2 Energy:", "DOS:", "     0.500000"}}) {
    const DrawList dl = draw_history_graph(c.h, history_data(p, c.h), {1, 1, 1, 1}, 390, 150, cfg);
    // Each of the three texts must occur exactly once, since a duplicate would raise the sum above
    // 3. Name and value are also tied to their heights, 61 and 46.
    int found = 0;
    for (const GText& t : dl.texts)
      found += (t.text == c.step) + (t.text == c.name && t.y == 61) + (t.text == c.value && t.y == 46);
    EXPECT_EQ(found, 3) << c.name;
  }
  EXPECT_EQ(history_displayed_set(History::optimisation), 0);
  EXPECT_EQ(history_displayed_set(History::path), 1);
  EXPECT_EQ(history_displayed_set(History::scan), 2);
}

TEST(Histories, ClicksWithinTwoPixelsAndWrappingSteps) {
  const int w = 350, n = 5;  // steps at 105, 161.25, 217.5, 273.75, 330
  struct Case {
    double x;
    int want;
  };
  // The results fit a comparison of whole pixels with fractions dropped on both sides. Step 2 at
  // 217.5 counts as 217, so 215 to 219 hit and 220 misses; step 1 at 161.25 counts as 161, so
  // 163.9 hits as 163 and 164 misses.
  for (const Case& c : std::vector<Case>{{217, 2}, {219, 2}, {215, 2}, {214, -1}, {220, -1},
                                         {163.9, 1}, {164, -1}, {103, 0}, {102, -1}})
    EXPECT_EQ(history_pick(n, c.x, w), c.want) << c.x;
  struct Wrap {
    int cur, delta, n, want;
  };
  // An unset step, -1, goes to the first step when moving forward and to the last when moving
  // back. With no steps the result is -1, and a single step wraps onto itself.
  for (const Wrap& c : std::vector<Wrap>{{4, 1, 5, 0}, {0, -1, 5, 4}, {-1, -1, 5, 4}, {-1, 1, 5, 0},
                                         {2, 1, 5, 3}, {0, 1, 0, -1}, {0, 1, 1, 0}})
    EXPECT_EQ(step_wrap(c.cur, c.delta, c.n), c.want) << c.cur << " " << c.delta;
}

TEST(Capture, DefaultNamesAndCounters) {
  CaptureCounters c;
  using S = CaptureSource;
  struct Step {
    S src;
    bool saved;
    const char* name;
  };
  // The order matters, as the counters carry over from one entry to the next. The viewer and
  // builder menus share one: two viewer saves make the builder start at 2, and its save moves the
  // viewer to 3. The popup has its own, so it starts without a number despite the same prefix.
  const std::vector<Step> steps = {
      {S::viewer_menu, true, "mol_capture.jpg"},   {S::viewer_menu, false, "mol_capture1.jpg"},
      {S::viewer_menu, true, "mol_capture1.jpg"},  {S::builder_menu, true, "build_capture2.jpg"},
      {S::orbital, true, "orb_capture.jpg"},       {S::orbital, false, "orb_capture1.jpg"},
      {S::molecule_popup, true, "mol_capture.jpg"}, {S::frequency, true, "freq_capture.jpg"},
      {S::nmr, true, "nmr_capture.jpg"},           {S::viewer_menu, false, "mol_capture3.jpg"},
  };
  for (const Step& s : steps) {
    // The name is asked for before the save is reported. A cancelled capture does not advance the
    // counter, so its name is offered again.
    EXPECT_EQ(capture_default_name(s.src, c), s.name);
    if (s.saved) capture_saved(s.src, c);
  }
}

TEST(Capture, RowsFramesAndEstimates) {
  // Three bytes per pixel are rounded up to a multiple of 4: 401 pixels need 1203 bytes and take
  // 1204.
  for (auto [w, row] : std::vector<std::pair<int, int>>{{401, 1204}, {400, 1200}, {1, 4}, {3, 12}})
    EXPECT_EQ(capture_row_size(w), row) << w;
  // Sides are rounded down to a multiple of 16, so anything below 16 becomes 0.
  EXPECT_EQ(frame_side(401), 400);
  EXPECT_EQ(frame_side(299), 288);
  EXPECT_EQ(frame_side(16), 16);
  EXPECT_EQ(frame_side(15), 0);
  EXPECT_EQ(movie_size_estimate(2000), "  ~ 150 MB (80 sec @ 25fps)");
  EXPECT_EQ(movie_size_estimate(1000), "  ~ 75 MB (40 sec @ 25fps)");
  EXPECT_EQ(movie_frame_name("/tmp/rec", 0), "/tmp/rec/orvane00000.jpg");
  EXPECT_EQ(movie_frame_name("/tmp/rec/", 12345), "/tmp/rec/orvane12345.jpg");
  // The five characters after the prefix need not be digits, but there must be exactly five,
  // between "orvane" and ".jpg".
  for (auto [n, ok] : std::vector<std::pair<const char*, bool>>{
           {"orvane00000.jpg", true}, {"orvaneabcde.jpg", true}, {"orvane0000.jpg", false},
           {"orvane000000.jpg", false}, {"orvane00000.png", false}, {"xrvane00000.jpg", false}})
    EXPECT_EQ(is_movie_frame_name(n), ok) << n;
}

TEST(Capture, EncoderArgumentsNeverGoThroughAShell) {
  // Quotes in the command group words and are removed, whereas the output path is appended whole
  // as the last argument, its spaces, quotes and semicolon unchanged. A blank command yields no
  // arguments at all, not even the path.
  const auto a = movie_encoder_argv("mencoder \"mf://*.jpg\" -mf fps=25 -o", "/home/u/my \"film\";rm x.avi");
  const std::vector<std::string> want = {"mencoder", "mf://*.jpg", "-mf", "fps=25", "-o",
                                         "/home/u/my \"film\";rm x.avi"};
  EXPECT_EQ(a, want);
  EXPECT_TRUE(movie_encoder_argv("  ", "out.avi").empty());
}

}  // namespace
}  // namespace orvane
