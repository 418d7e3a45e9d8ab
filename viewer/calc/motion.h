// The motion of a view without a display: spins about the axes and after a
// flick of the mouse, the steps of the animated zooms, the cursor of a
// builder action and the placement of the builder's lower toolbar.
#pragma once
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

// A flick starts the free spin: the pointer moves, no button held, within
// the same whole second as the last left release and at most 99999 us after
// it, more than 200 pixels from the release point, and no spin runs.
bool flick_starts(long release_sec, long release_usec, long now_sec, long now_usec,
                  int release_x, int release_y, int x, int y, bool spinning);

// Milliseconds of the free-spin timer (integer division), and its angle per
// step in radians.
int free_spin_interval(int spin_speed);
float free_spin_angle(int spin_speed);

// One step of the spins set in the display block, in the order x, y, z,
// free; false when none is set (the timer ends).
bool spin_step(const DispBlock& d, int spin_speed, float* quat);

// A camera state of an animated zoom: the view centre and the distance.
struct ZoomFrame {
  float pan[3];
  float dist;
};

// The frames of the zoom into the box [lower, upper] from (pan, dist), and
// of the zoom out to the molecule's box and back to the origin; zoom is the
// perspective angle in whole degrees (half angle at least 0.5 degree).
std::vector<ZoomFrame> zoom_in_frames(const float* pan, float dist, const float* lower,
                                      const float* upper, int zoom);
std::vector<ZoomFrame> zoom_out_frames(const float* pan, float dist, const double* box_min,
                                       const double* box_max, int zoom);

// The cursors of the builder's actions.
enum class CursorShape {
  none,  // the parent window's cursor
  left_ptr, question_arrow, fleur, crosshair, exchange, circle,
  zoom, plus_i, bond_break, plus_r, plus_no, plus_c, plus_a
};
inline constexpr int kCursorSlots = 56;
// The shape of an action code; codes outside 0..55 give the left pointer.
CursorShape cursor_shape(int action);
// The slot a mode word selects: -10 slot 0, -k slot k, 0 and 1 the current
// action, any other value the action of the event.
int cursor_slot(int mode, int current, int event_action);

// Where the builder's lower toolbar goes when the window width changes from
// last_width to width: 0 stays, 1 into the top box, 2 back to the main box.
int lower_toolbar_move(int width, int last_width);
inline constexpr int kToolbarWidthThreshold = 1158;

}  // namespace orvane
