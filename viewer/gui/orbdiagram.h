// The orbital-energy level diagram in the current GL context.
#pragma once
#include "viewer/core/model.h"

namespace orvane {

// What the diagram shows besides the model: the listed orbitals (top, bot),
// the zoom pair of the display block's orb_graph_view and the rubber band's
// two heights (pixels from the top; equal when there is none).
struct DiagramView {
  int top = 0, bot = 0;
  float zoom[2] = {0, 0};
  float band[2] = {0, 0};
};

// The energy at window height y (pixels from the top) for the range of v.
double diagram_energy_at(const Model& m, const DiagramView& v, int y, int h);

// Clears and draws the whole diagram over w x h pixels.
void draw_orbital_diagram(const Model& m, const DiagramView& v, int w, int h);

}  // namespace orvane
