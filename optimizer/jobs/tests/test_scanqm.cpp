// The "scan" loop on the program's HF energies (and forces), against
// psi4 1.3.2 (data/path_psi4.txt, tools/make_path_fixtures.py):
//   Zmatrix   water, HF/STO-3G, one O-H distance of the z-matrix from 0.90
//             to 1.10 angstrom (body "geom=zmat", "scf"): each point's
//             energy equals psi4's single point within 1e-6 Eh, at the
//             geometry the program wrote to .coord (its distances and
//             angle measured against the z-matrix values)
//   Rerun     the z-matrix scan stopped before its second point's energy
//             and run again from the deck: each point's energy that of the
//             scan without a stop (1e-9 Eh, as the log prints them) and
//             psi4's (1e-6 Eh)
//   Symmetry  one O-H distance of C2v water, "stre 1 2": the scan leaves
//             the molecule's symmetry; each point at its distance, its
//             energy that of a single point without symmetry at the
//             geometry the scan wrote (1e-9 Eh)
//   Relaxed   HOOH, HF/6-31G*, "tors 1 2 3 4" from 60 to 180 degrees in
//             steps of 30 with "opti" inside the scan: every point's
//             energy within 1e-7 Eh of psi4's frozen_dihedral minimum and
//             its torsion within ctol of the target; with "optc 2" every
//             point still starts from its own target, the scan reaches its
//             end and the job ends with status 2
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/jobs/tests/loopjob.h"
#include "optimizer/jobs/tests/optjob.h"
#include "optimizer/jobs/tests/pathref.h"
#include "optimizer/jobs/tests/pathrun.h"
#include "tests/support/jobdeck.h"

namespace {

using Vec = std::vector<double>;
constexpr double kBohr = 1.8897259912491984;
constexpr double kPi = 3.14159265358979323846;

// What each pass of the scan finds: the energy and geometry of the point
// computed since the last pass, and the geometry it writes.
struct ScanPass {
  double energy;
  Vec before, after;
};

class ScanQM : public drvtest::DriverRun {
 protected:
  void record(int N) {
    auto& t = xal::module_table();
    auto real = t.SCANSET;
    passes.clear();
    t.SCANSET = [this, real, N](int nfree, double* work, bool& done, int nreal) {
      ScanPass p{pathrun::control_energy(), pathrun::coord_or_empty(N), {}};
      real(nfree, work, done, nreal);
      p.after = pathrun::coord_or_empty(N);
      passes.push_back(p);
    };
  }
  std::vector<ScanPass> passes;
  jobdeck::OneBlasThread one_thread;
};

// Dihedral a-b-c-d in degrees, (-180, 180].
double torsion(const Vec& x, int a, int b, int c, int d) { return optjob::dihedral(x, a, b, c, d) * 180.0 / kPi; }
double angle_gap(double a, double b) { return std::remainder(a - b, 360.0); }

TEST_F(ScanQM, ZmatrixWaterDistanceAgainstPsi4) {
  const char* zmat = "o\nh 1 r1\nh 1 r2 2 a\nvariables\nr1 0.90\nr2 0.96\na 104.5\n";
  record(3);
  const auto t = run(std::string("titl z-matrix scan\ngeom=zmat\n") + zmat +
                     "basis=sto-3g\nscan zmat r1 x 0.90 1.10 0.05\ngeom=zmat\nscf thre=10 iter=100\njump\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  // Passes 2..6 find the points 0.90..1.10; the last one ends the scan.
  ASSERT_EQ(passes.size(), 6u);
  const char* names[] = {"water_r0.90", "water_r0.95", "water_r1.00", "water_r1.05", "water_r1.10"};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(names[k]);
    const pathref::Ref& r = pathref::find(names[k]);
    const ScanPass& p = passes[std::size_t(k + 1)];
    ASSERT_EQ(p.before.size(), 9u);
    EXPECT_NEAR(intctest::dist(p.before.data(), 1, 2), r.zmat[0] * kBohr, 1e-6);
    EXPECT_NEAR(intctest::dist(p.before.data(), 1, 3), r.zmat[1] * kBohr, 1e-6);
    EXPECT_NEAR(intctest::angle(p.before.data(), 2, 1, 3) * 180.0 / kPi, r.zmat[2], 1e-6);
    EXPECT_NEAR(p.energy, r.energy, 1e-6);
    std::printf("[ measured ] %s: E - psi4 %.1e Eh\n", names[k], p.energy - r.energy);
  }
}

TEST_F(ScanQM, ZmatrixRerunAfterAStop) {
  const std::string head = "titl z-matrix scan\ngeom=zmat\no\nh 1 r1\nh 1 r2 2 a\nvariables\nr1 0.90\nr2 0.96\na 104.5\n"
                           "basis=sto-3g\nscan zmat r1 x 0.90 1.10 0.05\n";
  const std::string body = "geom=zmat\nscf thre=10 iter=100\njump\nstop\n";
  ASSERT_EQ(run(head + body).status, 0) << out();
  const auto want = loopjob::scan_points(file("job.log"));
  ASSERT_EQ(want.size(), 5u);
  // The first point computed; then a job that writes the second point and
  // stops before its energy; then the deck again.
  jobdeck::fresh_job(dir);
  ASSERT_EQ(run(head + "geom=zmat\nscf thre=10 iter=100\nstop\njump\nstop\n").status, 0) << out();
  xaltest::reset_program_state();
  xal::reset_module_table();
  ASSERT_EQ(run(head + "geom=zmat\nstop\njump\nstop\n").status, 0) << out();
  xaltest::reset_program_state();
  xal::reset_module_table();
  ASSERT_EQ(run(head + body).status, 0) << out();
  std::vector<std::pair<double, double>> got = loopjob::scan_points(file("job.log"));
  ASSERT_EQ(got.size(), 4u) << file("job.log");
  const char* names[] = {"water_r0.95", "water_r1.00", "water_r1.05", "water_r1.10"};
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_NEAR(got[k].first, want[k + 1].first, 1e-12);
    EXPECT_NEAR(got[k].second, want[k + 1].second, 2e-9);
    EXPECT_NEAR(got[k].second, pathref::find(names[k]).energy, 1e-6);
  }
}

TEST_F(ScanQM, DistanceOfSymmetricWaterLeavesTheSymmetry) {
  // C2v water (O-H 0.96 angstrom, 104.5 degrees), one O-H distance from
  // 0.90 to 1.10 angstrom.
  const double r = 0.96 * kBohr, a = 104.5 * kPi / 360.0;
  char atoms[256];
  std::snprintf(atoms, sizeof atoms, "O 0 0 0\nH 0 %.10f %.10f\nH 0 %.10f %.10f\n", r * std::sin(a), r * std::cos(a),
                -r * std::sin(a), r * std::cos(a));
  record(3);
  const auto t = run(std::string("titl stre scan\ngeom=xal bohr\n") + atoms +
                     "basis=sto-3g\nscan stre 1 2 x 0.90 1.10 0.05\nscf thre=10 iter=100\njump\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_EQ(passes.size(), 6u);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const ScanPass& p = passes[std::size_t(k + 1)];
    const double want = (0.90 + 0.05 * k) * kBohr;
    EXPECT_NEAR(intctest::dist(p.before.data(), 1, 2), want, 1e-6);
    // The single point of that geometry, without symmetry.
    const std::string deck = "titl single point\ngeom=xal bohr symm=0 noor nocm\n" + optjob::atoms_deck(
        {{"O", p.before[0], p.before[1], p.before[2]}, {"H", p.before[3], p.before[4], p.before[5]},
         {"H", p.before[6], p.before[7], p.before[8]}}) + "basis=sto-3g\nscf thre=10 iter=100\nstop\n";
    const std::vector<ScanPass> kept = passes;
    xaltest::reset_program_state();
  xal::reset_module_table();
    ASSERT_EQ(run(deck).status, 0) << out();
    EXPECT_NEAR(p.energy, pathrun::control_energy(), 1e-9);
    passes = kept;
  }
}

struct RelaxedCase {
  const char* what;
  const char* optcard;
  int status;
  bool converged;  // each point's optimisation converges
};

TEST_F(ScanQM, RelaxedHoohTorsion) {
  const RelaxedCase cases[] = {
      {"converged points", "opti gtol=1e-6 dtol=1e-6 etol=1e-8", 0, true},
      {"two cycles a point", "opti optc=2", 2, false},
  };
  const pathref::Ref& start = pathref::find("hooh_120");
  const int targets[] = {60, 90, 120, 150, 180};
  for (const RelaxedCase& c : cases) {
    SCOPED_TRACE(c.what);
    jobdeck::fresh_job(dir);
    record(4);
    const std::string atoms = optjob::atoms_deck(start.atoms);
    const auto t = run("titl relaxed scan\ngeom=xal bohr symm=0\n" + atoms + "basis=6-31g*\ninte thre=12\nscan tors 1 2 3 4 x 60 180 30\n" +
                       c.optcard + "\nscf thre=10 iter=100\nforc\njump\njump\nstop\n");
    EXPECT_EQ(t.status, c.status) << out();
    ASSERT_EQ(passes.size(), 6u) << out();
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE("point " + std::to_string(targets[k]));
      // The point starts at its target and ends there (within ctol).
      EXPECT_NEAR(angle_gap(torsion(passes[std::size_t(k)].after, 1, 2, 3, 4), targets[k]), 0.0, 1e-6);
      const Vec& x = passes[std::size_t(k + 1)].before;
      EXPECT_NEAR(angle_gap(torsion(x, 1, 2, 3, 4), targets[k]) * kPi / 180.0, 0.0, 1e-6);
      if (c.converged) {
        const double ref = pathref::find("hooh_" + std::to_string(targets[k])).energy;
        EXPECT_NEAR(passes[std::size_t(k + 1)].energy, ref, 1e-7);
        std::printf("[ measured ] HOOH %d degrees: E - psi4 %.1e Eh\n", targets[k], passes[std::size_t(k + 1)].energy - ref);
      }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "job.scan"));
  }
}

}  // namespace
