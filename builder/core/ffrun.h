// Following a force-field optimiser's standard output during the quick
// run, one line at a time: cycle lines ("**", cycle and energy), the "@"
// coordinates of a cycle (taken only in cycles that are multiples of the
// animation interval) and the final "!" block, which replace the model's
// coordinates (angstrom to bohr) in atom order.
#pragma once
#include <string>
#include <string_view>

#include "viewer/core/model.h"

namespace orvane {

struct FfProgress {
  int cycle = 0;     // last cycle number read
  int count = 0;     // coordinate lines taken in the current block
  int finished = 0;  // 1 once the final block is complete
  double energy = 0;  // energy of the last cycle line
  std::string report;  // the last lines passed over, for a failure message
};

enum class FfStep {
  passed,    // nothing for the window to do
  cycle,     // a cycle line: the bar shows `cycle` and `energy`
  redraw,    // a block of the animation is complete: redraw the model
  done,      // the final geometry is in the model
  limit,     // the builder's cycle limit passed without a final block
  bad,       // a coordinate line without three numbers, or more than natoms
};

// One line (without its end) of the optimiser's output. `ff_steps` is the
// builder's cycle limit (the optimiser was given one more), so a final
// block right after the cycle line of cycle `ff_steps` still counts; an "@"
// line or a later cycle line there is the limit. An `ff_anim_update` of 0
// or less moves the model only with the final block.
FfStep ff_progress_line(FfProgress& p, Molecule& m, std::string_view line, int ff_steps,
                        int ff_anim_update);

// The progress bar's texts: "Cycle %v [%p%] E=" or "Done in %v Cycles E="
// with the energy in "%-12lf", %v the cycle and %p the percentage of
// `ff_steps` filled in.
std::string ff_bar_text(const FfProgress& p, int ff_steps, bool done);
// The bar's fill: cycles over the limit, full once the run is done.
double ff_bar_fraction(const FfProgress& p, int ff_steps, bool done);

}  // namespace orvane
