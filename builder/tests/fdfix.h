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

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "bmodel_fix.h"
#include "builder/core/ffinput.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/launch.h"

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

// Ethane with UFF types (C_3, H_) and one hydrogen moved off its place.
inline std::unique_ptr<BModel> distorted_uff_ethane() {
  auto m = ethane();
  for (int i = 0; i < m->n_atoms; ++i)
    m->atom_uff_types[std::size_t(i)] = get_uff_type_num(i < 2 ? "C_3" : "H_");
  m->atom_coords[2][2] = 0.4;
  return m;
}

// The whole standard output of the optimiser fed the UFF input of m; its
// exit status in `status` (-1 when it did not start).
inline std::string uff_run_output(const std::string& program, const BModel& m, int& status) {
  int out = -1, in = -1, err = -1;
  status = -1;
  const pid_t pid = launch_ext_app({program}, out, in, err, std::cerr);
  if (pid <= 0) return {};
  uff_output(m, in);
  ::close(in);
  std::string all;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buf, std::size_t(n));
  }
  ::close(out);
  status = wait_child(pid, 30.0);
  return all;
}

// The numbers of the "!" lines (angstrom), three per line; lines that do
// not hold three numbers are left out.
inline std::vector<double> final_block(const std::string& output) {
  std::vector<double> xyz;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    double v[3];
    if (!line.empty() && line[0] == '!' &&
        std::sscanf(line.c_str() + 1, "%lf %lf %lf", &v[0], &v[1], &v[2]) == 3)
      xyz.insert(xyz.end(), v, v + 3);
  }
  return xyz;
}

}  // namespace orvane::testfix
