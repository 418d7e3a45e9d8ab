// The "Graphics Options" window of the viewer (speeds, qualities, fog,
// eye separation, label colours, antialiasing) and the colour dialogs of
// the "/Options" menu.
#pragma once
#include "viewer/window.h"

namespace orvane {

// "/Options/Graphics": shows or hides the window (created on first use).
void graphics_opt_toggle(ViewerWindow& v, bool on);
// The molecule is being replaced: the window goes.
void graphics_opt_reset();
// "/Options/Background" (0), "/Options/Graph Background" (1), "/Options/Graph
// Plot" (2): a colour dialog that changes the colour live; Cancel restores it.
void sel_color(ViewerWindow& v, int action);

}  // namespace orvane
