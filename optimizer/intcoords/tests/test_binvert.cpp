// Inverses of the B-matrix and the internal gradient.
//   BInvert   W B+ = 1 on delocalised coordinates; a singular B^T B
//   GenInv    the pseudo-inverse of the primitive B-matrix from LAPACK
//             dgesvd with the same cut; a linear molecule's count
//   IterGrad  against the least-squares solution of LAPACK dgelsd and
//             B+^T gx; its messages at every level; a zero gradient; a
//             zero column; a diagonal B^T B
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "optimizer/intcoords/tests/dlctest.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/intcoords/transform.h"
#include "tests/support/xaltest.h"

extern "C" {
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info, std::size_t, std::size_t);
void dgelsd_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, double* s, const double* rcond, int* rank, double* work,
             const int* lwork, int* iwork, int* info);
}

namespace {

using dlctest::Dlc;

// B (3N, nd) of the delocalised coordinates at the molecule's geometry.
std::vector<double> coordinate_b(Dlc& d) {
  std::vector<double> B(3 * std::size_t(d.n) * d.nd), pv(std::size_t(d.prim.np));
  int ierr = 0;
  xal::DelBMAT(d.n, d.x.data(), d.prim, 1, 1, 0, 1.0, 0, d.nd, d.U.data(), B.data(), pv.data(), ierr);
  return B;
}

// pinv(A) (n x m) of A (m x n) from the singular values whose squares exceed cut.
std::vector<double> svd_pinv(std::vector<double> A, int m, int n, double cut) {
  const int k = std::min(m, n);
  std::vector<double> s(static_cast<std::size_t>(k)), U(std::size_t(m) * m), VT(std::size_t(n) * n);
  int lwork = -1, info = 0;
  double q = 0.0;
  dgesvd_("A", "A", &m, &n, A.data(), &m, s.data(), U.data(), &m, VT.data(), &n, &q, &lwork, &info, 1, 1);
  lwork = int(q);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dgesvd_("A", "A", &m, &n, A.data(), &m, s.data(), U.data(), &m, VT.data(), &n, work.data(), &lwork,
          &info, 1, 1);
  EXPECT_EQ(info, 0);
  std::vector<double> P(std::size_t(n) * m, 0.0);
  for (int l = 0; l < k; ++l) {
    if (s[std::size_t(l)] * s[std::size_t(l)] <= cut) continue;
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < n; ++i)
        P[std::size_t(i) + std::size_t(n) * j] +=
            VT[std::size_t(l) + std::size_t(n) * i] * U[std::size_t(j) + std::size_t(m) * l] / s[std::size_t(l)];
  }
  return P;
}

class BInvert : public xaltest::FreshJob {};

TEST_F(BInvert, RightInverseOfDelocalisedCoordinates) {
  for (const auto& m : {dlctest::jiggled(dlctest::water(), 0.05), dlctest::jiggled(dlctest::ethane(), 0.05)}) {
    Dlc d(m);
    ASSERT_EQ(d.ierr, 0);
    const int n3 = 3 * d.n, nd = d.nd;
    const auto B = coordinate_b(d);
    std::vector<double> G(std::size_t(nd) * nd), Gi(G), Bp(B.size());
    int ierr = 5;
    xal::BINVERT(d.n, nd, 0, B.data(), G.data(), Gi.data(), Bp.data(), ierr);
    ASSERT_EQ(ierr, 0);
    double worst = 0.0;
    for (int i = 0; i < nd; ++i)
      for (int j = 0; j < nd; ++j) {
        double s = 0.0;
        for (int x = 0; x < n3; ++x) s += B[std::size_t(x + n3 * i)] * Bp[std::size_t(x + n3 * j)];
        worst = std::max(worst, std::abs(s - (i == j ? 1.0 : 0.0)));
      }
    EXPECT_LT(worst, 1e-12) << d.n << " atoms";
  }
}

TEST_F(BInvert, SingularNormalMatrix) {
  // One coordinate: |B^T B| = 9e-6 is below the cut, 1.1e-5 is not.
  std::vector<double> B = {0.003, 0, 0, 0, 0, 0}, G(1), Gi(1, -7.0), Bp(6, -7.0);
  int ierr = 0;
  xal::BINVERT(2, 1, 0, B.data(), G.data(), Gi.data(), Bp.data(), ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(Bp, std::vector<double>(6, -7.0));
  B[1] = std::sqrt(2e-6);
  xal::BINVERT(2, 1, 0, B.data(), G.data(), Gi.data(), Bp.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(Bp[0] * B[0] + Bp[1] * B[1], 1.0, 1e-15);
  // Two coordinates, one of them moving nothing.
  std::vector<double> B2 = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, G2(4), Gi2(4), Bp2(12);
  xal::BINVERT(2, 2, 0, B2.data(), G2.data(), Gi2.data(), Bp2.data(), ierr);
  EXPECT_NE(ierr, 0);
  EXPECT_EQ(output(), "");
}

class GenInv : public xaltest::FreshJob {};

TEST_F(GenInv, PseudoInverseOfThePrimitiveBMatrix) {
  for (const auto& m : {dlctest::jiggled(dlctest::water(), 0.05), dlctest::jiggled(dlctest::ethane(), 0.05)}) {
    Dlc d(m);
    const int np = d.prim.np, n3 = 3 * d.n;
    std::vector<double> BP(std::size_t(n3) * np), pv(static_cast<std::size_t>(np));
    int ierr = 0;
    xal::PrimBMAT(d.n, d.x.data(), d.prim, 0, 1, 0, 1.0, 0, BP.data(), pv.data(), ierr);
    const auto ref = svd_pinv(BP, n3, np, 1e-7);
    // The list's own weights do not matter and are kept.
    d.prim.wt[1] = 0.0;
    std::vector<double> bp(BP.size()), wk(std::size_t(np) * np), wgt(static_cast<std::size_t>(np)), eig(wgt),
        G(wk), res(std::size_t(np) * n3);
    xal::GenINV(d.n, d.x.data(), d.prim, 0, bp.data(), wk.data(), wgt.data(), eig.data(), G.data(),
                res.data(), ierr);
    ASSERT_EQ(ierr, 0) << d.n << " atoms";
    EXPECT_EQ(d.prim.wt[1], 0.0);
    EXPECT_LT(dlctest::max_diff(res.data(), ref.data(), res.size()), 1e-10) << d.n << " atoms";
  }
}

TEST_F(GenInv, LinearMoleculeHasTheWrongCount) {
  xal::primint p = intctest::make_list({{1, {2, 1}}, {1, {3, 2}}});
  const std::vector<double> x = {0, 0, -2.2, 0, 0, 0, 0, 0, 2.3};
  std::vector<double> bp(18), wk(4), wgt(2), eig(2), G(4), res(18);
  int ierr = 0;
  xal::GenINV(3, x.data(), p, 5, bp.data(), wk.data(), wgt.data(), eig.data(), G.data(), res.data(), ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(output(), "\n Constructing Generalized Inverse\n"
                      "\n  ***ERROR*** G-matrix has Wrong Number of Zero Eigenvalues\n");
}

TEST_F(GenInv, ProductsOfTheTransforms) {
  // AtxVEC over no columns writes nothing; CongTR against a direct triple sum.
  const std::vector<double> A = {1, 2, 3, -1, 0.5, 2}, q = {1, -2, 0.25};
  std::vector<double> s = {9, 9};
  xal::AtxVEC(3, 0, q.data(), A.data(), s.data());
  EXPECT_EQ(s, (std::vector<double>{9, 9}));
  xal::AtxVEC(3, 2, q.data(), A.data(), s.data());
  EXPECT_EQ(s, (std::vector<double>{1 - 4 + 0.75, -1 - 1 + 0.5}));
  const std::vector<double> H = {2, 1, 0, 1, 3, -1, 0, -1, 4};
  std::vector<double> W(6), C(4);
  xal::CongTR(2, 3, H.data(), A.data(), W.data(), C.data());
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      double r = 0.0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) r += A[std::size_t(a + 3 * i)] * H[std::size_t(a + 3 * b)] * A[std::size_t(b + 3 * j)];
      EXPECT_NEAR(C[std::size_t(i + 2 * j)], r, 1e-13);
    }
}

class IterGrad : public xaltest::FreshJob {
 protected:
  // g_q of B (3N, nd) and gx; ierr and what was printed.
  std::vector<double> solve(int n, int nd, const std::vector<double>& B, const std::vector<double>& gx,
                            int iprnt, int& ierr) {
    const int n3 = 3 * n;
    std::vector<double> T(std::size_t(nd) * n3), rhs(static_cast<std::size_t>(nd)), d(rhs),
        wv(4 * std::size_t(nd) + n3), gq(std::size_t(nd), 99.0);
    xal::IterGRAD(n, nd, B.data(), gx.data(), iprnt, T.data(), rhs.data(), d.data(), wv.data(),
                  gq.data(), ierr);
    return gq;
  }
};

TEST_F(IterGrad, LeastSquaresGradient) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-0.05, 0.05);
  for (const auto& m : {dlctest::jiggled(dlctest::water(), 0.05), dlctest::jiggled(dlctest::ethane(), 0.05)}) {
    // Away from the geometry of U, so that the iteration has work to do.
    Dlc d(m);
    d.x = dlctest::jiggled({d.sym, d.x}, 0.1, 5).x;
    const int n3 = 3 * d.n, nd = d.nd;
    const auto B = coordinate_b(d);
    std::vector<double> gx(static_cast<std::size_t>(n3));
    for (double& g : gx) g = u(gen);
    int ierr = 5;
    const auto gq = solve(d.n, nd, B, gx, 0, ierr);
    ASSERT_EQ(ierr, 0);

    // min |B gq - gx| by LAPACK.
    std::vector<double> A = B, b = gx, s(static_cast<std::size_t>(nd));
    int rank = 0, info = 0, lwork = -1, one = 1, liw = 0;
    const double rcond = -1.0;
    double q = 0.0;
    int iwq = 0;
    dgelsd_(&n3, &nd, &one, A.data(), &n3, b.data(), &n3, s.data(), &rcond, &rank, &q, &lwork, &iwq, &info);
    lwork = int(q);
    liw = std::max(iwq, 1);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    std::vector<int> iw(static_cast<std::size_t>(liw));
    dgelsd_(&n3, &nd, &one, A.data(), &n3, b.data(), &n3, s.data(), &rcond, &rank, work.data(), &lwork,
            iw.data(), &info);
    ASSERT_EQ(info, 0);
    EXPECT_LT(dlctest::max_diff(gq.data(), b.data(), std::size_t(nd)), 1e-7) << d.n << " atoms";

    // B+^T gx.
    std::vector<double> G(std::size_t(nd) * nd), Gi(G), Bp(B.size());
    xal::BINVERT(d.n, nd, 0, B.data(), G.data(), Gi.data(), Bp.data(), ierr);
    for (int i = 0; i < nd; ++i) {
      double r = 0.0;
      for (int x = 0; x < n3; ++x) r += Bp[std::size_t(x + n3 * i)] * gx[std::size_t(x)];
      EXPECT_NEAR(gq[std::size_t(i)], r, 1e-7);
    }
  }
}

TEST_F(IterGrad, MessagesAndEdgeCases) {
  // Away from the geometry of U, where B^T B of the coordinates is diagonal.
  Dlc d(dlctest::jiggled(dlctest::water(), 0.05));
  d.x = dlctest::jiggled({d.sym, d.x}, 0.1, 11).x;
  const auto B = coordinate_b(d);
  const std::vector<double> gx = {0.01, -0.02, 0.03, 0.005, 0.0, -0.01, -0.015, 0.02, -0.02};
  int ierr = 0;
  for (int iprnt : {0, 2, 3}) {
    intctest::fresh_output();
    solve(d.n, d.nd, B, gx, iprnt, ierr);
    EXPECT_EQ(ierr, 0);
    const std::string out = output();
    EXPECT_NE(out.find(" Gradient converged in"), std::string::npos) << iprnt;
    EXPECT_EQ(out.find("     Cycle:   1  Maximum deviation: ") != std::string::npos, iprnt >= 3) << out;
    EXPECT_EQ(out.find("\n     Iterative generation of Internal Gradient\n") != std::string::npos, iprnt >= 3);
  }

  // A zero gradient: zero result, nothing printed.
  intctest::fresh_output();
  const auto g0 = solve(d.n, d.nd, B, std::vector<double>(9, 0.0), 5, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(g0, std::vector<double>(3, 0.0));
  EXPECT_EQ(output(), "\n     Iterative generation of Internal Gradient\n");

  // A coordinate that moves nothing: -1 before any iteration.
  auto Bz = B;
  std::fill_n(Bz.begin() + 9, 9, 0.0);
  intctest::fresh_output();
  const auto gz = solve(d.n, d.nd, Bz, gx, 3, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(gz, std::vector<double>(3, 99.0));
  EXPECT_EQ(output(), "");

  // B^T B diagonal (as for delocalised coordinates at the geometry of U):
  // the Jacobi start is the solution, with no cycle and no message.
  const std::vector<double> Bd = {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  intctest::fresh_output();
  const auto gd = solve(2, 2, Bd, {0.3, 0.4, 0, 0, 0, 0}, 0, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_DOUBLE_EQ(gd[0], 0.3);
  EXPECT_DOUBLE_EQ(gd[1], 0.2);
  EXPECT_EQ(output(), "");
}

}  // namespace
