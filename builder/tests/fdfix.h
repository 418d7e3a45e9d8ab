// Helpers of the writer tests: a file's bytes, what a writer puts on a
// descriptor (a temporary file, removed afterwards), and the distorted
// water of tools/make_ffdata_fixtures.py.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "bmodel_fix.h"

namespace orvane::testfix {

inline std::string file_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string data_text(const char* name) {
  return file_text(std::string(BUILDER_TEST_DATA) + "/" + name);
}

// The text `write` puts on a descriptor, with its result in `status`.
inline std::string written_text(const std::function<int(int)>& write, int& status) {
  namespace fs = std::filesystem;
  const fs::path p = fs::temp_directory_path() / ("writer_" + std::to_string(::getpid()) + ".txt");
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  status = fd >= 0 ? write(fd) : -1;
  if (fd >= 0) ::close(fd);
  std::string text = file_text(p.string());
  fs::remove(p);
  return text;
}

// O, H, H in bohr, both bonds single; O.3/O_3 and H/H_.
inline std::unique_ptr<BModel> distorted_water() {
  auto m = make_bmodel({{"O", 0.0, 0.0, 0.25}, {"H", 0.0, 1.55, -0.9}, {"H", 0.1, -1.35, -1.0}},
                       {{0, 1, 0}, {0, 2, 0}});
  const int sybyl[3] = {8, 13, 13}, uff[3] = {16, 1, 1};
  for (std::size_t i = 0; i < 3; ++i) {
    m->atom_sybyl_types[i] = sybyl[i];
    m->atom_uff_types[i] = uff[i];
  }
  return m;
}

}  // namespace orvane::testfix
