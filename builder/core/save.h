// Saving the builder molecule in the format its file name's extension
// names. The extension is checked and the whole text made before any file
// is touched; the file is written beside and renamed over, so a failed
// save leaves a file found there as it was.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "builder/core/state.h"
#include "viewer/core/config.h"
#include "viewer/core/model.h"

namespace orvane {

enum class SaveKind { none, xlb, zmat, coord, inp };

// The writer an extension chooses (the part from the last ".", compared
// exactly): ".xlb", ".zmat", ".coord", ".inp"; none otherwise or without ".".
SaveKind save_kind(const std::string& path);

// The three names the writers get per atom: the two-character element
// symbol and the Sybyl and UFF type names cut at their first blank and at
// nine characters (the UFF "unknown" as two blanks).
void atom_save_names(const Molecule& m, std::vector<std::string>& symbols,
                     std::vector<std::string>& sybyl, std::vector<std::string>& uff);

// The text of the file `path` names; false for an extension not listed.
bool save_text(const std::string& path, const BModel& m, std::string& text);

// 1 saved, 0 not saved (an extension not in the list, or no memory for the
// text), -1 the file cannot be written, -2 a path without ".". A builder
// file clears `modified` and goes to the recent list; a Z-matrix, "$coord"
// block or deck is an export and leaves `modified` as it is. A builder
// file comes with the ".constr" of the same base name holding the
// constraint text (`s.constraint_groups` decides the composites): both are
// written beside and renamed over together, or neither is changed; a model
// whose text is empty removes that file. `left_out` (when given) gets the
// number of constraints left out because they name a removed atom.
int save_build_model(const std::string& path, const BModel& m, BuildState& s,
                     const EnvLookup& env, std::ostream& err, int* left_out = nullptr);

// "Orvane: " and the name, or "Orvane: ..." and its last 50 characters for
// a name of 51 characters or more.
std::string builder_title(const std::string& name);

}  // namespace orvane
