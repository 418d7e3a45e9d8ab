/*
 * Answers questions about paths, makes folders and writes files so that a failure leaves the
 * earlier content in place. The predicates ask the file system at each call and keep no state.
 * write_beside fills a temporary file, forces it to disk and only then renames it over the target,
 * and that order is what protects the old file.
 */
#include "viewer/core/fileutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace orvane {

int readable(const std::string& path) {
  if (path.size() < 2) return 0;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

int writable(const std::string& path) {
  if (::access(".", W_OK) != 0) return 0;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 1;
  return ::access(path.c_str(), W_OK) == 0 ? 1 : 0;
}

int isadirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int isafile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

bool make_folders(const std::string& path) {
  if (path.empty()) return false;
  if (isadirectory(path)) return true;
  // each folder from the top down; one made meanwhile by another counts
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    // "/a/b" gives "/a" and then, when find returns npos, the whole path. The search starts at 1,
    // so a leading "/" is no part of its own.
    const std::string part = path.substr(0, at);
    if (!part.empty() && !isadirectory(part) && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
    if (at == std::string::npos) break;
  }
  // EEXIST may also come from a plain file of that name, so the result is checked once more.
  return isadirectory(path) != 0;
}

std::string dir_part(const std::string& path) {
  const auto k = path.rfind('/');
  return k == std::string::npos ? std::string() : path.substr(0, k);
}

std::string base_part(const std::string& path) {
  const auto k = path.rfind('/');
  return k == std::string::npos ? path : path.substr(k + 1);
}

bool write_beside(const std::string& path, const std::string& suffix,
                  const std::function<bool(std::ostream&)>& write) {
  const std::string tmp = path + suffix;
  bool ok;
  {
    // The inner block closes the stream before the file is synced and renamed.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f.is_open()) return false;
    ok = write(f);
    if (ok) {
      f.flush();
      ok = bool(f);
    }
  }
  if (ok) {
    const int fd = ::open(tmp.c_str(), O_RDONLY);
    ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
  }
  // Both names lie in one folder, so the rename replaces the target in one step.
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

bool write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

}  // namespace orvane
