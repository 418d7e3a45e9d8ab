// The window's rules on the settings record and the controls they enable.
#include <gtest/gtest.h>

#include <sstream>

#include "inpmaker/decks.h"
#include "inpmaker/rules.h"

namespace inpmaker {
namespace {

// A record with its defaults set and a fresh window state, the starting point of each test.
struct Fixture {
  JobSettings js;
  WindowState ws;
  Fixture() { reset_job_settings(js); }
};

// Multiplicity 2 is an open shell, so MP2 is refused with a message. The refusal must leave no
// trace: the method stays unset in both phases, and the basis and the property buttons stay
// disabled.
TEST(Rules, Mp2NeedsClosedShell) {
  Fixture f;
  change_multiplicity(f.js, f.ws, "2");
  EXPECT_EQ(choose_method(f.js, f.ws, kChooseMp2), kMp2Message);
  EXPECT_EQ(f.ws.method, kChooseNone);
  EXPECT_EQ(f.js.phase(0, 1).method, "");
  EXPECT_EQ(f.js.phase(1, 1).method, "");
  const Sensitivity s = sensitivity(f.js, f.ws);
  EXPECT_FALSE(s.basis);
  EXPECT_FALSE(s.button[kFreqButton]);
}

// The methods and properties on offer depend on the multiplicity, so changing it drops the choices
// made before instead of keeping some that may no longer hold.
TEST(Rules, MultiplicityChangeResetsMethodAndProperties) {
  Fixture f;
  choose_method(f.js, f.ws, kChooseHf);
  toggle_property(f.js, f.ws, kFreqButton, true);
  toggle_property(f.js, f.ws, kPopButton, true);
  change_multiplicity(f.js, f.ws, "3");
  EXPECT_EQ(f.ws.method, kChooseNone);
  EXPECT_EQ(f.js.phase(0, 1).method, "");
  // Both views have to be cleared, the property flags in the record and the button states in the
  // window, or the controls and the deck would disagree.
  for (bool p : f.js.phase(0, 1).props) EXPECT_FALSE(p);
  for (bool b : f.ws.on) EXPECT_FALSE(b);
  EXPECT_EQ(f.js.n_steps, 1);
  // Open shell: HF again offers no NMR, and frequencies take the numerical form.
  choose_method(f.js, f.ws, kChooseHf);
  EXPECT_FALSE(sensitivity(f.js, f.ws).button[kNmrButton]);
  toggle_property(f.js, f.ws, kFreqButton, true);
  // The numerical form spreads the job over three steps, counted from 1, with NUMHess as the
  // second.
  EXPECT_EQ(f.js.n_steps, 3);
  EXPECT_EQ(f.js.step(2).calc, "NUMHess");
}

// VCD needs two other properties, so its button is enabled by the second of them and dropped as
// soon as either goes off.
TEST(Rules, VcdOnlyWithFrequenciesAndNmr) {
  Fixture f;
  choose_method(f.js, f.ws, kChooseHf);
  EXPECT_FALSE(sensitivity(f.js, f.ws).button[kVcdButton]);
  toggle_property(f.js, f.ws, kFreqButton, true);
  EXPECT_FALSE(sensitivity(f.js, f.ws).button[kVcdButton]);
  toggle_property(f.js, f.ws, kNmrButton, true);
  EXPECT_TRUE(sensitivity(f.js, f.ws).button[kVcdButton]);
  toggle_property(f.js, f.ws, kVcdButton, true);
  EXPECT_TRUE(f.js.phase(0, 1).props[kVcd]);
  // Either one off switches VCD off.
  for (Button off : {kFreqButton, kNmrButton}) {
    // VCD is still on at this point. Switching off one of its two conditions has to clear its
    // state, its flag and its button together.
    toggle_property(f.js, f.ws, off, false);
    EXPECT_FALSE(f.ws.on[kVcdButton]);
    EXPECT_FALSE(f.js.phase(0, 1).props[kVcd]);
    EXPECT_FALSE(sensitivity(f.js, f.ws).button[kVcdButton]);
    // Restores the starting point for the other button. The condition comes back first, since VCD
    // cannot be chosen without it.
    toggle_property(f.js, f.ws, off, true);
    toggle_property(f.js, f.ws, kVcdButton, true);
  }
}

// COSMO and frequencies must give the same job whichever is switched on first. The analytic
// Hessian and frequency flags are then off in the first step, and a separate NUMHess step does the
// work.
TEST(Rules, CosmoWithFrequenciesIsNumerical) {
  for (bool cosmo_first : {true, false}) {
    SCOPED_TRACE(cosmo_first);
    Fixture f;
    choose_method(f.js, f.ws, kChooseDft);
    toggle_property(f.js, f.ws, cosmo_first ? kCosmoButton : kFreqButton, true);
    toggle_property(f.js, f.ws, cosmo_first ? kFreqButton : kCosmoButton, true);
    EXPECT_FALSE(f.js.phase(0, 1).props[kHess]);
    EXPECT_FALSE(f.js.phase(0, 1).props[kFreq]);
    EXPECT_TRUE(f.js.phase(0, 1).props[kCosmo]);
    EXPECT_EQ(f.js.n_steps, 3);
    EXPECT_EQ(f.js.step(2).calc, "NUMHess");
    // Frequencies off: one step, COSMO kept.
    toggle_property(f.js, f.ws, kFreqButton, false);
    // Dropping the frequencies takes the two added steps away again, from 3 to 1, and must not
    // take COSMO with them.
    EXPECT_EQ(f.js.n_steps, 1);
    EXPECT_TRUE(f.js.phase(0, 1).props[kCosmo]);
  }
}

// A table of what each method offers in each input style, taken before any property is switched
// on.
TEST(Rules, SensitivityByMethodAndStyle) {
  struct Case {
    int method;
    int style;
    bool basis, dft, semi;
    std::array<bool, kButtons> buttons;  // Freq EFG Spin Pop NMR VCD COSMO
  };
  // VCD is 0 in each row because frequencies and NMR are not on yet. For Hartree-Fock, going from
  // style 0 to style 1 takes away EFG, spin density and COSMO; for MP2 it takes away COSMO.
  const Case cases[] = {
      {kChooseNone, 0, false, false, false, {0, 0, 0, 0, 0, 0, 0}},
      {kChooseSemi, 0, false, false, true, {1, 0, 0, 0, 0, 0, 0}},
      {kChooseHf, 0, true, false, false, {1, 1, 1, 1, 1, 0, 1}},
      {kChooseDft, 0, true, true, false, {1, 1, 1, 1, 1, 0, 1}},
      {kChooseMp2, 0, true, false, false, {1, 0, 0, 0, 0, 0, 1}},
      {kChooseHf, 1, true, false, false, {1, 0, 0, 1, 1, 0, 0}},
      {kChooseMp2, 1, true, false, false, {1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Names the failing row by one number, with the method in the tens and the style in the units.
    SCOPED_TRACE(c.method * 10 + c.style);
    Fixture f;
    choose_style(f.js, f.ws, c.style);
    choose_method(f.js, f.ws, c.method);
    const Sensitivity s = sensitivity(f.js, f.ws);
    EXPECT_EQ(s.basis, c.basis);
    EXPECT_EQ(s.dft, c.dft);
    EXPECT_EQ(s.semi, c.semi);
    for (int b = 0; b < kButtons; ++b) EXPECT_EQ(s.button[std::size_t(b)], c.buttons[std::size_t(b)]) << b;
    // The choice between a referenced and an included geometry is offered in style 0 only.
    EXPECT_EQ(s.geom_row, c.style == 0);
  }
  Fixture none;
  // Without a builder file both rows are disabled, even in style 0.
  none.ws.has_builder = false;
  EXPECT_FALSE(sensitivity(none.js, none.ws).input_row);
  EXPECT_FALSE(sensitivity(none.js, none.ws).geom_row);
}

// Choosing a calculation type starts the job afresh: method and properties go, and the method
// combo of the chosen type is the one enabled.
TEST(Rules, CalculationTypeClearsTheJob) {
  Fixture f;
  choose_method(f.js, f.ws, kChooseHf);
  toggle_property(f.js, f.ws, kPopButton, true);
  choose_calc_type(f.js, f.ws, 1);
  EXPECT_EQ(f.js.step(1).calc, "OPTImize");
  EXPECT_EQ(f.js.phase(0, 1).method, "");
  EXPECT_FALSE(f.js.phase(0, 1).props[kPop]);
  const Sensitivity s = sensitivity(f.js, f.ws);
  EXPECT_FALSE(s.sp_combo);
  EXPECT_TRUE(s.opt_combo);
  choose_calc_type(f.js, f.ws, 0);
  // A single point has no calculation word, so going back leaves the field empty.
  EXPECT_EQ(f.js.step(1).calc, "");
}

// Builds a job of several steps with the default functional and changes the functional last, so
// each step that already names B3LYP has to be rewritten.
TEST(Rules, FunctionalChangeReachesEveryStep) {
  Fixture f;
  choose_calc_type(f.js, f.ws, 1);
  choose_method(f.js, f.ws, kChooseDft);
  choose_basis(f.js, f.ws, "6-31g*");
  toggle_property(f.js, f.ws, kCosmoButton, true);
  toggle_property(f.js, f.ws, kFreqButton, true);
  choose_dft(f.js, f.ws, "PBE");
  std::string deck;
  // An empty geometry is enough, since the deck refers to the builder file and holds no
  // coordinates.
  write_xal_input(deck, f.js, Geometry{}, 0);
  EXPECT_EQ(deck.find("B3LYP"), std::string::npos) << deck;
  // The last step is checked by the end of the deck: "SCF DFT=PBE " is 12 characters with its
  // trailing blank.
  EXPECT_EQ(deck.substr(deck.size() - 12), "SCF DFT=PBE ");
}

// The word lists turn a keyword into an index. "SCF DFT=B3LYP" and "SCF" share a beginning but
// must give 3 and 2, an empty or blank word gives 6, and "OPTI" is enough for OPTImize.
TEST(Keywords, LookupsAndMessages) {
  std::ostringstream out;
  const auto& m = method_words();
  EXPECT_EQ(resolve_list_entry_num(m.words, "SCF DFT=B3LYP", out), 3);
  EXPECT_EQ(resolve_list_entry_num(m.words, "SCF", out), 2);
  EXPECT_EQ(resolve_list_entry_num(m.words, "", out), 6);
  EXPECT_EQ(resolve_list_entry_num(m.words, " ", out), 6);
  EXPECT_EQ(resolve_list_entry_num(calc_words().words, "OPTI", out), 0);
  EXPECT_EQ(resolve_list_entry_num(calc_words().words, "ANNEAL", out), -1);
  // Only the failed lookup writes a message; the five calls before it left the stream empty.
  EXPECT_EQ(out.str(), "Error resolving list entry!, i=7 entry_str_copy=#ANNEAL#\n");
  const std::string_view styles[] = {"XAL", "CAR", "ZMAT", ""};
  out.str("");
  // With this list an unmatched word gives 0 and a note, where the calculation words gave -1.
  EXPECT_EQ(resolve_list_entry_num(styles, "RV90", out), 0);
  EXPECT_EQ(out.str(), "resolve_list_entry_num: #RV90# resolved to 0 items=4\n");

  JobSettings js;
  reset_job_settings(js);
  std::ostringstream err;
  // The setters take the label shown in the window as well as the keyword: this label sets kFreq
  // and "FREQ" below clears it. "DFT" is likewise stored in its full form, "SCF DFT".
  set_prop(js, 0, 2, "Vibrational Frequencies", err);
  EXPECT_TRUE(js.phase(0, 2).props[kFreq]);
  unset_prop(js, 0, 2, "FREQ", err);
  EXPECT_FALSE(js.phase(0, 2).props[kFreq]);
  set_method(js, 1, 1, "DFT", err);
  EXPECT_EQ(js.phase(1, 1).method, "SCF DFT");
  set_calc(js, 2, "Numerical Hessian", err);
  EXPECT_EQ(js.step(2).calc, "NUMHess");
  EXPECT_EQ(err.str(), "");
  // An unknown word is reported with the indexes of the call, one line each, in the order of the
  // calls.
  set_prop(js, 0, 1, "Raman", err);
  unset_prop(js, 1, 2, "Raman", err);
  set_method(js, 0, 1, "CCSD", err);
  set_calc(js, 3, "Annealing", err);
  EXPECT_EQ(err.str(),
            "set_prop: unable to set property[0][1] to Raman\n"
            "unset_prop: unable to unset property[1][2] to Raman\n"
            "set_method: unable to set method[0][1] to CCSD\n"
            "set_calc: unable to set calc[3] to Annealing\n");
}

}  // namespace
}  // namespace inpmaker
