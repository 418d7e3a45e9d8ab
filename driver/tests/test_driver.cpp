// Job driver: whole program runs with test modules in place of the real ones.
//  WholeJob      a job of control cards: output, log, error and tape files,
//                an unknown card ends it with status 2; a fatal card stops
//                with status 1 and the report
//  Sequence      the order of module calls: guess before SCF, basis reuse,
//                nested loops, "jump 3", one-atom optimisation, scan, path
//                with go-back, dynamics, QM/MM geometry rerun, summaries
//  DeckFaults    loops without their target stop with the positioning texts
//  ForceAfterScf "forc", "hess" and "pola" after an unconverged SCF end the
//                job with status 2
//  Memory        pool sizing: "file" and "mem=" do not size it, later memory
//                cards cannot enlarge what modules are given
//  StepTiming    the "Program step" block follows the elapsed-time threshold
//  Parstat       the parallel step statistics lines and their threshold
//  Restart       "rest" rebuilds tapes 1 and 4 from the files of the last run
//                of the job, never from those of a job of the same name in
//                another folder
//  RunLock       a lock held by a running job, or a lock file naming another
//                job: the run stops before it changes a file of the job
//  Placeholders  cards of modules not built stop the job naming the card
//  CardsNeed...  a card without the step it needs (gues, scf, basis, inte,
//                forc) stops naming that step
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/jobstat.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "jobfiles/tapes.h"
#include "tests/support/driver_run.h"
#include "tests/support/scratchroot.h"
#include "tests/support/xaltest.h"

namespace {

using drvtest::DriverRun;
using drvtest::lines_of;

// ---------------------------------------------------------------- whole job

using WholeJob = DriverRun;

// The unknown card "whatever" is a step that did not run: the job runs to
// its end, which it reaches with status 2, the warning on standard error
// and in the log as well.
TEST_F(WholeJob, ControlCardsRunToTheEnd) {
  ::testing::internal::CaptureStderr();
  const auto t = run("titl\ntext hello\ncpu ints=4\ncalc meth=dft prec=3\nwhatever\nstop\ntext never\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "WARNING: unidentified input card: what\n");
  EXPECT_EQ(t.status, 2);
  EXPECT_EQ(t.text, " JOB FINISHED");

  const auto o = lines_of(out());
  const std::string rule(72, '=');
  ASSERT_GT(o.size(), 10u);
  EXPECT_EQ(o[0], rule);
  EXPECT_TRUE(o[1].starts_with(" XAL  Ab Initio Program Package running on ")) << o[1];
  EXPECT_TRUE(o[2].starts_with(" Date       : ")) << o[2];
  EXPECT_EQ(o[2].size(), 14u + 24u);
  EXPECT_EQ(o[3], " Executable : XALv33");
  EXPECT_EQ(o[4], " Intsize    :  2");
  EXPECT_EQ(o[5], " XAL Version: 3.3 - 19 - linux64");
  EXPECT_EQ(o[6], rule);

  const std::string text = out();
  const std::string echo =
      "=============================  XAL input  ==============================\n"
      "titl\ntext hello\ncpu ints=4\ncalc meth=dft prec=3\nwhatever\nstop\ntext never\n"
      "========================== End of XAL input  ===========================\n";
  EXPECT_NE(text.find(echo), std::string::npos);
  const auto body = text.find("End of XAL input");
  EXPECT_NE(text.find("\n\ntext hello\n", body), std::string::npos);
  EXPECT_EQ(text.find("\ntext never\n", body), std::string::npos);
  EXPECT_NE(text.find("\nWARNING: unidentified input card: what\n"), std::string::npos);
  EXPECT_NE(text.find("\nMemory status:\nrequest number=   1 memory marks=  0\n"
                      "high water=        0 total available memory=  2000000\n"),
            std::string::npos);
  EXPECT_NE(text.find("\nTotal master CPU time = "), std::string::npos);
  const auto term = text.find("\nTermination on ");
  ASSERT_NE(term, std::string::npos);
  EXPECT_EQ(text.substr(term + 16 + 24), "\n" + rule + "\n\n");

  const auto log = lines_of(file("job.log"));
  ASSERT_GT(log.size(), 2u);
  EXPECT_TRUE(log[1].starts_with("  XAL  Ab Initio Program Package running on ")) << log[1];
  EXPECT_EQ(file("job.log").find("XAL input"), std::string::npos);
  EXPECT_NE(file("job.log").find("\ntext hello\n"), std::string::npos);
  EXPECT_NE(file("job.log").find("\nWARNING: unidentified input card: what\n"), std::string::npos);

  EXPECT_TRUE(std::filesystem::exists(dir / "job.err"));
  // Tapes 1 and 4 stay for a later restart card (under the job's kept
  // prefix); the other tapes go with the run folder.
  const std::string kept = scratchroot::kept_prefix(dir / "scr", dir, "job");
  ASSERT_FALSE(kept.empty());
  for (int u = 11; u <= 16; ++u)
    EXPECT_EQ(std::filesystem::exists(kept + "." + std::to_string(u)), u == 11 || u == 14) << u;
  EXPECT_TRUE(scratchroot::run_folders(dir / "scr").empty());
  EXPECT_EQ(xal::getchtrim("meth"), "dft");
  EXPECT_EQ(xal::getivalf("prec"), 3);
  EXPECT_EQ(xal::getchtrim("titl"), "titl");
}

TEST_F(WholeJob, FatalCardStopsWithStatusOne) {
  ::testing::internal::CaptureStderr();
  const auto t = run("calc meth=xyz\ntext never\n");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.text, "*** XAL Error Termination ***");
  const std::string o = out();
  EXPECT_NE(o.find("** Error no. 1 in jobparam **"), std::string::npos);
  EXPECT_NE(o.find("\n*** XAL Error Termination ***\n"), std::string::npos);
  EXPECT_EQ(o.find("\ntext never\n", o.find("End of XAL input")), std::string::npos);
  EXPECT_EQ(file("job.log").find("Error"), std::string::npos);
  EXPECT_NE(err.find("XAL Fatal Error:"), std::string::npos);
}

// A job file of the start-up that cannot be written stops the job at once,
// naming the file on standard error.
struct BlockedFile {
  const char* name;
  const char* arg;  // extra command-line argument, or ""
  const char* message;
};
constexpr BlockedFile kBlockedFiles[] = {
    {"job.out", "", "Unable to open the output file job.out for writing"},
    {"job.log", "", "Unable to open the log file job.log for writing"},
    {"job.err", "", "Unable to open the error file job.err for writing"},
    {"job.tim", "-tim", "Unable to open the timing file job.tim for writing"},
};
class StartupFiles : public drvtest::DriverRun, public ::testing::WithParamInterface<BlockedFile> {};
TEST_P(StartupFiles, UnwritableFileStopsAtOnce) {
  const BlockedFile& c = GetParam();
  std::filesystem::create_directory(dir / c.name);
  std::vector<std::string> args = {"XALv33", "job.inp"};
  if (*c.arg) args.push_back(c.arg);
  ::testing::internal::CaptureStderr();
  const auto t = run("text never\n", args);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1) << c.name;
  EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
  EXPECT_EQ(t.text, "*** XAL Error Termination ***") << c.name;
}
INSTANTIATE_TEST_SUITE_P(Files, StartupFiles, ::testing::ValuesIn(kBlockedFiles),
                         [](const auto& i) {
                           std::string n = i.param.name;
                           return n.substr(n.find('.') + 1);
                         });

// ---------------------------------------------------------------- test modules

// What the test modules do, and what they saw.
struct Script {
  int natom = 3;
  std::map<std::string, int> done_at;  // loop module -> call that reports done
  int goback_at = 0;                    // PATHSET call that asks to go back
  int scf_status = 0;                   // jobstat[0] after each SCF
  int qmmm_result = 2;

  Script& atoms(int n) { natom = n; return *this; }
  Script& done(const std::string& module, int call) { done_at[module] = call; return *this; }
  Script& goback(int call) { goback_at = call; return *this; }
  Script& scf(int status) { scf_status = status; return *this; }
  Script& qmmm(int result) { qmmm_result = result; return *this; }
};
Script g_script;
std::vector<std::string> g_calls;
std::map<std::string, int> g_count;
std::vector<int> g_nfree;

std::string own_line(int inp) {
  std::string l;
  xal::io::read_line(inp, l);
  return xal::trim(l);
}
// The card's text after its first word.
std::string arg_of(const std::string& line) {
  const auto p = line.find(' ');
  return p == std::string::npos ? std::string() : xal::trim(line.substr(p));
}
bool step_done(const std::string& name) {
  const int k = ++g_count[name];
  const auto it = g_script.done_at.find(name);
  return it != g_script.done_at.end() && k >= it->second;
}

void install_test_modules(const Script& sc) {
  g_script = sc;
  g_calls.clear();
  g_count.clear();
  g_nfree.clear();
  auto& m = xal::module_table();
  auto note = [](const std::string& s) { g_calls.push_back(s); };
  m.nuclrea = [note](int inp, bool card) {
    if (card) own_line(inp);
    note(card ? "geom" : "geom:files");
  };
  m.geomprep = [](int, double*, int& na, int& nd) {
    na = g_script.natom;
    nd = 0;
  };
  m.symload = [](int, int, double*, double*, double*) {};
  m.basmain = [note](int inp) { own_line(inp), note("basi"); };
  m.symimg = [note](bool reuse) { note(reuse ? "symimg:reuse" : "symimg"); };
  m.guessinp = [note](int inp, bool card) {
    if (card) own_line(inp);
    note(card ? "guess:card" : "guess:default");
  };
  m.guessmain = [note](int, double*, int) { note("guessmain"); };
  m.scfentry = [note](int inp) {
    own_line(inp);
    note("scf");
    xal::jobstat[0] = g_script.scf_status;
  };
  m.FrcDrive = [note] {
    own_line(xal::getivalf("inp"));
    note("forc");
  };
  m.hessmain = [note] {
    own_line(xal::getivalf("inp"));
    note("hess");
  };
  m.polarmain = [note] {
    own_line(xal::getivalf("inp"));
    note("pola");
  };
  m.optcard = [note](int inp, int ncycle, int) { own_line(inp), note("opti#" + std::to_string(ncycle)); };
  m.OPTGEOM = [](int, double*, bool& done) { done = step_done("opti"); };
  m.numhcard = [note](int inp) { own_line(inp), note("numh"); };
  m.HESSNUM = [](int, double*, bool& done) { done = step_done("numh"); };
  m.scancard = [note](int inp, int& n) { own_line(inp), note("scan#" + std::to_string(n)); };
  m.SCANSET = [](int, double*, bool& done, int) { done = step_done("scan"); };
  m.pathcard = [note](int inp, int& n) { note("path:" + arg_of(own_line(inp)) + "#" + std::to_string(n)); };
  m.PATHSET = [](int, double*, bool& goback, bool& done) {
    done = step_done("path");
    goback = g_count["path"] == g_script.goback_at;
  };
  m.dynamain = [note](int& n, bool& done, int) {
    own_line(xal::getivalf("inp"));
    note("dyna#" + std::to_string(n));
    done = step_done("dyna");
  };
  m.rdqmmm = [note](int inp, int& n) { own_line(inp), note("qmmm#" + std::to_string(n)); };
  m.qmmmdrv = [](int, double*, int& result) { result = g_script.qmmm_result; };
  m.rdprop = [note](int inp) { note(arg_of(own_line(inp))); };
  m.PROPERTY = [](int nfree, double*) { g_nfree.push_back(nfree); };
  m.JobSumm = [note](int code) { note("summ:" + std::to_string(code)); };
}

// ---------------------------------------------------------------- sequences

struct SequenceCase {
  const char* name;
  const char* deck;
  Script script;
  std::vector<std::string> calls;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

const SequenceCase kSequences[] = {
    {"GuessBeforeEachScf",
     "gues\nscf\nscf\n",
     {},
     {"guess:card", "guessmain", "scf", "guess:default", "guessmain", "scf", "summ:-2", "summ:0"}},
    {"SecondBasisReusesSymmetryImages",
     "basi\nbasi\ngeom\nbasi\n",
     {},
     {"basi", "symimg:reuse", "basi", "geom", "basi", "summ:-2", "summ:0"}},
    {"NestedLoops",
     "geom\nopti\nprop a\nnumh\nprop b\njump\nprop c\njump\nprop d\n",
     Script().done("opti", 2).done("numh", 2),
     {"geom", "opti#0", "a", "numh", "b", "numh", "c", "opti#1", "summ:-2", "summ:2", "d", "summ:-2",
      "summ:0"}},
    {"JumpThreeCardsBack",
     "prop x\nnumh\nprop a\nprop b\njump 3\nprop c\n",
     Script().done("numh", 2),
     {"x", "numh", "a", "b", "numh", "c", "summ:-2", "summ:0"}},
    {"OneAtomOptimisationRunsOnce",
     "geom\nopti\nscf\nforc\njump\nprop end\n",
     Script().atoms(1),
     {"geom", "guess:default", "guessmain", "scf", "forc", "end", "summ:-2", "summ:0"}},
    {"UnfinishedOptimisationHasNoSummary",
     "geom\nopti\nprop a\nstop\njump\n",
     {},
     {"geom", "opti#0", "a"}},
    {"RelaxedScanHoldsAnOptimisation",
     "geom\nscan\nopti\nprop a\njump\nprop b\njump\nprop end\n",
     Script().done("opti", 2).done("scan", 2),
     {"geom", "scan#0", "opti#0", "a", "opti#1", "summ:-2", "summ:2", "b", "scan#1", "end", "summ:-2", "summ:0"}},
    {"ScanCountsItsSteps",
     "scan\nprop a\njump\nprop end\n",
     Script().done("scan", 3),
     {"scan#0", "a", "scan#1", "a", "scan#2", "end", "summ:-2", "summ:0"}},
    {"PathGoesBackToTheEarlierPathCard",
     "path one\npath two\nprop a\njump\nprop end\n",
     Script().done("path", 3).goback(2),
     {"path:one#0", "path:two#1", "path:one#2", "end", "summ:-2", "summ:0"}},
    {"PathLoopPassesItsFirstPathCard",
     "path one\npath two\nprop a\njump\nprop end\n",
     Script().done("path", 3),
     {"path:one#0", "path:two#1", "a", "path:one#2", "end", "summ:-2", "summ:0"}},
    {"DynamicsCountsTimesteps",
     "dyna\nprop a\njump\nprop end\n",
     Script().done("dyna", 3),
     {"dyna#0", "a", "dyna#1", "a", "dyna#2", "end", "summ:-2", "summ:0"}},
    {"QmmmRerunsTheGeometryFromFiles",
     "qmmm\nprop a\n",
     Script().qmmm(1),
     {"qmmm#0", "geom:files", "a", "summ:-2", "summ:0"}},
    {"UnconvergedScfGivesSummaryCodeMinusOne",
     "scf\n",
     Script().scf(1),
     {"guess:default", "guessmain", "scf", "summ:-2", "summ:-1"}},
};

class Sequence : public DriverRun, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(Sequence, ModulesRunInDeckOrder) {
  const SequenceCase& c = GetParam();
  install_test_modules(c.script);
  const auto t = run(c.deck);
  EXPECT_EQ(t.status, 0) << out();
  EXPECT_EQ(g_calls, c.calls);
  EXPECT_EQ(xal::driver_state().loops.ncycle + xal::driver_state().loops.nscan +
                xal::driver_state().loops.ndyn,
            std::string(c.name) == "UnfinishedOptimisationHasNoSummary" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Decks, Sequence, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverRun, OneAtomOptimisationWarnsOnce) {
  install_test_modules(Script().atoms(1));
  run("geom\nopti\nscf\njump\n");
  const std::string o = out();
  const std::string warn = "WARNING: there is only one atom in the system!\nSkipping the geometry optimization step\n";
  const auto first = o.find(warn);
  ASSERT_NE(first, std::string::npos) << o;
  EXPECT_EQ(o.find(warn, first + 1), std::string::npos);
}

TEST_F(DriverRun, DynamicsReportsItsLength) {
  install_test_modules(Script().done("dyna", 3));
  run("dyna\njump\n");
  const std::string line = "Molecular dynamics run finished after       3 timesteps\n";
  EXPECT_NE(out().find(line), std::string::npos);
  EXPECT_NE(file("job.log").find(line), std::string::npos);
}

// ---------------------------------------------------------------- restart

// The first job's module writes records on tapes 1 and 4; a second job in
// the same folders finds them through "rest", and only through it; a job
// of the same name in another folder (same scratch directory) never does.
TEST_F(DriverRun, RestartCardRebuildsTapesOneAndFourFromTheLastRun) {
  const std::vector<double> smat = {1.5, -2.25, 3.0}, evec = {4.0, 5.5};
  install_test_modules({});
  xal::module_table().PROPERTY = [&](int, double*) {
    xal::WRI(smat.data(), 3, 1, 0, "s matrix");
    xal::WRI(evec.data(), 2, 4, 0, "evec_rhf");
    xal::WRI(smat.data(), 1, 2, 0, "on tape2");
  };
  ASSERT_EQ(run("prop write\n").status, 0) << out();

  struct Case {
    const char* deck;
    const char* input;  // the deck's file, and the input name
    int status;
  };
  for (const Case c : {Case{"rest\nprop read\n", "job.inp", 0}, Case{"prop read\n", "job.inp", 1},
                       Case{"rest\nprop read\n", "other/job.inp", 1}}) {
    xaltest::reset_program_state();
    install_test_modules({});
    std::vector<double> s(3, 0.0), e(2, 0.0);
    int entries = -1;
    xal::module_table().PROPERTY = [&](int, double*) {
      entries = xal::tape_dir_count();
      xal::REA(s.data(), 0, 1, "s matrix");
      xal::REA(e.data(), 0, 4, "evec_rhf");
    };
    ::testing::internal::CaptureStderr();
    const auto t = run(c.deck, {"XALv33", c.input}, c.input);
    ::testing::internal::GetCapturedStderr();
    const std::string o = file(std::string(c.input).replace(std::string(c.input).size() - 3, 3, "out"));
    EXPECT_EQ(t.status, c.status) << c.input << ": " << c.deck << o;
    if (c.status == 0) {
      EXPECT_EQ(entries, 2) << "tapes 1 and 4 only";
      EXPECT_EQ(s, smat);
      EXPECT_EQ(e, evec);
    } else {
      EXPECT_EQ(entries, 0) << c.input << ": " << c.deck;
      EXPECT_NE(o.find(xal::pad(" data not found, code=s matrix parameters:1 0", 256)), std::string::npos)
          << c.input << ": " << c.deck << o;
    }
  }
}

// ---------------------------------------------------------------- run lock

// The run lock of the job is held by another process (a run of the same
// deck), its file names another job (a key two jobs share), or a symbolic
// link stands in its place: the run stops at once, naming the job or the
// lock, and no file of the job changes.
TEST_F(DriverRun, RunLockStopsBeforeAnyFileChanges) {
  install_test_modules({});
  ASSERT_EQ(run("text first\n").status, 0) << out();
  const std::string kept = scratchroot::kept_prefix(dir / "scr", dir, "job");
  ASSERT_FALSE(kept.empty());
  const std::string me = scratchroot::job_path(dir, "job");
  struct Case {
    const char* what;
    std::string content;  // of the lock file
    bool held;            // by another open of it (another process)
    bool link;            // the lock file a symbolic link to the content
    std::string message;
  };
  const Case cases[] = {
      {"held", me + "\n4242\n", true, false,
       "Job " + me + " is running (process 4242); this run stops and changes no file"},
      {"another job's", "/elsewhere/job\n4242\n", false, false,
       "belong to the job /elsewhere/job; remove them or set XAL_SCRDIR"},
      {"a link", me + "\n4242\n", false, true, "Unable to take the run lock " + kept + ".lock"},
  };
  for (const Case& c : cases) {
    xaltest::reset_program_state();
    install_test_modules({});
    std::filesystem::remove(kept + ".lock");
    std::ofstream(c.link ? dir / "victim" : std::filesystem::path(kept + ".lock")) << c.content;
    if (c.link) std::filesystem::create_symlink(dir / "victim", kept + ".lock");
    const int holder = ::open((kept + ".lock").c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    if (c.held) {
      ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    std::map<std::string, std::string> before;
    for (const char* f : {"job.out", "job.log", "job.err"}) before[f] = file(f);
    for (const char* e : {".11", ".14", ".lock"}) before[kept + e] = drvtest::slurp(kept + e);
    ::testing::internal::CaptureStderr();
    const auto t = run("text second\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::close(holder);
    EXPECT_EQ(t.status, 1) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    for (const auto& [f, bytes] : before) {
      EXPECT_EQ(f.starts_with("/") ? drvtest::slurp(f) : file(f), bytes) << c.what << ": " << f;
    }
    EXPECT_TRUE(scratchroot::run_folders(dir / "scr").empty()) << c.what;
  }
}

// ---------------------------------------------------------------- deck faults

struct FaultCase {
  const char* name;
  const char* deck;
  Script script;
  const char* line1;
  const char* line2;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase kFaults[] = {
    // A jump that closes no loop is found before the first card runs.
    {"JumpWithoutLoopCard", "prop a\njump\n", {}, "** Error no. 1 in Problem in main DRIVER **",
     " Card jump, line 2 of job.inp: no loop card (opti, scan, path, dyna, numh, nump) comes before it for it "
     "to close"},
    {"IndentedLoopCardIsNotATarget", "geom\n opti\njump\n", {}, "** Error no. 1 in Problem in main DRIVER **",
     " Card jump, line 3 of job.inp: no loop card (opti, scan, path, dyna, numh, nump) comes before it for it "
     "to close"},
    {"JumpCountOntoAPlainCard", "geom\nopti\nprop a\nprop b\njump 1\n", {},
     "** Error no. 1 in Problem in main DRIVER **",
     " Card jump, line 5 of job.inp: goes back 1 lines to \"prop\", which is not a loop card (opti, scan, path, "
     "dyna, numh, nump)"},
    {"JumpCountBeyondTheDeck", "opti\nprop a\njump 5\n", {}, "** Error no. 1 in Problem in main DRIVER **",
     " Card jump, line 3 of job.inp: goes back 5 lines, but only 2 lines come before it"},
    {"JumpCountZero", "opti\nprop a\njump 0\n", {}, "** Error no. 1 in Problem in main DRIVER **",
     " Card jump, line 3 of job.inp: \"0\" is not a count of lines (a whole number from 1 to the lines before "
     "the card)"},
    {"JumpCountAWord", "opti\nprop a\njump back\n", {}, "** Error no. 1 in Problem in main DRIVER **",
     " Card jump, line 3 of job.inp: \"back\" is not a count of lines (a whole number from 1 to the lines "
     "before the card)"},
    // A loop the deck does not close, or one inside a loop of its kind, is
    // refused at its card before its first pass.
    {"LoopWithoutJump", "geom\nopti\nprop a\n", Script().done("opti", 1),
     "** Error no. 4 in Problem in main DRIVER **",
     " The opti card \"opti\" opens a loop that no jump card closes: a jump card must follow the cards the "
     "loop repeats"},
    {"InnerLoopWithoutJump", "numh\nopti coor=cart\nprop a\njump\n", {}, "** Error no. 4 in Problem in main DRIVER **",
     " The numh card \"numh\" opens a loop that no jump card closes: a jump card must follow the cards the "
     "loop repeats"},
    {"PathWithoutItsBarePathCard", "path one\njump\n", Script().goback(1),
     "** Error no. 6 in Problem in main DRIVER **",
     " The path card \"path one\" opens a path loop whose jump card comes before its closing bare path card: "
     "the loop is path, the energy and force cards, path, jump"},
    {"OptimisationInsideAnOptimisation", "geom\nopti\nprop a\nopti gtol=1e-5\nprop b\njump\njump\n", {},
     "** Error no. 5 in Problem in main DRIVER **",
     " The opti card \"opti\" opens a loop that holds a opti loop (\"opti gtol=1e-5\"): a loop cannot run "
     "inside a loop of its own kind"},
    {"ScanInsideADeeperScan", "scan x\nnumh\nscan y\njump\njump\njump\n", {},
     "** Error no. 5 in Problem in main DRIVER **",
     " The scan card \"scan x\" opens a loop that holds a scan loop (\"scan y\"): a loop cannot run inside a "
     "loop of its own kind"},
    {"PathInsideAScan", "scan x\npath\nprop a\npath\njump\njump\n", {},
     "** Error no. 5 in Problem in main DRIVER **",
     " The scan card \"scan x\" opens a loop that holds a path loop (\"path\"): a scan and a path loop cannot "
     "run one inside the other"},
    {"DynamicsInsideDynamics", "dyna\ndyna\njump\njump\n", {},
     "** Error no. 5 in Problem in main DRIVER **",
     " The dyna card \"dyna\" opens a loop that holds a dyna loop (\"dyna\"): a loop cannot run inside a loop "
     "of its own kind"},
    // A clea card inside an optimisation removes its files on every pass.
    {"CleanInsideAnOptimisation", "geom\nopti optc=5\nprop a\nclea\njump\n", {},
     "** Error no. 7 in Problem in main DRIVER **",
     " The opti card \"opti optc=5\" opens a loop that holds a clea card: clea removes job.opt and job.optchk "
     "on every pass, so the optimization would start anew on each one (put clea before the opti card)"},
    {"CleanInsideAnOptimisationInsideAScan", "scan x\nopti\nprop a\nnumh\nclea\njump\njump\njump\n", {},
     "** Error no. 7 in Problem in main DRIVER **",
     " The scan card \"scan x\" opens a loop that holds a clea card inside the opti loop \"opti\": clea removes "
     "job.opt and job.optchk on every pass, so the optimization would start anew on each one (put clea before "
     "the opti card)"},
};

class DeckFaults : public DriverRun, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DeckFaults, StopWithThePositioningText) {
  const FaultCase& c = GetParam();
  install_test_modules(c.script);
  ::testing::internal::CaptureStderr();
  const auto t = run(c.deck);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1);
  const std::string o = out();
  EXPECT_NE(o.find(xal::pad(c.line1, 256) + "\n" + xal::pad(c.line2, 256) + "\n"), std::string::npos) << o;
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- force

// The steps that take the SCF's density as converged: after one that did
// not converge the job ends there, with status 2.
TEST_F(DriverRun, ForceAfterUnconvergedScfEndsTheJob) {
  const std::pair<const char*, const char*> steps[] = {
      {"forc", "DRIVER calling FORCE Module"},
      {"hess", "DRIVER calling Analytical Hessian Module"},
      {"pola", "DRIVER calling POLAR Module"},
  };
  for (const auto& [card, heading] : steps) {
    SCOPED_TRACE(card);
    xaltest::reset_program_state();
    xal::reset_module_table();
    install_test_modules(Script().scf(1));
    ::testing::internal::CaptureStderr();
    const auto t = run(std::string("scf\n") + card + "\nprop never\nstop\n");
    // The reason of status 2 on standard error and in the log too.
    const std::string reason = std::string(heading) + "\nincomplete SCF convergence in the preceding SCF step\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), reason);
    EXPECT_NE(file("job.log").find("\n" + reason), std::string::npos);
    EXPECT_EQ(t.status, 2);
    EXPECT_EQ(t.text, " JOB FINISHED");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"guess:default", "guessmain", "scf", "summ:-2", "summ:-1"}));
    const std::string o = out();
    EXPECT_NE(o.find("\n" + reason), std::string::npos) << o;
    EXPECT_NE(o.find("\nTermination on "), std::string::npos);
  }
}

TEST_F(DriverRun, ForceAfterConvergedScfRuns) {
  for (const char* card : {"forc", "hess", "pola"}) {
    SCOPED_TRACE(card);
    xaltest::reset_program_state();
    xal::reset_module_table();
    install_test_modules({});
    const auto t = run(std::string("scf\n") + card + "\nprop after\n");
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"guess:default", "guessmain", "scf", card, "after", "summ:-2",
                                                 "summ:0"}));
  }
}

// ---------------------------------------------------------------- memory

struct MemoryCase {
  const char* name;
  const char* deck;
  int lcore;
  int incore;
  int first_free;  // first word modules are given
  bool warned;
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

const MemoryCase kMemory[] = {
    {"DefaultPool", "prop a\n", 2000000, 0, 1, false},
    {"FileAndMemoryCardsComeFirst", "file\nmem=5\nprop a\n", 5000000, 0, 1, false},
    {"TitleDoesNoWork", "titl water\nmem=5\nprop a\n", 5000000, 0, 1, false},
    {"InCoreWordsReservedAtTheBottom", "mem=5 core=1\nprop a\n", 6000000, 1000000, 1000001, false},
    {"LaterMemoryCardIsIgnored", "prop a\nmem=900\nprop b\n", 2000000, 0, 1, true},
};

class Memory : public DriverRun, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(Memory, PoolIsSizedOnceBeforeTheFirstWorkCard) {
  const MemoryCase& c = GetParam();
  install_test_modules({});
  const auto t = run(c.deck);
  EXPECT_EQ(t.status, 0) << out();
  EXPECT_EQ(xal::getivalf("lcore"), c.lcore);
  EXPECT_EQ(xal::getivalf("incore"), c.incore);
  ASSERT_FALSE(g_nfree.empty());
  for (int nfree : g_nfree) EXPECT_EQ(nfree, c.lcore - c.first_free);
  EXPECT_EQ(out().find("memory card ignored") != std::string::npos, c.warned);
}

INSTANTIATE_TEST_SUITE_P(Decks, Memory, ::testing::ValuesIn(kMemory),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- timing

std::int64_t g_now_ms = 0;

struct TimingCase {
  int step_ms;          // elapsed time of the "prop" step
  const char* elapsed;  // its F9.2 minutes; nullptr: no step lines (0.03 min = 1.8 s or less)
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.step_ms << " ms"; }

class StepTiming : public DriverRun, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(StepTiming, PrintedOnlyAboveThreshold) {
  const TimingCase& c = GetParam();
  g_now_ms = 1000;
  xal::set_system_clock([] { return xal::ClockReading{g_now_ms, 1000, std::int64_t(1) << 40}; });
  install_test_modules({});
  xal::module_table().PROPERTY = [c](int, double*) { g_now_ms += c.step_ms; };
  run("prop a\ntitl\nstop\n");
  const std::string o = out();
  const bool found = o.find("\nProgram step = prop Master CPU time = ") != std::string::npos;
  EXPECT_EQ(found, c.elapsed != nullptr) << o;
  if (c.elapsed) {
    // An empty line and a rule, the step line, a rule and an empty line.
    const std::string rule(72, '=');
    const std::regex block("\n\n" + rule + "\nProgram step = prop Master CPU time = [ \\d]{5}\\d\\.\\d\\d" +
                           " Elapsed time = " + c.elapsed + "\n" + rule + "\n\n");
    EXPECT_TRUE(std::regex_search(o, block)) << o;
  }
  // The other steps took no elapsed time.
  EXPECT_EQ(o.find("Program step = titl"), std::string::npos);
  EXPECT_EQ(o.find("Program step = INIT"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepTiming,
                         ::testing::Values(TimingCase{1700, nullptr}, TimingCase{1800, nullptr},
                                           TimingCase{1900, "     0.03"},
                                           TimingCase{600000, "    10.00"}));

// ---------------------------------------------------------------- parstat

struct ParstatCase {
  const char* why;
  int nslv;
  double cpus, imbal, reduce, bcast;  // the slaves' step statistics (seconds; cpus in minutes)
  double cpumin, elapmin;             // the master's step times
  const char* want;                   // what the unit gets
};

class Parstat : public xaltest::FreshJob, public ::testing::WithParamInterface<ParstatCase> {};

TEST_P(Parstat, LinesAndReset) {
  const ParstatCase& c = GetParam();
  xal::setival("nslv", c.nslv);
  xal::setrval("cpus", c.cpus);
  xal::setrval("imbal", c.imbal);
  xal::setrval("reduce", c.reduce);
  xal::setrval("bcast", c.bcast);
  xal::parstat(6, c.cpumin, c.elapmin);
  EXPECT_EQ(output(), c.want) << c.why;
  if (c.nslv != 0 && c.cpus != 0.0) {
    for (const char* k : {"cpus", "imbal", "reduce", "bcast"}) EXPECT_EQ(xal::getrvalf(k), 0.0) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Parstat,
    ::testing::Values(
        ParstatCase{"serial run: nothing", 0, 3.0, 120.0, 60.0, 30.0, 1.0, 2.0, ""},
        ParstatCase{"no slave time: nothing", 2, 0.0, 120.0, 60.0, 30.0, 1.0, 2.0, ""},
        ParstatCase{"efficiency and time lost", 2, 3.0, 120.0, 60.0, 30.0, 1.0, 2.0,
                    "Total CPU time =      4.00        Efficiency =   2.000 on   2 processors\n"
                    "Time lost due to imbalance =    1.00 Broadcast =    0.50 Reduce =   1.00\n"},
        ParstatCase{"time lost exactly 1 s (the smaller of 1 and 0.6 cpus) is shown", 4, 2.0, 0.5,
                    0.25, 0.25, 1.0, 1.5,
                    "Total CPU time =      3.00        Efficiency =   2.000 on   4 processors\n"
                    "Time lost due to imbalance =    0.00 Broadcast =    0.00 Reduce =   0.00\n"},
        ParstatCase{"time lost below 0.6 cpus when that is under 1 s", 3, 1.0, 0.25, 0.25, 0.0,
                    0.5, 0.5,
                    "Total CPU time =      1.50        Efficiency =   3.000 on   3 processors\n"}));

// ---------------------------------------------------------------- placeholders

const char* const kUnbuiltCards[] = {
    "anfc", "corr"};

class Placeholders : public DriverRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(Placeholders, StopNamingTheCard) {
  const std::string card = GetParam();
  ::testing::internal::CaptureStderr();
  const auto t = run(card + " opt=1\n  more=2\ntext after\n");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1);
  const std::string o = out();
  EXPECT_NE(o.find(xal::pad(" card " + card + " is not available in this build", 256)), std::string::npos)
      << o;
  EXPECT_EQ(o.find("\ntext after\n", o.find("End of XAL input")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cards, Placeholders, ::testing::ValuesIn(kUnbuiltCards),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (ch == '=') ch = 'Q';
                           return n;
                         });

// A card run without the step it needs stops naming that step (the guess
// runs for "gues" and before an "scf" card), not with a store key.
TEST_F(DriverRun, CardsNeedTheirEarlierSteps) {
  const std::string water = "geom=xal\nO 0 0 0.1173\nH 0 0.7572 -0.4692\nH 0 -0.7572 -0.4692\n\n";
  const struct {
    std::string deck;
    const char* message;
  } cases[] = {
      {"gues\n", "No Basis Set has been Defined - Check your Input"},
      {"scf\n", "No Basis Set has been Defined - Check your Input"},
      {"basis=sto-3g\n", "No Geometry has been Defined - the basis card needs a geometry card before it"},
      {"inte prin=1\n", "No Basis Set has been Defined - the inte card needs a basis card before it"},
      {"forc\n", "No SCF has been run - the forc card needs an scf card after the last geometry and basis cards"},
      {water + "basis=sto-3g\nforc\n", "No SCF has been run"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    const auto t = run(c.deck);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.status, 1) << c.deck;
    EXPECT_NE(out().find(c.message), std::string::npos) << c.deck << out();
    EXPECT_EQ(out().find("no such value exists"), std::string::npos) << c.deck;
  }
}

struct SkipCase {
  const char* deck;
  const char* next;  // line read after skip_card; empty at the end
};

TEST(SkipCard, ConsumesTheCardAndItsData) {
  const SkipCase cases[] = {
      {"geom\nO 0 0 0\nH 0 0 1\n\nscf\n", "scf"},
      {"pop x\n  opt=1\n   TEXT later\n", "   TEXT later"},
      {"nbo\n$nbo $end\nendnbo\n", ""},
      {"prop\n", ""},
  };
  const auto dir = xaltest::make_temp_dir("skipcard");
  for (const auto& c : cases) {
    xaltest::reset_program_state();
    {
      std::ofstream f(dir / "deck");
      f << c.deck;
    }
    ASSERT_EQ(xal::io::open(30, (dir / "deck").string()), 0);
    xal::skip_card(30);
    std::string l;
    const int st = xal::io::read_line(30, l);
    EXPECT_EQ(st == 0 ? l : std::string(), c.next) << c.deck;
    xal::io::close(30);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
