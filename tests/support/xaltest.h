// Shared test support: a clean job state per test and fatal-error checks.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "framework/fatal.h"
#include "integrals/engine/blkstate.h"

namespace xaltest {

// Each test starts from a fresh store, pool, unit table and message buffer,
// in its own temporary directory (the current directory during the test).
// The store holds the start-up constants and "iout" = 6, with unit 6 open on
// "out.txt" in that directory.
class FreshJob : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir;      // the test's temporary directory
  std::string read_file(const std::string& name) const;
  std::string output() const;     // what unit 6 holds so far (flushed)
  // Runs fn, expects a stop and returns what it added to the output; unit
  // 6 is opened again (the stop closed every unit), so the test can go on.
  std::string stop_output(const std::function<void()>& fn);

 private:
  std::filesystem::path old_cwd_;
};

// A fresh job with a block state of the integral engine over the job's
// task plan (twelcom) and pass statistics of its own, for the tests of the
// block routines.
class StateJob : public FreshJob {
 public:
  xal::PassStats stats;
  xal::BlockState st{xal::twelcom, stats};
};

// Runs fn, expects a Termination; returns what was thrown.
xal::Termination expect_termination(const std::function<void()>& fn);

// Allocates a work pool of `words` words and places the start-up request
// of 0 words, as the job's memory set-up does.
void alloc_pool(int words);

// Open requests of the work pool (memstat's first value).
int pool_requests();

// Resets every global store of the program to its load-time state.
void reset_program_state();

// A new empty temporary directory.
std::filesystem::path make_temp_dir(const std::string& tag);

// Path of rel (e.g. "molecule/tests/data") in the source tree: under
// XAL_SOURCE_DIR when set, else the tree the build was configured from.
std::filesystem::path source_path(const std::string& rel);
// Contents of the file rel of the source tree (a failed expectation and ""
// when it cannot be read).
std::string source_text(const std::string& rel);

}  // namespace xaltest
