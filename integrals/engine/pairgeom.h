// Shells and centres of a shell pair, as the pair-data routines read them
// from the shell table and the nuclear data.
#pragma once
#include <array>

#include "basis/basis.h"

namespace xal {

// Primitive pairs of two shells of the basis reader's longest contraction:
// the size of the pair-data routines' per-pair scratch.
constexpr int kMaxPrimPairs = kMaxPrimitives * kMaxPrimitives;

struct PairShells {
  int si = 0, sj = 0;          // shell numbers (1-based)
  int firsti = 0, firstj = 0;  // 0-based basis-data row of the first primitive
  int npi = 0, npj = 0;        // primitives
  int ci = 0, cj = 0;          // centre numbers (0: no centre)
};

// Shells si, sj of the shell table inx (12 integers per shell, shell 1
// word 1 at inx[0]).
inline PairShells pair_shells(const int* inx, int si, int sj) {
  const int* wi = inx + 12 * (si - 1);
  const int* wj = inx + 12 * (sj - 1);
  return {si, sj, wi[0], wj[0], wi[4] - wi[0], wj[4] - wj[0], wi[1], wj[1]};
}

// Centres A, B of the pair from the nuclear data (5 reals per centre, x, y,
// z the 2nd to 4th): a shell without centre takes the other's; both without
// give the origin.
inline void pair_centres(const double* nuc, const PairShells& s, std::array<double, 3>& A,
                         std::array<double, 3>& B) {
  const int ca = s.ci > 0 ? s.ci : s.cj, cb = s.cj > 0 ? s.cj : s.ci;
  for (int u = 0; u < 3; ++u) {
    A[u] = ca > 0 ? nuc[5 * (ca - 1) + 1 + u] : 0.0;
    B[u] = cb > 0 ? nuc[5 * (cb - 1) + 1 + u] : 0.0;
  }
}

inline double pair_distance2(const double* nuc, const PairShells& s) {
  std::array<double, 3> A, B;
  pair_centres(nuc, s, A, B);
  double r2 = 0.0;
  for (int u = 0; u < 3; ++u) r2 += (A[u] - B[u]) * (A[u] - B[u]);
  return r2;
}

}  // namespace xal
