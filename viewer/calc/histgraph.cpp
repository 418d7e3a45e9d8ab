/*
 * Draws the energy curve of an optimisation, scan or path as a DrawList and maps mouse clicks back
 * to steps. history_data gathers views into the property block, and draw_history_graph lays them
 * out with history_x and history_y. history_pick uses the same history_x, so clicks and points
 * agree. The current step is shared through a pointer into the block, so a correction made while
 * drawing is kept there.
 */
#include "viewer/calc/histgraph.h"

#include <algorithm>
#include <cmath>

namespace orvane {

template <class T>
static std::span<const T> first(const Buffer<T>& b, int n) {
  // Clamps the count to between 0 and the buffer size, so a step count ahead of the data gives a
  // shorter view.
  return {b.data(), std::min(b.size(), std::size_t(std::max(0, n)))};
}

// The spans and the pointer refer to p, which must outlive the result and keep its buffers
// unchanged in the meantime.
HistoryData history_data(PropBlock& p, History h) {
  HistoryData d;
  switch (h) {
    case History::optimisation:
      d = {p.opt_steps, first(p.opt_energy, p.opt_steps), {}, &p.opt_cur};
      break;
    case History::scan:
      d = {p.scan_steps, first(p.scan_energy, p.scan_steps), first(p.scan_value, p.scan_steps),
           &p.scan_cur};
      break;
    case History::path:
      d = {p.path_steps, first(p.path_energy, p.path_steps), first(p.path_value, p.path_steps),
           &p.path_cur};
      break;
  }
  // Lowers n to the energies present, which lets the drawing loops index energy without further
  // checks. The value span may still be shorter.
  if (int(d.energy.size()) < d.n) d.n = int(d.energy.size());
  return d;
}

int history_displayed_set(History h) {
  return h == History::optimisation ? 0 : h == History::path ? 1 : 2;
}

double history_x(int i, int n, int w) {
  // A single point sits in the middle of the axis, which also avoids dividing by n - 1 = 0.
  if (n <= 1) return 105 + (w - 125) / 2.0;
  // Spreads the points from 105 to w - 20: with w = 325 and n = 5 they lie 50 apart, from 105 to
  // 305.
  return 105 + double(i) * (w - 125) / (n - 1);
}

double history_y(double e, double lo, double hi, int h) {
  const double yt = h - 35;
  // Equal energies would divide by zero, so a flat curve runs halfway between 25 and the top.
  if (hi <= lo) return (yt + 25) / 2.0;
  // hi lands on h - 35 and lo on 25: for h = 235 that is 200 and 25.
  return yt + (h - 60) * (e - hi) / (hi - lo);
}

DrawList draw_history_graph(History kind, const HistoryData& d, const Rgba& color, int w, int h,
                            const Config& c) {
  DrawList dl;
  const int n = d.n;
  if (n <= 0 || !d.cur) return dl;
  double hi = -99999999.0, lo = 99999999.0;
  for (int i = 0; i < n; ++i) {
    hi = std::max(hi, d.energy[std::size_t(i)]);
    lo = std::min(lo, d.energy[std::size_t(i)]);
  }
  // An invalid current step becomes the last one, and this is written back to the model, not just
  // used for the drawing.
  if (*d.cur < 0 || *d.cur >= n) *d.cur = n - 1;
  const int cur = *d.cur;
  const Rgba fg = rgba(c.foreg_RGB, 1.0f);
  const int yt = h - 35;
  auto line = [&](double x0, double y0, double x1, double y1, float width) {
    dl.lines.push_back({float(x0), float(y0), float(x1), float(y1), fg, width});
  };
  line(95, 25, 95, yt, 1);
  line(95, 25, 90, 25, 1);
  line(95, yt, 90, yt, 1);
  dl.texts.push_back({4, 22, strf("%13lf Eh", lo), fg});
  dl.texts.push_back({4, yt - 3, strf("%13lf Eh", hi), fg});
  dl.texts.push_back(
      {4, yt - 24,
       strf(kind == History::optimisation ? "Cycle %d Energy:" : "Step %d Energy:", cur + 1), fg});
  dl.texts.push_back({4, yt - 39, strf("%13lf Eh ", d.energy[std::size_t(cur)]), fg});
  // The values may run out before the energies, so the step is checked against their own length.
  if (kind != History::optimisation && std::size_t(cur) < d.value.size()) {
    dl.texts.push_back({4, yt - 54, kind == History::scan ? "Scan value:" : "DOS:", fg});
    dl.texts.push_back({4, yt - 69, strf("%13lf", d.value[std::size_t(cur)]), fg});
  }
  line(105, 20, w - 20, 20, 1);
  line(105, 20, 105, 15, 1);
  dl.texts.push_back({103, 6, "1", fg});
  line(w - 20, 20, w - 20, 15, 1);
  dl.texts.push_back({w - 25, 6, strf("%d", n), fg});
  GStrip curve{{}, color, 1.0f};
  curve.pts.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const double x = history_x(i, n, w);
    // Every tenth step gets a thicker tick, counted from 1 as in the labels.
    line(x, 20, x, 15, (i + 1) % 10 == 0 ? 2.0f : 1.0f);
    const double y = history_y(d.energy[std::size_t(i)], lo, hi, h);
    curve.pts.push_back({float(x), float(y)});
  }
  for (int i = 0; i < n; ++i)
    dl.dots.push_back({curve.pts[std::size_t(i)].x, curve.pts[std::size_t(i)].y,
                       i == cur ? Rgba{1, 0, 0, 1} : color, 5.0f});
  // Moved only now, since the loop above still reads the points.
  dl.strips.push_back(std::move(curve));
  return dl;
}

// Returns the step within 2 pixels of x, or -1. With w = 325 and n = 5, x = 156.7 is cut to 156
// and finds step 1 at 155. Where crowded points both match, the later one wins.
int history_pick(int n, double x, int w) {
  const int ex = int(std::trunc(x));
  int sel = -1;
  for (int i = 0; i < n; ++i) {
    const int xi = int(std::trunc(history_x(i, n, w)));
    if (std::abs(xi - ex) <= 2) sel = i;
  }
  return sel;
}

// Passing either end lands on the opposite end whatever the size of delta, with no remainder
// carried over: step 3 of 5 plus 4 gives 0. Without steps the result is -1.
int step_wrap(int cur, int delta, int n) {
  if (n <= 0) return -1;
  int c = cur + delta;
  if (c >= n) c = 0;
  if (c < 0) c = n - 1;
  return c;
}

}  // namespace orvane
