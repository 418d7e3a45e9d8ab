// The printed analyses of popanal on small hand-made densities with a unit
// overlap (S = S^1/2 = 1, so P = D and bond orders are D(mu, nu)^2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "properties/population/popml.h"
#include "tests/support/xaltest.h"

namespace {

// One function per atom, H atoms (Z 1), S the unit matrix.
struct Model {
  // The matrices are n x n by columns, with element (i, j) counted from 0 at i + j * n, the layout
  // popanal is handed through the raw pointers in analyse.
  int n = 0;
  std::vector<double> D, Db, S, Sh, W, v, BO, Z;
  std::vector<int> nfa, scratch;
  std::vector<std::string> symbols;
  // Sh is a copy of the unit matrix S, which is its own square root. With one function and Z = 1
  // per atom, a charge is simply 1 - D(i, i). Db stays zero until a test fills it.
  explicit Model(int natoms) : n(natoms) {
    const std::size_t n2 = std::size_t(n) * n;
    D.assign(n2, 0.0);
    Db.assign(n2, 0.0);
    S.assign(n2, 0.0);
    for (int i = 0; i < n; ++i) S[i + std::size_t(i) * n] = 1.0;
    Sh = S;
    W.assign(n2, 0.0);
    v.assign(std::size_t(n), 0.0);
    BO.assign(n2, 0.0);
    Z.assign(std::size_t(n), 1.0);
    nfa.assign(std::size_t(n), 1);
    scratch.assign(std::size_t(n), 0);
    symbols.assign(std::size_t(n), "H");
  }
  // Indices count from 1 and both triangles are written, so D stays symmetric. With n = 3, set(D,
  // 1, 3, 0.2) writes elements 6 and 2; a diagonal element is written twice with the same value.
  void set(std::vector<double>& M, int i, int j, double x) {
    M[(i - 1) + std::size_t(j - 1) * n] = x;
    M[(j - 1) + std::size_t(i - 1) * n] = x;
  }
};

class PopAnal : public xaltest::FreshJob {
 protected:
  // Unit 7 becomes the log, next to the output on unit 6, and must be open before analyse runs.
  // Pointing xal_root at the test directory is what makes the CHELP step end in its warning.
  void SetUp() override {
    FreshJob::SetUp();
    xal::setival("icon", 7);
    xal::io::OpenSpec spec;
    ASSERT_EQ(xal::io::open(7, (dir / "log.txt").string(), spec), 0);
    xal::setchval("jobname", "pj");
    xal::setchval("xal_root", dir.string());
  }
  // Db is passed in closed-shell runs too, where it is still zero. The defaults describe the
  // common run: closed shell, threshold 0.01 and a usable square root of the overlap.
  void analyse(Model& m, const std::string& method, int iprint, bool open = false,
               double thresh = 0.01, bool sqrt_ok = true) {
    xal::popanal(method, m.n, m.symbols, m.Z.data(), m.n, 1, open, thresh, iprint, m.nfa.data(),
                 m.D.data(), m.Db.data(), m.S.data(), m.Sh.data(), m.W.data(), m.scratch.data(),
                 m.v.data(), m.BO.data(), sqrt_ok);
    // Both units are flushed because the tests read the text back from the files while the units
    // are still open.
    xal::io::flush(6);
    xal::io::flush(7);
  }
  std::string log() const { return read_file("log.txt"); }
};

// Charges are 1 - 1.0 = 0, 1 - 0.8 = 0.2 and 1 - 0.6 = 0.4. The bond orders are 0.3^2 = 0.09,
// 0.2^2 = 0.04 and 0.05^2 = 0.0025.
Model three() {
  Model m(3);
  m.set(m.D, 1, 1, 1.0);
  m.set(m.D, 2, 2, 0.8);
  m.set(m.D, 3, 3, 0.6);
  m.set(m.D, 1, 2, 0.3);
  m.set(m.D, 1, 3, 0.2);
  m.set(m.D, 2, 3, 0.05);
  return m;
}

// The 3-2 bond order 0.0025 is under the threshold 0.01 and is not listed, but it still counts in
// the valencies: atom 2 has 0.09 + 0.0025 = 0.0925 and atom 3 has 0.04 + 0.0025 = 0.0425. With a
// unit overlap the block is the same for both analyses.
const std::string kBlock =
    "\n"
    "                  atomic charges\n"
    "     1 H             0.000000\n"
    "     2 H             0.200000\n"
    "     3 H             0.400000\n"
    "\n"
    "  Bond Orders of magnitude greater than  0.0100\n"
    "    2  -   1   0.0900\n"
    "    3  -   1   0.0400\n"
    "\n"
    "                  atomic valencies\n"
    "     1 H             0.130000\n"
    "     2 H             0.092500\n"
    "     3 H             0.042500\n";
const std::string kMull = "\n ---- MULLIKEN POPULATION ANALYSIS ----\n";
const std::string kLowd = "\n ---- LOWDIN POPULATION ANALYSIS ----\n";
const std::string kOcc =
    "\n"
    "  gross orbital occupancies\n"
    "     1      1.000000\n"
    "     2      0.800000\n"
    "     3      0.600000\n";
// Kept without its leading newline; the tests add that where they search for it or compare it.
const std::string kChelp = " ---- CHELP charges ----";

TEST_F(PopAnal, StandardGivesMullikenThenLowdinOnOutputAndLog) {
  Model m = three();
  analyse(m, "standard", 2);
  EXPECT_EQ(output(), kMull + kBlock + kLowd + kBlock);
  EXPECT_EQ(log(), kMull + kBlock + kLowd + kBlock);
}

// Which analyses a method word and print level select; occupancies go to
// the output only, the CHELP warning (no utility under the root) too.
TEST_F(PopAnal, MethodWordsAndPrintLevels) {
  struct Case {
    const char* method;
    int iprint;
    std::string out, log;
    bool chelp;
  };
  // A longer word such as "lowdin2" or "fullness" acts like the word it begins with, while the
  // short forms "mull" and "low" select nothing. "full" prints the occupancies already at print
  // level 1, where the other words need 3.
  const std::vector<Case> cases = {
      {"mulliken", 2, kMull + kBlock, kMull + kBlock, false},
      {"mulliken", 3, kMull + kOcc + kBlock, kMull + kBlock, false},
      {"standard", 3, kMull + kOcc + kBlock + kLowd + kOcc + kBlock, kMull + kBlock + kLowd + kBlock,
       false},
      {"lowdin", 1, kLowd + kBlock, kLowd + kBlock, false},
      {"lowdin2", 2, kLowd + kBlock, kLowd + kBlock, false},
      {"mull", 3, "", "", false},
      {"low", 3, "", "", false},
      {"", 3, "", "", false},
      {"chelp", 1, "", "", true},
      {"full", 1, kMull + kOcc + kBlock + kLowd + kOcc + kBlock, kMull + kBlock + kLowd + kBlock,
       true},
      {"fullness", 1, kMull + kOcc + kBlock + kLowd + kOcc + kBlock,
       kMull + kBlock + kLowd + kBlock, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " print " + std::to_string(c.iprint));
    // Output and log keep growing over the cases of this one test, so each case looks just at the
    // text added after these sizes.
    const std::size_t o0 = output().size(), l0 = log().size();
    Model m = three();
    analyse(m, c.method, c.iprint);
    const std::string out = output().substr(o0), lg = log().substr(l0);
    // Without CHELP, at is npos and substr(0, at) is the whole text; with it, the part before the
    // heading must match the expected analyses exactly.
    const std::size_t at = out.find("\n" + kChelp);
    EXPECT_EQ(at != std::string::npos, c.chelp);
    EXPECT_EQ(out.substr(0, at), c.out);
    if (c.chelp) EXPECT_NE(out.find("CHELP calculation aborted."), std::string::npos);
    EXPECT_EQ(lg.find("aborted"), std::string::npos);
    EXPECT_EQ(lg, c.log + (c.chelp ? "\n" + kChelp + "\n\n" : ""));
  }
}

// Bond lines: three triples a line, later lines without the leading blank;
// a bond order equal to the threshold is not listed; an atom without
// partners gives an empty line.
TEST_F(PopAnal, BondLines) {
  Model m(8);
  for (int i = 1; i <= 8; ++i) m.set(m.D, i, i, 1.0);
  // 0.5 and its square 0.25 are exact in binary, so these bond orders equal the threshold without
  // rounding, and the comparison at equality is really tested.
  for (int k = 1; k <= 7; ++k) m.set(m.D, 8, k, 0.5);  // 0.25 each
  m.set(m.D, 3, 1, 0.6);                               // 0.36
  analyse(m, "mulliken", 2, false, 0.25);
  const std::string head = "  Bond Orders of magnitude greater than  0.2500\n";
  // atom 2: 0.25 is not above 0.25; atoms 4..8 none.
  EXPECT_NE(output().find(head + "\n    3  -   1   0.3600\n\n\n\n\n\n\n                  atomic"),
            std::string::npos)
      << output();
  Model m2(8);
  for (int i = 1; i <= 8; ++i) m2.set(m2.D, i, i, 1.0);
  // The squares run from 0.41^2 = 0.1681 to 0.47^2 = 0.2209. All seven bonds belong to atom 8, the
  // higher number of each pair, so atoms 2 to 7 give six empty lines first.
  for (int k = 1; k <= 7; ++k) m2.set(m2.D, 8, k, 0.4 + 0.01 * k);
  const std::size_t o0 = output().size();
  analyse(m2, "mulliken", 2);
  const std::string out2 = output().substr(o0);
  const std::string lines =
      "  Bond Orders of magnitude greater than  0.0100\n"
      "\n\n\n\n\n\n"
      "    8  -   1   0.1681     8  -   2   0.1764     8  -   3   0.1849\n"
      "   8  -   4   0.1936     8  -   5   0.2025     8  -   6   0.2116\n"
      "   8  -   7   0.2209\n"
      "\n";
  EXPECT_NE(out2.find(lines), std::string::npos) << out2;
}

// Bond lines start with atom 2, so one atom gives not even an empty line. Two electrons on a
// centre with Z = 1 make the charge 1 - 2 = -1.
TEST_F(PopAnal, SingleAtomHasNoBondLinesAndValenceZero) {
  Model m(1);
  m.set(m.D, 1, 1, 2.0);
  analyse(m, "mulliken", 2);
  EXPECT_EQ(output(), kMull +
                          "\n                  atomic charges\n"
                          "     1 H            -1.000000\n"
                          "\n  Bond Orders of magnitude greater than  0.0100\n"
                          "\n                  atomic valencies\n"
                          "     1 H             0.000000\n");
}

// Open shell: D + Db; free valence 2 sum P(mu,mu) - sum P(mu,nu) P(nu,mu)
// - V over the atom. A hydrogen atom (one alpha electron) has free valence
// 1; H2+ in a unit-overlap model (P = 1/2 everywhere): bond 1/4, free
// valence 1/2 on each atom.
TEST_F(PopAnal, OpenShellFreeValences) {
  // Db is zero, so P = 1 and the free valence is 2 * 1 - 1 * 1 - 0 = 1.
  Model h(1);
  h.set(h.D, 1, 1, 1.0);
  analyse(h, "mulliken", 2, true);
  EXPECT_NE(output().find("                  atomic and free valencies\n"
                          "     1 H             0.000000      1.000000\n"),
            std::string::npos)
      << output();
  Model m(2);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) m.set(m.D, i, j, 0.25);
  // The two halves add up to P = 0.5 everywhere: charge 1 - 0.5 = 0.5, bond order 0.5^2 = 0.25,
  // free valence 2 * 0.5 - 0.25 - 0.25 = 0.5.
  m.Db = m.D;  // alpha and beta halves of the total density
  const std::size_t o0 = output().size();
  analyse(m, "lowdin", 2, true);
  EXPECT_EQ(output().substr(o0), kLowd +
                                     "\n                  atomic charges\n"
                                     "     1 H             0.500000\n"
                                     "     2 H             0.500000\n"
                                     "\n  Bond Orders of magnitude greater than  0.0100\n"
                                     "    2  -   1   0.2500\n"
                                     "\n                  atomic and free valencies\n"
                                     "     1 H             0.250000      0.500000\n"
                                     "     2 H             0.250000      0.500000\n");
}

// A false sqrt_ok leaves the Mulliken part as it is, since that needs S alone; the Lowdin heading
// still appears, followed by the message in place of a block.
TEST_F(PopAnal, LowdinSkippedWithoutSquareRoot) {
  Model m = three();
  analyse(m, "standard", 2, false, 0.01, false);
  EXPECT_EQ(output(), kMull + kBlock + kLowd +
                          " Lowdin analysis skipped: overlap matrix is not positive definite\n");
}

}  // namespace
