// The programs the builder starts for the user and leaves running (the
// input generator, a serial job): each is followed from the main loop until
// it ends, reaped then, and its exit status handed on, so none is left a
// zombie and a failure can be told.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane {

// What ended: the exit status (128 + the signal that ended it; -1 when
// another part of the program reaped it first) and, for a program started
// with `capture`, the last bytes it wrote on its standard output and error.
using ProgramEnd = std::function<void(pid_t pid, int status, const std::string& output)>;

// Starts argv (CreateChildProcess, no shell) in `folder` (empty: here).
// With `capture` its standard output and error go through a pipe: passed on
// to this program's standard error as they come, the last 16 KB kept. The
// pid, or -1 when it could not start (on_end is then not called).
pid_t start_watched_program(const std::vector<std::string>& argv, const std::string& folder,
                            bool capture, ProgramEnd on_end);

// Runs `start` with the process's working folder changed to `folder`
// (empty: not changed) and changed back; -1 when the folder cannot be entered.
pid_t start_in_folder(const std::string& folder, const std::function<pid_t()>& start);

// Whether the child still runs, without reaping it (the watch does).
bool child_running(pid_t pid);

// Watches running now (the tests wait for them).
int active_program_watches();

}  // namespace orvane
