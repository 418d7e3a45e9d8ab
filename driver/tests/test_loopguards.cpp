// The cards a loop needs (whole program runs with the real modules, water
// in STO-3G): a deck that leaves one out is refused with a message naming
// it, at the pass that would have taken the result of another geometry or
// field (or none at all), and the earlier files of the folder stay as they
// were.
//  Refused   "forc" inside "opti" and "dyna" with no "scf" (the density of
//            the geometry before the loop's move), "hess" after "numh"
//            with no "scf" (the last displaced geometry's density), "pola"
//            with no SCF at all, a "scan" and a "nump" whose cards compute
//            no energy or dipole (energies of 0, a zero tensor before), the
//            forces that "dyna", "numh" and "nump pold" need and no "forc"
//            computes
//  Allowed   "hess" after a converged "opti" (its last pass wrote no
//            geometry), "forc" after the "scf" that follows "numh"
//  Reruns    a "numh" and a "nump" stopped inside their loop, then the deck
//            again: the checkpoint the earlier job left is refused, naming
//            it and the cure, and kept (the nump of the rerun took the
//            dipole of the SCF before the loop for that of a field)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/driver_run.h"
#include "tests/support/jobdeck.h"

namespace {

constexpr const char* kWater =
    "geom=xal bohr\nO 0.0 0.0 -0.7223908207\nH 0.0 1.4249785537 0.3611954104\nH 0.0 -1.4249785537 0.3611954104\n";

// Files an earlier job left in the folder, which no card of these decks
// writes before its refusal: a trajectory and dipole derivatives.
const std::vector<std::pair<std::string, std::string>> kEarlier = {
    {"job.trajec", "Dynamics step:        1\nO           0.0000000      0.0000000     -0.7223908\n"},
    {"job.deriv", "$dipole derivatives\n  0.1 0.2 0.3\n$end\n"},
};

struct GuardCase {
  const char* name;
  const char* body;
  int status;
  const char* message;  // on the output (empty: none expected)
  bool kept = true;     // the earlier files stay (no card before the stop writes them)
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

const GuardCase kCases[] = {
    {"OptiForcWithoutScf", "scf thre=10\nforc\nopti\nforc\njump\n", 1,
     "No SCF has been run since the opti card set a new geometry (or field) - the forc card needs an scf card "
     "after the opti card"},
    {"DynaForcWithoutScf", "scf thre=10\nforc\ndyna step=20 maxc=4 seed=1\nforc\njump\n", 1,
     "No SCF has been run since the dyna card set a new geometry (or field) - the forc card needs an scf card "
     "after the dyna card"},
    {"HessAfterNumhWithoutScf", "scf thre=10\nforc\nnumh\nscf thre=10\nforc\njump\nhess\n", 1,
     "No SCF has been run since the numh card set a new geometry (or field) - the hess card needs an scf card "
     "after the numh card", false},
    {"PolaWithoutScf", "pola\n", 1,
     "No SCF has been run - the pola card needs an scf card after the last geometry and basis cards"},
    {"ScanWithoutEnergy", "scf thre=10\nscan bend 2 1 3 x 100 110 5\njump\n", 1,
     "No energy in job.control for scan point 1: the cards between scan and jump computed none (an scf card is "
     "missing)"},
    {"NumpWithoutDipole", "scf thre=10\nnump\njump\n", 1,
     "No dipole moment in job.control for the field +X: the cards between nump and jump computed none (an "
     "scf card is missing)"},
    {"DynaWithoutForc", "scf thre=10\ndyna step=20 maxc=4 seed=1\nscf thre=10\njump\n", 1,
     "No gradient file job.grad: the cards between dyna and jump computed no forces (a forc card is missing)"},
    {"NumhWithoutForc", "scf thre=10\nnumh\nscf thre=10\njump\n", 1,
     "No gradient file job.grad: the cards between numh and jump computed no forces (a forc card is missing)"},
    {"NumpPoldWithoutForc", "scf thre=10\nnump pold\nscf thre=10\nforc\njump\n", 1,
     "No gradient file job.grad: the cards before nump (its derivatives need the forces without a field) "
     "computed no forces (a forc card is missing)"},
    {"HessAfterConvergedOpti", "opti\nscf thre=10\nforc\njump\nhess\n", 0, "", false},
    {"ForcAfterNumhAndScf", "scf thre=10\nforc\nnumh\nscf thre=10\nforc\njump\nscf thre=10\nforc\n", 0, "", false},
};

class LoopGuards : public drvtest::DriverRun, public ::testing::WithParamInterface<GuardCase> {
 protected:
  jobdeck::OneBlasThread one;
};

TEST_P(LoopGuards, RefusedNamingTheMissingCard) {
  const GuardCase& c = GetParam();
  for (const auto& [name, text] : kEarlier) std::ofstream(dir / name) << text;
  ::testing::internal::CaptureStderr();
  const auto t = run(std::string("titl loop guard\n") + kWater + "basis=sto-3g\n" + c.body + "stop\n");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, c.status) << out();
  if (*c.message) {
    EXPECT_NE(out().find(c.message), std::string::npos) << out();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  if (c.kept)
    for (const auto& [name, text] : kEarlier) EXPECT_EQ(drvtest::slurp(dir / name), text) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopGuards, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RerunCase {
  const char* name;
  const char* stopped;  // the loop stopped inside its first pass
  const char* full;
  const char* file;
};

void PrintTo(const RerunCase& c, std::ostream* os) { *os << c.name; }

const RerunCase kReruns[] = {
    {"Numh", "scf thre=10\nforc\nnumh\nscf thre=10\nforc\nstop\njump\n", "scf thre=10\nforc\nnumh\nscf thre=10\nforc\njump\n",
     "job.hesschk"},
    {"Nump", "scf thre=10\nnump\nscf thre=10\nstop\njump\n", "scf thre=10\nnump\nscf thre=10\njump\n", "job.polchk"},
};

class Reruns : public drvtest::DriverRun, public ::testing::WithParamInterface<RerunCase> {
 protected:
  jobdeck::OneBlasThread one;
};

TEST_P(Reruns, MeetTheCheckpointOfTheEarlierJob) {
  const RerunCase& c = GetParam();
  const std::string head = std::string("titl rerun\n") + kWater + "basis=sto-3g\n";
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(run(head + c.stopped + "stop\n").status, 0) << out();
  ASSERT_TRUE(std::filesystem::exists(dir / c.file));
  const std::string kept = drvtest::slurp(dir / c.file);
  xaltest::reset_program_state();
  xal::reset_module_table();
  const auto t = run(head + c.full + "stop\n");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("Checkpoint file " + std::string(c.file) +
                       " was left by an earlier job, whose loop this one does not continue; delete it to start anew"),
            std::string::npos)
      << out();
  EXPECT_EQ(drvtest::slurp(dir / c.file), kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, Reruns, ::testing::ValuesIn(kReruns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
