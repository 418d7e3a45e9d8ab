// Quartet-class engine with its recursion data and direction choice.
//  Twelblk.MatchesLibint      [e0|f0] of every written entry against
//                             libint2 primitive (e s|f s), every case, both
//                             routes, natural and switched direction,
//                             derivative words, lists of one quartet and
//                             of several (9: a part of a vector left)
//  Twelblk.RoutesAgree        route 1 against route 2 on shared exponents
//  Forms/TwelblkFused.FusedSame/<form> (avx2, avx512) the unrolled
//                             low-class kernels (both routes) give the
//                             generic recursion and transfer's bits (the
//                             plain form) in every written entry, both
//                             directions (the classes of nine and ten
//                             orders in the class order only)
//  Twelblk.Cases              natural case and depths per class and word
//  Twelblk.HighClass          (ii|ii) "hess" (27 Boys orders) against a
//                             long-double Obara-Saika reference
//  Forms/TwelblkForms.*/<form>: each kernel form the run allows (plain,
//                             avx2, avx512; one it does not allow skipped):
//  .ListsKeepBits             a quartet's written entries bit for bit
//                             the same in lists of 1-5, 8 and 9 quartets
//                             (both routes and directions)
//  .HgAcrossCentres           [e0|f0] of a primitive (hg|hg) with its
//                             pairs across centres 1.8 bohr apart, both
//                             routes and directions, against the
//                             long-double reference
//  .WideRecursionInQuad       the wide classes' double-double recursion
//                             of one quartet (the plain form's bits)
//                             against quad precision over its factors
//  Twelblk.TightDiffuse       the stability test switches the tight
//                             primitive pair of a (dd|dd) block and the
//                             switched path is no worse
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "integrals/engine/blkstab.h"
#include "integrals/engine/boys.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/engine/trfbk.h"
#include "integrals/engine/twelfuse.h"
#include "integrals/setup/settings.h"
#include "tests/support/kernel_forms.h"
#include "tests/support/libint_ref.h"
#include "tests/support/osref.h"
#include "tests/support/quartet_harness.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::HBlock;
using xaltest::HPair;
using xaltest::HPath;
using xaltest::HShell;

const xal::LogicTables& T = xal::logtab;
int group(int g) { return T.nxyz[g][1] + T.nxyz[g][2] + T.nxyz[g][3]; }

HShell shell(int code, double a, std::array<double, 3> c, int id) {
  HShell s;
  s.code = code;
  s.exps = {a};
  s.coefs = {{1.0}};
  if (code == 3) s.coefs.push_back({1.0});
  s.c = c;
  s.id = id;
  return s;
}

// A block of nb bra and nk ket pairs of one class, one primitive a shell,
// each pair at its own geometry; shared: every pair of a side has the same
// exponents (as route 2 needs).
struct Block {
  std::vector<HShell> shells;
  HBlock blk;
};

Block make_block(std::array<int, 4> codes, bool shared, int nb = 2, int nk = 2,
                 std::array<double, 4> ex = {1.3, 0.7, 0.9, 0.45}) {
  Block b;
  b.shells.reserve(size_t(2 * (nb + nk)));
  int id = 0;
  for (int t = 0; t < nb + nk; ++t) {
    const bool bra = t < nb;
    const double s = 0.31 * t;
    const double f1 = shared ? 1.0 : 1.0 + 0.35 * t, f2 = shared ? 1.0 : 1.0 + 0.2 * t;
    const int c1 = bra ? codes[0] : codes[2], c2 = bra ? codes[1] : codes[3];
    const double e1 = (bra ? ex[0] : ex[2]) * f1, e2 = (bra ? ex[1] : ex[3]) * f2;
    b.shells.push_back(shell(c1, e1, {0.1 + s, -0.2 + 0.5 * s, 0.3}, id++));
    b.shells.push_back(shell(c2, e2, {-0.5, 0.6 - s, 0.2 + 0.4 * s}, id++));
  }
  for (int t = 0; t < nb + nk; ++t) {
    const HPair p{&b.shells[size_t(2 * t)], &b.shells[size_t(2 * t + 1)]};
    (t < nb ? b.blk.bra : b.blk.ket).push_back(p);
  }
  return b;
}

// Entries of recef that the case writes and the class needs.
bool written(const xal::BlockState& st, int e, int f, int icase, int L) {
  const xal::QrtClass& q = st.qrtclass;
  const int ge = group(e), gf = group(f);
  if (ge + gf > L - 1) return false;
  if (e == 1 && f == 1) return true;
  if (f == 1 && icase != 4) return true;
  if (e == 1 && icase != 2) return true;
  if (icase <= 2)
    return q.LKL > 1 && e > xal::c3(q.MIJ - 1) && gf >= std::max(q.MKL - 1, 1);
  return q.LIJ > 1 && f > xal::c3(q.MKL - 1) && ge >= std::max(q.MIJ - 1, 1);
}

struct Errors {
  double err = 0, big = 0;
  int checked = 0;
};

// Runs the block and compares every written entry of every quartet with
// libint2 (e on the recursion centre, s on the other centre of each pair).
Errors check_block(xal::BlockState& st, const Block& b) {
  Errors out;
  HBlock blk = b.blk;
  blk.state = &st;
  std::map<std::tuple<int, int, int, int>, std::vector<double>> cache;
  xaltest::HPositions pos;
  pos = xaltest::run_general_block(blk, [&](int ijp, int klp, int n, const int* list,
                                            const double* recef, const xal::TwelCase& tc) {
    const xal::QrtClass& q = st.qrtclass;
    const int L = xal::twel_order_count(blk.word, q.LT);
    for (int i = 0; i < n; ++i) {
      const int p = list[i];
      const auto& bra_pairs = blk.bra;
      const auto& ket_pairs = blk.ket.empty() ? blk.bra : blk.ket;
      // Pair numbers of position p: the harness numbers positions in the
      // quartet order with all quartets computed.
      const int nk = int(ket_pairs.size());
      const int ib = blk.ket.empty() ? 0 : (p - 1) / nk, jk = blk.ket.empty() ? 0 : (p - 1) % nk;
      const HPair& bp = bra_pairs[size_t(ib)];
      const HPair& kp = ket_pairs[size_t(jk)];
      const bool rb = q.LA >= q.LB, rk = q.LC >= q.LD;
      const HShell& Rb = rb ? *bp.a : *bp.b;
      const HShell& Sb = rb ? *bp.b : *bp.a;
      const HShell& Rk = rk ? *kp.a : *kp.b;
      const HShell& Sk = rk ? *kp.b : *kp.a;
      // Primitives of the combination: ijp = (u - 1) npB + v.
      const int nbB = int(bp.b->exps.size()), nkD = int(kp.b->exps.size());
      const double xa = bp.a->exps[size_t((ijp - 1) / nbB)], xb = bp.b->exps[size_t((ijp - 1) % nbB)];
      const double xc = kp.a->exps[size_t((klp - 1) / nkD)], xd = kp.b->exps[size_t((klp - 1) % nkD)];
      const double eRb = rb ? xa : xb, eSb = rb ? xb : xa, eRk = rk ? xc : xd, eSk = rk ? xd : xc;
      for (int f = 1; f <= q.NKL; ++f)
        for (int e = 1; e <= q.NIJ; ++e) {
          if (!written(st, e, f, tc.icase, L)) continue;
          const int ge = group(e), gf = group(f);
          auto key = std::make_tuple(p, ge, gf, (ijp - 1) * 64 + klp);
          auto it = cache.find(key);
          if (it == cache.end()) {
            xaltest::RefShell a{ge, {eRb}, {1.0}, Rb.c}, s1{0, {eSb}, {1.0}, Sb.c},
                c{gf, {eRk}, {1.0}, Rk.c}, s2{0, {eSk}, {1.0}, Sk.c};
            it = cache.emplace(key, xaltest::ref_eri(a, s1, c, s2)).first;
          }
          const int ie = e - xal::c3(ge) - 1, jf = f - xal::c3(gf) - 1;
          const double ref = it->second[size_t(ie * ((gf + 1) * (gf + 2) / 2) + jf)];
          const double got =
              recef[size_t(i) + size_t(n) * (size_t(e - 1) + size_t(q.NIJ) * size_t(f - 1))] *
              xal::twelcom.thrint;
          out.err = std::max(out.err, std::abs(got - ref));
          out.big = std::max(out.big, std::abs(ref));
          ++out.checked;
        }
    }
  });
  return out;
}

class Twelblk : public xaltest::StateJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::boystab();
    xal::intthres(1e-10);
  }
};

TEST_F(Twelblk, MatchesLibint) {
  struct Case {
    const char* why;
    std::array<int, 4> codes;  // 1 s, 2 p, 3 sp, 4 d, 5 f, 6 g, 7 h
    const char* word;
    int icase;  // natural case
  } cases[] = {
      {"(pp|ss): bra only", {2, 2, 1, 1}, "fock", 2},
      {"(ss|pp): ket only", {1, 1, 2, 2}, "fock", 4},
      {"(ps|ps): one transfer level", {2, 1, 2, 1}, "fock", 2},
      {"(sp s|p s): ket p step for the s part", {3, 1, 2, 1}, "fock", 1},
      {"(p s|sp s)", {2, 1, 3, 1}, "fock", 2},
      {"(s s|sp p): ket built with an sp shell", {1, 1, 3, 2}, "fock", 3},
      {"(s p|d sp)", {1, 2, 4, 3}, "fock", 3},
      {"(sp d|p p)", {3, 4, 2, 2}, "fock", 1},
      {"(pp|pp)", {2, 2, 2, 2}, "fock", 2},
      {"(dd|dd)", {4, 4, 4, 4}, "fock", 2},
      {"(dp|pd)", {4, 2, 2, 4}, "fock", 2},
      {"(fd|dp)", {5, 4, 4, 2}, "fock", 2},
      {"(pd|fd): ket heavier", {2, 4, 5, 4}, "fock", 4},
      {"(hs|ps)", {7, 1, 2, 1}, "fock", 2},
      {"(ss|gp)", {1, 1, 6, 2}, "fock", 4},
      {"(dp|sd) first derivatives", {4, 2, 1, 4}, "forc", 2},
      {"(pp|pp) second derivatives", {2, 2, 2, 2}, "hess", 2},
      {"(sd|pp) field derivatives", {1, 4, 2, 2}, "shif", 2},
      {"(ss|pp) field derivatives", {1, 1, 2, 2}, "shif", 4},
      {"(dd|pp) field derivatives", {4, 4, 2, 2}, "shif", 2},
      {"(pp|dd) first derivatives", {2, 2, 4, 4}, "forc", 4},
  };
  // Bra and ket pairs: 3 and 3 (lists of up to 9 quartets: the list
  // kernels' last vector overlaps the one before), 2 and 2 (up to 4), 5 and
  // 1 (five: a length of its own) and 1 and 1 (lists of one quartet, as on
  // one atom).
  const std::array<int, 2> sides[] = {{3, 3}, {2, 2}, {5, 1}, {1, 1}};
  for (const Case& c : cases) {
    for (int route : {1, 2}) {
      for (const auto& np : sides)
      for (HPath path : {HPath::natural, HPath::switched}) {
        SCOPED_TRACE(std::string(c.why) + ", route " + std::to_string(route) + ", " +
                     std::to_string(np[0]) + " and " + std::to_string(np[1]) + " pairs" +
                     (path == HPath::natural ? ", natural" : ", switched"));
        Block b = make_block(c.codes, route == 2, np[0], np[1]);
        b.blk.route = route;
        b.blk.word = c.word;
        b.blk.path = path;
        const Errors e = check_block(st, b);
        if (path == HPath::natural) {
          EXPECT_EQ(xal::twel_natural_case(st.qrtclass).icase, c.icase);
        }
        EXPECT_GT(e.checked, 0);
        EXPECT_LE(e.err, 1e-11 * e.big) << "largest " << e.big;
      }
    }
  }
}

// Every written entry of both routes on blocks whose pairs share their
// exponents; blkstab judges these blocks stable.
TEST_F(Twelblk, RoutesAgree) {
  const std::array<int, 4> classes[] = {{4, 4, 4, 4}, {5, 2, 4, 1}, {2, 1, 5, 4}, {3, 4, 2, 2}};
  xal::setival("stab", -1);
  for (const auto& codes : classes) {
    for (const char* word : {"fock", "forc"}) {
      SCOPED_TRACE(std::to_string(codes[0]) + std::to_string(codes[1]) + std::to_string(codes[2]) +
                   std::to_string(codes[3]) + " " + word);
      if (codes[0] == 3 && std::string(word) != "fock") continue;
      std::vector<double> got[2];
      double big = 0;
      for (int route : {1, 2}) {
        Block b = make_block(codes, true);
        b.blk.route = route;
        b.blk.word = word;
        b.blk.state = &st;
        xaltest::run_general_block(b.blk, [&](int, int, int n, const int*, const double* recef,
                                              const xal::TwelCase& tc) {
          const xal::QrtClass& q = st.qrtclass;
          const int L = xal::twel_order_count(word, q.LT);
          for (int f = 1; f <= q.NKL; ++f)
            for (int e = 1; e <= q.NIJ; ++e) {
              if (!written(st, e, f, tc.icase, L)) continue;
              for (int i = 0; i < n; ++i) {
                const double v = recef[size_t(i) + size_t(n) * (size_t(e - 1) + size_t(q.NIJ) * size_t(f - 1))];
                got[route - 1].push_back(v);
                big = std::max(big, std::abs(v));
              }
            }
        });
        EXPECT_TRUE(xal::blkstab(st, word));
      }
      ASSERT_EQ(got[0].size(), got[1].size());
      ASSERT_FALSE(got[0].empty());
      for (size_t k = 0; k < got[0].size(); ++k)
        ASSERT_NEAR(got[0][k], got[1][k], 1e-13 * big) << k;
    }
  }
}

// Route 2 and route 1 "fock" lists of 9 and 4 quartets (a part of a vector
// left, one vector; route 1's with exponents of their own per pair) of the
// classes the unrolled kernels take, in both orders of the pairs (bra
// built, ket built) and on the switched path: every written entry with the
// kernels and without, bit for bit.
class TwelblkForms : public xaltest::EachKernelForm<Twelblk> {};
XAL_EACH_KERNEL_FORM(TwelblkForms);
class TwelblkFused : public xaltest::EachKernelForm<Twelblk> {};
XAL_KERNEL_FORMS(TwelblkFused, xal::KernelForm::avx2, xal::KernelForm::avx512);

TEST_P(TwelblkFused, FusedSame) {
  const std::array<int, 4> classes[] = {
      {2, 1, 2, 1}, {2, 2, 1, 1}, {4, 1, 1, 1}, {2, 2, 2, 1}, {4, 1, 2, 1}, {4, 2, 1, 1},
      {5, 1, 1, 1}, {2, 2, 2, 2}, {4, 1, 2, 2}, {4, 1, 4, 1}, {4, 2, 2, 1}, {5, 1, 2, 1},
      {4, 4, 1, 1}, {4, 2, 2, 2}, {5, 1, 2, 2}, {4, 2, 4, 1}, {5, 1, 4, 1}, {4, 4, 2, 1},
      {5, 2, 2, 1}, {6, 1, 2, 1}, {5, 2, 1, 1}, {6, 1, 1, 1}, {5, 4, 1, 1}, {6, 2, 1, 1},
      {5, 4, 2, 1}, {6, 2, 2, 1}, {4, 4, 2, 2}, {5, 2, 2, 2}, {6, 1, 2, 2}, {4, 4, 4, 1},
      {5, 2, 4, 1}, {6, 1, 4, 1}, {4, 2, 4, 2}, {5, 1, 4, 2}, {5, 1, 5, 1}, {6, 1, 4, 2},
      {6, 1, 5, 1}, {5, 5, 1, 1}, {6, 4, 1, 1}, {6, 5, 1, 1},
      // Route 1 only: (fp|dp), (fp|fs), (dd|dp); then in the class order
      // only (gs|dd), (gs|fp), (gp|dp), (gp|fs), (fp|dd), (fp|fp), (gs|gs),
      // (gp|fp), (gp|dd), (fd|dd).
      {5, 2, 4, 2}, {5, 2, 5, 1}, {4, 4, 4, 2}, {6, 1, 4, 4}, {6, 1, 5, 2}, {6, 2, 4, 2},
      {6, 2, 5, 1}, {5, 2, 4, 4}, {5, 2, 5, 2}, {6, 1, 6, 1}, {6, 2, 5, 2}, {6, 2, 4, 4},
      {5, 4, 4, 4}};
  constexpr std::size_t kOneWay = 10;  // the last classes of the table
  const auto one_way = [&](const std::array<int, 4>& c) {
    return std::find(std::end(classes) - kOneWay, std::end(classes), c) != std::end(classes);
  };
  const auto route1_only = [&](const std::array<int, 4>& c) {
    return one_way(c) || c == std::array<int, 4>{5, 2, 4, 2} ||
           c == std::array<int, 4>{5, 2, 5, 1} || c == std::array<int, 4>{4, 4, 4, 2};
  };
  for (const auto& c : classes) {
    for (bool swap : {false, true}) {
      if (swap && one_way(c)) continue;
      const std::array<int, 4> codes = swap ? std::array<int, 4>{c[2], c[3], c[0], c[1]} : c;
      for (int np : {3, 2})
        for (int route : {2, 1})
          for (HPath path : {HPath::natural, HPath::switched}) {
            if (route == 2 && route1_only(c)) continue;
            SCOPED_TRACE("route " + std::to_string(route) + ", " + std::to_string(codes[0]) +
                         std::to_string(codes[1]) + std::to_string(codes[2]) +
                         std::to_string(codes[3]) + ", " + std::to_string(np) + " pairs" +
                         (path == HPath::natural ? ", natural" : ", switched"));
            std::vector<double> got[2];
            int taken = 0;
            for (int on : {1, 0}) {
              // Without: the plain form.
              std::optional<xal::KernelFormScope> plain;
              if (on == 0) plain.emplace(xal::KernelForm::plain);
              Block b = make_block(codes, route == 2, np, np);
              b.blk.route = route;
              b.blk.state = &st;
              b.blk.path = path;
              xaltest::run_general_block(b.blk, [&](int, int, int n, const int*,
                                                    const double* recef, const xal::TwelCase& tc) {
                const xal::QrtClass& q = st.qrtclass;
                const bool kb = tc.icase == 4;
                if (on == 1 && xal::twel_fused(route == 1, kb, q.LT, kb ? q.LIJ : q.LKL,
                                               kb ? q.MKL : q.MIJ, kb ? q.MIJ : q.MKL))
                  ++taken;
                for (int f = 1; f <= q.NKL; ++f)
                  for (int e = 1; e <= q.NIJ; ++e) {
                    if (!written(st, e, f, tc.icase, q.LT)) continue;
                    for (int i = 0; i < n; ++i)
                      got[on].push_back(
                          recef[size_t(i) +
                                size_t(n) * (size_t(e - 1) + size_t(q.NIJ) * size_t(f - 1))]);
                  }
              });
            }
            if (path == HPath::natural) {
              EXPECT_GT(taken, 0);
            }
            ASSERT_EQ(got[0].size(), got[1].size());
            ASSERT_FALSE(got[0].empty());
            EXPECT_EQ(0, std::memcmp(got[0].data(), got[1].data(), got[0].size() * sizeof(double)));
          }
    }
  }
}

// A quartet's [e0|f0] must not depend on the list it runs in: "fock"
// blocks of nine quartets (three bra and three ket pairs, one primitive a
// shell; route 2 with shared exponents, route 1 with each pair's own), and
// the same blocks with only 1, 2, 3, 4, 5 or 8 of their quartets kept:
// every written entry of each kept quartet bit for bit as in the list of
// nine, both directions, on the double road (classes with and without an
// unrolled kernel, lists below and above a vector).
TEST_P(TwelblkForms, ListsKeepBits) {
  const std::array<int, 4> classes[] = {{2, 2, 2, 1}, {2, 2, 2, 2}, {4, 2, 2, 2}, {4, 4, 4, 2},
                                        {5, 2, 4, 2}, {5, 4, 4, 2}, {5, 4, 4, 4}, {5, 5, 4, 4},
                                        {5, 5, 5, 4}, {6, 4, 4, 2}};
  using Key = std::tuple<int, int, int, int>;  // bra pair, ket pair, e, f (1-based)
  for (const auto& c : classes)
    for (int route : {2, 1})
      for (HPath path : {HPath::natural, HPath::switched}) {
        SCOPED_TRACE("route " + std::to_string(route) + ", " + std::to_string(c[0]) +
                     std::to_string(c[1]) + std::to_string(c[2]) + std::to_string(c[3]) +
                     (path == HPath::natural ? ", natural" : ", switched"));
        // Runs the block with the quartets of keep (0-based in the block's
        // order; empty: all) and gives every written entry of each.
        auto run = [&](const std::vector<int>& keep, std::map<Key, double>& out) {
          Block b = make_block(c, route == 2, 3, 3);
          b.blk.route = route;
          b.blk.state = &st;
          b.blk.path = path;
          if (!keep.empty()) {
            b.blk.mask.assign(9, 0);
            for (int k : keep) b.blk.mask[size_t(k)] = 1;
          }
          std::vector<std::tuple<int, std::vector<double>, xal::TwelCase>> lists;
          const xaltest::HPositions pos = xaltest::run_general_block(
              b.blk, [&](int, int, int n, const int* list, const double* recef,
                         const xal::TwelCase& tc) {
                const xal::QrtClass& q = st.qrtclass;
                for (int i = 0; i < n; ++i) {
                  std::vector<double> v;
                  for (int f = 1; f <= q.NKL; ++f)
                    for (int e = 1; e <= q.NIJ; ++e)
                      v.push_back(written(st, e, f, tc.icase, q.LT)
                                      ? recef[size_t(i) + size_t(n) * (size_t(e - 1) +
                                                                       size_t(q.NIJ) * size_t(f - 1))]
                                      : 0.0);
                  lists.emplace_back(list[i], std::move(v), tc);
                }
              });
          const xal::QrtClass& q = st.qrtclass;
          for (const auto& [p, v, tc] : lists)
            for (int f = 1; f <= q.NKL; ++f)
              for (int e = 1; e <= q.NIJ; ++e)
                if (written(st, e, f, tc.icase, q.LT))
                  out[{pos.bra[size_t(p - 1)], pos.ket[size_t(p - 1)], e, f}] =
                      v[size_t(e - 1) + size_t(q.NIJ) * size_t(f - 1)];
        };
        std::map<Key, double> all;
        run({}, all);
        ASSERT_FALSE(all.empty());
        for (int m : {1, 2, 3, 4, 5, 8}) {
          std::vector<int> keep;
          for (int k = 0; k < m; ++k) keep.push_back((m + 2 * k) % 9);
          std::map<Key, double> part;
          run(keep, part);
          ASSERT_FALSE(part.empty()) << m << " kept";
          int differ = 0;
          for (const auto& [key, v] : part) {
            const auto it = all.find(key);
            ASSERT_NE(it, all.end()) << m << " kept";
            if (std::memcmp(&v, &it->second, sizeof(double)) != 0) ++differ;
          }
          EXPECT_EQ(differ, 0) << m << " kept, of " << part.size() << " entries";
        }
      }
}

// (dd|dd) whose bra shell B has a tight and a diffuse primitive (4000 and
// 0.3, shell A 0.3: exponent ratio above 1e4) against a diffuse ket. With
// stab -1 the block is not stable; the tight primitive pair switches to
// building the ket (its counter rises), the diffuse one stays natural; the
// switched results are no worse than the natural path's against libint2.
TEST_F(Twelblk, TightDiffuse) {
  xal::setival("stab", -1);
  for (int route : {1, 2}) {
    SCOPED_TRACE("route " + std::to_string(route));
    Block b = make_block({4, 4, 4, 4}, route == 2, 2, 2, {0.3, 4000.0, 0.25, 0.2});
    for (const HPair& p : b.blk.bra) {
      HShell& B = const_cast<HShell&>(*p.b);
      B.exps = {B.exps[0], 0.3 * B.exps[0] / 4000.0};
      B.coefs = {{1.0, 1.0}};
    }
    b.blk.route = route;
    stats.nqnatural = stats.nqswitched = 0;
    b.blk.path = HPath::automatic;
    const Errors sw = check_block(st, b);
    EXPECT_FALSE(xal::blkstab(st, "fock"));
    EXPECT_EQ(stats.nqswitched, 4);
    EXPECT_EQ(stats.nqnatural, 4);
    b.blk.path = HPath::natural;
    const Errors nat = check_block(st, b);
    EXPECT_EQ(sw.checked, nat.checked);
    EXPECT_LE(sw.err, nat.err);
    EXPECT_LE(sw.err, 1e-11 * sw.big);
    std::printf("tight/diffuse route %d: natural %.3e switched %.3e (largest %.3e)\n", route,
                nat.err, sw.err, sw.big);
  }
}

TEST_F(Twelblk, Cases) {
  struct Case {
    std::array<int, 4> codes;
    const char* word;
    int LT, icase, d, e;
  } cases[] = {
      {{2, 2, 1, 1}, "fock", 3, 2, 1, -1},  // (pp|ss)
      {{1, 1, 2, 2}, "fock", 3, 4, -1, 1},  // (ss|pp)
      {{2, 1, 2, 1}, "fock", 3, 2, 1, 0},   // (ps|ps)
      {{3, 1, 2, 1}, "fock", 3, 1, 1, 0},   // (sp s|p s)
      {{1, 1, 2, 2}, "shif", 5, 4, 0, 3},   // raised (ss|pp)
      {{2, 2, 2, 2}, "forc", 7, 2, 5, 2},
      {{2, 2, 2, 2}, "hess", 9, 2, 7, 3},
      {{8, 8, 8, 8}, "hess", 29, 2, 27, 13},
  };
  for (const Case& c : cases) {
    xal::datlog(8);
    xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], c.word);
    const xal::TwelCase tc = xal::twel_natural_case(st.qrtclass);
    EXPECT_EQ(st.qrtclass.LT, c.LT) << c.word;
    EXPECT_EQ(tc.icase, c.icase) << c.word;
    EXPECT_EQ(tc.d, c.d) << c.word;
    EXPECT_EQ(tc.e, c.e) << c.word;
  }
}

// (ii|ii) with "hess": orders 0 to 26 (the Boys function's reference
// evaluator above order 20), the bra recursion to group 26; entries of the
// top bra group, transferred entries at high ket groups and the
// fundamental against the long-double recursion of both electrons.
TEST_F(Twelblk, HighClass) {
  Block b = make_block({8, 8, 8, 8}, true, 1, 1, {0.8, 0.5, 0.6, 0.3});
  b.blk.word = "hess";
  b.blk.route = 2;
  b.blk.path = HPath::natural;  // the bra recursion to its top group
  const HPair& bp = b.blk.bra[0];
  const HPair& kp = b.blk.ket[0];
  xaltest::Quartet q;
  for (int u = 0; u < 3; ++u) {
    q.A[u] = bp.a->c[u];
    q.B[u] = bp.b->c[u];
    q.C[u] = kp.a->c[u];
    q.D[u] = kp.b->c[u];
  }
  q.alpha = bp.a->exps[0];
  q.beta = bp.b->exps[0];
  q.gamma = kp.a->exps[0];
  q.delta = kp.b->exps[0];
  xaltest::Reference ref(q);
  long double norm = 1;
  for (double x : {q.alpha, q.beta, q.gamma, q.delta}) norm *= std::pow(2 * x / M_PI, 0.75L);
  auto triple = [](int g) { return xaltest::Triple{T.nxyz[g][1], T.nxyz[g][2], T.nxyz[g][3]}; };
  auto number = [](int x, int y, int z) {
    for (int g = 1;; ++g)
      if (T.nxyz[g][1] == x && T.nxyz[g][2] == y && T.nxyz[g][3] == z) return g;
  };
  int calls = 0;
  b.blk.state = &st;
  xaltest::run_general_block(b.blk, [&](int, int, int n, const int*, const double* recef,
                                        const xal::TwelCase& tc) {
    ++calls;
    ASSERT_EQ(n, 1);
    EXPECT_EQ(tc.icase, 2);
    const xal::QrtClass& c = st.qrtclass;
    const std::vector<std::array<int, 2>> entries = {
        {1, 1},
        {number(14, 0, 0), 1},
        {number(3, 5, 6), 1},
        {number(4, 0, 0), number(0, 6, 6)},
        {number(1, 2, 1), number(12, 0, 0)},
        {number(2, 1, 3), number(3, 4, 3)},
    };
    std::vector<double> want;
    double big = 0;
    for (const auto& en : entries) {
      want.push_back(double(ref(triple(en[0]), triple(en[1])) * norm));
      big = std::max(big, std::abs(want.back()));
    }
    for (size_t k = 0; k < entries.size(); ++k) {
      const auto& en = entries[k];
      const double got = recef[size_t(en[0] - 1) + size_t(c.NIJ) * size_t(en[1] - 1)] *
                         xal::twelcom.thrint;
      EXPECT_NEAR(got, want[k], 1e-11 * big) << en[0] << " " << en[1];
    }
  });
  EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// The double-double recursion of one quartet, 14 orders (as (gg|gp)), every
// function to group 13 against quad precision: [a]^m = sum_j p_j s^(m + j)
// with p the product over u of h_(a_u)(t), h_0 = 1, h_1 = X + Y t, h_(k+1)
// = (X + Y t) h_k + k/(2 zeta) (1 - rho/zeta t) h_(k-1) (the recursion
// factorises by direction); the s column with low halves, cancelling
// factors. Every form the processor has gives the plain one's words, padding
// included.
TEST_P(TwelblkForms, WideRecursionInQuad) {
  using Q = __float128;
  xal::datlog(6);
  const int top = 13, nf = xal::c3(top + 1);
  const std::ptrdiff_t ld = top + 4, lo = ld * nf;
  const double X[3] = {0.31, -0.72, 1.13}, Y[3] = {-0.23, 0.17, -0.41};
  const long double zeta = 1.7L, rr = 0.37L;
  std::vector<double> c(2 * top);
  for (int k = 1; k <= top; ++k) xal::dd_split(k / (2 * zeta), c[size_t(2 * (k - 1))], c[size_t(2 * k - 1)]);
  std::vector<double> s0(size_t(2 * lo), 0.0);
  std::vector<Q> sv(size_t(top + 1));
  for (int m = 0; m <= top; ++m) {
    const double h = std::exp(-0.37 * m) * (1.0 + 0.2 * std::sin(1.3 * m));
    s0[size_t(m)] = h;
    s0[size_t(m + lo)] = h * 1e-17 * std::cos(2.1 * m);  // the value is hi - d
    sv[size_t(m)] = Q(h) - Q(s0[size_t(m + lo)]);
  }
  // The instance's form (got[0]) and the plain form.
  std::vector<double> got[2];
  for (int f : {0, 1}) {
    std::optional<xal::KernelFormScope> plain;
    if (f == 1) plain.emplace(xal::KernelForm::plain);
    got[f] = s0;
    xal::DDVrr w{got[f].data(), ld, lo, top, top, X, Y, c.data(), 0.0, 0.0};
    xal::dd_split(rr, w.rh, w.rl);
    xal::dd_vrr_kernel()(w);
  }
  EXPECT_EQ(std::memcmp(got[0].data(), got[1].data(), got[0].size() * sizeof(double)), 0);
  // The factors' coefficients in t, direction u, exponent k.
  const Q rq = Q(double(rr)) + Q(double(rr - double(rr)));
  std::vector<std::vector<Q>> h[3];
  for (int u = 0; u < 3; ++u) {
    h[u] = {{Q(1)}, {Q(X[u]), Q(Y[u])}};
    for (int k = 1; k < top; ++k) {
      std::vector<Q> n(size_t(k + 2), Q(0));
      for (int j = 0; j <= k; ++j) {
        n[size_t(j)] += Q(X[u]) * h[u][size_t(k)][size_t(j)];
        n[size_t(j + 1)] += Q(Y[u]) * h[u][size_t(k)][size_t(j)];
      }
      for (int j = 0; j < k; ++j) {
        const Q t = (Q(c[size_t(2 * (k - 1))]) + Q(c[size_t(2 * k - 1)])) * h[u][size_t(k - 1)][size_t(j)];
        n[size_t(j)] += t;
        n[size_t(j + 1)] -= rq * t;
      }
      h[u].push_back(n);
    }
  }
  double worst = 0;
  for (int g = 2; g <= nf; ++g) {
    const int ex = T.nxyz[g][1], ey = T.nxyz[g][2], ez = T.nxyz[g][3];
    std::vector<Q> p(size_t(ex + ey + ez + 1), Q(0));
    for (int i = 0; i <= ex; ++i)
      for (int j = 0; j <= ey; ++j)
        for (int k = 0; k <= ez; ++k)
          p[size_t(i + j + k)] += h[0][size_t(ex)][size_t(i)] * h[1][size_t(ey)][size_t(j)] *
                                  h[2][size_t(ez)][size_t(k)];
    for (int m = 0; m + group(g) <= top; ++m) {
      Q want = 0, size = 0;
      for (size_t j = 0; j < p.size(); ++j) {
        want += p[j] * sv[size_t(m) + j];
        size += (p[j] < 0 ? -p[j] : p[j]) * sv[size_t(m) + j];
      }
      const size_t at = size_t(ld * (g - 1) + m);
      const Q v = Q(got[0][at]) - Q(got[0][at + size_t(lo)]);
      worst = std::max(worst, double((v > want ? v - want : want - v) / size));
    }
  }
  EXPECT_LE(worst, 1e-31);
  std::printf("double-double recursion: %.3g of each value's size\n", worst);
}

// (hg|hg) with h and g 1.8 bohr apart, bra h exponent 1.3 and ket 0.4: in
// double the transfer left [e0|f0] 4e-13 (bra built) and 1.4e-14 (ket
// built) of its largest from the exact values, which the horizontal
// recurrence then amplified 1000 times; in long double with coefficients
// formed together, both directions agree to 1.5e-15.
TEST_P(TwelblkForms, HgAcrossCentres) {
  const std::array<double, 3> c1{0.0, 0.1, 0.0}, c2{0.2, -0.3, 1.7};
  Block b = make_block({7, 6, 7, 6}, true, 1, 1, {1.3, 0.9, 0.4, 0.9});
  for (int k : {0, 2}) {
    b.shells[size_t(k)].c = c2;
    b.shells[size_t(k + 1)].c = c1;
  }
  xaltest::Quartet q;
  for (int u = 0; u < 3; ++u) {
    q.A[u] = c2[size_t(u)];
    q.B[u] = c1[size_t(u)];
    q.C[u] = c2[size_t(u)];
    q.D[u] = c1[size_t(u)];
  }
  q.alpha = 1.3;
  q.beta = 0.9;
  q.gamma = 0.4;
  q.delta = 0.9;
  xaltest::Reference ref(q);
  long double norm = 1;
  for (double x : {q.alpha, q.beta, q.gamma, q.delta}) norm *= std::pow(2 * x / M_PI, 0.75L);
  auto triple = [](int g) { return xaltest::Triple{T.nxyz[g][1], T.nxyz[g][2], T.nxyz[g][3]}; };
  std::map<std::pair<int, int>, double> want;  // once the block has built the tables
  for (int route : {1, 2}) {
    for (HPath path : {HPath::natural, HPath::switched}) {
      SCOPED_TRACE("route " + std::to_string(route) +
                   (path == HPath::natural ? ", natural" : ", switched"));
      b.blk.route = route;
      b.blk.path = path;
      b.blk.state = &st;
      int calls = 0;
      xaltest::run_general_block(b.blk, [&](int, int, int n, const int*, const double* recef,
                                            const xal::TwelCase& tc) {
        ++calls;
        ASSERT_EQ(n, 1);
        EXPECT_EQ(tc.icase, path == HPath::natural ? 2 : 4);
        if (want.empty()) {
          for (int f = xal::c3(5) + 1; f <= xal::c3(10); ++f)
            for (int e = xal::c3(5) + 1; e <= xal::c3(10); ++e)
              want[{e, f}] = double(ref(triple(e), triple(f)) * norm);
        }
        const int NIJ = st.qrtclass.NIJ;
        double err = 0, big = 0;
        for (const auto& [ef, v] : want) {
          const double got = recef[size_t(ef.first - 1) + size_t(NIJ) * size_t(ef.second - 1)] *
                             xal::twelcom.thrint;
          err = std::max(err, std::abs(got - v));
          big = std::max(big, std::abs(v));
        }
        EXPECT_LE(err, 1.0e-14 * big) << "largest " << big;
      });
      EXPECT_EQ(calls, 1);
    }
  }
}

}  // namespace
