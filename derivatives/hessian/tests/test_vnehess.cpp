// The nuclear-attraction second derivatives (contribution 4) against
// five-point differences (h = 1e-3 bohr) of the gradient's attraction
// forces (VneForce) at a fixed density, each atom moved in turn, with and
// without a charged dummy centre; the one-dimensional factors' closed
// forms and the root counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "derivatives/force/d1shell.h"
#include "derivatives/hessian/vnehess.h"
#include "derivatives/force/int1pair.h"
#include "derivatives/force/tests/d1test.h"
#include "derivatives/cphf/tests/scfref.h"
#include "derivatives/force/vnepair.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/onel/onepair.h"
#include "tests/support/xaltest.h"

namespace xal {
namespace {

using d1test::TBasis;

class VneHessT : public xaltest::StateJob {
 protected:
  void SetUp() override {
    StateJob::SetUp();
    FORCOPT.thr1 = 1e-16;
  }
};

TEST_F(VneHessT, AgainstDifferencesOfTheForces) {
  // basis 0: water, random D; 1: every type, random D; 2: water, SCF D.
  for (int basis = 0; basis < 3; ++basis)
    for (int ndum : {0, 1}) {
      const TBasis b = basis == 1 ? d1test::every_type() : d1test::water_631gs(5);
      SCOPED_TRACE(std::string(basis == 1 ? "every type" : basis == 0 ? "water" : "water SCF") +
                   (ndum ? " dummy" : ""));
      setival(key::ndum1, ndum);
      const int na = 3, n = 9;
      const auto nuc = nuclei(b, ndum == 1);
      std::mt19937 rng(3);
      std::uniform_real_distribution<double> u(-0.3, 0.3);
      std::vector<double> D(std::size_t(b.ncf) * (b.ncf + 1) / 2);
      for (double& x : D) x = u(rng);
      if (basis == 2) D = scfref::rhf(b.ncs, b.inx.data(), b.bas.data(), d1test::water_nuclei(), 5).D;
      std::vector<double> H(std::size_t(n * n), 0.0), want(std::size_t(n * n), 0.0);
      VneHess(na, b.inx.data(), b.bas.data(), nuc.data(), b.ncs, D.data(), H.data());
      const double h = 1.0e-3;
      static constexpr double kW[4] = {1.0, -8.0, 8.0, -1.0};
      static constexpr int kSteps[4] = {-2, -1, 1, 2};
      for (int Y = 0; Y < n; ++Y)
        for (int p = 0; p < 4; ++p) {
          const TBasis m = d1test::moved_atom(b, Y / 3 + 1, Y % 3, kSteps[p] * h);
          std::vector<double> x = nuc;
          x[std::size_t(5 * (Y / 3) + 1 + Y % 3)] += kSteps[p] * h;
          std::vector<double> F(3 * std::size_t(na + ndum), 0.0);
          VneForce(na + ndum, m.inx.data(), m.bas.data(), x.data(), m.ncs, m.ncf, int(D.size()),
                   D.data(), F.data());
          for (int X = 0; X < n; ++X) want[std::size_t(X + n * Y)] -= kW[p] * F[std::size_t(X)] / (12.0 * h);
        }
      double err = 0.0, big = 0.0, asym = 0.0;
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
          err = std::max(err, std::abs(H[std::size_t(r + n * c)] - want[std::size_t(r + n * c)]));
          big = std::max(big, std::abs(want[std::size_t(r + n * c)]));
          asym = std::max(asym, std::abs(H[std::size_t(r + n * c)] - H[std::size_t(c + n * r)]));
        }
      EXPECT_LE(err, 1.0e-8 * std::max(1.0, big)) << "largest " << big;
      EXPECT_LE(asym, 1.0e-12 * big);
      std::printf("VneHess against differences %.2g of %.3g\n", err, big);
    }
}

// The factors of two s primitives: x and y value tables sqrt(pi), the z
// table sqrt(pi) times the scaled weight, the d/dA table 2a sqrt(pi) (x_u -
// A); with C at the product centre (T = 0) the summed value is (2 pi / p)
// exp(-ab |A-B|^2 / p) times the s normalisations; the root counts.
TEST_F(VneHessT, FactorsAndRootCounts) {
  const double a = 1.3, b = 0.7, p = a + b, A[3] = {0.1, -0.2, 0.3}, B[3] = {0.9, 0.4, -0.5};
  double P[3], AB2 = 0.0;
  for (int d = 0; d < 3; ++d) {
    P[d] = (a * A[d] + b * B[d]) / p;
    AB2 += (A[d] - B[d]) * (A[d] - B[d]);
  }
  const double pref = 1.7;
  RysCom roots;
  const int nr = vne2_roots(1, 1);
  rysroots(roots, 0.0, nr);
  FcaTables t;
  fcaxyzh(roots, 1, 1, pref, p, P, A, B, P, a, b, t);
  const double sp = std::sqrt(M_PI), F = 2.0 * std::sqrt(p / M_PI) * pref;
  double sum = 0.0;
  for (int r = 0; r < nr; ++r) {
    const int k = FcaTables::idx(r, 0, 0);
    EXPECT_NEAR(t.t[0][0][k], sp, 1e-14);
    EXPECT_NEAR(t.t[1][0][k], sp, 1e-14);
    EXPECT_NEAR(t.t[2][0][k], sp * roots.W[r] * F, 1e-13);
    // x_u = P when C = P.
    EXPECT_NEAR(t.t[0][1][k], 2.0 * a * sp * (P[0] - A[0]), 1e-13);
    EXPECT_NEAR(t.t[0][2][k], 2.0 * b * sp * (P[0] - B[0]), 1e-13);
    sum += t.t[0][0][k] * t.t[1][0][k] * t.t[2][0][k];
  }
  // F0(0) = 1 over the roots' weights (W in the package's 2/sqrt(pi) units).
  double wsum = 0.0;
  for (int r = 0; r < nr; ++r) wsum += roots.W[r];
  EXPECT_NEAR(sum, M_PI * sp * F * wsum, 1e-12 * sum);
  struct Codes {
    int a, b, n;
  };
  for (const Codes& c : {Codes{1, 1, 2}, Codes{2, 1, 2}, Codes{2, 2, 3}, Codes{4, 4, 4},
                         Codes{6, 6, 6}, Codes{8, 8, 8}})
    EXPECT_EQ(vne2_roots(c.a, c.b), c.n) << c.a << " " << c.b;
}

}  // namespace
}  // namespace xal

namespace xal {
namespace {

// A Cartesian i shell beside s, p and d shells: the i-i pairs take eight
// roots; against the VneForce differences.
TEST_F(VneHessT, CartesianIShell) {
  TBasis b;
  const xaltest::Vec3 R[3] = {{0.1, -0.2, 0.3}, {1.0, 0.4, -0.8}, {-0.7, 1.1, 0.5}};
  b.add(10, 1, R[0], {1.4}, {{1.0}});
  b.add(1, 2, R[1], {2.0, 0.5}, {{0.4, 0.7}});
  b.add(2, 2, R[1], {0.9}, {{1.0}});
  b.add(5, 3, R[2], {0.8}, {{1.0}});
  b.normalise();
  setival(key::ndum1, 0);
  const std::vector<double> nuc = {3.0, R[0][0], R[0][1], R[0][2], 0.0, 1.0, R[1][0], R[1][1], R[1][2], 0.0,
                                   2.0, R[2][0], R[2][1], R[2][2], 0.0};
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  std::vector<double> D(std::size_t(b.ncf) * (b.ncf + 1) / 2);
  for (double& x : D) x = u(rng);
  std::vector<double> H(81, 0.0), want(81, 0.0);
  VneHess(3, b.inx.data(), b.bas.data(), nuc.data(), b.ncs, D.data(), H.data());
  const double h = 1.0e-3;
  static constexpr double kW[4] = {1.0, -8.0, 8.0, -1.0};
  static constexpr int kSteps[4] = {-2, -1, 1, 2};
  for (int Y = 0; Y < 9; ++Y)
    for (int p = 0; p < 4; ++p) {
      const TBasis m = d1test::moved_atom(b, Y / 3 + 1, Y % 3, kSteps[p] * h);
      std::vector<double> x = nuc;
      x[std::size_t(5 * (Y / 3) + 1 + Y % 3)] += kSteps[p] * h;
      std::vector<double> F(9, 0.0);
      VneForce(3, m.inx.data(), m.bas.data(), x.data(), m.ncs, m.ncf, int(D.size()), D.data(), F.data());
      for (int X = 0; X < 9; ++X) want[std::size_t(X + 9 * Y)] -= kW[p] * F[std::size_t(X)] / (12.0 * h);
    }
  double err = 0.0, big = 0.0;
  for (int x = 0; x < 81; ++x) {
    err = std::max(err, std::abs(H[std::size_t(x)] - want[std::size_t(x)]));
    big = std::max(big, std::abs(want[std::size_t(x)]));
  }
  EXPECT_LE(err, 1.0e-8 * std::max(1.0, big)) << "largest " << big;
  std::printf("i shell: VneHess against differences %.2g of %.3g\n", err, big);
}

}  // namespace
}  // namespace xal

namespace xal {
namespace {

// The primitive screening: a pair whose estimate equals thr1 is computed,
// one just below it skipped (all-zero blocks); Z = 0 skips everything.
TEST_F(VneHessT, ScreeningEdge) {
  TBasis b;
  b.add(1, 1, {0.0, 0.0, 0.0}, {1.3}, {{1.0}});
  b.add(1, 2, {0.5, 0.2, 1.1}, {0.7}, {{1.0}});
  const double* A = &b.bas[10];
  const double* B = &b.bas[13 + 10];
  const double a = b.bas[0], bb = b.bas[13], Z = 2.0, C[3] = {0.3, -0.4, 0.5};
  const double est = d1pref(a, bb, A, B) * Z * std::max(std::sqrt(a), std::sqrt(bb));
  std::vector<double> AA(kInt1PairMax), AB(kInt1PairMax), BB(kInt1PairMax);
  struct Case {
    const char* what;
    double thr1, z;
    bool zero;
  };
  for (const Case& c : {Case{"at the threshold", est, Z, false},
                        Case{"just below it", std::nextafter(est, 1.0), Z, true},
                        Case{"no charge", 1e-16, 0.0, true}}) {
    SCOPED_TRACE(c.what);
    FORCOPT.thr1 = c.thr1;
    Vne2Pair(2, 1, 0, 0, b.bas.data(), b.inx.data(), C, c.z, AA.data(), AB.data(), BB.data());
    double m = 0.0;
    for (int k = 0; k < 6; ++k) m = std::max({m, std::abs(AA[std::size_t(k)]), std::abs(BB[std::size_t(k)])});
    EXPECT_EQ(m == 0.0, c.zero);
  }
}

}  // namespace
}  // namespace xal
