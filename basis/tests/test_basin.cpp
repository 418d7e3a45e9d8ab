// The basis reader.
//  Field: the 10-column number fields (implied decimals, exponents, blanks).
//  Reader: shells and primitives appended from library texts for water:
//    block selection, empty-coefficient rules, contraction counting, the
//    lines that end a shell or the text, label filters, table growth.
//  ReaderErrors: the refused inputs and their messages.
//  NextLines: rdbaslib on the deck lines after a "next" card.
#include <cmath>

#include "basis/basis.h"
#include "basis/basis_internal.h"
#include "basis/tests/bastest.h"
#include "framework/textutil.h"

namespace {

using namespace xal;
using bastest::bline;
using bastest::for_line;

// One field text, whether read_field must accept it, and the value it must store. The value is
// compared only when ok is true, so the 0.0 in the refused rows is a filler.
struct FieldCase {
  const char* text;
  bool ok;
  double value;
};
// Digits without a point count in millionths: 12345 gives 12345 / 1000000 = 0.012345. The exponent
// may follow an E, a d or a bare sign, so 2.5-1 is 0.25. Blanks between digits are dropped, and an
// all-blank field is an accepted zero. Letters, a second point, a point without digits and an
// exponent letter without digits are refused.
constexpr FieldCase kFields[] = {
    {" 3.4252510", true, 3.425251},  {".15432897 ", true, 0.15432897},
    {"     12345", true, 0.012345},  {"   1234567", true, 1.234567},
    {"   0.5E+01", true, 5.0},       {"  1.5d-2  ", true, 0.015},
    {"  2.5-1   ", true, 0.25},      {"-.00303068", true, -0.00303068},
    {" 1 2. 5   ", true, 12.5},      {"          ", true, 0.0},
    {"      -7  ", true, -0.000007}, {"   4563.24", true, 4563.24},
    {"   abc    ", false, 0.0},      {"  1.2.3   ", false, 0.0},
    {"   .      ", false, 0.0},      {"  1.0e    ", false, 0.0},
};

TEST(Field, ReadsByTheLibraryRules) {
  for (const FieldCase& c : kFields) {
    // No row expects -99, so the all-blank field passes only if read_field really writes its zero.
    double v = -99.0;
    EXPECT_EQ(basis_detail::read_field(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      // The tolerance is absolute up to 1 and relative above it: 4563.24 may be off by about
      // 4.6e-12, since a double cannot hold it to 1e-15.
      EXPECT_NEAR(v, c.value, 1e-15 * std::max(1.0, std::abs(c.value))) << c.text;
    }
  }
}

// basin updates the counters and tables kept here, and a second read in the same test would add to
// what the first one left. Tests that loop over several texts therefore zero the counts and clear
// both tables for each text.
class Reader : public bastest::BasisJob {
 protected:
  int nbf = 0, nsh = 0, ncf = 0, ncs = 0, npsp = 0, nradp = 0, nelpsp = 0;
  std::vector<double> basdat;
  std::vector<int> inx;

  // Reads text from a file on unit 45; returns the line the reader left.
  std::string read(const std::string& text, const std::string& filter = "", int iprint = 0) {
    put("t.bas", text);
    io::OpenSpec spec;
    spec.status = io::Status::Old;
    EXPECT_EQ(io::open(45, (dir / "t.bas").string(), spec), 0);
    basin(45, filter, iprint, bl(getivalf("inuc")), nbf, nsh, ncf, ncs, basdat, inx, npsp, nradp,
          nelpsp, 6, 55, 56);
    // One more line is read from the same unit to show where basin stopped: a line it did not use
    // comes out here, and "<eof>" means it used the whole text.
    std::string l;
    const std::string left = io::read_line(45, l) == 0 ? l : "<eof>";
    io::close(45);
    return left;
  }
  // Both indices start at 1, with 12 integers per shell. As the tests below show, word 1 is the
  // number of primitives before the shell, 2 the atom, 3 the functions per contraction, 4 the
  // contractions beyond the first, 5 the last primitive, 10 the last contracted function, 11 the
  // functions before the shell and 12 the shell type.
  int word(int s, int w) const { return inx[12 * std::size_t(s - 1) + std::size_t(w - 1)]; }
  // Each primitive has 13 doubles: the exponent, the coefficients from column 2 on, and x, y, z in
  // columns 11 to 13. For example prim(3, 11) is basdat[36].
  double prim(int p, int w) const { return basdat[13 * std::size_t(p - 1) + std::size_t(w - 1)]; }
};

TEST_F(Reader, TakesMatchingBlocksOncePerAtom) {
  const std::string text = "title line\n" + for_line("h") + bline("s", {"3.4252510", ".15432897"}) +
                           bline("", {"0.6239137", "0.5353281"}) + for_line("c") +
                           bline("s", {"71.616837", "0.1543290"}) + for_line("o") +
                           bline("s", {"130.70932", "0.1543290"}) + bline("", {"23.808861", ".5"}) +
                           bline("L", {"5.0331513", "-.0999672", "0.1559163"});
  EXPECT_EQ(read(text), "<eof>");
  // h s (atoms 2, 3), then o s and o l; the c block is skipped.
  ASSERT_EQ(ncs, 4);
  // nsh counts primitives while ncs counts contracted shells: two each for both h atoms and the o
  // s shell, one for the l shell.
  EXPECT_EQ(nsh, 2 + 2 + 2 + 1);
  EXPECT_EQ(ncf, 1 + 1 + 1 + 4);
  // nbf counts the functions before contraction, so the single l primitive adds 4 and each s
  // primitive adds 1.
  EXPECT_EQ(nbf, 2 + 2 + 2 + 4);
  // The last row is the l shell: primitive 7 only (6 before it, ending at 7), functions 4 to 7 (3
  // before it, ending at 7), type 3 with 4 functions. Each row starts where the row above ends, in
  // both ranges.
  const int expect[4][12] = {{0, 2, 1, 0, 2, 0, 0, 0, 0, 1, 0, 1},
                             {2, 3, 1, 0, 4, 0, 0, 0, 0, 2, 1, 1},
                             {4, 1, 1, 0, 6, 0, 0, 0, 0, 3, 2, 1},
                             {6, 1, 4, 0, 7, 0, 0, 0, 0, 7, 3, 3}};
  for (int s = 1; s <= 4; ++s)
    for (int w = 1; w <= 12; ++w) EXPECT_EQ(word(s, w), expect[s - 1][w - 1]) << s << " " << w;
  EXPECT_DOUBLE_EQ(prim(1, 1), 3.425251);
  EXPECT_DOUBLE_EQ(prim(1, 2), 0.15432897);
  EXPECT_DOUBLE_EQ(prim(3, 1), 3.425251);
  EXPECT_DOUBLE_EQ(prim(3, 11), 1.4309 * -1);  // atom 3's x
  EXPECT_DOUBLE_EQ(prim(7, 3), 0.1559163);
  EXPECT_DOUBLE_EQ(prim(7, 13), 0.2217);
}

TEST_F(Reader, EmptyCoefficientRules) {
  const std::string text =
      for_line("o") +
      "l         2.621\n          0.5314    -2.337     4.113\n" +  // l: 1.0 on the shell line
      "s         .2\n" +                                             // one primitive, 1.0
      bline("s", {"3.0", "0.7"}) + bline("", {"1.0"}) +              // single contraction: 1.0
      bline("d", {"5.0", "0.1", "", "0.3"}) + bline("", {"2.0", "0.2", "0.4"}) +
      bline("", {"1.0", "0.5"});
  read(text);
  ASSERT_EQ(ncs, 4);
  // An l primitive has an s and a p coefficient in columns 2 and 3, and both become 1.0 when the
  // line gives only the exponent.
  EXPECT_DOUBLE_EQ(prim(1, 2), 1.0);
  EXPECT_DOUBLE_EQ(prim(1, 3), 1.0);
  EXPECT_DOUBLE_EQ(prim(2, 1), 0.5314);
  EXPECT_DOUBLE_EQ(prim(2, 2), -2.337);
  EXPECT_DOUBLE_EQ(prim(2, 3), 4.113);
  EXPECT_DOUBLE_EQ(prim(3, 1), 0.2);
  EXPECT_DOUBLE_EQ(prim(3, 2), 1.0);
  // Primitive 5 is the second line of the two-line s shell. With one contraction its empty
  // coefficient becomes 1.0, unlike the gaps in the d shell.
  EXPECT_DOUBLE_EQ(prim(5, 2), 1.0);
  // d shell: a value in field 4 on the first line gives three contractions;
  // missing coefficients on the other lines stay 0.
  EXPECT_EQ(word(4, 4), 2);
  // Word 3 stays 5 however many contractions there are; the d shell's 5 * 3 = 15 functions appear
  // only in ncf.
  EXPECT_EQ(word(4, 3), 5);
  EXPECT_EQ(ncf, 4 + 1 + 1 + 15);
  EXPECT_DOUBLE_EQ(prim(6, 3), 0.0);
  EXPECT_DOUBLE_EQ(prim(6, 4), 0.3);
  EXPECT_DOUBLE_EQ(prim(7, 3), 0.4);
  EXPECT_DOUBLE_EQ(prim(8, 2), 0.5);
  EXPECT_DOUBLE_EQ(prim(8, 3), 0.0);
  EXPECT_DOUBLE_EQ(prim(8, 4), 0.0);
}

TEST_F(Reader, LinesThatEndTheText) {
  struct Case {
    const char* why;
    std::string text;
    int ncs, nsh;
    std::string left;
  };
  // Each text starts with this one-shell block, so a count of 1 shows that nothing after the
  // ending line was taken. Reading on into the h block would give 3 shells, because water has two
  // h atoms.
  const std::string o1 = for_line("o") + bline("s", {"3.0", "0.7"});
  const Case cases[] = {
      {"an empty line ends the basis; the second block is not read",
       o1 + "\n" + for_line("h") + bline("s", {"1.0"}), 1, 1, ""},
      {"a pseudopotential heading ends the basis part",
       o1 + "effective core potential\n", 1, 1, "effective core potential"},
      {"an upper-case C line ends the shell and the text",
       o1 + bline("C", {"1.0", "0.3"}), 1, 1, rtrim(bline("C", {"1.0", "0.3"}).substr(0, 30))},
      {"a lower-case c line is a primitive", o1 + bline("c", {"1.0", "0.3"}), 1, 2, "<eof>"},
      {"blanks beyond column 100 only: an empty line", o1 + std::string(100, ' ') + "x\n", 1, 1,
       std::string(100, ' ') + "x"},
  };
  for (const Case& c : cases) {
    nbf = nsh = ncf = ncs = 0;
    basdat.clear();
    inx.clear();
    const std::string left = read(c.text);
    EXPECT_EQ(ncs, c.ncs) << c.why;
    EXPECT_EQ(nsh, c.nsh) << c.why;
    EXPECT_EQ(rtrim(left), rtrim(c.left)) << c.why;
  }
}

TEST_F(Reader, LabelMarkersAndFilters) {
  // The second and third atoms differ only in the marker after the h, so the atom word of a shell
  // tells which label was matched.
  molecule({{"o", 8, 0, 0, 0}, {"h1", 1, 1, 0, 0}, {"h*", 1, -1, 0, 0}});
  const std::string text = for_line("o") + bline("s", {"9.0"}) + for_line("h") +
                           bline("s", {"1.0"}) + for_line("h") + bline("p", {"0.8"});
  read(text);
  // Without a filter "h*" takes none of the h blocks.
  ASSERT_EQ(ncs, 3);
  EXPECT_EQ(word(2, 2), 2);
  EXPECT_EQ(word(3, 2), 2);

  struct Case {
    const char* filter;
    int ncs, atom;
  };
  // The filter's markers are added to the file's labels; only the first
  // matching block is read. A digit in the filter never matches.
  const Case cases[] = {{"h*", 1, 3}, {"h1", 0, 0}, {"o", 1, 1}};
  for (const Case& c : cases) {
    nbf = nsh = ncf = ncs = 0;
    basdat.clear();
    inx.clear();
    read(text, c.filter);
    EXPECT_EQ(ncs, c.ncs) << c.filter;
    if (c.ncs > 0) {
      EXPECT_EQ(word(1, 2), c.atom) << c.filter;
    }
  }
}

TEST_F(Reader, ThirtyPrimitivesAndTablesThatGrow) {
  // The first line carries a primitive too, so the loop adds 29 to reach 30, the longest
  // contraction accepted; 31 is refused in ReaderErrors.
  std::string text = for_line("o") + bline("s", {"1.0", "0.1"});
  for (int i = 2; i <= 30; ++i) text += bline("", {std::to_string(i) + ".0", "0.1"});
  // 200 more shells of 30 primitives: far beyond the 3000 primitives a
  // fixed reading table would hold.
  const std::string one = text.substr(for_line("o").size());
  for (int k = 0; k < 200; ++k) text += one;
  read(text);
  EXPECT_EQ(ncs, 201);
  EXPECT_EQ(nsh, 201 * 30);
  EXPECT_EQ(word(201, 5), 201 * 30);
  EXPECT_EQ(word(201, 10), 201);
  EXPECT_DOUBLE_EQ(prim(201 * 30, 1), 30.0);
}

TEST_F(Reader, PrintsShellsAtPrintLevelOne) {
  read(for_line("h") + bline("s", {"3.0", "0.7"}) + bline("", {"1.0", "0.3"}), "", 1);
  // Unit 6 is flushed before has_line looks at the output.
  io::flush(6);
  EXPECT_TRUE(has_line(" basis functions"));
  // The shell is listed once with both h atoms, 2 and 3, although two shells are stored.
  EXPECT_TRUE(has_line(" For atom: h        2   3"));
  EXPECT_TRUE(has_line(" s"));
  EXPECT_TRUE(has_line(" eta=     3.0000000   c=     0.7000000"));
}

using ReaderErrors = Reader;

TEST_F(ReaderErrors, StopWithTheirMessages) {
  std::string s31 = for_line("o") + bline("s", {"1.0", "0.1"});
  for (int i = 2; i <= 31; ++i) s31 += bline("", {"1.0", "0.1"});
  // The label takes columns 1 to 10 and the exponent 11 to 20, so the eight empty fields after the
  // first coefficient put 0.5 in columns 111 to 120, as a tenth coefficient.
  const std::string d11 = bline("d", {"1.0", "1", "", "", "", "", "", "", "", "", "0.5"});
  struct Case {
    std::string text, want;
  };
  const Case cases[] = {
      {s31, "basin|maximum contr. length 30 exceeded parameters:31 31"},
      {for_line("o") + bline("i", {"1.0"}),
       "basin|Sorry - cannot use spherical i-functions at this time"},
      {for_line("o") + bline("s", {"-1.0"}), "basin|non-positive exponent parameters:0 1"},
      {for_line("o") + bline("s", {"1.0"}) + "c   \n", "basin|non-positive exponent parameters:0 2"},
      {for_line("o") + d11,
       "basin|more than 9 contractions in a shell (a coefficient in columns 111-120) are not "
       "supported: \"" + rtrim(d11.substr(0, d11.size() - 1)) + "\" parameters:0 1"},
      {for_line("o") + bline("s", {"1.0", "0.1x"}),
       "basin|unreadable number in columns 21-30 of basis line \"s                1.0      "
       "0.1x\" in " + (dir / "t.bas").string() + " parameters:0 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fatal_of([&] { read(c.text); }), c.want);
    // A refused text stops read before its own close, so unit 45 is released here for the next
    // case, and the counts and tables are reset as well.
    io::close_all();
    nbf = nsh = ncf = ncs = 0;
    basdat.clear();
    inx.clear();
  }
}

TEST_F(ReaderErrors, SphericalIAfterI28IsStillAccepted) {
  // Unlike the plain i label refused above, i28 is taken as type 10 with all 28 Cartesian
  // components: 7 * 8 / 2 for degree 6.
  read(for_line("o") + bline("i28", {"1.0"}));
  ASSERT_EQ(ncs, 1);
  EXPECT_EQ(word(1, 12), 10);
  EXPECT_EQ(word(1, 3), 28);
}

class NextLines : public bastest::BasisJob {};

TEST_F(NextLines, KindsOfLines) {
  // A line with file= gives the path with its case kept, and one with basis= gives a normalised
  // name in the library directory. A bare "for" line gives a blank label and length 0, and a line
  // of another kind gives "Finish". The last two kinds stay unread on the deck.
  deck("for       o      FILE=Dir/Extra.BAS\n"
       "for       h*     basis=6-31G**\n"
       "for       o\n"
       "gues\n");
  std::string label, path;
  int len = 0;
  rdbaslib(bastest::kDeck, 6, label, path, len);
  EXPECT_EQ(label, "o       ");
  EXPECT_EQ(path, "Dir/Extra.BAS");
  EXPECT_EQ(len, 13);
  rdbaslib(bastest::kDeck, 6, label, path, len);
  EXPECT_EQ(label, "h*      ");
  EXPECT_EQ(path, (dir / "lib").string() + "/6-31g-dp.bas");
  rdbaslib(bastest::kDeck, 6, label, path, len);
  EXPECT_EQ(label, "        ");
  EXPECT_EQ(len, 0);
  // The bare "for" line must still be there, since it heads the block that is then read from the
  // deck. Taking it here moves the deck on to "gues" for the next call.
  EXPECT_EQ(next_line(), "for       o");
  rdbaslib(bastest::kDeck, 6, label, path, len);
  EXPECT_EQ(label, "Finish  ");
  EXPECT_EQ(next_line(), "gues");
  // The end of the deck ends the lines as well.
  rdbaslib(bastest::kDeck, 6, label, path, len);
  EXPECT_EQ(label, "Finish  ");
  io::flush(6);
  EXPECT_TRUE(has_line(" Basis set 6-31g-dp from library"));
}

}  // namespace
