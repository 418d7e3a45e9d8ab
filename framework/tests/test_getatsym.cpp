// getatsymex: the lower-cased 8-character name of a centre; getatsym1: its
// element symbol (two characters, a digit or a mark in the second place
// blanked); the check of the centre number for both.
#include <gtest/gtest.h>

#include <string>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/getatsym.h"
#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace {

class AtomName : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(1000);
    int inuc = 0;
    xal::getmem(15, inuc);
    xal::setival("inuc", inuc);
    const char* names[] = {"Cl12", "H*", "fe~long"};
    for (int i = 0; i < 3; ++i) xal::set_atom_label(xal::bl(inuc + 5 * i), names[i]);
  }
  // Puts `name` as the label of centre 1.
  void name_first(const std::string& name) {
    xal::set_atom_label(xal::bl(xal::getivalf("inuc")), name);
  }
};

TEST_F(AtomName, WholeNameLowerCased) {
  const struct {
    int i;
    const char* want;
  } cases[] = {{1, "cl12    "}, {2, "h*      "}, {3, "fe~long "}};
  for (const auto& c : cases) {
    std::string name;
    xal::getatsymex(c.i, 3, name);
    EXPECT_EQ(name, c.want) << c.i;
  }
}

TEST_F(AtomName, ElementSymbolOfTheFirstTwoCharacters) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"C12", "c       "},  {"Cl3", "cl      "}, {"N", "n       "},   {"CL1", "cl      "},
      {"cl22", "cl      "}, {"H1", "h       "},  {"Fe", "fe      "},  {"x", "x       "},
      {"1a", "1a      "},   {"Na+", "na      "}, {"O9x", "o       "},
  };
  for (const auto& c : cases) {
    name_first(c.name);
    std::string sym;
    xal::getatsym1(1, 3, sym);
    EXPECT_EQ(sym, c.want) << c.name;
  }
  // Every mark in the second place gives a one-letter symbol.
  for (char m : std::string("~!@#$%^&*+=<>?\"0123456789")) {
    name_first(std::string("S") + m + "x");
    std::string sym;
    xal::getatsym1(1, 3, sym);
    EXPECT_EQ(sym, "s       ") << m;
  }
  // Other characters stay (lower-cased).
  for (char m : std::string("-_.,;:/|')(")) {
    name_first(std::string("S") + m);
    std::string sym;
    xal::getatsym1(1, 3, sym);
    EXPECT_EQ(sym, std::string("s") + m + "      ") << m;
  }
}

TEST_F(AtomName, CentreOutsideTheMoleculeStops) {
  using Fn = void (*)(int, int, std::string&);
  const struct {
    Fn fn;
    const char* routine;
  } routines[] = {{xal::getatsymex, "getatsymex"}, {xal::getatsym1, "getatsym1"}};
  for (const auto& r : routines)
    for (int i : {0, 4, -1}) {
      std::string name;
      xaltest::expect_termination([&] { r.fn(i, 3, name); });
      EXPECT_EQ(xal::getchtrim("errm1"), std::string("** Error no. 1 in ") + r.routine + " **");
      EXPECT_EQ(xal::getchtrim("errm2"),
                " invalid atom number parameters:" + std::to_string(i) + " 3");
    }
}

}  // namespace
