// Derivatives of the Becke weights of a grid atom's points (GradWT, NuDer1,
// and for the Hessian HessWT1 and HessWT2)
// against five-point differences of the partition weight that the grid
// uses (BeckeWt with the set-up of each displaced geometry), the points
// rigid on the grid atom: every other atom's column, and the grid atom's own
// column from translational invariance. Cases: four atoms of three
// elements (points near the grid atom, where the pair shares s_iA fall
// below 1e-14, and near another nucleus), two atoms, one atom, an atom
// beyond the 20 Angstrom cut and a point on another nucleus.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dft/gradwt.h"
#include "dft/hesswt.h"
#include "dft/tests/grid_fixture.h"

namespace {

using Vec = std::vector<double>;

struct Points {
  Vec xyz, w, e;  // coordinates, radial-angular weights, energy densities
  std::vector<int> keep;
};

// The Becke share of a point of grid atom `atom` at geometry xc.
double share(const Vec& xc, const std::vector<int>& z, int atom, const double* p) {
  gridfix::Molecule m(xc, z);
  return m.weight(atom, p);
}

// sum_p e_p w_p d share_p / dX (X = coordinate c of atom b, from 1; the
// points move with it when b is the grid atom), five points, step h.
double fd(const Vec& xc, const std::vector<int>& z, int atom, const Points& pts, int b, int c,
          double h) {
  const double step[4] = {-2 * h, -h, h, 2 * h}, coef[4] = {1, -8, 8, -1};
  double s = 0.0;
  for (int k = 0; k < 4; ++k) {
    Vec x = xc;
    x[std::size_t(3 * (b - 1) + c)] += step[k];
    for (std::size_t p = 0; p < pts.w.size(); ++p) {
      double r[3] = {pts.xyz[3 * p], pts.xyz[3 * p + 1], pts.xyz[3 * p + 2]};
      if (b == atom) r[c] += step[k];
      s += coef[k] * pts.e[p] * pts.w[p] * share(x, z, atom, r);
    }
  }
  return s / (12.0 * h);
}

// K of GradWT; the weights passed are radial-angular weight times share.
Vec gradwt(const Vec& xc, const std::vector<int>& z, int atom, const Points& pts) {
  const int n = int(z.size());
  gridfix::Molecule m(xc, z);
  Vec w(pts.w.size());
  for (std::size_t p = 0; p < w.size(); ++p) w[p] = pts.w[p] * m.weight(atom, &pts.xyz[3 * p]);
  Vec dist(n), cellp(n), tt(n * n), mu(n * n), K(3 * n, 0.0);
  xal::GradWT(int(pts.keep.size()), pts.xyz.data(), w.data(), pts.keep.data(), atom, pts.e.data(),
              n, xc.data(), m.aij.data(), m.rdist.data(), dist.data(), cellp.data(), tt.data(),
              mu.data(), K.data());
  return K;
}

// Points about atom `atom` at distances from `near` to 2.5 bohr, and the
// extra points given; all kept.
Points points_about(const Vec& xc, int atom, int n, double near, const Vec& extra, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0), r(near, 2.5), e(-2.0, -0.1);
  Points pts;
  for (int k = 0; k < n; ++k) {
    double d[3] = {u(gen), u(gen), u(gen)};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double rad = k == 0 ? near : r(gen);
    for (int c = 0; c < 3; ++c) pts.xyz.push_back(xc[3 * (atom - 1) + c] + rad * d[c] / len);
  }
  pts.xyz.insert(pts.xyz.end(), extra.begin(), extra.end());
  for (std::size_t p = 0; p < pts.xyz.size() / 3; ++p) {
    pts.w.push_back(0.3 + 0.1 * double(p % 5));
    pts.e.push_back(e(gen));
    pts.keep.push_back(int(p) + 1);
  }
  return pts;
}

struct Case {
  const char* name;
  Vec xc;
  std::vector<int> z;
  int atom;
  double near;  // distance of the first point from the grid atom
  Vec extra;    // further points
};

TEST(GradWT, ColumnsAreDifferencesOfTheBeckeWeights) {
  const Vec four = {0.0, 0.0, -0.12, 0.0, 1.43, 0.98, 0.0, -1.43, 0.98, 1.7, 0.4, -1.9};
  const Vec two = {0.1, -0.2, 0.0, 0.3, 0.5, 2.1};
  const Case cases[] = {
      {"four atoms, point near the grid atom", four, {8, 1, 1, 6}, 1, 0.004, {}},
      {"four atoms, point near another nucleus", four, {8, 1, 1, 6}, 4, 0.3, {0.01, 1.42, 0.985}},
      {"hydrogen as grid atom", four, {8, 1, 1, 6}, 2, 0.2, {}},
      {"two atoms", two, {7, 1}, 2, 0.1, {}},
      {"far atom", {0.0, 0.0, 0.0, 0.0, 0.0, 1.8, 0.0, 40.0, 0.0}, {6, 8, 1}, 1, 0.2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Points pts = points_about(c.xc, c.atom, 12, c.near, c.extra, 7);
    const Vec K = gradwt(c.xc, c.z, c.atom, pts);
    const int n = int(c.z.size());
    double scale = 0.0;
    for (double k : K) scale = std::max(scale, std::abs(k));
    ASSERT_GT(scale, 1e-6);
    double own[3] = {0.0, 0.0, 0.0};
    for (int b = 1; b <= n; ++b)
      for (int d = 0; d < 3; ++d) {
        const double k = K[std::size_t(3 * (b - 1) + d)];
        if (b == c.atom) {
          EXPECT_EQ(k, 0.0) << "the grid atom's column is not written";
          continue;
        }
        own[d] -= k;
        EXPECT_NEAR(k, fd(c.xc, c.z, c.atom, pts, b, d, 1e-3), 1e-7 * scale) << "atom " << b << " c " << d;
      }
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(own[d], fd(c.xc, c.z, c.atom, pts, c.atom, d, 1e-3), 1e-7 * scale) << "own " << d;
  }
}

// The far atom (beyond 20 Angstrom of the grid atom) has no derivative; one
// atom has none; a point on another nucleus carries no weight and is
// skipped; an empty kept list adds nothing.
TEST(GradWT, EdgesAddNothing) {
  const Vec xc = {0.0, 0.0, 0.0, 0.0, 0.0, 1.8, 0.0, 40.0, 0.0};
  const std::vector<int> z = {6, 8, 1};
  const Points pts = points_about(xc, 1, 6, 0.3, {0.0, 0.0, 1.8}, 3);
  const Vec K = gradwt(xc, z, 1, pts);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(K[6 + d], 0.0);
  Points on = pts;
  on.xyz.assign({0.0, 0.0, 1.8});
  on.w = {1.0};
  on.e = {-1.0};
  on.keep = {1};
  for (double k : gradwt(xc, z, 1, on)) EXPECT_EQ(k, 0.0);
  const Points one = points_about({0.5, 0.5, 0.5}, 1, 5, 0.2, {}, 4);
  for (double k : gradwt({0.5, 0.5, 0.5}, {8}, 1, one)) EXPECT_EQ(k, 0.0);
  Points none = pts;
  none.keep.clear();
  for (double k : gradwt(xc, z, 1, none)) EXPECT_EQ(k, 0.0);
}

// NuDer1 is -d nu_XB / dR_B at fixed point: a five-point difference of nu.
TEST(GradWT, NuDer1IsMinusTheDerivativeOfNu) {
  const double r[3] = {0.3, -0.4, 0.8}, rx[3] = {0.0, 0.1, -0.2};
  const double a = 0.23;
  auto nu = [&](const double* rb) {
    const double dx = std::hypot(r[0] - rx[0], r[1] - rx[1], r[2] - rx[2]);
    const double db = std::hypot(r[0] - rb[0], r[1] - rb[1], r[2] - rb[2]);
    const double c = 1.0 / std::hypot(rx[0] - rb[0], rx[1] - rb[1], rx[2] - rb[2]);
    const double mu = (dx - db) * c;
    return mu + a * (1.0 - mu * mu);
  };
  const double rb[3] = {1.1, 0.7, 0.5};
  const double c = 1.0 / std::hypot(rx[0] - rb[0], rx[1] - rb[1], rx[2] - rb[2]);
  const double mu = (std::hypot(r[0] - rx[0], r[1] - rx[1], r[2] - rx[2]) -
                     std::hypot(r[0] - rb[0], r[1] - rb[1], r[2] - rb[2])) * c;
  double h[3];
  xal::NuDer1(r, rx, rb, c, a, mu, h);
  for (int d = 0; d < 3; ++d) {
    const double step = 1e-3, st[4] = {-2, -1, 1, 2}, co[4] = {1, -8, 8, -1};
    double s = 0.0;
    for (int k = 0; k < 4; ++k) {
      double q[3] = {rb[0], rb[1], rb[2]};
      q[d] += st[k] * step;
      s += co[k] * nu(q);
    }
    EXPECT_NEAR(h[d], -s / (12.0 * step), 1e-10);
  }
}

}  // namespace

// ---------------------------------------------------------------- Hessian

// WtD1 and WtD2 of HessWT2 (and HessWT1's WtD1) for the points pts of grid
// atom `atom` at geometry xc; F is each point's energy density.
struct HessWt {
  Vec d1, d2, d1only;
};
HessWt hesswt(const Vec& xc, const std::vector<int>& z, int atom, const Points& pts) {
  const int n = int(z.size()), np = int(pts.w.size());
  gridfix::Molecule m(xc, z);
  Vec w(static_cast<std::size_t>(np));
  for (int p = 0; p < np; ++p) w[std::size_t(p)] = pts.w[std::size_t(p)] * m.weight(atom, &pts.xyz[3 * std::size_t(p)]);
  HessWt r;
  r.d1.assign(std::size_t(3 * n * np), 0.0);
  r.d2.assign(std::size_t(9 * n * n * np), 0.0);
  r.d1only.assign(r.d1.size(), 0.0);
  Vec cell(n), tt(n * n), uu(n * n), t1(3 * n * n), t2(15 * n * n), dist(n), mu(n * n);
  xal::HessWT2(int(pts.keep.size()), pts.xyz.data(), w.data(), pts.keep.data(), atom, n, xc.data(),
               m.aij.data(), m.rdist.data(), cell.data(), tt.data(), uu.data(), t1.data(), t2.data(),
               pts.e.data(), r.d1.data(), r.d2.data());
  xal::HessWT1(int(pts.keep.size()), pts.xyz.data(), w.data(), pts.keep.data(), atom, n, xc.data(),
               m.aij.data(), m.rdist.data(), dist.data(), cell.data(), tt.data(), mu.data(),
               r.d1only.data());
  return r;
}

// Five-point difference of f(x moved by s along coordinate c of atom b).
template <class F>
double five(const Vec& xc, int b, int c, double h, F&& f) {
  const double st[4] = {-2, -1, 1, 2}, co[4] = {1, -8, 8, -1};
  double s = 0.0;
  for (int k = 0; k < 4; ++k) {
    Vec x = xc;
    x[std::size_t(3 * (b - 1) + c)] += st[k] * h;
    s += co[k] * f(x);
  }
  return s / (12.0 * h);
}

TEST(HessWT, FirstAndSecondDerivativesOfTheBeckeWeights) {
  const Vec four = {0.0, 0.0, -0.12, 0.0, 1.43, 0.98, 0.0, -1.43, 0.98, 1.7, 0.4, -1.9};
  const std::vector<int> z = {8, 1, 1, 6};
  const int n = 4;
  for (int atom : {1, 4}) {
    SCOPED_TRACE("grid atom " + std::to_string(atom));
    Points pts = points_about(four, atom, 6, 0.15, {}, 11);
    // A point far out whose weight is below 1e-14: its columns stay 0.
    pts.xyz.insert(pts.xyz.end(), {four[3 * std::size_t(atom - 1)], 0.0, 40.0});
    pts.w.push_back(1e-16);
    pts.e.push_back(-1.0);
    pts.keep.push_back(int(pts.w.size()));
    const int np = int(pts.w.size());
    const HessWt r = hesswt(four, z, atom, pts);
    double s1 = 0.0, s2 = 0.0;
    for (double v : r.d1) s1 = std::max(s1, std::abs(v));
    for (std::size_t i = 0; i < r.d1.size(); ++i) EXPECT_NEAR(r.d1only[i], r.d1[i], 1e-14 * s1);
    for (double v : r.d2) s2 = std::max(s2, std::abs(v));
    ASSERT_GT(s1, 1e-6);
    for (int p = 0; p < np; ++p) {
      const double* x = &pts.xyz[3 * std::size_t(p)];
      for (int i = 1; i <= n; ++i)
        for (int a = 0; a < 3; ++a) {
          const double got = r.d1[std::size_t(a + 3 * (i - 1) + 3 * n * p)];
          if (i == atom || p == np - 1) {
            EXPECT_EQ(got, 0.0);
            continue;
          }
          const double fd = five(four, i, a, 1e-3, [&](const Vec& xx) {
            return pts.w[std::size_t(p)] * share(xx, z, atom, x);
          });
          EXPECT_NEAR(got, fd, 1e-8 * s1) << "point " << p << " atom " << i << " c " << a;
        }
    }
    // WtD2 / F: differences of WtD1, blocks i <= j of atoms other than A.
    for (int j = 1; j <= n; ++j)
      for (int b = 0; b < 3; ++b) {
        if (j == atom) continue;
        Vec moved_d1[4];
        const double st[4] = {-2, -1, 1, 2};
        for (int k = 0; k < 4; ++k) {
          Vec x = four;
          x[std::size_t(3 * (j - 1) + b)] += st[k] * 1e-3;
          moved_d1[k] = hesswt(x, z, atom, pts).d1;
        }
        for (int p = 0; p < np - 1; ++p)
          for (int i = 1; i <= j; ++i)
            for (int a = 0; a < 3; ++a) {
              if (i == atom) continue;
              const std::size_t k1 = std::size_t(a + 3 * (i - 1) + 3 * n * p);
              const double fd = (moved_d1[0][k1] - 8 * moved_d1[1][k1] + 8 * moved_d1[2][k1] - moved_d1[3][k1]) / 12e-3;
              const double got = r.d2[std::size_t(3 * (i - 1) + a) + std::size_t(3 * n) * (std::size_t(3 * (j - 1) + b) + std::size_t(3 * n) * p)];
              EXPECT_NEAR(got / pts.e[std::size_t(p)], fd, 1e-6 * s2) << "point " << p << " (" << i << a << ", " << j << b << ")";
            }
      }
  }
}

// Two atoms: the other atom's WtD1 is minus the derivative for the grid
// atom moved with its points; the grid atom's entries stay 0.
TEST(HessWT, TwoAtoms) {
  const Vec two = {0.1, -0.2, 0.0, 0.3, 0.5, 2.1};
  const std::vector<int> z = {7, 1};
  const Points pts = points_about(two, 2, 5, 0.2, {}, 5);
  const HessWt r = hesswt(two, z, 2, pts);
  for (std::size_t p = 0; p < pts.w.size(); ++p) {
    const double* x = &pts.xyz[3 * p];
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(r.d1[a + 3 + 6 * p], 0.0);
      const double fd = five(two, 2, a, 1e-3, [&](const Vec& xx) {
        double q[3] = {x[0], x[1], x[2]};
        q[a] += xx[std::size_t(3 + a)] - two[std::size_t(3 + a)];
        return pts.w[p] * share(xx, z, 2, q);
      });
      EXPECT_NEAR(r.d1[a + 6 * p], -fd, 1e-9);
    }
  }
}
