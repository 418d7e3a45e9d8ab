// Orvane: the molecule viewer (and, where built, the builder).
#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "viewer/calc/cmdline.h"
#include "viewer/core/config.h"
#include "viewer/core/services.h"
#include "viewer/gui/dialogs.h"
#include "viewer/testscript.h"
#include "viewer/window.h"

// Settles configuration and command line first and asks for a display only when a window is about
// to open, so the usage text also works without one. Exit status is 0 for a normal end, 1 for no
// display or no builder, 3 for an unreadable test script, or the status a Termination carries.
int main(int argc, char** argv) {
  using namespace orvane;
  // compatibility GL contexts for the fixed-function drawing
  setenv("GDK_GL", "legacy", 0);
  // Strips the options GTK handles from argv, so args is built after it.
  const bool display = gtk_init_check(&argc, &argv);
  // GTK initialisation adopts the user's locale, so this has to follow it; numbers then read and
  // print with a decimal point.
  if (!std::setlocale(LC_ALL, "C")) std::cerr << "Error setting locale.\n";
  // The display and the test script a window needs: 0, or the exit status.
  const auto start_window_system = [display] {
    if (!display) {
      std::cerr << "orvane: cannot open the display\n";
      return 1;
    }
    if (!start_test_script()) {
      std::cerr << "test script: cannot read " << std::getenv("ORVANE_TEST_SCRIPT") << "\n";
      return 3;
    }
    return 0;
  };
  try {
    const std::string conf_name = get_conf_name(process_env(), conf_defaults(), std::cout, std::cerr);
    read_conf_file(conf_name, conf(), process_env(), std::cerr);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const CmdLine c = parse_cmdline(args);
    if (c.usage || c.mode == RunMode::none || c.mode == RunMode::help) {
      std::cout << usage_text() << std::flush;
      return 0;
    }
    if (c.mode == RunMode::build) {
      // dropped stays empty unless the file is refused, and so also serves as the flag for the
      // message shown later.
      std::string file = c.has_file ? c.file : std::string(), dropped;
      if (c.has_file && !builder_file_accepted(c.file)) {
        dropped = "Invalid file type " + c.file + ". Ignoring argument!\n";
        std::cout << dropped;
        file.clear();
      }
      // Tested before the window system starts, so this answer needs no display.
      const auto build = builder_services().build_molecule;
      if (!build) {
        std::cout << "The builder is not available in this build.\n" << std::flush;
        return 1;
      }
      if (const int failed = start_window_system()) return failed;
      build(file, std::to_string(c.gl_mode));
      // the user of the window is told too
      if (!dropped.empty())
        quick_message(dropped + "\nThe builder opens its own files (.xlb); File/Open... and "
                                "File/Import... read other molecule files.\n",
                      "Read", 2, nullptr);
      gtk_main();
      return 0;
    }
    if (const int failed = start_window_system()) return failed;
    int shown = 0;
    if (c.has_file) shown = show_molecule(c.file, nullptr, c.gl_mode);
    // The chooser comes up both when no file was named and when the named one could not be shown.
    if (!shown) shown = select_molecule_and_show(c.gl_mode);
    if (!shown) return 0;
    viewer()->conf_name = conf_name;
    gtk_main();
  } catch (const Termination& t) {
    // A negative status such as -1 becomes 255; others pass through.
    return t.status < 0 ? 255 : t.status;
  }
  return 0;
}
