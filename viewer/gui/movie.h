// The "Frame Capture" window of a molecule: buffer folder, frame counter,
// Max Frames with its size estimate, Record, Stop, Clear Buffer and Encode;
// and the frame step that a GL area's redraw runs while recording.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "viewer/core/model.h"

namespace orvane {

struct MovieWindow;

// The window (hidden) for a molecule's view block; on_close unticks the
// menu item that shows it (which then hides it through movie_show).
MovieWindow* create_movie_window(ViewBlock& view, std::function<void()> on_close);
void movie_show(MovieWindow* w, bool on);
void destroy_movie_window(MovieWindow*& w);

// After a frame has been drawn into the bound framebuffer of an area of
// width x height pixels: saves it while recording.
void movie_frame(MovieWindow* w, int width, int height);

// The counters and the frame number text, for the test entry.
std::string movie_report(const MovieWindow* w);

// Deletes the frame files orvane?????.jpg of a folder; the count removed.
int clear_record_buffer(const std::string& dir);

}  // namespace orvane
