// A test script for a program's window, run by a main-loop timer once the
// window is mapped, one step a tick. The host's own steps come first; the
// common ones are:
//   respond <id>          answer the dialog on top
//   choose <path>         choose a file in the chooser on top, accept
//   dialogtext <file>     the title and text of the message dialog on top
//   shot <file>           the host window's pixels as a PNG, once it has
//                         drawn itself after the step began
//   dialogshot <file>     the same of the dialog on top
//   wait <ms>, quit
// An unknown step or one that waits over kScriptStepSeconds ends the program
// with status 3.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "viewer/gui/dialogs.h"  // top_dialog

namespace orvane {

// The GUI tests' limits (the in-program scripts of the viewer, the builder
// and inpmaker, and the tests that drive the windows in process): the
// longest a step waits for its event (a window, menu or dialog shown, a
// child ended), and the longest a test run of a program takes. Both only
// end a run that is stuck: on a busy machine (twice as many running
// programs as cores) a step is slower, never failed.
inline constexpr double kScriptStepSeconds = 120;
inline constexpr double kScriptRunSeconds = 900;

struct ScriptHost {
  std::function<GtkWidget*()> window;
  // 1 done, 0 not yet (runs again next tick), -1 not a step of the host.
  std::function<int(const std::string& op, const std::string& rest)> step;
};

// Starts the script the variable names (nothing when unset); false when
// the file cannot be read.
bool start_script(const char* variable, ScriptHost host);

[[noreturn]] void script_fail(const std::string& why);
// The failure of a step that waited too long.
std::string step_over(const std::string& line);
// A button or motion event at (x, y) of the widget's own window, delivered
// to the widget (button unused for a motion).
void send_pointer_event(GtkWidget* area, GdkEventType type, int x, int y, int button, guint state);
// The "choose <path>" step between ticks: whether the chooser on top has
// been pointed at the file, and when it was first found (0 before).
struct ChooseStep {
  bool set = false;
  gint64 seen = 0;
};
// Runs a tick of "choose <path>": once the chooser on top has been shown for
// a moment, points it at path (a file to be written: its folder and name),
// then accepts when it reports the file; true when done.
bool choose_step(const std::string& path, ChooseStep& c);
// The pixels of a realized widget's window.
bool save_widget_png(GtkWidget* w, const std::string& path);
// A tick of a picture step: the widget's pixels written once it has drawn
// itself after the step began (null: not shown yet); true when done.
bool drawn_shot_step(GtkWidget* w, const std::string& path);
// A tick of "dialogshot <file>": drawn_shot_step of the dialog on top.
bool dialog_shot_step(const std::string& path);
// A tick of a step whose call runs from an idle source (a call that may
// open a modal dialog must not run inside the script's timer): queued on
// the first tick; true on a later tick once the call has begun, when it has
// run to its end or shows its dialog. One such step at a time: while its
// call is queued, the script's tick calls idle_call_step({}) in place of the
// step (what the step looked up, a window, may be gone by then).
bool idle_call_step(std::function<void()> call, gint priority = G_PRIORITY_DEFAULT_IDLE);
bool idle_call_queued();

}  // namespace orvane
