// Two-centre integrals, attraction blocks and core-core terms.
//   SemInt.ZeroDistance      one-centre limits of like atoms: G_ss, H_sp and
//                            (G_pp - G_p2)/2 (at least 0.1 eV)
//   SemInt.FarApart          the point-charge limit at 100 Angstrom
//   SemInt.FrameIntegrals    the molecular-frame block against a full
//                            four-index transformation of the local table
//   SemInt.RigidRotation     contractions with rotated densities are invariant
//   SemInt.PairCases         the edge cases of the pair routine as one table
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "properties/semi/semint.h"
#include "properties/semi/semparm.h"
#include "tests/support/xaltest.h"

namespace {

using xal::SemMethod;
using xal::SemParSet;

class SemInt : public xaltest::FreshJob {};

TEST_F(SemInt, ZeroDistance) {
  const struct {
    SemMethod method;
    int z;
  } cases[] = {{SemMethod::pm3, 6}, {SemMethod::pm3, 8}, {SemMethod::pm3, 3}, {SemMethod::pm3, 19},
               {SemMethod::pm3, 53}, {SemMethod::am1, 7}, {SemMethod::mndo, 17}, {SemMethod::pm3, 1}};
  for (const auto& c : cases) {
    const SemParSet& p = xal::semstored(c.method);
    const xal::SemElement& e = p.elem(c.z);
    double J[22], core[8];
    xal::semlocint(p, c.z, c.z, 0.0, J, core);
    EXPECT_NEAR(J[0], e.gss, 1e-9) << "Z " << c.z;
    if (c.z == 1) continue;
    EXPECT_NEAR(J[5], e.hsp, 1e-9) << "Z " << c.z;
    EXPECT_NEAR(J[6], e.hsp, 1e-9) << "Z " << c.z;
    EXPECT_NEAR(J[19], std::max(0.5 * (e.gpp - e.gp2), 0.1), 1e-9) << "Z " << c.z;
  }
}

TEST_F(SemInt, FarApart) {
  const double r = 100.0;
  const double point = 27.21 / (r * xal::physconst[1]);
  // J numbers (1-based): the charge-charge ones, those whose pair on A is
  // (ss) and those whose pair on B is (ss).
  const std::vector<int> charges = {1, 3, 4, 11, 12, 16, 17, 18, 19, 21};
  const std::vector<int> a_ss = {1, 5, 11, 12}, b_ss = {1, 2, 3, 4};
  auto in = [](const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); };
  const int pairs[][2] = {{6, 8}, {8, 1}, {1, 17}, {1, 1}, {35, 7}};
  const SemParSet& p = xal::semstored(SemMethod::pm3);
  for (const auto& pr : pairs) {
    double J[22], core[8];
    xal::semlocint(p, pr[0], pr[1], r, J, core);
    for (int k = 1; k <= 22; ++k) {
      // Integrals over p orbitals of a hydrogen do not exist (0).
      const bool exists = (pr[0] != 1 || in(a_ss, k)) && (pr[1] != 1 || in(b_ss, k));
      if (exists && in(charges, k))
        EXPECT_NEAR(J[k - 1], point, 1e-4 * point) << pr[0] << "-" << pr[1] << " J(" << k << ")";
      else
        EXPECT_LT(std::abs(J[k - 1]), 1e-3) << pr[0] << "-" << pr[1] << " J(" << k << ")";
    }
    EXPECT_NEAR(core[0], p.elem(pr[1]).core * J[0], 1e-14);
    EXPECT_NEAR(core[4], p.elem(pr[0]).core * J[0], 1e-14);
  }
}

// ------------------------------------------------- a slow twin of the frame

// The local integrals as a full tensor over the components 0 s, 1 sigma,
// 2 pi, 3 pi' of each atom: the 22 of the table, the pi <-> pi' images
// and both orders inside each pair; everything else 0.
using Local = std::array<std::array<std::array<std::array<double, 4>, 4>, 4>, 4>;

Local local_tensor(const double* J) {
  enum { s, g, p, q };
  const int table[22][4] = {{s, s, s, s}, {s, g, s, s}, {g, g, s, s}, {p, p, s, s}, {s, s, s, g}, {s, g, s, g},
                            {s, p, s, p}, {g, g, s, g}, {p, p, s, g}, {g, p, s, p}, {s, s, g, g}, {s, s, p, p},
                            {s, g, g, g}, {s, g, p, p}, {s, p, g, p}, {g, g, g, g}, {p, p, g, g}, {g, g, p, p},
                            {p, p, p, p}, {g, p, g, p}, {p, p, q, q}, {p, q, p, q}};
  Local L{};
  auto swap_pi = [](int c) { return c == p ? int(q) : c == q ? int(p) : c; };
  for (int t = 0; t < 22; ++t)
    for (int flip = 0; flip < 2; ++flip) {
      int c[4];
      for (int k = 0; k < 4; ++k) c[k] = flip ? swap_pi(table[t][k]) : table[t][k];
      for (int o1 = 0; o1 < 2; ++o1)
        for (int o2 = 0; o2 < 2; ++o2) {
          const int a = o1 ? c[1] : c[0], b = o1 ? c[0] : c[1];
          const int e = o2 ? c[3] : c[2], f = o2 ? c[2] : c[3];
          L[a][b][e][f] = J[t];
        }
    }
  return L;
}

// An orthonormal frame with x along u (any perpendicular pair: the local
// integrals are symmetric about the axis).
void any_frame(const double* u, double* X, double* Y, double* Z) {
  for (int i = 0; i < 3; ++i) X[i] = u[i];
  double t[3] = {1, 0, 0};
  if (std::abs(X[0]) > 0.6) t[0] = 0, t[1] = 1;
  const double d = t[0] * X[0] + t[1] * X[1] + t[2] * X[2];
  for (int i = 0; i < 3; ++i) Y[i] = t[i] - d * X[i];
  const double n = std::sqrt(Y[0] * Y[0] + Y[1] * Y[1] + Y[2] * Y[2]);
  for (double& v : std::span<double>(Y, 3)) v /= n;
  Z[0] = X[1] * Y[2] - X[2] * Y[1];
  Z[1] = X[2] * Y[0] - X[0] * Y[2];
  Z[2] = X[0] * Y[1] - X[1] * Y[0];
}

constexpr int kPi[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
constexpr int kPj[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};

// The block of the pair by the full transformation: orbital s -> s, p along
// axis m -> X_m sigma + Y_m pi + Z_m pi'.
std::vector<double> slow_block(const SemParSet& par, int za, int zb, const double* xa, const double* xb) {
  double d[3] = {xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (double& v : d) v /= r;
  double J[22], core[8];
  xal::semlocint(par, za, zb, r, J, core);
  const Local L = local_tensor(J);
  double X[3], Y[3], Z[3];
  any_frame(d, X, Y, Z);
  double T[4][4] = {{1, 0, 0, 0}};
  for (int m = 0; m < 3; ++m) T[m + 1][1] = X[m], T[m + 1][2] = Y[m], T[m + 1][3] = Z[m];
  const int na = par.elem(za).norb >= 4 ? 10 : 1, nb = par.elem(zb).norb >= 4 ? 10 : 1;
  std::vector<double> out;
  for (int p1 = 0; p1 < na; ++p1)
    for (int p2 = 0; p2 < nb; ++p2) {
      double s = 0;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
          for (int c = 0; c < 4; ++c)
            for (int e = 0; e < 4; ++e)
              s += T[kPi[p1]][a] * T[kPj[p1]][b] * T[kPi[p2]][c] * T[kPj[p2]][e] * L[a][b][c][e];
      out.push_back(s);
    }
  return out;
}

struct PairRun {
  std::vector<double> w;
  int q = 1;
  double va[10], vb[10], ecc = 0;
};

PairRun run_pair(const SemParSet& par, int za, int zb, const double* xa, const double* xb, const char* method,
                 double fill = 0) {
  PairRun r;
  r.w.assign(100, 0.0);
  for (int k = 0; k < 10; ++k) r.va[k] = r.vb[k] = fill;
  xal::sempairint(par, za, zb, xa, xb, method, r.w, r.q, r.va, r.vb, r.ecc);
  return r;
}

TEST_F(SemInt, FrameIntegrals) {
  const SemParSet& par = xal::semstored(SemMethod::pm3);
  const int pairs[][2] = {{6, 8}, {8, 6}, {1, 17}, {16, 1}, {7, 7}};
  const double geoms[][6] = {{0.1, 0.2, -0.3, 1.0, -0.4, 0.6},
                             {0, 0, 0, 0, 0, 1.3},     // along +z
                             {0, 0, 0, 0, 0, -1.2},    // along -z
                             {0.5, 0, 0, -0.7, 0, 0},  // along x
                             {0, 0.3, 0, 0.2, -1.1, 0.1}};
  for (const auto& p : pairs)
    for (const auto& g : geoms) {
      const PairRun r = run_pair(par, p[0], p[1], g, g + 3, "pm3");
      const std::vector<double> want = slow_block(par, p[0], p[1], g, g + 3);
      ASSERT_EQ(r.q - 1, int(want.size()));
      for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(r.w[k], want[k], 1e-12) << p[0] << "-" << p[1] << " value " << k + 1;
    }
}

TEST_F(SemInt, RigidRotation) {
  // E = sum P_A(ij) (ij|kl) P_B(kl) over the full s,p blocks, and the
  // attraction energies sum P V; rotating the pair and both densities
  // (P' = Q P Q^T on the p part) changes none of them.
  const SemParSet& par = xal::semstored(SemMethod::am1);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  const int pairs[][2] = {{6, 8}, {1, 9}, {17, 1}, {14, 16}};
  for (int trial = 0; trial < 3; ++trial) {
    double ax[3] = {u(rng), u(rng), u(rng)};
    const double n = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    for (double& v : ax) v /= n;
    const double th = 3 * u(rng), c = std::cos(th), s = std::sin(th), t = 1 - c;
    double Q[4][4] = {{1, 0, 0, 0}};
    const double R3[3][3] = {{t * ax[0] * ax[0] + c, t * ax[0] * ax[1] - s * ax[2], t * ax[0] * ax[2] + s * ax[1]},
                             {t * ax[0] * ax[1] + s * ax[2], t * ax[1] * ax[1] + c, t * ax[1] * ax[2] - s * ax[0]},
                             {t * ax[0] * ax[2] - s * ax[1], t * ax[1] * ax[2] + s * ax[0], t * ax[2] * ax[2] + c}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) Q[i + 1][j + 1] = R3[i][j];
    double PA[4][4], PB[4][4];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j <= i; ++j) PA[i][j] = PA[j][i] = u(rng), PB[i][j] = PB[j][i] = u(rng);
    auto rot = [&](const double (&P)[4][4], double (&O)[4][4]) {
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          O[i][j] = 0;
          for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 4; ++l) O[i][j] += Q[i][k] * P[k][l] * Q[j][l];
        }
    };
    double PA2[4][4], PB2[4][4];
    rot(PA, PA2);
    rot(PB, PB2);
    const double xa[3] = {0.2, -0.1, 0.4}, xb[3] = {-0.9, 0.8, -0.5};
    double ya[3] = {}, yb[3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ya[i] += R3[i][j] * xa[j], yb[i] += R3[i][j] * xb[j];
    for (const auto& p : pairs) {
      const int na = par.elem(p[0]).norb >= 4 ? 10 : 1, nb = par.elem(p[1]).norb >= 4 ? 10 : 1;
      auto energies = [&](const PairRun& r, const double (&A)[4][4], const double (&B)[4][4]) {
        std::array<double, 3> e{};
        for (int p1 = 0; p1 < na; ++p1) {
          const int i = kPi[p1], j = kPj[p1];
          const double fa = (i == j ? 1 : 2) * A[i][j];
          e[1] += fa * r.va[p1];
          for (int p2 = 0; p2 < nb; ++p2) {
            const int k = kPi[p2], l = kPj[p2];
            e[0] += fa * (k == l ? 1 : 2) * B[k][l] * r.w[std::size_t(p1 * nb + p2)];
          }
        }
        for (int p2 = 0; p2 < nb; ++p2) e[2] += (kPi[p2] == kPj[p2] ? 1 : 2) * B[kPi[p2]][kPj[p2]] * r.vb[p2];
        return e;
      };
      const auto e1 = energies(run_pair(par, p[0], p[1], xa, xb, "am1"), PA, PB);
      const auto e2 = energies(run_pair(par, p[0], p[1], ya, yb, "am1"), PA2, PB2);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(e1[k], e2[k], 1e-10) << p[0] << "-" << p[1] << " trial " << trial << " " << k;
    }
  }
}

// ------------------------------------------------------------ pair cases

double norm3(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The core-core repulsion written out: Z_A Z_B G (1 + e_A + e_B) with e the
// element's exp(-alpha R) (R exp(-alpha R) for the N or O of N-H, O-H) and
// the Gaussian terms of both atoms when `gauss`.
double ecc_nddo(const SemParSet& par, int za, int zb, double r, double G, bool xh, bool gauss) {
  const xal::SemElement &A = par.elem(za), &B = par.elem(zb);
  const double zab = A.core * B.core;
  const double ea = (xh && za != 1 ? r : 1) * std::exp(-A.alpha * r);
  const double eb = (xh && zb != 1 ? r : 1) * std::exp(-B.alpha * r);
  double e = zab * G * (1 + ea + eb);
  if (gauss)
    for (const xal::SemElement* x : {&A, &B})
      for (const xal::SemGauss& t : x->gauss) e += zab / r * t.k * std::exp(-t.l * (r - t.m) * (r - t.m));
  return e;
}

struct PairCase {
  const char* why;
  const char* method;
  int za, zb;
  std::function<void(const SemParSet&, const PairRun&, double r)> check;
};

const double kXa[3] = {0.3, -0.2, 0.5}, kXb[3] = {-0.4, 0.6, -0.1};

const std::vector<PairCase> kPairCases = {
    {"H-H NDDO: one integral, V(1) = -J(1), the rest untouched", "pm3", 1, 1,
     [](const SemParSet&, const PairRun& p, double) {
       EXPECT_EQ(p.q, 2);
       EXPECT_EQ(p.va[0], -p.w[0]);
       EXPECT_EQ(p.vb[0], -p.w[0]);
       for (int k = 1; k < 10; ++k) {
         EXPECT_EQ(p.va[k], 99.0);
         EXPECT_EQ(p.vb[k], 99.0);
       }
     }},
    {"sp atom as A with H: 10 integrals, (s sigma|ss) < 0", "pm3", 6, 1,
     [](const SemParSet& par, const PairRun& p, double r) {
       EXPECT_EQ(p.q, 11);
       double J[22], core[8];
       xal::semlocint(par, 6, 1, r, J, core);
       EXPECT_LT(J[1], 0.0);
       // (p_i s|ss) = X_i J(2), X from B to A.
       const int pos[3] = {1, 3, 6};  // pairs (px,s), (py,s), (pz,s)
       for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.w[pos[i]], (kXa[i] - kXb[i]) / r * J[1], 1e-12);
       EXPECT_EQ(p.vb[1], 99.0);  // hydrogen's block has one entry
     }},
    {"H as A with an sp atom: 10 integrals", "pm3", 1, 6,
     [](const SemParSet&, const PairRun& p, double) { EXPECT_EQ(p.q, 11); }},
    {"O-H NDDO: R exp(-alpha R) for oxygen, Gaussians", "pm3", 8, 1,
     [](const SemParSet& par, const PairRun& p, double r) {
       EXPECT_NEAR(p.ecc, ecc_nddo(par, 8, 1, r, p.w[0], true, true), 1e-10);
     }},
    {"H-N NDDO: R exp(-alpha R) for nitrogen", "am1", 1, 7,
     [](const SemParSet& par, const PairRun& p, double r) {
       EXPECT_NEAR(p.ecc, ecc_nddo(par, 1, 7, r, p.w[0], true, true), 1e-10);
     }},
    {"C-H NDDO: plain exponentials", "pm3", 6, 1,
     [](const SemParSet& par, const PairRun& p, double r) {
       EXPECT_NEAR(p.ecc, ecc_nddo(par, 6, 1, r, p.w[0], false, true), 1e-10);
     }},
    {"mndo: no Gaussian terms", "mndo", 8, 1,
     [](const SemParSet& par, const PairRun& p, double r) {
       EXPECT_NEAR(p.ecc, ecc_nddo(par, 8, 1, r, p.w[0], true, false), 1e-10);
     }},
    {"an unknown word: AM1 set, no Gaussian terms", "xyz", 6, 8,
     [](const SemParSet& par, const PairRun& p, double r) {
       EXPECT_NEAR(p.ecc, ecc_nddo(par, 6, 8, r, p.w[0], false, false), 1e-10);
     }},
    {"MINDO/3: one integral, all 10 attraction entries", "mindo", 6, 1,
     [](const SemParSet& par, const PairRun& p, double r) {
       EXPECT_EQ(p.q, 2);
       const double rho = 7.1995 / par.elem(6).g + 7.1995 / par.elem(1).g;
       const double gamma = 14.399 / std::sqrt(r * r + rho * rho);
       EXPECT_NEAR(p.w[0], gamma, 1e-12);
       for (int k = 0; k < 10; ++k) {
         const bool diag = k == 0 || k == 2 || k == 5 || k == 9;
         EXPECT_NEAR(p.va[k], diag ? -gamma : 0.0, 1e-12) << k;
         EXPECT_NEAR(p.vb[k], diag ? -4 * gamma : 0.0, 1e-12) << k;
       }
       const double f = std::exp(-1.475836 * r);
       EXPECT_NEAR(p.ecc, 4 * gamma + std::abs(4 * (14.399 / r - gamma) * f), 1e-10);
     }},
    {"MINDO/3 N-H (pair 22): alpha exp(-R)", "mindo", 7, 1,
     [](const SemParSet& par, const PairRun& p, double r) {
       const double rho = 7.1995 / par.elem(7).g + 7.1995 / par.elem(1).g;
       const double gamma = 14.399 / std::sqrt(r * r + rho * rho);
       EXPECT_NEAR(p.ecc, 5 * gamma + std::abs(5 * (14.399 / r - gamma) * 0.589380 * std::exp(-r)), 1e-10);
     }},
    {"MINDO/3 H-O (pair 29): alpha exp(-R)", "mindo", 1, 8,
     [](const SemParSet& par, const PairRun& p, double r) {
       const double rho = 7.1995 / par.elem(8).g + 7.1995 / par.elem(1).g;
       const double gamma = 14.399 / std::sqrt(r * r + rho * rho);
       EXPECT_NEAR(p.ecc, 6 * gamma + std::abs(6 * (14.399 / r - gamma) * 0.478901 * std::exp(-r)), 1e-10);
     }},
    {"MINDO/3 P-O, not parameterised: alpha 0, the bare core repulsion", "mindo", 15, 8,
     [](const SemParSet&, const PairRun& p, double r) { EXPECT_NEAR(p.ecc, 30 * 14.399 / r, 1e-10); }},
};

TEST_F(SemInt, PairCases) {
  const double r = norm3(kXa, kXb);
  for (const PairCase& c : kPairCases) {
    SCOPED_TRACE(c.why);
    SemParSet par;
    xal::semload(c.method, par);
    const PairRun p = run_pair(par, c.za, c.zb, kXa, kXb, c.method, 99.0);
    c.check(par, p, r);
  }
}

TEST_F(SemInt, ZeroGaussianSlotsAndAxis) {
  // A slot with K = 0 adds nothing, whatever its L and M.
  SemParSet par;
  xal::semload("pm3", par);
  const PairRun a = run_pair(par, 6, 1, kXa, kXb, "pm3");
  par.elem(6).gauss[5] = {0.0, 1.0, 1.2};
  const PairRun b = run_pair(par, 6, 1, kXa, kXb, "pm3");
  EXPECT_EQ(a.ecc, b.ecc);
  // A bond on the z axis and one tilted by 1e-9 give the same block, to
  // the tilt times integrals of some 10 eV.
  const double za[3] = {0, 0, 0}, zb[3] = {0, 0, -1.3}, zt[3] = {1.3e-9, 0.5e-9, -1.3};
  xal::semload("pm3", par);
  const PairRun c = run_pair(par, 8, 6, za, zb, "pm3"), d = run_pair(par, 8, 6, za, zt, "pm3");
  for (int k = 0; k < 100; ++k) EXPECT_NEAR(c.w[std::size_t(k)], d.w[std::size_t(k)], 1e-8) << k;
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(c.va[k], d.va[k], 1e-7);  // core charge 6 times the integrals
    EXPECT_NEAR(c.vb[k], d.vb[k], 1e-7);
  }
}

TEST_F(SemInt, ShortListStops) {
  const SemParSet& par = xal::semstored(SemMethod::pm3);
  std::vector<double> w(9);
  int q = 1;
  double va[10], vb[10], e = 0;
  const std::string out = stop_output([&] { xal::sempairint(par, 6, 8, kXa, kXb, "pm3", w, q, va, vb, e); });
  EXPECT_NE(out.find("the two-centre integral list is too short for the pair"), std::string::npos) << out;
}

}  // namespace
