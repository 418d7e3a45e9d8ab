// Hessian updates and the primitive space across a regeneration.
//   UpdHess    the secant condition of codes 1-4 and exact symmetry; the
//              table of skipped updates with their messages; the mixing
//              factors' layout
//   ChkPrimSp  the map of old and new primitive lists
//   RemapPrim  primitive-space vectors and the Hessian onto a new list
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/intcoords/transform.h"
#include "tests/support/xaltest.h"

namespace {

constexpr int kN = 5;

std::vector<double> hessian() {
  std::vector<double> H(kN * kN);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) H[std::size_t(i + kN * j)] = H[std::size_t(j + kN * i)] = 0.1 * std::cos(i + 2.0 * j) + (i == j);
  return H;
}

// Matrix times vector with H stored by columns, element (i, j) at i + kN * j.
std::vector<double> times(const std::vector<double>& H, const std::vector<double>& v) {
  std::vector<double> r(kN, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) r[std::size_t(i)] += H[std::size_t(i + kN * j)] * v[std::size_t(j)];
  return r;
}

class UpdHess : public xaltest::FreshJob {
 protected:
  // H after one update of code c; what was printed.
  std::vector<double> update(int c, const std::vector<double>& dx, const std::vector<double>& g,
                             const std::vector<double>& g0, int iprnt = 2) {
    // Output and Hessian both start anew for each update, so output() afterwards holds the text of
    // this update alone and no update builds on another. v and r are work space.
    intctest::fresh_output();
    auto H = hessian();
    std::vector<double> v(kN), r(kN);
    xal::UpdHESS(kN, c, iprnt, dx.data(), g.data(), g0.data(), v.data(), r.data(), H.data());
    return H;
  }
};

const std::vector<double> kDx = {0.1, -0.05, 0.02, 0.08, -0.03};
const std::vector<double> kG0 = {0.01, 0.02, -0.03, 0.005, 0.0};
const std::vector<double> kG = {0.13, -0.04, 0.01, 0.09, -0.02};

TEST_F(UpdHess, SecantConditionAndSymmetry) {
  std::vector<double> y(kN);
  // The change in gradient, which the updated Hessian must reproduce from the step: H dx = y. Here
  // y . dx is 0.0232, which is positive, so the safe BFGS of code 5 does not skip.
  for (int i = 0; i < kN; ++i) y[std::size_t(i)] = kG[std::size_t(i)] - kG0[std::size_t(i)];
  for (int c : {1, 2, 3, 4, 5, 7}) {
    const auto H = update(c, kDx, kG, kG0);
    const auto Hd = times(H, kDx);
    for (int i = 0; i < kN; ++i) {
      // The tolerance is relative to the component; the smallest here is 0.02 in size, so none of
      // them asks for an exact match.
      EXPECT_NEAR(Hd[std::size_t(i)], y[std::size_t(i)], 1e-12 * std::abs(y[std::size_t(i)])) << "code " << c;
      // Symmetry is compared exactly: the two halves must hold the same numbers, not merely close
      // ones.
      for (int j = 0; j < kN; ++j) EXPECT_EQ(H[std::size_t(i + kN * j)], H[std::size_t(j + kN * i)]);
    }
  }
  update(4, kDx, kG, kG0);
  EXPECT_EQ(output(), " Hessian Updated using BFGS Update\n");
  update(7, kDx, kG, kG0, 1);
  EXPECT_EQ(output(), "");
}

TEST_F(UpdHess, SkippedUpdates) {
  const std::vector<double> zero(kN, 0.0);
  // g - g0 = H dx (an exact quadratic step), with r || dx, and with r orthogonal to dx.
  const auto Hdx = times(hessian(), kDx);
  // Three gradients chosen through the residual r = g - g0 - H dx. It vanishes for exact, up to
  // rounding, equals 0.5 dx for par, and is ro for orth, where 0.05 * 0.1 - 0.1 * 0.05 = 0.
  std::vector<double> exact(kN), par(kN), orth(kN);
  const double ro[kN] = {0.05, 0.1, 0.0, 0.0, 0.0};  // (0.05, 0.1, 0, 0, 0) . dx = 0
  for (int i = 0; i < kN; ++i) {
    exact[std::size_t(i)] = kG0[std::size_t(i)] + Hdx[std::size_t(i)];
    par[std::size_t(i)] = exact[std::size_t(i)] + 0.5 * kDx[std::size_t(i)];
    orth[std::size_t(i)] = exact[std::size_t(i)] + ro[i];
  }
  // y . dx < 0.
  std::vector<double> down(kN);
  // This makes g - g0 = -dx, so y . dx is minus the squared step length, -0.0202. Code 4 warns and
  // still updates; code 5 warns and leaves H as it was.
  for (int i = 0; i < kN; ++i) down[std::size_t(i)] = kG0[std::size_t(i)] - kDx[std::size_t(i)];

  const std::string small = "**WARNING** Small Scalar Product\n Hessian Update Skipped this cycle\n";
  const std::string endanger = "**WARNING** Hereditary positive definiteness endangered\n";
  const std::string ms = " Hessian Updated using Murtagh-Sargent Update\n";
  const std::string pw = " Hessian Updated using Powell Update\n";
  const std::string mix = " Hessian Updated using Powell/Murtagh-Sargent Update\n";
  const std::string bfgs = " Hessian Updated using BFGS Update\n";
  // Each row fixes both effects of a call: whether H changes and the complete text printed. For
  // par the residual is parallel to the step, so the mixture is entirely Murtagh-Sargent, with
  // factors 0 and 1.
  const struct {
    const char* what;
    int code;
    std::vector<double> dx, g;
    bool changed;
    std::string out;
  } cases[] = {
      {"by request", 0, kDx, kG, false, " Hessian Update Skipped by Request\n"},
      {"zero step, MS", 1, zero, kG, false, ms + small},
      {"zero step, Powell", 2, zero, kG, false, pw + small},
      {"zero step, mixture", 3, zero, kG, false, mix + small},
      {"zero step, BFGS", 4, zero, kG, false, bfgs + endanger + small},
      {"zero step, safe BFGS", 5, zero, kG, false, bfgs + endanger + " Hessian Update Skipped this cycle\n"},
      {"downhill curvature, BFGS", 4, kDx, down, true, bfgs + endanger},
      {"downhill curvature, safe BFGS", 5, kDx, down, false, bfgs + endanger + " Hessian Update Skipped this cycle\n"},
      {"exact quadratic step, MS", 1, kDx, exact, false, ms + small},
      {"r parallel to dx, mixture", 3, kDx, par, true,
       mix + "  Mixing factors:     0.000000 Powell\n                      1.000000 Murtagh-Sargent\n"},
      {"r orthogonal to dx, mixture", 3, kDx, orth, false, mix + small},
  };
  for (const auto& c : cases) {
    const auto H = update(c.code, c.dx, c.g, kG0);
    // An exact comparison, so a skipped update has to leave every element untouched.
    EXPECT_EQ(H != hessian(), c.changed) << c.what;
    EXPECT_EQ(output(), c.out) << c.what;
  }
}

class ChkPrimSp : public xaltest::FreshJob {};

// A list of n0 leading primitives and stretches over the pairs given.
xal::primint list(int n0, std::initializer_list<std::array<int, 2>> pairs) {
  xal::primint p(40);
  // The leading part consists of stretches from atom 1 to atoms 2, 3 and so on, the same in the
  // old and the new list for a given n0. Just the tail of type 7 differs between them.
  for (int k = 0; k < n0; ++k) p.add(1, 1, k + 2);
  for (const auto& a : pairs) p.add(7, a[0], a[1]);
  return p;
}

// The map merges both lists: 0 for a primitive in both, -1 for an old one dropped, 1 for a new one
// added, with a 0 for each leading primitive. Old (3,1), (4,2) against new (3,2), (4,2) gives -1,
// 1, 0.
TEST_F(ChkPrimSp, MapOfTheTails) {
  const struct {
    const char* what;
    int np0;
    xal::primint old, cur;
    std::vector<int> map;
    bool changed;
  } cases[] = {
      {"identical", 2, list(2, {{3, 1}, {4, 1}, {5, 2}}), list(2, {{3, 1}, {4, 1}, {5, 2}}), {0, 0, 0, 0, 0}, false},
      {"one added in the middle", 2, list(2, {{3, 1}, {5, 2}}), list(2, {{3, 1}, {4, 1}, {5, 2}}), {0, 0, 0, 1, 0}, true},
      {"the last old ones beyond the new", 1, list(1, {{3, 1}, {6, 1}, {7, 2}}), list(1, {{3, 1}}), {0, 0, -1, -1}, true},
      {"no new tail", 2, list(2, {{3, 1}, {4, 2}}), list(2, {}), {0, 0, -1, -1}, true},
      {"no old tail", 2, list(2, {}), list(2, {{3, 1}}), {0, 0, 1}, true},
      {"dropped and added", 0, list(0, {{3, 1}, {4, 2}}), list(0, {{3, 2}, {4, 2}}), {-1, 1, 0}, true},
      {"ten, then twelve", 4, list(4, {{3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}),
       list(4, {{3, 1}, {3, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {8, 2}}), {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, true},
  };
  for (const auto& c : cases) {
    intctest::fresh_output();
    // The 9s, the count of -1 and the inverted flag are all wrong on purpose, so a result that
    // ChkPRIMSP fails to write shows up as a mismatch.
    std::vector<int> map(40, 9);
    int nmap = -1;
    bool changed = !c.changed;
    xal::ChkPRIMSP(c.np0, c.old, c.cur, changed, nmap, map);
    // Cuts the map to the part reported as used. The lower bound of 0 keeps a negative count from
    // turning into a huge unsigned size.
    map.resize(std::size_t(std::max(nmap, 0)));
    EXPECT_EQ(map, c.map) << c.what;
    EXPECT_EQ(changed, c.changed) << c.what;
    EXPECT_EQ(output(), c.changed ? " Change in Underlying Primitive Space\n" : " Underlying Primitive Space Unchanged\n")
        << c.what;
  }
  // A map shorter than both tails together stops.
  std::vector<int> small(3);
  int nmap = 0;
  bool changed = false;
  intctest::expect_stop9([&] { xal::ChkPRIMSP(1, list(1, {{3, 1}, {4, 1}}), list(1, {{3, 2}}), changed, nmap, small); });
}

class RemapPrim : public xaltest::FreshJob {};

TEST_F(RemapPrim, VectorsAndHessianOntoTheNewList) {
  // Two coordinates over four old and four new primitives.
  const int nd = 2, np0 = 4, np = 4;
  // Both matrices are stored by columns, one column of four primitives per coordinate.
  const std::vector<double> U0 = {0.5, 0.5, 0.5, 0.5, 0.5, -0.5, 0.5, -0.5};
  const std::vector<double> U = {0.6, 0.0, 0.8, 0.0, 0.0, 1.0, 0.0, 0.0};
  const std::vector<double> gold = {0.25, -0.5}, dq = {0.125, 0.375}, g = {0.5, 0.25};
  std::vector<double> goldp(4), dqp(4), gp(4);
  xal::PrimUPDV(nd, np, np0, gold.data(), dq.data(), g.data(), U.data(), U0.data(), goldp.data(), dqp.data(), gp.data());
  // The old gradient and the step go through the old vectors U0, the new gradient through U. The
  // first entry of goldp is 0.5 * 0.25 - 0.5 * 0.5 = -0.125, and that of gp is 0.6 * 0.5 + 0.0 *
  // 0.25 = 0.3.
  EXPECT_EQ(goldp, (std::vector<double>{-0.125, 0.375, -0.125, 0.375}));
  EXPECT_EQ(dqp, (std::vector<double>{0.25, -0.125, 0.25, -0.125}));
  EXPECT_EQ(gp, (std::vector<double>{0.3, 0.25, 0.4, 0.0}));

  // Old 1 kept, old 2 dropped, a new one, old 3 and 4 kept: the new list
  // is (old 1, new, old 3, old 4).
  const std::vector<int> map = {0, -1, 1, 0, 0};
  for (int iunit : {0, 1}) {
    std::vector<double> Hp(16);
    // Each element spells its old row and column, 32 being row 3, column 2, so a misplaced one can
    // be traced to its origin.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) Hp[std::size_t(i + 4 * j)] = 10.0 * (i + 1) + (j + 1);
    // RemapPRIM works in place, so each pass needs its own copies.
    auto go = goldp, dp = dqp, gg = gp;
    std::vector<double> c1(4), c2(4), M(16);
    xal::RemapPRIM(np, np0, 5, iunit, map.data(), c1.data(), c2.data(), M.data(), go.data(), dp.data(), Hp.data(), gg.data());
    EXPECT_EQ(go, (std::vector<double>{-0.125, 0.0, -0.125, 0.375}));
    EXPECT_EQ(dp, (std::vector<double>{0.25, 0.0, 0.25, -0.125}));
    EXPECT_EQ(gg, (std::vector<double>{0.3, 0.0, 0.4, 0.0}));
    // The added primitive has no history: its row and column are zero apart from the diagonal,
    // which is 1 when iunit is 1 and 0.2 when it is 0.
    const double d = iunit == 1 ? 1.0 : 0.2;
    // Listed by columns. The first, 11, 0, 31, 41, is old column 1 with row 2 removed and a zero
    // in the place of the new primitive.
    const std::vector<double> want = {11, 0, 31, 41, 0, d, 0, 0, 13, 0, 33, 43, 14, 0, 34, 44};
    EXPECT_EQ(Hp, want) << "unit start " << iunit;
  }
}

}  // namespace
