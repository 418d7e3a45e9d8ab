// The quick run's reading of the optimiser's output: scripted outputs as a
// table (animation interval, the builder's cycle limit, bad lines), and the
// real zazar_uff fed by the writer, whose "!" block the model must end at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "fdfix.h"
#include "builder/core/ffinput.h"
#include "builder/core/ffrun.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/launch.h"

namespace orvane {
namespace {

using testfix::make_bmodel;
// The model holds bohr, so the checks divide by this to compare with the angstrom values of the
// scripted lines.
constexpr double kBohr = 1.88972666351;  // per angstrom, as the optimiser's lines are read

// Coordinates here are bohr, so the second atom's untouched z reads as 1.4 / 1.88972666351, about
// 0.741 angstrom, in the expected values.
std::unique_ptr<BModel> two_atoms() {
  return make_bmodel({{"H", 0, 0, 0}, {"H", 0, 0, 1.4}}, {{0, 1, 0}});
}

// One run of output lines with the progress and geometry expected once the last of them has been
// fed.
struct Script {
  const char* name;
  int ff_steps, anim;
  std::vector<const char*> lines;
  FfStep last;                        // the step of the last line
  int cycle;                          // `cycle` afterwards
  double energy;                      // `energy` afterwards
  std::array<double, 6> coords_a;     // both atoms afterwards, angstrom
};

TEST(FfProgressLines, ScriptedOutputs) {
  const std::array<double, 6> start = {0, 0, 0, 0, 0, 1.4 / kBohr};
  const std::array<double, 6> cyc2 = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  const std::array<double, 6> fin = {1, 2, 3, 4, 5, 6};
  // A cycle line equal to the limit does not end the run, since a final block may still follow.
  // With 2 steps allowed, cycle 2 followed by "!" lines ends as done, while cycle 2 followed by an
  // "@" line gives limit and leaves the geometry of cycle 1. A cycle number that cannot be read
  // changes neither cycle nor energy: after "****" the row still expects 9999 and 0.5, not 0.4. An
  // unreadable energy alone still advances the cycle.
  const Script cases[] = {
      {"animation every 2 cycles: cycle 1 passed over, cycle 2 taken", 10, 2,
       {"**     1  Energy:     0.500000000   RMSG: 0.10000", "@ 9 9 9", "@ 9 9 9",
        "**     2  Energy:     0.250000000   RMSG: 0.05000", "@ 0.1 0.2 0.3", "@0.4 0.5 0.6"},
       FfStep::redraw, 2, 0.25, cyc2},
      {"cycle 1 only, not a multiple: the geometry stays", 10, 2,
       {"**     1  Energy:     0.500000000   RMSG: 0.10000", "@ 9 9 9", "@ 9 9 9"},
       FfStep::passed, 1, 0.5, start},
      {"the final block is always taken", 10, 0,
       {"**     1  Energy:     0.500000000   RMSG: 0.10000", "@ 9 9 9", "@ 9 9 9",
        "**     1  Energy:     0.400000000   RMSG: 0.00010", "!    1.0000000000    2.0000000000    3.0000000000",
        "!    4.0000000000    5.0000000000    6.0000000000"},
       FfStep::done, 1, 0.4, fin},
      {"Sybyl's zero line first, error reports passed over", 10, 1,
       {"**     0  Energy:     0.000000000   RMSG: 0.00000",
        "** Error no. 2 in File IO routine <rdcntrl> **"},
       FfStep::passed, 0, 0.0, start},
      {"converged in the last cycle the builder allows", 2, 40,
       {"**     1  Energy:     0.500000000   RMSG: 0.10000", "@ 9 9 9", "@ 9 9 9",
        "**     2  Energy:     0.300000000   RMSG: 0.00010", "! 1 2 3", "! 4 5 6"},
       FfStep::done, 2, 0.3, fin},
      {"a step after the last cycle: the limit", 2, 1,
       {"**     1  Energy:     0.500000000   RMSG: 0.10000", "@ 9 9 9", "@ 9 9 9",
        "**     2  Energy:     0.300000000   RMSG: 0.01000", "@ 1 2 3"},
       FfStep::limit, 2, 0.3, {9, 9, 9, 9, 9, 9}},
      {"a cycle line after the last cycle: the limit", 1, 5,
       {"**     1  Energy:     0.500000000   RMSG: 0.10000", "**     2  Energy:     0.4   RMSG: 0.1"},
       FfStep::limit, 1, 0.5, start},
      {"no cycle allowed", 0, 1, {"**     1  Energy:     0.500000000   RMSG: 0.10000"},
       FfStep::limit, 0, 0.0, start},
      {"a coordinate line without three numbers", 10, 1,
       {"**     1  Energy:     0.500000000   RMSG: 0.10000", "! 1 2"}, FfStep::bad, 1, 0.5,
       start},
      {"more coordinate lines than atoms", 10, 1,
       {"**     1  Energy:     0.500000000   RMSG: 0.10000", "@ 1 2 3", "@ 4 5 6", "@ 7 8 9"},
       FfStep::bad, 1, 0.5, {1, 2, 3, 4, 5, 6}},
      {"a cycle number too wide for its field keeps the last one", 20000, 1,
       {"**  9999  Energy:     0.500000000   RMSG: 0.10000",
        "**  ****  Energy:     0.400000000   RMSG: 0.10000"},
       FfStep::passed, 9999, 0.5, start},
      {"an energy too wide for its field keeps the last one", 10, 1,
       {"**     1  Energy:     0.500000000   RMSG: 0.10000",
        "**     2  Energy:****************   RMSG: 0.10000"},
       FfStep::cycle, 2, 0.5, start},
  };
  for (const Script& c : cases) {
    SCOPED_TRACE(c.name);
    // Model and progress are new for each row, because the reader carries the cycle and its place
    // in a coordinate block from one line to the next.
    auto m = two_atoms();
    FfProgress p;
    FfStep step = FfStep::passed;
    for (const char* l : c.lines) {
      step = ff_progress_line(p, *m, l, c.ff_steps, c.anim);
      // Feeding stops at limit or bad, so `step` keeps the result that ended the run. A done step
      // does not break the loop; in the rows that expect it, it comes from the last line.
      if (step == FfStep::limit || step == FfStep::bad) break;
    }
    EXPECT_EQ(step, c.last);
    EXPECT_EQ(p.cycle, c.cycle);
    EXPECT_DOUBLE_EQ(p.energy, c.energy);
    // Only a final block sets `finished`; stopping at the limit or at a bad line leaves it 0.
    EXPECT_EQ(p.finished, c.last == FfStep::done ? 1 : 0);
    // k / 3 is the atom and k % 3 the axis, so k = 5 is the z of the second atom.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(m->atom_coords[k / 3][k % 3] / kBohr, c.coords_a[k], 1e-12) << k;
  }
}

// Lines that are neither cycles nor coordinates are gathered in `report`, each with a newline, so
// that a failure can show what the optimiser said.
TEST(FfProgressLines, FailureReportKeepsTheOptimisersLines) {
  auto m = two_atoms();
  FfProgress p;
  ff_progress_line(p, *m, "** Error no. 2 in File IO routine <rdcntrl> **", 10, 1);
  ff_progress_line(p, *m, "Unable to find Keyword $natoms in <ffdata> file", 10, 1);
  EXPECT_EQ(p.report,
            "** Error no. 2 in File IO routine <rdcntrl> **\n"
            "Unable to find Keyword $natoms in <ffdata> file\n");
  for (int i = 0; i < 30; ++i) ff_progress_line(p, *m, "line " + std::to_string(i), 10, 1);
  // Searching backwards from position 0 can match only at the very start of the report, so this
  // checks the first line kept.
  EXPECT_EQ(p.report.rfind("line 10\n", 0), 0u) << p.report;  // the last 20 lines
}

// The percentage is cycle over steps: 20 of 500 gives 4% and a fraction of 0.04. With 0 steps the
// bar counts as full, so nothing is divided by zero. Energies are rounded to six decimals,
// 0.0012346 becoming 0.001235, and the trailing blanks belong to the text.
TEST(FfProgressLines, BarTexts) {
  struct Case {
    int cycle, steps;
    double energy;
    bool done;
    const char* text;
    double fraction;
  } cases[] = {
      {20, 500, 0.0012346, false, "Cycle 20 [4%] E=0.001235    ", 0.04},
      {500, 500, -1.5, false, "Cycle 500 [100%] E=-1.500000   ", 1.0},
      // a run done before its cycle limit shows a full bar
      {37, 500, 0.0123456789, true, "Done in 37 Cycles E=0.012346    ", 1.0},
      {157, 800, -0.5, true, "Done in 157 Cycles E=-0.500000   ", 1.0},
      {0, 0, 0.0, false, "Cycle 0 [100%] E=0.000000    ", 1.0},
  };
  // Only cycle and energy are filled in, as the bar needs nothing else from the progress; whether
  // the run is done is passed separately.
  for (const Case& c : cases) {
    FfProgress p;
    p.cycle = c.cycle;
    p.energy = c.energy;
    EXPECT_EQ(ff_bar_text(p, c.steps, c.done), c.text);
    EXPECT_DOUBLE_EQ(ff_bar_fraction(p, c.steps, c.done), c.fraction) << c.text;
  }
}

// zazar_uff on the writer's input, its whole output then fed line by line;
// the "!" lines read back independently of the reader.
TEST(FfProgressLines, RealOptimiserEndsAtItsFinalBlock) {
  auto water = testfix::distorted_water();
  auto ethane = testfix::distorted_uff_ethane();
  for (BModel* m : {water.get(), ethane.get()}) {
    SCOPED_TRACE(m->n_atoms);
    int status = -1;
    // The whole output is collected before any line is fed, because the model is both the
    // optimiser's input and the target the reader overwrites.
    const std::string all = testfix::uff_run_output(ZAZAR_UFF, *m, status);
    FfProgress p;
    FfStep step = FfStep::passed;
    std::istringstream fed(all);
    std::string line;
    // The step is tested before getline, so no line is taken after the one that completes the
    // final block. An output without such a block runs to its end and fails the check for done.
    // Interval 1 lets the geometries of the cycles on the way be taken too, so the final block has
    // to replace them.
    while (step != FfStep::done && std::getline(fed, line))
      step = ff_progress_line(p, *m, line, 500, 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(step, FfStep::done);
    const std::vector<double> want = testfix::final_block(all);
    // The size is asserted first because the loop below derives atom indices from it; a longer
    // list would index past the model's atoms.
    ASSERT_EQ(want.size(), std::size_t(3 * m->n_atoms));
    for (std::size_t k = 0; k < want.size(); ++k)
      EXPECT_NEAR(m->atom_coords[int(k / 3)][k % 3] / kBohr, want[k], 1e-9) << k;
  }
}

}  // namespace
}  // namespace orvane
