// The prop card: what it writes into .control, what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/jobdeck.h"

namespace {

const std::vector<jobdeck::Atom> kWater = {{"O", 0.0, 0.0, -0.2214257965},
                                           {"H", 0.0, 1.4303925532, 0.8857031859},
                                           {"H", 0.0, -1.4303925532, 0.8857031859}};

// The card alone: the module after it does nothing; before the card runs
// .control is kept as it stood.
class PropCard : public drvtest::DriverRun {
 protected:
  // Wraps the card reader to save .control just before it runs, and replaces the module by an
  // empty function. What .control holds afterwards is therefore the work of the card alone.
  xal::Termination run_cards(const std::string& cards) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    auto& m = xal::module_table();
    // The real reader is copied out before its table entry is replaced; the wrapper would
    // otherwise call itself.
    auto inner = m.rdprop;
    before.clear();
    m.rdprop = [this, inner](int inp) {
      // With several prop cards in a run, the text saved is the one before the first of them.
      if (before.empty()) before = file("job.control");
      inner(inp);
    };
    m.PROPERTY = [](int, double*) {};
    return run(jobdeck::deck(kWater, cards));
  }
  // The line of .control that begins with the key, "" when none.
  std::string line(const std::string& key) const {
    // The key must be followed by a blank or the end of the line, so a search for "$prop" does not
    // stop at "$prop_grid".
    for (const std::string& l : drvtest::lines_of(file("job.control")))
      if (l.compare(0, key.size(), key) == 0 &&
          (l.size() == key.size() || l[key.size()] == ' '))
        return l;
    return "";
  }
  std::string before;
};

TEST_F(PropCard, ControlKeys) {
  // The grid line when the card names no grid options: 1.25, 0.35 and LMax 4, with 0 for both nrad
  // and nang.
  const std::string dflt = "$prop_grid  fac= 1.2500  r0f= 0.3500  LMax=    4      0    0";
  struct Case {
    const char* cards;
    const char* prop;
    std::string grid;
    const char* print;
  };
  // A second, bare card keeps the efg of the first but sets print back to 1. A value after "prop="
  // has no effect, and options may go on over to the next line.
  const Case cases[] = {
      {"prop spin\n", "$prop  spin", dflt, "$print      1"},
      {"prop efg\n", "$prop  efg", dflt, "$print      1"},
      {"prop spin efg\n", "$prop  spin   efg", dflt, "$print      1"},
      {"prop efg prin=3\nprop\n", "$prop  efg", dflt, "$print      1"},
      {"prop\n", "$prop", dflt, "$print      1"},
      {"prop=anything spin nang=0\n", "$prop  spin", dflt, "$print      1"},
      {"prop efg fact=1.5 radf=0.5 lmax=6 nrad=300 nang=5 thre=7 prin=2\n", "$prop  efg",
       "$prop_grid  fac= 1.5000  r0f= 0.5000  LMax=    6    300    5", "$print      2"},
      {"prop spin\n  nang=7 lmax=0\n", "$prop  spin",
       "$prop_grid  fac= 1.2500  r0f= 0.3500  LMax=    0      0    7", "$print      1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    ASSERT_EQ(run_cards(c.cards).status, 0) << out();
    EXPECT_EQ(line("$prop"), c.prop);
    EXPECT_EQ(line("$prop_grid"), c.grid);
    EXPECT_EQ(line("$print"), c.print);
  }
  // Read back, blanks inside the value are dropped.
  ASSERT_EQ(run_cards("prop spin efg\n").status, 0);
  // Reads the key through rdcntrl, as a program step would: "$prop  spin   efg" comes back as
  // "spinefg", so a reader of this key cannot rely on blanks between the words.
  xal::io::open(1, (dir / "job.control").string(), {xal::io::Status::Old});
  int i = 0;
  double r = 0;
  std::string v;
  xal::rdcntrl(1, 5, "$prop", 3, i, r, v);
  xal::io::close(1);
  EXPECT_EQ(v.substr(0, 7), "spinefg");
}

// A refused card must end the run with status 1 and leave .control the same to the last character,
// so it may not write some keys before it has checked the others.
TEST_F(PropCard, RefusedValuesLeaveControlAsItWas) {
  const std::string nang = "Card prop, option nang: ";
  struct Case {
    const char* cards;
    std::string text;
  };
  // nang is tried one step outside each end, 8 and -1 for the range 0 to 7. lmax has just a lower
  // bound, hence its different message.
  const Case cases[] = {
      {"prop spin nang=8\n", nang + "8 is outside the accepted range 0 to 7"},
      {"prop efg nang=-1\n", nang + "-1 is outside the accepted range 0 to 7"},
      {"prop spin radf=0\n", "Card prop, option radf: 0 is outside the accepted range 0.0001 to 99.9999"},
      {"prop spin fact=-1.5\n", "Card prop, option fact: -1.5 is outside the accepted range 0.0001 to 99.9999"},
      // $prop_grid holds them as F7.4: asterisks above 99.9999, 0 below 0.0001.
      {"prop spin efg fact=99999\n", "Card prop, option fact: 99999 is outside the accepted range 0.0001 to 99.9999"},
      {"prop spin efg radf=1e-300\n", "Card prop, option radf: 1e-300 is outside the accepted range 0.0001 to 99.9999"},
      {"prop spin lmax=-1\n", "Card prop, option lmax: -1 is below 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    EXPECT_EQ(run_cards(c.cards).status, 1);
    EXPECT_NE(out().find(c.text), std::string::npos) << out();
    // An empty text would mean that the card reader never ran, and the comparison below would say
    // nothing about the card.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(file("job.control"), before);
  }
}

}  // namespace
