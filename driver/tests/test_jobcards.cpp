// Job-control cards and deck positioning.
//  CpuCard     CPU card values and the integral packing word
//  CalcCard    CALC values; the method always starts from "abin"
//  JumpCard    where JUMP leaves the deck: numbered, nested, path, faults
//  SeekJump    leaving a loop past its JUMP card
//  CheckLoop   the loop check's record of a z-matrix geometry card
//  SeekCard    going back to an earlier card by word
//  CleanCard   files removed by CLEAN and CLEAN ALL
//  CheckFiles  chkcopy: copies, missing .coord, never onto itself
//  FileCard    save name, scratch directory, basis directory, tapes; savfile
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/jobcards.h"
#include "driver/jobenv.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/jobstat.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"
#include "tests/support/scratchroot.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;

// A job with unit 6 open, the integral defaults and a deck on unit 30.
class CardJob : public xaltest::FreshJob {
 protected:
  // Overriding SetUp replaces the base step, so FreshJob::SetUp() is called here by hand. The
  // value of scrf is a path prefix rather than a file: the tapes append their unit number to it,
  // as in xal_scr_job.11.
  void SetUp() override {
    FreshJob::SetUp();
    xal::intdefs();
    xal::setchval("jobname", "job");
    xal::setchval("scrdir", (dir.string() + "/"));
    xal::setchval("scrf", (dir / "xal_scr_job").string());
  }
  // Opens the lines as the working deck and reads `skip` lines of it.
  void deck(const std::vector<std::string>& lines, int skip = 0) {
    // Closing unit 30 first lets one test call this helper repeatedly, a new deck replacing the
    // last.
    xal::io::close(30);
    {
      // The inner block ends the stream's life, so the lines are on disk before unit 30 opens the
      // same file.
      std::ofstream f(dir / "deck.txt");
      for (const auto& l : lines) f << l << "\n";
    }
    // A failed ASSERT here returns from this helper only; the calling test runs on without a
    // positioned deck.
    ASSERT_EQ(xal::io::open(30, (dir / "deck.txt").string()), 0);
    std::string l;
    for (int i = 0; i < skip; ++i) xal::io::read_line(30, l);
  }
  // A fresh output file after a stop (which closes every unit).
  void msgclear_and_reopen() {
    // Unit 30 is closed here too, so a test calls this before deck(), not after. Removing out.txt
    // matters because error_lines() takes the first report it finds, which would otherwise be that
    // of the previous case.
    xal::io::close_all();
    fs::remove(dir / "out.txt");
    ASSERT_EQ(xal::io::open(6, (dir / "out.txt").string()), 0);
    xal::set_err_output_unit(6);
  }
  std::string next_line() {
    std::string l;
    // A nonzero read status becomes "<end>", so running off the deck shows up as a readable
    // mismatch.
    return xal::io::read_line(30, l) == 0 ? l : "<end>";
  }
  void touch(const std::string& name, const std::string& text = "x") {
    std::ofstream f(dir / name);
    f << text;
  }
  bool exists(const std::string& name) const { return fs::exists(dir / name); }
  // The two error lines of the report, blanks trimmed.
  std::string error_lines() const {
    // Starts at the first "** Error no." in the output and joins that line and the one after it
    // with "|", so one string comparison covers both the routine named and the message. Without a
    // report it returns "<no error>", which matches no expected text.
    std::string o = output();
    std::string r;
    std::size_t p = o.find("** Error no.");
    if (p == std::string::npos) return "<no error>";
    for (int k = 0; k < 2; ++k) {
      const std::size_t e = o.find('\n', p);
      r += xal::rtrim(o.substr(p, e - p)) + (k == 0 ? "|" : "");
      p = e + 1;
    }
    return r;
  }
};

// ---------------------------------------------------------------- CPU

struct CpuCase {
  const char* card;
  int packing;  // twelcom.intsperw afterwards
  int cach;
  // Expected value of the memr option; twelcom.memr is checked apart from it.
  int memr;
};

using CpuCard = CardJob;

// The packing word is doub/ints, with defaults that give 2: ints=2 doub=8 gives 8/2 = 4, and
// doub=16 alone gives 16/4 = 4. A small memr counts in millions, so 1999 becomes 1999000000, which
// still fits a 32-bit int, while 5000 is taken as it stands.
TEST_F(CpuCard, ValuesAndPackingWord) {
  const CpuCase cases[] = {
      {"cpu ints=4", 2, 16384, 32000000},
      {"cpu doub=8", 2, 16384, 32000000},
      {"cpu ints=2 doub=8", 4, 16384, 32000000},
      {"cpu doub=16", 4, 16384, 32000000},
      {"cpu cach=100", 2, 100, 32000000},
      {"cpu memr=100", 2, 16384, 100000000},
      {"cpu memr=1999", 2, 16384, 1999000000},
      {"cpu memr=5000", 2, 16384, 5000},
  };
  for (const auto& c : cases) {
    // Restores the defaults between cards; without it the cach=100 of one case would still be set
    // in the memr cases after it.
    xal::intdefs();
    deck({c.card, "stop"});
    xal::rdcpucard(30);
    EXPECT_EQ(xal::twelcom.intsperw, c.packing) << c.card;
    EXPECT_EQ(xal::twelcom.cach, c.cach) << c.card;
    EXPECT_EQ(xal::getivalf("cach"), c.cach) << c.card;
    EXPECT_EQ(xal::getivalf("memr"), c.memr) << c.card;
    // The card changes the memr option alone; the copy in twelcom keeps its default whatever the
    // card says.
    EXPECT_EQ(xal::twelcom.memr, 32000000) << c.card;
    // The reader must consume its own card and nothing beyond it.
    EXPECT_EQ(next_line(), "stop") << c.card;
  }
  deck({"cpu accu=12"});
  xal::rdcpucard(30);
  EXPECT_EQ(xal::getivalf("accu"), 12);
  // As with memr, the option takes the card's 12 while twelcom keeps 15.
  EXPECT_EQ(xal::twelcom.accu, 15);
}

// A packing word (doub/ints) of 0 divided the block sizes at the first SCF.
TEST_F(CpuCard, PackingBytesOutsideTheirRangeStop) {
  const struct {
    const char* card;
    const char* why;
  } cases[] = {
      {"cpu ints=0", "ints: 0 is outside the accepted range 2 to 8 (bytes per integral label)"},
      {"cpu ints=9", "ints: 9 is outside the accepted range 2 to 8 (bytes per integral label)"},
      {"cpu doub=1", "doub: 1 is outside the accepted range 8 to 16 (bytes per double word)"},
      {"cpu doub=-1", "doub: -1 is outside the accepted range 8 to 16 (bytes per double word)"},
      {"cpu doub=", "doub: no value given (doub=value)"},
  };
  for (const auto& c : cases) {
    // The stop in the previous case closed the units, so output and deck are set up anew for this
    // one.
    msgclear_and_reopen();
    deck({c.card});
    xaltest::expect_termination([] { xal::rdcpucard(30); });
    // A missing value is caught while the options are parsed, so that report names readopt; the
    // range checks report from rdcpucard. The expected routine is picked by looking for "no value"
    // in the message.
    EXPECT_EQ(error_lines(), std::string("** Error no. 1 in ") + (std::string_view(c.why).find("no value") != std::string_view::npos ? "readopt" : "rdcpucard") +
                                 " **| Card cpu, option " + c.why)
        << c.card;
  }
}

// ---------------------------------------------------------------- CALC

using CalcCard = CardJob;

// Nothing is reset between the cases, so the bare "calc" right after "semi" shows that the method
// goes back to "abin" instead of keeping the last one. Values are lower-cased and cut to four
// characters: DFT gives "dft", semiempirical gives "semi".
TEST_F(CalcCard, MethodAndSettings) {
  struct Case {
    const char* card;
    const char* meth;
  };
  const Case cases[] = {
      {"calc meth=DFT", "dft"}, {"calc meth=semiempirical", "semi"}, {"calc", "abin"},
      {"calc meth=molm", "molm"}, {"calc prec=2", "abin"},
  };
  for (const auto& c : cases) {
    deck({c.card});
    xal::jobparam(30);
    EXPECT_EQ(xal::getchtrim("meth"), c.meth) << c.card;
  }
  deck({"calc time=12.5 chec prec=3 dire=1"});
  xal::jobparam(30);
  EXPECT_DOUBLE_EQ(xal::getrvalf("time"), 12.5);
  // An option written without a value, like chec on this card, is stored as 1.
  EXPECT_EQ(xal::getivalf("chec"), 1);
  EXPECT_EQ(xal::getivalf("prec"), 3);
  EXPECT_EQ(xal::getivalf("dire"), 1);
}

TEST_F(CalcCard, UnknownMethodStops) {
  deck({"calc meth=xyz"});
  xaltest::expect_termination([] { xal::jobparam(30); });
  // The rejected value follows the message text directly, with no blank between them.
  EXPECT_EQ(error_lines(), "** Error no. 1 in jobparam **| unknown optionxyz");
}

// ---------------------------------------------------------------- positioning

struct PositionCase {
  const char* name;
  std::vector<std::string> deck;
  int at;            // index (from 0) of the card being handled
  const char* next;  // the line read next
};

using JumpCard = CardJob;

// A numbered jump counts back from its own card: "jump 3" at index 4 leads to index 1, "b". Zero
// or text falls back to the search for a loop card. The search pairs jumps with loops, so the jump
// at index 6 skips the numh loop closed at index 4 and reaches opti.
TEST_F(JumpCard, LeavesTheDeckBeforeItsTarget) {
  const PositionCase cases[] = {
      {"loop card", {"a", "opti", "b", "jump"}, 3, "opti"},
      {"inner loop", {"opti", "x", "numh", "y", "jump", "z", "jump"}, 4, "numh"},
      {"outer loop", {"opti", "x", "numh", "y", "jump", "z", "jump"}, 6, "opti"},
      {"upper case", {"DYNA", "x", "Jump"}, 2, "DYNA"},
      {"numbered", {"a", "b", "c", "d", "jump 3"}, 4, "b"},
      {"numbered to the first card", {"a", "b", "jump 2"}, 2, "a"},
      {"zero searches", {"nump", "a", "jump 0"}, 2, "nump"},
      {"text searches", {"scan", "a", "jump back"}, 2, "scan"},
      {"first path passed over", {"path", "path", "a", "jump"}, 3, "path"},
  };
  for (const auto& c : cases) {
    // Skipping exactly `at` lines leaves the jump card unread, since jumpcard reads it itself. The
    // seekjump and seekcard tests skip at + 1, because there the card has already been read.
    deck(c.deck, c.at);
    xal::jumpcard(30);
    EXPECT_EQ(next_line(), c.next) << c.name;
  }
  // The first path is passed over: the target is the earlier one.
  deck({"x", "path one", "path two", "a", "jump"}, 4);
  // The two path cards carry different text here, which tells them apart; in the table case above
  // they are identical.
  xal::jumpcard(30);
  EXPECT_EQ(next_line(), "path one");
}

// The second deck shows that a loop card must start in the first column: " opti" is no target, so
// the search fails just as it does without any loop card.
TEST_F(JumpCard, WithoutTargetStopsAfter10000Cards) {
  for (const auto& d : std::vector<std::vector<std::string>>{{"a", "jump"}, {" opti", "a", "jump"}}) {
    msgclear_and_reopen();
    deck(d, int(d.size()) - 1);
    xaltest::expect_termination([] { xal::jumpcard(30); });
    EXPECT_EQ(error_lines(),
              "** Error no. 1 in Problem in main DRIVER **| Jump card has no associated jump target "
              "parameters:10001 1");
  }
}

using SeekJump = CardJob;

// A loop card met on the way raises the depth and a jump lowers it, so from opti the first jump
// closes numh and the second ends the search before "c". A further path card does not raise the
// depth, nor does an indented loop card, so in those cases the first jump already matches.
TEST_F(SeekJump, StopsAfterTheMatchingJump) {
  const PositionCase cases[] = {
      {"simple", {"opti", "a", "jump", "b"}, 0, "b"},
      {"outer", {"opti", "numh", "a", "jump", "b", "jump", "c"}, 0, "c"},
      {"inner", {"opti", "numh", "a", "jump", "b", "jump", "c"}, 1, "b"},
      {"path passed", {"path", "path", "a", "jump", "b"}, 0, "b"},
      {"indented loop card", {"opti", " numh", "jump", "b", "jump"}, 0, "b"},
  };
  for (const auto& c : cases) {
    // A nonzero start value makes the reset to 0 by seekjump visible.
    xal::setival("isumscf", 5);
    deck(c.deck, c.at + 1);
    xal::seekjump(30);
    EXPECT_EQ(next_line(), c.next) << c.name;
    EXPECT_EQ(xal::getivalf("isumscf"), 0) << c.name;
  }
}

TEST_F(SeekJump, MissingJumpStops) {
  deck({"opti", "a"}, 1);
  xaltest::expect_termination([] { xal::seekjump(30); });
  EXPECT_EQ(error_lines(), "** Error no. 2 in Problem in main DRIVER **| Unable to find matching JUMP line in input deck!");
}

using CheckLoop = CardJob;

// Only cards at the loop's own depth count: a geometry card between an inner opti and its jump is
// ignored, one after that jump is recorded. When a card gives both geom= and styl=, styl= decides.
TEST_F(CheckLoop, RecordsAZmatrixGeometryCardOfTheLoopsOwnBody) {
  const struct {
    const char* name;
    std::vector<std::string> deck;
    bool without;
  } cases[] = {
      {"geom=zmat", {"opti coor=zmat", "geom=zmat", "scf", "forc", "jump"}, false},
      {"none", {"opti coor=zmat", "scf", "forc", "jump"}, true},
      {"another style", {"opti coor=zmat", "geom=xal", "scf", "jump"}, true},
      {"nucl=", {"scan zmat r1 x 0.9 1.0 0.05", "nucl=zmat", "scf", "jump"}, false},
      {"styl= over geom=", {"scan zmat r1 x 0.9 1.0 0.05", "geom=xal styl=zmat", "scf", "jump"}, false},
      {"upper case", {"opti coor=zmat", "GEOM=ZMAT", "scf", "jump"}, false},
      {"only in a loop inside", {"scan zmat r1 x 0.9 1.0 0.05", "opti", "geom=zmat", "jump", "jump"}, true},
      {"after a loop inside", {"scan zmat r1 x 0.9 1.0 0.05", "opti", "jump", "geom=zmat", "jump"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No line is skipped, so checkloop starts with the loop card still unread and must return the
    // deck to that same place.
    deck(c.deck);
    xal::checkloop(30);
    // The record is looked up by the loop card's first four characters, "opti" or "scan" in these
    // decks.
    EXPECT_EQ(xal::loop_without_zmat_geometry(c.deck[0].substr(0, 4)), c.without);
    EXPECT_EQ(next_line(), c.deck[0]) << "the deck back on the loop card";
  }
}

using SeekCard = CardJob;

// The card being handled has been read already and must not match itself: with "path c" at index 3
// the search ends at "path b", index 1.
TEST_F(SeekCard, FindsTheNearestEarlierCard) {
  const PositionCase cases[] = {
      {"previous", {"path a", "x", "path b", "y"}, 2, "path a"},
      {"nearest", {"path a", "path b", "x", "path c"}, 3, "path b"},
      {"any case", {"PATH a", "x", "path b"}, 2, "PATH a"},
  };
  for (const auto& c : cases) {
    deck(c.deck, c.at + 1);
    xal::seekcard(30, "path", 4);
    EXPECT_EQ(next_line(), c.next) << c.name;
  }
}

// In both decks "path b" is the current card and does not count. The indented " path a" does not
// match either, as the word must begin the line.
TEST_F(SeekCard, NoEarlierCardStops) {
  for (const auto& d : std::vector<std::vector<std::string>>{{"x", "path b"}, {" path a", "x", "path b"}}) {
    msgclear_and_reopen();
    deck(d, int(d.size()));
    xaltest::expect_termination([] { xal::seekcard(30, "path", 4); });
    EXPECT_EQ(error_lines(), "** Error no. 3 in Problem in main DRIVER **| Unable to find matching keyword in input deck!");
  }
}

// ---------------------------------------------------------------- CLEAN

using CleanCard = CardJob;

// The Hessian file goes only when the card reads "clean all" with a single blank, in any case;
// with two blanks it is kept like after a plain "clean". The cycle counter passed in returns to 0
// each time.
TEST_F(CleanCard, RemovesOptimiserFiles) {
  struct Case {
    const char* card;
    bool hess_kept;
  };
  for (const Case c : {Case{"clean", true}, Case{"CLEAN ALL", false}, Case{"clean  all", true}}) {
    // The files are made again for each card, as the previous one removed them.
    for (const char* f : {"job.opt", "job.optchk", "job.hess"}) touch(f);
    deck({c.card, "next"});
    int ncycle = 4;
    xal::cleanfil(30, ncycle);
    EXPECT_EQ(ncycle, 0);
    EXPECT_FALSE(exists("job.opt")) << c.card;
    EXPECT_FALSE(exists("job.optchk")) << c.card;
    EXPECT_EQ(exists("job.hess"), c.hess_kept) << c.card;
    EXPECT_EQ(next_line(), "next");
  }
  // Missing files are no error.
  deck({"clean all"});
  int ncycle = 1;
  xal::cleanfil(30, ncycle);
  EXPECT_EQ(ncycle, 0);
}

// ---------------------------------------------------------------- chkcopy

using CheckFiles = CardJob;

// Existing files of the current job are overwritten, as the stale job.control shows. Only files
// the earlier job has are copied: without old.basis no job.basis appears.
TEST_F(CheckFiles, CopiesTheEarlierJobsFiles) {
  touch("old.coord", "coord of old");
  touch("old.control", "control of old");
  touch("old.hess", "hess of old");
  touch("job.control", "stale");
  xal::chkcopy("old");
  EXPECT_EQ(read_file("job.coord"), "coord of old");
  EXPECT_EQ(read_file("job.control"), "control of old");
  EXPECT_EQ(read_file("job.hess"), "hess of old");
  EXPECT_FALSE(exists("job.basis"));
  const std::string o = output();
  EXPECT_NE(o.find(" Check file used=old\n"), std::string::npos) << o;
  EXPECT_NE(o.find(" old.coord file found; copying it and other check files to job\n"), std::string::npos) << o;
}

// The .coord file decides whether anything is copied, so old.control alone is left where it is.
TEST_F(CheckFiles, NothingWithoutCoordFile) {
  touch("old.control", "control of old");
  xal::chkcopy("old");
  EXPECT_FALSE(exists("job.control"));
  EXPECT_NE(output().find(" Could not locate checkpoint files old\n"), std::string::npos);
}

TEST_F(CheckFiles, NeverCopiesAFileOntoItself) {
  touch("job.coord", "coord");
  touch("job.control", "control");
  xal::chkcopy("job");
  EXPECT_EQ(read_file("job.coord"), "coord");
  EXPECT_EQ(read_file("job.control"), "control");
  // Same file under another name.
  fs::create_directory(dir / "sub");
  // The link gives job.coord a second path, so comparing names would not reveal that source and
  // target are one file. The content check below would catch a copy that truncated it.
  fs::create_symlink(dir / "job.coord", dir / "sub" / "x.coord");
  xal::chkcopy("sub/x");
  EXPECT_EQ(read_file("job.coord"), "coord");
}

// ---------------------------------------------------------------- FILE

using FileCard = CardJob;

// The indented second line continues the FILE card, so its options count and the next read gives
// "next". The save name also becomes the job name, and the check files are copied under that new
// name: Old.coord arrives as SavedJob.coord.
TEST_F(FileCard, SaveNameAndDirectories) {
  fs::create_directory(dir / "s2");
  touch("Old.coord", "c");
  deck({"file save=SavedJob scr=" + (dir / "s2").string() + " keep", "  chk=Old basd=/opt/Basis", "next"});
  xal::readfnam(30);
  EXPECT_EQ(next_line(), "next");
  EXPECT_EQ(xal::getchtrim("savf"), "SavedJob");
  EXPECT_EQ(xal::getchtrim("jobname"), "SavedJob");
  // The scratch files go to a run folder of their own in the new directory,
  // the tapes a later job reads beside it under the job's kept prefix.
  const auto runs = scratchroot::run_folders(dir / "s2");
  // An ASSERT, because runs[0] is used right below.
  ASSERT_EQ(runs.size(), 1u);
  const std::string run = runs[0].string() + "/";
  EXPECT_EQ(xal::getchtrim("scrdir"), run);
  EXPECT_EQ(xal::io::scratch_folder(), run);
  EXPECT_EQ(xal::getchtrim("scrf"), run + "xal_scr_SavedJob");
  // The directory keeps its upper-case letters and gains a closing slash.
  EXPECT_EQ(xal::getchtrim("BASDIR"), "/opt/Basis/");
  EXPECT_EQ(xal::getivalf("keep"), 1);
  EXPECT_EQ(read_file("SavedJob.coord"), "c");
  const std::string kept = scratchroot::kept_prefix(dir / "s2", dir, "SavedJob");
  ASSERT_FALSE(kept.empty());
  for (int u = 11; u <= 16; ++u) {
    EXPECT_TRUE(xal::io::is_open(u));
    const std::string ext = "." + std::to_string(u);
    // Tapes 11 and 14 lie under the kept prefix, 12, 13, 15 and 16 in the run folder.
    EXPECT_TRUE(fs::exists((u == 11 || u == 14 ? kept : run + "xal_scr_SavedJob") + ext)) << u;
  }
  const std::string o = output();
  EXPECT_NE(o.find(" Temporary files redefined by user and saved under SavedJob\n"), std::string::npos) << o;
  EXPECT_NE(o.find(" Scratch directory redefined by user as: " + (dir / "s2").string() + "/\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(run + "xal_scr_SavedJob.z4S"));
}

// The bare "file" card opens the tapes under the prefix from SetUp; the second card must then move
// them, leaving no tape 11 behind at the old place.
TEST_F(FileCard, TapesFollowTheNewPrefix) {
  deck({"file"});
  xal::readfnam(30);
  EXPECT_TRUE(exists("xal_scr_job.11"));
  fs::create_directory(dir / "s3");
  deck({"file scr=" + (dir / "s3").string() + "/"});
  xal::readfnam(30);
  EXPECT_FALSE(exists("xal_scr_job.11"));
  const std::string kept = scratchroot::kept_prefix(dir / "s3", dir, "job");
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(fs::exists(kept + ".11"));
  const auto runs = scratchroot::run_folders(dir / "s3");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(fs::exists(runs[0] / "xal_scr_job.12"));
}

TEST_F(FileCard, MissingScratchDirectoryStops) {
  deck({"file scr=/nonexistent/xal"});
  xaltest::expect_termination([] { xal::readfnam(30); });
  // The slash is appended before the directory is tested, so the message shows the path with it.
  EXPECT_EQ(error_lines(),
            "** Error no. 1 in readfnam **| The scratch directory assumed or explicitly "
            "specified:/nonexistent/xal/ does not exist");
}

// Covers three states: no save name and no log, an open log but still no save name, and both. Only
// the last renames the log.
TEST_F(FileCard, SavfileMovesTheLog) {
  xal::savfile();  // no save name: nothing happens
  ASSERT_EQ(xal::io::open(8, (dir / "job.log").string()), 0);
  xal::io::write_line(8, "line one");
  xal::io::write_line(8, "line two");
  xal::savfile();
  EXPECT_TRUE(exists("job.log"));
  xal::setchval("savf", "Saved");
  xal::savfile();
  // Unit 8 must still be usable after the move and go on at the end of the renamed file.
  xal::io::write_line(8, "line three");
  // Puts the buffered line on disk before the file is read back.
  xal::io::flush(8);
  EXPECT_FALSE(exists("job.log"));
  EXPECT_EQ(read_file("Saved.log"), "line one\nline two\nline three\n");
}

}  // namespace
