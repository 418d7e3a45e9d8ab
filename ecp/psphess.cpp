// The second-derivative worker of the pseudopotentials (one shell pair,
// every centre, in batches that fit the two large arrays) and the GIAO
// worker (one shell pair, every centre at once).
#include <algorithm>
#include <cmath>

#include "ecp/pspdint.h"
#include "framework/fatal.h"

namespace xal {

// Works in passes over the centres: each pass fills G1 with primitive second derivatives through
// psphpair, contracts them into G2 and adds the density-weighted blocks to H. G1 is not cleared
// here, because psphpair decides for each block whether to store or add.
void Psp_hess(const PspHead& h, int i, int j, const PspHessArrays& g, const double* D,
              int na, double thr, double* H) {
  const PspPairShells s = psp_pair_shells(h, i, j);
  const PspShell &sa = s.si, &sb = s.sj;
  const int e = std::max(sa.l, sb.l) + 2;
  int* list = g.big.icatom;
  // Centre list: A, B when it differs, then the centres' atoms.
  list[0] = s.atomA;
  // q0 counts the distinct basis atoms, 1 when A and B coincide and otherwise 2. PB then points at
  // B's entry, which is also A's when q0 is 1.
  int q0 = 1;
  if (s.atomB != s.atomA) list[q0++] = s.atomB;
  const int PB = q0;
  int n = q0;
  auto entry = [](int atom) { return atom; };
  psp_full_list(h.store, h.npsp, list, n, entry);
  const int qall = n;
  // Memory: m words a 9-entry block pair of the list.
  const long m = std::max(long(sa.np) * sb.np, long(sa.ngc) * sb.ngc) * sa.nc * sb.nc;
  int qmax = qall;
  if (9 * m * qall * qall > g.big.Q) {
    // The list length enters squared. With Q = 1000 and m = 5, r is 22 and qmax becomes 4, since
    // 16 fits and 25 does not.
    const PoolWord r = g.big.Q / (9 * m);
    qmax = int(std::sqrt(double(r)));
    while (PoolWord(qmax + 1) * (qmax + 1) <= r) ++qmax;  // truncated square root
    while (PoolWord(qmax) * qmax > r) --qmax;
    // qmax must exceed q0 to leave a place for an atom beyond A and B; 81 m words hold a list of
    // three entries.
    if (qall == q0 || qmax <= q0) psp_memory_stop("Psp_hess", 81 * m - g.big.Q);
  }
  for (int k0 = 1; k0 <= h.npsp;) {
    const int k1 = psp_pass(h.store, h.npsp, k0, q0, qmax, list, n, entry);
    const int q = n, n3 = 3 * q;
    std::fill(g.cflags, g.cflags + q, 0);
    for (int k = k0; k <= k1; ++k) {
      const int PC = psp_list_position(list, q, psp_centre_atom(h.store, k));
      if (PC == 0) fatalerr(2, "Psp_hess", "pointer to icatom is 0 !!!");
      PspCentre c;
      PspPairArgs a;
      int limA[3], limB[3];
      psp_pair_args(h, s, k, e, thr, kPspNoE0Bound, g.big.G1, c, limA, limB, a);
      psphpair(a, q, 1, PB, PC, g.cflags, g.pflags);
    }
    // Advance before the test below, or a pass in which no primitive pair survived would repeat
    // forever.
    k0 = k1 + 1;
    bool any = false;
    for (int k = 0; k < q; ++k) any = any || (g.cflags[k] & 1);
    if (!any) continue;
    const long n2 = long(n3) * n3;
    std::fill(g.big.G2, g.big.G2 + n2 * sa.ngc * sa.nc * sb.ngc * sb.nc, 0.0);
    psphcontr(sa, sb, h.basdat, q, n3, g.big.G1, g.big.G2, g.cflags, q0);
    if (s.spherical) pspsphtr(g.big.G2, int(n2 * sa.ngc * sb.ngc), sa, sb, g.big.G1);
    // Density contraction into both triangles of H.
    const long nh = 3L * na;
    psp_function_pairs(s, n2, g.big.G2, [&](long mu, long nu, const double* X) {
      // D is a packed triangle with 1-based indices: mu = 3, nu = 2 reads element 4. An
      // off-diagonal element stands for both orders, hence the factor 2.
      double d = D[mu * (mu - 1) / 2 + nu - 1];
      if (nu < mu) d *= 2.0;
      psp_hess_blocks(g.cflags, q, q0, [&](int k, int kk) {
        const long r = 3L * (list[k - 1] - 1), c = 3L * (list[kk - 1] - 1);
        for (int tt = 0; tt < 3; ++tt)
          for (int t = 0; t < 3; ++t)
            H[r + t + nh * (c + tt)] += d * X[3 * (k - 1) + t + long(n3) * (3 * (kk - 1) + tt)];
      });
    });
  }
}

void pspgiaow(const PspHead& h, int i, int j, double* G1, double* G2, double thr, int ntri,
              double* F3) {
  const PspPairShells s = psp_pair_shells(h, i, j);
  // With A = B both B - A and B x A vanish, and with them every term of pspgkern.
  if (s.atomA == s.atomB) return;
  const PspShell &si = s.si, &sj = s.sj;
  const int e = std::max({si.l + 1, sj.l + 1, 2});
  // pspgkern accumulates, so clearing once before the loop lets G1 gather the sum over the
  // centres, which is contracted once.
  std::fill(G1, G1 + 3L * si.np * sj.np * si.nc * sj.nc, 0.0);
  for (int k = 1; k <= h.npsp; ++k) {
    PspCentre c;
    PspPairArgs a;
    int limA[3], limB[3];
    psp_pair_args(h, s, k, e, thr, kPspNoE0Bound, G1, c, limA, limB, a);
    pspgpair(a, s.A, s.B);
  }
  std::fill(G2, G2 + 3L * si.ngc * sj.ngc * si.nc * sj.nc, 0.0);
  pspcontr(si, sj, h.basdat, 3, G1, G2);
  if (s.spherical) pspsphtr(G2, 3 * si.ngc * sj.ngc, si, sj, G1);
  psp_function_pairs(s, 3, G2, [&](long mu, long nu, const double* x) {
    if (nu == mu) return;
    const long ij = mu * (mu - 1) / 2 + nu - 1;
    // F3 holds three triangles, ntri elements apart: with ntri = 10, mu = 4 and nu = 2 change
    // elements 7, 17 and 27.
    for (int t = 0; t < 3; ++t) F3[t * long(ntri) + ij] -= x[t];
  });
}

}  // namespace xal
