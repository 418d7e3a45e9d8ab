// The native geometry style.
//   ReadxalCases   centre lines, symbols, charges and masses, molecules, the
//                  line left for the driver (after an empty line too)
//   ReadxalErrors  the refused lines (a centre line after an empty line
//                  too), each with its message
//   ReadxalUnknownSymbols  symbols that name no element (digits, letters
//                  after the element, unknown letters), named with their line
//   ReadxalRoom    a geometry longer than its room stops instead of
//                  writing past it
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "molecule/geometry.h"
#include "molecule/tests/geomjob.h"

namespace {

using geomtest::GeomJob;

// Charge and coordinates stand in the order of the first four doubles of a centre's record in
// xnuc. The mass is compared with the separate xmass array.
struct Expect {
  std::string sym;  // stored symbol, 8 characters
  double q, x, y, z, m;
};

struct XalCase {
  const char* why;
  const char* deck;
  std::vector<Expect> centres;
  // Two centres, a separator and one more centre give {0, 2, 3}, so the list is one longer than
  // the number of molecules.
  std::vector<int> molend;  // 0, then the last centre of each molecule
  // An empty string stands for an empty line and "<eof>" for the end of the input. The text keeps
  // the case it was typed in ("HESS"), unlike the stored symbols.
  const char* next;         // the line the driver reads next
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// XalCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const XalCase& c, std::ostream* os) { *os << c.why; }

// "h 1 2 3", a 9 in column 80 and a 7 in column 81.
const char* col80_deck() {
  // The string is static because XalCase keeps only the pointer. Seven characters and 72 blanks
  // make 79, which puts the 9 in column 80. If it were read it would be a fourth number and make
  // the charge 9 or 97, where the case expects 1.
  static const std::string d = "h 1 2 3" + std::string(72, ' ') + "97\n\n";
  return d.c_str();
}

// GeomJob is already a googletest fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would add a second Test base.
class ReadxalCases : public GeomJob, public ::testing::WithParamInterface<XalCase> {};

TEST_P(ReadxalCases, Reads) {
  const XalCase& c = GetParam();
  deck(c.deck);
  // No case expects -7, so an element that the reader fails to set shows up as a mismatch.
  std::vector<double> xnuc(5 * 10, -7.0), xmass(10, -7.0);
  // One entry more than the ten centres, for the leading 0.
  std::vector<int> molend(11, -7);
  int nat = -1, nmol = -1;
  xal::ReadXAL(geomtest::kDeck, 2, xnuc, nat, xmass, nmol, molend);
  // An assertion, because the loop runs over the expected centres and would otherwise compare
  // records that were never filled.
  ASSERT_EQ(nat, int(c.centres.size())) << c.why;
  for (std::size_t i = 0; i < c.centres.size(); ++i) {
    const Expect& e = c.centres[i];
    // Each centre takes five doubles, so the third one starts at element 10.
    const double* r = xnuc.data() + 5 * i;
    EXPECT_EQ(xal::atom_label(r), e.sym) << c.why << ", centre " << i + 1;
    // The comparisons are exact: a number read from the deck, or a mass taken from the element,
    // must be the same double as the literal in the table.
    EXPECT_EQ(r[0], e.q) << c.why << ", centre " << i + 1;
    EXPECT_EQ(r[1], e.x) << c.why;
    EXPECT_EQ(r[2], e.y) << c.why;
    EXPECT_EQ(r[3], e.z) << c.why;
    EXPECT_EQ(xmass[i], e.m) << c.why << ", centre " << i + 1;
  }
  // nmol leaves out the leading 0: two molecules go with three entries. Entries beyond those are
  // not looked at.
  ASSERT_EQ(nmol + 1, int(c.molend.size())) << c.why;
  for (std::size_t k = 0; k < c.molend.size(); ++k) EXPECT_EQ(molend[k], c.molend[k]) << c.why;
  // This takes a line from the input, so it must follow the read. It shows where the reader left
  // the deck, even when it had looked further ahead for a centre line.
  EXPECT_EQ(next_line(), c.next) << c.why;
}

// Expected symbols are in lower case and padded with blanks to eight characters. With three
// numbers the charge and mass follow from the symbol; a fourth replaces the charge, a fifth the
// mass. So "o 0 0 0 8.0 17.999" keeps 17.999 instead of 15.9994.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadxalCases,
    ::testing::Values(
        XalCase{"empty line ends the geometry and is read next",
                "O 0 0 0.1173\nh1 0 0.7572 -0.4692\n\nbasis=3-21g\n",
                {{"o       ", 8, 0, 0, 0.1173, 15.9994}, {"h1      ", 1, 0, 0.7572, -0.4692, 1.00794}},
                {0, 2}, ""},
        XalCase{"leading blanks and a capital symbol; ca1 is calcium",
                "   C  1 2 3\nCa1 -1 -2 -3\nbasis\n",
                {{"c       ", 6, 1, 2, 3, 12.01115}, {"ca1     ", 20, -1, -2, -3, 40.078}},
                {0, 2}, "basis"},
        XalCase{"digits and marks after an element symbol; x, du and q are dummies",
                "C12 0 0 0\nx 0 0 1\nK19* 0 0 2\nDu1 0 0 3\nq 0 0 4\nscf\n",
                {{"c12     ", 6, 0, 0, 0, 12.01115}, {"x       ", 0, 0, 0, 1, 0.0},
                 {"k19*    ", 19, 0, 0, 2, 39.0983}, {"du1     ", 0, 0, 0, 3, 0.0},
                 {"q       ", 0, 0, 0, 4, 0.0}},
                {0, 5}, "scf"},
        XalCase{"four numbers: the charge, mass 0; five: charge and mass",
                "x 0 0 5 0.5\no 0 0 0 8.0 17.999\nQ9 1 1 1 -2.0\nfreq\n",
                {{"x       ", 0.5, 0, 0, 5, 0.0}, {"o       ", 8, 0, 0, 0, 17.999},
                 {"q9      ", -2, 1, 1, 1, 0.0}},
                {0, 3}, "freq"},
        XalCase{"an eight-character symbol is read",
                "h1234567 0 0 0\nbasi\n", {{"h1234567", 1, 0, 0, 0, 1.00794}}, {0, 1}, "basi"},
        XalCase{"$coord and $end are skipped, other $ lines split molecules",
                "$coordinates\nh 0 0 0\nh 0 0 0.74\n$molecule\nhe 5 0 0\n$end\n\n",
                {{"h       ", 1, 0, 0, 0, 1.00794}, {"h       ", 1, 0, 0, 0.74, 1.00794},
                 {"he      ", 2, 5, 0, 0, 4.0026}},
                {0, 2, 3}, ""},
        XalCase{"hess, prop, path, qmmm, nump, pola and cosm end the geometry too",
                "h 0 0 0\nHESS\n", {{"h       ", 1, 0, 0, 0, 1.00794}}, {0, 1}, "HESS"},
        XalCase{"cosm", "h 0 0 0\ncosmo\n", {{"h       ", 1, 0, 0, 0, 1.00794}}, {0, 1}, "cosmo"},
        XalCase{"a tab is a blank, after the symbol too", "H\t0\t0 0.74\n\n",
                {{"h       ", 1, 0, 0, 0.74, 1.00794}}, {0, 1}, ""},
        XalCase{"end of the input ends the geometry like an empty line",
                "h 0 0 0\nh 0 0 1.5", {{"h       ", 1, 0, 0, 0, 1.00794}, {"h       ", 1, 0, 0, 1.5, 1.00794}},
                {0, 2}, "<eof>"},
        XalCase{"after further empty lines and a card the first empty line is read next",
                "h 0 0 0\n\n\nbasis\n", {{"h       ", 1, 0, 0, 0, 1.00794}}, {0, 1}, ""},
        XalCase{"a line after an empty line that is no centre line is left for the driver",
                "h 0 0 0\n\nhello world\n", {{"h       ", 1, 0, 0, 0, 1.00794}}, {0, 1}, ""},
        XalCase{"column 80 is taken as a blank, column 81 on is cut", col80_deck(),
                {{"h       ", 1, 1, 2, 3, 1.00794}}, {0, 1}, ""}));

struct ErrCase {
  const char* why;
  const char* deck;
  const char* message;  // as the report writes it
  // Only searched for within the reported routine, so a part of the name is enough; the message
  // has to match in full.
  const char* routine;
};
void PrintTo(const ErrCase& c, std::ostream* os) { *os << c.why; }

class ReadxalStop : public GeomJob {
 protected:
  // Reads the deck into room for ten centres, expecting the stop.
  xal::Termination read_stops(const char* text) {
    deck(text);
    // The decks used with this helper hold at most three centres, so a stop comes from the faulty
    // line and not from lack of room.
    std::vector<double> xnuc(5 * 10), xmass(10);
    std::vector<int> molend(11);
    int nat = 0, nmol = 0;
    // The lambda works on the local arrays by reference, which is sound because it runs before
    // this function returns. The termination is handed back for callers that check its status.
    return xaltest::expect_termination(
        [&] { xal::ReadXAL(geomtest::kDeck, 2, xnuc, nat, xmass, nmol, molend); });
  }
};

class ReadxalErrors : public ReadxalStop, public ::testing::WithParamInterface<ErrCase> {};

TEST_P(ReadxalErrors, Stops) {
  const ErrCase& c = GetParam();
  read_stops(c.deck);
  EXPECT_EQ(fatal_message(), c.message) << c.why;
  EXPECT_NE(fatal_routine().find(c.routine), std::string::npos) << fatal_routine();
}

const char* kProblems =
    "Problems reading geometry - check your input (deck line 1 after the geometry card)";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadxalErrors,
    ::testing::Values(
        ErrCase{"two numbers", "h 0 0\n\n", kProblems, "GEOMETRY module"},
        ErrCase{"six numbers", "h 0 0 0 1 1 1\n\n", kProblems, "GEOMETRY module"},
        ErrCase{"a word that is no number", "h 0 zero 0\n\n", kProblems, "GEOMETRY module"},
        ErrCase{"a number beyond a double", "h 0 1e309 0\n\n", kProblems, "GEOMETRY module"},
        ErrCase{"NaN on the second centre", "h 0 0 0\nh 0 0 nan\n\n",
                "Problems reading geometry - check your input (deck line 2 after the geometry "
                "card)",
                "GEOMETRY module"},
        ErrCase{"nine-character symbol on the second centre", "h 0 0 0\nhydrogens 0 0 0\n\n",
                "Atomic Symbol Too Long for input atom (deck line 2 after the geometry card) "
                "parameters:2 0",
                "GEOMETRY module"},
        ErrCase{"a centre line after an empty line", "h 0 0 0\n\nh 0 0 0.74\n\n",
                "The empty line (deck line 2 after the geometry card) ends the geometry, but a centre "
                "line follows it (deck line 3 after the geometry card: \"h 0 0 0.74\")",
                "GEOMETRY module"},
        ErrCase{"a centre line after two empty lines, the end of the input next", "h 0 0 0\n\n\nO 1 0 0 8",
                "The empty line (deck line 2 after the geometry card) ends the geometry, but a centre "
                "line follows it (deck line 4 after the geometry card: \"O 1 0 0 8\")",
                "GEOMETRY module"},
        ErrCase{"an element symbol followed by a letter: hx is no hydrogen",
                "O 0 0 0\nHx 0 0 1\n\n",
                " Unidentified Atomic Symbol hx (deck line 2 after the geometry card): a symbol is "
                "an element symbol followed only by digits or the marks ~!@#$%^&*+=<>?\", or a "
                "dummy centre x, du or q",
                "Subroutine GetAtNo"}));

// Symbols that name no element, each stopped naming itself and its line.
struct SymCase {
  const char* deck;
  // In lower case, as the message gives it: "Oo" in the deck is reported as "oo".
  const char* sym;
  // Also used as the centre number, so every line before the bad one must be a centre line.
  int line;
};
void PrintTo(const SymCase& c, std::ostream* os) { *os << c.deck; }

class ReadxalUnknownSymbols : public ReadxalStop, public ::testing::WithParamInterface<SymCase> {};

TEST_P(ReadxalUnknownSymbols, Stop) {
  const SymCase& c = GetParam();
  EXPECT_EQ(read_stops(c.deck).status, 1);
  const std::string where = std::string(" Unidentified Atomic Symbol ") + c.sym + " (deck line " +
                            std::to_string(c.line) + " after the geometry card): ";
  // Only the start is compared, up to the colon; the explanation after it is checked in full by
  // the hx case of ReadxalErrors.
  EXPECT_EQ(fatal_message().substr(0, where.size()), where);
  EXPECT_NE(output().find("Atomic centre: " + xal::fmt::I(c.line, 3) + " Atomic Symbol: " + c.sym),
            std::string::npos)
      << output();
}

// A charge does not rescue a symbol that begins with a digit: "8 0 0 0 8.0" stops, and "1h" stops
// even with charge and mass given. "zz" with four numbers stops as well, since its mass is still
// open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadxalUnknownSymbols,
    ::testing::Values(SymCase{"zz 0 0 0\n\n", "zz", 1},
                      SymCase{"o 0 0 0\nh 0 0 1\nOo 1 0 0\n\n", "oo", 3},
                      SymCase{"Ow 0 0 0\n\n", "ow", 1}, SymCase{"ha 0 0 0\n\n", "ha", 1},
                      SymCase{"H 0 0 0\n0 0.0 0.0 0.1173\n\n", "0", 2},
                      SymCase{"6 0 0 0\n\n", "6", 1}, SymCase{"19a 0 0 0\n\n", "19a", 1},
                      SymCase{"8 0 0 0 8.0\n\n", "8", 1},
                      SymCase{"h 0 0 0\n1h 0 0 1 1.0 1.008\n\n", "1h", 2},
                      SymCase{"zz 0 0 0 1.0\n\n", "zz", 1}, SymCase{"c1l 0 0 0\n\n", "c1l", 1},
                      SymCase{"*h 0 0 0\n\n", "*h", 1}));

// With a charge given the symbol is a label: one beginning with a letter
// is kept as typed (four numbers need an element letter for the mass).
TEST_F(GeomJob, ReadxalLabelsWithCharge) {
  // "hx" is refused with three numbers and accepted here with a charge. "zz" needs the fifth
  // number as well, which supplies the mass that no element can give.
  deck("hx 0 0 0 1.0\nzz 0 0 1 0.0 2.0\n\n");
  std::vector<double> xnuc(5 * 10), xmass(10);
  std::vector<int> molend(11);
  int nat = 0, nmol = 0;
  xal::ReadXAL(geomtest::kDeck, 2, xnuc, nat, xmass, nmol, molend);
  ASSERT_EQ(nat, 2);
  EXPECT_EQ(xal::atom_label(xnuc.data()), "hx      ");
  EXPECT_EQ(xal::atom_label(xnuc.data() + 5), "zz      ");
  EXPECT_EQ(xnuc[0], 1.0);
  EXPECT_EQ(xmass[1], 2.0);
}

TEST_F(GeomJob, ReadxalRoomIsNeverOverrun) {
  deck("h 0 0 0\nh 0 0 1\nh 0 0 2\n\n");
  // Room for two centres against three in the deck. The reader gets no separate capacity, so the
  // sizes of these arrays set the limit. molend has space for two molecules, so that limit is not
  // met first.
  std::vector<double> xnuc(5 * 2), xmass(2);
  std::vector<int> molend(3);
  int nat = 0, nmol = 0;
  xaltest::expect_termination(
      [&] { xal::ReadXAL(geomtest::kDeck, 2, xnuc, nat, xmass, nmol, molend); });
  EXPECT_EQ(fatal_message(), "Too many centres in geometry input, room for parameters:2 0");

  // Molecule separators have a room too.
  deck("$m\n$m\n$m\nh 0 0 0\n\n");
  // Five centres fit, so only end2 can run out: its three entries hold the leading 0 and two
  // molecule ends. The three separators have no centres between them and still use up that room.
  std::vector<double> x5(5 * 5), m5(5);
  std::vector<int> end2(3);
  xaltest::expect_termination([&] { xal::ReadXAL(geomtest::kDeck, 2, x5, nat, m5, nmol, end2); });
  EXPECT_EQ(fatal_message(), "Too many molecules in geometry input, room for parameters:2 0");
}

}  // namespace
