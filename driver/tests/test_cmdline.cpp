// Command line, job start-up and job environment.
//  CommandLine   the argument table: input name, options, dry runs
//  MemoryCard    memory card values in 64 bits; the pool's 32-bit limit
//  JobNames      job, file and scratch names from the input name
//  Directories   root, basis and scratch folders; the per-user scratch
//                folder and its ownership checks; CheckScratch
//  Rdline        the line copy rules; rndseed
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/jobenv.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;
using drvtest::DriverRun;
using drvtest::EnvGuard;

// ---------------------------------------------------------------- command line

struct ArgCase {
  std::vector<std::string> args;  // after the program name
  // Input name that cmdline must return; xaljob.inp stands for a command line that names none.
  const char* input;
  // Expected named value "tim" after the call, 1 only where -Tim is given.
  int tim;
};

// Fixture for calls of cmdline without a whole job: it supplies the named values that the version
// message prints and opens unit 0 as a scratch file.
class CommandLine : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    // These three words are joined in the version message, giving "3.3 - 19 - linux64" in the
    // dry-run test below.
    xal::setchval("version", "3.3");
    xal::setchval("revision", "19");
    xal::setchval("archit", "linux64");
    xal::io::OpenSpec s;
    s.status = xal::io::Status::Scratch;
    xal::io::open(0, "", s);
  }
  void TearDown() override {
    // The argument list is program-wide, so it is emptied before the next test can see it.
    xal::set_command_args({});
    FreshJob::TearDown();
  }
};

// The rows fix the parsing rules. The first name wins, even over a later -i. Option words ignore
// case while file names keep theirs. -np and -F swallow the word after them, so "-np 4 a.inp"
// gives a.inp and not 4, but an unknown option swallows nothing. An option that ends the line
// without its value is accepted.
TEST_F(CommandLine, InputNameAndOptions) {
  const ArgCase cases[] = {
      {{}, "xaljob.inp", 0},
      {{"water.inp"}, "water.inp", 0},
      {{"Water"}, "Water", 0},
      {{"-i"}, "xaljob.inp", 0},
      {{"-i", "a.inp"}, "a.inp", 0},
      {{"--INPUT", "B.Inp"}, "B.Inp", 0},
      {{"a.inp", "b.inp"}, "a.inp", 0},
      {{"a.inp", "-i", "b.inp"}, "a.inp", 0},
      {{"-np", "4", "a.inp"}, "a.inp", 0},
      {{"-F", "x.inp", "a.inp"}, "a.inp", 0},
      {{"-unknown", "a.inp"}, "a.inp", 0},
      {{"-Tim", "a.inp"}, "a.inp", 1},
      {{"a.inp", "-np"}, "a.inp", 0},
  };
  for (const auto& c : cases) {
    // Cleared for each row, since the 1 left by the -Tim row would otherwise fail the row after
    // it.
    xal::setival("tim", 0);
    std::vector<std::string> argv{"prog/XALv33"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    xal::set_command_args(argv);
    std::string prog, inp;
    xal::cmdline(prog, inp);
    EXPECT_EQ(prog, "prog/XALv33");
    EXPECT_EQ(inp, c.input) << ::testing::PrintToString(c.args);
    EXPECT_EQ(xal::getivalf("tim"), c.tim) << ::testing::PrintToString(c.args);
  }
  // The -ERR option shows in the named value "stderr" rather than in the returned names, so it is
  // checked apart from the table.
  xal::set_command_args({"x", "-ERR"});
  std::string prog, inp;
  xal::cmdline(prog, inp);
  EXPECT_EQ(xal::getivalf("stderr"), 1);
}

// Version and help requests end the program from inside cmdline with status 0 and no error text,
// even when an input name stands before or after them.
TEST_F(CommandLine, VersionAndHelpEndTheProgram) {
  struct DryCase {
    std::vector<std::string> args;
    const char* shows;
  };
  const DryCase cases[] = {
      {{"x", "-V"}, "XAL Version: 3.3 - 19 - linux64"},
      {{"x", "--version", "job.inp"}, "XAL Version: 3.3 - 19 - linux64"},
      {{"x", "job.inp", "-HELP"}, "The program is exiting."},
  };
  for (const auto& c : cases) {
    // Unit 0 is closed and opened anew so that each case starts with an empty scratch file.
    xal::io::close(0);
    xal::io::OpenSpec s;
    s.status = xal::io::Status::Scratch;
    xal::io::open(0, "", s);
    xal::set_command_args(c.args);
    ::testing::internal::CaptureStderr();
    // cmdline does not return in these cases; expect_termination catches the stop and hands back
    // its status and text.
    const auto t = xaltest::expect_termination([] {
      std::string prog, inp;
      xal::cmdline(prog, inp);
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.text, "");
    EXPECT_NE(err.find("XAL dry run message:"), std::string::npos) << err;
    EXPECT_NE(err.find(c.shows), std::string::npos) << err;
    EXPECT_NE(err.find("The program is exiting."), std::string::npos) << err;
  }
}

// ---------------------------------------------------------------- memory card

struct MemCase {
  const char* card;
  // Expected results, all in words and not in the millions that a card may use.
  std::int64_t mem, core, disk;
};

using MemoryCard = xaltest::FreshJob;

// Small numbers count in millions of words and larger ones in single words. For mem the last small
// value is 2000, so mem=2000 gives 2000000000 and mem=2001 gives 2001; for core 1999 is still in
// millions and 2000 is not. core is added to mem: "mem=10 core=1999" gives 2009000000. disk is in
// words, and 5000000 comes back as 1000000. When both forms are present, %mem wins over mem.
TEST_F(MemoryCard, ValuesInWords) {
  constexpr std::int64_t M = 1000000;
  const MemCase cases[] = {
      {"mem=100", 100 * M, 0, 0},
      {"mem=5000", 5000, 0, 0},
      {"mem=2000", 2000 * M, 0, 0},
      {"mem=2001", 2001, 0, 0},
      {"%mem=3", 3 * M, 0, 0},
      {"mem=7 %mem=3", 3 * M, 0, 0},
      {"mem=0", 2 * M, 0, 0},
      {"mem=10 core=1999", 1999 * M + 10 * M, 1999 * M, 0},
      {"mem=2000 core=1999", 2000 * M + 1999 * M, 1999 * M, 0},
      {"mem=1 core=2000", 2000 + M, 2000, 0},
      {"mem=1 disk=5000000", M, 0, M},
      {"mem=1 disk=300", M, 0, 300},
  };
  for (const auto& c : cases) {
    xal::io::close(30);
    {
      std::ofstream f(dir / "deck");
      f << c.card << "\nnext\n";
    }
    ASSERT_EQ(xal::io::open(30, (dir / "deck").string()), 0);
    // rdmemcard changes these in place, so each row starts from the defaults again. The mem=0 row
    // relies on this: it leaves the 2000000 set here.
    std::int64_t mem = 2 * M, core = 0, disk = 0;
    xal::rdmemcard(30, mem, core, disk);
    EXPECT_EQ(mem, c.mem) << c.card;
    EXPECT_EQ(core, c.core) << c.card;
    EXPECT_EQ(disk, c.disk) << c.card;
    std::string l;
    // Only the memory card's own line may be consumed, so the next read must give the line after
    // it.
    xal::io::read_line(30, l);
    EXPECT_EQ(l, "next") << c.card;
  }
}

// 3999000000 is what "mem=2000 core=1999" yields in the table above: a valid 64-bit card value,
// yet beyond the 2147483647 words that a 32-bit index can reach.
TEST_F(MemoryCard, PoolBeyond32BitIndicesStops) {
  std::int64_t words = 3999000000;
  int ioff = -1;
  xaltest::expect_termination([&] { xal::allocmem(words, ioff); });
  EXPECT_NE(output().find(" memory request of 3999000000 words exceeds the largest work pool of 2147483647 words"),
            std::string::npos)
      << output();
}

// allocmem counts as the first request but takes nothing from the 100 free words. getmem can then
// hand out the whole pool, and its index starts at 1, not 0.
TEST_F(MemoryCard, AllocmemPlacesTheFirstRequest) {
  std::int64_t words = 100;
  int ioff = -1;
  xal::allocmem(words, ioff);
  EXPECT_EQ(ioff, 0);
  int nreq, nmark;
    xal::PoolWord lastw, avail, highw, basem1;
  xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
  EXPECT_EQ(nreq, 1);
  EXPECT_EQ(avail, 100);
  int idx = 0;
  xal::getmem(100, idx);
  EXPECT_EQ(idx, 1);
}

// ---------------------------------------------------------------- job names

struct NameCase {
  // Unlike in ArgCase, the program name is included as the first word.
  std::vector<std::string> args;
  const char* deck;     // file the deck is written to
  // Expected job name: the input name without its last extension but with its folder part.
  const char* jobname;
  const char* outfile;  // the job's output file
};

using JobNames = DriverRun;

// A name without an extension finds its deck with .inp added. Only the last extension is cut, so
// a.b.c becomes a.b, and a dot in a folder name does not count: ./d.x/job keeps its full path.
TEST_F(JobNames, FromTheInputName) {
  const NameCase cases[] = {
      {{"XALv33", "water"}, "water.inp", "water", "water.out"},
      {{"XALv33", "water.inp"}, "water.inp", "water", "water.out"},
      {{"XALv33", "sub/Water.inp"}, "sub/Water.inp", "sub/Water", "sub/Water.out"},
      {{"XALv33", "a.b.c"}, "a.b.c", "a.b", "a.b.out"},
      {{"XALv33", "./d.x/job"}, "d.x/job.inp", "./d.x/job", "d.x/job.out"},
  };
  for (const auto& c : cases) {
    const auto t = run("text ran\n", c.args, c.deck);
    EXPECT_EQ(t.status, 0) << c.deck;
    // Named values outlive the run, which lets the test read them here and makes the reset at the
    // end of the loop necessary.
    EXPECT_EQ(xal::getchtrim("jobname"), c.jobname);
    std::string base = c.jobname;
    // Drops the folder part, so sub/Water becomes Water; without a slash the whole name is kept.
    base = base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
    // The prefix lies in the job's run folder in the scratch directory,
    // gone with the job.
    const fs::path scrf = xal::getchtrim("scrf");
    EXPECT_EQ(scrf.filename(), "xal_scr_" + base);
    // Two levels up, because the path is scr/xal_run_water.<suffix>/xal_scr_water for the job
    // water.
    EXPECT_EQ(scrf.parent_path().parent_path(), dir / "scr");
    EXPECT_TRUE(scrf.parent_path().filename().string().starts_with("xal_run_" + base + ".")) << scrf;
    EXPECT_FALSE(fs::exists(scrf.parent_path())) << scrf;
    const std::string o = file(c.outfile);
    // The search starts at the end-of-input line, so an earlier copy of the words does not count.
    // If that line is absent, the inner find returns npos and the check fails as well.
    EXPECT_NE(o.find("\ntext ran\n", o.find("End of XAL input")), std::string::npos) << c.outfile;
    xaltest::reset_program_state();
  }
}

// With no input name the job reads xaljob.inp and prints to standard output. No xaljob.out may
// appear, while the log file is still written.
TEST_F(JobNames, DefaultJobWritesToStandardOutput) {
  ::testing::internal::CaptureStdout();
  const auto t = run("text ran\n", {"XALv33"}, "xaljob.inp");
  const std::string so = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(t.status, 0);
  EXPECT_NE(so.find("\ntext ran\n"), std::string::npos);
  EXPECT_NE(so.find("\nTermination on "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "xaljob.out"));
  EXPECT_NE(file("xaljob.log").find("Termination on "), std::string::npos);
}

// "sub/" leaves nothing after the slash to name the job by, so the run must stop with status 1,
// whatever deck exists.
TEST_F(JobNames, EmptyBaseNameStops) {
  ::testing::internal::CaptureStderr();
  const auto t = run("stop\n", {"XALv33", "sub/"}, "x.inp");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(err.find("Empty basename: sub/"), std::string::npos) << err;
}

// ---------------------------------------------------------------- directories

class Directories : public xaltest::FreshJob {
 protected:
  EnvGuard env;
  std::string user() const {
    const char* u = std::getenv("USER");
    return u && *u ? u : "";
  }
};

// The root is kept exactly as given, with or without a final slash, but the basis folder must end
// in exactly one: both /x/root and /x/root/ lead to /x/root/basis/. XAL_BASDIR, when set, replaces
// that default.
TEST_F(Directories, RootAndBasisFromTheEnvironment) {
  struct Case {
    const char* root;
    const char* basdir;
    std::string want_root, want_basdir;
  };
  const Case cases[] = {
      {"/x/root", nullptr, "/x/root", "/x/root/basis/"},
      {"/x/root/", nullptr, "/x/root/", "/x/root/basis/"},
      {"/x/root", "/y/b", "/x/root", "/y/b/"},
      {"/x/root", "/y/b/", "/x/root", "/y/b/"},
  };
  fs::create_directory(dir / "scr");
  env.set("XAL_SCRDIR", (dir / "scr").string());
  std::ofstream(dir / "deck.inp") << "stop\n";
  // jobstart is called directly here, so the named values of the earlier start-up steps are filled
  // in by hand.
  for (const char* k : {"version", "revision", "archit", "hostname", "progname"}) xal::setchval(k, "x");
  for (const auto& c : cases) {
    env.set("XAL_ROOT", c.root);
    // A null basdir removes the variable instead of setting it to an empty string.
    env.set("XAL_BASDIR", c.basdir ? std::optional<std::string>(c.basdir) : std::nullopt);
    xal::setchval("jobname", "job");
    // Units left open by the previous round are closed before jobstart opens its own.
    xal::io::close_all();
    xal::jobstart((dir / "deck.inp").string());
    EXPECT_EQ(xal::getchtrim("xal_root"), c.want_root);
    EXPECT_EQ(xal::getchtrim("BASDIR"), c.want_basdir);
  }
  // Without XAL_ROOT: the installation root or the program's folder.
  env.set("XAL_ROOT", std::nullopt);
  xal::set_xal_root();
  // Which folder is found depends on the installation, so the test asks only that it exists.
  EXPECT_TRUE(fs::is_directory(xal::getchtrim("xal_root")));
}

// setscrdir takes the given folder by name and adds the final slash; whether it can be written to
// is the concern of CheckScratch.
TEST_F(Directories, ScratchFromXalScrdir) {
  env.set("XAL_SCRDIR", "/some/dir");
  xal::setscrdir();
  EXPECT_EQ(xal::getchtrim("scrdir"), "/some/dir/");
  EXPECT_EQ(xal::io::scratch_folder(), "/some/dir/") << "anonymous scratch files go there too";
}

// Without XAL_SCRDIR the folder is xal-<USER> under TMPDIR, made on demand and open to its owner
// only.
TEST_F(Directories, DefaultScratchIsAPrivateFolder) {
  env.set("XAL_SCRDIR", std::nullopt);
  env.set("TMPDIR", dir.string());
  env.set("USER", "tester");
  const fs::path mine = dir / "xal-tester";

  xal::setscrdir();
  EXPECT_EQ(xal::getchtrim("scrdir"), mine.string() + "/");
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link to a folder would not pass as one.
  ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // An existing folder of ours with wider permissions is narrowed.
  ::chmod(mine.c_str(), 0755);
  xal::setscrdir();
  ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Without TMPDIR the folder is made in /tmp.
  env.set("TMPDIR", std::nullopt);
  // The process number keeps test runs that share /tmp out of each other's folder.
  const std::string who = "xaltest-" + std::to_string(::getpid());
  env.set("USER", who);
  xal::setscrdir();
  EXPECT_EQ(xal::getchtrim("scrdir"), "/tmp/xal-" + who + "/");
  EXPECT_TRUE(fs::is_directory("/tmp/xal-" + who));
  // This folder lies outside the test's own directory, so it is removed here. The checks above are
  // EXPECTs, so a failed one still reaches this line.
  fs::remove("/tmp/xal-" + who);
}

// An entry of the expected name that is not a real folder of this user must stop the job rather
// than be used.
TEST_F(Directories, ForeignScratchFolderStops) {
  env.set("XAL_SCRDIR", std::nullopt);
  env.set("TMPDIR", dir.string());
  env.set("USER", "tester");
  const fs::path mine = dir / "xal-tester";
  fs::create_directory(dir / "elsewhere");

  struct Case {
    const char* what;
    std::function<void()> make;
    const char* message;
  };
  std::vector<Case> cases = {
      {"symbolic link", [&] { fs::create_directory_symlink(dir / "elsewhere", mine); }, "is not a folder"},
      {"plain file", [&] { std::ofstream(mine) << "x"; }, "is not a folder"},
  };
  // Giving a folder to another owner takes root rights, so this case is added only then.
  if (::geteuid() == 0)
    cases.push_back({"other owner",
                     [&] {
                       fs::create_directory(mine);
                       // On failure ASSERT leaves only this lambda; the test goes on to its
                       // message check.
                       ASSERT_EQ(::chown(mine.c_str(), 12345, 12345), 0);
                     },
                     "belongs to another user"});
  for (const auto& c : cases) {
    // Clears what the previous case made. For the symbolic link this deletes the link and not the
    // folder it points to.
    fs::remove_all(mine);
    c.make();
    // Each case gets unit 6 opened afresh, so the stop has an output file to write to.
    xal::io::close_all();
    xal::io::open(6, (dir / "out.txt").string());
    ::testing::internal::CaptureStderr();
    xaltest::expect_termination([] { xal::setscrdir(); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("** Error no."), std::string::npos) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
  }
}

// Both the folder and the scratch prefix point below a path that does not exist, so CheckScratch
// must stop and explain itself in the job's output.
TEST_F(Directories, CheckScratchStopsWithoutAWritableFolder) {
  xal::setchval("scrdir", "/nonexistent/dir/");
  xal::setchval("scrf", "/nonexistent/dir/xal_scr_job");
  xaltest::expect_termination([] { xal::CheckScratch(); });
  const std::string o = read_file("out.txt");
  EXPECT_NE(o.find(" Scratch directory/nonexistent/dir/ does not exist\n"), std::string::npos) << o;
  EXPECT_NE(o.find("** Error no. 2 in CheckScratch **"), std::string::npos);
  EXPECT_NE(o.find(" Please create a scratch directory with write permission"), std::string::npos);
}

// ---------------------------------------------------------------- rdline

using Rdline = xaltest::FreshJob;

// The input holds one case for each rule: a tab becomes a blank, trailing blanks and the carriage
// return go, 310 characters are cut to 300, empty lines and leading blanks stay, and a last line
// without a line end gets one.
TEST_F(Rdline, CopiesLinesByTheDeckRules) {
  {
    std::ofstream f(dir / "in.txt", std::ios::binary);
    f << "a\tb  \r\n" << std::string(310, 'x') << "\n\n  c\r\nlast";
  }
  xal::io::open(20, (dir / "in.txt").string());
  xal::io::open(21, (dir / "copy.txt").string());
  xal::rdline(20, 21);
  // Closed before the file is read back, so that all copied lines are on disk.
  xal::io::close(21);
  EXPECT_EQ(read_file("copy.txt"), "a b\n" + std::string(300, 'x') + "\n\n  c\nlast\n");
}

// A seed of 0 asks for a value: XAL_SEED if set, otherwise the process number. A nonzero seed such
// as 5 is left alone.
TEST_F(Rdline, SeedFromTheEnvironmentOrTheProcess) {
  EnvGuard env;
  env.set("XAL_SEED", "17");
  int seed = 0;
  xal::rndseed(seed);
  EXPECT_EQ(seed, 17);
  env.set("XAL_SEED", std::nullopt);
  // Back to 0, since the 17 from the first call would be kept as a given seed.
  seed = 0;
  xal::rndseed(seed);
  EXPECT_EQ(seed, int(::getpid()));
  seed = 5;
  xal::rndseed(seed);
  EXPECT_EQ(seed, 5);
}

}  // namespace
