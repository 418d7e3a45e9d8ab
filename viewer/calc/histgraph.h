// The energy graphs of the optimisation, scan and reaction-path histories,
// their step clicks and the Prev/Next wrap. Steps are 0-based.
#pragma once
#include <span>

#include "viewer/calc/graph2d.h"
#include "viewer/core/config.h"
#include "viewer/core/model.h"

namespace orvane {

enum class History { optimisation, scan, path };

// The history's count, energies, second values (empty for the optimisation)
// and current step of a property block.
struct HistoryData {
  int n = 0;
  std::span<const double> energy, value;
  std::int32_t* cur = nullptr;
};
HistoryData history_data(PropBlock& p, History h);
// The `displayed_set` value of a history: 0 optimisation, 2 scan, 1 path.
int history_displayed_set(History h);

// x of step i of n in an area w wide: 105 to w - 20; a single step lies in
// the middle.
double history_x(int i, int n, int w);
// y of energy e between the smallest lo and the largest hi in an area h
// high: hi at h - 35, lo at 25; equal energies lie at the middle height.
double history_y(double e, double lo, double hi, int h);

// The graph; a current step of -1 becomes the last step first.
DrawList draw_history_graph(History kind, const HistoryData& d, const Rgba& color, int w, int h,
                            const Config& c);

// The last step whose x (truncated) lies within 2 pixels of x; -1 for none.
int history_pick(int n, double x, int w);

// Prev (delta -1) or Next (+1) from cur, both ends wrapping; -1 without steps.
int step_wrap(int cur, int delta, int n);

}  // namespace orvane
