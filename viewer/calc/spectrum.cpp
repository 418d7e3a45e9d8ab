/*
 * Turns the vibrational modes into a drawing list, and mouse actions into a picked mode or a zoom.
 * freq_shown_set chooses the values first, a range is derived from them or from stored settings,
 * and Plot maps both to pixels for drawing and picking alike. Press, motion and release pass the
 * rectangle on through freq_drag, and the release turns it into freq_zoom, which later ranges use.
 * Functions taking a Model need m.props, and all but freq_shown_set need its disp as well.
 */
#include "viewer/calc/spectrum.h"

#include <algorithm>
#include <cmath>

namespace orvane {

// Entry k of the set is mode k of vib_modes, so an index found in the set also serves as a mode
// index. Without a disp block the unscaled IR values are used, and a type other than 1 or 2 also
// means IR.
FreqSet freq_shown_set(const Model& m) {
  FreqSet s;
  const PropBlock& p = *m.props;
  const bool sqm = p.disp && p.disp->show_sqm;
  const int type = p.disp ? p.disp->freq_type : 0;
  s.f.resize(std::size_t(p.n_modes));
  s.I.resize(std::size_t(p.n_modes));
  for (int k = 0; k < p.n_modes; ++k) {
    const VibMode& v = p.vib_modes[std::size_t(k)];
    s.f[std::size_t(k)] = sqm ? v.sqm_frequency : v.frequency;
    const float i0 = sqm ? v.sqm_ir_intensity : v.ir_intensity;
    const float i1 = sqm ? v.sqm_raman_intensity : v.raman_intensity;
    const float i2 = sqm ? v.sqm_vcd_intensity : v.vcd_intensity;
    // an imaginary mode (a negative wavenumber) is no absorption: no peak
    s.I[std::size_t(k)] = s.f[std::size_t(k)] < 0 ? 0.0 : type == 1 ? i1 : type == 2 ? i2 : i0;
  }
  return s;
}

std::string mode_row_text(const PropBlock& p, int k) {
  // The row uses the unscaled frequency, even while the graph shows the scaled set.
  const double f = p.vib_modes[std::size_t(k)].frequency;
  char text[64];
  if (f < 0) std::snprintf(text, sizeof text, " %d  %.2fi", k + 1, -f);
  else std::snprintf(text, sizeof text, " %d", k + 1);
  return text;
}

// A mode adds its full intensity at its own frequency and half of it one half-width away: I = 4
// and hw = 10 give 4 * 100 / 200 = 2 at a distance of 10. hw must not be 0, because a mode exactly
// at x would then give 0 / 0; the callers here test for that first.
double lorentz_sum(const FreqSet& s, double hw, double x, double cut) {
  const double lim = cut * hw, hw2 = hw * hw;
  double sum = 0.0;
  for (std::size_t k = 0; k < s.f.size(); ++k) {
    const double d = x - s.f[k];
    if (std::fabs(d) <= lim) sum += s.I[k] * hw2 / (d * d + hw2);
  }
  return sum;
}

FreqRange freq_auto_range(const FreqSet& s, double hw, int type) {
  FreqRange r;
  const std::size_t n = s.f.size();
  if (n == 0) return r;  // mode 0 of an empty table: all zero
  // the axis spans the real modes; imaginary ones only when there are no others
  const bool real = std::any_of(s.f.begin(), s.f.end(), [](double f) { return f >= 0; });
  // With real modes present the limits start inverted, so the first real mode sets both. Otherwise
  // every mode passes the test in the loop and mode 0 is a valid start.
  r.fmin = real ? 1e300 : s.f[0];
  r.fmax = real ? -1e300 : s.f[0];
  double lo = s.I[0], hi = s.I[0];
  for (std::size_t k = 0; k < n; ++k) {
    if (!real || s.f[k] >= 0) {
      r.fmin = std::min(r.fmin, s.f[k]);
      r.fmax = std::max(r.fmax, s.f[k]);
    }
    lo = std::min(lo, s.I[k]);
    hi = std::max(hi, s.I[k]);
  }
  // At 7 half-widths a peak has dropped to 1/50 of its height, so the outermost peaks fit with
  // nearly all of their tails.
  r.fmin -= 7 * hw;
  r.fmax += 7 * hw;
  r.imin = type == 2 ? lo : 0.0;
  r.imax = hi;
  if (hw != 0.0) {
    // Overlapping peaks add up, so the curve can rise above the largest single intensity: two
    // modes of intensity 3 at one frequency need 6. The sum is sampled only at the modes'
    // frequencies. The lower end stays at 0 or below except for type 2, whose intensities may be
    // negative.
    double top = -10000.0, bot = type == 2 ? 10000.0 : 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double v = lorentz_sum(s, hw, s.f[j], 10.0);
      top = std::max(top, v);
      bot = std::min(bot, v);
    }
    r.imin = bot;
    r.imax = top;
  }
  return r;
}

void freq_min_spans(FreqRange& r) {
  // Each end moves by the full amount, so a span of 0 becomes 0.02 and not 0.01. The mapping to
  // pixels divides by these spans.
  if (r.imax - r.imin < 0.01) {
    r.imin -= 0.01;
    r.imax += 0.01;
  }
  if (r.fmax - r.fmin < 0.1) {
    r.fmin -= 0.1;
    r.fmax += 0.1;
  }
}

FreqRange freq_current_range(const Model& m, const FreqSet& s) {
  const DispBlock& d = *m.props->disp;
  FreqRange r;
  // Two zeros in the frequency pair mean that no zoom is set; the intensity pair is not looked at.
  if (d.freq_zoom[0] == 0.0f && d.freq_zoom[1] == 0.0f)
    r = freq_auto_range(s, d.freq_half_width, d.freq_type);
  else
    r = {d.freq_zoom[0], d.freq_zoom[1], d.freq_zoom[2], d.freq_zoom[3]};
  freq_min_spans(r);
  return r;
}

FreqRange freq_standard_range(const DispBlock& d) {
  FreqRange r{d.freq_range[0], d.freq_range[1], d.freq_range[2], d.freq_range[3]};
  if (r.fmax <= r.fmin) r.fmax = r.fmin + 1.0;
  if (r.imax <= r.imin) r.imax = r.imin + 1.0;
  return r;
}

// Both coordinates must differ, so a press alone, or a purely horizontal or vertical movement,
// does not count as a drag.
static bool drag_active(const float* g) { return g[0] != g[2] && g[1] != g[3]; }

FreqRange freq_drawn_range(const Model& m, const FreqSet& s) {
  const DispBlock& d = *m.props->disp;
  if (!drag_active(d.freq_drag) && d.freq_standardize) return freq_standard_range(d);
  return freq_current_range(m, s);
}

std::vector<Sample> freq_curve_samples(const FreqSet& s, double hw, const FreqRange& r, int w) {
  std::vector<Sample> out;
  const double df = r.fmax - r.fmin;
  const double pw = w - 100;
  if (df <= 0.0) return out;
  // One sample per pixel column: 0 to 4000 in a window 900 wide gives a step of 5 and 801 samples.
  // A window too narrow for a plot takes the whole span as one step.
  double step = pw > 0 ? df / pw : df;
  if (step < 0.01) step = 0.01;
  const std::size_t n = std::size_t(df / step) + 2;
  out.reserve(n);
  for (std::size_t i = 0;; ++i) {
    // Computed from i rather than by repeated addition, so rounding errors do not build up along
    // the curve.
    const double x = r.fmin + double(i) * step;
    if (x > r.fmax) break;
    out.push_back({x, hw == 0.0 ? 0.0 : lorentz_sum(s, hw, x, 20.0)});
  }
  return out;
}

namespace {

// Maps a range to window pixels, leaving margins of 65 left, 35 right, 22 below and 35 above. y0
// is the pixel height of intensity 0: for intensities -1 to 3 and h = 457, ph is 400 and y0 is
// 0.25 * 400 + 22 = 122, so -1 lands on 22 and 3 on 422. Both spans of the range must be non-zero.
struct Plot {
  double fmin, df, imax, di, pw, ph, y0;
  int w, h;
  Plot(const FreqRange& r, int w_, int h_)
      : fmin(r.fmin), df(r.fmax - r.fmin), imax(r.imax), di(r.imax - r.imin), pw(w_ - 100),
        ph(h_ - 57), y0((1.0 - r.imax / (r.imax - r.imin)) * (h_ - 57) + 22), w(w_), h(h_) {}
  double X(double f) const { return (f - fmin) / df * pw + 65; }
  double Y(double i) const { return y0 + i / di * ph; }
  double top() const { return h - 35; }
};

double clampd(double v, double lo, double hi) { return v > hi ? hi : v < lo ? lo : v; }

// Indexed by scaled or not, then by intensity kind. Every entry must take the same arguments in
// the same order: int, string, two doubles.
const char* kCaption[2][3] = {
    {"Mode#%d (%s) Frequency=%7.3f IR-Intensity=%7.3f",
     "Mode#%d (%s) Frequency=%7.3f Raman-Intensity=%7.3f",
     "Mode#%d (%s) Frequency=%7.3f VCD-Intensity=%7.3f"},
    {"Mode#%d (%s - SQM) Frequency=%7.3f IR-Intensity=%7.3f",
     "Mode#%d (%s - SQM) Frequency=%7.3f Raman-Intensity=%7.3f",
     "Mode#%d (%s - SQM) Frequency=%7.3f VCD-Intensity=%7.3f"}};

}  // namespace

// Builds the list in steps: sticks, curve, then captions, axes and ticks. A range with an empty
// span returns an empty list before Plot can divide by it.
DrawList draw_freq_graph(const Model& m, const FreqSet& s, const FreqRange& r, const Rgba& color,
                         int w, int h, const Config& c) {
  DrawList dl;
  const PropBlock& p = *m.props;
  const DispBlock& d = *p.disp;
  if (r.imax - r.imin <= 0.0 || r.fmax - r.fmin <= 0.0) return dl;
  const Plot P(r, w, h);
  const double top = P.top();
  const int n = int(s.f.size());
  const Rgba red{1, 0, 0, color[3]};
  bool arrow = false;
  double arrow_x = 0;
  if (d.freq_peaks) {
    for (int k = 0; k < n; ++k) {
      const double f = s.f[std::size_t(k)];
      if (f < r.fmin || f > r.fmax) continue;
      const double x = std::trunc(P.X(f));
      // Both ends are clamped to the plot band, so a zoom that cuts off the tip or the zero line
      // still leaves the stick inside the frame. A negative intensity hangs below the zero line.
      const double yt = clampd(std::trunc(P.Y(s.I[std::size_t(k)])), 22, top);
      const double yb = clampd(std::trunc(P.y0), 22, top);
      const bool sel = k == d.freq_sel;
      dl.lines.push_back({float(x), float(yt), float(x), float(yb), sel ? red : color,
                          sel ? 2.0f : 1.0f});
      // A selected stick less than 10 pixels high is hard to see, so an arrow marks it below the
      // axis. With ph = 400 and a span of 4, an intensity of 0.05 is 5 pixels high and gets one.
      if (sel && s.I[std::size_t(k)] / P.di * P.ph < 10.0) {
        arrow = true;
        arrow_x = x;
      }
    }
  }
  // The curve, broken where it leaves the band and restarted at that edge.
  const std::vector<Sample> smp = freq_curve_samples(s, d.freq_half_width, r, w);
  GStrip cur{{}, color, 1.0f};
  double edge = 0;
  bool out = false;
  for (const Sample& q : smp) {
    const double x = std::trunc(P.X(q.x));
    const double y = std::trunc(P.Y(q.s));
    if (y > top || y < 22) {
      if (!out) {
        edge = y > top ? top : 22;
        if (!cur.pts.empty()) {
          cur.pts.push_back({float(x), float(edge)});
          dl.strips.push_back(std::move(cur));
          // The moved-from strip must be set up again before it takes more points, as its colour
          // and width are needed too.
          cur = GStrip{{}, color, 1.0f};
        }
        out = true;
      }
      continue;
    }
    if (out) {
      // The edge point shares its x with the first sample back inside, so the curve re-enters on a
      // vertical line.
      cur.pts.push_back({float(x), float(edge)});
      out = false;
    }
    cur.pts.push_back({float(x), float(y)});
  }
  if (!cur.pts.empty()) dl.strips.push_back(std::move(cur));
  // 0.5 is exact in a float, so the equality test is reliable. Leaving here also skips the arrow,
  // which is added last.
  if (color[3] == 0.5f) return dl;

  const Rgba fg = rgba(c.foreg_RGB, 1.0f);
  const Rgba dis = rgba(c.disab_RGB, 1.0f);
  dl.texts.push_back({15, h - 15, d.show_sqm ? "Scaled Vibrational Spectrum" : "Vibrational Spectrum",
                      fg});
  // freq_sel may be -1 or beyond the set, so it is checked before it indexes the modes.
  if (d.freq_sel >= 0 && d.freq_sel < n) {
    const int k = d.freq_sel;
    const int type = std::clamp(d.freq_type, 0, 2);
    dl.texts.push_back({w - 380, h - 15,
                        strf(kCaption[d.show_sqm ? 1 : 0][type], k + 1,
                             p.vib_modes[std::size_t(k)].label, s.f[std::size_t(k)],
                             s.I[std::size_t(k)]),
                        fg});
  }
  dl.texts.push_back({w - 380, h - 30, "INFRARED", fg});
  dl.texts.push_back({w - 320, h - 30, "RAMAN", p.has_raman ? fg : dis});
  dl.texts.push_back({w - 275, h - 30, "VCD", p.has_vcd ? fg : dis});
  if (p.has_raman) {
    // Left and right distances from the window's right edge of the frame around the active kind's
    // label, by freq_type.
    static const int bx[3][2] = {{382, 325}, {322, 280}, {277, 250}};
    const int t = std::clamp(d.freq_type, 0, 2);
    const float x0 = float(w - bx[t][0]), x1 = float(w - bx[t][1]);
    const float y0 = float(h - 33), y1 = float(h - 20);
    dl.strips.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, fg, 1.0f, true});
  }
  auto line = [&](double x0, double y0, double x1, double y1) {
    dl.lines.push_back({float(x0), float(y0), float(x1), float(y1), fg, 1.0f});
  };
  line(55, 22, 55, top);
  line(55, 22, 50, 22);
  dl.texts.push_back({10, 19, strf("%7.2f", r.imin), fg});
  line(55, top, 50, top);
  dl.texts.push_back({10, h - 38, strf("%7.2f", r.imax), fg});
  // The zero label is left out when it would run into the minimum's label at height 19. With imin
  // = 0, y0 is 22 and the minimum's label already shows zero.
  if (P.y0 > 29) {
    line(55, P.y0, 50, P.y0);
    dl.texts.push_back({10, int(P.y0) - 3, strf("%7.2f", 0.0), fg});
  }
  line(65, 22, w - 25, 22);
  line(65, 22, 65, 17);
  dl.texts.push_back({35, 8, strf("%7.2f", r.fmin), fg});
  line(w - 35, 22, w - 35, 17);
  dl.texts.push_back({w - 45, 8, strf("%7.2f", r.fmax), fg});
  const double df = r.fmax - r.fmin;
  const int step = minor_tick_step(int(df / 100), df);
  // A step of 0 would keep the loops below from ending.
  if (step > 0) {
    auto tick = [&](double v) {
      const double x = P.X(v);
      if (x > 65 && x < w - 35) line(x, 22, x, 17);
    };
    // Ticks are counted outwards from 0, so they fall on multiples of the step wherever the range
    // starts; tick drops those outside the axis. The downward loop begins at -step when the upward
    // one has already handled 0.
    if (r.fmax > 0)
      for (double v = 0; v < r.fmax; v += step) tick(v);
    if (r.fmin < 0)
      for (double v = r.fmax > 0 ? -step : 0; v > r.fmin; v -= step) tick(v);
  }
  if (arrow) dl.arrows.push_back({float(arrow_x), 17.0f, red, 2.0f});
  return dl;
}

// Inverts Plot's mapping, so 65 and 22 must match its margins. In a window 900 wide showing 0 to
// 4000, x = 265 and 465 give 1000 and 2000. Nothing is clamped: a corner outside the plot gives a
// value outside r. w must not be 100, nor h 57.
FreqRange freq_drag_range(const float* g, const FreqRange& r, int w, int h) {
  const double pw = w - 100, ph = h - 57;
  const double df = r.fmax - r.fmin, di = r.imax - r.imin;
  double f0 = (g[0] - 65) / pw * df + r.fmin, f1 = (g[2] - 65) / pw * df + r.fmin;
  double i0 = (g[1] - 22) / ph * di + r.imin, i1 = (g[3] - 22) / ph * di + r.imin;
  return {std::min(f0, f1), std::max(f0, f1), std::min(i0, i1), std::max(i0, i1)};
}

DrawList freq_expose(const Model& m, int w, int h, const Config& c) {
  const FreqSet s = freq_shown_set(m);
  const DispBlock& d = *m.props->disp;
  const Rgba full = rgba(c.plotc_RGB, 1.0f);
  if (!drag_active(d.freq_drag)) return draw_freq_graph(m, s, freq_drawn_range(m, s), full, w, h, c);
  // The preview starts from the same range as freq_drag_release, so the zoom that follows matches
  // what was shown.
  const FreqRange r = freq_current_range(m, s);
  // The alpha of 0.5 is also the signal that makes draw_freq_graph leave out text and axes, which
  // the second, full drawing supplies.
  const Rgba dim{c.plotc_RGB[0] / 3, c.plotc_RGB[1] / 3, c.plotc_RGB[2] / 3, 0.5f};
  DrawList dl = draw_freq_graph(m, s, r, dim, w, h, c);
  const float x0 = std::trunc(d.freq_drag[0]), y0 = std::trunc(d.freq_drag[1]);
  const float x1 = std::trunc(d.freq_drag[2]), y1 = std::trunc(d.freq_drag[3]);
  dl.strips.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, rgba(c.foreg_RGB, 1.0f), 1.0f, true});
  DrawList z = draw_freq_graph(m, s, freq_drag_range(d.freq_drag, r, w, h), full, w, h, c);
  for (auto& e : z.lines) dl.lines.push_back(e);
  for (auto& e : z.strips) dl.strips.push_back(std::move(e));
  for (auto& e : z.arrows) dl.arrows.push_back(e);
  for (auto& e : z.texts) dl.texts.push_back(std::move(e));
  return dl;
}

// Rebuilds the mapping of the drawing and truncates in the same way, so a stick drawn at x = 300
// answers to clicks from 298 to 302. The loop does not stop at a match, so the highest mode index
// wins where sticks overlap.
int freq_pick(const Model& m, double x, double y, int w, int h) {
  const FreqSet s = freq_shown_set(m);
  const DispBlock& d = *m.props->disp;
  const FreqRange r = d.freq_standardize ? freq_standard_range(d) : freq_current_range(m, s);
  const Plot P(r, w, h);
  const int ex = int(std::trunc(x)), ey = int(std::trunc(y));
  int sel = -1;
  for (std::size_t k = 0; k < s.f.size(); ++k) {
    const double f = s.f[k];
    if (f < r.fmin - 0.00001 || f > r.fmax + 0.00001) continue;
    const int px = int(std::trunc(P.X(f)));
    if (px - 2 <= ex && ex <= px + 2 && ey > 22) sel = int(k);
  }
  return sel;
}

void freq_drag_press(DispBlock& d, double x, double y, int h) {
  // Equal corners keep the drag inactive until a motion changes both coordinates. y is flipped
  // here because the stored rectangle counts from the bottom.
  d.freq_drag[0] = d.freq_drag[2] = float(x);
  d.freq_drag[1] = d.freq_drag[3] = float(h - y);
}

void freq_drag_motion(DispBlock& d, double x, double y, int h) {
  d.freq_drag[2] = float(std::trunc(x));
  d.freq_drag[3] = float(h - std::trunc(y));
}

void freq_drag_release(Model& m, double x, double y, int w, int h) {
  DispBlock& d = *m.props->disp;
  const FreqSet s = freq_shown_set(m);
  // Must be read before freq_zoom is overwritten: the rectangle was drawn over the old range,
  // which is how zooming within a zoom works.
  const FreqRange r = freq_current_range(m, s);
  d.freq_drag[2] = float(x);
  d.freq_drag[3] = float(h - y);
  const FreqRange z = freq_drag_range(d.freq_drag, r, w, h);
  d.freq_zoom[0] = float(z.fmin);
  d.freq_zoom[1] = float(z.fmax);
  d.freq_zoom[2] = float(z.imin);
  d.freq_zoom[3] = float(z.imax);
  // Making the corners equal ends the drag, so the next expose draws a single spectrum.
  d.freq_drag[0] = d.freq_drag[2];
  d.freq_drag[1] = d.freq_drag[3];
}

// Imaginary modes count with their negative values: -300 to 3500 spans 3800. Without modes the
// span is 0.
double freq_span(const PropBlock& p) {
  if (p.n_modes <= 0) return 0.0;
  double lo = p.vib_modes[0].frequency, hi = lo;
  for (int k = 0; k < p.n_modes; ++k) {
    lo = std::min(lo, double(p.vib_modes[std::size_t(k)].frequency));
    hi = std::max(hi, double(p.vib_modes[std::size_t(k)].frequency));
  }
  return hi - lo;
}

// An empty table counts as uniform.
bool raman_uniform(const PropBlock& p) {
  for (int k = 0; k < p.n_modes; ++k) {
    const float r = p.vib_modes[std::size_t(k)].raman_intensity;
    if (r != 0.0f && r != 1.0f) return false;
  }
  return true;
}

}  // namespace orvane
