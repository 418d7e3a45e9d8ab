/*
 * Reads a chosen file into the builder, either as a full build model from the .xlb file an .inp
 * refers to, or as a plain viewer model with detected bonds and types. read_import does the
 * reading and leaves the outcome in ImportRead. import_select runs the dialog and puts the
 * molecule on the clipboard or, in mode 1, lets a build model replace the current one.
 * import_select_inponly pastes the clipboard into a new model when that is still needed.
 */
#include "builder/gui/import.h"

#include <iostream>
#include <sstream>

#include "builder/core/clipboard.h"
#include "builder/core/select.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/clippage.h"
#include "viewer/core/bonds.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/readers.h"
#include "viewer/gui/dialogs.h"

namespace orvane {

namespace {

// Case counts, and only the last dot does: "a.INP" and "a.inp.bak" are both refused.
bool ends_with_inp(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot != std::string::npos && path.substr(dot) == ".inp";
}

}  // namespace

// A referenced .xlb without atoms sets failed and is not followed by a try at the .inp itself. On
// the other route failed stays false, and a null model is the sign of failure.
ImportRead read_import(const std::string& path, const Config& c, std::ostream& err) {
  ImportRead r;
  if (ends_with_inp(path) && get_referenced_xlb_file(path, r.xlb, err) == 1) {
    ReadFlags f;
    r.build = read_build_file(r.xlb, f, err);
    if (r.build && r.build->n_atoms == 0) r.build.reset();  // no geometry in it
    r.failed = !r.build;
    if (r.build)
      r.report = "Equivalent .xlb file found.  Bonding and force field symbols read from:\n\n" + r.xlb;
    return r;
  }
  // Drops whatever the lookup may have left, so a path in xlb means that file was really used.
  r.xlb.clear();
  ReadFlags f;
  std::ostringstream out;
  r.model = get_input(path, f, c, out, err);
  if (r.model && r.model->n_atoms == 0) r.model.reset();
  if (!r.model) return r;
  // Bonds and both type sets are found again whatever the file gave.
  int connectivity = 0, sybyl = 0, uff = 0;
  model_autodetect_data(*r.model, path, connectivity, sybyl, uff, r.undefined_bonds, r.warning,
                        r.report, err);
  return r;
}

// True means the clipboard holds the molecule and the caller may paste it. Cancelling, failure and
// a model already replaced all give false.
bool import_select(BuilderWindow& b, int mode) {
  for (;;) {
    std::string path;
    if (call_file_dialog(mode == 0 ? 5 : 6, path, GTK_WINDOW(b.window), nullptr) != -3) return false;
    if (ends_with_inp(path)) {
      std::string xlb;
      if (get_referenced_xlb_file(path, xlb, std::cerr) == 1) {
        append_ils(path, xlb, std::cerr);
        if (!builder_may_discard(b)) return false;
      }
    }
    ImportRead r = read_import(path, conf(), std::cerr);
    if (r.failed) {
      quick_message("Unable to extract geometry from:\n\n" + r.xlb + "\n\nreferenced by:\n\n" + path,
                    "Import", 3, GTK_WINDOW(b.window));
      return false;
    }
    // The model is in place already, so false keeps import_select_inponly from pasting over it.
    if (r.build && mode == 1) {
      builder_replace_model(b, std::move(r.build), r.xlb);
      return false;
    }
    if (r.build) r.model = bmodel_to_model(r.build, std::cerr);
    if (!r.model) {
      quick_message("Unable to extract geometry from\n" + path, "Import", 3, GTK_WINDOW(b.window));
      if (auto* e = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "entry_import_file")))
        gtk_entry_set_text(GTK_ENTRY(e), "");
      // Only this failure offers the dialog again.
      continue;
    }
    model_into_clipboard(b, std::move(r.model), r.undefined_bonds, path);
    if (!r.report.empty())
      quick_message(r.report, "Import", r.warning == 1 ? 1 : 0, GTK_WINDOW(b.window));
    return true;
  }
}

void import_select_inponly(BuilderWindow& b) {
  if (import_select(b, 1)) {
    builder_new_model(b);
    // Pasted atoms are deselected, so the new model starts without a selection.
    if (paste_clipboard(*b.model, b.state, b.clipboard.get(), std::cerr))
      deselect_all(*b.model, b.state);
    gtk_window_set_title(GTK_WINDOW(b.window), "Orvane: untitled");
  }
  builder_redraw(b);
}

}  // namespace orvane
