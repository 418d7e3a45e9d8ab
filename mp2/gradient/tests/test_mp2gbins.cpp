// The gradient bins and the amplitude helpers, and the A-terms.
//  AmpHelpers.CombineTable    sqtransp, and the combination M := alpha M -
//      beta M^T (and its transposed form) for plain MP2, SCS and p1 = p2 = 1,
//      against the element-wise closed form
//  AmpHelpers.ShellLimits     shpairlim: first and last functions, one
//      function shell gives first = last
//  GradBinSort.SortAndReadBack   the bin sort of made-up .Tij records by
//      virtual pair, read back bin by bin, over layouts: f = npair (one
//      flush), npair a multiple of f, f = 1, nact = 1 (value 2 wins on the
//      diagonal); the number of records written
//  GradBinSort.ATermsClosedForm  Aik from the sort against the direct sum over
//      a, b, j, plain and spin-component scaled, with several records per bin
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "mp2/canonical/mp2pack.h"
#include "mp2/canonical/mp2pass.h"
#include "mp2/gradient/aterms.h"
#include "mp2/gradient/mp2gbins.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using Vec = std::vector<double>;

class AmpHelpers : public xaltest::FreshJob {};

TEST_F(AmpHelpers, CombineTable) {
  struct Case {
    const char* name;
    int iscs;
    double p1, p2;
    double alpha, beta;
  };
  const Case cases[] = {
      {"plain", 0, 0.0, 0.0, 2.0, 1.0},
      {"scs", 1, 1.2, 1.0 / 3.0, 1.2 + 1.0 / 3.0, 1.0 / 3.0},
      {"scs 1 1", 1, 1.0, 1.0, 2.0, 1.0},
  };
  const int n = 5;
  Vec m0(n * n);
  for (int k = 0; k < n * n; ++k) m0[std::size_t(k)] = std::sin(1.7 * k + 0.3);
  Vec t = m0;
  sqtransp(t.data(), n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_EQ(t[std::size_t(i + n * j)], m0[std::size_t(j + n * i)]);
  Vec scratch(n * n);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setival("iscs", c.iscs);
    if (c.iscs > 0) {
      setrval("p1", c.p1);
      setrval("p2", c.p2);
    }
    for (bool transposed : {false, true}) {
      Vec m = m0;
      ampcomb(m.data(), n, transposed, scratch);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const double mij = m0[std::size_t(i + n * j)], mji = m0[std::size_t(j + n * i)];
          const double want = transposed ? c.alpha * mji - c.beta * mij : c.alpha * mij - c.beta * mji;
          EXPECT_NEAR(m[std::size_t(i + n * j)], want, 1e-14) << i << " " << j << " " << transposed;
        }
    }
  }
}

TEST_F(AmpHelpers, ShellLimits) {
  // three shells: functions 1..1, 2..4, 5..10 (word 11 first - 1, word 10 last)
  std::vector<int> inx(36, 0);
  const int first[3] = {1, 2, 5}, last[3] = {1, 4, 10};
  for (int s = 0; s < 3; ++s) {
    inx[std::size_t(12 * s + 10)] = first[s] - 1;
    inx[std::size_t(12 * s + 9)] = last[s];
  }
  int i1, i2, k1, k2;
  shpairlim(inx.data(), 3, 1, i1, i2, k1, k2);
  EXPECT_EQ(i1, 5);
  EXPECT_EQ(i2, 10);
  EXPECT_EQ(k1, 1);
  EXPECT_EQ(k2, 1);
  shpairlim(inx.data(), 2, 2, i1, i2, k1, k2);
  EXPECT_EQ(i1, 2);
  EXPECT_EQ(i2, 4);
  EXPECT_EQ(k1, 2);
  EXPECT_EQ(k2, 4);
}

constexpr int kTij = 41, kBins = 43;
constexpr double kThr = 1e-8;

// Made-up amplitudes T_ij(a, b), i >= j (1-based), held as whole numbers in
// units of the threshold so the value code keeps them exactly; the
// diagonal pairs are symmetric when `symmetric` is set.
struct Amps {
  int nact, nvirt;
  std::vector<Vec> t;  // by pair p = i(i-1)/2 + j
  Amps(int na, int nv, bool symmetric) : nact(na), nvirt(nv) {
    for (int i = 1; i <= na; ++i)
      for (int j = 1; j <= i; ++j) {
        Vec m(std::size_t(nv) * nv);
        for (int a = 0; a < nv; ++a)
          for (int b = 0; b < nv; ++b) {
            const int lo = std::min(a, b), hi = std::max(a, b);
            const int aa = (symmetric && i == j) ? hi : a, bb = (symmetric && i == j) ? lo : b;
            m[std::size_t(a + nv * b)] =
                std::round(3e5 * std::sin(0.9 * i + 1.3 * j + 0.7 * aa + 0.41 * bb * bb + 0.2));
          }
        t.push_back(std::move(m));
      }
  }
  // T_ij(a, b) for any i, j (T_ji = T_ij^T), 1-based.
  double at(int i, int j, int a, int b) const {
    if (i < j) return at(j, i, b, a);
    return kThr * t[std::size_t(i * (i - 1) / 2 + j - 1)][std::size_t(a - 1 + nvirt * (b - 1))];
  }
  void write(int unit) const {
    const std::size_t nv2 = std::size_t(nvirt) * nvirt;
    io::OpenSpec spec{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, std::int64_t(5 * nv2)};
    ASSERT_EQ(io::open(unit, "w.Tij", spec), 0);
    Mp2Record rec(0, std::int64_t(nv2));
    std::vector<std::int8_t> c(nv2);
    std::vector<std::int32_t> v(nv2);
    for (std::size_t p = 0; p < t.size(); ++p) {
      mp2pack_array(t[p], 1.0, c, v);
      ASSERT_EQ(rec.write(unit, std::int64_t(p + 1), {}, c, v), 0);
    }
  }
};

void open_bins(int f) {
  io::OpenSpec spec{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, 10 * std::int64_t(f)};
  ASSERT_EQ(io::open(kBins, "w.bins", spec), 0);
}

class GradBinSort : public xaltest::FreshJob {};

TEST_F(GradBinSort, SortAndReadBack) {
  struct Case {
    const char* name;
    int nact, nvirt, f;
  };
  const Case cases[] = {
      {"f = npair", 4, 5, 10},
      {"npair a multiple of f", 4, 3, 5},
      {"last record short", 4, 3, 3},
      {"f = 1", 3, 4, 1},
      {"nact = 1", 1, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int npair = c.nact * (c.nact + 1) / 2, nvp = c.nvirt * (c.nvirt + 1) / 2;
    const int npass = (npair + c.f - 1) / c.f;
    const Amps amps(c.nact, c.nvirt, false);
    amps.write(kTij);
    open_bins(c.f);
    EXPECT_EQ(tijsort(c.nact, c.nvirt, kTij, kBins, c.f, npass), (long long)nvp * npass);
    Mp2Record rec(0, 2 * std::int64_t(c.f));
    std::vector<std::int8_t> codes(2 * std::size_t(c.f));
    std::vector<std::int32_t> ints(2 * std::size_t(c.f));
    Vec m(std::size_t(c.nact) * c.nact);
    int k = 0;
    for (int a = 1; a <= c.nvirt; ++a)
      for (int b = 1; b <= a; ++b) {
        binread(kBins, ++k, c.nact, c.f, npass, kThr, rec, codes, ints, m.data());
        for (int i = 1; i <= c.nact; ++i)
          for (int j = 1; j <= i; ++j) {
            const double v2 = amps.at(i, j, b, a);
            EXPECT_NEAR(m[std::size_t(j - 1 + c.nact * (i - 1))], v2, 1e-20);
            if (i > j) {
              EXPECT_NEAR(m[std::size_t(i - 1 + c.nact * (j - 1))], amps.at(i, j, a, b), 1e-20);
            }
          }
      }
    const std::string out = output();
    EXPECT_NE(out.find(" Number of bins written: " + std::to_string(nvp * npass) + " length " +
                       std::to_string(10 * c.f)),
              std::string::npos)
        << out;
    io::close(kTij, true);
    io::close(kBins, true);
  }
}

TEST_F(GradBinSort, ATermsClosedForm) {
  xaltest::alloc_pool(200000);
  const int nact = 4, nvirt = 6, f = 3;  // npair 10: four records per bin
  const int npair = nact * (nact + 1) / 2, npass = (npair + f - 1) / f;
  const Amps amps(nact, nvirt, true);
  struct Case {
    const char* name;
    int iscs;
    double p1, p2;
  };
  const Case cases[] = {{"plain", 0, 0, 0}, {"scs", 1, 1.2, 1.0 / 3.0}, {"user scaled", 1, 1.1, 0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setival("iscs", c.iscs);
    setrval("p1", c.p1);
    setrval("p2", c.p2);
    const double alpha = c.iscs > 0 ? c.p1 + c.p2 : 2.0, beta = c.iscs > 0 ? c.p2 : 1.0;
    amps.write(kTij);
    open_bins(f);
    matdef("Aik", 'q', nact, nact);
    matzero("Aik");
    ATerms(nact, nvirt, kTij, kBins, 0, f, npass, kThr);
    const std::span<const double> aik = matview("Aik");
    double scale = 0.0;
    for (int i = 1; i <= nact; ++i)
      for (int k = 1; k <= nact; ++k) {
        double want = 0.0;
        for (int j = 1; j <= nact; ++j)
          for (int a = 1; a <= nvirt; ++a)
            for (int b = 1; b <= nvirt; ++b)
              want += (alpha * amps.at(j, i, a, b) - beta * amps.at(i, j, a, b)) * amps.at(j, k, a, b);
        scale = std::max(scale, std::abs(want));
        EXPECT_NEAR(aik[std::size_t(i - 1 + nact * (k - 1))], want, 1e-12) << i << " " << k;
      }
    EXPECT_GT(scale, 1e-4);
    matrem("Aik");
    io::close(kTij, true);
    io::close(kBins, true);
  }
}

}  // namespace
