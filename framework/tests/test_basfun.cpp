// Basis-function and density helpers.
//  Basfun.*      nfunat counts (spherical g, h, i), mocolmap, symfmap,
//                ifirstgt.
//  Densities.*   densities against DGEMM, their pool words, a pool too small.
#include <gtest/gtest.h>

#include <cblas.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "framework/basfun.h"
#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace {

TEST(Basfun, NfunatCountsFunctionsPerAtom) {
  // type, unused, atom, contractions - 1
  const std::vector<int> shells = {1, 0, 1, 0,  3, 0, 1, 1,  11, 0, 2, 0,
                                   12, 0, 2, 0, 13, 0, 3, 2, 10, 0, 3, 0};
  std::vector<int> counts(3, 77);
  xal::nfunat(3, 6, shells.data(), counts.data());
  EXPECT_EQ(counts, (std::vector<int>{1 + 2 * 4, 9 + 11, 3 * 13 + 28}));
}

// 2 C^T C (or C^T C) by DGEMM, packed.
std::vector<double> ref_density(const std::vector<double>& c, int nocc, int n, double f) {
  std::vector<double> full(n * n, 0.0), p;
  if (nocc > 0)
    cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n, n, nocc, f, c.data(), nocc, c.data(),
                nocc, 0.0, full.data(), n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) p.push_back(full[i + j * n]);
  return p;
}

class Densities : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(1000);
  }
  static int requests() { return xaltest::pool_requests(); }
};

TEST_F(Densities, AgainstDgemm) {
  const int nreq0 = requests();
  struct Case {
    int n, nocc;
  };
  for (Case c : {Case{1, 1}, Case{7, 0}, Case{9, 4}, Case{20, 20}}) {
    std::mt19937 gen(c.n);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> C(std::max(1, c.nocc * c.n));
    for (auto& x : C) x = u(gen);
    std::vector<double> d(c.n * (c.n + 1) / 2, std::numeric_limits<double>::quiet_NaN());
    xal::densrhf(c.n, c.nocc, C.data(), d.data());
    const auto want = ref_density(C, c.nocc, c.n, 2.0);
    for (std::size_t k = 0; k < d.size(); ++k) EXPECT_NEAR(d[k], want[k], 1e-13) << c.n;
  }
  // Open shell: alpha 3, beta 1 rows.
  const int n = 4;
  std::vector<double> ca(12), cb(4);
  for (int k = 0; k < 12; ++k) ca[k] = 0.1 * k - 0.3;
  for (int k = 0; k < 4; ++k) cb[k] = 1.0 - 0.4 * k;
  std::vector<double> da(10), db(10);
  xal::densuhf(n, 3, 1, ca.data(), cb.data(), da.data(), db.data());
  const auto wa = ref_density(ca, 3, n, 1.0), wb = ref_density(cb, 1, n, 1.0);
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(da[k], wa[k], 1e-15);
    EXPECT_NEAR(db[k], wb[k], 1e-15);
  }
  EXPECT_EQ(requests(), nreq0) << "the scratch words are released";
}

TEST_F(Densities, ScratchBeyondThePoolStops) {
  // 32 x 32 words do not fit the pool of 1000.
  std::vector<double> C(32, 0.5), d(32 * 33 / 2);
  const auto t = xaltest::expect_termination([&] { xal::densrhf(32, 1, C.data(), d.data()); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find(" memory overflow request no., amount needed"), std::string::npos);
}

TEST(Basfun, MocolmapAndSymfmap) {
  // source 3 x 2, map (2, 3, 1): target(k, map(i)) = source(i, k).
  const std::vector<double> src = {1, 2, 3, 4, 5, 6};
  const std::vector<int> map = {2, 3, 1};
  std::vector<double> tgt(6);
  xal::mocolmap(3, 2, map.data(), src.data(), tgt.data());
  EXPECT_EQ(tgt, (std::vector<double>{3, 6, 1, 4, 2, 5}));

  // Two functions swapped by the renumbering; one image entry per function.
  const std::vector<int> perm = {2, 1};
  std::vector<int> images(14, 0), target(14, 0);
  images[0] = -2;  // op 1 maps function 1 onto -2
  images[7] = 1;   // and function 2 onto 1
  xal::symfmap(2, 1, perm.data(), images.data(), target.data());
  EXPECT_EQ(target[7], -1);  // new function 2 (old 1) maps onto -(new 1)
  EXPECT_EQ(target[0], 2);   // new function 1 (old 2) maps onto new 2
}

TEST(Basfun, Ifirstgt) {
  const std::vector<double> list = {1, 2, 2, 5};
  EXPECT_EQ(xal::ifirstgt(4, list.data(), 0.5), 0);
  EXPECT_EQ(xal::ifirstgt(4, list.data(), 2.0), 3);
  EXPECT_EQ(xal::ifirstgt(4, list.data(), 9.0), 4);
  EXPECT_EQ(xal::ifirstgt(4, list.data(), std::nan("")), 4);
  EXPECT_EQ(xal::ifirstgt(0, list.data(), 9.0), 0);
}

}  // namespace
