// The program's command line and messages (no display needed), and the
// decks it saves run by the main program.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "inpmaker/decks.h"
#include "inpmaker/geominput.h"
#include "inpmaker/rules.h"
#include "inpmaker/save.h"
#include "inpmaker/tests/programs/runprog.h"

namespace inpmaker {
namespace {

using orvane::testing_support::read_file;
using orvane::testing_support::TempDir;
using orvane::testing_support::write_file;
using testing::run_in;
using testing::EnvGuard;

const std::string kData = INPMAKER_TEST_DATA;

TEST(Program, UsageAndReadFailures) {
  TempDir d;
  write_file(d / "water.XLB", read_file(kData + "/water.xlb"));
  const std::string usage =
      "Usage: inpmaker <file_name.xlb> [<file_name.inp>]  or \n"
      "       inpmaker -none            <file_name.inp>\n\n";
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  const Case cases[] = {
      {{}, usage, ""},
      {{"-none"}, usage, ""},
      {{"water.XLB"}, "Cannot read the water.XLB file!\n",
       "Invalid extension.  Unable to open water.XLB file.\n"},
      {{"missing.xlb", "x.inp"}, "Cannot read the missing.xlb file!\n",
       "Unable to open missing.xlb file.\n"},
      {{"-none", "missing.inp"}, "No geometry information found in missing.inp file!\n",
       "Unable to open input file missing.inp\n\n"},
      // Folders of those names: refused as files that cannot be opened.
      {{"folder.xlb"}, "Cannot read the folder.xlb file!\n", "Unable to open folder.xlb file.\n"},
      {{"-none", "folder.inp"}, "No geometry information found in folder.inp file!\n",
       "Unable to open input file folder.inp\n\n"},
      // Builder files it cannot read whole.
      {{"empty.xlb"}, "Cannot read the empty.xlb file!\n", "empty.xlb is empty.\n"},
      {{"cut.xlb"}, "Cannot read the cut.xlb file!\n",
       "cut.xlb ends after line 3 without its $end: the file is cut.\n"},
  };
  write_file(d / "empty.xlb", "");
  write_file(d / "cut.xlb", read_file(kData + "/water.xlb").substr(0, 100));
  std::filesystem::create_directory(d / "folder.xlb");
  std::filesystem::create_directory(d / "folder.inp");
  EnvGuard env;
  env.set("DISPLAY", std::nullopt);
  env.set("WAYLAND_DISPLAY", std::nullopt);
  for (const Case& c : cases) {
    std::vector<std::string> argv = {INPMAKER_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const testing::Run r = run_in(d.path(), argv);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // A readable file without a display: a message, status 1, nothing written.
  write_file(d / "water.xlb", read_file(kData + "/water.xlb"));
  const testing::Run r = run_in(d.path(), {INPMAKER_PROGRAM, "water.xlb"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("inpmaker: cannot open the display"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(d / "water.inp"));
}

struct Deck {
  const char* name;
  int calc_type, method;
  std::vector<Button> buttons;
  int included;
};

// The deck the window would save for these choices, through the save path.
std::string save_for(const TempDir& d, const Deck& k, const std::string& xlb = "water.xlb") {
  JobSettings js;
  WindowState ws;
  reset_job_settings(js);
  js.builder_name = xlb;
  Geometry g;
  std::string name, deck;
  std::istringstream none;
  std::ostringstream err;
  EXPECT_EQ(read_xlb_geometry(d / xlb, "", g, name, deck, none, err), 0);
  choose_calc_type(js, ws, k.calc_type);
  choose_geometry(js, ws, k.included);
  EXPECT_EQ(choose_method(js, ws, k.method), "");
  if (k.method != kChooseSemi) choose_basis(js, ws, "6-31g*");
  for (Button b : k.buttons) toggle_property(js, ws, b, true);
  SaveRequest r;
  r.entry = std::string(k.name) + ".inp";
  r.builder_path = d / xlb;
  r.included = k.included;
  make_input_text(r.text, js, g, k.included, kXalStyle, err);
  const SaveResult res = save_deck(r, err);
  EXPECT_TRUE(res.saved) << res.problem;
  return res.deck;
}

double final_energy(const std::string& out) {
  static const std::regex e("Total Energy\\s*=\\s*(-?[0-9]+\\.[0-9]+)");
  double v = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), e), end; it != end; ++it)
    v = std::stod((*it)[1]);
  return v;
}

TEST(Program, SavedDecksRun) {
  TempDir d;
  write_file(d / "water.xlb", read_file(kData + "/water.xlb"));
  // Each deck referenced (the builder file) and included (the atom lines).
  std::vector<Deck> decks;
  const Deck kinds[] = {
      {"hf", 0, kChooseHf, {}, 0},
      {"dft", 0, kChooseDft, {}, 0},
      {"opt", 1, kChooseHf, {}, 0},
      {"freq", 0, kChooseHf, {kFreqButton}, 0},
      {"numhess", 0, kChooseHf, {kCosmoButton, kFreqButton}, 0},
      {"mp2", 0, kChooseMp2, {}, 0},
      {"semi", 0, kChooseSemi, {}, 0},
      {"nmr", 0, kChooseHf, {kNmrButton}, 0},
      {"pop_prop", 0, kChooseHf, {kPopButton, kEfgButton}, 0},
      {"cosmo", 0, kChooseHf, {kCosmoButton}, 0},
  };
  std::vector<std::string> names;
  for (const Deck& k : kinds)
    for (int inc = 0; inc < 2; ++inc) {
      names.push_back(std::string(k.name) + (inc ? "_inc" : "_ref"));
      Deck v = k;
      v.included = inc;
      decks.push_back(v);
    }
  for (std::size_t i = 0; i < decks.size(); ++i) decks[i].name = names[i].c_str();
  EnvGuard env;
  env.set("XAL_SCRDIR", d / "scr/");
  env.set("OPENBLAS_NUM_THREADS", "1");
  env.set("HOME", d / "home");  // the included decks are recorded as standalone ones
  std::filesystem::create_directories(d / "scr");
  std::map<std::string, double> energy;
  for (const Deck& k : decks) {
    SCOPED_TRACE(k.name);
    const std::string deck = save_for(d, k);
    const testing::Run r = run_in(d.path(), {XALV33, deck});
    const std::string out = read_file(d / (std::string(k.name) + ".out"));
    const bool finished = r.status == 0 && r.out.find(" JOB FINISHED") != std::string::npos;
    EXPECT_TRUE(finished)
        << "status " << r.status << "\n" << r.err << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    if (finished) energy[k.name] = final_energy(out);
  }
  // The referenced builder file and the included atom lines (six decimals)
  // are the same molecule.
  ASSERT_TRUE(energy.count("hf_ref") && energy.count("hf_inc"));
  EXPECT_NEAR(energy["hf_ref"], energy["hf_inc"], 1e-7);
  EXPECT_LT(energy["hf_ref"], -76.0);
  EXPECT_EQ(read_file(d / "water.ils").find("hf_ref.inp\n"), 0u);
}

// The deck of Geometry Optimization, DFT, 6-31G* and Vibrational
// Frequencies for ethanol, every other control at its default (Memory
// empty): the optimisation, the analytic Hessian and the frequencies run to
// the end, no step short of memory.
TEST(Program, EthanolOptimisationAndFrequenciesRunToTheEnd) {
  TempDir d;
  write_file(d / "ethanol.xlb", read_file(kData + "/ethanol.xlb"));
  const std::string deck = save_for(d, {"ethanol_optfreq", 1, kChooseDft, {kFreqButton}, 0}, "ethanol.xlb");
  EXPECT_EQ(read_file(deck).find("%MEM="), 0u);
  EnvGuard env;
  env.set("XAL_SCRDIR", d / "scr/");
  env.set("OPENBLAS_NUM_THREADS", "1");
  std::filesystem::create_directories(d / "scr");
  const testing::Run r = run_in(d.path(), {XALV33, deck}, "", 900.0);
  const std::string out = read_file(d / "ethanol_optfreq.out");
  EXPECT_EQ(r.status, 0) << r.err << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_NE(r.out.find(" JOB FINISHED"), std::string::npos);
  EXPECT_EQ(out.find("needs a work pool"), std::string::npos);
  // the frequency step at the optimised geometry: 3 x 9 - 6 = 21 vibrations, none imaginary
  int frequencies = 0;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (l.starts_with(" Frequency:")) {
      std::istringstream v(l.substr(11));
      for (double f; v >> f;) ++frequencies;
    }
  EXPECT_EQ(frequencies, 21) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_NE(out.find("This Molecule has  0 Imaginary Frequencies"), std::string::npos);
}

}  // namespace
}  // namespace inpmaker
