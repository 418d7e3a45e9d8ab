// Packed upper triangle to a square matrix.
#pragma once

namespace xal {

// S(n, n) by columns from the packed upper triangle P: element (i, j),
// i <= j (1-based), from P at position j(j-1)/2 + i; the elements below the
// diagonal are set to 0.
void unpktri(const double* P, double* S, int n);

}  // namespace xal
