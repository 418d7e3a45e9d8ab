// DIIS subspace:
// - extrapolation equals the combination of an independent solve of the
//   bordered equations (closed and open shell), lambda as error estimate;
// - first call stores only; a full subspace keeps 23 vectors (the last 23);
// - identical vectors drop the oldest until one is left;
// - mode -1 (drop all, or nothing for counts <= 0);
// - files: full scratch prefix, records of 3 ntri 8-byte reals whatever
//   "double" says, deleted at initialisation and at the close;
// - another dimension stops; print level 3 prints the solve.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "scf/diis.h"
#include "scf/tests/scf_stop.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

struct Iter {
  Vec ea, eb, fa, fb, da, db;
};

// Coefficients c (sum 1) and lambda with B c = lambda 1, B_ij = e_i . e_j
// over both spins, by Gaussian elimination with partial pivoting.
std::vector<long double> bordered(const std::vector<Iter>& its, bool closed, long double& lambda) {
  const int n = int(its.size()), m = n + 1;
  std::vector<long double> A(std::size_t(m) * m, 0.0L), b(std::size_t(m), 0.0L);
  auto at = [&](int i, int j) -> long double& { return A[std::size_t(i) * m + j]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      long double s = 0;
      for (std::size_t k = 0; k < its[i].ea.size(); ++k) {
        s += (long double)its[i].ea[k] * its[j].ea[k];
        if (!closed) s += (long double)its[i].eb[k] * its[j].eb[k];
      }
      at(i, j) = s;
    }
  for (int i = 0; i < n; ++i) at(i, n) = at(n, i) = -1.0L;
  b[n] = -1.0L;
  for (int c = 0; c < m; ++c) {
    int p = c;
    for (int r = c + 1; r < m; ++r)
      if (std::fabs(at(r, c)) > std::fabs(at(p, c))) p = r;
    for (int k = 0; k < m; ++k) std::swap(at(c, k), at(p, k));
    std::swap(b[c], b[p]);
    for (int r = c + 1; r < m; ++r) {
      const long double f = at(r, c) / at(c, c);
      for (int k = c; k < m; ++k) at(r, k) -= f * at(c, k);
      b[r] -= f * b[c];
    }
  }
  std::vector<long double> x(static_cast<std::size_t>(m));
  for (int r = m - 1; r >= 0; --r) {
    long double s = b[r];
    for (int k = r + 1; k < m; ++k) s -= at(r, k) * x[k];
    x[r] = s / at(r, r);
  }
  // B c - lambda 1 = 0 with the border -1: lambda is x[n].
  lambda = x[n];
  x.pop_back();
  return x;
}

class Diis : public xaltest::FreshJob {
 protected:
  static constexpr int kNtri = 36;
  std::mt19937 g{17};
  Vec work = Vec(3 * kNtri);
  double errest = -1.0;
  int count = -1;

  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval("scrf", (dir / "job").string());
  }

  // Error vectors dominated by one direction each: a well-conditioned
  // subspace with moderate coefficients.
  Iter make(int k) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Iter it;
    for (Vec* v : {&it.ea, &it.eb, &it.fa, &it.fb, &it.da, &it.db}) {
      v->resize(kNtri);
      for (double& x : *v) x = u(g);
    }
    for (int i = 0; i < kNtri; ++i) {
      it.ea[i] *= 0.01;
      it.eb[i] *= 0.01;
    }
    it.ea[k % kNtri] += 1.0 / (k + 1);
    it.eb[(k + 5) % kNtri] += 0.5 / (k + 1);
    return it;
  }
  // Mode 0 on copies of the iteration (the arrays come back extrapolated).
  Iter add(const Iter& in, bool closed, bool extrapolate = true, int print = 0) {
    Iter x = in;
    xal::diis(0, x.ea.data(), x.eb.data(), x.fa.data(), x.fb.data(), x.da.data(), x.db.data(),
              work.data(), kNtri, extrapolate, closed, print, errest, count);
    return x;
  }
  void mode(int m, bool closed, int ntri = kNtri) {
    xal::diis(m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, work.data(), ntri, true,
              closed, 0, errest, count);
  }
  void expect_combination(const Iter& got, const std::vector<Iter>& its, bool closed) {
    long double lambda = 0;
    const auto c = bordered(its, closed, lambda);
    EXPECT_NEAR(errest, double(lambda), 1e-12 * std::max(1.0L, std::fabs(lambda)));
    for (int k = 0; k < kNtri; ++k) {
      long double fa = 0, da = 0, ea = 0, fb = 0;
      for (std::size_t i = 0; i < its.size(); ++i) {
        fa += c[i] * its[i].fa[k];
        da += c[i] * its[i].da[k];
        ea += c[i] * its[i].ea[k];
        fb += c[i] * its[i].fb[k];
      }
      EXPECT_NEAR(got.fa[k], double(fa), 1e-11);
      EXPECT_NEAR(got.da[k], double(da), 1e-11);
      EXPECT_NEAR(got.ea[k], double(ea), 1e-11);
      if (!closed) {
        EXPECT_NEAR(got.fb[k], double(fb), 1e-11);
      }
    }
  }
};

TEST_F(Diis, ExtrapolatesLikeAnIndependentSolve) {
  for (bool closed : {true, false}) {
    mode(1, closed);
    EXPECT_EQ(count, 0);
    errest = -1.0;
    std::vector<Iter> its;
    for (int k = 0; k < 5; ++k) {
      its.push_back(make(k));
      const Iter got = add(its.back(), closed);
      EXPECT_EQ(count, k + 1);
      if (k == 0) {
        EXPECT_EQ(got.fa, its[0].fa);  // one vector: nothing changes
        EXPECT_EQ(errest, -1.0);       // and no solve
      } else {
        expect_combination(got, its, closed);
      }
    }
    mode(3, closed);
    EXPECT_EQ(count, 5);
  }
}

TEST_F(Diis, FullSubspaceKeepsTheLast23) {
  mode(1, true);
  std::vector<Iter> its;
  Iter got;
  for (int k = 0; k < 30; ++k) {
    its.push_back(make(k));
    got = add(its.back(), true, k == 29);
    EXPECT_EQ(count, std::min(k + 1, xal::kDiisMaxVectors));
  }
  expect_combination(got, std::vector<Iter>(its.end() - 23, its.end()), true);
}

TEST_F(Diis, IdenticalVectorsDropTheOldest) {
  mode(1, true);
  const Iter a = make(0);
  add(a, true);
  Iter b = make(1);
  b.ea = a.ea;  // same error vector: singular subspace
  const Iter got = add(b, true);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(got.fa, b.fa);
  // The survivor is the newer vector: a third one extrapolates with it.
  const Iter c = make(2);
  const Iter got3 = add(c, true);
  EXPECT_EQ(count, 2);
  expect_combination(got3, {b, c}, true);
}

TEST_F(Diis, DropMode) {
  mode(1, true);
  for (int k = 0; k < 4; ++k) add(make(k), true, false);
  for (int n : {0, -3}) {
    count = n;
    mode(-1, true);
    EXPECT_EQ(count, n);  // not rewritten
  }
  count = 100;
  mode(-1, true);
  const Iter x = make(9);
  const Iter got = add(x, true);
  EXPECT_EQ(count, 1);  // emptied: the next vector is alone
  EXPECT_EQ(got.fa, x.fa);
}

TEST_F(Diis, ScratchFilesAndRecordLength) {
  // A prefix longer than 80 characters is used whole.
  const std::string prefix = (dir / std::string(90, 'p')).string() + "/job";
  std::filesystem::create_directories(dir / std::string(90, 'p'));
  xal::setchval("scrf", prefix);
  xal::setival("double", 1);  // record-length units of another CPU card
  mode(1, false);
  EXPECT_TRUE(std::filesystem::exists(prefix + ".dii"));
  EXPECT_TRUE(std::filesystem::exists(prefix + ".uii"));
  add(make(0), false);
  add(make(1), false);
  const auto len = std::uintmax_t(2) * 3 * kNtri * sizeof(double);
  EXPECT_EQ(std::filesystem::file_size(prefix + ".dii"), len);
  EXPECT_EQ(std::filesystem::file_size(prefix + ".uii"), len);
  // A closed-shell initialisation deletes the beta file too.
  mode(1, true);
  EXPECT_FALSE(std::filesystem::exists(prefix + ".uii"));
  EXPECT_TRUE(std::filesystem::exists(prefix + ".dii"));
  mode(3, true);
  EXPECT_FALSE(std::filesystem::exists(prefix + ".dii"));
}

TEST_F(Diis, StopsAndPrints) {
  mode(1, true, kNtri - 1);
  std::string rep = scftest::stop_report(dir, [&] { add(make(0), true); });
  EXPECT_NE(rep.find("** Error no. 1 in diis **"), std::string::npos) << rep;
  EXPECT_NE(rep.find("diis is called with a different dimension parameters:36 35"),
            std::string::npos)
      << rep;

  mode(1, true);
  add(make(0), true, true, 3);
  add(make(1), true, true, 3);
  const std::string out = output();
  const auto p = out.find("det=");
  ASSERT_NE(p, std::string::npos) << out;
  EXPECT_NE(out.find(" coefs=", p), std::string::npos);
}

}  // namespace
