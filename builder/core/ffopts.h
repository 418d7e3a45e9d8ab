// The optimiser and torsion options of the builder's display block as the
// option windows show and take them: texts shown in the entries, and the
// typed texts read back (a text that is not a number gives 0).
#pragma once
#include <string>
#include <string_view>

#include "viewer/core/model.h"

namespace orvane {

// The Optimization Options entries by their tags: 0 steps, 1 print flag,
// 2 ETOL, 3 GTOL, 5 animation update; another tag changes nothing.
void set_optimize_option(BuildDisp& d, int tag, std::string_view text);
std::string optimize_option_text(const BuildDisp& d, int tag);  // "%d" or "%lf"

// The Force Field Options entry: "%lf\n" of the cutoff cut to its 7
// characters, and the typed text.
std::string vdw_cutoff_text(const BuildDisp& d);
void set_vdw_cutoff(BuildDisp& d, std::string_view text);

// The torsion window's Close: the step read in single precision and held
// to 0.5..180, the cutoff to 0..100, the animation switch.
void set_torsion_options(BuildDisp& d, std::string_view step, std::string_view cutoff,
                         bool animate);
std::string torsion_option_text(double value);  // "%.2lf"

}  // namespace orvane
