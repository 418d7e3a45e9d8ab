// The deck texts of both styles for choices made through the window's
// rules, byte for byte (every trailing blank, no final line feed).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "inpmaker/decks.h"
#include "inpmaker/tests/water.h"
#include "inpmaker/rules.h"
#include "viewer/core/elements.h"

namespace inpmaker {
namespace {

// Passes choices through the rule functions of the window and compares the written deck text with
// a literal, blanks included. make() turns a Choice into a Job; xal() and tamsel() then turn that
// Job into text through the two deck writers. Jobs are built fresh, so no case sees the settings
// of another. make() applies its rules in a fixed order, properties last, and the expected texts
// hold for that order.
constexpr const char* kHead = "GEOM=XLB FILE=water.xlb\n!!!!!!!!!!! STEP 1 !!!!!!!!!!!!!!\n";

// The defaults let a table row name just what differs: {1, kChooseHf} is calculation type 1 with
// HF, no buttons and 6-31g*. An empty dft or semi tells make() to leave the setting alone, which
// is how B3LYP and PM3 come into the expected texts.
struct Choice {
  Choice(int calc, int m, std::vector<Button> b = {}, std::string bas = "6-31g*",
         std::string d = "", std::string s = "")
      : calc_type(calc), method(m), buttons(std::move(b)), basis(std::move(bas)), dft(std::move(d)),
        semi(std::move(s)) {}
  int calc_type;
  int method;
  std::vector<Button> buttons;
  std::string basis;
  std::string dft, semi;
};

// The rule functions take js and ws together, while the deck writers read js and g alone.
struct Job {
  JobSettings js;
  WindowState ws;
  Geometry g;
};

using testing::water;

Job make(const Choice& c) {
  Job j;
  reset_job_settings(j.js);
  j.js.builder_name = "water.xlb";
  j.g = water();
  if (!c.dft.empty()) choose_dft(j.js, j.ws, c.dft);
  if (!c.semi.empty()) choose_semi(j.js, j.ws, c.semi);
  // Type 0 is not passed on, so the single-point cases also check what reset_job_settings()
  // leaves.
  if (c.calc_type) choose_calc_type(j.js, j.ws, c.calc_type);
  // An empty string means the method was accepted; a refusal fails the test here, before the text
  // is compared.
  EXPECT_EQ(choose_method(j.js, j.ws, c.method), "");
  // Without this condition the semiempirical and no-method jobs would be given a basis that their
  // expected decks do not show.
  if (c.method != kChooseSemi && c.method != kChooseNone) choose_basis(j.js, j.ws, c.basis);
  // Buttons are pressed in list order, so {kFreqButton, kCosmoButton} and the reverse take
  // different paths through the rules.
  for (Button b : c.buttons) toggle_property(j.js, j.ws, b, true);
  return j;
}

// With included 0 the deck refers to the builder file; with 1 it carries the atom lines itself.
std::string xal(const Job& j, int included = 0) {
  std::string buf;
  write_xal_input(buf, j.js, j.g, included);
  return buf;
}

// The error stream is checked on each call, so a message from the writer fails the calling test
// even if the text matches.
std::string tamsel(const Job& j) {
  std::string buf;
  std::ostringstream err;
  write_tamsel_input(buf, j.js, j.g, err);
  EXPECT_EQ(err.str(), "");
  return buf;
}

struct DeckCase {
  const char* name;
  Choice choice;
  const char* body;  // after the GEOM line and the marker of step 1
};

TEST(XalDeck, SingleStepChoices) {
  const std::vector<DeckCase> cases = {
      {"sp_hf", {0, kChooseHf}, "BASIS=6-31g*\nSCF "},
      {"sp_dft", {0, kChooseDft}, "BASIS=6-31g*\nSCF DFT=B3LYP "},
      {"sp_semi", {0, kChooseSemi}, "SEMI=PM3 "},
      {"sp_mp2", {0, kChooseMp2}, "BASIS=6-31g*\nSCF LOCAlize=Pipek\nMP2 "},
      {"sp_hf_freq", {0, kChooseHf, {kFreqButton}}, "BASIS=6-31g*\nSCF \nHESS \nFREQ"},
      {"sp_hf_nmr_pop_efg_spin",
       {0, kChooseHf, {kNmrButton, kPopButton, kEfgButton, kSpinButton}},
       "BASIS=6-31g*\nSCF \nNMR \nPOP\nPROP EFG SPIN"},
      {"sp_hf_freq_nmr_vcd",
       {0, kChooseHf, {kFreqButton, kNmrButton, kVcdButton}},
       "BASIS=6-31g*\nSCF \nNMR VCD \nHESS \nFREQ"},
      {"sp_dft_cosmo", {0, kChooseDft, {kCosmoButton}}, "BASIS=6-31g*\nCOSMO\nSCF DFT=B3LYP "},
      {"opt_hf", {1, kChooseHf}, "BASIS=6-31g*\nOPTImize\nSCF \nFORCe \nJUMP"},
      {"opt_semi_mndo", {1, kChooseSemi, {}, "", "", "MNDO"}, "OPTImize\nSEMI=MNDO \nJUMP"},
      {"opt_dft_freq",
       {1, kChooseDft, {kFreqButton}},
       "BASIS=6-31g*\nOPTImize\nSCF DFT=B3LYP \nFORCe \nJUMP\nHESS \nFREQ"},
      {"opt_mp2", {1, kChooseMp2}, "BASIS=6-31g*\nOPTImize\nSCF LOCAlize=Pipek\nMP2 \nFORCe \nJUMP"},
      {"no_method_sp", {0, kChooseNone}, ""},
      {"no_method_opt", {1, kChooseNone}, "OPTImize\nJUMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string want = std::string(kHead) + c.body;
    // The decks end without a line feed. For no_method_sp the body is empty, and the one removed
    // is the line feed that ends kHead.
    if (want.back() == '\n') want.pop_back();
    EXPECT_EQ(xal(make(c.choice)), want);
  }
}

// In the bodies @2 and @3 stand for the step markers. step2 carries its own line feed, so
// "@2NUMHess" puts NUMHess on the next line; step3 has none, because a deck may end right at that
// marker.
TEST(XalDeck, NumericalFrequenciesAddTwoSteps) {
  const std::string step2 = "!!!!!!!!!!! STEP 2 !!!!!!!!!!!!!!\n";
  const std::string step3 = "!!!!!!!!!!! STEP 3 !!!!!!!!!!!!!!";
  const std::vector<DeckCase> cases = {
      {"opt_mp2_freq", {1, kChooseMp2, {kFreqButton}},
       "BASIS=6-31g*\nOPTImize\nSCF LOCAlize=Pipek\nMP2 \nFORCe \nJUMP\n"
       "@2NUMHess\nGEOM  PRINt=1 NOORient\nSCF LOCAlize=Pipek\nMP2 \nFORCe \nJUMP\n"
       "GEOM  PRINt=1\nFREQ\n@3\nSCF LOCAlize=Pipek\nMP2 "},
      {"sp_semi_freq", {0, kChooseSemi, {kFreqButton}},
       "SEMI=PM3 \n@2NUMHess\nGEOM  PRINt=1 NOORient\nSEMI=PM3 \nJUMP\nGEOM  PRINt=1\nFREQ\n@3"},
      {"opt_semi_freq", {1, kChooseSemi, {kFreqButton}},
       "OPTImize\nSEMI=PM3 \nJUMP\n@2NUMHess\nGEOM  PRINt=1 NOORient\nSEMI=PM3 \nJUMP\n"
       "GEOM  PRINt=1\nFREQ\n@3\nSEMI "},
      {"opt_dft_cosmo_freq", {1, kChooseDft, {kCosmoButton, kFreqButton}},
       "BASIS=6-31g*\nCOSMO\nOPTImize\nSCF DFT=B3LYP \nFORCe \nJUMP\n@2NUMHess\n"
       "GEOM  PRINt=1 NOORient\nSCF DFT=B3LYP \nFORCe \nJUMP\nGEOM  PRINt=1\nFREQ\n@3\n"
       "SCF DFT=B3LYP "},
      // Frequencies first, COSMO after: the same numerical form.
      {"sp_hf_freq_cosmo", {0, kChooseHf, {kFreqButton, kCosmoButton}},
       "BASIS=6-31g*\nCOSMO\nSCF \n@2NUMHess\nGEOM  PRINt=1 NOORient\nSCF \nFORCe \nJUMP\n"
       "GEOM  PRINt=1\nFREQ\n@3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = c.body;
    // Each search starts again from the front; the loop ends because the marker put in contains no
    // "@2".
    for (auto at = body.find("@2"); at != std::string::npos; at = body.find("@2"))
      body.replace(at, 2, step2);
    for (auto at = body.find("@3"); at != std::string::npos; at = body.find("@3"))
      body.replace(at, 2, step3);
    EXPECT_EQ(xal(make(c.choice)), kHead + body);
  }
}

// The GEOM line keeps its own order: SYMM comes before CHARge although the charge is set first.
// Multiplicity goes through its rule function, and the expected text then stops after BASIS, with
// no SCF line as in the plain HF deck.
TEST(XalDeck, MoleculeFieldsAndGeometry) {
  Job j = make({0, kChooseHf});
  j.js.title = "Water test";
  j.js.memory = "20MW";
  j.js.geom_opts[kCharge] = "1";
  j.js.geom_opts[kSymm] = "0.001";
  change_multiplicity(j.js, j.ws, "2");
  EXPECT_EQ(xal(j),
            "%MEM=20MW\nTEXT=Water test\nGEOM=XLB FILE=water.xlb SYMM=0.001 CHARge=1 MULT=2\n"
            "!!!!!!!!!!! STEP 1 !!!!!!!!!!!!!!\nBASIS=6-31g*");

  Job inc = make({0, kChooseHf});
  inc.js.geom_opts[kCharge] = "-1";
  EXPECT_EQ(xal(inc, 1),
            "GEOM=XAL  CHARge=-1\n"
            "o             0.000000     0.000000     0.000000\n"
            "h             0.000000     0.757000     0.586000\n"
            "h             0.000000    -0.757000     0.586000\n"
            "!!!!!!!!!!! STEP 1 !!!!!!!!!!!!!!\nBASIS=6-31g*\nSCF ");

  // A basis given as a path is written as a quoted FILE= value, where a plain name follows BASIS=
  // directly.
  Job sub = make({0, kChooseHf, {}, "/opt/basis/extra/6-31g-dp.bas"});
  EXPECT_EQ(xal(sub), std::string(kHead) + "BASIS FILE=\"/opt/basis/extra/6-31g-dp.bas\"\nSCF ");
}

TEST(XalDeck, OptionListsSkipDefaults) {
  const OptionTable& scf = card_options(kScf);
  // Values run parallel to the words of the table, and an empty one means not set. The closing
  // line feed is written even when no option is.
  std::vector<std::string> v(scf.words.size());
  std::string buf;
  append_options(buf, scf, v);
  EXPECT_EQ(buf, "\n");
  v[0] = "5.0";  // THREshold at its default
  v[1] = "100";
  buf.clear();
  append_options(buf, scf, v);
  EXPECT_EQ(buf, " ITERations=100\n");
  const OptionTable& semi = card_options(kSemi);
  std::vector<std::string> s(semi.words.size());
  // This last value is printed bare, without the "word=" that ITERations gets.
  s.back() = "NOGUess";
  buf.clear();
  append_options(buf, semi, s);
  EXPECT_EQ(buf, " NOGUess\n");
}

// The Z-matrix of the water molecule: 0.9573 A; 1.5140 A and 37.7438 degrees
// (the second H against the first H and O).
constexpr const char* kWaterZmat =
    "o \nh    1    0.9573\nh    2    1.5140   1   37.7438";

// A frequency request with PM3 or MP2 adds no Freq word to the route line. The Z-matrix values
// follow from the atoms: sqrt(0.757^2 + 0.586^2) = 0.9573 for O-H and 2 x 0.757 = 1.5140 for H-H.
TEST(TamselDeck, RouteLines) {
  const std::vector<std::pair<Choice, const char*>> cases = {
      {{0, kChooseHf}, "# HF/6-31g*"},
      {{0, kChooseDft}, "# B3LYP/6-31g*"},
      {{0, kChooseMp2, {}, "cc-pvdz"}, "# MP2/cc-pvdz"},
      {{0, kChooseSemi}, "# PM3"},
      {{1, kChooseSemi, {}, "", "", "AM1"}, "# AM1 Opt"},
      {{1, kChooseDft, {}, "6-31g*", "PBE"}, "# PBE/6-31g* Opt"},
      {{1, kChooseHf, {kFreqButton}}, "# HF/6-31g* Opt Freq"},
      {{0, kChooseHf, {kFreqButton, kNmrButton, kPopButton}}, "# HF/6-31g* Freq Nmr Pop"},
      {{0, kChooseSemi, {kFreqButton}}, "# PM3"},
      {{0, kChooseMp2, {kFreqButton}}, "# MP2/6-31g*"},
      {{0, kChooseNone}, "# "},
  };
  for (const auto& [choice, route] : cases) {
    SCOPED_TRACE(route);
    Job j = make(choice);
    choose_style(j.js, j.ws, kTamselStyle);
    EXPECT_EQ(tamsel(j), std::string(route) + "\n\nXAL Calculation\n\n0 1\n" + kWaterZmat);
  }
}

TEST(TamselDeck, FieldsBasisPathAndEmptyMolecule) {
  Job j = make({0, kChooseHf});
  j.js.memory = "20MW";
  j.js.title = "Water test";
  j.js.geom_opts[kCharge] = "1";
  j.js.geom_opts[kMult] = "2";
  EXPECT_EQ(tamsel(j), std::string("%MEM=20MW\n# HF/6-31g*\n\nWater test\n\n1 2\n") + kWaterZmat);

  Job p = make({0, kChooseDft, {}, "/b/extra/my%basis.bas"});
  // The path starts with a slash of its own, hence the double one. Its % must come through
  // unchanged. The 31 characters are the 29 of the route line and two line feeds.
  EXPECT_EQ(tamsel(p).substr(0, 31), "# B3LYP//b/extra/my%basis.bas\n\n");

  Job e = make({0, kChooseHf});
  // With no atoms the text stops at the charge and multiplicity, without a line feed.
  e.g.clear();
  EXPECT_EQ(tamsel(e), "# HF/6-31g*\n\nXAL Calculation\n\n0 1");
  std::string viamake;
  std::ostringstream err;
  // The style argument alone selects the writer here, as choose_style() was not called for this
  // job.
  make_input_text(viamake, e.js, e.g, 0, kTamselStyle, err);
  EXPECT_EQ(viamake, tamsel(e));
}

}  // namespace
}  // namespace inpmaker
