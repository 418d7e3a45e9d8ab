// The second half of the transformation and the pair quantities of
// canonical MP2: per occupied pair the virtual block K(a, b) = (ia|jb), the
// pair energy, its norm, singlet, triplet, opposite-spin and same-spin
// parts, and for a following gradient the amplitude record (.Tij) and the
// two occupied-virtual exchange blocks (.Kov), all packed in units of
// thresh. Orbitals 1-based (i, j orbital numbers), matrices column-major.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mp2/canonical/mp2bins.h"
#include "mp2/canonical/mp2pack.h"

namespace xal {

// The six sums (added to, never reset): MP2 energy, norm, singlet, triplet,
// opposite-spin, same-spin.
struct Mp2Sums {
  double e = 0.0, norm = 0.0, singlet = 0.0, triplet = 0.0, os = 0.0, ss = 0.0;
};

// xmos (nvirt x nvirt) = V^T X V; X ncf x ncf, V ncf x nvirt, work ncf x nvirt.
void mp2vvtr(int ncf, int nvirt, const double* X, const double* V, double* work, double* xmos);

// The pair quantities of (i, j), i >= j, from K = xmos: D(a, b) = eps_i +
// eps_j - eps(nocc + a) - eps(nocc + b) (eps 1-based at eps[k - 1]),
// E = sum K(2K - K^T)/D, N = sum K(2K - K^T)/D^2, S = 1/2 sum K(K + K^T)/D,
// X = sum K(K - K^T)/D, O = sum K^2/D; for i > j e, n, s, os doubled;
// tr = 3X, ss = 2X.
Mp2Sums mp2pener(int nocc, int nvirt, int i, int j, const double* K, std::span<const double> eps);

// Packing buffers and the records of .Tij and .Kov, sized once.
struct Mp2PairFiles {
  Mp2PairFiles(int ncf, int nvirt, int m);
  int nvirt, m;  // m: columns of the .Kov blocks
  std::vector<double> tss, kijvo;
  std::vector<std::int8_t> codes;
  std::vector<std::int32_t> values;
  Mp2Record tij, kov;
};
// The record lengths in bytes: 5 nvirt^2 and 10 nvirt m.
std::int64_t tij_reclen(int nvirt);
std::int64_t kov_reclen(int nvirt, int m);

// xmos := the amplitudes K / D (elementwise), then written packed (units of
// t) as record `pair` of the .Tij unit.
void mp2wtij(int nocc, int nvirt, int i, int j, std::span<const double> eps, double t, double* xmos,
             int unit, int pair, Mp2PairFiles& w);
// Record `pair` of the .Kov unit: K1 = V^T X O, then K2 = V^T X^T O (O the
// ncf x m occupied columns), packed in units of t.
void mp2wkov(int ncf, const double* X, const double* V, const double* O, double t, int unit, int pair,
             Mp2PairFiles& w);

// The occupied orbitals 1..nocc as the gradient files order them when the
// correlated range first..last leaves some out: the frozen ones (below and
// above the range, ascending), then first..last. 1-based orbital numbers.
std::vector<int> mp2_frozen_first(int nocc, int first, int last);
// Columns 1..nocc of C (ld ncf) and, unless eps is null, entries 1..nocc
// of eps in that order (in place).
void mp2_order_occupied(int ncf, int nocc, int first, int last, double* C, double* eps);

}  // namespace xal
