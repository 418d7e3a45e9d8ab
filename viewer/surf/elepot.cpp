/*
 * Builds the command line for a potential grid, names the grid file after the state of the shown
 * file, and follows the program that writes it. A run goes from start() through repeated poll()
 * calls until the finishing line arrives, and then to reread() until the file holds a value for
 * each point. The child's output is read without blocking and kept in a buffer that is cut into
 * lines, one a call. Whether that finishing line was seen also decides how the destructor treats a
 * child that still lives.
 */
#include "viewer/surf/elepot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "viewer/core/fileutil.h"
#include "viewer/core/launch.h"
#include "viewer/core/readers.h"

namespace orvane {

namespace {

// Takes the number in as eight bytes, lowest first, so the result does not depend on the machine's
// byte order.
std::uint64_t fnv1a(std::uint64_t h, std::uint64_t v) {
  for (int b = 0; b < 8; ++b) {
    h ^= (v >> (8 * b)) & 0xffu;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

std::string elepot_base(const std::string& shown_file) {
  const std::size_t slash = shown_file.rfind('/');
  const std::size_t dot = shown_file.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/mol" comes back whole, while
  // "/a/mol.log" gives "/a/mol".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return shown_file;
  return shown_file.substr(0, dot);
}

std::string elepot_key(const std::string& shown_file, int points) {
  struct stat st;
  if (::stat(shown_file.c_str(), &st) != 0) return "";
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Editing or replacing the file changes at least one of these numbers in the usual case, so a
  // grid kept for the earlier contents is not found under the new key.
  h = fnv1a(h, std::uint64_t(st.st_dev));
  h = fnv1a(h, std::uint64_t(st.st_ino));
  h = fnv1a(h, std::uint64_t(st.st_size));
  h = fnv1a(h, std::uint64_t(st.st_mtim.tv_sec));
  h = fnv1a(h, std::uint64_t(st.st_mtim.tv_nsec));
  std::string base = elepot_base(shown_file);
  // The key becomes part of a file name in the grid folder, so it must not carry the path. Files
  // of the same name in different folders still differ by inode or device.
  const std::size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return base + "-" + std::to_string(points) + "-" + hex;
}

std::string elepot_grid_path(const std::string& grid_dir, const std::string& key) {
  return grid_dir + "/" + key + "-ep.grid";
}

std::vector<std::string> elepot_command(const std::string& xalpoint, const std::string& base,
                                        const std::string& grid_dir, const ValueGrid& g,
                                        const std::string& key) {
  std::vector<std::string> argv = split_command(xalpoint);
  if (argv.empty()) return argv;  // no program: the base name must not be taken for one
  argv.insert(argv.end(), {base, "-path", grid_dir});
  static const char* kStart[3] = {"-xs", "-ys", "-zs"};
  static const char* kLength[3] = {"-xl", "-yl", "-zl"};
  static const char* kPoints[3] = {"-xp", "-yp", "-zp"};
  for (int a = 0; a < 3; ++a) argv.insert(argv.end(), {kStart[a], number(g.origin[a])});
  // The length spans the gaps and not the points: 41 points at a spacing of 0.25 give 40 x 0.25,
  // written "10.000000".
  for (int a = 0; a < 3; ++a)
    argv.insert(argv.end(), {kLength[a], number((g.points[a] - 1) * g.spacing[a])});
  for (int a = 0; a < 3; ++a) argv.insert(argv.end(), {kPoints[a], std::to_string(g.points[a])});
  argv.insert(argv.end(), {"-base", key, "-ep", "-end"});
  return argv;
}

bool ensure_grid_dir(const std::string& dir) { return make_folders(dir); }

bool read_complete_grid(const std::string& path, ValueGrid& g, std::ostream& err) {
  // The expected count is taken before the read, which gets the grid to change. Widening the first
  // factor makes the whole product a long.
  const long want = long(g.points[0]) * g.points[1] * g.points[2];
  return read_grid_file(path, g, err) == want;
}

ElepotRun::~ElepotRun() {
  close_output();
  // A child that still lives is handed to release_child() if it reported its file, and is stopped
  // otherwise.
  if (pid_ > 0 && process_alive(pid_)) {
    if (finished_)
      release_child(pid_);
    else
      kill_ext_app(pid_);
  }
}

bool ElepotRun::start(const std::vector<std::string>& argv, std::ostream& err) {
  int in_fd = -1, err_fd = -1;
  const pid_t pid = launch_ext_app(argv, out_fd_, in_fd, err_fd, err);
  // With this end closed the child reads end of file on its standard input instead of waiting for
  // text.
  if (in_fd >= 0) ::close(in_fd);
  if (pid <= 0) {
    close_output();
    return false;
  }
  // The pipe is made non-blocking before the first poll(); otherwise a silent child would hold the
  // caller in read().
  pid_ = pid;
  ::fcntl(out_fd_, F_SETFL, ::fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

void ElepotRun::close_output() {
  if (out_fd_ >= 0) ::close(out_fd_);
  out_fd_ = -1;
}

ElepotRun::Event ElepotRun::poll() {
  // what the child has written so far, without waiting
  char buf[4096];
  // Reading pauses once about a megabyte is pending; the rest waits in the pipe until later calls
  // have used up lines.
  while (out_fd_ >= 0 && !eof_ && pending_.size() < (1u << 20)) {
    // An interrupted read is tried again. Any other error, such as no data yet, ends the loop and
    // the buffer is used as it stands.
    const ssize_t n = ::read(out_fd_, buf, sizeof buf);
    if (n > 0) {
      pending_.append(buf, std::size_t(n));
    } else if (n == 0) {
      eof_ = true;
    } else if (errno != EINTR) {
      break;
    }
  }
  // The length 3 is needed because the set holds a zero byte, which would otherwise end the
  // string. A line ended by "\r\n" leaves an empty line behind, and that counts as nothing.
  std::size_t end = pending_.find_first_of(std::string("\n\r\0", 3));
  if (end == std::string::npos) {
    if (!eof_ || pending_.empty()) return Event::kNothing;
    end = pending_.size();  // the last line without its end
  }
  const std::string line = pending_.substr(0, end);
  pending_.erase(0, std::min(end + 1, pending_.size()));
  if (line.empty()) return Event::kNothing;
  if (starts_with(line, "Cannot read")) return Event::kCannotRead;
  // The output is closed here, so lines still pending are the last that later calls can return.
  if (line.find("Property file") != std::string::npos) {
    close_output();
    finished_ = true;
    return Event::kFinished;
  }
  if (starts_with(line, "Process ID is ")) {
    // 14 is the length of "Process ID is ". This line does not move the bar.
    reported_pid_ = pid_t(std::atol(line.c_str() + 14));
    return Event::kNothing;
  }
  ++lines_;
  return Event::kProgress;
}

// Three lines give 0.25; beyond twelve the value stays at 1.
double ElepotRun::fraction() const { return std::min(1.0, lines_ / 12.0); }

int ElepotRun::reread(const std::string& path, ValueGrid& g, std::ostream& err) {
  if (read_complete_grid(path, g, err)) return 1;
  ++tries_;
  // A missing file ends the tries at once. A short one may still be growing, so it gets further
  // calls until the tenth failed try.
  if (::access(path.c_str(), R_OK) != 0 || tries_ >= kRereads) return -1;
  return 0;
}

void ElepotRun::cancel() {
  close_output();
  // pid_ stays set, so pid() still answers and the destructor checks the process once more.
  if (pid_ > 0 && process_alive(pid_)) kill_ext_app(pid_);
}

}  // namespace orvane
