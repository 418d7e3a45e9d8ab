/*
 * Fills the work arrays of a bra range and a ket range of shell pairs: centres, exponents,
 * weights, bounds and recurrence offsets. The four entry points pack their tables and call prepbk,
 * which keeps the bra arrays if the previous request matches, else rebuilds them with pairside.
 * The ket is then built the same way or, when kr is 0, pointed at the bra's arrays by sidecopy.
 * Classes above 2 also get the halfrp and ketcart tables. Results and position words live in
 * BlockState, whose pair-block positions and counts must be set before the call.
 */
#include "integrals/engine/prepbk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "basis/basis.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/pairgeom.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// The position words of one side.
struct SideWords {
  // The members are references, so a SideWords passed by value still changes the block state's own
  // words. pdpos and sidecopy depend on this.
  int &p1a, &p1b, &p2a, &p2b, &cen, &pp1, &pp2, &pp3, &pps, &pp4, &pp5, &pp6, &ppm;
  int &gc, &gca, &gcb;
  int &pdp, &pdr, &pdk;
};

// The list fills SideWords by position and its entries are all int, so a swapped pair would
// compile. Keep it in the order of the declaration.
SideWords bra_words(BlockState& st) {
  BlkWork& b = st.blkwork;
  BlockState& r = st;
  return {b.primb1a, b.primb1b, b.primb2a, b.primb2b, b.cenij, b.ppij1, b.ppij2,
          b.ppij3,   b.ppsij,   b.ppij4,   b.ppij5,   b.ppij6, b.ppmij, b.gcij,
          b.gcia,    b.gcjb,    r.pdpij,   r.pdrij,   r.pdkij};
}
// Same order as bra_words, with the c and d words in the a and b places.
SideWords ket_words(BlockState& st) {
  BlkWork& b = st.blkwork;
  BlockState& r = st;
  return {b.primk1c, b.primk1d, b.primk2c, b.primk2d, b.cenkl, b.ppkl1, b.ppkl2,
          b.ppkl3,   b.ppskl,   b.ppkl4,   b.ppkl5,   b.ppkl6, b.ppmkl, b.gckl,
          b.gckc,    b.gcld,    r.pdpkl,   r.pdrkl,   r.pdkkl};
}

// One side's range and its pair-block data.
struct Range {
  bool ket;
  // block, r1 and r2 count from 1 and r2 is included; r2 < r1 is an empty range.
  int block, r1, r2;
  int nb;  // pairs of the pair block (leading dimension of route-1 data)
};

// The pair tables of the two sides (the generic driver's one table twice)
// and whether a shell paired with itself is weighted 1/2 (the generic
// driver's blocks hold each such pair once).
struct Tables {
  // The defaults further down make an initializer of five values describe one table that serves
  // both sides.
  int ldb;
  const int *inx, *ishell, *jshell, *blocks;
  int ldk = ldb;
  const int* kblocks = blocks;
  bool halve = true;
  // One table for both sides: a ket range of the bra's pair block reads
  // that block's pair data.
  bool one_table = true;
  // Blocks run fastest: with ldb = 10, block 2 and position 3 read element 1 + 10 * 2 = 21.
  int pair_at(int block, int pos) const { return blocks[(block - 1) + Idx(ldb) * (pos - 1)]; }
  int side_pair(bool ket, int block, int pos) const {
    return ket ? kblocks[(block - 1) + Idx(ldk) * (pos - 1)] : pair_at(block, pos);
  }
};

// Coefficient word of a segmented primitive: c1, or c1/c2 for an sp shell.
double coef_word(int code, double c1, double c2, int shell, int prim) {
  // For code 3 the weight carries c2, so the ratio times the weight gives the s part back: 0.6 and
  // 0.3 store 2, and 2 * 0.3 = 0.6.
  if (code != 3) return c1;
  if (c2 == 0.0)
    fatalerr(1, "pairside",
             "sp primitive with p coefficient 0: its s part cannot be recovered from the ratio",
             shell, prim);
  return c1 / c2;
}

// Positions of the pair-block data's p, 1/p and K (route 1: count = the
// block's primitive pairs of all pairs; route 2: per pair).
void pdpos(SideWords w, int pos, int count) {
  // With pos = 100 and count = 6 the three parts start at 100, 106 and 112. The K part is still
  // per pair on route 2.
  w.pdp = pos;
  w.pdr = pos + count;
  w.pdk = pos + 2 * count;
}

// Builds one side's arrays for the pairs r1..r2. Route 2 first stores the primitive data once,
// from the first pair; the main loop then adds what depends on each pair's centres, and on route 1
// the exponents and coefficients too. The positions in w, including those pdpos sets, must be in
// place beforehand.
void pairside(BlockState& st, bool route1, SideWords w, const Range& rg, int cls,
              const Tables& tb) {
  const QrtClass& q = st.qrtclass;
  // Offset of this side's two shells in the four-entry class arrays.
  const int s = rg.ket ? 2 : 0;
  const int n = rg.r2 - rg.r1 + 1;
  double ratio_max = 0.0, rp_max = 0.0;
  // A bra pass also writes the ket's two maxima, which then stand for a ket that shares the bra
  // just built; a ket pass overwrites them.
  auto store_maxima = [&] {
    if (!rg.ket) {
      setrval("boamax", 2.0 * ratio_max);
      setrval("rapbmax", rp_max);
    }
    setrval("docmax", 2.0 * ratio_max);
    setrval("rcpdmax", rp_max);
  };
  // An empty range stores zero maxima and leaves before the first pair is looked up.
  if (n <= 0) {
    store_maxima();
    return;
  }
  const double s8 = rg.ket ? st.thr8 : 1.0;
  // Segmented classes fold the coefficients into the weights. Otherwise they go to the GC arrays
  // and the weights leave them out.
  const bool seg = q.NGCQ == 1;
  const int la = rg.ket ? q.LC : q.LA, lb = rg.ket ? q.LD : q.LB;
  const int codea = q.ICODE[s], codeb = q.ICODE[s + 1];
  const int ga = q.NGC[s], gb = q.NGC[s + 1];
  // Offsets are taken from the centre of the shell with the higher level; on a tie that is A.
  const bool rec_b = la < lb;
  // Same condition as the flag in bra_request; change both together.
  const bool scale6 = cls == 2 && (codea > 1 || codeb > 1);
  const bool both_sp = codea == 3 && codeb == 3;
  const double* bas = bl(st.plan.ibas);
  const double* nuc = bl(st.plan.inuc);
  // A basis row has 13 reals: the exponent, then the coefficients.
  auto exps = [&](int row) { return bas + 13 * Idx(row); };

  // Route 2: per-primitive data from the range's first pair, its shells
  // read from the packed pair index.
  int fi = 0, fj = 0;
  ijpair(tb.side_pair(rg.ket, rg.block, rg.r1), fi, fj);
  const PairShells first = pair_shells(tb.inx, fi, fj);
  // The first pair's primitive counts serve the whole range, so its pairs must agree in them.
  const int npa = first.npi, npb = first.npj, npp = npa * npb;
  std::array<double, kMaxPrimPairs>& prod = st.prod;
  std::array<double, kMaxPrimPairs>& wfac = st.wfac;
  if (!route1) {
    // prod and wfac have a fixed size, so this check has to come before they are filled.
    if (npp > kMaxPrimPairs)
      fatalerr(1, "pairprim2", "more primitive pairs than the basis reader allows", npp,
               kMaxPrimPairs);
    double* P1A = bl(w.p1a);
    double* P1B = bl(w.p1b);
    double* P2A = bl(w.p2a);
    double* P2B = bl(w.p2b);
    double* GC = bl(w.gc);
    for (int u = 0; u < npa; ++u) {
      const double* ra = exps(first.firsti + u);
      P1A[u] = ra[0];
      if (seg) P2A[u] = coef_word(codea, ra[1], ra[2], fi, u + 1);
    }
    for (int v = 0; v < npb; ++v) {
      const double* rb = exps(first.firstj + v);
      P1B[v] = rb[0];
      if (seg) P2B[v] = coef_word(codeb, rb[1], rb[2], fj, v + 1);
    }
    for (int u = 0; u < npa; ++u)
      for (int v = 0; v < npb; ++v) {
        const double* ra = exps(first.firsti + u);
        const double* rb = exps(first.firstj + v);
        // The second shell's primitive runs fastest: npb = 3, u = 1, v = 2 gives 5. The pair-block
        // data are read with the same numbering.
        const int pp = u * npb + v;
        if (seg) {
          const double ca = codea == 3 ? ra[2] : ra[1], cb = codeb == 3 ? rb[2] : rb[1];
          prod[pp] = ca * cb * s8;
          // Takes the larger of the two coefficient words per shell, so one bound covers both the
          // s and the p part of an sp shell.
          wfac[pp] = std::max(std::abs(ra[1]), std::abs(ra[2])) *
                     std::max(std::abs(rb[1]), std::abs(rb[2]));
          if (both_sp) bl(w.pps)[pp] = P2A[u] * P2B[v];
        } else {
          prod[pp] = s8;
          wfac[pp] = 1.0;
          // g runs fastest, then h, then pp: ga = 2, gb = 3 with g = 1, h = 2, pp = 1 lands at 1 +
          // 2 * (2 + 3) = 11.
          for (int h = 0; h < gb; ++h)
            for (int g = 0; g < ga; ++g)
              GC[g + Idx(ga) * (h + Idx(gb) * pp)] = ra[1 + g] * rb[1 + h];
        }
      }
  }

  double* CEN = bl(w.cen);
  double* PP1 = bl(w.pp1);
  double* PP2 = bl(w.pp2);
  double* PP3 = bl(w.pp3);
  double* PP4 = bl(w.pp4);
  double* PP5 = bl(w.pp5);
  double* PP6 = bl(w.pp6);
  const double* Rd = bl(w.pdr);
  const double* Kd = bl(w.pdk);
  // Route 2's general classes: PP3, PP1 and PP6 also as pair records
  // (BlockPairs::ppijr), for the quartet set-up.
  double* REC = nullptr;
  if (!route1 && cls > 2) {
    std::vector<double>& rec = rg.ket ? st.reckl : st.recij;
    // Twelve doubles per record: three vectors of three, each padded to four. The buffer grows but
    // is not shrunk, and its pointer is taken after the resize because that may move it.
    const std::size_t need = 12 * std::size_t(n) * std::size_t(npp);
    if (rec.size() < need) rec.resize(need);
    REC = rec.data();
    // The ket now has records of its own, which undoes the mark left by sidecopy.
    if (rg.ket) st.ketbra = false;
  }
  for (int t = 1; t <= n; ++t) {
    const int pos = rg.r1 + t - 1;
    const int pnum = tb.side_pair(rg.ket, rg.block, pos);
    const int si = tb.ishell[pnum], sj = tb.jshell[pnum];
    const PairShells sh = pair_shells(tb.inx, si, sj);
    std::array<double, 3> A, B;
    pair_centres(nuc, sh, A, B);
    const Idx t0 = t - 1;
    for (int k = 0; k < 3; ++k) CEN[t0 + Idx(n) * k] = A[k] - B[k];
    // Both orders of a pair of different shells count, a shell with itself once, hence 1/2. The
    // list entry points turn this off.
    const double f = tb.halve && si == sj ? 0.5 : 1.0;
    if (route1) {
      // Exponents and coefficient words (or coefficients) of one shell.
      auto shell_prims = [&](int np, int first, int code, int g, int shell, int p1, int p2,
                             int gcw) {
        double *E = bl(p1), *C = bl(p2), *GC = bl(gcw);
        for (int u = 0; u < np; ++u) {
          const double* r = exps(first + u);
          // The pair index runs fastest: n = 4, t0 = 1, u = 2 gives element 9.
          E[t0 + Idx(n) * u] = r[0];
          if (seg) {
            C[t0 + Idx(n) * u] = coef_word(code, r[1], r[2], shell, u + 1);
          } else {
            for (int h = 0; h < g; ++h) GC[t0 + Idx(n) * (h + Idx(g) * u)] = r[1 + h];
          }
        }
      };
      shell_prims(npa, sh.firsti, codea, ga, si, w.p1a, w.p2a, w.gca);
      shell_prims(npb, sh.firstj, codeb, gb, sj, w.p1b, w.p2b, w.gcb);
    }
    for (int u = 0; u < npa; ++u) {
      const double* ra = exps(sh.firsti + u);
      const double alpha = ra[0];
      for (int v = 0; v < npb; ++v) {
        const double* rb = exps(sh.firstj + v);
        const double beta = rb[0];
        const int pp = u * npb + v;
        // This pair's entry in the pair-block data.
        const Idx at = route1 ? (pos - 1) + Idx(rg.nb) * pp : pp;
        // K depends on the centres and so is stored per pair on both routes, while p and 1/p need
        // just the exponents, which lets route 2 index them by pp alone.
        const Idx atk = (pos - 1) + Idx(rg.nb) * pp;
        const double rp = Rd[at], K = Kd[atk];
        double weight, wb;
        if (route1) {
          if (seg) {
            const double ca = codea == 3 ? ra[2] : ra[1], cb = codeb == 3 ? rb[2] : rb[1];
            weight = f * ca * cb * s8 * K;
            wb = std::max(std::abs(ra[1]), std::abs(ra[2])) *
                 std::max(std::abs(rb[1]), std::abs(rb[2]));
            if (both_sp)
              bl(w.pps)[t0 + Idx(n) * pp] = coef_word(3, ra[1], ra[2], si, u + 1) *
                                            coef_word(3, rb[1], rb[2], sj, v + 1);
          } else {
            weight = f * s8 * K;
            wb = f;
          }
        } else {
          weight = f * prod[pp] * K;
          wb = wfac[pp];
        }
        // A zero exponent forces PP2 to 0. Route 2 also keeps such a primitive pair out of mpr,
        // while route 1 counts it.
        const bool zero = alpha <= 0.0 || beta <= 0.0;
        double* rec = REC ? REC + 12 * (t0 + Idx(n) * pp) : nullptr;
        double mpr = 0.0;
        for (int k = 0; k < 3; ++k) {
          // Pair, then direction, then primitive pair: n = 4, t0 = 1, k = 2, pp = 1 gives 1 + 4 *
          // (2 + 3) = 21.
          const Idx e = t0 + Idx(n) * (k + 3 * Idx(pp));
          const double P = alpha * rp * A[k] + beta * rp * B[k];
          const double pr = P - (rec_b ? B[k] : A[k]);
          if (route1 || !zero) mpr = std::max(mpr, std::abs(pr));
          PP1[e] = P;
          PP2[e] = zero ? 0.0 : pr;
          const double p3 = alpha * A[k] + beta * B[k];
          PP3[e] = p3;
          // This is p times (P - A), or p times (P - B) when rec_b is set. For alpha = 1, beta =
          // 3, A = 2, B = 0 the centre P is 0.5 and the offset -3 * 2 = -6; scaled by 1/p = 1/4 it
          // becomes -1.5, which is P - A.
          double off = rec_b ? (beta > 0.0 ? alpha * (A[k] - B[k]) : 0.0)
                             : (alpha > 0.0 ? -beta * (A[k] - B[k]) : 0.0);
          if (scale6) off *= rp;
          PP6[e] = off;
          if (rec) {
            rec[k] = p3;
            rec[4 + k] = P;
            rec[8 + k] = off;
          }
        }
        // Clears the padding, since the reused buffer may hold old values there.
        if (rec) rec[3] = rec[7] = rec[11] = 0.0;
        // The floor of 1 keeps a short distance from lowering the bound.
        const double m = std::max(1.0, mpr);
        PP4[t0 + Idx(n) * pp] = weight;
        const double bnd = wb * K * m;
        // The bound is stored squared: wb = 0.5, K = 0.2, m = 2 give 0.2, stored as 0.04.
        PP5[t0 + Idx(n) * pp] = bnd * bnd;
        ratio_max = std::max(ratio_max, beta / std::max(1.0, alpha));
        rp_max = std::max(rp_max, rp);
      }
    }
  }
  store_maxima();
  if (!route1) {
    const std::string_view word = st.taskwd;
    if (word == "forc" || word == "hess") {
      // P1A and P1B were refilled from the basis in this pass, so the doubling does not build up
      // over calls. The loops above read the basis rows and are not affected. On the ket just the
      // first shell is doubled.
      for (int u = 0; u < npa; ++u) bl(w.p1a)[u] *= 2.0;
      if (!rg.ket)
        for (int v = 0; v < npb; ++v) bl(w.p1b)[v] *= 2.0;
    }
  }
}

// ppmij: m/(2p) for m = 1..nm, by adding 1/(2p) to the previous entry.
void halfrp(const QrtClass& q, bool route1, SideWords w, const Range& rg, int nm) {
  const int n = rg.r2 - rg.r1 + 1;
  const int npp = rg.ket ? q.NPCD : q.NPAB;
  const double* Rd = bl(w.pdr);
  double* M = bl(w.ppm);
  if (route1) {
    for (int pp = 0; pp < npp; ++pp)
      for (int t = 0; t < n; ++t) {
        // Route 1 has a 1/p for each pair, so the table does too. With 1/p = 0.5 the entries for m
        // = 1, 2, 3 are 0.25, 0.5 and 0.75.
        const double h = 0.5 * Rd[(rg.r1 - 1 + t) + Idx(rg.nb) * pp];
        double v = 0.0;
        for (int m = 0; m < nm; ++m) {
          v += h;
          M[t + Idx(n) * (m + Idx(nm) * pp)] = v;
        }
      }
  } else {
    for (int pp = 0; pp < npp; ++pp) {
      // On route 2 the pairs share their exponents, so one run of nm values per primitive pair
      // serves the whole range.
      const double h = 0.5 * Rd[pp];
      double v = 0.0;
      for (int m = 0; m < nm; ++m) {
        v += h;
        M[m + Idx(nm) * pp] = v;
      }
    }
  }
}

// qpr: xnxyz(u, m) / q for the ket pairs, directions and functions 1..nt;
// route 1 one column per exponent k = 0..LT-2 (the value of every (u, m)
// with m_u = k), each pair's columns 3 nt apart.
void ketcart(const BlockState& r, bool route1, int nk, int nt) {
  const LogicTables& lt = logtab;
  const int npp = r.qrtclass.NPCD;
  const double* Rd = bl(r.pdrkl);
  double* Q = bl(r.blkwork.qpr);
  if (route1) {
    const int kmax = r.qrtclass.LT - 2;
    for (int pp = 0; pp < npp; ++pp) {
      // Starts at the range's first pair, so offkl and bnpkl must be current; prepbk sets offkl
      // first.
      const double* rd = Rd + (r.offkl - 1) + Idx(r.bnpkl) * pp;
      for (int k = 0; k <= kmax; ++k) {
        // Column k holds k/(2q): for k = 2 and 1/q = 0.25 that is 0.25.
        const double x = 0.5 * k;
        double* o = Q + Idx(nk) * (k + 3 * Idx(nt) * pp);
        for (int t = 0; t < nk; ++t) o[t] = x * rd[t];
      }
    }
    return;
  }
  for (int pp = 0; pp < npp; ++pp) {
    // The pair's 1/q once, not reread after every store.
    const double r = Rd[pp];
    double* __restrict o = Q + 3 * Idx(nt) * pp;
    for (int m = 1; m <= nt; ++m) {
      // Functions and directions count from 1, so x[0] is skipped; function 2 fills o[3] to o[5].
      const std::array<double, 4>& x = lt.xnxyz[m];
      o[3 * (m - 1)] = x[1] * r;
      o[3 * (m - 1) + 1] = x[2] * r;
      o[3 * (m - 1) + 2] = x[3] * r;
    }
  }
}

// The ket position words become the bra's.
void sidecopy(BlockState& st, bool route1) {
  // Copies positions, not data: afterwards both sides name the same arrays, and a write through
  // one shows in the other. The old ket positions are not kept, so a later ket pass needs them set
  // anew.
  const SideWords b = bra_words(st);
  SideWords k = ket_words(st);
  k.p1a = b.p1a;
  k.p1b = b.p1b;
  k.p2a = b.p2a;
  k.p2b = b.p2b;
  k.cen = b.cen;
  k.pp1 = b.pp1;
  k.pp2 = b.pp2;
  k.pp3 = b.pp3;
  k.pps = b.pps;
  k.pp4 = b.pp4;
  k.pp5 = b.pp5;
  k.pp6 = b.pp6;
  k.ppm = b.ppm;
  k.pdp = b.pdp;
  k.pdr = b.pdr;
  k.pdk = b.pdk;
  st.ketbra = true;
  if (route1) {
    k.gca = b.gca;
    k.gcb = b.gcb;
  } else {
    k.gc = b.gc;
  }
}

// The previous-request record of the bra range ij1..ij2 of block ib.
std::array<int, 6> bra_request(const QrtClass& q, int cls, const Tables& tb, int ib, int ij1,
                               int ij2) {
  // An empty range records pair numbers 0 without reading the table.
  const int first = ij2 >= ij1 ? tb.pair_at(ib, ij1) : 0;
  const int last = ij2 >= ij1 ? tb.pair_at(ib, ij2) : 0;
  const int pflag = cls == 2 && (q.ICODE[0] > 1 || q.ICODE[1] > 1) ? 2 : 0;
  // One decimal digit per shell: counts 1, 1, 3, 2 give 1132.
  const int code = 1000 * q.NGC[0] + 100 * q.NGC[1] + 10 * q.NGC[2] + q.NGC[3];
  return {ib, first, last, pflag, cls, code};
}

// Whether the previous request rec lets the bra side stand for cur.
bool same_bra(const std::array<int, 6>& rec, const std::array<int, 6>& cur) {
  // Block, first pair, last pair and contraction code must match. The class may differ, unless the
  // old offsets were scaled by 1/p (flag 2) and the new request has no such flag.
  return rec[0] == cur[0] && rec[1] == cur[1] && rec[2] == cur[2] && rec[5] == cur[5] &&
         (rec[4] == cur[4] || rec[3] != 2 || cur[3] == 2);
}

// True when the bra side of the previous request can stand; the record
// then holds the current request.
bool reusetest(BlockState& st, int cls, const Tables& tb, int ib, int ij1, int ij2) {
  // The record is replaced even when the test fails, so call this once per request and rebuild the
  // bra on false; a second call with the same arguments returns true.
  const std::array<int, 6> cur = bra_request(st.qrtclass, cls, tb, ib, ij1, ij2);
  const bool same = same_bra(st.prevreq, cur);
  st.prevreq = cur;
  return same;
}

// Order matters: the offsets and pdpos come before the routines that read through them, and the
// bra is finished before a ket that may share it.
void prepbk(BlockState& st, bool route1, int cls, int nm, int nkq, int nt, const Tables& tb, int ib,
            int ij1, int ij2, int kb, int kl1, int kl2, int kr) {
  BlockState& r = st;
  const bool reuse = reusetest(st, cls, tb, ib, ij1, ij2);
  r.offij = ij1;
  r.offkl = kl1;
  // Route 2 data hold p and 1/p per primitive pair of one pair.
  auto count = [&](int nprim, int npair) { return route1 ? nprim : nprim / std::max(npair, 1); };
  // Done on reuse as well, as the words may have changed. With bnppij = 60 and bnpij = 10 the
  // count is 60 on route 1 and 6 on route 2.
  pdpos(bra_words(st), r.bpdij, count(r.bnppij, r.bnpij));
  const Range bra{false, ib, ij1, ij2, r.bnpij};
  if (!reuse) {
    pairside(st, route1, bra_words(st), bra, cls, tb);
    if (cls > 2) halfrp(st.qrtclass, route1, bra_words(st), bra, nm);
  }
  // Must precede the ket's pdpos and ketcart, which read these three words.
  if (tb.one_table && kb == ib) {
    r.bpdkl = r.bpdij;
    r.bnppkl = r.bnppij;
    r.bnpkl = r.bnpij;
  }
  if (kr != 0) {
    pdpos(ket_words(st), r.bpdkl, count(r.bnppkl, r.bnpkl));
    const Range ket{true, kb, kl1, kl2, r.bnpkl};
    pairside(st, route1, ket_words(st), ket, cls, tb);
    if (cls > 2) {
      halfrp(st.qrtclass, route1, ket_words(st), ket, nm);
      ketcart(st, route1, nkq, nt);
    }
  } else {
    // sidecopy goes first because ketcart reads 1/q through the ket position it sets. halfrp is
    // not needed, as the bra's table is shared.
    sidecopy(st, route1);
    if (cls > 2) ketcart(st, route1, nkq, nt);
  }
}

}  // namespace

// Asks the same question as reusetest but leaves the record alone, so it can be called ahead of
// the request. The null tables are not touched: bra_request reads just the block table.
bool prepbk_reuses(const BlockState& st, int cls, int ldb, const int* blocks, int ib, int ij1,
                   int ij2) {
  const Tables tb{ldb, nullptr, nullptr, nullptr, blocks};
  return same_bra(st.prevreq, bra_request(st.qrtclass, cls, tb, ib, ij1, ij2));
}

// Route 1 with one table for both sides: shells paired with themselves are halved, and a ket in
// the bra's block takes over its pair-block data.
void prepbk1(BlockState& st, int cls, int nm, int nkq, int nt, int ldb, const int* inx,
             const int* ishell, const int* jshell, const int* blocks, int ib, int ij1, int ij2,
             int /*nij*/, int kb, int kl1, int kl2, int /*nkl*/, int kr) {
  prepbk(st, true, cls, nm, nkq, nt, {ldb, inx, ishell, jshell, blocks}, ib, ij1, ij2, kb, kl1, kl2,
         kr);
}

// Route 2 on one table. The 0 stands for nkq, which ketcart uses on route 1 alone.
void prepbk2(BlockState& st, int cls, int nm, int nt, int ldb, const int* inx, const int* ishell,
             const int* jshell, const int* blocks, int ib, int ij1, int ij2, int /*nij*/, int kb,
             int kl1, int kl2, int /*nkl*/, int kr) {
  prepbk(st, false, cls, nm, 0, nt, {ldb, inx, ishell, jshell, blocks}, ib, ij1, ij2, kb, kl1, kl2,
         kr);
}

// Route 1 with separate bra and ket tables, without halving. Equal block numbers do not mean
// shared data here, so bpdkl, bnppkl and bnpkl must be set by the caller.
void prepbk1l(BlockState& st, int cls, int nm, int nkq, int nt, const int* inx, const int* ishell,
              const int* jshell, const int* bra, int ldb, int ib, int ij1, int ij2, const int* ket,
              int ldk, int kb, int kl1, int kl2, int kr) {
  prepbk(st, true, cls, nm, nkq, nt, {ldb, inx, ishell, jshell, bra, ldk, ket, false, false}, ib, ij1, ij2,
         kb, kl1, kl2, kr);
}

// Route 2 counterpart of prepbk1l, with the same demands on the ket's pair-block words.
void prepbk2l(BlockState& st, int cls, int nm, int nt, const int* inx, const int* ishell,
              const int* jshell, const int* bra, int ldb, int ib, int ij1, int ij2, const int* ket,
              int ldk, int kb, int kl1, int kl2, int kr) {
  prepbk(st, false, cls, nm, 0, nt, {ldb, inx, ishell, jshell, bra, ldk, ket, false, false}, ib, ij1, ij2,
         kb, kl1, kl2, kr);
}

}  // namespace xal
