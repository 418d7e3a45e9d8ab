// The reference matrices of the test support over a normalised basis: unit
// diagonals where the normalisation makes them unit, Cartesian d6 with its
// mixed-unit norms, a cross overlap that is the same basis's own overlap.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basis/basis.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

class RefBasis : public xaltest::FreshJob {};

// One shell of each type code in `types` on two centres, two primitives each.
void make_basis(const std::vector<int>& types, std::vector<int>& inx, std::vector<double>& bas,
                int& ncf) {
  inx.clear();
  bas.clear();
  ncf = 0;
  int nprim = 0;
  for (std::size_t s = 0; s < types.size(); ++s) {
    const int t = types[s], n = xal::kShellFuncs[std::size_t(t - 1)];
    const double c[3] = {0.0, 0.2 * double(s % 2), -0.1};
    for (int p = 0; p < 2; ++p) {
      std::vector<double> row(13, 0.0);
      row[0] = p == 0 ? 1.7 : 0.45;
      row[1] = p == 0 ? 0.6 : 0.5;
      row[2] = p == 0 ? 0.3 : 0.8;  // the p coefficient of an sp shell
      row[10] = c[0], row[11] = c[1], row[12] = c[2];
      bas.insert(bas.end(), row.begin(), row.end());
    }
    const int w[12] = {nprim, 1, n, 0, nprim + 2, 0, 0, 0, 0, ncf + n, ncf, t};
    inx.insert(inx.end(), w, w + 12);
    nprim += 2;
    ncf += n;
  }
  xal::basnorm(int(types.size()), inx.data(), bas.data());
}

TEST_F(RefBasis, DiagonalsOfANormalisedBasis) {
  std::vector<int> inx;
  std::vector<double> bas;
  int ncf = 0;
  const std::vector<int> types = {1, 2, 3, 4, 5, 6, 11, 12};
  make_basis(types, inx, bas, ncf);
  const auto s = xaltest::ref_basis_matrix({}, int(types.size()), inx.data(), bas.data());
  ASSERT_EQ(s.size(), std::size_t(ncf * ncf));
  int f = 0;
  for (int t : types) {
    const int n = xal::kShellFuncs[std::size_t(t - 1)];
    for (int k = 0; k < n; ++k, ++f) {
      double want = 1.0;
      if (t == 5) want = k < 3 ? 3.0 : 1.0;  // d6: xx yy zz 3, xy xz yz 1
      EXPECT_NEAR(s[std::size_t(f * ncf + f)], want, 1e-12) << "type " << t << " comp " << k;
    }
  }
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j < i; ++j)
      EXPECT_NEAR(s[std::size_t(i * ncf + j)], s[std::size_t(j * ncf + i)], 1e-14);
  const auto x = xaltest::ref_cross_overlap(int(types.size()), inx.data(), bas.data(),
                                            int(types.size()), inx.data(), bas.data());
  EXPECT_EQ(xaltest::max_abs_diff(s, x), 0.0);
}

TEST_F(RefBasis, SphericalITypeHasNoReference) {
  std::vector<int> inx;
  std::vector<double> bas;
  int ncf = 0;
  make_basis({1}, inx, bas, ncf);
  inx[11] = 13;
  EXPECT_NONFATAL_FAILURE(xaltest::ref_basis_matrix({}, 1, inx.data(), bas.data()),
                          "shell type 13");
}

}  // namespace
