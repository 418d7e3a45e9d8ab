// The orbital window's numbers without a display: the rows of the orbital
// list, the isosurface level of the slider, the energy-level diagram's
// range, heights, texts and picks. Orbital indices are 0-based; rows and
// captions show them 1-based.
#pragma once
#include <string>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

inline constexpr double kCoreEnergy = -2.5;  // hartree: core orbitals at or below
inline constexpr float kFullZoom = 1234.0f;  // the zoom marker of the full view

struct OrbitalRow {
  std::string text;
  int sel;          // kSelNone, kSelDensity, kSelSpin or the orbital index
  bool unoccupied;  // drawn in blue
};

// The energies (occupations for natural orbitals) of the set of a kind and
// spin: none when the file does not carry them.
const Buffer<float>* orbital_values(const PropBlock& p, int kind, int spin);

// The highest occupied index of a spin (alpha for a closed shell).
int homo_of(const PropBlock& p, int spin);

// The highest orbital of the default list: min(homo_alpha + 10, n_orbitals - 1).
int default_top(const PropBlock& p);

// The list: "OFF", "Elect. D.", "Spin D." for an open shell, then the
// orbitals from the top down, " %d " with "H" and "L" at the alpha HOMO and
// LUMO; the default view stops at the first core orbital, the full view
// lists every orbital (those above the default top and the core ones as
// " %d").
std::vector<OrbitalRow> orbital_rows(const PropBlock& p, bool full_view);

// The selection a row's text stands for.
int row_selection(const std::string& text);

// The isovalue of slider value v for a selection.
double iso_from_slider(double v, int sel);

// Whether choosing sel after last (the previous selection, -100 at first)
// puts the level back to its start.
bool level_resets(int last, int sel);

struct EnergyRange {
  double low, high;
};
// The diagram's range for the zoom pair (0, 0 default; kFullZoom twice the
// full view; else the pair) over the listed orbitals top .. bot.
EnergyRange diagram_range(const PropBlock& p, int kind, int spin, const float zoom[2], int top,
                          int bot);

// Height of value e from the bottom of a diagram h pixels high (y = 35 at
// low, h - 45 at high); natural orbitals use the occupation, 2 at the bottom.
double level_height(double e, EnergyRange r, int h, bool natural);

// The orbital whose line lies within 2 pixels of pointer height y (from the
// top), x strictly between 25 and w - 10, searched from index 0 up to
// shown; -1 when none.
int pick_level(const PropBlock& p, int kind, int spin, EnergyRange r, int shown, int x, int y,
               int w, int h);

// The diagram's second title line and the caption of the shown orbital
// (empty when sel is not an orbital).
std::string diagram_subtitle(const PropBlock& p, int kind, int spin);
std::string orbital_caption(const PropBlock& p, int kind, int spin, int sel);

}  // namespace orvane
