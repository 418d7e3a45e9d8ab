// The GUESS card (guessinp):
//   GuessCard     deck cases against the whole control file they leave;
//                 the implicit guess (read when .mos exists, else default;
//                 earlier guess lines dropped); FILE copies .basis2
//   GuessCardStop the stops, each leaving the files as stated (values the
//                 guess lines cannot hold among them)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "scf/guess.h"
#include "scf/tests/scf_stop.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kHead =
    "$natoms     3\n"
    "$charge     0.000000\n"
    "$nalpha    5\n";
constexpr const char* kBasis = "$nbasis     13\n$nshell      7\n$nprim     30\n$basis\n$end\n";

class GuessCard : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    xaltest::FreshJob::SetUp();
    xal::setchval("jobname", "job");
    xal::setival("ncf", 13);
    control("$nbeta     0\n", "");
    put("job.basis", kBasis);
  }
  void put(const std::string& name, const std::string& text) {
    std::ofstream f(dir / name, std::ios::binary);
    f << text;
  }
  // The control file: the molecule keys, `nbeta`, `extra` lines, "$end".
  void control(const std::string& nbeta, const std::string& extra) {
    put("job.control", std::string(kHead) + nbeta + extra + "$end\n");
  }
  void card(const std::string& line) {
    put("deck.txt", line + "\nstop\n");
    xal::io::close(30);
    ASSERT_EQ(xal::io::open(30, (dir / "deck.txt").string()), 0);
  }
  std::string control_text() const { return read_file("job.control"); }
};

struct Case {
  const char* card;
  const char* nbeta;  // the $nbeta line of the control file
  const char* lines;  // expected between the molecule keys and "$end"
};

TEST_F(GuessCard, DeckCases) {
  const Case cases[] = {
      {"gues=read", "$nbeta     0\n", "$print      1\n$guess  read\n"},
      {"guess", "$nbeta     0\n", "$print      1\n$guess  default\n"},
      {"gues swap", "$nbeta     0\n", "$print      1\n$guess  default\n$swap    -1    0\n"},
      {"gues swap=(0,0)", "$nbeta     0\n", "$print      1\n$guess  default\n$swap    -1    0\n"},
      {"gues=huck swap=(5,6) prin=3", "$nbeta     0\n",
       "$print      3\n$guess  huck\n$swap     5    6\n"},
      {"gues swa1=(0,5)", "$nbeta     0\n", "$print      1\n$guess  default\n"},
      {"gues swa1=(4,6) swa3=(1,2) swa2=(-2,3)", "$nbeta     0\n",
       "$print      1\n$guess  default\n$swp1     4    6\n$swp2    -2    3\n$swp3     1    2\n"},
      {"gues=PM3 uhfs mix", "$nbeta     0\n",
       "$print      1\n$guess  pm3\n$uhf_singlet\n$mix     -1    0   30.0000\n"},
      {"gues mix=(5,6) angl=45 swab=(2,3)", "$nbeta     4\n",
       "$print      1\n$guess  default\n$beta_swap     2    3\n$mix      5    6   45.0000\n"},
      {"gues swb2=(1,7) uhfs", "$nbeta     0\n",
       "$print      1\n$guess  default\n$uhf_singlet\n$beta_swp2     1    7\n"},
      {"gues=core swa1=(1,2)", "$nbeta     0\n", "$print      1\n$guess  core\n$swp1     1    2\n"},
      {"gues=atom", "$nbeta     0\n", "$print      1\n$guess  atom\n"},
      {"gues=core", "$nbeta     0\n", "$print      1\n$guess  core\n"},
      // A continuation line carries on the card.
      {"gues=huck prin=2\n    swap=(5,6)", "$nbeta     0\n",
       "$print      2\n$guess  huck\n$swap     5    6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    // An earlier card's lines, all replaced by the new card.
    control(c.nbeta, "$print      4\n$guess  pm3\n$uhf_singlet\n$swp2     1    3\n");
    card(c.card);
    xal::guessinp(30, true);
    EXPECT_EQ(control_text(), std::string(kHead) + c.nbeta + c.lines + "$end\n");
    std::string next;
    EXPECT_EQ(xal::io::read_line(30, next), 0);
    EXPECT_EQ(next, "stop");
  }
}

TEST_F(GuessCard, StoredValuesAndBasisCopies) {
  // READ without .basis2: the job's own basis is copied.
  card("gues=read");
  xal::guessinp(30, true);
  EXPECT_EQ(xal::getchtrim("guess"), "read");
  EXPECT_EQ(xal::getchtrim("mosfname"), "job");
  EXPECT_EQ(read_file("job.basis2"), kBasis);

  // An existing .basis2 stays with READ.
  put("job.basis2", "old\n");
  card("gues=read");
  xal::guessinp(30, true);
  EXPECT_EQ(read_file("job.basis2"), "old\n");

  // FILE: the earlier job's basis replaces .basis2 whatever the word.
  put("prev.basis", "$nbasis      7\n$end\n");
  card("gues=huck file=prev");
  xal::guessinp(30, true);
  EXPECT_EQ(xal::getchtrim("mosfname"), "prev");
  EXPECT_EQ(read_file("job.basis2"), "$nbasis      7\n$end\n");
}

TEST_F(GuessCard, ImplicitGuess) {
  control("$nbeta     0\n", "$print      3\n$guess  read\n$uhf_singlet\n$swp1     1    2\n");
  xal::guessinp(30, false);
  EXPECT_EQ(control_text(), std::string(kHead) + "$nbeta     0\n$print      1\n$guess  default\n$end\n");
  EXPECT_EQ(xal::getchtrim("guess"), "default");
  EXPECT_FALSE(fs::exists(dir / "job.basis2"));

  put("job.mos", "x");
  xal::guessinp(30, false);
  EXPECT_EQ(control_text(), std::string(kHead) + "$nbeta     0\n$print      1\n$guess  read\n$end\n");
  EXPECT_EQ(xal::getchtrim("guess"), "read");
  EXPECT_EQ(read_file("job.basis2"), kBasis);
}

struct StopCase {
  const char* card;
  const char* message;
  bool control_changed;  // the refusal comes after the new lines are written
};

TEST_F(GuessCard, Stops) {
  const std::string long_name(260, 'a');
  const StopCase cases[] = {
      {"gues swa1=(5,3)", "Orbitals Wrong for Swap - Check your Input", false},
      {"gues swb1=(2,0) uhfs", "Orbitals Wrong for Swap - Check your Input", false},
      {"gues=core swap", "Swap option currently unavailable for GUESS=CORE", true},
      {"gues=core swab uhfs", "Swap option currently unavailable for GUESS=CORE", true},
      {"gues=core mix uhfs", "Mix option currently unavailable for GUESS=CORE", true},
      {"gues=fancy", "Unknown guess word \"fancy\"", false},
      {"gues mix", "this job is closed-shell", false},
      {"gues swab=(4,5)", "this job is closed-shell", false},
      {"gues file=nowhere", "the basis file nowhere.basis does not exist", false},
      {"gues file=", "FILE option given without a base name", false},
      {"gues mixx", "wrong keyword", false},
      // Values the I4 and F8.4 fields of the guess lines cannot hold.
      {"gues swap=(4,12345)",
       "Card gues, option swap: 12345 is outside the accepted range -999 to 9999 (an orbital "
       "number, I4 in the control file)",
       false},
      {"gues mix=(-1000,6) uhfs", "Card gues, option mix: -1000 is outside", false},
      {"gues swb3=(2,10000) uhfs", "Card gues, option swb3: 10000 is outside", false},
      {"gues mix=(5,6) angl=1000 uhfs",
       "Card gues, option angl: 1000 is outside the accepted range -99.9999 to 999.9999 (the "
       "mixing angle in degrees, F8.4 in the control file)",
       false},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.card);
    control("$nbeta     0\n", "$guess  pm3\n");
    const std::string before = control_text();
    card(c.card);
    const std::string report = scftest::stop_report(dir, [] { xal::guessinp(30, true); });
    EXPECT_NE(report.find(c.message), std::string::npos) << report;
    EXPECT_EQ(control_text() != before, c.control_changed);
    EXPECT_FALSE(fs::exists(dir / "job.basis2"));
  }
  // A FILE name too long for the 256-character text is refused, not cut.
  put("deck.txt", "gues file=" + long_name + "\n");
  xal::io::close(30);
  ASSERT_EQ(xal::io::open(30, (dir / "deck.txt").string()), 0);
  EXPECT_NE(scftest::stop_report(dir, [] { xal::guessinp(30, true); }).find("FILE base name longer"),
            std::string::npos);

  xal::setival("ncf", 0);
  card("gues");
  EXPECT_NE(scftest::stop_report(dir, [] { xal::guessinp(30, true); })
                .find("No Basis Set has been Defined - Check your Input"),
            std::string::npos);
}

}  // namespace
