// The progress windows: a bar with a Cancel button, in three forms.
// The timer and watch forms run a callback of the caller from the main loop
// (a timer, or data on a descriptor, as a rule a child's output); the simple
// form is updated by a computing loop, which keeps the main loop running.
// All are modal but the live form.
#pragma once
#include <gtk/gtk.h>
#include <sys/types.h>

#include <memory>
#include <string>

namespace orvane {

struct Progress;
// Timer callback: true to be called again. Input callback: the descriptor
// has data (or was closed). Cancel callback: before the window goes.
using ProgressTimerFn = gboolean (*)(Progress* p);
using ProgressInputFn = gboolean (*)(Progress* p, int fd, GIOCondition cond);
using ProgressCancelFn = void (*)(GtkWidget* button, Progress* p);

struct Progress {
  GtkWidget* window = nullptr;  // null once the window is gone
  GtkWidget* pbar = nullptr;
  GtkWidget* cancel_button = nullptr;
  void* user_object = nullptr;  // the caller's (timer and watch forms)
  int input_fd = -1;            // what the caller reads (timer and watch forms)
  int value = 0;
  guint source_id = 0;          // the timer or the input watch
  int steps_done = 0;
  int total = 0;   // simple form: the number of steps, -1 after Cancel
  pid_t pid = 0;   // a child; the simple form stops it on Cancel or close
  ProgressTimerFn on_timer = nullptr;
  ProgressInputFn on_input = nullptr;
  ProgressCancelFn on_cancel = nullptr;
};

// Timer form: the bar runs 0..max_value showing the percentage; on_timer
// runs every interval_ms (0: whenever the loop is idle). The window owns
// the record: once the window is destroyed the callbacks no longer run and
// the record is freed when control is back in the main loop.
Progress* create_progress(GtkWindow* parent, int max_value, int input_fd,
                          const std::string& title, void* user_object, guint interval_ms,
                          ProgressTimerFn on_timer, ProgressCancelFn on_cancel);

// Watch form: the bar shows "Cycle <value> of <max> [<percent>%]"; on_input
// runs whenever input_fd can be read. Owned by the window as above.
Progress* create_progress_io(GtkWindow* parent, int max_value, int input_fd,
                             const std::string& title, void* user_object,
                             ProgressInputFn on_input, ProgressCancelFn on_cancel);

// Sets the bar of the timer and watch forms to value (0..max_value).
void set_progress_value(Progress* p, int value);

// Simple form, kept by the caller.
std::unique_ptr<Progress> create_simple_progress(GtkWindow* parent, int steps,
                                                 const std::string& title);

// Simple form without a grab, for a computation on a thread of its own: the
// other windows stay live. It is placed so as not to cover `beside`.
std::unique_ptr<Progress> create_live_progress(GtkWindow* parent, GtkWindow* beside, int steps,
                                               const std::string& title);

// Shows "<label> N%" and the bar at steps_done, without handling events:
// for a computation that runs apart from the main loop.
void show_simple_progress(Progress* p, const std::string& label);

// After the loop has advanced steps_done: handles pending events, then shows
// "<label> N%" or, at the last step, closes the window. 0 to go on, -1 to
// stop (cancelled or closed). The caller keeps the record.
int update_simple_progress(Progress* p, const std::string& label);

}  // namespace orvane
