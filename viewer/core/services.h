// The builder's window, menu and drawing services that the viewer calls.
// Only declared here: the display layer and the builder fill the table when
// they start; until then every entry is empty and callers check it. Widgets,
// windows and records of the display layer are opaque handles here.
#pragma once
#include <string>

#include "viewer/core/model.h"

namespace orvane {

using Widget = void*;

struct BuilderServices {
  // Opens the builder on a file ("-": standard input; empty: a new molecule)
  // with the OpenGL mode word of the command line.
  void (*build_molecule)(const std::string& file, const std::string& gl_mode) = nullptr;
  // The viewer's toolbar; its buttons are stored on the window by label.
  Widget (*create_toolbar_viewer)(Model* model_view, Widget window) = nullptr;
  void (*tlb_button_viewer)(void* data, int action, Widget button) = nullptr;
  // "Force Field Symbols", built and not shown (the caller sets ff_kind first).
  Widget (*create_ffldsym_window)(Model* model_view, Widget parent) = nullptr;
  // The builder's "Graphics Options", built and not shown.
  Widget (*create_graphics_opt_builder_window)(BModel* model, Widget gl_area) = nullptr;
  void (*binfo_win_update)(void* data, int action, Widget widget) = nullptr;
  void (*save_settings)(void* data, int action, Widget widget) = nullptr;  // "/Display/Save Settings"
  void (*about)(void* data, int action, Widget widget) = nullptr;          // "/_Help/About"
  void (*help)(void* data, int action, Widget widget) = nullptr;           // "/_Help/Contents"
  // The builder's action code (0 to 55) of a mouse event.
  int (*current_action)(int button_state, int modifiers, BModel* model) = nullptr;
  // Draws the widget's whole area before returning.
  void (*draw_glarea)(Widget widget) = nullptr;
  // Pan to 0 and the camera distance fitted to the molecule's box.
  void (*zoom_out)(void* window_record) = nullptr;
  // The world point under window (x, y) in the plane through the origin.
  void (*get_world_coords_auto)(double x, double y, double unused, double* wx, double* wy,
                                double* wz) = nullptr;
  // A test-script step of the builder's window: 1 done, 0 not yet (runs
  // again next tick), -1 not a builder step; `why` says what failed.
  int (*script_step)(const std::string& op, const std::string& rest, std::string& why) = nullptr;
  void (*draw_torus_around)(const double* centre, double tube, double ring, int sides, int rings,
                            const double* up, const double* right) = nullptr;
  void (*draw_torus_horizontal)(const double* centre, double tube, double ring, int sides,
                                int rings, const double* up) = nullptr;
};

// The program's table.
BuilderServices& builder_services();

}  // namespace orvane
