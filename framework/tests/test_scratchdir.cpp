// Run folders, run locks and the signal handlers that remove the folders.
//  RunFolder.Made          a private folder (mode 0700, unique name) per
//                          scratch root, the same one for a second call;
//                          a missing root gives none
//  RunFolder.GoesAtTheEnd  the job's end removes every run folder with all
//                          it holds (files never listed, a folder inside),
//                          keeps files outside, puts the old signal
//                          handlers back
//  RunFolder.ProgramReset  the per-test reset ends all of it
//  RunFolderSignals        SIGTERM, SIGINT, SIGHUP in a child process: the
//                          folders go, the child ends by the signal; an
//                          ignored signal stays ignored
//  RunLock                 taken (the job and the process written), held
//                          by this process, busy while another descriptor
//                          holds it (the holder's content returned), free
//                          after the job's end; a file naming another job
//                          is left alone; a symbolic link is refused
//  ScratchRoot             a folder that cannot hold scratch files (missing,
//                          a plain file, no write permission) is named
//                          with the reason; a usable one is left empty
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/scratchdir.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
namespace fs = std::filesystem;

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    xaltest::reset_program_state();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = std::string("scratchdir-") + info->name();
    for (char& c : tag)
      if (c == '/') c = '_';
    dir_ = xaltest::make_temp_dir(tag);
    root_ = dir_.string() + "/";
  }
  void TearDown() override {
    io::remove_job_scratch();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  fs::path dir_;
  std::string root_;
};

using RunFolder = ScratchDir;

TEST_F(RunFolder, Made) {
  const std::string a = io::make_run_folder(root_, "water");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.back(), '/');
  const fs::path pa = fs::path(a).parent_path();
  EXPECT_EQ(pa.parent_path(), dir_);
  EXPECT_TRUE(pa.filename().string().starts_with("xal_run_water.")) << pa;
  EXPECT_EQ(pa.filename().string().size(), std::string("xal_run_water.").size() + 6);
  struct stat st {};
  ASSERT_EQ(::lstat(pa.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(io::make_run_folder(root_, "water"), a) << "one folder per root";

  fs::create_directory(dir_ / "other");
  const std::string long_stem(200, 'x');
  const std::string b = io::make_run_folder((dir_ / "other").string() + "/", long_stem);
  ASSERT_FALSE(b.empty());
  EXPECT_NE(b, a);
  EXPECT_EQ(fs::path(b).parent_path().filename().string().size(), 8 + 64 + 1 + 6) << "the stem cut to 64";
  EXPECT_EQ(io::run_folder_count(), 2);

  EXPECT_EQ(io::make_run_folder((dir_ / "missing").string() + "/", "water"), "");
  EXPECT_EQ(io::run_folder_count(), 2);
}

TEST_F(RunFolder, GoesAtTheEnd) {
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  const std::string run = io::make_run_folder(root_, "job");
  ASSERT_FALSE(run.empty());
  struct sigaction during {};
  ::sigaction(SIGTERM, nullptr, &during);
  EXPECT_NE(during.sa_handler, before.sa_handler) << "the folder's handler is installed";

  std::ofstream(run + "xal_scr_job.dii") << "d";
  std::ofstream(run + "unlisted") << "u";
  fs::create_directories(run + "deeper/still");
  std::ofstream(run + "deeper/still/f") << "f";
  io::set_scratch_prefix(run + "xal_scr_job");
  io::OpenSpec how;
  ASSERT_EQ(io::open(60, run + "xal_scr_job.12", how), 0);  // open at the end
  std::ofstream(dir_ / "xal_scr_job-kept.11") << "kept";

  io::remove_job_scratch();
  EXPECT_FALSE(fs::exists(run));
  EXPECT_FALSE(io::is_open(60));
  EXPECT_EQ(slurp(dir_ / "xal_scr_job-kept.11"), "kept");
  EXPECT_EQ(io::run_folder_count(), 0);
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the old handler is back";
  // A new job makes a new folder.
  const std::string next = io::make_run_folder(root_, "job");
  EXPECT_NE(next, run);
  EXPECT_TRUE(fs::is_directory(next));
}

// The program's reset (every test's start) ends the run: folders, locks,
// handlers and the keep prefix.
TEST_F(RunFolder, ProgramResetClearsTheRunsState) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  const std::string run = io::make_run_folder(root_, "job");
  std::string found;
  ASSERT_EQ(io::take_run_lock(root_ + "job.lock", "/a/job", found), io::LockResult::Taken);
  io::set_keep_prefix(root_ + "xal_scr_job-kept");
  xaltest::reset_program_state();
  EXPECT_FALSE(fs::exists(run));
  EXPECT_EQ(io::run_folder_count(), 0);
  EXPECT_EQ(io::keep_prefix(), "");
  const int fd = ::open((root_ + "job.lock").c_str(), O_RDWR);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is free";
  ::close(fd);
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

struct SignalCase {
  const char* name;
  int sig;
  bool ignored;  // ignored before the folder was made (nohup)
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
constexpr SignalCase kSignals[] = {
    {"Term", SIGTERM, false}, {"Int", SIGINT, false}, {"Hup", SIGHUP, false}, {"IgnoredHup", SIGHUP, true}};

class RunFolderSignals : public ScratchDir, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(RunFolderSignals, RemoveTheFoldersAndEndTheProgram) {
  const SignalCase& c = GetParam();
  fs::create_directory(dir_ / "second");
  const std::string roots[] = {root_, (dir_ / "second").string() + "/"};
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child: two run folders with files, then the signal. Only
    // async-signal-safe calls after the fork besides the folder's making.
    ::signal(c.sig, c.ignored ? SIG_IGN : SIG_DFL);
    for (const std::string& r : roots) {
      const std::string run = io::make_run_folder(r, "job");
      if (run.empty()) ::_exit(3);
      const int fd = ::open((run + "xal_scr_job.dii").c_str(), O_CREAT | O_WRONLY, 0600);
      if (fd < 0) ::_exit(4);
      ::close(fd);
    }
    ::raise(c.sig);
    ::_exit(0);  // the signal was ignored
  }
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  if (c.ignored) {
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
  } else {
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_EQ(WTERMSIG(st), c.sig);
  }
  for (const std::string& r : roots) {
    int left = 0;
    for (const auto& e : fs::directory_iterator(r)) left += e.path().filename().string().starts_with("xal_run_");
    EXPECT_EQ(left, c.ignored ? 1 : 0) << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunFolderSignals, ::testing::ValuesIn(kSignals),
                         [](const auto& i) { return std::string(i.param.name); });

using RunLock = ScratchDir;

TEST_F(RunLock, TakenBusyForeignAndFreed) {
  const std::string path = root_ + "job.lock";
  const std::string mine = "/a/job\n" + std::to_string(::getpid()) + "\n";
  std::string found = "x";
  ASSERT_EQ(io::take_run_lock(path, "/a/job", found), io::LockResult::Taken);
  EXPECT_EQ(found, "") << "a new file";
  EXPECT_EQ(slurp(path), mine);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(io::take_run_lock(path, "/a/job", found), io::LockResult::Taken) << "held by this process";

  // Another holder (its own open file description, as another process has).
  const int other = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "held";
  io::remove_job_scratch();  // the job's end releases it
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::pwrite(other, "/a/job\n42\n", 10, 0), 10);
  ASSERT_EQ(::ftruncate(other, 10), 0);
  EXPECT_EQ(io::take_run_lock(path, "/a/job", found), io::LockResult::Busy);
  EXPECT_EQ(found, "/a/job\n42\n") << "what the holder's file says";
  EXPECT_EQ(slurp(path), "/a/job\n42\n") << "a busy lock changes nothing";
  ::close(other);

  // A file that names another job is never taken over, nor changed.
  EXPECT_EQ(io::take_run_lock(path, "/b/job", found), io::LockResult::Foreign);
  EXPECT_EQ(found, "/a/job\n42\n");
  EXPECT_EQ(slurp(path), "/a/job\n42\n");
  const int probe = ::open(path.c_str(), O_RDWR);
  EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << "no lock kept";
  ::close(probe);

  EXPECT_EQ(io::take_run_lock(path, "/a/job", found), io::LockResult::Taken);
  EXPECT_EQ(found, "/a/job\n42\n") << "as the last holder left it";
  EXPECT_EQ(slurp(path), mine);
}

TEST_F(RunLock, RefusesASymbolicLinkAndAMissingFolder) {
  std::ofstream(dir_ / "victim") << "v";
  fs::create_symlink(dir_ / "victim", dir_ / "job.lock");
  std::string found;
  EXPECT_EQ(io::take_run_lock(root_ + "job.lock", "/a/job", found), io::LockResult::Failed);
  EXPECT_EQ(slurp(dir_ / "victim"), "v");
  EXPECT_EQ(io::take_run_lock(root_ + "missing/job.lock", "/a/job", found), io::LockResult::Failed);
}

using ScratchRoot = ScratchDir;

TEST_F(ScratchRoot, FaultNamesWhyAFolderCannotHoldFiles) {
  std::ofstream(dir_ / "plain") << "p";
  fs::create_directory(dir_ / "ok");
  struct Case {
    std::string dir, fault;
  };
  const Case cases[] = {
      {root_ + "ok", ""},
      {root_ + "ok/", ""},
      {root_ + "missing/", "does not exist"},
      {root_ + "plain", "is not a folder"},
      {root_ + "plain/", "is not a folder"},
      {root_ + "plain/below/", "does not exist"},
  };
  for (const auto& c : cases) EXPECT_EQ(io::scratch_root_fault(c.dir), c.fault) << c.dir;
  EXPECT_TRUE(fs::is_empty(dir_ / "ok")) << "the probe file is removed";
  // Without write permission (root writes anyway: the create attempt decides).
  fs::create_directory(dir_ / "ro");
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string ro = io::scratch_root_fault(root_ + "ro");
  if (::geteuid() != 0) EXPECT_EQ(ro, "cannot be written (Permission denied)");
  else EXPECT_EQ(ro, "");
  fs::permissions(dir_ / "ro", fs::perms::owner_all);
}

}  // namespace
