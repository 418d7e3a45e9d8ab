// Screening density of an open-shell pair of density matrices.
#pragma once

namespace xal {

// c[i] = |a[i]| + |b[i]| for i = 0..n-1; nothing when n < 1. c may alias a or b.
void DenAbsSum(int n, const double* a, const double* b, double* c);

}  // namespace xal
