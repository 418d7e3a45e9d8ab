// Sparse lists of significant functions, built in place: the keep test
// and bound of each order, and the list layout edge cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dft/aosort.h"

namespace {

// Components per function at derivative orders 0 to 3: the value, the gradient, and the distinct
// second and third derivatives.
constexpr int kWidth[4] = {1, 3, 6, 10};

// Dense arrays of one batch (orders 0..order) and what a sort leaves.
struct Batch {
  int order, npts, ncf;
  std::array<std::vector<double>, 4> a;  // dense in, lists out
  std::vector<int> iend, iao;
  std::vector<double> vmax;
  Batch(int o, int np, int nf) : order(o), npts(np), ncf(nf) {
    for (int k = 0; k <= o; ++k) a[std::size_t(k)].assign(std::size_t(kWidth[k] * np * nf), 0.0);
    // The -7 fill marks entries a sort has not written; real offsets, function numbers and bounds
    // are never negative. iend needs one entry more than there are points, as point p owns the
    // entries from iend[p] up to iend[p + 1].
    iend.assign(std::size_t(np + 1), -7);
    iao.assign(std::size_t(np * nf + 1), -7);
    vmax.assign(std::size_t(np), -7.0);
  }
  // Before a sort, entry p * ncf + f belongs to function f at point p: with ncf = 9, order 1,
  // point 1, function 2 and component 0 give word 3 * 11 = 33. After it the arrays are packed
  // lists and this indexing no longer holds.
  double& at(int o, int p, int f, int c = 0) {
    return a[std::size_t(o)][std::size_t(kWidth[o] * (p * ncf + f) + c)];
  }
  double at(int o, int p, int f, int c = 0) const {
    return a[std::size_t(o)][std::size_t(kWidth[o] * (p * ncf + f) + c)];
  }
  // The sort of this order, every list array over its dense array.
  void sort(double thr) {
    // Input and output pointers coincide, so a sort must read each entry before overwriting it.
    // Arrays above the batch's order are empty, and the switch does not pass them on.
    double* v[4] = {a[0].data(), a[1].data(), a[2].data(), a[3].data()};
    switch (order) {
      case 0: xal::AOSortV(npts, ncf, thr, v[0], iend.data(), iao.data(), v[0], vmax.data()); break;
      case 1:
        xal::AOSortG(npts, ncf, thr, v[0], v[1], iend.data(), iao.data(), v[0], v[1], vmax.data());
        break;
      case 2:
        xal::AOSortD2(npts, ncf, thr, v[0], v[1], v[2], iend.data(), iao.data(), v[0], v[1], v[2],
                      vmax.data());
        break;
      default:
        xal::AOSortD3(npts, ncf, thr, v[0], v[1], v[2], v[3], iend.data(), iao.data(), v[0], v[1],
                      v[2], v[3], vmax.data());
    }
  }
};

// Random sparse batches of every order against the rules written out:
// kept when the largest |component| of the routine's orders exceeds thr,
// VMAX over the values only for orders 0 and 1, over all components above.
TEST(AoSort, InPlaceListsFollowTheRules) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double thr = 0.3;
  for (int order = 0; order <= 3; ++order) {
    Batch b(order, 7, 9);
    // About half the functions small at a point (below thr in every component).
    for (int p = 0; p < 7; ++p)
      for (int f = 0; f < 9; ++f) {
        // Scaled by 0.29, no component can exceed 0.3, so these functions must go; with scale 1.0
        // a function may stay but can still fall short.
        const double scale = u(gen) > 0.0 ? 0.29 : 1.0;
        for (int o = 0; o <= order; ++o)
          for (int c = 0; c < kWidth[o]; ++c) b.at(o, p, f, c) = scale * u(gen);
      }
    // Copied now because the sort overwrites its input.
    const Batch dense = b;
    b.sort(thr);
    Batch want(order, 7, 9);
    int n = 0;
    want.iend[0] = 0;
    for (int p = 0; p < 7; ++p) {
      double m = 0.0;
      for (int f = 0; f < 9; ++f) {
        double keep = 0.0, bound = 0.0;
        for (int o = 0; o <= order; ++o)
          for (int c = 0; c < kWidth[o]; ++c) {
            const double x = std::abs(dense.at(o, p, f, c));
            keep = std::max(keep, x);
            if (order >= 2 || o == 0) bound = std::max(bound, x);
          }
        if (keep <= thr) continue;
        want.iao[std::size_t(n)] = f + 1;
        for (int o = 0; o <= order; ++o)
          for (int c = 0; c < kWidth[o]; ++c)
            want.a[std::size_t(o)][std::size_t(kWidth[o] * n + c)] =
                dense.at(o, p, f, c);
        m = std::max(m, bound);
        ++n;
      }
      want.iend[std::size_t(p + 1)] = n;
      want.vmax[std::size_t(p)] = m;
    }
    // The draw must neither keep nearly nothing nor keep everything, or the comparisons below
    // would prove little.
    ASSERT_GT(n, 5) << order;
    ASSERT_LT(n, 7 * 9) << order;
    EXPECT_EQ(b.iend, want.iend) << order;
    EXPECT_EQ(b.vmax, want.vmax) << order;
    // Just the first n entries are compared; what a sort leaves after the last list entry is not
    // laid down here.
    for (int e = 0; e < n; ++e) EXPECT_EQ(b.iao[std::size_t(e)], want.iao[std::size_t(e)]);
    for (int o = 0; o <= order; ++o)
      for (int e = 0; e < kWidth[o] * n; ++e)
        EXPECT_EQ(b.a[std::size_t(o)][std::size_t(e)], want.a[std::size_t(o)][std::size_t(e)])
            << "order " << order << " array " << o << " word " << e;
  }
}

TEST(AoSort, EdgeCases) {
  const double thr = 0.5;
  {
    SCOPED_TRACE("value equal to the threshold dropped, a negative one kept with its sign");
    Batch b(0, 2, 3);
    b.at(0, 0, 0) = 0.5;
    b.at(0, 0, 1) = -0.75;
    b.at(0, 0, 2) = 0.6;
    b.at(0, 1, 1) = 0.5;  // point 2: no entry
    b.sort(thr);
    // Both kept functions belong to the first point, so its list ends at 2 and the empty second
    // point ends there too.
    EXPECT_EQ(b.iend, (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(b.iao[0], 2);
    EXPECT_EQ(b.iao[1], 3);
    EXPECT_EQ(b.a[0][0], -0.75);
    EXPECT_EQ(b.a[0][1], 0.6);
    EXPECT_EQ(b.vmax, (std::vector<double>{0.75, 0.0}));
  }
  {
    SCOPED_TRACE("kept for its x derivative, the bound stays that of the values");
    Batch b(1, 1, 2);
    b.at(1, 0, 0, 0) = 0.9;
    b.at(0, 0, 1) = 0.2;
    b.at(1, 0, 1, 2) = -0.6;
    b.sort(thr);
    EXPECT_EQ(b.iend, (std::vector<int>{0, 2}));
    EXPECT_EQ(b.a[1][0], 0.9);
    // Function 2 is the second entry, so its z derivative is word 3 * 1 + 2 = 5.
    EXPECT_EQ(b.a[1][5], -0.6);
    EXPECT_EQ(b.vmax[0], 0.2);
  }
  for (int order : {2, 3}) {
    SCOPED_TRACE("kept for its highest derivative, which is the bound: order " +
                 std::to_string(order));
    Batch b(order, 2, 2);
    b.at(order, 1, 1, kWidth[order] - 1) = -0.8;
    // Equal to the threshold, so function 1 is dropped and function 2 becomes the first entry.
    b.at(0, 1, 0) = 0.5;
    b.sort(thr);
    EXPECT_EQ(b.iend, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(b.iao[0], 2);
    EXPECT_EQ(b.vmax, (std::vector<double>{0.0, 0.8}));
    EXPECT_EQ(b.a[std::size_t(order)][std::size_t(kWidth[order] - 1)], -0.8);
  }
  for (int order = 0; order <= 3; ++order) {
    SCOPED_TRACE("no functions, no points: order " + std::to_string(order));
    Batch none(order, 3, 0);
    none.sort(thr);
    EXPECT_EQ(none.iend, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(none.vmax, (std::vector<double>{0, 0, 0}));
    Batch empty(order, 0, 4);
    // With no points a single offset is written; the spare second entry must keep its -7.
    empty.iend.assign(2, -7);
    empty.sort(thr);
    EXPECT_EQ(empty.iend, (std::vector<int>{0, -7}));
  }
}

}  // namespace
