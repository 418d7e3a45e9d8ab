// The D1 terms of the MP2 gradient: for every basis-function pair mu >= nu
// the integrals (mu lambda|nu sigma), computed afresh shell pair by shell
// pair, with one index transformed to the active occupied orbitals and
// contracted with the pair's back-transformed amplitudes of the AO-pair
// bins, G = 4 (alpha Tao - beta Tao^T):
//   Yp(sigma, i) += sum_j G(j, i) (mu j|nu sigma),
//   Yp(lambda, i) += sum_j G(i, j) (mu lambda|nu j)   (mu > nu only).
#pragma once

#include <cstdint>
#include <span>

namespace xal {

// Adds the D1 terms into the named matrix "Yp" (ncf x nact, the active
// columns of "Y") from the AO-pair bins on unit bins (records of 10 f
// bytes, npass records a bin), with "occu" (ncf x nact) and the shell table
// at the store's "ictr". The integral task is set up here (MP2 task, symmetry
// off by the caller). Leaves "dsmx" and "xmat" defined.
void d1terms(int bins, int nact, int iprint, double thresh, int f, int npass, int ncf);

// The ncs x ncs screening maxima: v(mu) = max_k |occu(mu, k)|, d(ics, jcs) =
// min(1, max over the functions of the two shells of max(v(mu), v(nu))),
// dsmx = d^2. occu: ncf x nact, column-major. Returns the largest d.
// ds(s1, s2) = d^2, d = min(1, the largest m(x, y) with x on shell s1 and y
// on shell s2), for the ncf x ncf matrix m (column-major); returns the
// largest d.
double shell_pair_squares(std::span<const double> m, int ncf, const int* inx, int ncs, std::span<double> ds);

double dsmxbld(std::span<double> dsmx, int nact, int ncf, const double* occu, const int* inx, int ncs);

}  // namespace xal
