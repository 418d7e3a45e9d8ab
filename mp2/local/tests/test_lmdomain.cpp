// The domain check's pieces.
//  LmDomain.Trim     writek3: no negligible column (nothing changes), a
//      negligible column restored by its shell (nothing changes, no line),
//      a whole negligible shell removed (the line with the count and the
//      new size, the matrix cut to the kept functions), a column whose
//      largest element equals tau is negligible, "dim zero"
//  LmDomain.Project  lmkij's record P(Ds,D)^T K(Ds,Ds) P(Ds,D) against
//      sums written out here; lmshrink
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/units.h"
#include "mp2/local/lmdomain.h"
#include "tests/support/xaltest.h"

namespace {

using I16 = std::vector<std::int16_t>;

class LmDomain : public xaltest::FreshJob {};

// Shells of functions 1, 2-4, 5 (word 11 the offset, word 10 the last).
std::vector<int> shells() {
  std::vector<int> inx(36, 0);
  const int first[3] = {0, 1, 4}, last[3] = {1, 4, 5};
  for (int s = 0; s < 3; ++s) {
    inx[std::size_t(12 * s + 10)] = first[s];
    inx[std::size_t(12 * s + 9)] = last[s];
  }
  return inx;
}

// A 5 x 5 matrix with the columns (and rows) of `small` (0-based) at tau.
std::vector<double> matrix(const std::vector<int>& small, double tau) {
  std::vector<double> a(25);
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 5; ++r) {
      const bool s = std::find(small.begin(), small.end(), c) != small.end() ||
                     std::find(small.begin(), small.end(), r) != small.end();
      a[std::size_t(r + 5 * c)] = s ? (r % 2 ? -tau : tau) : 1.0 + r + 10 * c;
    }
  return a;
}

TEST_F(LmDomain, Trim) {
  const std::vector<int> inx = shells();
  const double tau = 1e-5;
  struct Case {
    const char* name;
    std::vector<int> small;
    int n_after;
    I16 list_after;
    bool line;
  };
  const Case cases[] = {
      {"no negligible column", {}, 5, {1, 2, 3, 4, 5}, false},
      {"column 3 restored by its shell", {2}, 5, {1, 2, 3, 4, 5}, false},
      {"shell 2-4 negligible", {1, 2, 3}, 2, {1, 5}, true},
      {"function 5 at exactly tau", {4}, 4, {1, 2, 3, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> a = matrix(c.small, tau);
    const std::vector<double> before = a;
    I16 list = {1, 2, 3, 4, 5, 0};
    int n = 5;
    const std::size_t mark = output().size();
    xal::writek3(a, n, list, 7, tau, 5, inx.data(), 3, 3);
    EXPECT_EQ(n, c.n_after);
    EXPECT_EQ(I16(list.begin(), list.begin() + n), c.list_after);
    const std::string out = output().substr(mark);
    EXPECT_EQ(out.find("new local dimension for :") != std::string::npos, c.line) << out;
    if (n == 5) {
      EXPECT_EQ(a, before);
      continue;
    }
    EXPECT_NE(out.find(" new local dimension for : 7 - " + std::to_string(c.small.size()) + " " + std::to_string(n)),
              std::string::npos)
        << out;
    // the block of the kept functions
    for (int q = 0; q < n; ++q)
      for (int p = 0; p < n; ++p)
        EXPECT_EQ(a[std::size_t(p + n * q)], before[std::size_t((list[std::size_t(p)] - 1) + 5 * (list[std::size_t(q)] - 1))]);
  }
  // every column negligible
  std::vector<double> a = matrix({0, 1, 2, 3, 4}, tau);
  I16 list = {1, 2, 3, 4, 5};
  int n = 5;
  const std::string out = stop_output([&] { xal::writek3(a, n, list, 2, tau, 5, inx.data(), 3, 1); });
  EXPECT_NE(out.find("dim zero"), std::string::npos) << out;
}

TEST_F(LmDomain, Project) {
  const int nbf = 4;
  // K and P (4 x 4 by columns)
  std::vector<double> K(16), P(16);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      K[std::size_t(r + 4 * c)] = 1.0 / (1 + r + c) + (r == c ? 2.0 : 0.0);
      P[std::size_t(r + 4 * c)] = (r == c ? 1.0 : 0.0) - 0.1 * (r + 1) * (c % 3 - 1);
    }
  const I16 Ds = {1, 2, 4}, D = {2, 3};
  const xal::io::OpenSpec seq{xal::io::Status::Replace, xal::io::Form::Unformatted, xal::io::Access::Sequential, 0};
  ASSERT_EQ(xal::io::open(41, "t.kij", seq), 0);
  xal::LmpSeqFiles f{40, 1, ".kij"};
  xal::LmpDomCounts cnt;
  xal::lmkij(Ds, 3, D, 2, K, P.data(), nbf, f, cnt);
  xal::io::rewind(41);
  std::vector<double> rec(4);
  xal::lmrdrec(rec.data(), 4, 41);
  for (int b = 0; b < 2; ++b)
    for (int a = 0; a < 2; ++a) {
      double v = 0.0;
      for (int m : Ds)
        for (int l : Ds)
          v += P[std::size_t((m - 1) + 4 * (D[std::size_t(a)] - 1))] * K[std::size_t((m - 1) + 4 * (l - 1))] *
               P[std::size_t((l - 1) + 4 * (D[std::size_t(b)] - 1))];
      EXPECT_NEAR(rec[std::size_t(a + 2 * b)], v, 1e-14);
    }
  xal::io::close(41, true);
  EXPECT_EQ(f.words, 6.0);

  // lmshrink: positions of 2 and 4 in 1 2 3 4
  const std::vector<double> A = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(xal::lmshrink(A, 4, I16{1, 2, 3, 4}, I16{2, 4}), (std::vector<double>{6, 8, 14, 16}));
}

}  // namespace
