/*
 * Keeps the undo history as a list of full model snapshots, each holding the state after its
 * action. Saving appends behind the current entry, while undo and redo move the current pointer by
 * one and copy that entry into the model. The same calls keep the button states and tips in step
 * with the position.
 */
#include "builder/core/history.h"

#include <algorithm>

#include "builder/core/actions.h"

namespace orvane {

namespace {
std::string tip(const char* verb, int code) { return std::string(verb) + " " + action_name(code); }

// Writes the entry into the model's existing rows.
void copy_entry(const UndoNode& e, BModel& m) {
  // Nothing here grows the arrays, so the model must already have room for the entry's atoms and
  // bonds.
  m.n_atoms = e.n_atoms;
  for (int i = 0; i < e.n_atoms; ++i) {
    std::copy_n(e.atom_coords[i], 3, m.atom_coords[i]);
    m.atom_types[std::size_t(i)] = e.atom_types[std::size_t(i)];
    m.atom_sybyl_types[std::size_t(i)] = e.atom_sybyl_types[std::size_t(i)];
    m.atom_uff_types[std::size_t(i)] = e.atom_uff_types[std::size_t(i)];
  }
  m.n_bonds = e.n_bonds;
  for (int k = 0; k < e.n_bonds; ++k) std::copy_n(e.bonds[k], 3, m.bonds[k]);
}
}  // namespace

bool save_to_undo(UndoHistory& h, const BModel& m, BuildState& s, int code, std::ostream& err) {
  // Created before anything changes, so a failure leaves the history and its controls as they
  // were.
  auto node = create_undo_node(m, code, err);
  if (!node) return false;
  // Code 0 adds an entry without enabling undo or touching its tip.
  if (code != 0) {
    h.controls.undo_tip = tip("Undo", code);
    h.controls.undo_sensitive = true;
  }
  h.controls.redo_sensitive = false;
  // next owns the entry and prev is a plain pointer, so the address is taken before ownership
  // moves.
  UndoNode* added = node.get();
  node->prev = h.cur;
  if (h.cur) {
    // Saving after an undo drops the entries ahead: with A, B, C and B current, saving D leaves A,
    // B, D.
    destroy_undo_list(h.cur->next);
    h.cur->next = std::move(node);
  } else {
    // No current entry: the new one starts the history.
    destroy_undo_list(h.first);
    h.first = std::move(node);
  }
  h.cur = h.last = added;
  s.modified = 1;
  return true;
}

bool restore_from_undo(UndoHistory& h, BModel& m, BuildState& s) {
  if (!h.cur || !h.cur->prev) {
    h.controls.undo_sensitive = false;
    return false;
  }
  h.controls.redo_sensitive = true;
  h.cur = h.cur->prev;
  // The tips are read after the step back. Going from C to B, undo names B's action and redo names
  // C's.
  h.controls.undo_tip = tip("Undo", h.cur->action);
  h.controls.redo_tip = tip("Redo", h.cur->next->action);
  copy_entry(*h.cur, m);
  if (!h.cur->prev) h.controls.undo_sensitive = false;
  s.modified = 1;
  return true;
}

bool redo(UndoHistory& h, BModel& m, BuildState& s) {
  if (!h.cur || !h.cur->next) {
    h.controls.redo_sensitive = false;
    return false;
  }
  h.controls.undo_sensitive = true;
  h.cur = h.cur->next.get();
  h.controls.undo_tip = tip("Undo", h.cur->action);
  copy_entry(*h.cur, m);
  if (h.cur->next)
    h.controls.redo_tip = tip("Redo", h.cur->next->action);
  else
    h.controls.redo_sensitive = false;
  s.modified = 1;
  return true;
}

void destroy_history(UndoHistory& h) {
  destroy_undo_list(h.first);
  // Both pointed into the list just destroyed.
  h.cur = h.last = nullptr;
  h.controls = UndoControls{};
}

}  // namespace orvane
