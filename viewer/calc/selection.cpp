/*
 * Updates the model's selection slots from one pick. Atom and bond selections exclude each other,
 * so a pick of one kind clears the other. Slots fill from the front, newest first, with -1 for
 * empty.
 */
#include "viewer/calc/selection.h"

#include "viewer/core/bonds.h"

namespace orvane {

namespace {

// Removes v from the slots if there (later slots move up), else puts it
// first and moves the others down.
template <int N>
void toggle_slot(std::int32_t (&slots)[N], int v) {
  // With three slots, {5, 3, -1} becomes {5, -1, -1} on picking 3 and {7, 5, 3} on picking 7; in a
  // full array the last entry drops out.
  for (int k = 0; k < N; ++k) {
    if (slots[k] != v) continue;
    for (int j = k; j + 1 < N; ++j) slots[j] = slots[j + 1];
    slots[N - 1] = -1;
    return;
  }
  for (int j = N - 1; j > 0; --j) slots[j] = slots[j - 1];
  slots[0] = v;
}

template <int N>
void clear_slots(std::int32_t (&slots)[N]) {
  for (auto& s : slots) s = -1;
}

}  // namespace

void apply_pick(Model& m, bool hit, int p) {
  const int n_nics = m.props ? m.props->n_nics : 0;
  if (!hit) {
    clear_slots(m.sel_atoms);
    clear_slots(m.sel_bonds);
    m.sel_nics = -1;
    if (m.props && m.props->disp && m.props->disp->mo_grid) m.props->disp->mo_grid->pick_hit = 0;
    return;
  }
  if (p >= 0 && p < m.n_atoms) {
    toggle_slot(m.sel_atoms, p);
    clear_slots(m.sel_bonds);
  } else if (p >= m.n_atoms && p < m.n_atoms + m.n_bonds) {
    toggle_slot(m.sel_bonds, p - m.n_atoms);
    // Checked after removals too: if taking out the middle bond leaves two that are not connected,
    // only the first stays.
    if (m.sel_bonds[1] != -1) {
      if (!model_bonds_connected(m, m.sel_bonds[0], m.sel_bonds[1])) {
        m.sel_bonds[1] = m.sel_bonds[2] = -1;
      } else if (m.sel_bonds[2] != -1 &&
                 model_bonds_connection(m, m.sel_bonds[0], m.sel_bonds[1]) ==
                     model_bonds_connection(m, m.sel_bonds[1], m.sel_bonds[2])) {
        m.sel_bonds[2] = -1;
      }
    }
    clear_slots(m.sel_atoms);
  } else if (p >= m.n_atoms + m.n_bonds && p < m.n_atoms + m.n_bonds + n_nics) {
    // Stores the whole pick name, without subtracting the offset as the bond slots do.
    m.sel_nics = p;
  }
}

}  // namespace orvane
