#include "integrals/engine/qprim.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "integrals/engine/blkstate.h"

namespace xal {

namespace {

using idx = std::ptrdiff_t;

// Low classes: scale X by 1/zeta (1/eta) of each quartet's bra (ket) pair
// and copy that pair's recursion offset into V, for the side holding the
// non-s shell (route 2 has the scale in X already).
template <bool kRoute1>
void low_side(int count, const double* rz, idx zo, const double* off, idx o3, int npairs,
              const int* pairno, QuartetList& ql) {
  const idx nn = count;
  for (idx n = 0; n < nn; ++n) {
    const idx p = pairno[ql.qi5[n] - 1];
    if (kRoute1) {
      const double f = rz[zo + p];
      for (int u = 0; u < 3; ++u) ql.qc2[n + nn * u] *= f;
    }
    for (int u = 0; u < 3; ++u) ql.qc4[n + nn * u] = off[o3 + idx(npairs) * u + p - 1];
  }
}

// kFix (route 2 only): 4 | (diag ? 1 : 0) | (sym ? 2 : 0) fixed at build
// time, | 8 no non-s shell ((ss|ss)); 0: all from the call. kPair: the
// pair-list driver's walk (no halved diagonal quartet; route 2 keeps a
// quartet of an off-diagonal block at equality).
template <bool kRoute1, bool kLow, int kFix = 0, bool kPair = false>
int walk(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
         QuartetList& ql) {
  const double c = st.thrpi;
  const bool diag = kFix ? (kFix & 1) != 0 : in.diag == 0;
  const double s8 = diag ? st.thrinv * 8.0 : 1.0;
  const idx nij = bp.nij, nkl = bp.nkl;
  const idx b1 = nij * (ijp - 1), k1 = nkl * (klp - 1);          // (pairs, npp)
  const idx b3 = nij * 3 * (ijp - 1), k3 = nkl * 3 * (klp - 1);  // (pairs, 3, npp)
  const idx zb = kRoute1 ? idx(bp.bnpij) * (ijp - 1) + bp.offij - 2 : ijp - 1;
  const idx zk = kRoute1 ? idx(bp.bnpkl) * (klp - 1) + bp.offkl - 2 : klp - 1;
  const bool sym = kFix ? (kFix & 2) != 0 : in.nsym >= 1;
  const QrtClass& q = st.qrtclass;
  const bool bra_p = !(kFix & 8) && kLow && (q.ICODE[0] > 1 || q.ICODE[1] > 1);
  const bool ket_p = !(kFix & 8) && kLow && (q.ICODE[2] > 1 || q.ICODE[3] > 1);
  // Route 2: one exponent set for the call; low classes fold the scale of
  // X into rho.
  double r2 = 0.0, sr2 = 0.0, rho2 = 0.0, xs2 = 0.0, ketmax = 0.0;
  if (!kRoute1) {
    const double zeta = bp.pdpij[zb], eta = bp.pdpkl[zk];
    r2 = 1.0 / (zeta + eta);
    sr2 = std::sqrt(r2);
    rho2 = zeta * eta * r2;
    xs2 = rho2;
    if (bra_p) xs2 *= bp.pdrij[zb];
    if (ket_p) xs2 *= bp.pdrkl[zk];
    ketmax = in.ketmax[klp - 1];
    if (!kLow) {
      ql.qw1[0] = r2;
      ql.qw3[0] = eta * r2;
      ql.qw4[0] = zeta * r2;
    }
  }
  double last_sum = 0.0, r = 0.0, last_r = 1.0, sr = 1.0;
  int count = 0, m = 0;
  idx k = 0;
  // Low classes with a non-s shell: X of quartet n at qc4[3n..3n+2] during
  // the walk (the count is not known yet), spread to (count, 3) in qc2 after
  // it; qc4 then receives the offsets. (ss|ss) needs neither.
  double* xs = ql.qc4;
  // The inputs and outputs in locals: the walk's int stores could alias
  // the records' int fields, which the compiler would reload after each.
  const int *mask = in.mask, *qi1 = in.qi1, *jump = in.jump;
  const double *dens = in.dens, *symfac = in.symfac;
  const double *kb4 = bp.ppkl4 + k1, *kb5 = bp.ppkl5 + k1, *Qk = bp.ppkl1 + k3;
  int* qi5 = ql.qi5;
  double *qw6 = ql.qw6, *qw7 = ql.qw7;
  for (idx i = 1; i <= nij; ++i) {
    const idx inner = diag ? i : nkl;
    if (sym && jump[i - 1]) {
      k += inner;
      continue;
    }
    const double bbound = bp.ppij5[b1 + i - 1];
    double e = 0.0;
    if (!kRoute1) {
      e = bbound * r2;
      if (e * ketmax < c) {
        k += inner;
        continue;
      }
    }
    const double zeta = kRoute1 ? bp.pdpij[zb + i] : 0.0;
    const double bw = bp.ppij4[b1 + i - 1] * s8;
    // The bra pair's centre, held across the ket pairs (the stores below
    // might otherwise alias it).
    const double* P = bp.ppij1 + b3 + i - 1;
    const double P0 = P[0], P1 = P[nij], P2 = P[2 * nij];
    for (idx j = 1; j <= inner; ++j) {
      ++k;
      if (mask[k - 1] == 0) continue;
      double est, eta = 0.0;
      if (kRoute1) {
        ++m;
        eta = bp.pdpkl[zk + j];
        const double s = zeta + eta;
        if (s != last_sum) {
          last_sum = s;
          r = 1.0 / s;
        }
        est = kb5[j - 1] * bbound * r * dens[k - 1];
      } else {
        est = kb5[j - 1] * e * dens[k - 1];
      }
      if (kPair && !kRoute1 && !diag) {
        if (est < c) continue;
      } else if (!(c < est)) {
        continue;
      }
      const idx n = count++;
      qi5[n] = kRoute1 ? m : qi1[k - 1];
      double rho, srr;
      if (kRoute1) {
        rho = zeta * eta * r;
        if (r != last_r) {
          last_r = r;
          sr = std::sqrt(r);
        }
        srr = sr;
        if (!kLow) {
          ql.qw1[n] = r;
          ql.qw3[n] = eta * r;
          ql.qw4[n] = zeta * r;
        }
      } else {
        rho = rho2;
        srr = sr2;
      }
      const double* Q = Qk + j - 1;
      const double pq[3] = {P0 - Q[0], P1 - Q[nkl], P2 - Q[2 * nkl]};
      double d2 = 0.0;
      for (int u = 0; u < 3; ++u) d2 += pq[u] * pq[u];
      qw7[n] = rho * d2;
      double pref = kb4[j - 1] * bw * srr;
      if (!kPair && diag && j == i) pref *= 0.5;
      if (sym) pref *= symfac[k - 1];
      qw6[n] = pref;
      if (kLow && (bra_p || ket_p)) {
        const double f = kRoute1 ? rho : xs2;
        for (int u = 0; u < 3; ++u) xs[3 * n + u] = f * pq[u];
      }
    }
  }
  if (kLow && (bra_p || ket_p) && count > 0) {
    const idx nn = count;
    for (idx n = 0; n < nn; ++n)
      for (int u = 0; u < 3; ++u) ql.qc2[n + nn * u] = xs[3 * n + u];
    if (bra_p)
      low_side<kRoute1>(count, bp.pdrij, zb, bp.ppij6, b3, bp.nij, ql.qi3, ql);
    if (ket_p)
      low_side<kRoute1>(count, bp.pdrkl, zk, bp.ppkl6, k3, bp.nkl, ql.qi4, ql);
  }
  return count;
}

// Route 2's walks with diag and sym fixed at build time.
template <bool kLow, int kSS, bool kPair = false>
int walk2(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
          QuartetList& ql) {
  const bool diag = in.diag == 0, sym = in.nsym >= 1;
  if (diag)
    return sym ? walk<false, kLow, kSS | 7, kPair>(st, bp, in, ijp, klp, ql)
               : walk<false, kLow, kSS | 5, kPair>(st, bp, in, ijp, klp, ql);
  return sym ? walk<false, kLow, kSS | 6, kPair>(st, bp, in, ijp, klp, ql)
             : walk<false, kLow, kSS | 4, kPair>(st, bp, in, ijp, klp, ql);
}

// The low classes of route 2: (ss|ss) needs no scaled X.
template <bool kPair>
int walk_s2(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
            QuartetList& ql) {
  const QrtClass& q = st.qrtclass;
  if (std::max({q.ICODE[0], q.ICODE[1], q.ICODE[2], q.ICODE[3]}) <= 1)
    return walk2<true, 8, kPair>(st, bp, in, ijp, klp, ql);
  return walk2<true, 0, kPair>(st, bp, in, ijp, klp, ql);
}

}  // namespace

int qprim_g1(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
             QuartetList& ql) {
  return walk<true, false>(st, bp, in, ijp, klp, ql);
}
int qprim_g2(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
             QuartetList& ql) {
  return walk2<false, 0>(st, bp, in, ijp, klp, ql);
}
int qprim_s1(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
             QuartetList& ql) {
  return walk<true, true>(st, bp, in, ijp, klp, ql);
}
int qprim_s2(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
             QuartetList& ql) {
  return walk_s2<false>(st, bp, in, ijp, klp, ql);
}

int qprim_g1p(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
              QuartetList& ql) {
  return walk<true, false, 0, true>(st, bp, in, ijp, klp, ql);
}
int qprim_g2p(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
              QuartetList& ql) {
  return walk2<false, 0, true>(st, bp, in, ijp, klp, ql);
}
int qprim_s1p(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
              QuartetList& ql) {
  return walk<true, true, 0, true>(st, bp, in, ijp, klp, ql);
}
int qprim_s2p(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
              QuartetList& ql) {
  return walk_s2<true>(st, bp, in, ijp, klp, ql);
}

void passbounds(BlockState& st, const BlockPairs& bp, const QprimIn& in, bool route1, bool pairs) {
  PassBounds& b = st.passb;
  const QrtClass& q = st.qrtclass;
  const int npij = q.NPAB, npkl = q.NPCD;
  b.thrpi = st.thrpi;
  b.equal = pairs && !route1 && in.diag != 0;
  b.on = npij <= kMaxPrimPairs && npkl <= kMaxPrimPairs;
  if (!b.on) return;
  const idx nij = bp.nij, nkl = bp.nkl;
  const bool sym = in.nsym >= 1;
  bool neg = false;
  // One side: per primitive pair the largest bound of the walked pairs and
  // (route 1) their smallest exponent sum.
  auto side = [&](int npp, idx np, const double* bound, const double* sum, idx bn, idx off,
                  const int* skip, double* most, double* least) {
    for (int pp = 1; pp <= npp; ++pp) {
      const idx b1 = np * (pp - 1), z = bn * (pp - 1) + off - 2;
      double m = 0.0, l = HUGE_VAL;
      for (idx i = 1; i <= np; ++i) {
        if (skip && skip[i - 1]) continue;
        const double x = bound[b1 + i - 1];
        neg = neg || x < 0.0;
        m = std::max(m, x);
        if (route1) l = std::min(l, sum[z + i]);
      }
      most[pp - 1] = m;
      least[pp - 1] = l;
    }
  };
  side(npij, nij, bp.ppij5, bp.pdpij, bp.bnpij, bp.offij, sym ? in.jump : nullptr, b.bra.data(),
       b.zeta.data());
  side(npkl, nkl, bp.ppkl5, bp.pdpkl, bp.bnpkl, bp.offkl, nullptr, b.ket.data(), b.eta.data());
  const idx nk = in.diag == 0 ? nij * (nij + 1) / 2 : nij * nkl;
  double dmax = 0.0;
  for (idx k = 0; k < nk; ++k)
    if (in.mask[k] != 0) {
      neg = neg || in.dens[k] < 0.0;
      dmax = std::max(dmax, in.dens[k]);
    }
  b.densmax = dmax;
  // The bounds grow with their factors only when none is negative.
  b.on = !neg;
}

}  // namespace xal
