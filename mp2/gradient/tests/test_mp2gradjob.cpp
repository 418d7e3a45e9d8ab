// Whole runs of "mp2" followed by "forc" on water (.grad holds the forces,
// -dE/dx), against central differences of the program's own MP2 energy
// ($energy of the control file, 10 decimals; h = 1e-3 bohr).
//  Mp2GradJob.EnergyDifferences  STO-3G and 6-31G*, all electrons and
//      frozen core, SCS-MP2 and a user-scaled MP2 (scs=(1.1,0.4)), symmetry
//      on and off, the orbs ranges (1,5), (2,4) and (1,3) (frozen orbitals
//      above the range): the forces on O (z) and H1 (y, z) within 2e-6, no
//      x force in the yz plane, no net force; (2,4) on a bent water in a
//      general orientation (symmetry off), four coordinates
//  Mp2GradJob.Invariances  6-31G* all electrons: symmetry off (1e-7, the
//      Z-vector's own tolerance), scs=(1.0,1.0) the plain gradient (1e-9); the forces sum to zero (1e-8); the lines of the
//      body at print level 2; no MP2 scratch file left in the scratch or job folder
//  Mp2GradJob.Refusals  a second forc after one MP2 gradient (the
//      amplitude files gone), forc after an energy-only MP2 (error 13), an
//      orbs range splitting degenerate orbitals (methane): status 1, the
//      earlier .grad untouched
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/driver_run.h"

namespace {

using Geometry = std::array<std::array<double, 3>, 3>;  // O, H1, H2 in bohr

const Geometry kWater{{{0.0, 0.0, -0.2214257965}, {0.0, 1.4303925532, 0.8857031859}, {0.0, -1.4303925532, 0.8857031859}}};

class Mp2GradJob : public drvtest::DriverRun {
 protected:
  static std::string deck(const Geometry& g, const std::string& basis, const std::string& mp2, const std::string& after,
                          const std::string& geom_opts = "", const std::string& pre = "") {
    std::ostringstream d;
    d.precision(12);
    d << pre << "titl water\ngeom=xal bohr noor" << geom_opts << "\n";
    const char* names[] = {"O", "H", "H"};
    for (int a = 0; a < 3; ++a) d << names[a] << ' ' << g[a][0] << ' ' << g[a][1] << ' ' << g[a][2] << "\n";
    d << "basis=" << basis << "\nscf thre=10 loca=boys\n" << mp2 << "\n" << after << "stop\n";
    return d.str();
  }
  double energy(const std::string& d) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    const xal::Termination t = run(d);
    EXPECT_EQ(t.status, 0) << out();
    std::smatch m;
    const std::string ctl = file("job.control");
    if (!std::regex_search(ctl, m, std::regex(R"(\$energy\s+(\S+))"))) {
      ADD_FAILURE() << ctl;
      return 0.0;
    }
    return std::stod(m[1]);
  }
  // The forces of .grad, 3 a centre.
  std::vector<double> forces(const std::string& d, int want_status = 0) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    const xal::Termination t = run(d);
    EXPECT_EQ(t.status, want_status) << out();
    std::vector<double> f;
    std::istringstream in(file("job.grad"));
    std::string w;
    while (in >> w)
      if (w != "$gradient" && w != "$end") f.push_back(std::stod(w));
    EXPECT_EQ(f.size(), 9u) << file("job.grad");
    f.resize(9);
    return f;
  }
};

TEST_F(Mp2GradJob, EnergyDifferences) {
  struct Coord {
    int atom, dir;
  };
  const std::vector<Coord> planar = {{0, 2}, {1, 1}, {1, 2}};
  // water bent out of C2v and turned into a general orientation
  const Geometry general{{{0.1031, -0.0874, -0.2214}, {-0.2377, 1.4982, 0.8301}, {0.3518, -1.2705, 1.0196}}};
  const std::vector<Coord> all = {{0, 0}, {0, 1}, {1, 2}, {2, 0}};
  struct Case {
    const char* name;
    const char* basis;
    const char* mp2;
    const char* geom_opts;
    const Geometry* geom;
    const std::vector<Coord>* coords;
  };
  const Case cases[] = {
      {"STO-3G, all electrons", "sto-3g", "mp2 nofr", "", &kWater, &planar},
      {"STO-3G, frozen core, symmetry off", "sto-3g", "mp2", " symm=0", &kWater, &planar},
      {"6-31G*, frozen core", "6-31g*", "mp2", "", &kWater, &planar},
      {"6-31G*, all electrons, symmetry off", "6-31g*", "mp2 nofr", " symm=0", &kWater, &planar},
      {"6-31G*, SCS-MP2", "6-31g*", "mp2 nofr scs", "", &kWater, &planar},
      {"6-31G*, scaled 1.1 0.4, frozen core", "6-31g*", "mp2 scs=(1.1,0.4)", "", &kWater, &planar},
      // the range of orbs: every occupied orbital, the core and the highest
      // left out, the two highest left out
      {"6-31G*, orbs=(1,5)", "6-31g*", "mp2 orbs=(1,5)", "", &kWater, &planar},
      {"6-31G*, orbs=(2,4)", "6-31g*", "mp2 orbs=(2,4)", "", &kWater, &planar},
      {"STO-3G, orbs=(1,3), scaled 1.1 0.4", "sto-3g", "mp2 orbs=(1,3) scs=(1.1,0.4)", "", &kWater, &planar},
      // symmetry off: the program finds the plane of a general water (Cs),
      // and its energies with that plane differ from the plain ones by a few
      // 1e-8 at some displaced geometries
      {"6-31G*, orbs=(2,4), general orientation", "6-31g*", "mp2 orbs=(2,4)", " symm=0", &general, &all},
  };
  const double h = 1e-3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> f = forces(deck(*c.geom, c.basis, c.mp2, "forc\n", c.geom_opts));
    if (c.geom == &kWater) {
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(f[size_t(3 * a)], 0.0, 1e-8) << "x force of atom " << a + 1 << " in the yz plane";
      }
    }
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(f[size_t(d)] + f[size_t(3 + d)] + f[size_t(6 + d)], 0.0, 1e-7) << "net force " << d;
    for (const Coord& k : *c.coords) {
      Geometry plus = *c.geom, minus = *c.geom;
      plus[k.atom][k.dir] += h;
      minus[k.atom][k.dir] -= h;
      const double ep = energy(deck(plus, c.basis, c.mp2, "", c.geom_opts));
      const double em = energy(deck(minus, c.basis, c.mp2, "", c.geom_opts));
      EXPECT_NEAR(f[3 * k.atom + k.dir], -(ep - em) / (2 * h), 2e-6) << "atom " << k.atom + 1 << " direction " << k.dir + 1;
    }
  }
}

TEST_F(Mp2GradJob, Invariances) {
  const std::vector<double> ref = forces(deck(kWater, "6-31g*", "mp2 nofr", "forc print=2\n"));
  const std::string o = out();
  for (const char* line : {" Construction of Matrix A:", " CPU and elapsed time for X, W, and Y-terms:",
                           " Memory requirements for reversed Binsort:", " CPU & Elapsed time for D1 contribution",
                           "  Start CPHF", " CPHF has converged ", " MP2 gradients after A2-terms",
                           " MP2 gradients after W-terms:", " MP2 DIPOLE MOMENTS"})
    EXPECT_NE(o.find(line), std::string::npos) << line;
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(ref[size_t(d)] + ref[size_t(3 + d)] + ref[size_t(6 + d)], 0.0, 1e-8) << d;
  // Nothing of the MP2 step or its gradient is left: the scratch folder
  // holds only the SCF's restart tapes (.11, .14, kept on purpose, and
  // their lock) and the job's folder job files only.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "scr")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".11" && ext != ".14" && ext != ".lock") ADD_FAILURE() << "left in scratch: " << e.path();
  }
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    for (const char* s : {".Tij", ".Kov", ".bins", ".htr", ".fock1", ".over1", ".Zai", ".Gai"})
      EXPECT_NE(ext, s) << e.path();
  }
  struct Case {
    const char* name;
    std::string deck;
    double tol;
  };
  const Case cases[] = {
      // the Z-vector stops on a change of 1e-5: two paths to it differ by a few 1e-8
      {"symmetry off", deck(kWater, "6-31g*", "mp2 nofr", "forc\n", " symm=0"), 1e-7},
      // the parallel Fock builds sum in varying order (a few 1e-12), which the
      // Z-vector iterations carry to about 1e-10
      {"scs=(1.0,1.0)", deck(kWater, "6-31g*", "mp2 nofr scs=(1.0,1.0)", "forc\n"), 1e-9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> f = forces(c.deck);
    for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(f[k], ref[k], c.tol) << k;
  }
}

TEST_F(Mp2GradJob, Refusals) {
  struct Case {
    const char* name;
    const char* after;
    const char* line;
  };
  const Case cases[] = {
      {"a second forc", "forc\nforc\n", " The MP2 gradient files are gone: "},
      {"forc after an energy-only MP2", "text energy only\nforc\n", " Gradient files NOT written in preceeding MP2 step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xaltest::reset_program_state();
    xal::reset_module_table();
    const std::string first = std::string(c.after) == "forc\nforc\n" ? "" : "$gradient\n 1 2 3\n$end\n";
    if (!first.empty()) {
      std::ofstream(dir / "job.grad") << first;
    }
    const xal::Termination t = run(deck(kWater, "sto-3g", "mp2 nofr", c.after));
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find(c.line), std::string::npos) << out();
    if (!first.empty()) EXPECT_EQ(file("job.grad"), first);
    else EXPECT_NE(file("job.grad").find("$gradient"), std::string::npos);
  }
  // an orbs range that splits methane's three degenerate orbitals: its
  // energy is taken, its gradient refused before any file changes
  xaltest::reset_program_state();
  xal::reset_module_table();
  const std::string grad = "$gradient\n 1 2 3\n$end\n";
  std::ofstream(dir / "job.grad") << grad;
  const xal::Termination t = run(
      "titl methane\ngeom=xal bohr noor symm=0\nC 0 0 0\nH 1.1860 1.1860 1.1860\nH -1.1860 -1.1860 1.1860\n"
      "H -1.1860 1.1860 -1.1860\nH 1.1860 -1.1860 -1.1860\nbasis=sto-3g\nscf thre=10 loca=boys\nmp2 orbs=(2,3)\nforc\nstop\n");
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("Card mp2, option orbs: the MP2 gradient cannot follow the correlated range 2..3: frozen orbital "),
            std::string::npos)
      << out();
  EXPECT_EQ(file("job.grad"), grad);
}

}  // namespace
