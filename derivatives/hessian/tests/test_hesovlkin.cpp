// The overlap, kinetic and field second derivatives (contribution 3)
// against five-point differences (h = 1e-3 bohr) of the gradient's overlap,
// kinetic and dipole-field forces (STForce) at the same fixed matrices,
// each atom moved in turn; water 6-31G* with Cartesian and with spherical
// d, sp shells included, with and without a field; the invariants.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "derivatives/force/frconee.h"
#include "derivatives/hessian/hesovlkin.h"
#include "derivatives/force/int1pair.h"
#include "derivatives/force/tests/d1test.h"
#include "derivatives/cphf/tests/scfref.h"
#include "framework/depot.h"
#include "tests/support/xaltest.h"

namespace xal {
namespace {

using d1test::TBasis;

class HesOvlKinT : public xaltest::StateJob {};

std::vector<double> random_packed(int ncf, unsigned seed, double diag) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-0.4, 0.4);
  std::vector<double> p(std::size_t(ncf * (ncf + 1) / 2));
  for (int a = 0; a < ncf; ++a)
    for (int b = 0; b <= a; ++b) p[std::size_t(a * (a + 1) / 2 + b)] = u(rng) + (a == b ? diag : 0.0);
  return p;
}

// H(X, Y) = -dF_X/dY by five-point differences of STForce.
std::vector<double> fd(const TBasis& b, int na, const std::vector<double>& D,
                       const std::vector<double>& W, int field, const double* E) {
  const int n = 3 * na;
  std::vector<double> h(std::size_t(n * n), 0.0);
  const double step = 1.0e-3;
  static constexpr double kW[4] = {1.0, -8.0, 8.0, -1.0};
  static constexpr int kSteps[4] = {-2, -1, 1, 2};
  for (int Y = 0; Y < n; ++Y)
    for (int p = 0; p < 4; ++p) {
      const TBasis m = d1test::moved_atom(b, Y / 3 + 1, Y % 3, kSteps[p] * step);
      std::vector<double> F(std::size_t(n), 0.0);
      STForce(m.inx.data(), field, E, m.bas.data(), m.ncs, D.data(), W.data(), F.data());
      for (int X = 0; X < n; ++X) h[std::size_t(X + n * Y)] -= kW[p] * F[std::size_t(X)] / (12.0 * step);
    }
  return h;
}

TEST_F(HesOvlKinT, AgainstDifferencesOfTheForces) {
  struct Case {
    const char* what;
    int dtype;  // 0: one shell of every type s..h, two-contraction s and p
    bool field;
    bool scf = false;  // D and W of a converged SCF, else random
  };
  for (const Case& c : {Case{"Cartesian d", 5, false}, Case{"spherical d", 4, false},
                        Case{"Cartesian d in a field", 5, true}, Case{"every type s..h", 0, false},
                        Case{"every type s..h in a field", 0, true},
                        Case{"Cartesian d, SCF matrices", 5, false, true},
                        Case{"spherical d in a field, SCF matrices", 4, true, true}}) {
    SCOPED_TRACE(c.what);
    const TBasis b = c.dtype == 0 ? d1test::every_type() : d1test::water_631gs(c.dtype);
    const int na = 3, n = 9;
    auto D = random_packed(b.ncf, 3, 0.7), W = random_packed(b.ncf, 4, -0.5);
    if (c.scf) {
      const scfref::Scf s = scfref::rhf(b.ncs, b.inx.data(), b.bas.data(), d1test::water_nuclei(), 5);
      D = s.D, W = s.W;
    }
    const double E[3] = {1.0e-3, -2.0e-3, 1.5e-3};
    const double F9[9] = {E[0], E[1], E[2], 0, 0, 0, 0, 0, 0};
    std::vector<double> H(std::size_t(n * n), 0.0);
    HesOvlKin(na, b.inx.data(), c.field ? 1 : 0, 0, F9, b.bas.data(), b.ncs, D.data(), W.data(),
              H.data());
    const auto want = fd(b, na, D, W, c.field ? 1 : 0, E);
    double err = 0.0, big = 0.0, asym = 0.0;
    for (int x = 0; x < n * n; ++x) {
      err = std::max(err, std::abs(H[std::size_t(x)] - want[std::size_t(x)]));
      big = std::max(big, std::abs(want[std::size_t(x)]));
    }
    for (int r = 0; r < n; ++r)
      for (int s = 0; s < n; ++s) asym = std::max(asym, std::abs(H[std::size_t(r + n * s)] - H[std::size_t(s + n * r)]));
    EXPECT_LE(err, 1.0e-8) << "largest " << big;
    EXPECT_LE(asym, 1.0e-12 * big);
    std::printf("%s: HesOvlKin against differences %.2g of %.3g\n", c.what, err, big);
  }
}

// The field-gradient terms F4..F9 (with a dipole field): against
// differences of the gradient of sum D F_k <m|M_k|n>, formed from Int1Pair's
// derivatives by the bra centre of (m|M_k|n) and of (n|M_k|m).
TEST_F(HesOvlKinT, FieldGradientAgainstDifferences) {
  const TBasis b = d1test::water_631gs(5);
  const int na = 3, n = 9;
  const auto D = random_packed(b.ncf, 5, 0.6), W = random_packed(b.ncf, 6, 0.0);
  const double F9[9] = {1e-3, 0.0, -1e-3, 2e-3, -1e-3, 1.5e-3, 0.5e-3, -2e-3, 1e-3};
  auto grad = [&](const TBasis& m) {
    std::vector<double> g(std::size_t(n), 0.0), t(kInt1PairMax);
    Int1PairWork w;
    int fa = 0;
    for (int I = 1; I <= m.ncs; ++I) {
      const int nI = m.word(I, 3), A = m.word(I, 2);
      int fb = 0;
      for (int J = 1; J <= m.ncs; ++J) {
        const int nJ = m.word(J, 3);
        for (int c = 1; c <= 9; ++c) {
          if (F9[c - 1] == 0.0) continue;
          Int1Pair(w, I, J, 0, 0, m.bas.data(), t.data(), m.inx.data(), 1, c, 0);
          // sum over all (i, j) of D(i, j) F d/dA(i|M|j): the bra centre of
          // each ordered pair, so every centre's derivative once.
          for (int i = 0; i < nI; ++i)
            for (int j = 0; j < nJ; ++j) {
              const int gi = fa + i + 1, gj = fb + j + 1, hi = std::max(gi, gj), lo = std::min(gi, gj);
              const double d = D[std::size_t(hi * (hi - 1) / 2 + lo - 1)];
              for (int e = 0; e < 3; ++e)
                g[std::size_t(3 * (A - 1) + e)] += 2.0 * F9[c - 1] * d * t[std::size_t(e * nI * nJ + i * nJ + j)];
            }
        }
        fb += nJ;
      }
      fa += nI;
    }
    return g;
  };
  std::vector<double> want(std::size_t(n * n), 0.0);
  const double step = 1.0e-3;
  static constexpr double kW[4] = {1.0, -8.0, 8.0, -1.0};
  static constexpr int kSteps[4] = {-2, -1, 1, 2};
  for (int Y = 0; Y < n; ++Y)
    for (int p = 0; p < 4; ++p) {
      const auto g = grad(d1test::moved_atom(b, Y / 3 + 1, Y % 3, kSteps[p] * step));
      for (int X = 0; X < n; ++X) want[std::size_t(X + n * Y)] += kW[p] * g[std::size_t(X)] / (12.0 * step);
    }
  // The field part alone: the term with the field less the term without.
  const double none[9] = {};
  std::vector<double> H(std::size_t(n * n), 0.0), H0(std::size_t(n * n), 0.0);
  HesOvlKin(na, b.inx.data(), 1, 1, F9, b.bas.data(), b.ncs, D.data(), W.data(), H.data());
  HesOvlKin(na, b.inx.data(), 0, 0, none, b.bas.data(), b.ncs, D.data(), W.data(), H0.data());
  double err = 0.0, big = 0.0;
  for (int x = 0; x < n * n; ++x) {
    err = std::max(err, std::abs(H[std::size_t(x)] - H0[std::size_t(x)] - want[std::size_t(x)]));
    big = std::max(big, std::abs(want[std::size_t(x)]));
  }
  EXPECT_LE(err, 1.0e-10) << "largest " << big;
  std::printf("field gradient: HesOvlKin against differences %.2g of %.3g\n", err, big);
}

}  // namespace
}  // namespace xal

namespace xal {
namespace {

// A Cartesian i shell (28 functions) beside s, p and d shells on two more
// atoms: the term against the STForce differences (the tables of powers to
// 10 serve the kinetic shift of i shells).
TEST_F(HesOvlKinT, CartesianIShell) {
  TBasis b;
  const xaltest::Vec3 R[3] = {{0.1, -0.2, 0.3}, {1.0, 0.4, -0.8}, {-0.7, 1.1, 0.5}};
  b.add(10, 1, R[0], {1.4, 0.45}, {{0.6, 0.5}});
  b.add(1, 2, R[1], {2.0, 0.5}, {{0.4, 0.7}});
  b.add(2, 2, R[1], {0.9}, {{1.0}});
  b.add(5, 3, R[2], {0.8}, {{1.0}});
  b.normalise();
  const auto D = random_packed(b.ncf, 7, 0.5), W = random_packed(b.ncf, 8, -0.3);
  const double none[9] = {};
  std::vector<double> H(81, 0.0);
  HesOvlKin(3, b.inx.data(), 0, 0, none, b.bas.data(), b.ncs, D.data(), W.data(), H.data());
  const auto want = fd(b, 3, D, W, 0, none);
  double err = 0.0, big = 0.0;
  for (int x = 0; x < 81; ++x) {
    err = std::max(err, std::abs(H[std::size_t(x)] - want[std::size_t(x)]));
    big = std::max(big, std::abs(want[std::size_t(x)]));
  }
  EXPECT_LE(err, 1.0e-8 * std::max(1.0, big)) << "largest " << big;
  std::printf("i shell: HesOvlKin against differences %.2g of %.3g\n", err, big);
  // A spherical i shell has no transformation: the term stops.
  b.inx[11] = 13;
  xaltest::expect_termination([&] {
    HesOvlKin(3, b.inx.data(), 0, 0, none, b.bas.data(), b.ncs, D.data(), W.data(), H.data());
  });
  EXPECT_NE(output().find("d2shpair"), std::string::npos) << output();
}

}  // namespace
}  // namespace xal
