// Angular factors of the pseudopotential integrals:
//  - MonomialTable: Preomega against exact rationals, its limits and the
//    entries it leaves alone;
//  - Harmonics: yrleg and yzonal against std::sph_legendre, sums over m,
//    the axes, the limit;
//  - WrittenForms: the generated forms (term counts, values at random
//    directions against yrleg, parity classes);
//  - TypeOne, TypeTwo: omega0/omega1, omega0one/omega1one and omega2one
//    against a sphere quadrature (Gauss-Legendre in cos theta times the
//    trapezoid rule in phi, exact for the polynomial degrees here), with the
//    worked values and edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ecp/angular.h"
#include "ecp/ecptables.h"
#include "tests/support/xaltest.h"

namespace {

// Written into output arrays before a call. An entry still NaN afterwards was not stored, and
// since NaN fails any EXPECT_NEAR, a result the routine forgot to write fails too.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The loop runs only while k > 1, so m = 0, 1 and 2 give the empty product 1; m = 6 gives 5 * 3 =
// 15.
long double dfm1(int m) {  // (m-1)!!
  long double r = 1;
  for (int k = m - 1; k > 1; k -= 2) r *= k;
  return r;
}

// Cube of (n+1)^3 entries with the x power running fastest, prefilled with NaN so that the caller
// can tell stored entries from untouched ones.
std::vector<double> table(int n) {
  std::vector<double> T(std::size_t(n + 1) * (n + 1) * (n + 1), kNaN);
  xal::Preomega(n, T.data());
  return T;
}

class EcpAngular : public xaltest::FreshJob {};

TEST_F(EcpAngular, MonomialTableAgainstExactValues) {
  for (int n : {0, 1, 2, 4, 39}) {
    const std::vector<double> T = table(n);
    const long sy = n + 1, sz = sy * sy;
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          const double v = T[i + sy * j + sz * k];
          // A monomial with an odd power integrates to zero over the sphere. Those entries and the
          // ones above total degree n must keep their NaN, so a reader of the table has to skip
          // them itself.
          if (i % 2 || j % 2 || k % 2 || i + j + k > n) {
            EXPECT_TRUE(std::isnan(v)) << "untouched entry " << i << j << k << " n=" << n;
            continue;
          }
          // Mean of x^i y^j z^k over the unit sphere, not the integral, so (0,0,0) gives 1. For
          // (2,0,0) it is dfm1(2) / dfm1(4) = 1/3.
          const long double ref = dfm1(i) * dfm1(j) * dfm1(k) / dfm1(i + j + k + 2);
          // The tolerance is four spacings of doubles just above ref. Stepping towards 2.0 goes
          // upwards because ref never exceeds 1.
          EXPECT_NEAR(v, double(ref), 4 * std::nextafter(double(ref), 2.0) - 4 * double(ref))
              << i << " " << j << " " << k << " n=" << n;
        }
  }
  // With n = 39 the z stride is 40 * 40 = 1600, and 60800 = 38 * 1600 is the entry of z^38, whose
  // mean is 37!!/39!! = 1/39.
  EXPECT_DOUBLE_EQ(table(39)[60800], 1.0 / 39.0);
  EXPECT_EQ(table(2)[2], 1.0 / 3.0);
  // A negative degree must return without storing anything, not even the first entry.
  std::vector<double> none(1, kNaN);
  xal::Preomega(-1, none.data());
  EXPECT_TRUE(std::isnan(none[0]));
}

// Real harmonic of the program's convention from std::sph_legendre.
double yref(int l, int m, double th, double ph) {
  // std::sph_legendre includes the sign (-1)^m, and it is kept here: Y(1,1) on the x axis comes
  // out negative, as the -0.4886 check below expects. Negative m takes the sine of |m| ph.
  const double p = std::sph_legendre(l, std::abs(m), th);
  if (m == 0) return p;
  return std::sqrt(2.0) * p * (m > 0 ? std::cos(m * ph) : std::sin(-m * ph));
}

// Taking the arc cosine of a uniform number in [-1, 1] spreads the points evenly over the sphere
// instead of crowding them at the poles. The fixed seed repeats the same directions in each run.
std::vector<std::array<double, 2>> directions(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::array<double, 2>> d;
  for (int i = 0; i < n; ++i) d.push_back({std::acos(2 * u(g) - 1), 2 * M_PI * u(g)});
  return d;
}

TEST_F(EcpAngular, HarmonicsAgainstStandardLibrary) {
  xal::YrlegWork w;
  // Harmonic (l, m) sits at l*l + l + m, so orders up to 50 need 51 * 51 words. The calls with
  // order 16 fill just the front part.
  std::vector<double> Y(51 * 51);
  for (auto [th, ph] : directions(20, 7)) {
    xal::yrleg(16, th, ph, Y.data(), w);
    for (int l = 0; l <= 16; ++l)
      for (int m = -l; m <= l; ++m)
        EXPECT_NEAR(Y[l * l + l + m], yref(l, m, th, ph), 1e-13) << l << " " << m;
    // The filler 7.0 shows which positions yzonal leaves alone. It stores the m = 0 values and the
    // caller must supply the rest.
    std::vector<double> Z(17 * 17, 7.0);
    xal::yzonal(16, th, Z.data());
    for (int l = 0; l <= 16; ++l) {
      EXPECT_NEAR(Z[l * l + l], yref(l, 0, th, 0.0), 1e-13) << l;
      if (l > 0) {
        EXPECT_EQ(Z[l * l + l - 1], 7.0) << "non-zonal position kept";
      }
    }
  }
  // Sums over m at the limit; the axes.
  xal::yrleg(50, 1.1, 4.0, Y.data(), w);
  // By the addition theorem the squares summed over m give (2l+1)/(4 pi) in any direction, which
  // tests high orders without a reference library. The tolerance grows with the sum.
  for (int l = 0; l <= 50; ++l) {
    double s = 0.0;
    for (int m = -l; m <= l; ++m) s += Y[l * l + l + m] * Y[l * l + l + m];
    EXPECT_NEAR(s, (2 * l + 1) / (4 * M_PI), 1e-13 * (2 * l + 1)) << l;
  }
  // On the z axis sin(theta) vanishes, so the harmonics with m != 0 are zero and m = 0 reduces to
  // P_l(1) = 1 or P_l(-1) = (-1)^l times its norm.
  for (double th : {0.0, M_PI}) {
    xal::yrleg(8, th, 0.0, Y.data(), w);
    for (int l = 0; l <= 8; ++l)
      for (int m = -l; m <= l; ++m)
        EXPECT_NEAR(Y[l * l + l + m], m ? 0.0 : std::pow(th == 0 ? 1.0 : -1.0, l) *
                                                  std::sqrt((2 * l + 1) / (4 * M_PI)), 1e-15);
  }
  xal::yrleg(2, M_PI / 2, 0.0, Y.data(), w);
  // Along the x axis, index 3 is (1,1), index 1 is (1,-1), whose sine factor is zero at ph = 0,
  // and index 8 is (2,2).
  EXPECT_NEAR(Y[3], -0.4886025119029199, 1e-16);
  EXPECT_NEAR(Y[1], 0.0, 1e-16);
  EXPECT_NEAR(Y[8], std::sqrt(15 / (16 * M_PI)), 1e-15);
  std::vector<double> one(1, 0.0);
  xal::yrleg(0, 0.3, 0.2, one.data(), w);
  EXPECT_EQ(one[0], 0.2820947917738782);
  // One order above the limit must end the job with status 1; Y has room for orders up to 50 only.
  const xal::Termination t = xaltest::expect_termination([&] { xal::yrleg(51, 0.1, 0.1, Y.data(), w); });
  EXPECT_EQ(t.status, 1);
}

TEST_F(EcpAngular, WrittenFormsEqualHarmonics) {
  int count[17] = {};
  for (const auto& f : xal::ecpform::kFormTerms) ++count[f.l];
  const int want[17] = {1, 3, 7, 15, 25, 43, 64, 96, 131, 177, 231, 303, 379, 477, 580, 708, 837};
  for (int l = 0; l <= 16; ++l) EXPECT_EQ(count[l], want[l]) << l;
  int proj = 0;
  // The comparison adds 0 or 1 for each term. The expected 158 is also the sum of the first seven
  // counts above, 1 + 3 + 7 + 15 + 25 + 43 + 64.
  for (const auto& f : xal::ecpform::kProjectorTerms) proj += f.l <= 6;
  EXPECT_EQ(proj, 158);
  xal::YrlegWork w;
  std::vector<double> Y(17 * 17);
  for (auto [th, ph] : directions(20, 11)) {
    xal::yrleg(16, th, ph, Y.data(), w);
    const double x = std::sin(th) * std::cos(ph), y = std::sin(th) * std::sin(ph), z = std::cos(th);
    // Several terms share one (l, m), so they are accumulated from zero. The tabulated factors are
    // divided by 4 pi to reach the normalisation of yrleg.
    std::vector<double> v(17 * 17, 0.0);
    for (const auto& f : xal::ecpform::kFormTerms)
      v[f.l * f.l + f.l + f.m] += f.value / (4 * M_PI) * std::pow(x, f.a) * std::pow(y, f.b) * std::pow(z, f.c);
    for (int p = 0; p < 17 * 17; ++p) EXPECT_NEAR(v[p], Y[p], 1e-10) << p;
  }
}

// Sphere quadrature: nodes, weights and unit vectors.
struct Sphere {
  std::vector<double> w, x, y, z;
  std::vector<std::vector<double>> px, py, pz;  // powers 0..24 at the nodes
  double mono(int i, int j, int k, std::size_t p) const { return px[i][p] * py[j][p] * pz[k][p]; }
  // The nt nodes in cos(theta) are exact to degree 2 nt - 1 and the np equal steps in phi to
  // trigonometric degree np - 1. With 40 and 90 that covers degree 79, while the largest integrand
  // here, a monomial of degree 16 times P_16, has degree 32.
  Sphere(int nt, int np) {
    // Gauss-Legendre nodes by Newton on P_n.
    for (int i = 0; i < nt; ++i) {
      // This cosine lies close enough to root i of P_nt for Newton to converge to that root and
      // not to a neighbour.
      long double t = std::cos(M_PI * (i + 0.75L) / (nt + 0.5L)), dp = 0;
      for (int it = 0; it < 100; ++it) {
        long double p0 = 1, p1 = t;
        for (int k = 2; k <= nt; ++k) {
          const long double p2 = ((2 * k - 1) * t * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        // Derivative of P_nt from the last two recurrence values. The division is harmless because
        // the roots lie strictly inside (-1, 1).
        dp = nt * (t * p1 - p0) / (t * t - 1);
        const long double dt = p1 / dp;
        t -= dt;
        // If rounding keeps the step above this bound, the cap of 100 iterations ends the loop
        // instead.
        if (std::fabs(double(dt)) < 1e-19) break;
      }
      const long double wt = 2 / ((1 - t * t) * dp * dp);
      const double s = std::sqrt(double(1 - t * t));
      for (int j = 0; j < np; ++j) {
        const double ph = 2 * M_PI * j / np;
        // The weights in t sum to 2 and those in phi to 2 pi, so the weights of the whole rule sum
        // to 4 pi, the area of the sphere.
        w.push_back(double(wt) * 2 * M_PI / np);
        x.push_back(s * std::cos(ph));
        y.push_back(s * std::sin(ph));
        z.push_back(double(t));
      }
    }
    // Starting from ones makes power 0 equal to 1 even where a coordinate is zero. Each higher
    // power is built from the one below, so e has to rise.
    for (auto* v : {&px, &py, &pz}) v->assign(25, std::vector<double>(w.size(), 1.0));
    for (int e = 1; e <= 24; ++e)
      for (std::size_t p = 0; p < w.size(); ++p) {
        px[e][p] = px[e - 1][p] * x[p];
        py[e][p] = py[e - 1][p] * y[p];
        pz[e][p] = pz[e - 1][p] * z[p];
      }
  }
};

// Order 0 needs its own exit since p1 starts at order 1; for l = 1 the loop is skipped and t is
// returned. For l = 2 one step gives (3 t^2 - 1) / 2.
double legendre(int l, double t) {
  double p0 = 1, p1 = t;
  if (l == 0) return 1;
  for (int k = 2; k <= l; ++k) {
    const double p2 = ((2 * k - 1) * t * p1 - (k - 1) * p0) / k;
    p0 = p1;
    p1 = p2;
  }
  return p1;
}

// zonal marks a direction along the z axis and selects yzonal with the omega0 routines. It must be
// set only where sin(th) is zero.
struct Dir {
  double th, ph;
  bool zonal;
};
const Dir kDirs[] = {{0.7, 0.4, false}, {2.1, 3.9, false}, {1.3, 5.7, false}, {0.0, 0.0, true},
                     {M_PI, 0.0, true}};

// Harmonics of a direction as pspprim makes them.
std::vector<double> harmonics(const Dir& d, int L) {
  // The zeros matter for a zonal direction: yzonal does not store m != 0, and omega1 is later run
  // on this same array.
  std::vector<double> Y((L + 1) * (L + 1), 0.0);
  xal::YrlegWork w;
  if (d.zonal)
    xal::yzonal(L, d.th, Y.data());
  else
    xal::yrleg(L, d.th, d.ph, Y.data(), w);
  return Y;
}

// W[l] must equal (2l+1)/(4 pi) times the integral of P_l(k.w) x^i y^j z^k. By the addition
// theorem this is the sum over m of Y(l, m) at k times the sphere integral of Y(l, m) with the
// monomial.
TEST_F(EcpAngular, TypeOneAgainstQuadrature) {
  const Sphere s(40, 90);
  // Degree 32 covers a monomial of degree 16 times a harmonic of order 16. The same 32 is passed
  // to the omega routines, which need it to find entries in T.
  const std::vector<double> T = table(32);
  for (const Dir& d : kDirs) {
    const std::vector<double> Y = harmonics(d, 16);
    const double kx = std::sin(d.th) * std::cos(d.ph), ky = std::sin(d.th) * std::sin(d.ph),
                 kz = std::cos(d.th);
    // P_lambda(k.w) at the nodes.
    std::vector<std::vector<double>> P(17, std::vector<double>(s.w.size()));
    for (std::size_t p = 0; p < s.w.size(); ++p)
      for (int l = 0; l <= 16; ++l) P[l][p] = legendre(l, kx * s.x[p] + ky * s.y[p] + kz * s.z[p]);
    for (int i = 0; i <= 16; ++i)
      for (int j = 0; i + j <= 16; ++j)
        for (int k = 0; i + j + k <= 16; ++k) {
          double W[17];
          for (double& v : W) v = kNaN;
          (d.zonal ? xal::omega0 : xal::omega1)(i, j, k, Y.data(), 32, T.data(), W);
          const int f = i + j + k;
          for (int l = 0; l <= f; ++l) {
            double ref = 0.0;
            for (std::size_t p = 0; p < s.w.size(); ++p)
              ref += s.w[p] * P[l][p] * s.mono(i, j, k, p);
            ref *= (2 * l + 1) / (4 * M_PI);
            EXPECT_NEAR(W[l], ref, 1e-10) << i << j << k << " order " << l;
          }
          for (int l = f + 1; l < 17; ++l) EXPECT_TRUE(std::isnan(W[l])) << "beyond the degree";
          if (d.zonal) {  // omega1 on the zonal array gives omega0's values
            double W1[17];
            xal::omega1(i, j, k, Y.data(), 32, T.data(), W1);
            for (int l = 0; l <= f; ++l) EXPECT_NEAR(W1[l], W[l], 1e-15);
          }
        }
  }
  const std::vector<double> Y = harmonics(kDirs[0], 0);
  double W[17];
  xal::omega1(0, 0, 0, Y.data(), 32, T.data(), W);
  // Exact comparison: the result is one rounding step above 1, and a reordering of the arithmetic
  // could change that last bit.
  EXPECT_EQ(W[0], 1.0000000000000002);
  xal::omega0(0, 0, 0, Y.data(), 32, T.data(), W);
  EXPECT_EQ(W[0], 1.0000000000000002);
}

TEST_F(EcpAngular, TypeTwoAgainstQuadrature) {
  const Sphere s(40, 90);
  const std::vector<double> T = table(36);
  for (const Dir& d : kDirs) {
    const std::vector<double> Y = harmonics(d, 20);
    const double kx = std::sin(d.th) * std::cos(d.ph), ky = std::sin(d.th) * std::sin(d.ph),
                 kz = std::cos(d.th);
    std::vector<std::vector<double>> P(21, std::vector<double>(s.w.size()));
    for (std::size_t p = 0; p < s.w.size(); ++p)
      for (int l = 0; l <= 20; ++l) P[l][p] = legendre(l, kx * s.x[p] + ky * s.y[p] + kz * s.z[p]);
    auto mono = [&](int i, int j, int k, std::size_t p) { return s.mono(i, j, k, p); };
    // Single-order kernels, degree and order <= 14 (a subset of degrees).
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6 - i; ++j)
        for (int k = 0; k <= 14 - i - j; k += 3)
          for (int l = 0; l <= 14; ++l) {
            // Orders above i + j + k are included here, unlike in the type one test. The integral
            // then vanishes by orthogonality, and the kernel must return that zero rather than
            // leave its argument unset.
            double ref = 0.0;
            for (std::size_t p = 0; p < s.w.size(); ++p) ref += s.w[p] * P[l][p] * mono(i, j, k, p);
            ref *= (2 * l + 1) / (4 * M_PI);
            double r1 = kNaN;
            xal::omega1one(i, j, k, l, Y.data(), 36, T.data(), r1);
            EXPECT_NEAR(r1, ref, 1e-10) << i << j << k << " order " << l;
            if (d.zonal) {
              double r0 = kNaN;
              xal::omega0one(i, j, k, l, Y.data(), 36, T.data(), r0);
              EXPECT_NEAR(r0, ref, 1e-10) << i << j << k << " order " << l;
            }
          }
    // Projectors, every order.
    for (int lp = 0; lp <= 6; ++lp) {
      // Row m + lp holds the projector harmonic at the nodes. The angles are recovered from the
      // unit vectors, with z clamped so that rounding cannot push acos outside its domain.
      std::vector<std::vector<double>> Yp(2 * lp + 1, std::vector<double>(s.w.size()));
      for (std::size_t p = 0; p < s.w.size(); ++p)
        for (int m = -lp; m <= lp; ++m)
          Yp[m + lp][p] = yref(lp, m, std::acos(std::clamp(s.z[p], -1.0, 1.0)), std::atan2(s.y[p], s.x[p]));
      for (auto [i, j, k] : {std::array<int, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {2, 1, 0}, {1, 1, 1},
                             {0, 0, 3}, {2, 2, 0}, {3, 0, 1}})
        for (int l = 0; l <= i + j + k + lp; ++l) {
          // Room for m = -6..6 with m = 0 at index 6, whatever lp is. A smaller projector fills
          // the middle 2 lp + 1 places.
          double G[13];
          for (double& v : G) v = kNaN;
          double work = 0.0;
          xal::omega2one(i, j, k, lp, l, 6, d.zonal ? 1 : 2, Y.data(), 36, T.data(), work, G);
          for (int m = -lp; m <= lp; ++m) {
            double ref = 0.0;
            for (std::size_t p = 0; p < s.w.size(); ++p)
              ref += s.w[p] * P[l][p] * Yp[m + lp][p] * mono(i, j, k, p);
            ref *= (2 * l + 1) / (4 * M_PI);
            EXPECT_NEAR(G[6 + m], ref, 1e-10) << "lp " << lp << " m " << m << " order " << l;
          }
          for (int m = lp + 1; m <= 6; ++m) {
            EXPECT_TRUE(std::isnan(G[6 + m]) && std::isnan(G[6 - m])) << "outside the projector";
          }
          if (l == 0) {  // icase 0 and the other cases agree at order 0
            double G0[13];
            // At order 0 the Legendre factor is 1, so the direction drops out and icase 0 has to
            // reproduce the directed result.
            xal::omega2one(i, j, k, lp, 0, 6, 0, Y.data(), 36, T.data(), work, G0);
            for (int m = -lp; m <= lp; ++m) EXPECT_NEAR(G0[6 + m], G[6 + m], 1e-15);
          }
        }
    }
    // Orthonormality: (0,0,0) at order lp gives Y(lp, m) at the direction.
    for (int lp = 0; lp <= 6; ++lp)
      for (int l = 0; l <= lp; ++l) {
        // Without a monomial the projector harmonic is integrated against P_l(k.w) alone, so
        // orders other than lp must cancel to zero.
        double G[13], work = 0.0;
        xal::omega2one(0, 0, 0, lp, l, 6, d.zonal ? 1 : 2, Y.data(), 36, T.data(), work, G);
        for (int m = -lp; m <= lp; ++m)
          EXPECT_NEAR(G[6 + m], l == lp ? Y[lp * lp + lp + m] : 0.0, 2e-14) << lp << " " << m;
      }
  }
  // The worked values of the projector expansion with a vanishing direction.
  double G[13], work = 0.0;
  // Y holds a single zero, yet the first call must give nonzero values, so icase 0 cannot be
  // scaling its result by Y.
  std::vector<double> Y(1, 0.0);
  xal::omega2one(2, 0, 0, 2, 0, 6, 0, Y.data(), 36, T.data(), work, G);
  // Mean of x^2 Y(2,0): sqrt(5/(16 pi)) * (3/15 - 1/3) = 0.315392 * (-2/15) = -0.0420522. For m =
  // 2 it is sqrt(15/(16 pi)) * (1/5 - 1/15) = 0.0728366, and m = -2 is odd in x and y.
  EXPECT_NEAR(G[6], -0.0420522, 1e-7);
  EXPECT_NEAR(G[8], 0.0728366, 1e-7);
  EXPECT_EQ(G[4], 0.0);
  xal::omega2one(0, 0, 0, 2, 2, 6, 0, Y.data(), 36, T.data(), work, G);
  // With no direction an order above 0 contributes nothing; indices 4 to 8 are m = -2..2.
  for (int m = 4; m <= 8; ++m) EXPECT_EQ(G[m], 0.0);
}

}  // namespace
