// The forward transformation of a cycle.
//   Symmetry     at symmetric geometries that are not stationary the
//                totally symmetric coordinates stay: water 2, NH3 2, CH4 1,
//                ethylene 3; a wrong expectation warns with both counts
//   Threshold    lowered for the run by a Cartesian Hessian, back after the
//                reset
//   Hessians     the Cartesian Hessian of a model (U^T K U), the default,
//                the unit matrix with regenerated coordinates, an update
//                over the coordinates and over the primitives, the skip
//                switch, a failed inverse falling back to the default
//   Primitives   weights, constraint-only primitives, the elimination report
//   Failures     a coordinate that moves nothing, too little work space
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "optimizer/intcoords/tests/dlctest.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/intcoords/transform.h"
#include "tests/support/xaltest.h"

namespace {

using dlctest::Dlc;

// Stretches and bends of the list shifted from their values by ds and db
// (equal shifts keep a symmetric geometry's forces symmetric); torsions
// carry no force.
std::vector<dlctest::Term> model(const Dlc& d, double ds, double db, double ks = 0.5, double kb = 0.2) {
  std::vector<dlctest::Term> t;
  for (int p = 1; p <= d.prim.np; ++p) {
    const int type = d.prim.type(p);
    if (type != 1 && type != 2) continue;
    const std::array<int, 4> a = {d.prim.atom(p, 1), d.prim.atom(p, 2), d.prim.atom(p, 3), 0};
    t.push_back({type, a, type == 1 ? ks : kb, dlctest::ref_value(type, a, d.x.data()) + (type == 1 ? ds : db)});
  }
  return t;
}

// The arguments of one GetINT call and what it returns.
struct Cycle {
  Dlc& d;
  int nd, nconx = 0, nact = 0, ihess = xal::kHessDefault, iunit = 0, ierr = 99;
  int iregen = 0, ielim = -1, iupdat = 4, idtyp = 0, npold = 0, nmap = 0;
  bool skip = false, pchanged = false;
  std::string pg = "c1  ";
  std::vector<double> gx, Hx, q, gq, Hq, Hp, Uold, gold, dqold, work;
  std::vector<int> map, pmap;
  std::int64_t free = 0;
  Cycle(Dlc& dd, int expected)
      : d(dd), nd(expected), gx(3 * std::size_t(dd.n), 0.0), Hx(9 * std::size_t(dd.n * dd.n), 0.0),
        q(3 * std::size_t(dd.n)), gq(q), Hq(9 * std::size_t(dd.n * dd.n)), Hp(std::size_t(dd.prim.maxprim()) * dd.prim.maxprim()),
        gold(q), dqold(q), work(400000), map(20) {
    free = std::int64_t(work.size());
  }
  void run(int ncyc, int iprnt = 0) {
    xal::GetINT(ncyc, d.n, d.sym, d.x.data(), pg, nd, d.con, map, nconx, skip, iprnt, ihess, iupdat, idtyp,
                gx.data(), Hx.data(), d.prim, npold, nmap, pmap.data(), pchanged, iregen, 1.0, nact, d.U.data(),
                d.pval.data(), Hp.data(), Uold.data(), ielim, iunit, gold.data(), dqold.data(), q.data(), gq.data(),
                Hq.data(), free, work.data(), ierr);
  }
  double hq(int i, int j) const { return Hq[std::size_t(i - 1 + nd * (j - 1))]; }
};

class GetInt : public xaltest::FreshJob {};

TEST_F(GetInt, TotallySymmetricCoordinatesStay) {
  const struct {
    const char* what;
    dlctest::Molecule m;
    int keep;
  } cases[] = {{"water", dlctest::water(), 2},
               {"ammonia", dlctest::ammonia(), 2},
               {"methane", dlctest::methane(), 1},
               {"ethylene", dlctest::ethylene(), 3}};
  for (const auto& c : cases) {
    Dlc d(c.m);
    ASSERT_EQ(d.ierr, 0) << c.what;
    const int nd0 = d.nd;
    Cycle cy(d, c.keep);
    const auto terms = model(d, 0.07, -0.04);
    cy.gx = dlctest::fd_gradient([&](const double* x) { return dlctest::model_energy(terms, x); }, d.x);
    intctest::fresh_output();
    cy.run(1, 3);
    ASSERT_EQ(cy.ierr, 0) << c.what;
    EXPECT_EQ(cy.nd, c.keep) << c.what;
    EXPECT_EQ(cy.nact, c.keep) << c.what;
    char line[80];
    std::snprintf(line, sizeof line, " Eliminated%5d Coordinates due to Symmetry\n", nd0 - c.keep);
    EXPECT_NE(output().find(line), std::string::npos) << c.what << "\n" << output();
    EXPECT_EQ(output().find("WARNING"), std::string::npos) << c.what;
    for (int k = 0; k < c.keep; ++k) EXPECT_GT(std::abs(cy.gq[std::size_t(k)]), 1e-4) << c.what;
  }

  // Expecting one coordinate of water: the warning, and the two found.
  Dlc d(dlctest::water());
  Cycle cy(d, 1);
  const auto terms = model(d, 0.07, -0.04);
  cy.gx = dlctest::fd_gradient([&](const double* x) { return dlctest::model_energy(terms, x); }, d.x);
  intctest::fresh_output();
  cy.run(1, 0);
  EXPECT_EQ(cy.nd, 2);
  EXPECT_EQ(output(), "**WARNING** Wrong Number of Internal Coordinates\n  Should be:   1  Found:   2\n");
}

TEST_F(GetInt, ThresholdLoweredForTheRun) {
  EXPECT_EQ(xal::intc_run_state().thrsh, 1e-7);
  Dlc d(dlctest::jiggled(dlctest::water(), 0.05));
  Cycle cy(d, 3);
  cy.ihess = xal::kHessUnit;
  cy.run(1);
  EXPECT_EQ(xal::intc_run_state().thrsh, 1e-7);
  cy.ihess = xal::kHessCart;
  for (int i = 0; i < 9; ++i) cy.Hx[std::size_t(10 * i)] = 0.5;
  cy.run(1);
  EXPECT_EQ(cy.ierr, 0);
  EXPECT_EQ(xal::intc_run_state().thrsh, 1e-9);
  cy.ihess = xal::kHessUnit;
  cy.run(2);
  EXPECT_EQ(xal::intc_run_state().thrsh, 1e-9);
  xaltest::reset_program_state();
  EXPECT_EQ(xal::intc_run_state().thrsh, 1e-7);
}

TEST_F(GetInt, CartesianHessianOfAModel) {
  Dlc d(dlctest::jiggled(dlctest::water(), 0.05));
  const auto terms = model(d, 0.1, -0.08, 0.5, 0.16);
  auto E = [&](const double* x) { return dlctest::model_energy(terms, x); };
  for (int idtyp : {1, 0}) {
    Cycle cy(d, 3);
    cy.gx = dlctest::fd_gradient(E, d.x);
    cy.Hx = dlctest::fd_hessian(E, d.x);
    cy.ihess = xal::kHessCart;
    cy.idtyp = idtyp;
    intctest::fresh_output();
    cy.run(1, 2);
    ASSERT_EQ(cy.ierr, 0);
    EXPECT_EQ(cy.ihess, xal::kHessCart);
    double dev = 0.0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        double r = 0.0;
        for (int p = 1; p <= 3; ++p) r += d.u(p, i) * terms[std::size_t(p - 1)].k * d.u(p, j);
        dev = std::max(dev, std::abs(cy.hq(i, j) - r));
      }
    // The B-derivative term makes the model's Hessian exact.
    if (idtyp == 1) EXPECT_LT(dev, 1e-6);
    else EXPECT_GT(dev, 1e-3);
    EXPECT_NE(output().find("\n Transforming Cartesian Hessian to Internal Coordinates\n"), std::string::npos);
    EXPECT_EQ(output().find("Partial"), std::string::npos);
  }
}

TEST_F(GetInt, DefaultUnitAndSkippedHessians) {
  Dlc d(dlctest::jiggled(dlctest::ethane(), 0.05));
  const auto terms = model(d, 0.05, 0.02);
  const auto gx = dlctest::fd_gradient([&](const double* x) { return dlctest::model_energy(terms, x); }, d.x);
  {
    Cycle cy(d, 18);
    cy.gx = gx;
    cy.ihess = xal::kHessDefault;
    intctest::fresh_output();
    cy.run(1, 3);
    ASSERT_EQ(cy.ierr, 0);
    EXPECT_NE(output().find(" Setting Up Default Hessian\n"), std::string::npos);
    EXPECT_EQ(cy.ihess, 0);
    const std::vector<int> ian = {6, 6, 1, 1, 1, 1, 1, 1};
    std::vector<double> diag(static_cast<std::size_t>(d.prim.np)), H(18 * 18);
    xal::DefHESI(18, d.prim, 0, d.x.data(), ian.data(), diag.data(), d.U.data(), H.data());
    for (int i = 0; i < 18 * 18; ++i) EXPECT_EQ(cy.Hq[std::size_t(i)], H[std::size_t(i)]);
  }
  {
    // Unit matrices over the coordinates and the primitives when the
    // coordinates are regenerated.
    Dlc e(dlctest::jiggled(dlctest::ethane(), 0.05));
    Cycle cy(e, 18);
    cy.gx = gx;
    cy.ihess = xal::kHessUnit;
    cy.iregen = 1;
    intctest::fresh_output();
    cy.run(1, 3);
    ASSERT_EQ(cy.ierr, 0);
    EXPECT_EQ(cy.iunit, 1);
    EXPECT_EQ(cy.ihess, 0);
    const int np = e.prim.np;
    EXPECT_EQ(np, d.prim.np);
    for (int i = 1; i <= 18; ++i)
      for (int j = 1; j <= 18; ++j) EXPECT_EQ(cy.hq(i, j), i == j ? 1.0 : 0.0);
    for (int i = 0; i < np; ++i)
      for (int j = 0; j < np; ++j) EXPECT_EQ(cy.Hp[std::size_t(i + np * j)], i == j ? 1.0 : 0.0);
    EXPECT_NE(output().find(" Initial Hessian is a Unit Matrix\n"), std::string::npos);
    EXPECT_NE(output().find(" Initial Primitive Hessian is a Unit Matrix\n"), std::string::npos);
  }
  {
    // The skip switch leaves Hessian and source; weights and the
    // elimination still happen.
    Dlc m(dlctest::methane());
    Cycle cy(m, 1);
    const auto tm = model(m, 0.05, 0.0);
    cy.gx = dlctest::fd_gradient([&](const double* x) { return dlctest::model_energy(tm, x); }, m.x);
    cy.skip = true;
    cy.ihess = xal::kHessDefault;
    std::fill(cy.Hq.begin(), cy.Hq.end(), 7.0);
    intctest::fresh_output();
    cy.run(1, 3);
    ASSERT_EQ(cy.ierr, 0);
    EXPECT_EQ(cy.ihess, xal::kHessDefault);
    EXPECT_EQ(cy.Hq[0], 7.0);
    EXPECT_EQ(m.prim.np, 4);
    EXPECT_NE(output().find("\n Eliminating Redundant Primitive Internals from Space\n"
                            "  Removed      6 Bends\n"
                            " There are now      4 Primitive Internals\n"),
              std::string::npos)
        << output();
    for (int p = 1; p <= 4; ++p) {
      EXPECT_EQ(m.prim.type(p), 1);
      EXPECT_NEAR(std::abs(m.u(p, 1)), 0.5, 1e-12);
      EXPECT_NEAR(m.prim.wt[std::size_t(p - 1)], 0.25, 1e-12);
      EXPECT_NEAR(m.pval[std::size_t(p - 1)], 1.09 * dlctest::kAng, 1e-12);
    }
  }
}

TEST_F(GetInt, UpdatesOverCoordinatesAndPrimitives) {
  Dlc d(dlctest::jiggled(dlctest::ethane(), 0.05));
  const int nd = 18;
  const auto terms = model(d, 0.05, 0.02);
  auto E = [&](const double* x) { return dlctest::model_energy(terms, x); };
  Cycle cy(d, nd);
  cy.gx = dlctest::fd_gradient(E, d.x);
  cy.ihess = xal::kHessDefault;
  cy.run(1);
  ASSERT_EQ(cy.ierr, 0);
  // The next cycle at a displaced geometry, its Hessian updated.
  const auto H0 = cy.Hq;
  cy.gold = cy.gq;
  for (int k = 0; k < nd; ++k) cy.dqold[std::size_t(k)] = 0.01 * std::cos(k + 1.0);
  d.x = dlctest::jiggled({d.sym, d.x}, 0.02, 3).x;
  cy.gx = dlctest::fd_gradient(E, d.x);
  cy.ihess = xal::kHessUpdate;
  intctest::fresh_output();
  cy.run(2, 2);
  ASSERT_EQ(cy.ierr, 0);
  EXPECT_NE(output().find(" Hessian Updated using BFGS Update\n"), std::string::npos);
  for (int i = 1; i <= nd; ++i) {
    double s = 0.0;
    for (int j = 1; j <= nd; ++j) s += cy.hq(i, j) * cy.dqold[std::size_t(j - 1)];
    const double y = cy.gq[std::size_t(i - 1)] - cy.gold[std::size_t(i - 1)];
    EXPECT_NEAR(s, y, 1e-12 * std::max(1.0, std::abs(y)));
  }

  // Regenerated coordinates: the update over the primitives, then U^T Hp U.
  Dlc r(dlctest::jiggled(dlctest::ethane(), 0.05));
  Cycle rc(r, nd);
  rc.iregen = 1;
  rc.gx = dlctest::fd_gradient(E, r.x);
  rc.run(1);
  ASSERT_EQ(rc.ierr, 0);
  const int np = r.prim.np;
  const auto Hp0 = rc.Hp;
  rc.Uold = r.U;
  rc.npold = np;
  rc.gold = rc.gq;
  rc.dqold = cy.dqold;
  rc.ihess = xal::kHessUpdate;
  rc.iupdat = 1;
  r.x = dlctest::jiggled({r.sym, r.x}, 0.02, 4).x;
  rc.gx = dlctest::fd_gradient(E, r.x);
  intctest::fresh_output();
  rc.run(2, 3);
  ASSERT_EQ(rc.ierr, 0);
  EXPECT_NE(output().find(" Updating Hessian Over Primitive Internals\n"
                          " Hessian Updated using Murtagh-Sargent Update\n"),
            std::string::npos);
  EXPECT_NE(rc.Hp, Hp0);
  // Secant condition in primitive space: Hp (U0 dq) = U g - U0 g0.
  for (int i = 0; i < np; ++i) {
    double s = 0.0, y = 0.0;
    for (int j = 0; j < np; ++j) {
      double dqp = 0.0;
      for (int k = 0; k < nd; ++k) dqp += rc.Uold[std::size_t(j + np * k)] * rc.dqold[std::size_t(k)];
      s += rc.Hp[std::size_t(i + np * j)] * dqp;
    }
    for (int k = 0; k < nd; ++k)
      y += r.U[std::size_t(i + np * k)] * rc.gq[std::size_t(k)] - rc.Uold[std::size_t(i + np * k)] * rc.gold[std::size_t(k)];
    EXPECT_NEAR(s, y, 1e-12);
  }
  for (int a = 1; a <= nd; ++a)
    for (int b = 1; b <= nd; ++b) {
      double s = 0.0;
      for (int i = 1; i <= np; ++i)
        for (int j = 1; j <= np; ++j) s += r.u(i, a) * rc.Hp[std::size_t(i - 1 + np * (j - 1))] * r.u(j, b);
      EXPECT_NEAR(rc.hq(a, b), s, 1e-13);
    }
}

TEST_F(GetInt, ConstraintOnlyPrimitiveIsKept) {
  // Symmetric water with one O-H bond constrained: the active space is the
  // bend, the constraint column the stretch; the other stretch goes.
  Dlc d(dlctest::water());
  d.con.add(1, 1, 2, 0, 0, 1.8);
  d.con.iprim = {0};
  for (int p = 1; p <= 3; ++p)
    if (d.prim.type(p) == 1 && d.prim.atom(p, 1) + d.prim.atom(p, 2) == 3) d.con.iprim[0] = p;
  ASSERT_NE(d.con.iprim[0], 0);
  const int kept = d.con.iprim[0];
  Cycle cy(d, 2);
  const auto terms = model(d, 0.07, -0.04);
  cy.gx = dlctest::fd_gradient([&](const double* x) { return dlctest::model_energy(terms, x); }, d.x);
  intctest::fresh_output();
  cy.run(1, 3);
  ASSERT_EQ(cy.ierr, 0);
  EXPECT_EQ(cy.nconx, 1);
  EXPECT_EQ(cy.nact, 1);
  EXPECT_EQ(d.prim.np, 2);
  EXPECT_NE(output().find("  Removed      1 Stretches\n There are now      2 Primitive Internals\n"), std::string::npos)
      << output();
  // The constrained stretch (O-H2) and the bend remain, in their order.
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(d.prim.type(1), 1);
  EXPECT_EQ(d.prim.atom(1, 1) + d.prim.atom(1, 2), 3);
  EXPECT_EQ(d.prim.type(2), 2);
  EXPECT_EQ(d.prim.wt[0], 1.0);
  EXPECT_NEAR(d.prim.wt[1], 1.0, 1e-12);
  // The primitive values follow their primitives.
  EXPECT_NEAR(d.pval[0], 0.96 * dlctest::kAng, 1e-12);
  EXPECT_NEAR(d.pval[1], dlctest::deg(104.5), 1e-12);
}

TEST_F(GetInt, FailedInverseFallsBackToTheDefaultHessian) {
  // H2 with a coordinate 0.002 times its stretch: B^T B = 8e-6 cannot be
  // inverted, but the gradient can still be solved for.
  Dlc d({{"H", "H"}, {0, 0, 0, 0, 0, 1.4}}, "d*h ", 2);
  ASSERT_EQ(d.prim.np, 1);
  d.U[0] = 0.002;
  d.nd = 1;
  Cycle cy(d, 1);
  cy.pg = "d*h ";
  cy.gx = {0, 0, -0.01, 0, 0, 0.01};
  cy.ihess = xal::kHessCart;
  intctest::fresh_output();
  cy.run(1, 3);
  ASSERT_EQ(cy.ierr, 0);
  EXPECT_NEAR(cy.gq[0], 0.01 / 0.002, 1e-9);
  const int ian[2] = {1, 1};
  EXPECT_DOUBLE_EQ(cy.Hq[0], 0.002 * 0.002 * xal::DefFCON(1, 1, 2, 0, 0, 0, ian, d.x.data()));
  EXPECT_NE(output().find("**WARNING** Problems Transforming Hessian to Internal Coordinates\n"
                          " Setting Up Default Hessian\n"),
            std::string::npos)
      << output();
  EXPECT_EQ(cy.ihess, 0);
}

TEST_F(GetInt, Failures) {
  // A coordinate that moves no atom: IterGRAD's flag comes back.
  Dlc d(dlctest::jiggled(dlctest::water(), 0.05));
  std::fill_n(d.U.begin() + 6, 3, 0.0);
  Cycle cy(d, 3);
  cy.gx = {0.01, 0, 0, 0, 0.02, 0, 0, 0, -0.01};
  cy.run(1);
  EXPECT_EQ(cy.ierr, -1);

  // Too little work space for the first stage: 3N nd + 2 np words.
  Dlc e(dlctest::jiggled(dlctest::water(), 0.05));
  Cycle c2(e, 3);
  c2.free = 20;
  intctest::expect_stop9([&] { c2.run(1); });
  EXPECT_NE(output().find("\n  ***ERROR*** Unable to allocate          264 bytes  in Subroutine       GetINT"),
            std::string::npos)
      << output();
}

}  // namespace
