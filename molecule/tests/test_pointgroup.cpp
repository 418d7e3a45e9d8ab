// Point-group finder tests.
// - PointGroups: group name and operation count of exactly symmetric
//   molecules in a generic orientation; the operations are orthogonal,
//   closed and map the molecule onto itself; the standard frame puts the
//   reference elements where the conventions say.
// - Linear and small cases: one atom, diatomics along z or kept in the input
//   axes, linear molecules left off z.
// - Loose threshold: the search keeps the last group that fitted.
// - Numerical routines: the diagonaliser's worked example, frames, order
//   codes of improper rotations, the icosahedral constant.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "molecule/pointgroup.h"
#include "molecule/pointgroup_search.h"
#include "molecule/tests/symmols.h"
#include "molecule/tests/symtest.h"
#include "tests/support/xaltest.h"

namespace {

using pgmol::Mol;
using symtest::maxdiff;
using symtest::mul3;

// Index (0-based) of the listed operation within tol of m, -1 when none.
int find_op(const std::vector<double>& ops, int nops, const double* m, double tol) {
  for (int k = 0; k < nops; ++k)
    if (maxdiff(&ops[9 * k], m) < tol) return k;
  return -1;
}

// Orthogonality and closure of a group of 3 x 3 matrices.
void expect_group(const std::vector<double>& ops, int nops, double tol) {
  static constexpr double kI[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_LT(maxdiff(&ops[0], kI), tol) << "operation 1 is not the unit matrix";
  for (int a = 0; a < nops; ++a) {
    double t[9], p[9];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) t[i + 3 * j] = ops[9 * a + j + 3 * i];
    mul3(t, &ops[9 * a], p);
    EXPECT_LT(maxdiff(p, kI), tol) << "operation " << a + 1 << " not orthogonal";
    for (int b = 0; b < nops; ++b) {
      mul3(&ops[9 * a], &ops[9 * b], p);
      EXPECT_GE(find_op(ops, nops, p, tol), 0) << "product " << a + 1 << " x " << b + 1;
    }
  }
}

// Every operation carries every centre onto a centre of the same label.
void expect_maps_molecule(const Mol& m, const std::vector<double>& ops, int nops, double tol) {
  for (int k = 0; k < nops; ++k)
    for (int i = 0; i < m.n(); ++i) {
      double v[3];
      for (int r = 0; r < 3; ++r)
        v[r] = ops[9 * k + r] * m.xyz[3 * i] + ops[9 * k + r + 3] * m.xyz[3 * i + 1] +
               ops[9 * k + r + 6] * m.xyz[3 * i + 2];
      bool hit = false;
      for (int j = 0; j < m.n() && !hit; ++j)
        hit = m.labels[j] == m.labels[i] && std::hypot(v[0] - m.xyz[3 * j], v[1] - m.xyz[3 * j + 1],
                                                       v[2] - m.xyz[3 * j + 2]) < tol;
      EXPECT_TRUE(hit) << m.name << ": operation " << k + 1 << " loses centre " << i + 1;
    }
}

std::vector<double> diag(double a, double b, double c) { return {a, 0, 0, 0, b, 0, 0, 0, c}; }
std::vector<double> rotz(double angle, double q) {
  return {std::cos(angle), std::sin(angle), 0, -std::sin(angle), std::cos(angle), 0, 0, 0, q};
}

struct GroupCase {
  Mol (*build)();
  const char* group;
  int nops;
  // Elements the standard frame must contain (matrices in that frame).
  std::vector<std::vector<double>> frame_ops;
};

Mol staggered() { return pgmol::ethane(pgmol::kPi / 3, "staggered C2H6"); }
Mol eclipsed() { return pgmol::ethane(0.0, "eclipsed C2H6"); }

const double kPi = pgmol::kPi;

std::vector<GroupCase> group_cases() {
  return {
      {pgmol::water, "c2v ", 4, {rotz(kPi, 1), diag(1, -1, 1)}},
      {pgmol::ammonia, "c3v ", 6, {rotz(2 * kPi / 3, 1), diag(1, -1, 1)}},
      {pgmol::benzene, "d6h ", 24, {rotz(kPi / 3, 1), diag(1, -1, -1), diag(1, 1, -1)}},
      {pgmol::methane, "td  ", 24, {rotz(kPi / 2, -1), diag(1, -1, -1)}},
      {pgmol::sf6, "oh  ", 48, {rotz(kPi / 2, 1), diag(1, -1, -1), diag(1, 1, -1)}},
      {pgmol::icosahedron, "ih  ", 120, {rotz(2 * kPi / 5, 1), diag(-1, -1, -1)}},
      {pgmol::fullerene, "ih  ", 120, {rotz(2 * kPi / 5, 1), diag(1, -1, 1)}},
      {pgmol::ethylene, "d2h ", 8, {diag(1, -1, -1), diag(-1, 1, -1), diag(-1, -1, 1)}},
      {pgmol::allene, "d2d ", 8, {rotz(kPi / 2, -1), diag(1, -1, -1)}},
      {staggered, "d3d ", 12, {rotz(kPi / 3, -1), diag(1, -1, -1)}},
      {eclipsed, "d3h ", 12, {rotz(2 * kPi / 3, 1), diag(1, -1, -1), diag(1, 1, -1)}},
      {pgmol::peroxide, "c2  ", 2, {rotz(kPi, 1)}},
      {pgmol::difluoroethylene, "c2h ", 4, {rotz(kPi, 1), diag(1, 1, -1)}},
      {pgmol::boric, "c3h ", 6, {rotz(2 * kPi / 3, 1), diag(1, 1, -1)}},
      {pgmol::hocl, "cs  ", 2, {diag(1, 1, -1)}},
      {pgmol::chfclbr, "c1  ", 1, {}},
      {pgmol::hcn, "c*v ", 4, {diag(-1, -1, 1)}},
      {pgmol::co2, "d*h ", 8, {diag(-1, -1, -1)}},
  };
}

class PointGroups : public xaltest::FreshJob, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(PointGroups, NameCountAndOperations) {
  const GroupCase& c = GetParam();
  Mol m = c.build();
  double R[9];
  pgmol::euler(0.37, 1.11, -0.52, R);  // a generic orientation
  m.turn(R);
  m.centre();
  const double thr = 1e-5;

  // First call: name, operations in the input frame, molecule turned.
  std::vector<double> ops(9 * 120), xyz = m.xyz;
  std::string group;
  int nops = 0, ierr = 0;
  xal::FindGRP(xyz.data(), m.labels, m.n(), ops.data(), 120, thr, 1, group, nops, ierr);
  ASSERT_EQ(ierr, 0) << m.name;
  EXPECT_EQ(group, c.group) << m.name;
  ASSERT_EQ(nops, c.nops) << m.name;
  // Operations to rounding (the molecule is exact): tolerance 1e-12.
  expect_group(ops, nops, 1e-12);
  // A linear molecule comes back along z, its operations in that frame.
  Mol first = m;
  if (std::string(c.group).find('*') != std::string::npos) first.xyz = xyz;
  expect_maps_molecule(first, ops, nops, 1e-9);

  // Second call in the turned frame: same group, operations in that frame.
  Mol turned = m;
  turned.xyz = xyz;
  std::vector<double> ops2(9 * 120), xyz2 = xyz;
  std::string group2;
  xal::FindGRP(xyz2.data(), m.labels, m.n(), ops2.data(), 120, thr, 0, group2, nops, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(group2, c.group);
  ASSERT_EQ(nops, c.nops);
  EXPECT_EQ(xyz2, xyz) << "the second call must not move the molecule";
  expect_group(ops2, nops, 1e-12);
  expect_maps_molecule(turned, ops2, nops, 1e-9);
  for (const auto& f : c.frame_ops)
    EXPECT_GE(find_op(ops2, nops, f.data(), 1e-9), 0) << m.name << ": element missing in the frame";
}

INSTANTIATE_TEST_SUITE_P(Molecules, PointGroups, ::testing::ValuesIn(group_cases()),
                         [](const auto& info) {
                           std::string s = info.param.group;
                           for (char& ch : s)
                             if (ch == ' ') ch = '_';
                             else if (ch == '*') ch = 'X';
                           return "n" + std::to_string(info.index) + "_" + s;
                         });

class FinderEdges : public xaltest::FreshJob {};

TEST_F(FinderEdges, SingleAtomIsIhWithTheLinearOperations) {
  std::vector<std::string> lab = {"ne      "};
  double xyz[3] = {0, 0, 0};
  std::vector<double> ops(9 * 120);
  std::string g;
  int nops = 0, ierr = 0;
  xal::FindGRP(xyz, lab, 1, ops.data(), 120, 1e-5, 1, g, nops, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(g, "ih  ");
  EXPECT_EQ(nops, 8);
  EXPECT_NE(output().find("**WARNING** in SYMMETRY module\n  Attempting to Diagonalize Zero Matrix"),
            std::string::npos);
}

struct LinearCase {
  const char* a;
  const char* b;
  const char* group;
  int nops;
};

// With the orientation flag a linear molecule comes along z with x = y = 0
// exactly and the turn reported carries the input there; without it the
// molecule keeps the input axes, on its line through the origin, and its
// operations (in those axes) map it onto itself.
TEST_F(FinderEdges, DiatomicsOnTheirAxis) {
  const LinearCase cases[] = {{"h       ", "h       ", "d*h ", 8}, {"h       ", "f       ", "c*v ", 4}};
  const double in[6] = {0.3, -0.4, 0.5, -0.3, 0.4, -0.5};  // along (0.3, -0.4, 0.5)
  for (const auto& c : cases)
    for (const int orient : {1, 0}) {
      SCOPED_TRACE(std::string(c.group) + (orient ? " oriented" : " input axes"));
      std::vector<std::string> lab = {c.a, c.b};
      double xyz[6];
      std::copy(in, in + 6, xyz);
      std::vector<double> ops(9 * 120);
      std::string g;
      int nops = 0, ierr = 0;
      double turn[9];
      xal::FindGRP(xyz, lab, 2, ops.data(), 120, 1e-5, orient, g, nops, ierr, turn);
      EXPECT_EQ(ierr, 0);
      EXPECT_EQ(g, c.group);
      ASSERT_EQ(nops, c.nops);
      expect_group(ops, nops, 1e-12);
      Mol m{"diatomic"};
      m.labels = lab;
      m.xyz.assign(xyz, xyz + 6);
      expect_maps_molecule(m, ops, nops, 1e-12);
      for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k) {
          const double t = turn[k] * in[3 * i] + turn[k + 3] * in[3 * i + 1] + turn[k + 6] * in[3 * i + 2];
          EXPECT_NEAR(t, xyz[3 * i + k], 1e-12) << "turn . input = output";
          if (orient) {
            EXPECT_EQ(xyz[3 * i + k], k == 2 ? xyz[3 * i + k] : 0.0);
          } else {
            EXPECT_NEAR(xyz[3 * i + k], in[3 * i + k], 1e-12);
          }
        }
      }
      EXPECT_NEAR(std::fabs(xyz[2] - xyz[5]), orient ? 2 * std::sqrt(0.5) : 1.0, 1e-12);
    }
}

// A ring of twenty atoms (d20h, 80 operations) with a threshold so loose
// that a three-fold axis passes too: with it the group would exceed 120
// operations, so that generator is dropped and d20h stays.
TEST_F(FinderEdges, LooseThresholdKeepsTheLastGroupThatFitted) {
  Mol m{"ring"};
  for (int k = 0; k < 20; ++k)
    m.add("c", 6, 2.0 * std::cos(kPi * k / 10), 2.0 * std::sin(kPi * k / 10), 0.0);
  for (double thr : {1e-5, 0.45}) {
    std::vector<double> ops(9 * 120), xyz = m.xyz;
    std::string g;
    int nops = 0, ierr = 0;
    xal::FindGRP(xyz.data(), m.labels, m.n(), ops.data(), 120, thr, 0, g, nops, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(g, "d20h");
    ASSERT_EQ(nops, 80);
    expect_group(ops, nops, 1e-9);
    const bool warned =
        output().find("  Number of operations found greater than maximum 120 0") != std::string::npos;
    EXPECT_EQ(warned, thr > 0.1) << "threshold " << thr;
  }
}

class SymNumeric : public xaltest::FreshJob {};

TEST_F(SymNumeric, JacobiWorkedExample) {
  const double b = 0.7946544722917661, c = std::sqrt(1 - b * b);
  double ap[6] = {1 - 1.5 * b * b, 0, -0.5, 1.5 * b * c, 0, 1 - 1.5 * c * c};
  double v[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int ierr = 1;
  xal::JacobiP(ap, v, 3, 1e-14, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(ap[0], -0.5, 1e-15);
  EXPECT_NEAR(ap[2], -0.5, 1e-15);
  EXPECT_NEAR(ap[5], 1.0, 1e-15);
  const double sgn = v[6] < 0 ? -1 : 1;
  EXPECT_NEAR(sgn * v[6], 0.60706199820669, 1e-13);
  EXPECT_NEAR(sgn * v[7], 0.0, 1e-13);
  EXPECT_NEAR(sgn * v[8], 0.79465447229177, 1e-13);

  // Already diagonal: unit eigenvectors, nothing rotated.
  double dg[6] = {3, 0, 1, 0, 0, 2};
  double u[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  xal::JacobiP(dg, u, 3, 1e-10, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(std::vector<double>(u, u + 9), std::vector<double>({1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(SymNumeric, IcosahedralConstant) {
  double v[3];
  int ierr = 1;
  xal::IcoCos(v, ierr);
  EXPECT_EQ(ierr, 0);
  // cos of the C5-C3 angle: 1/sqrt(3) * phi^2 / sqrt(phi^2 + 1)... closed form
  // (phi + 1)/sqrt(3 (phi + 2)) with phi the golden ratio.
  const double phi = (1 + std::sqrt(5.0)) / 2;
  EXPECT_NEAR(v[2], (phi + 1) / std::sqrt(3 * (phi + 2)), 1e-14);
  EXPECT_NEAR(v[2], 0.7946544722917661, 1e-15);
}

TEST_F(SymNumeric, FramesAndVectorTests) {
  const double z[3] = {1, 0, 0};
  double X[3], Y[3];
  int ierr = 1;
  xal::AxisFrame(z, X, Y, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(std::vector<double>(X, X + 3), std::vector<double>({0, 1, 0}));
  EXPECT_EQ(std::vector<double>(Y, Y + 3), std::vector<double>({0, 0, 1}));

  double frame[9];
  const double one[3] = {0, 2, 0};
  xal::GSortho(1, one, frame, ierr);
  EXPECT_EQ(ierr, 2);
  const double units[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  xal::GSortho(3, units, frame, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(std::vector<double>(frame, frame + 9), std::vector<double>(units, units + 9));
  xal::GSortho(0, units, frame, ierr);
  EXPECT_EQ(ierr, 4);

  const double a[3] = {0, 0, 1}, b[3] = {0, 0, -1};
  EXPECT_TRUE(xal::VecPar(a, b, 1e-8));
  EXPECT_FALSE(xal::VecPerp(a, b, 1e-8));
}

// SymOpMat gives the matrix of the map RotVec / SRotVec performs.
TEST_F(SymNumeric, OperationMatrixMatchesPointMaps) {
  const double Z[3] = {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
  double X[3], Y[3];
  int ierr = 0;
  xal::AxisFrame(Z, X, Y, ierr);
  const double p[3] = {0.3, -1.2, 2.5};
  for (double q : {1.0, -1.0}) {
    double R[9], viaR[3], viaMap[3];
    xal::SymOpMat(X, Y, Z, 0.7, q, R);
    for (int k = 0; k < 3; ++k) viaR[k] = R[k] * p[0] + R[k + 3] * p[1] + R[k + 6] * p[2];
    if (q > 0)
      xal::RotVec(X, Y, Z, p, 0.7, viaMap);
    else
      xal::SRotVec(X, Y, Z, p, 0.7, viaMap);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(viaR[k], viaMap[k], 1e-14);
  }
}

// Order codes of single elements: the cyclic group of the element, classified.
TEST_F(SymNumeric, OrderCodesOfImproperRotations) {
  struct C {
    int n;     // rotation by 2 pi / n
    double q;  // +1 proper, -1 improper
    int code;
  };
  const C cases[] = {{3, -1, -3}, {6, -1, -6}, {5, -1, -5}, {10, -1, -10}, {4, -1, -4},
                     {2, -1, -2}, {1, -1, -1}, {5, 1, 5},   {2, 1, 2},     {8, -1, -8}};
  for (const auto& c : cases) {
    const double Z[3] = {0.6, 0.0, 0.8};
    double X[3], Y[3], G[9];
    int ierr = 0;
    xal::AxisFrame(Z, X, Y, ierr);
    xal::SymOpMat(X, Y, Z, 2 * kPi / c.n, c.q, G);
    std::vector<double> ops(9 * 120, 0.0);
    ops[0] = ops[4] = ops[8] = 1.0;
    int nops = 1;
    xal::AddSymOp(G, ops.data(), 1, nops, 120, 1e-5, ierr);
    ASSERT_EQ(ierr, 0);
    std::vector<int> inv(nops);
    xal::FindInv(ops.data(), nops, 1e-5, inv.data(), ierr);
    ASSERT_EQ(ierr, 0);
    xal::PgClass cl;
    xal::ClassOps(ops.data(), nops, inv.data(), 1e-5, cl, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(cl.code[1], c.code) << "n " << c.n << " q " << c.q;
    if (c.code != -2) {  // the inversion has no axis
      EXPECT_TRUE(xal::VecPar(&cl.axis[3], Z, 1e-10));
    }
  }
}

TEST_F(SymNumeric, ClosureBeyondTheMaximumWarns) {
  double G[9];
  const double Z[3] = {0, 0, 1}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  xal::SymOpMat(X, Y, Z, 2 * kPi / 6, 1.0, G);
  std::vector<double> ops(9 * 4, 0.0);
  ops[0] = ops[4] = ops[8] = 1.0;
  int nops = 1, ierr = 0;
  xal::AddSymOp(G, ops.data(), 1, nops, 4, 1e-5, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_NE(output().find("  Number of operations found greater than maximum 4 0"),
            std::string::npos);
}

}  // namespace
