// The press, motion and release steps of the builder's drawing area: each
// pointer event is turned into an action code (current_action) and the
// action's step runs on the model, the pick state and the view, recording
// undo entries and redrawing. Atom and bond indices 0-based; a picked item
// is an atom, n_atoms + a bond, or -1.
#pragma once
#include <gtk/gtk.h>

#include <string>

#include "builder/core/actions.h"
#include "viewer/core/model.h"

namespace orvane {

struct BuilderWindow;

// A release within -3..3 pixels of its press on both axes (each offset
// truncated toward zero) is a click; 4 pixels on either axis is a drag.
bool is_click(double press_x, double press_y, double release_x, double release_y);
// Radians of a vertical drag of dy pixels over an area h pixels high:
// 400 degrees per height, one degree with Shift (fine control).
double drag_angle(double dy, int h, bool shift);
// The eye distance after a zoom drag of dy pixels: 40 per height, held
// within 5..400.
float zoom_after_drag(float zoom, double dy, int h);
// The information pick: an atom shifts into the info atoms (newest first)
// and clears the info bonds; a bond shifts into the info bonds (or starts
// them anew when it does not meet the newest) and clears the info atoms;
// nothing clears both.
void info_pick(Molecule& m, int picked);

// The entries under the drawing area get x, y, z in angstrom: the picked
// atom's (remembered in coords_atom, so that they follow it when it moves)
// or else the world point (none: the entries stay).
void show_coordinates(BuilderWindow& b, GtkWidget* area, int picked, const double* world);
// The X, Y, Z fields back to "0.0", no atom shown (a new or opened model).
void clear_coordinates(BuilderWindow& b, GtkWidget* area);

// The event as current_action reads it (buttons, keys, whole pixels, the
// time of day of a motion).
PointerEvent pointer_event(const GdkEvent* e);

// The drawing area's handlers ("button-press-event", "motion-notify-event",
// "button-release-event", "enter-notify-event" / "leave-notify-event").
gboolean build_glarea_button_press(GtkWidget* area, GdkEventButton* e, gpointer);
gboolean build_glarea_motion_notify(GtkWidget* area, GdkEventMotion* e, gpointer);
gboolean build_glarea_button_release(GtkWidget* area, GdkEventButton* e, gpointer);
gboolean build_glarea_traffic(GtkWidget* area, GdkEventCrossing* e, gpointer leave);
// Asks for the pointer events and connects the handlers.
void connect_glarea_steps(GtkWidget* area);

// The window pixel (from the top left) where a model point is drawn;
// false behind the eye.
bool window_point(const BuilderWindow& b, const double* p, int& x, int& y);
// The builder's test-script steps: "tool <tooltip>", "pick atom|bond <n>
// [button]" (1-based), "pickdrag atom|bond <n> <dx> <dy> [button]" and
// "pickdrag atom|bond <n> to atom|bond <m> [button]" (a hover at the
// start, the press, four motions, the release), "view <file>" (eye
// distance, orientation and the Undo tooltip) and "element <symbol>
// [configuration]" (the Building Blocks choice). 1 done, -1 not such a step.
int builder_script_step(const std::string& op, const std::string& rest, std::string& why);

}  // namespace orvane
