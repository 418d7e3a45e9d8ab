// The second phase of the reversed sort of the MP2 gradient and its A2
// terms: for each shell pair (ish, jsh), jsh <= ish, the block of the AO
// two-particle density Gamma(sigma, nu, lambda, mu) (mu on ish, lambda on
// jsh) from the AO-pair bins, the occupied indices back-transformed and the
// separable and SCF parts added; then the derivative integrals of every
// quartet holding the pair, contracted with the block into the force array.
#pragma once

#include <cstdint>
#include <array>
#include <span>
#include <vector>

namespace xal {

// The force array (3 na reals) gains the A2 terms and is then scaled by 4
// thresh as a whole. Named matrices: "TMO" (nact x nact), "occu", "den0",
// "DDT"; each function pair's TAO is built in its slot of the density
// block (the caller's "TAO" stays unused). bins: the unit of the AO-pair bins
// (records of 10 f bytes, npass records a bin). Symmetry off (the caller).
void Rphas2(int ncf, int nact, int bins, int f, double thresh, int iprint, const int* inx, int npass,
            std::span<double> force);

// The function lists of one shell pair: nu joins list 1 when thresh <
// S(ish, shell(nu)) c(nu), list 2 when thresh < S(jsh, shell(nu)) c(nu),
// c(nu) = max_i |occu(nu, i)| (cmax given), S the ncs x ncs Schwarz
// matrix. 1-based functions; returns (len1 + len2) / 2.
int mp2aolist(std::span<const double> cmax, int ncs, const double* schwarz, int ish, int jsh,
              const int* shell_of, double thresh, std::vector<int>& list1, std::vector<int>& list2);

// The separable and SCF terms of function pair (mu, lambda), 1-based, into
// the square ncf x ncf TAO: D the SCF density, P the correction density
// (both square).
void taosep(double* tao, const double* D, const double* P, int ncf, int mu, int lambda);

// The screening maxima of a density block of nslot ncf x ncf matrices:
// DS(s1, s2) = min(1, max |block| over the functions of the two shells and
// the slots)^2; returns the largest DS.
// v(k) = max(v(k), |slot(k)|), k < n2: one slot's part of dsmake's maxima.
void slot_maxima(const double* slot, std::size_t n2, double* v);
double dsmake(const double* block, int nslot, int ncf, const int* inx, int ncs, std::span<double> DS);

// The A2 contribution of one shell pair: every derivative-integral quartet
// with ish in one pair and jsh in the other ("forc" batches of the MP2
// pair lists), contracted with gamma (ncf, ncf, nj, ni) and subtracted
// from force; returns the number of integrals. DS: the screening maxima.
std::int64_t mp2dgrad(const int* inx, double thresh, int ish, int jsh, const int* shell_of, const double* DS,
                      const double* gamma, std::span<double> force);

// One batch: nq quartets of nparts label rows (offsets: 4 first functions
// minus 1 a row; sizes: the 4 shell sizes), 9 values per quadruple in
// (9, nq, quadruples, rows) order, in units of thresh.
struct DerivBatch {
  int nq = 0, nparts = 0, qsize = 0;
  const double* values = nullptr;
  const int* offsets = nullptr;
  const int* counts = nullptr;  // parts per quartet; null: nparts
  std::array<int, 4> sizes{};
};
// Scratch of mp2dkern, kept by a caller across batches.
struct A2Work {
  std::vector<double> g, acc;
  std::vector<char> on;
};
void mp2dkern(int ncf, const DerivBatch& b, const int* centre, const double* gamma, int ifirst, int jfirst,
              int nj, const int* shell_of, int ish, int jsh, double thresh, int iprint, std::span<double> force,
              A2Work* work = nullptr);

}  // namespace xal
