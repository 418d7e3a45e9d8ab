// The coefficient order, the strong-partner tables and the screening
// matrices of the local half-transformation.
//
// C: the correlated orbitals, nbf x nocc by columns. Orbital and function
// numbers stored in the tables are 1-based. a = maxj + 1 entries per
// orbital in the partner tables. The not-strong mask is nocc x nocc.
#pragma once
#include <cstdint>
#include <span>

namespace xal {

// Sorts each of the ncol columns of A (nrow x ncol) by decreasing
// magnitude, stable; order(k, c) the row (1-based) the k-th element held.
void lmcsort(int ncol, int nrow, std::span<double> A, std::span<int> order);

// The distribution of the coefficient magnitudes (five percentages).
void lmcstat(std::span<const double> C);

// istab1 (a x nocc x nbf): (1, i, mu) the number of strong partners of i,
// then the partners in the order of istab column mu. More partners than
// a - 1 stop ("mktab", "toobig").
void mktab(std::span<const int> istab, std::span<std::int16_t> istab1, int nbf, int nocc, int a,
           std::span<const std::int8_t> notstrong, int prin);

// The partner table (a x nocc): (1, i) 1 + the strong partners of i, then
// the partners in ascending order.
void lmpartab(int nocc, int a, std::span<const std::int8_t> notstrong, std::span<int> table);

// D (nbf x nocc): the largest |C(mu, j)| over the strong partners j of i;
// P (nbf x nbf): the largest |C(mu, i) D(nu, i)| over i; S (ncs x ncs):
// min(max of P over the shell pair, 1)^2. shell_size: the functions of
// each shell, in function order. Returns Smax (before squaring).
double lmscreen(std::span<double> P, std::span<double> S, int nbf, std::span<const int> shell_size, int nocc,
                std::span<const std::int8_t> notstrong, std::span<const double> C, int prin, std::span<double> D);

// The distribution of the lower triangle of M (n x n); mode 1 squares the
// limits.
void lmdstat(int n, std::span<const double> M, int mode);

}  // namespace xal
