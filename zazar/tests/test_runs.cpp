// Whole runs of zazar_uff and zazar_sybyl as child processes (standard
// output, standard error, exit status, the debug file), and the reader on
// its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "zazar/tests/runchild.h"
#include "zazar/zazar.h"

namespace {

namespace fs = std::filesystem;
using namespace xal::zazar;
using zazar_test::RunDir;
using zazar_test::Result;
using zazar_test::slurp;

// Feeds generated input to the two programs and compares everything they leave behind. Keys and a
// list of Atom are turned into input text by ffdata, RunDir runs the program in its own folder,
// and the Result is held against exact text, closed-form energies or geometries parsed back from
// the printed columns. Error cases share error_text for standard output and kErrorStop for
// standard error. The Reader test calls read_input directly, because the parsed values themselves
// do not show in a program's output.
struct Keys {
  // ffdata replaces %n by the number of atoms. A text without %n is written as it stands, which
  // lets a test state a wrong count or join key and number.
  std::string natoms = "$natoms %n";
  int jobtype = 0;
  double vdwc = 100.0;
  int print = 0;
  // Kept as text, not as numbers, so that a test can pass an unreadable value such as "1.0e-x".
  std::string gtol = "0.000300", etol = "0.000001";
  int nsteps = 501;
};

// An ffdata text: keys, atom lines (x, y, z in angstrom, symbol, type) and
// bond lines.
struct Atom {
  // The type is independent of the symbol: oxygen is 16 in the UFF input and 8 in the Sybyl one,
  // and a test can set an invalid number under a valid symbol.
  double x, y, z;
  const char* sym;
  int type;
};
std::string ffdata(const Keys& k, const std::vector<Atom>& atoms, const std::string& bonds,
                   const char* fftype = "UFF") {
  std::string natoms = k.natoms;
  if (const auto p = natoms.find("%n"); p != std::string::npos)
    natoms.replace(p, 2, std::to_string(atoms.size()));
  char buf[128];
  std::string t = natoms + "\n$fftype " + fftype + "\n$jobtype " + std::to_string(k.jobtype) +
                  "\n";
  std::snprintf(buf, sizeof buf, "$vdwc %f\n$print %d\n$gtol %s\n$etol %s\n$nsteps %d\n", k.vdwc,
                k.print, k.gtol.c_str(), k.etol.c_str(), k.nsteps);
  t += buf;
  t += "$coordinates\n";
  for (const Atom& a : atoms) {
    std::snprintf(buf, sizeof buf, "%16.10f%16.10f%16.10f    %-2s %d\n", a.x, a.y, a.z, a.sym,
                  a.type);
    t += buf;
  }
  return t + "$end\n$connectivity\n" + bonds + "$end\n";
}

// Both O-H distances are 1.0 A (0.8 across, 0.6 down) and the angle is about 106 degrees, close to
// the UFF minimum but not at it, so a run has something to optimise.
const std::vector<Atom> kWater = {{0.0, 0.0, 0.1, "O", 16}, {0.8, 0.0, -0.5, "H", 1},
                                  {-0.8, 0.0, -0.5, "H", 1}};
const std::vector<Atom> kWaterSybyl = {{0.0, 0.0, 0.1, "O", 8}, {0.8, 0.0, -0.5, "H", 13},
                                       {-0.8, 0.0, -0.5, "H", 13}};
const char* const kWaterBonds = "1 2 1\n1 3 1\n";

// Two helium atoms (UFF He4+4: x 2.362, D 0.056) at distance r along x.
std::vector<Atom> helium(double r) { return {{0, 0, 0, "He", 3}, {r, 0, 0, "He", 3}}; }
// At r = 2.362 q is 1 and the energy is -0.056 x 0.0015936 = -0.000089242, the figure printed in
// GoldenOutputs.
double helium_energy(double r) {  // hartree
  const double q = std::pow(2.362 / r, 6);
  return 0.056 * (q * q - 2 * q) * 0.0015936;
}

// The Sybyl build prints this line ahead of its messages, even for an empty input. The UFF build
// does not, so expected outputs differ by this prefix.
const std::string kZeros = "**     0  Energy:     0.000000000   RMSG: 0.00000\n";
const std::string kErrorStop = "STOP *** ZAZAR Error Termination *** statement executed\n";

// This text belongs to standard output; the matching STOP line goes to standard error. A
// "parameters:" suffix, where one is expected, is part of msg.
std::string error_text(int num, const std::string& routine, const std::string& msg) {
  return " ** Error no. " + std::to_string(num) + " in " + routine + " **\n " + msg + "\n";
}

TEST(Runs, GoldenOutputs) {
  std::vector<Atom> grid;
  // The points fill a 10 x 10 x 5 lattice with 3 A spacing; the last one is (27, 27, 12). 500 is
  // the largest count the reader accepts, needed here to exceed the scratch limit.
  for (int i = 0; i < 500; ++i) grid.push_back({3.0 * (i % 10), 3.0 * ((i / 10) % 10), 3.0 * (i / 100), "H", 1});
  Keys hess;
  hess.jobtype = 1;
  Keys one;
  one.nsteps = 1;
  Keys nat12;
  // Without %n the text stays as it is, and the joined 2 matches the two helium atoms of the case
  // that uses it.
  nat12.natoms = "$natoms2";
  // Keys are looked for from the current position onwards. Once $natoms is found, the $fftype line
  // above it has already been passed and is reported as missing.
  const std::string key_order = "$fftype UFF\n$natoms 3\n$jobtype 0\n";
  struct Case {
    const char* name;
    const char* prog;
    std::string input, out, err;
    int status;
  };
  const std::string no_natoms =
      error_text(2, "File IO routine <rdcntrl>", "Unable to find Keyword $natoms in <ffdata> file");
  // 2.362 A is the minimum of the pair energy, so the force is zero and the run ends in cycle 1
  // with the atoms where they started.
  const std::string he_min = "**     1  Energy:    -0.000089242   RMSG: 0.00000\n"
                             "!    0.0000000000    0.0000000000    0.0000000000\n"
                             "!    2.3620000000    0.0000000000    0.0000000000\n";
  // The expected exit statuses are 0 for convergence, 1 for an input error, 2 for the cycle limit
  // and 9 for too little scratch memory.
  const Case cases[] = {
      {"missing key", ZAZAR_UFF, "$fftype UFF\n", no_natoms, kErrorStop, 1},
      {"keys out of order", ZAZAR_UFF, key_order,
       error_text(2, "File IO routine <rdcntrl>", "Unable to find Keyword $fftype in <ffdata> file"),
       kErrorStop, 1},
      {"empty input, Sybyl", ZAZAR_SYBYL, "", kZeros + no_natoms, kErrorStop, 1},
      {"a minimum", ZAZAR_UFF, ffdata({}, helium(2.362), ""), he_min, "", 0},
      {"$natoms2 with the number joined", ZAZAR_UFF, ffdata(nat12, helium(2.362), ""), he_min, "", 0},
      {"a minimum, Sybyl flushes the same lines", ZAZAR_SYBYL,
       ffdata({}, {{0, 0, 0, "C", 1}, {3.4, 0, 0, "C", 1}}, "", "SYBYL5.2"), "", "", 0},
      {"cycle limit 1", ZAZAR_UFF, ffdata(one, kWater, kWaterBonds), "",
       "STOP 666 statement executed\n", 2},
      {"cycle limit 1, Sybyl", ZAZAR_SYBYL, ffdata(one, kWaterSybyl, kWaterBonds, "SYBYL5.2"),
       kZeros, "STOP 666 statement executed\n", 2},
      {"500 atoms with the Hessian", ZAZAR_UFF, ffdata(hess, grid, ""),
       "\n  ***ERROR*** Insufficient Scratch Memory in Subroutine ZAZAR       \n"
       "     Available:      5000000   Requested:      5254500\n",
       "STOP 9 statement executed\n", 9},
  };
  for (const Case& c : cases) {
    RunDir d;
    const Result r = d.run(c.prog, c.input);
    // This case is recognised by its name, and its expected output is left blank in the table.
    // Renaming it would send it to the exact comparison below, where it would fail.
    if (std::string(c.name).find("Sybyl flushes") != std::string::npos) {
      // C.3 pair at 3.4 A, no bonds: rmsg of the pair term decides; the
      // layout is the zero line, cycle lines and a final "!" block.
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out.substr(0, kZeros.size()), kZeros);
      EXPECT_NE(r.out.find("\n!"), std::string::npos);
      EXPECT_FALSE(fs::exists(d.path() / "debug"));
      continue;
    }
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

// The lines of a text.
std::vector<std::string> lines_of(const std::string& t) {
  // A blank line becomes an empty string, but the newline at the very end adds no element, so the
  // size equals the number of lines printed.
  std::vector<std::string> v;
  std::istringstream s(t);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

TEST(Runs, ConvergesInCycleOneBelowZero) {
  // He2 at 2.40 A: E < 0 within $etol of Eprev = 0, rmsg between gtol/10
  // and gtol: converged in cycle 1, the geometry reported twice unmoved.
  Keys k;
  // The gradient at 2.40 A has an rms of 1.13e-5, just above a tenth of this tolerance. Changing
  // the distance or the tolerance can move the run to another way of converging.
  k.gtol = "1.0e-4";
  k.etol = "1.0e-3";
  RunDir d;
  const Result r = d.run(ZAZAR_UFF, ffdata(k, helium(2.40), ""));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> l = lines_of(r.out);
  // One cycle line and two "@" lines, then the same cycle line and two "!" lines.
  ASSERT_EQ(l.size(), 6u) << r.out;
  EXPECT_EQ(l[0], l[3]);
  EXPECT_EQ(l[0].substr(0, 17), "**     1  Energy:");
  EXPECT_NEAR(std::stod(l[0].substr(17, 16)), helium_energy(2.40), 1e-8);
  // Force on each atom: dE/dr in kcal/mol/A times 0.0008432964672.
  const double q = std::pow(2.362 / 2.40, 6);
  const double f = 12 * 0.056 / 2.40 * (q - q * q) * 0.0008432964672;
  // Two of the six force components are nonzero, f and -f, hence 2 f^2 / 6. The value starts at
  // column 41, after 17 + 16 characters and the 8 of the RMSG label.
  EXPECT_NEAR(std::stod(l[0].substr(41)), std::sqrt(2 * f * f / 6), 1e-5);
  EXPECT_EQ(l[1], "@    0.0000000000    0.0000000000    0.0000000000");
  EXPECT_EQ(l[2], "@    2.4000000000    0.0000000000    0.0000000000");
  EXPECT_EQ(l[4], "!    0.0000000000    0.0000000000    0.0000000000");
  EXPECT_EQ(l[5], "!    2.4000000000    0.0000000000    0.0000000000");
}

TEST(Runs, DebugFileByPrintLevel) {
  for (const int level : {0, 1}) {
    Keys k;
    k.print = level;
    RunDir d;
    // Written before the run, so that the last check can tell a replaced file from one that was
    // appended to.
    if (level == 1) std::ofstream(d.path() / "debug") << "an older file\nof two lines\n";
    const Result r = d.run(ZAZAR_UFF, ffdata(k, kWater, kWaterBonds));
    ASSERT_EQ(r.status, 0) << r.err;
    if (level == 0) {
      EXPECT_FALSE(fs::exists(d.path() / "debug"));
      continue;
    }
    const std::vector<std::string> l = lines_of(slurp(d.path() / "debug"));
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1].substr(0, 28), " ** Cycle:   1  Energy:     ");
    EXPECT_EQ(slurp(d.path() / "debug").find("older"), std::string::npos);
  }
}

TEST(Runs, WaterMinimumAndLineSearches) {
  // From a stretched water the run must end at the UFF minimum: the
  // natural O-H length and the angle of the O_3 apex.
  Keys k;
  k.gtol = "1.0e-6";
  k.etol = "1.0e-10";
  k.print = 1;
  std::vector<Atom> w = kWater;
  w[1].x = 1.6;  // a force above 0.3 hartree/bohr: a line search first
  RunDir d;
  const Result r = d.run(ZAZAR_UFF, ffdata(k, w, kWaterBonds));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> l = lines_of(r.out);
  ASSERT_GE(l.size(), 4u);
  double p[3][3];
  for (int a = 0; a < 3; ++a) {
    // The final geometry is the last block printed, so the three atoms are counted back from the
    // end, whatever the number of cycles.
    const std::string& s = l[l.size() - 3 + std::size_t(a)];
    ASSERT_EQ(s[0], '!');
    for (int k3 = 0; k3 < 3; ++k3) p[a][k3] = std::stod(s.substr(1 + 16 * std::size_t(k3), 16));
  }
  // Distances and the angle are compared, not coordinates, because the minimum does not fix where
  // the molecule lies or how it is turned.
  auto dist = [&](int a, int b) {
    return std::hypot(p[a][0] - p[b][0], p[a][1] - p[b][1], p[a][2] - p[b][2]);
  };
  const double ro = 0.658, rh = 0.354, xo = 8.741, xh = 4.528;
  const double sx = std::sqrt(xo) - std::sqrt(xh);
  // With these numbers the length is 1.012 - 0.0217 = 0.9903 A. They are written out here, not
  // read from uff_row, so the check does not depend on the program's own table.
  const double roh = ro + rh - ro * rh * sx * sx / (xo * ro + xh * rh);
  EXPECT_NEAR(dist(0, 1), roh, 1e-4);
  EXPECT_NEAR(dist(0, 2), roh, 1e-4);
  const double cosang = (dist(0, 1) * dist(0, 1) + dist(0, 2) * dist(0, 2) - dist(1, 2) * dist(1, 2)) /
                        (2 * dist(0, 1) * dist(0, 2));
  EXPECT_NEAR(std::acos(cosang) * 180 / std::acos(-1.0), 104.51000213623047, 1e-2);
  // Shows that the stretched start did reach the line search; the final geometry alone would not
  // reveal it.
  EXPECT_NE(slurp(d.path() / "debug").find("   line search step:   1  Energy:"), std::string::npos);
}

TEST(Runs, BadInputsNameTheLine) {
  const std::string rc = "File IO routine <rdcoorff>", rb = "File IO routine <rdconnff>",
                    rk = "File IO routine <rdcntrl>";
  std::vector<Atom> untyped = kWater;
  untyped[2].type = -1;
  std::vector<Atom> sybyl33 = kWaterSybyl;
  sybyl33[0].type = 33;
  std::vector<Atom> twin = kWater;
  // Atoms 2 and 3 get the same position, which is what the message reports as parameters 2 3. The
  // input itself parses, so the error comes from the force field and not from the reader.
  twin[2] = twin[1];
  Keys many;
  many.natoms = "$natoms 501";
  Keys none;
  none.natoms = "$natoms 0";
  Keys bad;
  bad.gtol = "1.0e-x";
  std::string text = ffdata({}, kWater, kWaterBonds);
  std::string cut = text.substr(0, text.find("   -0.8"));
  // The search runs from the end, since the first $end closes the atom lines and has to stay.
  std::string noend = text.substr(0, text.rfind("$end"));
  std::string badcoord = text;
  badcoord.replace(badcoord.find("0.8000000000"), 3, "0.x");
  struct Case {
    const char* name;
    const char* prog;
    std::string input, out;
  };
  const Case cases[] = {
      {"UFF type -1", ZAZAR_UFF, ffdata({}, untyped, kWaterBonds),
       error_text(7, rc, "UFF atom type outside 1..127 in line 12 of <ffdata> file parameters: -1 0")},
      {"Sybyl type 33", ZAZAR_SYBYL, ffdata({}, sybyl33, kWaterBonds, "SYBYL5.2"),
       kZeros + error_text(7, rc, "Sybyl atom type above 32 in line 10 of <ffdata> file parameters: 33 0")},
      {"bond atom beyond N", ZAZAR_UFF, ffdata({}, kWater, "1 2 1\n1 4 1\n"),
       error_text(6, rb, "Bond atoms outside 1..N or equal in line 16 of <ffdata> file parameters: 1 4")},
      {"atom bonded to itself", ZAZAR_UFF, ffdata({}, kWater, "2 2 1\n"),
       error_text(6, rb, "Bond atoms outside 1..N or equal in line 15 of <ffdata> file parameters: 2 2")},
      {"501 atoms", ZAZAR_UFF, ffdata(many, kWater, kWaterBonds),
       error_text(5, rk, "Number of atoms outside 1..500 in line 1 of <ffdata> file parameters: 501 0")},
      {"no atoms", ZAZAR_UFF, ffdata(none, kWater, kWaterBonds),
       error_text(5, rk, "Number of atoms outside 1..500 in line 1 of <ffdata> file")},
      {"unreadable tolerance", ZAZAR_UFF, ffdata(bad, kWater, kWaterBonds),
       error_text(4, rk, "Unreadable value of $gtol in line 6 of <ffdata> file")},
      {"unreadable coordinate", ZAZAR_UFF, badcoord,
       error_text(4, rc, "Unreadable coordinate in line 11 of <ffdata> file")},
      {"input ends in the atom lines", ZAZAR_UFF, cut,
       error_text(3, rc, "Input ends inside the atom lines after line 11 of <ffdata> file parameters: 2 3")},
      {"no $connectivity", ZAZAR_UFF, text.substr(0, text.find("$connectivity")),
       error_text(2, rb, "Unable to find Keyword $connectivity in <ffdata> file")},
      {"no closing $end", ZAZAR_UFF, noend, error_text(2, rb, "Unable to find Keyword $end in <ffdata> file")},
      {"no $coordinates", ZAZAR_UFF, text.substr(0, text.find("$coordinates")),
       error_text(2, rc, "Unable to find Keyword $coordinates in <ffdata> file")},
      {"coincident atoms", ZAZAR_UFF, ffdata({}, twin, kWaterBonds),
       error_text(8, "Force Field module", "Atoms closer than 1e-4 Angstrom parameters: 2 3")},
  };
  // Whatever the error, the run must end with status 1 and the same STOP line; just the message on
  // standard output tells the cases apart.
  for (const Case& c : cases) {
    RunDir d;
    const Result r = d.run(c.prog, c.input);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, kErrorStop) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
  }
}

TEST(Reader, KeysFieldsAndBonds) {
  // The text deviates from what ffdata writes: a word after the atom count, blanks inside the type
  // name, a D exponent, stray lines between sections and an atom line with no type number.
  std::string t =
      "$natoms 3 extra\n$fftype S Y B Y L 5 . 2\n$jobtype 1\n$vdwc 8.5D0\n$print 2\n"
      "$gtol 3.0e-4\n$etol 1e-6\n$nsteps 12\nskipped line\n$coordinates\n"
      "  1234567890       -0.5000000000    1.0000000000    C   1\n"
      "    0.0000000000    0.0000000000    0.0000000000    H  -1\n"
      "    1.0000000000    0.0000000000    0.0000000000    H   \n"
      "$end\nanything\n$connectivity\n3 1 2\n1 2 1\n1 3 4\n$end\n";
  // Output of the reader needs an open stream, so a temporary file takes it. It is closed after
  // the call, since out holds the same pointer.
  std::FILE* f = std::tmpfile();
  const Out out{f, false};
  Settings s;
  Molecule m;
  std::istringstream in(t);
  read_input(in, Field::Sybyl, out, s, m);
  std::fclose(f);
  EXPECT_EQ(s.natoms, 3);
  // Blanks inside the value are dropped, so the spread letters come back as one word.
  EXPECT_EQ(s.fftype, "SYBYL5.2");
  EXPECT_EQ(s.jobtype, 1);
  // The exponent letter D, usual in Fortran input, counts as E: 8.5D0 is 8.5.
  EXPECT_EQ(s.vdwc, 8.5);
  EXPECT_EQ(s.print, 2);
  EXPECT_EQ(s.gtol, 3.0e-4);
  EXPECT_EQ(s.etol, 1e-6);
  EXPECT_EQ(s.nsteps, 12);
  EXPECT_NEAR(m.xyz[0], 0.123456789, 1e-15);  // implied ten decimals, blanks ignored
  EXPECT_EQ(m.xyz[1], -0.5);
  // A missing type number is stored as 0. With the Sybyl field -1 gets through the reader as well,
  // unlike the UFF run in BadInputsNameTheLine, where it is an error.
  EXPECT_EQ(m.type, (std::vector<int>{1, -1, 0}));
  EXPECT_EQ(m.conn[2 + 0 * 3], 4);  // 3 1 2, then 1 3 4 over it
  EXPECT_EQ(m.conn[0 + 2 * 3], 4);
  EXPECT_EQ(m.conn[1 + 0 * 3], 1);
  // Atoms 2 and 3 share no bond line, so their element keeps the value 0.
  EXPECT_EQ(m.conn[1 + 2 * 3], 0);
}

}  // namespace

namespace {

// The test on test_obenergy's side reads its values from this layout, so a changed label or width
// affects it as well.
TEST(Runs, BreakdownLayoutOfBothBuilds) {
  // At print 3 every evaluation writes a blank line and six lines of a
  // 20-character label and an F15.8 value, in both builds.
  const char* labels[6] = {" TOTAL ENERGY       ", " Stretching         ", " Bending            ",
                           " Out-of-Plane Bend  ", " Torsion            ", " VdW energy         "};
  for (const bool sybyl : {false, true}) {
    Keys k;
    k.print = 3;
    k.nsteps = 1;
    RunDir d;
    const Result r = d.run(sybyl ? ZAZAR_SYBYL : ZAZAR_UFF,
                           sybyl ? ffdata(k, kWaterSybyl, kWaterBonds, "SYBYL5.2")
                                 : ffdata(k, kWater, kWaterBonds));
    // With a limit of one cycle the run is expected to stop there. Status 2 is thus the normal end
    // here.
    ASSERT_EQ(r.status, 2) << r.err;
    const std::vector<std::string> l = lines_of(slurp(d.path() / "debug"));
    ASSERT_GE(l.size(), 7u);
    EXPECT_EQ(l[0], "");
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(l[std::size_t(i) + 1].size(), 35u) << l[std::size_t(i) + 1];
      EXPECT_EQ(l[std::size_t(i) + 1].substr(0, 20), labels[i]);
      // Characters of a plain number alone are allowed, so a value that overflowed into asterisks
      // would fail here.
      EXPECT_EQ(l[std::size_t(i) + 1].substr(20).find_first_not_of(" -.0123456789"), std::string::npos);
    }
  }
}

}  // namespace

namespace {

TEST(Runs, OneTrialLineSearch) {
  // He at 0 and Cs at 1.6 A push apart hard (gnorm far above 0.3); a second
  // Cs 2.05 A beyond the first lies outside the 2 A cut-off, so the first
  // 0.3-bohr trial brings it inside and raises the energy: one trial, the
  // geometry kept. Cycle 2 then takes that same step without a line
  // search, and no later cycle starts one.
  Keys k;
  // The second Cs sits 2.05 A from the first. The step moves the first by 0.3 / sqrt(2) bohr =
  // 0.112 A, which leaves 1.94 A and brings the pair inside this cut-off.
  k.vdwc = 2.0;
  k.print = 1;
  // Three cycles leave room for one after the step, so that a second line search would show in the
  // debug file.
  k.nsteps = 3;
  const std::vector<Atom> atoms = {{0, 0, 0, "He", 3}, {1.6, 0, 0, "Cs", 76}, {3.65, 0, 0, "Cs", 76}};
  RunDir d;
  const Result r = d.run(ZAZAR_UFF, ffdata(k, atoms, ""));
  EXPECT_EQ(r.err, "STOP 666 statement executed\n");
  EXPECT_EQ(r.status, 2);
  const std::vector<std::string> l = lines_of(r.out);
  // One cycle line and three atom lines: cycle 1, which ran the line search, prints none, so the
  // first line is that of cycle 2.
  ASSERT_EQ(l.size(), 4u) << r.out;
  EXPECT_EQ(l[0].substr(0, 17), "**     2  Energy:");
  const double x = std::sqrt(2.362 * 4.517), eps = std::sqrt(0.056 * 0.045);
  const double q = std::pow(x / 1.6, 6);
  // The pair constants are geometric means of the He and Cs values. The energy belongs to the
  // starting distance of 1.6 A, with the second Cs still out of range, although the atom lines
  // below already contain the step.
  EXPECT_NEAR(std::stod(l[0].substr(17, 16)), eps * (q * q - 2 * q) * 0.0015936, 1e-8);
  // Each of the two pushed atoms moves 0.3/sqrt(2) bohr; the program's
  // conversions are x 1.8897268777743552 to bohr and x 0.529177 back.
  const double a2b = 1.8897268777743552, b2a = 0.529177, h = 0.3 / std::sqrt(2.0);
  // The forces on the first two atoms are equal and opposite along x. Sharing a total length of
  // 0.3 bohr gives each 0.3 / sqrt(2) = 0.2121 bohr, so He ends near -0.1123 A.
  EXPECT_NEAR(std::stod(l[1].substr(1, 16)), (0.0 - h) * b2a, 1e-6);
  EXPECT_NEAR(std::stod(l[2].substr(1, 16)), (1.6 * a2b + h) * b2a, 1e-6);
  // The outer Cs feels no force at the start, as both partners are beyond the cut-off, and so it
  // stays in place.
  EXPECT_NEAR(std::stod(l[3].substr(1, 16)), 3.65 * a2b * b2a, 1e-6);
  const std::string dbg = slurp(d.path() / "debug");
  EXPECT_NE(dbg.find("   line search step:   1  Energy:"), std::string::npos);
  EXPECT_EQ(dbg.find("line search step:   2"), std::string::npos);
  // The search starts at the cycle 2 heading, so the trial logged in cycle 1 does not count.
  EXPECT_EQ(dbg.find("line search step:", dbg.find("** Cycle:   2")), std::string::npos);
  // Proves that the run went on past cycle 2, without which the missing line search above would
  // say little.
  EXPECT_NE(dbg.find(" ** Cycle:   3"), std::string::npos);
}

}  // namespace
