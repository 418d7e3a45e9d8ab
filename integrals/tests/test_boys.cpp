// Boys function against committed high-precision values
// (tools/make_boys_ref.py) and its edge cases; the list forms in each
// kernel form the run allows (Forms/BoysForms.*/<form>).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "integrals/engine/boys.h"
#include "integrals/engine/rys.h"
#include "tests/support/kernel_forms.h"
#include "tests/support/xaltest.h"

namespace {

struct BoysRef {
  double t;
  std::vector<double> g;  // G_0..G_26
};

const std::vector<BoysRef>& ref() {
  static const std::vector<BoysRef> r = [] {
    std::vector<BoysRef> out;
    std::ifstream in(xaltest::source_path("integrals/tests/data/boys_ref.txt"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ls(line);
      BoysRef b;
      ls >> b.t;
      double v;
      while (ls >> v) b.g.push_back(v);
      out.push_back(b);
    }
    return out;
  }();
  return r;
}

double rel(double got, double want) { return std::abs(got - want) / std::abs(want); }

class Boys : public ::testing::Test {
 protected:
  void SetUp() override {
    xal::boys_reset();
    xal::boystab();
  }
};

TEST_F(Boys, ReferenceFileIsComplete) {
  ASSERT_GT(ref().size(), 300u);
  for (const auto& b : ref()) ASSERT_EQ(b.g.size(), 27u) << b.t;
}

// Every top order m = 0..26 at every reference argument, all orders 0..m.
TEST_F(Boys, FastEvaluatorMatchesReference) {
  double worst_tab = 0, worst_other = 0;
  for (const auto& b : ref()) {
    for (int m = 0; m <= 26; ++m) {
      double g[27];
      xal::boysint(b.t, m, g);
      const bool table = b.t > 0 && b.t < 44 && m <= 20;
      for (int i = 0; i <= m; ++i) {
        const double e = rel(g[i], b.g[i]);
        EXPECT_LE(e, table ? 2e-12 : 1e-12) << "T=" << b.t << " m=" << m << " i=" << i;
        (table ? worst_tab : worst_other) = std::max(table ? worst_tab : worst_other, e);
      }
    }
  }
  std::printf("boysint: table path %.2e, elsewhere %.2e\n", worst_tab, worst_other);
}

// The list form over every reference argument at once (with 0 and a
// negative argument), each value scaled by its own factor, orders a
// stride apart (and unscaled): the reference within the single evaluator's
// limits, the single evaluator's values exactly, and nothing written
// outside the orders asked for.
class BoysForms : public xaltest::EachKernelForm<Boys> {};
XAL_EACH_KERNEL_FORM(BoysForms);

TEST_P(BoysForms, ListFormMatchesReference) {
  std::vector<double> t = {0.0, -1.0}, scale = {0.5, 2.0};
  std::vector<std::vector<double>> want = {{}, {}};
  for (int k = 0; k <= 26; ++k) {
    want[0].push_back(1.1283791670955126 / (2 * k + 1));
    want[1].push_back(want[0].back());
  }
  for (const auto& b : ref()) {
    t.push_back(b.t);
    scale.push_back(0.75 + 0.01 * double(t.size()));
    want.push_back(b.g);
  }
  // Long enough that the list is taken in several pieces, table and other
  // paths mixed within each.
  for (size_t k = 0, n0 = t.size(); t.size() < 150; ++k) {
    t.push_back(t[k % n0]);
    scale.push_back(1.5 - 0.003 * double(t.size()));
    want.push_back(want[k % n0]);
  }
  const int n = int(t.size()), stride = n + 3;
  for (int m : {0, 1, 3, 4, 5, 8, 20, 21, 26}) {
    std::vector<double> out(size_t(stride) * 28, -7.0), unscaled(out);
    xal::boysscaled(n, t.data(), m, scale.data(), out.data(), stride);
    xal::boysscaled(n, t.data(), m, nullptr, unscaled.data(), stride);
    for (int i = 0; i < n; ++i) {
      const bool table = t[size_t(i)] > 0 && t[size_t(i)] < 44 && m <= 20;
      double g[27];
      xal::boysint(t[size_t(i)], m, g);
      for (int k = 0; k <= m; ++k) {
        const double got = out[size_t(i + k * stride)] / scale[size_t(i)];
        EXPECT_LE(rel(got, want[size_t(i)][size_t(k)]), table ? 2e-12 : 1e-12)
            << "T=" << t[size_t(i)] << " m=" << m << " k=" << k;
        // The engine's results must not depend on which form ran.
        EXPECT_EQ(out[size_t(i + k * stride)], scale[size_t(i)] * g[k])
            << "T=" << t[size_t(i)] << " m=" << m << " k=" << k;
        EXPECT_EQ(unscaled[size_t(i + k * stride)], g[k])
            << "T=" << t[size_t(i)] << " m=" << m << " k=" << k;
      }
    }
    for (size_t x = 0; x < out.size(); ++x) {
      const bool written = int(x) % stride < n && int(x) / stride <= m;
      EXPECT_EQ(out[x] == -7.0, !written) << "m=" << m << " word " << x;
    }
  }
}

// The list form equals the single evaluator bit for bit at arguments
// spread over every path and both grids (with zeros and exact grid points
// among them), in pieces of mixed paths and lists of 1..9.
TEST_P(BoysForms, ListFormIsTheSingleEvaluatorEverywhere) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> lin(0.0, 130.0), lg(-18.0, 1.0);
  std::vector<double> t, scale;
  for (int i = 0; i < 30000; ++i) {
    t.push_back(i % 3 == 0 ? std::pow(10.0, lg(gen)) : lin(gen));
    if (i % 97 == 0) t.back() = 0.0;
    if (i % 89 == 0) t.back() = i % 2 ? 0.01 * (i % 500) : 5 + 0.02 * (i % 1950);
    scale.push_back(0.5 + lin(gen) / 100);
  }
  for (int m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 20}) {
    for (int n : {1, 2, 3, 4, 5, 6, 7, 9, 30000}) {
      std::vector<double> out(size_t(n) * size_t(m + 1));
      xal::boysscaled(n, t.data(), m, scale.data(), out.data(), n);
      size_t bad = 0;
      for (int i = 0; i < n; ++i) {
        double g[21];
        xal::boysint(t[size_t(i)], m, g);
        for (int k = 0; k <= m; ++k)
          if (out[size_t(i + k * n)] != scale[size_t(i)] * g[k] && ++bad <= 3)
            ADD_FAILURE() << "T=" << t[size_t(i)] << " m=" << m << " k=" << k << " n=" << n;
      }
      EXPECT_EQ(bad, 0u) << "m=" << m << " n=" << n;
      if (m != 1) continue;
      // The order-0 form: the same G_0 without its scale.
      std::vector<double> g0(static_cast<size_t>(n)), ref0(static_cast<size_t>(n));
      xal::boys0of1(n, t.data(), g0.data());
      xal::boysscaled(n, t.data(), 1, nullptr, out.data(), n);
      for (int i = 0; i < n; ++i) ref0[size_t(i)] = out[size_t(i)];
      EXPECT_EQ(g0, ref0) << "n=" << n;
    }
  }
}

TEST_F(Boys, ReferenceEvaluatorMatchesReference) {
  double worst = 0;
  for (const auto& b : ref()) {
    for (int m : {0, 1, 4, 8, 12, 16, 20, 24, 26}) {
      double g[27];
      xal::boysexact(b.t, m, g);
      for (int i = 0; i <= m; ++i) {
        const double e = rel(g[i], b.g[i]);
        EXPECT_LE(e, 1e-12) << "T=" << b.t << " m=" << m << " i=" << i;
        worst = std::max(worst, e);
      }
    }
  }
  std::printf("boysexact: %.2e\n", worst);
}

TEST_F(Boys, ZeroArgumentAtEveryOrder) {
  const double s = 1.1283791670955126;
  std::vector<double> g(41);
  for (double t : {0.0, -2.5}) {
    xal::boysint(t, 40, g.data());
    for (int i = 0; i <= 40; ++i) EXPECT_DOUBLE_EQ(g[i], s / (2 * i + 1)) << t << " " << i;
  }
}

TEST_F(Boys, WritesOnlyTheRequestedOrders) {
  for (double t : {0.0, 0.3, 7.0, 43.0, 50.0, 120.0}) {
    for (int m : {-1, 0, 3, 20, 21}) {
      double g[23];
      for (double& v : g) v = -1.0;
      xal::boysint(t, m, g);
      for (int i = 0; i < 23; ++i) EXPECT_EQ(g[i] == -1.0, i > m) << t << " " << m << " " << i;
    }
  }
}

TEST_F(Boys, TablePathAgreesWithReferenceEvaluatorAtOrder21) {
  for (double t : {0.004, 2.5, 5.0, 17.3, 43.99}) {
    double a[22], b[22];
    xal::boysint(t, 20, a);
    xal::boysint(t, 21, b);
    for (int i = 0; i <= 20; ++i) EXPECT_LE(rel(a[i], b[i]), 2e-12) << t << " " << i;
  }
}

TEST_F(Boys, MonotoneInOrderAndArgument) {
  double prev[27];
  xal::boysint(1e-3, 26, prev);
  for (double t = 0.05; t < 120; t += 0.0731) {
    double g[27];
    xal::boysint(t, 26, g);
    for (int i = 0; i <= 26; ++i) {
      if (i > 0) {
        EXPECT_LT(g[i], g[i - 1]) << t << " " << i;
      }
      EXPECT_LT(g[i], prev[i]) << t << " " << i;
      prev[i] = g[i];
    }
  }
}

TEST_F(Boys, CommonEntryFillsTheRysRecord) {
  for (double t : {0.0, 0.37, 12.5, 60.0}) {
    double g[2];
    xal::boysint(t, 1, g);
    xal::RysCom r;
    r.X = t;
    xal::boyscmn(r);
    EXPECT_EQ(r.F0, g[0]);
    EXPECT_EQ(r.F1, g[1]);
    double g0, g1;
    xal::boysint2(t, g0, g1);
    EXPECT_EQ(g0, g[0]);
    EXPECT_EQ(g1, g[1]);
    double h[6], v[6];
    xal::boysint(t, 5, h);
    xal::boysint6(t, v[0], v[1], v[2], v[3], v[4], v[5]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], h[i]);
  }
}

// The program reset empties the tables (the Rys records are their
// callers').
TEST_F(Boys, ProgramResetClearsTables) {
  xaltest::reset_program_state();
  double g[1];
  xal::boysint(1.0, 0, g);
  EXPECT_EQ(g[0], 0.0);
}

// The table path reads zeros before boystab; the closed forms need no tables.
TEST_F(Boys, ResetEmptiesOnlyTheTables) {
  xal::boys_reset();
  double g[27];
  xal::boysint(1.0, 0, g);
  EXPECT_EQ(g[0], 0.0);
  xal::boysint(0.0, 3, g);
  EXPECT_DOUBLE_EQ(g[3], 1.1283791670955126 / 7);
  for (const auto& b : ref()) {
    if (b.t < 44) continue;
    xal::boysint(b.t, 26, g);
    for (int i = 0; i <= 26; ++i) EXPECT_LE(rel(g[i], b.g[i]), 1e-12) << b.t << " " << i;
  }
}

}  // namespace
