#include "integrals/deriv/hrrforc.h"

#include <cstddef>

#include "framework/mxm.h"
#include "framework/pool.h"
#include "integrals/engine/blkpost.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/qrtclass.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// A (function, function) plane of derivative and plain columns:
// g + 9 n ((e-1) + ld (b-1)), p + n ((e-1) + ld (b-1)).
struct Plane {
  double* g;
  double* p;
  Idx ld, n;
  double* gc(int e, int b) const { return g + 9 * n * ((e - 1) + ld * (b - 1)); }
  double* pc(int e, int b) const { return p + n * ((e - 1) + ld * (b - 1)); }
};

// One transfer step along axis i (0-based) into (gd, pd) from the parent
// (gs, ps) and the raised parent (gu, pu); R the pair vectors of axis i
// per vector element. Ket: the transfer factor's derivative goes to C_i,
// else +P to A_i and -P to B_i.
template <bool Ket>
void xstep(double* gd, double* pd, const double* gs, const double* ps, const double* gu,
           const double* pu, const double* R, Idx n, int nzero, const int* zero, int nnz,
           const int* nz, int i) {
  if (nzero == 0) {
    for (Idx v = 0; v < 9 * n; ++v) gd[v] = R[v] * gs[v] + gu[v];
    for (Idx q = 0; q < n; ++q) pd[q] = R[9 * q] * ps[q] + pu[q];
  } else {
    for (int k = 0; k < nzero; ++k) {
      const Idx q = zero[i + 3 * k] - 1;
      for (Idx j = 9 * q; j < 9 * q + 9; ++j) gd[j] = gu[j];
      pd[q] = pu[q];
    }
    for (int k = 0; k < nnz; ++k) {
      const Idx q = nz[i + 3 * k] - 1;
      const double r = R[9 * q];
      for (Idx j = 9 * q; j < 9 * q + 9; ++j) gd[j] = r * gs[j] + gu[j];
      pd[q] = r * ps[q] + pu[q];
    }
  }
  if constexpr (Ket) {
    for (Idx q = 0; q < n; ++q) gd[9 * q + 3 * i + 2] += ps[q];
  } else {
    for (Idx q = 0; q < n; ++q) {
      gd[9 * q + 3 * i] += ps[q];
      gd[9 * q + 3 * i + 1] -= ps[q];
    }
  }
}

// Target column b over the first-index levels vhi down to vlo, from src
// (parent lowfst(b)) into dst.
template <bool Ket>
void level(int b, int vlo, int vhi, const Plane& src, const Plane& dst, const double* R,
           const PairZeros& z) {
  const LogicTables& t = logtab;
  const int u = t.dirfst[b], bp = t.lowfst[b], i = u - 1;
  const Idx nv = 9 * src.n;
  const double* Ri = R + nv * i;
  const int nzero = Ket ? z.ncdzero[i] : z.nabzero[i];
  const int nnz = Ket ? z.ncdnz[i] : z.nabnz[i];
  const int* zero = Ket ? z.cdzero : z.abzero;
  const int* nz = Ket ? z.cdnz : z.abnz;
  for (int v = vhi; v >= vlo; --v)
    for (int e = c3(v - 1) + 1; e <= c3(v); ++e) {
      const int eu = t.idup[e][u];
      xstep<Ket>(dst.gc(e, b), dst.pc(e, b), src.gc(e, bp), src.pc(e, bp), src.gc(eu, bp),
                 src.pc(eu, bp), Ri, src.n, nzero, zero, nnz, nz, i);
    }
}

// Bra transfer of one ket function: input plane in (column b = 1), the
// intermediate levels in w1, the last into w2.
void hrrbraf(const QrtClass& c, const Plane& in, const Plane& w1, const Plane& w2, const double* ab,
             const PairZeros& z) {
  const int la = c.LA, lb = c.LB, lij = c.LIJ;
  if (lb == 2) {
    for (int b = 2; b <= 4; ++b) level<false>(b, la, lij - 1, in, w2, ab, z);
    return;
  }
  for (int b = 2; b <= 4; ++b) level<false>(b, la, lij - 1, in, w1, ab, z);
  for (int k = 3; k < lb; ++k)
    for (int b = c3(k - 1) + 1; b <= c3(k); ++b) level<false>(b, la, lij + 1 - k, w1, w1, ab, z);
  for (int b = c3(lb - 1) + 1; b <= c3(lb); ++b) level<false>(b, la, la, w1, w2, ab, z);
}

// Ket transfer in place on w1, whose column d = 1 holds the ket functions.
void hrrketf(const QrtClass& c, const Plane& w1, const double* cd, const PairZeros& z) {
  for (int k = 2; k <= c.LD; ++k)
    for (int d = c3(k - 1) + 1; d <= c3(k); ++d) level<true>(d, c.LC, c.LKL + 1 - k, w1, w1, cd, z);
}

}  // namespace

void pairexpz(int ncomp, int nbls, int nij, int nkl, const int* qpij, const int* qpkl,
              const double* abpair, const double* cdpair, int& abvec, int& cdvec, PairZeros& z) {
  pairexp(ncomp, nbls, nij, nkl, qpij, qpkl, abpair, cdpair, abvec, cdvec);
  for (int u = 0; u < 3; ++u) z.nabzero[u] = z.nabnz[u] = z.ncdzero[u] = z.ncdnz[u] = 0;
  for (int q = 0; q < nbls; ++q)
    for (int u = 0; u < 3; ++u) {
      if (abpair[(qpij[q] - 1) + Idx(nij) * u] == 0.0)
        z.abzero[u + 3 * z.nabzero[u]++] = q + 1;
      else
        z.abnz[u + 3 * z.nabnz[u]++] = q + 1;
      if (cdpair[(qpkl[q] - 1) + Idx(nkl) * u] == 0.0)
        z.cdzero[u + 3 * z.ncdzero[u]++] = q + 1;
      else
        z.cdnz[u + 3 * z.ncdnz[u]++] = q + 1;
    }
}

void hrrforc(const QrtClass& c, double* out, const double* gin, const double* pin, int nfij,
             int nfkl, double* g1, double* p1, int maxnf, int maxnt, double* g2, double* p2,
             int nfa, int nfbm, int nbls, const double* abvec, const double* cdvec, const int* qpos,
             const PairZeros& z) {
  (void)maxnt;
  const Idx n = nbls, l2f = Idx(nfa) * nfbm;
  const Plane w1{g1, p1, maxnf, n};
  for (int f = c3(c.MKL - 1) + 1; f <= nfkl; ++f) {
    const Idx fo = Idx(nfij) * (f - 1);
    const Plane in{const_cast<double*>(gin) + 9 * n * fo, const_cast<double*>(pin) + n * fo,
                   nfij, n};
    const Plane w2{g2 + 9 * n * l2f * (f - 1), p2 + n * l2f * (f - 1), nfa, n};
    if (c.LIJ == c.MIJ) {
      const int a0 = c3(c.LA - 1) + 1, na = c.NA;
      vcopy(in.gc(a0, 1), w2.gc(a0, 1), int(9 * n * na));
      vcopy(in.pc(a0, 1), w2.pc(a0, 1), int(n * na));
    } else {
      hrrbraf(c, in, w1, w2, abvec, z);
    }
  }
  const Plane w2{g2, p2, nfa, n};
  int ap = 0;
  for (int a = c3(c.LA - 1) + 1; a <= c3(c.LA); ++a, ++ap) {
    int bp = 0;
    for (int b = c3(c.LB - 1) + 1; b <= c3(c.LB); ++b, ++bp) {
      for (int f = c3(c.LC - 1) + 1; f <= nfkl; ++f) {
        const Idx o = l2f * (f - 1);
        vcopy(w2.gc(a, b) + 9 * n * o, w1.gc(f, 1), int(9 * n));
        vcopy(w2.pc(a, b) + n * o, w1.pc(f, 1), int(n));
      }
      hrrketf(c, w1, cdvec, z);
      int cp = 0;
      for (int cc = c3(c.LC - 1) + 1; cc <= c3(c.LC); ++cc, ++cp) {
        int dp = 0;
        for (int d = c3(c.LD - 1) + 1; d <= c3(c.LD); ++d, ++dp) {
          const int p = qpos[ap + Idx(c.NA) * (bp + Idx(c.NB) * (cp + Idx(c.NC) * dp))];
          vcopy(w1.gc(cc, d), out + 9 * n * (p - 1), int(9 * n));
        }
      }
    }
  }
}

}  // namespace xal
