// Point kernels against a 40-digit recomputation of their formulas
// (tools/make_xc_ref.py), at the points where libxc is no usable reference:
// PW91 correlation off zeta = 0 and its second derivatives, B88, OPTX and PBE
// correlation at large reduced gradients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "dft/tests/xcwrap.h"
#include "tests/support/xaltest.h"

namespace {

xcwrap::Fn kernel_of(const std::string& name) {
  for (const auto& k : xcwrap::kernels())
    if (name == k.name) return k.fn;
  return nullptr;
}

TEST(XcHighPrecision, FormulasRecomputed) {
  std::ifstream in(xaltest::source_path("dft/tests/data/xc_mpref.txt"));
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    double x[5], e, g[5], h[15];
    s >> name;
    for (double& v : x) s >> v;
    s >> e;
    for (double& v : g) s >> v;
    for (double& v : h) s >> v;
    ASSERT_FALSE(s.fail()) << line;
    const xcwrap::Fn fn = kernel_of(name);
    ASSERT_NE(fn, nullptr) << name;
    ++rows;
    const xcwrap::Full f = fn(x);
    // Where H nearly cancels eps_c (PBE at s^2 = 1e8) the kernels keep about six digits
    // (measured 2.2e-6); elsewhere they agree within 1e-13.
    const double tol = x[0] < 1e-5 && name == "xc2PBEc" ? 1e-5 : 1e-12;
    const double gs =
        *std::max_element(g, g + 5, [](double a, double b) { return std::abs(a) < std::abs(b); });
    EXPECT_NEAR(f.e, e, tol * std::abs(e)) << name;
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(f.g[i], g[i], tol * std::max(std::abs(g[i]), 1e-6 * std::abs(gs)))
          << name << " dE/dx" << i << " at " << x[0] << " " << x[1];
    for (int i = 0, k = 0; i < 5; ++i)
      for (int j = i; j < 5; ++j, ++k) {
        const double scale = std::max(std::abs(h[k]), std::sqrt(std::abs(f.h[i][i] * f.h[j][j])));
        EXPECT_NEAR(f.h[i][j], h[k], tol * scale)
            << name << " d2E/dx" << i << "dx" << j << " at " << x[0] << " " << x[1];
      }
  }
  EXPECT_GT(rows, 0);
}

}  // namespace
