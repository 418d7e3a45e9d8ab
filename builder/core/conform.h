// The conformational energy of the torsion search: the Sybyl 5.2 van der
// Waals energy (kcal/mol) of the non-bonded pairs of a builder molecule, with
// the pair exclusions of the Sybyl force field (1-3 pairs, hydrogen-bond
// pairs).
#pragma once
#include <span>

#include "viewer/core/model.h"

namespace orvane {

// adjacency: n x n, nonzero where two atoms are bonded. wells: n x n, owned
// by the caller; with setup 0 the call first turns negative Sybyl types into
// 32 ("OO": radius 0, well depth 1) and fills the wells of the pairs that
// are within `cutoff` (Angstrom) now; every call then sums
// well * ((r*/d)^12 - 2 (r*/d)^6) over the non-bonded pairs closer than the
// cutoff, r* the sum of the two van der Waals radii.
double econform(Molecule& m, double cutoff, int setup, std::span<const int> adjacency,
                std::span<double> wells);

}  // namespace orvane
