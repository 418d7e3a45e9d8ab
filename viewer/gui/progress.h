// The simple progress window: a modal bar with a Cancel button that a
// computing loop updates itself, keeping the main loop running.
#pragma once
#include <gtk/gtk.h>
#include <sys/types.h>

#include <memory>
#include <string>

namespace orvane {

struct Progress {
  GtkWidget* window = nullptr;  // null once the window is gone
  GtkWidget* pbar = nullptr;
  GtkWidget* cancel_button = nullptr;
  int steps_done = 0;
  int total = 0;   // the number of steps, -1 after Cancel
  pid_t pid = 0;   // a child to stop on Cancel or close, 0 for none
};

std::unique_ptr<Progress> create_simple_progress(GtkWindow* parent, int steps,
                                                 const std::string& title);

// After the loop has advanced steps_done: handles pending events, then shows
// "<label> N%" or, at the last step, closes the window. 0 to go on, -1 to
// stop (cancelled or closed). The caller keeps the record.
int update_simple_progress(Progress* p, const std::string& label);

}  // namespace orvane
