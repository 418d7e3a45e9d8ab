// Fills the viewer's table of builder services when the program starts.
#include <string>

#include "builder/core/actions.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/steps.h"
#include "builder/gui/presets.h"
#include "builder/gui/ffwindows.h"
#include "viewer/calc/cmdline.h"
#include "viewer/core/services.h"

namespace orvane {
namespace {

void build_molecule(const std::string& file, const std::string& gl_mode) {
  open_builder(file, gl_mode.empty() ? 18 : std::stoi(gl_mode));
}

// The action of a pointer event with nothing picked: button 0 (none) to 3,
// modifiers in GDK's masks (Shift 1, Control 4).
int action_of(int button, int modifiers, BModel* model) {
  BuilderWindow* b = builder_window();
  if (!b || !model || model != b->model.get()) return -1;
  PointerEvent ev;
  ev.kind = button ? PointerKind::press : PointerKind::motion;
  ev.button = button;
  ev.shift = (modifiers & 1) != 0;
  ev.control = (modifiers & 4) != 0;
  return current_action(ev, *model, b->state, -1);
}

Widget graphics_window(BModel* model, Widget glarea) {
  return create_graphics_opt_builder_window(model, static_cast<GtkWidget*>(glarea));
}

// Rewrites the info text of the builder window (the widget is any of its
// widgets).
void info_update(void*, int, Widget) {
  if (BuilderWindow* b = builder_window()) binfo_win_update(*b);
}

// A viewer model's "Force Field Symbols".
Widget ffldsym_window_of(Model* model, Widget parent) {
  return create_ffldsym_window(model, true, static_cast<GtkWidget*>(parent));
}

const bool g_registered = [] {
  builder_services().build_molecule = build_molecule;
  builder_services().current_action = action_of;
  builder_services().create_graphics_opt_builder_window = graphics_window;
  builder_services().script_step = builder_script_step;
  builder_services().binfo_win_update = info_update;
  builder_services().create_ffldsym_window = ffldsym_window_of;
  return true;
}();

}  // namespace
}  // namespace orvane
