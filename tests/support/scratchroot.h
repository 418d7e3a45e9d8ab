// What a job leaves in a scratch root: its run folder while it runs, and
// the files it keeps for a later job of its folder and name (restart
// tapes, run lock), found through the lock file that names the job.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace scratchroot {

// The run folders under the root (entries "xal_run_*" that are folders).
inline std::vector<std::filesystem::path> run_folders(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> v;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(root, ec))
    if (e.is_directory() && e.path().filename().string().starts_with("xal_run_")) v.push_back(e.path());
  return v;
}

// The job's full path as its lock file names it: the canonical path of
// its folder, "/", its name.
inline std::string job_path(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path f = std::filesystem::canonical(folder, ec);
  std::string s = (ec ? folder : f).string();
  if (s.empty() || s.back() != '/') s += '/';
  return s + name;
}

// The first line of a file ("" when it cannot be read).
inline std::string first_line(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::string l;
  std::getline(f, l);
  return l;
}

// The prefix (root + "xal_scr_<name>-<16 hex digits>") of the kept files of
// the job `name` of `folder`: the one whose ".lock" names the job; empty
// when there is none.
inline std::string kept_prefix(const std::filesystem::path& root, const std::filesystem::path& folder,
                               const std::string& name) {
  const std::string want = job_path(folder, name);
  const std::string head = "xal_scr_" + name.substr(0, 64) + "-";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
    const std::string fn = e.path().filename().string();
    if (fn.starts_with(head) && fn.size() == head.size() + 16 + 5 && fn.ends_with(".lock") &&
        first_line(e.path()) == want)
      return (root / fn.substr(0, fn.size() - 5)).string();
  }
  return {};
}

}  // namespace scratchroot
