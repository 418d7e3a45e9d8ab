// Pair data of a block of a super-block, on both routes.
//  BlockPairData.MatchesDefinitions  every array of both sides against the
//                                    definitions, for a table of blocks
//                                    (segmented and general, sp shells,
//                                    shells paired with themselves, a shell
//                                    without centre, an exponent of 0,
//                                    LT = 2 scaling, LT >= 3 tables), also
//                                    through the pair-list twins with the ket
//                                    block in a table of its own
//  BlockPairData.SameShellHalving   weights and bounds of a shell with
//                                    itself, by route and contraction; not
//                                    halved by the pair-list twins
//  BlockPairData.DiagonalSuperBlock  ket words are the bra words, no 8/thr;
//                                    an off-diagonal block of it
//  BlockPairData.ForcDoublesExponents  "forc" on route 2
//  BlockPairData.EmptyRange          nothing written, maxima 0
//  BlockPairData.BraReuse            the second block of a super-block with
//                                    the same bra range reuses the bra arrays
//                                    at the same pool positions
//  BlockPairData.LongestContractions route 2 holds two shells of 30
//                                    primitives; 31 stop
//  BlockPairData.ZeroPCoefficient    an sp primitive with c_p = 0 stops
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/prepbk.h"
#include "integrals/engine/prepbl.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::ShellSpec;
using C3 = std::array<double, 3>;

const std::vector<C3> kCentres{{0.0, 0.0, 0.0}, {0.3, -0.4, 1.1}, {-0.9, 0.5, 0.2}};

// Angular momentum plus 1 of a shell type (sp as 2).
int lplus1(int type) {
  static const int l[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 4, 5, 6};
  return l[type] + 1;
}
int code_of(int type) {
  static const int c[] = {0, 1, 2, 3, 4, 4, 5, 5, 6, 7, 8, 6, 7, 8};
  return c[type];
}
int c3(int n) { return n * (n + 1) * (n + 2) / 6; }

// A super-block: shells, the bra and ket pair blocks (pairs as shell
// pairs, i >= j), the ranges of the block.
struct BlockCase {
  const char* what;
  std::vector<ShellSpec> shells;
  std::vector<std::array<int, 2>> bra, ket;  // empty ket: diagonal super-block
  const char* word = "fock";
};

class BlockPairData : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(400000);
    xal::intthres(st, 1e-10);
  }
  xal::PassStats stats;
  xal::BlockState st{xal::twelcom, stats};

  // Everything the block driver does before the pair data, then the pair
  // data; returns the ranges and counts used.
  bool mark_blocks = false;
  // The pair-list twins (prepbk1l, prepbk2l), the ket pair block as block 1
  // of a table of its own.
  bool pairlist = false;
  struct Run {
    xaltest::BlockBasis bb;
    xaltest::PairBlocks blocks, kets;
    int nij = 0, nkl = 0, kr = 0, cls = 0, nm = 0, nt = 0;
    bool diagonal = false;
  };
  Run run(const BlockCase& c, int route, bool prepare_blocks = true) {
    Run r;
    xal::twelcom.iroute = route;
    st.taskwd = c.word;
    st.prevreq = {};
    r.bb = xaltest::make_block_basis(kCentres, c.shells);
    std::vector<int> brow, krow;
    for (auto p : c.bra) brow.push_back(r.bb.add_pair(p[0], p[1]));
    for (auto p : c.ket) krow.push_back(r.bb.add_pair(p[0], p[1]));
    r.diagonal = c.ket.empty();
    r.blocks = r.diagonal ? xaltest::make_pair_blocks({brow})
                          : xaltest::make_pair_blocks({brow, krow});
    const int kb = r.diagonal ? 1 : 2;
    int maxcode = 1;
    for (const auto& s : c.shells) maxcode = std::max(maxcode, code_of(s.type));
    xal::datlog(maxcode);
    const int kpair = r.diagonal ? brow[0] : krow[0];
    xal::qrttype(st.qrtclass, r.bb.inx.data(), r.bb.ishell.data(), r.bb.jshell.data(), brow[0],
                 kpair);
    const xal::QrtClass& q = st.qrtclass;
    xal::qrtlims(st.qrtclass, q.ICODE[0], q.ICODE[1], q.ICODE[2], q.ICODE[3], c.word);
    if (pairlist && !r.diagonal) r.kets = xaltest::make_pair_blocks({krow});
    if (prepare_blocks) {
      call_prep(r, 1, r.blocks);
      if (!r.diagonal && pairlist)
        xal::prepblkl(st, 1, r.bb.inx.data(), r.kets.npairs.data(), r.kets.ldb,
                      r.bb.ishell.data(), r.bb.jshell.data(), r.kets.table.data());
      else if (!r.diagonal)
        call_prep(r, 2, r.blocks);
    }
    if (mark_blocks) xal::mmark();  // the block's requests go back to here
    r.nij = int(brow.size());
    r.nkl = r.diagonal ? r.nij : int(krow.size());
    r.kr = r.diagonal ? 0 : r.nkl;
    r.cls = q.LT;
    r.nm = std::max(q.LT - 1, 1);
    r.nt = c3(q.LT - 1);
    layout_and_prepare(r, route, 1, r.nij, kb, 1, r.nkl);
    return r;
  }
  void call_prep(Run& r, int b, const xaltest::PairBlocks& pb) {
    (b == 1 ? xal::prepblij : xal::prepblkl)(st, b, r.bb.inx.data(), pb.npairs.data(), pb.ldb,
                                             r.bb.ishell.data(), r.bb.jshell.data(),
                                             pb.table.data());
  }
  // The block's arrays in the driver's order, then the pair data.
  void layout_and_prepare(Run& r, int route, int ij1, int ij2, int kb, int kl1, int kl2) {
    const xal::QrtClass& q = st.qrtclass;
    const int nij = ij2 - ij1 + 1, nkl = kl2 - kl1 + 1;
    const int nq = nij * nkl, nqq = nkl * q.NPCD;
    if (pairlist) {
      const xaltest::PairBlocks& k = r.kr == 0 ? r.blocks : r.kets;
      if (route == 1) {
        xal::memprij2(st, nij, r.nm);
        xal::memprkl2(st, nkl, r.nm);
        xal::memqrt2(st, nq, r.nm, nij, nkl, r.nt * nqq, r.nt);
        xal::prepbk1l(st, r.cls, r.nm, nkl, r.nt, r.bb.inx.data(), r.bb.ishell.data(),
                      r.bb.jshell.data(), r.blocks.table.data(), r.blocks.ldb, 1, ij1, ij2,
                      k.table.data(), k.ldb, 1, kl1, kl2, r.kr);
      } else {
        xal::memprij(st, nij, r.nm);
        xal::memprkl(st, nkl, r.nm);
        xal::memqrt(st, nq, r.nm, nij, nkl, r.nt);
        xal::prepbk2l(st, r.cls, r.nm, r.nt, r.bb.inx.data(), r.bb.ishell.data(),
                      r.bb.jshell.data(), r.blocks.table.data(), r.blocks.ldb, 1, ij1, ij2,
                      k.table.data(), k.ldb, 1, kl1, kl2, r.kr);
      }
      return;
    }
    if (route == 1) {
      xal::memprij2(st, nij, r.nm);
      xal::memprkl2(st, nkl, r.nm);
      xal::memqrt2(st, nq, r.nm, nij, nkl, r.nt * nqq, r.nt);
      xal::prepbk1(st, r.cls, r.nm, nkl, r.nt, r.blocks.ldb, r.bb.inx.data(), r.bb.ishell.data(),
                   r.bb.jshell.data(), r.blocks.table.data(), 1, ij1, ij2, nij, kb, kl1, kl2, nkl,
                   r.kr);
    } else {
      xal::memprij(st, nij, r.nm);
      xal::memprkl(st, nkl, r.nm);
      xal::memqrt(st, nq, r.nm, nij, nkl, r.nt);
      xal::prepbk2(st, r.cls, r.nm, r.nt, r.blocks.ldb, r.bb.inx.data(), r.bb.ishell.data(),
                   r.bb.jshell.data(), r.blocks.table.data(), 1, ij1, ij2, nij, kb, kl1, kl2, nkl,
                   r.kr);
    }
  }
};

// The words of one side.
struct Words {
  int p1a, p1b, p2a, p2b, cen, pp1, pp2, pp3, pps, pp4, pp5, pp6, ppm, gc, gca, gcb;
};
Words bra_words(const xal::BlockState& st) {
  const xal::BlkWork& b = st.blkwork;
  return {b.primb1a, b.primb1b, b.primb2a, b.primb2b, b.cenij, b.ppij1, b.ppij2, b.ppij3,
          b.ppsij,   b.ppij4,   b.ppij5,   b.ppij6,   b.ppmij, b.gcij,  b.gcia,  b.gcjb};
}
Words ket_words(const xal::BlockState& st) {
  const xal::BlkWork& b = st.blkwork;
  return {b.primk1c, b.primk1d, b.primk2c, b.primk2d, b.cenkl, b.ppkl1, b.ppkl2, b.ppkl3,
          b.ppskl,   b.ppkl4,   b.ppkl5,   b.ppkl6,   b.ppmkl, b.gckl,  b.gckc,  b.gcld};
}

// Checks one side against the definitions, computed from the shell specs.
void check_side(const xal::BlockState& st, const BlockCase& c, int route, bool ket,
                const std::vector<std::array<int, 2>>& pairs, int cls, int nm, double s8,
                bool halve = true) {
  const xal::QrtClass& q = st.qrtclass;
  const Words w = ket ? ket_words(st) : bra_words(st);
  const int n = int(pairs.size());
  const std::string tag = std::string(c.what) + (route == 1 ? ", route 1" : ", route 2") +
                          (ket ? ", ket" : ", bra");
  const bool seg = q.NGCQ == 1;
  const ShellSpec& sa0 = c.shells[pairs[0][0] - 1];
  const ShellSpec& sb0 = c.shells[pairs[0][1] - 1];
  const int la = lplus1(sa0.type), lb = lplus1(sb0.type);
  const bool rec_b = la < lb;
  const bool pside = code_of(sa0.type) > 1 || code_of(sb0.type) > 1;
  const int npa = int(sa0.exps.size()), npb = int(sb0.exps.size()), npp = npa * npb;
  double ratio = 0, rpmax = 0;
  for (int t = 0; t < n; ++t) {
    const ShellSpec& sa = c.shells[pairs[t][0] - 1];
    const ShellSpec& sb = c.shells[pairs[t][1] - 1];
    const int ca = sa.centre > 0 ? sa.centre : sb.centre, cb = sb.centre > 0 ? sb.centre : sa.centre;
    C3 A{}, B{};
    if (ca > 0) A = kCentres[ca - 1];
    if (cb > 0) B = kCentres[cb - 1];
    const double f = halve && pairs[t][0] == pairs[t][1] ? 0.5 : 1.0;
    double R2 = 0;
    for (int k = 0; k < 3; ++k) {
      R2 += (A[k] - B[k]) * (A[k] - B[k]);
      EXPECT_EQ(xal::bl(w.cen)[t + n * k], A[k] - B[k]) << tag;
    }
    // Coefficients: the route-2 block takes the first pair's.
    const ShellSpec& ka = route == 1 ? sa : sa0;
    const ShellSpec& kb = route == 1 ? sb : sb0;
    auto c1 = [](const ShellSpec& s, int u) { return s.coef[0][u]; };
    auto c2 = [](const ShellSpec& s, int u) { return s.coef.size() > 1 ? s.coef[1][u] : 0.0; };
    auto word = [&](const ShellSpec& s, int u) {
      return s.type == 3 ? c1(s, u) / c2(s, u) : c1(s, u);
    };
    auto wmax = [&](const ShellSpec& s, int u) { return std::max(std::abs(c1(s, u)), std::abs(c2(s, u))); };
    for (int u = 0; u < npa; ++u) {
      const int at = route == 1 ? t + n * u : u;
      EXPECT_EQ(xal::bl(w.p1a)[at], sa.exps[u]) << tag;
      if (seg) {
        EXPECT_DOUBLE_EQ(xal::bl(w.p2a)[at], word(ka, u)) << tag;
      } else if (route == 1) {
        const int g = int(sa.coef.size());
        for (int h = 0; h < g; ++h)
          EXPECT_EQ(xal::bl(w.gca)[t + n * (h + g * u)], sa.coef[h][u]) << tag;
      }
    }
    for (int v = 0; v < npb; ++v) {
      const int at = route == 1 ? t + n * v : v;
      EXPECT_EQ(xal::bl(w.p1b)[at], sb.exps[v]) << tag;
      if (seg) {
        EXPECT_DOUBLE_EQ(xal::bl(w.p2b)[at], word(kb, v)) << tag;
      } else if (route == 1) {
        const int g = int(sb.coef.size());
        for (int h = 0; h < g; ++h)
          EXPECT_EQ(xal::bl(w.gcb)[t + n * (h + g * v)], sb.coef[h][v]) << tag;
      }
    }
    for (int u = 0; u < npa; ++u)
      for (int v = 0; v < npb; ++v) {
        const int pp = u * npb + v;
        const double a = sa.exps[u], b = sb.exps[v], p = a + b;
        const double x = a * b / p * R2;
        const double K = x > 32 ? 0.0 : std::pow(a * b, 0.75) / p * std::exp(-x);
        const bool zero = a <= 0 || b <= 0;
        double mpr = 0;
        for (int k = 0; k < 3; ++k) {
          const int e = t + n * (k + 3 * pp);
          const double P = (a * A[k] + b * B[k]) / p;
          const double PR = P - (rec_b ? B[k] : A[k]);
          if (route == 1 || !zero) mpr = std::max(mpr, std::abs(PR));
          EXPECT_NEAR(xal::bl(w.pp1)[e], P, 1e-14) << tag;
          EXPECT_NEAR(xal::bl(w.pp2)[e], zero ? 0.0 : PR, 1e-14) << tag;
          EXPECT_NEAR(xal::bl(w.pp3)[e], a * A[k] + b * B[k], 1e-13) << tag;
          double off = rec_b ? (b > 0 ? a * (A[k] - B[k]) : 0.0) : (a > 0 ? -b * (A[k] - B[k]) : 0.0);
          if (cls == 2 && pside) off /= p;
          EXPECT_NEAR(xal::bl(w.pp6)[e], off, 1e-13) << tag << " offset " << k;
        }
        double weight, wb;
        if (seg) {
          const double ca_ = ka.type == 3 ? c2(ka, u) : c1(ka, u);
          const double cb_ = kb.type == 3 ? c2(kb, v) : c1(kb, v);
          weight = f * ca_ * cb_ * s8 * K;
          wb = wmax(ka, u) * wmax(kb, v);
        } else {
          weight = f * s8 * K;
          wb = route == 1 ? f : 1.0;
        }
        const double bound = std::pow(wb * K * std::max(1.0, mpr), 2);
        EXPECT_NEAR(xal::bl(w.pp4)[t + n * pp], weight, 1e-14 * std::abs(s8)) << tag << " pp " << pp;
        EXPECT_NEAR(xal::bl(w.pp5)[t + n * pp], bound, 1e-13 * std::max(bound, 1.0)) << tag;
        if (seg && sa.type == 3 && sb.type == 3) {
          EXPECT_DOUBLE_EQ(xal::bl(w.pps)[route == 1 ? t + n * pp : pp], word(ka, u) * word(kb, v))
              << tag;
        }
        if (!seg && route == 2) {
          const int ga = int(sa0.coef.size()), gb = int(sb0.coef.size());
          for (int h = 0; h < gb; ++h)
            for (int g = 0; g < ga; ++g)
              EXPECT_EQ(xal::bl(w.gc)[g + ga * (h + gb * pp)], sa0.coef[g][u] * sb0.coef[h][v]) << tag;
        }
        if (cls >= 3)
          for (int m = 1; m <= nm; ++m) {
            const int at = route == 1 ? t + n * ((m - 1) + nm * pp) : (m - 1) + nm * pp;
            EXPECT_NEAR(xal::bl(w.ppm)[at], m * 0.5 / p, 1e-14 * m / p) << tag;
          }
        ratio = std::max(ratio, b / std::max(1.0, a));
        rpmax = std::max(rpmax, 1.0 / p);
      }
  }
  // The bra's maxima stay in "boamax", "rapbmax"; "docmax", "rcpdmax" hold
  // the side computed last.
  EXPECT_DOUBLE_EQ(xal::getrvalf(ket ? "docmax" : "boamax"), 2 * ratio) << tag;
  EXPECT_DOUBLE_EQ(xal::getrvalf(ket ? "rcpdmax" : "rapbmax"), rpmax) << tag;
  (void)npp;
}

// Ket Cartesian factors xnxyz(u, m)/q: x exponent / 2 of function m; route
// 1 one column per exponent k = 0..LT-2, (k/2)/q, each pair's 3 nt apart.
void check_qpr(const xal::BlockState& st, int route, int nk, int nt,
               const std::vector<double>& rq) {
  const int nppk = int(rq.size()) / nk;
  if (route == 1) {
    const int kmax = st.qrtclass.LT - 2;
    for (int pp = 0; pp < nppk; ++pp)
      for (int k = 0; k <= kmax; ++k)
        for (int t = 0; t < nk; ++t)
          EXPECT_DOUBLE_EQ(xal::bl(st.blkwork.qpr)[t + nk * (k + 3 * nt * pp)],
                           0.5 * k * rq[t + nk * pp]);
    return;
  }
  // Every function m = 1..nt: half its exponent along u, the exponents from
  // the numbering (s; x, y, z; xx, yy, zz, xy, xz, yz; from l = 3 on by
  // falling x, then falling y).
  std::vector<std::array<int, 3>> e;
  for (int l = 0; int(e.size()) < nt; ++l) {
    if (l == 2) {
      for (auto t : {std::array<int, 3>{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1},
                     {0, 1, 1}})
        e.push_back(t);
      continue;
    }
    for (int x = l; x >= 0; --x)
      for (int y = l - x; y >= 0; --y) e.push_back({x, y, l - x - y});
  }
  for (int pp = 0; pp < nppk; ++pp)
    for (int m = 1; m <= nt; ++m)
      for (int u = 1; u <= 3; ++u)
        EXPECT_DOUBLE_EQ(xal::bl(st.blkwork.qpr)[(u - 1) + 3 * ((m - 1) + nt * pp)],
                         0.5 * e[std::size_t(m - 1)][std::size_t(u - 1)] * rq[pp])
            << "function " << m << ", direction " << u;
}

// Shells: sp on centre 1, p on centre 2, s on centre 3, s without centre, d
// on centre 1, general s (two contractions) on centre 2, an s with one
// exponent 0 on centre 3.
std::vector<ShellSpec> shells() {
  return {
      {3, 1, {3.0, 0.7}, {{0.4, 0.6}, {0.3, 0.8}}},         // 1 sp
      {2, 2, {1.5, 0.4}, {{0.5, 0.6}}},                     // 2 p
      {1, 3, {2.0, 0.5, 0.1}, {{0.2, 0.5, 0.4}}},           // 3 s
      {1, 0, {0.9}, {{1.0}}},                               // 4 s, no centre
      {4, 1, {1.1}, {{1.0}}},                               // 5 d
      {1, 2, {1.3, 0.35}, {{0.6, 0.1}, {-0.2, 0.9}}},       // 6 s, 2 contractions
      {1, 3, {0.0, 0.8}, {{0.3, 0.7}}},                     // 7 s with exponent 0
      {1, 1, {2.0, 0.5, 0.1}, {{0.2, 0.5, 0.4}}},           // 8 s like 3, centre 1
      {2, 3, {1.5, 0.4}, {{0.5, 0.6}}},                     // 9 p like 2, centre 3
  };
}

TEST_F(BlockPairData, MatchesDefinitions) {
  const std::vector<BlockCase> cases = {
      {"(s p | s s), LT = 2: the p side scaled, P - B", shells(), {{3, 2}, {8, 2}}, {{4, 3}}},
      {"(p s | s s), LT = 2: recursion centre on the p shell", shells(), {{9, 8}}, {{4, 3}}},
      {"(s sp | s s) ratio words", shells(), {{3, 1}}, {{8, 3}}},
      {"(sp sp | p p) shells with themselves, LT >= 3", shells(), {{1, 1}}, {{2, 2}, {9, 9}}},
      {"(s s | s s) a shell without centre", shells(), {{4, 3}}, {{8, 4}}},
      {"(s s | s s) exponent 0, recursion centre's shell", shells(), {{7, 3}}, {{8, 7}}},
      {"(s d | s p) general contraction", shells(), {{6, 5}}, {{6, 2}}},
      {"(s s | s s) general, same shell", shells(), {{6, 6}}, {{8, 3}}},
  };
  for (int route : {1, 2}) {
    for (const auto& c : cases) for (bool pl : {false, true}) {
      SCOPED_TRACE(pl ? "pair-list twin" : "generic");
      xaltest::alloc_pool(400000);
      pairlist = pl;
      Run r = run(c, route);
      check_side(st, c, route, false, c.bra, r.cls, r.nm, 1.0, !pl);
      check_side(st, c, route, true, c.ket, r.cls, r.nm, st.thr8, !pl);
      EXPECT_EQ(st.offij, 1);
      EXPECT_EQ(st.offkl, 1);
      if (r.cls >= 3) {
        // Ket 1/q from the ket shells of the case.
        const int nk = int(c.ket.size());
        const ShellSpec& k0 = c.shells[c.ket[0][0] - 1];
        const ShellSpec& l0 = c.shells[c.ket[0][1] - 1];
        const std::size_t nl = l0.exps.size(), nppk = k0.exps.size() * nl;
        std::vector<double> rq(route == 1 ? nk * nppk : nppk);
        for (std::size_t pp = 0; pp < nppk; ++pp)
          for (int t = 0; t < (route == 1 ? nk : 1); ++t) {
            const ShellSpec& kt = c.shells[c.ket[t][0] - 1];
            const ShellSpec& lt = c.shells[c.ket[t][1] - 1];
            rq[t + (route == 1 ? nk : 1) * pp] = 1.0 / (kt.exps[pp / nl] + lt.exps[pp % nl]);
          }
        check_qpr(st, route, route == 1 ? int(c.ket.size()) : 1, r.nt, rq);
      }
    }
  }
}

// A shell paired with itself against a copy of it paired with the shell:
// the weights halve on both routes; the bound is halved (a quarter when
// squared) only on route 1 in a general class.
TEST_F(BlockPairData, SameShellHalving) {
  const ShellSpec s3 = shells()[2];
  const ShellSpec g6 = shells()[5];
  const struct {
    const char* what;
    ShellSpec shell;
    int route;
    double weight_ratio, bound_ratio;
    bool pairlist;
  } cases[] = {
      {"segmented, route 1", s3, 1, 0.5, 1.0, false},
      {"segmented, route 2", s3, 2, 0.5, 1.0, false},
      {"general, route 1", g6, 1, 0.5, 0.25, false},
      {"general, route 2", g6, 2, 0.5, 1.0, false},
      {"pair list, segmented, route 1", s3, 1, 1.0, 1.0, true},
      {"pair list, general, route 1", g6, 1, 1.0, 1.0, true},
      {"pair list, general, route 2", g6, 2, 1.0, 1.0, true},
  };
  for (const auto& c : cases) {
    xaltest::alloc_pool(400000);
    pairlist = c.pairlist;
    // Shells 1 and 2 are the same data on one centre; pairs (1,1) and (2,1).
    const BlockCase b{c.what, {c.shell, c.shell, shells()[7]}, {{1, 1}, {2, 1}}, {{3, 3}}};
    run(b, c.route);
    const Words w = bra_words(st);
    const int npp = int(c.shell.exps.size() * c.shell.exps.size());
    for (int pp = 0; pp < npp; ++pp) {
      const double* p4 = xal::bl(w.pp4) + 2 * pp;
      const double* p5 = xal::bl(w.pp5) + 2 * pp;
      EXPECT_DOUBLE_EQ(p4[0], c.weight_ratio * p4[1]) << c.what << " pp " << pp;
      EXPECT_DOUBLE_EQ(p5[0], c.bound_ratio * p5[1]) << c.what << " pp " << pp;
    }
  }
}

TEST_F(BlockPairData, DiagonalSuperBlock) {
  const BlockCase c{"diagonal (s p | s p)", shells(), {{3, 2}, {8, 2}}, {}};
  for (int route : {1, 2}) {
    xaltest::alloc_pool(400000);
    Run r = run(c, route);
    EXPECT_EQ(r.kr, 0);
    const Words b = bra_words(st), k = ket_words(st);
    EXPECT_EQ(k.p1a, b.p1a);
    EXPECT_EQ(k.p2b, b.p2b);
    EXPECT_EQ(k.cen, b.cen);
    EXPECT_EQ(k.pp4, b.pp4);
    EXPECT_EQ(k.pp6, b.pp6);
    EXPECT_EQ(k.ppm, b.ppm);
    EXPECT_EQ(st.pdpkl, st.pdpij);
    EXPECT_EQ(st.pdkkl, st.pdkij);
    EXPECT_EQ(st.bpdkl, st.bpdij);
    EXPECT_EQ(st.bnppkl, st.bnppij);
    EXPECT_EQ(st.bnpkl, st.bnpij);
    // The shared weights carry no 8/thr; the ket maxima are the bra's.
    check_side(st, c, route, false, c.bra, r.cls, r.nm, 1.0);
    EXPECT_EQ(xal::getrvalf("docmax"), xal::getrvalf("boamax"));
    EXPECT_EQ(xal::getrvalf("rcpdmax"), xal::getrvalf("rapbmax"));
    // An off-diagonal block of the same super-block (bra pair 2, ket pair
    // 1): the ket side of its own, from the bra's pair-block data, with 8/thr.
    r.kr = 1;
    layout_and_prepare(r, route, 2, 2, 1, 1, 1);
    EXPECT_NE(ket_words(st).pp4, bra_words(st).pp4);
    EXPECT_EQ(st.bpdkl, st.bpdij);
    check_side(st, c, route, false, {c.bra[1]}, r.cls, r.nm, 1.0);
    check_side(st, c, route, true, {c.bra[0]}, r.cls, r.nm, st.thr8);
  }
}

TEST_F(BlockPairData, ForcDoublesExponents) {
  // "forc" raises (s s | s s) to LT = 3.
  BlockCase c{"forc (s s | s s)", shells(), {{8, 3}}, {{6, 4}}, "forc"};
  for (int route : {1, 2}) {
    xaltest::alloc_pool(400000);
    run(c, route);
    const Words b = bra_words(st), k = ket_words(st);
    const double m = route == 2 ? 2.0 : 1.0;
    for (int u = 0; u < 3; ++u) {
      EXPECT_EQ(xal::bl(b.p1a)[u], m * c.shells[7].exps[u]) << route;
      EXPECT_EQ(xal::bl(b.p1b)[u], m * c.shells[2].exps[u]) << route;
    }
    for (int u = 0; u < 2; ++u) EXPECT_EQ(xal::bl(k.p1a)[u], m * c.shells[5].exps[u]) << route;
    EXPECT_EQ(xal::bl(k.p1b)[0], c.shells[3].exps[0]) << route << ": ket second shell kept";
  }
}

TEST_F(BlockPairData, EmptyRange) {
  const BlockCase c{"(s s | s s)", shells(), {{8, 3}}, {{4, 3}}};
  for (int route : {1, 2}) {
    xaltest::alloc_pool(400000);
    Run r = run(c, route, true);
    // An empty ket range on a fresh layout: nothing written.
    const int kpos = ket_words(st).pp4;
    xal::bl(kpos)[0] = -7.0;
    xal::setrval("docmax", 5.0);
    st.prevreq = {};
    if (route == 1)
      xal::prepbk1(st, r.cls, r.nm, 0, r.nt, r.blocks.ldb, r.bb.inx.data(), r.bb.ishell.data(),
                   r.bb.jshell.data(), r.blocks.table.data(), 1, 1, 1, 1, 2, 1, 0, 0, 1);
    else
      xal::prepbk2(st, r.cls, r.nm, r.nt, r.blocks.ldb, r.bb.inx.data(), r.bb.ishell.data(),
                   r.bb.jshell.data(), r.blocks.table.data(), 1, 1, 1, 1, 2, 1, 0, 0, 1);
    EXPECT_EQ(xal::bl(kpos)[0], -7.0);
    EXPECT_EQ(xal::getrvalf("docmax"), 0.0);
    EXPECT_EQ(xal::getrvalf("rcpdmax"), 0.0);
  }
}

// Two blocks of one super-block with the same bra range and different ket
// ranges: the second lays its arrays out in the same order, finds the bra
// arrays where the first left them, and does not recompute them.
TEST_F(BlockPairData, BraReuse) {
  const BlockCase c{"(s p | s s)", shells(), {{3, 2}, {8, 2}}, {{8, 3}, {8, 8}, {3, 3}}};
  for (int route : {1, 2}) {
    xaltest::alloc_pool(400000);
    mark_blocks = true;
    Run r = run(c, route);  // block 1: ket positions 1..3
    const Words b1 = bra_words(st);
    const double boamax = xal::getrvalf("boamax"), rap = xal::getrvalf("rapbmax");
    xal::relmark();
    xal::mmark();
    // A sentinel in the bra weights shows whether the bra side is computed.
    xal::bl(b1.pp4)[0] = -99.0;
    xal::setrval("boamax", -1.0);
    layout_and_prepare(r, route, 1, 2, 2, 2, 3);  // block 2: ket positions 2..3
    const Words b2 = bra_words(st);
    EXPECT_EQ(b2.pp4, b1.pp4) << route;
    EXPECT_EQ(b2.p1a, b1.p1a) << route;
    EXPECT_EQ(b2.ppm, b1.ppm) << route;
    EXPECT_EQ(xal::bl(b2.pp4)[0], -99.0) << route << ": bra side reused";
    EXPECT_EQ(xal::getrvalf("boamax"), -1.0) << route;
    EXPECT_EQ(st.offkl, 2);
    xal::relmark();
    // A different bra range is computed again.
    xal::mmark();
    layout_and_prepare(r, route, 2, 2, 2, 1, 3);
    // Pair (8,2) alone: largest beta/max(1, alpha) is 1.5/1.
    EXPECT_EQ(xal::getrvalf("boamax"), 2 * 1.5) << route;
    EXPECT_NE(boamax, 0.0);
    EXPECT_NE(rap, 0.0);
    xal::relmark();
  }
}

// Route 2's coefficient scratch holds two shells of the reader's longest
// contraction (30 primitives); a longer one, possible only in tables not
// read by it, stops.
TEST_F(BlockPairData, LongestContractions) {
  for (int n : {30, 31}) {
    std::vector<double> e(n), cf(n, 1.0);
    for (int u = 0; u < n; ++u) e[u] = 0.1 * (u + 1);
    const BlockCase c{"(s s | s s), longest contractions", {{1, 1, e, {cf}}, {1, 2, e, {cf}}},
                      {{2, 1}}, {{2, 1}}};
    xaltest::alloc_pool(400000);
    if (n == 30) {
      run(c, 2);
      EXPECT_EQ(xal::bl(bra_words(st).p1a)[n - 1], e[n - 1]);
      EXPECT_EQ(xal::bl(ket_words(st).p1b)[n - 1], e[n - 1]);
    } else {
      // Without the pair-block data, whose own limit would stop first.
      const auto t = xaltest::expect_termination([&] { run(c, 2, false); });
      EXPECT_NE(output().find("more primitive pairs than the basis reader allows"),
                std::string::npos)
          << output();
    }
  }
}

TEST_F(BlockPairData, ZeroPCoefficient) {
  std::vector<ShellSpec> s = shells();
  s[0].coef[1][1] = 0.0;  // sp shell 1, primitive 2
  const BlockCase c{"(sp s | s s)", s, {{3, 1}}, {{8, 3}}};
  for (int route : {1, 2}) {
    xaltest::alloc_pool(400000);
    const auto t = xaltest::expect_termination([&] { run(c, route); });
    EXPECT_NE(output().find("p coefficient 0"), std::string::npos) << route;
  }
}

}  // namespace
