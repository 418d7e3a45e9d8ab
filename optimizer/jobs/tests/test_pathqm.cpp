// The "path" loop on the program's HF/6-31G* energies and forces (SCF and
// FORCE cards in the loop) for HCN <-> HNC, from psi4 1.3.2's transition
// state with its analytic Hessian as job.hess (data/path_psi4.txt,
// tools/make_path_fixtures.py), mass-weighted coordinates, both signs:
//   the first step lies along the lowest mode of psi4's Hessian
//   mass-weighted with the program's masses (those of job.coord) and
//   projected (|cos| > 0.999); the path points' energies fall from psi4's
//   TS energy; "opti" from each branch's last point reaches psi4's HCN and
//   HNC minima within 1e-7 Eh, one branch each. The search stops at its
//   step limit ("iter"), which keeps .path and ends the job with status 2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jobfiles/derivfiles.h"
#include "optimizer/jobs/tests/optjob.h"
#include "optimizer/jobs/tests/pathref.h"
#include "optimizer/jobs/tests/pathrun.h"
#include "tests/support/jobdeck.h"

namespace {

using pathrun::Vec;

// The SCF card of the loops. At the default integral threshold the SCF
// lingers near 1e-10 for tens of cycles (integral noise): the INTE card
// before the loop asks for 1e-12.
const char* kInte = "inte thre=12\n";
const char* kScf = "scf thre=10 iter=100\nforc\n";

class PathQM : public drvtest::DriverRun {
 protected:
  jobdeck::OneBlasThread one_thread;
  std::vector<pathrun::Pass> passes;
};

TEST_F(PathQM, HcnHncBothBranches) {
  const pathref::Ref& ts = pathref::find("hcn_ts");
  ASSERT_EQ(ts.hessian.size(), 81u);
  const Vec x0 = pathref::coords(ts.atoms);
  const double minima[2] = {pathref::find("hcn").energy, pathref::find("hnc").energy};
  bool reached[2] = {false, false};
  Vec first[2];
  for (int s = 0; s < 2; ++s) {
    const int sign = s == 0 ? 1 : -1;
    SCOPED_TRACE("sign " + std::to_string(sign));
    jobdeck::fresh_job(dir);
    xal::WrHESS("job.hess", 8, 0, 9, ts.hessian.data());
    pathrun::record_passes(3, passes);
    const std::string deck = "titl path\ngeom=xal bohr noor nocm symm=0\n" + optjob::atoms_deck(ts.atoms) +
                             "basis=6-31g*\n" + kInte + "path iter=5 sign=" + std::to_string(sign) + "\n" + kScf +
                             "path\njump\nstop\n";
    auto t = run(deck);
    EXPECT_EQ(t.status, 2) << out();
    ASSERT_GT(passes.size(), 2u);
    // The first step against psi4's mass-weighted projected Hessian.
    const Vec m = pathrun::coord_masses(3);
    Vec H = ts.hessian;
    for (int j = 0; j < 9; ++j)
      for (int i = 0; i < 9; ++i) H[std::size_t(j * 9 + i)] /= std::sqrt(m[std::size_t(i / 3)] * m[std::size_t(j / 3)]);
    const Vec e = pathrun::lowest_mode(H, 9, pathrun::rigid_motions(x0, m, true));
    Vec d = pathrun::minus(passes[1].x_out, passes[1].x_in);
    for (std::size_t i = 0; i < 9; ++i) d[i] *= std::sqrt(m[i / 3]);
    EXPECT_NEAR(pathrun::norm(d), 0.15, 1e-9);
    EXPECT_GT(std::abs(pathrun::cosine(d, e)), 0.999);
    std::printf("[ measured ] sign %+d: |cos| of the first step with psi4's mode %.9f\n", sign, std::abs(pathrun::cosine(d, e)));
    first[s] = d;
    // Energies fall from the transition state.
    const Vec E = pathrun::point_energies(out());
    ASSERT_GE(E.size(), 5u);
    EXPECT_NEAR(E[0], ts.energy, 1e-6);
    for (std::size_t k = 1; k < E.size(); ++k) EXPECT_LT(E[k], E[k - 1]) << "point " << k + 1;
    EXPECT_TRUE(std::filesystem::exists(dir / "job.path"));

    // The minimum below the branch's last point.
    std::filesystem::remove(dir / "job.hess");
    xaltest::reset_program_state();
    xal::reset_module_table();
    t = run(std::string("titl minimum\ngeom=read\nbasis=6-31g*\n") + kInte + "opti gtol=1e-5\n" + kScf +
            "jump\nstop\n");
    ASSERT_EQ(t.status, 0) << out();
    const double Emin = pathrun::control_energy();
    for (int k = 0; k < 2; ++k)
      if (std::abs(Emin - minima[k]) < 1e-7) reached[k] = true;
    EXPECT_TRUE(std::abs(Emin - minima[0]) < 1e-7 || std::abs(Emin - minima[1]) < 1e-7) << Emin;
    std::printf("[ measured ] sign %+d: %zu path points down to %.9f, opti to %.10f (psi4 HCN %.10f, HNC %.10f)\n", sign,
                E.size(), E.back(), Emin, minima[0], minima[1]);
  }
  EXPECT_NEAR(pathrun::cosine(first[0], first[1]), -1.0, 1e-9);
  EXPECT_TRUE(reached[0] && reached[1]);
}

}  // namespace
