// Runs a program in a folder with its standard streams in files there.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/launch.h"
#include "viewer/core/tests/tmpdir.h"

namespace inpmaker::testing {

// Sets (or, with no value, removes) a variable for the life of the object.
class SetEnv {
 public:
  SetEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* v = ::getenv(name)) old_ = v;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~SetEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  SetEnv(const SetEnv&) = delete;
  SetEnv& operator=(const SetEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct Run {
  int status = -1;
  std::string out, err;
};

// argv in `dir`, standard input from `in_file` (/dev/null when empty).
inline Run run_in(const std::string& dir, const std::vector<std::string>& argv,
                  const std::string& in_file = "", double timeout = 120.0) {
  using orvane::testing_support::read_file;
  const std::string out_name = dir + "/stdout.txt", err_name = dir + "/stderr.txt";
  const int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open(in_file.empty() ? "/dev/null" : in_file.c_str(), O_RDONLY);
  char cwd[4096];
  Run r;
  if (!::getcwd(cwd, sizeof cwd) || ::chdir(dir.c_str()) != 0) return r;
  std::ostringstream msg;
  const pid_t pid = orvane::CreateChildProcess(argv, out, in, err, msg);
  const int back = ::chdir(cwd);
  ::close(out);
  ::close(err);
  ::close(in);
  if (pid < 0 || back != 0) return r;
  r.status = orvane::wait_child(pid, timeout);
  r.out = read_file(out_name);
  r.err = read_file(err_name);
  return r;
}

}  // namespace inpmaker::testing
