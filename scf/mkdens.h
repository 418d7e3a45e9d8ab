// Density from occupied orbitals and level-shift removal.
#pragma once
#include <string_view>

namespace xal {

// dens := occu occu^T (times 2 when closed) over columns 1..nocc of the
// named coefficient matrix (through the view "occu"); nocc = 0 zeroes dens.
void mkdens(std::string_view coef, std::string_view dens, int nocc, bool closed);

// Adds value to the diagonal elements (i, i), i = 1..n, of any named matrix.
void diagadd(std::string_view name, int n, double value);

}  // namespace xal
