// Environment and child-process tests.
//  HostName     the variable order COMPUTERNAME, HOSTNAME, HOST, then the
//               system's name.
//  RunProcess   arguments with blanks and quotes reach the child unchanged
//               (no shell), exit status, stdout redirect, missing program.
//  ExeDir       the directory of the test program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/sysenv.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears a variable for one scope.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v, had_ = true;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~EnvGuard() {
    if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(HostName, VariableOrder) {
  char sys[256] = {};
  gethostname(sys, sizeof sys - 1);
  struct {
    const char *computername, *hostname, *host, *expected;
  } cases[] = {
      {"win", "lin", "csh", "win"},
      {nullptr, "lin", "csh", "lin"},
      {"", "  ", "csh", "csh"},
      {nullptr, nullptr, nullptr, sys},
  };
  for (const auto& c : cases) {
    EnvGuard a("COMPUTERNAME", c.computername), b("HOSTNAME", c.hostname), d("HOST", c.host);
    EXPECT_EQ(xal::host_name(), c.expected);
  }
  EnvGuard e("XAL_TEST_UNSET_VARIABLE", nullptr);
  EXPECT_EQ(xal::getenv_str("XAL_TEST_UNSET_VARIABLE"), "");
}

class RunProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = xaltest::make_temp_dir("sysenv");
    script_ = (dir_ / "child.sh").string();
    // Prints each argument on its own line between brackets, exits with $1.
    std::ofstream(script_) << "#!/bin/sh\ncode=$1\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                              "exit $code\n";
    chmod(script_.c_str(), 0755);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string slurp(const std::string& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  fs::path dir_;
  std::string script_;
};

TEST_F(RunProcess, ArgumentsReachTheChildUnchanged) {
  const std::string out = (dir_ / "out.txt").string();
  std::ofstream(out) << "stale result";
  int rc = xal::run_process({script_, "3", "two words", "it's \"quoted\"", "$HOME;`x`", ""}, out);
  EXPECT_EQ(rc, 3);
  EXPECT_EQ(slurp(out), "[3]\n[two words]\n[it's \"quoted\"]\n[$HOME;`x`]\n[]\n");
}

TEST_F(RunProcess, StatusAndFailures) {
  EXPECT_EQ(xal::run_process({script_, "0"}, "/dev/null"), 0);
  EXPECT_EQ(xal::run_process({"true"}, "/dev/null"), 0) << "bare names are looked up on PATH";
  EXPECT_EQ(xal::run_process({}), -1);
  EXPECT_NE(xal::run_process({(dir_ / "missing").string()}), 0);
  EXPECT_EQ(xal::run_process({script_, "0"}, (dir_ / "no" / "dir" / "out").string()), -1)
      << "an unwritable redirect is a start failure";
}

TEST(ExeDir, IsTheTestProgramsDirectory) {
  const fs::path d = xal::exe_dir();
  EXPECT_TRUE(d.is_absolute());
  EXPECT_TRUE(fs::exists(d / "framework_tests")) << d;
}

}  // namespace
