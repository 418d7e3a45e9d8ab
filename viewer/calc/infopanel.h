// The text of the information panel: what is picked (NICS point, bonds or
// atoms) and the energy or property on show.
#pragma once
#include <string>

#include "viewer/core/model.h"

namespace orvane {

// Name of a bond code; "undefined" outside 0..7.
const char* bond_type_name(int code);

// The whole panel text. Bond mode leaves the atoms of the picked bonds in
// the atom slots.
std::string info_text(Model& m);

}  // namespace orvane
