// The memory card a deck gets when the Memory entry is left empty: enough
// for every step the window writes (SCF, gradients, the analytic Hessian
// with its response equations, MP2, NMR), from the molecule's size, so that
// no job stops for memory after its work.
#pragma once
#include <string_view>

#include "inpmaker/geometry.h"
#include "inpmaker/jobsettings.h"

namespace inpmaker {

// The largest memory card, in million words.
inline constexpr long long kLargestMemoryCard = 2000;

// The atoms that carry basis functions (dummies, lone pairs and unknown
// symbols do not).
int real_atoms(const Geometry& g);

// An upper bound of the Cartesian basis functions of the molecule in the
// basis: per atom the count of the largest set of the basis name's family
// (minimal, split valence, polarised, triple and quadruple zeta; diffuse
// functions double it), by the atom's row. A basis file goes by its name in
// the folder; a name of no known family counts as quadruple zeta with
// diffuse functions.
long long basis_function_bound(std::string_view basis, const Geometry& g);

// The memory card (million words) for the deck; 0 when it needs none (no
// step with a basis set).
long long memory_card_millions(const JobSettings& js, const Geometry& g);

}  // namespace inpmaker
