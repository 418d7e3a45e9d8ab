// Orbital and density surfaces, plane sections and the potential legend in
// the current GL context (fixed-function pipeline).
#pragma once
#include "viewer/core/model.h"

namespace orvane {

// One selection of the model's grid as the scene draws it at its step 6:
// sel 0 .. n_orbitals - 1, the density or the spin density; style 0 wire,
// 1 points, 2 transparent, 3 solid. The walks are recorded in a display
// list, replayed while the display block's surface_dirty stays clear; in a
// picking pass (GL_SELECT) the grid is walked without the list.
void draw_surface(Model* m, int sel, int style, int n_orbitals, ValueGrid* grid, double iso_level,
                  int interpol, int potential_shown, int legend_adjust);

// Forgets the recorded surface (its list belongs to the context current now).
void release_surface_list();

// A flat area of w x h pixels: viewport, one unit a pixel from the bottom
// left, cleared to the colour (r, g, b), depth test off.
void begin_flat_area(int w, int h, const float rgb[3]);

// The potential legend over a width x height area: the colour bar over the
// range of the surface at the model's level, the picked value and the two
// ends' labels.
void draw_elepot_legend(const Model& m, int width, int height);

}  // namespace orvane
