// The MP2 gradient after a COSMO SCF ("cosm ampr=0", "scf loca=boys",
// "mp2", "forc") on water 6-31G*, against central differences of the
// program's own energies (h = 5e-4 bohr: the cavity's point counting puts
// small steps into the energy, none of them inside these steps):
//  Mp2CosmoGrad.EnergyDifferences  a general orientation without
//      symmetry, frozen core and all electrons: the correlation part (the
//      MP2 forces less those of the SCF alone) against the differences of
//      $energy - $escf within 1e-6 (measured 1.5e-7; 4.3e-4 without the
//      solvent's response), and the forces against those of $energy
//      within 2e-6 (measured 2.2e-7; 2.9e-5 while the COSMO gradient left
//      out how the cavity follows the atoms)
//  Mp2CosmoGrad.WaterOnItsAxis  the force on O along the C2 axis (no
//      symmetry used) against the differences of $energy at h = 1e-3 and
//      5e-4 within 2e-6 (measured 2e-7; 7.4e-4 without the solvent's
//      response; at h = 2e-3 a grid point changes sides within the steps
//      and the difference is off by 3.2e-5)
//  Mp2CosmoGrad.Symmetry  C2v with symmetry on: the correlation part of
//      the forces that of the run without symmetry (1e-6)
//  Mp2CosmoGrad.NoFactorFile  the factor file of the COSMO SCF gone: the
//      gradient is refused before any file is touched
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/force/tests/forcejob.h"
#include "framework/depot.h"
#include "tests/support/driver_run.h"

namespace {

using Geometry = std::array<std::array<double, 3>, 3>;  // O, H1, H2 in bohr

const Geometry kWater{{{0.0, 0.0, -0.2214257965}, {0.0, 1.4303925532, 0.8857031859}, {0.0, -1.4303925532, 0.8857031859}}};

// Water turned about three axes and moved off the origin.
Geometry general_orientation() {
  const double a = 0.4, b = 0.9, c = 1.3;
  const double R[3][3] = {{std::cos(a) * std::cos(b), std::cos(a) * std::sin(b) * std::sin(c) - std::sin(a) * std::cos(c),
                           std::cos(a) * std::sin(b) * std::cos(c) + std::sin(a) * std::sin(c)},
                          {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b) * std::sin(c) + std::cos(a) * std::cos(c),
                           std::sin(a) * std::sin(b) * std::cos(c) - std::cos(a) * std::sin(c)},
                          {-std::sin(b), std::cos(b) * std::sin(c), std::cos(b) * std::cos(c)}};
  const double shift[3] = {0.13, -0.21, 0.34};
  Geometry g{};
  for (int i = 0; i < 3; ++i)
    for (int r = 0; r < 3; ++r) {
      g[i][r] = shift[r];
      for (int k = 0; k < 3; ++k) g[i][r] += R[r][k] * kWater[i][k];
    }
  return g;
}

class Mp2CosmoGrad : public drvtest::DriverRun {
 protected:
  static std::string deck(const Geometry& g, const std::string& cards, const std::string& geom_opts) {
    std::ostringstream d;
    d.precision(14);
    d << "titl water in water\ngeom=xal bohr noor" << geom_opts << "\n";
    const char* names[] = {"O", "H", "H"};
    for (int a = 0; a < 3; ++a) d << names[a] << ' ' << g[a][0] << ' ' << g[a][1] << ' ' << g[a][2] << "\n";
    d << "basis=6-31g*\ncosm ampr=0\nscf thre=10 loca=boys\n" << cards << "stop\n";
    return d.str();
  }
  void go(const std::string& d, int want_status = 0) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    const xal::Termination t = run(d);
    EXPECT_EQ(t.status, want_status) << out();
  }
  double control(const char* key) { return frcjob::control_value(file("job.control"), key); }
  // The forces of .grad, 3 a centre.
  std::vector<double> forces(const std::string& d) {
    go(d);
    return frcjob::grad_file(dir / "job.grad", 3);
  }
};

TEST_F(Mp2CosmoGrad, EnergyDifferences) {
  const Geometry g0 = general_orientation();
  struct Coord {
    int atom, dir;
  };
  const Coord coords[] = {{0, 0}, {0, 2}, {1, 1}, {2, 0}};
  const double h = 5e-4;
  const std::vector<double> fscf = forces(deck(g0, "forc\n", " symm=0"));
  for (const char* mp2 : {"mp2", "mp2 nofr"}) {
    SCOPED_TRACE(mp2);
    const std::string cards = std::string(mp2) + "\n";
    const std::vector<double> f = forces(deck(g0, cards + "forc\n", " symm=0"));
    for (const Coord& k : coords) {
      SCOPED_TRACE("atom " + std::to_string(k.atom + 1) + " direction " + std::to_string(k.dir + 1));
      double e[2], corr[2];
      for (int s = 0; s < 2; ++s) {
        Geometry d = g0;
        d[k.atom][k.dir] += s == 0 ? h : -h;
        go(deck(d, cards, " symm=0"));
        e[s] = control("$energy");
        corr[s] = e[s] - control("$escf");
      }
      const std::size_t i = std::size_t(3 * k.atom + k.dir);
      EXPECT_NEAR(f[i] - fscf[i], -(corr[0] - corr[1]) / (2 * h), 1e-6);
      EXPECT_NEAR(f[i], -(e[0] - e[1]) / (2 * h), 2e-6);
    }
  }
}

TEST_F(Mp2CosmoGrad, WaterOnItsAxis) {
  const std::vector<double> f = forces(deck(kWater, "mp2\nforc\n", " symm=0"));
  for (const double h : {1e-3, 5e-4}) {
    SCOPED_TRACE(h);
    double e[2];
    for (int s = 0; s < 2; ++s) {
      Geometry d = kWater;
      d[0][2] += s == 0 ? h : -h;
      go(deck(d, "mp2\n", " symm=0"));
      e[s] = control("$energy");
    }
    EXPECT_NEAR(f[2], -(e[0] - e[1]) / (2 * h), 2e-6);
  }
}

TEST_F(Mp2CosmoGrad, Symmetry) {
  // The cavity is not quite symmetric, so the SCF's COSMO forces with and
  // without symmetry differ by up to 2.2e-6; the correlation parts agree
  // within 3e-7 (measured).
  std::vector<double> corr[2];
  for (int k = 0; k < 2; ++k) {
    const char* opts = k == 0 ? "" : " symm=0";
    corr[k] = forces(deck(kWater, "mp2\nforc\n", opts));
    if (k == 0) {
      EXPECT_NE(out().find("Point Group: C2V"), std::string::npos);
    }
    const std::vector<double> scf = forces(deck(kWater, "forc\n", opts));
    for (std::size_t i = 0; i < 9; ++i) corr[k][i] -= scf[i];
  }
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(corr[0][i], corr[1][i], 1e-6) << i;
}

TEST_F(Mp2CosmoGrad, NoFactorFile) {
  const std::string earlier = "$gradient\n 1 2 3\n$end\n";
  std::ofstream(dir / "job.grad") << earlier;
  xaltest::reset_program_state();
  xal::reset_module_table();
  auto& m = xal::module_table();
  auto scf = m.scfentry;
  m.scfentry = [scf](int inp) {
    scf(inp);
    std::filesystem::remove(xal::getchtrim("c_afac"));
  };
  const xal::Termination t = run(deck(kWater, "mp2\nforc\n", ""));
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("The COSMO gradient needs a COSMO SCF at this geometry: the COSMO factor file "),
            std::string::npos)
      << out();
  EXPECT_EQ(file("job.grad"), earlier);
}

}  // namespace
