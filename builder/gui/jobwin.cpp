/*
 * A single window follows a job's .out and .log files and can kill the job or pass its result on.
 * Its state lives in g_win, which create_output_window fills and the window's destroy handler
 * empties. A timer runs timeout_update_output, which appends new text, sets the kill button and
 * stops once the job has ended. If visualisation was asked for, that last step goes on to
 * call_viewer, which may copy the final geometry into the model before starting the viewer.
 * Dialogs run the main loop, so g_win can vanish during one and is tested again afterwards.
 */
#include "builder/gui/jobwin.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

#include "builder/core/jobout.h"
#include "builder/gui/jobwatch.h"
#include "viewer/core/config.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/launch.h"
#include "viewer/core/readers.h"
#include "viewer/gui/dialogs.h"

namespace orvane {

namespace {

constexpr guint kPollMs = 2000;
constexpr double kSameAtom = 0.001;  // bohr

struct JobWindow {
  BuilderWindow* b = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* out_view = nullptr;
  GtkWidget* log_view = nullptr;
  GtkWidget* kill_button = nullptr;
  std::string job_file;
  JobFollow follow;
  guint tag = 0;  // the polling timer, 0 when none
};

// Null whenever no output window exists. Signal handlers and the timer look here instead of
// keeping their own pointer to the JobWindow.
std::unique_ptr<JobWindow> g_win;

// Any value that is not a real process, such as the -1 set after a kill, becomes 0, for which
// child_running answers false.
pid_t job_pid(const BuilderWindow& b) { return b.serial_pid > 0 ? b.serial_pid : 0; }

int visualize_output(const BuilderWindow& b) {
  return b.window ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b.window), "visualize_output")) : 0;
}

void append_text(GtkWidget* view, const std::string& text) {
  GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buf, &end);
  if (!text.empty()) gtk_text_buffer_insert(buf, &end, text.data(), gint(text.size()));
}

void scroll_to_end(GtkWidget* view) {
  GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buf, &end);
  // The view scrolls to a mark, and this temporary one is deleted again so that the polls do not
  // pile up marks in the buffer.
  GtkTextMark* mark = gtk_text_buffer_create_mark(buf, nullptr, &end, FALSE);
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view), mark);
  gtk_text_buffer_delete_mark(buf, mark);
}

GtkWidget* text_frame(const std::string& title, GtkWidget** view, int height) {
  GtkWidget* frame = gtk_frame_new(title.c_str());
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  // A height of 0 sets no request; the output frame uses that and takes the space left over, while
  // the log frame asks for 150 pixels.
  if (height > 0) gtk_widget_set_size_request(scroll, -1, height);
  *view = gtk_text_view_new();
  gtk_widget_set_size_request(*view, 640, -1);
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(*view), TRUE);
  gtk_text_view_set_editable(GTK_TEXT_VIEW(*view), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(*view), FALSE);
  gtk_container_add(GTK_CONTAINER(scroll), *view);
  gtk_container_add(GTK_CONTAINER(frame), scroll);
  return frame;
}

// Destroying the window is enough, as its destroy signal runs window_gone, which does the rest of
// the cleanup.
void output_destroy(GtkWidget*, gpointer) {
  if (g_win && g_win->window) gtk_widget_destroy(g_win->window);
}

void window_gone(GtkWidget* w, gpointer) {
  // Only the window that g_win describes may clear it.
  if (!g_win || g_win->window != w) return;
  // The timer has to go with the window. The builder's "button_kill" entry is emptied too, since
  // it would otherwise point at a destroyed widget.
  if (g_win->tag) g_source_remove(g_win->tag);
  if (g_win->b && g_win->b->window)
    g_object_set_data(G_OBJECT(g_win->b->window), "button_kill", nullptr);
  g_win.reset();
}

void toggle_logfile(GtkToggleButton* check, gpointer frame) {
  if (gtk_toggle_button_get_active(check)) gtk_widget_show_all(GTK_WIDGET(frame));
  else gtk_widget_hide(GTK_WIDGET(frame));
}

// Only "Yes" ends the job.
void kill_xal_job(GtkButton*, gpointer) {
  if (!g_win) return;
  BuilderWindow& b = *g_win->b;
  // The number is taken once, before the question, so the process killed is the one the user was
  // shown even if serial_pid changes meanwhile.
  const long pid = long(job_pid(b));
  char text[160];
  std::snprintf(text, sizeof text, "Are you sure you want to kill XAL job PID# %ld?\n", pid);
  GtkWidget* q = gtk_message_dialog_new(GTK_WINDOW(g_win->window), GTK_DIALOG_MODAL,
                                        GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s", text);
  gtk_window_set_title(GTK_WINDOW(q), "Orvane: Kill Job");
  const int r = gtk_dialog_run(GTK_DIALOG(q));
  gtk_widget_destroy(q);
  // The output window may have been closed while the dialog ran, and then there is nothing left to
  // act on.
  if (r != GTK_RESPONSE_YES || !g_win) return;
  if (pid <= 0 || !kill_ext_app(pid_t(pid))) {
    std::snprintf(text, sizeof text, "Unable to kill job PID %ld\n", pid);
    quick_message(text, "Job Kill", 3, GTK_WINDOW(g_win->window));
  } else {
    // With no serial job recorded, later polls find pid 0 and keep the kill button insensitive.
    b.serial_pid = -1;
    push_status(b, "Serial job PID# " + std::to_string(pid) + " killed");
  }
  if (g_win && g_win->window) gtk_widget_destroy(g_win->window);
}

// The timer's step: its id forgotten when it ends.
gboolean poll_tick(gpointer data) {
  if (timeout_update_output(data)) return TRUE;
  // GLib removes the source when FALSE is returned, so the id is forgotten here and window_gone
  // will not try to remove it a second time.
  if (g_win) g_win->tag = 0;
  return FALSE;
}

}  // namespace

GtkWidget* output_window() { return g_win ? g_win->window : nullptr; }

GtkWidget* create_output_window(BuilderWindow& b, const std::string& job_file) {
  // This runs window_gone at once, so the old timer and g_win are gone before the new window is
  // set up.
  if (g_win && g_win->window) gtk_widget_destroy(g_win->window);
  auto jw = std::make_unique<JobWindow>();
  jw->b = &b;
  jw->job_file = job_file;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  jw->window = w;
  set_program_icon(w);
  gtk_window_set_title(GTK_WINDOW(w), "XAL Output");
  gtk_widget_set_size_request(w, -1, 750);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_container_add(GTK_CONTAINER(w), box);
  GtkWidget* out_frame = text_frame("Output File: " + job_file_name(job_file, ".out"),
                                    &jw->out_view, 0);
  gtk_box_pack_start(GTK_BOX(box), out_frame, TRUE, TRUE, 0);
  GtkWidget* log_frame = text_frame("Log File: " + job_file_name(job_file, ".log"),
                                    &jw->log_view, 150);
  gtk_box_pack_start(GTK_BOX(box), log_frame, FALSE, FALSE, 0);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
  jw->kill_button = gtk_button_new_with_label("  Kill Job  ");
  g_signal_connect(jw->kill_button, "clicked", G_CALLBACK(kill_xal_job), nullptr);
  gtk_box_pack_start(GTK_BOX(row), jw->kill_button, FALSE, FALSE, 0);
  GtkWidget* check = gtk_check_button_new_with_label("Log File");
  g_signal_connect(check, "toggled", G_CALLBACK(toggle_logfile), log_frame);
  gtk_box_pack_start(GTK_BOX(row), check, FALSE, FALSE, 0);
  GtkWidget* close = gtk_button_new_with_label("  Close  ");
  g_signal_connect(close, "clicked", G_CALLBACK(output_destroy), nullptr);
  gtk_box_pack_end(GTK_BOX(row), close, FALSE, FALSE, 0);
  g_signal_connect(w, "destroy", G_CALLBACK(window_gone), nullptr);
  g_object_set_data(G_OBJECT(w), "ofn", nullptr);
  if (b.window) g_object_set_data(G_OBJECT(b.window), "button_kill", jw->kill_button);
  // Only the contents are shown. The window itself stays hidden until a polling step finds both
  // files open or call_statuscheck shows it.
  gtk_widget_show_all(box);
  // Hidden after show_all, which would show it again, to agree with the unticked "Log File" box.
  gtk_widget_hide(log_frame);
  gtk_widget_set_sensitive(jw->kill_button, FALSE);
  // Ownership passes to g_win before the timer starts, because the timer's step works on g_win
  // alone.
  g_win = std::move(jw);
  g_win->tag = g_timeout_add(kPollMs, poll_tick, &b);
  return w;
}

gboolean timeout_update_output(gpointer data) {
  if (!g_win || !g_win->window || !GTK_IS_WINDOW(g_win->window)) return FALSE;
  JobWindow& jw = *g_win;
  BuilderWindow& b = *static_cast<BuilderWindow*>(data);
  const JobStep s = job_follow_step(jw.follow, job_file_name(jw.job_file, ".out"),
                                    job_file_name(jw.job_file, ".log"));
  // A file that cannot be opened yet is no failure: the job may not have written it, so polling
  // goes on. Without the log, output text is still added but the button and the end of the job are
  // not looked at.
  if (!s.out_open) return TRUE;
  append_text(jw.out_view, s.out_text);
  scroll_to_end(jw.out_view);
  if (!s.log_open) return TRUE;
  append_text(jw.log_view, s.log_text);
  scroll_to_end(jw.log_view);
  gtk_widget_show(jw.window);
  const pid_t pid = job_pid(b);
  gtk_widget_set_sensitive(jw.kill_button, child_running(pid));
  if (!jw.follow.ended) return TRUE;
  // Both values are copied out before follow is reset, and the reset makes a later step start from
  // a fresh state.
  const bool failed = jw.follow.failed;
  const std::string job = jw.job_file;
  jw.follow = JobFollow{};
  if (visualize_output(b) == 1) {
    // The request is cleared before any dialog opens, so the result is visualised once. Past this
    // point jw must not be used again, since a dialog can outlive the window.
    g_object_set_data(G_OBJECT(b.window), "visualize_output", GINT_TO_POINTER(0));
    if (failed)
      quick_message("Error during execution of XAL Job\n" + job, "XAL Job error", 3,
                    GTK_WINDOW(jw.window));
    else
      call_viewer(b, job);
  }
  return FALSE;
}

GtkWidget* call_statuscheck(BuilderWindow& b, const std::string& job_file) {
  if (g_win && g_win->window) gtk_widget_destroy(g_win->window);
  GtkWidget* w = create_output_window(b, job_file);
  // The first step is run directly, so the text is there at once and not two seconds later.
  const gboolean again = timeout_update_output(&b);
  // That step may have opened dialogs in which the window was closed or replaced.
  if (!g_win || g_win->window != w) return nullptr;
  // A FALSE from a direct call does not stop the timer as it would inside poll_tick, so it is
  // removed by hand.
  if (!again && g_win->tag) {
    g_source_remove(g_win->tag);
    g_win->tag = 0;
  }
  gtk_widget_show(w);
  const pid_t pid = job_pid(b);
  gtk_widget_set_sensitive(g_win->kill_button, child_running(pid));
  return w;
}

void call_viewer(BuilderWindow& b, const std::string& job_file) {
  const std::string out = job_file_name(job_file, ".out");
  GtkWindow* parent = GTK_WINDOW(g_win && g_win->window ? g_win->window : b.window);
  // an unfinished job is shown too, the viewer noting "(job not finished)";
  // its geometry is no result to update the model with
  const bool done = isjobdone(out);
  ReadFlags flags;
  std::ostringstream note;
  // The result stays null for an unfinished job, which skips the geometry question and goes
  // straight to the viewer.
  std::unique_ptr<Model> result = done ? get_input(out, flags, conf(), note, std::cerr) : nullptr;
  if (result && b.model && !same_geometry(*b.model, *result, kSameAtom)) {
    GtkWidget* q = gtk_message_dialog_new(
        parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
        "Would you like to update the built model geometry with\nthe calculated final geometry "
        "in the output file?");
    gtk_window_set_title(GTK_WINDOW(q), "Orvane: Visualize");
    gtk_dialog_add_button(GTK_DIALOG(q), "gtk-no", GTK_RESPONSE_NO);
    gtk_dialog_add_button(GTK_DIALOG(q), "Update", GTK_RESPONSE_ACCEPT);
    const int r = gtk_dialog_run(GTK_DIALOG(q));
    gtk_widget_destroy(q);
    if (r == GTK_RESPONSE_ACCEPT) {
      BModel& m = *b.model;
      // Atoms are matched by index alone, so the counts must agree. Only coordinates are copied;
      // the rest of the model, such as its bonds, stays as built.
      if (result->n_atoms == m.n_atoms) {
        for (int i = 0; i < m.n_atoms; ++i)
          for (int k = 0; k < 3; ++k) m.atom_coords[i][k] = result->atom_coords[i][k];
        b.state.modified = 1;
        builder_redraw(b);
      } else {
        quick_message("Number of atoms in resulting geometry does not match the input geometry.\n"
                      "Skipping geometry update.",
                      "Geometry Update", 2, parent);
      }
    }
  }
  // The molecule is no longer needed and is freed before the viewer is started.
  result.reset();
  const std::vector<std::string> argv =
      viewer_command(conf().viewer_path, conf().viewer_param, out);
  // An empty command counts as a failed start and ends in the same message.
  const pid_t pid = argv.empty() ? -1 : CreateChildProcess(argv, -1, -1, -1, std::cerr);
  if (pid > 0) {
    // The viewer is not followed by a watch; it is handed to release_child and left to run.
    release_child(pid);
    return;
  }
  // the value is one path
  const std::string& viewer = conf().viewer_path;
  quick_message(start_failure_text("viewer", viewer.empty() ? "" : "\"" + viewer + "\"",
                                   "Cannot start " + viewer + "!\n"),
                "Visualize Output", 3, parent);
}

}  // namespace orvane
