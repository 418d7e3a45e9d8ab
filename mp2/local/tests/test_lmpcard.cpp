// The "lmp2" card.
//  LmpCard.Values   the threshold rules (exponent rule, fallbacks, zeroed
//      values), clim without the exponent rule, eqor 1 and 1.5, orbs with
//      nofr, pmij, the switches and their defaults
//  LmpCard.Lines    the printed lines in their order; rest 2; relb with its
//      values on the following lines
//  LmpCard.Refused  dual, a first thre value not above 0, thre values
//                   looser than the limits the results keep to, clim not above
//      0, a deck ending inside the relb values, a relb value not a number
//  LmpCardTest.RangeAgainstTheLocalisedValence  core and orbs ranges that
//      keep or cut the orbitals the SCF localised together
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/units.h"
#include "mp2/local/lmpcard.h"
#include "tests/support/xaltest.h"

namespace {

constexpr int kDeck = 30;

class LmpCardTest : public xaltest::FreshJob {
 protected:
  xal::LmpCard read(const std::string& text) {
    std::ofstream("deck.inp") << text;
    xal::io::close(kDeck);
    EXPECT_EQ(xal::io::open(kDeck, "deck.inp"), 0);
    return xal::lmpcard(kDeck);
  }
  // The stop of a card that is refused: status and output.
  int refused(const std::string& text, std::string& out) {
    int status = -1;
    out = stop_output([&] {
      try {
        read(text);
      } catch (const xal::Termination& t) {
        status = t.status;
        throw;
      }
    });
    return status;
  }
};

bool near(double a, double b) { return std::fabs(a - b) <= 1e-15 * std::fabs(b); }

TEST_F(LmpCardTest, Values) {
  struct Case {
    const char* card;
    double thr, tu, tp, en, ew, clim, eqor;
  };
  const Case cases[] = {
      {"lmp2\n", 5e-9, 1e-7, 1e-5, 1e-6, 1e-5, 3e-6, 1e-8},
      {"lmp2 thre=8\n", 1e-8, 1e-7, 1e-5, 1e-6, 1e-5, 3e-6, 1e-8},
      {"lmp2 thre=(1e-10,0,6)\n", 1e-10, 1e-7, 1e-6, 1e-6, 1e-5, 3e-6, 1e-8},
      {"lmp2 thre=(9,8,7)\n", 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 3e-6, 1e-8},
      // the loosest thresholds taken, each as a value and as an exponent
      {"lmp2 thre=(5,4,1.5)\n", 1e-5, 1e-4, std::pow(10.0, -1.5), 1e-6, 1e-5, 3e-6, 1e-8},
      {"lmp2 thre=(1e-5,1e-4,0.09)\n", 1e-5, 1e-4, 0.09, 1e-6, 1e-5, 3e-6, 1e-8},
      {"lmp2 epsi=0\n", 5e-9, 1e-7, 1e-5, 0.0, 1e-5, 3e-6, 1e-8},
      {"lmp2 epsi=(7,4)\n", 5e-9, 1e-7, 1e-5, 1e-7, 1e-4, 3e-6, 1e-8},
      {"lmp2 clim=6\n", 5e-9, 1e-7, 1e-5, 1e-6, 1e-5, 6.0, 1e-8},
      {"lmp2 eqor=1\n", 5e-9, 1e-7, 1e-5, 1e-6, 1e-5, 3e-6, 1.0},
      {"lmp2 eqor=1.5\n", 5e-9, 1e-7, 1e-5, 1e-6, 1e-5, 3e-6, std::pow(10.0, -1.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    const xal::LmpCard o = read(c.card);
    EXPECT_TRUE(near(o.thr, c.thr) && near(o.thres1, c.thr)) << o.thr;
    EXPECT_TRUE(near(o.trunc_unproj, c.tu)) << o.trunc_unproj;
    EXPECT_TRUE(near(o.trunc_proj, c.tp)) << o.trunc_proj;
    EXPECT_TRUE(c.en == 0.0 ? o.eps_neg == 0.0 : near(o.eps_neg, c.en)) << o.eps_neg;
    EXPECT_TRUE(near(o.eps_weak, c.ew)) << o.eps_weak;
    EXPECT_TRUE(near(o.clim, c.clim)) << o.clim;
    EXPECT_TRUE(near(o.eqor, c.eqor)) << o.eqor;
  }
  // defaults of the switches
  xal::LmpCard o = read("lmp2\n");
  EXPECT_EQ(o.prin, 1);
  EXPECT_TRUE(o.weak && o.remove);
  EXPECT_FALSE(o.nofr || o.orbs || o.full || o.tcou || o.lalb || o.redu || o.coro || o.smal || o.core_given);
  // orbs over nofr; pmij accepted and without effect
  o = read("lmp2 nofr orbs=(2,4) pmij=(3,5) core=-1.5\n");
  EXPECT_TRUE(o.orbs && o.nofr);
  EXPECT_EQ(o.first, 2);
  EXPECT_EQ(o.last, 4);
  EXPECT_TRUE(o.core_given);
  EXPECT_EQ(o.core, -1.5);
  o = read("lmp2 nowe nrem coro smal redu tcou lalb full prin=3\n");
  EXPECT_FALSE(o.weak || o.remove);
  EXPECT_TRUE(o.coro && o.smal && o.redu && o.tcou && o.lalb && o.full);
  EXPECT_EQ(o.prin, 3);
}

// The lines of `out` from `from` on, each without trailing blanks.
std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> v;
  std::size_t p = 0;
  while (p < out.size()) {
    std::size_t e = out.find('\n', p);
    if (e == std::string::npos) e = out.size();
    std::string l = out.substr(p, e - p);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    v.push_back(l);
    p = e + 1;
  }
  return v;
}

// The texts of the lines in order: each line must begin with its text
// (after the blank of a list-directed line).
void expect_order(const std::string& out, const std::vector<std::string>& texts) {
  const std::vector<std::string> ls = lines(out);
  std::size_t at = 0;
  for (const std::string& t : texts) {
    bool found = false;
    for (; at < ls.size(); ++at) {
      if (ls[at].find(t) != std::string::npos) {
        found = true;
        ++at;
        break;
      }
    }
    EXPECT_TRUE(found) << "missing or out of order: " << t << "\n" << out;
  }
}

TEST_F(LmpCardTest, Lines) {
  read("lmp2\n");
  std::string out = output();
  expect_order(out, {"printlevel =", "Multiplication with S outside the loop", "convergence criterion in MP2 iterations:",
                     "weak pairs will  be included", "amplitudes stored on disk",
                     "Threshold for symmetry equivalent orbitals:", "MP2 integral threshold:", "MP2 exit threshold:",
                     "MP2 truncation threshold(unprojected):", "MP2 truncation threshold(projected):",
                     "Pair neglect threshold:", "Weak pair threshold:"});
  for (const char* absent : {"FULL", "Restart", "large local", "unprojected formalism", "Redundant", "SMAL"})
    EXPECT_EQ(out.find(absent), std::string::npos) << absent;

  const std::size_t mark = output().size();
  read("lmp2 prin=2 full tcou lalb rest=2 redu nowe coro nrem smal relb=(3,4)\n 7 9\n 11,\n 12\nnext card\n");
  out = output().substr(mark);
  expect_order(out, {"printlevel = 2", " \"FULL\" calculation local basis not used",
                     "Local domain for orbital: 3", "given as input, dimension : 4",
                     "7.0", "Multiplication with S inside the loop", "large local basis will be used",
                     "convergence criterion in MP2 iterations:", "Restart from bins file xxx.bins required",
                     "unprojected formalism will be used", "weak pairs will not be included in this calculation",
                     "amplitudes stored in core", " Redundant functions will not be removed",
                     " SMAL option for integral storage forced", "Threshold for symmetry equivalent orbitals:",
                     "Weak pair threshold:"});
  EXPECT_EQ(out.find("Restart from Internal"), std::string::npos);
  // the relb values were taken from the three lines after the card; the
  // deck stands at the next card
  std::string next;
  ASSERT_EQ(xal::io::read_line(kDeck, next), 0);
  EXPECT_EQ(next, "next card");
  const xal::LmpCard o = read("lmp2 relb=(3,4)\n 7 9\n 11,\n 12\n");
  EXPECT_EQ(o.relb_orb, 3);
  EXPECT_EQ(o.relb_dom, (std::vector<double>{7, 9, 11, 12}));

  for (const auto& [card, text] : std::vector<std::pair<std::string, std::string>>{
           {"lmp2 rest=1\n", "Restart from Internal exchange matrices\n File xxxx.kij required"},
           {"lmp2 rest=3\n", "Restart from halftransformed integrals\n File xxxx.hftr required"}}) {
    const std::size_t m = output().size();
    read(card);
    EXPECT_NE(output().find(text, m), std::string::npos) << output().substr(m);
  }
}

TEST_F(LmpCardTest, Refused) {
  struct Case {
    const char* card;
    const char* text;
  };
  const Case cases[] = {
      {"lmp2 dual\n", "The Local MP2 module is NOT ready for dual basis set yet"},
      {"lmp2 thre=0\n", "Card lmp2, option thre: 0 is not a positive integral threshold"},
      {"lmp2 thre=-1e-9\n", "option thre: -1e-09 is not a positive"},
      // thresholds that store no integral or leave no domain
      {"lmp2 thre=(1,1,1)\n",
       "Card lmp2, option thre: 1 (value 1) makes the integral threshold 1, looser than 1e-05 (a value above 1 is "
       "an exponent: 5 or more)"},
      {"lmp2 thre=(4.9,7,5)\n", "option thre: 4.9 (value 1) makes the integral threshold"},
      {"lmp2 thre=(8,1,5)\n",
       "option thre: 1 (value 2) makes the truncation threshold (unprojected) 1, looser than 0.0001 (a value "
       "above 1 is an exponent: 4 or more)"},
      {"lmp2 thre=(8,0.5,5)\n", "option thre: 0.5 (value 2) makes the truncation threshold (unprojected) 0.5"},
      {"lmp2 thre=(8,7,1)\n",
       "option thre: 1 (value 3) makes the truncation threshold (projected) 1, not below 0.1 (a value above 1 is "
       "an exponent: above 1)"},
      {"lmp2 thre=(8,7,0.1)\n", "option thre: 0.1 (value 3) makes the truncation threshold (projected) 0.1"},
      {"lmp2 clim=0\n", "Card lmp2, option clim: 0 is not a positive convergence criterion"},
      {"lmp2 clim=-2\n", "option clim: -2 is not a positive"},
      {"lmp2 relb=(1,3)\n 4 5\n", "option relb: the input ended after 2 of the 3 domain values"},
      {"lmp2 relb=(1,2)\n 4 x5\n", "option relb: a domain value is not a number on the line:  4 x5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    std::string out;
    EXPECT_EQ(refused(c.card, out), 1);
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
  }
}

// The correlated range against the orbitals the SCF localised together.
// Water: five occupied orbitals of canonical energies near -20.56, -1.35,
// -0.71, -0.57, -0.50; the SCF's default bound -3 leaves the O 1s
// canonical and localises orbitals 2 to 5 (two bonds, two lone pairs).
TEST_F(LmpCardTest, RangeAgainstTheLocalisedValence) {
  const double eps[5] = {-20.56, -1.35, -0.71, -0.57, -0.50};
  EXPECT_EQ(xal::lmp_localised_first(5, eps, -3.0), 2);
  EXPECT_EQ(xal::lmp_localised_first(5, eps, -1.0), 3);
  EXPECT_EQ(xal::lmp_localised_first(5, eps, -0.6), 4);
  EXPECT_EQ(xal::lmp_localised_first(5, eps, -30.0), 1);
  EXPECT_EQ(xal::lmp_localised_first(5, eps, 0.0), 6);
  struct Case {
    double scf_core;
    int first, last;
    const char* word;
    double core;
    const char* text;  // nullptr: accepted
  };
  const Case cases[] = {
      {-3.0, 2, 5, "core", -3.0, nullptr},   // the SCF's own core
      {-3.0, 1, 5, "orbs", 0.0, nullptr},    // the core correlated too
      {-3.0, 1, 1, "orbs", 0.0, nullptr},    // only the canonical core
      {-1.0, 3, 5, "core", -1.0, nullptr},   // the SCF localised above -1 as well
      {-30.0, 1, 5, "core", -30.0, nullptr}, // everything localised, nothing frozen
      {-1.0, 2, 5, "core", -1.5, nullptr},   // a canonical orbital correlated with the localised
      {-3.0, 3, 5, "core", -1.0,
       "Card lmp2, option core: -1 freezes orbitals 1 to 2 and so cuts the valence orbitals 2 to 5 that the SCF "
       "localised together: leave out core to freeze the orbitals the SCF kept canonical, or give the SCF card "
       "the same core bound"},
      {-3.0, 4, 5, "core", -0.6, "option core: -0.6 freezes orbitals 1 to 3 and so cuts the valence orbitals 2 to 5"},
      {-3.0, 3, 5, "orbs", 0.0,
       "Card lmp2, option orbs: 3 5 cuts the valence orbitals 2 to 5 that the SCF localised together: a range "
       "holds all of them or none"},
      {-3.0, 2, 4, "orbs", 0.0, "option orbs: 2 4 cuts the valence orbitals 2 to 5"},
      {-3.0, 1, 4, "orbs", 0.0, "option orbs: 1 4 cuts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.first) + " " + std::to_string(c.last));
    const int lf = xal::lmp_localised_first(5, eps, c.scf_core);
    if (!c.text) {
      xal::lmp_range_check(5, lf, c.first, c.last, c.word, c.core);
      continue;
    }
    int status = -1;
    const std::string out = stop_output([&] {
      try {
        xal::lmp_range_check(5, lf, c.first, c.last, c.word, c.core);
      } catch (const xal::Termination& t) {
        status = t.status;
        throw;
      }
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
  }
}

}  // namespace
