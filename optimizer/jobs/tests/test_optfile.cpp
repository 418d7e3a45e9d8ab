// The optimizer's options file.
//   OptKeys      defaults; the golden file with every keyword as the card
//                reader writes it; values scaled, rounded and range-checked
//                (one table of lines and their errors); cutoff defaults; the
//                first pass's counts and its missing markers
//   Sections     extra bonds (fixed columns and free format), fixed atoms,
//                surface atoms, dummy atoms, with their errors
//   Constraints  word counts, units, present values, composites, the
//                constraint-handling rule, the errors
//   Check        every problem listed before the one stop, the GDIIS
//                switch-offs, refused dummy definitions
//   Small        close pairs and the expansion of active-constraint blocks
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/refgeom.h"
#include "tests/support/xaltest.h"

namespace {

using std::numbers::pi;
// The module name that expect_fatal must find beside the code and the message. RdOPTFIX is the
// exception: its numbered errors carry "OPTIMIZATION module" instead.
const std::string kOpt = "OPTIMIZE module";

// Fixture for tests that go through a real options file. Each test writes job.opt in its job
// directory and then calls a reader, so the file on disk is the input.
class OptFile : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    // The readers build the file name from the job name, so this must match the "job.opt" that
    // write() creates and that the expected messages quote.
    xal::setchval("jobname", "job");
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // reader opens the file. An earlier file is replaced. Writing an empty string leaves an empty
  // file, not a missing one, which is why the tables below remove the file for that case.
  void write(const std::string& text) { std::ofstream("job.opt") << text; }
  void golden(const std::string& name) { write(xaltest::source_text("optimizer/jobs/tests/data/" + name)); }
  // Runs the keyword pass on a fresh record, so no value can carry over from an earlier call in
  // the same test.
  static xal::optrec keys() {
    xal::optrec r;
    xal::RdOPTKEY(r);
    return r;
  }
};

// The results of the first pass, ScanOPT, under names. The start value 99 appears in none of the
// expected lists, so a count that ScanOPT failed to set would show up as a mismatch.
struct Scan {
  int optcoord = 99, iregen = 99, icoord = 99, nfix = 99, ndum = 99, ncon = 99, ncomp = 99,
      ncprim = 99, nconn = 99, ndiis = 99;
  // The order is that of the ScanOPT arguments; the expected lists in the tests are read in this
  // order.
  std::vector<int> all() const {
    return {optcoord, iregen, icoord, nfix, ndum, ncon, ncomp, ncprim, nconn, ndiis};
  }
};
Scan scan() {
  Scan s;
  xal::ScanOPT(s.optcoord, s.iregen, s.icoord, s.nfix, s.ndum, s.ncon, s.ncomp, s.ncprim, s.nconn,
               s.ndiis);
  return s;
}

// The thirty option values expected when no keyword is given. The vector counts from 0 and the
// option elements from 1, so d[19] = 165 is element 20. Scaled options are held as integers: 300
// for a criterion of 0.0003, for example.
std::vector<int> defaults() {
  std::vector<int> d(30, 0);
  d[0] = -1, d[3] = 1, d[7] = 300, d[8] = 300, d[9] = 100, d[10] = 300, d[11] = 300;
  d[13] = -1, d[14] = -1, d[15] = 2, d[17] = 50, d[18] = 1, d[19] = 165, d[20] = 1000;
  d[24] = 1, d[28] = 2;
  return d;
}
// Copies the values into a plain vector so that one EXPECT_EQ compares the length and the contents
// together and prints both sides on failure.
std::vector<int> vec(const xal::optrec& r) { return std::vector<int>(r.v.begin(), r.v.end()); }

// The two passes differ when $optimize is missing. With no file at all both return defaults; with
// a file that lacks the section, the keyword pass still returns defaults but the first pass stops
// with error 4.
TEST_F(OptFile, DefaultsWithoutAFile) {
  EXPECT_EQ(vec(keys()), defaults());
  EXPECT_EQ(scan().all(), (std::vector<int>{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // No "$opt" line: the defaults, no cutoff; the first pass stops.
  write("$coordtype  2\n$end\n");
  // $coordtype 2 stands outside an $optimize section, so it must not be taken up. If it were, its
  // element and the cutoff default of 5000000 would both differ here.
  EXPECT_EQ(vec(keys()), defaults());
  intctest::expect_fatal([] { scan(); }, 4, kOpt, "No $optimize keyword found on <opt> file!");
}

TEST_F(OptFile, GoldenFileOfEveryKeyword) {
  golden("keywords.opt");
  std::vector<int> want(30, 0);
  // Pairs of element number, counted from 1, and expected value. Elements 3, 13, 24 and 30 are not
  // listed and must stay 0. Element 25 is listed with 0 because its default is 1, so the file has
  // to override it.
  const int values[][2] = {{1, 1},   {2, 2},    {4, 1},   {5, 1},    {6, 3},       {7, -1},
                           {8, 100}, {9, 200},  {10, 50}, {11, 200}, {12, 250},    {14, -3},
                           {15, 4},  {16, 1},   {17, 1},  {18, 80},  {19, 2},      {20, 170},
                           {21, 1500}, {22, 1}, {23, 1},  {25, 0},   {26, 4000000}, {27, 1},
                           {28, 1},  {29, 3}};
  for (const auto& v : values) want[std::size_t(v[0] - 1)] = v[1];
  EXPECT_EQ(vec(keys()), want);
  EXPECT_EQ(scan().all(), (std::vector<int>{1, 2, 1, 3, 1, 3, 1, 2, 1, -1}));
  golden("sections.opt");
  // These counts are the sizes the section readers are given further down: 2 dummy atoms, 14
  // constraints of which 2 are composites with 5 primitives together, and 3 connectivity lines.
  // The 7 is made of 5 $fix lines and 2 surface lines.
  EXPECT_EQ(scan().all(), (std::vector<int>{-1, 0, 0, 7, 2, 14, 2, 5, 3, 0}));
  // The keyword pass has to step over the data lines of the sections without taking them for
  // keywords, so a file with sections and no options still gives the defaults.
  EXPECT_EQ(vec(keys()), defaults());
}

// Reals are multiplied by a fixed factor and rounded to an integer: $gtol 0.0003 by 10**6 gives
// 300, $etol 1.5e-6 by 10**8 gives 150, $bskal 1.5 by 1000 gives 1500. The range is tested on the
// value as typed: $linear 149.6 would round to the allowed 150 and $gtol 9e-7 to 1, yet both are
// refused.
TEST_F(OptFile, ValuesScaledRoundedAndChecked) {
  // One line after "$optimize": the element it sets, or the error it stops with.
  const struct {
    const char* line;
    int elem, value;  // elem 0: an error
    // Code 0 goes with lines that cannot be read as the number wanted: text, a fraction for an
    // integer, no value, or 1e30, which is far too large for an integer once scaled. Code 24 is an
    // unknown keyword, quoted by its first eight characters.
    int err;
    const char* msg;
  } cases[] = {
      {"$gtol  0.0003", xal::opt::gtol, 300, 0, ""},
      {"$etol  1.5e-6", xal::opt::etol, 150, 0, ""},
      {"$gtol  1e-6", xal::opt::gtol, 1, 0, ""},
      {"$linear  179.6", xal::opt::linear, 180, 0, ""},
      {"$linear  165.5", xal::opt::linear, 166, 0, ""},
      {"$linear  150.000", xal::opt::linear, 150, 0, ""},
      {"$bskal 1.5", xal::opt::bskal, 1500, 0, ""},
      {"$bskal  1.5", xal::opt::bskal, 1500, 0, ""},
      {"$gdiis  -1", xal::opt::gdiis, -1, 0, ""},
      {"$contype  -2", xal::opt::contype, -2, 0, ""},
      {"$backtrans  7", xal::opt::backtrans, 7, 0, ""},
      {"$print  -4", xal::opt::print, -4, 0, ""},
      {"$coordtype  2", xal::opt::coordtype, 2, 0, ""},
      {"$optcoord  3", 0, 0, 1, "Unallowed Coordinate Type for Optimization"},
      {"$regenerate  3", 0, 0, 2, "Unallowed $regenerate option.  Allowed Values: 0, 1 or 2"},
      {"$gdiis  -2", 0, 0, 3, "Subspace Size for $gdiis Must be a Positive Integer"},
      {"$contype  3", 0, 0, 10, "Unallowed $contype option.  Allowed Values: -2 to 2"},
      {"$project  -1", 0, 0, 11, "Unallowed $project option.  Allowed Values: 0, 1 or 2"},
      {"$gtol  9e-7", 0, 0, 12, "Gradient Convergence $gtol must not be less than 10**-6"},
      {"$dtol  0", 0, 0, 13, "Maximum Stepsize $dtol must not be less than 10**-6"},
      {"$etol  1e-9", 0, 0, 14, "Energy Convergence $etol must not be less than 10**-8"},
      {"$stol  0.0009", 0, 0, 15, "RMS Gradient for Steepest Descent ($stol) must be > 10**-3"},
      {"$stepsize  0.0004", 0, 0, 16, "Maximum Allowed Stepsize must not be less than 10**-3"},
      {"$mode  -1", 0, 0, 17, "Mode Following $mode must be a Positive Integer"},
      {"$hessian  1", 0, 0, 18, "Unallowed $hessian option.  Allowed Values: -3 to 0"},
      {"$update  6", 0, 0, 18, "Unallowed $update option.  Allowed Values: -1 to 5"},
      {"$optcycle  0", 0, 0, 18, "Maximum Optimization Cycles must be a Positive Integer"},
      {"$ctol  1e-7", 0, 0, 19, "Constraint Criterion $ctol must not be less than 10**-6"},
      {"$linear  149.6", 0, 0, 20, "Near-Linear Bend $linear must be between 150 and 180 degrees"},
      {"$linear  180.1", 0, 0, 20, "Near-Linear Bend $linear must be between 150 and 180 degrees"},
      {"$bskal  0", 0, 0, 21, "Scaling Factor for Inverse-Distances must be positive"},
      {"$cutoff  -1", 0, 0, 22, "Bonding Distance Cutoff must be positive"},
      {"$coordtype  3", 0, 0, 23, "Unallowed $coordtype option.  Allowed Values: 0, 1 or 2"},
      {"$coordtype  -1", 0, 0, 23, "Unallowed $coordtype option.  Allowed Values: 0, 1 or 2"},
      {"$gtol  bad", 0, 0, 0, "Unreadable line 2 of job.opt in <RdOPTKEY>"},
      {"$mode  2.5", 0, 0, 0, "Unreadable line 2 of job.opt in <RdOPTKEY>"},
      {"$mode", 0, 0, 0, "Unreadable line 2 of job.opt in <RdOPTKEY>"},
      {"$gtol  1e30", 0, 0, 0, "Unreadable line 2 of job.opt in <RdOPTKEY>"},
      {"$nonsense  1", 0, 0, 24, "Unknown keyword in <opt> file: $nonsens"},
      {"$endfix", 0, 0, 24, "Unknown keyword in <opt> file: $endfix"},
  };
  for (const auto& c : cases) {
    write(std::string("$optimize\n") + c.line + "\n$end\n");
    if (c.elem) {
      EXPECT_EQ(keys()[c.elem], c.value) << c.line;
    } else {
      intctest::expect_fatal([] { keys(); }, c.err, kOpt, c.msg);
    }
  }
  // The first pass takes $optcoord up to 4 and $gdiis down to -1 only.
  write("$optimize\n$optcoord  3\n$end\n");
  // The same line stops the keyword pass with error 1 in the table above, so the two passes do not
  // share one range for $optcoord.
  EXPECT_EQ(scan().optcoord, 3);
  write("$optimize\n$optcoord  -5\n$end\n");
  intctest::expect_fatal([] { scan(); }, 1, kOpt, "Unallowed Coordinate Type for Optimization");
  write("$optimize\n$gdiis  -2\n$end\n");
  intctest::expect_fatal([] { scan(); }, 3, kOpt, "Subspace Size for $gdiis Must be a Positive Integer");
}

// The default cutoff follows $coordtype: 3.0 for type 1, 5.0 for type 2 and 0 for type 0, stored
// times 10**6. A $cutoff line wins whether it comes before or after $coordtype, so the default may
// be filled in only when no cutoff was read.
TEST_F(OptFile, CutoffDefaultsLaterLinesAndBlankLines) {
  const struct {
    const char* lines;
    int cutoff;
  } cases[] = {{"$coordtype  1\n", 3000000},
               {"$coordtype  1\n$cutoff  4.0\n", 4000000},
               {"$cutoff  4.0\n$coordtype  2\n", 4000000},
               {"$coordtype  2\n", 5000000},
               {"$coordtype  0\n", 0}};
  for (const auto& c : cases) {
    write(std::string("$optimize\n") + c.lines + "$end\n");
    EXPECT_EQ(keys()[xal::opt::cutoff], c.cutoff) << c.lines;
  }
  // Three rules in one file: blank lines do not end the section, a repeated keyword takes its last
  // value (5 over 2), and a line after $end is not read, or the result would be 7.
  write("$optimize\n$mode  2\n\n   \n$mode  5\n$end\n$mode  7\n");
  EXPECT_EQ(keys()[xal::opt::mode], 5);
  EXPECT_EQ(scan().all(), (std::vector<int>{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The first pass looks for the end marker of each section it enters and reports the innermost one
// that is missing: with #composite open inside $constraint, the message names $endcomposite, not
// $endconstraint. Connectivity and surface data share code 9, so the message is what tells them
// apart.
TEST_F(OptFile, FirstPassMissingMarkers) {
  const struct {
    const char* text;
    int err;
    const char* msg;
  } cases[] = {
      {"$optimize\n$gtol 1e-3\n", 5, "No $end section marker found in <opt> file!"},
      {"$optimize\n$fix\n   1  X\n", 6, "No $endfix marker found for Fixed Atoms"},
      {"$optimize\n$dummy\n", 7, "No $enddummy marker found for Dummy Atoms"},
      {"$optimize\n$constraint\nstre 1 2\n", 8, "No $endconstraint marker found for Constraints"},
      {"$optimize\n$constraint\n#composite\nstre 1 2\n", 8,
       "No $endcomposite marker found for Composite Constraint"},
      {"$optimize\n$constraint\n#composite\n#endcomposite\n$endconstraint\n$end\n", 8,
       "There is a Composite Constraint with NO primitives"},
      {"$optimize\n$connect\n", 9, "No $endconnect marker found for Atom Connectivity Data"},
      {"$optimize\n$surface\n", 9, "No $endsurface marker found for Surface Constraint Data"},
  };
  for (const auto& c : cases) {
    write(c.text);
    intctest::expect_fatal([] { scan(); }, c.err, kOpt, c.msg);
  }
  // A section without its end marker also stops the keyword pass.
  write("$optimize\n$fix\n   1  X\n");
  intctest::expect_fatal([] { keys(); }, 0, kOpt, "End of file after line 3 of job.opt in <RdOPTKEY>");
}

// ---------------------------------------------------------------------------

class Sections : public OptFile {};

// Two readers fill the same connectivity matrix: RdOPTCONN from fixed columns with a known number
// of lines, RdCONNECT in free format up to $endconnect. Both must arrive at the same matrix for
// the same bonds.
TEST_F(Sections, Connectivity) {
  golden("sections.opt");
  const int n = 6;
  // The matrix is n by n and must start at zero, since the readers mark bonds in it. iw is a work
  // row for the eight neighbours a line can hold.
  std::vector<int> ic(std::size_t(n * n), 0), iw(8);
  xal::RdOPTCONN(n, 3, 8, 2, iw, ic);
  EXPECT_EQ(ic, intctest::bonds(6, {{1, 3}, {1, 4}, {2, 5}, {3, 4}}));
  EXPECT_EQ(output(), " Additional Atomic Connectivity Read from <opt> file\n");
  // The same bonds in free format, single blanks, a missing number as 0.
  write("$connect\n1 3 4\n2 5 0 6\n3 4\nnot a number\n$endconnect\n");
  std::vector<int> ic2(ic.size(), 0);
  // The trailing blanks of the file name must not matter, and no $optimize line is needed. The 0
  // in "2 5 0 6" ends the list, so atom 6 is not bonded to 2, and the line of words adds no bond.
  xal::RdCONNECT("job.opt   ", n, 8, ic2);
  EXPECT_EQ(ic2, ic);
  // Numbers sharing a four-column field run together: "2 3" reads 23.
  write("$optimize\n$connect\n   1  2 3\n$endconnect\n$end\n");
  std::fill(ic2.begin(), ic2.end(), 0);
  intctest::expect_fatal([&] { xal::RdOPTCONN(n, 1, 8, 0, iw, ic2); }, 37, kOpt,
                         "Connectivity Data (Line # given) Contains too Large Entry parameters:1 6");
  // No section: nothing changes.
  write("$optimize\n$end\n");
  // A file without $connect is accepted by RdCONNECT and leaves the matrix as it was. RdOPTCONN
  // stops with error 40 in the same situation, because its caller has promised nline lines.
  xal::RdCONNECT("job.opt", n, 8, ic2);
  EXPECT_EQ(std::count(ic2.begin(), ic2.end(), 1), 0);
  const struct {
    const char* text;
    int nline, err;
    // The first number after "parameters:" changes meaning with the code: for 37 it is the line
    // within the section, so 2 for a bad second line, and for 38 it is the atom.
    std::string msg;
  } cases[] = {
      {"", 1, 39, "There Should be Connectivity Data but no <opt> file found!"},
      {"$optimize\n$end\n", 1, 40, "There Should be Connectivity Data but none found in <opt> file!"},
      {"$optimize\n$connect\n   1     a\n$endconnect\n", 1, 41, "Problem Reading Atomic Connectivity"},
      {"$optimize\n$connect\n   2     3\n   1     9\n$endconnect\n", 2, 37,
       "Connectivity Data (Line # given) Contains too Large Entry parameters:2 6"},
      {"$optimize\n$connect\n   2     2\n$endconnect\n", 1, 38,
       "Atom (# given) is Connected to itself!  Check input data parameters:2 0"},
  };
  for (const auto& c : cases) {
    // An empty text in the table stands for no file at all, so the file of the row before has to
    // go first and nothing is written in its place.
    std::remove("job.opt");
    if (*c.text) write(c.text);
    std::fill(ic2.begin(), ic2.end(), 0);
    intctest::expect_fatal([&] { xal::RdOPTCONN(n, c.nline, 8, 0, iw, ic2); }, c.err, kOpt, c.msg);
  }
  std::remove("job.opt");
  // RdCONNECT shares code 39 with RdOPTCONN for a missing file but has its own wording, so the
  // message matters here as well as the code.
  intctest::expect_fatal([&] { xal::RdCONNECT("job.opt", n, 8, ic2); }, 39, kOpt,
                         "There Should be an options file but none found!");
  write("$connect\n3 3\n$endconnect\n");
  std::fill(ic2.begin(), ic2.end(), 0);
  intctest::expect_fatal([&] { xal::RdCONNECT("job.opt", n, 8, ic2); }, 38, kOpt,
                         "Atom (# given) is Connected to itself!  Check input data parameters:3 0");
}

// Both readers mark fixed coordinates with 1 in an array of three entries per atom, and both use
// nfix in two senses: lines to read on entry, fixed coordinates on return.
TEST_F(Sections, FixedAndSurfaceAtoms) {
  golden("sections.opt");
  std::vector<int> ifix(12, 0);
  // Five $fix lines go in and six coordinates come out: three for atom 1, two for atom 2 and one
  // for atom 4. The second X of atom 2 must not raise the count to seven.
  int nfix = 5;
  xal::RdOPTFIX(4, nfix, ifix);
  // XYZ fixes all three, ZX fixes z and x, lower case nothing; the second
  // X of atom 2 counts once.
  EXPECT_EQ(ifix, (std::vector<int>{1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(nfix, 6);
  const struct {
    const char* text;
    int nfix, err;
    std::string msg;
  } cases[] = {
      {"", 1, 23, "There Should be Fixed Atoms but no <opt> file found! parameters:1 0"},
      {"$optimize\n$end\n", 2, 24, "There Should be Fixed Atoms but none found in <opt> file! parameters:2 0"},
      {"$optimize\n$fix\n   5  X\n$endfix\n", 1, 22,
       "Trying to Fix Coordinates of Non-Existent Atom! parameters:5 4"},
      {"$optimize\n$fix\n  a   X\n$endfix\n", 1, 0, "Unreadable line 3 of job.opt in <RdOPTFIX>"},
      {"$optimize\n$fix\n   1  X\n", 2, 0, "End of file after line 3 of job.opt in <RdOPTFIX>"},
  };
  for (const auto& c : cases) {
    std::remove("job.opt");
    if (*c.text) write(c.text);
    nfix = c.nfix;
    // The module name depends on who reports: the numbered errors of RdOPTFIX say "OPTIMIZATION
    // module", while unreadable lines and an early end of file, code 0, say "OPTIMIZE module".
    intctest::expect_fatal([&] { xal::RdOPTFIX(4, nfix, ifix); }, c.err,
                           c.err ? "OPTIMIZATION module" : kOpt, c.msg);
  }

  // Surface: the atoms of the first molecule listed (up to a 0), three
  // coordinates each; the end marker ends the data.
  golden("sections.opt");
  // Ends of the molecules, starting from 0: atoms 1 to 4 are the first molecule and 5 to 6 the
  // second. The first is the surface, hence the limit of 4 in the error message below.
  const std::vector<int> imol = {0, 4, 6};
  // Filled with 7 so that the zeros expected afterwards prove that the reader clears the whole
  // array, including the atoms outside the surface.
  std::vector<int> sf(18, 7);
  nfix = 7;  // the first pass counts the $fix lines too
  intctest::fresh_output();
  xal::RdOPTSURF(6, 2, imol, 2, nfix, sf);
  EXPECT_EQ(sf, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Three atoms times three coordinates. The 7 passed in is replaced, not added to.
  EXPECT_EQ(nfix, 9);
  EXPECT_EQ(output(), " Surface Constraint Data Read from OPT file\n");
  // "fixed all" fixes the four surface atoms, 12 coordinates. The 6 on the next line would be
  // refused as an atom beyond the surface, so the test also shows that it is not taken as one
  // here.
  write("$optimize\n$surface\nfixed all\n          6\n$endsurface\n$end\n");
  xal::RdOPTSURF(6, 2, imol, 0, nfix, sf);
  EXPECT_EQ(nfix, 12);
  EXPECT_EQ(std::count(sf.begin(), sf.begin() + 12, 1), 12);
  EXPECT_EQ(std::count(sf.begin() + 12, sf.end(), 1), 0);
  write("$optimize\n$surface\n   5      \n$endsurface\n$end\n");  // columns 11-14 blank
  nfix = 1;
  // The 5 stands in the first ten columns, which are not read as atoms. The first atom field is
  // blank and counts as 0, which ends the list at once, so nfix drops from 1 to 0.
  xal::RdOPTSURF(6, 2, imol, 0, nfix, sf);
  EXPECT_EQ(nfix, 0);
  const struct {
    const char* text;
    const char* msg;
  } stops[] = {
      {"", "\n  ***ERROR*** There should be surface data but no OPT file found!\n"},
      {"$optimize\n$end\n", "\n  ***ERROR*** There should be surface data but none found in OPT file!\n"},
      {"$optimize\n$surface\n          x\n$endsurface\n",
       "\n  ***ERROR*** Problem Reading Surface Data\n     Check your OPT file\n"},
      {"$optimize\n$surface\n          5\n$endsurface\n",
       "\n  ***ERROR*** Fixed Atom    5 of surface data is greater than   4\n"
       "   the total number of surface atoms. Check your input data\n"},
  };
  for (const auto& s : stops) {
    std::remove("job.opt");
    if (*s.text) write(s.text);
    // The surface errors are printed and followed by stop 9 instead of going through the
    // fatal-error path, so the text is checked in the output, which must hold nothing from the row
    // before.
    intctest::fresh_output();
    nfix = 1;
    intctest::expect_stop9([&] { xal::RdOPTSURF(6, 2, imol, 0, nfix, sf); });
    EXPECT_EQ(output(), s.msg);
  }
}

TEST_F(Sections, DummyAtoms) {
  golden("sections.opt");
  // Filled with 9 to prove that unused places are set to 0. Read by rows, the expected result is 1
  // 1 2 3 4 5 for the first dummy atom (type 1 of atoms 1 to 5) and 2 3 1 2 for the second (type 2
  // of atoms 3, 1 and 2).
  std::vector<int> idum(16, 9);
  xal::RdOPTDUM(2, 8, idum);
  // idum(2, 8) by columns: type, then atoms; empty places 0.
  EXPECT_EQ(idum, (std::vector<int>{1, 2, 1, 3, 2, 1, 3, 2, 4, 0, 5, 0, 0, 0, 0, 0}));
  const struct {
    const char* text;
    int err;
    std::string msg;
  } cases[] = {
      {"", 25, "There Should be Dummy Atoms but no <opt> file found! parameters:2 0"},
      {"$dummy\n", 26, "No $optimize section found on <opt> file!"},
      {"$optimize\n$end\n", 27, "There Should be Dummy Atoms but none found in <opt> file! parameters:2 0"},
      {"$optimize\n$dummy\n   1     z\n", 0, "Unreadable line 3 of job.opt in <RdOPTDUM>"},
  };
  for (const auto& c : cases) {
    std::remove("job.opt");
    if (*c.text) write(c.text);
    intctest::expect_fatal([&] { xal::RdOPTDUM(2, 8, idum); }, c.err, kOpt, c.msg);
  }
}

// ---------------------------------------------------------------------------

const std::vector<double> kX = {0, 0, 0, 1.5, 0.2, 0.1, 2.2, 1.4, 0.3, 3.4, 1.6, 1.5};

// An independent reference for the out-of-plane constraint. u, v and w run from atom 4 to atoms 1,
// 2 and 3, and n = v x w is the plane's normal. The arcsine of the normalised u.n is the angle
// between the bond and the plane, in radians from -pi/2 to pi/2; exchanging atoms 2 and 3 changes
// its sign. Atoms 4, 2 and 3 must not lie on one line, or n is zero.
double oop(const double* x) {  // the bond 4->1 against the plane 4, 2, 3
  double u[3], v[3], w[3];
  for (int k = 0; k < 3; ++k) u[k] = x[k] - x[9 + k], v[k] = x[3 + k] - x[9 + k], w[k] = x[6 + k] - x[9 + k];
  const double n[3] = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2], v[0] * w[1] - v[1] * w[0]};
  const double nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  return std::asin((u[0] * n[0] + u[1] * n[1] + u[2] * n[2]) / (nu * nn));
}

// Reads the constraint section for the four atoms of kX. The limit of 9999999 keeps the maximum
// out of the way; the one test of that limit calls RdOPTCONS directly. ioptc is 1 for internal and
// 0 for Cartesian coordinates.
class Constraints : public OptFile {
 protected:
  xal::conrec read(int ncon, int ncmp, int ncprim, int ioptc = 1, int ictype = 0) {
    xal::conrec c;
    // RdOPTCONS may change the handling type, so it goes through the member, where a test can look
    // at it after the call.
    ctype = ictype;
    xal::RdOPTCONS(9999999, ctype, ncon, ncmp, ncprim, ioptc, 4, kX, c);
    return c;
  }
  int ctype = 0;
};

// The targets come in pairs: for each of the six simple types, one constraint with a value in the
// file and one without, which must take the value measured on kX. The last two are composites,
// type 9.
TEST_F(Constraints, TargetsAndComposites) {
  golden("sections.opt");
  const xal::conrec c = read(14, 2, 5);
  // An assertion that ends the test, because the loop and the iterator ranges below index into the
  // record and rely on this size.
  ASSERT_EQ(c.ncon(), 14);
  const double* x = kX.data();
  const double d = pi / 180;
  // Distances are given in angstroms and stored in bohr, so 1.0 becomes 1.88972599; angles are
  // given in degrees and stored in radians. The measured values are computed here by separate
  // helpers where there are any, and by LinCVAL and LinPVAL for the two linear bends.
  const double want[] = {1.8897259912491984,
                         intctest::dist(x, 1, 2),
                         pi,
                         intctest::angle(x, 1, 2, 3),
                         -30 * d,
                         oop(x),
                         90 * d,
                         xaltest::torsion(x, x + 3, x + 6, x + 9),
                         10 * d,
                         xal::LinCVAL(1, 2, 3, 4, x),
                         -10 * d,
                         xal::LinPVAL(1, 2, 3, 4, x),
                         0.0,
                         0.0};
  const int types[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 9, 9};
  for (int t = 1; t <= 14; ++t) {
    EXPECT_EQ(c.type(t), types[t - 1]) << t;
    EXPECT_NEAR(c.rcon[std::size_t(t - 1)], want[t - 1], 1e-14) << t;
  }
  // The loop allows a tolerance of 1e-14; 1 angstrom and 180 degrees must also convert exactly, to
  // the last bit.
  EXPECT_EQ(c.rcon[0], 1.8897259912491984);
  EXPECT_EQ(c.rcon[2], pi);
  EXPECT_EQ(std::vector<int>(c.ic.begin(), c.ic.begin() + 12),
            (std::vector<int>{1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 3, 0}));
  // The two composites come last and have no atoms of their own, so their four places each are 0.
  // Their atoms are in the primitive list checked below.
  EXPECT_EQ(std::vector<int>(c.ic.end() - 8, c.ic.end()), std::vector<int>(8, 0));
  EXPECT_EQ(c.ncomp, (std::vector<int>{2, 3}));
  // Five numbers for each primitive, the type and four atoms padded with 0, in file order. ncomp
  // splits them: the first two, stretches 1-2 and 3-4 with weights 1 and -1, make a distance
  // difference; the other three are a bend, a torsion with weight 0.5 and an out-of-plane bend.
  EXPECT_EQ(c.icomp, (std::vector<int>{1, 1, 2, 0, 0, 1, 3, 4, 0, 0, 2, 1, 2, 3, 0, 4, 1, 2, 3, 4,
                                       3, 1, 2, 3, 4}));
  EXPECT_EQ(c.wcomp, (std::vector<double>{1.0, -1.0, 1.0, 0.5, 1.0}));
  EXPECT_EQ(ctype, -1);  // internal coordinates: set but never penalty functions
  // An atom beyond the coordinates given (a dummy atom not placed yet) is
  // not measured.
  write("$optimize\n$constraint\nstre   1   5\n$endconstraint\n$end\n");
  EXPECT_EQ(read(1, 0, 0).rcon, (std::vector<double>{0.0}));
}

// When the type is 0 on entry, the torsions choose it: 5 and 175 degrees, close to planar, give 2;
// 15 and -165 give -2; 90 gives -1. With several torsions the last near-planar one decides: 5, 15,
// 90 ends at -2 and 15, 5 at 2. A type already set, as in the last row, is kept.
TEST_F(Constraints, HandlingTypeForCartesianTorsions) {
  const struct {
    std::vector<double> tors;
    int ictype, want;
  } cases[] = {{{5, 15, 90}, 0, -2}, {{15, 5}, 0, 2}, {{90}, 0, -1}, {{175}, 0, 2},
               {{-165}, 0, -2}, {{5}, 1, 1}};
  for (const auto& c : cases) {
    std::string text = "$optimize\n$constraint\n";
    // Here std::to_string writes plain decimals such as 5.000000, which makes the angle the sixth
    // word of the line, after the type and the four atoms.
    for (double t : c.tors) text += "tors   1   2   3   4 " + std::to_string(t) + "\n";
    write(text + "$endconstraint\n$end\n");
    read(int(c.tors.size()), 0, 0, 0, c.ictype);
    EXPECT_EQ(ctype, c.want) << c.tors[0];
  }
}

// A simple constraint has its type, its atoms and at most one value; a primitive has a weight in
// place of the value. A stretch thus takes three or four words, and a fifth, even a comment, is
// error 50. Leaving the value out asks for the present one, but a distance written as 0 is
// refused.
TEST_F(Constraints, Errors) {
  const struct {
    const char* lines;
    // The counts the first pass would have delivered. One row passes two primitives for a
    // composite that has one, to make the reader find the disagreement and stop with error 38.
    int ncon, ncmp, ncprim, err;
    std::string msg;
  } cases[] = {
      {"stre 1 2 0", 1, 0, 0, 31, "Trying to Impose Zero or Negative Distance Constraint"},
      {"bend 1 2 3 180.1", 1, 0, 0, 32, "Bond Angle Constraint must lie between 0 and 180 degrees"},
      {"bend 1 2 3 -5", 1, 0, 0, 32, "Bond Angle Constraint must lie between 0 and 180 degrees"},
      {"outp 1 2 3 4 -181", 1, 0, 0, 33, "Out-of-Plane Angle Constraint must lie between 0 and 180 degrees"},
      {"tors 1 2 3 4 185", 1, 0, 0, 34, "Dihedral Angle Constraint must lie between -180 and 180 degrees"},
      {"linc 1 2 3 4 190", 1, 0, 0, 35, "Colinear Bend Constraint must lie between -180 and 180 degrees"},
      {"linp 1 2 3 4 -190", 1, 0, 0, 35, "Colinear Bend Constraint must lie between -180 and 180 degrees"},
      {"", 1, 0, 0, 36, "Unknown Constraint Type:"},
      {"STRE 1 2", 1, 0, 0, 36, "Unknown Constraint Type: STRE"},
      {"#composite\nlinc 1 2 3 4\n#endcomposite", 1, 1, 1, 37, "Unknown Composite Constraint Type: linc"},
      {"#composite\nstre 1 2\n#endcomposite", 1, 1, 2, 38,
       "Error in number or composition of Composite Constraints"},
      {"stre 1 2 1.0 comment", 1, 0, 0, 50, "Problems with input for Distance Constraint"},
      {"stre 1", 1, 0, 0, 50, "Problems with input for Distance Constraint"},
      {"bend 1 2", 1, 0, 0, 51, "Problems with input for Angle Constraint"},
      {"outp 1 2 3", 1, 0, 0, 52, "Problems with input for Out-of-Plane Bend Constraint"},
      {"tors 1 2 3 4 5 6", 1, 0, 0, 53, "Problems with input for Dihedral Angle Constraint"},
      {"linc 1 2 3", 1, 0, 0, 54, "Problems with input for Colinear Bend Constraint"},
      {"linp 1 2 3", 1, 0, 0, 55, "Problems with input for Coplanar Bend Constraint"},
      {"#composite\nstre 1\n#endcomposite", 1, 1, 1, 50,
       "Problems with input for Distance Composite Constraint"},
      {"#composite\nbend 1 2 3 4 5\n#endcomposite", 1, 1, 1, 51,
       "Problems with input for Angle Composite Constraint"},
      {"#composite\noutp 1 2\n#endcomposite", 1, 1, 1, 52,
       "Problems with input for Out-of-Plane Bend Composite Constraint"},
      {"#composite\ntors 1 2\n#endcomposite", 1, 1, 1, 53,
       "Problems with input for Torsion Composite Constraint"},
      {"stre 1 x", 1, 0, 0, 0, "Unreadable line 3 of job.opt in <RdOPTCONS>"},
      // Atoms count from 1 (an atom 0 read the arrays before their start).
      {"stre 0 2 1.0", 1, 0, 0, 39,
       "Card opti, section $constraint: atom 0 of \"stre 0 2 1.0\" (line 3 of job.opt) is not an atom: atoms "
       "count from 1"},
      {"#composite\nbend 1 -2 3\n#endcomposite", 1, 1, 1, 39,
       "Card opti, section $constraint: atom -2 of \"bend 1 -2 3\" (line 4 of job.opt) is not an atom: atoms "
       "count from 1"},
      // One atom twice: no geometry meets it (a stretch of 0, a torsion
      // through a repeated atom), so it is refused where it is read.
      {"stre 1 1 1.0", 1, 0, 0, 40,
       "Card opti, section $constraint: atom 1 stands twice in \"stre 1 1 1.0\" (line 3 of job.opt): the atoms "
       "of a constraint are different atoms"},
      {"tors 1 2 3 1 0.0", 1, 0, 0, 40,
       "Card opti, section $constraint: atom 1 stands twice in \"tors 1 2 3 1 0.0\" (line 3 of job.opt): the "
       "atoms of a constraint are different atoms"},
      {"#composite\nbend 2 3 3\n#endcomposite", 1, 1, 1, 40,
       "Card opti, section $constraint: atom 3 stands twice in \"bend 2 3 3\" (line 4 of job.opt): the atoms "
       "of a constraint are different atoms"},
  };
  for (const auto& c : cases) {
    // The constraint starts on the third line of the file, and a primitive inside #composite on
    // the fourth; the messages that quote a line depend on this layout.
    write(std::string("$optimize\n$constraint\n") + c.lines + "\n$endconstraint\n$end\n");
    intctest::expect_fatal([&] { read(c.ncon, c.ncmp, c.ncprim); }, c.err, kOpt, c.msg);
  }
  xal::conrec con;
  int ict = 0;
  // A limit of 2 against 3 constraints. The number reported is the limit, not the count asked for.
  intctest::expect_fatal([&] { xal::RdOPTCONS(2, ict, 3, 0, 0, 1, 4, kX, con); }, 28, kOpt,
                         "Trying to Impose Too Many Constraints.  Maximum Allowed is parameters:2 0");
  std::remove("job.opt");
  intctest::expect_fatal([&] { read(1, 0, 0); }, 29, kOpt,
                         "There Should be Constraints but no <opt> file found! parameters:1 0");
  write("$optimize\n$end\n");
  intctest::expect_fatal([&] { read(2, 0, 0); }, 30, kOpt,
                         "There Should be Constraints but none found in <opt> file! parameters:2 0");
}

// ---------------------------------------------------------------------------

class Check : public xaltest::FreshJob {};

// ChkOPT prints its findings one after another and stops at the end, so a single run shows them
// all. The expected text therefore fixes their order too: global options, then dummy atom
// definitions, then the constraints by number.
TEST_F(Check, ListsEveryProblemThenStops) {
  // Dummy atoms 5 (type 2 of atoms 1, 2, 3), 6 (a centroid of 1, 2) and 7
  // (type 3 with atom 9, which does not exist); idum(3, 8) by columns.
  std::vector<int> idum(24, 0);
  // Three rows stored by columns: the first three numbers are the types 2, 1, 3, the next three
  // the first atoms 1, 1, 9. The assignment shrinks the vector to twelve entries, so the resize
  // has to bring back the zeros of the last four columns.
  idum = {2, 1, 3, 1, 1, 9, 2, 2, 1, 3, 0, 2};
  idum.resize(24, 0);
  xal::conrec con;
  con.add(3, 1, 2, 3, 4, 0.1);                  // out-of-plane in Cartesians
  con.add(2, 1, 2, 3, 0, 170 * pi / 180);       // bend beyond the threshold
  con.add(1, 1, 9, 0, 0, 1.0);                  // centre 9 does not exist
  con.add(4, 5, 2, 3, 6, 1.0);                  // two dummy atoms
  con.add(1, 4, 5, 0, 0, 1.0);                  // dummy 1 not defined by atom 4
  con.add(1, 1, 6, 0, 0, 1.0);                  // centroid: warned only while no error
  // Type 2 means penalty functions, which a transition-state search does not allow, and a subspace
  // of 4 gives the check something to switch off.
  int ictype = 2, ndiis = 4;
  intctest::expect_stop9([&] {
    xal::ChkOPT(7, 4, 3, 0, 0, ictype, con, 165, 9, 8, idum, ndiis, true, false);
  });
  // The switch-off reaches the caller's variable even though the run ends in a stop.
  EXPECT_EQ(ndiis, 0);
  EXPECT_EQ(output(),
            "**WARNING** DIIS not applicable for TS search\n  GDIIS Switched Off\n"
            "\n  ***ERROR*** Cannot Locate Constrained TS Using Penalty Functions\n"
            "\n  ***ERROR*** Dummy atom  3 is defined with respect to centre  9\n"
            "     This is not a Real Atom!\n"
            "\n  ***ERROR*** Constraint  1 CANNOT be handled in Cartesian Coordinates\n"
            "     (out-of-plane or colinear bend)\n"
            "\n  ***ERROR*** Constraint  3 Involves a Non-existent Centre!\n"
            "\n  ***ERROR*** Constraint  4 Involves more than One Dummy Atom\n"
            "     Such Constraints are NOT Supported\n"
            "\n  ***ERROR*** Constraint  5 Which Involves a Dummy Atom Must also\n"
            "     Involve at Least One of the Atoms in the Dummy Atom Definition\n");

  // Internal coordinates: the near-linear bend stops; symmetry may not go.
  intctest::fresh_output();
  // The first call has changed ndiis, and ictype still asks for penalty functions; both are set
  // again so that the output holds the findings of this case alone.
  ictype = 0;
  ndiis = 4;
  xal::conrec bend;
  bend.add(2, 1, 2, 3, 0, 170 * pi / 180);
  intctest::expect_stop9([&] {
    xal::ChkOPT(4, 4, 0, 1, 0, ictype, bend, 165, 0, 8, {}, ndiis, false, false);
  });
  EXPECT_EQ(output(),
            "\n  ***ERROR*** Cannot Switch Off Symmetry with Internal Coordinates\n"
            "\n  **WARNING** Angle Constraint  1 is Greater than Near-Linear Threshold 165.0\n"
            "    Please Replace by Appropriate Colinear Bend Constraint\n");
  intctest::fresh_output();
  // The same 170 degree bend under a threshold of 175 and with symmetry on: nothing is printed,
  // nothing stops and GDIIS keeps its 4.
  xal::ChkOPT(4, 4, 0, 1, 0, ictype, bend, 175, 0, 8, {}, ndiis, false, true);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(ndiis, 4);
}

TEST_F(Check, WarningsLetTheJobGoOn) {
  // Cartesian steps with fixed atoms: no GDIIS; no constraints: contype 0.
  xal::conrec none;
  // Both values must change: with three fixed coordinates and Cartesian steps GDIIS goes to 0, and
  // with no constraints the handling type goes from -2 to 0.
  int ictype = -2, ndiis = 3;
  xal::ChkOPT(4, 4, 0, 0, 0, ictype, none, 165, 3, 8, {}, ndiis, false, true);
  EXPECT_EQ(ndiis, 0);
  EXPECT_EQ(ictype, 0);
  EXPECT_EQ(output(), "**WARNING** DIIS not available with Fixed Atoms\n  GDIIS Switched Off\n");
  // A constraint on a centroid that shares an atom with it: the warning only.
  intctest::fresh_output();
  // One row, so columns and rows coincide: type 1, a centroid, of atoms 4, 5 and 6. It becomes
  // centre 7, after the six real atoms. The torsion 4-2-3-7 contains atom 4 of that definition,
  // which meets the rule that is an error in the test above.
  std::vector<int> idum = {1, 4, 5, 6, 0, 0, 0, 0};
  xal::conrec con;
  con.add(4, 4, 2, 3, 7, 1.0);
  xal::ChkOPT(7, 6, 1, 1, 0, ictype, con, 165, 3, 8, idum, ndiis, false, true);
  EXPECT_EQ(output(), "**WARNING** Constraint  1 Involves a Non-Fixed Dummy Atom\n"
                      "  Such Constraints are NOT Guaranteed to Converge!\n"
                      "  The Best Way to Define a Constraint with Respect to a Dummy Atom\n"
                      "  is Via a Z-Matrix\n");
  EXPECT_EQ(ictype, 0);
}

TEST_F(Check, DummyDefinitionsThatCannotBePlaced) {
  const struct {
    std::vector<int> row;  // type, atoms
    const char* msg;
  } cases[] = {
      {{1}, "\n  ***ERROR*** Dummy atom  1 is defined with no atoms\n"
            "     A centroid needs at least one atom\n"},
      {{2, 1, 2}, "\n  ***ERROR*** Dummy atom  1 of type 2 is defined with fewer than three atoms\n"
                  "     Give the atoms A, C and B\n"},
      {{3, 1}, "\n  ***ERROR*** Dummy atom  1 of type 3 is defined with fewer than three atoms\n"
               "     Give the atoms A, C and B\n"},
      {{4, 1, 2, 3}, "\n  ***ERROR*** Dummy atom  1 is of unknown type    4\n"
                     "     Allowed Types: 1, 2 or 3\n"},
  };
  xal::conrec con;
  // A plain stretch between real atoms, there because dummy atoms without any constraint are an
  // error of their own. It does not touch the dummy atom, so the output comes from the definition
  // alone.
  con.add(1, 1, 2, 0, 0, 1.0);
  for (const auto& c : cases) {
    std::vector<int> idum(8, 0);
    // The row is laid over zeros, and a 0 means no atom, so {2, 1, 2} is a type 2 definition with
    // two atoms where three are needed.
    std::copy(c.row.begin(), c.row.end(), idum.begin());
    int ictype = 0, ndiis = 0;
    intctest::fresh_output();
    intctest::expect_stop9([&] {
      xal::ChkOPT(5, 4, 1, 1, 0, ictype, con, 165, 3, 8, idum, ndiis, false, true);
    });
    EXPECT_EQ(output(), c.msg);
  }
  // Dummy atoms and no constraints: pointless.
  std::vector<int> idum = {1, 1, 2, 0, 0, 0, 0, 0};
  xal::conrec none;
  int ictype = 0, ndiis = 0;
  intctest::fresh_output();
  intctest::expect_stop9([&] {
    xal::ChkOPT(5, 4, 1, 1, 0, ictype, none, 165, 3, 8, idum, ndiis, false, true);
  });
  EXPECT_EQ(output(), "\n  ***ERROR*** There are dummy atoms but no Constraints!\n"
                      "     This is Pointless.  Check your input\n");
}

// ---------------------------------------------------------------------------

TEST(Small, CloseNeighboursAndActiveBlocks) {
  // Has to run before the next line, since it sets up the constants that physconst holds. Element
  // 1 is used here as the length of an angstrom in bohr.
  xal::physcon();
  const double a = xal::physconst[1];
  const std::vector<double> x = {0, 0, 0, 0, 0, a};  // 1 angstrom apart
  // Coordinates are in bohr but the cutoff is in angstroms. For two atoms 1 angstrom apart, a
  // cutoff of 1.0 finds no pair and 1.01 finds one; a single atom has no pair whatever the cutoff.
  const struct {
    int n;
    double cut;
    int want;
  } pairs[] = {{1, 5.0, 0}, {2, 1.0, 0}, {2, 1.01, 1}};
  for (const auto& c : pairs) {
    // A start value that no count can have, so the zero expected for a single atom must have been
    // written by the call.
    int np = -1;
    xal::NumPAIRS(c.n, x.data(), c.cut, np);
    EXPECT_EQ(np, c.want) << c.cut;
  }
  // Flags (1, 0, 1), two free components, packed blocks (a, b) and (c, d).
  std::vector<double> src = {9, 9, 1, 2, 3, 4}, dst(8, 7.0);
  // The first two numbers belong to the free components: they are skipped in the source and left
  // alone in the target, so the 7s survive. After them, each packed block of two spreads over
  // three places, with 0 where the flag is not 1: (1, 2) becomes 1 0 2 and (3, 4) becomes 3 0 4.
  xal::ExpCONB(2, 3, 2, std::vector<int>{1, 0, 1}, src.data(), dst.data());
  EXPECT_EQ(dst, (std::vector<double>{7, 7, 1, 0, 2, 3, 0, 4}));
  // None active: zeros; all active: the blocks unchanged.
  xal::ExpCONB(2, 3, 0, std::vector<int>{0, 2, 0}, src.data(), dst.data());
  EXPECT_EQ(dst, (std::vector<double>{7, 7, 0, 0, 0, 0, 0, 0}));
  std::vector<double> all = {9, 9, 1, 2, 3, 4, 5, 6};
  xal::ExpCONB(2, 3, 3, std::vector<int>{1, 1, 1}, all.data(), dst.data());
  EXPECT_EQ(dst, (std::vector<double>{7, 7, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
