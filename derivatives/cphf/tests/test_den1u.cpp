// den1u: the shell-pair screening estimate of first-order densities.
//  Den1u.AgainstDirectMaxima  random orbitals (|C| <= 1, gap 0.5) in four
//      shells of 1, 3, 1 and 2 functions: S equals the shell-pair maxima of
//      max_i |C(f,i)| max_a |C(l,a)| / gap formed by hand, rows the
//      occupied side (not symmetric), nothing above 2
//  Den1u.EdgeCases  no virtual and no occupied orbital give zeros without
//      an orbital energy; a zero and a tiny gap give the estimate over 1e-8;
//      the pool is given back
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "derivatives/cphf/den1u.h"
#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace {

constexpr int kNcs = 4, kNcf = 7;
const int kFirst[kNcs] = {1, 2, 5, 6}, kLast[kNcs] = {1, 4, 5, 7};

class Den1u : public xaltest::FreshJob {
 protected:
  std::vector<int> inx = std::vector<int>(12 * kNcs, 0);
  std::vector<double> C = std::vector<double>(kNcf * kNcf);
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(4000);
    for (int s = 0; s < kNcs; ++s) {
      inx[12 * s + 10] = kFirst[s] - 1;
      inx[12 * s + 9] = kLast[s];
    }
    std::mt19937 g(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& c : C) c = u(g);
  }
  std::vector<double> run(int nocc, const double* e) {
    std::vector<double> S(kNcs * kNcs, -1.0);
    const int req = xaltest::pool_requests();
    xal::den1u(inx.data(), kNcs, kNcf, nocc, C.data(), e, S.data());
    EXPECT_EQ(xaltest::pool_requests(), req);
    return S;
  }
  // The estimate formed directly from its definition.
  std::vector<double> direct(int nocc, double gap) const {
    std::vector<double> S(kNcs * kNcs, 0.0);
    auto top = [&](int f, int from, int to) {
      double m = 0.0;
      for (int i = from; i < to; ++i) m = std::max(m, std::abs(C[f + i * kNcf]));
      return m;
    };
    for (int I = 0; I < kNcs; ++I)
      for (int J = 0; J < kNcs; ++J)
        for (int f = kFirst[I] - 1; f < kLast[I]; ++f)
          for (int l = kFirst[J] - 1; l < kLast[J]; ++l)
            S[I + J * kNcs] = std::max(S[I + J * kNcs], top(f, 0, nocc) * top(l, nocc, kNcf) / gap);
    return S;
  }
};

TEST_F(Den1u, AgainstDirectMaxima) {
  const std::vector<double> e = {-2.0, -1.0, -0.75, -0.25, 0.3, 0.8, 1.5};
  for (int nocc : {1, 3, 6}) {
    SCOPED_TRACE(nocc);
    const double gap = e[nocc] - e[nocc - 1];
    const std::vector<double> S = run(nocc, e.data()), ref = direct(nocc, gap);
    for (int k = 0; k < kNcs * kNcs; ++k) EXPECT_NEAR(S[k], ref[k], 1e-15 * ref[k]) << k;
  }
  const std::vector<double> e5 = {-2.0, -1.0, -0.5, 0.0, 0.3, 0.8, 1.5};
  const std::vector<double> S = run(3, e5.data());
  EXPECT_LE(*std::max_element(S.begin(), S.end()), 2.0);
  bool asym = false;
  for (int I = 0; I < kNcs; ++I)
    for (int J = 0; J < I; ++J) asym |= S[I + J * kNcs] != S[J + I * kNcs];
  EXPECT_TRUE(asym);
}

TEST_F(Den1u, EdgeCases) {
  for (int nocc : {0, kNcf}) {
    SCOPED_TRACE(nocc);
    const std::vector<double> S = run(nocc, nullptr);
    EXPECT_EQ(S, std::vector<double>(kNcs * kNcs, 0.0));
  }
  const std::vector<double> flat(kNcf, -0.5);  // a zero gap
  std::vector<double> tiny(flat);
  tiny[3] += 1e-12;
  const std::vector<double>* gaps[] = {&flat, &tiny};
  for (const std::vector<double>* e : gaps) {
    const std::vector<double> S = run(3, e->data()), ref = direct(3, 1e-8);
    for (int k = 0; k < kNcs * kNcs; ++k) {
      EXPECT_TRUE(std::isfinite(S[k]));
      EXPECT_NEAR(S[k], ref[k], 1e-15 * ref[k]) << k;
    }
  }
}

}  // namespace
