// The segment window: a small GL area showing the segment (the piece that
// insert and attach add to the build model), turned with button 1, zoomed
// with button 2 and its attachment atom chosen by a click, above the
// notebook of its sources (building blocks, fragments, clipboard).
#pragma once
#include <gtk/gtk.h>

#include <memory>

#include "viewer/core/model.h"

namespace orvane {

struct BuilderWindow;

// Where a new segment comes from: blocks keep their file coordinates and
// start at zoom 10; every other source is centred and zoomed to its box.
enum class SegmentSource { block, other };

// The segment view record ("finfo"): the segment model (a viewer model,
// its attachment atom in props->sel_fragment, the ring flag in
// props->disp->segment_flag) and its view.
struct SegmentView {
  std::unique_ptr<Model> model;  // none when there is no segment
  float press_pos[2] = {0.0f, 0.0f};
  float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float zoom = 0.0f;  // eye distance from the centre, bohr
  float center[3] = {0.0f, 0.0f, 0.0f};
  int gl_ready = 0;  // 0: the next draw resets the rotation
  // the settings a new segment takes over from the one it replaces
  int keep_mode = 5, keep_labels = 0, keep_hydro_hide = 0;
  GtkWidget* glarea = nullptr;
  GtkWidget* notebook = nullptr;
  GtkWidget* frame = nullptr;
};

// The segment frame of the builder window (view record, drawing area,
// popup, the three notebook pages); the record is kept in `b` ("finfo",
// "seg_glarea", "notebook" on the window).
GtkWidget* create_segment_frame(BuilderWindow& b);
// The builder window's segment view record (none before the frame).
SegmentView* segment_view(BuilderWindow& b);

// Releases the segment, keeping its view mode, labels and hydrogen hide
// for the next one.
void release_segment(SegmentView& s);
// Installs m as the segment (none: the area only clears): the kept display
// settings, the zoom rule of its source, the attachment atom when it has
// none, centring for sources other than blocks; then redraws.
void load_segment(SegmentView& s, std::unique_ptr<Model> m, SegmentSource src);
// The steps of `load_segment` after the model is in place, on the current
// segment (the clipboard page after copying into it).
void settle_segment(SegmentView& s, SegmentSource src);
// Draws the segment area again.
void segment_redraw(SegmentView& s);

// "/Window/Segment/Left" (0), "/Window/Segment/Right" (1), "Hide" (2).
void seg_win_mode(BuilderWindow& b, int action);

// The notebook page handler's work for page n (0 blocks, 1 fragments,
// 2 clipboard); false when nothing changed.
bool segment_page_shown(BuilderWindow& b, int n);

}  // namespace orvane
