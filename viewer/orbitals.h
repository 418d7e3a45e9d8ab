// The viewer window's side of the orbital window and the potential legend.
#pragma once
#include "viewer/window.h"

namespace orvane {

// "/Window/Orbitals": the window is made on first opening, then shown or
// hidden. Nothing for a file without occupations.
void orbital_toggle(ViewerWindow& v, bool on);
// A grid resolution from the menu.
void orbital_resolution(ViewerWindow& v, int points);
// Before another molecule is shown: the window and the legend go.
void orbital_forget(ViewerWindow& v);
// "/Window/Orbitals" and the "Orbitals" button: live only with orbitals
// and occupations, since the window opens only then.
void orbital_sensitivity(ViewerWindow& v);
// The pick ray of the last click (`last_pick_ray`: its unit direction and
// its start, the point under the pointer in the plane through the origin
// parallel to the screen moved back by the camera distance) handed to the
// surface, which tests it on its next drawing.
void surface_pick_ray(ViewerWindow& v);

// The potential legend under the view, shown (and redrawn) or hidden.
void show_potential_legend(ViewerWindow& v, bool on);

}  // namespace orvane
