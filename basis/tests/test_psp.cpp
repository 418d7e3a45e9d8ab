// Pseudopotential input and data.
//
// Groups:
//   Psp.Words...   the line reader: words split at blanks only, the last
//                  column of the scan, upper-casing, end of file.
//   PspBlock       block input (Rpspinp): the row and term lines written to
//                  the scratch files, one row per matching centre with its
//                  own term indices, the print-level listing, a potential of
//                  more terms than a fixed table would hold.
//   PspBlockError  each refused header, count and term line (powers and
//                  exponents as in the library section).
//   PspLibrary     the library section (Rpsplib): element symbols of the
//                  headers, the label filter, blank and comment lines, no
//                  section; the refusals naming file and line (powers
//                  outside 0..16, an exponent not above 0, a header short
//                  of a word or with a word that is no integer, an L one
//                  too small, the same element twice, in any entry).
//   PspData        reading the scratch files back, its consistency stop,
//                  get_psp_centre's range, and the finishing step on HCl:
//                  lowered charge in the pool and in .coord, electron counts
//                  in .control, the printed lines and the nuclear repulsion.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "basis/psp.h"
#include "basis/pspdata.h"
#include "jobfiles/basfiles.h"
#include "basis/rdwords.h"
#include "bastest.h"
#include "framework/listread.h"

namespace {

constexpr int kPsp = 55, kRadp = 56, kIn = 31;
const std::string kBlank8(8, ' ');

class Psp : public bastest::BasisJob {
 protected:
  // Centres with the given symbols, 2.4 bohr apart on z.
  void centres(const std::vector<std::pair<const char*, double>>& c) {
    std::vector<bastest::Centre> v;
    for (std::size_t i = 0; i < c.size(); ++i)
      v.push_back({c[i].first, c[i].second, 0.0, 0.0, 2.4 * double(i)});
    molecule(v);
  }
  void input(const std::string& text) {
    xal::io::close(kIn);
    put("psp.txt", text);
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Old;
    ASSERT_EQ(xal::io::open(kIn, (dir / "psp.txt").string(), spec), 0);
  }
  void block(const std::string& text, std::string_view label, int iprint = 0) {
    input(text);
    xal::Rpspinp(kIn, kPsp, kRadp, label, xal::getivalf("na"), npsp, nradp, nelpsp, 6, iprint,
                 iout);
  }
  void library(const std::string& text, std::string_view label) {
    input(text);
    xal::Rpsplib(kIn, kPsp, kRadp, label, xal::getivalf("na"), npsp, nradp, nelpsp, 6, 0, iout);
  }
  // Lines of a scratch file after its three header lines.
  std::vector<std::string> body(int unit) {
    xal::io::flush(unit);
    std::istringstream in(read_file(unit == kPsp ? "scr.psp" : "scr.radp"));
    std::vector<std::string> v;
    int k = 0;
    for (std::string l; std::getline(in, l);)
      if (++k > 3) v.push_back(l);
    return v;
  }
  void SetUp() override {
    BasisJob::SetUp();
    xal::WrPSP(kPsp, kRadp, 6);
  }
  std::string next_input_line() {
    std::string l;
    return xal::io::read_line(kIn, l) == 0 ? l : "<eof>";
  }
  int npsp = 0, nradp = 0, nelpsp = 0, iout = 0;
};

// Five terms: a local d block of two, s-d of one, p-d of two.
const std::string kCl =
    "psp 10 2\n"
    "2\n"
    "-10.0 1 94.813\n"
    "66.272917 2 165.644\n"
    "1\n"
    "3.0 0 128.8391 ignored words\n"
    "2\n"
    "5.0 0 216.5263\n"
    "7.479486 1 46.5723\n";

TEST_F(Psp, WordsSplitAtBlanksOnly) {
  const std::string long_word(125, 'w');
  input("  psp  10   3\n"
        "a\tb,c d\n" +
        long_word + "\n" + "ab cD e1\n");
  std::string line;
  int n = 0, eof = 0;
  std::vector<int> ws(60), we(60);
  const struct {
    int upper;
    std::vector<int> starts, ends;
    std::string words;  // the scanned columns after the call, trailing blanks cut
  } cases[] = {
      {0, {3, 8, 13}, {5, 9, 13}, "  psp  10   3"},
      {0, {1, 7}, {5, 7}, "a\tb,c d"},
      {0, {1}, {120}, long_word.substr(0, 120)},
      {1, {1, 4, 7}, {2, 5, 8}, "AB CD E1"},
  };
  for (const auto& c : cases) {
    xal::rdwords(kIn, line, n, ws, we, 120, eof, c.upper);
    ASSERT_EQ(eof, 0);
    ASSERT_EQ(n, int(c.starts.size())) << c.words;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(ws[std::size_t(k)], c.starts[std::size_t(k)]) << c.words << " word " << k + 1;
      EXPECT_EQ(we[std::size_t(k)], c.ends[std::size_t(k)]) << c.words << " word " << k + 1;
    }
    EXPECT_EQ(xal::rtrim(line.substr(0, 120)), c.words);
    EXPECT_EQ(line.size(), 128u);
  }
  // Columns past 127 are not kept.
  xal::io::rewind(kIn);
  for (int k = 0; k < 3; ++k) xal::rdwords(kIn, line, n, ws, we, 120, eof, 0);
  EXPECT_EQ(xal::rtrim(line), long_word.substr(0, 127));
  xal::rdwords(kIn, line, n, ws, we, 120, eof, 0);
  xal::rdwords(kIn, line, n, ws, we, 120, eof, 0);
  EXPECT_EQ(eof, 1);
  EXPECT_EQ(n, 0);
}

TEST_F(Psp, ScratchFileHeaders) {
  xal::io::flush(kPsp);
  xal::io::flush(kRadp);
  EXPECT_EQ(read_file("scr.psp"),
            "\n   Lmax  Izcore  Center   Local       0       1       2       3       4       5"
            "       6     End\n\n");
  EXPECT_EQ(read_file("scr.radp"), "\n    Nr" + std::string(12, ' ') + "Exponent" +
                                       std::string(16, ' ') + "Coefficient" +
                                       std::string(8, ' ') + "\n\n");
}

TEST_F(Psp, BlockRowAndTermsForTheMatchingCentre) {
  centres({{"h", 1}, {"cl", 17}});
  block(kCl + "next line\n", "cl");
  EXPECT_EQ(npsp, 1);
  EXPECT_EQ(nradp, 5);
  EXPECT_EQ(nelpsp, 10);
  // Lmax 1, 10 core electrons, centre 2, local from 1, s from 3, p from 4,
  // no d-i channels, last term 5.
  EXPECT_EQ(body(kPsp), std::vector<std::string>{
                            "      1      10       2       1       3       4       0       0"
                            "       0       0       0       5"});
  const auto terms = body(kRadp);
  ASSERT_EQ(terms.size(), 5u);
  // Power, exponent, coefficient (the input gave coefficient, power, exponent).
  EXPECT_EQ(terms[0], "      1   0.94813000000000002E+02  -0.10000000000000000E+02");
  EXPECT_EQ(terms[2], "      0   0.12883910000000000E+03   0.30000000000000000E+01");
  // The reader stops after the last term line.
  EXPECT_EQ(next_input_line(), "next line");
}

TEST_F(Psp, EveryMatchingCentreGetsItsOwnRowAndTerms) {
  centres({{"o", 8}, {"h", 1}, {"o", 8}});
  block("psp 2 1\n3\n1.0 2 1.0\n2.0 2 2.0\n3.0 2 3.0\n2\n4.0 2 4.0\n5.0 2 5.0\n", "o");
  EXPECT_EQ(npsp, 2);
  EXPECT_EQ(nradp, 10);
  EXPECT_EQ(nelpsp, 4);
  EXPECT_EQ(body(kPsp),
            (std::vector<std::string>{
                "      0       2       1       1       4       0       0       0       0       0"
                "       0       5",
                "      0       2       3       6       9       0       0       0       0       0"
                "       0      10"}));
  EXPECT_EQ(body(kRadp).size(), 10u);
  // A label no centre has: read and dropped.
  block(kCl, "cl");
  EXPECT_EQ(npsp, 2);
  EXPECT_EQ(nradp, 10);
  EXPECT_EQ(nelpsp, 4);
}

TEST_F(Psp, PrintLevelListsTheBlocks) {
  centres({{"h", 1}, {"cl", 17}});
  block(kCl, "cl", 1);
  const std::vector<std::string> want = {
      " Pseudopotential: izcore= 10 lmax+1=  2",
      "  2      ----- d potential     -----",
      " coeff=  -10.00000000 n= 1 exp=   94.81300000",
      " coeff=   66.27291700 n= 2 exp=  165.64400000",
      "  1      ----- s-d potential   -----",
      " coeff=    3.00000000 n= 0 exp=  128.83910000",
      "  2      ----- p-d potential   -----",
      " coeff=    5.00000000 n= 0 exp=  216.52630000",
      " coeff=    7.47948600 n= 1 exp=   46.57230000",
  };
  EXPECT_EQ(out_lines(), want);
}

TEST_F(Psp, PotentialOfManyTermsIsKeptWhole) {
  centres({{"cl", 17}});
  std::string text = "psp 10 1\n150\n";
  for (int k = 1; k <= 150; ++k) text += std::to_string(k) + ".0 2 1.5\n";
  text += "130\n";
  for (int k = 1; k <= 130; ++k) text += "-" + std::to_string(k) + ".0 1 2.5\n";
  block(text, "cl");
  EXPECT_EQ(nradp, 280);
  const auto rows = body(kPsp);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0],
            "      0      10       1       1     151       0       0       0       0       0"
            "       0     280");
  const auto terms = body(kRadp);
  ASSERT_EQ(terms.size(), 280u);
  EXPECT_EQ(terms[149], "      2   0.15000000000000000E+01   0.15000000000000000E+03");
  EXPECT_EQ(terms[279], "      1   0.25000000000000000E+01  -0.13000000000000000E+03");
}

struct BlockError {
  const char* text;
  const char* printed;  // message line ("" for none)
  const char* fatal;    // routine|message of the stop
};

class PspBlockError : public Psp, public ::testing::WithParamInterface<BlockError> {};

// "$FILE" in an expected message stands for the input file's path.
std::string with_file(std::string text, const std::string& path) {
  for (std::size_t at; (at = text.find("$FILE")) != std::string::npos;) text.replace(at, 5, path);
  return text;
}

TEST_P(PspBlockError, StopsWithItsMessage) {
  const BlockError& c = GetParam();
  centres({{"cl", 17}});
  const std::string got = fatal_of([&] { block(c.text, "cl"); });
  EXPECT_EQ(got, with_file(c.fatal, (dir / "psp.txt").string()));
  const auto lines = out_lines();
  if (*c.printed) {
    const auto at = std::find(lines.begin(), lines.end(), std::string(c.printed));
    ASSERT_NE(at, lines.end()) << c.printed;
  }
}

const BlockError kBlockErrors[] = {
    {"psp 10\n", " Rpspinp: incorrect pseudopotential specification",
     "rpspinp|incorrect psp specification"},
    {"", " Rpspinp: incorrect pseudopotential specification",
     "rpspinp|incorrect psp specification"},
    {"psp 9 2\n", " Rpspinp: incorrect core charge", "rpspinp|incorrect core charge"},
    {"psp -2 2\n", " Rpspinp: incorrect core charge", "rpspinp|incorrect core charge"},
    {"psp 10 0\n", " Rpspinp: incorrect angular momentum", "rpspinp|incorrect angular momentum"},
    {"psp 10 8\n", " Rpspinp: incorrect angular momentum", "rpspinp|incorrect angular momentum"},
    {"psp 10 1\n0\n", " Rpspinp: incorrect number of radial terms",
     "rpspinp|incorrect no, of radial terms"},
    {"psp 10 1\n", " Rpspinp: error while reading number of radial terms",
     "rpspinp|incorrect no, of radial terms"},
    {"psp 10 1\n\n", " Rpspinp: error while reading number of radial terms",
     "rpspinp|incorrect no, of radial terms"},
    {"psp 10 1\n1\n12.5 2\n", " Rpspinp: error while reading radial term",
     "rpspinp|incorrect no, of radial terms"},
    {"psp 10 1\n1\n12.5,2,1.75\n", " Rpspinp: error while reading radial term",
     "rpspinp|incorrect no, of radial terms"},
    {"psp 10 1\n2\n12.5 2 1.75\n", " Rpspinp: error while reading radial term",
     "rpspinp|incorrect no, of radial terms"},
    {"psp ten 1\n", " Rpspinp: cannot read the numbers of the line",
     "rpspinp|input conversion error"},
    {"psp 10 1\n1\n12.5 2.5 1.75\n", " Rpspinp: cannot read the numbers of the line",
     "rpspinp|input conversion error"},
    // Terms the integrals cannot take (r^n below 0 is not integrable at the
    // centre; a negative power indexed the Q-function tables before theirs).
    {"psp 10 1\n1\n12.5 -1 1.75\n", " Rpspinp: power -1 of a radial term is outside 0 to 16",
     "rpspinp|power -1 of a radial term is outside 0 to 16 ($FILE)"},
    {"psp 10 1\n1\n12.5 17 1.75\n", "", "rpspinp|power 17 of a radial term is outside 0 to 16 ($FILE)"},
    {"psp 10 1\n1\n12.5 2 0\n", " Rpspinp: exponent 0.0 of a radial term is not positive",
     "rpspinp|exponent 0.0 of a radial term is not positive ($FILE)"},
    {"psp 10 1\n1\n12.5 2 -3\n", "", "rpspinp|exponent -3.0 of a radial term is not positive ($FILE)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PspBlockError, ::testing::ValuesIn(kBlockErrors));

TEST_F(Psp, DimensionLimitOfBothReaders) {
  centres({{"cl", 17}});
  input("psp 10 1\n");
  EXPECT_EQ(fatal_of([&] {
              xal::Rpspinp(kIn, kPsp, kRadp, "cl", 1, npsp, nradp, nelpsp, 11, 0, iout);
            }),
            "Rpspinp|Inconsistency in dimensioning parameters:11 10");
  EXPECT_EQ(fatal_of([&] {
              xal::Rpsplib(kIn, kPsp, kRadp, "cl", 1, npsp, nradp, nelpsp, 11, 0, iout);
            }),
            "Rpsplib|Inconsistency in dimensioning parameters:11 10");
}

// A potential of two terms (L = 1) with the header words given.
std::string entry(const std::string& header) {
  return header + "\n1\n1.0 2 3.0\n1\n2.0 2 4.0\n";
}

// Blank lines and "!" comments may stand between the entries.
const std::string kSection = "title line\nfor       h\ns         1.0\n"
                             "EFFECTIVE CORE POTENTIAL\n" +
                             entry("cl-ecp any-name 10 1") + entry("c x 2 1") +
                             "\n! a comment line\n" + entry("cu1 y 18 1") + entry("fe z 10 1") +
                             entry("h no 0 1");

struct LibraryCase {
  const char* label;
  std::vector<std::pair<int, int>> rows;  // (centre, core electrons) in order
};

class PspLibrary : public Psp, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(PspLibrary, RecordsTheMatchingEntries) {
  const LibraryCase& c = GetParam();
  centres({{"cl", 17}, {"c", 6}, {"cu", 29}, {"fe", 26}, {"fe", 26}});
  library(kSection, c.label);
  std::vector<std::pair<int, int>> got;
  for (const std::string& l : body(kPsp)) {
    xal::ListReader r(l);
    int lmax = 0, core = 0, centre = 0;
    r.next_int(lmax);
    r.next_int(core);
    r.next_int(centre);
    got.emplace_back(centre, core);
  }
  EXPECT_EQ(got, c.rows);
  EXPECT_EQ(npsp, int(c.rows.size()));
  EXPECT_EQ(nradp, 2 * int(c.rows.size()));
}

const LibraryCase kLibraryCases[] = {
    // Every element present; fe has two centres.
    {"", {{1, 10}, {2, 2}, {3, 18}, {4, 10}, {5, 10}}},
    {"fe", {{4, 10}, {5, 10}}},
    {"c", {{2, 2}}},
    {"ca", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PspLibrary, ::testing::ValuesIn(kLibraryCases));

TEST_F(Psp, LibraryWithoutSectionAddsNothing) {
  centres({{"cl", 17}});
  library("for       cl\ns         1.0\n", "");
  EXPECT_EQ(npsp, 0);
  EXPECT_TRUE(body(kPsp).empty());
}

// A damaged section stops where it is read, naming the file and line,
// also in an entry of an element the molecule does not hold (every entry
// is read whole).
TEST_F(Psp, LibrarySectionRefusals) {
  const std::string head = "effective core potential\n";
  const std::string two = "1\n1.0 2 3.0\n1\n2.0 2 4.0\n";
  const struct {
    const char* what;
    std::string text;
    const char* fatal;
  } cases[] = {
      {"a negative power", head + "cl x 10 1\n1\n1.0 -1 3.0\n1\n2.0 2 4.0\n",
       "rpsplib|power -1 of a radial term is outside 0 to 16 (line 4 of $FILE)"},
      {"a power beyond the integrals", head + "cl x 10 1\n1\n1.0 2 3.0\n1\n2.0 17 4.0\n",
       "rpsplib|power 17 of a radial term is outside 0 to 16 (line 6 of $FILE)"},
      {"an exponent of 0", head + "cl x 10 1\n1\n1.0 2 0.0\n1\n2.0 2 4.0\n",
       "rpsplib|exponent 0.0 of a radial term is not positive (line 4 of $FILE)"},
      {"a header with a word missing", head + "cl 10 1\n" + two,
       "rpsplib|not a pseudopotential header \"symbol name core-electrons L\": a word missing, or "
       "more blocks in the entry before than its L gives (line 2 of $FILE)"},
      {"a header word that is no integer", head + "cl basis x 1\n" + two,
       "rpsplib|not a pseudopotential header \"symbol name core-electrons L\": a word missing, or "
       "more blocks in the entry before than its L gives (line 2 of $FILE)"},
      {"an L one too small: the third block stands where the next header should",
       head + "cl x 10 1\n" + two + "1\n3.0 2 5.0\n" + "c x 2 1\n" + two,
       "rpsplib|not a pseudopotential header \"symbol name core-electrons L\": a word missing, or "
       "more blocks in the entry before than its L gives (line 7 of $FILE)"},
      {"the same element twice", head + "cl x 10 1\n" + two + "\ncl y 10 1\n" + two,
       "rpsplib|a second pseudopotential of element cl (the first at line 2) (line 8 of $FILE)"},
      {"an element the molecule does not hold", head + "na x 10 1\n1\n1.0 -2 3.0\n1\n2.0 2 4.0\n",
       "rpsplib|power -2 of a radial term is outside 0 to 16 (line 4 of $FILE)"},
  };
  const std::string path = (dir / "psp.txt").string();
  for (const auto& c : cases) {
    centres({{"cl", 17}, {"c", 6}});
    EXPECT_EQ(fatal_of([&] { library(c.text, ""); }), with_file(c.fatal, path)) << c.what;
  }
  // The printed report of the first: the message, the line, where it stands.
  const auto lines = out_lines();
  const auto at = std::find(lines.begin(), lines.end(),
                            " Rpsplib: power -1 of a radial term is outside 0 to 16");
  ASSERT_NE(at, lines.end()) << output();
  ASSERT_LT(at + 2, lines.end());
  EXPECT_EQ(at[1], "1.0 -1 3.0");
  EXPECT_EQ(at[2], " (line 4 of " + path + ")");
}

TEST_F(Psp, LibraryRefusesAnOddCoreCharge) {
  centres({{"cl", 17}});
  EXPECT_EQ(fatal_of([&] { library("effective core potential\ncl x 9 1\n", ""); }),
            "rpsplib|incorrect core charge");
  EXPECT_EQ(fatal_of([&] { library("effective core potential\ncl x 10 1\n1\n", ""); }),
            "rpsplib|wrong no. of radial terms");
}

TEST_F(Psp, ReadBackAndConsistency) {
  centres({{"o", 8}, {"h", 1}, {"o", 8}});
  block("psp 2 1\n1\n1.5 2 2.5\n1\n-3.5 1 4.5\n", "o");
  std::vector<double> table(12), powers(2), ex(4), co(4);
  xal::Psptmpread(kPsp, kRadp, npsp, nradp, nelpsp, table.data(), powers.data(), ex.data(),
                  co.data(), 6);
  const int want_rows[2][12] = {{0, 2, 1, 1, 2, 0, 0, 0, 0, 0, 0, 2},
                                {0, 2, 3, 3, 4, 0, 0, 0, 0, 0, 0, 4}};
  for (int n = 0; n < 2; ++n)
    for (int c = 1; c <= 12; ++c) {
      int v = 0;
      xal::igetat(table.data(), 12 * n + c, v);
      EXPECT_EQ(v, want_rows[n][c - 1]) << "row " << n + 1 << " column " << c;
    }
  const int want_pow[4] = {2, 1, 2, 1};
  const double want_exp[4] = {2.5, 4.5, 2.5, 4.5}, want_coef[4] = {1.5, -3.5, 1.5, -3.5};
  for (int t = 0; t < 4; ++t) {
    int p = 0;
    xal::igetat(powers.data(), t + 1, p);
    EXPECT_EQ(p, want_pow[t]);
    EXPECT_EQ(ex[std::size_t(t)], want_exp[t]);
    EXPECT_EQ(co[std::size_t(t)], want_coef[t]);
  }
  // A stop closes every unit: the read-back stop comes first.
  EXPECT_EQ(fatal_of([&] {
              xal::Psptmpread(kPsp, kRadp, npsp, nradp, nelpsp + 2, table.data(), powers.data(),
                              ex.data(), co.data(), 6);
            }),
            "Psptmpread|Inconsistency detected parameters:4 6");
  int centre = 0;
  xal::get_psp_centre(table.data(), 6, 2, 2, centre);
  EXPECT_EQ(centre, 3);
  for (int n : {0, 3})
    EXPECT_EQ(fatal_of([&] { xal::get_psp_centre(table.data(), 6, 2, n, centre); }),
              "get_psp_centre|n is out of range parameters:" + std::to_string(n) + " 2");
}

TEST_F(Psp, FinishLowersTheChargeAndUpdatesTheJobFiles) {
  centres({{"h", 1}, {"cl", 17}});
  int imass = 0;
  xal::getmem(2, imass);
  xal::bl(imass)[0] = 1.008;
  xal::bl(imass)[1] = 35.453;
  xal::setival("mass", imass);
  xal::setival("ndum", 0);
  xal::setival("NMol", 1);
  xal::setrval("charge", 0.0);
  xal::setival("Multip", 1);
  block(kCl, "cl");
  xal::PspFinish(kPsp, kRadp, npsp, nradp, nelpsp);

  const double* xnuc = xal::bl(xal::getivalf("inuc"));
  EXPECT_EQ(xnuc[5], 7.0);
  EXPECT_EQ(xnuc[0], 1.0);
  EXPECT_EQ(xal::getivalf("NAlpha"), 4);
  EXPECT_EQ(xal::getivalf("NBeta"), 0);
  EXPECT_EQ(xal::getivalf("npsp"), 1);
  EXPECT_EQ(xal::getivalf("nelpsp"), 10);
  EXPECT_EQ(xal::getivalf("nradp"), 5);
  EXPECT_EQ(xal::getivalf("maxlpsp"), 6);
  int centre = 0;
  xal::get_psp_centre(xal::bl(xal::getivalf("iiecpdat")), 6, 1, 1, centre);
  EXPECT_EQ(centre, 2);
  EXPECT_EQ(xal::bl(xal::getivalf("icrad"))[4], 7.479486);
  EXPECT_EQ(xal::bl(xal::getivalf("iarad"))[0], 94.813);

  // Charge column of .coord.
  std::istringstream coord(read_file("job.coord"));
  std::vector<double> charges;
  for (std::string l; std::getline(coord, l);)
    if (!l.empty() && l[0] != '$') charges.push_back(std::stod(l.substr(70, 20)));
  EXPECT_EQ(charges, (std::vector<double>{1.0, 7.0}));
  const std::string control = read_file("job.control");
  EXPECT_NE(control.find("$nalpha      4\n"), std::string::npos) << control;
  EXPECT_NE(control.find("$nbeta       0\n"), std::string::npos) << control;

  // Charges 1 and 7 at 2.4 bohr: 7 / 2.4 hartree.
  const auto lines = out_lines();
  const std::vector<std::string> want = {
      "",
      " Pseudopotentials will be used:",
      "   10 electrons simulated by     1 pseudopotentials (    5 radial terms)",
      "",
      " Nuclear repulsion energy after psp correction:      2.916666667 au",
      ""};
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - std::ptrdiff_t(want.size()), lines.end()),
            want);
}

}  // namespace
