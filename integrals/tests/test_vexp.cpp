// The list exponential against std::exp, bit for bit, in each kernel form
// the run allows (Forms/VexpForms.*/<form>; one it does not allow skipped).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "integrals/engine/vexp.h"
#include "tests/support/kernel_forms.h"

namespace {

constexpr double kS = 1.1283791670955126;

double want(double t, double tmax) { return t > 0 && t < tmax ? kS * std::exp(-t) : 0.0; }

// Arguments over (0, 100) and around it: uniform, logarithmic down to
// 1e-300, exact multiples of ln2/64 and their neighbours, the ends of
// the range, zeros, negatives, NaN and infinity.
std::vector<double> arguments(int n) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> lin(-2.0, 104.0), lg(-300.0, 2.0);
  std::vector<double> t;
  for (int i = 0; i < n; ++i) {
    double x = i % 4 == 0 ? std::pow(10.0, lg(gen)) : lin(gen);
    if (i % 53 == 0) x = std::nextafter((i % 9216) * 0.6931471805599453 / 64, i % 2 ? 0.0 : 200.0);
    t.push_back(x);
  }
  const double specials[] = {0.0, -0.0, -1.0, 44.0, std::nextafter(44.0, 0.0), 100.0,
                             std::nextafter(100.0, 0.0), std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 1e300};
  for (double x : specials) t.push_back(x);
  return t;
}

class VexpForms : public xaltest::EachKernelForm<> {};
XAL_EACH_KERNEL_FORM(VexpForms);
class VexpWideForms : public xaltest::EachKernelForm<> {};
XAL_KERNEL_FORMS(VexpWideForms, xal::KernelForm::avx2, xal::KernelForm::avx512);

TEST_P(VexpForms, ListIsStdExpBitForBit) {
  const std::vector<double> t = arguments(400000);
  for (double tmax : {100.0, 44.0}) {
    for (int n : {1, 2, 3, 4, 5, 7, 8, 63, 64, 65, 257, int(t.size())}) {
      std::vector<double> e(size_t(n), -7.0);
      xal::negexp_list(n, t.data() + t.size() - size_t(n), tmax, kS, e.data());
      size_t bad = 0;
      for (int j = 0; j < n; ++j) {
        const double x = t[t.size() - size_t(n) + size_t(j)];
        if (std::bit_cast<std::uint64_t>(e[size_t(j)]) !=
                std::bit_cast<std::uint64_t>(want(x, tmax)) &&
            ++bad <= 3)
          ADD_FAILURE() << "t=" << x << " tmax=" << tmax << " n=" << n;
      }
      EXPECT_EQ(bad, 0u) << "tmax=" << tmax << " n=" << n;
    }
  }
}

// The four-wide (avx2) and eight-wide (avx512) forms leave few values to
// std::exp, each in range, and the others are std::exp's already.
TEST_P(VexpWideForms, ListOnlyNearTies) {
  const auto wide = form() == xal::KernelForm::avx2 ? xal::negexp_vec : xal::negexp_vec8;
  const std::vector<double> t = arguments(100000);
  const int n = int(t.size());
  std::vector<double> e(t.size());
  std::vector<int> slow(t.size());
  const int ns = wide(n, t.data(), 100.0, kS, e.data(), slow.data());
  std::vector<char> listed(t.size(), 0);
  for (int x = 0; x < ns; ++x) {
    const int j = slow[size_t(x)];
    ASSERT_TRUE(j >= 0 && j < n);
    EXPECT_FALSE(listed[size_t(j)]) << j;
    listed[size_t(j)] = 1;
    EXPECT_TRUE(t[size_t(j)] > 0 && t[size_t(j)] < 100) << t[size_t(j)];
  }
  // A band of 1/16 ulp around the ties: about 6 % of the values.
  EXPECT_LT(ns, n / 10);
  size_t bad = 0;
  for (int j = 0; j < n; ++j)
    if (!listed[size_t(j)] && e[size_t(j)] != want(t[size_t(j)], 100.0)) ++bad;
  EXPECT_EQ(bad, 0u);
}

}  // namespace
