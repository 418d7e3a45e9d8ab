// The full optimisation's reading of the main program's output: scripted
// outputs as a table (cycles, energies, geometry blocks ended either way,
// the error lines, the cycle limits, the normal end).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bmodel_fix.h"
#include "builder/core/fullopt.h"

namespace orvane {
namespace {

// Bohr per angstrom: the model's coordinates are divided by it before they are compared with the
// printed angstrom values.
constexpr double kBohr = 1.88972666351;
// The column heading that opens a geometry block; the atom lines that follow it are then read into
// the model.
const std::string kHeader = "     ATOM              X           Y           Z";

// Each line carries the number 1, so a block fills both atoms only if the reader goes by the order
// of the lines and not by the printed number. Six decimals are enough for the table's coordinates
// to come through unchanged.
std::string atom_line(const char* symbol, double x, double y, double z) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%4d  %-4s%12.6f%12.6f%12.6f", 1, symbol, x, y, z);
  return buf;
}

TEST(FullOptLines, ScriptedOutputs) {
  // The expected text is 200 x, so the ***ERROR*** marker is removed before the cut and does not
  // count towards the 200. Lines starting "** Error" are kept whole, marker included.
  const std::string long_error = "  ***ERROR***" + std::string(250, 'x');
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    FullStep last;
    // `count` is the number of completed geometry blocks. It goes up when a block ends, whether by
    // the point group line or by the second atom, and stays 0 while a block is still open.
    int cycle, count;
    double energy;
    std::string error_text;
    // Atoms are written as their lines arrive, so a block cut short leaves the later atoms at
    // their start, z = 1.4 bohr for the second.
    std::array<double, 6> coords;  // both atoms afterwards, angstrom
  } cases[] = {
      {"a block ended by the point group",
       {"   Optimization Cycle:   3", "   Energy is    -1.250000", kHeader,
        atom_line("H", 0.1, 0.2, 0.3), "  Point Group: Dinfh"},
       FullStep::block, 3, 1, -1.25, "", {0.1, 0.2, 0.3, 0, 0, 1.4 / kBohr}},
      {"a block ended after n_atoms lines",
       {kHeader, atom_line("H", 0.1, 0.2, 0.3), atom_line("H", 0.4, 0.5, 0.6)},
       FullStep::block, 0, 1, 0, "", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
      {"the line after a full block not taken",
       {kHeader, "  -------", atom_line("H", 1, 2, 3), atom_line("H", 4, 5, 6),
        atom_line("H", 7, 8, 9)},
       FullStep::passed, 0, 1, 0, "", {1, 2, 3, 4, 5, 6}},
      {"a block going on", {kHeader, atom_line("H", 1, 2, 3)}, FullStep::passed, 0, 0, 0, "",
       {1, 2, 3, 0, 0, 1.4 / kBohr}},
      {"the normal end",
       {"   Optimization Cycle:   7", "   Energy is  bad", "Termination on Wed"},
       FullStep::finished, 7, 0, 0, "", {0, 0, 0, 0, 0, 1.4 / kBohr}},
      {"an error line cut at 200 characters", {long_error}, FullStep::failed, 0, 0, 0,
       std::string(200, 'x'), {0, 0, 0, 0, 0, 1.4 / kBohr}},
      {"the symmetry error",
       {"  ***ERROR*** Imposed Constraints Insufficient to Preserve Symmetry"}, FullStep::failed,
       0, 0, 0, " Imposed Constraints Insufficient to Preserve Symmetry",
       {0, 0, 0, 0, 0, 1.4 / kBohr}},
      {"a short error line whole", {"   Optimization Cycle: x", "** Error no. 1 in DRIVER **"},
       FullStep::failed, 0, 0, 0, "** Error no. 1 in DRIVER **", {0, 0, 0, 0, 0, 1.4 / kBohr}},
      {"the main program's cycle limit", {" **  MAXIMUM OPTIMIZATION CYCLES REACHED  **  extra"},
       FullStep::failed, 0, 0, 0, " **  MAXIMUM OPTIMIZATION CYCLES REACHED  **",
       {0, 0, 0, 0, 0, 1.4 / kBohr}},
      {"cycle 50 ends the run, an error line of that cycle not read",
       {"   Optimization Cycle:  50", "  ***ERROR*** late"}, FullStep::failed, 50, 0, 0,
       "Maximum number of cycles (50) reached.", {0, 0, 0, 0, 0, 1.4 / kBohr}},
      {"lines after the end change nothing",
       {"Termination on Wed", "   Optimization Cycle:   9", kHeader, atom_line("H", 1, 1, 1)},
       FullStep::finished, 0, 0, 0, "", {0, 0, 0, 0, 0, 1.4 / kBohr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = testfix::make_bmodel({{"H", 0, 0, 0}, {"H", 0, 0, 1.4}}, {{0, 1, 0}});
    FullOptProgress p;
    FullStep step = FullStep::passed;
    // Lines are fed on even after an ending, and `step` is overwritten each time. The rows with
    // further lines therefore require full_opt_line to repeat its ending: after cycle 50 a late
    // error line still gives failed with the text about the cycles, and after the termination line
    // a cycle 9 leaves the cycle at 0.
    for (const std::string& l : c.lines) step = full_opt_line(p, *m, l);
    EXPECT_EQ(step, c.last);
    EXPECT_EQ(p.cycle, c.cycle);
    EXPECT_EQ(p.count, c.count);
    // An energy line whose number cannot be read, as in the row with "bad", leaves the value at 0.
    EXPECT_DOUBLE_EQ(p.energy, c.energy);
    EXPECT_EQ(p.error_text, c.error_text);
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(m->atom_coords[k / 3][k % 3] / kBohr, c.coords[k], 1e-12) << k;
  }
}

TEST(FullOptLines, FailureMessage) {
  FullOptProgress p;
  p.error_text = "** Error no. 1 in DRIVER **";
  // The stored text follows a blank line and no newline is added after it.
  EXPECT_EQ(full_opt_failure(p), "Optimization failed with this error:\n\n** Error no. 1 in DRIVER **");
}

}  // namespace
}  // namespace orvane
