// Block finishing: the horizontal recurrence and the copy path, through the
// block harness's primitive loop and the digestion, against libint2
// contracted (ab|cd) (threshold 1e-20, so no primitive quartet drops).
//  Blkpost.MatchesLibint  copy and recurrence classes up to (ff|dd),
//                         Cartesian (gg|gs) and h, both routes, general
//                         contraction with 2 and 4 parts; the pool stands as
//                         before every block
//  Forms/BlkpostForms.Pieces/<form> (plain, avx2) posmap, pairexp and
//                         hrrstep edge cases
//  Blkpost.BraShapesMatchLevelLoops  hrrbra's unrolled shapes against
//                         hrrstep bit for bit, columns of 1 to 9
//  Blkpost.BraShortColumnsMatchLevelLoops  the same for several short
//                         columns at once (1 to 3 elements, 2 to 5 columns)
//  Blkpost.BraStridedColumnsMatchLevelLoops  the same for 1 to 3 columns
//                         at a stride in one call (1 to 9 elements)
//  Blkpost.CopyWithSpShells  the s parts of sp shells in the copy path
//  Forms/DoubleDoubleForms.StepsAgainstQuad/<form> (plain, avx2; one the
//                         run does not allow skipped) the double-double
//                         steps of the wide classes against quad
//                         precision, the split and the fused step alike
//  Classes/BlkpostRefusal  lower shell first in a recurrence pair, sp shells
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "integrals/engine/blkpost.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/boys.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/ddvec.h"
#include "integrals/engine/digest.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/engine/spdig.h"
#include "integrals/setup/settings.h"
#include "tests/support/kernel_forms.h"
#include "tests/support/libint_ref.h"
#include "tests/support/quartet_harness.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::HBlock;
using xaltest::HPair;
using xaltest::HShell;

class Blkpost : public xaltest::StateJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::boystab();
    xal::intthres(1e-20);
    xaltest::alloc_pool(4000000);
  }
};

int lof(int code) { return code <= 2 ? code - 1 : code - 2; }

// Shell of angular code `code` with two primitives (shared by every shell
// of the same code, as route 2 needs) and ngen contractions.
HShell shell(int code, int site, int id, int ngen) {
  HShell s;
  s.code = code;
  s.exps = {1.7 / (1 + 0.2 * code), 0.42};
  s.coefs = {{0.6, 0.5}};
  if (code == 3) s.coefs.push_back({0.45, 0.8});  // the p row of an sp shell
  if (ngen >= 2) s.coefs.push_back({-0.3, 0.9});
  s.c = {0.31 * std::cos(1.3 * site), 0.5 - 0.23 * site, 0.2 * std::sin(double(site))};
  s.id = id;
  return s;
}

struct Block {
  std::vector<HShell> shells;
  HBlock blk;
};

// nb bra and nk ket pairs of the class; shells whose index is in gen have
// two contractions.
Block make(std::array<int, 4> codes, std::vector<int> gen, int route, int nb = 2, int nk = 2) {
  Block b;
  b.shells.reserve(size_t(2 * (nb + nk)));
  int id = 0;
  for (int t = 0; t < nb + nk; ++t)
    for (int h = 0; h < 2; ++h) {
      const int k = (t < nb ? 0 : 2) + h;
      const bool g = std::find(gen.begin(), gen.end(), k) != gen.end();
      b.shells.push_back(shell(codes[size_t(k)], 2 * t + h, id++, g ? 2 : 1));
    }
  for (int t = 0; t < nb + nk; ++t)
    (t < nb ? b.blk.bra : b.blk.ket)
        .push_back(HPair{&b.shells[size_t(2 * t)], &b.shells[size_t(2 * t + 1)]});
  b.blk.route = route;
  return b;
}

// The sp-shell targets of a block and the s/p ratios of its primitives:
// route 1 per pair (pair fastest; every pair has the same primitives),
// route 2 once for the block.
struct SpData {
  std::vector<double> tg[16];
  std::vector<double> f[5], f12, f34;
  std::vector<int> qpij, qpkl;
};

double ratio(const HShell& s, int u) { return s.code == 3 ? s.coefs[0][size_t(u)] / s.coefs[1][size_t(u)] : 0.0; }

void sp_step(const xal::BlockState& st, const Block& b, int ijp, int klp, int n, const int* list,
             const double* recef, int nbls, int& flag, SpData& sp) {
  const xal::QrtClass& q = st.qrtclass;
  const int nij = int(b.blk.bra.size()), nkl = int(b.blk.ket.size());
  const HPair& bp = b.blk.bra[0];
  const HPair& kp = b.blk.ket[0];
  const HShell* sh[4] = {bp.a, bp.b, kp.a, kp.b};
  const int np[4] = {int(sh[0]->exps.size()), int(sh[1]->exps.size()), int(sh[2]->exps.size()),
                     int(sh[3]->exps.size())};
  const bool r1 = b.blk.route == 1;
  const int mij = r1 ? nij : 1, mkl = r1 ? nkl : 1;
  if (sp.tg[1].empty()) {
    const size_t big = size_t(nbls) * size_t(q.NIJ) * size_t(q.NKL);
    for (int k = 1; k < 16; ++k) sp.tg[k].assign(big, 0.0);
    for (int k = 1; k <= 4; ++k) {
      const int npair = k <= 2 ? mij : mkl;
      sp.f[k].resize(size_t(npair * np[k - 1]));
      for (int t = 0; t < npair; ++t)
        for (int u = 0; u < np[k - 1]; ++u) sp.f[k][size_t(t + npair * u)] = ratio(*sh[k - 1], u);
    }
    sp.f12.resize(size_t(mij * np[0] * np[1]));
    sp.f34.resize(size_t(mkl * np[2] * np[3]));
    for (int t = 0; t < mij; ++t)
      for (int u = 0; u < np[0] * np[1]; ++u)
        sp.f12[size_t(t + mij * u)] = ratio(*sh[0], u / np[1]) * ratio(*sh[1], u % np[1]);
    for (int t = 0; t < mkl; ++t)
      for (int u = 0; u < np[2] * np[3]; ++u)
        sp.f34[size_t(t + mkl * u)] = ratio(*sh[2], u / np[3]) * ratio(*sh[3], u % np[3]);
    for (int p = 0; p < nbls; ++p) {
      sp.qpij.push_back(p / nkl + 1);
      sp.qpkl.push_back(p % nkl + 1);
    }
  }
  xal::SpTargets t;
  for (int k = 1; k < 16; ++k) t.s[k] = sp.tg[k].data();
  xal::SpFactors f;
  f.f1 = sp.f[1].data();
  f.f2 = sp.f[2].data();
  f.f3 = sp.f[3].data();
  f.f4 = sp.f[4].data();
  f.f12 = sp.f12.data();
  f.f34 = sp.f34.data();
  f.nij = mij;
  f.nkl = mkl;
  f.qpij = sp.qpij.data();
  f.qpkl = sp.qpkl.data();
  const int ia = (ijp - 1) / np[1] + 1, ib = (ijp - 1) % np[1] + 1;
  const int ic = (klp - 1) / np[3] + 1, id = (klp - 1) % np[3] + 1;
  xal::spdig(st.qrtclass, b.blk.route, flag, nbls, n, recef, q.NIJ, q.NKL, list, ia, ib, ic, id,
             ijp, klp, t, f);
}

// Digests every primitive batch of the block, finishes it with blkpost
// through the pool and returns bufq (nbls, nszq, ngcon) with the positions.
std::vector<double> finish(xal::BlockState& st, const Block& b, xaltest::HPositions& pos) {
  const xal::QrtClass& q = st.qrtclass;
  std::vector<double> bufg;
  int nbls = 0, G = 1, nfij = 0, nfkl = 0, flag = -1;
  std::vector<double> qc;
  SpData sp;
  HBlock run = b.blk;
  run.state = &st;
  pos = xaltest::run_general_block(run, [&](int ijp, int klp, int n, const int* list,
                                            const double* recef, const xal::TwelCase&) {
    if (bufg.empty()) {
      G = q.NGCQ;
      nfij = q.NIJ;
      nfkl = q.NKL;
      nbls = int(b.blk.bra.size() * b.blk.ket.size());
      bufg.assign(size_t(G) * nbls * nfij * nfkl, 0.0);
      qc.assign(size_t(G) * nbls, 0.0);
    }
    if (G == 1) {
      const int f0 = flag;
      xal::digfock(st, flag, nbls, n, recef, nfij, nfkl, bufg.data(), list);
      if (q.NSP != 0) {
        flag = f0;
        sp_step(st, b, ijp, klp, n, list, recef, nbls, flag, sp);
      }
      return;
    }
    // Coefficient products of the current primitives, shell 4 fastest.
    const HPair& bp = b.blk.bra[0];
    const HPair& kp = b.blk.ket[0];
    const int nB = int(bp.b->exps.size()), nD = int(kp.b->exps.size());
    const int pr[4] = {(ijp - 1) / nB, (ijp - 1) % nB, (klp - 1) / nD, (klp - 1) % nD};
    const HShell* sh[4] = {bp.a, bp.b, kp.a, kp.b};
    for (int m = 0; m < n; ++m) {
      int t = 0;
      for (size_t g1 = 0; g1 < sh[0]->coefs.size(); ++g1)
        for (size_t g2 = 0; g2 < sh[1]->coefs.size(); ++g2)
          for (size_t g3 = 0; g3 < sh[2]->coefs.size(); ++g3)
            for (size_t g4 = 0; g4 < sh[3]->coefs.size(); ++g4, ++t)
              qc[size_t(t + G * (list[m] - 1))] =
                  sh[0]->coefs[g1][size_t(pr[0])] * sh[1]->coefs[g2][size_t(pr[1])] *
                  sh[2]->coefs[g3][size_t(pr[2])] * sh[3]->coefs[g4][size_t(pr[3])];
    }
    xal::gdigfock(st.qrtclass, flag, recef, nfij, nfkl, nbls, bufg.data(), list, n, G, qc.data());
  });
  st.taskwd = b.blk.word;
  xal::BlkWork& w = st.blkwork;
  const int nij = int(b.blk.bra.size()), nkl = int(b.blk.ket.size());
  const size_t part = size_t(nbls) * nfij * nfkl;
  xal::getmem(int(part * G), w.blkbuf2);
  xal::getmem(q.NQ * nbls * G, w.blkbuf);
  xal::getmem4(nbls, w.qi3);
  xal::getmem4(nbls, w.qi4);
  xal::getmem(3 * nij, w.cenij);
  xal::getmem(3 * nkl, w.cenkl);
  double* bufc = xal::bl(w.blkbuf2);
  // The block routine's transposition: (t, q, e, f) -> (q, e, f, t).
  for (size_t x = 0; x < part; ++x)
    for (int t = 0; t < G; ++t) bufc[x + part * size_t(t)] = bufg[size_t(t) + size_t(G) * x];
  int* qi3 = xal::pool_ints(w.qi3, nbls).data();
  int* qi4 = xal::pool_ints(w.qi4, nbls).data();
  for (int p = 0; p < nbls; ++p) {
    qi3[p] = pos.bra[size_t(p)];
    qi4[p] = pos.ket[size_t(p)];
  }
  for (int u = 0; u < 3; ++u) {
    for (int i = 0; i < nij; ++i)
      xal::bl(w.cenij)[i + nij * u] = b.blk.bra[size_t(i)].a->c[size_t(u)] - b.blk.bra[size_t(i)].b->c[size_t(u)];
    for (int k = 0; k < nkl; ++k)
      xal::bl(w.cenkl)[k + nkl * u] = b.blk.ket[size_t(k)].a->c[size_t(u)] - b.blk.ket[size_t(k)].b->c[size_t(u)];
  }
  int nsp = 0;
  if (q.NSP != 0) {
    int* posw[16] = {nullptr, &w.spk1, &w.spk2, &w.spb1, &w.spb2, &w.spfk, &w.spfb, &w.spbk1,
                     &w.spbk2, &w.spbk3, &w.spbk4, &w.spm1, &w.spm2, &w.spm3, &w.spm4, &w.sp4};
    for (int k = 1; k < 16; ++k) {
      xal::getmem(int(sp.tg[k].size()), *posw[k]);
      std::copy(sp.tg[k].begin(), sp.tg[k].end(), xal::bl(*posw[k]));
      ++nsp;
    }
  }
  int nreq = 0;
  xal::memgcon(st, nbls, nreq);
  int n0, nm, n1;
  xal::PoolWord lw, av, hw, bm;
  xal::memstat(n0, nm, lw, av, hw, bm);
  xal::blkpost(st, nbls, nfij, nfkl, nij, nkl, G);
  xal::memstat(n1, nm, lw, av, hw, bm);
  EXPECT_EQ(n1, n0) << "pool requests after blkpost";
  const double* bq = xal::bl(w.blkbuf);
  std::vector<double> out(bq, bq + size_t(q.NQ) * nbls * G);
  xal::relmem(nreq + nsp + 6);
  return out;
}

// Contractions of a shell (an sp shell's two rows are one contraction).
size_t ngen(const HShell& s) { return s.code == 3 ? 1 : s.coefs.size(); }

xaltest::RefShell ref(const HShell& s, int g) { return {lof(s.code), s.exps, s.coefs[size_t(g)], s.c}; }

// (ab|cd) of one combination in the program's order, shell 4 fastest; an
// sp shell as s (its s row) then x, y, z (its p row).
std::vector<double> ref_quartet(const HShell* const sh[4], const int g[4]) {
  xaltest::RefSpShell r[4];
  for (int k = 0; k < 4; ++k) {
    const bool sp = sh[k]->code == 3;
    r[k] = {ref(*sh[k], sp ? 0 : g[k]), sp, sp ? sh[k]->coefs[1] : std::vector<double>{}};
  }
  return xaltest::ref_eri_sp(r);
}

// Largest |bufq * thr - libint2| over the block and the largest reference.
std::pair<double, double> compare(xal::BlockState& st, const Block& b) {
  xaltest::HPositions pos;
  const std::vector<double> bq = finish(st, b, pos);
  const xal::QrtClass& q = st.qrtclass;
  const int nbls = int(pos.bra.size()), nq = q.NQ;
  double err = 0, big = 0;
  for (int p = 0; p < nbls; ++p) {
    const HPair& bp = b.blk.bra[size_t(pos.bra[size_t(p)] - 1)];
    const HPair& kp = b.blk.ket[size_t(pos.ket[size_t(p)] - 1)];
    const HShell* sh[4] = {bp.a, bp.b, kp.a, kp.b};
    int t = 0;
    for (size_t g1 = 0; g1 < ngen(*sh[0]); ++g1)
      for (size_t g2 = 0; g2 < ngen(*sh[1]); ++g2)
        for (size_t g3 = 0; g3 < ngen(*sh[2]); ++g3)
          for (size_t g4 = 0; g4 < ngen(*sh[3]); ++g4, ++t) {
            const int g[4] = {int(g1), int(g2), int(g3), int(g4)};
            const std::vector<double> want = ref_quartet(sh, g);
            EXPECT_EQ(int(want.size()), nq);
            for (int x = 0; x < nq; ++x) {
              const double got = bq[size_t(p) + size_t(nbls) * (size_t(x) + size_t(nq) * size_t(t))] *
                                 xal::twelcom.thrint;
              err = std::max(err, std::abs(got - want[size_t(x)]));
              big = std::max(big, std::abs(want[size_t(x)]));
            }
          }
  }
  return {err, big};
}

TEST_F(Blkpost, MatchesLibint) {
  struct Case {
    std::array<int, 4> codes;
    std::vector<int> gen;
    int route;
    int pairs = 0;  // bra and ket pairs each (0: two, one for g and h first shells)
  };
  const std::vector<Case> cases = {
      {{2, 1, 2, 1}, {}, 1},  {{1, 4, 1, 2}, {}, 1},  {{4, 1, 2, 1}, {}, 2},
      {{2, 2, 1, 1}, {}, 1},  {{2, 1, 2, 2}, {}, 2},  {{4, 4, 1, 1}, {}, 1},
      {{4, 2, 4, 2}, {}, 1},  {{4, 2, 4, 2}, {}, 2},  {{5, 4, 2, 2}, {}, 2},
      {{5, 5, 4, 4}, {}, 1},  {{6, 6, 6, 1}, {}, 2},  {{7, 1, 2, 1}, {}, 1},
      {{7, 2, 4, 1}, {}, 2},  {{2, 2, 1, 1}, {0}, 1}, {{4, 2, 2, 2}, {0, 2}, 2},
      {{4, 1, 2, 1}, {1, 3}, 1},
      {{3, 1, 3, 1}, {}, 1},  {{3, 1, 3, 1}, {}, 2},  {{1, 3, 2, 1}, {}, 1},
      {{4, 1, 1, 3}, {}, 2},  {{1, 3, 1, 3}, {}, 1},  {{3, 1, 1, 4}, {}, 2},
      {{3, 2, 1, 1}, {}, 1},  {{4, 3, 1, 1}, {}, 2},  {{2, 2, 3, 1}, {}, 1},
      {{1, 1, 3, 2}, {}, 2},  {{3, 3, 1, 1}, {}, 1},  {{3, 1, 3, 2}, {}, 2},
      {{4, 3, 3, 1}, {}, 1},  {{3, 3, 3, 1}, {}, 2},  {{3, 2, 4, 3}, {}, 1},
      {{4, 4, 3, 3}, {}, 2},  {{3, 3, 3, 3}, {}, 1},  {{3, 3, 3, 3}, {}, 2},
      {{3, 3, 4, 3}, {}, 1},  {{4, 3, 3, 3}, {}, 2},
      // One quartet with both recurrences.
      {{4, 2, 4, 2}, {}, 1, 1}, {{4, 2, 4, 2}, {}, 2, 1}, {{2, 2, 2, 2}, {}, 1, 1},
      {{5, 4, 4, 4}, {}, 2, 1}, {{5, 5, 4, 2}, {}, 1, 1}, {{4, 2, 4, 2}, {1}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.codes[0]) + std::to_string(c.codes[1]) +
                 std::to_string(c.codes[2]) + std::to_string(c.codes[3]) + " route " +
                 std::to_string(c.route) + " gen " + std::to_string(c.gen.size()) + " pairs " +
                 std::to_string(c.pairs));
    const int n = c.pairs > 0 ? c.pairs : c.codes[0] >= 6 ? 1 : 2;
    const Block b = make(c.codes, c.gen, c.route, n, n);
    const auto [err, big] = compare(st, b);
    EXPECT_GT(big, 0.0);
    EXPECT_LE(err, 1e-12 * big) << "err " << err << " big " << big;
  }
}

class BlkpostForms : public xaltest::EachKernelForm<Blkpost> {};
XAL_KERNEL_FORMS(BlkpostForms, xal::KernelForm::plain, xal::KernelForm::avx2);

TEST_P(BlkpostForms, Pieces) {
  xal::datlog(4);
  // posmap: the running count over a, b, c, d (d innermost) at
  // a + n1 (b + n2 (c + n3 d)).
  const std::array<int, 4> shapes[] = {{3, 1, 6, 1}, {1, 1, 1, 1}, {2, 3, 4, 5}, {6, 1, 3, 10}};
  for (const auto& n : shapes) {
    std::vector<int> qp(size_t(n[0] * n[1] * n[2] * n[3]));
    xal::posmap(qp.data(), n[0], n[1], n[2], n[3]);
    int count = 0;
    for (int a = 0; a < n[0]; ++a)
      for (int b = 0; b < n[1]; ++b)
        for (int c = 0; c < n[2]; ++c)
          for (int d = 0; d < n[3]; ++d)
            EXPECT_EQ(qp[size_t(a + n[0] * (b + n[1] * (c + n[2] * d)))], ++count)
                << n[0] << n[1] << n[2] << n[3];
  }
  // pairexp with 9 components: rows 1..9 quartet 1, 10..18 quartet 2.
  int ab = 0, cd = 0;
  const int qpij[2] = {2, 1}, qpkl[2] = {1, 1};
  const double abp[6] = {1, 2, 3, 4, 5, 6}, cdp[3] = {7, 8, 9};
  xal::pairexp(9, 2, 2, 1, qpij, qpkl, abp, cdp, ab, cd);
  for (int v = 0; v < 18; ++v)
    for (int u = 0; u < 3; ++u) {
      EXPECT_EQ(xal::bl(ab)[v + 18 * u], abp[(v < 9 ? 1 : 0) + 2 * u]);
      EXPECT_EQ(xal::bl(cd)[v + 18 * u], cdp[u]);
    }
  xal::relmem(2);
  // hrrstep with lb1 = 1 leaves X alone; (pp| one level from d components.
  std::vector<double> X(2 * 20 * 4);
  for (size_t i = 0; i < X.size(); ++i) X[i] = 0.5 + double(i % 17);
  const std::vector<double> X0 = X;
  const double AB[6] = {0.3, -0.2, 0.7, 1.1, 0.4, -0.5};
  xal::hrrstep(X.data(), 20, AB, 2, 2, 1, 3);
  EXPECT_EQ(X, X0);
  xal::hrrstep(X.data(), 20, AB, 2, 2, 2, 4);
  const xal::LogicTables& T = xal::logtab;
  for (int i = 2; i <= 4; ++i)
    for (int k = 2; k <= 4; ++k)
      for (int v = 0; v < 2; ++v)
        EXPECT_DOUBLE_EQ(X[size_t(v + 2 * ((k - 1) + 20 * (i - 1)))],
                         AB[v + 2 * (i - 2)] * X0[size_t(v + 2 * (k - 1))] +
                             X0[size_t(v + 2 * (T.idup[k][i - 1] - 1))]);
}

// hrrbra's shapes unrolled at build time (and the level loops of the
// others) against hrrstep's in-place level loops, bit for bit: every shape
// (lca, lcb) up to (gg| with itop = lca + lcb, columns of 1 to 9 elements
// (the sweep's tails of one, two and three and the four-wide overlap).
TEST_F(Blkpost, BraShapesMatchLevelLoops) {
  xal::datlog(4);
  std::mt19937 gen(29);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int lca = 2; lca <= 5; ++lca)
    for (int lcb = 2; lcb <= lca; ++lcb)
      for (int V = 1; V <= 9; ++V) {
        const int itop = lca + lcb, nk = xal::c3(itop - 1), ni = xal::c3(lcb);
        const int a0 = xal::c3(lca - 1), b0 = xal::c3(lcb - 1), na = xal::c3(lca) - a0;
        std::vector<double> X(size_t(V) * nk * ni), ab(3 * size_t(V));
        for (double& x : X) x = dist(gen);
        for (double& x : ab) x = dist(gen);
        const std::vector<double> in(X.begin(), X.begin() + V * nk);
        std::vector<double> w1(size_t(V) * nk * ni), W(size_t(V) * na * (ni - b0), 0.0);
        xal::hrrbra(in.data(), V, w1.data(), nk, ab.data(), V, lca, lcb, itop, W.data(), V,
                    std::ptrdiff_t(V) * na, a0, b0);
        xal::hrrstep(X.data(), nk, ab.data(), V, lca, lcb, itop);
        int bad = 0;
        for (int i = b0 + 1; i <= ni; ++i)
          for (int k = a0 + 1; k <= a0 + na; ++k)
            for (int v = 0; v < V; ++v)
              bad += W[size_t(v + V * ((k - 1 - a0) + na * (i - 1 - b0)))] !=
                     X[size_t(v + V * ((k - 1) + nk * (i - 1)))];
        EXPECT_EQ(bad, 0) << "(" << lca << ", " << lcb << ") V " << V;
      }
}

// hrrfix_cols (short columns of several ket functions or bra pairs, four
// (element, column) pairs a vector) against hrrstep's level loops per
// column, bit for bit: the unrolled shapes, columns of 1 to 3 elements,
// 2 to 5 columns at scattered places (the four-wide overlap at the end);
// for one element a column also up to 9 columns, their places scattered,
// consecutive (one column's output next to the next's), or in blocks of
// a column's outputs with the second shell's functions fastest, the
// latter also from input columns side by side (rows ncol + 2 apart).
TEST_F(Blkpost, BraShortColumnsMatchLevelLoops) {
  xal::datlog(4);
  std::mt19937 gen(31);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  enum Form { scattered, consecutive, blocks, side };
  for (int lca = 2; lca <= 5; ++lca)
    for (int lcb = 2; lcb <= lca; ++lcb)
      for (int V = 1; V <= 3; ++V)
        for (int ncol = 2; ncol <= (V == 1 ? 9 : 5); ++ncol)
          for (Form form : {scattered, consecutive, blocks, side}) {
            if (V * ncol < 4 || (V > 1 && form != scattered)) continue;
            const int itop = lca + lcb, nk = xal::c3(itop - 1), ni = xal::c3(lcb);
            const int a0 = xal::c3(lca - 1), b0 = xal::c3(lcb - 1), na = xal::c3(lca) - a0;
            const std::ptrdiff_t nout = std::ptrdiff_t(na) * (ni - b0);
            const std::ptrdiff_t in1 = std::ptrdiff_t(V) * nk + 3, out1 = V * nout + 5;
            std::vector<double> ab(3 * size_t(V)), in(size_t(in1) * ncol);
            for (double& x : ab) x = dist(gen);
            // Column c at in + xo[c] (in reverse order, or side by side with
            // rows xk apart) and W + wo[c]; value (v, k, i) of a column at wk
            // (k - 1 - a0) + wi (i - 1 - b0) + v.
            std::vector<std::ptrdiff_t> xo(static_cast<size_t>(ncol)), wo(static_cast<size_t>(ncol));
            std::ptrdiff_t wk = V, wi = std::ptrdiff_t(V) * na;
            if (form == consecutive) wk = ncol, wi = std::ptrdiff_t(ncol) * na;
            if (form == blocks || form == side) wk = ni - b0, wi = 1;
            const std::ptrdiff_t xk = form == side ? ncol + 2 : V;
            for (int c = 0; c < ncol; ++c) {
              xo[size_t(c)] = form == side ? c : in1 * (ncol - 1 - c);
              wo[size_t(c)] = form == consecutive ? c
                              : form == scattered ? out1 * (ncol - 1 - c)
                                                  : nout * c;
            }
            std::vector<double> W(size_t(out1) * ncol, 0.0);
            if (form == side) in.resize(size_t(xk) * nk + size_t(ncol));
            for (double& x : in) x = dist(gen);
            ASSERT_TRUE(xal::hrrfix_cols(in.data(), xk, xo.data(), ab.data(), V, lca, lcb, W.data(),
                                         wk, wi, wo.data(), a0, b0, ncol));
            int bad = 0;
            for (int c = 0; c < ncol; ++c) {
              std::vector<double> X(size_t(V) * nk * ni);
              for (int r = 0; r < nk; ++r)
                std::copy_n(in.begin() + xo[size_t(c)] + xk * r, V, X.begin() + V * r);
              xal::hrrstep(X.data(), nk, ab.data(), V, lca, lcb, itop);
              for (int i = b0 + 1; i <= ni; ++i)
                for (int k = a0 + 1; k <= a0 + na; ++k)
                  for (int v = 0; v < V; ++v)
                    bad += W[size_t(wo[size_t(c)] + v + wk * (k - 1 - a0) + wi * (i - 1 - b0))] !=
                           X[size_t(v + V * ((k - 1) + nk * (i - 1)))];
            }
            EXPECT_EQ(bad, 0) << "(" << lca << ", " << lcb << ") V " << V << " cols " << ncol
                              << " form " << int(form);
          }
}

// hrrfix over several columns at a stride (one call for the ket functions
// or the b of one a in finfock) against hrrstep's level loops per column,
// bit for bit: the unrolled shapes, columns of 1 to 9 elements, 1 to 3
// columns with gaps between them.
TEST_F(Blkpost, BraStridedColumnsMatchLevelLoops) {
  xal::datlog(4);
  std::mt19937 gen(37);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int lca = 2; lca <= 5; ++lca)
    for (int lcb = 2; lcb <= lca; ++lcb)
      for (int V = 1; V <= 9; ++V)
        for (int ncol = 1; ncol <= 3; ++ncol) {
          const int itop = lca + lcb, nk = xal::c3(itop - 1), ni = xal::c3(lcb);
          const int a0 = xal::c3(lca - 1), b0 = xal::c3(lcb - 1), na = xal::c3(lca) - a0;
          const std::ptrdiff_t xs = std::ptrdiff_t(V) * nk + 3, ws = std::ptrdiff_t(V) * na * (ni - b0) + 5;
          std::vector<double> ab(3 * size_t(V)), in(size_t(xs) * ncol), W(size_t(ws) * ncol, 0.0);
          for (double& x : ab) x = dist(gen);
          for (double& x : in) x = dist(gen);
          ASSERT_TRUE(xal::hrrfix(in.data(), V, ab.data(), V, lca, lcb, W.data(), V,
                                  std::ptrdiff_t(V) * na, a0, b0, ncol, xs, ws));
          int bad = 0;
          for (int c = 0; c < ncol; ++c) {
            std::vector<double> X(size_t(V) * nk * ni);
            std::copy_n(in.begin() + xs * c, V * nk, X.begin());
            xal::hrrstep(X.data(), nk, ab.data(), V, lca, lcb, itop);
            for (int i = b0 + 1; i <= ni; ++i)
              for (int k = a0 + 1; k <= a0 + na; ++k)
                for (int v = 0; v < V; ++v)
                  bad += W[size_t(ws * c + v + V * ((k - 1 - a0) + na * (i - 1 - b0)))] !=
                         X[size_t(v + V * ((k - 1) + nk * (i - 1)))];
          }
          EXPECT_EQ(bad, 0) << "(" << lca << ", " << lcb << ") V " << V << " cols " << ncol;
        }
}

// fincopy's order of writes for sp shells with s partners: the main copy,
// the ket's s column, the bra's s row, then the place of both s functions.
TEST_F(Blkpost, CopyWithSpShells) {
  struct Case {
    std::array<int, 4> codes;
  };
  for (const Case& c : {Case{{3, 1, 3, 1}}, Case{{1, 3, 1, 1}}, Case{{2, 1, 3, 1}}, Case{{1, 3, 1, 3}}}) {
    SCOPED_TRACE(std::to_string(c.codes[0]) + std::to_string(c.codes[1]) +
                 std::to_string(c.codes[2]) + std::to_string(c.codes[3]));
    xal::datlog(3);
    xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], "fock");
    const xal::QrtClass& q = st.qrtclass;
    const int nv = 2, nfij = q.NIJ, nfkl = q.NKL, nfbm = xal::c3(q.MIJ);
    std::vector<double> in(size_t(nv * nfij * nfkl)), spbra(size_t(nv * nfbm * nfkl)),
        spket(size_t(nv * nfij));
    std::vector<double> sppair = {300.0, 301.0};
    for (size_t i = 0; i < in.size(); ++i) in[i] = 1.0 + double(i);
    for (size_t i = 0; i < spbra.size(); ++i) spbra[i] = 100.0 + double(i);
    for (size_t i = 0; i < spket.size(); ++i) spket[i] = 200.0 + double(i);
    std::vector<double> out(size_t(nv * q.NQ), -1.0), want = out;
    // ab, cd: the pair function of the shell that is not s (both 1-based).
    auto at = [&](int ab, int cd) { return size_t(nv) * size_t(cd - 1 + q.NC * q.ND * (ab - 1)); };
    for (int f = q.ISTKL; f <= nfkl; ++f)
      for (int e = q.ISTIJ; e <= nfij; ++e)
        for (int v = 0; v < nv; ++v)
          want[at(e - q.ISTIJ + 1, f - q.ISTKL + 1) + size_t(v)] =
              in[size_t(v + nv * (e - 1 + nfij * (f - 1)))];
    if (q.SPKL == 1 || q.SPKL == 2)
      for (int e = q.ISTIJ; e <= nfij; ++e)
        for (int v = 0; v < nv; ++v) want[at(e - q.ISTIJ + 1, 1) + size_t(v)] = spket[size_t(v + nv * (e - 1))];
    if (q.SPIJ == 1 || q.SPIJ == 2)
      for (int f = q.ISTKL; f <= nfkl; ++f)
        for (int v = 0; v < nv; ++v)
          want[at(1, f - q.ISTKL + 1) + size_t(v)] = spbra[size_t(v + nv * nfbm * (f - 1))];
    if (q.NSP == 2)
      for (int v = 0; v < nv; ++v) want[size_t(v)] = sppair[size_t(v)];
    xal::fincopy(st.qrtclass, nfij, nfkl, nv, out.data(), in.data(), spbra.data(), spket.data(),
                 sppair.data(), nfbm);
    EXPECT_EQ(out, want);
  }
}

struct PostRefusal {
  std::array<int, 4> codes;
  int ngcon;
  const char* text;
};

class BlkpostRefusal : public xaltest::StateJob,
                       public ::testing::WithParamInterface<PostRefusal> {};

// a x + z on double-double values whose low parts matter (x and z of
// opposite signs, cancelling to about 1e-6 of their size, lengths around
// the vector width), the store and add of long double values, each within
// 4e-32 of the value's size against quad precision; the rounding to double
// is the nearest double.
class DoubleDoubleForms : public xaltest::EachKernelForm<> {};
XAL_KERNEL_FORMS(DoubleDoubleForms, xal::KernelForm::plain, xal::KernelForm::avx2);

TEST_P(DoubleDoubleForms, StepsAgainstQuad) {
  using Q = __float128;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0.5, 2.0);
  for (int n : {1, 3, 4, 5, 17}) {
    std::vector<double> a(n), xh(n), xl(n), zh(n), zl(n), yh(n), yl(n), out(n);
    std::vector<Q> want(n);
    for (int v = 0; v < n; ++v) {
      a[v] = u(rng) * (v % 2 ? -1.7 : 1.3);
      xh[v] = u(rng);
      xl[v] = xh[v] * 1e-17 * (u(rng) - 1.2);
      const Q ax = Q(a[v]) * (Q(xh[v]) + Q(xl[v]));
      zh[v] = -double(ax) * (1 + 1e-6 * u(rng));
      zl[v] = zh[v] * 1e-17 * (u(rng) - 1.1);
      want[v] = ax + (Q(zh[v]) + Q(zl[v]));
    }
    xal::dd_axpz({yh.data(), yl.data()}, a.data(), {xh.data(), xl.data()},
                 {zh.data(), zl.data()}, n);
    xal::dd_copy(xal::DDv{yh.data(), yl.data()}, out.data(), n);
    std::vector<double> rounded(n, 7.0);
    xal::dd_axpz(rounded.data(), a.data(), {xh.data(), xl.data()}, {zh.data(), zl.data()}, n);
    for (int v = 0; v < n; ++v) {
      const Q got = Q(yh[v]) + Q(yl[v]), size = Q(std::abs(xh[v] * a[v]));
      EXPECT_LE(double((got > want[v] ? got - want[v] : want[v] - got) / size), 4e-32) << n << " " << v;
      EXPECT_EQ(out[v], double(want[v])) << n << " " << v;
      EXPECT_EQ(rounded[v], yh[v] + yl[v]) << n << " " << v;
      // The split and the fused product's error give the kernel's bits.
      double h[2], l[2];
      xal::dd_axpz1<false>(a[v], xh[v], xl[v], zh[v], zl[v], h[0], l[0]);
      xal::dd_axpz1<true>(a[v], xh[v], xl[v], zh[v], zl[v], h[1], l[1]);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(yh[v], h[k]) << n << " " << v << " fused " << k;
        EXPECT_EQ(yl[v], l[k]) << n << " " << v << " fused " << k;
      }
    }
    // One a for every element (a list of one quartet), kept or rounded: the
    // inline step's bits.
    for (const bool round : {false, true}) {
      std::vector<double> ph(n, 7.0), pl(n, 7.0);
      xal::dd_axpz_kernel1(round)(ph.data(), round ? nullptr : pl.data(), a[1 % n], xh.data(),
                                  xl.data(), zh.data(), zl.data(), n);
      for (int v = 0; v < n; ++v) {
        double h, l;
        xal::dd_axpz1<false>(a[1 % n], xh[v], xl[v], zh[v], zl[v], h, l);
        EXPECT_EQ(ph[v], round ? h + l : h) << n << " " << v << " round " << round;
        EXPECT_EQ(pl[v], round ? 7.0 : l) << n << " " << v << " round " << round;
      }
    }
  }
  // Store, then add, long double values into places 2 and 4 of five.
  std::vector<double> th(5, 9.0), tl(5, 9.0);
  const long double p1[2] = {1.0L / 3, -2.0L / 7}, p2[2] = {5.0L / 11, 1.0L / 13};
  const int list[2] = {2, 4};
  xal::dd_scatter(true, 2, p1, {th.data(), tl.data()}, list);
  xal::dd_scatter(false, 2, p2, {th.data(), tl.data()}, list);
  EXPECT_EQ(th[0], 9.0);
  EXPECT_EQ(th[2], 9.0);
  for (int k = 0; k < 2; ++k) {
    const Q got = Q(th[size_t(list[k] - 1)]) + Q(tl[size_t(list[k] - 1)]);
    const Q sum = Q(k ? p1[1] : p1[0]) + Q(k ? p2[1] : p2[0]);
    EXPECT_LE(double(got > sum ? got - sum : sum - got), 1e-32) << k;
  }
  // A row of one listed quartet (strides in both) stored, then added: the
  // bits of the step value by value; the places between untouched.
  {
    const int n = 9, ts = 3, ps = 5;
    std::vector<double> rh(ts * n, 9.0), rl(ts * n, 9.0), sh(ps * n), sl(ps * n);
    std::vector<double> wh = rh, wl = rl;
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < ps * n; ++i) {
        sh[size_t(i)] = (u(rng) - 1.25) * (i % 4 ? 1.0 : 1e-300);
        sl[size_t(i)] = sh[size_t(i)] * 1e-17 * (u(rng) - 1.2);
        if (i % 7 == 3) sh[size_t(i)] = sl[size_t(i)] = -0.0;
      }
      const bool store = round == 0;
      xal::dd_scatter_row(store, {rh.data(), rl.data()}, ts, {sh.data(), sl.data()}, ps, n);
      const int one[1] = {1};
      for (int i = 0; i < n; ++i)
        xal::dd_scatter(store, 1, xal::DDv{sh.data() + ps * i, sl.data() + ps * i},
                        {wh.data() + ts * i, wl.data() + ts * i}, one);
      for (int i = 0; i < ts * n; ++i) {
        EXPECT_EQ(std::memcmp(&rh[size_t(i)], &wh[size_t(i)], sizeof(double)), 0) << round << " " << i;
        EXPECT_EQ(std::memcmp(&rl[size_t(i)], &wl[size_t(i)], sizeof(double)), 0) << round << " " << i;
      }
    }
  }
}

TEST_P(BlkpostRefusal, Stops) {
  const PostRefusal& r = GetParam();
  xal::datlog(4);
  xal::qrtlims(st.qrtclass, r.codes[0], r.codes[1], r.codes[2], r.codes[3], "fock");
  st.taskwd = "fock";
  const auto t = xaltest::expect_termination([&] { xal::blkpost(st, 1, 1, 1, 1, 1, r.ngcon); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find(r.text), std::string::npos) << output();
}

INSTANTIATE_TEST_SUITE_P(
    Classes, BlkpostRefusal,
    ::testing::Values(
        PostRefusal{{2, 4, 1, 1}, 1, "a shell pair of the class has its lower angular momentum first"},
        PostRefusal{{1, 4, 2, 2}, 1, "a shell pair of the class has its lower angular momentum first"},
        PostRefusal{{2, 3, 1, 1}, 1, "a shell pair of the class has its lower angular momentum first"},
        PostRefusal{{3, 2, 1, 1}, 2, "a class with sp shells and general contraction is not supported"}));

}  // namespace
