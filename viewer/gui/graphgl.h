// Replays a 2-D drawing list into the current GL context: viewport and
// orthographic projection in pixels, background cleared, text in the
// 10-point bitmap font.
#pragma once
#include "viewer/calc/graph2d.h"

namespace orvane {

void begin_graph(int w, int h, const float* bg);
void replay_draw_list(const DrawList& dl);

}  // namespace orvane
