// Coordinate file and molecule keys.
//  WrGeom: the bytes of a new control file and of .coord; the update of an
//    existing control file (only its own keys change); no centre or no
//    molecule stops before either file changes.
//  ReadCoord: RdCoord/RdCoordF modes, the two-molecule file, RdGEOM and
//    GetCoord, and the fatal messages.
#include "framework/atoms.h"
#include "framework/jobstat.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/tests/jftest.h"

namespace {

using namespace xal;

// Water: O at the origin, two H; charges and masses as the geometry gives them.
struct Water {
  // Five doubles per centre: charge, x, y, z and a last slot, 0 here, for the label that the
  // constructor sets. Centre i therefore starts at 5 * i.
  double atoms[15] = {8.0, 0.0, 0.0, 0.0, 0, 1.0, 1.5, 0.0, -1.25, 0, 1.0, -1.5, 0.0, -1.25, 0};
  double masses[3] = {15.9949, 1.007825, 1.007825};
  // Molecule bounds, one more than there are molecules: the single molecule holds centres 0 up to
  // but not including 3.
  int b[2] = {0, 3};
  Water() {
    set_atom_label(atoms, "o1");
    set_atom_label(atoms + 5, "h2");
    set_atom_label(atoms + 10, "h3");
  }
};

// A centre line has 110 columns: 10 for the label, then five numbers of 20 columns with 14
// decimals. The file puts x, y and z before charge and mass, whereas the atoms array starts with
// the charge.
const char* const kWaterCoord =
    "$coordinates\n"
    "o1            0.00000000000000    0.00000000000000    0.00000000000000"
    "    8.00000000000000   15.99490000000000\n"
    "h2            1.50000000000000    0.00000000000000   -1.25000000000000"
    "    1.00000000000000    1.00782500000000\n"
    "h3           -1.50000000000000    0.00000000000000   -1.25000000000000"
    "    1.00000000000000    1.00782500000000\n"
    "$end\n";

using WrGeom = jftest::JobDir;

// With no job.control in the folder, WrGEOM writes a complete one. Its spacing is not that of
// wrcntrl, and a print threshold of 0 still gets its line, while an update would remove it.
TEST_F(WrGeom, NewControlFileLayout) {
  Water w;
  const double field[3] = {0.001, 0.0, -0.0025};
  // $intsize is taken from this stored value and not from an argument of WrGEOM.
  setival("ints", 2);
  // Of the three flags, the first being false writes $noorient, the second being true leaves out
  // $nocms, and the third being true writes $field from the array.
  WrGEOM(3, 1, 0, w.atoms, 1, w.b, w.masses, -1.0, 2, 5, 4, 2, 0.0, 1e-5, false, true, true,
         field);
  EXPECT_EQ(read_file("job.control"),
            "$natoms     3\n"
            "$ndummy     1     0\n"
            "$nmol    1\n"
            "$charge    -1.000000\n"
            "$multiplicity    2\n"
            "$nalpha    5\n"
            "$nbeta     4\n"
            "$sym_threshold  0.000010\n"
            "$noorient\n"
            "$dist_print_thresh  0.000000\n"
            "$print   2\n"
            "$field    0.001000  0.000000 -0.002500\n"
            "$nbits     0\n"
            "$intsize     2\n"
            "$end\n");
  EXPECT_EQ(read_file("job.coord"), kWaterCoord);
}

// Keys already in the file keep their place, and missing ones are added before "$end" in the order
// they are written. $ndummy goes because both counts are 0, $noorient because its flag is true,
// and $field because no field is given. The numbers now have the spacing of wrcntrl.
TEST_F(WrGeom, UpdateChangesOnlyItsKeys) {
  Water w;
  put("job.control",
      "$title  old job\n"
      "$natoms     2\n"
      "$ndummy     1     0\n"
      "$basis  sto-3g\n"
      "$noorient\n"
      "$dist_print_thresh  0.100000\n"
      "$field    0.001000  0.000000  0.000000\n"
      "$escf  -75.0\n"
      "$end\n");
  // The field pointer may be null here because the flag before it is false.
  WrGEOM(3, 0, 0, w.atoms, 1, w.b, w.masses, -1.0, 2, 5, 4, 1, 0.2, 0.001, true, true, false,
         nullptr);
  EXPECT_EQ(read_file("job.control"),
            "$title  old job\n"
            "$natoms      3\n"
            "$basis  sto-3g\n"
            "$dist_print_thresh         0.2000000000\n"
            "$escf  -75.0\n"
            "$nmol      1\n"
            "$charge        -1.0000000000\n"
            "$multiplicity      2\n"
            "$nalpha      5\n"
            "$nbeta       4\n"
            "$sym_threshold         0.0010000000\n"
            "$print      1\n"
            "$nbits      0\n"
            "$intsize      0\n"
            "$end\n");
  EXPECT_EQ(read_file("job.coord"), kWaterCoord);
}

// Three updates run on one file, each starting from the result of the one before, so their order
// is part of the test.
TEST_F(WrGeom, UpdateFlagsFieldAndThreshold) {
  Water w;
  const double field[3] = {0.0, 0.0, 0.01};
  put("job.control",
      "$dist_print_thresh  0.100000\n"
      "$field    0.001000  0.000000  0.000000\n"
      "$pol   field=  0.005000  type= 1\n"
      "$end\n"
      "$after\n");
  // Threshold 0 removes its line, flags false add the bare keys, and the
  // nump loop under way keeps its $pol and $field lines when no field is
  // given.
  loop_pass("nump", "field +x");
  WrGEOM(3, 0, 2, w.atoms, 1, w.b, w.masses, 0.0, 1, 5, 5, 0, 0.0, 0.0, false, false, false,
         nullptr);
  // The part common to all three results. The second and third calls write the same values over
  // these lines, so neither their order nor their bytes may change.
  const std::string keys =
      "$nmol      1\n"
      "$charge         0.0000000000\n"
      "$multiplicity      1\n"
      "$nalpha      5\n"
      "$nbeta       5\n"
      "$sym_threshold         0.0000000000\n"
      "$noorient\n"
      "$nocms\n"
      "$print      0\n"
      "$nbits      0\n"
      "$intsize      0\n"
      "$end\n"
      "$after\n";  // lines after $end are kept
  EXPECT_EQ(read_file("job.control"),
            "$field    0.001000  0.000000  0.000000\n"
            "$pol   field=  0.005000  type= 1\n"
            "$natoms      3\n"
            "$ndummy     0     2\n" +
                keys);
  // With a field it is written in place; no dummies remove $ndummy.
  WrGEOM(3, 0, 0, w.atoms, 1, w.b, w.masses, 0.0, 1, 5, 5, 0, 0.0, 0.0, false, false, true,
         field);
  // $field stays on the first line with its new numbers, and $pol remains because the loop is
  // still under way.
  EXPECT_EQ(read_file("job.control"),
            "$field    0.000000  0.000000  0.010000\n"
            "$pol   field=  0.005000  type= 1\n"
            "$natoms      3\n" +
                keys);
  // No loop under way (an earlier job's, stopped half way): a geometry
  // without a field removes both.
  loop_pass("nump", "");
  WrGEOM(3, 0, 0, w.atoms, 1, w.b, w.masses, 0.0, 1, 5, 5, 0, 0.0, 0.0, false, false, false,
         nullptr);
  // With the loop ended, $field and $pol both go; what is left is $natoms and the common lines.
  EXPECT_EQ(read_file("job.control"), "$natoms      3\n" + keys);
}

TEST_F(WrGeom, NoCentreOrMoleculeStopsBeforeAnyChange) {
  Water w;
  const std::string control = "$natoms     3\n$nmol    1\n$end\n";
  put("job.control", control);
  put("job.coord", kWaterCoord);
  struct Case {
    int natoms, nmol;
  };
  // No molecule, a negative number of molecules and no centre: each count is wrong by itself while
  // the other one is usable.
  for (const Case c : {Case{3, 0}, Case{3, -1}, Case{0, 1}}) {
    const std::string msg = fatal_of([&] {
      WrGEOM(c.natoms, 0, 0, w.atoms, c.nmol, w.b, w.masses, 0.0, 1, 5, 5, 0, 0.0, 0.0, false,
             false, false, nullptr);
    });
    EXPECT_EQ(msg, "** Error no. 12 in File IO routine <WrGEOM> **| No molecule to write: centres "
                   "and molecules parameters:" +
                       std::to_string(c.natoms) + " " + std::to_string(c.nmol))
        << c.natoms << " " << c.nmol;
    // Both files must still hold their earlier bytes, which shows that the counts are checked
    // before either file is written.
    EXPECT_EQ(read_file("job.control"), control);
    EXPECT_EQ(read_file("job.coord"), kWaterCoord);
  }
}

// Five centres in two molecules, with bounds 0, 3 and 5. The "$molecule" line separates them and
// is not a centre, while x1 counts as one despite its zero charge and mass. Every coordinate is
// different, so a value stored in the wrong place shows.
const char* const kTwoMolecules =
    "$coordinates\n"
    "c1            1.00000000000000    2.00000000000000    3.00000000000000"
    "    6.00000000000000   12.00000000000000\n"
    "h1            4.00000000000000    5.00000000000000    6.00000000000000"
    "    1.00000000000000    1.00782500000000\n"
    "x1            7.00000000000000    8.00000000000000    9.00000000000000"
    "    0.00000000000000    0.00000000000000\n"
    "$molecule\n"
    "n1           -1.00000000000000   -2.00000000000000   -3.00000000000000"
    "    7.00000000000000   14.00307400000000\n"
    "n2           -4.00000000000000   -5.00000000000000   -6.00000000000000"
    "    7.00000000000000   14.00307400000000\n"
    "$end\n";

using ReadCoord = jftest::JobDir;

// Mode 0 records a bound at each separator and at "$end", mode -1 sets only b[0], and mode 1 takes
// all natoms centres as one molecule. In mode 0 with natoms 4, reading stops at the fifth centre:
// b[1] is 3, but the closing bound is not written.
TEST_F(ReadCoord, ModesOfRdCoord) {
  put("job.coord", kTwoMolecules);
  struct {
    int mode, natoms;
    std::vector<int> b;  // expected bounds, -9 for untouched
  } const rows[] = {
      {0, 5, {0, 3, 5}},
      {-1, 5, {0, -9, -9}},
      {1, 2, {0, 2, -9}},
      {0, 2, {0, -9, -9}},  // more centres than natoms: stops at the third
      {0, 4, {0, 3, -9}},
  };
  for (const auto& r : rows) {
    open_old(1, "job.coord");
    std::vector<std::string> lab(5);
    // The values -7 and -9 do not occur in the file, so an element that still holds one was not
    // written.
    std::vector<double> xyz(15, -7.0), q(5, -7.0), m(5, -7.0);
    std::vector<int> b(3, -9);
    RdCoordF(1, r.natoms, lab, xyz.data(), r.mode, b, q.data(), m.data());
    EXPECT_EQ(b, r.b) << "mode " << r.mode << " natoms " << r.natoms;
    EXPECT_EQ(lab[1], "h1      ");
    // xyz has three numbers per centre without charge or label, so index 5 is z of the second
    // centre.
    EXPECT_DOUBLE_EQ(xyz[5], 6.0);
    EXPECT_DOUBLE_EQ(m[1], 1.007825);
    if (r.natoms >= 4) {
      EXPECT_EQ(lab[3], "n1      ") << "the separator is skipped";
      EXPECT_DOUBLE_EQ(q[3], 7.0);
    }
    if (r.natoms < 5) {
      // The first number after the last requested centre; reading one centre too many would
      // overwrite it.
      EXPECT_DOUBLE_EQ(xyz[3 * r.natoms], -7.0) << "nothing read past natoms";
    }
    io::close(1);
  }
  // RdCoord reads the 110-column lines for positions only.
  open_old(40, "job.coord");
  std::vector<std::string> lab(5);
  std::vector<double> xyz(15);
  // One element is enough, as mode -1 writes no bound after the first.
  int b[1] = {7};
  RdCoord(40, 5, lab, xyz.data(), -1, b);
  EXPECT_EQ(b[0], 0);
  EXPECT_DOUBLE_EQ(xyz[14], -6.0);
  io::close(40);
}

TEST_F(ReadCoord, RdGeomTwoMolecules) {
  // The second $ndummy stands after "$end". RdGEOM must not take it up, although rdcntrl by itself
  // would find a key there.
  put("job.control", "$natoms      5\n$charge   1.5\n$multiplicity   2\n$end\n$ndummy 9 9\n");
  put("job.coord", kTwoMolecules);
  // nmol is also an input: 0 asks for the molecules to be counted and their bounds filled, and -1,
  // used further down, asks for neither. It must be set before each call.
  int natoms = 0, nd1 = -1, nd2 = -1, nmol = 0, mult = 0;
  double charge = 0;
  std::vector<double> atoms(25), masses(5);
  std::vector<int> b(6, -9);
  RdGEOM(natoms, nd1, nd2, atoms, masses, nmol, b, charge, mult);
  EXPECT_EQ(natoms, 5);
  EXPECT_EQ(nd1, 0) << "a $ndummy after $end does not count";
  EXPECT_EQ(nd2, 0);
  EXPECT_EQ(nmol, 2);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 3);
  EXPECT_EQ(b[2], 5);
  EXPECT_DOUBLE_EQ(charge, 1.5);
  EXPECT_EQ(mult, 2);
  // The fifth centre starts at 4 * 5 = 20, with its charge there and x to z at 21 to 23.
  EXPECT_EQ(atom_label(&atoms[20]), "n2      ");
  EXPECT_DOUBLE_EQ(atoms[20], 7.0);
  EXPECT_DOUBLE_EQ(atoms[21], -4.0);
  EXPECT_DOUBLE_EQ(atoms[23], -6.0);
  EXPECT_DOUBLE_EQ(masses[4], 14.003074);
  EXPECT_EQ(getivalf("npsp"), 0);

  put("job.control", "$natoms      5\n$ndummy     1     2\n$charge 0\n$multiplicity 1\n$end\n");
  nmol = -1;
  // The bounds from the first call are wiped, so b[1] can show that the second call did not set
  // it.
  b.assign(6, -9);
  RdGEOM(natoms, nd1, nd2, atoms, masses, nmol, b, charge, mult);
  EXPECT_EQ(nd1, 1);
  EXPECT_EQ(nd2, 2);
  EXPECT_EQ(nmol, -1) << "mode -1 leaves nmol and the bounds";
  EXPECT_EQ(b[1], -9);
}

// Positions are copied from the coordinate file into atoms, and from there into every primitive of
// the shells on each atom.
TEST_F(ReadCoord, GetCoordRefreshesAtomsAndBasis) {
  put("job.coord", kTwoMolecules);
  // Three primitives of 13 numbers each; the position of the shell's atom takes the last three, 10
  // to 12.
  std::vector<double> atoms(25, 0.0), basdat(13 * 3, 0.0);
  atoms[0] = 6.0;
  // Shell 1 on atom 4 with primitives 1-2, shell 2 on atom 1 with primitive 3.
  std::vector<int> inx(24, 0);
  // Each shell has 12 integers. Element 0 is the number of primitives before the shell, element 1
  // its atom counted from 1, and element 4 its last primitive. Shell 1 thus covers primitives 1
  // and 2, shell 2 only primitive 3.
  inx[0] = 0, inx[1] = 4, inx[4] = 2;
  inx[12] = 2, inx[13] = 1, inx[16] = 3;
  GetCoord(5, 0, 2, inx.data(), atoms.data(), basdat.data());
  EXPECT_DOUBLE_EQ(atoms[0], 6.0) << "charges stay";
  EXPECT_DOUBLE_EQ(atoms[16], -1.0);
  // z in the second primitive, from atom 4; the line below checks x in the third primitive, from
  // atom 1.
  EXPECT_DOUBLE_EQ(basdat[13 + 12], -3.0);
  EXPECT_DOUBLE_EQ(basdat[26 + 10], 1.0);
}

TEST_F(ReadCoord, FatalMessages) {
  int n = 0, d1 = 0, d2 = 0, nmol = 0, mult = 0;
  double charge = 0;
  std::vector<double> atoms(25), masses(5);
  std::vector<int> b(6);
  // The same call is used throughout, and the files present at the time decide the message:
  // without a control file it is error 9, with only the control file error 10.
  auto rdgeom = [&] { RdGEOM(n, d1, d2, atoms, masses, nmol, b, charge, mult); };
  EXPECT_EQ(fatal_of(rdgeom),
            "** Error no. 9 in File IO routine <RdGEOM> **| GEOM=READ Specified but old "
            "<control> File Does Not Exist");
  put("job.control", "$natoms      5\n$charge 0\n$multiplicity 1\n$end\n");
  EXPECT_EQ(fatal_of(rdgeom),
            "** Error no. 10 in File IO routine <RdGEOM> **| GEOM=READ Specified but old "
            "<coord> File Does Not Exist");
  // 124 characters are the header with its newline (13) and one whole centre line (110 + 1).
  // Reading therefore meets the end of the file where a line or "$end" should come.
  put("job.coord", std::string(kTwoMolecules).substr(0, 124));
  std::vector<std::string> lab(5);
  std::vector<double> xyz(15);
  EXPECT_EQ(fatal_of([&] {
              open_old(1, "job.coord");
              RdCoord(1, 5, lab, xyz.data(), -1, b);
            }),
            "** Error no. 4 in File IO routine <RdCoord> **| No End-Of-File marker ($end) found "
            "on <coord> file");
  // Mode 1 reads natoms centre lines; a separator among them stops the job.
  put("job.coord", kTwoMolecules);
  // In mode 1 the separator is not skipped. Three centres are read, and "$molecule" then stands
  // where the fourth is expected.
  const std::string sep = fatal_of([&] {
    open_old(1, "job.coord");
    RdCoord(1, 4, lab, xyz.data(), 1, b);
  });
  EXPECT_NE(sep.find("Centre line 4 expected, found \"$molecule\" (file job.coord)"),
            std::string::npos)
      << sep;
  // Dummy counts that are not centres of $natoms stop naming the file.
  const struct {
    const char* ndummy;
    const char* message;
  } counts[] = {
      {"$ndummy     3     3", "The $ndummy counts 3 and 3 do not fit $natoms 5"},
      {"$ndummy     6     0", "The $ndummy counts 6 and 0 do not fit $natoms 5"},
      {"$ndummy    -1     0", "The $ndummy counts -1 and 0 do not fit $natoms 5"},
      {"$ndummy     0    -2", "The $ndummy counts 0 and -2 do not fit $natoms 5"},
  };
  // The coordinate file from above is still in place, so the $ndummy line is the one thing that
  // differs between rows. 3 + 3 fails on the sum, 6 + 0 on a single count, and the last two rows
  // on a negative one.
  for (const auto& c : counts) {
    put("job.control", "$natoms      5\n" + std::string(c.ndummy) + "\n$charge 0\n$multiplicity 1\n$end\n");
    const std::string f = fatal_of(rdgeom);
    EXPECT_NE(f.find(std::string(c.message) +
                     " (each at least 0, their sum at most $natoms) (file job.control)"),
              std::string::npos)
        << f;
  }
  put("job.control", "$natoms      5\n$ndummy     2     3\n$charge 0\n$multiplicity 1\n$end\n");
  open_old(1, "job.control");
  // Only the unit is passed in, so the limit of 5 comes from the $natoms line of the same file. 2
  // + 3 reaches it exactly and is accepted.
  cntrl_ndummy(1, d1, d2);
  io::close(1);
  EXPECT_EQ(d1 + d2, 5) << "every centre a dummy still fits";
}

}  // namespace
