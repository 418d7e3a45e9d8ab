// A vibrational mode in the main view: the static distortion, the
// displacement arrows and the distorted geometry handed to the builder.
// Atoms and modes are 0-based; positions in bohr.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "viewer/core/config.h"
#include "viewer/core/model.h"

namespace orvane {

// The distorted position of atom i along the selected unscaled mode by
// `distort` (negated by `distort_reverse`); (0, 0, 0) for an index out of
// range or without a selected mode.
void distort_coord(const Model& m, int i, double* out);

// One arrow: from the stored atom position to the tip, and the cone's axis
// (along the arrow, of its length).
struct ModeArrow {
  int atom;
  double from[3], tip[3], dir[3];
};
// The arrows of the selected mode of the shown set (scaled when
// `show_sqm`): length 5 |m| + 1.2 r with r the atom's radius in `style`,
// reversed by `distort_reverse`; none for an atom that does not move.
std::vector<ModeArrow> mode_arrows(const Model& m, int style);

// The builder's names of a type: cut at the first blank, at most 9
// characters; a UFF name "unknown" becomes two blanks.
std::string handoff_sybyl_name(int type);
std::string handoff_uff_name(int type);

// The builder file of the molecule distorted by `distort` along the selected
// unscaled mode (undistorted without a selection). False after "Failed to
// allocate memory for geometry!" on `err`.
bool distortion_handoff_text(const Model& m, std::string& text, std::ostream& err);

// The builder's argument vector: `builder_path` (one word), the words of
// `builder_param`, then "-" (the file comes on standard input); empty
// without a builder.
std::vector<std::string> builder_handoff_argv(const Config& c);

}  // namespace orvane
