// The fragment file writer: "$coord 1", one line per atom in angstrom
// ("%16.10f%16.10f%16.10f    %2s  %s %s B" and " %d %d" per bond of the
// atom: the other atom from 1 and the code + 1), "$end". Atoms of element
// -1 are left out. The file is written beside and renamed over, so a
// failed write leaves a file found there as it was.
#pragma once
#include <string>

#include "viewer/core/model.h"

namespace orvane {

// The whole text of the fragment file of `m`.
std::string xlf_fragment_text(const Molecule& m);
// 1 when written, 0 when the file cannot be written.
int save_xlf_fragment(const std::string& path, const Molecule& m);

}  // namespace orvane
