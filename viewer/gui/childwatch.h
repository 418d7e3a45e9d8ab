// A child's output read line by line from the main loop, without blocking:
// the watch ends at the end of the output, when the line handler says so,
// or at the deadline. The descriptor is closed at the end; a child that
// still runs is stopped when the watch failed (time-out or a handler's
// stop with failure) and otherwise left to end on its own (it is reaped).
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

namespace orvane {

enum class WatchEnd { eof, done, failed, timeout };

// on_line gets each line without its end; it returns WatchEnd::eof to read
// on, done or failed to end the watch. on_end gets how the watch ended.
void watch_child_lines(pid_t pid, int out_fd, double seconds,
                       std::function<WatchEnd(const std::string& line)> on_line,
                       std::function<void(WatchEnd)> on_end);

// As above, but at the end of the output the child is waited for (up to
// reap_seconds, then stopped) and on_end also gets its exit status (-1 when
// it was stopped or is unknown).
void watch_child_lines(pid_t pid, int out_fd, double seconds,
                       std::function<WatchEnd(const std::string& line)> on_line,
                       std::function<void(WatchEnd, int status)> on_end, double reap_seconds);

// Ends the watch of the child now as failed (the child is stopped); false
// when no watch follows it.
bool end_child_watch(pid_t pid);

// Starts the command's words (split_command, no shell) with pipes, hands
// the child's standard input to `write_input` (SIGPIPE ignored meanwhile,
// so a child that stops reading cannot end this program), closes it and
// watches the output as watch_child_lines does. False when the command is
// empty or cannot start: nothing runs, no descriptor stays open and
// on_end is not called.
bool start_child_watch(const std::string& command, const std::function<void(int in_fd)>& write_input,
                       double seconds, std::function<WatchEnd(const std::string& line)> on_line,
                       std::function<void(WatchEnd)> on_end);

// Watches running now (the tests wait for them).
int active_child_watches();

}  // namespace orvane
