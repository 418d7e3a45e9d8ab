// First-derivative and GIAO pair integrals of the pseudopotentials: the
// shell-pair and centre set-up shared by the workers, and the kernels that
// rebuild raised and lowered Cartesian integrals from the C-centred table.
#include <algorithm>

#include "ecp/pspdint.h"

namespace xal {

double psp_shifted(const PspKern& k, const int e[6]) {
  const int lo[6] = {std::min(k.limA[0], e[0]), std::min(k.limA[1], e[1]),
                     std::min(k.limA[2], e[2]), std::min(k.limB[0], e[3]),
                     std::min(k.limB[1], e[4]), std::min(k.limB[2], e[5])};
  const int d[6] = {k.ei, k.ei, k.ei, k.ej, k.ej, k.ej};
  double v = 0.0;
  pspaccum(e, lo, k.P, d, k.T, v);
  return v;
}

namespace {

// Start of the entry (., ia, ib, ci, cj) of an array with r rows a slice.
inline long slice(const PspKern& k, long r, int ci, int cj) {
  return r * ((k.ia - 1) + long(k.npi) * ((k.ib - 1) + long(k.npj) * ((ci - 1) + long(k.nci) * (cj - 1))));
}

}  // namespace

void pspdkern(const PspKern& k, int q, int pA, int pB, int pC, double* G1) {
  const double ca = -2.0 * k.alpha, cb = -2.0 * k.beta;
  for (int ci = k.ci0; ci <= k.ci1; ++ci) {
    const std::array<int, 3>& n = k.exi[ci - 1];
    for (int cj = k.cj0; cj <= k.cj1; ++cj) {
      const std::array<int, 3>& m = k.exj[cj - 1];
      int e[6] = {n[0], n[1], n[2], m[0], m[1], m[2]};
      // g = n S(n - 1) - 2 alpha S(n + 1) on each axis and side: minus the
      // derivative with respect to that coordinate of A or B.
      double gA[3], gB[3];
      for (int d = 0; d < 3; ++d) {
        ++e[d];
        gA[d] = ca * psp_shifted(k, e);
        e[d] -= 2;
        if (n[d] > 0) gA[d] = n[d] * psp_shifted(k, e) + gA[d];
        ++e[d];
        ++e[3 + d];
        gB[d] = cb * psp_shifted(k, e);
        e[3 + d] -= 2;
        if (m[d] > 0) gB[d] = m[d] * psp_shifted(k, e) + gB[d];
        ++e[3 + d];
      }
      double* g = G1 + slice(k, 3L * q, ci, cj);
      if (pA != 0)
        for (int t = 0; t < 3; ++t) g[3 * (pA - 1) + t] += gA[t];
      if (pB != 0)
        for (int t = 0; t < 3; ++t) g[3 * (pB - 1) + t] += gB[t];
      if (pC != 0)
        for (int t = 0; t < 3; ++t) {
          g[3 * (pC - 1) + t] -= gA[t];
          g[3 * (pC - 1) + t] -= gB[t];
        }
    }
  }
}

void pspdpair(const PspPairArgs& a, int q, int pA, int pB, int pC) {
  psp_prim_pairs(a, a.si->l + 1, a.sj->l + 1,
                 [&](const PspKern& k) { pspdkern(k, q, pA, pB, pC, a.D); });
}

void pspgkern(const PspKern& k, const double A[3], const double B[3], double* G1) {
  const double D[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
  const double K[3] = {B[1] * A[2] - B[2] * A[1], B[2] * A[0] - B[0] * A[2],
                       B[0] * A[1] - B[1] * A[0]};
  for (int ci = k.ci0; ci <= k.ci1; ++ci) {
    const std::array<int, 3>& n = k.exi[ci - 1];
    for (int cj = k.cj0; cj <= k.cj1; ++cj) {
      const std::array<int, 3>& m = k.exj[cj - 1];
      int e[6] = {n[0], n[1], n[2], m[0], m[1], m[2]};
      const double I0 = psp_shifted(k, e);
      double s[3];
      for (int d = 0; d < 3; ++d) {
        ++e[d];
        const double ia = psp_shifted(k, e);
        --e[d];
        ++e[3 + d];
        const double ib = psp_shifted(k, e);
        --e[3 + d];
        s[d] = ia + ib;
      }
      double* g = G1 + slice(k, 3, ci, cj);
      g[0] += K[0] * I0 + 0.5 * (D[1] * s[2] - D[2] * s[1]);
      g[1] += K[1] * I0 + 0.5 * (D[2] * s[0] - D[0] * s[2]);
      g[2] += K[2] * I0 + 0.5 * (D[0] * s[1] - D[1] * s[0]);
    }
  }
}

void pspgpair(const PspPairArgs& a, const double A[3], const double B[3]) {
  psp_prim_pairs(a, a.si->l + 1, a.sj->l + 1, [&](const PspKern& k) { pspgkern(k, A, B, a.D); });
}

}  // namespace xal
