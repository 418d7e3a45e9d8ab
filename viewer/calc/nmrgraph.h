// The NMR window's spectrum of one element: its range, the height divisor,
// the drawing list, line picking, the atom list and the reference rules.
// Atoms are 0-based; ranges are in stored units (not relative to the
// reference); mouse y counts from the top of the area.
#pragma once
#include <string>

#include "viewer/calc/graph2d.h"
#include "viewer/core/config.h"
#include "viewer/core/model.h"

namespace orvane {

struct NmrRange {
  double lo = 0, hi = 0;
};

// Smallest and largest value of element e (widened by 1 each side when they
// are less than 2 apart).
NmrRange nmr_auto_range(const Model& m, int e);
// The range drawn: the stored one, unless both ends are 0 or the selected
// atom's element is not `nmr_sel`, then the automatic one; a stored range of
// zero width is widened by 1 on each side. Without a selected atom: stored.
NmrRange nmr_current_range(const Model& m);
// x of value v in an area w wide: hi at 65, lo at w - 35.
double nmr_x(double v, const NmrRange& r, int w);
// The height divisor of element e for half-width hw (at least 1).
int nmr_divisor(const Model& m, int e, double hw);

// Everything one spectrum draws between lo and hi; an alpha below 1 draws
// no texts and axis (the dim pass of a drag).
DrawList draw_nmr_graph(const Model& m, const NmrRange& r, const Rgba& color, int w, int h,
                        const Config& c);
// The expose: the range of nmr_current_range, stored back with the element;
// during a drag the dim whole range, the band and the chosen part.
DrawList nmr_expose(Model& m, int w, int h, const Config& c);

// The selected-value caption ("%s Atoms (Selected value=%.3f)") without a
// negative zero.
std::string nmr_caption(const Model& m);
// The atom list's row of atom i: "%c%c%d", symbol capitalised, numbered from 1.
std::string nmr_list_row(const Model& m, int i);

// A left click: the last atom (any element) whose line lies at x or one
// pixel right of it, below the top 35 pixels; -1 for none.
int nmr_pick(const Model& m, double x, double y, int w, int h);

// Middle-button release at drag end x: `nmr_range` becomes the band's ends
// (ascending) and the drag ends; a release without motion (band of zero
// width) leaves the range. True when the range changed.
bool nmr_drag_release(Model& m, int w);

// Choosing row r of the atom list (0: none). When the atom's element is not
// last_type the half-width is reset: the result's hw_reset, hw (D * 0.01) and
// upper (D * 0.02). The reference follows modes 2 and 1 (ref_text is then
// the entry's new text).
struct NmrSelection {
  bool hw_reset = false;
  double hw = 0, upper = 0;
  std::string ref_text;  // empty: the entry keeps its text
};
NmrSelection nmr_select_row(Model& m, int row, int& last_type);
// The smallest value of atom i's element ("Auto").
double nmr_smallest(const Model& m, int atom);
// The spread D of the half-width scale at creation (element of atom 1).
double nmr_initial_spread(const Model& m);
// "%9.4f" of an end relative to the reference.
std::string nmr_entry_text(double v, double ref);

}  // namespace orvane
