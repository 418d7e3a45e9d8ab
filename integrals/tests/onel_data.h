// Files of integrals/tests/data for the one-electron tests.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/xaltest.h"

namespace oneltest {

// Contents of integrals/tests/data/<name>.
inline std::string data_text(const std::string& name) {
  std::ifstream f(xaltest::source_path("integrals/tests/data") / name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace oneltest
