// Constraint terms of the Cartesian constrained steps.
//   ConTerms.LagrangeGradientAndHessian   ConGRAD/ConHESS (mode 1) against
//       central differences of E - sum lambda (C - R) for a distance and an
//       angle, and of E + lambda sgn(tau) cos(tau) for a dihedral (its row
//       is sgn(tau) dcos(tau)/dx)
//   ConTerms.PenaltyGradientAndHessian    mode 2 against E + 5 sum (C - R)^2
//   ConTerms.OtherTypesAddNothing
//   ConTerms.Deviations                   ChkCONS: the branch across 180
//       degrees, the tolerance and the 0.3 cap at their edges, the
//       compaction and the numbering of its warning, composites
//   ConTerms.ModeOrder                    ConMODES tables and its stop
//   ConTerms.Oscillation                  ChkOSCIL interpolation rules
//   ConTerms.PersistentOscillation        OPTCON after six interpolations:
//       ended as converged, with the warning on the output and the log
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "framework/units.h"
#include "optimizer/jobs/optstate.h"
#include "optimizer/step/optstep.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/refgeom.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
using std::numbers::pi;
class ConTerms : public xaltest::FreshJob {};

constexpr int kNat = 4, kN3 = 12;
// A skewed four-atom chain (bohr).
const Vec kX{0.1, -0.2, 0.05, 1.9, 0.1, -0.1, 2.6, 1.8, 0.3, 4.2, 2.1, 1.6};

// Model energy: 0.1 x_k^2 (k + 1) summed, with its gradient and Hessian.
double model_e(const double* x) {
  double e = 0;
  for (int k = 0; k < kN3; ++k) e += 0.1 * (k + 1) * x[k] * x[k];
  return e;
}

// Constraint functions of the test's own.
double r12(const double* x) { return intctest::dist(x, 1, 2); }
double a123(const double* x) { return intctest::angle(x, 1, 2, 3); }
double tau(const double* x) { return xaltest::torsion(x, x + 3, x + 6, x + 9); }
double sgncos(const double* x) {
  const double t = tau(x);
  return (t > 0 ? 1.0 : -1.0) * std::cos(t);
}

Vec fd_grad(const std::function<double(const double*)>& f, Vec x, double h = 1e-5) {
  Vec g(kN3);
  for (int k = 0; k < kN3; ++k) {
    const double x0 = x[std::size_t(k)];
    x[std::size_t(k)] = x0 + h;
    const double fp = f(x.data());
    x[std::size_t(k)] = x0 - h;
    const double fm = f(x.data());
    x[std::size_t(k)] = x0;
    g[std::size_t(k)] = (fp - fm) / (2 * h);
  }
  return g;
}

Vec fd_hess(const std::function<double(const double*)>& f, Vec x, double h = 1e-4) {
  Vec H(kN3 * kN3);
  for (int i = 0; i < kN3; ++i)
    for (int j = 0; j < kN3; ++j) {
      auto at = [&](double si, double sj) {
        Vec y = x;
        y[std::size_t(i)] += si * h;
        y[std::size_t(j)] += sj * h;
        return f(y.data());
      };
      H[std::size_t(i + j * kN3)] = (at(1, 1) - at(1, -1) - at(-1, 1) + at(-1, -1)) / (4 * h * h);
    }
  return H;
}

// The model's own gradient and Hessian in g and H.
void model_derivs(const double* x, double* g, double* H) {
  for (int k = 0; k < kN3; ++k) {
    g[k] = 0.2 * (k + 1) * x[k];
    for (int l = 0; l < kN3; ++l) H[k + kN3 * l] = k == l ? 0.2 * (k + 1) : 0.0;
  }
}

const int kTypes[] = {1, 2, 4};
const int kAtoms[] = {1, 2, 0, 0, 1, 2, 3, 0, 1, 2, 3, 4};  // bend: apex second

TEST_F(ConTerms, LagrangeGradientAndHessian) {
  const double R[] = {1.7, 1.9, 2.5};
  const double lam[] = {0.3, -0.2, 0.15};
  Vec xc = kX;
  xc.insert(xc.end(), lam, lam + 3);
  Vec g(kN3 + 3, 0.0), H(kN3 * kN3), bcon(kN3 * 3), w1(kN3), w2(kN3);
  model_derivs(xc.data(), g.data(), H.data());
  xal::ConGRAD(kNat, 3, 1, kTypes, R, kAtoms, xc.data(), g.data(), bcon.data());
  auto L = [&](const double* x) {
    return model_e(x) - lam[0] * (r12(x) - R[0]) - lam[1] * (a123(x) - R[1]) + lam[2] * sgncos(x);
  };
  const Vec gref = fd_grad(L, kX);
  for (int k = 0; k < kN3; ++k) EXPECT_NEAR(g[std::size_t(k)], gref[std::size_t(k)], 1e-7) << k;
  EXPECT_NEAR(g[kN3], R[0] - r12(kX.data()), 1e-14);
  EXPECT_NEAR(g[kN3 + 1], R[1] - a123(kX.data()), 1e-14);
  EXPECT_NEAR(g[kN3 + 2], R[2] - tau(kX.data()), 1e-14);
  const Vec x_before = xc;
  xal::ConHESS(kNat, 3, 1, kTypes, kAtoms, xc.data(), bcon.data(), w1.data(), w2.data(), H.data());
  EXPECT_EQ(xc, x_before) << "displaced and restored exactly";
  const Vec Href = fd_hess(L, kX);
  double worst = 0;
  for (std::size_t k = 0; k < H.size(); ++k) worst = std::max(worst, std::abs(H[k] - Href[k]));
  EXPECT_LT(worst, 1e-5);
  for (int i = 0; i < kN3; ++i)
    for (int j = 0; j < kN3; ++j) EXPECT_EQ(H[std::size_t(i + j * kN3)], H[std::size_t(j + i * kN3)]);
}

TEST_F(ConTerms, PenaltyGradientAndHessian) {
  // Targets near the present values (1.831 bohr, 2.090 and 2.249 rad): the
  // penalty forces are about 0.5, so the curvature's own difference step
  // (0.005 bohr) errs below 1e-5.
  const double R[] = {1.78, 2.04, 2.3};
  Vec xc = kX;
  xc.insert(xc.end(), {9, 9, 9});
  Vec g(kN3 + 3, 0.0), H(kN3 * kN3), bcon(kN3 * 3), w1(kN3), w2(kN3);
  model_derivs(xc.data(), g.data(), H.data());
  // Distance and angle: the gradient and Hessian of E + 5 sum (C - R)^2.
  xal::ConGRAD(kNat, 2, 2, kTypes, R, kAtoms, xc.data(), g.data(), bcon.data());
  EXPECT_NEAR(xc[kN3], 10 * (R[0] - r12(kX.data())), 1e-13);
  EXPECT_NEAR(xc[kN3 + 1], 10 * (R[1] - a123(kX.data())), 1e-13);
  auto P = [&](const double* x) {
    return model_e(x) + 5 * std::pow(r12(x) - R[0], 2) + 5 * std::pow(a123(x) - R[1], 2);
  };
  const Vec gref = fd_grad(P, kX);
  for (int k = 0; k < kN3; ++k) EXPECT_NEAR(g[std::size_t(k)], gref[std::size_t(k)], 1e-7) << k;
  xal::ConHESS(kNat, 2, 2, kTypes, kAtoms, xc.data(), bcon.data(), w1.data(), w2.data(), H.data());
  const Vec Href = fd_hess(P, kX);
  for (std::size_t k = 0; k < H.size(); ++k) EXPECT_NEAR(H[k], Href[k], 1e-5) << k;
  // The dihedral: its penalty force 10 (R - tau) times its row.
  Vec g2(kN3 + 1, 0.0), xd = kX;
  xd.push_back(0.0);
  const int t4[] = {4}, a4[] = {1, 2, 3, 4};
  Vec b4(kN3);
  xal::ConGRAD(kNat, 1, 2, t4, &R[2], a4, xd.data(), g2.data(), b4.data());
  const Vec row = fd_grad(sgncos, kX);
  const double f = 10 * (R[2] - tau(kX.data()));
  EXPECT_NEAR(xd[kN3], f, 1e-13);
  for (int k = 0; k < kN3; ++k) EXPECT_NEAR(g2[std::size_t(k)], f * row[std::size_t(k)], 1e-7) << k;
}

TEST_F(ConTerms, OtherTypesAddNothing) {
  const int types[] = {3, 5, 6, 7, 9};
  const int atoms[] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 0, 0, 0, 0, 0, 0};
  const double R[] = {0.1, 0.2, 0.3, 0.4, 0.0};
  Vec xc = kX;
  xc.insert(xc.end(), {0, 0, 0, 0, 0});
  Vec g(kN3 + 5, 0.0), H(kN3 * kN3, 0.0), bcon(kN3 * 5, 1.0), w1(kN3), w2(kN3);
  for (int mode : {1, 2}) {
    xal::ConGRAD(kNat, 5, mode, types, R, atoms, xc.data(), g.data(), bcon.data());
    xal::ConHESS(kNat, 5, mode, types, atoms, xc.data(), bcon.data(), w1.data(), w2.data(), H.data());
    EXPECT_EQ(g, Vec(kN3 + 5, 0.0));
    EXPECT_EQ(H, Vec(kN3 * kN3, 0.0));
    EXPECT_EQ(bcon, Vec(kN3 * 5, 0.0));
  }
}

TEST_F(ConTerms, Deviations) {
  // A dihedral targeted at 180 degrees, now at -179: about -1 degree.
  const double deg = pi / 180;
  Vec x{0, 1, 0, 0, 0, 0, 1.5, 0, 0, 1.5, std::cos(pi - deg), std::sin(-(pi - deg))};
  {
    const int t[] = {4}, a[] = {1, 2, 3, 4}, skip[] = {0};
    const double R[] = {pi};
    int ifl[1];
    double dev[1];
    bool notsat = false;
    xal::ChkCONS(4, 1, x.data(), t, R, a, skip, 1e-6, 1, ifl, dev, notsat);
    EXPECT_TRUE(notsat);
    EXPECT_EQ(ifl[0], 1);
    EXPECT_NEAR(dev[0] / deg, -1.0, 1e-9);
  }
  // Atoms 1 and 2 at 0.125 bohr: the deviations' edges are exact numbers.
  const Vec y{0, 0, 0, 0, 0, 0.125, 1.0, 0, 0};
  struct Case {
    const char* what;
    double target, tol;
    bool flagged;
    double kept;
  };
  const Case cases[] = {
      {"within the tolerance", 0.125 + 1e-7, 1e-6, false, 0.125 + 1e-7 - 0.125},
      {"exactly the tolerance", 0.375, 0.25, false, 0.25},
      {"beyond the tolerance", 0.4, 0.25, true, 0.4 - 0.125},
      {"exactly 0.3 is not capped", 0.425, 1e-6, true, 0.3},
      {"beyond 0.3 is capped", 0.9, 1e-6, true, 0.3},
      {"negative beyond 0.3", 0.125 - 0.5, 1e-6, true, -0.3},
  };
  for (const Case& c : cases) {
    xaltest::FreshJob::TearDown();
    xaltest::FreshJob::SetUp();
    const int t[] = {1}, a[] = {1, 2, 0, 0}, skip[] = {0};
    int ifl[1] = {9};
    double dev[1];
    bool notsat = true;
    xal::ChkCONS(3, 1, y.data(), t, &c.target, a, skip, c.tol, 1, ifl, dev, notsat);
    EXPECT_EQ(notsat, c.flagged) << c.what;
    EXPECT_EQ(ifl[0], c.flagged ? 1 : 0) << c.what;
    EXPECT_EQ(dev[0], c.kept) << c.what;
    EXPECT_EQ(output().find("Reduced") != std::string::npos, std::abs(c.target - 0.125) > 0.3) << c.what;
  }
  // Compaction over the constraints not skipped; the warning names the
  // constraint's number in the full list; a skipped one still counts for
  // the result; a composite gets no deviation.
  xaltest::FreshJob::TearDown();
  xaltest::FreshJob::SetUp();
  const int t[] = {1, 9, 1, 7}, a[] = {1, 2, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 2, 3, 0, 0};
  const int skip[] = {1, 0, 0, 0};
  const double R[] = {0.5, 0.0, 1.0, 1.0 / std::sqrt(1 + 0.125 * 0.125)};
  int ifl[4];
  double dev[4];
  bool notsat = false;
  xal::ChkCONS(3, 4, y.data(), t, R, a, skip, 1e-6, 1, ifl, dev, notsat);
  EXPECT_TRUE(notsat) << "the skipped constraint is off by 0.375";
  EXPECT_EQ(ifl[0], 0);
  EXPECT_EQ(dev[0], 0.0) << "the composite";
  EXPECT_EQ(ifl[1], 0);
  EXPECT_EQ(dev[1], 0.0) << "1.0 from 1.0";
  EXPECT_EQ(ifl[2], 0);
  EXPECT_NEAR(dev[2], 0.0, 1e-15) << "an inverse distance 1/r";
  EXPECT_EQ(output(), "");
  // The warning's number is the full list's.
  xaltest::FreshJob::TearDown();
  xaltest::FreshJob::SetUp();
  const double R2[] = {0.5, 0.0, 2.0, 1.0};
  xal::ChkCONS(3, 4, y.data(), t, R2, a, skip, 1e-6, 1, ifl, dev, notsat);
  EXPECT_EQ(output(), "**WARNING** Constraint Gradient Reduced for constraint   3\n");
  EXPECT_EQ(dev[1], 0.3);
  xaltest::FreshJob::TearDown();
  xaltest::FreshJob::SetUp();
  xal::ChkCONS(3, 4, y.data(), t, R2, a, skip, 1e-6, 0, ifl, dev, notsat);
  EXPECT_EQ(output(), "") << "print level 0";
  // No constraints: nothing at all.
  notsat = true;
  xal::ChkCONS(3, 0, y.data(), t, R2, a, skip, 1e-6, 1, ifl, dev, notsat);
  EXPECT_FALSE(notsat);
}

TEST_F(ConTerms, ModeOrder) {
  struct Case {
    const char* what;
    int nx, nconx, nneg;
    std::vector<Vec> cols;  // the modes, multiplier components last
    Vec eig;
    std::vector<int> order;  // the input mode at each position afterwards
  };
  const Case cases[] = {
      {"two constraints, one other negative mode", 3, 2, 3,
       {{1, 0, 0, 0.1, 0.2}, {0, 1, 0, 0.9, 0.1}, {0, 0, 1, 0.05, 0.95}, {2, 0, 0, 0, 0}, {0, 2, 0, 0, 0}},
       {-3, -2, -1, 0.5, 1},
       {2, 3, 1, 4, 5}},
      {"two symmetric constraints share one mode", 3, 1, 2,
       {{1, 0, 0, 0.7, 0.7}, {0, 1, 0, 0.1, 0.0}, {0, 0, 1, 0, 0}, {2, 0, 0, 0, 0}, {0, 2, 0, 0, 0}},
       {-2, -1, 0.3, 0.5, 1},
       {1, 2, 3, 4, 5}},
      {"more other negative modes than constraint modes", 4, 1, 4,
       {{1, 0, 0, 0, 0.1}, {0, 1, 0, 0, 0.2}, {0, 0, 1, 0, 0.9}, {0, 0, 0, 1, 0.3}, {1, 1, 1, 1, 0}},
       {-4, -3, -2, -1, 1},
       {3, 1, 2, 4, 5}},
  };
  for (const Case& c : cases) {
    const int n = 5;
    Vec V, eig = c.eig, we(n), wv(n * n);
    for (const Vec& col : c.cols) V.insert(V.end(), col.begin(), col.end());
    std::vector<int> indx(n), ifl(n);
    xal::ConMODES(c.nx, c.nconx, n, c.nneg, eig.data(), V.data(), 0, we.data(), wv.data(), indx.data(), ifl.data());
    for (int k = 0; k < n; ++k) {
      const int from = c.order[std::size_t(k)] - 1;
      EXPECT_EQ(eig[std::size_t(k)], c.eig[std::size_t(from)]) << c.what << " position " << k + 1;
      EXPECT_EQ(Vec(V.begin() + k * n, V.begin() + (k + 1) * n), c.cols[std::size_t(from)]) << c.what;
    }
  }
  // One constraint mode expected, two found.
  const std::vector<Vec> cols{{1, 0, 0, 0.9, 0.1}, {0, 1, 0, 0.1, 0.9}, {0, 0, 1, 0, 0}, {1, 1, 0, 0, 0}, {0, 1, 1, 0, 0}};
  Vec V, eig{-2, -1, 0.5, 1, 2}, we(5), wv(25);
  for (const Vec& col : cols) V.insert(V.end(), col.begin(), col.end());
  std::vector<int> indx(5), ifl(5);
  const std::string out = stop_output([&] {
    xal::ConMODES(3, 1, 5, 2, eig.data(), V.data(), 0, we.data(), wv.data(), indx.data(), ifl.data());
  });
  EXPECT_EQ(out, "\n  ***ERROR*** Something Wrong in Assigning Constraint modes\n");
}

TEST_F(ConTerms, Oscillation) {
  // Two atoms and one distance constraint: n = 7, the multiplier last.
  const int n = 7, type[] = {1}, atoms[] = {1, 2, 0, 0};
  struct Call {
    double e, dev;
  };
  auto run = [&](const std::vector<Call>& calls, double tolg, Vec& xc, Vec& dx, int& icyc, int& nosc,
                 bool& losc) {
    Vec xsave(n), eh(3, 0.0), ch(3, 0.0), gc(n, 0.0);
    for (const Call& c : calls) {
      gc[6] = c.dev;
      xal::ChkOSCIL(icyc, n, 1, type, atoms, 2, tolg, c.e, xc.data(), xsave.data(), dx.data(), gc.data(),
                    eh.data(), ch.data(), nosc, losc);
    }
  };
  const Vec x0{0, 0, 0, 0, 0, 1.8, 0.2};
  const Vec step{0.01, 0.02, 0.03, -0.01, -0.02, 0.04, 0.1};
  {
    Vec xc = x0, dx = step;
    int icyc = 0, nosc = 0;
    bool losc = false;
    run({{1.0, -0.01}, {0.9, 0.02}, {0.95, -0.01}}, 1e-3, xc, dx, icyc, nosc, losc);
    EXPECT_EQ(icyc, 3);
    EXPECT_TRUE(losc);
    EXPECT_EQ(nosc, 1);
    // wold = 1/3, wnew = 2/3 between the previous point x0 - step and x0.
    for (int k = 0; k < n; ++k) {
      const double want = (x0[std::size_t(k)] - step[std::size_t(k)]) / 3 + 2 * x0[std::size_t(k)] / 3;
      EXPECT_NEAR(xc[std::size_t(k)], want, 1e-15) << k;
      EXPECT_NEAR(dx[std::size_t(k)], want - x0[std::size_t(k)], 1e-15) << k;
    }
    EXPECT_NE(output().find("**WARNING** Energy is Oscillating  Using Linear Interpolation"), std::string::npos);
    // The next call only clears the flag.
    const Vec xi = xc;
    run({{0.97, 0.02}}, 1e-3, xc, dx, icyc, nosc, losc);
    EXPECT_FALSE(losc);
    EXPECT_EQ(xc, xi);
  }
  {
    // The same energies with deviations below the tolerance.
    Vec xc = x0, dx = step;
    int icyc = 0, nosc = 0;
    bool losc = false;
    run({{1.0, -1e-4}, {0.9, 2e-4}, {0.95, -1e-4}}, 1e-3, xc, dx, icyc, nosc, losc);
    EXPECT_FALSE(losc);
    EXPECT_EQ(xc, x0);
    EXPECT_EQ(dx, Vec(n, 0.0));
  }
  {
    // Falling energies: no oscillation, the step kept.
    Vec xc = x0, dx = step;
    int icyc = 0, nosc = 0;
    bool losc = false;
    run({{1.0, -0.01}, {0.9, 0.02}, {0.8, -0.01}}, 1e-3, xc, dx, icyc, nosc, losc);
    EXPECT_FALSE(losc);
    EXPECT_EQ(dx, step);
  }
}

TEST_F(ConTerms, PersistentOscillation) {
  xal::io::OpenSpec spec;
  xal::io::open(8, "job.log", spec);
  // H2 held at 1.5 bohr by a multiplier, far from converged.
  const std::vector<std::string> sym{"h", "h"};
  const double E3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const int img[2] = {1, 2};
  xal::CartSystem m;
  m.natoms = 2;
  m.symbols = sym;
  m.symops = E3;
  m.atimage = img;
  xal::conrec con;
  con.add(1, 1, 2, 0, 0, 1.5);
  xal::StepOptions o;
  o.gtol = o.dtol = 1e-6;
  o.etol = 1e-8;
  o.dmax = 0.3;
  const std::string warn =
      "**WARNING** Optimization ended by persistent oscillation: the convergence criteria are not met";
  for (int nosc0 : {5, 6}) {
    TearDown();
    SetUp();
    xal::io::open(8, "job.log", spec);
    const Vec x0{0, 0, 0, 0, 0, 1.4, 0.02};
    Vec xc = x0, grad{0, 0, -0.05, 0, 0, 0.05}, hess(36, 0.0), dxc(7, 0.0), mode(7, 0.0), eh(3, 0.0),
        ch(3, 0.0), work(100000);
    for (int k = 0; k < 6; ++k) hess[std::size_t(7 * k)] = 0.5;
    int imode = 0, lagcyc = 0, nosc = nosc0, ierr = 0;
    bool losc = false, cnvgd = false;
    double rmsg = 0.0;
    xal::OPTCON(2, m, con, o, imode, -1.0, -0.9, xc.data(), grad.data(), hess.data(), dxc.data(), mode.data(),
                lagcyc, eh.data(), ch.data(), nosc, losc, std::int64_t(work.size()), work.data(), rmsg, cnvgd,
                ierr);
    ASSERT_EQ(ierr, 0);
    const bool ended = nosc0 >= 6;
    EXPECT_EQ(cnvgd, ended) << nosc0;
    EXPECT_EQ(output().find(" ** PERSISTENT OSCILLATORY BEHAVIOUR **") != std::string::npos, ended) << nosc0;
    EXPECT_EQ(output().find(warn) != std::string::npos, ended) << nosc0;
    EXPECT_EQ(read_file("job.log").find(warn) != std::string::npos, ended) << nosc0;
    // Ended: the geometry stays; else the step is taken.
    EXPECT_EQ(xc[5] == x0[5], ended) << nosc0;
  }
}

}  // namespace
