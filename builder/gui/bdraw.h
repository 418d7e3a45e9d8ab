// The builder's drawing of its molecule with the fixed-function pipeline
// (a current GL context is all it needs, so tests draw offscreen): atoms,
// bonds by their codes, selection shells, the rotation-bond ring, labels,
// axes, the drawing plane and the rubber band; in GL_SELECT mode atom i carries the name i,
// bond b the name n_atoms + b and every decoration -1.
#pragma once
#include "builder/core/moves.h"
#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

// The whole model in the current matrices; mode GL_RENDER or GL_SELECT.
void draw_build_molecule(const BModel& m, const BuildState& s, unsigned mode, double zoom);
// The rubber band of s.selbox (window pixels from the top of a viewport h
// high) as a dashed white and black outline, in the current projection
// with an identity model view.
void show_selection_box(const BuildState& s, int height);
// A frame of w x h pixels: viewport, clear to the builder background, the
// view's projection and model view, the model.
void draw_builder_frame(const BModel& m, const BuildState& s, const BuilderView& v, int w, int h);
// The name under window pixel (x, y), y from the top: atom, n_atoms + bond,
// or -1 (a 4 x 4 pick region).
int builder_pick(const BModel& m, const BuildState& s, const BuilderView& v, int w, int h, int x,
                 int y);
// Selects every atom drawn inside the window rectangle, hidden ones too.
void builder_box_select(BModel& m, const BuildState& s, const BuilderView& v, int w, int h,
                        int x1, int y1, int x2, int y2);

}  // namespace orvane
