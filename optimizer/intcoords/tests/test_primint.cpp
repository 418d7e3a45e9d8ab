// Primitive internal coordinates.
//   BRows        every type code on random well-conditioned geometries: the
//                compact row against central differences of the value, rows
//                summing to zero and orthogonal to the rotations, the
//                torsion against the atan2 formula
//   Edges        the table of special geometries and torsion modes, with the
//                printed blocks
//   LinValues    the linear-bend value routines against the primitives
//   TorCONT      the branch choice
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/refgeom.h"
#include "tests/support/xaltest.h"

namespace {

using intctest::make_list;
using std::numbers::pi;

// The result of one PrimBCOL call. ierr starts at 99, which is neither the 0 nor the -1 the tests
// expect, so a call that never sets it is noticed. bd starts at zero, so entries the call leaves
// alone read as zero.
struct Eval {
  double value = 0.0;
  int ierr = 99;
  int bi[12] = {};
  double bd[12] = {};
};

// Runs PrimBCOL on a list holding just this one primitive, hence the index range 1 to 1. The atom
// count follows from the length of x. The list is local, so a reference written back into it is
// lost on return.
Eval eval(int type, std::array<int, 4> at, const std::vector<double>& x, int tmode = 0,
          double ref = 0.0, double scale = 1.0, int iprnt = 0) {
  auto list = make_list({{type, at}});
  list.ref[0] = ref;
  Eval e;
  xal::PrimBCOL(1, int(x.size() / 3), x.data(), list, 1, 1, tmode, scale, iprnt, e.bi, e.bd, e.value,
                e.ierr);
  return e;
}

// The value alone, in torsion mode 0. ierr is dropped, so callers must pass a geometry for which
// the coordinate is defined.
double value(int type, std::array<int, 4> at, const std::vector<double>& x, double scale = 1.0) {
  return eval(type, at, x, 0, 0.0, scale).value;
}

// Random geometries of four atoms that every type handles well: distances
// at least 1.2 bohr, every angle between 25 and 155 degrees, and the
// type's own conditions.
bool well_conditioned(int type, const std::vector<double>& x) {
  for (int i = 1; i <= 4; ++i)
    for (int j = i + 1; j <= 4; ++j)
      if (intctest::dist(x.data(), i, j) < 1.2) return false;
  // c is the apex and a < b its two arms, which gives three angles at each of the four atoms,
  // twelve in total.
  for (int c = 1; c <= 4; ++c)
    for (int a = 1; a <= 4; ++a)
      for (int b = a + 1; b <= 4; ++b) {
        if (a == c || b == c) continue;
        const double t = intctest::angle(x.data(), a, c, b) * 180 / pi;
        if (t < 25 || t > 155) return false;
      }
  // Out-of-plane: the bond 4->1 no steeper than 70 degrees over its plane.
  if (type == xal::kOutOfPlane) {
    // Atom 4 is the apex, at offset 9 in x. u is the bond 4->1 and n the normal of the plane
    // through 4, 2 and 3, so s is the sine of the elevation of u over that plane. The distance and
    // angle limits already passed keep both lengths in the denominator away from zero.
    const double* d = &x[9];
    double v[3], w[3], u[3], n[3];
    for (int k = 0; k < 3; ++k) u[k] = x[k] - d[k], v[k] = x[3 + k] - d[k], w[k] = x[6 + k] - d[k];
    n[0] = v[1] * w[2] - v[2] * w[1], n[1] = v[2] * w[0] - v[0] * w[2], n[2] = v[0] * w[1] - v[1] * w[0];
    const double s = (u[0] * n[0] + u[1] * n[1] + u[2] * n[2]) /
                     std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) *
                               (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
    if (std::abs(s) > std::sin(70 * pi / 180)) return false;
  }
  return true;
}

TEST(BRows, AgreeWithCentralDifferences) {
  std::mt19937 gen(20240611);
  std::uniform_real_distribution<double> box(-2.5, 2.5);
  // Indexed by type - 1. A zero marks an unused atom: types 1 and 7 take two atoms, type 2 three,
  // the others four.
  const std::array<int, 4> order[] = {{1, 2, 0, 0}, {1, 2, 3, 0}, {1, 2, 3, 4}, {1, 2, 3, 4},
                                      {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 0, 0}};
  // The truncation error of a central difference goes as h squared, about 1e-10, and the rounding
  // error as 1e-16 / h, about 1e-11. Both stay well below the 1e-8 allowed; a much smaller or
  // larger step would not.
  const double h = 1e-5;
  for (int type = 1; type <= 7; ++type) {
    int done = 0;
    // Rejected geometries do not count, so each type is tested on 60 accepted ones.
    while (done < 60) {
      std::vector<double> x(12);
      for (double& v : x) v = box(gen);
      // The linear bends are meant for a nearly straight A-C-B: put B
      // opposite A through C, bent by up to 25 degrees.
      if (type == xal::kLinBendC || type == xal::kLinBendP)
        for (int k = 0; k < 3; ++k) x[3 + k] = 2 * x[6 + k] - x[k] + 0.4 * box(gen);
      bool ok = well_conditioned(type, x);
      // The general check refuses angles above 155 degrees, which is just where a linear bend
      // lives, so its verdict is replaced here by conditions on the arms 1-3 and 2-3 and on the
      // reference atom 4.
      if (type == xal::kLinBendC || type == xal::kLinBendP) {
        ok = intctest::angle(x.data(), 1, 3, 2) > 150 * pi / 180 && intctest::dist(x.data(), 1, 3) > 1.2 &&
             intctest::dist(x.data(), 2, 3) > 1.2 && intctest::dist(x.data(), 4, 3) > 1.2;
        // A cosine below 0.8 in size keeps the reference between about 37 and 143 degrees from
        // either arm. On the line itself the perpendicular bend is degenerate.
        for (int a : {1, 2})
          ok = ok && std::abs(std::cos(intctest::angle(x.data(), a, 3, 4))) < 0.8;
      }
      if (!ok) continue;
      ++done;
      const auto at = order[type - 1];
      // The scale of 2 must match the one in the difference quotient below, since the inverse
      // distance is proportional to it.
      const Eval e = eval(type, at, x, 0, 0.0, 2.0);
      ASSERT_EQ(e.ierr, 0) << "type " << type;
      const int n = 3 * xal::prim_atoms(type);
      double sum[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
      for (int k = 0; k < n; ++k) {
        const int j = e.bi[k];
        // bi holds 1-based Cartesian indices, atom by atom in the order of the primitive. For
        // atoms 1, 2, 3 and k = 7, the atom is 3 and the component y, so the index is 3 * 2 + 1 +
        // 1 = 8.
        EXPECT_EQ(j, 3 * (at[k / 3] - 1) + k % 3 + 1);
        std::vector<double> xp = x, xm = x;
        xp[std::size_t(j - 1)] += h;
        xm[std::size_t(j - 1)] -= h;
        const double fd = (value(type, at, xp, 2.0) - value(type, at, xm, 2.0)) / (2 * h);
        EXPECT_NEAR(e.bd[k], fd, 1e-8) << "type " << type << " entry " << k;
        sum[k % 3] += e.bd[k];
      }
      // Rotations about the axes: sum over atoms of B_a . (e_c x x_a).
      for (int k = 0; k < n; k += 3) {
        // k steps by three, so bi[k] is the x index of an atom and p points at its three
        // coordinates.
        const double* p = &x[std::size_t(e.bi[k] - 1)];
        const double* g = &e.bd[k];
        // For the x axis the cross product with p = (x, y, z) is (0, -z, y), which leaves the two
        // terms here; the other axes follow by cyclic exchange.
        rot[0] += g[1] * -p[2] + g[2] * p[1];
        rot[1] += g[0] * p[2] - g[2] * p[0];
        rot[2] += -g[0] * p[1] + g[1] * p[0];
      }
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(sum[c], 0.0, 1e-12) << "type " << type;
        EXPECT_NEAR(rot[c], 0.0, 1e-10) << "type " << type;
      }
      if (type == xal::kTorsion) {
        // Differences of the value cannot reveal a constant offset, so the torsion itself is
        // compared as well.
        EXPECT_NEAR(e.value, xaltest::torsion(&x[0], &x[3], &x[6], &x[9]), 1e-14);
      }
    }
  }
}

class Edges : public xaltest::FreshJob {};

TEST_F(Edges, SpecialGeometriesAndTorsionModes) {
  // A torsion 1-2-3-4 with dihedral t: bonds of 2 bohr, bond angles 100.
  auto torsion_at = [](double t) {
    const double a = 100 * pi / 180;
    // Atoms 2 and 3 lie on the x axis at 2 and 4, and atom 1 in the xy plane. Atom 4 turns about
    // the axis by t: at t = 0 it is on the same side as atom 1.
    return std::vector<double>{2 - 2 * std::cos(a), 2 * std::sin(a), 0, 2, 0, 0, 4, 0, 0,
                               4 + 2 * std::cos(a), 2 * std::sin(a) * std::cos(t),
                               2 * std::sin(a) * std::sin(t)};
  };
  const std::vector<double> anti = {0, 1, 0, 0, 0, 0, 2, 0, 0, 2, -1, 0};
  const double d = 179.99 * pi / 180;
  const std::vector<double> bend17999 = {2, 0, 0, 2 * std::cos(d), 2 * std::sin(d), 0, 0, 0, 0};
  const std::vector<double> straight = {-2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 2, 0};
  const std::vector<double> on_line = {-2, 0, 0, 2, 0.5, 0, 0, 0, 0, -4, 0, 0};
  const std::vector<double> oop90 = {0, 0, 2, 2, 0, 0, 0, 2, 0, 0, 0, 0};
  const double s = 5e-5;  // bond-angle sine below 1e-4, r sin above 1e-6
  const std::vector<double> thin = {2 + 2, 2 * s, 0, 2, 0, 0, 0, 0, 0, -1, 1, 1};
  const struct {
    const char* why;
    int type;
    std::vector<double> x;
    int tmode;
    double ref, scale;
    int iprnt;
    int ierr;
    double value;
    const char* printed;  // a line the output must hold (null: none)
  } cases[] = {
      {"planar anti", 4, anti, 0, 0.0, 1, 0, 0, -pi, nullptr},
      {"planar anti, reference 3.10", 4, anti, 2, 3.10, 1, 0, 0, pi, nullptr},
      {"planar anti, reference -3.10", 4, anti, 2, -3.10, 1, 0, 0, -pi, nullptr},
      {"-3.10 against 3.10", 4, torsion_at(-3.10), 2, 3.10, 1, 4, 0, 2 * pi - 3.10,
       " Torsional sign change  primitive torsion 1"},
      {"-0.5 against 0.5 stays", 4, torsion_at(-0.5), 2, 0.5, 1, 4, 0, -0.5, nullptr},
      {"-2.0 against 0", 4, torsion_at(-2.0), 2, 0.0, 1, 0, 0, 2 * pi - 2.0, nullptr},
      {"mode 1 plain", 4, torsion_at(-2.0), 1, 0.0, 1, 0, 0, -2.0, nullptr},
      {"bend 179.99 passes", 2, bend17999, 0, 0, 1, 4, 0, d, nullptr},
      {"bend 180 fails", 2, {2, 0, 0, -2, 0, 0, 0, 0, 0}, 0, 0, 1, 4, -1, 0,
       "     Bending coordinate is virtually Linear"},
      {"inverse distance, scale 2 at 4 bohr", 7, {0, 0, 0, 0, 0, 4}, 0, 0, 2.0, 0, 0, 0.5, nullptr},
      {"perpendicular bend with R on the line", 6, on_line, 0, 0, 1, 4, -1, 0,
       "     Linear perpendicular bend is degenerate"},
      {"out-of-plane of 90 degrees", 3, oop90, 0, 0, 1, 4, -1, 0,
       "     Out-of-plane bend ill-defined"},
      {"straight chain, in plane", 5, straight, 0, 0, 1, 0, 0, 0, nullptr},
      {"straight chain, perpendicular", 6, straight, 0, 0, 1, 0, 0, 0, nullptr},
      {"coincident atoms", 1, {0, 0, 0, 0, 0, 5e-5}, 0, 0, 1, 0, 0, 5e-5, nullptr},
      {"torsion with a zero normal", 4, thin, 0, 0, 1, 0, 0, -pi / 2, nullptr},
      {"unknown type", 8, {0, 0, 0, 0, 0, 1}, 0, 0, 1, 0, -1, 0,
       "     Unknown internal coordinate type"},
  };
  // A reference case traced: -3.10 lies 6.20 from 3.10, while -3.10 + 2 pi = 3.183 lies 0.083
  // away, so the value is reassigned. For -0.5 against 0.5 the distance is 1.0 and the value
  // stays.
  for (const auto& c : cases) {
    const Eval e = eval(c.type, {1, 2, 3, 4}, c.x, c.tmode, c.ref, c.scale, c.iprnt);
    EXPECT_EQ(e.ierr, c.ierr) << c.why;
    if (c.ierr == 0) {
      EXPECT_NEAR(e.value, c.value, 1e-12) << c.why;
    }
    const std::string out = output();
    if (c.printed) {
      // The added newline ties the match to the end of the line, so "torsion 1" cannot match
      // "torsion 10".
      EXPECT_NE(out.find(std::string(c.printed) + "\n"), std::string::npos) << c.why << "\n" << out;
      if (c.ierr != 0 && c.type <= 7) {
        EXPECT_NE(out.find("\n  ***ERROR*** B-Matrix Construction  Internal Coordinate   1\n"),
                  std::string::npos)
            << out;
      }
    } else {
      EXPECT_EQ(out, "") << c.why;
    }
    // At 5e-5 bohr the stretch still returns its distance and no error, but its row must be zero.
    if (c.type == 1 && c.ierr == 0) {
      for (double v : e.bd) EXPECT_EQ(v, 0.0) << c.why;
    }
    // Mode 1 writes the value into the list as the new reference. The list inside eval is gone by
    // now, so the call is repeated on one that can be inspected.
    if (c.tmode == 1) {
      auto list = make_list({{4, {1, 2, 3, 4}}});
      int bi[12];
      double bd[12], v;
      int ierr;
      xal::PrimBCOL(1, 4, c.x.data(), list, 1, 1, 1, 1.0, 0, bi, bd, v, ierr);
      EXPECT_EQ(list.ref[0], v) << "mode 1 stores the reference";
    }
    intctest::fresh_output();
  }
  // The sign change block in full; failures of code 1-7 print nothing at level 3.
  eval(4, {1, 2, 3, 4}, torsion_at(-3.10), 2, 3.10, 1, 4);
  const std::string out = output();
  // Free format in full precision (3.10 prints as 3.1000000000000001).
  for (const char* line : {" Torsional sign change  primitive torsion 1\n", "\n   previous value: 3.1",
                           "\n calculated value: -3.1", "\n reassigned value: 3.183185307179586"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // The failed bend at level 3 must add nothing, while the unknown type reports even at level 0.
  // The text so far is kept in out, so the final comparison shows exactly what these two calls
  // added.
  eval(2, {1, 2, 3, 0}, {2, 0, 0, -2, 0, 0, 0, 0, 0}, 0, 0, 1, 3);
  eval(8, {1, 2, 0, 0}, {0, 0, 0, 1, 0, 0}, 0, 0, 1, 0);
  EXPECT_EQ(output(), out + "\n  ***ERROR*** B-Matrix Construction  Internal Coordinate   1\n"
                            "     Unknown internal coordinate type\n");
}

TEST(PrimBCOL, SwappedBaseAtomsChangeTheOutOfPlaneSign) {
  const std::vector<double> x = {0.3, 0.4, 1.0, 2, 0.1, 0, -0.2, 2, 0.1, 0, 0, 0};
  const double a = value(3, {1, 2, 3, 4}, x), b = value(3, {1, 3, 2, 4}, x);
  // A value of zero would satisfy the sign test below trivially, so the bend must be clearly
  // nonzero.
  EXPECT_GT(a, 0.2);
  EXPECT_DOUBLE_EQ(a, -b);
}

TEST(LinValues, AgreeWithTheLinearBendPrimitives) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> box(-2, 2);
  for (int n = 0; n < 20; ++n) {
    std::vector<double> x(12);
    for (double& v : x) v = box(gen);
    // Chain 1-3-2 with reference 4: LinCVAL(A, C, B, R) = code 5 on (A, B, C, R).
    EXPECT_NEAR(xal::LinCVAL(1, 3, 2, 4, x.data()), value(5, {1, 2, 3, 4}, x), 1e-15);
    const Eval p = eval(6, {1, 2, 3, 4}, x);
    // These geometries are not filtered, so the perpendicular bend may be degenerate; it is
    // compared where the primitive reports success.
    if (p.ierr == 0) {
      EXPECT_NEAR(xal::LinPVAL(1, 3, 2, 4, x.data()), p.value, 1e-15);
    }
  }
  // The reference on the line: no value, no failure.
  const std::vector<double> on_line = {-2, 0, 0, 2, 0.5, 0, 0, 0, 0, -4, 0, 0};
  EXPECT_EQ(xal::LinPVAL(1, 3, 2, 4, on_line.data()), 0.0);
}

TEST(TorCONT, TakesTheNearerBranch) {
  const struct {
    double ref, t, want;
  } cases[] = {{3.0, -3.0, 2 * pi - 3.0}, {0.5, -0.5, -0.5}, {0.0, -3.0, -3.0},
               {-3.0, 3.0, 3.0 - 2 * pi}, {3.0, 3.0, 3.0}};
  for (const auto& c : cases) {
    // TorCONT changes its second argument in place, so it gets a copy. With reference 3.0, -3.0 is
    // 6.0 away and becomes 3.283; with reference 0.0 it stays, as 3.0 is nearer than 3.283.
    double t = c.t;
    xal::TorCONT(c.ref, t);
    EXPECT_DOUBLE_EQ(t, c.want) << c.ref << " " << c.t;
  }
}

}  // namespace
