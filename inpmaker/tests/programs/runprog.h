// Runs the program as its users do, with the test's environment.
#pragma once
#include <string>
#include <vector>

#include "tests/support/childproc.h"
#include "tests/support/envguard.h"
#include "viewer/core/tests/tmpdir.h"

namespace inpmaker::testing {

using drvtest::EnvGuard;
using Run = childproc::Output;

// argv in `dir`, standard input from `in_file` (/dev/null when empty).
inline Run run_in(const std::string& dir, const std::vector<std::string>& argv,
                  const std::string& in_file = "", double timeout = 120.0) {
  return childproc::run_in(dir, argv, {}, in_file.empty() ? "/dev/null" : in_file, timeout);
}

}  // namespace inpmaker::testing
