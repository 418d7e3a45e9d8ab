// Unit-sphere point sets:
//   CosmoSphere.Counts          every count up to 20000: the allowed ones
//                               (the list 12, 32, ..., 17282) give that many
//                               unit vectors and nothing past them; every
//                               other one fails with the message, the
//                               directions untouched
//   CosmoSphere.SmallSetsOrder  n = 12 a regular icosahedron with its two
//                               poles and rings; 32, 42 and 92 built from
//                               it by the edge and face tables, in order
//   CosmoSphere.Opposites       each constructed point has its opposite
//                               within 1e-7, for every allowed n
//   CosmoSphere.Spacing         nearest-neighbour angle extremes (12, 42,
//                               92, 1082)
//   CosmoSphere.Fixed1082       the stored set: unit length, the pairing of
//                               the construction, its spacing, one rotation
//                               away from the constructed set
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/linalg.h"
#include "properties/cosmo/cosmo.h"

namespace {

using Vec = std::vector<double>;
constexpr double kDeg = 180.0 / std::numbers::pi;
constexpr double kSentinel = 12345.0;

const std::set<int> kAllowed = {12,   32,   42,   92,   122,  162,  272,  362,  482,
                                642,  812,  1082, 1442, 1922, 2432, 2562, 3242, 4322,
                                5762, 7292, 7682, 9722, 10242, 12962, 17282};
const std::string kMessage =
    "COSMO: value of nspa, nsph, or nppa not allowed: it must be 10*3**k*4**l+2";

Vec points(int n) {
  Vec d(3 * std::size_t(n));
  int st = 0;
  std::string msg(100, ' ');
  xal::cosmo_sphpts(n, d.data(), st, msg);
  EXPECT_EQ(st, 0) << n;
  return d;
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double angle(const double* a, const double* b) {
  return std::acos(std::clamp(dot(a, b), -1.0, 1.0)) * kDeg;
}

// Smallest and largest nearest-neighbour angle (degrees) of the set.
std::pair<double, double> nn_range(const Vec& p) {
  const int n = int(p.size() / 3);
  double lo = 1e9, hi = 0.0;
  for (int i = 0; i < n; ++i) {
    double best = -2.0;
    for (int j = 0; j < n; ++j)
      if (j != i) best = std::max(best, dot(&p[3 * i], &p[3 * j]));
    const double a = std::acos(std::clamp(best, -1.0, 1.0)) * kDeg;
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  return {lo, hi};
}

// For each point the index of the point nearest to its opposite, and the
// largest |p + q| over the set (a grid of cells 1e-6 wide finds it).
std::pair<std::vector<int>, double> opposites(const Vec& p) {
  using Key = std::tuple<long, long, long>;
  const int n = int(p.size() / 3);
  std::map<Key, std::vector<int>> cells;
  auto key = [](double x, double y, double z) {
    return Key{std::lround(x * 1e6), std::lround(y * 1e6), std::lround(z * 1e6)};
  };
  for (int i = 0; i < n; ++i) cells[key(p[3 * i], p[3 * i + 1], p[3 * i + 2])].push_back(i);
  std::vector<int> opp(std::size_t(n), -1);
  double worst = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto [kx, ky, kz] = key(-p[3 * i], -p[3 * i + 1], -p[3 * i + 2]);
    double best = 1e9;
    for (long dx = -1; dx <= 1; ++dx)
      for (long dy = -1; dy <= 1; ++dy)
        for (long dz = -1; dz <= 1; ++dz) {
          const auto it = cells.find(Key{kx + dx, ky + dy, kz + dz});
          if (it == cells.end()) continue;
          for (int j : it->second) {
            const double s = std::hypot(p[3 * i] + p[3 * j], p[3 * i + 1] + p[3 * j + 1],
                                        p[3 * i + 2] + p[3 * j + 2]);
            if (s < best) {
              best = s;
              opp[std::size_t(i)] = j;
            }
          }
        }
    worst = std::max(worst, best);
  }
  return {opp, worst};
}

TEST(CosmoSphere, Counts) {
  for (int n = -3; n <= 20000; ++n) {
    // A rejected count writes nothing, so a short array is safe.
    const std::size_t len = kAllowed.count(n) ? 3 * std::size_t(n) + 3 : 6;
    Vec d(len, kSentinel);
    int st = 7;
    std::string msg(100, '#');
    xal::cosmo_sphpts(n, d.data(), st, msg);
    if (kAllowed.count(n)) {
      ASSERT_EQ(st, 0) << n;
      EXPECT_EQ(msg, std::string(100, '#')) << n;
      for (int i = 0; i < n; ++i)
        ASSERT_NEAR(std::sqrt(dot(&d[3 * std::size_t(i)], &d[3 * std::size_t(i)])), 1.0, 1e-15)
            << n << " point " << i + 1;
      for (std::size_t k = len - 3; k < len; ++k) EXPECT_EQ(d[k], kSentinel) << n;
    } else {
      ASSERT_EQ(st, -1) << n;
      EXPECT_EQ(msg, kMessage + std::string(100 - kMessage.size(), ' ')) << n;
      for (double x : d) ASSERT_EQ(x, kSentinel) << n;
    }
  }
}

// The tables of the icosahedron, vertices numbered 1..12.
constexpr int kEdges[30][2] = {
    {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6},   {12, 11}, {12, 10}, {12, 9}, {12, 8},  {12, 7},
    {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 2},   {7, 8},   {8, 9},   {9, 10}, {10, 11}, {11, 7},
    {2, 7}, {7, 3}, {3, 8}, {8, 4}, {4, 9},   {9, 5},   {5, 10},  {10, 6}, {6, 11},  {11, 2}};
constexpr int kFaces[20][3] = {
    {1, 2, 3},  {1, 3, 4},  {1, 4, 5},  {1, 5, 6},   {1, 6, 2},   {12, 11, 10}, {12, 10, 9},
    {12, 9, 8}, {12, 8, 7}, {12, 7, 11}, {2, 3, 7},  {3, 4, 8},   {4, 5, 9},    {5, 6, 10},
    {6, 2, 11}, {7, 8, 3},  {8, 9, 4},  {9, 10, 5},  {10, 11, 6}, {11, 7, 2}};

void expect_direction(const double* got, std::array<double, 3> v, const std::string& what) {
  const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int x = 0; x < 3; ++x) EXPECT_NEAR(got[x], v[std::size_t(x)] / r, 1e-14) << what;
}

TEST(CosmoSphere, SmallSetsOrder) {
  const Vec v = points(12);
  const double* V = v.data() - 3;  // V + 3*i: vertex i from 1
  // Poles and rings; every vertex has five neighbours at 63.435 degrees,
  // and the edge table lists exactly the 30 nearest pairs.
  expect_direction(V + 3, {-1, 0, 0}, "vertex 1");
  expect_direction(V + 36, {1, 0, 0}, "vertex 12");
  for (int i = 2; i <= 11; ++i) EXPECT_NEAR(V[3 * i], i <= 6 ? -1 / std::sqrt(5.0) : 1 / std::sqrt(5.0), 1e-15);
  for (const auto& e : kEdges) EXPECT_NEAR(angle(V + 3 * e[0], V + 3 * e[1]), 63.4349, 1e-3);
  int near = 0;
  for (int i = 1; i <= 12; ++i)
    for (int j = i + 1; j <= 12; ++j) near += angle(V + 3 * i, V + 3 * j) < 64.0;
  EXPECT_EQ(near, 30);
  // The ring angles are decimal constants: vertex 2 at 1 + 1.25663706 rad.
  EXPECT_NEAR(std::atan2(V[6 + 2], V[6 + 1]), 2.25663706, 1e-12);

  auto vtx = [&](int i) { return std::array<double, 3>{V[3 * i], V[3 * i + 1], V[3 * i + 2]}; };
  auto mix = [&](std::initializer_list<std::pair<double, int>> w) {
    std::array<double, 3> s{0, 0, 0};
    for (const auto& [c, i] : w)
      for (int x = 0; x < 3; ++x) s[std::size_t(x)] += c * vtx(i)[std::size_t(x)];
    return s;
  };
  // 42: vertices, then the edge midpoints in edge-table order.
  const Vec p42 = points(42);
  for (int i = 0; i < 36; ++i) EXPECT_NEAR(p42[std::size_t(i)], v[std::size_t(i)], 1e-15);
  for (int e = 0; e < 30; ++e)
    expect_direction(&p42[3 * std::size_t(12 + e)], mix({{1, kEdges[e][0]}, {1, kEdges[e][1]}}),
                     "42, edge " + std::to_string(e + 1));
  // 32: vertices, then the face centroids.
  const Vec p32 = points(32);
  for (int f = 0; f < 20; ++f)
    expect_direction(&p32[3 * std::size_t(12 + f)],
                     mix({{1, kFaces[f][0]}, {1, kFaces[f][1]}, {1, kFaces[f][2]}}),
                     "32, face " + std::to_string(f + 1));
  // 92: vertices, two points per edge (a side first), one per face.
  const Vec p92 = points(92);
  for (int e = 0; e < 30; ++e) {
    expect_direction(&p92[3 * std::size_t(12 + 2 * e)], mix({{2, kEdges[e][0]}, {1, kEdges[e][1]}}),
                     "92, edge " + std::to_string(e + 1));
    expect_direction(&p92[3 * std::size_t(13 + 2 * e)], mix({{1, kEdges[e][0]}, {2, kEdges[e][1]}}),
                     "92, edge " + std::to_string(e + 1));
  }
  for (int f = 0; f < 20; ++f)
    expect_direction(&p92[3 * std::size_t(72 + f)],
                     mix({{1, kFaces[f][0]}, {1, kFaces[f][1]}, {1, kFaces[f][2]}}),
                     "92, face " + std::to_string(f + 1));
}

TEST(CosmoSphere, Opposites) {
  for (int n : kAllowed) {
    const auto [opp, worst] = opposites(points(n));
    EXPECT_LT(worst, 1e-7) << n;
  }
}

TEST(CosmoSphere, Spacing) {
  const struct {
    int n;
    double lo, hi;
  } cases[] = {{12, 63.435, 63.435}, {42, 31.717, 31.717}, {92, 20.08, 23.80}, {1082, 4.90, 7.26}};
  for (const auto& c : cases) {
    const auto [lo, hi] = nn_range(points(c.n));
    EXPECT_NEAR(lo, c.lo, 0.01) << c.n;
    EXPECT_NEAR(hi, c.hi, 0.01) << c.n;
  }
}

// The rotation R (by rows) that best takes the rows a_i onto the rows b_i
// in least squares: the unit quaternion of the largest eigenvalue of
// Horn's 4 x 4 matrix.
std::array<double, 9> best_rotation(const Vec& a, const Vec& b) {
  double S[3][3] = {};
  for (std::size_t i = 0; i < a.size() / 3; ++i)
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) S[x][y] += a[3 * i + std::size_t(x)] * b[3 * i + std::size_t(y)];
  const double N[16] = {
      S[0][0] + S[1][1] + S[2][2], S[1][2] - S[2][1], S[2][0] - S[0][2], S[0][1] - S[1][0],
      S[1][2] - S[2][1], S[0][0] - S[1][1] - S[2][2], S[0][1] + S[1][0], S[2][0] + S[0][2],
      S[2][0] - S[0][2], S[0][1] + S[1][0], -S[0][0] + S[1][1] - S[2][2], S[1][2] + S[2][1],
      S[0][1] - S[1][0], S[2][0] + S[0][2], S[1][2] + S[2][1], -S[0][0] - S[1][1] + S[2][2]};
  double A[16], W[16], E[4];
  std::copy(N, N + 16, A);
  int info = 0;
  xal::eigsym(A, 4, W, nullptr, E, info);
  EXPECT_EQ(info, 0);
  const double q0 = A[12], q1 = A[13], q2 = A[14], q3 = A[15];  // last eigenvector
  return {q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3, 2 * (q1 * q2 - q0 * q3), 2 * (q1 * q3 + q0 * q2),
          2 * (q1 * q2 + q0 * q3), q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3, 2 * (q2 * q3 - q0 * q1),
          2 * (q1 * q3 - q0 * q2), 2 * (q2 * q3 + q0 * q1), q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3};
}

TEST(CosmoSphere, Fixed1082) {
  Vec s(3 * 1082, kSentinel);
  xal::cosmo_sph1082(s.data());
  for (int i = 0; i < 1082; ++i)
    EXPECT_NEAR(std::sqrt(dot(&s[3 * std::size_t(i)], &s[3 * std::size_t(i)])), 1.0, 1e-7) << i + 1;
  // The pairing of the construction, every row with its opposite.
  const auto [opp, worst] = opposites(s);
  EXPECT_LE(worst, 0.0016);
  const std::vector<std::pair<int, int>> pairs = {{1, 12}, {2, 9}, {3, 10}, {4, 11}, {5, 7}, {6, 8}};
  for (const auto& [a, b] : pairs) {
    EXPECT_EQ(opp[std::size_t(a - 1)] + 1, b);
    EXPECT_EQ(opp[std::size_t(b - 1)] + 1, a);
  }
  const Vec c = points(1082);
  const auto [copp, cworst] = opposites(c);
  EXPECT_EQ(opp, copp);
  // More even than the construction.
  const auto [lo, hi] = nn_range(s);
  EXPECT_GE(lo, 6.10);
  EXPECT_LE(hi, 6.49);
  // One rotation of the whole constructed set puts every constructed row
  // within 2.5 degrees of the stored row of the same number.
  const std::array<double, 9> R = best_rotation(c, s);
  double most = 0.0, mean = 0.0;
  for (int i = 0; i < 1082; ++i) {
    const double* p = &c[3 * std::size_t(i)];
    double r[3];
    for (int x = 0; x < 3; ++x)
      r[x] = R[3 * std::size_t(x)] * p[0] + R[3 * std::size_t(x) + 1] * p[1] + R[3 * std::size_t(x) + 2] * p[2];
    const double a = angle(r, &s[3 * std::size_t(i)]);
    most = std::max(most, a);
    mean += a / 1082;
  }
  EXPECT_LE(most, 2.5);
  EXPECT_LE(mean, 1.5);
  // The orientation of the telling rows (their first digits).
  const struct {
    int row;
    double x, y, z;
  } rows[] = {{1, -0.9549, 0.2969, 0.0}, {2, -0.5933, -0.4098, 0.6928}, {12, 0.9544, -0.2984, 0.0}};
  for (const auto& r : rows) {
    const double t[3] = {r.x, r.y, r.z};
    EXPECT_LT(angle(t, &s[3 * std::size_t(r.row - 1)]), 1.0) << r.row;
  }
}

}  // namespace
