// The memory card of a deck without a Memory value: the basis-function
// bound against the published shell structures of the sets, the card of
// the decks the window writes, and the card in the deck text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "inpmaker/decks.h"
#include "inpmaker/memory.h"
#include "inpmaker/rules.h"

namespace inpmaker {
namespace {

Geometry atoms(std::initializer_list<const char*> symbols) {
  Geometry g;
  for (const char* s : symbols) {
    g.symbols.push_back(s);
    g.xyz.push_back({0.0, 0.0, 0.0});
  }
  return g;
}

// Cartesian functions of one atom from the contracted shells of the set
// (s 1, p 3, d 6, f 10, g 15 functions a shell).
int cartesian(int s, int p, int d = 0, int f = 0, int g = 0) { return s + 3 * p + 6 * d + 10 * f + 15 * g; }

TEST(Memory, BasisFunctionBoundHoldsEverySet) {
  struct Case {
    const char* basis;
    const char* element;
    int functions;  // the set's contracted shells
  };
  const Case cases[] = {
      {"sto-3g", "h", cartesian(1, 0)},          {"sto-3g", "c", cartesian(2, 1)},
      {"sto-3g", "s", cartesian(3, 2)},          {"3-21g", "h", cartesian(2, 0)},
      {"3-21g", "c", cartesian(3, 2)},           {"6-31g*", "h", cartesian(2, 0)},
      {"6-31g*", "c", cartesian(3, 2, 1)},       {"6-31g*", "s", cartesian(4, 3, 1)},
      {"6-31g**", "h", cartesian(2, 1)},         {"6-31+g*", "o", cartesian(4, 3, 1)},
      {"6-311gdp", "h", cartesian(3, 1)},        {"6-311gdp", "c", cartesian(4, 3, 1)},
      {"cc-pvdz.bas", "c", cartesian(3, 2, 1)},  {"aug-cc-pvdz.bas", "h", cartesian(3, 2)},
      {"aug-cc-pvdz.bas", "c", cartesian(4, 3, 2)}, {"cc-pvtz.bas", "h", cartesian(3, 2, 1)},
      {"cc-pvtz.bas", "c", cartesian(4, 3, 2, 1)},  {"cc-pvtz.bas", "s", cartesian(5, 4, 2, 1)},
      {"aug-cc-pvtz.bas", "c", cartesian(5, 4, 3, 2)}, {"cc-pvqz.bas", "c", cartesian(5, 4, 3, 2, 1)},
      {"aug-cc-pvqz.bas", "c", cartesian(6, 5, 4, 3, 2)}, {"def2-svp.bas", "c", cartesian(3, 2, 1)},
      {"def2-tzvp.bas", "c", cartesian(5, 3, 2, 1)}, {"def2-tzvpp.bas", "h", cartesian(3, 2, 1)},
      {"def2-qzvp.bas", "c", cartesian(7, 4, 3, 2, 1)}, {"/home/u/basis/mine.bas", "c", cartesian(7, 5, 4, 3, 2)},
  };
  for (const Case& c : cases) {
    const long long bound = basis_function_bound(c.basis, atoms({c.element}));
    EXPECT_GE(bound, c.functions) << c.basis << " " << c.element;
    // within the next family: a large molecule's card stays within reach
    EXPECT_LE(bound, 4 * c.functions) << c.basis << " " << c.element;
  }
  // dummies, lone pairs and point charges carry none
  EXPECT_EQ(basis_function_bound("6-31g*", atoms({"x", "lp", "q", "h"})),
            basis_function_bound("6-31g*", atoms({"h"})));
  EXPECT_EQ(real_atoms(atoms({"x", "c", "lp", "h"})), 2);
}

JobSettings opt_freq(const char* basis) {
  JobSettings js;
  WindowState ws;
  reset_job_settings(js);
  js.builder_name = "m.xlb";
  choose_calc_type(js, ws, 1);
  choose_method(js, ws, kChooseDft);
  choose_basis(js, ws, basis);
  toggle_property(js, ws, kFreqButton, true);
  return js;
}

TEST(Memory, CardsHoldTheAnalyticHessian) {
  // XALv33's work pool at the HESS step of the DFT deck in 6-31G* (its
  // "high water" line with a card of 20 and 50 million words): ethanol
  // 2,010,872 words, all-trans hexane 1,925,479, caffeine 5,545,955.
  const Geometry ethanol = atoms({"c", "c", "o", "h", "h", "h", "h", "h", "h"});
  const Geometry hexane = atoms({"c", "c", "c", "c", "c", "c", "h", "h", "h", "h", "h", "h", "h",
                                 "h", "h", "h", "h", "h", "h", "h"});
  const Geometry caffeine = atoms({"o", "o", "n", "n", "n", "n", "c", "c", "c", "c", "c", "c",
                                   "c", "c", "h", "h", "h", "h", "h", "h", "h", "h", "h", "h"});
  EXPECT_GE(memory_card_millions(opt_freq("6-31g*"), ethanol) * 1000000, 2010872);
  EXPECT_GE(memory_card_millions(opt_freq("6-31g*"), hexane) * 1000000, 1925479);
  EXPECT_GE(memory_card_millions(opt_freq("6-31g*"), caffeine) * 1000000, 5545955);
  // no basis set, no card; a large molecule gets the largest card
  JobSettings semi;
  WindowState ws;
  reset_job_settings(semi);
  choose_method(semi, ws, kChooseSemi);
  EXPECT_EQ(memory_card_millions(semi, ethanol), 0);
  Geometry big;
  for (int i = 0; i < 3000; ++i) big.symbols.push_back("c"), big.xyz.push_back({0, 0, 0});
  EXPECT_EQ(memory_card_millions(opt_freq("cc-pvqz.bas"), big), kLargestMemoryCard);
}

TEST(Memory, TheDeckCarriesTheCardWithoutAMemoryValue) {
  const Geometry water = atoms({"o", "h", "h"});
  JobSettings js = opt_freq("6-31g*");
  const std::string card = "%MEM=" + std::to_string(memory_card_millions(js, water)) + "\n";
  std::string text;
  std::ostringstream err;
  for (int style : {kXalStyle, kTamselStyle}) {
    make_input_text(text, js, water, 0, style, err);
    EXPECT_EQ(text.substr(0, card.size()), card) << style;
  }
  js.memory = "40";
  make_input_text(text, js, water, 0, kXalStyle, err);
  EXPECT_EQ(text.substr(0, 9), "%MEM=40\nG");
  // the writers themselves write the record's value only
  js.memory.clear();
  write_xal_input(text, js, water, 0);
  EXPECT_EQ(text.substr(0, 9), "GEOM=XLB ");
}

}  // namespace
}  // namespace inpmaker
