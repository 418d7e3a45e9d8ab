// The symmetrizer and the superimposer, outside programs named by the
// configuration, run on the builder molecule: started from the command's
// words (no shell), fed their whole input, their answer read from the main
// loop. An answer applies only when complete and within the time limit
// (the child is stopped then); otherwise the model stays as it was, with no
// undo entry, and the failure is shown.
#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "builder/gui/bwindow.h"
#include "viewer/core/model.h"

namespace orvane {

inline constexpr double kSymRunSeconds = 30.0;

// "/Symmetry/Check Symmetry" and the "Check Symmetry" button: coordinates
// from the symmetrizer, re-centred, undo entry 202, the point group shown.
void call_symmetrizer(BuilderWindow& b, double seconds = kSymRunSeconds);

// "/Symmetry/Superimpose": the segment molecule (null: none shown) fitted
// onto the model by the superimposer and added beside it with its bonds,
// undo entry 127, the deviation shown.
void call_superimposer(BuilderWindow& b, const Molecule* segment, double seconds = kSymRunSeconds);

// The segment window's molecule, which the menu entry compares with (the
// segment window sets the source; without one there is none).
void set_superimpose_segment(std::function<const Molecule*()> source);
const Molecule* superimpose_segment();

// "/Symmetry/Options": the modal "Symmetry Options" window (threshold).
void symmetry_options(BuilderWindow& b);
GtkWidget* create_symopt_window(BuilderWindow& b);

}  // namespace orvane
