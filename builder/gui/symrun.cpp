/*
 * Runs two outside programs on the builder model through start_child_watch and keeps the options
 * that go with them. Each call clears the selection, checks the atom count and passes three
 * callbacks: one writes the input, one gathers the reply lines in a shared answer object, and the
 * last applies that answer. The call returns while the child may still be running, so the last
 * callback first checks that the window and model are still the ones it started with. Only an
 * applied answer leads to a redraw and then an undo entry.
 */
#include "builder/gui/symrun.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "builder/core/history.h"
#include "builder/core/moves.h"
#include "builder/core/select.h"
#include "builder/core/symbuild.h"
#include "viewer/core/config.h"
#include "viewer/core/fileutil.h"
#include "viewer/gui/childwatch.h"
#include "viewer/gui/dialogs.h"

namespace orvane {

namespace {

// The one slot behind the setter and the getter below; being a local static it is built on first
// use, and it is empty until a source is set.
std::function<const Molecule*()>& segment_source() {
  static std::function<const Molecule*()> source;
  return source;
}

// The segment's atoms and bonds, kept while the superimposer runs.
std::shared_ptr<Model> copy_molecule(const Molecule& s) {
  // A copy, because the finishing callback needs these atoms after the caller's pointer may have
  // gone stale. The arrays are grown before the loops index them; null if either step fails.
  std::shared_ptr<Model> m = create_model(std::cerr);
  if (!m || !grow_model_to(*m, s.n_atoms, s.n_bonds, std::cerr)) return nullptr;
  for (int a = 0; a < s.n_atoms; ++a) {
    const std::size_t i = std::size_t(a);
    m->atom_types[i] = s.atom_types[i];
    m->atom_sybyl_types[i] = s.atom_sybyl_types[i];
    m->atom_uff_types[i] = s.atom_uff_types[i];
    for (int k = 0; k < 3; ++k) m->atom_coords[a][k] = s.atom_coords[a][k];
  }
  // The atom indices in the bonds stay valid because the atoms were copied in the same order.
  for (int b = 0; b < s.n_bonds; ++b)
    for (int k = 0; k < 3; ++k) m->bonds[b][k] = s.bonds[b][k];
  m->n_atoms = s.n_atoms;
  m->n_bonds = s.n_bonds;
  return m;
}

// With 120 atoms and a limit of 100, "symmetrizer" gives "Too many atoms (120)!" and, on a second
// line, "The symmetrizer is limited to 100 atoms."
std::string limit_text(const char* program, int atoms, int limit) {
  return "Too many atoms (" + std::to_string(atoms) + ")!\nThe " + program + " is limited to " +
         std::to_string(limit) + " atoms.";
}

// Runs ahead of the checks in both calls, so even a refused run loses the selection.
void deselect_and_draw(BuilderWindow& b) {
  deselect_all(*b.model, b.state);
  builder_redraw(b);
}

// Takes the model as it stands now, so callers change it first and record afterwards.
void record_undo(BuilderWindow& b, int code) {
  save_to_undo(b.history, *b.model, b.state, code, std::cerr);
  sync_controls(b);
}

// Runs at each edit of the entry, so the threshold follows the typing with no confirmation. strtod
// reads the leading number: "0.2x" gives 0.2, and an emptied entry gives 0.
void symthresh_changed(GtkEditable* e, gpointer data) {
  auto* b = static_cast<BuilderWindow*>(data);
  if (b->model && b->model->build && b->model->build->bdisp)
    b->model->build->bdisp->sym_threshold =
        float(std::strtod(gtk_entry_get_text(GTK_ENTRY(e)), nullptr));
}

}  // namespace

void set_superimpose_segment(std::function<const Molecule*()> source) {
  segment_source() = std::move(source);
}

const Molecule* superimpose_segment() { return segment_source() ? segment_source()() : nullptr; }

void call_symmetrizer(BuilderWindow& b, double seconds) {
  deselect_and_draw(b);
  GtkWindow* parent = GTK_WINDOW(b.window);
  const int n = b.model->n_atoms;
  if (n > kSymmetrizerAtoms) {
    quick_message(limit_text("symmetrizer", n, kSymmetrizerAtoms), "Symmetry", 3, parent);
    return;
  }
  const std::string command = conf().symmetrizer_path;
  // Shared by the two reply callbacks, which outlive this function's locals.
  auto answer = std::make_shared<BuildSymmetryAnswer>(n);
  BuilderWindow* bp = &b;
  BModel* model = b.model.get();
  const bool started = start_child_watch(
      command, [model](int in) { sym_build_output(*model, in); }, seconds,
      [answer](const std::string& line) {
        return answer->add_line(line) ? WatchEnd::done : WatchEnd::eof;
      },
      [answer, bp, model](WatchEnd) {
        // the model may have been replaced meanwhile: then nothing applies
        const bool same = builder_window() == bp && bp->model.get() == model;
        // The order matters: apply is reached only if the model is still the same one. How the
        // watch ended is not looked at; apply alone decides.
        const bool ok = same && answer->apply(*model);
        if (ok) {
          // Centred before the entry is recorded, so the undo entry holds the centred coordinates.
          center_model(*model, bp->state, 0, kCenterGeometry,
                       model->build->bdisp->plane_corners);
          builder_redraw(*bp);
          record_undo(*bp, 202);
        }
        const std::string text = ok ? answer->message() : "Symmetry operation failed.\n";
        // Without the same window and model the failure is still shown, but with no parent, since
        // the old window may be gone.
        GtkWidget* parent = same ? bp->window : nullptr;
        quick_message_with_handle(text, "Symmetry", ok ? 0 : 3, parent);
      });
  if (!started)
    quick_message(
        start_failure_text("symmetrizer", command, "Unable to launch symmetrizer:\n" + command + "\n"),
        "Symmetry", 3, parent);
}

void call_superimposer(BuilderWindow& b, const Molecule* segment, double seconds) {
  deselect_and_draw(b);
  GtkWindow* parent = GTK_WINDOW(b.window);
  const int n = b.model->n_atoms;
  // Null is tested before the count is read. A model of 12 atoms with a segment of 11, or two
  // empty ones, stops here.
  if (n == 0 || !segment || segment->n_atoms != n) {
    quick_message("Mismatch in number of atoms between the\nbuild model and the fragment. ",
                  "Superimpose", 3, parent);
    return;
  }
  // The counts are equal by now, so one test covers both molecules.
  if (n > kSuperimposerAtoms) {
    quick_message(limit_text("superimposer", n, kSuperimposerAtoms), "Superimpose", 3, parent);
    return;
  }
  std::shared_ptr<Model> seg = copy_molecule(*segment);
  if (!seg) return;
  const std::string command = conf().superimposer_path;
  auto answer = std::make_shared<SuperimposeAnswer>(seg->n_atoms);
  BuilderWindow* bp = &b;
  BModel* model = b.model.get();
  const bool started = start_child_watch(
      command,
      [model, seg](int in) {
        // the input goes to the builder's standard output as well
        for (const std::string& line : superimpose_lines(*model, *seg)) std::cout << line;
        // Pushes the echoed lines out before the same input goes to the child.
        std::cout.flush();
        superimpose_output(*model, *seg, in);
      },
      seconds,
      [answer](const std::string& line) {
        return answer->add_line(line) ? WatchEnd::done : WatchEnd::eof;
      },
      [answer, bp, model, seg, n](WatchEnd) {
        // The count is compared too, as the same model may have been edited meanwhile: started
        // with 12 atoms and now holding 13, it is left alone.
        const bool same = builder_window() == bp && bp->model.get() == model && model->n_atoms == n;
        const bool ok = same && answer->apply(*model, *seg, bp->state.close_contacts, std::cerr);
        GtkWindow* parent = same ? GTK_WINDOW(bp->window) : nullptr;
        if (!ok) {
          quick_message("Superimpose operation failed.\n", "Superimpose", 3, parent);
          return;
        }
        quick_message(answer->message(), "Superimpose", 0, parent);
        builder_redraw(*bp);
        record_undo(*bp, 127);
      });
  if (!started)
    quick_message(
        start_failure_text("superimposer", command, "Unable to launch superimposer:\n" + command + "\n"),
        "Superimpose", 3, parent);
}

// Builds the window without showing it; symmetry_options does that.
GtkWidget* create_symopt_window(BuilderWindow& b) {
  GtkWidget* w = builder_subwindow(b, "Symmetry Options");
  gtk_window_set_modal(GTK_WINDOW(w), TRUE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_container_set_border_width(GTK_CONTAINER(box), 5);
  gtk_container_add(GTK_CONTAINER(w), box);
  GtkWidget* frame = gtk_frame_new("Symmetry Options");
  gtk_box_pack_start(GTK_BOX(box), frame, TRUE, TRUE, 0);
  GtkWidget* grid = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(grid), 5);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 5);
  gtk_container_add(GTK_CONTAINER(frame), grid);
  gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Threshold:"), 0, 0, 1, 1);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(entry), 7);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 7);
  gtk_widget_set_size_request(entry, 90, -1);
  char text[64];
  // Six decimals are written but the entry holds 7 characters: 0.1 becomes "0.100000" and shows as
  // "0.10000".
  std::snprintf(text, sizeof text, "%lf", double(b.model->build->bdisp->sym_threshold));
  gtk_entry_set_text(GTK_ENTRY(entry), text);
  g_object_set_data(G_OBJECT(entry), "model_data", &b);
  // Connected after the text is set, so filling the entry does not write the shortened value back
  // to the threshold.
  g_signal_connect(entry, "changed", G_CALLBACK(symthresh_changed), &b);
  gtk_grid_attach(GTK_GRID(grid), entry, 1, 0, 1, 1);
  GtkWidget* close = gtk_button_new_with_label("  Close  ");
  // Swapped, so that the handler receives the window and destroys it, not the button.
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), w);
  gtk_box_pack_start(GTK_BOX(box), close, FALSE, FALSE, 0);
  return w;
}

void symmetry_options(BuilderWindow& b) { gtk_widget_show_all(create_symopt_window(b)); }

}  // namespace orvane
