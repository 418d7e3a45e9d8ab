/*
 * Records the frames of a view as numbered JPEG files in a buffer folder and hands them to an
 * external encoder to make a movie. The counters and the recording flag live in the ViewBlock; the
 * window mirrors them through show_counters and set_record. movie_frame is called for a drawn
 * frame and does nothing unless recording is on. The encoder runs as a child process watched from
 * the main loop, so it can outlast the window, and the MovieWindow record is then kept until
 * encoder_done.
 */
#include "viewer/gui/movie.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "viewer/calc/capture.h"
#include "viewer/calc/graph2d.h"
#include "viewer/core/config.h"
#include "viewer/core/fileutil.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/jpeg.h"
#include "viewer/gui/resultui.h"

namespace orvane {

struct MovieWindow {
  // Borrowed; it must outlive the window.
  ViewBlock* view = nullptr;
  // When set, closing the window calls this instead of hiding it, and the owner decides what
  // happens.
  std::function<void()> on_close;
  // Null once the window has been destroyed while an encoder was still running; encoder_done tests
  // it.
  GtkWidget* win = nullptr;
  GtkWidget* dir_entry = nullptr;
  GtkWidget* frame_no = nullptr;
  GtkWidget* cur_size = nullptr;
  GtkWidget* aprox_size = nullptr;
  GtkWidget* encode = nullptr;
  GtkWidget* record = nullptr;
  // True from a successful start of the encoder until encoder_done; it keeps the record from being
  // deleted and Record from being pressed.
  bool encoding = false;
  // True while the program itself moves the Record button, so that the "toggled" handler ignores
  // the change.
  bool setting = false;
};

namespace {

void show_counters(MovieWindow& m) {
  ViewBlock& v = *m.view;
  // The entry shows the number of the next frame counted from 1, so 0 recorded frames read "1".
  gtk_entry_set_text(GTK_ENTRY(m.frame_no), std::to_string(v.frames_recorded + 1).c_str());
  gtk_label_set_text(GTK_LABEL(m.cur_size), movie_size_estimate(v.frames_recorded).c_str());
  // This uses frames_high, not frames_recorded, so Encode stays available after Stop has reset the
  // count.
  gtk_widget_set_sensitive(m.encode, v.frames_high > 0);
  gtk_widget_set_sensitive(m.record, !m.encoding);
}

// GTK emits "toggled" before gtk_toggle_button_set_active returns, so the flag needs to be up only
// around that call. Without it a change made here would come back as a press by the user and run
// record_action again.
void set_record(MovieWindow& m, bool on) {
  m.setting = true;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m.record), on);
  m.setting = false;
}

// Owns the string it is given and frees it after the message; returning G_SOURCE_REMOVE makes it
// run once.
gboolean later_message(gpointer text) {
  auto* s = static_cast<std::string*>(text);
  quick_message(*s, "Movie", 3, nullptr);
  delete s;
  return G_SOURCE_REMOVE;
}

// Defers the message to the main loop's idle time, so that the handler or frame which found the
// problem can finish first.
void message_later(const std::string& text) {
  g_idle_add(later_message, new std::string(text));
}

// Carries out a button: 0 is Stop, 2 a change of Record, 3 Clear Buffer. Stop rewinds the count,
// so the next recording starts again at the first frame. Releasing Record only pauses: after 20
// frames a new press goes on with the 21st.
void record_action(MovieWindow& m, int action) {
  ViewBlock& v = *m.view;
  if (action == 0) {
    v.recording = 0;
    v.frames_recorded = 0;
  } else if (action == 2) {
    const bool on = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m.record));
    if (on && conf().record_dir_path.empty()) {
      // A refused start leaves recording at 0, and set_record below then pops the button out
      // again.
      v.recording = 0;
      message_later("No buffer folder for the frames: choose one with Browse.");
    } else if (on && !make_folders(conf().record_dir_path)) {
      v.recording = 0;
      message_later("Cannot make the buffer folder " + conf().record_dir_path +
                    " (the key \"record_dir\" in orvane.conf): choose another with Browse.");
    } else {
      v.recording = on;
    }
  } else if (action == 3) {
    v.recording = 0;
    v.frames_recorded = 0;
    v.frames_high = 0;
    if (!conf().record_dir_path.empty()) clear_record_buffer(conf().record_dir_path);
  }
  set_record(m, v.recording);
  show_counters(m);
}

// Runs from the main loop when the encoder ends. If the window has gone by then, this is the last
// user of the record and deletes it, so nothing may touch m after that.
void encoder_done(GPid pid, gint status, gpointer data) {
  MovieWindow& m = *static_cast<MovieWindow*>(data);
  g_spawn_close_pid(pid);
  m.encoding = false;
  if (!m.win) {  // the window went while the encoder ran
    delete &m;
    return;
  }
  show_counters(m);
  GError* e = nullptr;
  if (!g_spawn_check_exit_status(status, &e)) {
    // An exit code is shown as it is, and death by a signal as 128 plus its number in the shell's
    // manner: signal 9 reads 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    message_later(strf("The movie encoder failed (status %d).", code));
    g_clear_error(&e);
  }
}

// Runs the encoder in the buffer folder; false when it cannot be started.
bool encode_record_buffer(MovieWindow& m, const std::string& dir, const std::string& out) {
  const std::vector<std::string> argv = movie_encoder_argv(conf().encode_str, out);
  if (argv.empty()) return false;
  std::string trace;
  for (const std::string& a : argv) trace += (trace.empty() ? "" : " ") + a;
  std::cout << "cmd=" << trace << "\n" << std::flush;
  // The pointers refer into argv, which must stay unchanged until the spawn call has returned; the
  // list ends with a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  GPid pid = 0;
  GError* e = nullptr;
  // The child starts with dir as its working folder, so relative names in the command refer to the
  // frames there. The child watch below needs G_SPAWN_DO_NOT_REAP_CHILD, as otherwise GLib would
  // collect the exit status itself.
  const gboolean ok = g_spawn_async(dir.c_str(), args.data(), nullptr,
                                    GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                    nullptr, nullptr, &pid, &e);
  if (!ok) {
    std::cerr << (e ? e->message : "the encoder cannot be started") << "\n";
    g_clear_error(&e);
    return false;
  }
  // Set before show_counters, which reads it to grey out Record. The watch reports only through
  // the main loop, so encoder_done cannot come before this function returns.
  m.encoding = true;
  show_counters(m);
  g_child_watch_add(pid, encoder_done, &m);
  return true;
}

void encode_pressed(GtkButton*, gpointer data) {
  MovieWindow& m = *static_cast<MovieWindow*>(data);
  // Checked before the file dialog, so nobody picks a name for an encoder that is not configured.
  if (configured_command(conf().encode_str).empty()) {
    quick_message(start_failure_text("movie_encode", conf().encode_str, "Cannot start the movie encoder.\n"),
                  "Encode", 3, GTK_WINDOW(m.win));
    return;
  }
  // A failed start reports the error and asks for a name again; the loop ends when the dialog is
  // cancelled or an encoder has started.
  for (;;) {
    std::string name = "orvane.avi", path;
    if (call_file_dialog(8, path, nullptr, &name) != GTK_RESPONSE_ACCEPT) return;
    std::cout << "sel_fname=" << path << "\n" << std::flush;
    if (encode_record_buffer(m, conf().record_dir_path, path)) return;
    quick_message(strf("Error encoding to file %s\n", path.c_str()), "Save", 3, GTK_WINDOW(m.win));
  }
}

GtkWidget* button(const char* label, GCallback cb, gpointer data) {
  GtkWidget* b = gtk_button_new_with_label(label);
  g_signal_connect(b, "clicked", cb, data);
  return b;
}

}  // namespace

MovieWindow* create_movie_window(ViewBlock& view, std::function<void()> on_close) {
  auto* m = new MovieWindow;
  m->view = &view;
  m->on_close = std::move(on_close);
  m->win = result_window("Frame Capture", -1);
  auto close = +[](GtkWidget*, gpointer d) {
    auto* mw = static_cast<MovieWindow*>(d);
    if (mw->on_close) mw->on_close();
    else movie_show(mw, false);
  };
  g_signal_connect(m->win, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer d) -> gboolean {
                     auto* mw = static_cast<MovieWindow*>(d);
                     (void)w;
                     if (mw->on_close) mw->on_close();
                     else movie_show(mw, false);
                     // TRUE stops GTK from destroying the window, so the widget pointers in the
                     // record stay valid for the next showing.
                     return TRUE;
                   }),
                   m);
  GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
  gtk_container_set_border_width(GTK_CONTAINER(vbox), 5);
  GtkWidget* frame = gtk_frame_new("Frame Capture");
  gtk_frame_set_label_align(GTK_FRAME(frame), 1.0f, 0.5f);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 5);
  gtk_box_pack_start(GTK_BOX(vbox), frame, FALSE, FALSE, 5);
  gtk_box_pack_start(GTK_BOX(vbox), button("Close", G_CALLBACK(close), m), FALSE, FALSE, 0);
  GtkWidget* hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 1);
  gtk_container_set_border_width(GTK_CONTAINER(hbox), 1);
  gtk_container_add(GTK_CONTAINER(frame), hbox);
  GtkWidget* left = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
  GtkWidget* right = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
  gtk_container_set_border_width(GTK_CONTAINER(left), 5);
  gtk_container_set_border_width(GTK_CONTAINER(right), 5);
  gtk_box_pack_start(GTK_BOX(hbox), left, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(hbox), right, TRUE, TRUE, 0);
  m->encode = button(" Encode ", G_CALLBACK(encode_pressed), m);
  gtk_widget_set_sensitive(m->encode, FALSE);
  gtk_box_pack_start(GTK_BOX(left), m->encode, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(left), button(" Stop ", G_CALLBACK(+[](GtkButton*, gpointer d) {
                       record_action(*static_cast<MovieWindow*>(d), 0);
                     }), m), FALSE, FALSE, 0);
  m->record = gtk_toggle_button_new_with_label(" Record ");
  g_signal_connect(m->record, "toggled", G_CALLBACK(+[](GtkToggleButton*, gpointer d) {
                     auto* mw = static_cast<MovieWindow*>(d);
                     // Only presses by the user get through; changes made by set_record are
                     // dropped here.
                     if (!mw->setting) record_action(*mw, 2);
                   }),
                   m);
  gtk_box_pack_start(GTK_BOX(left), m->record, FALSE, FALSE, 0);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 1);
  gtk_container_set_border_width(GTK_CONTAINER(row), 1);
  gtk_box_pack_start(GTK_BOX(row), gtk_label_new("Buffer Dir:"), FALSE, FALSE, 0);
  m->dir_entry = gtk_entry_new();
  gtk_widget_set_size_request(m->dir_entry, 150, -1);
  gtk_entry_set_text(GTK_ENTRY(m->dir_entry), conf().record_dir_path.c_str());
  gtk_editable_set_editable(GTK_EDITABLE(m->dir_entry), FALSE);
  gtk_box_pack_start(GTK_BOX(row), m->dir_entry, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), button(" Browse ", G_CALLBACK(+[](GtkButton*, gpointer d) {
                       auto* mw = static_cast<MovieWindow*>(d);
                       std::string path;
                       if (call_file_dialog(10, path, GTK_WINDOW(mw->win), nullptr) != GTK_RESPONSE_ACCEPT)
                         return;
                       if (path.size() > 255) path.resize(255);
                       // The configuration is read anew for each frame, so a new folder takes
                       // effect with the next one written.
                       conf().record_dir_path = path;
                       gtk_entry_set_text(GTK_ENTRY(mw->dir_entry), path.c_str());
                     }), m), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), button(" Clear Buffer ", G_CALLBACK(+[](GtkButton*, gpointer d) {
                       record_action(*static_cast<MovieWindow*>(d), 3);
                     }), m), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(right), row, FALSE, FALSE, 0);
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 5);
  GtkWidget* l1 = gtk_label_new("Frame no.:");
  gtk_widget_set_size_request(l1, 100, -1);
  m->frame_no = gtk_entry_new();
  gtk_editable_set_editable(GTK_EDITABLE(m->frame_no), FALSE);
  gtk_entry_set_width_chars(GTK_ENTRY(m->frame_no), 6);
  m->cur_size = gtk_label_new("");
  GtkAdjustment* adj = gtk_adjustment_new(view.max_frames, 1, 100000, 1, 1, 0);
  GtkWidget* spin = gtk_spin_button_new(adj, 1, 0);
  m->aprox_size = gtk_label_new(movie_size_estimate(view.max_frames).c_str());
  g_signal_connect(adj, "value-changed", G_CALLBACK(+[](GtkAdjustment* a, gpointer d) {
                     auto* mw = static_cast<MovieWindow*>(d);
                     // The value is a double; adding a half before the cut rounds it, so 99.9999
                     // gives 100 rather than 99.
                     mw->view->max_frames = int(gtk_adjustment_get_value(a) + 0.5);
                     gtk_label_set_text(GTK_LABEL(mw->aprox_size),
                                        movie_size_estimate(mw->view->max_frames).c_str());
                   }),
                   m);
  gtk_grid_attach(GTK_GRID(grid), l1, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), m->frame_no, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), m->cur_size, 2, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Max Frames:"), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), spin, 1, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), m->aprox_size, 2, 1, 1, 1);
  gtk_box_pack_start(GTK_BOX(right), grid, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(m->win), vbox);
  // This shows the content but not the window itself, which is left to movie_show.
  gtk_widget_show_all(vbox);
  show_counters(*m);
  return m;
}

// Hiding the window also ends recording but keeps the counts. The button is set in both cases, so
// it agrees with the view's flag when the window appears.
void movie_show(MovieWindow* m, bool on) {
  if (!m) return;
  if (on) {
    gtk_widget_show(m->win);
  } else {
    gtk_widget_hide(m->win);
    m->view->recording = 0;
  }
  set_record(*m, m->view->recording);
}

// Takes the caller's pointer by reference and nulls it, even when the record lives on for the
// encoder.
void destroy_movie_window(MovieWindow*& m) {
  if (!m) return;
  m->view->recording = 0;
  gtk_widget_destroy(m->win);
  // Tells encoder_done that no widgets are left and that deleting the record falls to it.
  m->win = nullptr;
  // an encoder still watched keeps the record until it ends
  if (!m->encoding) delete m;
  m = nullptr;
}

// Needs the view's GL context current and the finished picture in the read buffer, as the pixels
// are taken from there.
void movie_frame(MovieWindow* m, int width, int height) {
  if (!m || !m->view->recording) return;
  ViewBlock& v = *m->view;
  // Tested before the capture: with max_frames 3 the calls at counts 0, 1 and 2 write files, and
  // the next one only stops the recording.
  if (v.frames_recorded >= v.max_frames) {
    v.recording = 0;
    set_record(*m, false);
    return;
  }
  // The name comes from the count before it is raised, and a failed write leaves the count alone,
  // so numbering has no gaps.
  const std::string name = movie_frame_name(conf().record_dir_path, v.frames_recorded);
  if (!CaptureGLBufferToJPEG(name, 0, 0, frame_side(width), frame_side(height))) {
    v.recording = 0;
    set_record(*m, false);
    message_later(strf("Cannot write frame file %s.", name.c_str()));
    return;
  }
  ++v.frames_recorded;
  // The highest count reached since the last clearing; a shorter second recording does not lower
  // it.
  if (v.frames_high < v.frames_recorded) v.frames_high = v.frames_recorded;
  show_counters(*m);
}

std::string movie_report(const MovieWindow* m) {
  if (!m) return {};
  // Button states and the frame number are read from the widgets, so the line shows what the
  // window displays beside the view's own counts. The window must still exist.
  return strf("movie frame_no %s recorded %d high %d recording %d record_button %d encode %d record_sensitive %d\n",
              gtk_entry_get_text(GTK_ENTRY(m->frame_no)), m->view->frames_recorded,
              m->view->frames_high, int(m->view->recording),
              int(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m->record))),
              int(gtk_widget_get_sensitive(m->encode)), int(gtk_widget_get_sensitive(m->record)));
}

// Deletes the files in dir whose names pass is_movie_frame_name, leaves the others alone and
// returns how many went; 0 when the folder cannot be opened.
int clear_record_buffer(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  // Names are gathered first and removed after closedir, because deleting entries during a readdir
  // scan can affect what it returns.
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (is_movie_frame_name(e->d_name)) names.push_back(e->d_name);
  closedir(d);
  int n = 0;
  for (const std::string& name : names)
    n += ::unlink((dir + "/" + name).c_str()) == 0;
  return n;
}

}  // namespace orvane
