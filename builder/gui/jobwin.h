// The job output window ("XAL Output"): a running job's output and log
// followed every two seconds, the "  Kill Job  " button while its process
// lives, and the viewer started on the output when the job was submitted
// for visualisation. The builder window's object data "visualize_output"
// (int) asks for it; the job's process is the window's serial job.
#pragma once
#include <gtk/gtk.h>

#include <string>

#include "builder/gui/bwindow.h"

namespace orvane {

// Opens (or reopens) the output window for the job file name.
GtkWidget* call_statuscheck(BuilderWindow& b, const std::string& job_file);
// Builds the window and starts its timer.
GtkWidget* create_output_window(BuilderWindow& b, const std::string& job_file);
// One polling step; true to keep polling.
gboolean timeout_update_output(gpointer data);
// Offers the job's final geometry to the model and starts the viewer on
// the output; nothing but a message when the job has not finished.
void call_viewer(BuilderWindow& b, const std::string& job_file);
// The output window now open, or null.
GtkWidget* output_window();

}  // namespace orvane
