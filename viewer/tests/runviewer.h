// Runs the program under test in a fresh folder with a script of test-entry
// steps; the fixture of the window tests.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/launch.h"
#include "viewer/core/tests/tmpdir.h"
#include "viewer/gui/scriptrun.h"

namespace orvane {
namespace {

using testing_support::TempDir;

// A file that cannot be opened reads as an empty text, not as an error, so callers can poll for a
// file that is not there yet.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets a variable for the life of the object.
class SetEnv {
 public:
  SetEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may overwrite the text that getenv points to.
    // The name is kept as a bare pointer and must outlive the object; string literals do.
    if (const char* v = std::getenv(name)) old_ = v;
    ::setenv(name, value.c_str(), 1);
  }
  ~SetEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The status is -1 when the program could not be started, otherwise what wait_child gives.
struct RunResult {
  int status;
  std::string out, err;
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    for (const char* f : {"water.xlr", "h_orbital.xlr", "bad.xlr"})
      std::filesystem::copy_file(std::string(ORVANE_VIEWER_TEST_DATA) + "/" + f, dir_ / f);
    std::filesystem::create_directories(dir_ / "home");
  }
  // orvane with the arguments in the test folder; script steps when given.
  RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& script = {}) {
    return finish(launch(args, script));
  }
  // The same without waiting: the program's id, for finish.
  pid_t launch(const std::vector<std::string>& args, const std::vector<std::string>& script = {}) {
    std::vector<std::string> argv = {ORVANE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    {
      std::ofstream s(dir_ / "script.txt");
      for (const auto& l : script) s << l << "\n";
    }
    // The child takes the environment as it is when created, so these need to last just until
    // launch returns, which puts the old values back. HOME makes the program look for its
    // configuration inside the test folder.
    SetEnv home("HOME", dir_ / "home"), gs("GSETTINGS_BACKEND", "memory");
    std::optional<SetEnv> sc;
    if (!script.empty()) sc.emplace("ORVANE_TEST_SCRIPT", dir_ / "script.txt");
    else ::unsetenv("ORVANE_TEST_SCRIPT");
    // Truncated at each launch, so a second run in one test starts with empty output, and finish
    // must be called before the next launch to read the first one's.
    const int out = ::open((dir_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((dir_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    const auto cwd = std::filesystem::current_path();
    // The child inherits the working folder, which lets tests pass bare file names. The test's own
    // folder is put back once the child exists.
    std::filesystem::current_path(dir_.path());
    std::ostringstream msg;
    const pid_t pid = CreateChildProcess(argv, out, in, err, msg);
    std::filesystem::current_path(cwd);
    ::close(out);
    ::close(err);
    ::close(in);
    return pid;
  }
  // Reads the output after the wait, when the child has written it. A negative id skips the wait,
  // as there is no child to wait for.
  RunResult finish(pid_t pid) {
    RunResult r{pid < 0 ? -1 : wait_child(pid, kScriptRunSeconds), "", ""};
    r.out = slurp(dir_ / "out.txt");
    r.err = slurp(dir_ / "err.txt");
    return r;
  }
  std::string file(const std::string& name) const { return dir_ / name; }
  TempDir dir_;
};

}  // namespace
}  // namespace orvane
