// The viewer's "NMR" window: the spectrum of the selected atom's element,
// the atom list, the range and half-width controls and the reference modes.
#pragma once
#include <string>

#include "viewer/window.h"

namespace orvane {

// "/Window/NMR" changed to `on`; the first atom is then selected.
void nmr_window_toggle(ViewerWindow& v, bool on);
// The molecule is being replaced: the window goes.
void nmr_window_reset();
// Redraws the spectrum (a graph colour changed).
void nmr_redraw();
// The entries, the reference mode and the selection, for the test entry.
std::string nmr_report();

}  // namespace orvane
