// What a card takes from the cards before it and from an earlier job's
// files (whole program runs with the real modules, water in STO-3G):
//  Refused   "pop" alone on an earlier job's files (no geometry card),
//            "prop" after "geom" alone (no basis card), "pop" after
//            "semi" (no basis file): each names the card it needs, on the
//            output and standard error, before .control changes
//  ForceFieldHessian  "ffld" inside "numh": the Hessian of central
//            differences against the force field's analytic one
//  ForcAfterLmp2  the forces are the SCF's (those of the same SCF without
//            lmp2), and the output says so; not after an mp2 card between
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "jobfiles/derivfiles.h"
#include "tests/support/driver_run.h"
#include "tests/support/jobdeck.h"

namespace {

constexpr const char* kWater =
    "geom=xal bohr\nO 0.0 0.0 -0.7223908207\nH 0.0 1.4249785537 0.3611954104\nH 0.0 -1.4249785537 0.3611954104\n";

struct NeedCase {
  const char* name;
  bool earlier;       // an earlier job (geometry, basis, SCF) ran in the folder
  const char* cards;  // the deck after its title
  const char* message;
};

void PrintTo(const NeedCase& c, std::ostream* os) { *os << c.name; }

const NeedCase kNeeds[] = {
    {"PopWithoutGeometry", true, "pop\n",
     "No Geometry has been Defined - the pop card needs a geometry card before it (geom alone reads the earlier "
     "job's .control and .coord)"},
    {"PropAfterGeomAlone", true, "geom\nprop spin\n",
     "No Basis Set has been Defined - the prop card needs a basis card before it (it reads the basis tables of "
     "this job, not an earlier job's basis file)"},
    {"PopAfterSemi", false, "semi\npop\n",
     "Unable to open file job.basis - the pop card analyses the orbitals of an scf card in the basis of a basis "
     "card (a semi or ffld step writes no basis file)"},
};

class CardNeeds : public drvtest::DriverRun, public ::testing::WithParamInterface<NeedCase> {
 protected:
  jobdeck::OneBlasThread one;
};

TEST_P(CardNeeds, RefusedNamingTheCard) {
  const NeedCase& c = GetParam();
  if (c.earlier) {
    ASSERT_EQ(run(std::string("titl earlier\n") + kWater + "basis=sto-3g\nscf\nstop\n").status, 0) << out();
    xaltest::reset_program_state();
    xal::reset_module_table();
  }
  const std::string deck =
      std::string("titl card needs\n") + (c.earlier || std::string(c.cards).starts_with("geom") ? "" : kWater) + c.cards;
  const std::string control = c.earlier ? file("job.control") : "";
  ::testing::internal::CaptureStderr();
  const auto t = run(deck + "stop\n");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1) << out();
  EXPECT_NE(out().find(c.message), std::string::npos) << out();
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
  // "pop" alone stops before it writes its keys into the earlier .control.
  if (std::string(c.cards) == "pop\n") EXPECT_EQ(file("job.control"), control);
}

INSTANTIATE_TEST_SUITE_P(Cases, CardNeeds, ::testing::ValuesIn(kNeeds),
                         [](const auto& info) { return std::string(info.param.name); });

class CardRuns : public drvtest::DriverRun {
 protected:
  std::vector<double> hessian(int n) {
    std::vector<double> H(std::size_t(n) * std::size_t(n), 0.0);
    int istat = -1;
    xal::RdHESS("job.hess", 8, n, 0, H.data(), istat);
    EXPECT_EQ(istat, 0);
    return H;
  }
  static std::vector<double> forces() {
    std::vector<double> f(9, 0.0);
    xal::RdGRAD(3, f.data(), "save");
    return f;
  }
  jobdeck::OneBlasThread one;
};

TEST_F(CardRuns, ForceFieldHessian) {
  // numh over a force-field body has no integral threshold to carry to
  // its later passes (before: "no such value exists ithr" on pass 2).
  const std::string head = std::string("titl uff hessian\n") + kWater + "\n";
  ASSERT_EQ(run(head + "ffld=uff hess\nstop\n").status, 0) << out();
  const std::vector<double> analytic = hessian(9);
  xaltest::reset_program_state();
  xal::reset_module_table();
  std::filesystem::remove(dir / "job.hess");
  ASSERT_EQ(run(head + "numh\nffld=uff\njump\nstop\n").status, 0) << out();
  const std::vector<double> numeric = hessian(9);
  // Central differences of 0.02 bohr: errors of h^2/6 times the third
  // derivatives (measured 6.6e-5 au, the largest element about 0.6).
  double worst = 0.0;
  for (std::size_t k = 0; k < analytic.size(); ++k) worst = std::max(worst, std::abs(numeric[k] - analytic[k]));
  EXPECT_LT(worst, 2e-4);
  std::printf("  numh over ffld: largest difference from the analytic Hessian %.2e\n", worst);
}

TEST_F(CardRuns, ForcAfterLmp2) {
  const std::string head = std::string("mem=8\ntitl forces after lmp2\n") + kWater + "basis=sto-3g\n";
  ASSERT_EQ(run(head + "scf thre=10 loca=boys\nforc\nstop\n").status, 0) << out();
  const std::vector<double> scf = forces();
  EXPECT_EQ(out().find("The forces are those of the SCF"), std::string::npos);
  xaltest::reset_program_state();
  xal::reset_module_table();
  ASSERT_EQ(run(head + "scf thre=10 loca=boys\nlmp2\nforc\nstop\n").status, 0) << out();
  EXPECT_NE(out().find(" The forces are those of the SCF, not of the local MP2 of the lmp2 card before them (lmp2 "
                       "has no gradient and writes no $energy)"),
            std::string::npos)
      << out();
  // The same SCF (converged to 1e-10) and its forces: within 1e-9 (they
  // differ by 2e-11 here).
  const std::vector<double> after = forces();
  for (std::size_t k = 0; k < scf.size(); ++k) EXPECT_NEAR(after[k], scf[k], 1e-9) << k;
  // An mp2 card between them: the MP2 gradient, no such line.
  xaltest::reset_program_state();
  xal::reset_module_table();
  ASSERT_EQ(run(head + "scf thre=10 loca=boys\nlmp2\nmp2\nforc\nstop\n").status, 0) << out();
  EXPECT_EQ(out().find("The forces are those of the SCF"), std::string::npos);
  EXPECT_NE(out().find("RHF/MP2"), std::string::npos);
}

}  // namespace
