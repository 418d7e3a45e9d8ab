// The geometry card end to end: deck in, .control/.coord, output lines and
// named values out.
//   CardOptions    one deck per option (and the style-word precedence),
//                  checked on the keys written and the lines printed
//   CardStops      decks the card refuses, with their messages
//   Nuclrea*       water's printed nuclear repulsion against independent
//                  values, dummy sorting, the deck position left behind,
//                  repeated cards and the re-read of the job's own files
//   Nuclcount*     the centre bound of inline geometries
//   Sortdum*       dummy centres to the end in input order
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/fatal.h"
#include "framework/textutil.h"
#include "molecule/geometry.h"
#include "molecule/tests/geomjob.h"

namespace {

using geomtest::GeomJob;
using geomtest::kDeck;

// Bohr per angstrom. Inputs in the decks are in angstrom unless the card says bohr, while the
// coordinates read back are in bohr, so expected values are written as input times this factor:
// 0.1173 becomes about 0.22166.
constexpr double kAngs = 1.8897259912491984;
// Everything after the card line of a deck: three centres, the blank line that ends the geometry,
// and a following card. A test puts its own geometry card line in front, so that line must end in
// a newline.
const char* kWater = "O 0 0 0.1173\nH 0 0.7572 -0.4692\nH 0 -0.7572 -0.4692\n\nbasis=3-21g\n";

class CardJob : public GeomJob {
 protected:
  // Named values and job files left by an earlier call in the same test stay in place, and the
  // tests with several runs depend on that. With card false the deck holds no geometry card and
  // nuclrea is told not to expect one.
  void run(const std::string& text, bool card = true) {
    deck(text);
    xal::nuclrea(kDeck, card);
  }
  // Words after the key on its .control line; absent key: empty.
  std::vector<std::string> control(const std::string& key) const {
    std::vector<std::string> v;
    // The key itself is word 0 of the result, so the first value is at index 1 and a key written
    // without a value gives size 1. That is how callers tell a bare key from an absent one.
    const std::string l = key_line("job.control", key);
    if (l.empty()) return v;
    std::istringstream is(l);
    std::string w;
    while (is >> w) v.push_back(w);
    return v;
  }
  double control_real(const std::string& key, int k = 1) const {
    // k counts values from 1 because index 0 is the key. With too few words the result is NAN,
    // which fails every EXPECT_NEAR, so a missing value cannot pass unnoticed.
    const auto v = control(key);
    return std::size_t(k) < v.size() ? std::stod(v[std::size_t(k)]) : NAN;
  }
  // The value printed on the repulsion line, NAN when there is none.
  double printed_enuc() const {
    const std::string out = output();
    const std::string label = " nuclear repulsion energy is ";
    const std::size_t p = out.find(label);
    // NAN rather than a failure here: the callers' EXPECT_NEAR then fails, since no comparison
    // with NAN holds.
    if (p == std::string::npos) return NAN;
    const std::string line = out.substr(p, out.find('\n', p) - p);
    // Pins the layout of the line: the label, a number field of 16 characters, then " au". The
    // substr in the return statement relies on the same width.
    EXPECT_EQ(line.size(), label.size() + 16 + 3) << line;
    EXPECT_EQ(line.substr(line.size() - 3), " au");
    return std::stod(line.substr(label.size(), 16));
  }
};

// ---- options -----------------------------------------------------------------

struct OptCase {
  const char* why;
  std::string deck;
  // .control key -> expected value (second word); "" = the key alone,
  // "-" = the key must be absent.
  std::map<std::string, std::string> keys;
  std::vector<const char*> printed;      // substrings of the output
  // Checked against the whole output of the run, so a text listed here must appear neither before
  // nor after the geometry is processed.
  std::vector<const char*> not_printed;  // substrings that must not appear
};
// GoogleTest picks this overload up to describe the parameter in its messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const OptCase& c, std::ostream* os) { *os << c.why; }

class CardOptions : public CardJob, public ::testing::WithParamInterface<OptCase> {};

TEST_P(CardOptions, WritesKeysAndPrints) {
  const OptCase& c = GetParam();
  run(c.deck);
  for (const auto& [key, val] : c.keys) {
    const auto w = control(key);
    // The two marker values have to be handled before the numeric branch, because std::stod throws
    // on "-" and on an empty string.
    if (val == "-") {
      EXPECT_TRUE(w.empty()) << c.why << ": " << key << " should be absent";
    } else if (val.empty()) {
      EXPECT_EQ(w.size(), 1u) << c.why << ": " << key;
    } else {
      // ASSERT and not EXPECT, since the next line reads w[1], which does not exist when the key
      // is absent or stands alone.
      ASSERT_GE(w.size(), 2u) << c.why << ": " << key << " missing";
      // Compared as numbers, so the test does not depend on how the control file formats them: "4"
      // would match an expected "4.0". The tolerance is still far below the smallest nonzero value
      // in the table, 0.00001.
      EXPECT_NEAR(std::stod(w[1]), std::stod(val), 1e-9) << c.why << ": " << key;
    }
  }
  const std::string out = output();
  for (const char* s : c.printed) EXPECT_NE(out.find(s), std::string::npos) << c.why << ": " << s << "\n" << out;
  for (const char* s : c.not_printed) EXPECT_EQ(out.find(s), std::string::npos) << c.why << ": " << s;
}

const char* kRepulsion = " nuclear repulsion energy is ";
const char* kFormula = " Empirical Formula: H2O";

// The electron counts follow from water's 10 electrons. The neutral singlet gives $nalpha 5 and
// $nbeta 0, as alpha then counts doubly occupied orbitals. char=1 mult=2 leaves 9 electrons, split
// 5 and 4; char=-1 mult=2 makes 11, split 6 and 5. A case lists just the keys it is about, so
// other keys are not checked there.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardOptions,
    ::testing::Values(
        // A new control file always carries the distance threshold (0: no list).
        OptCase{"defaults",
                std::string("geom=xal\n") + kWater,
                {{"$natoms", "3"}, {"$nmol", "1"}, {"$charge", "0"}, {"$multiplicity", "1"},
                 {"$nalpha", "5"}, {"$nbeta", "0"}, {"$sym_threshold", "0.00001"}, {"$print", "2"},
                 {"$noorient", "-"}, {"$nocms", "-"}, {"$dist_print_thresh", "0"}, {"$field", "-"},
                 {"$ndummy", "-"}},
                {kFormula, kRepulsion},
                {"rotational constants"}},
        OptCase{"symm", std::string("geom=xal symm=0.001\n") + kWater, {{"$sym_threshold", "0.001"}}, {}, {}},
        OptCase{"char and mult", std::string("geom=xal char=1 mult=2\n") + kWater,
                {{"$charge", "1"}, {"$multiplicity", "2"}, {"$nalpha", "5"}, {"$nbeta", "4"}}, {}, {}},
        OptCase{"prin=0 prints neither formula nor repulsion", std::string("geom=xal prin=0\n") + kWater,
                {{"$print", "0"}}, {}, {kFormula, kRepulsion}},
        OptCase{"geop raises the print level after the formula", std::string("geom=xal prin=0 geop\n") + kWater,
                {{"$print", "3"}}, {kRepulsion}, {kFormula}},
        OptCase{"noor and nocm", std::string("geom=xal noor nocm symm=0\n") + kWater,
                {{"$noorient", ""}, {"$nocms", ""}, {"$sym_threshold", "0"}}, {}, {}},
        OptCase{"dist=0 gives 4.0", std::string("geom=xal dist=0\n") + kWater, {{"$dist_print_thresh", "4.0"}}, {}, {}},
        OptCase{"dist=2.5", std::string("geom=xal dist=2.5\n") + kWater, {{"$dist_print_thresh", "2.5"}}, {}, {}},
        OptCase{"axes prints the rotational constants", std::string("geom=xal axes\n") + kWater, {},
                {" rotational constants in MHz        820642.23      437251.56      285260.25"}, {}},
        OptCase{"nucl= replaces geom=", std::string("geom=game nucl=xal\n") + kWater, {{"$natoms", "3"}}, {}, {}},
        OptCase{"styl= replaces both", std::string("geom=game nucl=mol styl=XAL\n") + kWater,
                {{"$natoms", "3"}}, {}, {}},
        OptCase{"the style word rv92 is the native style", std::string("nucl=rv92\n") + kWater,
                {{"$natoms", "3"}}, {}, {}},
        OptCase{"options on a continuation line", std::string("geom=xal\n   char=-1 mult=2\n") + kWater,
                {{"$charge", "-1"}, {"$multiplicity", "2"}, {"$nalpha", "6"}, {"$nbeta", "5"}}, {}, {}}));

// ---- refused cards -------------------------------------------------------------

struct StopCase {
  const char* why;
  std::string deck;
  // The message must match in full, whereas the routine below is looked for as a substring of the
  // reported one.
  const char* message;
  const char* routine;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.why; }

class CardStops : public CardJob, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CardStops, Stops) {
  const StopCase& c = GetParam();
  xaltest::expect_termination([&] { run(c.deck); });
  EXPECT_EQ(fatal_message(), c.message) << c.why;
  EXPECT_NE(fatal_routine().find(c.routine), std::string::npos) << c.why << ": " << fatal_routine();
  // A refused card must stop before the coordinate file is written, so that no later step can pick
  // up a geometry that was rejected.
  EXPECT_FALSE(std::filesystem::exists(dir / "job.coord")) << c.why;
}

const char* kZero = "Zero nuclei read in <nuclrea>";

// mult=13 has the right parity for 10 electrons but would need 12 unpaired ones: 11 alpha and -1
// beta. The routine column shows where a value is caught: text that is not a finite number stops
// in readop1 while the option is read, but a finite value out of range, such as symm=-0.1 or a
// 1e12 field component, gets through to the geometry module.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardStops,
    ::testing::Values(
        StopCase{"neutral doublet", std::string("geom=xal mult=2\n") + kWater,
                 "Requested Charge/Multiplicity Impossible in this Molecule", "GEOMETRY module"},
        StopCase{"multiplicity too high for the electrons", std::string("geom=xal mult=13\n") + kWater,
                 "Requested Charge/Multiplicity Impossible in this Molecule", "GEOMETRY module"},
        StopCase{"half a charge", std::string("geom=xal char=0.5\n") + kWater,
                 "Requested Charge Results in non-integer number of electrons", "GEOMETRY module"},
        StopCase{"style word not in the list", std::string("geom=pdbx\n") + kWater,
                 "Unknown input style for geometry in <nuclrea>", "GEOMETRY module"},
        StopCase{"styl= replaces a good style by one without a reader", std::string("geom=xal styl=game\n") + kWater,
                 kZero, "GEOMETRY module"},
        StopCase{"a style without a reader", std::string("geom=gaus\n") + kWater, kZero, "GEOMETRY module"},
        StopCase{"xray has no reader", std::string("geom=xray\n") + kWater, kZero, "GEOMETRY module"},
        StopCase{"turb has no reader", std::string("nucl=turb\n") + kWater, kZero, "GEOMETRY module"},
        StopCase{"cadp has no reader", std::string("geom=xal styl=cadp\n") + kWater, kZero, "GEOMETRY module"},
        StopCase{"zmat and bohr", "geom=zmat bohr\no\nh 1 r\n\nbasis\n",
                 "Z-Matrix input MUST be in angstroms and degrees", "GEOMETRY module"},
        StopCase{"geometry before freq and no closing card", "geom=xal\nh 0 0 0\nh 0 0 1\nfreq\n",
                 "Problems determining number of atoms - check your input", "GEOMETRY module"},
        StopCase{"closing card right after the card", "geom=xal\nbasis=3-21g\n", kZero, "GEOMETRY module"},
        StopCase{"two atoms at one place", "geom=xal\nh 0 0 0\nh 0 0 0\n\nbasis\n", "Error", "nucparam"},
        // Values given that are not finite numbers are refused where the card is read.
        StopCase{"a NaN symmetry threshold", std::string("geom=xal symm=nan\n") + kWater,
                 "Card geom, option symm: \"nan\" is not a finite number", "readop1"},
        StopCase{"a negative symmetry threshold", std::string("geom=xal symm=-0.1\n") + kWater,
                 "Card geom, option symm: the symmetry threshold -0.1 is negative", "GEOMETRY module"},
        StopCase{"a NaN charge", std::string("geom=xal char=NaN\n") + kWater,
                 "Card geom, option char: \"NaN\" is not a finite number", "readop1"},
        StopCase{"a NaN field component", std::string("geom=xal fiel=nan,0,0\n") + kWater,
                 "Card geom, option fiel: \"nan,0,0\" is not a finite number", "readop1"},
        StopCase{"a field component beyond F10.6", std::string("geom=xal fiel=(0,1e12,0)\n") + kWater,
                 "Card geom, option fiel: the component 1.0E+12 is more than the $field line "
                 "of the control file holds (F10.6)",
                 "GEOMETRY module"}));

TEST_F(CardJob, CardStopsOnUnknownOption) {
  // The geometry after the card is valid, so the unknown option alone has to cause the stop.
  xaltest::expect_termination([&] { run(std::string("geom=xal spin=2\n") + kWater); });
  EXPECT_EQ(fatal_message(), "wrong keyword= spin");
}

TEST_F(CardJob, NuclreaMissingGeometryFile) {
  xaltest::expect_termination([&] { run("geom=xal file=Missing.xyz\nbasis\n"); });
  EXPECT_EQ(fatal_message(), "file not found");
  EXPECT_NE(fatal_routine().find("nuclrea"), std::string::npos);
  // The name is expected with its capital M, so the card reader must keep the case of a file name
  // even though style words are accepted in either case.
  EXPECT_NE(output().find(" Geometry input file Missing.xyz does not exist!\n"), std::string::npos);
}

// ---- values -----------------------------------------------------------------------

TEST_F(CardJob, NuclreaWaterRepulsionInAngstrom) {
  // 9.1895344112 au: 30-digit mpmath sum with 1.8897259912491984 bohr/A.
  run(std::string("geom=xal\n") + kWater);
  EXPECT_NEAR(printed_enuc(), 9.1895344112, 1e-9);
  const auto c = coord_lines();
  // Stops the test before the indexing below if a centre is missing.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[0].v[2], 0.1173 * kAngs, 1e-12);
  EXPECT_NEAR(c[1].v[1], 0.7572 * kAngs, 1e-12);
  // A coordinate line carries x, y, z in v[0] to v[2], then the nuclear charge in v[3] and the
  // mass in v[4].
  EXPECT_EQ(c[0].v[3], 8.0);
  EXPECT_EQ(c[0].v[4], 15.9994);
  EXPECT_EQ(xal::getivalf("NAlpha"), 5);
  EXPECT_EQ(xal::getivalf("NBeta"), 0);
  EXPECT_EQ(xal::getivalf("na"), 3);
  EXPECT_EQ(xal::getivalf("NMol"), 1);
  EXPECT_EQ(xal::getivalf("field"), 0);
  // The deck stands on the line that ended the geometry.
  EXPECT_EQ(next_line(), "");
  EXPECT_EQ(next_line(), "basis=3-21g");
}

TEST_F(CardJob, NuclreaWaterRepulsionInBohrMatchesPsi4) {
  // The data file mixes comment lines starting with '#', one "enuc" line with the reference
  // energy, and centre lines that are copied unchanged into the deck.
  std::ifstream f(xaltest::source_path("molecule/tests/data/water_enuc_psi4.txt"));
  std::string deckt = "geom=xal bohr\n", line;
  // Stays NAN if the file cannot be opened or has no "enuc" line, and the comparison below then
  // fails instead of passing on a default.
  double ref = NAN;
  while (std::getline(f, line)) {
    // Blank lines must not reach the deck, where the first one would end the geometry early. The
    // one that closes it is added in the call to run.
    if (line.empty() || line[0] == '#') continue;
    if (line.compare(0, 4, "enuc") == 0)
      ref = std::stod(line.substr(5));
    else
      deckt += line + "\n";
  }
  run(deckt + "\nbasis\n");
  EXPECT_NEAR(printed_enuc(), ref, 1e-9);
  const auto c = coord_lines();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[1].v[1], 1.4309005205738929, 1e-13);  // bohr: not converted
}

TEST_F(CardJob, NuclreaSortsDummiesAndKeepsThemOutOfTheMolecule) {
  // The label decides what is a dummy: x, q and du are, xe is not although it starts with x.
  // Dummies with a charge (x, 0.5) come before those without (q and du), and inside each group the
  // input order holds, so x O q H xe H du becomes O H xe H x q du.
  run("geom=xal\nx 0 0 5 0.5\nO 0 0 0.1173\nq 0 0 3 0\nH 0 0.7572 -0.4692\nxe 0 0 9\n"
      "H 0 -0.7572 -0.4692\ndu 0 0 7\n\nbasis\n");
  const auto c = coord_lines();
  ASSERT_EQ(c.size(), 7u);
  const char* order[] = {"o", "h", "xe", "h", "x", "q", "du"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c[std::size_t(i)].label, order[i]) << i;
  EXPECT_EQ(c[4].v[3], 0.5);
  EXPECT_EQ(xal::getivalf("ndum1"), 1);
  EXPECT_EQ(xal::getivalf("ndum2"), 2);
  EXPECT_EQ(xal::getivalf("ndum"), 3);
  // Three words: the key and the sizes of the two dummy groups, charged first.
  EXPECT_EQ(control("$ndummy").size(), 3u);
  EXPECT_EQ(control("$ndummy")[1], "1");
  EXPECT_EQ(control("$ndummy")[2], "2");
  // The dummies leave no trace in the formula. With no carbon present the elements are in
  // alphabetical order, hence Xe last.
  EXPECT_NE(output().find(" Empirical Formula: H2OXe"), std::string::npos);
  // 54 electrons of xenon plus water's 10; the point charge adds none.
  EXPECT_EQ(xal::getivalf("NAlpha"), 32);
}

TEST_F(CardJob, NuclreaD2hsRunsTheAbelianFinderAtOnce) {
  // Water 1 angstrom up the z axis. Without the option nothing moves and no
  // subgroup is named; with it the finder moves the molecule back to its
  // centre of charge (the input geometry minus 1 in z) and finds C2v.
  const std::string atoms = "O 0 0 1.1173\nH 0 0.7572 0.5308\nH 0 -0.7572 0.5308\n\nbasis\n";
  run("geom=xal\n" + atoms);
  // Set to 1 beforehand so that the 0 expected below can only come from chvalex.
  int have = 1;
  xal::chvalex("Ptgroup", have);
  EXPECT_EQ(have, 0);
  EXPECT_NEAR(coord_lines()[0].v[2], 1.1173 * kAngs, 1e-12);

  run("geom=xal d2hs\n" + atoms);
  EXPECT_EQ(xal::getchtrim("Ptgroup"), "c2v");
  // C2v has four operations; 3 is the count without the identity.
  EXPECT_EQ(xal::getivalf("nsym"), 3);
  EXPECT_NE(output().find("Largest Abelian subgroup of the mol. point group is C2V"), std::string::npos)
      << output();
  const auto c = coord_lines();
  ASSERT_EQ(c.size(), 3u);
  // The centre of charge lies at z = (8 * 1.1173 + 2 * 0.5308) / 10 = 1 angstrom, so the shift
  // takes oxygen from 1.1173 to 0.1173 and the hydrogens from 0.5308 to -0.4692.
  EXPECT_NEAR(c[0].v[2], 0.1173 * kAngs, 1e-12);
  EXPECT_NEAR(c[1].v[2], -0.4692 * kAngs, 1e-12);
  EXPECT_NEAR(c[2].v[1], -0.7572 * kAngs, 1e-12);
}

TEST_F(CardJob, NuclreaFieldIsRecordedOnce) {
  run(std::string("geom=xal\n") + kWater);
  EXPECT_EQ(xal::getivalf("field"), 0);
  run(std::string("geom=xal fiel=0.01,0.02,-0.03\n") + kWater);
  EXPECT_EQ(xal::getivalf("field"), 0);  // recorded by the first card only
  // The components do follow the second card, unlike the switch: after this run "field" is 0
  // although fieldX, fieldY and fieldZ are nonzero.
  EXPECT_EQ(xal::getrvalf("fieldX"), 0.01);
  EXPECT_EQ(xal::getrvalf("fieldY"), 0.02);
  EXPECT_EQ(xal::getrvalf("fieldZ"), -0.03);
  EXPECT_EQ(xal::extfield[0], 1.1);
  EXPECT_EQ(xal::extfield[1], 0.0);
  EXPECT_EQ(xal::extfield[4], -0.03);
  EXPECT_NEAR(control_real("$field", 1), 0.01, 1e-12);
  EXPECT_NEAR(control_real("$field", 3), -0.03, 1e-12);
}

TEST_F(CardJob, NuclreaFieldOnFirstCardSetsSwitch) {
  // The counterpart of the previous test: here the first card of the job brings the field, so the
  // switch is recorded as 1.
  run(std::string("geom=xal fiel=0,0,0.05\n") + kWater);
  EXPECT_EQ(xal::getivalf("field"), 1);
  EXPECT_NEAR(control_real("$field", 3), 0.05, 1e-12);
}

TEST_F(CardJob, NuclreaRepeatedCardsKeepOrReplaceTheBlock) {
  run(std::string("geom=xal\n") + kWater);
  // Both values are positions in the work storage, turned into pointers by xal::bl. Comparing them
  // shows whether a later card reused the block or took a new one.
  const int inuc = xal::getivalf("inuc"), mass = xal::getivalf("mass");
  // Same number of centres: written over the recorded block.
  run("geom=xal\nO 0 0 0\nH 0 0 1\nH 0 1 0\n\nbasis\n");
  EXPECT_EQ(xal::getivalf("inuc"), inuc);
  EXPECT_EQ(xal::getivalf("mass"), mass);
  // Centres take 5 doubles each (charge, x, y, z, label), so index 8 is 5 * 1 + 3. The value 1
  // angstrom comes from the second deck, which proves the old block was overwritten.
  EXPECT_NEAR(xal::bl(inuc)[8], kAngs, 1e-14);  // centre 2, z
  // Another number of centres: a block of its own size, na follows.
  run("geom=xal\nC 0 0 0\nH 0 0 1.09\nH 0 1.03 -0.36\nH 0.89 -0.51 -0.36\nH -0.89 -0.51 -0.36\n\nbasis\n");
  EXPECT_EQ(xal::getivalf("na"), 5);
  const int inuc2 = xal::getivalf("inuc"), mass2 = xal::getivalf("mass");
  EXPECT_NE(inuc2, inuc);
  // Fetched again from the new position, since a pointer into the old block would still show the
  // three-centre geometry.
  const double* rec = xal::bl(inuc2);
  EXPECT_EQ(rec[0], 6.0);
  EXPECT_EQ(xal::atom_label(rec + 20), "h       ");
  // Centre 5 starts at 5 * 4 = 20, so its x is at 21.
  EXPECT_NEAR(rec[21], -0.89 * kAngs, 1e-12);
  EXPECT_EQ(xal::bl(mass2)[0], 12.01115);
  EXPECT_EQ(xal::bl(mass2)[4], 1.00794);
  // The five records take 5 * 5 = 25 doubles; a mass block starting any earlier than that would
  // overlap them.
  EXPECT_GE(mass2, inuc2 + 25);
}

TEST_F(CardJob, NuclreaStyleReadTakesTheJobFiles) {
  run(std::string("geom=xal\n") + kWater);
  // Kept to show that a re-read writes the same coordinates back, with no loss through conversion
  // or formatting.
  const std::string coord1 = read_file("job.coord");
  // Without a card (after a QM/MM step) and with a card of style read.
  run("basis\n", false);
  EXPECT_EQ(read_file("job.coord"), coord1);
  // Without a card nuclrea must leave the deck where it was, so the next card is still there to be
  // read.
  EXPECT_EQ(next_line(), "basis");
  run("geom=read char=1 mult=2\nbasis\n");
  EXPECT_NEAR(control_real("$charge"), 1.0, 1e-12);
  EXPECT_EQ(control("$multiplicity")[1], "2");
  // Charge 1 leaves 9 electrons and the doublet splits them 5 and 4, so the options of the card
  // override what the control file held.
  EXPECT_EQ(xal::getivalf("NBeta"), 4);
  // A card without a style value reads the job's files too.
  run("geom\nbasis\n");
  // The charge was set by the card before this one. A bare card has no char= to replace it, so the
  // 1 has to come from the control file.
  EXPECT_NEAR(control_real("$charge"), 1.0, 1e-12);
  EXPECT_EQ(next_line(), "basis");
}

TEST_F(CardJob, NuclreaGeometryFromFile) {
  {
    std::ofstream f(dir / "Water.Geo");
    // The file ends right after the last centre, with neither a blank line nor a closing card, so
    // the end of the file must also end the geometry.
    f << "O 0 0 0.1173\nH 0 0.7572 -0.4692\nH 0 -0.7572 -0.4692\n";
  }
  run("geom=xal file=Water.Geo\nbasis=3-21g\n");
  EXPECT_NEAR(printed_enuc(), 9.1895344112, 1e-9);
  EXPECT_FALSE(xal::io::is_open(34));
  // The centres came from the file, so the deck stands directly behind the card line.
  EXPECT_EQ(next_line(), "basis=3-21g");
}

TEST_F(CardJob, NuclreaFileLongerThanTheRoomStops) {
  // Without a count the room is 2000 centres; centre 2001 is refused.
  {
    std::ofstream f(dir / "big.xyz");
    // Spacing the centres 1.5 apart keeps them all distinct, which leaves their number as the
    // reason for the stop.
    for (int i = 0; i < 2001; ++i) f << "h 0 0 " << 1.5 * i << "\n";
  }
  xaltest::expect_termination([&] { run("geom=xal file=big.xyz\nbasis\n"); });
  EXPECT_EQ(fatal_message(), "Too many centres in geometry input, room for parameters:2000 0");
}

// ---- nuclcount and sortdum ---------------------------------------------------------

TEST_F(GeomJob, NuclcountCountsUpToClosingCard) {
  deck("geom=xal\nh 0 0 0\n\n$molecule\nh 0 0 1\nSCF \nbasis\n");
  // Moves past the card, so that counting starts at the first geometry line.
  EXPECT_EQ(next_line(), "geom=xal");
  int n = 0;
  xal::nuclcount(kDeck, n);
  // A bound and not an exact count: the deck has two atom lines and the result is 4. It may be
  // used to size storage, not as the number of atoms.
  EXPECT_EQ(n, 4);
  // Counting must not consume the deck: the reader that follows needs the same lines again.
  EXPECT_EQ(next_line(), "h 0 0 0");
}

TEST_F(GeomJob, SortdumKeepsGroupOrder) {
  // Each x coordinate is the centre's position in the input, so the order after sorting can be
  // read directly from the records.
  const auto rec0 = geomtest::records({{"q1", 1, 1, 0, 0}, {"c", 6, 2, 0, 0}, {"x", 0, 3, 0, 0},
                                       {"xe", 54, 4, 0, 0}, {"q2", -1, 5, 0, 0}, {"du", 0, 6, 0, 0},
                                       {"h", 1, 7, 0, 0}});
  auto rec = rec0;
  double m[7] = {0, 12, 0, 131, 0, 0, 1};
  // xs has the size of the record array, 7 centres of 5 doubles, and ms that of the mass array.
  std::vector<double> xs(35), ms(7), is(4);
  int n1 = 0, n2 = 0;
  xal::sortdum(7, rec.data(), m, xs.data(), ms.data(), is.data(), n1, n2);
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(n2, 2);
  const double xorder[] = {2, 4, 7, 1, 5, 3, 6};
  // The masses must be permuted together with the records: carbon, xenon and hydrogen come first
  // with 12, 131 and 1, and the dummies' zeros follow.
  const double morder[] = {12, 131, 1, 0, 0, 0, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(rec[5 * std::size_t(i) + 1], xorder[i]) << i;
    EXPECT_EQ(m[i], morder[i]) << i;
  }
  // No dummies: nothing moves.
  auto plain = geomtest::records({{"h", 1, 1, 0, 0}, {"h", 1, 2, 0, 0}});
  const auto before = plain;
  double m2[2] = {1, 2};
  xal::sortdum(2, plain.data(), m2, xs.data(), ms.data(), is.data(), n1, n2);
  // n1 and n2 still hold 2 and 2 from the call above, so a sum of 0 shows that sortdum sets them
  // even when there is nothing to sort.
  EXPECT_EQ(n1 + n2, 0);
  EXPECT_EQ(plain, before);
}

}  // namespace
