// Bond perception and atom typing of both force fields.
// - Perception.Cases: one table of molecules, each with the force field, the
//   complete set of bond codes, the atom types, the error flag and the
//   messages expected on the output (valence rules, the length rule, the
//   aromatic rule and its 4.4 carbon rule, the amide rule run and not run,
//   the UFF valence of sulphur raised to 4 or 6, open bonds made single
//   with warnings, the connectivity errors, elements beyond the tables).
// - BondSummary.PositiveCodesAndRounding: ffbsum on hand-set rows (positive codes only,
//   the order sum rounded with halves up).
// - BondingData.Cases: <jobname>.fld lines removing or setting bonds, its
//   first line skipped, comma separation, deletion only of a copy the card
//   made, the read-in line at print level 2.
// - BondingData.BadLines: lines refused naming the file and line before
//   any bond changes; the file is kept.
// - Perception.TypeTablesGolden: the type and bond tables at print level 3.
// - Perception.CoincidentAtoms: the stop naming both atoms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "framework/depot.h"
#include "properties/ffld/ffld.h"
#include "properties/ffld/tests/ffcase.h"
#include "properties/ffld/tests/ffmols.h"
#include "properties/ffld/tests/ffjob.h"
#include "tests/support/xaltest.h"

namespace {

using fftest::Molecule;

enum FF { kUff, kSyb };

// Runs the typing of one force field; returns the setup's common arrays.
fftest::Common type_molecule(FF ff, const Molecule& m, int iprint = 1, bool delfld = true) {
  // The two setups are separate types built for m.n() atoms, so each branch makes its own.
  // Returning it as Common copies only the base part, and the arrays special to one force field
  // are gone after the call.
  if (ff == kUff) {
    fftest::UffSetup s(m.n());
    s.type(m, iprint, delfld);
    return s;
  }
  fftest::SybSetup s(m.n());
  s.type(m, iprint, delfld);
  return s;
}

// "1-2:1 1-7:5": every bonded pair i < j with its code.
std::set<std::tuple<int, int, int>> parse_bonds(const std::string& text) {
  // A set makes the order of the pairs in the text irrelevant, and an empty text gives an empty
  // set, which is how the lone-atom cases say that nothing is bonded.
  std::set<std::tuple<int, int, int>> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) {
    int i = 0, j = 0, c = 0;
    char dash, colon;
    std::istringstream f(w);
    // The integer read stops at the dash and at the colon, which the two char reads then swallow.
    // "1-5:-1" therefore gives 1, 5 and -1: the first dash separates, the second is the sign of an
    // open bond's code.
    f >> i >> dash >> j >> colon >> c;
    // The smaller atom goes first, as in bonds_of, so "2-1:1" and "1-2:1" are the same entry.
    out.insert({std::min(i, j), std::max(i, j), c});
  }
  return out;
}

// Atoms count from 1 here, as in s.code. Each pair is visited once, with the mirrored element
// checked against it, since a matrix with unequal halves would otherwise pass unnoticed.
std::set<std::tuple<int, int, int>> bonds_of(const fftest::Common& s) {
  std::set<std::tuple<int, int, int>> out;
  for (int i = 1; i <= s.n; ++i)
    for (int j = i + 1; j <= s.n; ++j) {
      EXPECT_EQ(s.code(i, j), s.code(j, i)) << i << "-" << j;
      // Only code 0 means no bond. Negative codes are kept, so the cases can state which bonds
      // stayed open.
      if (s.code(i, j) != 0) out.insert({i, j, s.code(i, j)});
    }
  return out;
}

// The empty line and the connectivity error.
constexpr const char* kConnError =
    "\n  ***ERROR*** Unable to determine connectivities. Data must be read in\n";

// One row of the table. The types are in atom order and are numbers of the chosen force field's
// own table, so a methane carbon is 8 in UFF and 1 in Sybyl; 0 marks an atom left without a type.
// In the rows, ierr is -1 when an atom has no bond at all, -2 when Sybyl is left with open bonds,
// and 0 otherwise.
struct PerceptionCase {
  const char* name;
  const char* geometry;
  FF ff;
  const char* bonds;  // all bonded pairs with their codes
  std::vector<int> types;
  int ierr;
  std::string text;  // the output, exactly (print level 1)
};

const std::vector<PerceptionCase>& perception_cases() {
  static const std::vector<PerceptionCase> cases = {
      {"methane: terminal rule", fftest::kMethane, kUff, "1-2:1 1-3:1 1-4:1 1-5:1",
       {8, 1, 1, 1, 1}, 0, ""},
      {"methane Sybyl", fftest::kMethane, kSyb, "1-2:1 1-3:1 1-4:1 1-5:1",
       {1, 13, 13, 13, 13}, 0, ""},
      {"formaldehyde: C=O from the oxygen's valence", fftest::kFormaldehyde, kUff,
       "1-2:2 1-3:1 1-4:1", {10, 19, 1, 1}, 0, ""},
      {"formaldehyde Sybyl", fftest::kFormaldehyde, kSyb, "1-2:2 1-3:1 1-4:1", {2, 9, 13, 13}, 0,
       ""},
      {"benzene: ring bonds 1.38-1.42 aromatic", fftest::kBenzene, kUff,
       "1-2:5 2-3:5 3-4:5 4-5:5 5-6:5 1-6:5 1-7:1 2-8:1 3-9:1 4-10:1 5-11:1 6-12:1",
       {9, 9, 9, 9, 9, 9, 1, 1, 1, 1, 1, 1}, 0, ""},
      {"benzene Sybyl", fftest::kBenzene, kSyb,
       "1-2:5 2-3:5 3-4:5 4-5:5 5-6:5 1-6:5 1-7:1 2-8:1 3-9:1 4-10:1 5-11:1 6-12:1",
       {3, 3, 3, 3, 3, 3, 13, 13, 13, 13, 13, 13}, 0, ""},
      {"carbonyl carbon with sum 4.5: the 4.4 rule makes C=O aromatic (O_R)", fftest::kRing44,
       kUff, "1-2:5 1-6:1 1-7:5 2-3:5 3-4:5 4-5:5 5-6:5 2-8:1 3-9:1 4-10:1 5-11:1 6-12:1",
       {9, 9, 9, 9, 9, 9, 18, 1, 1, 1, 1, 1}, 0, ""},
      {"the same in Sybyl: the oxygen keeps its type 0", fftest::kRing44, kSyb,
       "1-2:5 1-6:1 1-7:5 2-3:5 3-4:5 4-5:5 5-6:5 2-8:1 3-9:1 4-10:1 5-11:1 6-12:1",
       {3, 3, 3, 3, 3, 3, 0, 13, 13, 13, 13, 13}, 0, ""},
      {"lactam: bonds open after the valence rules, the amide rule runs", fftest::kLactam, kUff,
       "1-2:4 1-3:1 1-7:2 2-6:1 2-8:1 3-4:5 4-5:5 5-6:5 3-9:1 4-10:1 5-11:1 6-12:1",
       {9, 13, 9, 9, 9, 9, 19, 1, 1, 1, 1, 1}, 0, ""},
      {"lactam Sybyl: no amide rule", fftest::kLactam, kSyb,
       "1-2:1 1-3:1 1-7:2 2-6:1 2-8:1 3-4:5 4-5:5 5-6:5 3-9:1 4-10:1 5-11:1 6-12:1",
       {2, 5, 3, 3, 3, 3, 9, 13, 13, 13, 13, 13}, 0, ""},
      {"N-methylformamide: valence rules settle all, the C-N bond stays single",
       fftest::kMethylformamide, kUff, "1-2:2 1-3:1 1-4:1 4-5:1 4-6:1 6-7:1 6-8:1 6-9:1",
       {10, 19, 1, 12, 1, 8, 1, 1, 1}, 0, ""},
      {"a terminal atom whose valence is used up gives code 0", fftest::kOxonium, kUff,
       "2-3:1 2-4:1 1-5:1 1-6:1 1-7:1", {8, 16, 1, 1, 1, 1, 1}, 0, ""},
      {"sulphur with 3 neighbours: valence 4, S=C", fftest::kSF2Me, kUff,
       "1-2:1 1-3:1 1-4:2 4-5:1 4-6:1 4-7:1", {31, 21, 21, 10, 1, 1, 1}, 0, ""},
      {"sulphur with 4 neighbours: valence 4, S-C", fftest::kSF3Me, kUff,
       "1-2:1 1-3:1 1-4:1 1-5:1 5-6:1 5-7:1 5-8:1", {31, 21, 21, 21, 8, 1, 1, 1}, 0, ""},
      {"sulphur with 5 neighbours: valence 6, S=C", fftest::kSF4Me, kUff,
       "1-2:1 1-3:1 1-4:1 1-5:1 1-6:2 6-7:1 6-8:1 6-9:1", {32, 21, 21, 21, 21, 10, 1, 1, 1}, 0,
       ""},
      {"sulphur with 6 neighbours: valence 6, S-C", fftest::kSF5Me, kUff,
       "1-2:1 1-3:1 1-4:1 1-5:1 1-6:1 1-7:1 7-8:1 7-9:1 7-10:1",
       {32, 21, 21, 21, 21, 21, 8, 1, 1, 1}, 0, ""},
      {"Sybyl over-valence", fftest::kSF3Me, kSyb,
       "1-2:-1 1-3:-1 1-4:-1 1-5:-1 5-6:-1 5-7:-1 5-8:-1", {0, 16, 16, 16, 0, 13, 13, 13}, -2,
       std::string(" Valency of atom  1 exceeds standard valency\n") + kConnError + kConnError},
      {"furan: UFF makes the open C-O bonds single", fftest::kFuran, kUff,
       "1-2:1 1-5:1 2-3:2 3-4:1 4-5:2 2-6:1 3-7:1 4-8:1 5-9:1", {16, 10, 10, 10, 10, 1, 1, 1, 1},
       0,
       "**WARNING** single bond assumed between atoms:    2   1\n"
       "**WARNING** single bond assumed between atoms:    5   1\n"},
      {"furan Sybyl: open bonds are an error", fftest::kFuran, kSyb,
       "1-2:-1 1-5:-1 2-3:2 3-4:1 4-5:2 2-6:1 3-7:1 4-8:1 5-9:1",
       {0, 2, 2, 2, 2, 13, 13, 13, 13}, -2, kConnError},
      {"sulphonyl", fftest::kSulfone, kUff, "1-2:2 1-3:2 1-4:1 1-5:1 4-6:1 4-7:1 4-8:1 5-9:1 "
       "5-10:1 5-11:1", {32, 19, 19, 8, 8, 1, 1, 1, 1, 1, 1}, 0, ""},
      {"four-bond phosphorus", fftest::kOPF3, kUff, "1-2:2 1-3:1 1-4:1 1-5:1",
       {29, 19, 21, 21, 21}, 0, ""},
      {"three-bond phosphorus", fftest::kPF3, kUff, "1-2:1 1-3:1 1-4:1", {27, 21, 21, 21}, 0, ""},
      {"five-bond phosphorus", fftest::kPF5, kUff, "1-2:1 1-3:1 1-4:1 1-5:1 1-6:1",
       {28, 21, 21, 21, 21, 21}, 0, ""},
      {"a lone atom", "C 0 0 0", kUff, "", {9}, -1,
       std::string(" Atom  1 does not appear to be bonded to anything \n") + kConnError},
      {"a lone atom, Sybyl", "C 0 0 0", kSyb, "", {0}, -1,
       std::string(" Atom  1 does not appear to be bonded to anything \n") + kConnError},
      {"gold in UFF", "Au 0 0 0\nCl 2.2 0 0", kUff, "1-2:1", {103, 35}, 0, ""},
      {"gold is beyond the Sybyl tables", "Au 0 0 0\nCl 2.2 0 0", kSyb, "", {0, 15}, -1,
       std::string(" Atom  1 does not appear to be bonded to anything \n"
                   " Atom  2 does not appear to be bonded to anything \n") +
           kConnError},
  };
  return cases;
}

using Perception = fftest::FFJob;

// The rows share one job and its growing output, so each compares only the text added by its own
// run. That comparison is exact: an unexpected warning fails the row even when bonds and types are
// right.
TEST_F(Perception, Cases) {
  for (const PerceptionCase& c : perception_cases()) {
    SCOPED_TRACE(c.name);
    const Molecule m = fftest::molecule(c.geometry);
    const std::string before = output();
    const fftest::Common s = type_molecule(c.ff, m);
    EXPECT_EQ(bonds_of(s), parse_bonds(c.bonds));
    EXPECT_EQ(s.itype, c.types);
    EXPECT_EQ(s.ierr, c.ierr);
    EXPECT_EQ(output().substr(before.size()), c.text);
    // Exact equality is meant, with no tolerance. Element (i - 1) + (j - 1) * n holds the pair,
    // and only the half with i < j is looked at.
    for (int i = 1; i <= m.n(); ++i)
      for (int j = i + 1; j <= m.n(); ++j)
        EXPECT_EQ(s.dist[std::size_t((i - 1) + (j - 1) * m.n())], fftest::distance(m, i, j));
  }
}

// Guards the inputs of the table above: the expected codes hang on these lengths, so a changed
// geometry should fail here first. The ring bond of 1.40 in kRing44 lies inside the aromatic range
// 1.38-1.42 and the one of 1.50 outside it; furan's 1.361 and 1.429 fall on either side of the
// range, in line with their codes 2 and 1.
TEST_F(Perception, GeometriesHaveTheirLengths) {
  const Molecule r44 = fftest::molecule(fftest::kRing44);
  EXPECT_NEAR(fftest::distance(r44, 1, 2), 1.40, 1e-4);
  EXPECT_NEAR(fftest::distance(r44, 1, 6), 1.50, 1e-4);
  const Molecule lac = fftest::molecule(fftest::kLactam);
  EXPECT_NEAR(fftest::distance(lac, 1, 3), 1.48, 1e-4);
  EXPECT_NEAR(fftest::distance(lac, 1, 2), 1.40, 1e-4);
  EXPECT_NEAR(fftest::distance(lac, 2, 6), 1.40, 1e-4);
  const Molecule fur = fftest::molecule(fftest::kFuran);
  EXPECT_NEAR(fftest::distance(fur, 2, 3), 1.361, 1e-3);
  EXPECT_NEAR(fftest::distance(fur, 3, 4), 1.429, 1e-3);
  const Molecule nmf = fftest::molecule(fftest::kMethylformamide);
  EXPECT_NEAR(fftest::distance(nmf, 1, 4), 1.35, 1e-4);
}

// The atomic number is overwritten after the geometry is read. The atoms stand 1.5 A apart, a
// length at which two carbons of kRing44 are bonded, so the missing bond is due to the element
// alone.
TEST_F(Perception, ElementBeyondTheUffTable) {
  Molecule m = fftest::molecule("C 0 0 0\nC 1.5 0 0");
  m.iz[1] = 104;
  const fftest::Common s = type_molecule(kUff, m);
  EXPECT_EQ(s.ierr, -1);
  EXPECT_EQ(s.code(1, 2), 0);
  // itype counts from 0, unlike code(), so this is atom 2.
  EXPECT_EQ(s.itype[1], 0);
  EXPECT_NE(output().find(" Atom  2 does not appear to be bonded to anything "),
            std::string::npos);
}

// Atoms 2 and 3 differ by 0.00005 A along z, half the limit of 0.0001. Both force fields must stop
// with the same text, which names the module and not the typing routine.
TEST_F(Perception, CoincidentAtoms) {
  const Molecule m = fftest::molecule("C 0 0 0\nH 1.09 0 0\nH 1.09 0 0.00005");
  for (FF ff : {kUff, kSyb}) {
    const std::string text = stop_output([&] { type_molecule(ff, m); });
    EXPECT_NE(text.find("** Error no. 6 in Force Field module **"), std::string::npos) << text;
    EXPECT_NE(text.find("Atoms 2 and 3 are closer than 0.0001 Angstrom"), std::string::npos)
        << text;
  }
}

TEST(BondSummary, PositiveCodesAndRounding) {
  const int n = 4;
  std::vector<int> iconn(16, 0);
  // Writes both halves of the matrix with atoms counted from 0, whereas the atom passed to ffbsum
  // below counts from 1.
  auto set = [&](int i, int j, int c) { iconn[std::size_t(i + j * n)] = iconn[std::size_t(j + i * n)] = c; };
  set(0, 1, 5);
  set(0, 2, 2);
  set(0, 3, -1);  // open: not counted
  // The outputs are the largest code, the number of bonds and the rounded order sum.
  int mx, nb, nv;
  xal::ffbsum(n, iconn, 1, mx, nb, nv);
  EXPECT_EQ(std::tie(mx, nb, nv), std::make_tuple(5, 2, 4));  // 1.5 + 2 = 3.5 -> 4
  set(0, 3, 4);
  xal::ffbsum(n, iconn, 1, mx, nb, nv);
  // Code 4 counts as order 1, so 3.5 becomes 4.5. This is the sum that pins the rounding: halves
  // to even would also turn 3.5 into 4 but would give 4 here.
  EXPECT_EQ(std::tie(mx, nb, nv), std::make_tuple(5, 3, 5));  // 4.5 -> 5
  xal::ffbsum(n, iconn, 2, mx, nb, nv);
  EXPECT_EQ(std::tie(mx, nb, nv), std::make_tuple(5, 1, 2));  // 1.5 -> 2
  std::vector<int> none(16, 0);
  // The variables still hold 5, 1 and 2 from the call before, so the zeros show that all three are
  // set even for an atom without bonds.
  xal::ffbsum(n, none, 3, mx, nb, nv);
  EXPECT_EQ(std::tie(mx, nb, nv), std::make_tuple(0, 0, 0));
}

class BondingData : public Perception {
 protected:
  // The temporary stream replaces older content and closes at the end of the statement, so the
  // file is complete before the typing opens it.
  void write_fld(const std::string& text) { std::ofstream(dir / "job.fld") << text; }
};

TEST_F(BondingData, Cases) {
  struct Case {
    const char* why;
    FF ff;
    const char* file;
    // True stands for a copy made by the card, which is deleted after reading; in each row kept is
    // the opposite of this flag.
    bool delfld;
    int iprint;
    // The expected code of bond 3-7, followed by the types of its two atoms. The types must follow
    // the edited bonds: "3 7 2" turns both UFF carbons from 8 to 10.
    int code37;
    int type3, type7;
    bool kept;
    const char* text;
  };
  const Case cases[] = {
      {"3 7 0 removes the C-C bond", kUff, "bonds\n3 7 0\n", true, 1, 0, 8, 8, false, ""},
      {"3 7 2 makes it double", kUff, "bonds\n3 7 2\n", true, 1, 2, 10, 10, false, ""},
      {"comma separated, Sybyl", kSyb, "bonds\n3,7,2\n", true, 1, 2, 2, 2, false, ""},
      {"a later line wins", kUff, "bonds\n3 7 2\n\n7 3 1\n", true, 1, 1, 8, 8, false, ""},
      {"the first line is skipped", kUff, "3 7 2\n", true, 1, 1, 8, 8, false, ""},
      {"only the first line: nothing changes", kUff, "bonds\n", true, 1, 1, 8, 8, false, ""},
      {"a file the card did not copy is kept", kUff, "bonds\n3 7 2\n", false, 1, 2, 10, 10, true,
       ""},
      {"print level 2 reports the file", kUff, "bonds\n", true, 2, 1, 8, 8, false,
       " UFF Bonding Data Read In\n"},
      {"print level 2, Sybyl", kSyb, "bonds\n", false, 2, 1, 1, 1, true,
       " Sybyl Bonding Data Read In\n"},
  };
  const Molecule m = fftest::molecule(fftest::kEthane37);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Written anew for each row, because a run with delfld true removes it.
    write_fld(c.file);
    const std::string before = output();
    const fftest::Common s = type_molecule(c.ff, m, c.iprint, c.delfld);
    EXPECT_EQ(s.code(3, 7), c.code37);
    EXPECT_EQ(s.itype[2], c.type3);
    EXPECT_EQ(s.itype[6], c.type7);
    EXPECT_EQ(s.ierr, 0);
    EXPECT_EQ(std::filesystem::exists(dir / "job.fld"), c.kept);
    EXPECT_EQ(output().substr(before.size()), c.text);
    // Clears the file of the rows that keep it, or the run after the loop would read it. Removing
    // a file that is already gone is no error.
    std::filesystem::remove(dir / "job.fld");
  }
  // Without a file the perception stands.
  const fftest::Common s = type_molecule(kUff, m);
  EXPECT_EQ(s.code(3, 7), 1);
}

TEST_F(BondingData, BadLines) {
  struct Case {
    const char* file;
    const char* message;
  };
  // Line numbers in the messages include the skipped first line. The first row has a valid removal
  // of 3-7 ahead of the bad line, so a reader that applied lines as it went would leave code 0
  // instead of 1.
  const Case cases[] = {
      {"bonds\n3 7 0\n3 9 1\n", ", line 3: atom number outside 1 to 8"},
      {"bonds\n0 2 1\n", ", line 2: atom number outside 1 to 8"},
      {"bonds\n3 x 1\n", ", line 2: not three integers (atom, atom, bond code)"},
      {"bonds\n3 7\n", ", line 2: not three integers (atom, atom, bond code)"},
      {"bonds\n3 7 1.5\n", ", line 2: not three integers (atom, atom, bond code)"},
      {"bonds\n3 3 1\n", ", line 2: a bond of an atom to itself"},
      {"bonds\n3 7 6\n", ", line 2: bond code outside 0 to 5"},
      {"bonds\n3 7 -1\n", ", line 2: bond code outside 0 to 5"},
  };
  const Molecule m = fftest::molecule(fftest::kEthane37);
  for (FF ff : {kUff, kSyb})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      write_fld(c.file);
      // The setups are declared outside the call that stops, since type_molecule would never
      // return a copy to examine. Only the one matching ff is run.
      fftest::UffSetup u(m.n());
      fftest::SybSetup y(m.n());
      // The cast makes the whole expression a reference to the common base, so s views the live
      // setup and sees what the stopped run left.
      fftest::Common& s = ff == kUff ? static_cast<fftest::Common&>(u) : y;
      const std::string text = stop_output([&] {
        if (ff == kUff) u.type(m); else y.type(m);
      });
      EXPECT_NE(text.find(std::string("** Error no. 1 in ") + (ff == kUff ? "ufftype" : "sybtype")),
                std::string::npos)
          << text;
      EXPECT_NE(text.find(std::string("bonding-data file job.fld") + c.message),
                std::string::npos)
          << text;
      // The value 1 also shows that perception had already filled in the bond when the file was
      // refused.
      EXPECT_EQ(s.code(3, 7), 1);  // no bond changed
      EXPECT_TRUE(std::filesystem::exists(dir / "job.fld"));
    }
}

// The bond table lists each bond once with the higher atom number first, hence "2 1 2" for the
// C=O.
TEST_F(Perception, TypeTablesGolden) {
  const Molecule m = fftest::molecule(fftest::kFormaldehyde);
  std::string before = output();
  type_molecule(kUff, m, 3);
  EXPECT_EQ(output().substr(before.size()),
            "\n"
            "   UFF Atom types\n"
            "\n"
            "    ATOM  TYPE\n"
            "    ----  ----\n"
            "      1    10\n"
            "      2    19\n"
            "      3     1\n"
            "      4     1\n"
            "\n"
            "  BONDS info\n"
            "\n"
            "    Atom1  Atom2  Bond Type\n"
            "    -----  -----  ---------\n"
            "       2       1       2\n"
            "       3       1       1\n"
            "       4       1       1\n");
  // Open bonds: the warning comes before the bond's line.
  const Molecule f = fftest::molecule(fftest::kFuran);
  before = output();
  type_molecule(kUff, f, 3);
  // Only a fragment is searched for: the warned bond is printed with its final code 1, not with
  // the open code.
  const std::string text = output().substr(before.size());
  EXPECT_NE(text.find("    -----  -----  ---------\n"
                      "**WARNING** single bond assumed between atoms:    2   1\n"
                      "       2       1       1\n"
                      "       3       2       2\n"),
            std::string::npos)
      << text;
  before = output();
  type_molecule(kSyb, m, 3);
  // The 52 characters are exactly the Sybyl heading up to the dashes, so the rows below it are not
  // compared.
  EXPECT_EQ(output().substr(before.size()).substr(0, 52),
            "\n   Sybyl Atom types\n\n    ATOM  TYPE\n    ----  ----\n");
}

}  // namespace
