// The exit status of a job whose SCF does not converge (whole program runs
// with the real modules, water and OH in STO-3G):
//  ScfKinds       every SCF driver (RHF, UHF, Kohn-Sham, plane-wave
//                 Coulomb) at its iteration limit: the job runs on and ends
//                 with 2, the warning on standard error and in the log
//  MoreSerious    a fatal error (1) or an "***ERROR***" stop (9) after an
//                 unconverged SCF keeps its own status
//  LoopPasses     inside each loop the warning names the loop's pass; the
//                 passes before it converged and are not named
// The loop decks get exactly the first passes right: the SCF before the
// loop converges at the reference, the SCF of the loop may take two cycles
// at a loose threshold; a pass converges when its first Brillouin measure
// lies below the threshold. Measured first Brillouin values (STO-3G):
// numh 2.1e-3 to 2.7e-3 for a step up from the last geometry, 4.4e-3 for
// the step down after a step up (twice the distance; threshold 10^-2.45 =
// 3.5e-3); opti, scan, path and dyna near 1e-9 at the reference and 3e-3
// to 1e-2 after the first move (threshold 10^-3 or 10^-2.45); nump 2.6e-4
// for a field along x (perpendicular to the molecule), 2.9e-3 along y.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/driver_run.h"
#include "tests/support/jobdeck.h"

namespace {

const std::vector<jobdeck::Atom> kWater = {
    {"O", 0.0, 0.0, -0.7223908207}, {"H", 0.0, 1.4249785537, 0.3611954104}, {"H", 0.0, -1.4249785537, 0.3611954104}};
const std::vector<jobdeck::Atom> kOH = {{"O", 0.0, 0.0, 0.0}, {"H", 0.0, 0.0, 1.8324}};

const std::string kWarning = "SCFMAIN\n**WARNING** Incomplete SCF convergence\n";

class ExitRun : public drvtest::DriverRun {
 protected:
  jobdeck::OneBlasThread one;
  // Runs the deck; returns the status, standard error in `err`.
  int run_deck(const std::string& deck) {
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    err = ::testing::internal::GetCapturedStderr();
    return t.status;
  }
  std::string err;
};

// ---------------------------------------------------------------- SCF kinds

struct KindCase {
  const char* name;
  const char* geom;
  const char* scf;
  const std::vector<jobdeck::Atom>* atoms;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

const KindCase kKinds[] = {
    {"Rhf", "geom=xal bohr", "scf iter=3", &kWater},
    {"Uhf", "geom=xal bohr mult=2", "scf iter=3", &kOH},
    {"KohnSham", "geom=xal bohr", "scf dft=b3lyp iter=3", &kWater},
    {"PlaneWave", "geom=xal bohr", "scf dft=blyp pwav iter=3", &kWater},
};

class ScfKinds : public ExitRun, public ::testing::WithParamInterface<KindCase> {};

// The cards after the SCF run (a second, converged SCF); the status stays 2.
TEST_P(ScfKinds, UnconvergedScfEndsWithStatusTwo) {
  const KindCase& c = GetParam();
  const std::string loose = c.scf;
  const std::string body = loose + "\n" + loose.substr(0, loose.find(" iter=")) + "\n";
  // A pool of 5 million words: the plane-wave grid needs more than the default.
  EXPECT_EQ(run_deck("%mem=5\n" + jobdeck::deck(*c.atoms, body, c.geom)), 2) << out();
  EXPECT_EQ(err, kWarning);
  const std::string log = file("job.log");
  EXPECT_NE(log.find("\n" + kWarning), std::string::npos) << log;
  EXPECT_EQ(jobdeck::fields_after(log, " SCF Energy:").size(), 2u) << "the second SCF ran";
}

INSTANTIATE_TEST_SUITE_P(Cases, ScfKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- interplay

struct SeriousCase {
  const char* name;
  const char* after;  // the cards after the unconverged SCF
  int status;
};

void PrintTo(const SeriousCase& c, std::ostream* os) { *os << c.name; }

const SeriousCase kSerious[] = {
    {"FatalError", "scf thre=0\n", 1},
    {"ErrorStop", "geom=zmat\nc\no 1 rco\nh 1 rch 3 90.0\nvariables\nrco=1.2\nrch=1.1\n\nbasis=sto-3g\n", 9},
};

class MoreSerious : public ExitRun, public ::testing::WithParamInterface<SeriousCase> {};

TEST_P(MoreSerious, StatusOfTheStopWins) {
  const SeriousCase& c = GetParam();
  EXPECT_EQ(run_deck(jobdeck::deck(kWater, std::string("scf iter=3\n") + c.after)), c.status) << out();
  EXPECT_EQ(err.find(kWarning), 0u) << err;
}

INSTANTIATE_TEST_SUITE_P(Cases, MoreSerious, ::testing::ValuesIn(kSerious),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- loops

constexpr const char* kWaterBohr =
    "geom=xal bohr\nO 0.0 0.0 -0.7223908207\nH 0.0 1.4249785537 0.3611954104\nH 0.0 -1.4249785537 0.3611954104\n";
constexpr const char* kWaterZmat = "geom=zmat\no\nh 1 r1\nh 1 r2 2 a\nvariables\nr1 0.90\nr2 0.96\na 104.5\n";
// Near the HF/6-31G* transition state of HCN <-> HNC.
constexpr const char* kHcnBohr =
    "geom=xal bohr noor nocm symm=0\nC 0.1121902638 0.0 0.1066131801\nN -0.1912331085 0.0 2.2949488884\n"
    "H 2.1577414351 0.0 0.8676638964\n";

struct LoopCase {
  const char* name;
  const char* geom;
  const char* body;
  const char* named;      // the pass whose SCF did not converge
  const char* not_named;  // the passes before it (converged)
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

const LoopCase kLoops[] = {
    {"Numh", kWaterBohr, "scf thre=10\nforc\nnumh\nscf thre=2.45 iter=2\nforc\njump\nfreq\n",
     "  during numh displaced geometry of atom 1, coordinate z, step down", "step up"},
    {"Opti", kWaterBohr, "scf thre=10\nopti\nscf thre=2.45 iter=2\nforc\njump\n", "  during opti cycle 2",
     "cycle 1"},
    {"Scan", kWaterZmat, "scf thre=10\nscan zmat r1 x 0.90 0.95 0.05\ngeom=zmat\nscf thre=2.45 iter=2\njump\n",
     "  during scan point 2 (value 0.9500)", "point 1"},
    {"Path", kHcnBohr,
     "inte thre=12\nscf thre=10 iter=100\nforc\nnumh\nscf thre=10 iter=100\nforc\njump\nscf thre=10\n"
     "path iter=4\nscf thre=3 iter=2\nforc\npath\njump\n",
     "  during path point 2", "point 1"},
    {"Dyna", kWaterBohr, "scf thre=10\ndyna step=20 temp=298.15 maxc=4 seed=1\nscf thre=3 iter=2\nforc\njump\n",
     "  during dyna step 1", "step 0"},
    {"Nump", kWaterBohr, "scf thre=10\nnump\nscf thre=3 iter=2\njump\n", "  during nump field +Y", "field +X"},
};

class LoopPasses : public ExitRun, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopPasses, WarningNamesThePass) {
  const LoopCase& c = GetParam();
  EXPECT_EQ(run_deck(std::string("titl loop\n") + c.geom + "basis=sto-3g\n" + c.body + "stop\n"), 2) << out();
  EXPECT_EQ(err.find(kWarning + c.named + "\n"), 0u) << err;
  EXPECT_EQ(err.find(c.not_named), std::string::npos) << err;
  const std::string log = file("job.log");
  EXPECT_NE(log.find(kWarning + c.named + "\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopPasses, ::testing::ValuesIn(kLoops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
