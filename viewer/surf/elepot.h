// The electrostatic potential on the value grid: the point-property
// program's run (its command, its output lines, the grid file it writes) and
// the grid files kept for later requests. The window drives a run from a
// timer; nothing here waits for the child.
#pragma once
#include <sys/types.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

// The shown file's name cut at its last "." (a dot in a folder name stays).
std::string elepot_base(const std::string& shown_file);

// The grid-file key of the shown file at `points` per axis:
// "<base name>-<points>-<16 hex digits>", the digits from the file's device,
// inode, size and modification time. Empty when the file's status cannot be
// read.
std::string elepot_key(const std::string& shown_file, int points);

// "<grid_dir>/<key>-ep.grid".
std::string elepot_grid_path(const std::string& grid_dir, const std::string& key);

// The program's argument vector for the grid: the configured command's
// words, the base name, the grid folder, origin, lengths and points per
// axis, the key; empty when no program is configured.
std::vector<std::string> elepot_command(const std::string& xalpoint, const std::string& base,
                                        const std::string& grid_dir, const ValueGrid& g,
                                        const std::string& key);

// Creates the grid folder when it is not there (make_folders: mode 0700);
// false when that fails.
bool ensure_grid_dir(const std::string& dir);

// Reads the grid file into the grid's potential: true when it gave a value
// for every point.
bool read_complete_grid(const std::string& path, ValueGrid& g, std::ostream& err);

// One run of the program.
class ElepotRun {
 public:
  enum class Event {
    kNothing,     // no full line yet
    kProgress,    // a line of its output: the bar moves on
    kCannotRead,  // "Cannot read": the run failed
    kFinished,    // "Property file": the grid file is ready to read
  };
  static constexpr int kRereads = 10;  // tries at a short grid file, 200 ms apart

  ElepotRun() = default;
  ~ElepotRun();
  ElepotRun(const ElepotRun&) = delete;
  ElepotRun& operator=(const ElepotRun&) = delete;

  // Starts the program (its standard input closed at once); false when it
  // cannot be started (launch reports why).
  bool start(const std::vector<std::string>& argv, std::ostream& err);
  // Takes at most one line of the program's output without waiting.
  Event poll();
  // The bar: output lines so far out of 12.
  double fraction() const;
  // One try at the finished grid file: 1 complete, 0 try again later, -1
  // given up (missing, or still short after kRereads tries).
  int reread(const std::string& path, ValueGrid& g, std::ostream& err);
  // Stops the program this run started, with its process group.
  void cancel();
  pid_t pid() const { return pid_; }
  pid_t reported_pid() const { return reported_pid_; }
  int lines() const { return lines_; }

 private:
  void close_output();
  pid_t pid_ = 0;
  pid_t reported_pid_ = 0;  // a "Process ID is " line: recorded only
  int out_fd_ = -1;
  std::string pending_;
  bool eof_ = false;
  int lines_ = 0;
  int tries_ = 0;
  bool finished_ = false;
};

}  // namespace orvane
