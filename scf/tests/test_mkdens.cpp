// Density and level-shift removal:
// - mkdens: D = 2 C_occ C_occ^T (closed) or C_occ C_occ^T, zero for nocc 0
//   without a temporary;
// - diagadd on a diagonal and a packed matrix.
#include <gtest/gtest.h>

#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "jobfiles/matstore.h"
#include "scf/mkdens.h"
#include "tests/support/xaltest.h"

namespace {

// Both tests work on named matrices, so the pool is set up after the base class has made the fresh
// job.
class Dens : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(10000);
  }
};

TEST_F(Dens, DensityFromOccupiedColumns) {
  const int n = 3;
  const std::vector<double> C = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  xal::matdef("coef", 'q', n, n);
  xal::matfrom("coef", C.data(), n * n);
  xal::matdef("dens", 's', n, n);
  // With two occupied columns, (1,2,3) and (4,5,6), the first element is 2(1 + 16) = 34 closed and
  // 17 open. The column (7,8,9) must not enter.
  for (bool closed : {true, false}) {
    xal::mkdens("coef", "dens", 2, closed);
    const double* d = xal::matview("dens").data();
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) {
        const double ref = (closed ? 2.0 : 1.0) * (C[i - 1] * C[j - 1] + C[i + 2] * C[j + 2]);
        EXPECT_DOUBLE_EQ(d[i * (i - 1) / 2 + j - 1], ref) << i << "," << j;
      }
    // Index 0 means the name is not known: mkdens must not leave "occu" behind.
    int idx = 0;
    xal::matindx("occu", idx);
    EXPECT_EQ(idx, 0);
  }
  // dens still holds the open-shell values, so the zeros below show that it was really cleared.
  int before = 0, after = 0, nm = 0;
  xal::PoolWord a, b, c, e;
  xal::memstat(before, nm, a, b, c, e);
  xal::mkdens("coef", "dens", 0, true);
  xal::memstat(after, nm, a, b, c, e);
  EXPECT_EQ(before, after);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(xal::matview("dens").data()[k], 0.0);
}

TEST_F(Dens, DiagaddAnyShape) {
  xal::matdef("diag", 'd', 3, 3);
  xal::matfrom("diag", std::vector<double>{1, 2, 3}.data(), 3);
  // Only the first two diagonal elements are shifted; the third stays 3.
  xal::diagadd("diag", 2, 0.5);
  EXPECT_EQ(std::vector<double>(xal::matview("diag").data(), xal::matview("diag").data() + 3),
            (std::vector<double>{1.5, 2.5, 3}));
  xal::matdef("f", 's', 2, 2);
  xal::matfrom("f", std::vector<double>{1, 2, 3}.data(), 3);
  xal::diagadd("f", 2, -1.0);
  // Packed order is (1,1), (1,2), (2,2): the shift of -1 turns 1, 2, 3 into 0, 2, 2 and passes
  // over the off-diagonal element.
  const double* f = xal::matview("f").data();
  EXPECT_EQ(f[0], 0.0);
  EXPECT_EQ(f[1], 2.0);
  EXPECT_EQ(f[2], 2.0);
}

}  // namespace
