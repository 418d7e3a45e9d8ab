// Default force constants, model Hessians and the primitive Hessian.
//   DefFcon  the table of constants by type and atomic numbers
//   DefHesi  U^T diag(constants) U; the diagonal primitive Hessian
//   HesPrim  a complete Cartesian Hessian changes nothing; one unit atom
//            block puts default constants on exactly its primitives
//   HesC2Prim  the primitive Hessian of a model at its minimum is K
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optimizer/intcoords/tests/dlctest.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/intcoords/transform.h"
#include "tests/support/xaltest.h"

namespace {

using dlctest::Dlc;

// Two atoms at distance r along z, then two more off the axis (torsions).
std::vector<double> chain(double r) { return {0, 0, 0, 0, 0, r, 1.5, 0, -0.8, -0.2, 1.5, r + 0.9}; }

// One row of the table: the primitive type, the atomic numbers of atoms 1 and 2, the torsion
// switch, the distance r between these two atoms and the constant expected.
struct FconCase {
  const char* what;
  int type, z1, z2, itors;
  double r, want;
};

class DefFcon : public xaltest::FreshJob {};

TEST_F(DefFcon, TableOfConstants) {
  // The single-precision value differs slightly from the double 2.93. With a relative tolerance of
  // 1e-15, that difference would already fail the short-bond torsion.
  const double cc = double(2.93f);  // the carbon bond length of the table, as held
  // Stretches follow 1.734 / (r - b)^3, where b depends on the pair of elements but not on their
  // order; a dummy next to H uses the H-H value, next to C the C-O value. Torsions fit 0.0025 -
  // 0.07 * (r - r0) with a floor of 0.002: a bond 0.2 too long gives -0.0115 and ends at 0.002,
  // one 0.1 too short gives 0.0095. The element beyond the table acts as r0 = 0, and 0.0025 -
  // 0.00035 = 0.00215 stays above the floor.
  const FconCase cases[] = {
      {"H-H", 1, 1, 1, 0, 1.42, 1.734 / std::pow(1.42 + 0.244, 3)},
      {"C-H", 1, 6, 1, 0, 2.05, 1.734 / std::pow(2.05 - 0.352, 3)},
      {"H-C", 1, 1, 6, 0, 2.05, 1.734 / std::pow(2.05 - 0.352, 3)},
      {"C-O", 1, 6, 8, 0, 2.3, 1.734 / std::pow(2.3 - 1.085, 3)},
      {"Si-H", 1, 14, 1, 0, 2.8, 1.734 / std::pow(2.8 - 0.66, 3)},
      {"Si-C", 1, 14, 6, 0, 3.5, 1.734 / std::pow(3.5 - 1.522, 3)},
      {"Na-Cl", 1, 11, 17, 0, 4.5, 1.734 / std::pow(4.5 - 2.068, 3)},
      {"dummy-H", 1, 0, 1, 0, 2.0, 1.734 / std::pow(2.0 + 0.244, 3)},
      {"dummy-C", 1, 0, 6, 0, 2.0, 1.734 / std::pow(2.0 - 1.085, 3)},
      {"C-C torsion, long bond", 4, 6, 6, 0, cc + 0.2, 0.002},
      {"C-C torsion, short bond", 4, 6, 6, 0, cc - 0.1, 0.0025 + 0.07 * 0.1},
      {"C-C torsion under constraints", 4, 6, 6, 2, cc - 0.1, 0.045},
      {"torsion about a dummy", 4, 0, 6, 0, 1.0, 0.002},
      {"torsion beyond the table", 4, 93, 6, 0, 0.005, 0.0025 - 0.07 * 0.005},
      {"out-of-plane", 3, 6, 6, 0, 2.9, 0.045},
      {"linear bend", 5, 6, 6, 0, 2.9, 0.2},
      {"perpendicular linear bend", 6, 6, 6, 0, 2.9, 0.2},
      {"inverse distance", 7, 6, 6, 0, 2.9, 0.2},
  };
  for (const FconCase& c : cases) {
    const auto x = chain(c.r);
    // A stretch on atoms 1, 2; a torsion about the bond 1-2 (atoms 3-1-2-4).
    const int ian[4] = {c.z1, c.z2, 6, 6};
    const double k = c.type == 4 ? xal::DefFCON(4, 3, 1, 2, 4, c.itors, ian, x.data())
                                 : xal::DefFCON(c.type, 1, 2, 3, 4, c.itors, ian, x.data());
    // The tolerance scales with the expected value and leaves room for only a few rounding errors,
    // so a change in the last digits of a table entry shows.
    EXPECT_NEAR(k, c.want, 1e-15 * std::abs(c.want)) << c.what;
  }
  // Bends: 0.16 as soon as one atom is hydrogen (or a dummy), the apex too.
  const auto x = chain(2.0);
  // Hydrogen is tried at an end, a dummy at the apex. Bend constants are picked rather than
  // computed from a formula here, so they are compared exactly.
  const struct {
    int z[3];
    double want;
  } bends[] = {{{6, 6, 6}, 0.25}, {{1, 6, 6}, 0.16}, {{6, 6, 1}, 0.16}, {{6, 0, 8}, 0.16}, {{17, 8, 6}, 0.25}};
  for (const auto& b : bends) {
    const int ian[4] = {b.z[0], b.z[1], b.z[2], 6};
    EXPECT_EQ(xal::DefFCON(2, 1, 2, 3, 0, 0, ian, x.data()), b.want);
  }
}

class DefHesi : public xaltest::FreshJob {};

TEST_F(DefHesi, CongruenceOfTheDiagonal) {
  Dlc d(dlctest::jiggled(dlctest::ethane(), 0.05));
  ASSERT_EQ(d.ierr, 0);
  const int np = d.prim.np, nd = d.nd;
  const std::vector<int> ian = {6, 6, 1, 1, 1, 1, 1, 1};
  // The switch is passed to DefHESI, DefFCON and DefHPRIM alike; giving one of them another value
  // would compare different torsion constants.
  for (int itors : {0, 3}) {
    std::vector<double> diag(static_cast<std::size_t>(np)), H(std::size_t(nd) * nd);
    xal::DefHESI(nd, d.prim, itors, d.x.data(), ian.data(), diag.data(), d.U.data(), H.data());
    std::vector<double> k(static_cast<std::size_t>(np));
    // The reference constants are fetched one primitive at a time, so the matrices are checked
    // against DefFCON and not against the diagonal that DefHESI returns.
    for (int p = 1; p <= np; ++p)
      k[std::size_t(p - 1)] = xal::DefFCON(d.prim.type(p), d.prim.atom(p, 1), d.prim.atom(p, 2),
                                           d.prim.atom(p, 3), d.prim.atom(p, 4), itors, ian.data(), d.x.data());
    for (int i = 1; i <= nd; ++i)
      for (int j = 1; j <= nd; ++j) {
        // Element (i,j) is the sum over p of U(p,i) k(p) U(p,j). H is stored by columns, hence the
        // index i - 1 + nd * (j - 1).
        double r = 0.0;
        for (int p = 1; p <= np; ++p) r += d.u(p, i) * k[std::size_t(p - 1)] * d.u(p, j);
        EXPECT_NEAR(H[std::size_t(i - 1 + nd * (j - 1))], r, 1e-14);
      }
    // Filled with 9.0 so that the zeros off the diagonal count only if DefHPRIM writes them
    // itself.
    std::vector<double> Hp(std::size_t(np) * np, 9.0);
    xal::DefHPRIM(d.prim, itors, d.x.data(), ian.data(), Hp.data());
    for (int i = 0; i < np; ++i)
      for (int j = 0; j < np; ++j) EXPECT_EQ(Hp[std::size_t(i + np * j)], i == j ? k[std::size_t(i)] : 0.0);
  }
}

class HesPrim : public xaltest::FreshJob {};

TEST_F(HesPrim, DefaultConstantsForAtomsWithoutSecondDerivatives) {
  Dlc d(dlctest::jiggled(dlctest::water(), 0.05));
  const int np = d.prim.np, nd = d.nd, n3 = 9;
  const std::vector<int> ian = {8, 1, 1};
  // Some symmetric Cartesian Hessian and some Hessian over the coordinates.
  std::vector<double> Hx(81), Hq = {0.6, 0.05, -0.02, 0.05, 0.5, 0.01, -0.02, 0.01, 0.2};
  // Both triangles are set together to keep the matrix symmetric. The diagonal is 1 + 0.1 *
  // cos(3i), for example 1.1 at i = 0, so no atom's block is a unit matrix and none is taken as
  // lacking second derivatives.
  for (int i = 0; i < n3; ++i)
    for (int j = 0; j <= i; ++j) Hx[std::size_t(i + 9 * j)] = Hx[std::size_t(j + 9 * i)] = 0.1 * std::cos(i + 2.0 * j) + (i == j);
  std::vector<int> iat(3), icov(static_cast<std::size_t>(np));
  std::vector<double> W(std::size_t(np) * nd), Hp(std::size_t(np) * np);
  // HesPRIM works on the Hessian in place, so it gets a copy, and Hq remains the reference for
  // both calls.
  auto H0 = Hq;
  xal::HesPRIM(3, ian.data(), d.x.data(), nd, Hx.data(), 2, d.prim, d.U.data(), iat.data(), icov.data(),
               W.data(), Hp.data(), H0.data());
  EXPECT_EQ(H0, Hq);
  EXPECT_EQ(output(), "");

  // Atom 3 has a unit block: the stretch O-H3 and the bend get defaults.
  for (int i = 6; i < 9; ++i)
    for (int j = 0; j < 9; ++j) Hx[std::size_t(i + 9 * j)] = Hx[std::size_t(j + 9 * i)] = i == j ? 1.0 : 0.0;
  // Rows and columns 6 to 8, the coordinates of atom 3, are now those of a unit matrix, with the
  // couplings to the other atoms zero as well. The call starts again from the unchanged Hq.
  auto H1 = Hq;
  xal::HesPRIM(3, ian.data(), d.x.data(), nd, Hx.data(), 2, d.prim, d.U.data(), iat.data(), icov.data(),
               W.data(), Hp.data(), H1.data());
  EXPECT_EQ(output(), " Partial Cartesian Hessian only - using default primitive force constants\n");
  // The expected primitive Hessian is assembled here. It starts at zero because couplings between
  // a primitive that involves atom 3 and any other one are never filled in below.
  std::vector<double> ref(std::size_t(np) * np, 0.0);
  std::vector<bool> covered(static_cast<std::size_t>(np));
  for (int p = 1; p <= np; ++p) {
    bool has3 = false;
    // A stretch has two atoms and a bend three; water has no other primitives, so looking at more
    // places is not needed.
    for (int k = 1; k <= (d.prim.type(p) == 1 ? 2 : 3); ++k) has3 = has3 || d.prim.atom(p, k) == 3;
    covered[std::size_t(p - 1)] = !has3;
  }
  // Only the stretch between O and atom 2 is free of atom 3. The count guards the test itself:
  // with none or all covered, one of the two branches below would go unused.
  EXPECT_EQ(std::count(covered.begin(), covered.end(), true), 1);
  for (int i = 1; i <= np; ++i)
    for (int j = 1; j <= np; ++j) {
      if (covered[std::size_t(i - 1)] && covered[std::size_t(j - 1)]) {
        // Between covered primitives the known Hessian is carried over as U Hq U^T, so their
        // constants come from the input and not from the defaults.
        double s = 0.0;
        for (int a = 1; a <= nd; ++a)
          for (int b = 1; b <= nd; ++b) s += d.u(i, a) * Hq[std::size_t(a - 1 + nd * (b - 1))] * d.u(j, b);
        ref[std::size_t(i - 1 + np * (j - 1))] = s;
      } else if (i == j) {
        ref[std::size_t(i - 1 + np * (j - 1))] =
            xal::DefFCON(d.prim.type(i), d.prim.atom(i, 1), d.prim.atom(i, 2), d.prim.atom(i, 3), 0, 0, ian.data(), d.x.data());
      }
    }
  for (int a = 1; a <= nd; ++a)
    for (int b = 1; b <= nd; ++b) {
      // Back to the coordinates as U^T ref U, the form in which HesPRIM returns its result.
      double s = 0.0;
      for (int i = 1; i <= np; ++i)
        for (int j = 1; j <= np; ++j) s += d.u(i, a) * ref[std::size_t(i - 1 + np * (j - 1))] * d.u(j, b);
      EXPECT_NEAR(H1[std::size_t(a - 1 + nd * (b - 1))], s, 1e-14);
    }
}

class HesC2Prim : public xaltest::FreshJob {};

TEST_F(HesC2Prim, ModelHessianAtItsMinimum) {
  Dlc d(dlctest::jiggled(dlctest::water(), 0.05));
  const int np = d.prim.np, n3 = 9;
  std::vector<dlctest::Term> terms;
  // Three different constants, so that primitives exchanged in the transformation would show. The
  // array fits the three primitives of water.
  const double k[3] = {0.5, 0.45, 0.16};
  for (int p = 1; p <= np; ++p) {
    const std::array<int, 4> a = {d.prim.atom(p, 1), d.prim.atom(p, 2), d.prim.atom(p, 3), 0};
    // Each term takes its present value as its minimum, so the model has no forces at this
    // geometry. The Cartesian Hessian is then B^T K B with no contribution from the derivatives of
    // B, and transforming it must give back the diagonal K.
    terms.push_back({d.prim.type(p), a, k[p - 1], dlctest::ref_value(d.prim.type(p), a, d.x.data())});
  }
  const auto Hx = dlctest::fd_hessian([&](const double* x) { return dlctest::model_energy(terms, x); }, d.x);
  std::vector<double> bp(std::size_t(n3) * np), wk(std::size_t(np) * np), wgt(static_cast<std::size_t>(np)), eig(wgt),
      G(wk), Gi(std::size_t(np) * n3), Hp(std::size_t(np) * np);
  int ierr = 0;
  // GenINV has to run first: it fills Gi, the generalised inverse with np * n3 elements, which
  // HesC2PRIM then applies to both sides of the Cartesian Hessian.
  xal::GenINV(3, d.x.data(), d.prim, 0, bp.data(), wk.data(), wgt.data(), eig.data(), G.data(), Gi.data(), ierr);
  ASSERT_EQ(ierr, 0);
  xal::HesC2PRIM(n3, np, Hx.data(), Gi.data(), 2, bp.data(), Hp.data());
  EXPECT_EQ(output(), "\n Transforming Cartesian Hessian to Primitive Internal Coordinates\n");
  // The Cartesian Hessian comes from finite differences, which is why the tolerance is 1e-6 and
  // not near rounding error.
  for (int i = 0; i < np; ++i)
    for (int j = 0; j < np; ++j) EXPECT_NEAR(Hp[std::size_t(i + np * j)], i == j ? k[i] : 0.0, 1e-6);
}

}  // namespace
