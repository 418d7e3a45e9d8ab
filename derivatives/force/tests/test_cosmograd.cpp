// The COSMO gradient:
//   CosmoGrad.Fragments     water (HF, B3LYP; or NH2, UHF) and NH4+ 20 bohr apart, no
//                           solvent radius, dise 1: every cross pair
//                           interacts as 1/s and each cavity moves
//                           rigidly, so the summed forces on NH4+ equal
//                           -dE/dlambda of its translation (h = 1e-3)
//   CosmoGrad.SeamTerm      OH-, closed cavity: the bond force against the
//                           fitted energy slope, within 2 % (rsol 0.5) and
//                           5 % (default) of its COSMO part
//   CosmoGrad.Molecule      water, closed and open cavity: components
//                           against fitted slopes of the COSMO-SCF energy
//   CosmoGrad.SmallSteps    water unperturbed (ampr 0), without symmetry in a
//                           general orientation: every component against
//                           central differences of +-5e-4 bohr; the C2v
//                           x forces, which the symmetry makes zero
//   CosmoGrad.IonsAndRadicals H2O+ (UHF), HO2-, NH2 (UHF), closed and open
//                           cavity, general orientation: every smooth
//                           component against central differences
//   CosmoGrad.SecondGeometry a second geometry's gradient in the same job
//                           equals that of a job at it alone
//   CosmoGrad.SurfaceTerms  one atom: no terms 1 and 3; a segment on a
//                           nucleus; closed and open cavity seams
//   CosmoGrad.ElectronTerm  term 4 sums to zero; one s function and one
//                           segment: opposite forces; no segments and
//                           zero charges leave F unchanged
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basis/tests/bastest.h"
#include "derivatives/force/cosmograd.h"
#include "derivatives/force/tests/forcejob.h"
#include "framework/depot.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

struct At {
  const char* sym;
  double x, y, z;
};

const std::vector<At> kWater{{"O", 0.0, 0.0, -0.2214257965},
                             {"H", 0.0, 1.4303925532, 0.8857031859},
                             {"H", 0.0, -1.4303925532, 0.8857031859}};
const std::vector<At> kAmidogen{{"N", 0.0, 0.0, -0.28}, {"H", 0.0, 1.53, 0.56},
                                {"H", 0.0, -1.53, 0.56}};
constexpr double kA = 1.1830;  // NH4+: R(NH) 2.049 bohr
const std::vector<At> kAmmonium{
    {"N", 0.0, 0.0, 0.0}, {"H", kA, kA, kA}, {"H", -kA, -kA, kA}, {"H", -kA, kA, -kA},
    {"H", kA, -kA, -kA}};

class CosmoGrad : public drvtest::DriverRun {
 public:
  // Runs the deck of the atoms (bohr) with `card` before the SCF; a "forc"
  // card when forces is set. Returns the SCF energy of .control.
  double job(const std::string& geom, const std::vector<At>& atoms, const std::string& card,
             bool forces) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    std::ostringstream d;
    d.precision(12);
    d << "titl cosmo gradient\n" << geom << "\n";
    for (const At& a : atoms) d << a.sym << " " << a.x << " " << a.y << " " << a.z << "\n";
    d << "basis=6-31g*\n" << card << "\n" << scf_card << "\n" << (forces ? "forc prin=2\n" : "")
      << "stop\n";
    const auto t = run(d.str());
    EXPECT_EQ(t.status, 0) << out();
    if (forces) grad = frcjob::grad_file(dir / "job.grad", atoms.size());
    return frcjob::control_value(file("job.control"), "$energy");
  }
  double energy(const std::string& geom, const std::vector<At>& atoms, const std::string& card) {
    return job(geom, atoms, card, false);
  }
  // The force component k (atom k / 3, axis k % 3) by central differences
  // of the energy over +-step bohr.
  double central(const std::string& geom, const std::vector<At>& mol, const std::string& card,
                 std::size_t k, double step) {
    double e[2];
    for (int s = 0; s < 2; ++s) {
      std::vector<At> m = mol;
      double* x[3] = {&m[k / 3].x, &m[k / 3].y, &m[k / 3].z};
      *x[k % 3] += s == 0 ? step : -step;
      e[s] = energy(geom, m, card);
    }
    return -(e[0] - e[1]) / (2 * step);
  }
  std::vector<double> grad;
  std::string scf_card = "scf thre=10";
};

std::vector<At> joined(const std::vector<At>& a, const std::vector<At>& b, const double* shift) {
  std::vector<At> m = a;
  for (At x : b) {
    x.x += 0.3 + shift[0];
    x.y += 0.2 + shift[1];
    x.z += 20.0 + shift[2];
    m.push_back(x);
  }
  return m;
}

TEST_F(CosmoGrad, Fragments) {
  const struct {
    const char* what;
    const std::vector<At>* first;
    const char* geom;
    const char* scf;
  } cases[] = {
      {"water, closed shell", &kWater, "geom=xal bohr char=1", "scf thre=10"},
      {"NH2, open shell", &kAmidogen, "geom=xal bohr char=1 mult=2", "scf thre=10"},
      {"water, B3LYP", &kWater, "geom=xal bohr char=1", "scf thre=10 dft=b3lyp"},
  };
  // epsi 4 screens the fragments from each other only in part.
  const std::string card = "cosm rsol=0 dise=1 epsi=4";
  const double h = 1e-3, none[3] = {0, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scf_card = c.scf;
    job(c.geom, joined(*c.first, kAmmonium, none), card, true);
    const std::vector<double> g = grad;
    const std::size_t n1 = c.first->size();
    ASSERT_EQ(g.size(), 3 * (n1 + 5));
    for (int d = 0; d < 3; ++d) {
      SCOPED_TRACE(d);
      double sp[3] = {0, 0, 0}, sm[3] = {0, 0, 0};
      sp[d] = h;
      sm[d] = -h;
      const double ep = job(c.geom, joined(*c.first, kAmmonium, sp), card, false);
      const double em = job(c.geom, joined(*c.first, kAmmonium, sm), card, false);
      double f = 0.0;
      for (std::size_t a = n1; a < n1 + 5; ++a) f += g[3 * a + std::size_t(d)];
      EXPECT_NEAR(f, -(ep - em) / (2 * h), 2e-6);
    }
  }
}

// The slope at 0 of the least-squares parabola through the energies of
// `atom` moved along `dir` on 11 points over [-h, h] (symmetric points:
// the linear coefficient is sum x e / sum x^2).
double fitted_slope(CosmoGrad& t, const std::vector<At>& mol, const std::string& geom,
                    const std::string& card, int atom, int dir, double h) {
  double sxe = 0.0, sxx = 0.0;
  for (int k = -5; k <= 5; ++k) {
    if (k == 0) continue;
    const double x = h * k / 5.0;
    std::vector<At> m = mol;
    double* c[3] = {&m[std::size_t(atom)].x, &m[std::size_t(atom)].y, &m[std::size_t(atom)].z};
    *c[dir] += x;
    sxe += x * t.energy(geom, m, card);
    sxx += x * x;
  }
  return sxe / sxx;
}

TEST_F(CosmoGrad, SeamTerm) {
  // OH-, the force on H along the bond against the slope of the parabola
  // over +-0.02 bohr (wider fits see the bond's cubic term), as a share of
  // the COSMO part of that component. Measured: 0.45 % (rsol 0.5), 0.75 %
  // (the default).
  const std::vector<At> oh{{"O", 0.0, 0.0, 0.0}, {"H", 0.0, 0.0, 1.8324}};
  const struct {
    const char* card;
    double share;
  } cases[] = {{"cosm rsol=0.5", 0.02}, {"cosm", 0.05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    job("geom=xal bohr char=-1", oh, c.card, true);
    const double f = grad[5];
    const std::string o = out();
    const auto at = o.find("COSMO total (scaled)");
    ASSERT_NE(at, std::string::npos);
    const double fcos = std::stod(drvtest::lines_of(o.substr(at))[2].substr(32, 13));
    ASSERT_GT(std::abs(fcos), 1e-3);
    const double slope = fitted_slope(*this, oh, "geom=xal bohr char=-1", c.card, 1, 2, 0.02);
    EXPECT_NEAR(f, -slope, c.share * std::abs(fcos)) << "COSMO part " << fcos;
  }
}

TEST_F(CosmoGrad, Molecule) {
  // Water: components against the mean slope of the parabolas over
  // +-0.02 and +-0.05 bohr. The cavity's points are counted, so areas and
  // the energy change in small steps; measured deviations 1.9e-4 and
  // 5.0e-4 (closed), 3.7e-4 and 6.2e-4 Eh/bohr (open cavity).
  const struct {
    const char* card;
    double tol;
  } cases[] = {{"cosm", 1e-3}, {"cosm lcav=0", 1e-3}};
  const struct {
    int atom, dir;
  } comps[] = {{0, 2}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    job("geom=xal bohr", kWater, c.card, true);
    const std::vector<double> g = grad;
    for (const auto& k : comps) {
      SCOPED_TRACE(3 * k.atom + k.dir);
      const double slope =
          0.5 * (fitted_slope(*this, kWater, "geom=xal bohr", c.card, k.atom, k.dir, 0.02) +
                 fitted_slope(*this, kWater, "geom=xal bohr", c.card, k.atom, k.dir, 0.05));
      EXPECT_NEAR(g[std::size_t(3 * k.atom + k.dir)], -slope, c.tol);
    }
  }
}

// The atoms turned (z 0.7, y 1.1, z -0.4) and shifted: no symmetry left.
std::vector<At> general(const std::vector<At>& atoms) {
  const double a = 0.7, b = 1.1, c = -0.4;
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b),
               cc = std::cos(c), sc = std::sin(c);
  const double R[3][3] = {{ca * cb * cc - sa * sc, -ca * cb * sc - sa * cc, ca * sb},
                          {sa * cb * cc + ca * sc, -sa * cb * sc + ca * cc, sa * sb},
                          {-sb * cc, sb * sc, cb}};
  std::vector<At> mol;
  for (const At& t : atoms) {
    const double v[3] = {t.x, t.y, t.z};
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = R[i][0] * v[0] + R[i][1] * v[1] + R[i][2] * v[2];
    mol.push_back({t.sym, w[0] + 0.31, w[1] - 0.17, w[2] + 0.23});
  }
  return mol;
}

TEST_F(CosmoGrad, SmallSteps) {
  // Between the steps at which a grid point changes sides the energy is
  // smooth: +-5e-4 and +-2.5e-4 bohr agree to 2e-7 Eh/bohr. The cavity
  // term follows what terms 1 and 2 leave out (grids turning with their
  // neighbours, A's averages over grid points, the seams): measured 1e-7
  // (terms 1 to 4 alone: 4.7e-5).
  const std::string card = "inte thre=12\ncosm ampr=0";
  const std::string geom = "geom=xal bohr noor nocm symm=0";
  const std::vector<At> mol = general(kWater);
  job(geom, mol, card, true);
  const std::vector<double> g = grad;
  ASSERT_EQ(g.size(), 9u);
  const double h = 5e-4;
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(g[std::size_t(k)], central(geom, mol, card, std::size_t(k), h), 5e-6);
  }
  // C2v: the energy is even in x (the differences give 0 to 1e-10); the x
  // forces measured 3e-6 (3e-5 with lcav=0).
  job(geom, kWater, card, true);
  for (int at = 0; at < 3; ++at) EXPECT_LT(std::abs(grad[std::size_t(3 * at)]), 1e-5) << at;
}

TEST_F(CosmoGrad, IonsAndRadicals) {
  // Charged and open-shell molecules in a general orientation, closed and
  // open cavity: every component against central differences of the
  // COSMO-SCF energy over +-1e-4 bohr. Where a grid point changes sides
  // within the steps (those differences and the ones over +-2e-4 part),
  // the energy steps and the component is left out. Measured: within 2e-7
  // (before the cavity term 8.5e-4 for H2O+, 1.4e-3 for HO2- in the open
  // cavity).
  const std::vector<At> kHo2{{"O", 0.0, 0.0, 0.0}, {"O", 0.0, 0.0, 2.6}, {"H", 1.7, 0.0, -0.5}};
  const struct {
    const char* what;
    const std::vector<At>* atoms;
    const char* geom;
    const char* cosm;
  } cases[] = {
      {"H2O+, UHF, closed cavity", &kWater, "char=1 mult=2", "cosm ampr=0"},
      {"H2O+, UHF, open cavity", &kWater, "char=1 mult=2", "cosm ampr=0 lcav=0"},
      {"HO2-, closed cavity", &kHo2, "char=-1", "cosm ampr=0"},
      {"HO2-, open cavity", &kHo2, "char=-1", "cosm ampr=0 lcav=0"},
      {"NH2, UHF, closed cavity", &kAmidogen, "mult=2", "cosm ampr=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string geom = std::string("geom=xal bohr noor nocm symm=0 ") + c.geom;
    const std::string card = std::string("inte thre=12\n") + c.cosm;
    const std::vector<At> mol = general(*c.atoms);
    job(geom, mol, card, true);
    const std::vector<double> g = grad;
    ASSERT_EQ(g.size(), 3 * mol.size());
    const double h = 1e-4;
    int checked = 0;
    for (std::size_t k = 0; k < g.size(); ++k) {
      SCOPED_TRACE(k);
      const double d1 = central(geom, mol, card, k, h);
      // A component off the slope: smooth energy, or a step within +-h?
      if (std::abs(g[k] - d1) > 5e-6 && std::abs(d1 - central(geom, mol, card, k, 2 * h)) > 2e-6)
        continue;
      ++checked;
      EXPECT_NEAR(g[k], d1, 5e-6);
    }
    EXPECT_GE(checked, int(g.size()) - 2);
  }
}

TEST_F(CosmoGrad, SecondGeometry) {
  // A second geometry in the same job: its SCF rewrites the data and seam
  // files, so its gradient is that of a job at that geometry alone.
  const std::vector<At> moved{{"O", 0.0, 0.0, -0.25}, {"H", 0.0, 1.45, 0.87},
                              {"H", 0.0, -1.45, 0.87}};
  job("geom=xal bohr", moved, "cosm", true);
  const std::vector<double> alone = grad;
  std::ostringstream d;
  d.precision(12);
  for (const auto* mol : {&kWater, &moved}) {
    d << "geom=xal bohr\n";
    for (const At& a : *mol) d << a.sym << " " << a.x << " " << a.y << " " << a.z << "\n";
    d << "basis=6-31g*\n" << (mol == &kWater ? "cosm\n" : "") << "scf thre=10\nforc\n";
  }
  xaltest::reset_program_state();
  xal::reset_module_table();
  const auto t = run("titl two geometries\n" + d.str() + "stop\n");
  ASSERT_EQ(t.status, 0) << out();
  const std::vector<double> g = frcjob::grad_file(dir / "job.grad", 3);
  ASSERT_EQ(g.size(), alone.size());
  for (std::size_t k = 0; k < g.size(); ++k) EXPECT_NEAR(g[k], alone[k], 1e-8) << k;
}

TEST_F(CosmoGrad, SurfaceTerms) {
  // One atom: every segment is its own, only term 2 could act (no seams).
  {
    const double xyz[3] = {0.5, 0, 0}, s[6] = {2.5, 0, 0, 0.5, 2, 0};
    const int at[2] = {1, 1}, z[1] = {8};
    const double q[2] = {-0.3, -0.2}, ar[2] = {0.4, 0.4};
    std::vector<double> g(3, 0.0);
    xal::cosmo_dsurf(1, xyz, 2, s, at, q, ar, 0, nullptr, nullptr, 1, g.data(), z);
    for (double v : g) EXPECT_EQ(v, 0.0);
  }
  // Two atoms, one segment each: term 1 and term 3 in closed form.
  const double xyz[6] = {0, 0, 0, 3, 0, 0};
  const double s[6] = {-1.5, 0, 0, 4.0, 1.0, 0};
  const int at[2] = {1, 2}, z[2] = {8, 1};
  const double q[2] = {-0.4, 0.1}, ar[2] = {0.5, 0.7};
  std::vector<double> g(6, 0.0);
  xal::cosmo_dsurf(2, xyz, 2, s, at, q, ar, 0, nullptr, nullptr, 1, g.data(), z);
  // E = q1 q2/|s1-s2| + q1 Z2/|s1-X2| + q2 Z1/|s2-X1|, each segment moving
  // with its atom: dE/dX1 by differences.
  const auto energy = [&](double dx) {
    const double s1 = s[0] + dx, x1 = xyz[0] + dx;
    const auto r = [](double ax, double ay, double bx, double by) {
      return std::hypot(ax - bx, ay - by);
    };
    return q[0] * q[1] / r(s1, s[1], s[3], s[4]) + q[0] * z[1] / r(s1, s[1], xyz[3], xyz[4]) +
           q[1] * z[0] / r(s[3], s[4], x1, xyz[1]);
  };
  const double h = 1e-5;
  EXPECT_NEAR(g[0], (energy(h) - energy(-h)) / (2 * h), 1e-8);
  EXPECT_NEAR(g[0] + g[3], 0.0, 1e-14);
  EXPECT_NEAR(g[1] + g[4], 0.0, 1e-14);
  // A segment on the other atom's nucleus adds nothing for that nucleus;
  // the seam term needs a closed cavity.
  {
    const double s2[6] = {3.0, 0, 0, 3.0, 2.0, 0};
    const int at2[2] = {1, 2};
    const double sr[4] = {0.2, 0.3, 0.1, 0.2};
    const int si[4] = {1, 2, 2, 0};
    std::vector<double> g1(6, 0.0), g0(6, 0.0);
    xal::cosmo_dsurf(2, xyz, 2, s2, at2, q, ar, 1, sr, si, 0, g0.data(), z);
    for (double v : g0) EXPECT_TRUE(std::isfinite(v));
    xal::cosmo_dsurf(2, xyz, 2, s2, at2, q, ar, 1, sr, si, 1, g1.data(), z);
    // The seam term along the bond: a record's self-energy falls as the
    // atoms separate, so the gradient on B (at +x) is negative.
    const double sa = q[0] * q[0] / std::sqrt(ar[0]), sb = q[1] * q[1] / std::sqrt(ar[1]);
    const double t = 0.9305382717253959 * (sa * sr[2] / ar[0] + sb * sr[3] / ar[1]);
    EXPECT_NEAR(g1[3] - g0[3], -t, 1e-14);
    EXPECT_NEAR(g1[0] - g0[0], t, 1e-14);
  }
}

class CosmoDpot : public bastest::BasisJob {};

TEST_F(CosmoDpot, ElectronTerm) {
  {
    std::ifstream f(xaltest::source_path("integrals/tests/data/6-31gs.bas"));
    std::stringstream ss;
    ss << f.rdbuf();
    library("6-31g-d", ss.str());
  }
  run("basis basi=6-31g*\n");
  const int ncs = xal::getivalf("ncs"), ncf = xal::getivalf("ncf");
  const int ntri = ncf * (ncf + 1) / 2;
  xal::setrval("thr1", 1e-12);
  std::vector<double> D(static_cast<std::size_t>(ntri));
  for (int k = 0; k < ntri; ++k) D[std::size_t(k)] = 0.2 * std::sin(0.37 * k) + 0.03;
  const double s[6] = {2.5, 0.4, 1.0, -1.0, -2.6, 0.2};
  const int at[2] = {1, 3};
  const double q[2] = {-0.15, 0.08}, zero[2] = {0.0, 0.0};
  std::vector<double> F(9, 0.0);
  xal::cosmo_dpot(D.data(), F.data(), q, s, inx(), bas(), at, 2, ncs, ncf, ntri);
  double sum[3] = {0, 0, 0}, size = 0.0;
  for (int a = 0; a < 3; ++a)
    for (int d = 0; d < 3; ++d) {
      sum[d] += F[std::size_t(3 * a + d)];
      size = std::max(size, std::abs(F[std::size_t(3 * a + d)]));
    }
  EXPECT_GT(size, 1e-3);
  for (double v : sum) EXPECT_NEAR(v, 0.0, 1e-10);
  // No segments, or zero charges: F stays.
  std::vector<double> G = F;
  xal::cosmo_dpot(D.data(), G.data(), q, s, inx(), bas(), at, 0, ncs, ncf, ntri);
  xal::cosmo_dpot(D.data(), G.data(), zero, s, inx(), bas(), at, 2, ncs, ncf, ntri);
  EXPECT_EQ(G, F);
}

TEST_F(CosmoDpot, OneFunction) {
  // One s function on atom 1, one segment owned by atom 2: the shell's
  // force and the segment atom's are opposite.
  library("one", "One s function.\nFor the test.\nfor       h\ns          0.8\n");
  molecule({{"h1", 1, 0.0, 0.0, 0.0}, {"h2", 1, 0.0, 0.0, 3.0}});
  run("basis basi=one\n");
  const int ncs = xal::getivalf("ncs"), ncf = xal::getivalf("ncf");
  ASSERT_EQ(ncf, 2);
  // Only the first function has density.
  const double D[3] = {0.9, 0.0, 0.0};
  const double s[3] = {0.4, 0.3, 2.2};
  const int at[1] = {2};
  const double q[1] = {-0.5};
  xal::setrval("thr1", 1e-12);
  std::vector<double> F(6, 0.0);
  xal::cosmo_dpot(D, F.data(), q, s, inx(), bas(), at, 1, ncs, ncf, 3);
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(F[std::size_t(3 + d)], -F[std::size_t(d)], 1e-15);
  EXPECT_GT(std::abs(F[2]), 1e-4);
}

}  // namespace
