// Derivatives of the Becke weights of a grid atom's points (GradWT, NuDer1)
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
