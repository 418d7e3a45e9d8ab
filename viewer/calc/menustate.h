// Which of the viewer's result items the molecule shown supports: each menu
// item and the toolbar button of the same purpose are greyed out together.
#pragma once
#include <string>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

struct ItemState {
  const char* menu_path;   // "/Window/NMR"
  const char* button;      // toolbar label, "" for none
  bool sensitive;
};

// The result items in menu order; connectivity is the reader's flag (the
// file gave the bonds). "/Display/Orbital" follows "/Window/Orbitals".
std::vector<ItemState> result_item_states(const Model& m, bool connectivity);

// The job output file of a molecule file: the name cut at its last "."
// (within the last path element) with ".out" appended.
std::string job_output_name(const std::string& file_name);

// Tick positions (bohr) along an axis of the box from lo to hi: 1.88972666351
// times every whole number from trunc(lo) up to hi.
std::vector<double> axis_ticks(double lo, double hi);

}  // namespace orvane
