/*
 * Switches the drawing plane and its shift window, and keeps toolbar, menu and build state in step
 * with the outcome. The plane goes on only when its points are set; otherwise it falls back to off
 * and the "Define Draw Plane" button is pressed in. The slider and Reset both go through
 * shifted(), which stores the offset, recomputes the points and redraws. The window is made once
 * and then hidden and shown again, so its callbacks ask for the current builder window instead of
 * keeping one.
 */
#include "builder/gui/plane.h"

#include <iostream>

#include "builder/core/plane.h"
#include "viewer/core/config.h"
#include "viewer/gui/dialogs.h"

namespace orvane {

namespace {

constexpr const char* kWindowKey = "shift_window";
constexpr const char* kMenuPath = "/Build/Show Plane Shift";

bool has_model(const BuilderWindow& b) {
  if (b.model && b.model->build && b.model->build->bdisp) return true;
  std::cerr << "Unable to find build object.\n";
  return false;
}

// The program's own changes of the toggles do not come back here.
bool g_setting = false;

// GTK emits the toggle's signals inside set_active, so the flag covers just the handlers of this
// one call. A missing button, or one that is no toggle, is passed over.
void set_tool_active(const BuilderWindow& b, const char* tooltip, bool on) {
  GtkWidget* w = builder_button(b, tooltip);
  if (!w || !GTK_IS_TOGGLE_TOOL_BUTTON(w)) return;
  g_setting = true;
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(w), on);
  g_setting = false;
}

// The offset is in Bohr and is stored even while no points are set; toggle_drawing_plane applies
// it once there are some.
void shifted(BuilderWindow& b, double offset) {
  b.state.plane_offset = offset;
  BuildDisp& d = *b.model->build->bdisp;
  if (plane_points_set(d)) set_user_plane_points(d, offset);
  builder_redraw(b);
}

// Clears the menu's check mark and hides the window; TRUE ends the handling of the event, so GTK
// does not go on to destroy the window.
gboolean plane_shift_destroy(GtkWidget* win, GdkEvent*, gpointer) {
  if (BuilderWindow* b = builder_window(); b && b->menu) b->menu->set_active(kMenuPath, false);
  gtk_widget_hide(win);
  return TRUE;  // kept for the next showing
}

}  // namespace

void toggle_drawing_plane(BuilderWindow& b, int action) {
  // g_setting is tested first: the set_tool_active calls below could otherwise bring control back
  // here halfway through.
  if (g_setting || !has_model(b)) return;
  BuildState& s = b.state;
  BuildDisp& d = *b.model->build->bdisp;
  GtkWidget* toggle = builder_button(b, "Drawing Plane");
  const bool active = toggle && GTK_IS_TOGGLE_TOOL_BUTTON(toggle) &&
                      gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(toggle));
  // The || binds before the ?:, so action 2 gives 1 whatever the button shows. Any other action
  // follows the button, and a missing button counts as off.
  s.draw_plane = active || action == 2 ? 1 : 0;
  if (!s.draw_plane) {
    s.show_plane_points = 0;
  } else {
    s.show_plane_points = 1;
    // Without points draw_plane falls back to 0, but show_plane_points stays 1.
    if (!plane_points_set(d)) {
      set_tool_active(b, "Drawing Plane", false);
      if (action != 2)
        quick_message("Select three atoms to define a drawing plane.", "Drawing Plane", 0,
                      GTK_WINDOW(b.window));
      s.draw_plane = 0;
      set_tool_active(b, "Define Draw Plane", true);
    } else {
      set_user_plane_points(d, s.plane_offset);
    }
  }
  // snapping needs the plane: the button follows the outcome
  if (GtkWidget* snap = builder_button(b, "Snap To Plane"))
    gtk_widget_set_sensitive(snap, s.draw_plane != 0);
  set_tool_active(b, "Drawing Plane", s.draw_plane != 0);
  builder_redraw(b);
}

void plane_shift_toggle(BuilderWindow& b, bool on) {
  if (!has_model(b)) return;
  b.model->build->bdisp->plane_shift = conf().options.plane_shift = on ? 1 : 0;
  show_plane_shift_window(b, on && b.state.draw_plane);
}

GtkWidget* plane_shift_window(const BuilderWindow& b) {
  return b.window ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), kWindowKey))
                  : nullptr;
}

void show_plane_shift_window(BuilderWindow& b, int show) {
  GtkWidget* win = plane_shift_window(b);
  if (!show) {
    if (win) gtk_widget_hide(win);
    return;
  }
  if (!b.model || !b.model->build || !b.model->build->bdisp->plane_shift) return;
  gtk_widget_show(create_plane_shift_window(b));
}

GtkWidget* create_plane_shift_window(BuilderWindow& b) {
  if (GtkWidget* w = plane_shift_window(b)) return w;
  GtkWidget* win = builder_subwindow(b, "User Plane Shift");
  gtk_window_set_resizable(GTK_WINDOW(win), FALSE);
  gtk_widget_set_size_request(win, -1, 250);
  g_object_set_data(G_OBJECT(win), "glarea", b.glarea);
  g_object_set_data(G_OBJECT(win), "bmodel", b.model.get());
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_container_set_border_width(GTK_CONTAINER(box), 4);
  GtkWidget* frame = gtk_frame_new("Plane Shift (A)");
  // The state holds Bohr, the slider Angstrom: an offset of about 3.779 Bohr shows as 2.000. The
  // page size of 0 lets the slider reach 10 itself.
  GtkAdjustment* adj =
      gtk_adjustment_new(b.state.plane_offset / kAngstromToBohr, -10.0, 10.0, 0.1, 1.0, 0.0);
  g_object_set_data(G_OBJECT(adj), "plane_shift", &b.state.plane_offset);
  g_object_set_data(G_OBJECT(adj), "bmodel", b.model.get());
  g_object_set_data(G_OBJECT(adj), "glarea", b.glarea);
  GtkWidget* scale = gtk_scale_new(GTK_ORIENTATION_VERTICAL, adj);
  gtk_scale_set_digits(GTK_SCALE(scale), 3);
  gtk_scale_set_draw_value(GTK_SCALE(scale), TRUE);
  gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_BOTTOM);
  gtk_container_add(GTK_CONTAINER(frame), scale);
  gtk_box_pack_start(GTK_BOX(box), frame, TRUE, TRUE, 0);
  GtkWidget* reset = gtk_button_new_with_label("  Reset  ");
  gtk_box_pack_start(GTK_BOX(box), reset, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(win), box);
  gtk_widget_show_all(box);
  g_object_set_data(G_OBJECT(win), "adjustment", adj);
  g_object_set_data(G_OBJECT(win), "reset", reset);
  g_object_set_data(G_OBJECT(win), "frame", frame);
  // Connected after the adjustment has its first value, so making the window shifts nothing.
  g_signal_connect(adj, "value-changed", G_CALLBACK(user_plane_shifted), nullptr);
  g_signal_connect(reset, "clicked", G_CALLBACK(plane_shift_reset_clicked), adj);
  keep_subwindow(b, win, kWindowKey, G_CALLBACK(plane_shift_destroy));
  return win;
}

void user_plane_shifted(GtkAdjustment* adj, gpointer) {
  BuilderWindow* b = builder_window();
  if (!b || !has_model(*b)) return;
  shifted(*b, kAngstromToBohr * gtk_adjustment_get_value(adj));
}

void plane_shift_reset_clicked(GtkButton*, gpointer adj) {
  BuilderWindow* b = builder_window();
  if (!b || !has_model(*b)) return;
  // The shift is set directly, since set_value emits nothing when the slider already stands at 0.
  // The handler is then blocked so that moving the slider does not shift and redraw a second time.
  shifted(*b, 0.0);
  g_signal_handlers_block_matched(adj, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                  reinterpret_cast<gpointer>(user_plane_shifted), nullptr);
  gtk_adjustment_set_value(GTK_ADJUSTMENT(adj), 0.0);
  g_signal_handlers_unblock_matched(adj, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                    reinterpret_cast<gpointer>(user_plane_shifted), nullptr);
}

}  // namespace orvane
