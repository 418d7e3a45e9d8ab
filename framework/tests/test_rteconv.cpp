// Route-line deck conversion: the native cards, the .xal file, the stop word
// and the faults of bad decks.
#include <gtest/gtest.h>

#include <fstream>

#include <array>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/rteconv.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using Lines = std::vector<std::string>;

// Each line gets its newline, the last one too, so the result can be compared directly with the
// text of a file, and a failed comparison shows the whole deck.
std::string joined(const Lines& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

class RteConv : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    // The converter writes to the job name plus ".xal". The name is built from dir, so the base
    // set-up comes first and the file lands where read_file looks for it.
    xal::setchval("jobname", (dir / "job").string());
  }
  // The working deck as job start-up leaves it: a formatted scratch unit 30.
  void load(const Lines& deck) {
    // The unit must be closed when this runs. Tests that load several decks close unit 30 before
    // each one.
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Scratch;
    ASSERT_EQ(xal::io::open(30, "", spec), 0);
    for (const auto& l : deck) xal::io::write_line(30, l);
    // Writing leaves the unit at its end, and the rewind lets the converter read from the first
    // line.
    xal::io::rewind(30);
  }
  // Reads the deck back from unit 30, which the converter has rewritten in place. The rewinds
  // before and after make the result independent of where the unit stood and leave it ready for
  // another reader.
  Lines working_deck() {
    Lines v;
    xal::io::rewind(30);
    for (std::string l; xal::io::read_line(30, l) == 0;) v.push_back(l);
    xal::io::rewind(30);
    return v;
  }
  Lines xal_file() {
    Lines v;
    std::string s = read_file("job.xal");
    std::size_t p = 0;
    while (p < s.size()) {
      std::size_t e = s.find('\n', p);
      v.push_back(s.substr(p, e - p));
      p = e + 1;
    }
    return v;
  }
};

// Fixed-width fields of the cards, from the card layouts.
std::string basis_card(const std::string& b, bool print) {
  // The name is padded to 15 characters so that PRINT=3 starts in a fixed column. Without it the
  // padding would be left at the end of the line, and rtrim takes it off.
  return xal::rtrim("BASIS=" + xal::pad(b, 15) + (print ? " PRINT=3" : ""));
}
// The card for charge 0 and multiplicity 1. Cases with another charge, unit or tolerance spell the
// card out. This and the other shared constants must stay above the tables that use them, since
// objects in one file are initialised in the order of their definition.
const std::string kGeomZ = "GEOM=ZMAT GEOP SYMM=0.000010 CHARge=   0 MULT=1";

const Lines kWaterMolecule = {"O", "H 1 R", "H 1 R 2 A", "", "R=0.96", "A=104.5"};
// The converter lowers the case of the molecule lines and turns the blank line between the matrix
// and its values into the VARIABLES card.
const Lines kWaterCards = {"o", "h 1 r", "h 1 r 2 a", "VARIABLES", "r=0.96", "a=104.5"};

// The head must end with the charge and multiplicity line, because the molecule follows it
// directly. The tail holds whatever comes after the molecule, such as the stop word.
Lines deck_of(const Lines& head, const Lines& molecule, const Lines& tail = {}) {
  Lines d = head;
  d.insert(d.end(), molecule.begin(), molecule.end());
  d.insert(d.end(), tail.begin(), tail.end());
  return d;
}
Lines cards_of(const Lines& before, const Lines& molecule, const Lines& after) {
  Lines c = before;
  c.insert(c.end(), molecule.begin(), molecule.end());
  c.insert(c.end(), after.begin(), after.end());
  return c;
}

// A memory value of 32000000 becomes 33 on the card, while small values such as 64 and 1500 in the
// table below pass unchanged. The "p" after "#" adds PRINT=3 to several cards, and the 6-31g*
// basis brings a short 3-21G run of 6 iterations ahead of the real one. The stop word itself
// leaves no card.
TEST_F(RteConv, OptimisationDeckWithStopWord) {
  load(deck_of({"%mem=32000000", "%chk=WaterRun", "#p rhf/6-31g* opt", "", "Water optimisation",
                "", "0 1"},
               kWaterMolecule, {"", "conv"}));
  // The stop word ends the program through the same path as an error, but with status 0 and no
  // message text. The conversion must be complete by then, so both copies of the deck are checked
  // afterwards.
  const auto t = xaltest::expect_termination([] { xal::rteconv(30); });
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.text, "");
  const Lines expected = cards_of(
      {"%MEM=33", "FILE SAVE=WaterRun CHK=WaterRun", "TITLE=Water optimisation", kGeomZ},
      kWaterCards,
      {"BASIS=3-21G", "SCF ITER=6", basis_card("6-31g*", true), "OPTI    PRINT=3",
       "SCF LOCA=PIPEK PRINT=3", "FORCE", "JUMP", "GEOM GEOP"});
  EXPECT_EQ(joined(xal_file()), joined(expected));
  EXPECT_EQ(joined(working_deck()), joined(expected));
  // The two messages are all that the output gets.
  EXPECT_EQ(output(), "Tamsel style input converter found CONV keyword\n"
                      "Only input conversion was done, XAL input is in " +
                          (dir / "job.xal").string() + "\n");
}

// A job started on its own .xal file keeps that file: the working deck is
// converted, the deck the user wrote is not overwritten.
TEST_F(RteConv, InputDeckThatIsTheXalFileIsKept) {
  const Lines deck = deck_of({"#p hf/sto-3g", "", "H atom", "", "0 2"}, {"H"});
  {
    // The braces close the stream, so that the deck is wholly on disk before the converter runs.
    std::ofstream f(dir / "job.xal");
    f << joined(deck);
  }
  load(deck);
  // The second argument names the deck the job was started with. Here it is the very file the
  // converter would write, so that file must keep its text while unit 30 still gets the cards.
  xal::rteconv(30, (dir / "job.xal").string());
  EXPECT_EQ(read_file("job.xal"), joined(deck));
  const Lines work = working_deck();
  ASSERT_FALSE(work.empty());
  EXPECT_EQ(work.front().substr(0, 6), "TITLE=");
  EXPECT_NE(output().find("the converted deck is not written to " + (dir / "job.xal").string() +
                          ": it is the input deck"),
            std::string::npos);
}

// A deck counts as route-line input only when its "#" line is found before any "$" line. Otherwise
// the unit keeps its text, no .xal file appears, and the word conv does not stop the job: the
// plain call to rteconv has to return.
TEST_F(RteConv, NativeDeckUntouched) {
  const std::vector<Lines> decks = {
      {"titl", "conv test", "geom=zmat", "o", "", "stop"},    // stop word but no route line
      {"$ comment", "#p hf/sto-3g", "", "t", "", "0 1", "h"},  // "$" before "#"
  };
  for (const auto& d : decks) {
    // load opens unit 30 anew, so the deck of the previous pass has to be released first.
    xal::io::close(30);
    load(d);
    xal::rteconv(30);
    EXPECT_EQ(joined(working_deck()), joined(d));
    EXPECT_FALSE(xal::io::file_exists((dir / "job.xal").string()));
  }
}

struct ConvCase {
  // Becomes the last part of the test's name, so it must be unique in its table and made of
  // letters, digits or underscores.
  const char* name;
  // No line may begin with a word containing "conv", since the conversion would then end the
  // program and the comparison would not be reached.
  Lines deck;
  Lines cards;
};

class RteConvCards : public RteConv, public ::testing::WithParamInterface<ConvCase> {};

TEST_P(RteConvCards, ConvertedDeck) {
  const ConvCase& c = GetParam();
  load(c.deck);
  xal::rteconv(30);
  // The cards must be the same in both places: the job goes on with unit 30, and the .xal file is
  // what the user can run again.
  EXPECT_EQ(joined(working_deck()), joined(c.cards));
  EXPECT_EQ(joined(xal_file()), joined(c.cards));
}

const Lines kH2 = {"H", "H 1 0.74"};
const Lines kH2Cards = {"h", "h 1 0.74"};

// The character right after "#" is taken as a print letter, so "#b3lyp" leaves "3lyp". Of three
// title lines the first becomes TITLE, the last TEXT, and the middle one is dropped. When a route
// word is given twice the later value wins, as with scfc=10 and then 20. An unknown word ends its
// line, so the forc after bogus=1 brings no FORCE card. A title of 90 characters is cut to 74,
// which with "TITLE=" makes a card of 80 columns.
const ConvCase kConvCases[] = {
    {"DftStoSinglePoint",
     deck_of({"%mem=64", "# b3lyp/sto-3g", "", "H2", "", "0 1"}, kH2),
     cards_of({"%MEM=64", "TITLE=H2", kGeomZ}, kH2Cards,
              {basis_card("sto-3g", false), "INTE THRE=7,9",
               "SCF LOCA=PIPEK  THRE=4  DFTP=b3lyp"})},
    {"HashGluedToMethodLosesLetter",
     deck_of({"#b3lyp/sto-3g", "", "H2", "", "0 1"}, kH2),
     cards_of({"TITLE=H2", kGeomZ}, kH2Cards,
              {basis_card("sto-3g", false), "INTE THRE=7,9", "SCF LOCA=PIPEK  THRE=4  DFTP=3lyp"})},
    {"MemoryAboveThreeDigits",
     deck_of({"%mem=1500", "# hf/sto-3g", "", "H2", "", "0 1"}, kH2),
     cards_of({"%MEM=1500", "TITLE=H2", kGeomZ}, kH2Cards,
              {basis_card("sto-3g", false), "INTE THRE=7,9", "SCF LOCA=PIPEK  THRE=4"})},
    {"TwoRouteLinesShiftIterationsTextLine",
     deck_of({"%rwf=Scr1", "# b3lyp/6-31g vshi=0.5", "scfc=30 gues=huck", "", "H2", "second",
              "last title line", "", "1,2"},
             kH2),
     cards_of({"FILE  SCR=Scr1", "TITLE=H2", "TEXT last title line",
               "GEOM=ZMAT GEOP SYMM=0.000010 CHARge=   1 MULT=2"},
              kH2Cards,
              {"BASIS=3-21G",
               xal::rtrim("SCF ITER=6 " + xal::pad(" DFTP=b3lyp", 20) + " LVSH=0.50"),
               basis_card("6-31g", false), "GUESS=read", "INTE THRE=7,9",
               "SCF LOCA=PIPEK ITER=30  THRE=4  DFTP=b3lyp LVSH=0.50"})},
    {"CartesianBohrNoSymmetryFreqPopNmr",
     deck_of({"#p hf/sto-3g geom=cartesian unit=au nosy freq step=10 pop=nbo nmr forc", "", "H2",
              "", "0 1"},
             {"H 0 0 0", "", "H 0 0 1.4"}),
     cards_of({"TITLE=H2", "GEOM=xal  GEOP SYMM=0.000000 CHARge=   0 MULT=1 bohr"},
              {"h 0 0 0", "h 0 0 1.4"},
              {basis_card("sto-3g", true), "SCF LOCA=PIPEK", "FORCE", "NBO", "NMR PRINT=3",
               "NUMH FDSTep=0.001890", "GEOM NOORient Print=1", "SCF", "FORCe", "JUMP",
               "GEOM print=1", "FREQ"})},
    {"GeometryFileKeepsCase",
     deck_of({"# hf/sto-3g file=Mol.XYZ symm=0.001 geom=xyz opt=ts coor=zmat optc=50", "", "t",
              "", "0 1"},
             {"h 0 0 0"}),
     {"TITLE=t", "GEOM=xyz  GEOP SYMM=0.001000 CHARge=   0 MULT=1       FILE=Mol.XYZ",
      basis_card("sto-3g", false), "OPTI COOR=zmat TYPE=ts OPTC=50", "SCF LOCA=PIPEK", "FORCE",
      "JUMP", "GEOM GEOP"}},
    {"TsWithoutOptValue",
     deck_of({"# hf/sto-3g opt ts gues=read", "", "t", "", "0 1"}, kH2),
     cards_of({"TITLE=t", kGeomZ}, kH2Cards,
              {basis_card("sto-3g", false), "GUESS=read", "OPTI  TYPE=ts", "SCF LOCA=PIPEK",
               "FORCE", "JUMP", "GEOM GEOP"})},
    {"DynamicsWithNmrAndPop",
     deck_of({"# ub3lyp/sto-3g dyna time=100 maxc=50 temp=300 nmr pop=chel", "", "t", "", "0 1"},
             kH2),
     cards_of({"TITLE=t", kGeomZ}, kH2Cards,
              {basis_card("sto-3g", false),
               "DYNA STEP=100        MAXC=50         TEMP=300.",
               xal::rtrim("SCF LOCA=PIPEK" + std::string(8, ' ') + " DFTP=b3lyp"), "FORCE", "NMR",
               "JUMP"})},
    {"Mp2MethodAndMaxd",
     deck_of({"#p rmp2/6-31g* maxd=20", "", "t", "", "0 1"}, kH2),
     cards_of({"TITLE=t", kGeomZ}, kH2Cards,
              {"BASIS=3-21G", "SCF ITER=6", basis_card("6-31g*", true), "SCF LOCA=PIPEK",
               "MP2 MAXD=20         PRINT=3"})},
    {"CheckAndScratchNamesLaterRouteValueWins",
     deck_of({"%chk=Run1", "%rwf=Scr1", "# hf/sto-3g scfc=10 pop=mulliken", "scfc=20 gues=Huckel",
              "", "t", "", "0 1"},
             kH2),
     cards_of({"FILE SAVE=Run1 CHK=Run1 SCR=Scr1", "TITLE=t", kGeomZ}, kH2Cards,
              {basis_card("sto-3g", false), "GUESS=huck", "INTE THRE=7,9",
               "SCF LOCA=PIPEK ITER=20  THRE=4", "POP=mull"})},
    {"UnknownRouteWordSkipsRestOfLine",
     deck_of({"# hf/sto-3g bogus=1 forc", "", "t", "", "0 1"}, kH2),
     cards_of({"TITLE=t", kGeomZ}, kH2Cards,
              {basis_card("sto-3g", false), "INTE THRE=7,9", "SCF LOCA=PIPEK  THRE=4"})},
    {"OtherHeaderLinesIgnoredLongLinesCut",
     deck_of({"%nproc=4", "# hf/sto-3g", "", std::string(90, 'T'), "", "0 1"}, kH2),
     cards_of({"TITLE=" + std::string(74, 'T'), kGeomZ}, kH2Cards,
              {basis_card("sto-3g", false), "INTE THRE=7,9", "SCF LOCA=PIPEK  THRE=4"})},
};

INSTANTIATE_TEST_SUITE_P(Decks, RteConvCards, ::testing::ValuesIn(kConvCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RteConv, UnknownWordIsReported) {
  load(deck_of({"# hf/sto-3g bogus=1 forc", "", "t", "", "0 1"}, kH2));
  xal::rteconv(30);
  // Keywords are compared by their first four letters, so the report shows "bogu" for "bogus". The
  // conversion goes on after the message.
  EXPECT_NE(output().find("wrong keyword= bogu"), std::string::npos) << output();
}

// The word is looked for in every section: a % line, the title and a line right after the
// molecule. A title such as "Conversion test" is therefore enough to stop the job.
TEST_F(RteConv, StopWordPlaces) {
  // Any column-1 word containing "conv", in any case, stops after conversion.
  const std::vector<Lines> decks = {
      deck_of({"%chk=myconvrun", "# hf/sto-3g", "", "t", "", "0 1"}, kH2),
      deck_of({"# hf/sto-3g", "", "Conversion test", "", "0 1"}, kH2),
      deck_of({"# hf/sto-3g", "", "t", "", "0 1"}, kH2, {"xCONV"}),
  };
  for (const auto& d : decks) {
    xal::io::close(30);
    load(d);
    const auto t = xaltest::expect_termination([] { xal::rteconv(30); });
    EXPECT_EQ(t.status, 0);
  }
  // Not in column 1: no stop.
  xal::io::close(30);
  load(deck_of({"# hf/sto-3g", "", "t", "", "0 1"}, kH2, {" conv"}));
  // Called without expect_termination, because with a blank in column 1 the conversion must return
  // normally.
  xal::rteconv(30);
}

struct BadDeck {
  const char* name;
  Lines deck;
  // A part of the expected report. It may be cut short, as in MemNegative, where the leading words
  // are enough to tell the fault.
  const char* message;
};

class RteConvBad : public RteConv, public ::testing::WithParamInterface<BadDeck> {};

TEST_P(RteConvBad, StopsWithMessage) {
  load(GetParam().deck);
  const auto t = xaltest::expect_termination([] { xal::rteconv(30); });
  EXPECT_EQ(t.status, 1);
  const std::string out = read_file("out.txt");
  EXPECT_NE(out.find(GetParam().message), std::string::npos) << out;
}

// The decks end or go wrong at successive points: the memory value, a route section with no blank
// line after it, and the charge line. A charge without a multiplicity is reported as a deck that
// ends too early, since no line follows it, while words in place of numbers get a message of their
// own. The multiplicity 12 is read as a number but refused by its range.
const BadDeck kBadDecks[] = {
    {"MemNotANumber", {"%mem=lots", "# hf/sto-3g", "", "t", "", "0 1", "h"},
     "%mem= value is not a non-negative integer: lots"},
    {"MemNegative", {"%mem=-5", "# hf/sto-3g", "", "t", "", "0 1", "h"}, "%mem= value"},
    {"MemBeyondThePool", {"%mem=9000000000", "# hf/sto-3g", "", "t", "", "0 1", "h"},
     "%mem= value 9000000000 words is more than the largest work pool a memory card asks for "
     "(2000 million words)"},
    {"RouteSectionUnclosed", {"# hf/sto-3g", "opt"}, "route section not closed"},
    {"NoChargeLine", {"# hf/sto-3g", "", "title only"}, "ends before the charge and multiplicity"},
    {"MultiplicityMissing", {"# hf/sto-3g", "", "t", "", "0"},
     "ends before the charge and multiplicity"},
    {"ChargeNotANumber", {"# hf/sto-3g", "", "t", "", "neutral singlet"},
     "charge and multiplicity expected"},
    {"MultiplicityTooLarge", {"# hf/sto-3g", "", "t", "", "0 12", "h"}, "out of range"},
};

INSTANTIATE_TEST_SUITE_P(Decks, RteConvBad, ::testing::ValuesIn(kBadDecks),
                         [](const auto& info) { return std::string(info.param.name); });

// readop2 on its own: values, the line left for the next card, the errors.
class ReadOp2 : public xaltest::FreshJob {
 protected:
  // Five keywords of four characters each, run together without separators. The blank after "odd"
  // is part of its entry and keeps the length a multiple of four.
  static constexpr std::string_view kWords = "intgrealtextflagodd ";
  // One kind for each keyword, in the same order. The 5 belonging to "odd" is not a kind readop2
  // accepts, and Faults relies on it to bring about the stop.
  static constexpr std::array<int, 5> kKinds = {2, 12, 21, 0, 5};
  // Three places for each keyword, in integers and reals alike, so keyword k (from 0) starts at
  // 3k: "real" is keyword 1 and uses rv[3], "flag" is keyword 3 and uses iv[9].
  std::array<int, 15> iv{};
  std::array<double, 15> rv{};
  std::array<std::string, 5> cv;
  // Holds 1 for a keyword that was read and 0 for the others.
  std::array<int, 5> found{};
  void run(const Lines& lines) {
    // Faults calls run more than once, so the unit of the previous call is released before it is
    // opened again.
    xal::io::close(40);
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Scratch;
    ASSERT_EQ(xal::io::open(40, "", spec), 0);
    for (const auto& l : lines) xal::io::write_line(40, l);
    xal::io::rewind(40);
    xal::readop2(40, 5, kWords, kKinds, iv, rv, cv, found);
  }
};

TEST_F(ReadOp2, ValuesAndFollowingLines) {
  // Covers keywords in either case, a bracketed list, a real with a "d" exponent, and quoted text
  // that keeps its blank and its capitals. The second line is read on as part of the same option
  // list because it begins with a known word.
  run({"INTG=(3,4) real=2.5d0", "TEXT='A b' flag", "next card"});
  EXPECT_EQ((std::array<int, 5>{1, 1, 1, 1, 0}), found);
  EXPECT_EQ(iv[0], 3);
  EXPECT_EQ(iv[1], 4);
  EXPECT_DOUBLE_EQ(rv[3], 2.5);
  EXPECT_DOUBLE_EQ(rv[4], 0.0);
  EXPECT_EQ(xal::rtrim(cv[2]), "A b");
  EXPECT_EQ(iv[9], 1);  // a flag's first integer
  std::string l;
  ASSERT_EQ(xal::io::read_line(40, l), 0);
  EXPECT_EQ(l, "next card");  // the unknown first word left the line for the next read
  EXPECT_EQ(output().find("wrong keyword"), std::string::npos);
}

// The arrays are members and run does not clear them, so the zeros expected after the empty file
// also show that readop2 resets found on each call.
TEST_F(ReadOp2, Faults) {
  // Here the unknown word follows a known one on the same line, so it is reported and the rest of
  // the line is lost: real stays unfound. As the first word of a line it would end the list
  // silently.
  run({"intg=1 junk real=1"});  // an unknown word inside a line: warning, rest ignored
  EXPECT_EQ((std::array<int, 5>{1, 0, 0, 0, 0}), found);
  EXPECT_NE(output().find("wrong keyword= junk"), std::string::npos);
  run({});  // an empty file
  EXPECT_EQ((std::array<int, 5>{0, 0, 0, 0, 0}), found);
  const auto t = xaltest::expect_termination([&] { run({"odd=3"}); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("Wrong ioptyp"), std::string::npos);
}

}  // namespace
