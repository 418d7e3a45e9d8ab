/*
 * Turns the NMR values of the selected atom's element into a drawing list, and mouse positions
 * back into atoms and ranges. Expose, picking and drag release start from nmr_current_range and
 * use nmr_x or its inverse, so a click meets the line that was drawn. The display block carries
 * the state between calls: the range with its element, the half-width, the reference and the
 * drag's corners. Functions that read values need m.props, those that use this state also its
 * display block.
 */
#include "viewer/calc/nmrgraph.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "viewer/core/elements.h"

namespace orvane {

namespace {

int element_of(const Model& m, int i) { return m.atom_types[std::size_t(i)]; }
double value_of(const Model& m, int i) { return m.props->nmr_shifts[std::size_t(i)]; }
// Only the first atom slot counts; an index outside the molecule is taken as no selection.
int selected(const Model& m) {
  const int s = m.sel_atoms[0];
  return s >= 0 && s < m.n_atoms ? s : -1;
}

// Without an atom of element e the start values remain, so lo (10000) is then above hi (-10000).
void extremes(const Model& m, int e, double& lo, double& hi) {
  hi = -10000.0;
  lo = 10000.0;
  for (int i = 0; i < m.n_atoms; ++i)
    if (element_of(m, i) == e) {
      hi = std::max(hi, value_of(m, i));
      lo = std::min(lo, value_of(m, i));
    }
}

// Gives two characters, a one-letter symbol being padded with a blank, so that the numbers in the
// atom list line up.
std::string symbol(int e) {
  const char* s = config_name(e);
  std::string out;
  out += char(std::toupper(static_cast<unsigned char>(s[0])));
  out += s[1] ? s[1] : ' ';
  return out;
}

}  // namespace

NmrRange nmr_auto_range(const Model& m, int e) {
  NmrRange r;
  extremes(m, e, r.lo, r.hi);
  // Values 30 and 31 give 29 to 32. The widening also covers a single atom, whose zero width would
  // make nmr_x divide by zero.
  if (r.hi - r.lo < 2.0) {
    r.hi += 1;
    r.lo -= 1;
  }
  return r;
}

NmrRange nmr_current_range(const Model& m) {
  const DispBlock& d = *m.props->disp;
  NmrRange r{d.nmr_range[0], d.nmr_range[1]};
  const int s = selected(m);
  // Both ends at 0 mean that no range is stored yet; a different element means that the stored
  // range was made for other atoms.
  if (s >= 0 && ((r.lo == 0 && r.hi == 0) || element_of(m, s) != d.nmr_sel))
    return nmr_auto_range(m, element_of(m, s));
  if (r.lo == r.hi) {
    r.lo -= 1;
    r.hi += 1;
  }
  return r;
}

double nmr_x(double v, const NmrRange& r, int w) {
  const double pw = w - 100;
  // Larger values lie further left. With w = 500 and a range of 0 to 10, value 10 lies at 65, 5 at
  // 265 and 0 at 465. The range must not have zero width.
  return (w - 35) - pw * (v - r.lo) / (r.hi - r.lo);
}

int nmr_divisor(const Model& m, int e, double hw) {
  if (hw == 0.0) return 1;
  int best = 1;
  for (int i = 0; i < m.n_atoms; ++i) {
    if (element_of(m, i) != e) continue;
    const double vi = value_of(m, i);
    int n = 1;
    // Counts the atom itself and the later atoms of the element within 4 half-widths. For values
    // 10, 11 and 20 and hw 0.5 the window is 2 wide on each side, so the result is 2.
    for (int j = i + 1; j < m.n_atoms; ++j)
      if (element_of(m, j) == e && vi - 4 * hw <= value_of(m, j) && value_of(m, j) <= vi + 4 * hw)
        ++n;
    best = std::max(best, n);
  }
  return best;
}

std::string nmr_caption(const Model& m) {
  const int s = selected(m);
  if (s < 0) return {};
  std::string c = strf("%s Atoms (Selected value=%.3f)", symbol(element_of(m, s)).c_str(),
                       value_of(m, s) - double(m.props->disp->nmr_ref));
  // A tiny negative difference such as -0.0002 prints as "-0.000"; only its minus sign is removed.
  // The bracket in the search ties the match to the end of the number.
  const auto at = c.find("-0.000)");
  if (at != std::string::npos) c.erase(at, 1);
  return c;
}

std::string nmr_list_row(const Model& m, int i) {
  return strf("%s%d", symbol(element_of(m, i)).c_str(), i + 1);
}

DrawList draw_nmr_graph(const Model& m, const NmrRange& r, const Rgba& color, int w, int h,
                        const Config& c) {
  DrawList dl;
  const DispBlock& d = *m.props->disp;
  const int s = selected(m);
  const double pw = w - 100;
  const int xr = w - 35, yt = h - 35;
  double lo = r.lo, hi = r.hi, ref = d.nmr_ref;
  // Without a selected atom there are no lines or curve, and the axis ends are labelled 0.
  if (s < 0) lo = hi = ref = 0;
  if (s >= 0) {
    const int e = element_of(m, s);
    const double hw = d.nmr_half_width;
    const int n = nmr_divisor(m, e, hw);
    double span = hi - lo;
    if (span == 0) span = 1;
    const NmrRange rr{lo, lo + span};
    const Rgba red{1, 0, 0, color[3]};
    for (int i = 0; i < m.n_atoms; ++i) {
      if (element_of(m, i) != e) continue;
      const double v = value_of(m, i);
      // The margin keeps atoms at the ends of the range, whose stored limits are rounded to float.
      if (v < lo - 0.0001 || v > hi + 0.0001) continue;
      const double x = nmr_x(v, rr, w);
      // Dividing by n leaves room for overlapping peaks to add up: with h = 255 and n = 2 a line
      // is 100 high and ends at 120.
      const float top = float(20 + (h - 55) / n);
      dl.lines.push_back({float(x), 20, float(x), top, i == s ? red : color, 1.0f});
      if (i == s) dl.arrows.push_back({std::trunc(float(x)), 15, red, 2.0f});
    }
    // About one sample per pixel of the plot. The lower limit bounds the number of samples when
    // the range is very narrow.
    double step = span / (pw > 0 ? pw : 1);
    if (step < 0.0001) step = 0.0001;
    const double hw2 = hw * hw;
    GStrip cur{{}, color, 1.0f};
    bool above = false;
    for (long k = 0;; ++k) {
      // The curve starts 10 steps before lo and ends 10 after hi. Taking v from k avoids the
      // rounding error that repeated adding would build up.
      const double v = lo - 10 * step + double(k) * step;
      if (v > hi + 10 * step) break;
      double sum = 0;
      if (hw != 0.0)
        for (int j = 0; j < m.n_atoms; ++j) {
          if (element_of(m, j) != e) continue;
          const double vj = value_of(m, j);
          // A Lorentzian: (h - 55) / n high at the atom's value and half that at a distance of hw.
          // Beyond 20 half-widths an atom adds nothing.
          if (vj - 20 * hw <= v && v <= vj + 20 * hw) sum += (h - 55) * hw2 / ((v - vj) * (v - vj) + hw2) / n;
        }
      const float x = float(nmr_x(v, rr, w));
      // Where the sum reaches the top of the plot, the strip is closed at yt and samples are
      // skipped until the curve comes back down, where a new strip starts at yt. The moved-from
      // strip is replaced before it is used again.
      if (20 + sum >= yt) {
        if (!above) {
          cur.pts.push_back({x, float(yt)});
          dl.strips.push_back(std::move(cur));
          cur = GStrip{{}, color, 1.0f};
          above = true;
        }
        continue;
      }
      if (above) {
        cur.pts.push_back({x, float(yt)});
        above = false;
      }
      cur.pts.push_back({x, float(20 + sum)});
    }
    if (!cur.pts.empty()) dl.strips.push_back(std::move(cur));
  }
  // The dim pass of a drag ends here, so the texts and the axis come from the full pass alone.
  if (color[3] < 1.0f) return dl;
  const Rgba fg = rgba(c.foreg_RGB, 1.0f);
  dl.texts.push_back({15, h - 15, "NMR Spectrum", fg});
  if (s >= 0) dl.texts.push_back({w - 380, h - 15, nmr_caption(m), fg});
  const Rgba green{0.2f, 1.0f, 0.2f, 1.0f};
  auto line = [&](double x0, double y0, double x1, double y1) {
    dl.lines.push_back({float(x0), float(y0), float(x1), float(y1), green, 1.0f});
  };
  line(55, 20, w - 25, 20);
  line(65, 20, 65, 15);
  dl.texts.push_back({35, 6, strf("%7.2f", hi - ref), green});
  line(xr, 20, xr, 15);
  dl.texts.push_back({xr - 10, 6, strf("%7.2f", lo - ref), green});
  const int t = minor_tick_step(int(pw) / 100, hi - lo);
  if (t >= 100 && hi > lo) {
    // Ticks are counted from 0 in stored units, upwards and then downwards. The downward loop
    // starts at -t when the upward one has already drawn 0. Ticks close to the two end labels are
    // left out.
    auto tick = [&](double v) {
      const double x = nmr_x(v, {lo, hi}, w);
      if (x > 95 && x < w - 75) line(x, 20, x, 15);
    };
    if (hi > 0)
      for (double v = 0; v < hi; v += t) tick(v);
    if (lo < 0)
      for (double v = hi > 0 ? -t : 0; v > lo; v -= t) tick(v);
  }
  return dl;
}

DrawList nmr_expose(Model& m, int w, int h, const Config& c) {
  DispBlock& d = *m.props->disp;
  const NmrRange r = nmr_current_range(m);
  const Rgba full = rgba(c.plotc_RGB, 1.0f);
  DrawList dl;
  // Equal x at start and end means that no drag is under way, so one full pass is enough.
  if (d.nmr_graph_view[0] == d.nmr_graph_view[2]) {
    dl = draw_nmr_graph(m, r, full, w, h, c);
  } else {
    const float x0 = std::trunc(d.nmr_graph_view[0]), x1 = std::trunc(d.nmr_graph_view[2]);
    const Rgba dim{c.plotc_RGB[0] / 3, c.plotc_RGB[1] / 3, c.plotc_RGB[2] / 3, 0.5f};
    dl = draw_nmr_graph(m, r, dim, w, h, c);
    const float y0 = 20, y1 = float(h - 35);
    dl.strips.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, rgba(c.foreg_RGB, 1.0f), 1.0f, true});
    const double span = std::fabs(r.hi - r.lo);
    // The inverse of nmr_x: with w = 500 and a range of 0 to 10, x = 265 gives 10 - 200 / 400 * 10
    // = 5. The ends are sorted below because a drag can go either way.
    const double a = r.hi - (d.nmr_graph_view[0] - 65) / (w - 100) * span;
    const double b = r.hi - (d.nmr_graph_view[2] - 65) / (w - 100) * span;
    DrawList z = draw_nmr_graph(m, {std::min(a, b), std::max(a, b)}, full, w, h, c);
    for (auto& e : z.lines) dl.lines.push_back(e);
    for (auto& e : z.strips) dl.strips.push_back(std::move(e));
    for (auto& e : z.arrows) dl.arrows.push_back(e);
    for (auto& e : z.texts) dl.texts.push_back(std::move(e));
  }
  const int s = selected(m);
  // Storing the element with the range makes the next nmr_current_range return this range instead
  // of a new automatic one. Without a selection the stored range stays as it is.
  if (s >= 0) {
    d.nmr_range[0] = float(r.lo);
    d.nmr_range[1] = float(r.hi);
    d.nmr_sel = element_of(m, s);
  }
  return dl;
}

int nmr_pick(const Model& m, double x, double y, int w, int h) {
  (void)h;
  const NmrRange r = nmr_current_range(m);
  const int ex = int(std::trunc(x));
  int sel = -1;
  if (int(std::trunc(y)) <= 35) return -1;
  for (int i = 0; i < m.n_atoms; ++i) {
    const double v = value_of(m, i);
    if (v < r.lo - 0.00001 || v > r.hi + 0.00001) continue;
    const int xi = int(std::trunc(nmr_x(v, r, w)));
    // No break, so that of several atoms at the same place the last one wins.
    if (ex == xi || ex == xi + 1) sel = i;
  }
  return sel;
}

bool nmr_drag_release(Model& m, int w) {
  DispBlock& d = *m.props->disp;
  // The range has to be read before nmr_range is overwritten, since the band's pixels refer to the
  // range that was drawn.
  const NmrRange r = nmr_current_range(m);
  const double span = std::fabs(r.hi - r.lo);
  const double a = r.hi - (d.nmr_graph_view[0] - 65) / (w - 100) * span;
  const double b = r.hi - (d.nmr_graph_view[2] - 65) / (w - 100) * span;
  const bool moved = d.nmr_graph_view[0] != d.nmr_graph_view[2];
  if (moved) {
    d.nmr_range[0] = float(std::min(a, b));
    d.nmr_range[1] = float(std::max(a, b));
  }
  // Making the start equal to the end finishes the drag, also when nothing moved; the next
  // nmr_expose then draws a single pass.
  d.nmr_graph_view[0] = d.nmr_graph_view[2];
  d.nmr_graph_view[1] = d.nmr_graph_view[3];
  return moved;
}

double nmr_smallest(const Model& m, int atom) {
  double lo, hi;
  extremes(m, element_of(m, atom), lo, hi);
  return lo;
}

NmrSelection nmr_select_row(Model& m, int row, int& last_type) {
  NmrSelection out;
  DispBlock& d = *m.props->disp;
  if (row < 1 || row > m.n_atoms) {
    m.sel_atoms[0] = -1;
    return out;
  }
  const int i = row - 1;
  m.sel_atoms[0] = i;
  // The other slots are emptied so that the row stands as a single picked atom.
  m.sel_atoms[1] = m.sel_atoms[2] = m.sel_atoms[3] = -1;
  const int e = element_of(m, i);
  // While the element stays the same, the half-width is left alone. last_type belongs to the
  // caller and has to be kept between calls.
  if (e != last_type) {
    double lo, hi;
    extremes(m, e, lo, hi);
    // Equal values count as a spread of 100, which gives a half-width of 1 and an upper limit of
    // 2.
    if (hi == lo) {
      hi += 50;
      lo -= 50;
    }
    const double dd = hi - lo;
    out.hw_reset = true;
    out.hw = dd * 0.01;
    out.upper = dd * 0.02;
    d.nmr_half_width = float(out.hw);
    last_type = e;
  }
  // Type 2 makes the chosen atom's own value the reference; type 1 hands back the text of the
  // element's smallest value. For other types ref_text stays empty.
  if (d.nmr_ref_type == 2) {
    d.nmr_ref = float(value_of(m, i));
    out.ref_text = strf("%f", value_of(m, i));
  } else if (d.nmr_ref_type == 1) {
    out.ref_text = strf("%f", nmr_smallest(m, i));
  }
  return out;
}

double nmr_initial_spread(const Model& m) {
  // The same 2.0 that equal values give below, so the spread is not zero.
  if (m.n_atoms <= 0) return 2.0;
  double lo, hi;
  extremes(m, element_of(m, 0), lo, hi);
  if (hi == lo) {
    hi += 1;
    lo -= 1;
  }
  return hi - lo;
}

std::string nmr_entry_text(double v, double ref) { return strf("%9.4f", v - ref); }

}  // namespace orvane
