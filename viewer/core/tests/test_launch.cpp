// Child processes: argument vectors without a shell, pipes that cannot
// deadlock, liveness, termination of a stubborn child, no zombies; the
// clock and the small text routines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "viewer/core/launch.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testing_support::TempDir;

const std::string kChild = ORVANE_TEST_CHILD;

// Everything the descriptor gives until its end.
std::string read_all(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) s.append(buf, std::size_t(n));
  return s;
}

// Sends the program's standard error to /dev/null while alive (the child
// writes 1 MB there).
class QuietStderr {
 public:
  QuietStderr() : saved_(::dup(2)) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(null);
  }
  ~QuietStderr() {
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_;
};

bool is_zombie_or_gone(pid_t pid) {
  // Our own child that was reaped is gone: waitpid knows it no more.
  return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(Launch, SplitsCommandsIntoWordsWithoutAShell) {
  const struct {
    const char* command;
    std::vector<std::string> words;
  } cases[] = {
      {"xyzmorph  -f xyz", {"xyzmorph", "-f", "xyz"}},
      {"\"/opt/my tools/conv\" a\tb", {"/opt/my tools/conv", "a", "b"}},
      {"say \"a \\\"quoted\\\" word\"", {"say", "a \"quoted\" word"}},
      {"x 'single $HOME ; rm'", {"x", "single $HOME ; rm"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"  ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_command(c.command), c.words) << c.command;
}

TEST(Launch, ArgumentsArriveWholeAndPipesDoNotDeadlock) {
  std::ostringstream err;
  int out = -1, in = -1, errfd = -1;
  pid_t pid;
  std::string echoed;
  const std::string input(200000, 'i');  // more than a pipe holds
  {
    QuietStderr quiet;
    pid = launch_ext_app({kChild, "3", "with blank", "a \"quote\"", "$HOME;ls"}, out, in, errfd,
                         err);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(errfd, -1);
    // Feed the input from a thread while this one reads the output.
    std::thread feeder([&] {
      std::size_t done = 0;
      while (done < input.size()) {
        const ssize_t n = ::write(in, input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
      }
      ::close(in);
    });
    echoed = read_all(out);
    feeder.join();
    ::close(out);
  }
  EXPECT_EQ(wait_child(pid, 60.0), 3);
  const std::string args =
      "[" + kChild + "]\n[3]\n[with blank]\n[a \"quote\"]\n[$HOME;ls]\n";
  ASSERT_GE(echoed.size(), args.size());
  EXPECT_EQ(echoed.substr(0, args.size()), args);
  EXPECT_EQ(echoed.substr(args.size()), input);
  EXPECT_TRUE(is_zombie_or_gone(pid));
  EXPECT_EQ(err.str(), "");
}

TEST(Launch, LivenessAndReaping) {
  std::ostringstream err;
  int out, in, errfd;
  const pid_t pid = launch_ext_app({kChild, "0", "sleep"}, out, in, errfd, err);
  ASSERT_GT(pid, 0);
  char c;
  ASSERT_EQ(::read(out, &c, 1), 1);  // it has started
  EXPECT_EQ(process_alive(pid), 1);
  EXPECT_EQ(kill_ext_app(pid), 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (process_alive(pid) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(process_alive(pid), 0);
  EXPECT_TRUE(is_zombie_or_gone(pid));
  ::close(out);
  ::close(in);
  EXPECT_EQ(process_alive(1), 0);  // not a child of ours
  EXPECT_EQ(kill_ext_app(1), 0);
  EXPECT_EQ(process_alive(-5), 0);

  // A quick child: alive is 1 until it has exited, then 0, and it is reaped.
  pid_t quick;
  {
    QuietStderr quiet;
    quick = launch_ext_app({kChild, "0"}, out, in, errfd, err);
    ::close(in);
    read_all(out);
  }
  ::close(out);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (process_alive(quick) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(process_alive(quick), 0);
  EXPECT_TRUE(is_zombie_or_gone(quick));
  EXPECT_EQ(err.str(), "");
}

TEST(Launch, AChildIgnoringTermIsKilledWithinThreeSeconds) {
  std::ostringstream err;
  int out, in, errfd;
  const pid_t pid = launch_ext_app({kChild, "0", "ignore-term"}, out, in, errfd, err);
  ASSERT_GT(pid, 0);
  char c;
  ASSERT_EQ(::read(out, &c, 1), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kill_ext_app(pid), 1);
  // kill_ext_app returns at once; the child is ended in the background.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(4))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_NE(::kill(pid, 0), 0);  // gone, not a zombie
  ::close(out);
  ::close(in);
}

// A command word is found as a shell finds it: a word with "/" as it is
// (when it can be run), a bare name in the PATH folders in order, an empty
// entry being the current folder.
TEST(Launch, FindsProgramsAsAShellDoes) {
  TempDir d;
  namespace fs = std::filesystem;
  for (const char* f : {"a/tool", "b/tool", "b/other", "a/plain"}) {
    fs::create_directories(fs::path(d / f).parent_path());
    testing_support::write_file(d / f, "#!/bin/sh\n");
    fs::permissions(d / f, std::string(f) == "a/plain" ? fs::perms::owner_read : fs::perms::owner_all);
  }
  fs::create_directories(d / "c/tool");  // a folder of the name runs nothing
  const std::string a = d / "a", b = d / "b", c = d / "c";
  struct Case {
    std::string word, path_list, want;
  };
  const Case cases[] = {
      {"tool", a + ":" + b, a + "/tool"},
      {"tool", c + ":" + b + ":" + a, b + "/tool"},
      {"other", a + ":" + b, b + "/other"},
      {"plain", a, ""},                     // not executable
      {"tool", "/nonexistent:" + c, ""},
      {"tool", "", "./tool"},               // the empty entry: the current folder
      {"tool", "/nonexistent:", "./tool"},
      {a + "/tool", "", a + "/tool"},       // a path is taken as it is
      {a + "/plain", b, ""},
      {c + "/tool", b, ""},
      {"", a, ""},
  };
  const auto here = fs::current_path();
  fs::current_path(a);
  for (const Case& k : cases) EXPECT_EQ(find_program(k.word, k.path_list), k.want) << k.word << " in " << k.path_list;
  fs::current_path(here);
  // the child starts from the program found on PATH
  std::ostringstream err;
  EXPECT_EQ(wait_child(CreateChildProcess({"true"}, -1, -1, -1, err), 60.0), 0) << err.str();
}

TEST(Launch, NoProgramGivesAMessageAndDescriptors) {
  std::ostringstream err;
  int out = -1, in = -1, errfd = -1;
  EXPECT_EQ(launch_ext_app({"/no/such/program"}, out, in, errfd, err), -1);
  EXPECT_EQ(err.str(), "CreateProcess failed\n");
  EXPECT_GE(out, 0);
  EXPECT_GE(in, 0);
  EXPECT_NE(::fcntl(out, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(in, F_GETFD) & FD_CLOEXEC, 0);
  ::close(out);
  ::close(in);
  std::ostringstream err2;
  EXPECT_EQ(launch_ext_app({}, out, in, errfd, err2), -1);
  EXPECT_EQ(err2.str(), "CreateProcess failed\n");
  ::close(out);
  ::close(in);
}

TEST(Launch, ClockAndTextRoutines) {
  TimeVal tv{};
  TimeZone tz{-1, -1};
  const long before = long(std::time(nullptr));
  EXPECT_EQ(gettimeofday(&tv, &tz), 0);
  EXPECT_GE(tv.tv_sec, before);
  EXPECT_LE(tv.tv_sec, before + 1);
  EXPECT_GE(tv.tv_usec, 0);
  EXPECT_LT(tv.tv_usec, 1000000);
  EXPECT_GE(tz.tz_dsttime, 0);
  EXPECT_EQ(gettimeofday(nullptr, nullptr), 0);
  const char* s = "a.b.c";
  EXPECT_EQ(my_index(s, '.'), s + 1);
  EXPECT_EQ(rmy_index(s, '.'), s + 3);
  EXPECT_EQ(my_index("abc", '.'), nullptr);
  EXPECT_EQ(rmy_index("abc", '.'), nullptr);
  EXPECT_EQ(my_index(nullptr, '.'), nullptr);
  EXPECT_EQ(my_strcmp(nullptr, nullptr), 0);
  EXPECT_EQ(my_strcmp("a", nullptr), -1);
  EXPECT_EQ(my_strcmp(nullptr, "a"), -1);
  EXPECT_LT(my_strcmp("abc", "abd"), 0);
  EXPECT_EQ(my_strncmp("abc", "abd", 2), 0);
  EXPECT_EQ(my_strncmp(nullptr, "x", 3), -1);
}

}  // namespace
}  // namespace orvane
