/*
 * Child programs are started here and followed from the GLib main loop until they end. Each gets a
 * Watch in one shared list, holding its process descriptor or poll timer, its output pipe and the
 * caller's callback. Output arrives through output_cb, and the end of the process arrives through
 * ended_cb or poll_cb. Both lead to finish, which drains the pipe, reaps the child, drops the
 * Watch and only then calls back. Without a running main loop nothing is read or reaped.
 */
#include "builder/gui/jobwatch.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <list>
#include <memory>

#include "viewer/core/launch.h"

namespace orvane {

namespace {

constexpr std::size_t kKeptBytes = 16384;
constexpr guint kPollMs = 200;  // without a process descriptor

struct Watch {
  pid_t pid = -1;
  int pidfd = -1;
  int out_fd = -1;
  guint end_id = 0, out_id = 0;
  std::string kept;
  ProgramEnd on_end;
};

// The list owns the watches, while the GLib sources hold raw pointers into it, so sources must be
// removed before their Watch is.
std::list<std::unique_ptr<Watch>>& watches() {
  static std::list<std::unique_ptr<Watch>> all;
  return all;
}

// What the pipe holds now; false at its end (or an error).
bool read_output(Watch& w) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(w.out_fd, buf, sizeof buf);
    if (n > 0) {
      std::cerr.write(buf, n);
      w.kept.append(buf, std::size_t(n));
      // Only the tail is kept: at 18000 bytes the first 1616 are erased, leaving 16384.
      if (w.kept.size() > kKeptBytes) w.kept.erase(0, w.kept.size() - kKeptBytes);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

void close_output(Watch& w) {
  if (w.out_id) g_source_remove(w.out_id);
  w.out_id = 0;
  if (w.out_fd >= 0) ::close(w.out_fd);
  w.out_fd = -1;
}

gboolean output_cb(gint, GIOCondition, gpointer data) {
  Watch& w = *static_cast<Watch*>(data);
  if (read_output(w)) return G_SOURCE_CONTINUE;
  // Cleared first so that close_output does not remove the source that is being dispatched.
  w.out_id = 0;  // removed by the return
  close_output(w);
  return G_SOURCE_REMOVE;
}

// The program has ended: the rest of its output, its status, the watch gone.
void finish(Watch* w) {
  // The end of the process can be noticed before its last output has been read.
  if (w->out_fd >= 0) read_output(*w);
  close_output(*w);
  if (w->end_id) g_source_remove(w->end_id);  // the caller's own source: its return ignored
  w->end_id = 0;
  if (w->pidfd >= 0) ::close(w->pidfd);
  const int status = wait_child(w->pid, 1.0);
  std::cerr.flush();
  // The callback is moved out because the Watch is destroyed below, and it runs last so that it
  // may start another watched program.
  ProgramEnd on_end = std::move(w->on_end);
  std::string kept = std::move(w->kept);
  const pid_t pid = w->pid;
  watches().remove_if([w](const std::unique_ptr<Watch>& p) { return p.get() == w; });
  if (on_end) on_end(pid, status, kept);
}

gboolean ended_cb(gint, GIOCondition, gpointer data) {
  finish(static_cast<Watch*>(data));
  return G_SOURCE_REMOVE;
}

gboolean poll_cb(gpointer data) {
  Watch* w = static_cast<Watch*>(data);
  if (child_running(w->pid)) return G_SOURCE_CONTINUE;
  finish(w);
  return G_SOURCE_REMOVE;
}

}  // namespace

pid_t start_in_folder(const std::string& folder, const std::function<pid_t()>& start) {
  if (folder.empty()) return start();
  const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0 || ::chdir(folder.c_str()) != 0) {
    if (here >= 0) ::close(here);
    return -1;
  }
  const pid_t pid = start();
  // Relative paths elsewhere depend on the folder, so it is restored even when the start failed.
  if (::fchdir(here) != 0) std::cerr << "Cannot return to the working directory\n";
  ::close(here);
  return pid;
}

pid_t start_watched_program(const std::vector<std::string>& argv, const std::string& folder,
                            bool capture, ProgramEnd on_end) {
  int fds[2] = {-1, -1};
  if (capture && ::pipe2(fds, O_CLOEXEC) != 0) {
    std::cerr << "Output pipe creation failed\n";
    return -1;
  }
  const pid_t pid = start_in_folder(
      folder, [&] { return CreateChildProcess(argv, fds[1], -1, fds[1], std::cerr); });
  // The parent's copy of the write end must go, or the pipe would never report its end.
  if (fds[1] >= 0) ::close(fds[1]);
  if (pid <= 0) {
    if (fds[0] >= 0) ::close(fds[0]);
    return -1;
  }
  auto w = std::make_unique<Watch>();
  w->pid = pid;
  w->on_end = std::move(on_end);
  Watch* raw = w.get();
  watches().push_back(std::move(w));
  if (fds[0] >= 0) {
    raw->out_fd = fds[0];
    ::fcntl(raw->out_fd, F_SETFL, ::fcntl(raw->out_fd, F_GETFL) | O_NONBLOCK);
    raw->out_id = g_unix_fd_add(raw->out_fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), output_cb, raw);
  }
  raw->pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (raw->pidfd >= 0)
    raw->end_id = g_unix_fd_add(raw->pidfd, G_IO_IN, ended_cb, raw);
  else
    raw->end_id = g_timeout_add(kPollMs, poll_cb, raw);
  return pid;
}

bool child_running(pid_t pid) {
  if (pid <= 0) return false;
  siginfo_t info{};
  int rc;
  do {
    // WNOWAIT leaves the status for wait_child, and si_pid stays 0 while the child has not ended.
    rc = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 && info.si_pid == 0;
}

int active_program_watches() { return int(watches().size()); }

}  // namespace orvane
