/*
 * Turns the contracted batch in blkbuf2 into final integrals in blkbuf, with every function
 * quartet at its place in the output order. blkpost checks the class, builds the position table
 * and picks one of two paths. When neither pair has momentum to shift, fincopy only reorders the
 * rows and lays the sp accumulators over them. Otherwise pairexp expands the pair vectors per
 * quartet and finfock moves angular momentum, first within the bra through hrrbra and then within
 * the ket through hrrstep. Work arrays come from the pool and are given back by count, so each
 * path must release exactly what it took.
 */
#include "integrals/blkpost.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "framework/fatal.h"
#include "framework/mxm.h"
#include "framework/pool.h"
#include "integrals/blkwork.h"
#include "integrals/datlog.h"
#include "integrals/digest.h"
#include "integrals/qrtclass.h"
#include "integrals/spdig.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// y = a * x + z over n elements.
inline void axpz(double* y, const double* a, const double* x, const double* z, Idx n) {
  for (Idx v = 0; v < n; ++v) y[v] = a[v] * x[v] + z[v];
}

}  // namespace

// The table is indexed with a running fastest, while the 1-based positions stored in it count with
// d running fastest. For sizes 3, 1, 1, 3 the quartet a = 2, b = 1, c = 1, d = 3 sits at qpos[1 +
// 3 * 2] = qpos[7] and holds 3 + 3 * 1 = 6.
void posmap(int* qpos, int nsz1, int nsz2, int nsz3, int nsz4) {
  int n = 0;
  for (int a = 0; a < nsz1; ++a)
    for (int b = 0; b < nsz2; ++b)
      for (int c = 0; c < nsz3; ++c)
        for (int d = 0; d < nsz4; ++d)
          qpos[a + Idx(nsz1) * (b + Idx(nsz2) * (c + Idx(nsz3) * d))] = ++n;
}

// Pair vectors are stored once per pair, but the recurrence loops run over quartets, so each
// quartet gets its own copy through the 1-based pair numbers in qpij and qpkl. The results are
// nvec by 3: with nbls = 2 and ncomp = 1, the y component of the second quartet is at 1 + 2 = 3.
// Both pool blocks stay allocated on return, and the caller has to release them.
void pairexp(int ncomp, int nbls, int nij, int nkl, const int* qpij, const int* qpkl,
             const double* abpair, const double* cdpair, int& abvec, int& cdvec) {
  const Idx nvec = Idx(ncomp) * nbls;
  getmem(int(3 * nvec), abvec);
  getmem(int(3 * nvec), cdvec);
  double* ab = bl(abvec);
  double* cd = bl(cdvec);
  for (int q = 0; q < nbls; ++q) {
    const Idx i = qpij[q] - 1, k = qpkl[q] - 1;
    for (int u = 0; u < 3; ++u) {
      const double x = abpair[i + Idx(nij) * u], y = cdpair[k + Idx(nkl) * u];
      for (int j = 0; j < ncomp; ++j) {
        ab[Idx(q) * ncomp + j + nvec * u] = x;
        cd[Idx(q) * ncomp + j + nvec * u] = y;
      }
    }
  }
}

void fincopy(int nfij, int nfkl, int nv, double* out, const double* in, const double* spbra,
             const double* spket, const double* sppair, int nfbm, int* qpos) {
  const QrtClass& c = qrtclass;
  const int n12 = c.NA * c.NB;
  int* T = qpos;
  // T(ab, cd) = d + nsz4 (c-1 + nsz3 (b-1 + nsz2 (a-1))) = cd + nsz3 nsz4 (ab - 1).
  const int n34 = c.NC * c.ND;
  // This replaces whatever posmap wrote into the same array. With n12 = 3 and n34 = 6, ab = 2 and
  // cd = 4 give place 4 + 6 = 10, so the row starts 9 * nv into out.
  for (int ab = 1; ab <= n12; ++ab)
    for (int cd = 1; cd <= n34; ++cd) T[(ab - 1) + Idx(n12) * (cd - 1)] = cd + n34 * (ab - 1);
  auto place = [&](int ab, int cd) { return out + Idx(nv) * (T[(ab - 1) + Idx(n12) * (cd - 1)] - 1); };
  for (int f = c.ISTKL; f <= nfkl; ++f)
    for (int e = c.ISTIJ; e <= nfij; ++e)
      vcopy(in + Idx(nv) * ((e - 1) + Idx(nfij) * (f - 1)), place(e - c.ISTIJ + 1, f - c.ISTKL + 1),
            nv);
  // The sp accumulators go in after the main copy because they overwrite rows it has already
  // filled. The order ket, bra, pair matters too: all three can write place (1, 1), and the last
  // one must win there.
  if (c.SPKL == 1 || c.SPKL == 2)
    for (int e = c.ISTIJ; e <= nfij; ++e)
      vcopy(spket + Idx(nv) * (e - 1), place(e - c.ISTIJ + 1, 1), nv);
  if (c.SPIJ == 1 || c.SPIJ == 2)
    for (int f = c.ISTKL; f <= nfkl; ++f)
      vcopy(spbra + Idx(nv) * Idx(nfbm) * (f - 1), place(1, f - c.ISTKL + 1), nv);
  if (c.NSP == 2) vcopy(sppair, place(1, 1), nv);
}

// Builds the columns of the second shell in place, X(k, i) = AB_u X(k, J) + X(k + 1u, J), starting
// from column 1. Levels must rise with L because column J belongs to a level built earlier. Every
// step uses up one first-shell level, hence the top itop - L: with itop = 4, column level 2 is
// formed for rows up to level 2 and reads column 1 up to level 3.
void hrrstep(double* X, int nkdim, const double* AB, int nv, int la1, int lb1, int itop) {
  if (lb1 < 2) return;
  const LogicTables& t = logtab;
  const Idx V = nv, ld = V * nkdim;
  for (int L = 2; L <= lb1; ++L)
    for (int i = c3(L - 1) + 1; i <= c3(L); ++i) {
      const int u = t.dirfst[i], J = t.lowfst[i];
      const double* ab = AB + V * (u - 1);
      double* Xi = X + ld * (i - 1);
      const double* XJ = X + ld * (J - 1);
      for (int v = itop - L; v >= la1; --v)
        for (int k = c3(v - 1) + 1; k <= c3(v); ++k)
          axpz(Xi + V * (k - 1), ab, XJ + V * (k - 1), XJ + V * (t.idup[k][u] - 1), V);
    }
}

// Same recurrence as hrrstep, but the source X serves as column 1 and is left unchanged,
// intermediate columns live in w1, and only the target columns reach W. It needs lcb of at least
// 2. For lcb = 2 the three target columns come straight from X and w1 is not touched.
void hrrbra(const double* X, double* w1, int maxnf, const double* ab, int nv, int lca, int lcb,
            int itop, double* W, int nfa) {
  const LogicTables& t = logtab;
  const Idx V = nv, l1 = V * maxnf, lw = V * nfa;
  // Column i over the first-shell levels vhi down to vlo: dst(:, k) =
  // AB_u src(:, k) + src(:, k + 1u).
  auto level = [&](int i, int vlo, int vhi, const double* src, double* dst) {
    const int u = t.dirfst[i];
    const double* a = ab + V * (u - 1);
    for (int v = vhi; v >= vlo; --v)
      for (int k = c3(v - 1) + 1; k <= c3(v); ++k)
        axpz(dst + V * (k - 1), a, src + V * (k - 1), src + V * (t.idup[k][u] - 1), V);
  };
  if (lcb == 2) {
    for (int i = 2; i <= 4; ++i) level(i, lca, itop - 2, X, W + lw * (i - 1));
    return;
  }
  for (int i = 2; i <= 4; ++i) level(i, lca, itop - 2, X, w1 + l1 * (i - 1));
  for (int L = 3; L < lcb; ++L)
    for (int i = c3(L - 1) + 1; i <= c3(L); ++i)
      level(i, lca, itop - L, w1 + l1 * (t.lowfst[i] - 1), w1 + l1 * (i - 1));
  for (int i = c3(lcb - 1) + 1; i <= c3(lcb); ++i) {
    const double* src = w1 + l1 * (t.lowfst[i] - 1);
    // Rows above lca of the last level go to w1, since W has room only for nfa rows per column.
    // When itop - lcb equals lca this call has an empty range and does nothing.
    level(i, lca + 1, itop - lcb, src, w1 + l1 * (i - 1));
    level(i, lca, lca, src, W + lw * (i - 1));
  }
}

// Rows of w2 are filled from ket function c3(MKL - 1) + 1 on and read from c3(LC - 1) + 1 on, so
// LC must not lie below MKL; blkpost refuses classes with LC < LD beforehand. The bra is finished
// for all ket functions first, because the ket step for one (a, b) needs the whole range of f.
void finfock(double* out, const double* in, int nfij, int nfkl, double* w1, int maxnf, int maxnt,
             double* w2, int nfa, int nfbm, int nv, const double* abvec, const double* cdvec,
             const int* qpos, int nsz1, int nsz2, int nsz3, int nsz4) {
  (void)maxnt;
  const QrtClass& c = qrtclass;
  const Idx V = nv, l2 = V * nfa, l2f = l2 * nfbm, l1 = V * maxnf;
  const int fb = c3(c.MKL - 1) + 1;
  for (int f = fb; f <= nfkl; ++f) {
    const double* col = in + V * Idx(nfij) * (f - 1);
    double* w2f = w2 + l2f * (f - 1);
    if (c.LIJ == c.MIJ) {
      for (int a = c3(c.LA - 1) + 1; a <= c3(c.LA); ++a) vcopy(col + V * (a - 1), w2f + V * (a - 1), nv);
    } else {
      hrrbra(col, w1, maxnf, abvec, nv, c.LA, c.LB, c.LIJ + 1, w2f, nfa);
    }
  }
  int ap = 0;
  for (int a = c3(c.LA - 1) + 1; a <= c3(c.LA); ++a, ++ap) {
    int bp = 0;
    for (int b = c3(c.LB - 1) + 1; b <= c3(c.LB); ++b, ++bp) {
      // Gathers one (a, b) over all ket functions into column 1 of w1, where hrrstep expects its
      // starting values. The copy also makes w1 free to be overwritten for each new (a, b).
      for (int f = c3(c.LC - 1) + 1; f <= nfkl; ++f)
        vcopy(w2 + V * (a - 1) + l2 * (b - 1) + l2f * (f - 1), w1 + V * (f - 1), nv);
      if (c.LKL > c.MKL) hrrstep(w1, maxnf, cdvec, nv, c.LC, c.LD, c.LKL + 1);
      int cp = 0;
      for (int cc = c3(c.LC - 1) + 1; cc <= c3(c.LC); ++cc, ++cp) {
        int dp = 0;
        for (int d = c3(c.LD - 1) + 1; d <= c3(c.LD); ++d, ++dp) {
          const int p = qpos[ap + Idx(nsz1) * (bp + Idx(nsz2) * (cp + Idx(nsz3) * dp))];
          vcopy(w1 + V * (cc - 1) + l1 * (d - 1), out + V * (p - 1), nv);
        }
      }
    }
  }
  (void)nsz4;
}

// The input is read from blkbuf2 and the result written to blkbuf, one block per general
// contraction, inpart and outpart apart. Unsupported classes stop before any pool block is taken.
void blkpost(int nbls, int nfij, int nfkl, int nij, int nkl, int ngcon) {
  digword_check("blkpost");
  const QrtClass& c = qrtclass;
  if (c.NSP != 0 && ngcon > 1)
    fatalerr(1, "blkpost", "a class with sp shells and general contraction is not supported");
  const bool copy = c.MIJ == c.LIJ && c.MKL == c.LKL;
  if (!copy && c.NSP != 0)
    fatalerr(1, "blkpost", "sp-shell finishing by recurrence is not available in this build");
  if (!copy && (c.LA < c.LB || c.LC < c.LD))
    fatalerr(1, "blkpost", "a shell pair of the class has its lower angular momentum first");
  const int maxnf = std::max(nfij, nfkl), maxnt = std::max(c3(c.LB), c3(c.LD));
  const int ncomp = 1, nvec = ncomp * nbls;
  int qp = 0;
  getmem4(c.NQ, qp);
  int* qpos = pool_ints(qp, c.NQ).data();
  posmap(qpos, c.NA, c.NB, c.NC, c.ND);
  const double* bufc = bl(blkwork.blkbuf2);
  double* bufq = bl(blkwork.blkbuf);
  const Idx inpart = Idx(nfij) * nfkl * nvec, outpart = Idx(c.NQ) * nvec;
  if (copy) {
    // The sp-shell accumulators of the class; for the pair, the last set
    // flag wins.
    const SpTargets t = sptargets();
    const double* spbra = c.SPIJ == 2 ? t.s[2] : t.s[1];
    const double* spket = c.SPKL == 2 ? t.s[4] : t.s[3];
    const double* sppair = t.s[7];
    if (c.SPAD) sppair = t.s[8];
    if (c.SPBC) sppair = t.s[9];
    if (c.SPBD) sppair = t.s[10];
    for (int k = 0; k < ngcon; ++k)
      fincopy(nfij, nfkl, nvec, bufq + outpart * k, bufc + inpart * k, spbra, spket, sppair,
              c3(c.MIJ), qpos);
    relmem(1);
    return;
  }
  int ab = 0, cd = 0;
  pairexp(ncomp, nbls, nij, nkl, pool_ints(blkwork.qi3, nbls).data(),
          pool_ints(blkwork.qi4, nbls).data(), bl(blkwork.cenij), bl(blkwork.cenkl), ab, cd);
  for (int k = 0; k < ngcon; ++k)
    finfock(bufq + outpart * k, bufc + inpart * k, nfij, nfkl, bl(blkwork.gcm1), maxnf, maxnt,
            bl(blkwork.gcm2), c3(c.LA), c3(c.MIJ), nvec, bl(ab), bl(cd), qpos, c.NA, c.NB, c.NC,
            c.ND);
  // Three blocks are held here, the position table and the two from pairexp; the copy path took
  // only the table and releases one.
  relmem(3);
}

}  // namespace xal
