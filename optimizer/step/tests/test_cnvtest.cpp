// Convergence tests and step reports.
//   Converge.Decisions      the rule over the largest gradient and step
//                           components, the energy change and the negative
//                           count; a value equal to its tolerance fails
//   Converge.CartesianTables, LagrangeTables, InternalTables
//                           the printed tables, byte for byte, as the
//                           layouts of the reports give them
//   Converge.QuietBelowLevelTwo
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optimizer/step/optstep.h"
#include "tests/support/xaltest.h"

namespace {

// Runs the convergence routines on small hand-made steps and checks both the returned flag and the
// printed report. The decision test reads its verdicts from the ends of the report rows, while the
// table tests compare whole blocks of text, so a change of one space in a layout fails them.
// Captured output belongs to the current job, which is why a test that makes several calls tears
// the fixture down and sets it up again before the next one. Otherwise a search could match text
// from an earlier call.
class Converge : public xaltest::FreshJob {};

TEST_F(Converge, Decisions) {
  constexpr double tg = 3e-4, td = 3e-4, te = 1e-6;
  // The table pins the rule that the gradient must pass, that either the step or the energy change
  // must pass as well, and that neg must equal negreq. Each verdict takes three characters, with
  // NO padded to " NO", so the string can be cut at multiples of three.
  struct Case {
    const char* what;
    double g, d, de;
    int neg, negreq;
    bool cnvgd;
    const char* verdicts;  // gradient, displacement, energy
  };
  const Case cases[] = {
      {"all met", 1e-4, 1e-4, -1e-7, 0, 0, true, "YESYESYES"},
      {"step too long, energy met", 1e-4, 5e-4, 1e-7, 0, 0, true, "YES NOYES"},
      {"energy change too large, step met", 1e-4, 1e-4, 1e-5, 0, 0, true, "YESYES NO"},
      {"neither step nor energy", 1e-4, 5e-4, 1e-5, 0, 0, false, "YES NO NO"},
      {"gradient equal to its tolerance", tg, 1e-4, 1e-7, 0, 0, false, " NOYESYES"},
      {"step equal to its tolerance", 1e-4, td, 1e-5, 0, 0, false, "YES NO NO"},
      {"energy change equal to its tolerance", 1e-4, 5e-4, -te, 0, 0, false, "YES NO NO"},
      {"gradient too large", 5e-4, 1e-4, 1e-7, 0, 0, false, " NOYESYES"},
      {"a negative eigenvalue in a minimum search", 1e-4, 1e-4, 1e-7, 1, 0, false, "YESYESYES"},
      {"a transition state with one", 1e-4, 1e-4, 1e-7, 1, 1, true, "YESYESYES"},
      {"a transition state without one", 1e-4, 1e-4, 1e-7, 0, 1, false, "YESYESYES"},
  };
  for (const Case& c : cases) {
    // Gives each case an empty report, so the searches below cannot find a row of the case before.
    xaltest::FreshJob::TearDown();
    xaltest::FreshJob::SetUp();
    // Two coordinates: the largest component is the second, of either sign.
    const double x[] = {1.0, 2.0}, g[] = {c.g / 2, -c.g}, d[] = {-c.d / 3, c.d};
    // Starting from the opposite of the expected answer makes the check fail if the routine leaves
    // the flag unset.
    bool cnvgd = !c.cnvgd;
    // The old energy is 0.0, so the energy change equals c.de. The print level is 2, which must
    // give the verdict rows without the coordinate table: that table's heading also contains
    // "Gradient  " and would be found first.
    xal::CnvPARM(2, x, d, g, c.de, 0.0, 2, tg, td, te, c.neg, c.negreq, cnvgd);
    EXPECT_EQ(cnvgd, c.cnvgd) << c.what;
    const std::string out = output();
    const std::string v(c.verdicts);
    for (int k = 0; k < 3; ++k) {
      const char* row[] = {"Gradient  ", "Displacement", "Energy change"};
      const auto p = out.find(row[k]);
      ASSERT_NE(p, std::string::npos) << c.what;
      const auto eol = out.find('\n', p);
      // The verdict is the last three characters before the line end. For k = 1 the expected part
      // starts at 3, so "YES NOYES" yields " NO".
      EXPECT_EQ(out.substr(eol - 3, 3), v.substr(std::size_t(3 * k), 3)) << c.what << ": " << row[k];
    }
  }
}

TEST_F(Converge, CartesianTables) {
  const std::vector<std::string> sym{"O       ", "H       "};
  // Coordinates run x, y, z atom by atom, and the gradient and step arrays follow the same order.
  const double xc[] = {0, 0, 0.25, 0, 1.5, -0.875};
  const double g[] = {0, 0, -0.00125, 0, 0.0005, 0.00025};
  const double d[] = {0, 0, 0.003, 0, -0.0015, 0.0025};
  bool cnvgd = true;
  // The energies differ by -1.25 + 1.2499 = -0.0001, which the report prints with its sign. The
  // maxima are printed as magnitudes, so the gradient of -0.00125 appears as 0.001250.
  xal::CnvCART(2, sym, xc, d, g, -1.25, -1.2499, 3, 3e-4, 3e-4, 1e-6, 0, 0, cnvgd);
  EXPECT_FALSE(cnvgd);
  EXPECT_EQ(output(),
            "\n"
            "\n"
            "                      Coordinates and Displacements in Atomic Units\n"
            "   ATOM            Current Value    Gradient  Displacement   New Value\n"
            "  1  O         X       0.000000     0.000000     0.000000     0.000000\n"
            "               Y       0.000000     0.000000     0.000000     0.000000\n"
            "               Z       0.250000    -0.001250     0.003000     0.253000\n"
            "  2  H         X       0.000000     0.000000     0.000000     0.000000\n"
            "               Y       1.500000     0.000500    -0.001500     1.498500\n"
            "               Z      -0.875000     0.000250     0.002500    -0.872500\n"
            "\n"
            "                             Maximum     Tolerance    Cnvgd?\n"
            "         Gradient           0.001250      0.000300      NO\n"
            "         Displacement       0.003000      0.000300      NO\n"
            "         Energy change     -0.000100      0.000001      NO\n"
            "\n");
}

TEST_F(Converge, LagrangeTables) {
  const std::vector<std::string> sym{"O       ", "H       "};
  // The last two entries are the multipliers of the two constraints, stored after the six
  // Cartesian values; g and d are laid out alike.
  const double xc[] = {0, 0, 0.25, 0, 1.5, -0.875, 0.5, -0.25};
  const double g[] = {0, 0, -0.00125, 0, 0.0005, 0.00025, 0.0001, -0.00002};
  const double d[] = {0, 0, 0.003, 0, -0.0015, 0.0025, 0.01, 0.002};
  bool cnvgd = true;
  xal::CnvCON(2, 2, 2, sym, xc, d, g, -1.25, -1.2499, 3, 3e-4, 3e-4, 1e-6, 0, 0, cnvgd);
  const std::string out = output();
  EXPECT_NE(out.find("               Z      -0.875000     0.000250     0.002500    -0.872500\n"
                     "\n"
                     "                      Lagrange Multipliers for Constraints\n"
                     "       Constraint  Current Value    Gradient  Displacement   New Value\n"
                     "            1          0.500000     0.000100     0.010000     0.510000\n"
                     "            2         -0.250000    -0.000020     0.002000    -0.248000\n"
                     "\n"
                     "                             Maximum     Tolerance    Cnvgd?\n"
                     "         Gradient           0.001250"),
            std::string::npos)
      << out;
  // The multipliers enter the maxima.
  EXPECT_NE(out.find("         Displacement       0.010000"), std::string::npos);
}

TEST_F(Converge, InternalTables) {
  // Two coordinates and three constraints of which the first and third are
  // active; values: coordinates, constraint values, multipliers.
  const int icon[] = {1, 0, 1};
  // x holds an entry for every constraint, active or not, while g and d hold only the active ones.
  // The third constraint therefore pairs x[4] = 3.0 with d[3] = 0.00025 and prints as row 4 with
  // the new value 3.000250; the inactive 2.5 is skipped. Multiplier rows keep the constraint's own
  // number, 1 and 3.
  const double x[] = {1.25, -0.5, 2.0, 2.5, 3.0, 0.1, 0.2, 0.3};
  const double g[] = {0.0001, -0.0002, 0.00005, -0.00004, 0.001, -0.003};
  const double d[] = {0.002, 0.0001, -0.0005, 0.00025, 0.01, 0.02};
  bool cnvgd = true;
  // The energy change is zero and the negative counts agree, so only the gradient can refuse
  // convergence. The largest coordinate or constraint gradient is 0.0002, below the tolerance; the
  // multiplier's 0.003 is what fails.
  xal::CnvINT(2, 3, 2, icon, x, d, g, -1.0, -1.0, 3, 3e-4, 3e-4, 1e-6, 2, 2, cnvgd);
  EXPECT_FALSE(cnvgd) << "the multipliers' gradient enters the maximum";
  EXPECT_EQ(output(),
            "\n"
            "\n"
            "     Parameter Values and Displacements in Internal Coordinates\n"
            "  Coordinate  Current Value    Gradient  Displacement   New Value\n"
            "       1           1.250000     0.000100     0.002000     1.252000\n"
            "       2          -0.500000    -0.000200     0.000100    -0.499900\n"
            "       3           2.000000     0.000050    -0.000500     1.999500\n"
            "       4           3.000000    -0.000040     0.000250     3.000250\n"
            "\n"
            "                Lagrange Multipliers for Constraints\n"
            "  Constraint  Current Value    Gradient  Displacement   New Value\n"
            "       1           0.100000     0.001000     0.010000     0.110000\n"
            "       3           0.300000    -0.003000     0.020000     0.320000\n"
            "\n"
            "                             Maximum     Tolerance    Cnvgd?\n"
            "         Gradient           0.003000      0.000300      NO\n"
            "         Displacement       0.020000      0.000300      NO\n"
            "         Energy change      0.000000      0.000001     YES\n"
            "\n");

  // No active constraint: only the coordinates count, the multiplier
  // heading stands without rows. CnvPARM has its own heading.
  xaltest::FreshJob::TearDown();
  xaltest::FreshJob::SetUp();
  const int none[] = {0, 0, 0};
  // With no active constraint only the first two entries of g and d count. The step of 0.002 is
  // still too long, but the gradient maximum of 0.0002 and the zero energy change are enough. The
  // flag is false from the call above, so true must have been written by this one.
  xal::CnvINT(2, 3, 0, none, x, d, g, -1.0, -1.0, 3, 3e-4, 3e-4, 1e-6, 0, 0, cnvgd);
  EXPECT_TRUE(cnvgd);
  EXPECT_NE(output().find("       2          -0.500000    -0.000200     0.000100    -0.499900\n"
                          "\n"
                          "                Lagrange Multipliers for Constraints\n"
                          "  Constraint  Current Value    Gradient  Displacement   New Value\n"
                          "\n"
                          "                             Maximum"),
            std::string::npos)
      << output();
  xaltest::FreshJob::TearDown();
  xaltest::FreshJob::SetUp();
  xal::CnvPARM(2, x, d, g, -1.0, -1.0, 3, 3e-4, 3e-4, 1e-6, 0, 0, cnvgd);
  // This heading has three spaces before "Current Value" where the CnvINT heading has two, so the
  // two texts cannot be shared.
  EXPECT_NE(output().find("\n\n     Parameter Values and Displacements in Internal Coordinates\n"
                          "  Coordinate   Current Value    Gradient  Displacement   New Value\n"
                          "       1           1.250000"),
            std::string::npos);
}

TEST_F(Converge, QuietBelowLevelTwo) {
  const double x[] = {1.0}, g[] = {1e-5}, d[] = {1e-5};
  bool cnvgd = false;
  // Print level 1 silences the report, yet the decision must still be made: the flag starts false
  // and has to come back true.
  xal::CnvPARM(1, x, d, g, -1.0, -1.0, 1, 3e-4, 3e-4, 1e-6, 0, 0, cnvgd);
  EXPECT_TRUE(cnvgd);
  EXPECT_EQ(output(), "");
}

}  // namespace
