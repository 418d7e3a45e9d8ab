// B-matrices of a primitive list and delocalised coordinates.
//   BMat     the full, compact and coordinate B-matrices agree (U = I);
//            weight 0, a failing primitive, the stops of ActBMAT and
//            DelBMAT with its records and TryDelBMAT's way out, torsion
//            modes and the value flag
//   MakeDIC  U against the eigenvectors of G = B B^T from LAPACK dsyev;
//            the redundancy report, too many coordinates, missing motions
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "framework/linalg_lapack.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/xaltest.h"

namespace {

using intctest::make_list;

// Five atoms with no special angles, and primitives of every type.
const std::vector<double> kX = {0, 0, 0,   1.5, 0.2, 0.1, 2.2, 1.4, 0.3,
                                3.4, 1.6, 1.5, 0.2, -1.3, 0.9};
xal::primint mixed() {
  return make_list({{1, {1, 2}}, {1, {2, 3}}, {2, {1, 3, 2}}, {3, {1, 3, 5, 2}}, {4, {1, 2, 3, 4}},
                    {5, {1, 4, 3, 5}}, {6, {1, 4, 3, 5}}, {7, {1, 4}}, {4, {5, 1, 2, 3}}});
}

class BMat : public xaltest::FreshJob {};

TEST_F(BMat, FullCompactAndCoordinateMatricesAgree) {
  auto p = mixed();
  const int n = 5, np = p.np, n3 = 3 * n;
  std::vector<double> B(std::size_t(n3 * np), 7.0), v1(static_cast<std::size_t>(np)), v2(v1), v3(v1);
  int ierr = 5;
  xal::PrimBMAT(n, kX.data(), p, 1, 1, 0, 1.5, 0, B.data(), v1.data(), ierr);
  ASSERT_EQ(ierr, 0);
  // Compact rows hold the non-zero elements of each column.
  std::vector<double> bd(std::size_t(12 * np), 9.0);
  std::vector<int> bi(std::size_t(12 * np), 9);
  xal::ActBMAT(n, kX.data(), p, 1, 1, 0, 1.5, 0, bd.data(), bi.data(), v2.data(), ierr);
  EXPECT_EQ(ierr, 0);
  for (int q = 0; q < np; ++q) {
    std::vector<double> col(std::size_t(n3), 0.0);
    for (int k = 0; k < 3 * xal::prim_atoms(p.ktyp[std::size_t(q)]); ++k)
      col[std::size_t(bi[std::size_t(12 * q + k)] - 1)] += bd[std::size_t(12 * q + k)];
    for (int r = 0; r < n3; ++r) EXPECT_EQ(col[std::size_t(r)], B[std::size_t(r + n3 * q)]);
  }
  // U = I reproduces the full matrix.
  std::vector<double> U(std::size_t(np * np), 0.0), D(std::size_t(n3 * np), 3.0);
  for (int q = 0; q < np; ++q) U[std::size_t(q + np * q)] = 1.0;
  xal::DelBMAT(n, kX.data(), p, 1, 1, 0, 1.5, 0, np, U.data(), D.data(), v3.data(), ierr);
  EXPECT_EQ(ierr, 0);
  for (std::size_t k = 0; k < B.size(); ++k) EXPECT_NEAR(D[k], B[k], 1e-15);
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(v1, v3);
  EXPECT_DOUBLE_EQ(v1[7], 1.5 / intctest::dist(kX.data(), 1, 4));
}

TEST_F(BMat, OneStretch) {
  auto p = make_list({{1, {1, 2}}});
  const std::vector<double> x = {0, 0, 0, 0, 0, 2};
  std::vector<double> B(6), v(1);
  int ierr = 0;
  xal::PrimBMAT(2, x.data(), p, 1, 1, 0, 1.0, 0, B.data(), v.data(), ierr);
  EXPECT_EQ(v[0], 2.0);
  EXPECT_EQ(B, (std::vector<double>{0, 0, -1, 0, 0, 1}));
  std::vector<double> bd(12);
  std::vector<int> bi(12);
  xal::ActBMAT(2, x.data(), p, 1, 1, 0, 1.0, 0, bd.data(), bi.data(), v.data(), ierr);
  EXPECT_EQ(std::vector<int>(bi.begin(), bi.begin() + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(std::vector<double>(bd.begin(), bd.begin() + 6), (std::vector<double>{0, 0, -1, 0, 0, 1}));
}

TEST_F(BMat, InactiveAndFailingPrimitives) {
  // Ten primitives; the fifth is a straight bend (atoms 1-5-6 on a line).
  std::vector<double> x = kX;
  x.insert(x.end(), {-1.5, -0.2, -0.1});  // atom 6: atom 2 mirrored through atom 1
  auto p = make_list({{1, {1, 2}}, {1, {2, 3}}, {2, {1, 3, 2}}, {4, {1, 2, 3, 4}}, {2, {2, 6, 1}},
                      {1, {3, 4}}, {1, {1, 5}}, {2, {2, 4, 3}}, {7, {1, 4}}, {1, {4, 5}}});
  const int n = 6, np = 10, n3 = 18;
  std::vector<double> B(std::size_t(n3 * np), 1.0), v(std::size_t(np), 1.0);
  int ierr = 0;
  xal::PrimBMAT(n, x.data(), p, 1, 1, 0, 1.0, 4, B.data(), v.data(), ierr);
  EXPECT_EQ(ierr, -1);
  for (int q = 0; q < np; ++q) {
    double colsum = 0.0;
    for (int r = 0; r < n3; ++r) colsum += std::abs(B[std::size_t(r + n3 * q)]);
    EXPECT_EQ(colsum > 0, q < 4) << "column " << q + 1;
    EXPECT_EQ(v[std::size_t(q)] != 0.0, q < 4) << "value " << q + 1;
  }
  EXPECT_NE(output().find("\n  ***ERROR*** B-Matrix Construction  Internal Coordinate   5\n"
                          "     Bending coordinate is virtually Linear\n"
                          "     Internal Coordinate   5 became Ill-Conditioned\n"),
            std::string::npos)
      << output();

  // Weight 0: no column, no value; the rest go on.
  p.wt[4] = 0.0;
  xal::PrimBMAT(n, x.data(), p, 1, 1, 0, 1.0, 0, B.data(), v.data(), ierr);
  EXPECT_EQ(ierr, 0);
  for (int r = 0; r < n3; ++r) EXPECT_EQ(B[std::size_t(r + n3 * 4)], 0.0);
  EXPECT_EQ(v[4], 0.0);
  EXPECT_GT(v[9], 0.0);
  std::vector<double> U(std::size_t(np * 2), 0.5), D(static_cast<std::size_t>(n3 * 2));
  xal::DelBMAT(n, x.data(), p, 1, 1, 0, 1.0, 0, 2, U.data(), D.data(), v.data(), ierr);
  EXPECT_EQ(ierr, 0);

  // ActBMAT and DelBMAT stop the run on the failing primitive, its records
  // on the output at every print level.
  p.wt[4] = 1.0;
  const std::string rec = "\n  ***ERROR*** B-Matrix Construction  Internal Coordinate   5\n"
                          "     Bending coordinate is virtually Linear\n"
                          "     Internal Coordinate   5 became Ill-Conditioned\n";
  std::vector<double> bd(static_cast<std::size_t>(12 * np));
  std::vector<int> bi(static_cast<std::size_t>(12 * np));
  const std::function<void()> stops[] = {
      [&] { xal::ActBMAT(n, x.data(), p, 1, 1, 0, 1.0, 3, bd.data(), bi.data(), v.data(), ierr); },
      [&] { xal::DelBMAT(n, x.data(), p, 1, 1, 0, 1.0, 3, 2, U.data(), D.data(), v.data(), ierr); }};
  for (const auto& stop : stops) {
    intctest::fresh_output();
    EXPECT_EQ(xaltest::expect_termination(stop).status, 9);
    EXPECT_EQ(output(), rec);
  }
  // The variant with a way out writes nothing and hands the records back.
  intctest::fresh_output();
  std::string fail;
  EXPECT_FALSE(xal::TryDelBMAT(n, x.data(), p, 1, 1, 0, 1.0, 3, 2, U.data(), D.data(), v.data(), ierr, fail));
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(fail + "\n", rec);
  EXPECT_EQ(output(), "");
}

TEST_F(BMat, TorsionModesAndTheValueFlag) {
  auto p = mixed();
  std::vector<double> B(static_cast<std::size_t>(15 * p.np)), v(std::size_t(p.np), 4.0);
  int ierr = 0;
  // Value flag 0: values neither cleared nor written.
  xal::PrimBMAT(5, kX.data(), p, 0, 1, 0, 1.0, 0, B.data(), v.data(), ierr);
  EXPECT_EQ(v, std::vector<double>(std::size_t(p.np), 4.0));
  EXPECT_EQ(p.ref[4], 0.0);
  // Mode 1 writes the torsions' references, mode 2 reads them.
  xal::PrimBMAT(5, kX.data(), p, 1, 1, 1, 1.0, 0, B.data(), v.data(), ierr);
  EXPECT_EQ(p.ref[4], v[4]);
  EXPECT_EQ(p.ref[8], v[8]);
  EXPECT_EQ(p.ref[0], 0.0);
  const double t = v[4], s = t > 0 ? 1.0 : -1.0;
  ASSERT_GT(std::abs(t), 1.0);
  p.ref[4] = -3.0 * s;
  xal::PrimBMAT(5, kX.data(), p, 1, 1, 2, 1.0, 0, B.data(), v.data(), ierr);
  EXPECT_EQ(p.ref[4], -3.0 * s);
  EXPECT_NEAR(v[4], t - s * 2 * std::numbers::pi, 1e-15);
}

// ---------------------------------------------------------------------------

struct Dic {
  std::vector<double> U, eig;
  int ierr = 99;
};

// U of the list at x with nd coordinates (compact rows from ActBMAT).
Dic dic(xal::primint& p, const std::vector<double>& x, int nd, int iprnt = 3) {
  const int np = p.np, n = int(x.size() / 3);
  std::vector<double> bd(std::size_t(12 * np)), v(static_cast<std::size_t>(np));
  std::vector<int> bi(std::size_t(12 * np)), ifail(static_cast<std::size_t>(np));
  int ierr = 0;
  xal::ActBMAT(n, x.data(), p, 1, 1, 1, 1.0, 0, bd.data(), bi.data(), v.data(), ierr);
  Dic d;
  d.U.assign(std::size_t(np * std::max(nd, 1)), 0.0);
  d.eig.assign(std::size_t(np), 0.0);
  std::vector<double> G(std::size_t(np * (np + 1) / 2));
  xal::MakeDIC(n, np, nd, iprnt, p.ktyp, bd.data(), bi.data(), G.data(), d.eig.data(), ifail.data(),
               d.U.data(), d.ierr);
  return d;
}

// Twelve random atoms joined by a minimally rigid set of 30 distances
// (a triangle, then each atom to three earlier ones), plus three more.
std::vector<double> twelve_atoms(xal::primint& p) {
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> box(-3, 3);
  std::vector<double> x(36);
  for (double& v : x) v = box(gen);
  p = xal::primint(40);
  p.add(1, 2, 1);
  p.add(1, 3, 1);
  p.add(1, 3, 2);
  for (int a = 4; a <= 12; ++a)
    for (int b : {a - 1, a - 2, a - 3}) p.add(1, a, b);
  p.add(1, 12, 1);
  p.add(1, 11, 2);
  p.add(1, 10, 4);
  return x;
}

class DelocalisedCoordinates : public xaltest::FreshJob {};

TEST_F(DelocalisedCoordinates, SpanTheLargestEigenvectorsOfG) {
  xal::primint p;
  const auto x = twelve_atoms(p);
  const int np = p.np, nd = 30;
  ASSERT_EQ(np, 33);
  // Reference: G = B B^T from the full matrix, all eigenpairs by dsyev.
  std::vector<double> B(std::size_t(36 * np)), v(static_cast<std::size_t>(np));
  int ierr = 0;
  xal::PrimBMAT(12, x.data(), p, 1, 1, 0, 1.0, 0, B.data(), v.data(), ierr);
  std::vector<double> G(std::size_t(np * np), 0.0), w(static_cast<std::size_t>(np));
  for (int i = 0; i < np; ++i)
    for (int j = 0; j < np; ++j)
      for (int r = 0; r < 36; ++r) G[std::size_t(i + np * j)] += B[std::size_t(r + 36 * i)] * B[std::size_t(r + 36 * j)];
  int lwork = 10 * np, info = 0;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dsyev_("V", "U", &np, G.data(), &np, w.data(), work.data(), &lwork, &info, 1, 1);
  ASSERT_EQ(info, 0);

  const Dic d = dic(p, x, nd);
  ASSERT_EQ(d.ierr, 0);
  for (int k = 0; k < nd; ++k) EXPECT_NEAR(d.eig[std::size_t(k)], w[std::size_t(np - nd + k)], 1e-10);
  for (int i = 0; i < np; ++i)
    for (int j = 0; j < np; ++j) {
      double uu = 0.0, pp = 0.0;
      for (int k = 0; k < nd; ++k) {
        uu += d.U[std::size_t(i + np * k)] * d.U[std::size_t(j + np * k)];
        pp += G[std::size_t(i + np * (np - nd + k))] * G[std::size_t(j + np * (np - nd + k))];
      }
      EXPECT_NEAR(uu, pp, 1e-10) << i << " " << j;
    }
  for (int k = 0; k < nd; ++k)
    for (int l = 0; l < nd; ++l) {
      double s = 0.0;
      for (int i = 0; i < np; ++i) s += d.U[std::size_t(i + np * k)] * d.U[std::size_t(i + np * l)];
      EXPECT_NEAR(s, k == l ? 1.0 : 0.0, 1e-12);
    }
  EXPECT_NE(output().find("\n There are      3 Redundant primitive internals\n"), std::string::npos)
      << output();
}

TEST_F(DelocalisedCoordinates, ReportsAndFailures) {
  // Water: all three coordinates, none redundant.
  const std::vector<double> water = {0, 0, -0.2214, 0, 1.4304, 0.8857, 0, -1.4304, 0.8857};
  auto p = make_list({{1, {2, 1}}, {1, {3, 1}}, {2, {2, 3, 1}}});
  Dic d = dic(p, water, 3);
  EXPECT_EQ(d.ierr, 0);
  EXPECT_EQ(output(), "\n There are      0 Redundant primitive internals\n");

  // More coordinates than primitives: the solver refuses the range.
  intctest::fresh_output();
  d = dic(p, water, 4, 0);
  EXPECT_NE(d.ierr, 0);
  EXPECT_NE(output().find("\n  ***ERROR*** Unable to Diagonalize B*B(t) in <MakeDIC>\n"),
            std::string::npos)
      << output();

  // Two rigid six-atom fragments with nothing between them: 24 motions of 30.
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> box(-2, 2);
  std::vector<double> x(36);
  for (double& v : x) v = box(gen);
  for (int a = 6; a < 12; ++a) x[std::size_t(3 * a)] += 10.0;
  xal::primint q(30);
  for (int f = 0; f < 2; ++f)
    for (int a = 1; a <= 6; ++a)
      for (int b = a + 1; b <= 6; ++b) q.add(1, 6 * f + a, 6 * f + b);
  intctest::fresh_output();
  d = dic(q, x, 30, 0);
  EXPECT_EQ(d.ierr, -1);
  EXPECT_EQ(output(), "\n  ***ERROR*** B*B(t) Has Small or Zero Eigenvalues in <MakeDIC>\n"
                      "     Check the Atomic Connectivity\n");
}

}  // namespace
