/*
 * Sends the model to an external force-field optimizer and follows its output without blocking the
 * window. call_optimizer checks the model, starts the program, writes the input, opens the
 * progress window, saves an undo entry and sets the watch; take_line then handles the lines and
 * run_ended the end. The outcome leaves "running" once, and whatever changes it first (a line, the
 * user or the end of output) decides what follows. A watched run that fails or is cancelled by the
 * user gets the old geometry back from the undo history.
 */
#include "builder/gui/quickrun.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "builder/core/ffinput.h"
#include "builder/core/ffrun.h"
#include "builder/core/moves.h"
#include "builder/core/select.h"
#include "builder/core/structure.h"
#include "viewer/core/config.h"
#include "viewer/core/launch.h"
#include "viewer/gui/childwatch.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/progress.h"

namespace orvane {

namespace {

constexpr int kMaxOptAtoms = 500;
// The watch's deadline: far beyond any run, so only the user ends one.
constexpr double kRunSeconds = 7 * 24 * 3600.0;
constexpr double kReapSeconds = 5.0;
constexpr int kPipeBytes = 1 << 20;

enum class Outcome { running, done, limit, bad, cancelled };

// One run, shared by g_run and the watch's end callback; the window's signals hold it as a plain
// pointer.
struct QuickRun {
  BuilderWindow* b = nullptr;
  pid_t pid = -1;
  Progress* progress = nullptr;  // null once the window is gone
  FfProgress read;
  // Copied from the settings at the start, so a change during the run has no effect on it.
  int steps = 0, every = 0;
  // Stays true after a cancel until run_ended is called, which keeps a new run from starting
  // before the old one is over.
  bool reading = false;
  Outcome outcome = Outcome::running;
  std::string program;
};

std::shared_ptr<QuickRun> g_run;

void show_bar(QuickRun& r, bool done) {
  if (!r.progress || !r.progress->window) return;
  GtkProgressBar* bar = GTK_PROGRESS_BAR(r.progress->pbar);
  gtk_progress_bar_set_fraction(bar, ff_bar_fraction(r.read, r.steps, done));
  gtk_progress_bar_set_text(bar, ff_bar_text(r.read, r.steps, done).c_str());
}

void close_window(QuickRun& r) {
  // Destroying the window runs progress_destroyed at once, and that would cancel a run still
  // marked running; callers settle the outcome first.
  if (r.progress && r.progress->window) gtk_widget_destroy(r.progress->window);
  r.progress = nullptr;
}

// The geometry from before the run (the entry before "Optimize").
void restore(QuickRun& r) {
  BuilderWindow& b = *r.b;
  restore_from_undo(b.history, *b.model, b.state);
  sync_controls(b);
  builder_atoms_moved(b);
}

GtkWindow* parent_of(const QuickRun& r) { return GTK_WINDOW(r.b->window); }

// Closing the progress window while the run goes on counts as Cancel.
void cancel_run(QuickRun& r) {
  if (r.outcome != Outcome::running) return;
  // Set before the rest: take_line then refuses further lines and run_ended does nothing more, so
  // no late coordinates overwrite the restored geometry.
  r.outcome = Outcome::cancelled;
  restore(r);
  end_child_watch(r.pid);
}

// Cancel or OK (the button's label tells which).
void restore_geometry(GtkWidget* button, Progress* p) {
  auto* r = static_cast<QuickRun*>(p->user_object);
  // The text must match down to its spaces; after success the button reads "   OK   " and the new
  // geometry stays.
  if (std::string(gtk_button_get_label(GTK_BUTTON(button))) == " Cancel ") cancel_run(*r);
  r->progress = nullptr;  // the window goes now
}

gboolean progress_deleted(GtkWidget*, GdkEvent*, gpointer data) {
  cancel_run(*static_cast<QuickRun*>(data));
  // FALSE lets GTK destroy the window, which leads on to progress_destroyed; the outcome is
  // settled by then, so the run is not ended twice.
  return FALSE;
}

void progress_destroyed(GtkWidget*, gpointer data) {
  auto& r = *static_cast<QuickRun*>(data);
  r.progress = nullptr;
  // the builder window went first: stop the optimiser, leave the model
  if (r.outcome == Outcome::running) {
    r.outcome = Outcome::cancelled;
    end_child_watch(r.pid);
  }
}

gboolean lost_focus(GtkWidget* w, GdkEvent*, gpointer) {
  gtk_widget_destroy(w);
  return FALSE;
}

WatchEnd take_line(QuickRun& r, const std::string& line) {
  if (r.outcome != Outcome::running) return WatchEnd::failed;
  BuilderWindow& b = *r.b;
  // Returning WatchEnd::eof here means go on reading; done and failed end the watch.
  switch (ff_progress_line(r.read, *b.model, line, r.steps, r.every)) {
    case FfStep::cycle: show_bar(r, false); return WatchEnd::eof;
    case FfStep::redraw:
      builder_atoms_moved(b);
      show_bar(r, false);
      return WatchEnd::eof;
    case FfStep::done: r.outcome = Outcome::done; return WatchEnd::done;
    case FfStep::limit: r.outcome = Outcome::limit; return WatchEnd::failed;
    case FfStep::bad: r.outcome = Outcome::bad; return WatchEnd::failed;
    case FfStep::passed: return WatchEnd::eof;
  }
  return WatchEnd::eof;
}

void failed_message(QuickRun& r, const std::string& why, int status) {
  std::string text = "Optimization failed: " + why;
  // A status of -1 means there is none to show; 1 adds " (exit status 1)".
  if (status >= 0) text += " (exit status " + std::to_string(status) + ")";
  text += ".";
  if (!r.read.report.empty()) text += "\n\n" + r.program + " reported:\n" + r.read.report;
  close_window(r);
  quick_message(text, "Optimize", 3, parent_of(r));
  restore(r);
}

void run_ended(const std::shared_ptr<QuickRun>& rp, WatchEnd how, int status) {
  QuickRun& r = *rp;
  r.reading = false;
  // Such an ending counts as the step limit when the cycles were used up: with 200 steps, cycle
  // 200 gives limit and cycle 57 gives bad.
  if (r.outcome == Outcome::running)  // the output ended without the final block
    r.outcome = how == WatchEnd::eof && r.read.cycle >= r.steps ? Outcome::limit : Outcome::bad;
  switch (r.outcome) {
    case Outcome::done: {
      BuilderWindow& b = *r.b;
      builder_atoms_moved(b);
      if (!r.progress || !r.progress->window) return;
      GtkWidget* w = r.progress->window;
      gtk_window_set_modal(GTK_WINDOW(w), FALSE);
      gtk_button_set_label(GTK_BUTTON(r.progress->cancel_button), "   OK   ");
      show_bar(r, true);
      // Connected only now, since a change of focus during the run must not close the window.
      g_signal_connect(w, "focus-out-event", G_CALLBACK(lost_focus), nullptr);
      return;
    }
    case Outcome::limit: {
      close_window(r);
      char text[96];
      std::snprintf(text, sizeof text, "Optimization failed to converge in %d steps.", r.read.cycle);
      quick_message(text, "Optimize", 2, parent_of(r));
      restore(r);
      return;
    }
    case Outcome::bad:
      if (how == WatchEnd::eof)
        failed_message(r, "the optimizer ended without its final geometry", status);
      else if (how == WatchEnd::timeout)
        failed_message(r, "the optimizer did not finish", -1);
      else
        failed_message(r, "an unreadable coordinate line", -1);
      return;
    case Outcome::cancelled:
    case Outcome::running: return;
  }
}

// Types the chosen force field can run with; the message of the first
// offending atom, empty when every atom may go.
std::string type_refusal(const BModel& m) {
  if (m.ff_kind) {
    for (int i = 0; i < m.n_atoms; ++i) {
      // The first offending atom decides the message. The dummy test comes before the type test,
      // so a dummy with type 0 still gets the text about dummies.
      if (is_dummy(m, i))
        return "The Universal force field cannot handle dummy atoms.\nAttach real atoms before "
               "optimizing with UFF or use the Sybyl5.2 FF.";
      if (m.atom_uff_types[std::size_t(i)] == 0)
        return "Undefined atoms in the Universal force field.\nOptimize -> Check Atom Types "
               "before procceeding";
    }
    return {};
  }
  for (int i = 0; i < m.n_atoms; ++i)
    if (m.atom_sybyl_types[std::size_t(i)] == 0)
      return "Undefined atoms in the Sybyl5.2 force field.\nOptimize -> Check Atom Types before "
             "procceeding";
  return {};
}

// Writes the whole input; an optimiser that stops reading must not end
// this program.
bool write_input(const BModel& m, int fd) {
  // While this object lives, writing to a pipe that nobody reads fails with an error instead of
  // raising a deadly signal, and the function can return false.
  const SigpipeIgnored quiet;
  return (m.ff_kind ? uff_output(m, fd) : sybyl_output(m, fd)) == 1;
}

}  // namespace

void call_optimizer(BuilderWindow& b) {
  BModel& m = *b.model;
  if (m.n_atoms < 1) return;
  if (g_run && g_run->reading) return;  // one run at a time
  // Needed before a new run replaces g_run: that window's signals point into the old run, which
  // may be freed then.
  if (g_run) close_window(*g_run);      // the OK window of the last run
  const std::string command = m.ff_kind ? conf().optimizer_uff_path : conf().optimizer_sybyl_path;
  deselect_all(m, b.state);
  // Comes before the count and the type checks, so that both take in any atoms added here; 500
  // atoms pass, 501 are refused.
  builder_hydro_fill(b);
  b.state.spinning = 0;
  GtkWindow* parent = GTK_WINDOW(b.window);
  if (m.n_atoms > kMaxOptAtoms) {
    char text[128];
    std::snprintf(text, sizeof text, "Too many atoms (%d)!\nThe optimizer is limited to %d atoms.",
                  m.n_atoms, kMaxOptAtoms);
    quick_message(text, "Optimize", 3, parent);
    return;
  }
  if (const std::string why = type_refusal(m); !why.empty()) {
    quick_message(why, "Optimize", 1, parent);
    return;
  }
  builder_redraw(b);

  const BuildDisp& d = *m.build->bdisp;
  auto r = std::make_shared<QuickRun>();
  r->b = &b;
  r->steps = d.ff_nsteps;
  r->every = d.ff_anim_update;
  r->program = command;
  int out = -1, in = -1, err = -1;
  const std::vector<std::string> argv = split_command(command);
  // An empty command gives no arguments and counts as a failed start.
  r->pid = argv.empty() ? -1 : launch_ext_app(argv, out, in, err, std::cerr);
  if (r->pid <= 0) {
    if (out >= 0) ::close(out);
    if (in >= 0) ::close(in);
    quick_message(start_failure_text(m.ff_kind ? "optimizer_uff" : "optimizer_sybyl", command,
                                     "Cannot start " + command + "!\n"),
                  "Optimize", 3, parent);
    return;
  }
  // room for many cycles, so that drawing does not hold the optimiser up
  ::fcntl(out, F_SETPIPE_SZ, kPipeBytes);
  // The input is closed right after this, which tells the optimizer that nothing more comes.
  const bool written = write_input(m, in);
  ::close(in);
  if (!written) {
    // the input did not go: no run
    ::close(out);
    // No undo entry and no progress window exist yet, so there is nothing to restore or close.
    kill_ext_app(r->pid);
    quick_message("Cannot write the input of " + command + "!\n", "Optimize", 3, parent);
    return;
  }
  // the window only: the watch below reads the output
  r->progress = create_progress(parent, r->steps, out, "Optimization Progress", r.get(), 0,
                                [](Progress*) -> gboolean { return FALSE; }, restore_geometry);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(r->progress->window), TRUE);
  g_signal_connect(r->progress->window, "delete-event", G_CALLBACK(progress_deleted), r.get());
  g_signal_connect(r->progress->window, "destroy", G_CALLBACK(progress_destroyed), r.get());
  show_bar(*r, false);

  center_model(m, b.state, 0, kCenterGeometry, m.build->bdisp->plane_corners);
  builder_redraw(b);
  // The entry must exist before the first line is read, because a cycle may move the atoms and
  // restore() goes back through the history.
  save_to_undo(b.history, m, b.state, 101, std::cerr);
  sync_controls(b);

  // g_run and reading are set before the watch starts. The line callback can hold a plain pointer,
  // since g_run is not replaced while reading is true.
  g_run = r;
  r->reading = true;
  QuickRun* raw = r.get();
  watch_child_lines(
      r->pid, out, kRunSeconds, [raw](const std::string& line) { return take_line(*raw, line); },
      [r](WatchEnd how, int status) { run_ended(r, how, status); }, kReapSeconds);
}

QuickRunView quick_run_view() {
  QuickRunView v;
  if (!g_run) return v;
  // pid keeps its value after the end, so reading is what tells whether the run is still on.
  v.pid = g_run->pid;
  v.reading = g_run->reading;
  if (g_run->progress && g_run->progress->window) {
    v.window = g_run->progress->window;
    v.pbar = g_run->progress->pbar;
    v.button = g_run->progress->cancel_button;
  }
  return v;
}

void end_quick_run(BuilderWindow&) {
  if (!g_run) return;
  // Changes nothing for a run already settled; the next call then closes an OK window that is
  // still open.
  cancel_run(*g_run);
  close_window(*g_run);
}

}  // namespace orvane
