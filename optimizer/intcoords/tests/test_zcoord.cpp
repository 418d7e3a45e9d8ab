// Z-matrix coordinates. The z-matrix tables come from the geometry card's
// "zmat" style: the deck's z-matrix copied to .zmat, read back by RdZMAT.
//   ZBmat      parameter columns against central differences of the
//              tests' own bonds, angles and dihedrals
//   GetZint    gradient and Hessian over the variables (ties, negative
//              ties, fixed values, a dummy line, a diatomic) against differences of a
//              model energy over the variables; default and unit Hessians;
//              angstrom/degrees to bohr/radians and back; a straight angle
//   Maps       RedTOPG, BackToZ and DefHESZ on a table of maps
//   GetCartz   the same step as GetCART reaches the same target and the
//              same geometry up to a rigid motion; a primitive that fails
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/units.h"
#include "molecule/readers.h"
#include "molecule/zmatconv.h"
#include "molecule/zmatfile.h"
#include "optimizer/intcoords/tests/dlctest.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/intcoords/transform.h"
#include "optimizer/intcoords/zcoord.h"
#include "tests/support/refgeom.h"
#include "tests/support/xaltest.h"

namespace {

using dlctest::kAng;
using dlctest::kPi;

// A z-matrix as the program keeps it after the geometry card.
struct Zmat {
  int n = 0, nreal = 0, nz = 0, nvar = 0;
  std::vector<std::string> sym;  // "Du" for a dummy line
  std::vector<double> zval;      // angstrom, degrees
  std::vector<int> iz, map;      // map: ties carry the sign of their meaning
};

bool dummy(const Zmat& z, int line) { return z.sym[std::size_t(line - 1)].rfind("Du", 0) == 0; }

// The deck through rdzmatin (which writes job.zmat), then RdZMAT.
Zmat read_zmat(const std::string& deck) {
  xal::setchval("jobname", "job");
  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Replace;
  xal::io::open(30, "deck.txt", spec);
  xal::io::write_lines(30, deck);
  xal::io::rewind(30);
  std::vector<double> xnuc(5 * 50);
  int nat = 0, ierr = 0, natoms = 0;
  xal::rdzmatin(30, 0, xnuc, 500, nat);
  xal::io::close(30);
  xal::ChkZMAT(natoms, ierr);
  EXPECT_EQ(ierr, 0);
  xal::ZmatTables t(natoms);
  xal::RdZMAT(natoms, t.zsym, t.ztok, t.zpar, t.parval, t.zval, t.iz, t.ivar, t.zvname, t.zsign, t.nvar);
  Zmat z;
  z.n = natoms;
  z.nz = xal::zmat_params(natoms);
  z.nvar = t.nvar;
  z.sym.resize(std::size_t(natoms));
  xal::atsymchk(natoms, t.zsym, z.sym);
  for (int k = 1; k <= natoms; ++k) z.nreal += dummy(z, k) ? 0 : 1;
  z.zval = t.zval;
  z.iz = t.iz;
  // A later use of a parameter whose first use is negated means its negative.
  z.map.assign(t.ivar.begin(), t.ivar.begin() + z.nz);
  for (int& m : z.map)
    if (m != 0 && m != 1000) m *= t.zsign[std::size_t(std::abs(m) - 1)];
  return z;
}

// Methane: one bond length r for three bonds, a fourth of its own, an
// angle a twice and a fixed one, a dihedral d and its negative.
const char* kMethane =
    "c\nh 1 r\nh 1 r 2 a\nh 1 r 2 a 3 d\nh 1 rx 2 109.4712 3 -d\nvariables\nr 1.09\na 109.0\nd 120.0\nrx 1.10\n\nscf\n";
// Water around a dummy on its axis.
const char* kWaterDummy = "o\nx 1 1.0\nh 1 r 2 a\nh 1 r 2 a 3 180.0\nvariables\nr 0.96\na 52.0\n\nscf\n";

// Cartesians (bohr) of the z-matrix values (angstrom, degrees).
std::vector<double> cartesians(const Zmat& z, std::vector<double> zval) {
  for (int k = 0; k < z.n; ++k) {
    zval[std::size_t(k)] *= kAng;
    zval[std::size_t(z.n + k)] *= kPi / 180;
    zval[std::size_t(2 * z.n + k)] *= kPi / 180;
  }
  std::vector<double> x(3 * std::size_t(z.n));
  xal::zmatcart(z.n, zval, z.iz, x.data());
  return x;
}

// The z-matrix values of variables v (bohr, radians) through the map, with
// the fixed values of z.
std::vector<double> zval_of(const Zmat& z, const std::vector<double>& v) {
  std::vector<double> par(std::size_t(z.nz));
  int next = 0, j = 0;
  for (int c = 1; c <= 3; ++c)
    for (int k = c + 1; k <= z.n; ++k, ++j) {
      const int m = z.map[std::size_t(j)];
      const double fixed = z.zval[std::size_t((c - 1) * z.n + k - 1)] * (c == 1 ? kAng : kPi / 180);
      par[std::size_t(j)] = m == 0 ? v[std::size_t(next++)] : m == 1000 ? fixed : (m > 0 ? 1 : -1) * par[std::size_t(std::abs(m) - 1)];
    }
  std::vector<double> zv = z.zval;
  j = 0;
  for (int c = 1; c <= 3; ++c)
    for (int k = c + 1; k <= z.n; ++k) zv[std::size_t((c - 1) * z.n + k - 1)] = par[std::size_t(j++)] / (c == 1 ? kAng : kPi / 180);
  return zv;
}

// A model energy of the real lines: springs between every pair.
double energy(const Zmat& z, const double* x) {
  double e = 0.0;
  for (int i = 1; i <= z.n; ++i)
    for (int j = 1; j < i; ++j) {
      if (dummy(z, i) || dummy(z, j)) continue;
      const double r = intctest::dist(x, i, j);
      e += 0.3 * (r - 0.9 * (1.0 + 0.1 * i)) * (r - 0.9 * (1.0 + 0.1 * i)) + 0.02 * r * r * r;
    }
  return e;
}

// The real lines' coordinates of x.
std::vector<double> real_part(const Zmat& z, const std::vector<double>& x) {
  std::vector<double> r;
  for (int k = 0; k < z.n; ++k)
    if (!dummy(z, k + 1)) r.insert(r.end(), x.begin() + 3 * k, x.begin() + 3 * k + 3);
  return r;
}

// Embeds the real atoms' coordinates among the lines of x.
std::vector<double> with_real(const Zmat& z, std::vector<double> x, const double* xr) {
  for (int k = 0, r = 0; k < z.n; ++k)
    if (!dummy(z, k + 1)) std::copy_n(xr + 3 * r++, 3, x.begin() + 3 * k);
  return x;
}

struct ZintOut {
  std::vector<double> x, zpar, zvar, gvar, Hvar, zval;
  int ihess = 0, ierr = 99;
};

ZintOut getzint(const Zmat& z, int ihess, int idtyp, const double* R, int iprnt = 0) {
  ZintOut o;
  o.zval = z.zval;
  o.ihess = ihess;
  // Coordinates of the standard orientation first (the geometry GetZINT
  // builds), then the model's derivatives there.
  std::vector<double> x0 = cartesians(z, z.zval);
  double cx = 0, cy = 0, cz = 0;
  xal::geocent(z.n, cx, cy, cz, x0.data());
  xal::RotCOOR(z.n, R, x0.data());
  const auto xr = real_part(z, x0);
  auto E = [&](const double* r) { return energy(z, with_real(z, x0, r).data()); };
  const auto gx = dlctest::fd_gradient(E, xr);
  const auto Hx = dlctest::fd_hessian(E, xr);
  const int n3 = 3 * z.n;
  o.x.resize(std::size_t(n3));
  o.zpar.resize(std::size_t(z.nz));
  o.zvar.resize(std::size_t(z.nvar));
  o.gvar = o.zvar;
  o.Hvar.resize(std::size_t(z.nvar) * z.nvar);
  std::vector<double> work(6 * std::size_t(z.n) + 36 * std::size_t(n3) * n3);
  xal::GetZINT(z.n, z.nreal, z.nz, z.nvar, iprnt, o.ihess, z.sym, o.zval.data(), z.iz.data(), z.map.data(), idtyp,
               gx.data(), Hx.data(), R, o.x.data(), o.zpar.data(), o.zvar.data(), o.gvar.data(), o.Hvar.data(),
               std::int64_t(work.size()), work.data(), o.ierr);
  return o;
}

// A rotation by 40 degrees about (1, 2, 2)/3, by columns.
std::vector<double> rotation() {
  const double a = dlctest::deg(40), c = std::cos(a), s = std::sin(a), u[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
  std::vector<double> R(9);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double cross = (i == j) ? 0.0 : ((j - i + 3) % 3 == 1 ? -1.0 : 1.0) * u[3 - i - j];
      R[std::size_t(i + 3 * j)] = c * (i == j) + (1 - c) * u[i] * u[j] + s * cross;
    }
  return R;
}

class ZCoord : public xaltest::FreshJob {};

TEST_F(ZCoord, BMatrixAgainstDifferences) {
  const Zmat z = read_zmat(kMethane);
  ASSERT_EQ(z.n, 5);
  EXPECT_EQ(z.map, (std::vector<int>{0, 1, 1, 0, 0, 5, 1000, 0, -8}));
  EXPECT_EQ(z.nvar, 4);
  auto x = cartesians(z, z.zval);
  const int n3 = 15;
  std::vector<double> B(std::size_t(n3) * n3);
  xal::ZBMAT(z.n, x.data(), z.iz.data(), 0, B.data());
  auto IZ = [&](int k, int c) { return z.iz[std::size_t((c - 1) * z.n + k - 1)]; };
  auto params = [&](const double* p) {
    std::vector<double> v;
    for (int k = 2; k <= z.n; ++k) v.push_back(intctest::dist(p, k, IZ(k, 1)));
    for (int k = 3; k <= z.n; ++k) v.push_back(intctest::angle(p, k, IZ(k, 1), IZ(k, 2)));
    for (int k = 4; k <= z.n; ++k)
      v.push_back(xaltest::torsion(p + 3 * (k - 1), p + 3 * (IZ(k, 1) - 1), p + 3 * (IZ(k, 2) - 1), p + 3 * (IZ(k, 3) - 1)));
    return v;
  };
  double worst = 0.0;
  const double h = 1e-5;
  for (int i = 0; i < n3; ++i) {
    const double x0 = x[std::size_t(i)];
    x[std::size_t(i)] = x0 + h;
    const auto vp = params(x.data());
    x[std::size_t(i)] = x0 - h;
    const auto vm = params(x.data());
    x[std::size_t(i)] = x0;
    for (int c = 0; c < z.nz; ++c)
      worst = std::max(worst, std::abs((vp[std::size_t(c)] - vm[std::size_t(c)]) / (2 * h) - B[std::size_t(i + n3 * c)]));
  }
  EXPECT_LT(worst, 1e-7);
  // Translations and rotations after the parameters.
  for (int a = 0; a < z.n; ++a)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(B[std::size_t(3 * a + c + n3 * (z.nz + c))], 1.0);
  EXPECT_EQ(B[std::size_t(3 * 2 + 1 + n3 * (z.nz + 3))], x[8]);
  EXPECT_EQ(B[std::size_t(3 * 2 + 0 + n3 * (z.nz + 5))], x[7]);
}

TEST_F(ZCoord, GradientAndHessianOverTheVariables) {
  const auto R = rotation();
  for (const char* deck : {kMethane, kWaterDummy, "h\nf 1 r\nvariables\nr 0.92\n\nscf\n"}) {
    const Zmat z = read_zmat(deck);
    const ZintOut o = getzint(z, 0, 1, R.data());
    ASSERT_EQ(o.ierr, 0) << deck;
    EXPECT_EQ(o.ihess, 0);
    // E over the variables, through the tests' own map and zmatcart.
    auto Ev = [&](const double* v) {
      const auto x = cartesians(z, zval_of(z, std::vector<double>(v, v + z.nvar)));
      return energy(z, x.data());
    };
    const auto g = dlctest::fd_gradient(Ev, o.zvar, 1e-4);
    const auto H = dlctest::fd_hessian(Ev, o.zvar, 1e-3);
    EXPECT_LT(dlctest::max_diff(o.gvar.data(), g.data(), g.size()), 1e-7) << deck;
    EXPECT_LT(dlctest::max_diff(o.Hvar.data(), H.data(), H.size()), 1e-6) << deck;
    // The geometry is the z-matrix's, centred and rotated.
    auto x = cartesians(z, z.zval);
    double cx = 0, cy = 0, cz = 0;
    xal::geocent(z.n, cx, cy, cz, x.data());
    xal::RotCOOR(z.n, R.data(), x.data());
    EXPECT_LT(dlctest::max_diff(o.x.data(), x.data(), x.size()), 1e-13);

    // Without the B-derivative term the Hessian is off by a visible amount
    // (not for a bond alone: its curvature lies across the bond).
    const ZintOut o0 = getzint(z, 0, 0, R.data());
    if (z.n > 2) { EXPECT_GT(dlctest::max_diff(o0.Hvar.data(), H.data(), H.size()), 1e-3); }
    EXPECT_EQ(o0.gvar, o.gvar);
  }
}

TEST_F(ZCoord, DefaultUnitAndUnitsRoundTrip) {
  const Zmat z = read_zmat(kMethane);
  const std::vector<double> I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ZintOut o = getzint(z, -1, 0, I.data(), 2);
  EXPECT_EQ(o.ihess, 0);
  EXPECT_EQ(o.Hvar, (std::vector<double>{0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, 0.2}));
  const ZintOut u = getzint(z, -2, 0, I.data());
  EXPECT_EQ(u.ihess, 0);
  EXPECT_EQ(u.Hvar, (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  const ZintOut none = getzint(z, 3, 0, I.data());
  EXPECT_EQ(none.ihess, 3);
  EXPECT_EQ(none.Hvar, std::vector<double>(16, 0.0));

  // zval holds bohr and radians after GetZINT, angstrom and degrees again
  // after BackToZ of the same variables.
  for (int k = 1; k < z.n; ++k) {
    EXPECT_DOUBLE_EQ(o.zval[std::size_t(k)], z.zval[std::size_t(k)] * kAng);
    if (k >= 2) { EXPECT_DOUBLE_EQ(o.zval[std::size_t(z.n + k)], z.zval[std::size_t(z.n + k)] * kPi / 180); }
  }
  std::vector<double> back(o.zval.size(), 0.0);
  xal::BackToZ(z.n, z.nz, z.nvar, z.map.data(), o.zvar.data(), o.zpar.data(), back.data());
  for (int c = 1; c <= 3; ++c)
    for (int k = c + 1; k <= z.n; ++k) {
      const std::size_t e = std::size_t((c - 1) * z.n + k - 1);
      EXPECT_NEAR(back[e], z.zval[e], 1e-14 * std::abs(z.zval[e])) << c << " " << k;
    }
}

TEST_F(ZCoord, StraightAngleHasNoInverse) {
  const Zmat z = read_zmat("c\no 1 1.16\no 1 1.16 2 180.0\n\nscf\n");
  const std::vector<double> I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  intctest::fresh_output();
  const ZintOut o = getzint(z, 0, 0, I.data());
  EXPECT_EQ(o.ierr, -1);
  EXPECT_NE(output().find("\n  ***ERROR*** Problems Inverting B-Matrix in <GetZINT>\n"), std::string::npos);
  EXPECT_EQ(o.gvar, std::vector<double>(std::size_t(z.nvar), 0.0));
}

TEST_F(ZCoord, MapsOfVariables) {
  // Parameters: bond 1 free, bond 2 tied to 1, bond 3 fixed; angle 4 free,
  // angle 5 tied to minus 4; dihedral 6 free (a 4-line z-matrix).
  const std::vector<int> map = {0, 1, 1000, 0, -4, 0};
  const std::vector<double> gz = {0.1, 0.2, 0.3, 0.4, 0.05, -0.6};
  std::vector<double> gv(3);
  xal::RedTOPG(6, 3, map.data(), gz.data(), gv.data());
  EXPECT_EQ(gv, (std::vector<double>{0.1 + 0.2, 0.4 - 0.05, -0.6}));
  std::vector<double> zv(3);
  xal::RedTOPX(6, 3, map.data(), gz.data(), zv.data());
  EXPECT_EQ(zv, (std::vector<double>{0.1, 0.4, -0.6}));
  std::vector<double> par = {9, 9, 2.5, 9, 9, 9}, zval(12, 0.0);
  const std::vector<double> var = {1.5, 2.0, 0.5};
  xal::BackToZ(4, 6, 3, map.data(), var.data(), par.data(), zval.data());
  EXPECT_EQ(par, (std::vector<double>{1.5, 1.5, 2.5, 2.0, -2.0, 0.5}));
  EXPECT_DOUBLE_EQ(zval[3], 2.5 / kAng);
  EXPECT_DOUBLE_EQ(zval[4 + 3], -2.0 * 180 / kPi);
  std::vector<double> H(9, 7.0);
  xal::DefHESZ(4, 3, map.data(), H.data());
  EXPECT_EQ(H, (std::vector<double>{0.5, 0, 0, 0, 0.2, 0, 0, 0, 0.2}));
  // A wrong count of variables stops each of them.
  H.resize(16);
  for (int which = 0; which < 4; ++which) {
    intctest::fresh_output();
    intctest::expect_stop9([&] {
      if (which == 0) xal::RedTOPG(6, 4, map.data(), gz.data(), gv.data());
      if (which == 1) xal::RedTOPX(6, 2, map.data(), gz.data(), zv.data());
      if (which == 2) xal::BackToZ(4, 6, 2, map.data(), var.data(), par.data(), zval.data());
      if (which == 3) xal::DefHESZ(4, 4, map.data(), H.data());
    });
    const char* names[] = {"RedTOPG", "RedTOPX", "BackToZ", "DefHESZ"};
    EXPECT_NE(output().find(std::string("***ERROR*** Wrong Number of Variables in <") + names[which] + ">"),
              std::string::npos);
  }
}

class GetCartz : public xaltest::FreshJob {};

TEST_F(GetCartz, SameStepAsTheInverseIteration) {
  for (const auto& m : {dlctest::jiggled(dlctest::ethane(), 0.03), dlctest::jiggled(dlctest::water(), 0.03)}) {
    dlctest::Dlc a(m), b(m);
    ASSERT_EQ(a.zm.flag, 1);  // reordered lines: ReorCOOR puts the atoms back
    const int nd = a.nd, np = a.prim.np, n3 = 3 * a.n;
    std::vector<double> q0(static_cast<std::size_t>(nd)), dq(static_cast<std::size_t>(nd)), qs(dq);
    xal::AtxVEC(np, nd, a.pval.data(), a.U.data(), q0.data());
    for (int k = 0; k < nd; ++k) {
      dq[std::size_t(k)] = 0.08 * std::sin(1.0 + 2.0 * k);
      qs[std::size_t(k)] = q0[std::size_t(k)] + dq[std::size_t(k)];
    }
    // The z-matrix road.
    std::vector<double> xz(static_cast<std::size_t>(n3)), wz(7 * std::size_t(a.n) + std::max(n3, np));
    auto dqz = dq;
    int ierr = 99;
    intctest::fresh_output();
    xal::GetCARTZ(a.n, nd, qs.data(), dqz.data(), a.prim, a.U.data(), 2, a.pval.data(), a.zm, xz.data(),
                  std::int64_t(wz.size()), wz.data(), ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_NE(output().find("\n New Cartesian Coordinates Obtained by Z-Matrix Construction\n"), std::string::npos);
    EXPECT_NE(output().find(" z-matrix converged in "), std::string::npos) << output();
    // The inverse iteration.
    auto qb = qs, dqb = dq;
    const std::int64_t L = n3 + 3 * nd + 2 * np + 2 * std::int64_t(np) * (n3 + np);
    std::vector<double> wb(static_cast<std::size_t>(L));
    double f = 0.0;
    xal::GetCART(b.n, nd, qb.data(), dqb.data(), b.prim, b.U.data(), 1, nullptr, nullptr, 1.0, 0, f, b.x.data(), L,
                 wb.data(), ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(f, 1.0);
    // Both reach the target by the tests' own values.
    for (const double* x : {xz.data(), b.x.data()}) {
      std::vector<double> q(static_cast<std::size_t>(nd), 0.0);
      for (int p = 1; p <= np; ++p) {
        const std::array<int, 4> at = {a.prim.atom(p, 1), a.prim.atom(p, 2), a.prim.atom(p, 3), a.prim.atom(p, 4)};
        const double v = dlctest::ref_value(a.prim.type(p), at, x, a.prim.ref[std::size_t(p - 1)]);
        for (int k = 1; k <= nd; ++k) q[std::size_t(k - 1)] += a.u(p, k) * v;
      }
      EXPECT_LT(dlctest::max_diff(q.data(), qs.data(), q.size()), 5e-9) << a.n << " atoms";
    }
    EXPECT_LT(intctest::kabsch_rmsd(a.n, xz.data(), b.x.data()), 1e-7) << a.n << " atoms";
    for (int p = 0; p < np; ++p) EXPECT_EQ(a.prim.wt[std::size_t(p)], 1.0);
  }
}

TEST_F(GetCartz, FailingPrimitiveStopsAtOnce) {
  // Water's step to a straight H-O-H: the bend cannot be evaluated.
  dlctest::Dlc d(dlctest::jiggled(dlctest::water(), 0.03));
  int bend = 0;
  for (int p = 1; p <= 3; ++p)
    if (d.prim.type(p) == 2) bend = p;
  std::vector<double> dq(3), qs(3), q0(3);
  xal::AtxVEC(3, 3, d.pval.data(), d.U.data(), q0.data());
  for (int k = 1; k <= 3; ++k) {
    dq[std::size_t(k - 1)] = d.u(bend, k) * (kPi - d.pval[std::size_t(bend - 1)]);
    qs[std::size_t(k - 1)] = q0[std::size_t(k - 1)] + dq[std::size_t(k - 1)];
  }
  std::vector<double> x(9), w(30);
  int ierr = 0;
  intctest::fresh_output();
  xal::GetCARTZ(3, 3, qs.data(), dq.data(), d.prim, d.U.data(), 3, d.pval.data(), d.zm, x.data(), 30, w.data(), ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(output().find("Cycle:"), std::string::npos) << output();
  EXPECT_EQ(output().find("Exceeded"), std::string::npos);
}

}  // namespace
