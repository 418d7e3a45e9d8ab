// The "/Display/Bonding" sources: the bonds of the file read again, taken
// only while the file still describes the same atoms.
#pragma once
#include <iosfwd>

#include "viewer/core/model.h"

namespace orvane {

// Copies the bonds of `file` (the molecule's file read again) into `shown`
// when both have the same atom count and elements, growing the bond table
// first; true when taken. Otherwise "<file> no longer holds the atoms shown:
// the bonds are kept." on err, or "Cannot allocate memory for bonds!" when
// the table cannot grow, and the bonds stay.
bool take_file_bonds(Model& shown, const Model& file, const std::string& name, std::ostream& err);

}  // namespace orvane
