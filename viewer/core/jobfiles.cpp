/*
 * Derives the names of a job's files from its deck, keeps two small list files and starts the help
 * viewer. The name functions work on text alone and don't touch the disk. Both lists are read into
 * memory first and then replaced as a whole through write_beside, so a failed write leaves the old
 * list in place. Failures of these writes are reported on the stream the caller passes.
 */
#include "viewer/core/jobfiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <vector>

#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/launch.h"
#include "viewer/core/textin.h"

namespace orvane {

namespace {

// The extension's dot of a file name (after its last "/"), or npos.
std::size_t extension_dot(const std::string& name) {
  // A dot before the last "/" belongs to a folder: "run.d/job" has no extension.
  const auto dot = name.rfind('.');
  const auto slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

// "a/job.inp" gives "a/job.ils"; a deck without an extension just gets ".ils" added.
std::string ils_name(const std::string& deck) {
  const auto dot = extension_dot(deck);
  return (dot == std::string::npos ? deck : deck.substr(0, dot)) + ".ils";
}

}  // namespace

int isjobdone(const std::string& out_file) {
  std::ifstream f(out_file, std::ios::binary);
  if (!f.is_open()) return 0;
  LineSource src(f);
  std::string line;
  while (src.read(line, 80))
    if (starts_with(line, "Termination on")) return 1;
  return 0;
}

int get_line(int fd, std::string& line) {
  line.clear();
  char c;
  for (;;) {
    // Reading single bytes leaves whatever follows the line end in the descriptor for the next
    // call. A larger read would swallow part of the next line.
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n' || c == '\r' || c == '\0') break;
    line.push_back(c);
  }
  // The result is 0 for an empty line as well as at the end of input, and "\r\n" yields an extra
  // empty line.
  return int(line.size());
}

int auto_fname(std::span<const std::int32_t> elements, int n_atoms, std::string& out) {
  int count[config_num] = {};
  for (int i = 0; i < n_atoms; ++i) {
    const int e = elements[std::size_t(i)];
    // Element numbers outside the table are left out of the formula.
    if (e >= 0 && e < config_num) ++count[e];
  }
  // These are table indices, one below the nuclear charge: 5 is carbon, 0 hydrogen. Water has
  // count[0] = 2 and count[7] = 1 and gives "H2" and then "O", since a count of one is not
  // written.
  std::vector<int> order = {5, 0, 6, 7, 8, 1, 2, 3, 4, 9};
  // The countdown starts at 112, so the pseudo-elements come before the real elements in this
  // part.
  for (int e = config_num - 1; e >= 10; --e) order.push_back(e);
  out.clear();
  for (int e : order) {
    if (count[e] == 0) continue;
    out += element_symbol(e);
    if (count[e] != 1) out += std::to_string(count[e]);
  }
  return int(out.size());
}

int fname_xlb(const std::string& name, std::string& out) {
  const auto dot = extension_dot(name);
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  out = stem + ".xlb";
  return int(stem.size());
}

void get_job_file_names(const std::string& deck, const std::string& mol_file,
                        std::string& out_file, std::string& job_name, std::string& dir) {
  // The deck "run/job.inp" gives "run/job.out" and the job name "job".
  const auto dot = extension_dot(deck);
  const std::string stem = dot == std::string::npos ? deck : deck.substr(0, dot);
  out_file = stem + ".out";
  job_name = base_part(stem);
  // An untitled molecule has no folder of its own, so the deck's is used.
  const std::string& from = mol_file == "untitled" ? deck : mol_file;
  dir = from.find('/') == std::string::npos ? "." : dir_part(from);
}

int get_job_full_pathname(const std::string& dir_from, const std::string& base_from,
                          std::string& out) {
  // The first argument is a file name whose last part is dropped: "a/b.xlb" and "c/d.xlb" give
  // "a/d.xlb".
  out = dir_part(dir_from) + "/" + base_part(base_from);
  return int(out.size());
}

int geom_referenced(const std::string& geom_file, const std::string& deck) {
  std::ifstream f(ils_name(deck), std::ios::binary);
  // A deck without a list refers to no geometry.
  if (!f.is_open()) return 0;
  const std::string base = base_part(geom_file);
  LineSource src(f);
  std::string line;
  while (src.read(line, 256))
    if (starts_with(line, geom_file) || starts_with(line, base)) return 1;
  return 0;
}

void append_ils(const std::string& deck, const std::string& geom_file, std::ostream& err) {
  if (geom_file.empty()) return;
  const std::string list = ils_name(deck), base = base_part(geom_file);
  std::string old;
  {
    std::ifstream f(list, std::ios::binary);
    if (f.is_open()) {
      LineSource src(f);
      std::string line;
      while (src.read(line, 256)) {
        // Returning here leaves the list file untouched.
        if (starts_with(line, base)) return;
        old += line;
      }
      // A last line without a line end would otherwise run together with the new name.
      if (!old.empty() && old.back() != '\n') old += '\n';
    }
  }
  const bool ok = write_beside(list, "-tmp", [&](std::ostream& os) {
    os << old << base << '\n';
    return bool(os);
  });
  if (!ok) report(err, "Unable to write to " + list + ".");
}

int clear_default_xal_job(const std::string& folder) {
  static const char* const kFiles[] = {"xaljob.control", "xaljob.coord", "xaljob.hess",
                                       "xaljob.log",     "xaljob.mos",   "xaljob.opt",
                                       "xaljob.sym",     "xaljob.tim",   "xaljob.optchk"};
  if (folder.empty()) return -1;  // never the current folder by default
  int sum = 0;
  for (const char* f : kFiles) {
    const std::string path = folder + "/" + f;
    // Absent files add nothing, and each failed delete adds what std::remove returned, so a
    // nonzero sum means that something stayed behind.
    if (isafile(path)) sum += std::remove(path.c_str());
  }
  return sum;
}

int update_recent_files(const std::string& file, const EnvLookup& env, std::ostream& err) {
  const auto dot = extension_dot(file);
  if (dot == std::string::npos || file.substr(dot) != ".xlb") return -1;
  std::string dir;
  make_local_confdir(dir, env);
  const std::string list = (dir.empty() ? std::string(".") : dir) + "/recent";
  std::vector<std::string> earlier;
  {
    std::ifstream f(list, std::ios::binary);
    if (!f.is_open()) {
      // The failure is reported, but the write below still goes ahead and can create the list.
      report(err, "Cannot open the recent files list:\n" + list);
    } else {
      LineSource src(f);
      std::string line;
      // Five earlier names plus the new one make the limit of six; a sixth old name drops off.
      while (earlier.size() < 5 && src.read(line, 1000)) {
        std::string word;
        if (scan(line, word) != 1) break;
        if (word == file) return 0;
        earlier.push_back(word);
      }
    }
  }
  const bool ok = write_beside(list, "-tmp", [&](std::ostream& os) {
    os << file << '\n';
    for (const std::string& e : earlier) os << e << '\n';
    return bool(os);
  });
  if (!ok) {
    report(err, "Cannot write to the recent files list:\n" + list);
    return -1;
  }
  return 0;
}

int launch_help_window(const Config& c, std::ostream& err) {
  std::vector<std::string> argv = split_command(c.help_viewer_path);
  if (argv.empty()) argv.push_back("xdg-open");
  // The help path is added after the splitting, so blanks in it don't break it into several
  // arguments.
  argv.push_back(c.help_path);
  int out, in, errfd;
  const pid_t pid = launch_ext_app(argv, out, in, errfd, err);
  // Nothing is exchanged with the viewer, and open pipe ends would add up with each help window.
  if (out >= 0) ::close(out);
  if (in >= 0) ::close(in);
  // No one waits for the viewer, so the background thread reaps it when it ends.
  if (pid > 0) release_child(pid);
  return pid > 0 ? int(pid) : -1;
}

}  // namespace orvane
