// The report of a fatal stop inside a FreshJob test; the output unit is
// reopened (the stop closed every unit) so the test can go on.
#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace scftest {

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs fn, expects a stop, returns what the stop added to out.txt.
inline std::string stop_report(const std::filesystem::path& dir, const std::function<void()>& fn) {
  xal::io::flush(6);
  const std::string before = read_all(dir / "out.txt");
  xaltest::expect_termination(fn);
  xal::io::OpenSpec spec;
  spec.append = true;
  xal::io::open(6, (dir / "out.txt").string(), spec);
  return read_all(dir / "out.txt").substr(before.size());
}

}  // namespace scftest
