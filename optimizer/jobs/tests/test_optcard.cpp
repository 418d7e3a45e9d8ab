// The OPTIMIZE card and the pass set-up.
//   OptCard.OptionsFile      .opt byte for byte for a table of cards (no
//       options, GDIIS sizes, coordinate and update words, field widths,
//       sections, the extra options file)
//   OptCard.Refusals         values that do not fit their columns, words
//       outside their lists (coor, type, upda, proj, hess), a mode above
//       the molecule's coordinates, a FILE naming no file, a section
//       without end
//   OptCard.LaterPasses      .opt kept, the sections stepped over
//   OptCard.DeckEnds         the deck ending after the card or a section
//   OptCard.Estimates        the depot's nprim: the connectivity estimate,
//       the cluster estimate and its line, the last estimate kept
//   NumPrim.Table            the primitive count of ten connectivities
//   OptSizes.Layout          NDIM, the constraint slots, the primitive bound,
//       the words of a Cartesian and an internal-coordinate pass
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "jobfiles/coordfile.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/jobs/optstate.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/xaltest.h"

namespace {

// Runs small decks through the OPTIMIZE card and compares what it leaves behind: the bytes of
// job.opt, the line the deck stands on and the depot's nprim. The fixture writes a water molecule
// first, since the estimates of the primitive count work from its geometry. Pass 0 writes the
// options, a later pass only steps over them. The last two tests need no job: they call the
// primitive count and the size calculation directly with plain numbers.
constexpr int kDeck = 30;

// A test may call card() many times. The depot and job.opt carry over from one call to the next,
// which LaterPasses and Estimates rely on; a TearDown and SetUp pair starts afresh.
class OptCard : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval("jobname", "job");
    // Water (bohr) for the estimate.
    const std::vector<std::string> lab{"O", "H", "H"};
    const double x[] = {0, 0, 0.2267671189, 0, 1.4361917533, -0.9070684758, 0, -1.4361917533, -0.9070684758};
    const double q[] = {8, 1, 1}, m[] = {0, 0, 0};
    const std::vector<int> b{0, 3};
    xal::WrCoord(3, lab, x, 1, b, q, m);
  }
  // Runs the card (pass counter `pass`) from a deck; returns the line the
  // deck stands on afterwards ("<end>" at its end).
  std::string card(const std::string& deck, int pass = 0) {
    // The temporary stream is destroyed at the end of this statement, so the deck is flushed and
    // closed before the next lines open it for reading.
    std::ofstream("deck.txt") << deck;
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Old;
    EXPECT_EQ(xal::io::open(kDeck, "deck.txt", spec), 0);
    xal::optcard(kDeck, pass, 3);
    std::string next;
    // Reading one more line shows where the card left the deck. The unit is closed afterwards so
    // that the next call can open the same number again.
    if (xal::io::read_line(kDeck, next) != 0) next = "<end>";
    xal::io::close(kDeck);
    return next;
  }
  std::string opt() const { return read_file("job.opt"); }
};

TEST_F(OptCard, OptionsFile) {
  std::ofstream("more.opt") << "$contype  1   \n$fix\n   1  XYZ\n$endfix\n";
  struct Case {
    const char* card;
    const char* opt;  // between "$optimize" and "$end"
  };
  // The keywords come out in a fixed order, not the card's: "dtol=1e-6 dmax=0.25" gives $stepsize
  // before $dtol. A GDIIS size of 0 is written as -1. Words match in either case and in longer
  // forms. A blank line ends the sections, so the $fix after it is not copied. The lines of an
  // extra options file follow the deck's own sections, with trailing blanks dropped.
  const Case cases[] = {
      {"opti", ""},
      {"opti gdii=0", "$gdiis    -1\n"},
      {"opti gdii=6", "$gdiis     6\n"},
      {"opti coor=CARTESIAN", "$optcoord   0\n$coordtype   0\n"},
      {"opti coor=delocalized", "$optcoord   1\n$coordtype   0\n"},
      {"opti coor=internal", "$optcoord   1\n$coordtype   0\n"},
      {"opti coor=surface", "$optcoord   1\n$coordtype   1\n"},
      {"opti coor=zmat", "$optcoord   2\n$coordtype   0\n"},
      {"opti type=minimum", ""},
      {"opti upda=BFGS-SAFE", "$update   5\n"},
      {"opti upda=bfgs", "$update   4\n"},
      {"opti upda=none proj=partial hess=unit", "$update   0\n$project   1\n$hessian  -2\n"},
      {"opti upda=ms proj=full hess=default", "$update   1\n$project   2\n$hessian  -3\n"},
      {"opti upda=powell", "$update   2\n"},
      {"opti upda=bofill", "$update   3\n"},
      {"opti gtol=0.0003 etol=0.000001", "$gtol   0.000300\n$etol  0.00000100\n"},
      {"opti dtol=1e-6 dmax=0.25 stol=0.2 ctol=2e-6", "$stepsize   0.250000\n$dtol   0.000001\n$stol   0.200\n$ctol   0.000002\n"},
      {"opti type=ts mode=3 optc=80 prin=3", "$transition_state\n$mode     3\n$optcycle    80\n$print   3\n"},
      {"opti rege=all noto", "$notors\n$regenerate  2\n"},
      {"opti rege=yes tran hcnv qmmm", "$regenerate  1\n$gradterm\n$hcnvrt\n$qmmm\n"},
      {"opti line=170.25 scal=1.5 cuto=4 back=full", "$linear  170.250\n$bskal    1.500\n$backtrans   1\n$cutoff   4.000000\n"},
      {"opti back=none", "$backtrans   0\n"},
      {"opti\n$connect\n 1 2 3\n$endconnect\n$fix\n   2  Z   \n$endfix\nscf",
       "$connect\n 1 2 3\n$endconnect\n$fix\n   2  Z\n$endfix\n"},
      {"opti\n$connect\n 1 2\n$endconnect\n\n$fix\n 1 x\n$endfix\nscf", "$connect\n 1 2\n$endconnect\n"},
      {"opti file=more.opt\n$dummy\n   1  1  2  3\n$enddummy\nscf",
       "$dummy\n   1  1  2  3\n$enddummy\n$contype  1\n$fix\n   1  XYZ\n$endfix\n"},
  };
  for (const Case& c : cases) {
    card(std::string(c.card) + "\n");
    EXPECT_EQ(opt(), std::string("$optimize\n") + c.opt + "$end\n") << c.card;
    EXPECT_FALSE(std::filesystem::exists("job.opt2")) << c.card;
  }
  EXPECT_EQ(xal::getivalf("isumscf"), 0);
}

TEST_F(OptCard, SectionsEndOnTheFirstOtherLine) {
  // The line that ends the sections stays in the deck for the next reader. In the second deck that
  // line is the blank one, so the card stands on "" and not yet on "scf".
  EXPECT_EQ(card("opti\n$fix\n 1 x\n$endfix\nscf\n"), "scf");
  EXPECT_EQ(card("opti\n$fix\n 1 x\n$endfix\n\nscf\n"), "");
  EXPECT_EQ(card("opti gtol=1e-4\n  dtol=1e-4\nscf\n"), "scf") << "a continuation line";
  EXPECT_EQ(opt(), "$optimize\n$gtol   0.000100\n$dtol   0.000100\n$end\n");
}

TEST_F(OptCard, Refusals) {
  struct Case {
    const char* card;
    const char* msg;
  };
  // The numeric limits are what the printed field can hold: with six decimals in nine characters,
  // $gtol runs from -9.999999 to 99.999999. The limit on a followed mode comes from the molecule
  // instead, 3 x 3 atoms = 9.
  const Case cases[] = {
      {"opti prin=100", "Card opti, option prin: 100 is outside the accepted range -9 to 99 (the field of $print)"},
      {"opti optc=10000", "Card opti, option optc: 10000 is outside the accepted range -999 to 9999 (the field of $optcycle)"},
      {"opti mode=-1000", "Card opti, option mode: -1000 is outside the accepted range -999 to 9999 (the field of $mode)"},
      {"opti gtol=100", "Card opti, option gtol: 100 is outside the accepted range -9.999999 to 99.999999 (the field of $gtol)"},
      {"opti etol=10", "Card opti, option etol: 10 is outside the accepted range -0.99999999 to 9.99999999 (the field of $etol)"},
      {"opti upda=dfp", "Card opti, option upda: \"dfp\" is not one of no, ms, powell, bofill, bfgs-safe, bfgs"},
      {"opti proj=some", "Card opti, option proj: \"some\" is not one of no, partial, full"},
      {"opti hess=exact", "Card opti, option hess: \"exact\" is not one of unit, defa"},
      {"opti file=nothere.opt", "Card opti, option file: there is no options file \"nothere.opt\""},
      {"opti coor=other", "Card opti, option coor: \"other\" is not one of cart, int, deloc, surface, cluster, zmat"},
      {"opti type=saddle", "Card opti, option type: \"saddle\" is not one of ts, min"},
      {"opti type=ts mode=10", "Card opti, option mode: 10 is above the 9 coordinates of the 3 atoms"},
  };
  // An options file from before. Each refusal has to leave these bytes alone, so the card may not
  // touch job.opt until all of its input has been accepted.
  std::ofstream("job.opt") << "$optimize\n$gtol   0.000100\n$end\n";
  for (const Case& c : cases) {
    intctest::expect_fatal([&] { card(std::string(c.card) + "\n"); }, 1, "OPTIMIZE module", c.msg);
    EXPECT_EQ(opt(), "$optimize\n$gtol   0.000100\n$end\n") << c.card << ": the old file kept";
  }
  // A section without its end line stops the run by another route, with a printed banner, so the
  // output is searched here instead of calling expect_fatal.
  const std::string out = stop_output([&] { card("opti\n$fix\n 1 x\n"); });
  EXPECT_NE(out.find("\n  ***ERROR*** Problems Reading Optimization Options\n   Check Your Input File\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(opt(), "$optimize\n$gtol   0.000100\n$end\n");
}

TEST_F(OptCard, LaterPasses) {
  card("opti gtol=1e-4\n$fix\n 1 x\n$endfix\nscf\n");
  const std::string first = opt();
  // Both the tolerance and the $fix line differ from the first pass, so a rewrite of job.opt would
  // show. The sections must still be read past, or the deck would stand on "$fix".
  EXPECT_EQ(card("opti gtol=1e-5\n$fix\n 1 y\n$endfix\nscf\n", 1), "scf");
  EXPECT_EQ(opt(), first) << "the options file of the first pass stays";
}

TEST_F(OptCard, DeckEnds) {
  EXPECT_EQ(card("opti"), "<end>");
  EXPECT_EQ(opt(), "$optimize\n$end\n");
  // There is no newline after $endfix: the end of the deck closes the sections just as another
  // card would, on the first pass and on a later one.
  EXPECT_EQ(card("opti\n$fix\n 1 x\n$endfix"), "<end>");
  EXPECT_EQ(opt(), "$optimize\n$fix\n 1 x\n$endfix\n$end\n");
  EXPECT_EQ(card("opti\n$fix\n 1 x\n$endfix", 1), "<end>");
}

TEST_F(OptCard, Estimates) {
  // Water: 2 stretches, 1 bend, 2N: 9; max(2 x 9, 9 + 2N) = 18.
  card("opti\n");
  EXPECT_EQ(xal::getivalf("nprim"), 18);
  card("opti coor=cart\n");
  EXPECT_EQ(xal::getivalf("nprim"), 18) << "no estimate: the last one of the run";
  // An extra bond from $connect: the H-H pair bonded too, a triangle.
  card("opti\n$connect\n 2 3\n$endconnect\n");
  // Three stretches, three bends and 2N = 6 make 12, the three-membered ring of NumPrim.Table.
  // Doubled that is 24, more than 12 + 6 = 18.
  EXPECT_EQ(xal::getivalf("nprim"), 2 * (3 + 3 + 6));
  // Cluster: pairs closer than the cutoff plus 5N.
  card("opti coor=cluster\n");
  // All three atom pairs are within the default cutoff. The sum is again 18, as for plain water,
  // so the printed line below is what shows that the cluster estimate ran.
  EXPECT_EQ(xal::getivalf("nprim"), 3 + 15);
  EXPECT_NE(output().find(" Estimated maximum number of primitives is: 18\n"), std::string::npos) << output();
  card("opti coor=cluster cuto=0.5\n");
  // No pair of this water is closer than 0.5, which leaves the 5N = 15 alone.
  EXPECT_EQ(xal::getivalf("nprim"), 0 + 15);
  // A new run clears nprim; otherwise the 15 of the last card would still stand and hide that a
  // z-matrix card makes no estimate.
  TearDown();
  SetUp();
  card("opti coor=zmat\n");
  EXPECT_EQ(xal::getivalf("nprim"), 0) << "none in this run yet";
}

TEST(NumPrim, Table) {
  struct Case {
    const char* what;
    int n;
    std::initializer_list<std::array<int, 2>> bonds;
    int plain, torsions;
  };
  // The plain count is stretches + bends + 2N: the four-atom chain has 3 + 2 + 8 = 13, and its one
  // torsion makes 14. Four atoms with one centre bonded to three get 3 more, 3 + 3 + 8 + 3 = 17;
  // with a fifth atom apart it is just 3 + 3 + 10 = 16.
  const Case cases[] = {
      {"two atoms, one bond", 2, {{1, 2}}, 5, 5},
      {"three atoms, no bonds", 3, {}, 6, 6},
      {"bent triatomic", 3, {{1, 2}, {1, 3}}, 9, 9},
      {"four-atom chain", 4, {{1, 2}, {2, 3}, {3, 4}}, 13, 14},
      {"a centre bonded to three", 4, {{1, 2}, {1, 3}, {1, 4}}, 17, 17},
      {"four-membered ring", 4, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, 16, 20},
      {"five-atom chain", 5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, 17, 19},
      {"a centre bonded to four", 5, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}, 20, 20},
      {"ethane-like", 8, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}}, 35, 44},
      {"four atoms, all bonded", 4, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}, 26, 38},
      {"three-membered ring: no torsion", 3, {{1, 2}, {2, 3}, {3, 1}}, 12, 12},
      {"a centre bonded to three, one atom apart", 5, {{1, 2}, {1, 3}, {1, 4}}, 16, 16},
  };
  for (const Case& c : cases) {
    const std::vector<int> ic = intctest::bonds(c.n, c.bonds);
    int count = 0;
    xal::NumPRIM(c.n, false, ic, count);
    EXPECT_EQ(count, c.plain) << c.what;
    // The count still holds the plain result here, so NumPRIM has to set it and not add to it: 14
    // for the chain, not 27.
    xal::NumPRIM(c.n, true, ic, count);
    EXPECT_EQ(count, c.torsions) << c.what;
  }
}

TEST(OptSizes, Layout) {
  // Ten atoms, ten centres, no dummy atoms or constraints: NDIM is
  // 3 min(M + 10, 2M) = 60, not 30.
  xal::OptSizes s;
  s.M = s.N = 10;
  s.optcoord = 0;
  xal::opt_sizes(s);
  EXPECT_EQ(s.NDIM, 60);
  EXPECT_EQ(s.K, 30);
  // One constraint slot is kept even without constraints; with two constraints the table below
  // expects three.
  EXPECT_EQ(s.C, 1);
  EXPECT_EQ(s.P, 0);
  EXPECT_EQ(s.Z, 0);
  // A Cartesian pass: arrays 1-11 and the constraint, symmetry arrays only.
  const std::int64_t NDIM = 60, N = 10, K = 30, C = 1, T = 1;
  EXPECT_EQ(s.arrays, 8 * NDIM + N + K * K + NDIM + 10 * C + 3 + N + 9 * T + N * T);
  const std::int64_t R0 = NDIM * (C + 4 * NDIM) + NDIM + K + K * K;
  EXPECT_EQ(s.needed, R0 + 3 * K * K + 8 * NDIM + 2 * N + K * K + 9 * T + N * T + NDIM + 10 * C + 3);
  // The total exceeds the arrays by R0 + 3 K^2 = 15450 + 2700 = 18150 words of work space, well
  // above this lower bound of 2701.
  EXPECT_GE(s.lwork(), 3 * K * K + 1);

  struct Case {
    const char* what;
    int optcoord, nfix, coordtype, ncons, g, P;
    int C, Pout, gout;
  };
  // Cartesian passes drop the primitive bound to 0, and a surface raises it from 40 to 139. A
  // GDIIS size of -1 reserves 4, enough for either default, 3 or 4, that step_defaults picks in
  // Dispatch.Rules.
  const Case cases[] = {
      {"internal coordinates, P from the card", -1, 0, 0, 2, 0, 40, 3, 40, 0},
      {"fixed atoms in internals: constraint slots ncons + P", 1, 3, 0, 2, 0, 40, 42, 40, 0},
      {"a surface: 99 more primitives", 1, 0, 1, 0, 0, 40, 1, 139, 0},
      {"GDIIS -1 counts as 4", 0, 0, 0, 0, -1, 40, 1, 0, 4},
  };
  for (const Case& c : cases) {
    // opt_sizes overwrites P and g in place, so each case starts from a new object.
    xal::OptSizes z;
    z.M = z.N = 5;
    z.optcoord = c.optcoord;
    z.nfix = c.nfix;
    z.coordtype = c.coordtype;
    z.ncons = c.ncons;
    z.g = c.g;
    z.P = c.P;
    xal::opt_sizes(z);
    EXPECT_EQ(z.C, c.C) << c.what;
    EXPECT_EQ(z.P, c.Pout) << c.what;
    EXPECT_EQ(z.g, c.gout) << c.what;
    EXPECT_EQ(z.Z, z.internal ? 5 : 0) << c.what;
    EXPECT_GT(z.lwork(), 0) << c.what;
  }
}

}  // namespace
