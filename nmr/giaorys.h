// The one-dimensional Rys tables of kinds 4 and 5 (internal to the GIAO
// kernels).
#pragma once

#include "nmr/giaokern.h"

namespace xal {

// Roots of X = (a+b)|P - C|^2 for the codes La, Lb into w.roots, then the
// tables w.tab[d][g][k][l] for k = 0..kmax, l = 0..lmax of every root g:
// the 1-D moments of (x - A)^k (x - B)^l under the Gaussian of the root
// (centre P - t^2 (P - C), exponent (a+b)/(1 - t^2)), normalised to 1 for
// k = l = 0 and built by the vertical and horizontal recursions; the z
// tables times W_g 2 pi sqrt(a+b) pref, so that a product of the three
// tables summed over the roots is the attraction integral.
void giao_rys_tables(GiaoWork& w, int La, int Lb, double a, double b, double pref, const double* A,
                     const double* B, const double* C, int kmax, int lmax);

// The kernels' stop for a count too small for the blocks of their kind.
[[noreturn]] void giao_count_stop(const char* routine, int count, int need);

}  // namespace xal
