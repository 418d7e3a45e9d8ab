/*
 * Runs child processes from the GLib main loop: their output is read without blocking, cut into
 * lines and given to a handler until it stops, the output ends or the time runs out. Each Watch is
 * served by two GLib sources, one for reading and one for the timeout. The endings go through
 * finish(), which frees the Watch, so a source callback must return right after it and touch
 * nothing of the Watch. From a line handler, WatchEnd::eof means to go on.
 */
#include "viewer/gui/childwatch.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <iostream>
#include <vector>
#include <list>
#include <memory>

#include "viewer/core/launch.h"

namespace orvane {

namespace {

// on_end and on_end_status are alternatives, set by the two forms of watch_child_lines(). A source
// id of 0 means that there is no source to remove.
struct Watch {
  pid_t pid;
  int fd;
  std::string pending;
  std::function<WatchEnd(const std::string&)> on_line;
  std::function<void(WatchEnd)> on_end;
  std::function<void(WatchEnd, int)> on_end_status;
  double reap_seconds = 0;
  guint io_id = 0, timer_id = 0;
};

std::list<std::unique_ptr<Watch>>& watches() {
  static std::list<std::unique_ptr<Watch>> all;
  return all;
}

// Ends the watch and frees it; the caller's source is removed by its return.
void finish(Watch* w, WatchEnd how, bool from_io) {
  if (w->io_id && !from_io) g_source_remove(w->io_id);
  if (w->timer_id && from_io) g_source_remove(w->timer_id);
  ::close(w->fd);
  int status = -1;
  // Failure and timeout kill the child. A status is waited for only at eof with a handler that
  // wants it, so otherwise that handler receives -1.
  if (how == WatchEnd::failed || how == WatchEnd::timeout) kill_ext_app(w->pid);
  else if (how == WatchEnd::eof && w->on_end_status) status = wait_child(w->pid, w->reap_seconds);
  else release_child(w->pid);
  // The handlers are moved out first because removing the Watch destroys it; they run last, so
  // they may start another watch.
  auto on_end = std::move(w->on_end);
  auto on_end_status = std::move(w->on_end_status);
  watches().remove_if([w](const std::unique_ptr<Watch>& p) { return p.get() == w; });
  if (on_end) on_end(how);
  if (on_end_status) on_end_status(how, status);
}

// The complete lines in the buffer; the end when a handler stops. The
// lines taken leave the buffer at once at the end.
WatchEnd take_lines(Watch& w, bool at_eof) {
  std::size_t from = 0;
  WatchEnd r = WatchEnd::eof;
  std::string line;
  while (r == WatchEnd::eof) {
    const auto nl = w.pending.find('\n', from);
    // An unfinished line waits for more output, except at the end: "ab\ncd" gives "ab" now and
    // "cd" only once its newline or the end arrives.
    if (nl == std::string::npos && !(at_eof && from < w.pending.size())) break;
    const std::size_t end = nl == std::string::npos ? w.pending.size() : nl;
    line.assign(w.pending, from, end - from);
    from = nl == std::string::npos ? w.pending.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r = w.on_line(line);
  }
  w.pending.erase(0, from);
  return r;
}

gboolean readable_cb(gint, GIOCondition, gpointer data) {
  Watch* w = static_cast<Watch*>(data);
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(w->fd, buf, sizeof buf);
    if (n > 0) {
      w->pending.append(buf, std::size_t(n));
      if (const WatchEnd r = take_lines(*w, false); r != WatchEnd::eof) {
        finish(w, r, true);
        return G_SOURCE_REMOVE;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    // end of the output (or an error reading it)
    const WatchEnd r = take_lines(*w, true);
    finish(w, r == WatchEnd::eof ? WatchEnd::eof : r, true);
    return G_SOURCE_REMOVE;
  }
}

gboolean timeout_cb(gpointer data) {
  Watch* w = static_cast<Watch*>(data);
  w->timer_id = 0;
  finish(w, WatchEnd::timeout, false);
  return G_SOURCE_REMOVE;
}

}  // namespace

void watch_child_lines(pid_t pid, int out_fd, double seconds,
                       std::function<WatchEnd(const std::string& line)> on_line,
                       std::function<void(WatchEnd)> on_end) {
  auto w = std::make_unique<Watch>();
  w->pid = pid;
  w->fd = out_fd;
  w->on_line = std::move(on_line);
  w->on_end = std::move(on_end);
  ::fcntl(out_fd, F_SETFL, ::fcntl(out_fd, F_GETFL) | O_NONBLOCK);
  Watch* raw = w.get();
  watches().push_back(std::move(w));
  raw->io_id = g_unix_fd_add(out_fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), readable_cb, raw);
  raw->timer_id = g_timeout_add(guint(seconds * 1000.0), timeout_cb, raw);
}

void watch_child_lines(pid_t pid, int out_fd, double seconds,
                       std::function<WatchEnd(const std::string& line)> on_line,
                       std::function<void(WatchEnd, int status)> on_end, double reap_seconds) {
  watch_child_lines(pid, out_fd, seconds, std::move(on_line), nullptr);
  // The watch just added is the last in the list, and its sources fire only once control is back
  // in the main loop, so setting the rest here is in time.
  Watch& w = *watches().back();
  w.on_end_status = std::move(on_end);
  w.reap_seconds = reap_seconds;
}

bool end_child_watch(pid_t pid) {
  Watch* found = nullptr;
  for (const auto& w : watches())
    if (w->pid == pid) found = w.get();
  if (!found) return false;
  // finish() leaves the timer alone unless called from the reading source, so it must be removed
  // here.
  if (found->timer_id) g_source_remove(found->timer_id);
  found->timer_id = 0;
  finish(found, WatchEnd::failed, false);
  return true;
}

bool start_child_watch(const std::string& command, const std::function<void(int in_fd)>& write_input,
                       double seconds, std::function<WatchEnd(const std::string& line)> on_line,
                       std::function<void(WatchEnd)> on_end) {
  const std::vector<std::string> argv = split_command(command);
  int out = -1, in = -1, err = -1;
  const pid_t pid = argv.empty() ? -1 : launch_ext_app(argv, out, in, err, std::cerr);
  if (pid < 0) {
    if (out >= 0) ::close(out);
    if (in >= 0) ::close(in);
    return false;
  }
  {
    // A child that exits early would turn the write into a SIGPIPE, which by default ends the
    // writing process. Closing the input afterwards lets the child see its end.
    const SigpipeIgnored quiet;
    if (write_input) write_input(in);
    ::close(in);
  }
  watch_child_lines(pid, out, seconds, std::move(on_line), std::move(on_end));
  return true;
}

int active_child_watches() { return int(watches().size()); }

}  // namespace orvane
