#include "builder/gui/fullrun.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "builder/core/constr.h"
#include "builder/core/ffjob.h"
#include "builder/core/fullopt.h"
#include "builder/core/history.h"
#include "builder/core/select.h"
#include "builder/gui/constrwin.h"
#include "builder/gui/jobwatch.h"
#include "viewer/core/config.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/launch.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/progress.h"

namespace orvane {

namespace {

constexpr int kMaxAtoms = 500;
constexpr std::size_t kLineMax = 1023;  // longer lines are cut, the rest passed over

struct FullRun {
  BuilderWindow* b = nullptr;
  Progress* progress = nullptr;
  GtkWidget* window = nullptr;
  FullOptProgress parse;
  std::vector<double> start_coords;  // the model when the deck was written (bohr)
  std::string folder;
  pid_t pid = 0;
  int fd = -1;
  std::string pending;  // output not yet ended by a line feed
  bool running = false;
  FullRun() = default;
  FullRun(const FullRun&) = delete;
  FullRun& operator=(const FullRun&) = delete;
  // Still set only when the program itself ends during a run: the child is
  // signalled and the job folder removed.
  ~FullRun() {
    if (pid > 0) {
      ::kill(-pid, SIGTERM);
      ::kill(pid, SIGTERM);
    }
    if (fd >= 0) ::close(fd);
    if (!folder.empty()) {
      clear_default_xal_job(folder);
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  }
};

std::unique_ptr<FullRun> g_run;
double g_energy = 0;  // the last energy read, kept across runs
std::string g_bar_text;

void set_bar_text(FullRun& r, const char* format) {
  char fmt[128];
  std::snprintf(fmt, sizeof fmt, format, r.parse.energy);
  if (!r.progress || !r.progress->window) return;
  g_object_set_data_full(G_OBJECT(r.progress->pbar), "format", g_strdup(fmt), g_free);
  set_progress_value(r.progress, r.parse.cycle);
  g_bar_text = gtk_progress_bar_get_text(GTK_PROGRESS_BAR(r.progress->pbar));
}

void close_pipe(FullRun& r) {
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
}

// The job folder cleaned as a default job and removed with whatever the
// program left in it.
void remove_folder(FullRun& r) {
  if (r.folder.empty()) return;
  clear_default_xal_job(r.folder);
  std::error_code ec;
  std::filesystem::remove_all(r.folder, ec);
  if (ec) std::cerr << "Cannot remove the job folder " << r.folder << ": " << ec.message() << "\n";
  r.folder.clear();
}

// The program stopped (when still running) and reaped.
void end_child(FullRun& r) {
  if (r.pid > 0) kill_ext_app(r.pid);
  r.pid = 0;
}

void restore_start(FullRun& r) {
  BModel& m = *r.b->model;
  if (int(r.start_coords.size()) != 3 * m.n_atoms) return;
  for (int i = 0; i < m.n_atoms; ++i)
    for (int k = 0; k < 3; ++k) m.atom_coords[i][k] = r.start_coords[std::size_t(3 * i + k)];
}

void succeed(FullRun& r) {
  r.running = false;
  close_pipe(r);
  // the program has written its end; it is given a moment to leave
  if (r.pid > 0) wait_child(r.pid, 5.0);
  r.pid = 0;
  remove_folder(r);
  g_energy = r.parse.energy;
  if (r.progress && r.progress->window) {
    gtk_window_set_modal(GTK_WINDOW(r.progress->window), FALSE);
    gtk_button_set_label(GTK_BUTTON(r.progress->cancel_button), "   OK   ");
    set_bar_text(r, "Done in %%v Cycles E=%-12lf");
  }
  BuilderWindow& b = *r.b;
  save_to_undo(b.history, *b.model, b.state, 203, std::cerr);
  sync_controls(b);
  builder_atoms_moved(b);
}

void fail(FullRun& r, const std::string& text) {
  r.running = false;
  close_pipe(r);
  end_child(r);
  remove_folder(r);
  g_energy = r.parse.energy;
  if (r.parse.count > 0 || r.parse.cycle > 0) restore_start(r);
  BuilderWindow& b = *r.b;
  const std::string message = text;
  if (r.window) gtk_widget_destroy(r.window);  // the run record goes with it
  quick_message(message, "Optimize", 3, GTK_WINDOW(b.window));
  builder_atoms_moved(b);
}

// One line of the program's output; false once the run has ended.
bool take_line(FullRun& r, const std::string& line) {
  std::cout << "buf=#" << line << "#\n";
  const FullStep s = full_opt_line(r.parse, *r.b->model, line);
  if (s == FullStep::block) {
    builder_atoms_moved(*r.b);
    set_bar_text(r, "Cycle %%v [%%p%%%%] E=%-12lf");
  } else if (s == FullStep::finished) {
    succeed(r);
    return false;
  } else if (s == FullStep::failed) {
    fail(r, full_opt_failure(r.parse));
    return false;
  }
  return true;
}

// The program's output ended without its end or an error line.
void ended_early(FullRun& r) {
  close_pipe(r);
  const int status = r.pid > 0 ? wait_child(r.pid, 5.0) : -1;
  r.pid = 0;
  char text[160];
  if (status >= 0)
    std::snprintf(text, sizeof text, "The program ended (exit status %d) before the end of the job.",
                  status);
  else
    std::snprintf(text, sizeof text, "The program ended before the end of the job.");
  r.parse.error_text = text;
  fail(r, full_opt_failure(r.parse));
}

gboolean fullopt_output_ready(Progress* p, int fd, GIOCondition) {
  if (!g_run || g_run->progress != p || !g_run->running) return FALSE;
  FullRun& r = *g_run;
  std::cout << "fullopt_progress_timeout: inside.... finished=" << r.parse.finished
            << " error=0 max_cycles=0 pdata->pfd=" << fd << "\n";
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {  // the end of the output
      if (!r.pending.empty()) {
        std::string last;
        last.swap(r.pending);
        if (!take_line(r, last.substr(0, kLineMax))) return FALSE;
      }
      ended_early(r);
      return FALSE;
    }
    r.pending.append(buf, std::size_t(n));
    std::size_t start = 0;
    for (;;) {
      const auto nl = r.pending.find_first_of("\n\r", start);
      if (nl == std::string::npos) break;
      const std::string line = r.pending.substr(start, std::min(nl - start, kLineMax));
      start = nl + 1;
      if (r.pending[nl] == '\r' && start < r.pending.size() && r.pending[start] == '\n') ++start;
      if (!take_line(r, line)) return FALSE;  // the run has ended
    }
    r.pending.erase(0, start);
  }
  std::cout.flush();
  return TRUE;
}

// Cancel while running: the program ended, the geometry read so far kept.
void cancel_constr_gopt(GtkWidget*, Progress* p) {
  if (!g_run || g_run->progress != p || !g_run->running) return;
  FullRun& r = *g_run;
  r.running = false;
  close_pipe(r);
  end_child(r);
  remove_folder(r);
  builder_atoms_moved(*r.b);
}

// The window gone (Cancel, OK, lost focus, closed or a failure): whatever
// still runs is ended.
void progress_destroyed(GtkWidget* w, gpointer) {
  if (!g_run || g_run->window != w) return;
  FullRun& r = *g_run;
  r.running = false;
  close_pipe(r);
  end_child(r);
  remove_folder(r);
  g_run.reset();
}

gboolean focus_lost(GtkWidget* w, GdkEvent*, gpointer) {
  if (g_run && g_run->window == w && !g_run->running) gtk_widget_destroy(w);
  return FALSE;
}

std::string make_job_folder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "xaljob-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl;
}

// Starts the program in the folder: the process's working directory is
// changed around the start only.
pid_t start_in(const std::string& folder, const std::vector<std::string>& argv, int& out_fd,
               int& in_fd) {
  return start_in_folder(folder, [&] {
    int err_fd = -1;
    return launch_ext_app(argv, out_fd, in_fd, err_fd, std::cerr);
  });
}

}  // namespace

void start_full_optimization(BuilderWindow& b, int constraint_groups) {
  if (g_run || !b.model) return;
  BModel& m = *b.model;
  if (m.n_atoms < 1) return;
  deselect_all(m, b.state);
  builder_hydro_fill(b);  // one-bond dummies become hydrogens
  GtkWindow* parent = GTK_WINDOW(b.window);
  char text[256];
  if (m.n_atoms > kMaxAtoms) {
    std::snprintf(text, sizeof text, "Too many atoms (%d)!\nThe optimizer is limited to %d atoms.",
                  m.n_atoms, kMaxAtoms);
    quick_message(text, "Optimize", 3, parent);
    return;
  }
  if (!constraints_allow_full_run(b)) return;
  // the configured value is one path, the program started without arguments
  const std::string& program = conf().xalserial_path;
  const std::string found = find_program(program, process_path_list());
  if (found.empty()) {
    quick_message(start_failure_text("xalserial", program.empty() ? "" : "\"" + program + "\"",
                                       "Cannot start " + program + "!\n"),
                  "Optimize", 3, parent);
    return;
  }
  // it runs in the job's folder: a name relative to this one is made whole
  const std::vector<std::string> argv{std::filesystem::absolute(found).string()};
  auto run = std::make_unique<FullRun>();
  run->b = &b;
  run->folder = make_job_folder();
  int out_fd = -1, in_fd = -1;
  const pid_t pid = run->folder.empty() ? -1 : start_in(run->folder, argv, out_fd, in_fd);
  if (pid <= 0) {
    if (out_fd >= 0) ::close(out_fd);
    if (in_fd >= 0) ::close(in_fd);
    remove_folder(*run);
    quick_message("Cannot start " + program + "!\n", "Optimize", 3, parent);
    return;
  }
  run->pid = pid;
  run->fd = out_fd;
  run->start_coords.resize(std::size_t(3 * m.n_atoms));
  for (int i = 0; i < m.n_atoms; ++i)
    for (int k = 0; k < 3; ++k) run->start_coords[std::size_t(3 * i + k)] = m.atom_coords[i][k];
  // a program that leaves early must not end the builder through the pipe
  const int sent = [&] {
    const SigpipeIgnored quiet;
    return constrained_output(m, in_fd, constraint_groups, &std::cout);
  }();
  ::close(in_fd);
  if (!sent) std::cerr << "The deck could not be sent completely to " << program << "\n";
  ::fcntl(out_fd, F_SETFL, ::fcntl(out_fd, F_GETFL) | O_NONBLOCK);
  run->parse.energy = g_energy;
  run->running = true;
  FullRun& r = *run;
  g_run = std::move(run);
  r.progress = create_progress_io(parent, kFullOptCycles, out_fd, "Constrained Optimization Progress",
                                  &r, fullopt_output_ready, cancel_constr_gopt);
  r.progress->pid = 0;  // ended by this run, not by the window
  r.window = r.progress->window;
  gtk_window_set_destroy_with_parent(GTK_WINDOW(r.window), TRUE);
  set_bar_text(r, "Cycle %%v [%%p%%%%] E=%-12lf");
  g_signal_connect(r.window, "destroy", G_CALLBACK(progress_destroyed), nullptr);
  g_signal_connect(r.window, "focus-out-event", G_CALLBACK(focus_lost), nullptr);
}

void call_full_optimizer(void* data, int, GtkWidget*) {
  BuilderWindow* b = static_cast<BuilderWindow*>(data);
  if (!b || !b->window) return;
  start_full_optimization(*b, b->state.constraint_groups);
}

void call_full_optimizer_wrapper(GtkWidget* button, gpointer data) {
  call_full_optimizer(data, 0, button);
}

FullRunInfo full_run_info() {
  FullRunInfo i;
  if (!g_run) return i;
  i.window = g_run->window;
  i.pid = g_run->pid;
  i.folder = g_run->folder;
  i.running = g_run->running;
  return i;
}

std::string full_run_bar_text() { return g_bar_text; }

}  // namespace orvane
