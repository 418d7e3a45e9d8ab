// The "inte" card.
//  InteCard  options and messages as a table of cases; the card before any
//            basis card; a word not in the table
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "integrals/setup/intecard.h"
#include "integrals/setup/settings.h"
#include "tests/support/xaltest.h"

namespace {

// Runs the card on a small deck written to the job's directory. Unit 30 stays open afterwards, so
// next_line shows where the card stopped reading.
class InteCard : public xaltest::FreshJob {
 protected:
  // The values the basis module stores on every "basi" card.
  void basis_values() {
    // Without these values the card can run only if it brings its own thre; the two tests of a
    // card before any basis card show both outcomes.
    xal::setival("stab", 1);
    xal::setrval("ithr", 1e-10);
    xal::setrval("ith1", 1e-7);
    xal::setival("iprn", 0);
  }
  // Runs the card with the deck lines after it; returns what it printed.
  std::string run(const std::vector<std::string>& lines) {
    {
      // The inner block closes the stream, so the whole deck is on disk before unit 30 opens it.
      std::ofstream f(dir / "deck.txt");
      for (const auto& l : lines) f << l << "\n";
    }
    EXPECT_EQ(xal::io::open(30, (dir / "deck.txt").string()), 0);
    // output() returns everything printed so far; cutting off the earlier part leaves what this
    // card printed.
    const std::string before = output();
    xal::intecard(30);
    return output().substr(before.size());
  }
  std::string next_line() {
    std::string l;
    return xal::io::read_line(30, l) == 0 ? l : "<end>";
  }
};

// One row per card: the text, the settings expected afterwards and the exact output, where an
// empty string means that nothing may be printed.
struct Case {
  const char* card;
  double ithr, ith1;
  int iprn, stab, iroute, ncache;
  int limxmem, limblks, limpair;
  const char* printed;
};

TEST_F(InteCard, OptionsAndMessages) {
  // thre=(a,b) stores ithr = 10^-a and ith1 = 10^-b, so (12,8) gives 1e-12 and 1e-8; yet (12,5)
  // leaves ith1 at 1e-7, while (9.5,5.5) does store 10^-5.5. Fractions of limits are dropped, so
  // 500000.7 becomes 500000. stab values 0 and 2 are both reported as stable, -1 as unstable.
  const Case cases[] = {
      {"inte", 1e-10, 1e-7, 0, 1, 0, 1, 300000, 0, 150, ""},
      {"inte thre=12", 1e-12, 1e-7, 0, 1, 0, 1, 300000, 0, 150, ""},
      {"inte thre=(12,8)", 1e-12, 1e-8, 0, 1, 0, 1, 300000, 0, 150, ""},
      {"inte thre=(12,5)", 1e-12, 1e-7, 0, 1, 0, 1, 300000, 0, 150, ""},
      {"inte thre=(9.5,5.5)", std::pow(10.0, -9.5), std::pow(10.0, -5.5), 0, 1, 0, 1, 300000, 0,
       150, ""},
      {"inte prin=2", 1e-10, 1e-7, 2, 1, 0, 1, 300000, 0, 150, ""},
      {"inte limits=(500000.7,10,200)", 1e-10, 1e-7, 0, 1, 0, 1, 500000, 10, 200,
       "Integral limits redefined, mem, blks, pairs=  500000   10  200\n"},
      {"inte rout=2", 1e-10, 1e-7, 0, 1, 2, 1, 300000, 0, 150, ""},
      {"inte stab=0", 1e-10, 1e-7, 0, 0, 0, 1, 300000, 0, 150,
       " instability overwritten : consider as stable\n"},
      {"inte stab=2", 1e-10, 1e-7, 0, 2, 0, 1, 300000, 0, 150,
       " instability overwritten : consider as stable\n"},
      {"inte stab=-1", 1e-10, 1e-7, 0, -1, 0, 1, 300000, 0, 150,
       " instability overwritten : consider as unstable\n"},
      {"inte ncac=4", 1e-10, 1e-7, 0, 1, 0, 4, 300000, 0, 150, ""},
      {"inte ecp", 1e-10, 1e-7, 0, 1, 0, 1, 300000, 0, 150, ""},
      {"inte thre=11 prin=1 stab=-1 limi=(1000,2,3) rout=1 ncac=2", 1e-11, 1e-7, 1, -1, 1, 2, 1000,
       2, 3,
       "Integral limits redefined, mem, blks, pairs=    1000    2    3\n"
       " instability overwritten : consider as unstable\n"},
  };
  for (const Case& c : cases) {
    // Settings outlive a card, so each case starts again from the defaults. The basis values come
    // after them, in the order of a real deck.
    xal::integral_settings_reset();
    xal::integral_defaults();
    basis_values();
    xal::setival("iprn", 7);  // the card resets it without "prin"
    // The extra line must survive: the card may read continuation lines but has to leave the
    // following card for the next reader.
    const std::string printed = run({c.card, "next card"});
    EXPECT_EQ(printed, c.printed) << c.card;
    EXPECT_DOUBLE_EQ(xal::getrvalf("ithr"), c.ithr) << c.card;
    EXPECT_DOUBLE_EQ(xal::getrvalf("ith1"), c.ith1) << c.card;
    // onethr follows the threshold at one hundredth of it, so thre=12 gives 1e-14.
    EXPECT_DOUBLE_EQ(xal::onethr, 0.01 * c.ithr) << c.card;
    EXPECT_EQ(xal::getivalf("iprn"), c.iprn) << c.card;
    EXPECT_EQ(xal::getivalf("stab"), c.stab) << c.card;
    EXPECT_EQ(xal::getivalf("iroute"), c.iroute) << c.card;
    // The route is written both to the store and to twelcom, so both copies are checked.
    EXPECT_EQ(xal::twelcom.iroute, c.iroute) << c.card;
    EXPECT_EQ(xal::getivalf("ncache"), c.ncache) << c.card;
    EXPECT_EQ(xal::twelcom.limxmem, c.limxmem) << c.card;
    EXPECT_EQ(xal::twelcom.limblks, c.limblks) << c.card;
    EXPECT_EQ(xal::twelcom.limpair, c.limpair) << c.card;
    // The store's copies of the limits keep their start values.
    EXPECT_EQ(xal::getivalf("limxmem"), 300000) << c.card;
    EXPECT_EQ(xal::getivalf("limpair"), 150) << c.card;
    // ncac changes the store's value but not this copy, which stays 1 even for ncac=4.
    EXPECT_EQ(xal::twelcom.ncache, 1) << c.card;
    // "onel" must not exist in the store at all unless the card names it; no case here does.
    EXPECT_EQ(xal::ivalexf("onel"), false) << c.card;
    EXPECT_EQ(next_line(), "next card") << c.card;
    xal::io::close(30);
  }
}

// Values that read as numbers but cannot be right stop at the card, naming
// card, option and value; nothing is recorded.
TEST_F(InteCard, ValuesOutOfRange) {
  struct Refusal {
    const char* card;
    const char* message;
  };
  // A bare thre reads as 0 and is refused like any other value below 5. The second number of
  // thre=(10,21) is held to the same range as the first.
  const Refusal cases[] = {
      {"inte thre", " Card inte, option thre: 0 is outside the accepted range 5 to 20 (integral "
                    "threshold 10**(-thre))"},
      {"inte thre=-3", " Card inte, option thre: -3 is outside the accepted range 5 to 20"},
      {"inte thre=4.5", " Card inte, option thre: 4.5 is outside the accepted range 5 to 20"},
      {"inte thre=1e308", " Card inte, option thre: 1e+308 is outside the accepted range 5 to 20"},
      {"inte thre=(10,21)", " Card inte, option thre: 21 is outside the accepted range"},
      {"inte ncac=0", " Card inte, option ncac: 0 is outside the accepted range 1 to 1000 (cache "
                      "factor)"},
      {"inte ncac=1001", " Card inte, option ncac: 1001 is outside the accepted range 1 to 1000"},
  };
  for (const Refusal& c : cases) {
    xal::integral_settings_reset();
    xal::integral_defaults();
    basis_values();
    // The stop is caught and its text returned, so the loop can go on and look at the store
    // afterwards.
    const std::string report = stop_output([&] { run({c.card}); });
    EXPECT_NE(report.find(c.message), std::string::npos) << c.card << "\n" << report;
    EXPECT_DOUBLE_EQ(xal::getrvalf("ithr"), 1e-10) << c.card;
    EXPECT_EQ(xal::getivalf("ncache"), 1) << c.card;
  }
  // The limits of the range are accepted.
  basis_values();
  // Both ends of a range belong to it: 20 gives 1e-20, and a cache factor of 1000 is stored as it
  // is.
  run({"inte thre=(20,20) ncac=1000", "next"});
  EXPECT_DOUBLE_EQ(xal::getrvalf("ithr"), 1e-20);
  EXPECT_EQ(xal::getivalf("ncache"), 1000);
}

TEST_F(InteCard, OnelAndContinuationLines) {
  basis_values();
  // The indented line continues the card, so its thre counts, while the unindented line after it
  // is left for the next reader.
  run({"inte onel", "  thre=13", "next card"});
  EXPECT_EQ(xal::getivalf("onel"), 1);
  EXPECT_DOUBLE_EQ(xal::getrvalf("ithr"), 1e-13);
  EXPECT_EQ(next_line(), "next card");
}

TEST_F(InteCard, BeforeAnyBasisCardWithThre) {
  // No basis values are stored here. The card's own thre is enough: 10^-9 times 0.01 gives 1e-11.
  run({"inte thre=9"});
  EXPECT_DOUBLE_EQ(xal::onethr, 1e-11);
}

TEST_F(InteCard, BeforeAnyBasisCardWithoutThre) {
  // prin does not supply a threshold, so the card has none to work with and ends the job with
  // status 1 and a message asking for a basis card.
  const auto t = xaltest::expect_termination([&] { run({"inte prin=1"}); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("No Basis Set has been Defined - the inte card needs a basis card before it"),
            std::string::npos);
}

TEST_F(InteCard, WordNotInTheTable) {
  // The packed word of the limits is "limi": "lim=" is not an option.
  basis_values();
  xaltest::expect_termination([&] { run({"inte lim=(1,2,3)"}); });
  EXPECT_NE(output().find("wrong keyword= lim"), std::string::npos);
}

TEST_F(InteCard, LimitOutOfRange) {
  basis_values();
  // 1e12 does not fit a 32-bit int, whose largest value is 2147483647, so the card has to stop
  // instead of storing a wrapped limit.
  xaltest::expect_termination([&] { run({"inte limi=(1e12,1,1)"}); });
  EXPECT_NE(output().find("lim value out of range"), std::string::npos);
}

}  // namespace
