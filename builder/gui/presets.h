// The angle preset window ("Rotation") of the builder window, the
// information text's refresh and the torsion search on the window's model.
#pragma once
#include <gtk/gtk.h>

#include "builder/core/geomedit.h"
#include "builder/gui/bwindow.h"

namespace orvane {

// Rewrites "info_text" of the builder window from its model's picks.
void binfo_win_update(BuilderWindow& b);
// The window once made (kept on the builder window as "angle_window"), or
// none.
GtkWidget* angle_preset_window(const BuilderWindow& b);
// Made once: 17 radio buttons in "Presets (deg.)", the first "Unchanged".
GtkWidget* create_rotation_window(BuilderWindow& b);
// show 0 hides it (the first button "Unchanged"); otherwise with the
// angle_presets switch on it shows with the first button active and the
// negative presets only in torsion mode.
void show_angle_preset_window(BuilderWindow& b, int show);
// The current angle or torsion on the first button, which becomes active.
void rot_angle_win_update(BuilderWindow& b);
// "/Build/Show Angle Presets".
void rotation_toggle(BuilderWindow& b, bool on);
// The torsion search about the rotation bond with the window's redraws.
TorsionSearch torsion_adjust(BuilderWindow& b);

}  // namespace orvane
