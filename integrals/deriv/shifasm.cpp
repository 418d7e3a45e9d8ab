/*
 * Turns a batch of integrals into six components per quartet by combining each integral, weighted
 * by a pair's cross product, with the cross product of a pair vector and the raised integrals.
 * pairprep works earlier at pair level, forming the centre cross products and clearing flags of
 * quartets with nothing to give. shifasm spreads the pair data over the quartets, lets shifder do
 * the arithmetic and moves the batch pointer on to the result.
 */
#include "integrals/deriv/shifasm.h"

#include <cstddef>

#include "integrals/deriv/forcasm.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// Same-centre flags and cross products of the pairs at positions p1..p2 of
// row b.
void pair_cross(const double* nuc, const int* iis, const int* jjs, const int* inx, int b,
                const int* ipairs, int ld, int p1, int p2, int n, double* X, int* same) {
  // inx has 12 ints per shell, the second being the 1-based centre; nuc has 5 doubles per centre,
  // with x, y, z from the second.
  auto xyz = [&](int shell) { return nuc + 5 * Idx(inx[12 * (shell - 1) + 1] - 1) + 1; };
  for (int p = p1; p <= p2; ++p) {
    const int u = p - p1;
    const int pair = ipairs[(b - 1) + Idx(ld) * (p - 1)];
    const int i = iis[pair - 1], j = jjs[pair - 1];
    same[u] = inx[12 * (i - 1) + 1] == inx[12 * (j - 1) + 1] ? 1 : 2;
    const double* A = xyz(i);
    const double* B = xyz(j);
    X[u] = A[1] * B[2] - A[2] * B[1];
    X[u + n] = A[2] * B[0] - A[0] * B[2];
    X[u + 2 * Idx(n)] = A[0] * B[1] - A[1] * B[0];
  }
}

// The per-quartet arrays of shifasm, in the pool for one call.
struct QuartetVectors {
  PoolWord rb = 0, rk = 0, xb = 0, xk = 0;
};

}  // namespace

void pairprep(const double* nuc, const int* iis, const int* jjs, const int* inx, int npij,
              int npkl, int nkl, int ib, int kb, const int* ipairs, int ld, int ij1, int ij2,
              int kl1, int kl2, double* Xij, double* Xkl, int* flags, int* brasame,
              int* ketsame) {
  pair_cross(nuc, iis, jjs, inx, ib, ipairs, ld, ij1, ij2, npij, Xij, brasame);
  // A zero nkl means the ket pairs are the bra pairs, so their data are copied rather than
  // recomputed.
  if (nkl != 0) {
    pair_cross(nuc, iis, jjs, inx, kb, ipairs, ld, kl1, kl2, npkl, Xkl, ketsame);
  } else {
    for (int u = 0; u < npij; ++u) {
      ketsame[u] = brasame[u];
      for (int c = 0; c < 3; ++c) Xkl[u + Idx(npkl) * c] = Xij[u + Idx(npij) * c];
    }
  }
  Idx t = 0;
  for (int u = 0; u < npij; ++u) {
    // In the diagonal case only v <= u is counted, so 3 pairs give 1 + 2 + 3 = 6 quartets. t must
    // advance for every quartet, flagged or not, and flags of the others keep the caller's value.
    const int nw = nkl != 0 ? npkl : u + 1;
    for (int v = 0; v < nw; ++v, ++t)
      if (brasame[u] == 1 && ketsame[v] == 1) flags[t] = 0;
  }
}

void shifder(int gc, int nq, const double* I, int NB, int ND, int MB, int MD, int b1, int b2,
             int d1, int d2, double* O, const double* Rb, const double* Rk, const double* Xb,
             const double* Xk) {
  const LogicTables& t = logtab;
  const Idx Q = nq;
  const double *rbx = Rb, *rby = Rb + Q, *rbz = Rb + 2 * Q;
  const double *rkx = Rk, *rky = Rk + Q, *rkz = Rk + 2 * Q;
  const double *xbx = Xb, *xby = Xb + Q, *xbz = Xb + 2 * Q;
  const double *xkx = Xk, *xky = Xk + Q, *xkz = Xk + 2 * Q;
  auto in = [&](int b, int d, int m) { return I + Q * ((b - 1) + Idx(NB) * ((d - 1) + Idx(ND) * m)); };
  for (int d = d1; d <= d2; ++d)
    for (int b = b1; b <= b2; ++b)
      for (int m = 0; m < gc; ++m) {
        const double* i0 = in(b, d, m);
        // Raised functions lie one code above b and d, so NB and ND must reach beyond b2 and d2.
        const double *px = in(t.idup[b][1], d, m), *py = in(t.idup[b][2], d, m),
                     *pz = in(t.idup[b][3], d, m);
        const double *sx = in(b, t.idup[d][1], m), *sy = in(b, t.idup[d][2], m),
                     *sz = in(b, t.idup[d][3], m);
        double* o = O + 6 * Q * ((b - 1) + Idx(MB) * ((d - 1) + Idx(MD) * m));
        for (Idx q = 0; q < Q; ++q) {
          const double v = i0[q];
          // Component x of Xb v + Rb x p, where p holds the three integrals raised on the bra; the
          // ket lines do the same with d raised.
          const double bx = xbx[q] * v + rby[q] * pz[q] - rbz[q] * py[q];
          const double by = xby[q] * v + rbz[q] * px[q] - rbx[q] * pz[q];
          const double bz = xbz[q] * v + rbx[q] * py[q] - rby[q] * px[q];
          const double kx = xkx[q] * v + rky[q] * sz[q] - rkz[q] * sy[q];
          const double ky = xky[q] * v + rkz[q] * sx[q] - rkx[q] * sz[q];
          const double kz = xkz[q] * v + rkx[q] * sy[q] - rky[q] * sx[q];
          double* e = o + 6 * q;
          // Stored as ket plus bra, then ket minus bra, per direction: bx = 2 and kx = 5 give 7
          // and 3.
          e[0] = bx + kx;
          e[1] = kx - bx;
          e[2] = by + ky;
          e[3] = ky - by;
          e[4] = bz + kz;
          e[5] = kz - bz;
        }
      }
}

void shifasm(BlockState& st, PoolWord& ibatch, int nq, int NB, int ND, int npij, int npkl,
             int gc) {
  const QrtClass& c = st.qrtclass;
  const BlkWork& w = st.blkwork;
  QuartetVectors v;
  getmem(3 * PoolWord(nq), v.rb);
  getmem(3 * PoolWord(nq), v.rk);
  getmem(3 * PoolWord(nq), v.xb);
  getmem(3 * PoolWord(nq), v.xk);
  const int* qb = pool_ints(w.qi3, nq).data();
  const int* qk = pool_ints(w.qi4, nq).data();
  sel3cmp(nq, npij, qb, bl(w.cenij), bl(v.rb));
  sel3cmp(nq, npkl, qk, bl(w.cenkl), bl(v.rk));
  sel3cmp(nq, npij, qb, bl(w.cen3ij), bl(v.xb));
  sel3cmp(nq, npkl, qk, bl(w.cen3kl), bl(v.xk));
  // The result goes directly behind the input in the pool, without a getmem here, so the caller
  // must have reserved 6 nq MB MD gc words there.
  const PoolWord out = ibatch + PoolWord(nq) * NB * ND * gc;
  const int MB = c3(c.LIJ), MD = c3(c.LKL);
  shifder(gc, nq, bl(ibatch), NB, ND, MB, MD, c3(c.MIJ - 1) + 1, MB, c3(c.MKL - 1) + 1, MD,
          bl(out), bl(v.rb), bl(v.rk), bl(v.xb), bl(v.xk));
  ibatch = out;
  // The count must match the four getmem calls above.
  relmem(4);
}

}  // namespace xal
