// Low-class closed forms through the block harness against libint2
// contracted integrals (threshold 1e-20, so no primitive quartet drops).
//  Ssint.MatchesLibint   (ss|ss), one p or sp shell in each position,
//                        segmented and with two contractions, both routes;
//                        a diagonal (ss|ss) block with shells paired with
//                        themselves (both halvings)
//  Ssint.Accumulates     first call stores, later calls add
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "integrals/engine/boys.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/engine/ssint.h"
#include "integrals/setup/settings.h"
#include "tests/support/libint_ref.h"
#include "tests/support/quartet_harness.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::HBlock;
using xaltest::HPair;
using xaltest::HShell;

class Ssint : public xaltest::StateJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::boystab();
    xal::intthres(1e-20);
  }
};

// Shell of code 1 (s), 2 (p) or 3 (sp) with three primitives; ngen
// contractions (s and p shells only).
HShell shell(int code, int site, int id, int ngen) {
  HShell s;
  s.code = code;
  s.exps = {3.1, 0.9, 0.27};
  s.coefs = {{0.3, 0.5, 0.4}};
  if (code == 3) s.coefs.push_back({0.2, 0.6, 0.45});
  if (ngen == 2) s.coefs.push_back({-0.2, 0.1, 0.9});
  const double t = 0.37 * site;
  s.c = {0.2 * site - 0.3, 0.5 - t, 0.1 + 0.3 * std::sin(double(site))};
  s.id = id;
  return s;
}

int lof(int code) { return code == 1 ? 0 : 1; }

xaltest::RefShell ref(const HShell& s, int row, int l) {
  return {l, s.exps, s.coefs[size_t(row)], s.c};
}

struct LowBlock {
  std::vector<HShell> shells;
  HBlock blk;
};

// nb bra and nk ket pairs of the class; shell gen (0..3, -1 none) has two
// contractions.
LowBlock make(std::array<int, 4> codes, int gen, int nb = 2, int nk = 3) {
  LowBlock b;
  b.shells.reserve(size_t(2 * (nb + nk)));
  int id = 0;
  for (int t = 0; t < nb + nk; ++t) {
    const int k = t < nb ? 0 : 2;
    b.shells.push_back(shell(codes[size_t(k)], 2 * t, id, gen == k ? 2 : 1));
    ++id;
    b.shells.push_back(shell(codes[size_t(k + 1)], 2 * t + 1, id, gen == k + 1 ? 2 : 1));
    ++id;
  }
  for (int t = 0; t < nb + nk; ++t)
    (t < nb ? b.blk.bra : b.blk.ket)
        .push_back(HPair{&b.shells[size_t(2 * t)], &b.shells[size_t(2 * t + 1)]});
  return b;
}

// Largest |buffer * thr * halvings - libint2| and the largest reference.
std::pair<double, double> compare(xal::BlockState& st, const LowBlock& b) {
  xaltest::HPositions pos;
  HBlock blk = b.blk;
  blk.state = &st;
  const std::vector<double> buf = xaltest::run_low_block(blk, pos);
  const xal::QrtClass& q = st.qrtclass;
  const int npos = int(pos.bra.size());
  const int ncomb = q.NGCQ, ncomp = q.NQ;
  double err = 0, big = 0;
  for (int p = 0; p < npos; ++p) {
    const int i = pos.bra[size_t(p)] - 1, j = pos.ket[size_t(p)] - 1;
    const HPair& bp = b.blk.bra[size_t(i)];
    const HPair& kp = b.blk.ket.empty() ? b.blk.bra[size_t(j)] : b.blk.ket[size_t(j)];
    const HShell* sh[4] = {bp.a, bp.b, kp.a, kp.b};
    double half = (bp.a->id == bp.b->id ? 0.5 : 1.0) * (kp.a->id == kp.b->id ? 0.5 : 1.0);
    if (b.blk.ket.empty() && i == j) half *= 0.5;
    int u = 0;
    for (int g1 = 0; g1 < q.NGC[0]; ++g1)
      for (int g2 = 0; g2 < q.NGC[1]; ++g2)
        for (int g3 = 0; g3 < q.NGC[2]; ++g3)
          for (int g4 = 0; g4 < q.NGC[3]; ++g4, ++u) {
            const int g[4] = {g1, g2, g3, g4};
            // Component list: the s part of an sp shell, then x, y, z.
            std::vector<double> want;
            for (int part = 0; part < 2; ++part) {
              xaltest::RefShell r[4];
              bool any = false;
              for (int k = 0; k < 4; ++k) {
                const int code = sh[k]->code;
                if (code == 3) {
                  r[k] = ref(*sh[k], part, part);
                  any = true;
                } else {
                  r[k] = ref(*sh[k], g[k], lof(code));
                }
              }
              if (part == 1 && !any) break;
              const std::vector<double> v = xaltest::ref_eri(r[0], r[1], r[2], r[3]);
              want.insert(want.end(), v.begin(), v.end());
            }
            EXPECT_EQ(int(want.size()), ncomp);
            for (int c = 0; c < ncomp; ++c) {
              const double got =
                  ncomb == 1 ? buf[size_t(p + npos * c)]
                             : buf[size_t(u + ncomb * (p + npos * c))];
              const double w = want[size_t(c)] * half;
              err = std::max(err, std::abs(got * xal::twelcom.thrint - w));
              big = std::max(big, std::abs(w));
            }
          }
  }
  return {err, big};
}

TEST_F(Ssint, MatchesLibint) {
  struct Case {
    const char* why;
    std::array<int, 4> codes;
    int gen;
  } cases[] = {
      {"(ss|ss)", {1, 1, 1, 1}, -1},
      {"p on shell 1", {2, 1, 1, 1}, -1},
      {"p on shell 2", {1, 2, 1, 1}, -1},
      {"p on shell 3", {1, 1, 2, 1}, -1},
      {"p on shell 4", {1, 1, 1, 2}, -1},
      {"sp on shell 1", {3, 1, 1, 1}, -1},
      {"sp on shell 2", {1, 3, 1, 1}, -1},
      {"sp on shell 3", {1, 1, 3, 1}, -1},
      {"sp on shell 4", {1, 1, 1, 3}, -1},
      {"(ss|ss), two contractions on shell 3", {1, 1, 1, 1}, 2},
      {"p on shell 1 with two contractions", {2, 1, 1, 1}, 0},
      {"p on shell 2, two contractions on shell 4", {1, 2, 1, 1}, 3},
      {"p on shell 3, two contractions on shell 1", {1, 1, 2, 1}, 0},
      {"p on shell 4 with two contractions", {1, 1, 1, 2}, 3},
  };
  for (const Case& c : cases)
    for (int route : {1, 2}) {
      SCOPED_TRACE(std::string(c.why) + ", route " + std::to_string(route));
      LowBlock b = make(c.codes, c.gen);
      b.blk.route = route;
      const auto [err, big] = compare(st, b);
      EXPECT_GT(big, 0.0);
      EXPECT_LE(err, 1e-12 * big);
    }
}

TEST_F(Ssint, DiagonalBlockHalvings) {
  // Pairs (S1 S1), (S2 S1), (S2 S2) of one diagonal block.
  for (int route : {1, 2}) {
    SCOPED_TRACE("route " + std::to_string(route));
    LowBlock b;
    b.shells = {shell(1, 0, 0, 1), shell(1, 3, 1, 1)};
    b.blk.bra = {{&b.shells[0], &b.shells[0]}, {&b.shells[1], &b.shells[0]},
                 {&b.shells[1], &b.shells[1]}};
    b.blk.route = route;
    const auto [err, big] = compare(st, b);
    EXPECT_GT(big, 0.0);
    EXPECT_LE(err, 1e-12 * big);
  }
}

// A list of two quartets (positions 2 and 3) with a p function on shell 3,
// evaluated twice: the first call stores, the second adds; general
// contraction adds value * coef per combination.
TEST_F(Ssint, Accumulates) {
  xal::datlog(2);
  xal::qrtlims(st.qrtclass, 1, 1, 2, 1, "fock");
  st.qrtclass.ICODE = {1, 1, 2, 1};
  const std::vector<int> list = {2, 3};
  const std::vector<double> w6 = {1.0, 2.0}, w7 = {0.0, 0.0};
  const std::vector<double> X = {1, 1, 0, 0, 0, 0}, V = {1, 1, 2, 2, 3, 3};
  std::vector<double> values(8), gw(4), w2(2);
  xal::SsintIn in;
  in.count = 2;
  in.list = list.data();
  in.qw6 = w6.data();
  in.qw7 = w7.data();
  in.qc2 = X.data();
  in.qc4 = V.data();
  in.values = values.data();
  in.gwork = gw.data();
  in.qw2 = w2.data();
  const double g0 = 2.0 / std::sqrt(M_PI), g1 = g0 / 3.0;  // G_0(0), G_1(0)
  std::vector<double> buf(3 * 3, 5.0);
  bool first = true;
  xal::ssint_s2(st, first, 3, in, buf.data());
  EXPECT_FALSE(first);
  EXPECT_EQ(buf[0], 5.0);                         // position 1 untouched
  EXPECT_NEAR(buf[1], g0 + g1, 1e-14);            // position 2, x: V G0 + X G1
  EXPECT_NEAR(buf[2], 2.0 * (g0 + g1), 1e-14);    // position 3, x
  EXPECT_NEAR(buf[1 + 3], 2.0 * g0, 1e-14);       // position 2, y
  EXPECT_NEAR(buf[2 + 6], 6.0 * g0, 1e-14);       // position 3, z
  xal::ssint_s2(st, first, 3, in, buf.data());
  EXPECT_NEAR(buf[1], 2.0 * (g0 + g1), 1e-14);
  EXPECT_NEAR(buf[2 + 6], 12.0 * g0, 1e-14);
  const std::vector<double> coef = {0.0, 0.0, 1.0, -1.0, 2.0, 3.0};
  std::vector<double> gbuf(2 * 3 * 3, 0.0);
  first = true;
  xal::ssfmint(st, first, 3, in, 2, coef.data(), 3, gbuf.data());
  EXPECT_NEAR(gbuf[2], g0 + g1, 1e-14);
  EXPECT_NEAR(gbuf[3], -(g0 + g1), 1e-14);
  EXPECT_NEAR(gbuf[4], 4.0 * (g0 + g1), 1e-14);
  EXPECT_NEAR(gbuf[5], 6.0 * (g0 + g1), 1e-14);
  xal::ssfmint(st, first, 3, in, 2, coef.data(), 3, gbuf.data());
  EXPECT_NEAR(gbuf[5], 12.0 * (g0 + g1), 1e-14);
}

}  // namespace
