// Screening maxima of the canonical MP2 integrals from the localized
// occupied orbitals: per shell pair the square of the largest product of
// orbital coefficients, pairs of different orbitals weighted by a factor
// that falls off with the distance of their centroids.
// Orbitals, functions and shells 1-based; matrices column-major.
#pragma once

#include <span>
#include <vector>

namespace xal {

// The pair factors rfac(i, j), i != j, of the nact correlated orbitals
// (centroids x, y, z, <r^2> r2, energies e, each from the first correlated
// orbital): 10000 s_i s_j / (d_ij^2 |e_i + e_j|), s_i = sqrt(r2_i - |R_i|^2),
// d_ij = r2_i + r2_j + |R_i - R_j|^2. Where e_i + e_j = 0 or a spread is
// not real, the factor is 1. The diagonal is left as it was.
void locpfac(std::span<const double> x, std::span<const double> y, std::span<const double> z,
             std::span<const double> r2, int nact, std::span<double> rfac, std::span<const double> e);

// dsmx (ncs x ncs) = min(1, max over the shell pair of dicf)^2 with
// dicf(mu, nu) = max_i |occo(mu, i) W(nu, i)|, W(nu, i) = max_j |occo(nu, j)|
// f(i, j), f(i, i) = 1, f(i, j) = rfac(i, j). occo: ncf x nact.
void dmxloc(int ncf, int ncs, const int* inx, int nact, const double* occo, std::span<const double> rfac,
            std::span<double> dsmx);

// The whole: reads "xcor_loc", "ycor_loc", "zcor_loc", "rr_loc", "eloc_rhf"
// and "loca_rhf" (its first nocc columns) from the tape, the last nact
// orbitals correlated. With a function map maf (a dual-basis run) the
// orbitals are those of the small basis (maf.size() functions), placed at
// rows maf(f) of the extended basis.
void dmxmakel(int nact, int nocc, int ncf, int ncs, const int* inx, int tape, std::span<double> dsmx,
              std::span<const int> maf = {});

}  // namespace xal
