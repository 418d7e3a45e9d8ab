// The vibrational spectrum graph of the frequency window: the shown set,
// its ranges, the Lorentzian curve, the drawing list and the mouse rules.
// Modes are 0-based; pixel y counts from the bottom unless said otherwise.
#pragma once
#include <string>
#include <vector>

#include "viewer/calc/graph2d.h"
#include "viewer/core/config.h"
#include "viewer/core/model.h"

namespace orvane {

struct FreqRange {
  double fmin = 0, fmax = 0, imin = 0, imax = 0;
};

// Frequencies and intensities of the shown set (scaled when `show_sqm`),
// intensities of the kind `freq_type` (0 IR, 1 Raman, 2 VCD).
struct FreqSet {
  std::vector<double> f, I;
};
// An imaginary mode (negative wavenumber) has intensity 0 in the set.
FreqSet freq_shown_set(const Model& m);

// The mode list's row of mode k: " 3", or " 1  340.61i" for an imaginary one.
std::string mode_row_text(const PropBlock& p, int k);

// Sum over the modes within `cut` half-widths of x of I hw^2/((x-f)^2+hw^2).
double lorentz_sum(const FreqSet& s, double hw, double x, double cut);

// The automatic range of a set (before the minimum spans are applied).
FreqRange freq_auto_range(const FreqSet& s, double hw, int type);
// Minimum spans: intensity 0.01 and frequency 0.1 (both ends move out).
void freq_min_spans(FreqRange& r);
// The range the graph works in: the zoom, else the automatic range, with
// the minimum spans.
FreqRange freq_current_range(const Model& m, const FreqSet& s);
// The fixed range of "Standardize", a last end not above the first moved to
// first + 1.
FreqRange freq_standard_range(const DispBlock& d);
// The range the expose draws (the standardized one when no drag is under way).
FreqRange freq_drawn_range(const Model& m, const FreqSet& s);

// The curve's samples: x = fmin + i * step while x <= fmax, step =
// (fmax - fmin) / (W - 100), at least 0.01; S(x) with the 20 hw cut.
struct Sample {
  double x, s;
};
std::vector<Sample> freq_curve_samples(const FreqSet& s, double hw, const FreqRange& r, int w);

// Everything one spectrum draws. A colour alpha of exactly 0.5 draws the
// sticks and the curve only.
DrawList draw_freq_graph(const Model& m, const FreqSet& s, const FreqRange& r, const Rgba& color,
                         int w, int h, const Config& c);
// The expose: one spectrum, or during a drag the dimmed spectrum, the drag
// rectangle (a loop) and the rectangle's range.
DrawList freq_expose(const Model& m, int w, int h, const Config& c);

// The rectangle of `freq_drag` as a range within r (each pair ascending).
FreqRange freq_drag_range(const float* drag, const FreqRange& r, int w, int h);

// A left click at (x, y), y from the top: the last mode whose stick lies
// within 2 pixels, not in the top 22 pixels; -1 for none.
int freq_pick(const Model& m, double x, double y, int w, int h);

// Middle button: press, motion and release in event pixels (y from the
// top); the release sets `freq_zoom` and ends the drag.
void freq_drag_press(DispBlock& d, double x, double y, int h);
void freq_drag_motion(DispBlock& d, double x, double y, int h);
void freq_drag_release(Model& m, double x, double y, int w, int h);

// The half-width scale's span: largest minus smallest unscaled frequency.
double freq_span(const PropBlock& p);

// "Raman" chosen: true when every mode's Raman intensity is exactly 0 or 1.
bool raman_uniform(const PropBlock& p);

}  // namespace orvane
