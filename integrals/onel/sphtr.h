// Cartesian-to-spherical reduction of one index of a two-index block.
//
// Shell types 4 (d, 6 -> 5), 6 (f, 10 -> 7), 11 (g, 15 -> 9) and 12 (h,
// 21 -> 11). Cartesian input order: d xx yy zz xy xz yz; f, g, h by falling
// power of x, then falling power of y. Every output is a harmonic
// polynomial; the f, g and h outputs share one norm but are not mutually
// orthogonal (see integrals/README.md), and nothing orthogonalises them.
//
// Arrays are column-major:
//   slow-index kernels (names ending in 1): on entry a(n, ncart), the
//     Cartesian index second; on return a[0 .. n*nsph) holds a(n, nsph).
//   fast-index kernels (names ending in 2): on entry a(ncart, n), the
//     Cartesian index first; on return a[0 .. n*nsph) holds a(nsph, n).
// work: at least n*nsph reals of the caller's; on return it holds the same
// values as a[0 .. n*nsph). Words of a past n*nsph keep their values;
// n = 0 changes nothing. No allocation.
#pragma once

namespace xal {

void sphtrd1(double* work, double* a, int n);
void sphtrf1(double* work, double* a, int n);
void sphtrg1(double* work, double* a, int n);
void sphtrh1(double* work, double* a, int n);
void sphtrd2(double* work, double* a, int n);
void sphtrf2(double* work, double* a, int n);
void sphtrg2(double* work, double* a, int n);
void sphtrh2(double* work, double* a, int n);

// Cartesian and spherical component counts of a shell-type code: (6, 5),
// (10, 7), (15, 9), (21, 11) for 4, 6, 11, 12; (0, 0) for every other code.
struct SphCounts {
  int ncart;
  int nsph;
};
constexpr SphCounts sphcounts(int type) {
  switch (type) {
    case 4: return {6, 5};
    case 6: return {10, 7};
    case 11: return {15, 9};
    case 12: return {21, 11};
    default: return {0, 0};
  }
}

// The kernel of a shell type applied to the slow (index 1) or fast (index
// 2) index; types without a kernel leave a untouched and return false.
bool sphtr_slow(int type, double* work, double* a, int n);
bool sphtr_fast(int type, double* work, double* a, int n);

// One index anywhere in a block: a(inner, ncart, outer) becomes
// a(inner, nsph, outer) at the start of a, each output formed in work
// (inner*nsph*outer reals) and copied back in one block. Types without a
// kernel leave a untouched and return false.
bool sphtr_mid(int type, double* work, double* a, long inner, long outer);

// The same pass from a(inner, ncart, outer) into out(inner, nsph, outer)
// (apart from a), with no copy back.
bool sphtr_into(int type, double* out, const double* a, long inner, long outer);

// y(1..n) := x(1..n) for any long n (vcopy in blocks of 2^30).
void vcopyl(const double* x, double* y, long n);

// d on the slowest index of a(n, 6): the two combined functions through
// work (2n reals), xy, xz, yz moved down by block copies; a[5n .. 6n)
// keeps its values.
void sphtrd_lead(double* work, double* a, long n);
// Only the two combined functions of d on the slowest index of a(n, 6)
// into work (2n reals); a is not changed.
void sphtrd_pair(double* work, const double* a, long n);

}  // namespace xal
