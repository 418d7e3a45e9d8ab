// The orbital domains of the weak pairs: per correlated orbital at most
// four atoms, chosen one at a time until their functions reproduce the
// orbital to a completeness residual below 0.02.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace xal {

// Solves A x = b (n x n, leading dimension lda, one right-hand side) by
// Householder triangularization (lmhouse) and back substitution
// (lmbacksub); A and b are overwritten.
void lmlsqsolve(double* A, int lda, int n, double* b, double* x);
void lmhouse(double* A, int lda, int n, double* b);
void lmbacksub(const double* A, int lda, int n, const double* b, double* x);

// The residual 1 - b.x of orbital c (ncf) over the functions `f` (0-based),
// b = S(f, :) c, S(f, f) x = b. S: ncf x ncf.
double lmp_completeness(const double* S, int ncf, const double* c, std::span<const int> f);

// The domain search over the atoms (shell table inx of ncs shells: word 2
// the atom, words 10 and 11 the last and first-1 function). S: the
// overlap (ncf x ncf), C: the correlated orbitals (ncf x ncorr). Fills the
// lists (ncf x ncorr, ascending 1-based functions) and sizes; slots gets
// the four atoms of each orbital (0 for none). Print level 2 prints the
// domains, 3 their functions.
void lmdomfit(const double* S, const double* C, const int* inx, int ncs, int ncf, int na, int ncorr,
              std::span<std::int16_t> lists, std::span<std::int16_t> sizes, std::vector<std::array<int, 4>>& slots,
              int prin);

// The set-up's call: the overlap "s matrix" of tape 1 and the store's
// "na", "ncf", "ncs", "ictr".
void lmweakdom(const double* occu, int ncorr, std::span<std::int16_t> lists, std::span<std::int16_t> sizes, int prin);

}  // namespace xal
