// The first-order Fock matrices of three antisymmetric densities (task
// "cph2", the magnetic-field perturbations of the NMR CPHF): the exchange-
// type contraction only, from the stored integrals (in memory or on disk)
// and the integral batches of the super-blocks not stored (task word
// "fock", screening word "cph2"). cph2drv (framework/slv_targets.h) is
// reached through the task layer's slvcph2.
//
// Three stacked packed matrices: x, y, z, ntri each; component c of packed
// element p (0-based) at c ntri + p, the element of functions a >= b
// (1-based) at itri(a) + b - 1, itri(m) = m(m - 1)/2 (itri[m - 1]).
// Antisymmetric: the element stored at (a, b), a >= b, is M(a, b), and
// M(b, a) = -M(a, b).
//
// Per value x of functions (i, j, k, l) and per component:
//   K(i,l) += x D(j,k);  K(j,l) += x D(i,k);  K(i,k) += x D(j,l);  K(j,k) += x D(i,l)
// with D fetched antisymmetrically; an update of K(a, b), a < b, subtracts
// from the stored element of (b, a). An update with a = b goes to the
// diagonal (+1) for a computed batch and is left out for stored values;
// the build clears the diagonal at its end. Values: integrals divided by
// the threshold with the package's weights (computed ones by thrC, stored
// ones by thrS, brought to thrC when the stored part is in).
#pragma once
#include <cstdint>

namespace xal {

struct BatchLayout;
struct CoreStore;
struct DiskGroup;

// The position p (0-based) of the stored element of (a, b) and the three
// values M_c(a, b): p = itri(a) + b - 1 and the stored values when a >= b,
// p = itri(b) + a - 1 and the negated ones when a < b. ta = itri(a), tb =
// itri(b).
void antipair(int a, int b, int ta, int tb, const double* M, int ntri, std::int64_t& p,
              double v[3]);

// The diagonal elements itri(i) + i, i = 1..ncf (depot "ncf"), of the three
// components to 0.
void zdiagxyz(double* F, int ntri, const int* itri);

// One batch of calcint2 (values x in the layout l): every value with
// |x| > 0.5.
void cph2batch(const BatchLayout& l, const double* x, const double* D, double* F,
               const int* itri, int ntri);

// The whole store in memory (nblks blocks), every value; then F times
// thrS/thrC when the two differ.
void cph2cont(const CoreStore& st, int nblks, double thrS, double thrC, const int* itri,
              const double* D, double* F, int ntri);

// One record group of the store on disk (the ".int72"/".int62" classes
// read under the read flags of g.denmax and thrC, and then contracted),
// every value read; on the last group F times thrS/thrC when they differ.
void cph2disk(const DiskGroup& g, double thrS, double thrC, const int* itri, const double* D,
              double* F, int ntri);

}  // namespace xal
