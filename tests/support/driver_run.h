// A whole program run in a temporary directory (driver and module tests).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/jobenv.h"
#include "framework/fatal.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "tests/support/envguard.h"
#include "tests/support/xaltest.h"

namespace drvtest {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream is(text);
  for (std::string l; std::getline(is, l);) v.push_back(l);
  return v;
}

// Root and scratch folders in the test's directory; XAL_SEED fixed.
class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    xaltest::reset_program_state();
    xal::reset_module_table();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : tag)
      if (c == '/') c = '_';
    dir = xaltest::make_temp_dir(tag);
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::create_directory(dir / "scr");
    env.set("XAL_ROOT", dir.string());
    env.set("XAL_SCRDIR", (dir / "scr").string());
    env.set("XAL_BASDIR", std::nullopt);
    env.set("XAL_SEED", "1");
  }
  void TearDown() override {
    xal::io::close_all();
    xal::reset_module_table();
    xal::set_system_clock({});
    std::filesystem::current_path(old_cwd_);
    std::error_code ec;
    if (!HasFailure()) std::filesystem::remove_all(dir, ec);
  }

  // Writes the deck to job.inp and runs the program on it.
  xal::Termination run(const std::string& deck, std::vector<std::string> args = {"XALv33", "job.inp"},
                       const std::string& deck_name = "job.inp") {
    {
      std::filesystem::create_directories((dir / deck_name).parent_path());
      std::ofstream f(dir / deck_name, std::ios::binary);
      f << deck;
    }
    xal::set_command_args(std::move(args));
    return xaltest::expect_termination([] { xal::progmain(); });
  }
  std::string file(const std::string& name) const { return slurp(dir / name); }
  std::string out() const { return file("job.out"); }

  std::filesystem::path dir;
  EnvGuard env;

 private:
  std::filesystem::path old_cwd_;
};

// A DriverRun whose "scf " card runs a check on the job's state instead of
// the SCF (the guess steps before it do nothing). Each run starts from the
// program's load-time state.
class ScfCardRun : public DriverRun {
 protected:
  // status: the exit status the run must end with (1 when check stops it).
  void at_scf(const std::string& deck, const std::function<void()>& check,
              std::vector<std::string> args = {"XALv33", "job.inp"}, int status = 0) {
    xaltest::reset_program_state();  // a fresh program for every run
    xal::reset_module_table();
    auto& m = xal::module_table();
    m.guessinp = [](int, bool) {};
    m.guessmain = [](int, double*, int) {};
    bool ran = false;
    m.scfentry = [&](int inp) {
      xal::skip_card(inp);
      ran = true;
      check();
    };
    const auto t = run(deck, std::move(args));
    EXPECT_EQ(t.status, status) << out();
    EXPECT_TRUE(ran);
  }
};

}  // namespace drvtest
