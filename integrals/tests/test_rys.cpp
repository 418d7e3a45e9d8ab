// Rys roots and weights against committed high-precision references
// (tools/make_rys_ref.py), the moment conditions, and the edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "integrals/engine/rys.h"
#include "tests/support/xaltest.h"

namespace {

// One rule from the reference file: n values u and n weights w for the argument x. The u are not
// the nodes themselves; moment_errors maps them by u / (1 + u), so u = 0.5 stands for the node
// 1/3.
struct RefRule {
  double x;
  std::vector<double> u, w;
};

struct RysRef {
  // The key is compared as an exact double, so an X must be written alike on its F and R lines for
  // f.at(x) to find it.
  std::map<double, std::vector<double>> f;  // X -> F_0..F_17
  std::vector<RefRule> rules[10];           // by root count
};

const RysRef& ref() {
  // Parsed once, on the first call, and shared by the tests. A file that does not open leaves both
  // containers empty, and loops over them then run zero times; ReferenceFileIsComplete is the test
  // that notices.
  static const RysRef r = [] {
    RysRef out;
    std::ifstream in(xaltest::source_path("integrals/tests/data/rys_ref.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      std::string tag;
      ls >> tag;
      if (tag == "F") {
        double x, v;
        ls >> x;
        // Values are appended in order, so position k is F_k. Nine roots read up to k = 17, hence
        // 18 values a line.
        auto& fk = out.f[x];
        while (ls >> v) fk.push_back(v);
      } else if (tag == "R") {
        int n;
        RefRule rr;
        // An R line holds the count, X, all the roots, then all the weights. The count sizes both
        // vectors and picks the slot in rules, so it must stay within 0 to 9.
        ls >> n >> rr.x;
        rr.u.resize(n);
        rr.w.resize(n);
        for (auto& v : rr.u) ls >> v;
        for (auto& v : rr.w) ls >> v;
        out.rules[n].push_back(rr);
      }
    }
    return out;
  }();
  return r;
}

// The reference value must not be zero, since it is the divisor.
double rel(double got, double want) { return std::abs(got - want) / std::abs(want); }

// The quadrature record the tests read.
xal::RysCom rc;

// Worst relative error of the roots and weights in rc against rr.
double worst(const RefRule& rr) {
  double e = 0;
  for (std::size_t i = 0; i < rr.u.size(); ++i) {
    e = std::max(e, rel(rc.U[i], rr.u[i]));
    e = std::max(e, rel(rc.W[i], rr.w[i]));
  }
  return e;
}

// Worst relative error of sum W x^k = F_k, k = 0..2n-1, and of sum W = F_0.
void moment_errors(int n, double x, double& e0, double& ek) {
  // An X without an F line makes at() throw, which fails the test instead of comparing against
  // nothing.
  const auto& fk = ref().f.at(x);
  e0 = ek = 0;
  // An n-point rule has 2n free numbers and so reproduces 2n moments.
  for (int k = 0; k < 2 * n; ++k) {
    long double s = 0;
    for (int i = 0; i < n; ++i) {
      // Long double keeps the rounding of this sum out of the measured error. With one root at X =
      // 0, U = 0.5 and W = 1 give the node 1/3 and the sum 1/3 = F_1(0).
      const long double u = rc.U[i];
      s += rc.W[i] * std::pow(u / (1 + u), k);
    }
    const double e = rel(double(s), fk[k]);
    if (k == 0) e0 = e;
    ek = std::max(ek, e);
  }
}

class Rys : public ::testing::Test {
 protected:
  // rc is shared by the whole program, so it is cleared to keep one test's roots from reaching the
  // next.
  void SetUp() override { rc = xal::RysCom{}; }
};

TEST_F(Rys, ReferenceFileIsComplete) {
  ASSERT_GT(ref().f.size(), 100u);
  // Each count needs as many rules as there are X values.
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(ref().rules[n].size(), ref().f.size()) << n;
}

// Every reference point of n roots through eval: roots and weights within
// tol, sum W = F_0 within 1e-13, sum W x^k = F_k within 1e-12.
void check_reference(int n, double tol, const char* what, void (*eval)(double, int)) {
  double e = 0, e0 = 0, ek = 0;
  for (const auto& rr : ref().rules[n]) {
    // eval has to leave its result in rc, because worst and moment_errors read it there.
    eval(rr.x, n);
    const double er = worst(rr);
    EXPECT_LE(er, tol) << what << " n=" << n << " X=" << rr.x;
    double m0, mk;
    moment_errors(n, rr.x, m0, mk);
    EXPECT_LE(m0, 1e-13) << what << " n=" << n << " X=" << rr.x;
    EXPECT_LE(mk, 1e-12) << what << " n=" << n << " X=" << rr.x;
    e = std::max(e, er);
    e0 = std::max(e0, m0);
    ek = std::max(ek, mk);
  }
  std::printf("%s n=%d: roots/weights %.2e, sum W %.2e, moments %.2e\n", what, n, e, e0, ek);
}

void routed(double x, int n) { xal::rysroots(rc, x, n); }

void general(double x, int n) {
  // rysgen takes its argument and count from the record, so both are set before the call.
  rc.X = x;
  rc.NROOTS = n;
  xal::rysgen(rc);
}

TEST_F(Rys, GeneralEvaluatorMatchesReference) {
  for (int n = 1; n <= 9; ++n) check_reference(n, 1e-12, "rysgen", general);
}

TEST_F(Rys, RoutedEvaluatorsMatchReference) {
  for (int n = 1; n <= 9; ++n) check_reference(n, n <= 5 ? 1e-13 : 1e-12, "routed", routed);
}

// The fits against the general evaluator (itself checked above) on a dense
// grid, with every range boundary on both sides.
TEST_F(Rys, FitsAgreeWithGeneralEvaluatorOnADenseGrid) {
  std::vector<double> xs;
  // The grid runs from 1e-9 to about 69.8, past the last boundary at 59.
  for (int k = 0; k < 8000; ++k) xs.push_back(0.00873 * k + 1e-9);
  for (double b : {3e-7, 1.0, 3.0, 5.0, 10.0, 15.0, 20.0, 25.0, 33.0, 35.0, 40.0, 47.0, 53.0, 59.0}) {
    xs.push_back(b);
    // The next double above b catches a wrong choice exactly at the boundary; the two relative
    // steps of 1e-9 check its near surroundings.
    xs.push_back(std::nextafter(b, 100.0));
    xs.push_back(b * (1 - 1e-9));
    xs.push_back(b * (1 + 1e-9));
  }
  for (int n = 1; n <= 5; ++n) {
    double e = 0;
    for (double x : xs) {
      general(x, n);
      // A copy, because rysroots overwrites the same record.
      const xal::RysCom want = rc;
      xal::rysroots(rc, x, n);
      for (int i = 0; i < n; ++i) {
        const double eu = rel(rc.U[i], want.U[i]), ew = rel(rc.W[i], want.W[i]);
        EXPECT_LE(eu, 1e-13) << "n=" << n << " X=" << x << " U" << i + 1;
        EXPECT_LE(ew, 1e-13) << "n=" << n << " X=" << x << " W" << i + 1;
        e = std::max(e, std::max(eu, ew));
      }
    }
    std::printf("fits n=%d against rysgen: %.2e\n", n, e);
  }
}

// Positive nodes and weights of the m-point Gauss-Legendre rule (m even),
// ascending, by Newton on the Legendre recurrence.
void gauss_legendre(int m, std::vector<long double>& t, std::vector<long double>& w) {
  t.clear();
  w.clear();
  // The starting guess falls as i grows, so counting down gives ascending nodes. For m = 2 it is
  // 0.588, which Newton moves to 0.57735.
  for (int i = m / 2; i >= 1; --i) {
    long double x = std::cos(3.14159265358979323846L * (i - 0.25L) / (m + 0.5L));
    long double dp = 0;
    for (int it = 0; it < 100; ++it) {
      long double p0 = 1, p1 = x;
      for (int k = 2; k <= m; ++k) {
        const long double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      // After the recurrence p1 is P_m and p0 is P_(m-1), which together give the derivative.
      dp = m * (x * p1 - p0) / (x * x - 1);
      const long double dx = p1 / dp;
      x -= dx;
      if (std::abs(dx) < 1e-19L) break;
    }
    t.push_back(x);
    w.push_back(2 / ((1 - x * x) * dp * dp));
  }
}

TEST_F(Rys, ZeroArgumentGivesGaussLegendreSquares) {
  // At X = 0 the moments are integrals of t^(2k) over (0, 1), so the positive half of the 2n-point
  // rule serves with its weights unchanged. For n = 1, t^2 = 1/3 gives U = 0.5 and W = 1.
  for (int n = 1; n <= 9; ++n) {
    std::vector<long double> t, w;
    gauss_legendre(2 * n, t, w);
    xal::rysroots(rc, 0.0, n);
    for (int i = 0; i < n; ++i) {
      const long double x2 = t[i] * t[i];
      EXPECT_LE(rel(rc.U[i], double(x2 / (1 - x2))), 1e-13) << n << " " << i;
      EXPECT_LE(rel(rc.W[i], double(w[i])), 1e-13) << n << " " << i;
    }
  }
}

TEST_F(Rys, NegativeArgumentOfTheGeneralEvaluatorIsZero) {
  for (int n = 1; n <= 9; ++n) {
    general(0.0, n);
    const xal::RysCom zero = rc;
    general(-1e-14, n);
    for (int i = 0; i < n; ++i) {
      // Exact equality: a tiny negative X must give the very numbers of X = 0.
      EXPECT_EQ(rc.U[i], zero.U[i]) << n << " " << i;
      EXPECT_EQ(rc.W[i], zero.W[i]) << n << " " << i;
    }
  }
}

TEST_F(Rys, LargeArgumentSumsToAsymptoticBoys) {
  for (double x : {60.0, 200.0, 1e3, 1e5}) {
    for (int n = 1; n <= 9; ++n) {
      xal::rysroots(rc, x, n);
      double s = 0;
      for (int i = 0; i < n; ++i) s += rc.W[i];
      // From X = 60 on, F_0 differs from sqrt(pi / 4X) by a relative amount near exp(-X), far
      // below double precision.
      EXPECT_LE(rel(s, std::sqrt(M_PI / (4 * x))), 1e-14) << x << " " << n;
    }
  }
}

// The asymptotic constants of the fits: U_i (X - r_i) = r_i, W_i / c = w_i.
TEST_F(Rys, AsymptoticConstants) {
  const std::vector<std::vector<double>> r = {
      {0.5},
      {0.275255128608411, 2.72474487139158},
      {0.190163509193487, 1.78449274854325, 5.52534374226326},
      {0.145303521503316, 1.33909728812636, 3.92696350135829, 8.58863568901199},
      {0.117581320211778, 1.0745620124369, 3.08593744371754, 6.41472973366203, 11.8071894899717}};
  const std::vector<std::vector<double>> w = {
      {},
      {0.0917517095361369},
      {0.177231492083829, 0.00511156880411248},
      {0.234479815323517, 0.0192704402415764, 0.000225229076750736},
      {0.270967405960535, 0.0382231610015404, 0.00151614186862443, 8.62130526143657e-6}};
  const double x = 1e4, c = std::sqrt(M_PI / (4 * x));
  for (int n = 1; n <= 10; ++n) {
    // The fits, then the general evaluator.
    if (n <= 5) {
      xal::rysroots(rc, x, n);
    } else {
      general(x, n - 5);
    }
    const int k = n <= 5 ? n : n - 5;
    for (int i = 0; i < k; ++i) {
      const double u = rc.U[i];
      // Solving U (X - r) = r for r gives U X / (1 + U).
      EXPECT_LE(rel(u * x / (1 + u), r[k - 1][i]), 2e-14) << n << " " << i;
      // The table w starts at the second weight, hence the empty first row and the index i - 1.
      if (i > 0) {
        EXPECT_LE(rel(rc.W[i] / c, w[k - 1][i - 1]), 2e-14) << n << " " << i;
      }
    }
  }
}

// The printed small-X forms of one and two roots: values at 0 and slopes.
TEST_F(Rys, SmallArgumentForms) {
  const double a[3][2] = {{0.5, 0}, {0.130693606237085, 2.86930639376291}};
  const double b[3][2] = {{0.2, 0}, {0.0290430236082028, 0.637623643058102}};
  const double p[3][2] = {{1, 0}, {0.652145154862545, 0.347854845137453}};
  const double q[3][2] = {{1.0 / 3, 0}, {0.122713621927067, 0.210619711404725}};
  // h stays below 3e-7, the first boundary of the grid test. Rounding near 1e-16 divided by h
  // leaves about 1e-9, so the slopes get the looser 1e-8.
  const double h = 2e-7;
  for (int n = 1; n <= 2; ++n) {
    xal::rysroots(rc, 0.0, n);
    const xal::RysCom at0 = rc;
    xal::rysroots(rc, h, n);
    for (int i = 0; i < n; ++i) {
      EXPECT_LE(rel(at0.U[i], a[n - 1][i]), 1e-14) << n << " " << i;
      EXPECT_LE(rel(at0.W[i], p[n - 1][i]), 1e-14) << n << " " << i;
      // Roots and weights fall as X grows, so the difference is taken from the value at 0 and b
      // and q are positive.
      EXPECT_LE(rel((at0.U[i] - rc.U[i]) / h, b[n - 1][i]), 1e-8) << n << " " << i;
      EXPECT_LE(rel((at0.W[i] - rc.W[i]) / h, q[n - 1][i]), 1e-8) << n << " " << i;
    }
  }
}

TEST_F(Rys, OneRootIsTheMomentRatio) {
  for (const auto& rr : ref().rules[1]) {
    const double x = rr.x;
    const auto& f = ref().f.at(x);
    rc.X = x;
    rc.NROOTS = 1;
    xal::rysgen(rc);
    // The single node is F_1 / F_0, and t / (1 - t) turns it into this ratio.
    EXPECT_LE(rel(rc.U[0], f[1] / (f[0] - f[1])), 1e-14) << x;
    EXPECT_LE(rel(rc.W[0], f[0]), 1e-14) << x;
  }
}

TEST_F(Rys, EntriesBeyondTheCountKeepTheirValues) {
  for (int n = 1; n <= 9; ++n) {
    // Roots and weights are positive, so -7 can only be an entry that was not written.
    for (int i = 0; i < 10; ++i) rc.U[i] = rc.W[i] = -7.0;
    xal::rysroots(rc, 2.5, n);
    for (int i = 0; i < 10; ++i) {
      // Tests both directions: entries below n must change and the others must not.
      EXPECT_EQ(rc.U[i] == -7.0, i >= n) << n << " " << i;
      EXPECT_EQ(rc.W[i] == -7.0, i >= n) << n << " " << i;
    }
  }
}

TEST_F(Rys, CountBelowOneGivesOneRoot) {
  for (int n : {0, -3}) {
    rc.U[1] = -7.0;
    xal::rysroots(rc, 1.5, n);
    // Saved before the second call replaces the record.
    xal::RysCom one = rc;
    xal::rysroots(rc, 1.5, 1);
    EXPECT_EQ(one.U[0], rc.U[0]);
    EXPECT_EQ(one.W[0], rc.W[0]);
    EXPECT_EQ(one.U[1], -7.0);
  }
}

class RysFatal : public xaltest::FreshJob {};

TEST_F(RysFatal, TooManyRootsStops) {
  const auto t = xaltest::expect_termination([] { xal::rysroots(rc, 1.0, 10); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("more than 9 Rys roots requested"), std::string::npos);
}

TEST_F(RysFatal, BracketWithoutSignChangeStops) {
  // 1 + x^2 has no root in (0, 1).
  const __float128 a[3] = {1, 0, 1};
  // On entry rt holds the upper ends of the brackets, the first starting at 0. The polynomial is 1
  // at 0 and 1.25 at 0.5, so the sign does not change.
  __float128 rt[2] = {0.5, 1};
  const auto t = xaltest::expect_termination([&] { xal::dnode(a, rt, 2); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("was unable to find root no. parameters:1 2"), std::string::npos);
}

TEST_F(RysFatal, NodesOfAKnownPolynomial) {
  // (x - 0.2)(x - 0.5)(x - 0.9), brackets from the roots 0.3, 0.7 below.
  const __float128 a[4] = {-0.09, 0.73, -1.6, 1};
  // Coefficients run from the constant term up. The polynomial is -0.09, 0.012, -0.02 and 0.04 at
  // 0, 0.3, 0.7 and 1, so each bracket holds one sign change; dnode then replaces the bracket ends
  // by the roots.
  __float128 rt[3] = {0.3, 0.7, 1};
  xal::dnode(a, rt, 3);
  EXPECT_NEAR(double(rt[0]), 0.2, 1e-15);
  EXPECT_NEAR(double(rt[1]), 0.5, 1e-15);
  EXPECT_NEAR(double(rt[2]), 0.9, 1e-15);
}

}  // namespace
