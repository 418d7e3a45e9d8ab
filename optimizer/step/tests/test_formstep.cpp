// Steps in the Hessian eigenbasis.
//   Rfo          the shift and step of a minimum search against the lowest
//                eigenpair of the augmented Hessian (LAPACK dsyev), 300
//                random cases, half with a negative eigenvalue
//   Prfo         the shift of the maximised mode against the 2 x 2 block,
//                uphill along it and downhill elsewhere; one kept mode
//   Fallback     the Newton-Raphson step only when the negative count is
//                the wanted one, its message and the failure boxes
//   ModeFollow   switching on, the overlap rule with ties, switching off
//   ConFormD     one constraint, two constraints with a transition state,
//                the upper shift above the next eigenvalue, following off
//   Bordered     AugGRAD, AugHESS (an inactive constraint between two
//                active ones) and LagHESS layouts
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/linalg_lapack.h"
#include "optimizer/step/optstep.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

class Step : public xaltest::FreshJob {};

// Eigenpairs of the symmetric m x m matrix A (by columns), ascending.
void syev(int m, Vec& A, Vec& w) {
  w.assign(std::size_t(m), 0.0);
  int lwork = 64 * m, info = 0;
  Vec work(static_cast<std::size_t>(lwork));
  dsyev_("V", "U", &m, A.data(), &m, w.data(), work.data(), &lwork, &info, 1, 1);
  ASSERT_EQ(info, 0);
}

// [[diag b, f], [f^T, 0]] over the modes listed.
Vec augmented(const Vec& b, const Vec& f, const std::vector<int>& modes) {
  const int k = int(modes.size()), m = k + 1;
  Vec A(std::size_t(m * m), 0.0);
  for (int i = 0; i < k; ++i) {
    A[std::size_t(i + i * m)] = b[std::size_t(modes[std::size_t(i)])];
    A[std::size_t(i + k * m)] = A[std::size_t(k + i * m)] = f[std::size_t(modes[std::size_t(i)])];
  }
  return A;
}

// Random orthogonal n x n matrix (Gram-Schmidt of uniform columns).
Vec orthogonal(int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  Vec V(static_cast<std::size_t>(n * n));
  for (double& v : V) v = u(rng);
  for (int j = 0; j < n; ++j) {
    double* c = &V[std::size_t(j * n)];
    for (int k = 0; k < j; ++k) {
      const double* p = &V[std::size_t(k * n)];
      double s = 0;
      for (int i = 0; i < n; ++i) s += c[i] * p[i];
      for (int i = 0; i < n; ++i) c[i] -= s * p[i];
    }
    double s = 0;
    for (int i = 0; i < n; ++i) s += c[i] * c[i];
    for (int i = 0; i < n; ++i) c[i] /= std::sqrt(s);
  }
  return V;
}

Vec identity(int n) {
  Vec V(std::size_t(n * n), 0.0);
  for (int i = 0; i < n; ++i) V[std::size_t(i + i * n)] = 1.0;
  return V;
}

struct StepOut {
  Vec d, f;
  int ierr = 99, mode = 0;
};

// FormSTEP with V = 1 (the step components are the h(i) of the modes).
StepOut form(const Vec& b, const Vec& f, int neg, int negreq, int mode = 0, int ncyc = 1,
             int ncon = 0, Vec* vmode = nullptr, Vec* bout = nullptr) {
  const int n = int(b.size());
  StepOut s;
  s.d.assign(std::size_t(n), 7.0);
  s.f.assign(std::size_t(n), 0.0);
  Vec V = identity(n), B = b, vm(std::size_t(n), 0.0);
  if (vmode) vm = *vmode;
  s.mode = mode;
  xal::FormSTEP(ncyc, n, n, ncon, neg, negreq, s.mode, 2, V.data(), B.data(), f.data(), s.f.data(),
                vm.data(), s.d.data(), s.ierr);
  if (vmode) *vmode = vm;
  if (bout) *bout = B;
  return s;
}

TEST_F(Step, RfoAgainstTheAugmentedHessian) {
  std::mt19937 rng(20240601);
  std::uniform_real_distribution<double> pos(0.2, 2.0), neg(-0.5, -0.1), mag(0.12, 0.3);
  std::bernoulli_distribution sign(0.5);
  const int n = 8;
  double worst_l = 0, worst_h = 0;
  for (int c = 0; c < 300; ++c) {
    Vec b(n), f(n);
    for (double& x : b) x = pos(rng);
    if (c % 2) b[0] = neg(rng);
    std::sort(b.begin(), b.end());
    for (double& x : f) x = sign(rng) ? mag(rng) : -mag(rng);
    Vec V = orthogonal(n, rng), G(n, 0.0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) G[std::size_t(i)] += V[std::size_t(i + j * n)] * f[std::size_t(j)];
    Vec B = b, F(n), vm(n), D(n);
    int mode = 0, ierr = 99;
    xal::FormSTEP(1, n, n, 0, c % 2, 0, mode, 0, V.data(), B.data(), G.data(), F.data(), vm.data(),
                  D.data(), ierr);
    ASSERT_EQ(ierr, 0) << "case " << c;
    Vec h(n, 0.0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) h[std::size_t(j)] += V[std::size_t(i + j * n)] * D[std::size_t(i)];
    // The last row of the augmented eigenproblem: lambda = F.h.
    double lam = 0;
    for (int j = 0; j < n; ++j) lam += f[std::size_t(j)] * h[std::size_t(j)];
    Vec A = augmented(b, f, {0, 1, 2, 3, 4, 5, 6, 7}), w;
    syev(n + 1, A, w);
    worst_l = std::max(worst_l, std::abs(lam - w[0]));
    for (int j = 0; j < n; ++j)
      worst_h = std::max(worst_h, std::abs(h[std::size_t(j)] - A[std::size_t(j)] / A[std::size_t(n)]));
  }
  // The shift search stops at |lambda - sum| < 1e-8; in h that is about
  // 1e-8/|F|, so the cases keep |F| >= 0.12 and eigenvalues 0.1 apart from 0.
  EXPECT_LT(worst_l, 1e-7);
  EXPECT_LT(worst_h, 1e-7);
}

TEST_F(Step, PrfoShiftAndDirections) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-0.3, 0.3), pos(0.2, 2.0);
  for (int c = 0; c < 50; ++c) {
    Vec b(6), f(6);
    b[0] = c % 2 ? -0.4 + 0.3 * u(rng) : 0.05 + 0.1 * std::abs(u(rng));
    for (int i = 1; i < 6; ++i) b[std::size_t(i)] = pos(rng);
    std::sort(b.begin() + 1, b.end());
    for (double& x : f) x = u(rng) + (u(rng) > 0 ? 0.05 : -0.05);
    const StepOut s = form(b, f, c % 2, 1);
    ASSERT_EQ(s.ierr, 0);
    const double lamp = b[0] + f[0] / s.d[0];
    Vec A = augmented(b, f, {0}), w;
    syev(2, A, w);
    EXPECT_NEAR(lamp, w[1], 1e-12 * std::max(1.0, std::abs(w[1])));
    EXPECT_GT(s.d[0] * f[0], 0) << "uphill along the maximised mode";
    for (int i = 1; i < 6; ++i) EXPECT_LT(s.d[std::size_t(i)] * f[std::size_t(i)], 0) << "mode " << i + 1;
  }
  // One kept mode: only the maximised one, with its shift.
  const StepOut one = form({0.5}, {0.2}, 0, 1);
  EXPECT_EQ(one.ierr, 0);
  EXPECT_NEAR(one.d[0], 0.2 / (0.5 * (0.5 + std::sqrt(0.25 + 0.16)) - 0.5), 1e-15);
  const std::string out = output();
  EXPECT_NE(out.find("\n Transition State Search - Taking P-RFO Step\n"), std::string::npos);
  EXPECT_NE(out.find(" Searching for Lambda that Maximizes Along the Lowest mode"), std::string::npos);
}

TEST_F(Step, NewtonRaphsonOnlyWithTheWantedStructure) {
  // A reference eigenvalue of 1e-4 under a large gradient: the fixed-point
  // shift creeps (contraction 0.9999) and is not found in 1000 evaluations.
  struct Case {
    const char* what;
    Vec b, f;
    int neg, negreq;
    bool newton;
  };
  const Case cases[] = {
      {"minimum, positive Hessian", {1e-4, 1.0, 2.0}, {1.0, 0.1, 0.1}, 0, 0, true},
      {"transition state, one negative", {-0.5, 1e-4, 1.0}, {0.1, 1.0, 0.1}, 1, 1, true},
      {"transition state, none negative", {1e-5, 1e-4, 1.0}, {0.1, 1.0, 0.1}, 0, 1, false},
  };
  for (const Case& c : cases) {
    xaltest::FreshJob::TearDown();
    xaltest::FreshJob::SetUp();
    const StepOut s = form(c.b, c.f, c.neg, c.negreq);
    const std::string out = output();
    const std::string stars = " " + std::string(40, '*');
    EXPECT_NE(out.find("\n\n" + stars + "\n ** UNABLE TO DETERMINE Lambda IN FormD **\n" + stars + "\n\n\n"),
              std::string::npos)
        << c.what << "\n" << out;
    if (c.newton) {
      EXPECT_EQ(s.ierr, 0) << c.what;
      EXPECT_NE(out.find("\n Taking Simple Newton-Raphson Step\n"), std::string::npos) << c.what;
      for (std::size_t i = 0; i < c.b.size(); ++i) EXPECT_DOUBLE_EQ(s.d[i], -c.f[i] / c.b[i]) << c.what;
    } else {
      EXPECT_EQ(s.ierr, -1) << c.what;
      EXPECT_EQ(out.find("Newton-Raphson"), std::string::npos) << c.what;
      EXPECT_NE(out.find("**WARNING** Hessian does not have the Desired Local Structure"), std::string::npos);
      for (double d : s.d) EXPECT_EQ(d, 0.0) << c.what;
    }
  }
  // A negative eigenvalue in a minimum search is no failure: a bracketed RFO step.
  const StepOut s = form({-0.2, 0.5, 1.0}, {0.1, 0.1, 0.1}, 1, 0);
  EXPECT_EQ(s.ierr, 0);
  EXPECT_LT(0.1 / s.d[0] + (-0.2), -0.2) << "shift below the lowest eigenvalue";

  // A negative eigenvalue whose mode has next to no gradient (an updated
  // Hessian of ethanol, -3.99 and a replaced 1e-4): the root lies closer
  // to the pole than the doubles resolve. The shift is the bracket's lower
  // end, just below the eigenvalue; the step goes downhill along every
  // mode, along the negative one too (nothing along it without gradient).
  struct Tiny {
    double f1;
  };
  for (const Tiny t : {Tiny{1e-12}, Tiny{-1e-12}, Tiny{0.0}}) {
    xaltest::FreshJob::TearDown();
    xaltest::FreshJob::SetUp();
    const Vec b{-3.995252, 1e-4, 0.0025, 0.0476};
    const Vec f{t.f1, 2e-4, -3e-4, 1e-3};
    const StepOut r = form(b, f, 1, 0);
    ASSERT_EQ(r.ierr, 0) << t.f1 << "\n" << output();
    EXPECT_EQ(output().find("UNABLE TO DETERMINE"), std::string::npos) << t.f1;
    const double lam = b[1] + f[1] / r.d[1];
    EXPECT_LT(lam, b[0]) << t.f1;
    EXPECT_GT(lam, b[0] - 1e-12) << t.f1;
    for (std::size_t i = 0; i < b.size(); ++i) {
      if (f[i] == 0.0) {
        EXPECT_EQ(r.d[i], 0.0);
        continue;
      }
      EXPECT_LT(r.d[i] * f[i], 0) << t.f1 << " mode " << i + 1;
      if (i > 0) EXPECT_NEAR(lam, b[i] + f[i] / r.d[i], 1e-12) << t.f1 << " one shift for all modes";
    }
  }
}

TEST_F(Step, ModeFollowing) {
  const int n = 4;
  const Vec b{-0.3, 0.2, 0.4, 0.9}, f{0.1, 0.1, 0.1, 0.1};
  auto unit = [&](std::initializer_list<double> v) {
    Vec x(v);
    double s = 0;
    for (double e : x) s += e * e;
    for (double& e : x) e /= std::sqrt(s);
    return x;
  };
  struct Case {
    const char* what;
    int ncyc, mode_in;
    Vec vmode;
    int it, mode_out;
    const char* text;
  };
  const Case cases[] = {
      {"switched on in cycle 1", 1, 2, Vec(n, 0.0), 2, 2,
       " Hessian Mode Following Switched On\n Following mode:   2\n"
       " Searching for Lambda that Maximizes along mode   2\n"},
      {"largest overlap", 2, 2, unit({0.1, 0.2, 0.9, 0.1}), 3, 3,
       "**WARNING** Mode Switching: Was Following mode   2 Now Following mode   3\n"},
      {"a tie goes to the lower mode", 2, 3, unit({0, 1, -1, 0}), 2, 2,
       " Overlap of Current mode with previous mode is     0.707107\n"},
      {"off once the lowest mode is followed", 2, 2, unit({0.9, 0.2, 0.1, 0}), 1, 0,
       " Searching for Lambda that Maximizes along mode   1\n Mode Following Switched Off\n"},
  };
  for (const Case& c : cases) {
    xaltest::FreshJob::TearDown();
    xaltest::FreshJob::SetUp();
    Vec vm = c.vmode;
    const StepOut s = form(b, f, 1, 1, c.mode_in, c.ncyc, 0, &vm);
    EXPECT_EQ(s.ierr, 0) << c.what;
    EXPECT_EQ(s.mode, c.mode_out) << c.what;
    EXPECT_GT(s.d[std::size_t(c.it - 1)] * f[std::size_t(c.it - 1)], 0) << c.what << ": uphill";
    for (int i = 0; i < n; ++i) EXPECT_EQ(vm[std::size_t(i)], i == c.it - 1 ? 1.0 : 0.0) << c.what;
    EXPECT_NE(output().find(c.text), std::string::npos) << c.what << "\n" << output();
  }
}

TEST_F(Step, ConstrainedPrfo) {
  // One constraint, minimum: closed-form shift on mode 1, the lower shift
  // over modes 2.. (lowest eigenvalue of their augmented matrix).
  {
    const Vec b{-0.8, 0.3, 0.6, 1.2}, f{0.2, 0.1, -0.15, 0.05};
    const StepOut s = form(b, f, 1, 1, 0, 1, 1);
    ASSERT_EQ(s.ierr, 0);
    const double lamp = 0.5 * (b[0] + std::sqrt(b[0] * b[0] + 4 * f[0] * f[0]));
    EXPECT_NEAR(s.d[0], f[0] / (lamp - b[0]), 1e-14);
    Vec A = augmented(b, f, {1, 2, 3}), w;
    syev(4, A, w);
    for (int j = 1; j < 4; ++j) EXPECT_NEAR(s.d[std::size_t(j)], f[std::size_t(j)] / (w[0] - b[std::size_t(j)]), 1e-7);
    EXPECT_NE(output().find(" Searching for Lamda that Maximizes Along the Constraint modes Only"),
              std::string::npos);
  }
  // Two constraints and a transition state: the upper shift over modes 1-3
  // is the highest eigenvalue of their augmented matrix; the lower over 4..
  {
    const Vec b{-1.0, -0.6, -0.2, 0.4, 0.8, 1.5}, f{0.1, -0.1, 0.08, 0.05, -0.07, 0.1};
    const StepOut s = form(b, f, 3, 3, 0, 1, 2);
    ASSERT_EQ(s.ierr, 0);
    Vec A = augmented(b, f, {0, 1, 2}), w;
    syev(4, A, w);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.d[std::size_t(i)], f[std::size_t(i)] / (w[3] - b[std::size_t(i)]), 1e-6);
    Vec L = augmented(b, f, {3, 4, 5}), wl;
    syev(4, L, wl);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(s.d[std::size_t(i)], f[std::size_t(i)] / (wl[0] - b[std::size_t(i)]), 1e-7);
    EXPECT_NE(output().find(" Searching for Lamda that Maximizes Along the Lowest Non-Constraint mode"),
              std::string::npos);
  }
}

TEST_F(Step, ConstrainedShiftAboveTheNextEigenvalue) {
  Vec B;
  const StepOut s = form({-1.0, 0.01, 1.0}, {1.0, 0.1, 0.1}, 1, 1, 0, 1, 1, nullptr, &B);
  EXPECT_EQ(s.ierr, -1);
  const double lamp = 0.5 * (-1.0 + std::sqrt(1.0 + 4.0));
  EXPECT_EQ(B[0], 0.01);
  EXPECT_DOUBLE_EQ(B[1], lamp);
  const std::string stars = " " + std::string(44, '*');
  EXPECT_NE(output().find("\n\n" + stars + "\n ** ERROR IN DETERMINING Lamda IN CONFormD **\n" + stars +
                          "\n\n\n"),
            std::string::npos)
      << output();
  // Nothing falls back to Newton-Raphson on the constrained path.
  EXPECT_EQ(output().find("Newton-Raphson"), std::string::npos);
  // The rewritten pair gives the rescale factor 2 lamp / B(IT+1).
  Vec H{1.0, 2.0, 3.0, 4.0};
  double scale = 1.0;
  xal::ScalHESS(2, 2, B.data(), H.data(), scale);
  EXPECT_EQ(scale, 1.0) << "2 lamp / 0.01 is above 5";
}

TEST_F(Step, ConstrainedFollowingSwitchedOffOnAConstraintMode) {
  Vec vm(3, 0.0);
  const StepOut s = form({-0.9, -0.2, 0.5}, {0.1, 0.1, 0.1}, 2, 2, 1, 1, 1, &vm);
  EXPECT_EQ(s.ierr, 0);
  EXPECT_EQ(s.mode, 0);
  EXPECT_NE(output().find(" Searching for Lamda that Maximizes along mode   1\n Mode Following Switched Off"),
            std::string::npos)
      << output();
}

TEST_F(Step, BorderedLayouts) {
  // n = 2 free coordinates, constraints 1 and 3 active, 2 inactive.
  const int n = 2, ncon = 3, nact = 2;
  const int icon[] = {1, 0, 1};
  const double x[] = {0.1, 0.2, 1.1, 1.2, 1.3, 5.1, 5.2, 5.3};
  const double gint[] = {0.01, 0.02, 0.03, 0.04, 0.05};
  const double cdev[] = {-0.1, -0.2, -0.3};
  double gaug[6];
  xal::AugGRAD(n, ncon, nact, icon, cdev, x, gint, gaug);
  const double gref[] = {0.01, 0.02, 0.03 + 5.1, 0.05 + 5.3, 0.1, 0.3};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(gaug[i], gref[i]) << i;

  const int ld = n + ncon;
  Vec hint(static_cast<std::size_t>(ld * ld));
  for (int j = 0; j < ld; ++j)
    for (int i = 0; i < ld; ++i) hint[std::size_t(i + j * ld)] = 10 * (i + 1) + (j + 1);
  Vec haug(36, -1.0);
  xal::AugHESS(n, ncon, nact, icon, hint.data(), haug.data());
  // Rows/columns: free 1, 2; constraint coordinates 3 (constraint 1), 5
  // (constraint 3); multipliers.
  // (a test matrix that is not symmetric shows that the coupling columns
  // are mirrored into the rows).
  const double ref[6][6] = {{11, 12, 13, 15, 0, 0}, {21, 22, 23, 25, 0, 0}, {13, 23, 33, 35, 1, 0},
                            {15, 25, 53, 55, 0, 1}, {0, 0, 1, 0, 0, 0},     {0, 0, 0, 1, 0, 0}};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      EXPECT_EQ(haug[std::size_t(i + 6 * j)], ref[i][j]) << i + 1 << "," << j + 1;

  const double H[] = {1, 2, 3, 2, 4, 5, 3, 5, 6};
  const double C[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  Vec L(25, -1.0);
  xal::LagHESS(3, 2, H, C, L.data());
  const double lref[5][5] = {{1, 2, 3, 0.1, 0.4}, {2, 4, 5, 0.2, 0.5}, {3, 5, 6, 0.3, 0.6},
                             {0.1, 0.2, 0.3, 0, 0}, {0.4, 0.5, 0.6, 0, 0}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ(L[std::size_t(i + 5 * j)], lref[i][j]) << i + 1 << "," << j + 1;
}

}  // namespace
