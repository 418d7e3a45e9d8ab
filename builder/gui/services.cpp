// Fills the viewer's table of builder services when the program starts.
#include <string>

#include "builder/gui/bwindow.h"
#include "viewer/calc/cmdline.h"
#include "viewer/core/services.h"

namespace orvane {
namespace {

void build_molecule(const std::string& file, const std::string& gl_mode) {
  open_builder(file, gl_mode.empty() ? 18 : std::stoi(gl_mode));
}

const bool g_registered = [] {
  builder_services().build_molecule = build_molecule;
  return true;
}();

}  // namespace
}  // namespace orvane
