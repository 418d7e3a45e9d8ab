// Double-double vectors for the horizontal recurrence of the wide classes
// (integrals/engine/twelblk.h): value i of a view is hi[i] + lo[i] with
// |lo[i]| at most half an ulp of hi[i]. Products and sums are formed
// without rounding error (Dekker's split, no FMA), so the AVX2 and plain
// clones give the same bits.
#pragma once
#include <cstddef>

namespace xal {

struct DDv {
  double* hi;
  double* lo;
  DDv operator+(std::ptrdiff_t k) const { return {hi + k, lo + k}; }
};

// y = a x + z over n elements (a in double), the sum renormalised.
void dd_axpz(DDv y, const double* a, DDv x, DDv z, std::ptrdiff_t n);
// The same rounded to double into y.
void dd_axpz(double* y, const double* a, DDv x, DDv z, std::ptrdiff_t n);
// y = x rounded to double.
void dd_copy(DDv x, double* y, std::ptrdiff_t n);
// t(list(m)) = (store) or += p(m), m = 0..n-1, p in long double (split
// exactly), t 1-based by position.
void dd_scatter(bool store, int n, const long double* p, DDv t, const int* list);

}  // namespace xal
