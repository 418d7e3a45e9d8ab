/*
 * Runs the window of angle presets, rewrites the builder's information text and starts the torsion
 * search. A click on a preset reaches rot_angle_changed, which works out the target, changes the
 * geometry and refreshes text and view; marks set by the program go through activate_quietly and
 * move no atoms. The first button's label changes between "Unchanged", a number and "Original", so
 * the code finds that button under "cur_angle_rb" and not by its label.
 */
#include "builder/gui/presets.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "builder/core/edit.h"
#include "viewer/core/config.h"

namespace orvane {

namespace {

constexpr const char* kWindowKey = "angle_window";
constexpr const char* kMenuPath = "/Build/Show Angle Presets";

GtkWidget* first_button(GtkWidget* win) {
  return win ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(win), "cur_angle_rb")) : nullptr;
}

void rot_angle_changed(GtkToggleButton* button, gpointer value_ptr);

// Makes a button active without its handler: a value set by the program
// changes no geometry.
void activate_quietly(GtkWidget* button) {
  // Only this button's handler is blocked. The button that goes off still gets its signal, but its
  // handler returns at once because it is inactive.
  g_signal_handlers_block_matched(button, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                  reinterpret_cast<gpointer>(rot_angle_changed), nullptr);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
  g_signal_handlers_unblock_matched(button, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                    reinterpret_cast<gpointer>(rot_angle_changed), nullptr);
}

void rot_angle_changed(GtkToggleButton* button, gpointer value_ptr) {
  // A radio change toggles two buttons; the one going off ends here, so a preset is applied once.
  if (!gtk_toggle_button_get_active(button)) return;
  BuilderWindow* b = builder_window();  // the model on show, also after New or Open
  if (!b || !b->model) return;
  const int value = GPOINTER_TO_INT(value_ptr);
  // The label goes along with the value: the first button may read "109.50" while its value is
  // still kAnglePresets[0].
  const double target =
      preset_target(value, gtk_button_get_label(GTK_BUTTON(button)), b->state.saved_torsion);
  apply_angle_preset(*b->model, b->state, target, std::cerr);
  binfo_win_update(*b);
  // After another preset the geometry is no longer the one the first button stood for, so that
  // button now reads "Original".
  if (value != kAnglePresets[0])
    gtk_button_set_label(GTK_BUTTON(first_button(angle_preset_window(*b))), "Original");
  builder_redraw(*b);
}

gboolean rotation_destroy(GtkWidget* win, GdkEvent*, gpointer) {
  if (BuilderWindow* b = builder_window(); b && b->menu) b->menu->set_active(kMenuPath, false);
  gtk_widget_hide(win);
  return TRUE;  // kept for the next showing
}

}  // namespace

void binfo_win_update(BuilderWindow& b) {
  if (!b.window || !b.model) return;
  auto* text = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "info_text"));
  if (!text) return;
  const std::string s = binfo_text(*b.model);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), s.c_str(), int(s.size()));
}

GtkWidget* angle_preset_window(const BuilderWindow& b) {
  return b.window ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), kWindowKey))
                  : nullptr;
}

GtkWidget* create_rotation_window(BuilderWindow& b) {
  if (GtkWidget* w = angle_preset_window(b)) return w;
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), "Rotation");
  gtk_window_set_transient_for(GTK_WINDOW(win), GTK_WINDOW(b.window));
  gtk_window_set_destroy_with_parent(GTK_WINDOW(win), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(win), FALSE);
  g_object_set_data(G_OBJECT(win), "model_data", &b);
  g_object_set_data(G_OBJECT(win), "glarea", b.glarea);
  GtkWidget* frame = gtk_frame_new("Presets (deg.)");
  gtk_container_set_border_width(GTK_CONTAINER(frame), 4);
  GtkWidget* grid = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(grid), 4);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
  // The current value and 0..180 down the first column, each negative
  // value beside its positive one.
  GSList* group = nullptr;
  // Grid row of each value from 0 to 180, filled as the loop goes. A value 30 at k = 5 would go to
  // row 5, and a later -30 would read row_of[30] and land in row 5, column 1. A negative preset
  // must therefore come after its positive one and not lie below -180.
  int row_of[181] = {};
  for (std::size_t k = 0; k < kAnglePresets.size(); ++k) {
    const int v = kAnglePresets[k];
    char label[16];
    std::snprintf(label, sizeof label, "%d", v);
    GtkWidget* rb = gtk_radio_button_new_with_label(group, k == 0 ? "Unchanged" : label);
    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(rb));
    g_object_set_data(G_OBJECT(rb), "bmodel", &b);
    g_object_set_data(G_OBJECT(rb), "glarea", b.glarea);
    // The key is the label at creation, which GLib copies; show_angle_preset_window finds a
    // negative button again by the same text.
    g_object_set_data(G_OBJECT(win), gtk_button_get_label(GTK_BUTTON(rb)), rb);
    if (k == 0) g_object_set_data(G_OBJECT(win), "cur_angle_rb", rb);
    if (v >= 0 && v <= 180) row_of[v] = int(k);
    if (v < 0)
      gtk_grid_attach(GTK_GRID(grid), rb, 1, row_of[-v], 1, 1);
    else
      gtk_grid_attach(GTK_GRID(grid), rb, 0, int(k), 1, 1);
    // Connected after creation, when GTK has already marked the first radio button, so making the
    // window changes no angle.
    g_signal_connect(rb, "toggled", G_CALLBACK(rot_angle_changed), GINT_TO_POINTER(v));
  }
  gtk_container_add(GTK_CONTAINER(frame), grid);
  gtk_container_add(GTK_CONTAINER(win), frame);
  gtk_widget_show_all(frame);
  keep_subwindow(b, win, kWindowKey, G_CALLBACK(rotation_destroy));
  return win;
}

void show_angle_preset_window(BuilderWindow& b, int show) {
  if (!b.model || !b.model->build || !b.model->build->bdisp) return;
  GtkWidget* win = angle_preset_window(b);
  if (!show) {
    if (win) {
      gtk_widget_hide(win);
      // A number or "Original" belongs to the last pick and must not be shown for the next one.
      gtk_button_set_label(GTK_BUTTON(first_button(win)), "Unchanged");
    }
    return;
  }
  if (!b.model->build->bdisp->angle_presets) {
    if (win) gtk_widget_hide(win);
    return;
  }
  win = create_rotation_window(b);
  // Done before the negative buttons may be hidden, so that no hidden button stays active.
  activate_quietly(first_button(win));
  const bool torsion = b.state.rotation_bond != -1;
  for (int v : kAnglePresets)
    if (v < 0) {
      const std::string label = std::to_string(v);
      auto* rb = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(win), label.c_str()));
      if (rb) gtk_widget_set_visible(rb, torsion);
    }
  gtk_widget_show(win);
}

void rot_angle_win_update(BuilderWindow& b) {
  // first_button passes a missing window on as null, so nothing happens before the window is made.
  GtkWidget* rb = first_button(angle_preset_window(b));
  double value = 0.0;
  if (!rb || !b.model || !current_preset_value(*b.model, b.state, value)) return;
  char label[32];
  // Two decimals, at least five characters wide: 109.5 gives "109.50" and 5 gives " 5.00".
  std::snprintf(label, sizeof label, "%5.2lf", value);
  gtk_button_set_label(GTK_BUTTON(rb), label);
  activate_quietly(rb);
}

void rotation_toggle(BuilderWindow& b, bool on) {
  if (!b.model || !b.model->build || !b.model->build->bdisp) return;
  b.model->build->bdisp->angle_presets = conf().options.angle_presets = on ? 1 : 0;
  // The switch is kept in the model and the options either way, but the window shows only with a
  // rotation bond or an angle picked.
  show_angle_preset_window(b, on && (b.state.rotation_bond != -1 || b.state.angle_bonds[1] != -1));
}

TorsionSearch torsion_adjust(BuilderWindow& b) {
  TorsionSearchHooks hooks;
  hooks.redraw = [&b] { builder_redraw(b); };
  hooks.info_update = [&b] { binfo_win_update(b); };
  hooks.fix_bond = [](BModel& m, BuildState& s, int bond) { optimize_bond(m, s, bond); };
  // Requires a model. The hooks let the search redraw and refresh the text as it goes; both are
  // done once more afterwards for the final geometry.
  const TorsionSearch r = auto_torsion_adjust(*b.model, b.state, std::cerr, std::cout, hooks);
  binfo_win_update(b);
  builder_redraw(b);
  return r;
}

}  // namespace orvane
