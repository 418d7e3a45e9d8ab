// An existing deck back in the window: the choices that give a deck the
// window wrote come back (its text made again is the same byte for byte),
// another program's deck or a hand-edited one is not taken for one, and
// Save replaces such a deck only after the question.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "inpmaker/decks.h"
#include "inpmaker/tests/water.h"
#include "inpmaker/restore.h"
#include "inpmaker/save.h"
#include "tests/support/envguard.h"
#include "viewer/core/tests/tmpdir.h"
#include "viewer/core/elements.h"

namespace fs = std::filesystem;

namespace inpmaker {
namespace {

using testing::water;

// Entry 0 stands for no choice: make() skips choose_basis for it, and a restored deck without a
// basis is expected to report 0. Entries 1 to 3 use the same string as name and value.
BasisList basis_list() {
  BasisList b;
  for (const char* n : {"", "3-21g", "6-31g*", "sto-3g"}) {
    b.names.push_back(n);
    b.values.push_back(n);
  }
  // Entry 4 is the one whose name and value differ. The efg_spin_file_basis case chooses it, so
  // restoring has to get back to index 4 although the record was given the path and not the short
  // name.
  b.names.push_back("cc-pvdz");
  b.values.push_back("/lib/basis/cc-pvdz.bas");
  return b;
}

// What a user does in the window, in this order.
struct Session {
  // An empty charge, mult, dft or semi makes make() skip that step, so the default of the record
  // or the window state stays. Title and memory are copied even when empty.
  std::string title, memory, charge, mult;
  int calc = 0, method = kChooseNone;
  std::string dft, semi;
  // Index into basis_list(); 0 leaves the basis unchosen.
  int basis_entry = 0;
  std::vector<Button> buttons;
  int style = kXalStyle, included = 0;
};

// The record and state after a session has been replayed, with the deck text made from them. The
// tests hold a restored deck against these.
struct Made {
  JobSettings js;
  WindowState ws;
  std::string text;
};

// Replays a session through the same rule functions the window calls. The order matters: a change
// of multiplicity or of calculation type clears the method and the properties, so both come before
// choose_method, and the properties come after it.
Made make(const Session& u, bool has_builder = true) {
  Made m;
  reset_job_settings(m.js);
  m.js.builder_name = has_builder ? "water.xlb" : "";
  m.ws.has_builder = has_builder;
  // Without a builder file there is nothing to refer to, so the geometry counts as included from
  // the start, in the record and in the window state alike.
  m.ws.included = m.js.geom_included = has_builder ? 0 : 1;
  m.js.title = u.title;
  m.js.memory = u.memory;
  if (!u.charge.empty()) m.js.geom_opts[kCharge] = u.charge;
  if (!u.mult.empty()) change_multiplicity(m.js, m.ws, u.mult);
  if (u.calc) choose_calc_type(m.js, m.ws, u.calc);
  // An empty message means the method was accepted. EXPECT is used because ASSERT needs a function
  // that returns void.
  EXPECT_EQ(choose_method(m.js, m.ws, u.method), "");
  if (!u.dft.empty()) choose_dft(m.js, m.ws, u.dft);
  if (!u.semi.empty()) choose_semi(m.js, m.ws, u.semi);
  if (u.basis_entry) choose_basis(m.js, m.ws, basis_list().values[std::size_t(u.basis_entry)]);
  // Switched on in the order listed. The nmr_vcd case names VCD last because it can be chosen only
  // once frequencies and NMR are on.
  for (Button b : u.buttons) toggle_property(m.js, m.ws, b, true);
  if (u.style) choose_style(m.js, m.ws, u.style);
  if (u.included) choose_geometry(m.js, m.ws, 1);
  std::ostringstream err;
  make_input_text(m.text, m.js, water(), m.ws.included, m.ws.style, err);
  return m;
}

// Each session is turned into a deck, restored from the text alone, and turned into a deck again.
// Equal text shows that the record came back; the checks on the state cover what the window's
// controls need besides.
TEST(Restore, DecksOfTheWindowComeBack) {
  struct Case {
    const char* name;
    Session u;
  };
  // Fields left out of an initializer keep the defaults of Session, so the empty no_method case is
  // a window in which nothing was chosen.
  const Case cases[] = {
      {"sp_hf", {.method = kChooseHf, .basis_entry = 2}},
      {"opt_dft_freq", {.calc = 1, .method = kChooseDft, .basis_entry = 2, .buttons = {kFreqButton}}},
      {"opt_pbe_freq_later_functional",
       {.calc = 1, .method = kChooseDft, .dft = "PBE", .basis_entry = 1, .buttons = {kFreqButton}}},
      {"numerical_cosmo", {.method = kChooseDft, .basis_entry = 2, .buttons = {kCosmoButton, kFreqButton}}},
      {"mp2_cosmo", {.method = kChooseMp2, .basis_entry = 3, .buttons = {kCosmoButton}}},
      {"semi_mndo_opt_freq", {.calc = 1, .method = kChooseSemi, .semi = "MNDO", .buttons = {kFreqButton}}},
      {"nmr_vcd", {.method = kChooseHf, .basis_entry = 2, .buttons = {kFreqButton, kNmrButton, kVcdButton}}},
      {"efg_spin_file_basis", {.method = kChooseHf, .basis_entry = 4, .buttons = {kEfgButton, kSpinButton}}},
      {"entries", {.title = "a title", .memory = "12", .charge = "1", .mult = "2", .method = kChooseHf, .basis_entry = 2}},
      {"included", {.calc = 1, .method = kChooseHf, .basis_entry = 2, .included = 1}},
      {"tamsel", {.calc = 1, .method = kChooseDft, .basis_entry = 2, .buttons = {kFreqButton}, .style = kTamselStyle}},
      {"tamsel_title_semi", {.title = "run 2", .method = kChooseSemi, .semi = "AM1", .style = kTamselStyle}},
      {"no_method", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Made m = make(c.u);
    // as saved: with the final line feed
    const std::optional<Restored> r =
        restore_settings(m.text + "\n", water(), basis_list(), "water.xlb", true);
    // ASSERT ends the whole test here, because the lines below dereference r.
    ASSERT_TRUE(r) << m.text;
    std::string again;
    std::ostringstream err;
    // Made from the restored record and state only; nothing of m enters except as the expected
    // value.
    make_input_text(again, r->js, water(), r->ws.included, r->ws.style, err);
    EXPECT_EQ(again, m.text);
    EXPECT_EQ(r->ws.calc_type, m.ws.calc_type);
    EXPECT_EQ(r->ws.method, m.ws.method);
    EXPECT_EQ(r->ws.on, m.ws.on);
    EXPECT_EQ(r->ws.style, m.ws.style);
    EXPECT_EQ(r->ws.included, m.ws.included);
    // The entry's index comes back, not just its value, because show_settings() in the window sets
    // the combo by index.
    EXPECT_EQ(r->basis_entry, c.u.basis_entry);
    EXPECT_EQ(r->js.title, c.u.title);
    EXPECT_EQ(r->js.memory, c.u.memory);  // the automatic card comes back as an empty entry
    // A session that names no functional or semiempirical method still has one: B3LYP and PM3 are
    // the expected defaults.
    if (c.u.method == kChooseDft) EXPECT_EQ(r->ws.dft, c.u.dft.empty() ? "B3LYP" : c.u.dft);
    if (c.u.method == kChooseSemi) EXPECT_EQ(r->ws.semi, c.u.semi.empty() ? "PM3" : c.u.semi);
    // A restored deck counts as unmodified, so the window's button reads OK and closes without
    // writing.
    EXPECT_FALSE(r->ws.modified);
  }
  // a deck with its own geometry, read with -none
  const Made own = make({.method = kChooseHf, .basis_entry = 2}, false);
  // The text goes in without the final line feed here, so both forms are accepted.
  EXPECT_TRUE(restore_settings(own.text, water(), basis_list(), "", false));
}

// One deck of the window is the base, and each refusal changes one thing about it or about what it
// is compared with.
TEST(Restore, OtherDecksAreNotTakenForTheWindows) {
  const Made m = make({.calc = 1, .method = kChooseDft, .basis_entry = 2, .buttons = {kFreqButton}});
  Geometry moved = water();
  // Shifts the z coordinate of the first atom, the oxygen, by 0.1 bohr.
  moved.xyz[0][2] += 0.1;
  const std::string edited = m.text + "\nPOP";
  const std::string foreign =
      "%MEM=10\nGEOM=XLB FILE=water.xlb\n!!!!!!!!!!! STEP 1 !!!!!!!!!!!!!!\nBASIS=6-31g*\n"
      "OPTImize\nSCF DFT=B3LYP\nFORCe\nJUMP\nHESS\nFREQ\n";
  // The empty text stands for an empty file, which must not pass as a deck with no choices made.
  for (const std::string& text : {edited, foreign, std::string("old deck\n"), std::string()})
    EXPECT_FALSE(restore_settings(text, water(), basis_list(), "water.xlb", true)) << text;
  // another builder file, another molecule in an included deck, a basis not in the list
  EXPECT_FALSE(restore_settings(m.text, water(), basis_list(), "other.xlb", true));
  // Only an included deck holds coordinates to compare with the molecule, so this case needs its
  // own deck.
  const Made inc = make({.method = kChooseHf, .basis_entry = 2, .included = 1});
  EXPECT_FALSE(restore_settings(inc.text, moved, basis_list(), "water.xlb", true));
  BasisList few = basis_list();
  // Leaves the empty entry and 3-21g. The deck uses entry 2, 6-31g*, which can then no longer be
  // found. Names and values are cut together because they run in parallel.
  few.values.resize(2);
  few.names.resize(2);
  EXPECT_FALSE(restore_settings(m.text, water(), few, "water.xlb", true));
}

// Reads in binary mode so that line ends are compared unchanged. A file that cannot be opened
// gives an empty string.
std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs save_deck() against three earlier contents of water.inp: a hand-written deck, a deck of the
// window's and the very text to be saved. Only the first may lead to a question.
TEST(Save, AnotherDeckIsReplacedOnlyAfterTheQuestion) {
  orvane::testing_support::TempDir d, home;
  drvtest::EnvGuard env;
  // Points HOME at an empty directory, so the result does not depend on the home directory of
  // whoever runs the test.
  env.set("HOME", home.path());
  std::ofstream(d / "water.xlb") << "$coord 1.0\n$end\n";
  // A single point deck, while r.text below is an optimization. The two differ, so this one is
  // accepted because the window can restore it and not because the text is the same.
  const std::string mine = make({.method = kChooseHf, .basis_entry = 2}).text + "\n";
  const std::string hand = "%MEM=10\nGEOM=XLB FILE=water.xlb\nBASIS=6-31g*\nSCF\n";
  SaveRequest r;
  r.entry = "water.inp";
  r.builder_path = d / "water.xlb";
  r.text = make({.calc = 1, .method = kChooseHf, .basis_entry = 2}).text;
  // Tells save_deck() whether the window could show the settings of the deck already on disk.
  r.ours = [](const std::string& t) {
    return restore_settings(t, water(), basis_list(), "water.xlb", true).has_value();
  };
  std::ostringstream err;
  // a deck of the user's: the question names it, nothing is written
  std::ofstream(d / "water.inp") << hand;
  // The request has replace unset, so this call may only ask. The checks below make sure that
  // neither the deck nor water.ils was written.
  SaveResult res = save_deck(r, err);
  EXPECT_FALSE(res.saved);
  EXPECT_EQ(res.question, "The file\n\n" + (d / "water.inp") +
                              "\n\nholds an input file whose settings this window\ncannot show.  Replace it?");
  EXPECT_EQ(slurp(d / "water.inp"), hand);
  EXPECT_FALSE(fs::exists(d / "water.ils"));
  // agreed: replaced
  SaveRequest yes = r;
  // The same request with the user's consent is the only difference between the two calls. The
  // saved file gains a final line feed that r.text does not have.
  yes.replace = true;
  res = save_deck(yes, err);
  EXPECT_TRUE(res.saved);
  EXPECT_EQ(slurp(d / "water.inp"), r.text + "\n");
  // a deck of the window's, or the same text: no question
  for (const std::string& before : {mine, r.text + "\n"}) {
    // Puts the earlier deck back for each pass, since the save before it left r.text in the file.
    std::ofstream(d / "water.inp", std::ios::trunc) << before;
    res = save_deck(r, err);
    EXPECT_TRUE(res.saved) << before;
    EXPECT_EQ(res.question, "");
    EXPECT_EQ(slurp(d / "water.inp"), r.text + "\n");
  }
}

}  // namespace
}  // namespace inpmaker
