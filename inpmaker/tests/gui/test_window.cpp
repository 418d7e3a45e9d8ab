// The window under Xvfb through the test entry: a saved deck and its list,
// the dialogs by their texts, and a picture of the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "inpmaker/tests/programs/runprog.h"
#include "viewer/gui/image.h"
#include "viewer/gui/scriptrun.h"

namespace inpmaker {
namespace {

using orvane::testing_support::read_file;
using orvane::testing_support::TempDir;
using orvane::testing_support::write_file;
using testing::run_in;
using testing::EnvGuard;

const std::string kData = INPMAKER_TEST_DATA;

// A picture against the committed one (each channel within 8 on 99.5 % of
// the pixels); INPMAKER_UPDATE_PICTURE=1 rewrites it from the current code.
void expect_picture(const std::string& shot, const std::string& name) {
  // The new picture is read before a possible update, so an unreadable one never replaces the
  // reference. After an update the comparison is of the picture with its own copy. A failed ASSERT
  // leaves this helper only; the calling test goes on.
  orvane::RgbImage got, want;
  ASSERT_TRUE(orvane::read_png(shot, got)) << shot;
  const std::string ref = kData + "/" + name;
  if (std::getenv("INPMAKER_UPDATE_PICTURE"))
    std::filesystem::copy_file(shot, ref, std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(orvane::read_png(ref, want)) << ref;
  ASSERT_EQ(got.width, want.width) << name;
  ASSERT_EQ(got.height, want.height) << name;
  // Of 240000 pixels, 1200 may differ by more than 8, which leaves room for small differences in
  // drawing.
  EXPECT_GE(orvane::share_within(got, want, 8), 0.995) << name;
}

// Runs the real program as a separate process in a temporary folder, driven by a script file. The
// tests judge it by its exit status, the files it leaves and the texts and pictures the script
// asks for.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_ / "water.xlb", read_file(kData + "/water_angstrom.xlb"));
    std::filesystem::create_directories(dir_ / "home");
    std::filesystem::create_directories(dir_ / "basis");
  }
  testing::Run run(const std::vector<std::string>& script,
                   const std::vector<std::string>& args = {"water.xlb"}) {
    {
      // The inner block closes the stream, so the whole script is on disk before the program
      // starts.
      std::ofstream s(dir_ / "script.txt");
      for (const auto& l : script) s << l << "\n";
    }
    EnvGuard env;
    // With HOME in the temporary folder, the standalone record goes there and not to the user's
    // own folder.
    env.set("HOME", dir_ / "home");
    // The memory backend keeps GSettings from reading or changing the desktop's stored settings.
    env.set("GSETTINGS_BACKEND", "memory");
    env.set("ORVANE_TEST_SCRIPT", dir_ / "script.txt");
    // An empty basis folder, so the basis files of the machine do not affect the result.
    env.set("XAL_BASDIR", dir_ / "basis");
    std::vector<std::string> argv = {INPMAKER_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_in(dir_.path(), argv, "", orvane::kScriptRunSeconds);
  }
  TempDir dir_;
};

TEST_F(Window, SaveWritesTheDeckAndListsItOnce) {
  // The second pass finds the same deck and list already there: it must save without a question
  // and must not list the deck twice.
  for (int k = 0; k < 2; ++k) {
    const testing::Run r = run({"select sp|Hartree-Fock", "select basis|6-31g*", "press Save"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir_ / "water.inp"), read_file(kData + "/water_hf.inp"));
    EXPECT_EQ(read_file(dir_ / "water.ils"), "water.inp\n");
  }
}

TEST_F(Window, Dialogs) {
  // Two refusals in one run: Save with a method but no basis, then MP2 after the multiplicity was
  // set to 2. Each dialog's text is written out before "respond -5", the OK response of GTK,
  // closes it.
  const testing::Run r = run({"select sp|Hartree-Fock", "press Save", "dialogtext basis.txt",
                              "respond -5", "type mult|2", "select sp|MP2", "dialogtext mp2.txt",
                              "respond -5", "preview preview.txt", "press Cancel"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir_ / "basis.txt"), "Job Parameters: Input File Problem\nPlease specify a basis set.\n[          OK          ]\n");
  EXPECT_EQ(read_file(dir_ / "mp2.txt"),
            "Job Parameters: XAL Input Builder\n"
            "MP2 only available for closed shell calculations (i.e. Multiplicity=1)\n"
            "[          OK          ]\n");
  // MP2 refused: the deck has no method; nothing was saved.
  EXPECT_EQ(read_file(dir_ / "preview.txt"),
            "GEOM=XLB FILE=water.xlb MULT=2\n!!!!!!!!!!! STEP 1 !!!!!!!!!!!!!!");
  // The save without a basis must stop before anything is written.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "water.inp"));
}

TEST_F(Window, BrowseChoosesTheDeck) {
  // The chosen deck lies in the folder of water.xlb, as save_deck demands for a deck that only
  // refers to its geometry.
  const std::string chosen = dir_ / "other.inp";
  const testing::Run r = run({"select sp|DFT", "select basis|6-31g*", "press Browse",
                              "choose " + chosen, "press Save"});
  EXPECT_EQ(r.status, 0) << r.err;
  // No functional and no memory were entered: B3LYP is the window's default and the %MEM card is
  // filled in by the program.
  EXPECT_EQ(read_file(chosen), "%MEM=4\nGEOM=XLB FILE=water.xlb\n!!!!!!!!!!! STEP 1 !!!!!!!!!!!!!!\n"
                               "BASIS=6-31g*\nSCF DFT=B3LYP \n");
  // The list holds the name without its folder, although an absolute path was chosen.
  EXPECT_EQ(read_file(dir_ / "water.ils"), "other.inp\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "water.inp"));
}

// A deck's own geometry: included; the deck of another program replaced
// after the question, then the note naming the builder's menu entry.
TEST_F(Window, DeckWithItsOwnGeometry) {
  write_file(dir_ / "job.inp", "TEXT=old\nGEOM=XAL\n1 O 0.0 0.0 0.0\n2 H 0.0 0.0 0.96\n");
  // "-none" takes the place of the builder file. The responses are Yes (-8) to the replacement and
  // OK (-5) to the note.
  const testing::Run r =
      run({"select sp|Hartree-Fock", "select basis|6-31g*", "press Save", "respond -8",
           "dialogtext note.txt", "respond -5"},
          {"-none", "job.inp"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string note = read_file(dir_ / "note.txt");
  // The first line has 37 characters, its line feed makes 38 and "A standalone" adds 12, which
  // gives the 50 compared here.
  EXPECT_EQ(note.substr(0, 50), "Job Parameters: Standalone Input File\nA standalone");
  EXPECT_NE(note.find("Calculation->job.inp->Submit Serial Job"), std::string::npos) << note;
  // The atoms come from the old deck and are written in the program's own form; its title does not
  // come back.
  EXPECT_EQ(read_file(dir_ / "job.inp"),
            "%MEM=4\nGEOM=XAL \n"
            "o             0.000000     0.000000     0.000000\n"
            "h             0.000000     0.000000     0.960000\n"
            "!!!!!!!!!!! STEP 1 !!!!!!!!!!!!!!\nBASIS=6-31g*\nSCF \n");
  // A standalone deck belongs to no builder file, so no list may appear.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "job.ils"));
  // the builder lists it as its standalone deck
  EXPECT_EQ(read_file(dir_ / "home/.orvane/standalone"), dir_ / "job.inp\n");
}

// A deck the window wrote comes back into the controls: a change keeps
// every other setting, and Save replaces it without a question.
TEST_F(Window, DeckRoundTrip) {
  // The optimisation is chosen first, since a change of the calculation type would clear the
  // method. PBE is not the default functional, so the restored window must have taken it from the
  // deck.
  const std::vector<std::string> make = {
      "type title|water run", "toggle Geometry Optimization", "select opt|DFT", "select dft|PBE",
      "select basis|6-31g*", "toggle Vibrational Frequencies", "preview made.txt", "press Save"};
  testing::Run r = run(make);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string made = read_file(dir_ / "made.txt");
  // The preview has no final line feed; saving adds it.
  ASSERT_EQ(read_file(dir_ / "water.inp"), made + "\n");
  // The gradient belongs to the optimisation before JUMP; the analytic Hessian and frequencies
  // follow it, as for a closed shell DFT job.
  EXPECT_NE(made.find("OPTImize\nSCF DFT=PBE \nFORCe \nJUMP\nHESS \nFREQ"), std::string::npos) << made;
  // opened again: the same deck from the restored controls, then a memory value
  r = run({"preview shown.txt", "shot restored.png", "type memory|10", "preview changed.txt",
           "press Save"},
          {"water.xlb", "water.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir_ / "shown.txt"), made + "\n");
  const std::string changed = read_file(dir_ / "changed.txt");
  // Only the first line, the memory card, may differ: the old one is cut off up to its line feed
  // and the new one put in front.
  EXPECT_EQ(changed, "%MEM=10\n" + made.substr(made.find('\n') + 1));
  // The script answers no dialog, so this also shows that a deck of the window's own is replaced
  // without a question even when its text differs.
  EXPECT_EQ(read_file(dir_ / "water.inp"), changed + "\n");
  expect_picture(dir_ / "restored.png", "restored.png");
}

// A deck another program wrote is shown as it is; Save asks before it
// replaces it, naming the file, and No keeps it.
TEST_F(Window, ForeignDeckIsReplacedOnlyWhenAsked) {
  // These cards are close to what the window writes, but the STEP line and the blank after the
  // functional are missing, so no set of choices gives exactly this text.
  const std::string hand = "%MEM=10\nGEOM=XLB FILE=water.xlb\nBASIS=6-31g*\nOPTImize\nSCF DFT=B3LYP\n"
                           "FORCe\nJUMP\nHESS\nFREQ\n";
  write_file(dir_ / "water.inp", hand);
  // Shared by both runs, which differ only in the answer to the question.
  const std::vector<std::string> choose = {"preview shown.txt", "select sp|Hartree-Fock",
                                           "select basis|6-31g*", "press Save"};
  std::vector<std::string> script = choose;
  // -9 is the No response of GTK. The window stays open after it, so Cancel has to end the run.
  script.insert(script.end(), {"dialogtext q.txt", "dialogshot question.png", "respond -9", "press Cancel"});
  testing::Run r = run(script, {"water.xlb", "water.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir_ / "shown.txt"), hand);
  EXPECT_EQ(read_file(dir_ / "q.txt"), "Job Parameters: Replace Input File\nThe file\n\nwater.inp\n\n"
                                       "holds an input file whose settings this window\n"
                                       "cannot show.  Replace it?\n[Yes]\n[No]\n");
  EXPECT_EQ(read_file(dir_ / "water.inp"), hand);
  // The question comes before any writing, so the list must not exist either.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "water.ils"));
  expect_picture(dir_ / "question.png", "question.png");
  script = choose;
  script.push_back("respond -8");
  r = run(script, {"water.xlb", "water.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same deck as from a window started without the foreign one: nothing of the old text, such
  // as its memory value, is carried over.
  EXPECT_EQ(read_file(dir_ / "water.inp"), read_file(kData + "/water_hf.inp"));
}

TEST_F(Window, Picture) {
  // An optimisation with DFT and frequencies shows many controls in use at once; Cancel closes the
  // window without a save.
  const testing::Run r = run({"toggle Geometry Optimization", "select opt|DFT", "toggle Vibrational Frequencies",
                              "shot shot.png", "press Cancel"});
  ASSERT_EQ(r.status, 0) << r.err;
  expect_picture(dir_ / "shot.png", "window.png");
}

}  // namespace
}  // namespace inpmaker
