// The small routines of the DFT Hessian: BasAtMap, TrInvFd, TrInvHes,
// HesSymAdd, SymHesDFT, each on its edge cases as a table.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dft/hesblocks.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

// A shell table of (atom, functions) rows, functions numbered shell after
// shell: word 10 the last function, word 11 the first minus 1.
std::vector<int> shells(const std::vector<std::pair<int, int>>& rows, int shift_last = 0) {
  std::vector<int> inx;
  int last = 0;
  for (std::size_t s = 0; s < rows.size(); ++s) {
    std::vector<int> w(12, 0);
    w[1] = rows[s].first;
    w[10] = last;
    last += rows[s].second;
    w[9] = last + (s + 1 == rows.size() ? shift_last : 0);
    inx.insert(inx.end(), w.begin(), w.end());
  }
  return inx;
}

class HesBlocks : public xaltest::FreshJob {};

TEST_F(HesBlocks, BasAtMap) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, int>> rows;
    int ncf, shift;
    std::vector<int> want;  // 0: left as it was (-7)
    bool stops;
  };
  const Row rows[] = {
      {"one atom", {{1, 1}, {1, 3}, {1, 6}}, 10, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, false},
      {"shells spread", {{2, 1}, {1, 3}, {2, 3}, {3, 1}, {1, 1}}, 9, 0, {2, 1, 1, 1, 2, 2, 2, 3, 1}, false},
      {"empty shell", {{1, 1}, {2, 0}, {3, 2}}, 3, 0, {1, 3, 3}, false},
      {"one short", {{1, 1}, {2, 3}}, 5, 0, {1, 2, 2, 2, -7}, true},
      {"one more", {{1, 2}, {2, 3}}, 4, 0, {1, 1, 2, 2}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<int> inx = shells(r.rows, r.shift);
    std::vector<int> map(std::size_t(r.ncf) + 2, -7);
    const std::size_t before = output().size();
    bool stopped = false;
    try {
      xal::BasAtMap(r.ncf, int(r.rows.size()), inx.data(), map.data());
    } catch (const xal::Termination& t) {
      stopped = true;
      EXPECT_EQ(t.status, 1);
    }
    EXPECT_EQ(stopped, r.stops);
    for (std::size_t i = 0; i < r.want.size(); ++i) EXPECT_EQ(map[i], r.want[i]) << i;
    EXPECT_EQ(map[std::size_t(r.ncf)], -7) << "nothing written past ncf";
    if (r.stops) {
      const std::string o = output().substr(before);
      EXPECT_NE(o.find(" Oh, My God!  We are DEAD!!"), std::string::npos);
      EXPECT_NE(o.find("BasAtMap"), std::string::npos);
      xal::io::OpenSpec spec;  // the stop closed the units
      spec.append = true;
      ASSERT_EQ(xal::io::open(6, (dir / "out.txt").string(), spec), 0);
    }
  }
}

// A Hessian's block (a, b), atoms 0-based, as nine values by columns.
Vec block(const Vec& h, int n, int a, int b) {
  Vec s(9);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) s[std::size_t(r + 3 * c)] = h[std::size_t(3 * a + r + 3 * n * (3 * b + c))];
  return s;
}

Vec random(std::mt19937& gen, std::size_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(n);
  for (double& x : v) x = u(gen);
  return v;
}

TEST(TrInv, FockComponentsOfTheGridAtom) {
  std::mt19937 gen(1);
  for (const auto& [n, g] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{3, 3}, std::pair{4, 2}}) {
    SCOPED_TRACE("N " + std::to_string(n) + " G " + std::to_string(g));
    const int ncf = 3, npair = 6;
    Vec f = random(gen, std::size_t(3 * n * npair));
    const Vec before = f;
    xal::TrInvFd(f.data(), n, ncf, g);
    for (int p = 0; p < npair; ++p)
      for (int c = 0; c < 3; ++c) {
        double want = before[std::size_t(c + 3 * (g - 1) + 3 * n * p)];
        for (int a = 0; a < n; ++a)
          if (a != g - 1) want -= before[std::size_t(c + 3 * a + 3 * n * p)];
        EXPECT_NEAR(f[std::size_t(c + 3 * (g - 1) + 3 * n * p)], want, 1e-15);
        for (int a = 0; a < n; ++a) {
          if (a != g - 1) {
            EXPECT_EQ(f[std::size_t(c + 3 * a + 3 * n * p)], before[std::size_t(c + 3 * a + 3 * n * p)]);
          }
        }
      }
  }
}

// A Hessian of a translationally invariant energy with the grid atom's
// blocks zeroed: TrInvHes rebuilds them; the lower blocks stay as they
// were; N = 1 leaves everything; HesSymAdd adds the upper blocks only.
TEST(TrInv, HessianBlocksOfTheGridAtom) {
  std::mt19937 gen(2);
  for (const auto& [n, g] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{3, 3}, std::pair{4, 2}}) {
    SCOPED_TRACE("N " + std::to_string(n) + " G " + std::to_string(g));
    const int n3 = 3 * n;
    // H = sum over pairs of k_ij (x_i - x_j)^2 terms: translationally
    // invariant and symmetric.
    Vec full(std::size_t(n3 * n3), 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const Vec k = random(gen, 9);
        Vec s(9);
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) s[std::size_t(r + 3 * c)] = k[std::size_t(r + 3 * c)] + k[std::size_t(c + 3 * r)];
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) {
            const double v = s[std::size_t(r + 3 * c)];
            full[std::size_t(3 * i + r + n3 * (3 * i + c))] += v;
            full[std::size_t(3 * j + r + n3 * (3 * j + c))] += v;
            full[std::size_t(3 * i + r + n3 * (3 * j + c))] -= v;
            full[std::size_t(3 * j + r + n3 * (3 * i + c))] -= v;
          }
      }
    Vec h = full;
    for (int b = 0; b < n; ++b)
      for (int a = 0; a <= b; ++a)
        if (a == g - 1 || b == g - 1)
          for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) h[std::size_t(3 * a + r + n3 * (3 * b + c))] = 0.0;
    for (int b = 0; b < n; ++b)
      for (int a = b + 1; a < n; ++a)
        for (int c = 0; c < 3; ++c)
          for (int r = 0; r < 3; ++r) h[std::size_t(3 * a + r + n3 * (3 * b + c))] = 99.0;
    xal::TrInvHes(h.data(), n, g);
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a) {
        const Vec got = block(h, n, a, b), want = block(full, n, a, b);
        for (int e = 0; e < 9; ++e) {
          if (a <= b) {
            EXPECT_NEAR(got[std::size_t(e)], want[std::size_t(e)], 1e-13) << a << " " << b;
          } else {
            EXPECT_EQ(got[std::size_t(e)], 99.0);
          }
        }
      }
    Vec w = random(gen, h.size()), sum = h;
    xal::HesSymAdd(sum.data(), w.data(), n);
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a)
        for (int c = 0; c < 3; ++c)
          for (int r = 0; r < 3; ++r) {
            const std::size_t at = std::size_t(3 * a + r + n3 * (3 * b + c));
            EXPECT_EQ(sum[at], a <= b ? h[at] + w[at] : h[at]);
          }
  }
}

TEST(SymHes, Operations) {
  std::mt19937 gen(3);
  const int n = 2, n3 = 6;
  const Vec h0 = random(gen, 36);  // its lower triangle is overwritten
  auto sym = [&](int code, std::vector<int> images) {
    Vec h = h0, r(9), t(36), u(36), w(36);
    xal::SymHesDFT(1, n, &code, images.data(), r.data(), h.data(), t.data(), u.data(), w.data());
    return std::pair{h, w};
  };
  // Inversion with identity images: W = 2 H (symmetrised from the upper triangle).
  {
    const auto [h, w] = sym(7, {1, 2});
    for (int c = 0; c < n3; ++c)
      for (int r = 0; r < n3; ++r) {
        const double up = h0[std::size_t(std::min(r, c) + n3 * std::max(r, c))];
        EXPECT_EQ(h[std::size_t(r + n3 * c)], up);
        EXPECT_NEAR(w[std::size_t(r + n3 * c)], std::abs(2 * up) < 1e-7 ? 0.0 : 2 * up, 1e-15);
      }
  }
  // The yz mirror: the xy and xz elements of every block cancel, the others double.
  {
    const auto [h, w] = sym(1, {1, 2});
    for (int c = 0; c < n3; ++c)
      for (int r = 0; r < n3; ++r) {
        const bool odd = (r % 3 == 0) != (c % 3 == 0);
        const double up = h0[std::size_t(std::min(r, c) + n3 * std::max(r, c))];
        EXPECT_NEAR(w[std::size_t(r + n3 * c)], odd ? 0.0 : 2 * up, 1e-15) << r << " " << c;
      }
  }
  // An operation swapping the atoms (C2 about z): block (A, C) of W adds
  // R block(image A, image C) R; W exactly symmetric; small entries zero.
  {
    Vec h = h0;
    h[std::size_t(1 + n3 * 4)] = 3e-8;  // upper element (1, 4)
    Vec r(9), t(36), u(36), w(36);
    const int code = 4;
    const std::vector<int> img = {2, 1};
    xal::SymHesDFT(1, n, &code, img.data(), r.data(), h.data(), t.data(), u.data(), w.data());
    const double sg[3] = {-1, -1, 1};
    for (int c = 0; c < n3; ++c)
      for (int rr = 0; rr < n3; ++rr) {
        EXPECT_EQ(w[std::size_t(rr + n3 * c)], w[std::size_t(c + n3 * rr)]);
        const int ia = rr / 3, ic = c / 3, x = rr % 3, y = c % 3;
        const int ja = 1 - ia, jc = 1 - ic;
        double want = h[std::size_t(rr + n3 * c)] + sg[x] * sg[y] * h[std::size_t(3 * ja + x + n3 * (3 * jc + y))];
        if (std::abs(want) < 1e-7) want = 0.0;
        EXPECT_NEAR(w[std::size_t(rr + n3 * c)], want, 1e-15) << rr << " " << c;
      }
    EXPECT_EQ(w[std::size_t(1 + n3 * 4)], 0.0);
    EXPECT_EQ(w[std::size_t(4 + n3 * 1)], 0.0);
  }
}

}  // namespace
