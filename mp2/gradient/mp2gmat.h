// The two-electron matrix of a density for the MP2 gradient.
#pragma once

#include <string_view>

namespace xal {

// The named matrix g (symmetric, ncf) := G(D) = J(D) - K(D)/2 of the
// symmetric named matrix d, integral-direct at threshold thr (the integral
// task set up anew for the Fock build, nothing stored), symmetrised over
// the point group when "nsym" > 0. nocc is handed to the set-up. What the
// build takes from the pool stays taken: the caller holds a mark.
void mp2gmat(int ncf, int nocc, double thr, std::string_view d, std::string_view g);

}  // namespace xal
