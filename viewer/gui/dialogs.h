// The common dialogs: message boxes and the file chooser.
#pragma once
#include <gtk/gtk.h>

#include <string>

namespace orvane {

// A modal message box: kind 1 information, 2 warning, 3 error. The title is
// "Orvane: <word>".
void quick_message(const std::string& text, const std::string& title_word, int kind,
                   GtkWindow* parent);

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

}  // namespace orvane
