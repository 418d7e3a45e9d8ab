// The weak-pair domains.
//  LmWeakDom.Solve    lmlsqsolve against a system with a known solution
//  LmWeakDom.Search   lmdomfit on atoms of one orthonormal function each:
//      an orbital on one atom (one-atom domain); two atoms of equal
//      residual (the lower wins) completed by the second; a "diatomic"
//      orbital leaves slots 3 and 4 empty (0 printed); five equal atoms:
//      four kept at residual 0.2, slots 3 and 4 by weight, ties to the
//      later atom; an atom without functions never chosen first
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mp2/local/lmweakdom.h"
#include "tests/support/xaltest.h"

namespace {

class LmWeakDom : public xaltest::FreshJob {};

TEST_F(LmWeakDom, Solve) {
  // A = M^T M + 4, x = (1, -2, 3, 0.5)
  const int n = 4, lda = 5;
  std::vector<double> A(std::size_t(lda * n), 99.0), b(4, 0.0), x(4);
  const double want[4] = {1, -2, 3, 0.5};
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) A[std::size_t(r + lda * c)] = 1.0 / (1 + r + c) + (r == c ? 4.0 : 0.0);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) b[std::size_t(r)] += A[std::size_t(r + lda * c)] * want[c];
  xal::lmlsqsolve(A.data(), lda, n, b.data(), x.data());
  for (int r = 0; r < n; ++r) EXPECT_NEAR(x[std::size_t(r)], want[r], 1e-13);
}

struct Search {
  std::vector<std::array<int, 4>> slots;
  std::vector<std::int16_t> lists, sizes;
};

// na atoms; atom a holds one function unless it is in `empty`; S = 1.
Search search(int na, const std::vector<int>& empty, const std::vector<std::vector<double>>& orbitals, int prin = 2) {
  std::vector<int> inx;
  int f = 0;
  for (int a = 1; a <= na; ++a) {
    const bool none = std::find(empty.begin(), empty.end(), a) != empty.end();
    std::vector<int> row(12, 0);
    row[1] = a;
    row[2] = 1;
    row[10] = f;
    row[9] = none ? f : f + 1;
    if (!none) ++f;
    inx.insert(inx.end(), row.begin(), row.end());
  }
  const int ncf = f, ncorr = int(orbitals.size());
  std::vector<double> S(std::size_t(ncf * ncf), 0.0), C;
  for (int k = 0; k < ncf; ++k) S[std::size_t(k + ncf * k)] = 1.0;
  for (const auto& o : orbitals) C.insert(C.end(), o.begin(), o.end());
  Search s;
  s.lists.assign(std::size_t(ncf * ncorr), 0);
  s.sizes.assign(std::size_t(ncorr), 0);
  xal::lmdomfit(S.data(), C.data(), inx.data(), na, ncf, na, ncorr, s.lists, s.sizes, s.slots, prin);
  return s;
}

TEST_F(LmWeakDom, Search) {
  const double h = std::sqrt(0.5), q = std::sqrt(0.2);
  Search s = search(3, {}, {{0.999, 0.0447, 0.0}, {h, h, 0.0}});
  EXPECT_EQ(s.slots[0], (std::array<int, 4>{1, 0, 0, 0}));
  EXPECT_EQ(s.sizes[0], 1);
  EXPECT_EQ(s.slots[1], (std::array<int, 4>{1, 2, 0, 0}));
  EXPECT_EQ(s.sizes[1], 2);
  EXPECT_EQ(s.lists[3], 1);
  EXPECT_EQ(s.lists[4], 2);
  EXPECT_NE(output().find(" Correlated MO no: 2 Atoms contributing: 1 2 0 0 dimension 2\n"), std::string::npos)
      << output();
  EXPECT_NE(output().find(" Max domain size: 2\n"), std::string::npos);

  // five equal atoms: residuals 0.8, 0.6, then by weight (0.2 each, the
  // later wins): atom 5, then atom 4; 0.2 left is accepted
  s = search(5, {}, {{q, q, q, q, q}});
  EXPECT_EQ(s.slots[0], (std::array<int, 4>{1, 2, 5, 4}));
  EXPECT_EQ(s.sizes[0], 4);
  EXPECT_EQ((std::vector<std::int16_t>(s.lists.begin(), s.lists.begin() + 4)), (std::vector<std::int16_t>{1, 2, 4, 5}));

  // atom 1 without functions, an orbital spread over atoms 2-4: atom 2
  // first (lower of equal residuals), never atom 1
  const double t = std::sqrt(1.0 / 3.0);
  s = search(4, {1}, {{t, t, t}});
  EXPECT_EQ(s.slots[0][0], 2);
  EXPECT_EQ(s.slots[0][1], 3);
  EXPECT_EQ(s.slots[0][2], 4);
  EXPECT_EQ(s.slots[0][3], 0);
  EXPECT_EQ(s.sizes[0], 3);

  // print level 1: nothing
  const std::size_t mark = output().size();
  search(2, {}, {{h, h}}, 1);
  EXPECT_EQ(output().size(), mark);
  // level 3 adds the functions
  search(2, {}, {{h, h}}, 3);
  EXPECT_NE(output().find(" Correlated MO no: 1 Atoms contributing: 1 2 0 0 dimension 2\n 1 2\n", mark),
            std::string::npos)
      << output().substr(mark);
}

}  // namespace
