/*
 * Checks that SymGrid shrinks an atom's grid in place without changing the integral of a symmetric
 * function. Each case builds a full grid, keeps a copy, reduces the original and compares the two
 * weighted sums, the reduced one multiplied by two for every operation applied. The kept points
 * are then matched to the copy for order, position and weight. A last test follows single points
 * of one shell by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "dft/symgrid.h"
#include "dft/tests/grid_fixture.h"

namespace {

using namespace xal;
using gridfix::Molecule;
using Fn = std::function<double(double, double, double)>;

double grid_sum(const Molecule& m, int npts, const std::vector<double>& xg,
                const std::vector<double>& wg, const Fn& g) {
  double s = 0.0;
  for (int i = 0; i < npts; ++i) s += wg[i] * g(xg[3 * i], xg[3 * i + 1], xg[3 * i + 2]);
  return s;
}

// One molecule and the reduction expected of it. The atom number and the entries of nupr count
// from 1; each column of nupr lists the atoms' images under one code, so {1, 3, 2} swaps atoms 2
// and 3.
struct SymCase {
  const char* what;
  std::vector<double> xc;
  std::vector<int> ian;
  int atom;
  double offset;  // added to the atom's x before the reduction only
  std::vector<int> codes;
  int ngener;
  std::vector<int> nupr;  // (natoms, nsym) by columns
  int k;                  // operations applied
  Fn invariant;           // invariant under the applied operations
  std::function<bool(double, double, double)> kept;  // where kept points lie
};

// Depends on the squares alone, so any sign change of the coordinates leaves it as it is; the
// polynomial factor in each case then decides which symmetry survives.
double e(double x, double y, double z) { return std::exp(-0.2 * (x * x + y * y + z * z)); }

// The offset case repeats the C2v geometry with x moved by 1e-12, and k drops from 2 to 1: the x
// condition no longer holds, while the one on y still does.
const SymCase kCases[] = {
    {"plane z = 0", {0.8, 0.5, 0.0, -0.9, 0.1, 0.0}, {8, 1}, 1, 0.0, {3}, 1, {1, 2}, 1,
     [](double x, double y, double z) { return e(x - 1, y, z) * (1 + x + y * y + z * z); },
     [](double, double, double z) { return z <= 0; }},
    {"inversion centre", {0, 0, 0, 0.9, 0.7, 0.5, -0.9, -0.7, -0.5}, {8, 1, 1}, 1, 0.0, {7}, 1,
     {1, 3, 2}, 1, [](double x, double y, double z) { return e(x, y, z) * (1 + x * y + y * z + z * z); },
     [](double x, double y, double z) { return x * y * z <= 0; }},
    {"C2v axis", {0, 0, 0.2214, 0, 1.4309, -0.8857, 0, -1.4309, -0.8857}, {8, 1, 1}, 1, 0.0,
     {1, 2, 4}, 2, {1, 2, 3, 1, 3, 2, 1, 3, 2}, 2,
     [](double x, double y, double z) { return e(x, y, z) * (1 + x * x + y * y + z); },
     [](double x, double y, double) { return x <= 0 && y <= 0; }},
    {"D2 phase 2", {1.2, 0, 0, -1.2, 0, 0}, {7, 7}, 1, 0.0, {4, 5, 6}, 2, {2, 1, 2, 1, 1, 2}, 1,
     [](double x, double y, double z) { return e(x, y, z) * (1 + x + y * z + z * z); },
     [](double, double y, double) { return y <= 0; }},
    {"offset 1e-12 in x", {0, 0, 0.2214, 0, 1.4309, -0.8857, 0, -1.4309, -0.8857}, {8, 1, 1}, 1,
     1e-12, {1, 2, 4}, 2, {1, 2, 3, 1, 3, 2, 1, 3, 2}, 1,
     [](double x, double y, double z) { return e(x, y, z) * (1 + x * x + y * y + z); },
     [](double, double y, double) { return y <= 0; }},
    {"general position", {0.5, 0.6, 0.7, -0.5, -0.6, 0.7}, {1, 1}, 1, 0.0, {4}, 1, {2, 1}, 0,
     [](double x, double y, double z) { return e(x, y, z) * (1 + x + y + z); },
     [](double, double, double) { return true; }},
};

class SymGridCase : public ::testing::TestWithParam<SymCase> {};

TEST_P(SymGridCase, ReducedSumTimesTwoToTheKIsFullSum) {
  const SymCase& c = GetParam();
  Molecule m(c.xc, c.ian);
  m.grid(c.atom, 30, 0, 1.0);
  // Copied before the call because SymGrid overwrites both arrays, and n as well.
  const std::vector<double> xfull = m.xg, wfull = m.wg;
  const int nfull = m.npts;
  int n = nfull;
  const double* a = &m.xc[3 * (c.atom - 1)];
  SymGrid(m.n, c.atom, a[0] + c.offset, a[1], a[2], static_cast<int>(c.codes.size()), c.ngener,
          c.codes.data(), c.nupr.data(), n, m.xg.data(), m.wg.data());
  const double full = grid_sum(m, nfull, xfull, wfull, c.invariant);
  const double reduced = grid_sum(m, n, m.xg, m.wg, c.invariant);
  // ldexp(1, k) is 2^k, so two applied operations scale the reduced sum by 4 and none leaves it
  // alone.
  EXPECT_NEAR(reduced * std::ldexp(1.0, c.k), full, 1e-13 * std::abs(full)) << c.what;
  if (c.k == 0) EXPECT_EQ(n, nfull);
  else EXPECT_LT(n, nfull);
  // Kept points in their former order, with their weight, half or quarter of it.
  int j = 0;
  for (int i = 0; i < n; ++i) {
    // j never moves back, so a kept point that is out of order runs j to nfull and fails below.
    // The exact comparison also requires coordinates to be carried over unrounded.
    while (j < nfull && !(xfull[3 * j] == m.xg[3 * i] && xfull[3 * j + 1] == m.xg[3 * i + 1] &&
                          xfull[3 * j + 2] == m.xg[3 * i + 2]))
      ++j;
    ASSERT_LT(j, nfull) << c.what << " point " << i;
    // The conditions are written relative to the atom, whereas the invariant functions take
    // molecular coordinates.
    EXPECT_TRUE(c.kept(m.xg[3 * i] - a[0], m.xg[3 * i + 1] - a[1], m.xg[3 * i + 2] - a[2]));
    const double w = m.wg[i];
    EXPECT_TRUE(w == wfull[j] || w == 0.5 * wfull[j] || w == 0.25 * wfull[j]) << c.what << " " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SymGridCase, ::testing::ValuesIn(kCases));

TEST(SymGrid, AxisPointsKeepAQuarterOfTheirWeight) {
  Molecule m({0, 0, 0.2214, 0, 1.4309, -0.8857, 0, -1.4309, -0.8857}, {8, 1, 1});
  m.grid(1, 10, 1, 1.0);
  const std::vector<double> w0 = m.wg;
  int n = m.npts;
  const int codes[3] = {1, 2, 4}, nupr[9] = {1, 2, 3, 1, 3, 2, 1, 3, 2};
  SymGrid(3, 1, 0, 0, 0.2214, 3, 2, codes, nupr, n, m.xg.data(), m.wg.data());
  // Level 1 in each of the 8 shells within 20 radii: -x and -y (on one
  // plane), +z and -z (on the axis), and the two a3 points with x, y < 0.
  EXPECT_EQ(n, 8 * 6);
  // A point on a mirror plane is its own image and would count twice after scaling, hence the
  // half; on the axis it is the quarter. Per shell, 4 * (2 * 0.5 + 2 * 0.25) = 6 restores the six
  // axis-direction points, and 4 * 2 = 8 the others.
  EXPECT_EQ(m.wg[0], 0.5 * w0[1]);   // -x
  EXPECT_EQ(m.wg[1], 0.5 * w0[3]);   // -y
  EXPECT_EQ(m.wg[2], 0.25 * w0[4]);  // +z
  EXPECT_EQ(m.wg[3], 0.25 * w0[5]);  // -z
  EXPECT_EQ(m.wg[4], w0[12]);        // (-, -, +) / sqrt 3
  EXPECT_EQ(m.wg[5], w0[13]);        // (-, -, -) / sqrt 3
}

}  // namespace
