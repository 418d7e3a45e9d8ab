// Models for the surface tests: viewer files read from text or from the
// fixtures, and a small open-shell file.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "viewer/core/readers.h"

namespace orvane::test {

inline std::unique_ptr<Model> read_text(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out, err;
  ReadFlags flags;
  auto m = read_input_file(in, "/nonexistent/surf_case.xlr", flags, out, err);
  EXPECT_TRUE(m) << err.str();
  return m;
}

// A file of tests/data (or a path relative to it).
inline std::unique_ptr<Model> read_fixture(const std::string& name) {
  std::ifstream in(std::string(ORVANE_SURF_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in.is_open()) << name;
  std::stringstream s;
  s << in.rdbuf();
  return read_text(s.str());
}

// An open-shell H2 with canonical and localised sets: alpha occupies the
// bonding orbital, beta the antibonding one.
inline const char* const kOpenShell =
    "$coord\n0.0 0.0 0.0 H\n0.0 0.0 0.74 H\n$atoms\nh  1,2 \\\n$basis\nbasis 1\n*\n"
    "   1  s\n      0.6  1.0\n*\n"
    "$scfmo\n1 eigenvalue= -0.6 count= 2\n0.55 0.55\n2 eigenvalue= 0.6 count= 2\n1.2 -1.2\n"
    "$betamo\n1 eigenvalue= -0.3 count= 2\n1.2 -1.2\n2 eigenvalue= 0.7 count= 2\n0.55 0.55\n"
    "$scflo\n1 eigenvalue= -0.6 count= 2\n0.7 0.3\n2 eigenvalue= 0.6 count= 2\n1.0 -1.3\n"
    "$betalo\n1 eigenvalue= -0.3 count= 2\n1.3 -1.0\n2 eigenvalue= 0.7 count= 2\n0.3 0.7\n"
    "$nalpha 1\n$nbeta 1\n$end\n";

}  // namespace orvane::test
