#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "dft/becke.h"
#include "dft/tests/grid_fixture.h"
#include "tests/support/kernel_forms.h"

namespace {

using namespace xal;
using gridfix::Molecule;

// Water (C2v, O on z) and ethylene, bohr.
Molecule water() { return Molecule({0, 0, 0.2214, 0, 1.4309, -0.8857, 0, -1.4309, -0.8857}, {8, 1, 1}); }
Molecule ethylene() {
  return Molecule({0, 0, 1.2625, 0, 0, -1.2625, 0, 1.7443, 2.3237, 0, -1.7443, 2.3237, 0, 1.7443,
                   -2.3237, 0, -1.7443, -2.3237},
                  {6, 6, 1, 1, 1, 1});
}

TEST(Becke, RadiiTable) {
  const double bohr = 1.88972599;
  struct Case {
    int z;
    double ang;
  };
  const Case cases[] = {{1, 0.25}, {2, 0.20}, {6, 0.70}, {7, 0.65}, {8, 0.60}, {11, 1.80}, {55, 2.60},
                        {87, 2.50}, {96, 1.75}, {97, 1.75}, {120, 1.75}, {0, 0.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(GetAtRad(c.z), c.ang * bohr) << c.z;
}

// The weights in each form of the pair kernel (plain, avx2) against the
// pair formula written out: P_B the product over C != B of (1 - f(nu_BC)) / 2,
// nu_BC = mu_BC + a_BC (1 - mu_BC^2), mu_BC = (|r - B| - |r - C|) / |B - C|,
// f the cell function applied thrice; w_A = P_A / sum_B P_B. Eight atoms
// without symmetry in a general orientation, so the four-wide steps and
// the tails both run.
class BeckeForms : public xaltest::EachKernelForm<> {};
XAL_KERNEL_FORMS(BeckeForms, xal::KernelForm::plain, xal::KernelForm::avx2);

TEST_P(BeckeForms, WeightsMatchThePairFormula) {
  Molecule m({0.31, -0.22, 0.17, 2.43, 0.58, -0.41, -1.12, 2.07, 0.93, 0.84, -1.96, 1.62,
              -2.35, -0.74, -1.18, 1.27, 1.49, 2.21, -0.46, 0.38, -2.44, 3.02, -1.33, -1.57},
             {8, 6, 7, 1, 6, 1, 9, 1});
  const auto cell = [](double x) { return 0.5 * (3.0 * x - x * x * x); };
  const auto at = [&](const double* c, int b) {
    return std::hypot(c[0] - m.xc[3 * b], c[1] - m.xc[3 * b + 1], c[2] - m.xc[3 * b + 2]);
  };
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> u(-4.0, 4.0);
  for (int k = 0; k < 300; ++k) {
    double p[3] = {u(rng), u(rng), u(rng)};
    if (k < m.n)  // beside each nucleus
      for (int c = 0; c < 3; ++c) p[c] = m.xc[3 * k + c] + 0.01 * p[c];
    std::vector<double> P(m.n, 1.0);
    for (int b = 0; b < m.n; ++b)
      for (int c = 0; c < m.n; ++c) {
        if (c == b) continue;
        const double mu = (at(p, b) - at(p, c)) / at(&m.xc[3 * c], b);
        const double nu = mu + m.aij[b + m.n * c] * (1.0 - mu * mu);
        P[b] *= 0.5 * (1.0 - cell(cell(cell(nu))));
      }
    double sum = 0.0;
    for (double v : P) sum += v;
    for (int a = 1; a <= m.n; ++a)
      EXPECT_NEAR(m.weight(a, p), P[a - 1] / sum, 1e-14) << "point " << k << " atom " << a;
  }
}

TEST(Becke, WeightsOfAllAtomsSumToOne) {
  std::mt19937_64 rng(20);
  std::uniform_real_distribution<double> u(-4.0, 4.0);
  for (Molecule m : {water(), ethylene()}) {
    for (int k = 0; k < 200; ++k) {
      const double p[3] = {u(rng), u(rng), u(rng)};
      double sum = 0.0;
      for (int a = 1; a <= m.n; ++a) {
        const double w = m.weight(a, p);
        EXPECT_GE(w, 0.0);
        sum += w;
      }
      EXPECT_NEAR(sum, 1.0, 1e-14);
    }
  }
}

TEST(Becke, HomonuclearMidPlaneAndOneAtom) {
  Molecule h2({0.1, 0.2, 0.7, 0.1, 0.2, -0.7}, {1, 1});
  EXPECT_EQ(h2.aij[1], 0.0);
  EXPECT_EQ(h2.aij[2], 0.0);
  for (double x : {0.0, 0.3, -2.0, 5.0}) {
    const double p[3] = {x, -x + 1.0, 0.0};
    EXPECT_DOUBLE_EQ(h2.weight(1, p), 0.5);
    EXPECT_DOUBLE_EQ(h2.weight(2, p), 0.5);
  }
  Molecule one({1, 2, 3}, {8});
  const double p[3] = {7, -1, 0};
  EXPECT_EQ(one.weight(1, p), 1.0);
}

TEST(Becke, SizeAdjustmentAndClamp) {
  struct Case {
    int za, zb;
    double a;  // aij(A, B)
  };
  // (C, H): chi = sqrt(0.70/0.25), u = (chi-1)/(chi+1), a = u/(u^2-1).
  // (Li, H) -0.49827 stays inside the clamp, (Na, H) -0.57765 is clamped.
  const Case cases[] = {{6, 1, -0.26893}, {1, 6, 0.26893}, {3, 1, -0.49827}, {11, 1, -0.5},
                        {1, 11, 0.5},     {55, 1, -0.5},   {8, 8, 0.0}};
  for (const Case& c : cases) {
    Molecule m({0, 0, 0, 0, 0, 2.0}, {c.za, c.zb});
    EXPECT_NEAR(m.aij[2], c.a, 5e-6) << c.za << " " << c.zb;  // (1, 2)
    EXPECT_NEAR(m.aij[1], -m.aij[2], 1e-15);
    EXPECT_DOUBLE_EQ(m.rdist[1], 0.5);
    EXPECT_DOUBLE_EQ(m.rdist[2], 0.5);
    EXPECT_DOUBLE_EQ(m.rmin[0], 2.0);
  }
}

// An atom 20 Angstrom or more from the grid atom, and an atom of radius 0,
// leave every weight of the grid atom's points as it was.
TEST(Becke, FarAndGhostAtomsChangeNothing) {
  Molecule ref = water();
  std::vector<double> xc = ref.xc;
  xc.insert(xc.end(), {21.0 * 1.88972599, 0.0, 0.2214});  // 21 A from O, > 20 A from both H
  Molecule far(xc, {8, 1, 1, 2});
  xc = ref.xc;
  xc.insert(xc.end(), {0.0, 0.3, -0.2});
  Molecule ghost(xc, {8, 1, 1, 0});
  for (int a = 1; a <= 3; ++a) {
    ref.grid(a, 40, 0, 1.0);
    far.grid(a, 40, 0, 1.0);
    ghost.grid(a, 40, 0, 1.0);
    ASSERT_EQ(far.npts, ref.npts);
    ASSERT_EQ(ghost.npts, ref.npts);
    for (int i = 0; i < ref.npts; ++i) {
      EXPECT_EQ(far.wg[i], ref.wg[i]);
      EXPECT_EQ(ghost.wg[i], ref.wg[i]);
    }
  }
  const double p[3] = {far.xc[9] - 0.01, 0.0, 0.2214};  // beside the far atom
  EXPECT_EQ(far.weight(1, p), ref.weight(1, p));
  EXPECT_EQ(ghost.rdist[3 + 4 * 0], 0.0);
  EXPECT_EQ(ghost.aij[3 + 4 * 0], 0.0);
  EXPECT_EQ(ghost.grid(4, 40, 0, 1.0), 0);
}

// Normalised s Gaussians on each atom of water, summed over the three
// atomic grids (N 400, level 7).
TEST(Becke, MolecularGridIntegratesAtomGaussians) {
  Molecule m = water();
  const double exps[] = {0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0};
  constexpr int kE = 8;
  double sum[3][kE] = {};
  for (int a = 1; a <= 3; ++a) {
    m.grid(a, 400, 7, 1.0);
    for (int i = 0; i < m.npts; ++i) {
      for (int b = 0; b < 3; ++b) {
        const double dx = m.xg[3 * i] - m.xc[3 * b], dy = m.xg[3 * i + 1] - m.xc[3 * b + 1],
                     dz = m.xg[3 * i + 2] - m.xc[3 * b + 2];
        const double r2 = dx * dx + dy * dy + dz * dz;
        for (int e = 0; e < kE; ++e)
          sum[b][e] += m.wg[i] * std::pow(exps[e] / std::numbers::pi, 1.5) * std::exp(-exps[e] * r2);
      }
    }
  }
  for (int b = 0; b < 3; ++b)
    for (int e = 0; e < kE; ++e) {
      const double tol = (b == 0 || exps[e] <= 2.0) ? 3e-8 : 1e-5;
      EXPECT_NEAR(sum[b][e], 1.0, tol) << "atom " << b + 1 << " exponent " << exps[e];
    }
}

}  // namespace
