// Importing molecules: "/File/Import..." and the Clipboard page's
// "  Browse  " put a file's molecule into the segment and the clipboard;
// "/Calculation/Browse" makes a deck's builder file, or any other molecule,
// the builder model.
#pragma once
#include <memory>
#include <string>

#include "viewer/core/config.h"
#include "viewer/core/model.h"

namespace orvane {

struct BuilderWindow;

// What a chosen file gives: the builder file a deck names (read with its
// flags), or any other molecule through get_input with its bonds and types
// detected. `report` is the text to show ("Import", a warning when
// `warning`), `undefined_bonds` the bonds left without an order. For a
// deck naming a builder file `xlb` names that file; `failed` says that
// file could not be read.
struct ImportRead {
  std::unique_ptr<BModel> build;  // a deck's builder file
  std::unique_ptr<Model> model;   // any other molecule
  std::string xlb;
  bool failed = false;
  std::string report;
  int warning = 0;
  int undefined_bonds = 0;
};
ImportRead read_import(const std::string& path, const Config& c, std::ostream& err);

// mode 0: import into the segment and the clipboard; 1: the Calculation
// Browse variant (a deck's builder file replaces the model). The file
// dialog opens again after a file that gives no molecule. True when a
// molecule went into the clipboard.
bool import_select(BuilderWindow& b, int mode);
// "/Calculation/Browse".
void import_select_inponly(BuilderWindow& b);

}  // namespace orvane
