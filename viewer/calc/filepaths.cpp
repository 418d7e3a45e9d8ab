/*
 * Path handling for file dialogs by plain string work; only the folder listing and the starting
 * folder look at the disk. Failures show up as an empty list or a fallback folder, not as an
 * error.
 */
#include "viewer/calc/filepaths.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "viewer/core/fileutil.h"

namespace orvane {

void append_default_ext(std::span<const std::string> exts, std::string& path,
                        const std::string* chosen) {
  for (const std::string& e : exts)
    if (path.ends_with(e)) return;
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // The dot must come after the last slash, so a dot in a folder name is left alone: with ".xyz"
  // as the extension, "/a.b/c.out" becomes "/a.b/c.xyz" and "/a.b/c" becomes "/a.b/c.xyz" too.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    path.erase(dot);
  if (chosen && !chosen->empty())
    path += *chosen;
  else if (!exts.empty())
    path += exts.front();
}

void get_dir_and_fname(const std::string* path, std::string& dir, std::string& name) {
  if (!path) {
    dir = ".";
    name = "unnamed";
    return;
  }
  const auto slash = path->rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = *path;
    return;
  }
  dir = path->substr(0, slash);
  name = path->substr(slash + 1);
}

std::vector<std::string> get_dir_listing(const std::string& folder, const std::string& kind) {
  std::vector<std::string> names;
  std::string dir = folder;
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
  // The handle closes itself on every return; a null one from a failed opendir is not passed to
  // closedir.
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return names;
  while (const dirent* e = readdir(d.get())) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // Entry names are relative to the listed folder, so it is put in front before asking the disk.
    const bool take = kind == "DIRECTORY" ? isadirectory(dir + "/" + n) != 0 : n.ends_with(kind);
    if (take) names.push_back(n);
  }
  std::sort(names.begin(), names.end());  // std::string compares byte-wise
  return names;
}

std::string default_dialog_dir() {
  const char* home = std::getenv("HOME");
  // An empty HOME is treated like a missing one.
  if (!home || !*home) return ".";
  const std::string jobs = std::string(home) + "/XAL jobs";
  return isadirectory(jobs) ? jobs : std::string(home);
}

}  // namespace orvane
