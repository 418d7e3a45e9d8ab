// Abelian services tests.
// - SymD2h: the largest subgroup of D2h that each test molecule shows once
//   its mirror planes are coordinate planes; the codes found hold for the
//   snapped centres, the image table maps every centre, distances are kept;
//   the water layout of the codes and tables; threshold 0; approximate
//   operations; snapping of near images.
// - Symmetrisation: symmpack, focksymm_scf and gradsym against the sums over
//   all group operations built from the image table.
// - Orbital labels: orbsymm listings of small fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "molecule/orbsymm.h"
#include "molecule/symd2h.h"
#include "molecule/symmetrise.h"
#include "molecule/tests/symmols.h"
#include "tests/support/xaltest.h"

namespace {

using pgmol::Mol;

class PoolJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    int st = 0;
    xal::allocwork(100000, st);
    xal::meminit(0);
    int first = 0;
    xal::getmem(0, first);
  }
  // Nuclear-data records of a molecule.
  static std::vector<double> records(const Mol& m) {
    std::vector<double> x(5 * std::size_t(m.n()));
    for (int i = 0; i < m.n(); ++i) {
      x[5 * i] = m.q[i];
      for (int k = 0; k < 3; ++k) x[5 * i + 1 + k] = m.xyz[3 * i + k];
      xal::set_atom_label(&x[5 * i], m.labels[i]);
    }
    return x;
  }
  static int table(const char* key, int k) {  // 4-byte entry k (1-based) of a pool table
    int v = 0;
    xal::igetat(xal::bl(xal::getivalf(key)), k, v);
    return v;
  }
};

// ---- SymD2h ---------------------------------------------------------------------

struct D2hCase {
  Mol (*build)();
  bool turned;       // given in a generic orientation
  const char* name;  // subgroup expected
  int nsym;
};

Mol staggered() { return pgmol::ethane(pgmol::kPi / 3, "staggered C2H6"); }
Mol eclipsed() { return pgmol::ethane(0.0, "eclipsed C2H6"); }

// Mirror planes decide the frame, so every subgroup with two mirror planes,
// or one and its normal two-fold axis, is found in any orientation; a
// molecule without mirror planes (H2O2) keeps only what its orientation
// shows.
const D2hCase kD2hCases[] = {
    {pgmol::water, true, "c2v", 3},      {pgmol::ammonia, true, "cs ", 1},
    {pgmol::benzene, true, "d2h", 7},    {pgmol::methane, true, "c2v", 3},
    {pgmol::sf6, true, "d2h", 7},        {pgmol::icosahedron, true, "d2h", 7},
    {pgmol::ethylene, true, "d2h", 7},   {pgmol::allene, true, "c2v", 3},
    {staggered, true, "c2h", 3},         {eclipsed, true, "c2v", 3},
    {pgmol::peroxide, false, "c2 ", 1},  {pgmol::peroxide, true, "c1 ", 0},
    {pgmol::difluoroethylene, true, "c2h", 3}, {pgmol::hocl, true, "cs ", 1},
    {pgmol::chfclbr, true, "c1 ", 0},    {pgmol::hcn, false, "c2v", 3},
    {pgmol::hcn, true, "c2v", 3},        {pgmol::co2, true, "d2h", 7},
};

class D2hMolecules : public PoolJob, public ::testing::WithParamInterface<D2hCase> {};

TEST_P(D2hMolecules, SubgroupCodesAndImages) {
  const D2hCase& c = GetParam();
  Mol m = c.build();
  if (c.turned) {
    double R[9];
    pgmol::euler(0.37, 1.11, -0.52, R);
    m.turn(R);
  }
  std::vector<double> x = records(m);
  const std::vector<double> x0 = x;
  int nsym = -1, codes[7] = {0, 0, 0, 0, 0, 0, 0};
  xal::SymD2h(m.n(), x.data(), 0, 1e-5, nsym, codes);
  EXPECT_EQ(xal::getchtrim("Ptgroup"), xal::rtrim(c.name)) << m.name;
  ASSERT_EQ(nsym, c.nsym) << m.name;
  EXPECT_EQ(xal::getivalf("nsym"), nsym);
  EXPECT_EQ(xal::getivalf("ngener"), nsym == 3 ? 2 : nsym == 7 ? 3 : nsym);
  const int n = m.n();
  // Distances between centres are kept (moves are a shift, a turn and
  // snaps of 1e-10 or less here).
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      auto d = [&](const std::vector<double>& r) {
        return std::hypot(r[5 * i + 1] - r[5 * j + 1], r[5 * i + 2] - r[5 * j + 2],
                          r[5 * i + 3] - r[5 * j + 3]);
      };
      EXPECT_NEAR(d(x), d(x0), 1e-9) << m.name;
    }
  // Every listed operation carries each centre exactly onto the centre of the
  // image table, of the same charge.
  for (int k = 1; k <= nsym; ++k) {
    EXPECT_EQ(table("nsyo", k), codes[k - 1]);
    for (int i = 1; i <= n; ++i) {
      const int j = table("SymNuPr", (k - 1) * n + i);
      ASSERT_GE(j, 1) << m.name << " code " << codes[k - 1] << " centre " << i;
      EXPECT_EQ(x[5 * (j - 1)], x[5 * (i - 1)]);
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(xal::abelian_sign(codes[k - 1], a + 1) * x[5 * (i - 1) + 1 + a],
                    x[5 * (j - 1) + 1 + a], 1e-10)
            << m.name;
    }
  }
  EXPECT_EQ(xal::getivalf("SymNuPr1"), xal::getivalf("SymNuPr"));
}

INSTANTIATE_TEST_SUITE_P(Molecules, D2hMolecules, ::testing::ValuesIn(kD2hCases),
                         [](const auto& info) {
                           return "n" + std::to_string(info.index) + "_" +
                                  std::string(info.param.name).substr(0, 3 - (info.param.name[2] == ' '));
                         });

class D2hEdges : public PoolJob {};

TEST_F(D2hEdges, WaterInTheXZPlane) {
  Mol m = pgmol::water();
  std::vector<double> x = records(m);
  const std::vector<double> x0 = x;
  int nsym = 0, codes[7] = {0, 0, 0, 0, 0, 0, -9};
  xal::SymD2h(m.n(), x.data(), 1, 1e-5, nsym, codes);
  ASSERT_EQ(nsym, 3);
  for (int i = 0; i < 3; ++i) {  // two planes in place: centred along z only, not turned
    EXPECT_EQ(x[5 * i + 1], x0[5 * i + 1]);
    EXPECT_EQ(x[5 * i + 2], x0[5 * i + 2]);
  }
  EXPECT_EQ(codes[0], 1);
  EXPECT_EQ(codes[1], 2);
  EXPECT_EQ(codes[2], 4);
  EXPECT_EQ(codes[6], -9) << "slots after nsym are not touched";
  EXPECT_EQ(xal::getivalf("ngener"), 2);
  EXPECT_EQ(xal::getchtrim("Ptgroup"), "c2v");
  // Hydrogens 2 and 3 are each other's images under codes 1 and 4.
  const int img[3][3] = {{1, 3, 2}, {1, 2, 3}, {1, 3, 2}};
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(table("SymNuPr", (k - 1) * 3 + i), img[k - 1][i - 1]);
  for (int k = 4; k <= 7; ++k) EXPECT_EQ(table("nsyo", k), 0);
  EXPECT_NE(output().find("Symmetry found at threshold  0.10000E-04 :  x   y   xy\n"),
            std::string::npos);
  EXPECT_NE(output().find("Largest Abelian subgroup of the mol. point group is C2V\n"),
            std::string::npos);
}

TEST_F(D2hEdges, ThresholdZeroMovesNothing) {
  xal::setival("SymNuPr", 4242);
  Mol m = pgmol::water();
  std::vector<double> x = records(m);
  const std::vector<double> x0 = x;
  int nsym = 5, codes[7];
  xal::SymD2h(m.n(), x.data(), 0, 0.0, nsym, codes);
  EXPECT_EQ(nsym, 0);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(xal::getivalf("ngener"), 0);
  EXPECT_EQ(xal::getchtrim("Ptgroup"), "c1");
  EXPECT_EQ(xal::getivalf("SymNuPr"), 4242);
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(table("nsyo", k), 0);
}

// Hydrogen 3 lifted by delta along z: codes 1 and 4 miss by exactly delta
// (L1 distance); the others by more than 0.2.
TEST_F(D2hEdges, ApproximateSymmetryLines) {
  for (double delta : {0.15, 0.25}) {
    Mol m{"bent"};
    m.add("o", 8, 0, 0, 0.2);
    m.add("h", 1, 1.5, 0, -0.8);
    m.add("h", 1, -1.5, 0, -0.8 + delta);
    std::vector<double> x = records(m);
    int nsym = 0, codes[7];
    const std::size_t before = output().size();
    xal::SymD2h(m.n(), x.data(), 0, 1e-5, nsym, codes);
    const std::string out = output().substr(before);
    EXPECT_EQ(nsym, 1);
    EXPECT_EQ(codes[0], 2);
    const bool printed = out.find(" approximate symmetry x       0.150000\n") != std::string::npos &&
                         out.find(" approximate symmetry xy      0.150000\n") != std::string::npos;
    EXPECT_EQ(printed, delta < 0.2) << out;
    EXPECT_EQ(out.find("approximate") == std::string::npos, delta > 0.2) << out;
  }
}

TEST_F(D2hEdges, NearImagesEndAsExactImages) {
  Mol m{"water"};
  m.add("o", 8, 0, 0, 0.2217);
  m.add("h", 1, 1.4309, 0, -0.8868);
  m.add("h", 1, -1.4309 - 2e-6, 0, -0.8868 + 1e-6);
  std::vector<double> x = records(m);
  int nsym = 0, codes[7];
  xal::SymD2h(m.n(), x.data(), 0, 1e-5, nsym, codes);
  ASSERT_EQ(nsym, 3);
  EXPECT_EQ(x[6], -x[11]);
  EXPECT_EQ(x[8], x[13]);
  EXPECT_NEAR(x[6], 1.4309 + 1e-6, 1e-9);
}

// Four like centres off exact D2h by e = 0.7 t: each mirror plane maps them
// within t, the products of two planes only within 2t, so the closure adds
// C2(z) and the inversion; their image-table entries are still filled, with
// the images the ideal D2h layout gives.
TEST_F(D2hEdges, ClosureCodesGetTheirImages) {
  const double t = 1e-5, e = 0.7 * t, a = 1.3, b = 0.8;
  Mol m{"rectangle"};
  m.add("x", 50, 0, 0, 0);
  m.add("h", 1, a, b, 0);
  m.add("h", 1, -a + e, b, 0);
  m.add("h", 1, a, -b + e, 0);
  m.add("h", 1, -a + e, -b + e, 0);
  std::vector<double> x = records(m);
  int nsym = 0, codes[7];
  xal::SymD2h(m.n(), x.data(), 0, t, nsym, codes);
  ASSERT_EQ(nsym, 7);
  EXPECT_EQ(std::vector<int>(codes, codes + 7), std::vector<int>({1, 2, 3, 5, 6, 4, 7}));  // 4 and 7 from the closure
  // Ideal images of centres 1..5 per code: x and y signs decide the corner.
  auto corner = [](int sx, int sy) { return sx > 0 ? (sy > 0 ? 2 : 4) : (sy > 0 ? 3 : 5); };
  const int sgn[5][2] = {{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (int k = 1; k <= 7; ++k)
    for (int i = 1; i <= 5; ++i) {
      const int want = i == 1 ? 1
                              : corner(sgn[i - 1][0] * xal::abelian_sign(codes[k - 1], 1),
                                       sgn[i - 1][1] * xal::abelian_sign(codes[k - 1], 2));
      EXPECT_EQ(table("SymNuPr", (k - 1) * 5 + i), want) << "code " << codes[k - 1] << " centre " << i;
    }
}

// Two quartets of a C2h layout (C2 along z), the first off by e = 0.7 t
// along x at centres 1 and 4: C2(z) and the inversion each map the centres
// within t, the plane xy only within 2t. The closure adds the plane after
// the axis and the inversion; that set is named c2h, and the plane's
// image-table entries are filled.
TEST_F(D2hEdges, TwoFoldAxisWithInversionIsC2h) {
  const double t = 1e-5, e = 0.7 * t;
  Mol m{"c2h quartets"};
  const double a = 0.5, b = 0.3, c = 0.4, p = 0.2, q = -0.6, r = 0.3;
  m.add("h", 1, a + e, b, c);
  m.add("he", 2, -a, -b, c);
  m.add("h", 1, -a, -b, -c);
  m.add("he", 2, a - e, b, -c);
  m.add("li", 3, p, q, r);
  m.add("be", 4, -p, -q, r);
  m.add("li", 3, -p, -q, -r);
  m.add("be", 4, p, q, -r);
  std::vector<double> x = records(m);
  int nsym = 0, codes[7];
  xal::SymD2h(m.n(), x.data(), 0, t, nsym, codes);
  ASSERT_EQ(nsym, 3);
  EXPECT_EQ(std::vector<int>(codes, codes + 3), std::vector<int>({4, 7, 3}));
  EXPECT_EQ(xal::getchtrim("Ptgroup"), "c2h");
  EXPECT_EQ(xal::getivalf("ngener"), 2);
  EXPECT_NE(output().find(" approximate symmetry z "), std::string::npos) << output();
  const int img[3][8] = {{2, 1, 4, 3, 6, 5, 8, 7},   // C2(z)
                         {3, 4, 1, 2, 7, 8, 5, 6},   // inversion
                         {4, 3, 2, 1, 8, 7, 6, 5}};  // plane xy
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= 8; ++i)
      EXPECT_EQ(table("SymNuPr", (k - 1) * 8 + i), img[k - 1][i - 1]) << "code " << codes[k - 1];
}

// ---- symmetrisation -------------------------------------------------------------

// Six functions of a water-like molecule in the xz plane: O s, px, py, pz,
// H1 s, H2 s; operations sigma(yz), sigma(xz), C2(z) (codes 1, 2, 4).
struct Images {
  int ncf;
  std::vector<std::vector<int>> ops;  // signed images, one list per operation
  std::vector<int> codes;
};

Images water_images() {
  return {6,
          {{1, -2, 3, 4, 6, 5}, {1, 2, -3, 4, 5, 6}, {1, -2, -3, 4, 6, 5}},
          {1, 2, 4}};
}

std::vector<double> funpr(const Images& im) {
  std::vector<double> t(7 * std::size_t(im.ncf) / 2 + 8, 0.0);
  for (std::size_t k = 0; k < im.ops.size(); ++k)
    for (int i = 1; i <= im.ncf; ++i) xal::iputat(t.data(), int(k) + 1 + 7 * (i - 1), im.ops[k][i - 1]);
  return t;
}

// Sum over every operation of the group (identity included) of chi(g) g.M,
// with (g.M)(i', j') = s_i s_j M(i, j); the group is all products of the
// operations in the list (a closed Abelian group here).
std::vector<double> group_sum(const Images& im, const std::vector<double>& M,
                              const std::vector<double>& chi) {
  const int n = im.ncf;
  std::vector<double> out(M.size(), 0.0);
  std::vector<std::vector<int>> g = {{}};
  for (int i = 1; i <= n; ++i) g[0].push_back(i);
  for (const auto& op : im.ops) g.push_back(op);
  for (std::size_t k = 0; k < g.size(); ++k)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const int a = g[k][i - 1], b = g[k][j - 1];
        const double s = (a < 0) != (b < 0) ? -1.0 : 1.0;
        out[(std::abs(a) - 1) + n * (std::abs(b) - 1)] += chi[k] * s * M[(i - 1) + n * (j - 1)];
      }
  return out;
}

std::vector<double> pack(const std::vector<double>& sq, int n) {
  std::vector<double> p;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) p.push_back(sq[i + n * j]);
  return p;
}

std::vector<double> random_square(int n, bool symmetric, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> m(std::size_t(n) * n);
  for (auto& v : m) v = u(gen);
  if (symmetric)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) m[i + n * j] = m[j + n * i];
  return m;
}

class Symmetrise : public xaltest::FreshJob {};

TEST_F(Symmetrise, WorkedExampleOfSymmpack) {
  // One generator swapping functions 1 and 2.
  const Images im{3, {{2, 1, 3}}, {1}};
  auto t = funpr(im);
  std::vector<double> P = {1, 0, 3, 0, 0, 5};
  double change = -1;
  xal::symmpack(1, 3, P.data(), t.data(), change);
  EXPECT_DOUBLE_EQ(P[0], 2.0);
  EXPECT_DOUBLE_EQ(P[2], 2.0);
  EXPECT_DOUBLE_EQ(P[5], 5.0);
  EXPECT_DOUBLE_EQ(change, 1.0);
}

TEST_F(Symmetrise, AgainstTheSumOverTheGroup) {
  const Images im = water_images();
  const int n = im.ncf;
  auto t = funpr(im);
  const std::vector<double> ones(4, 1.0);
  const std::vector<double> chix = {1, -1, 1, -1};  // sign of x under E, s(yz), s(xz), C2(z)

  // symmpack: the group average; a second pass changes nothing.
  const auto S = random_square(n, true, 7);
  auto avg = group_sum(im, S, ones);
  for (auto& v : avg) v /= 4;
  auto P = pack(S, n);
  double change = 0;
  xal::symmpack(2, n, P.data(), t.data(), change);
  const auto ref = pack(avg, n);
  for (std::size_t q = 0; q < P.size(); ++q) EXPECT_NEAR(P[q], ref[q], 1e-14);
  EXPECT_GT(change, 0.0);
  xal::symmpack(2, n, P.data(), t.data(), change);
  EXPECT_LT(change, 1e-15);

  // focksymm_scf: the plain sum over the four operations.
  auto F = pack(S, n);
  xal::focksymm_scf(2, n, 1, F.data(), t.data());
  const auto fsum = pack(group_sum(im, S, ones), n);
  for (std::size_t q = 0; q < F.size(); ++q) EXPECT_NEAR(F[q], fsum[q], 1e-13);

  // gradsym: the sum weighted by the sign of x, on a general square matrix.
  auto M = random_square(n, false, 11);
  const auto gsum = group_sum(im, M, chix);
  xal::gradsym(2, im.codes.data(), n, t.data(), 1, M.data());
  for (std::size_t q = 0; q < M.size(); ++q) EXPECT_NEAR(M[q], gsum[q], 1e-13);

  // No symmetry: nothing changes.
  auto P0 = pack(S, n);
  const auto P0c = P0;
  xal::symmpack(0, n, P0.data(), t.data(), change);
  xal::focksymm_scf(0, n, 1, P0.data(), t.data());
  EXPECT_EQ(P0, P0c);
  EXPECT_EQ(change, 0.0);
}

TEST_F(Symmetrise, MultifockStops) {
  const Images im = water_images();
  auto t = funpr(im);
  std::vector<double> F(21, 1.0);
  xaltest::expect_termination([&] { xal::focksymm_scf(2, 6, 2, F.data(), t.data()); });
  EXPECT_NE(output().find("illegal use of multifock"), std::string::npos);
  EXPECT_EQ(F, std::vector<double>(21, 1.0));
}

// ---- orbital labels -------------------------------------------------------------

class OrbitalLabels : public PoolJob {};

TEST_F(OrbitalLabels, WaterListing) {
  const Images im = water_images();
  const int n = im.ncf;
  auto t = funpr(im);
  xal::setchval("Sflies", "c2v ");
  xal::setchval("Abelian", "c2v");
  const double r = 1 / std::sqrt(2.0);
  // Columns: O s, H+H, O py, O pz, H-H | a non-adapted mix of px and py.
  std::vector<double> C(n * n, 0.0);
  auto set = [&](int orb, int f, double v) { C[(f - 1) + n * (orb - 1)] = v; };
  set(1, 1, 1);
  set(2, 5, r), set(2, 6, r);
  set(3, 3, 1);
  set(4, 4, 1);
  set(5, 5, r), set(5, 6, -r);
  set(6, 2, r), set(6, 3, r);
  std::vector<double> S = pack(std::vector<double>(n * n, 0.0), n);
  for (int i = 1; i <= n; ++i) S[i * (i + 1) / 2 - 1] = 1.0;
  // Orbitals 4 and 5 within 1e-5: no mark in an Abelian full group.
  const double e[6] = {-20.5, -1.3, -0.7, -0.500001, -0.5, 0.2};
  const std::size_t before = output().size();
  xal::orbsymm(3, n, 5, 10, C.data(), S.data(), t.data(), 1, e);
  const std::string expect =
      "   orbital symmetries and energies\n"
      "   occupied orbitals\n"
      "   1   A1           A1           B1           A1           B2      \n"
      "    -20.50000     -1.30000     -0.70000     -0.50000     -0.50000\n"
      "   virtual orbitals\n"
      "   6    ?      \n"
      "      0.20000\n"
      " Summary occupancy  A1    B1    B2\n"
      "                     3     1     1\n";
  EXPECT_EQ(output().substr(before), expect);
  int nreq = 0, nmark = 0;
  xal::PoolWord lastw = 0, avail = 0, highw = 0, basem1 = 0;
  xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
  EXPECT_EQ(nreq, 1) << "the work blocks are released";
}

// Mirror-plane molecule of a c3v group: degenerate occupied orbitals get
// the mark; seven occupied orbitals print in rows of five and two.
TEST_F(OrbitalLabels, DegeneracyMarkAndRows) {
  const int n = 8;
  Images im{n, {{1, 2, 3, 4, 5, 6, 7, 8}}, {2}};
  auto t = funpr(im);
  xal::setchval("Sflies", "c3v ");
  xal::setchval("Abelian", "cs ");
  std::vector<double> C(n * n, 0.0), S = pack(std::vector<double>(n * n, 0.0), n);
  for (int i = 1; i <= n; ++i) C[(i - 1) * (n + 1)] = 1.0, S[i * (i + 1) / 2 - 1] = 1.0;
  const double e[8] = {-1.0, -0.999999, -0.8, -0.7, -0.6, -0.5, -0.4, 0.1};
  const std::size_t before = output().size();
  xal::orbsymm(1, n, 7, 20, C.data(), S.data(), t.data(), 1, e);
  const std::string out = output().substr(before);
  EXPECT_NE(out.find("   1   A' (E)       A' (E)       A'           A'           A'      \n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("\n   6   A'           A'      \n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n   8   A'      \n      0.10000\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" Summary occupancy  A'\n                     7\n"), std::string::npos) << out;

  // No symmetry: headers and energies only.
  const std::size_t b2 = output().size();
  xal::orbsymm(0, n, 2, 0, C.data(), S.data(), t.data(), 1, e);
  EXPECT_EQ(output().substr(b2),
            "   orbital symmetries and energies\n   occupied orbitals\n"
            "     -1.00000     -1.00000\n");
}

}  // namespace
