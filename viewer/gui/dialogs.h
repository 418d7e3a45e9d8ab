// The common dialogs: message boxes, questions, the coordinates dialog, the
// About box, the splash, the animated zooms and the file chooser. A parent
// given as a widget stands for its top-level window (get_toplevel_widget).
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "viewer/core/config.h"
#include "viewer/core/model.h"
#include "viewer/gui/draw.h"

namespace orvane {

// The program icon (`icon_path`) on a top-level window, when its file is there.
void set_program_icon(GtkWidget* window);

// A modal message box: kind 1 information, 2 warning, 3 error. The title is
// "Orvane: <word>".
void quick_message(const std::string& text, const std::string& title_word, int kind,
                   GtkWindow* parent);

// The visible dialog on top (the last one shown), or null.
GtkWidget* top_dialog();

// The file dialog of one of the eleven modes; -3 accepted (path written),
// -6 cancelled or an unsupported mode, -4 closed.
int call_file_dialog(int mode, std::string& path, GtkWindow* parent, std::string* default_name);

// The folder the next dialog opens in (shared by every dialog of the run).
std::string& last_open_dir();

}  // namespace orvane

namespace orvane {

// A modal question with two buttons; the response of the chosen one, or -4
// when closed.
int question_dialog_2b(GtkWindow* parent, const std::string& message, const std::string& label1,
                       int response1, const std::string& label2, int response2);

// "Move" (1) or "Cancel" (0); on Move the three entries, in angstrom, go to
// xyz in bohr (text that is no number counts as 0).
int coordinates_dialog(GtkWindow* parent, double* xyz);

// The About box: program name "Orvane" and the version.
void show_about_window(GtkWindow* parent);

// The top-most ancestor, through the attach widgets of menus; null for null.
GtkWidget* get_toplevel_widget(GtkWidget* w);

// quick_message without waiting: any response destroys it; the caller may
// destroy it earlier through the handle.
GtkWidget* quick_message_with_handle(const std::string& text, const std::string& title_word,
                                     int kind, GtkWidget* parent);

// A modal message with the detail text in a scrolled frame ("Changed
// Symbols", shown when the detail is not empty); returns at once.
GtkWidget* create_dialog_with_scroll_win(const std::string& message, const std::string& detail);

// A read-only combo box of the items; its entry shows the initial text or
// the first item. Both are registered on the owner as "combo" and
// "combo_entry".
void create_combo(GtkWidget** combo, GtkWidget** entry, const std::vector<std::string>& items,
                  const char* initial, GtkWidget* owner);

// The image file in an undecorated window centred on the screen for 3 s;
// nothing when it cannot be loaded. The window, or null.
GtkWidget* show_splash(GtkWidget* widget, const std::string& image_path);

// A question with up to three buttons (empty labels are left out), each
// running its callback (when given) and then destroying the dialog; returns
// at once.
struct QuestionButton {
  std::string label;
  GCallback on_click = nullptr;  // void (*)(GtkButton*, gpointer)
  gpointer data = nullptr;
};
GtkWidget* question_dialog(GtkWidget* parent, const std::string& message,
                           const std::vector<QuestionButton>& buttons);

// Modal questions that wait: the chosen button's response, or -4 when
// closed. The parent's window is redrawn after the three- and four-button
// forms.
struct Answer {
  std::string label;
  int response;
};
int question_dialog_3b(GtkWidget* parent, const std::string& message, const Answer (&a)[3]);
int question_dialog_4b(GtkWidget* parent, const std::string& title, const std::string& message,
                       const Answer (&a)[4]);

// The questions before a job is submitted: -1 when the deck does not
// reference the geometry file (nothing shown), else -6, -9, -8 or -4; and
// -6 Cancel, -1 Tidy, -2 Backup, -3 Restart or -4.
int submit_with_unsaved_changes_dialog(const std::string& job_file, const std::string& geom_file,
                                       GtkWidget* parent);
int submit_again(const std::string& job_name, GtkWidget* parent);

// The animated zooms of a view: into the box [lower, upper], and out to the
// molecule's box and back to the origin; redraw draws each step at once.
void zoom_in_animate(ViewState& view, const float* lower, const float* upper, int zoom,
                     const std::function<void()>& redraw);
void zoom_out_animate(ViewState& view, const Molecule& m, int zoom,
                      const std::function<void()>& redraw);

// A colour chooser for `target` (a colour global of the configuration): the
// colour follows the chooser live (then `redraw`), OK keeps it, Cancel or a
// close puts back the colour saved when the last such dialog opened.
void colour_dialog(GtkWidget* parent, const std::string& title, RGB& target,
                   std::function<void()> redraw);

}  // namespace orvane
