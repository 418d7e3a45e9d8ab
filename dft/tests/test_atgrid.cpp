/*
 * Builds the integration grid of single atoms through Molecule::grid and checks its shell
 * structure, radial counts, angular levels, quadrature accuracy and fatal argument checks. A grid
 * call leaves the points in xg, the weights in wg and the count in npts, and the helpers read
 * these, so it has to come first. A radial count of 0 asks for the automatic count, and an angular
 * level of 0 lets the level vary from shell to shell. Zone bounds and radial schemes are also
 * tested directly through AngZones and RadGrid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dft/atgrid.h"
#include "dft/becke.h"
#include "dft/tests/grid_fixture.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using gridfix::Molecule;

// Points per shell of the last grid: consecutive points at one distance.
std::vector<int> shell_sizes(const Molecule& m, int atom) {
  // Atoms are numbered from 1 while the coordinates are stored from 0, three per atom.
  const double* c = &m.xc[3 * (atom - 1)];
  std::vector<int> sizes;
  double last = -1.0;
  for (int i = 0; i < m.npts; ++i) {
    const double r = std::hypot(m.xg[3 * i] - c[0], m.xg[3 * i + 1] - c[1], m.xg[3 * i + 2] - c[2]);
    // The distance is compared with that of the shell's first point, so rounding differences
    // cannot add up along a shell. The tolerance is relative because shell radii span several
    // orders of magnitude.
    if (sizes.empty() || std::abs(r - last) > 1e-12 * r) {
      sizes.push_back(0);
      last = r;
    }
    ++sizes.back();
  }
  return sizes;
}

// Compares exactly, without a tolerance: equal settings must give the same points in the same
// order, bit for bit.
bool same_grid(const Molecule& a, const Molecule& b) {
  if (a.npts != b.npts) return false;
  for (int i = 0; i < a.npts; ++i)
    if (a.wg[i] != b.wg[i] || a.xg[3 * i] != b.xg[3 * i] || a.xg[3 * i + 1] != b.xg[3 * i + 1] ||
        a.xg[3 * i + 2] != b.xg[3 * i + 2])
      return false;
  return true;
}

TEST(AtomGrid, HydrogenAtUnitFactor) {
  Molecule h({0.3, -0.2, 0.1}, {1});
  // 25 of the 30 shells are kept: 12 * 14 + 3 * 50 + 7 * 194 + 3 * 50 = 1826 points.
  EXPECT_EQ(h.grid(1, 0, 0, 1.0), 1826);
  std::vector<int> want(12, 14);
  want.insert(want.end(), 3, 50);
  want.insert(want.end(), 7, 194);
  want.insert(want.end(), 3, 50);
  EXPECT_EQ(shell_sizes(h, 1), want);
  // 30 shells: the innermost lies at R / 30^2 (scheme 0, M = 31).
  EXPECT_NEAR(std::hypot(h.xg[0] - 0.3, h.xg[1] + 0.2, h.xg[2] - 0.1), GetAtRad(1) / 900.0, 1e-15);
}

// Automatic radial counts against the same grid with the count given.
TEST(AtomGrid, RadialCountFromGridFactor) {
  struct Case {
    int z;
    double f;
    int n;  // trunc((f*50)*c) in double
  };
  const Case cases[] = {{1, 1.0, 30},  {1, 1.25, 37}, {1, 2.0, 60},   {11, 0.9, 62},
                        {11, 1.7, 118}, {11, 1.8, 125}, {6, 1.0, 50}, {19, 1.0, 90},
                        {37, 1.0, 120}, {54, 4.0, 400}, {2, 0.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z << " " << c.f);
    Molecule a({0, 0, 0}, {c.z}), b({0, 0, 0}, {c.z}), off({0, 0, 0}, {c.z});
    a.grid(1, 0, 1, c.f);
    b.grid(1, c.n, 1, c.f);
    EXPECT_TRUE(same_grid(a, b));
    // One shell more must change the grid, or the equality above would prove little. At n = 0 the
    // explicit call is itself automatic, and kMaxRad leaves no room for a further shell.
    if (c.n > 0 && c.n < kMaxRad) {
      off.grid(1, c.n + 1, 1, c.f);
      EXPECT_FALSE(same_grid(a, off));
    }
  }
  Molecule a({0, 0, 0}, {8}), b({0, 0, 0}, {8});
  // A requested count above 400 is cut to 400 instead of being refused.
  a.grid(1, 500, 0, 1.0);
  b.grid(1, 400, 0, 1.0);
  EXPECT_TRUE(same_grid(a, b));
  // A zero factor is valid and gives an empty grid; only a negative or NaN factor is fatal.
  EXPECT_EQ(a.grid(1, 0, 0, 0.0), 0);
}

// Scheme 0 keeps the shells with i^2/(M-i)^2 <= 20, whatever the atom.
TEST(AtomGrid, ShellsWithinTwentyRadiiDependOnlyOnTheCount) {
  for (int n : {10, 30, 75, 237, 400}) {
    int kept = 0;
    // For n = 10, i = 8 passes (64 <= 20 * 9) and i = 9 fails (81 > 20 * 4), so 8 shells of 14
    // points give 112.
    for (int i = 1; i <= n; ++i)
      if (static_cast<double>(i) * i <= 20.0 * (n + 1.0 - i) * (n + 1.0 - i)) kept = i;
    for (int z : {1, 8, 54, 96}) {
      Molecule m({0, 0, 0}, {z});
      EXPECT_EQ(m.grid(1, n, 1, 1.0), 14 * kept) << n << " " << z;
    }
  }
}

TEST(AtomGrid, LevelAboveSevenIsWrittenBack) {
  Molecule h({0, 0, 0}, {1});
  // Level 9 is lowered to 7, which puts 434 points on each of the 25 kept shells; lang_out reports
  // the level used.
  EXPECT_EQ(h.grid(1, 0, 9, 1.0), 25 * 434);
  EXPECT_EQ(h.lang_out, 7);
  EXPECT_EQ(h.grid(1, 0, 3, 1.0), 25 * 50);
  EXPECT_EQ(h.lang_out, 3);
}

TEST(AtomGrid, ZoneRows) {
  struct Case {
    int z;
    double f, r1, r2, r3;  // zones in radii
    int k;
  };
  // Factors just below, at and just above 1 select different rows, so 1.0 has to be matched
  // exactly. A bound of 100 radii lies beyond the 20 radii where scheme 0 stops.
  const Case cases[] = {
      {1, 1.0, 0.5, 1.0, 7.5, -1},         {6, 1.0, 0.25, 1.0, 7.5, 0},
      {1, 1.0000001, 0.25, 0.75, 100, 0},  {6, 1.0000001, 0.175, 0.625, 100, 1},
      {1, 0.9999999, 0.7, 100, 0.7, -1},   {6, 0.9999999, 0.35, 100, 0.35, 0},
      {18, 0.9999999, 0.35, 100, 0.35, 0}, {19, 0.9999999, 0.25, 0.75, 5, -1},
      {2, 1.0, 0.5, 1.0, 7.5, -1},         {3, 2.0, 0.175, 0.625, 100, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z << " " << c.f);
    const double rad = GetAtRad(c.z);
    double r1, r2, r3;
    int k;
    AngZones(c.z, rad, c.f, r1, r2, r3, k);
    EXPECT_DOUBLE_EQ(r1, c.r1 * rad);
    EXPECT_DOUBLE_EQ(r2, c.r2 * rad);
    EXPECT_DOUBLE_EQ(r3, c.r3 * rad);
    EXPECT_EQ(k, c.k);
  }
  // f < 1 from lithium to argon: two zones only, levels 2 and 4.
  Molecule c({0, 0, 0}, {6});
  c.grid(1, 0, 0, 0.8);
  for (int s : shell_sizes(c, 1)) EXPECT_TRUE(s == 26 || s == 110) << s;
}

// 4 pi int r^2 exp(-a r^2) dr = (pi/a)^(3/2) on the grid of a lone atom.
double gauss_error(int z, double f, int nrad, int scheme, double a) {
  Molecule m({0.1, 0.2, -0.3}, {z});
  // Level 1 is enough because the Gaussian is centred on the atom and so constant over a shell;
  // the error left is that of the radial rule.
  m.grid(1, nrad, 1, f, scheme);
  double s = 0.0;
  for (int i = 0; i < m.npts; ++i) {
    const double dx = m.xg[3 * i] - 0.1, dy = m.xg[3 * i + 1] - 0.2, dz = m.xg[3 * i + 2] + 0.3;
    s += m.wg[i] * std::exp(-a * (dx * dx + dy * dy + dz * dz));
  }
  const double exact = std::pow(std::numbers::pi / a, 1.5);
  return std::abs(s - exact) / exact;
}

TEST(AtomGrid, RadialQuadratureOfGaussians) {
  const double exps[] = {0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0};
  struct Case {
    int z;
    double f;
    int nrad, scheme;
    double tol;
  };
  const Case cases[] = {{6, 1.0, 0, 0, 3e-9},   {8, 1.0, 0, 0, 3e-9},   {1, 2.0, 0, 0, 3e-7},
                        {8, 1.0, 400, 1, 1e-12}, {8, 1.0, 400, 2, 1e-12}};
  for (const Case& c : cases)
    for (double a : exps)
      EXPECT_LT(gauss_error(c.z, c.f, c.nrad, c.scheme, a), c.tol)
          << c.z << " scheme " << c.scheme << " a " << a;
}

TEST(AtomGrid, RadialSchemesGrowOutwards) {
  std::vector<double> r(kMaxRad), w(kMaxRad);
  for (int scheme = 0; scheme < 3; ++scheme) {
    // RadGrid may change rad, so it is set anew for each scheme. Scheme 1 halves it for oxygen but
    // leaves it alone for hydrogen, as checked at the end.
    double rad = GetAtRad(8);
    RadGrid(kMaxRad, scheme, 8, rad, r.data(), w.data());
    EXPECT_EQ(rad, scheme == 1 ? 0.5 * GetAtRad(8) : GetAtRad(8));
    for (int i = 1; i < kMaxRad; ++i) EXPECT_GT(r[i], r[i - 1]) << scheme << " " << i;
    for (int i = 0; i < kMaxRad; ++i) EXPECT_GT(w[i], 0.0) << scheme << " " << i;
  }
  double rad = GetAtRad(1);
  RadGrid(10, 1, 1, rad, r.data(), w.data());
  EXPECT_EQ(rad, GetAtRad(1));
}

// A separate suite name is needed because GoogleTest does not allow TEST and TEST_F to share one
// suite.
class AtomGridJob : public xaltest::FreshJob {};

TEST_F(AtomGridJob, GhostAtomHasNoGrid) {
  Molecule m({0, 0, 0, 0, 0, 1.5}, {8, 0});
  EXPECT_EQ(m.grid(2, 0, 0, 1.0), 0);
  EXPECT_GT(m.grid(1, 0, 0, 1.0), 0);
}

struct BadArgs {
  int nrad, lang;
  double f;
  int scheme;
  const char* text;
};

// The factor is checked even when the radial count is given, as in the second row. NaN needs its
// own row because it compares false with everything, so a plain f < 0 test would let it pass.
const BadArgs kBadArgs[] = {{0, 0, -1.0, 0, "** Error no. 1 in MkAtGrid **"},
                            {50, 0, -1.0, 0, " Negative grid factor for atom parameters:1 0"},
                            {0, 0, std::nan(""), 0, " Negative grid factor for atom"},
                            {0, -1, 1.0, 0, " Negative angular grid level for atom parameters:1 -1"},
                            {10, 0, 1.0, 3, " Unknown radial grid scheme parameters:3 0"}};

class AtomGridStops : public xaltest::FreshJob, public ::testing::WithParamInterface<BadArgs> {};

TEST_P(AtomGridStops, Fatal) {
  const BadArgs& c = GetParam();
  Molecule m({0, 0, 0}, {8});
  // The molecule is built outside the lambda, so the termination has to come from the grid call
  // itself.
  const Termination t = xaltest::expect_termination([&] { m.grid(1, c.nrad, c.lang, c.f, c.scheme); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find(c.text), std::string::npos) << output();
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomGridStops, ::testing::ValuesIn(kBadArgs));

}  // namespace
