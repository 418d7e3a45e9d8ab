#include <gtest/gtest.h>
#include <xc.h>

#include <cmath>
#include <numbers>

// The reference library answers: Slater exchange of a uniform gas.
TEST(LibxcReference, SlaterExchangeClosedForm) {
  xc_func_type f;
  ASSERT_EQ(xc_func_init(&f, XC_LDA_X, XC_UNPOLARIZED), 0);
  const double rho = 0.7;
  double zk = 0;
  xc_lda_exc(&f, 1, &rho, &zk);
  xc_func_end(&f);
  const double cx = 0.75 * std::cbrt(3.0 / std::numbers::pi);
  EXPECT_NEAR(zk, -cx * std::cbrt(rho), 1e-14);
}
