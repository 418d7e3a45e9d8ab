// inpmaker: composes an input deck for one molecule in the window "Job
// Parameters". Exit status 0 after Save or Cancel, 1 after the usage text
// or a read failure.
#include <gtk/gtk.h>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "inpmaker/geominput.h"
#include "inpmaker/window.h"
#include "viewer/core/config.h"

int main(int argc, char** argv) {
  using namespace inpmaker;
  const bool display = gtk_init_check(&argc, &argv);
  std::setlocale(LC_ALL, "C");
  const std::vector<std::string> args(argv + 1, argv + argc);
  const Args a = parse_args(args, std::cout);
  if (a.usage) return 1;
  Session s;
  reset_job_settings(s.js);
  if (!a.builder_path.empty()) {
    std::string name;
    if (read_xlb_geometry(a.builder_path, a.deck_path, s.g, name, s.deck_path, std::cin, std::cerr) != 0) {
      std::cout << "Cannot read the " << a.builder_path << " file!\n";
      return 1;
    }
    s.js.builder_name = name;
    // Standard input has no file a deck could name.
    if (a.builder_path != "-") s.builder_path = a.builder_path;
  } else {
    s.deck_path = a.deck_path;
    if (read_inp_geometry(a.deck_path, s.g, std::cerr) != 0) {
      std::cout << "No geometry information found in " << a.deck_path << " file!\n";
      return 1;
    }
  }
  s.ws.has_builder = !s.builder_path.empty();
  s.ws.included = s.js.geom_included = s.ws.has_builder ? 0 : 1;
  if (!display) {
    std::cerr << "inpmaker: cannot open the display\n";
    return 1;
  }
  const std::string conf_name =
      orvane::get_conf_name(orvane::process_env(), orvane::conf_defaults(), std::cout, std::cerr);
  orvane::read_conf_file(conf_name, orvane::conf(), orvane::process_env(), std::cerr);
  s.basis = get_basis_dir(basis_dir(INPMAKER_INSTALL_ROOT, INPMAKER_BUILD_ROOT, std::cerr));
  create_job_window(s);
  gtk_main();
  return 0;
}
