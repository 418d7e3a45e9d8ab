/*
 * Runs the integral engine over one block of shell pairs, one primitive pair combination at a
 * time. Both entry points build a Setup, which set_up fills in a fixed order: pool and basis,
 * class record, pair data, then quartet mask and positions. The general path lists the quartets of
 * a combination, picks a recursion direction, gathers the list's factors and hands the result to
 * the callback; the low path has closed-form kernels fill one contracted buffer. Raw pointers into
 * Setup's vectors and the pool link these steps, so that storage must not be resized or moved in
 * between.
 */
#include "tests/support/quartet_harness.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/prepbk.h"
#include "integrals/engine/prepbl.h"
#include "integrals/engine/qprim.h"
#include "integrals/engine/ssint.h"
#include "integrals/engine/trfbk.h"
#include "integrals/engine/twelblk.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace xaltest {

namespace {

using std::size_t;

// Exponent data of one side that the block routine reads from the shells:
// primitive counts and 2 beta / max(1, alpha) per pair and primitive pair.
struct Side {
  int n = 0, npA = 0, npB = 0, npp = 0;
  std::vector<double> twob;  // (n, npp)
};

// The counts come from the first pair, so the list must not be empty and its pairs must all have
// the same primitive counts. The second shell's primitive runs fastest in a column number. With
// beta 0.3, alpha 4 gives 0.6 / 4 = 0.15, while alpha 0.5 is raised to 1 and gives 0.6.
Side exponent_side(const std::vector<HPair>& pairs) {
  Side s;
  s.n = int(pairs.size());
  s.npA = int(pairs[0].a->exps.size());
  s.npB = int(pairs[0].b->exps.size());
  s.npp = s.npA * s.npB;
  s.twob.assign(size_t(s.n) * size_t(s.npp), 0.0);
  for (int t = 0; t < s.n; ++t)
    for (int u = 0; u < s.npA; ++u)
      for (int v = 0; v < s.npB; ++v)
        s.twob[size_t(t + s.n * (u * s.npB + v))] =
            2.0 * pairs[size_t(t)].b->exps[size_t(v)] /
            std::max(1.0, pairs[size_t(t)].a->exps[size_t(u)]);
  return s;
}

// Shell type of an angular code (Cartesian for d and up).
int type_of(int code) {
  // Codes 1 to 3 keep their number and code 4 becomes type 5, passing over type 4, the spherical
  // d. The code is not checked, so it must lie in 0 to 8.
  static constexpr int kType[9] = {0, 1, 2, 3, 5, 7, 8, 9, 10};
  return kType[code];
}

// Members are initialised in declaration order: own_stats must come before own, which takes it,
// and own before st, which may refer to it.
struct Setup {
  explicit Setup(const HBlock& blk)
      : own(blk.state ? nullptr : std::make_unique<xal::BlockState>(xal::twelcom, own_stats)),
        st(blk.state ? *blk.state : *own) {
    // Only the threshold part is copied, and also into a state the caller supplied, so a test sets
    // its thresholds in twelcom before the run starts.
    static_cast<xal::TwelThresholds&>(st) = xal::twelcom;
  }
  xal::PassStats own_stats;
  std::unique_ptr<xal::BlockState> own;
  xal::BlockState& st;
  bool diag = false;
  int nij = 0, nkl = 0, nq = 0, npos = 0, nm = 0, nt = 0;
  Side bra, ket;
  xal::BlockPairs bp;
  xal::QprimIn in;
  std::vector<int> mask, qi1;
  std::vector<double> dens, ketmax;
  HPositions pos;
  BlockBasis bb;
  PairBlocks blocks;
};

// The block as the driver leaves it before the primitive loops: basis and
// pair blocks in the pool, the class record, the pair-block data, the
// block's arrays and its pair data (prepbk1 / prepbk2).
void set_up(const HBlock& blk, Setup& s) {
  s.diag = blk.ket.empty();
  const auto& kets = s.diag ? blk.bra : blk.ket;
  // Shells numbered in first-seen order, one centre each.
  std::vector<const HShell*> shells;
  std::vector<std::array<double, 3>> centres;
  std::vector<ShellSpec> specs;
  // Returns the 1-based number of a shell, adding it when its id is new. Identity is the id alone:
  // two shells with equal data but different ids become two shells, each with a centre of its own
  // even at the same point.
  auto number = [&](const HShell* x) {
    for (size_t i = 0; i < shells.size(); ++i)
      if (shells[i]->id == x->id) return int(i) + 1;
    shells.push_back(x);
    centres.push_back(x->c);
    specs.push_back({type_of(x->code), int(centres.size()), x->exps, x->coefs});
    return int(shells.size());
  };
  // A pair number is the packed index of its shells, the first the larger:
  // the second shell of a pair is numbered first.
  std::vector<std::array<int, 2>> bra, ket;
  for (const HPair& p : blk.bra) {
    const int b = number(p.b);
    bra.push_back({number(p.a), b});
  }
  for (const HPair& p : blk.ket) {
    const int b = number(p.b);
    ket.push_back({number(p.a), b});
  }
  alloc_pool(4000000);
  xal::twelcom.iroute = blk.route;
  xal::BlockState& st = s.st;
  st.taskwd = blk.word;
  st.prevreq = {};
  s.bb = make_block_basis(centres, specs);
  std::vector<int> brow, krow;
  for (auto p : bra) brow.push_back(s.bb.add_pair(p[0], p[1]));
  for (auto p : ket) krow.push_back(s.bb.add_pair(p[0], p[1]));
  s.blocks = s.diag ? make_pair_blocks({brow}) : make_pair_blocks({brow, krow});
  int maxcode = 1;
  for (const HShell* x : shells) maxcode = std::max(maxcode, x->code);
  xal::datlog(maxcode);
  xal::QrtClass& q = st.qrtclass;
  xal::qrttype(q, s.bb.inx.data(), s.bb.ishell.data(), s.bb.jshell.data(), brow[0],
               s.diag ? brow[0] : krow[0]);
  // The limits are worked out from the shell codes that qrttype has just put in the class record.
  // The sizes below read LT and NPCD from that record, so neither call can move further down.
  xal::qrtlims(q, q.ICODE[0], q.ICODE[1], q.ICODE[2], q.ICODE[3], blk.word);
  const PairBlocks& pb = s.blocks;
  xal::prepblij(st, 1, s.bb.inx.data(), pb.npairs.data(), pb.ldb, s.bb.ishell.data(),
                s.bb.jshell.data(), pb.table.data());
  if (!s.diag)
    xal::prepblkl(st, 2, s.bb.inx.data(), pb.npairs.data(), pb.ldb, s.bb.ishell.data(),
                  s.bb.jshell.data(), pb.table.data());
  s.bra = exponent_side(blk.bra);
  s.ket = exponent_side(kets);
  s.nij = s.bra.n;
  s.nkl = s.ket.n;
  s.nm = std::max(q.LT - 1, 1);
  s.nt = xal::c3(q.LT - 1);
  // A diagonal block has no second pair block: its ket is block 1 again, with kr 0 in place of the
  // ket pair count.
  const int kb = s.diag ? 1 : 2, kr = s.diag ? 0 : s.nkl;
  const int nq = s.nij * s.nkl, nqq = s.nkl * q.NPCD;
  // The two routes lay out their pair data differently, so the memory calls, the preparation and
  // the later qprim, qest, qbest and qstab calls must all belong to the same route. Within a route
  // the memory calls come before the preparation.
  if (blk.route == 1) {
    xal::memprij2(st, s.nij, s.nm);
    xal::memprkl2(st, s.nkl, s.nm);
    xal::memqrt2(st, nq, s.nm, s.nij, s.nkl, s.nt * nqq, s.nt);
    xal::prepbk1(st, q.LT, s.nm, s.nkl, s.nt, pb.ldb, s.bb.inx.data(), s.bb.ishell.data(),
                 s.bb.jshell.data(), pb.table.data(), 1, 1, s.nij, s.nij, kb, 1, s.nkl, s.nkl, kr);
  } else {
    xal::memprij(st, s.nij, s.nm);
    xal::memprkl(st, s.nkl, s.nm);
    xal::memqrt(st, nq, s.nm, s.nij, s.nkl, s.nt);
    xal::prepbk2(st, q.LT, s.nm, s.nt, pb.ldb, s.bb.inx.data(), s.bb.ishell.data(),
                 s.bb.jshell.data(), pb.table.data(), 1, 1, s.nij, s.nij, kb, 1, s.nkl, s.nkl, kr);
  }
  // The block routine lowers the classes's lowest groups for derivatives.
  const int drop = blk.word == "forc" ? 1 : blk.word == "hess" ? 2 : 0;
  // The lowering comes after the preparation, which thus sees the full limits. The floor holds the
  // group at 1 or above: MIJ 2 under "hess" would be 0 and becomes 1.
  q.MIJ = std::max(q.MIJ - drop, 1);
  q.MKL = std::max(q.MKL - drop, 1);
  const xal::BlkWork& w = st.blkwork;
  const xal::BlockState& t = st;
  xal::BlockPairs& bp = s.bp;
  bp.nij = s.nij;
  bp.nkl = s.nkl;
  bp.npij = s.bra.npp;
  bp.npkl = s.ket.npp;
  // These are addresses and offsets taken from the state, so they are read only after the memory
  // calls and the preparation above have run.
  bp.bnpij = t.bnpij;
  bp.bnpkl = t.bnpkl;
  bp.offij = t.offij;
  bp.offkl = t.offkl;
  bp.pdpij = xal::bl(t.pdpij);
  bp.pdrij = xal::bl(t.pdrij);
  bp.pdpkl = xal::bl(t.pdpkl);
  bp.pdrkl = xal::bl(t.pdrkl);
  bp.ppij1 = xal::bl(w.ppij1);
  bp.ppij2 = xal::bl(w.ppij2);
  bp.ppij3 = xal::bl(w.ppij3);
  bp.ppij4 = xal::bl(w.ppij4);
  bp.ppij5 = xal::bl(w.ppij5);
  bp.ppij6 = xal::bl(w.ppij6);
  bp.ppkl1 = xal::bl(w.ppkl1);
  bp.ppkl2 = xal::bl(w.ppkl2);
  bp.ppkl3 = xal::bl(w.ppkl3);
  bp.ppkl4 = xal::bl(w.ppkl4);
  bp.ppkl5 = xal::bl(w.ppkl5);
  bp.ppkl6 = xal::bl(w.ppkl6);
  // Quartets, mask, positions.
  s.nq = 0;
  // A diagonal block keeps only ket pairs up to the bra pair: 3 pairs give 1 + 2 + 3 = 6 quartets,
  // not 9. A mask or density list from the caller must have this length and the order of the loop
  // below, ket fastest.
  for (int i = 1; i <= s.nij; ++i) s.nq += s.diag ? i : s.nkl;
  s.mask = blk.mask.empty() ? std::vector<int>(size_t(s.nq), 1) : blk.mask;
  s.dens = blk.dens.empty() ? std::vector<double>(size_t(s.nq), 1.0) : blk.dens;
  s.qi1.assign(size_t(s.nq), 0);
  int k = 0;
  // Positions number the computed quartets from 1, and qi1 leads from a quartet to its position, 0
  // meaning skipped. Mask 1, 0, 1 gives qi1 1, 0, 2 and two entries in pos.
  for (int i = 1; i <= s.nij; ++i)
    for (int j = 1; j <= (s.diag ? i : s.nkl); ++j, ++k)
      if (s.mask[size_t(k)] != 0) {
        s.pos.bra.push_back(i);
        s.pos.ket.push_back(j);
        s.qi1[size_t(k)] = int(s.pos.bra.size());
      }
  s.npos = int(s.pos.bra.size());
  // For each ket primitive pair, the largest ppkl5 over the ket pairs, and never below zero.
  s.ketmax.assign(size_t(s.ket.npp), 0.0);
  for (int pp = 0; pp < s.ket.npp; ++pp)
    for (int j = 0; j < s.nkl; ++j)
      s.ketmax[size_t(pp)] = std::max(s.ketmax[size_t(pp)], bp.ppkl5[size_t(j + s.nkl * pp)]);
  xal::QprimIn& in = s.in;
  // The engine's flag runs opposite to Setup's: 0 marks a diagonal block.
  in.diag = s.diag ? 0 : 1;
  in.mask = s.mask.data();
  in.dens = s.dens.data();
  in.qi1 = s.qi1.data();
  in.ketmax = s.ketmax.data();
}

// Per-quartet arrays of one list, nq quartets, nm orders, NT functions.
struct ListArrays {
  std::vector<int> qi5;
  std::vector<double> w1, w3, w4, w5, w6, w7, c1, c2, c3, c4, c5, m1, m2, cm;
  xal::QuartetList ql;
  ListArrays(size_t nq, size_t nm, size_t NT, const HPositions& pos)
      : qi5(nq), w1(nq), w3(nq), w4(nq), w5(nq), w6(nq), w7(nq), c1(3 * nq), c2(3 * nq),
        c3(3 * nq), c4(3 * nq), c5(3 * nq), m1(nq * nm), m2(nq * nm), cm(nq * 3 * NT) {
    // ql holds bare pointers into these vectors and into pos, so pos must outlive it, and a copy
    // of the struct would still point at the first one's arrays.
    ql = {qi5.data(), pos.bra.data(), pos.ket.data(), w1.data(), w3.data(), w4.data(),
          w5.data(), w6.data(), w7.data(), c1.data(), c2.data(), c3.data(), c4.data(),
          c5.data(), m1.data(), m2.data(), cm.data()};
  }
};

double col_max(const Side& s, int pp) {
  double m = 0.0;
  for (int t = 0; t < s.n; ++t) m = std::max(m, s.twob[size_t(t + s.n * pp)]);
  return m;
}

}  // namespace

HPositions run_general_block(
    const HBlock& blk,
    const std::function<void(int, int, int, const int*, const double*, const xal::TwelCase&)>& fn) {
  Setup s(blk);
  set_up(blk, s);
  xal::BlockState& st = s.st;
  const xal::QrtClass& q = st.qrtclass;
  const bool r1 = blk.route == 1;
  const int NT = s.nt, nm = s.nm;
  const double* pmij = xal::bl(st.blkwork.ppmij);
  const double* pmkl = xal::bl(st.blkwork.ppmkl);
  const double* qpr = xal::bl(st.blkwork.qpr);
  const int lt = q.LT, nfw = xal::c3(q.LT);
  // Adds up the group products from a lowest group to LT; for LT 6 and from 5 that is c3(5) c3(2)
  // + c3(6) c3(1). The larger of the two sides is taken because either direction may be chosen for
  // a list.
  auto side = [&](int from) {
    int t = 0;
    for (int m = from; m <= q.LT; ++m) t += xal::c3(m) * xal::c3(q.LT + 1 - m);
    return t;
  };
  const int tsize = std::max(side(q.LIJ), side(q.LKL));
  // At least one quartet is allowed for, so the arrays have storage even when the mask skips the
  // whole block.
  const size_t nq = size_t(std::max(s.npos, 1));
  ListArrays la(nq, size_t(nm), size_t(NT), s.pos);
  xal::QuartetList& ql = la.ql;
  std::vector<int>& qi5 = la.qi5;
  std::vector<double>&w5 = la.w5, &c1 = la.c1, &c3v = la.c3, &m1 = la.m1, &m2 = la.m2, &cm = la.cm;
  std::vector<double> recm(nq * size_t(lt) * size_t(nfw)), recef(nq * size_t(q.NIJ * q.NKL)),
      recsum(nq * size_t(tsize));
  const xal::TwelWork w{recm.data(), recef.data(), recsum.data()};
  const bool stable = xal::blkstab(st, blk.word);
  const xal::TwelCase nat = xal::twel_natural_case(q);
  const bool bra_nat = q.LIJ >= q.LKL;
  // The reverse of the natural direction. The SP flag of the side with the smaller limit picks
  // between its two cases: LIJ 4, LKL 3, LT 6 and SPKL 0 give {2, 4, 4}.
  const xal::TwelCase other = bra_nat ? xal::TwelCase{q.LIJ - 2, q.LT - 2, q.SPKL > 0 ? 3 : 4}
                                      : xal::TwelCase{q.LT - 2, q.LKL - 2, q.SPIJ > 0 ? 1 : 2};
  for (int ijp = 1; ijp <= s.bra.npp; ++ijp) {
    // The bra maximum depends on ijp alone and is stored once per bra primitive pair; the ket one
    // changes with klp. Both are in the store before the quartet set-up of the combination.
    xal::setrval("boa_max", col_max(s.bra, ijp - 1));
    for (int klp = 1; klp <= s.ket.npp; ++klp) {
      xal::setrval("doc_max", col_max(s.ket, klp - 1));
      const int n = r1 ? xal::qprim_g1(st, s.bp, s.in, ijp, klp, ql)
                       : xal::qprim_g2(st, s.bp, s.in, ijp, klp, ql);
      // With no quartet in the list there is nothing to gather, and the callback is not called for
      // this combination.
      if (n == 0) continue;
      xal::TwelCase tc = nat;
      // Only the automatic path lets the engine choose: by qstab when blkstab did not find the
      // block stable, by qbest when it did. The two forced paths use qest and keep the natural
      // direction or take the other.
      if (blk.path == HPath::automatic && !stable) {
        tc = r1 ? xal::qstab_g1(st, n, s.bp, ijp, klp, ql, blk.word)
                : xal::qstab_g2(st, n, s.bp, ijp, klp, ql, blk.word);
      } else if (blk.path == HPath::automatic) {
        tc = r1 ? xal::qbest_g1(st, n, s.bp, ijp, klp, ql)
                : xal::qbest_g2(st, n, s.bp, ijp, klp, ql);
      } else {
        (r1 ? xal::qest_g1 : xal::qest_g2)(st, n, s.bp, ijp, klp, ql);
        if (blk.path == HPath::switched) {
          tc = other;
          // The ratio of the other direction.
          const int nr = r1 ? n : 1;
          // Route 1 has one ratio per listed quartet, route 2 a single one for the whole list.
          // Turning the direction round inverts it, 0.5 becoming 2.
          for (int i = 0; i < nr; ++i) w5[size_t(i)] = 1.0 / w5[size_t(i)];
        }
      }
      // The block routine's gathers: P - R, k/(2 zeta), g_u/(2 eta).
      const size_t nn = size_t(n);
      // Columns are n long, the length of this list, not the allocated nq, so the layout changes
      // with each combination. Positions and pair numbers are 1-based: with qi5[i] = 2 and
      // pos.bra[1] = 3, p is 2.
      for (size_t i = 0; i < nn; ++i) {
        const int pos = qi5[i];
        const size_t p = size_t(s.pos.bra[size_t(pos - 1)] - 1), qq = size_t(s.pos.ket[size_t(pos - 1)] - 1);
        for (size_t u = 0; u < 3; ++u) {
          c1[i + nn * u] = s.bp.ppij2[p + size_t(s.nij) * (u + 3 * size_t(ijp - 1))];
          c3v[i + nn * u] = s.bp.ppkl2[qq + size_t(s.nkl) * (u + 3 * size_t(klp - 1))];
        }
        if (r1) {
          for (size_t k = 0; k < size_t(nm); ++k) {
            m1[i + nn * k] = pmij[p + size_t(s.nij) * (k + size_t(nm) * size_t(ijp - 1))];
            m2[i + nn * k] = pmkl[qq + size_t(s.nkl) * (k + size_t(nm) * size_t(klp - 1))];
          }
          // qpr holds one column per exponent k = g_u.
          for (size_t g = 0; g < size_t(NT); ++g)
            for (size_t u = 0; u < 3; ++u) {
              const size_t k = size_t(xal::logtab.nxyz[g + 1][u + 1]);
              cm[i + nn * (u + 3 * g)] =
                  qpr[qq + size_t(s.nkl) * (k + 3 * size_t(NT) * size_t(klp - 1))];
            }
        } else if (i == 0) {
          // Route 2 keeps these factors per primitive pair with no pair index, so they are copied
          // once, at the first quartet, without a list dimension.
          for (size_t k = 0; k < size_t(nm); ++k) {
            m1[k] = pmij[k + size_t(nm) * size_t(ijp - 1)];
            m2[k] = pmkl[k + size_t(nm) * size_t(klp - 1)];
          }
          for (size_t g = 0; g < size_t(NT); ++g)
            for (size_t u = 0; u < 3; ++u)
              cm[u + 3 * g] = qpr[u + 3 * (g + size_t(NT) * size_t(klp - 1))];
        }
      }
      xal::twelblk(st, ql, w, n, lt, nfw, tsize, tc.d, tc.e, tc.icase);
      // recef is one buffer used again by the next combination, so the callback must copy what it
      // wants to keep.
      fn(ijp, klp, n, qi5.data(), recef.data(), tc);
    }
  }
  return s.pos;
}

std::vector<double> run_low_block(const HBlock& blk, HPositions& pos) {
  Setup s(blk);
  set_up(blk, s);
  pos = s.pos;
  xal::BlockState& st = s.st;
  const xal::QrtClass& q = st.qrtclass;
  const bool r1 = blk.route == 1;
  const bool gen = q.NGCQ > 1;
  const int ncomp = q.NQ;
  const size_t nq = size_t(std::max(s.npos, 1));
  // The low classes need no recursion factors, so the lists are made with one order and one
  // function.
  ListArrays la(nq, 1, 1, s.pos);
  xal::QuartetList& ql = la.ql;
  std::vector<double> vals(nq * 4), gw(2 * nq), w2(nq);
  const int ncomb = q.NGCQ;
  // The fill value makes an entry that no kernel wrote stand out from an integral that is zero. It
  // stays everywhere if all lists are empty.
  std::vector<double> buf(size_t(ncomb) * size_t(s.npos) * size_t(ncomp), -7.0);
  std::vector<double> coef(size_t(ncomb) * nq);
  bool first = true;
  for (int ijp = 1; ijp <= s.bra.npp; ++ijp)
    for (int klp = 1; klp <= s.ket.npp; ++klp) {
      const int n = r1 ? xal::qprim_s1(st, s.bp, s.in, ijp, klp, ql)
                       : xal::qprim_s2(st, s.bp, s.in, ijp, klp, ql);
      if (n == 0) continue;
      // Splits a pair column into its two 1-based primitives, undoing the order of exponent_side:
      // with npB 3, ijp 5 gives 4 / 3 + 1 = 2 and 4 % 3 + 1 = 2.
      const int prim[4] = {(ijp - 1) / s.bra.npB + 1, (ijp - 1) % s.bra.npB + 1,
                           (klp - 1) / s.ket.npB + 1, (klp - 1) % s.ket.npB + 1};
      xal::SsintIn in;
      in.count = n;
      in.list = la.qi5.data();
      in.qw6 = la.w6.data();
      in.qw7 = la.w7.data();
      in.qc2 = la.c2.data();
      in.qc4 = la.c4.data();
      in.values = vals.data();
      in.gwork = gw.data();
      in.qw2 = w2.data();
      in.qi3 = s.pos.bra.data();
      in.qi4 = s.pos.ket.data();
      in.nij = s.nij;
      in.nkl = s.nkl;
      in.prim = {prim[0], prim[1], prim[2], prim[3]};
      const xal::BlkWork& bw = st.blkwork;
      in.ratio = {xal::bl(bw.primb2a), xal::bl(bw.primb2b), xal::bl(bw.primk2c),
                  xal::bl(bw.primk2d)};
      if (!gen) {
        (r1 ? xal::ssint_s1 : xal::ssint_s2)(st, first, s.npos, in, buf.data());
        continue;
      }
      // Coefficient products of every position for every combination.
      for (int p = 0; p < s.npos; ++p) {
        // Products are made for all positions, not just the n listed ones, so the table is indexed
        // by position and needs no list lookup.
        const int i = s.pos.bra[size_t(p)] - 1, j = s.pos.ket[size_t(p)] - 1;
        const HPair& bpr = blk.bra[size_t(i)];
        const HPair& kpr = blk.ket.empty() ? blk.bra[size_t(j)] : blk.ket[size_t(j)];
        const HShell* sh[4] = {bpr.a, bpr.b, kpr.a, kpr.b};
        // u counts up with the fourth shell fastest: for contraction counts 2, 1, 1, 2 the choice
        // g1 = 1, g4 = 1 is u = 3. The four counts must multiply to NGCQ, which is the column
        // length of coef.
        int u = 0;
        for (int g1 = 0; g1 < q.NGC[0]; ++g1)
          for (int g2 = 0; g2 < q.NGC[1]; ++g2)
            for (int g3 = 0; g3 < q.NGC[2]; ++g3)
              for (int g4 = 0; g4 < q.NGC[3]; ++g4, ++u)
                coef[size_t(u) + size_t(ncomb) * size_t(p)] =
                    sh[0]->coefs[size_t(g1)][size_t(prim[0] - 1)] *
                    sh[1]->coefs[size_t(g2)][size_t(prim[1] - 1)] *
                    sh[2]->coefs[size_t(g3)][size_t(prim[2] - 1)] *
                    sh[3]->coefs[size_t(g4)][size_t(prim[3] - 1)];
      }
      xal::ssfmint(st, first, s.npos, in, ncomb, coef.data(), ncomp, buf.data());
    }
  return buf;
}

}  // namespace xaltest
