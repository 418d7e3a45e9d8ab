// The foreign geometry readers.
//   SameMolecule     one fixture a style (formyl chloride in the frame of
//                    the Z-matrix and MOPAC readers), read by its reader,
//                    against the molecule's coordinates
//   SameMoleculeJob  the same fixtures through the geometry card: the
//                    .coord records of every style agree
//   ReaderCases      layouts' edge cases: centres, molecules, deck position
//   ReaderStops      bad inputs: message and routine, never a crash
//   InternalCoords   Z-matrix and MOPAC decks place a fourth centre at
//                    dihedrals 0, 60, -60, 180 (independent torsion)
//   Zmatin*          the deck Z-matrix copied to .zmat, its centre labels
//                    and its refusals
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/textutil.h"
#include "molecule/geometry.h"
#include "molecule/readers.h"
#include "molecule/readforeign.h"
#include "molecule/tests/geomjob.h"
#include "tests/support/refgeom.h"

namespace {

using geomtest::fixture;
using geomtest::GeomJob;
using geomtest::kDeck;

// Any file-style input goes through this one unit; put_text closes it before each use, so a test
// can run several texts in turn.
constexpr int kFile = 34;
constexpr double kPi = 3.14159265358979323846;
// The factor is checked against .coord records, where positions are in bohr. It differs from the
// Z-matrix factor below by about 2.6e-11 relative. That vanishes under a tolerance of 1e-6 but not
// under one of 1e-12: 0.96 angstrom would already be off by 2.5e-11.
constexpr double kAngs = 1.8897259912491984;  // bohr per angstrom
// Divide Z-matrix results by this value, not by kAngs, or the 1e-12 checks in InternalCoords fail.
constexpr double kZmatBohr = 1.8897259912;    // the Z-matrix style's own factor

enum class Style { Rv90, Pdb, Mopa, Car, Zmat, Hin, Mol, Xlb };

// What a reader returned. xnuc holds five doubles a centre: the charge first, then x, y, z;
// atom_label takes the whole record. Centre numbers count from 1, so centre 2 starts at xnuc[5].
// nmol and nmolend are filled in the car style alone; elsewhere they keep the values run() gave
// them.
struct Read {
  int nat = 0, nmol = 0;
  std::vector<int> nmolend;
  std::vector<double> xnuc;
  std::string label(int i) const { return xal::rtrim(xal::atom_label(xnuc.data() + 5 * (i - 1))); }
  // The pointer looks into xnuc, so it holds as long as this Read lives and its vector is not
  // resized.
  const double* rec(int i) const { return xnuc.data() + 5 * (i - 1); }
};

// Base of the reader tests. put_text lays the input down as a file and opens it, run() hands that
// unit to one reader and collects the result, and the test then compares the centres or, for a
// deck, asks next_line() where the reading stopped.
class Readers : public GeomJob {
 protected:
  // The text as the file's exact bytes, opened on `unit`.
  void put_text(int unit, const std::string& name, const std::string& text) {
    // The unit may still be open from an earlier text in the same test, so it is released before
    // the file is rewritten.
    xal::io::close(unit);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // open below reads the file. Binary mode keeps the line ends as given. The text goes to dir /
    // name but is opened by its bare name, so both must mean the job directory.
    std::ofstream(dir / name, std::ios::binary) << text;
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Old;
    // ASSERT_EQ needs a function returning void, which is why the opening sits in this helper and
    // not in run(), which returns a Read.
    ASSERT_EQ(xal::io::open(unit, name, spec), 0);
  }
  // Runs the reader of `style` on `text`, given as the deck (unit "inp")
  // or as a file on unit 34; room for `room` centres.
  Read run(Style s, const std::string& text, bool as_deck, int room = 50) {
    // A deck must go on kDeck because the tests look at the line that follows the geometry there
    // once the reader has returned.
    const int unit = as_deck ? kDeck : kFile;
    put_text(unit, as_deck ? "deck.txt" : "geom.in", text);
    Read r;
    // The span handed to the reader has exactly 5 * room doubles, and its length is how the reader
    // learns its limit: room 2 gives 10 doubles. The fill of -99 makes a slot that was left
    // unwritten show up in a comparison, where a zero could pass for a coordinate.
    r.xnuc.assign(5 * std::size_t(room), -99.0);
    // Entries 0 to 10, so a car input in these tests can close at most ten molecules. The -1
    // cannot be taken for a centre number.
    r.nmolend.assign(11, -1);
    std::span<double> x(r.xnuc);
    // There is no default branch: a new Style without a case here would come back with nat 0 and
    // the fill values untouched.
    switch (s) {
      case Style::Rv90:
        xal::rdrv90(unit, x, r.nat);
        break;
      case Style::Pdb:
        xal::rdpdb(unit, x, r.nat);
        break;
      case Style::Mopa:
        xal::readmopac(unit, x, r.nat);
        break;
      case Style::Car:
        xal::rdcar(unit, x, r.nat, r.nmol, r.nmolend);
        break;
      case Style::Zmat:
        // The 0 is the print level, under which the tables seen at level 3 are not asked for. The
        // 500 is the room for Z-matrix lines, a limit separate from the length of x: dummy lines
        // take up lines but give no centre.
        xal::rdzmatin(unit, 0, x, 500, r.nat);
        break;
      case Style::Hin:
        xal::readhyper(unit, x, r.nat);
        break;
      case Style::Mol:
        xal::readmol(unit, x, r.nat);
        break;
      case Style::Xlb:
        xal::readxlb(unit, x, r.nat);
        break;
    }
    return r;
  }
};

// Expected centres: symbol, charge, x, y, z (angstrom).
struct Centre {
  // Lower case, since the stored label is compared as it stands: an input "Cl" must come back as
  // "cl".
  const char* sym;
  double q, x, y, z;
};
// Carbon sits at the origin with O on +z, H on +x and Cl on -y, at three different distances. Each
// axis is used once, so a reader that swaps two axes or loses the sign of y fails. O on z and H in
// the xz plane also fit the frame in which the internal-coordinate readers place their first three
// centres.
const std::vector<Centre> kFormyl = {
    {"c", 6, 0, 0, 0}, {"o", 8, 0, 0, 1.2}, {"h", 1, 1.1, 0, 0}, {"cl", 17, 0, -1.75, 0}};

// Compares the centres one by one in input order, so a reader that returns the right molecule in
// another order fails. unit_factor is the number of stored units in an angstrom: kZmatBohr for the
// Z-matrix reader, 1.0 for the readers that keep angstroms.
void expect_centres(const Read& r, const std::vector<Centre>& want, double unit_factor,
                    const std::string& why) {
  // This must stop the function: the loop below indexes want by the reader's own count.
  ASSERT_EQ(r.nat, int(want.size())) << why;
  for (int i = 1; i <= r.nat; ++i) {
    const Centre& c = want[std::size_t(i - 1)];
    const double* p = r.rec(i);
    // Charges are whole numbers, which a double holds exactly, so they are compared without a
    // tolerance.
    EXPECT_EQ(p[0], c.q) << why << " centre " << i;
    EXPECT_NEAR(p[1] / unit_factor, c.x, 1e-6) << why << " centre " << i;
    EXPECT_NEAR(p[2] / unit_factor, c.y, 1e-6) << why << " centre " << i;
    EXPECT_NEAR(p[3] / unit_factor, c.z, 1e-6) << why << " centre " << i;
    EXPECT_EQ(r.label(i), c.sym) << why << " centre " << i;
  }
}

// ---------------------------------------------------------------- one molecule

struct StyleCase {
  const char* word;
  Style style;
  const char* fixture;
  bool deck;
};
// The car style is listed twice because it is read both from the deck and from a file of its own.
// The deck rows carry an extra check in the test: the reader must leave the card after the
// geometry unread.
const StyleCase kStyles[] = {{"rv90", Style::Rv90, "formyl_rv90.deck", true},
                             {"pdb", Style::Pdb, "formyl.pdb", false},
                             {"mopa", Style::Mopa, "formyl.mop", false},
                             {"car", Style::Car, "formyl.car", false},
                             {"car", Style::Car, "formyl_car.deck", true},
                             {"zmat", Style::Zmat, "formyl_zmat.deck", true},
                             {"hin", Style::Hin, "formyl.hin", false},
                             {"mol", Style::Mol, "formyl.mol", false},
                             {"xlb", Style::Xlb, "formyl.xlb", false}};

class SameMolecule : public Readers, public ::testing::WithParamInterface<StyleCase> {};

// Runs one fixture through its reader directly, without the geometry card, so a failure here
// points at the reader itself and not at the choice of style or the unit conversion behind the
// card.
TEST_P(SameMolecule, RecordsAgree) {
  const StyleCase& c = GetParam();
  const Read r = run(c.style, fixture(c.fixture), c.deck);
  expect_centres(r, kFormyl, c.style == Style::Zmat ? kZmatBohr : 1.0, c.fixture);
  if (c.deck) {
    // Reading one line too many would swallow this card, and the driver would then miss the basis.
    EXPECT_EQ(next_line(), "basis=3-21g") << c.fixture;
  }
  if (c.style == Style::Car) {
    EXPECT_EQ(r.nmol, 1);
    // Entry k is the number of the last centre of molecule k, so a single molecule of four centres
    // has 4 in entry 1.
    EXPECT_EQ(r.nmolend[1], 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, SameMolecule, ::testing::ValuesIn(kStyles));

// Through the geometry card: every style's .coord holds the same molecule.
using SameMoleculeJob = GeomJob;

TEST_F(SameMoleculeJob, CoordRecordsAgreeForEveryStyle) {
  struct Job {
    const char* card;
    const char* fixture;  // copied into the job directory, or the deck lines
    bool deck;
  };
  const Job jobs[] = {{"geom=xal", nullptr, true},
                      {"geom=read", nullptr, true},
                      {"geom=rv90", "formyl_rv90.deck", true},
                      {"geom=PDB file=g.pdb", "formyl.pdb", false},  // PDB matches pdb
                      {"geom=mopac file=g.mop", "formyl.mop", false},  // mopac matches mopa
                      {"geom=car", "formyl_car.deck", true},
                      {"geom=car file=g.car", "formyl.car", false},
                      {"geom=zmat", "formyl_zmat.deck", true},
                      {"geom=hin file=g.hin", "formyl.hin", false},
                      {"geom=mol file=g.mol", "formyl.mol", false},
                      {"geom=xlb file=g.xlb", "formyl.xlb", false}};
  for (const Job& j : jobs) {
    std::string text = std::string(j.card) + "\n";
    // Three kinds of deck: geom=xal has its centres written out here, the other deck styles append
    // their fixture, which ends with the basis card, and the rest carry that card alone because
    // their centres come from a file or from the earlier job.
    if (std::string(j.card) == "geom=xal")
      text += "C 0 0 0\nO 0 0 1.2\nH 1.1 0 0\nCl 0 -1.75 0\nbasis=3-21g\n";
    else if (j.deck && j.fixture)
      text += fixture(j.fixture);
    else
      text += "basis=3-21g\n";
    if (!j.deck) {
      const std::string card(j.card);
      // Skips the five characters of "file=" and takes the remainder as the name, so file= must
      // stay the last word of the card. In "geom=PDB file=g.pdb" it is found at index 9, and the
      // name starts at index 14.
      const std::string name = card.substr(card.find("file=") + 5);
      std::ofstream(dir / name, std::ios::binary) << fixture(j.fixture);
    }
    deck(text);
    xal::nuclrea(kDeck, true);
    const auto c = coord_lines();
    // Guards the indexing of kFormyl below. It also ends the whole test, so styles later in the
    // table are not tried after a wrong count.
    ASSERT_EQ(c.size(), kFormyl.size()) << j.card;
    for (std::size_t i = 0; i < c.size(); ++i) {
      // In a .coord line the charge is the fourth value, after x, y and z, unlike the xnuc record,
      // where it comes first.
      EXPECT_EQ(c[i].v[3], kFormyl[i].q) << j.card;
      // One factor serves all styles here, the Z-matrix included: its own factor shifts these
      // coordinates by less than 1e-10 angstrom, far below the tolerance.
      EXPECT_NEAR(c[i].v[0] / kAngs, kFormyl[i].x, 1e-6) << j.card << " centre " << i + 1;
      EXPECT_NEAR(c[i].v[1] / kAngs, kFormyl[i].y, 1e-6) << j.card << " centre " << i + 1;
      EXPECT_NEAR(c[i].v[2] / kAngs, kFormyl[i].z, 1e-6) << j.card << " centre " << i + 1;
    }
    // For the jobs with a file this shows that the deck was left right after the geometry card;
    // for the deck styles, that reading stopped at the end of the centres.
    EXPECT_EQ(next_line(), "basis=3-21g") << j.card;
  }
}

// ---------------------------------------------------------------- edge cases

struct EdgeCase {
  const char* why;
  Style style;
  bool deck;
  std::string text;
  std::vector<Centre> centres;
  std::vector<int> nmolend;  // car: entries 0..nmol
  const char* next;          // deck: the line left for the driver ("" when not checked)
};

class ReaderCases : public Readers, public ::testing::WithParamInterface<EdgeCase> {};

// The unit factor is fixed at 1.0, so rows must use readers that store angstroms; a Z-matrix row
// would need kZmatBohr. The molecule bounds are checked for rows that list them, which the car
// rows do.
TEST_P(ReaderCases, Centres) {
  const EdgeCase& c = GetParam();
  const Read r = run(c.style, c.text, c.deck);
  expect_centres(r, c.centres, 1.0, c.why);
  if (!c.nmolend.empty()) {
    // The list has one entry more than there are molecules, because entry 0 is the start value 0.
    // For {0, 2, 3} nmol must be 2: centres 1 and 2 form the first molecule, centre 3 the second.
    ASSERT_EQ(r.nmol, int(c.nmolend.size()) - 1) << c.why;
    for (std::size_t k = 0; k < c.nmolend.size(); ++k)
      EXPECT_EQ(r.nmolend[k], c.nmolend[k]) << c.why;
  }
  if (*c.next) {
    EXPECT_EQ(next_line(), c.next) << c.why;
  }
}

// The H-O-H angle of the water inputs, in radians. With bonds of 0.96 the third centre is expected
// at x = 0.96 sin = 0.929 and z = 0.96 cos = -0.240; z is negative because the angle is above 90
// degrees.
const double kA = 104.5 * kPi / 180;

// Builds one fixed-column car atom line: the name in columns 1 to 5, three coordinates of 15
// columns each up to column 50, blanks up to column 71, the element from column 72, then a charge
// field that fills the line to 80. Columns matter to the reader, so keep the widths when changing
// this.
std::string car(const char* name, double x, double y, double z, const char* el) {
  char b[120];
  std::snprintf(b, sizeof b, "%-5s%15.9f%15.9f%15.9f", name, x, y, z);
  std::string l = xal::pad(b, 71) + xal::pad(el, 2) + "  0.000";
  return l + "\n";
}

// Numbers behind some rows: in the xlb row 20000000000 has ten implied decimals and reads as 2.0,
// which the factor 0.5 turns into 1.0; in the rv90 row 6000000 has six and reads as charge 6. In
// the pdb row the name C starts in column 14 and is carbon, while CA starts in column 13 and is
// calcium, charge 20. In the mopa row bound to the second centre, z is measured back from H at
// 1.0: 1.0 - 0.8 cos 70 = 0.726.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReaderCases,
    ::testing::Values(
        EdgeCase{"xlb: factor 0.5, implied decimals, skipped lines",
                 Style::Xlb,
                 false,
                 "$title\n$coord     0.5000000000\n        skipped\n"
                 "   2.0000000000     20000000000   -4.0000000000      N \n$end\n",
                 {{"n", 7, 1.0, 1.0, -2.0}},
                 {},
                 ""},
        EdgeCase{"xlb: $coord with no factor puts every centre at the origin",
                 Style::Xlb,
                 false,
                 "$coord\n   2.0000000000    1.0000000000   -4.0000000000      H \n$connectivity\n",
                 {{"h", 1, 0, 0, 0}},
                 {},
                 ""},
        EdgeCase{
            "mol: three blank lines, count 3, the bond block ignored",
            Style::Mol,
            false,
            "\n\n\n  3  2\n    0.0000    0.0000    0.1173 O\n    0.0000    0.7572   -0.4692 H\n"
            "    0.0000   -0.7572   -0.4692 H\n  1  2  1\n  1  3  1\n",
            {{"o", 8, 0, 0, 0.1173}, {"h", 1, 0, 0.7572, -0.4692}, {"h", 1, 0, -0.7572, -0.4692}},
            {},
            ""},
        EdgeCase{"mol: a count of 0 gives no centre", Style::Mol, false, "  0\n", {}, {}, ""},
        EdgeCase{"hin: two molecules, each closed by endmol",
                 Style::Hin,
                 false,
                 "mol 1\natom 1 - O OW - 0 0 0 0.1173 2 2 s 3 s\natom 2 - H HW - 0 0 0.7572 "
                 "-0.4692 1 1 s\n"
                 "endmol 1\nmol 2\natom 1 - Na Na - 1 5.0 0 0 0\nendmol 2\n",
                 {{"o", 8, 0, 0, 0.1173}, {"h", 1, 0, 0.7572, -0.4692}, {"na", 11, 5, 0, 0}},
                 {},
                 ""},
        EdgeCase{"hin: no endmol, the reading ends at the end of the file",
                 Style::Hin,
                 false,
                 "mol 1\natom 1 - D H - 0 1.0 2.0 3.0\n",
                 {{"d", 1, 1, 2, 3}},
                 {},
                 ""},
        EdgeCase{"pdb: headers, TER and CONECT skipped, END ends; C and CA",
                 Style::Pdb,
                 false,
                 "HEADER    TEST\nCRYST1    1.000    1.000    1.000\n"
                 "ATOM      1  C   LIG A   1       1.000   2.000   3.000\n"
                 "TER       2\n"
                 "hetatm    3 CA   CA  A   2      -1.500   0.250    .500\n"
                 "CONECT    1    3\nEND\n"
                 "ATOM      4  N   LIG A   1       9.000   9.000   9.000\n",
                 {{"c", 6, 1, 2, 3}, {"ca", 20, -1.5, 0.25, 0.5}},
                 {},
                 ""},
        EdgeCase{"pdb: ENDMDL ends the first model",
                 Style::Pdb,
                 false,
                 "MODEL        1\nATOM      1  H   LIG A   1       0.000   0.000   0.000\nENDMDL\n"
                 "MODEL        2\nATOM      1  H   LIG A   1       1.000   0.000   0.000\nENDMDL\n",
                 {{"h", 1, 0, 0, 0}},
                 {},
                 ""},
        EdgeCase{"car in the deck: two molecules, end end, the card left",
                 Style::Car,
                 true,
                 "PBC=OFF\ntitle\n" + car("O1", 0, 0, 0.1173, "O") +
                     car("H2", 0, 0.7572, -0.4692, "H") + "end\n" + car("Ar3", 4, 0, 0, "Ar") +
                     "end\nend\nbasis\n",
                 {{"o", 8, 0, 0, 0.1173}, {"h", 1, 0, 0.7572, -0.4692}, {"ar", 18, 4, 0, 0}},
                 {0, 2, 3},
                 "basis"},
        EdgeCase{
            "car file: END END is one molecule, as end end is",
            Style::Car,
            false,
            "!BIOSYM archive 3\nPBC=OFF\ntitle\n!DATE\n" + car("He1", 0, 0, 0, "He") + "END\nEND\n",
            {{"he", 2, 0, 0, 0}},
            {0, 1},
            ""},
        EdgeCase{"car file ending without end: the last molecule is closed",
                 Style::Car,
                 false,
                 "!BIOSYM archive 3\nPBC=OFF\ntitle\n!DATE\n" + car("He1", 0, 0, 0, "He") +
                     "end\n" + car("He2", 3, 0, 0, "He"),
                 {{"he", 2, 0, 0, 0}, {"he", 2, 3, 0, 0}},
                 {0, 1, 2},
                 ""},
        EdgeCase{"rv90: carbon at the origin, charge in implied decimals; next line left",
                 Style::Rv90,
                 true,
                 "n=c          6000000       0.0       0.0       0.0\nbasis=sto-3g\n",
                 {{"c", 6, 0, 0, 0}},
                 {},
                 "basis=sto-3g"},
        EdgeCase{"mopa: water in the xz plane",
                 Style::Mopa,
                 false,
                 "PM3\nwater\n\n  O\n  H 0.96 1\n  H 0.96 1 104.5 1 0.0 0 1 2 0\n",
                 {{"o", 8, 0, 0, 0},
                  {"h", 1, 0, 0, 0.96},
                  {"h", 1, 0.96 * std::sin(kA), 0, 0.96 * std::cos(kA)}},
                 {},
                 ""},
        EdgeCase{
            "mopa: third centre on the second, seven numbers; a line of zeros ends",
            Style::Mopa,
            false,
            "PM3\nt\n\nO\nH 1.0 1\nH 0.8 1 70.0 1 2 1 0\n0 0 0 0\nH 1.0 1 90.0 1 0.0 0 1 2 3\n",
            {{"o", 8, 0, 0, 0},
             {"h", 1, 0, 0, 1.0},
             {"h", 1, 0.8 * std::sin(70 * kPi / 180), 0, 1.0 - 0.8 * std::cos(70 * kPi / 180)}},
            {},
            ""},
        EdgeCase{"mopa: a word that is not a centre line ends the geometry",
                 Style::Mopa,
                 false,
                 "PM3\nt\n\nHe\nC1 end of the geometry\n",
                 {{"he", 2, 0, 0, 0}},
                 {},
                 ""},
        EdgeCase{"mopa: a tab after the symbol is a blank",
                 Style::Mopa,
                 false,
                 "PM3\nt\n\nHe\nH\t0.9 1\n",
                 {{"he", 2, 0, 0, 0}, {"h", 1, 0, 0, 0.9}},
                 {},
                 ""}));

// ---------------------------------------------------------------- bad input

struct StopCase {
  const char* why;
  Style style;
  bool deck;
  std::string text;
  std::string message;  // the fatal message begins with this
  const char* routine;  // the routine word holds this
  // Number of centres that xnuc can hold in this run. The default is ample for these inputs; the
  // last row sets 2 and supplies three atoms to reach the limit.
  int room = 50;
};

class ReaderStops : public Readers, public ::testing::WithParamInterface<StopCase> {};

// run() is called inside the lambda because the reader is expected to end the program there. The
// reason is then taken from the recorded fatal message and routine, so a stop for the wrong cause
// fails as well.
TEST_P(ReaderStops, Stops) {
  const StopCase& c = GetParam();
  const auto t = xaltest::expect_termination([&] { run(c.style, c.text, c.deck, c.room); });
  EXPECT_EQ(t.status, 1) << c.why;
  // Compares just the first part of the message, so a row may leave out a tail that varies, such
  // as the file name after "(file " or the number after "room for".
  EXPECT_EQ(fatal_message().substr(0, c.message.size()), c.message)
      << c.why << ": " << fatal_message();
  EXPECT_NE(fatal_routine().find(c.routine), std::string::npos) << c.why << ": " << fatal_routine();
}

const std::string kPdbHead = "HEADER    TEST\n";
const std::string kMopHead = "PM3\ntitle\n\n";

// The mopa rows on references break one rule each: the third centre must refer to centres 1 and 2,
// so 2 and 3 is refused; the fourth needs three different centres, so 1, 2, 2 is refused, as is a
// 0. Two more rows have valid references but a degenerate geometry: an angle of 180 puts all three
// on one line, where no dihedral exists, and a bond of 0.0 puts two of them at one place. Those
// stops come from the vector routines, hence azimuth and bondvec as the routine.
INSTANTIATE_TEST_SUITE_P(
    BadInput, ReaderStops,
    ::testing::Values(
        StopCase{"xlb without $end", Style::Xlb, false,
                 "$coord 1.0\n   0.0000000000    0.0000000000    0.0000000000      H \n",
                 "End of file when reading XLB file", "readxlb"},
        StopCase{"xlb empty file", Style::Xlb, false, "", "End of file when reading XLB file",
                 "readxlb"},
        StopCase{"xlb symbol not in the table", Style::Xlb, false,
                 "   0.0000000000    0.0000000000    0.0000000000      Zq\n$end\n",
                 "unidentified atomic symbol zq", "readxlb"},
        StopCase{"xlb coordinate that is no number", Style::Xlb, false,
                 "   0.00000x0000    0.0000000000    0.0000000000      H \n$end\n",
                 "Coordinate is not a number (file geom.in, line 1)", "readxlb"},
        StopCase{"mol empty file", Style::Mol, false, "", "End of file when reading MOL file",
                 "readmol"},
        StopCase{"mol blank lines only", Style::Mol, false, "\n\n\n",
                 "End of file when reading MOL file", "readmol"},
        StopCase{"mol truncated centre lines", Style::Mol, false,
                 "\n  3\n    0.0000    0.0000    0.1173 O\n    0.0000    0.7572   -0.4692 H\n",
                 "End of file when reading MOL file", "readmol"},
        StopCase{"mol count line not a number", Style::Mol, false, "\nwater\n",
                 "MOL count line is not a number (file geom.in, line 2)", "readmol"},
        StopCase{"mol centre line too short for its symbol", Style::Mol, false,
                 "  1\n    0.0000    0.0000    0.1173\n", "unidentified atomic symbol", "readmol"},
        StopCase{"hin atom line with too few numbers", Style::Hin, false,
                 "mol 1\natom 1 - O OW - 0 0.0 0.0\nendmol 1\n",
                 "Atom line with fewer than 10 words (file geom.in, line 2)", "readhyper"},
        StopCase{"hin element not in the table", Style::Hin, false, "atom 1 - Qq ** - 0 0 0 0\n",
                 "unidentified atomic symbol qq", "readhyper"},
        StopCase{"pdb empty file", Style::Pdb, false, "", "No ATOM or HETATM record found",
                 "rdpdb"},
        StopCase{"pdb truncated atom record", Style::Pdb, false,
                 kPdbHead + "ATOM      1  O   HOH A   1       0.000   0.000\n",
                 "PDB atom record ends before column 54 (file geom.in, line 2)", "rdpdb"},
        StopCase{"pdb atom name not in the table", Style::Pdb, false,
                 kPdbHead + "ATOM      1 HG21 LIG A   1       0.000   0.000   0.000\n"
                            "ATOM      2 HD11 LIG A   1       0.000   0.000   1.000\n",
                 "unidentified atomic symbol hd", ""},
        StopCase{"car symbol not in the table", Style::Car, false,
                 "a\nb\nc\nd\n" + car("X1", 0, 0, 0, "Zz"), "unidentified atomic symbol zz", ""},
        StopCase{"rv90 charge that is no number", Style::Rv90, true,
                 "n=c       six       0.0       0.0       0.0\n",
                 "Nuclear charge is not a number (deck line 1 after the geometry card)", "rdrv90"},
        StopCase{"mopa empty file", Style::Mopa, false, "",
                 "End of file in the three MOPAC header lines", "readmopac"},
        StopCase{"mopa second centre without its bond length", Style::Mopa, false,
                 kMopHead + "O\nH\n", "MOPAC centre 2 has no bond length (file geom.in, line 5)",
                 "readmopac"},
        StopCase{"mopa third centre line ends early", Style::Mopa, false,
                 kMopHead + "O\nH 1.0 1\nH 1.0 1 90.0 1\n",
                 "MOPAC centre 3 line ends before its seven numbers", "readmopac"},
        StopCase{"mopa fourth centre with too few numbers", Style::Mopa, false,
                 kMopHead + "O\nH 1.0 1\nH 1.0 1 90.0 1 0 0 1 2 0\nF 1.0 1 90.0 1 60.0 1 1 2\n",
                 "MOPAC centre line has fewer than nine numbers (file geom.in, line 7)",
                 "readmopac"},
        StopCase{"mopa third centre on references 2 and 3", Style::Mopa, false,
                 kMopHead + "O\nH 1.0 1\nH 1.0 1 90.0 1 0 0 2 3 0\n",
                 "incorrect connecting atoms for atom #3", "readmopac"},
        StopCase{"mopa fourth centre on references 1, 2, 2", Style::Mopa, false,
                 kMopHead + "O\nH 1.0 1\nH 1.0 1 90.0 1 0 0 1 2 0\nF 1.0 1 90.0 1 60.0 1 1 2 2\n",
                 "error in connectng atom definition at", "readmopac"},
        StopCase{"mopa reference 0", Style::Mopa, false,
                 kMopHead + "O\nH 1.0 1\nH 1.0 1 90.0 1 0 0 1 2 0\nF 1.0 1 90.0 1 60.0 1 1 2 0\n",
                 "error in connectng atom definition at", "readmopac"},
        StopCase{"mopa reference chain on one line", Style::Mopa, false,
                 kMopHead + "O\nH 1.0 1\nH 1.0 1 180.0 1 0 0 2 1 0\nF 1.0 1 90.0 1 60.0 1 3 2 1\n",
                 "vectors in azimuth are almost collinear", "azimuth"},
        // A centre line whose symbol is not in the table (C1, XX, a typing
        // slip) is refused, not taken as the end of the geometry.
        StopCase{"mopa centre line with the symbol C1", Style::Mopa, false,
                 kMopHead + "He\nC1 1.0 1\n",
                 "Unknown atomic symbol \"C1\" on a MOPAC centre line (file ", "readmopac"},
        StopCase{"mopa centre line with the symbol XX", Style::Mopa, false,
                 kMopHead + "O\nH 1.0 1\nXX 1.0 1 90.0 1 0 0 1 2 0\n",
                 "Unknown atomic symbol \"XX\" on a MOPAC centre line (file ", "readmopac"},
        StopCase{"mopa two references at one place", Style::Mopa, false,
                 kMopHead + "O\nH 0.0 1\nH 1.0 1 90.0 1 0 0 1 2 0\nF 1.0 1 90.0 1 60.0 1 2 1 3\n",
                 "bondvec called with coinciding atoms", "bondvec"},
        StopCase{"more centres than the room", Style::Hin, false,
                 "atom 1 - H - - 0 0 0 0\natom 2 - H - - 0 0 0 1\natom 3 - H - - 0 0 0 2\n",
                 "Too many centres in geometry input, room for", "readhyper", 2}));

// ---------------------------------------------------------------- internal coordinates

class InternalCoords : public Readers,
                       public ::testing::WithParamInterface<std::tuple<bool, double>> {};

// IUPAC torsion p0-p1-p2-p3 in degrees.
double torsion(const double* p0, const double* p1, const double* p2, const double* p3) {
  // The shared helper works in radians; the inputs and the comparison below are in degrees.
  return xaltest::torsion(p0, p1, p2, p3) * 180.0 / kPi;
}

// Places the same fluorine through either reader, then recovers bond length, angle and dihedral
// from the Cartesian result alone. The water is checked first, since the later formulas assume
// that O is at the origin and H2 on +z.
TEST_P(InternalCoords, FourthCentreDihedral) {
  const auto [zmat, d] = GetParam();
  char line[160];
  Read r;
  // Water, then F bound to O at 1.4 angstrom, 100 degrees to H2, dihedral d to H3.
  if (zmat) {
    // In the Z-matrix line each reference stands before its value: atom 1 and 1.4, atom 2 and
    // 100.0, atom 3 and the dihedral.
    std::snprintf(line, sizeof line,
                  "o\nh 1 0.96\nh 1 0.96 2 104.5\nf 1 1.4 2 100.0 3 %.1f\n\nbasis\n", d);
    r = run(Style::Zmat, line, true);
  } else {
    // The MOPAC line gives the three values first, each followed by a 0 or 1 flag, and the three
    // references at the end. Both texts must describe the same molecule, so change them together.
    std::snprintf(line, sizeof line,
                  "%sO\nH 0.96 1\nH 0.96 1 104.5 1 0 0 1 2 0\nF 1.4 1 100.0 1 %.1f 1 1 2 3\n",
                  kMopHead.c_str(), d);
    r = run(Style::Mopa, line, false);
  }
  ASSERT_EQ(r.nat, 4);
  // Brings lengths back to angstroms. It must be the reader's own factor, given the tolerance of
  // 1e-12 below.
  const double f = zmat ? kZmatBohr : 1.0;
  // Water in the frame: O at the origin, H2 on +z, H3 in the xz plane.
  EXPECT_NEAR(r.rec(2)[3] / f, 0.96, 1e-12);
  EXPECT_NEAR(r.rec(3)[1] / f, 0.96 * std::sin(kA), 1e-12);
  EXPECT_NEAR(r.rec(3)[2] / f, 0.0, 1e-12);
  EXPECT_NEAR(r.rec(3)[3] / f, 0.96 * std::cos(kA), 1e-12);
  // The + 1 steps over the charge to x.
  const double *o = r.rec(1) + 1, *h2 = r.rec(2) + 1, *h3 = r.rec(3) + 1, *fl = r.rec(4) + 1;
  // Oxygen is at the origin, so the length of the fluorine's position vector is the F-O bond.
  const double dfo = std::sqrt(fl[0] * fl[0] + fl[1] * fl[1] + fl[2] * fl[2]) / f;
  EXPECT_NEAR(dfo, 1.4, 1e-12);
  // dfo is already in angstroms while fl[2] is in stored units, so the factor is put back before
  // dividing.
  EXPECT_NEAR(std::acos(fl[2] / (dfo * f)) * 180 / kPi, 100.0, 1e-10);  // H2 lies on +z
  // The chain follows the reference order F, O, H2, H3, although H3 is bound to O. remainder()
  // folds the difference into -180 to 180, so for d = 180 a measured -180 gives -360, which folds
  // to 0 and passes.
  EXPECT_NEAR(std::remainder(torsion(fl, o, h2, h3) - d, 360.0), 0.0, 1e-10)
      << (zmat ? "zmat" : "mopa");
}

// Eight runs, two readers by four angles. The pair 60 and -60 catches a reversed sense of
// rotation, which the planar cases 0 and 180 cannot show.
INSTANTIATE_TEST_SUITE_P(Dihedrals, InternalCoords,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(0.0, 60.0, -60.0, 180.0)));

// ---------------------------------------------------------------- the deck Z-matrix

TEST_F(Readers, ZmatinCopiesTheDeckToTheZmatFile) {
  const Read r =
      run(Style::Zmat, "O\nH,1,R\nH 1 r 2 a\nVariables\nr=0.96\na: 104.5\n\nbasis=3-21g\n", true);
  // The copy is normalised on the way: letters become lower case, commas, = and : become blanks,
  // and the Variables heading becomes a blank line. Characters are replaced one for one, so "a:
  // 104.5" keeps two blanks after the a. The names r and a stay as names in the file.
  EXPECT_EQ(read_file("job.zmat"), "$zmatrix\no\nh 1 r\nh 1 r 2 a\n  \nr 0.96\na  104.5\n$end\n");
  EXPECT_EQ(next_line(), "");
  // Shows that the names were replaced by their values for the coordinates, with R and r taken as
  // the same name.
  expect_centres(r,
                 {{"o", 8, 0, 0, 0},
                  {"h", 1, 0, 0, 0.96},
                  {"h", 1, 0.96 * std::sin(kA), 0, 0.96 * std::cos(kA)}},
                 kZmatBohr, "water");
}

TEST_F(Readers, ZmatinDropsDummiesAndPrintsAtLevelThree) {
  put_text(kDeck, "deck.txt", "c\nx 1 1.0\nh 1 1.1 2 90.0\nscf\n");
  Read r;
  r.xnuc.assign(50, 0.0);
  // Called directly because run() fixes the print level at 0, and the tables checked below are
  // asked for with level 3.
  xal::rdzmatin(kDeck, 3, r.xnuc, 500, r.nat);
  expect_centres(r, {{"c", 6, 0, 0, 0}, {"h", 1, 1.1, 0, 0}}, kZmatBohr, "dummy");
  EXPECT_EQ(next_line(), "scf");
  EXPECT_NE(output().find(" Z-Matrix  (Angstroms and Degrees)"), std::string::npos);
  EXPECT_NE(output().find(" Coordinates (Angstroms)"), std::string::npos);
}

TEST_F(Readers, ZmatinRefusesAnEmptyDihedralReference) {
  const auto t = xaltest::expect_termination(
      [&] { run(Style::Zmat, "o\nh 1 0.96\nh 1 0.96 2 104.5\nf 1 1.4 2 100.0\n\nbasis\n", true); });
  // This refusal ends with status 9 and its text is looked up in the output, unlike the
  // ReaderStops cases, which end with status 1 and a recorded fatal message.
  EXPECT_EQ(t.status, 9);
  EXPECT_NE(output().find("\n  ***ERROR*** Z-Matrix Line   4 has no dihedral reference\n"),
            std::string::npos)
      << output();
}

// Centre labels: only the deck's end, an empty line or a card word ends
// the Z-matrix. A label whose symbol (or first letter) is unknown stops
// with its line; a first letter x or q is a dummy, and the lines after it
// are still read.
struct LabelCase {
  // Also serves as the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* what;
  const char* deck;
  int stop_line;  // 0: read
};
class ZmatinLabels : public Readers, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(ZmatinLabels, StopOrRead) {
  const LabelCase& c = GetParam();
  if (c.stop_line > 0) {
    const auto t = xaltest::expect_termination([&] { run(Style::Zmat, c.deck, true); });
    EXPECT_EQ(t.status, 9);
    char want[64];
    std::snprintf(want, sizeof want, "***ERROR*** Unknown Atomic Symbol in Line %5d of Z-Matrix",
                  c.stop_line);
    EXPECT_NE(output().find(want), std::string::npos) << output();
  } else {
    const Read r = run(Style::Zmat, c.deck, true);
    // A row that reads through must give this CH fragment, whatever dummies it contains.
    expect_centres(r, {{"c", 6, 0, 0, 0}, {"h", 1, 1.1, 0, 0}}, kZmatBohr, c.what);
    EXPECT_EQ(next_line(), "") << "the empty line that ended the Z-matrix";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZmatinLabels,
    ::testing::Values(
        LabelCase{"zz_in_line_3",
                  "c\no 1 1.2\nzz 1 1.1 2 90.0\nh 1 1.1 2 90.0 3 180.0\n\nbasis\n", 3},
        LabelCase{"jj_with_a_parameter_name", "c\njj 1 r\nvariables\nr=1.1\n\nbasis\n", 2},
        LabelCase{"qq_is_a_dummy", "c\nqq 1 1.0\nh 1 1.1 2 90.0\n\nbasis\n", 0}),
    [](const ::testing::TestParamInfo<LabelCase>& i) { return std::string(i.param.what); });

TEST_F(Readers, ZmatinStopsBeyondItsRoom) {
  put_text(kDeck, "deck.txt", "o\nh 1 0.96\nh 1 0.96 2 104.5\nf 1 1.4 2 100.0 3 0.0\n\nbasis\n");
  // Room for ten centres, well above the four in the deck, so the stop must come from the limit of
  // 3 lines passed below and not from the length of x.
  std::vector<double> x(50);
  int nat = 0;
  xaltest::expect_termination([&] { xal::rdzmatin(kDeck, 0, x, 3, nat); });
  // rfind with position 0 can match at the very start alone, so this asks whether the message
  // begins with the text; the room itself may follow it.
  EXPECT_EQ(fatal_message().rfind("Too many Z-Matrix lines in geometry input, room for", 0), 0u);
  EXPECT_NE(fatal_routine().find("GEOMETRY module"), std::string::npos);
}

}  // namespace
