// Runs the program as its users do, with the test's environment.
#pragma once
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/childproc.h"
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

using Run = childproc::Output;

// argv in `dir`, standard input from `in_file` (/dev/null when empty).
inline Run run_in(const std::string& dir, const std::vector<std::string>& argv,
                  const std::string& in_file = "", double timeout = 120.0) {
  return childproc::run_in(dir, argv, {}, in_file.empty() ? "/dev/null" : in_file, timeout);
}

}  // namespace inpmaker::testing
