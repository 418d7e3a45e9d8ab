/*
 * Chooses which atoms of the builder molecule are selected, and so which part moves when a length,
 * angle or torsion is changed. The atom flags in sel_full serve both as the result and as the
 * visited marks of the branch walks, so a walk is followed by clearing the flags and setting them
 * again from a list, or by restoring a copy. deselect_all also resets the picked bonds in the
 * state, which is why the selecting functions record their bonds after their last call to it.
 */
#include "builder/core/select.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "builder/core/structure.h"
#include "viewer/core/bonds.h"

namespace orvane {

// Clears by capacity, not by atom or bond count, so entries beyond the current counts are zero
// too. The pending constraint is the entry just after the last stored one, at index n_constraints.
// saved_sel is left alone, which auto_deselect relies on.
void deselect_all(BModel& m, BuildState& s) {
  std::fill_n(m.build->sel_full.data(), std::size_t(m.atom_capacity), std::uint8_t{0});
  std::fill_n(m.build->bond_sel_full.data(), std::size_t(m.bond_capacity), std::uint8_t{0});
  s.rotation_bond = s.length_bond = -1;
  std::fill_n(s.angle_bonds, 2, -1);
  std::fill_n(s.torsion_bonds, 3, -1);
  std::fill_n(s.rotate_info_bonds, 3, -1);
  std::fill_n(m.sel_bonds, 3, -1);
  std::fill_n(s.chiral_bonds, 2, -1);
  s.chiral_target = -1;
  // the pending constraint goes with the selection
  Constraint& p = m.build->constraints[std::size_t(std::clamp(m.build->n_constraints, 0, kMaxConstraints))];
  std::fill_n(p.constr_atoms, 4, -1);
  p.constr_group = 0;
  p.constr_coef = 1.0;
  s.current_constraint = -1;
}

// Depth-first walk over the bonds from atom a. Atoms already in the list count as seen, so they
// block the walk, and they also count towards kMaxBondList. Bonds are scanned from last to first,
// so the neighbour on the lowest-numbered bond is popped first.
void segment_list(const Molecule& m, int a, std::vector<int>& list) {
  if (a < 0 || a >= m.n_atoms) return;
  std::vector<std::uint8_t> seen(std::size_t(m.n_atoms), 0);
  for (int x : list)
    if (x >= 0 && x < m.n_atoms) seen[std::size_t(x)] = 1;
  std::vector<int> stack{a};
  while (!stack.empty() && list.size() < std::size_t(kMaxBondList)) {
    const int x = stack.back();
    stack.pop_back();
    // An atom can be stacked more than once, from several neighbours, before it is first popped.
    if (seen[std::size_t(x)]) continue;
    seen[std::size_t(x)] = 1;
    list.push_back(x);
    for (int k = m.n_bonds - 1; k >= 0; --k) {
      int y = -1;
      if (m.bonds[k][0] == x) y = m.bonds[k][1];
      else if (m.bonds[k][1] == x) y = m.bonds[k][0];
      if (y >= 0 && y < m.n_atoms && !seen[std::size_t(y)]) stack.push_back(y);
    }
  }
}

void select_atoms(BModel& m, BuildState& s, int action) {
  auto& sel = m.build->sel_full;
  switch (action) {
    case 0:
      for (int i = 0; i < m.n_atoms; ++i) sel[std::size_t(i)] = 1;
      break;
    case 1:
      deselect_all(m, s);
      break;
    case 2:
      for (int i = 0; i < m.n_atoms; ++i) sel[std::size_t(i)] = sel[std::size_t(i)] ? 0 : 1;
      break;
    case 3: {
      // Inverts the segment of the highest-numbered selected atom, or of atom 0 when nothing is
      // selected. In a chain 0-1-2 with only atom 2 selected, atoms 0 and 1 become selected and 2
      // does not.
      int top = 0;
      for (int i = 0; i < m.n_atoms; ++i)
        if (sel[std::size_t(i)]) top = i;
      std::vector<int> list;
      segment_list(m, top, list);
      for (int x : list) sel[std::size_t(x)] = sel[std::size_t(x)] ? 0 : 1;
      break;
    }
    default:
      break;
  }
}

bool auto_select(BModel& m, BuildState& s, int atom, std::ostream& err) {
  std::vector<std::uint8_t> copy;
  try {
    // Copied before anything is cleared, so a failed allocation leaves the selection as it was.
    copy.assign(m.build->sel_full.data(), m.build->sel_full.data() + m.atom_capacity);
  } catch (const std::bad_alloc&) {
    err << "auto_select: error allocating memory\n";
    return false;
  }
  deselect_all(m, s);
  t_select(m, atom);
  // Adds the earlier atoms back to what t_select marked; the picked bonds stay cleared.
  for (int i = 0; i < m.atom_capacity; ++i)
    if (copy[std::size_t(i)]) m.build->sel_full[std::size_t(i)] = 1;
  s.saved_sel = std::move(copy);
  return true;
}

void auto_deselect(BModel& m, BuildState& s) {
  if (!s.saved_sel) return;
  deselect_all(m, s);
  // The capacity may differ from the time of saving; atoms beyond the saved copy stay unselected.
  const std::size_t n = std::min(s.saved_sel->size(), std::size_t(m.atom_capacity));
  std::copy_n(s.saved_sel->data(), n, m.build->sel_full.data());
  s.saved_sel.reset();
}

int valid_selbox(const BuildState& s) {
  const int* b = s.selbox;
  // The corners may come in either order: (10, 10, 4, 20) is valid, but (10, 10, 10, 20) has no
  // width and is not.
  return (b[0] >= 0 && b[1] >= 0 && b[2] >= 0 && b[3] >= 0 && b[2] - b[0] != 0 && b[3] - b[1] != 0)
             ? 1
             : 0;
}

namespace {
bool valid_bond(const Molecule& m, int b) { return b >= 0 && b < m.n_bonds; }
int other_atom(const Molecule& m, int b, int atom) {
  return m.bonds[b][0] == atom ? m.bonds[b][1] : m.bonds[b][0];
}
bool bond_has(const Molecule& m, int b, int atom) {
  return m.bonds[b][0] == atom || m.bonds[b][1] == atom;
}
std::uint8_t& flag(BModel& m, int i) { return m.build->sel_full[std::size_t(i)]; }
// The end of bond b that is not shared with bond `with`.
int far_end(const Molecule& m, int b, int with) {
  return bond_has(m, with, m.bonds[b][0]) ? m.bonds[b][1] : m.bonds[b][0];
}
}  // namespace

// Counts only atoms the walk newly marks, and leaves them marked. The caller must clear the flags
// before measuring another branch, or atoms shared with the first are missed.
int t_branch_size(BModel& m, int a, int skip) {
  if (!is_atom(m, a)) return 0;
  std::vector<std::uint8_t> before(m.build->sel_full.data(),
                                   m.build->sel_full.data() + m.n_atoms);
  t_branch_select(m, a, skip);
  int n = 0;
  for (int i = 0; i < m.n_atoms; ++i) n += (flag(m, i) && !before[std::size_t(i)]) ? 1 : 0;
  return n;
}

// Collects the atoms reached from `atom`, without going back over `bond`, that lead to a chain
// end. A flagged atom is a barrier or already visited and gives false, so a path that only closes
// a ring adds nothing. In a chain 0-1-2-3 with 0 flagged, starting at 1 over bond 0-1 gives the
// list 3, 2, 1. The flags set on the way are marks only; the list is the result.
bool make_nonlooping_selection(BModel& m, int bond, int atom, std::vector<int>& list) {
  if (!valid_bond(m, bond) || !is_atom(m, atom) || flag(m, atom)) return false;
  std::vector<int> bonds;
  for (int k = 0; k < m.n_bonds && bonds.size() < std::size_t(kMaxBondList); ++k)
    if (bond_has(m, k, atom)) bonds.push_back(k);
  flag(m, atom) = 1;
  if (get_bond_count(m, atom) == 1) {
    list.push_back(atom);
    return true;
  }
  bool any = false;
  for (int k : bonds) {
    if (k == bond) continue;
    const std::size_t kept = list.size();
    if (make_nonlooping_selection(m, k, other_atom(m, k, atom), list))
      any = true;
    else
      list.resize(kept);
  }
  if (any) list.push_back(atom);
  return any;
}

void select_bond_length_selection(BModel& m, BuildState& s, int bond) {
  if (!valid_bond(m, bond)) return;
  const int a = m.bonds[bond][0], b = m.bonds[bond][1];
  deselect_all(m, s);
  const int size_a = t_branch_size(m, a, bond);
  deselect_all(m, s);
  const int size_b = t_branch_size(m, b, bond);
  deselect_all(m, s);
  // The smaller side moves, and end a on a tie: sizes 3 for a and 5 for b move a.
  const int moving = size_b >= size_a ? a : b;
  // Flagging the fixed end stops the walk from coming round a ring into it.
  flag(m, moving == a ? b : a) = 1;
  std::vector<int> list;
  make_nonlooping_selection(m, bond, moving, list);
  deselect_all(m, s);
  for (int x : list) flag(m, x) = 1;
  s.length_bond = bond;
  // In a plain ring the list can be empty; the moving end is selected even then.
  flag(m, moving) = 1;
}

namespace {
// The atoms beyond `bond` from its far end, with the atoms of b1 and b2
// as the barrier; the far end selected too.
void select_beyond(BModel& m, BuildState& s, int b1, int b2, int bond, int far) {
  deselect_all(m, s);
  for (int b : {b1, b2})
    for (int e = 0; e < 2; ++e) flag(m, m.bonds[b][e]) = 1;
  // The far end can belong to the barrier, as it does for an angle, and the walk would refuse to
  // start on a flagged atom.
  flag(m, far) = 0;
  std::vector<int> list;
  make_nonlooping_selection(m, bond, far, list);
  deselect_all(m, s);
  for (int x : list) flag(m, x) = 1;
  flag(m, far) = 1;
}
}  // namespace

void select_bond_angle_selection(BModel& m, BuildState& s, int b1, int b2) {
  if (!valid_bond(m, b1) || !valid_bond(m, b2)) return;
  select_beyond(m, s, b1, b2, b2, far_end(m, b2, b1));
  s.angle_bonds[0] = b1;
  s.angle_bonds[1] = b2;
}

void select_bond_torsion_selection(BModel& m, BuildState& s, int b1, int b2, int b3) {
  if (!valid_bond(m, b1) || !valid_bond(m, b2) || !valid_bond(m, b3)) return;
  select_beyond(m, s, b1, b2, b3, far_end(m, b3, b2));
  s.torsion_bonds[0] = b1;
  s.torsion_bonds[1] = b2;
  s.torsion_bonds[2] = b3;
}

void select_rotation_bond(BModel& m, BuildState& s, int bond, int flag_on, int rotate_section) {
  if (!valid_bond(m, bond)) return;
  if (flag_on) {
    const int a = m.bonds[bond][0], b = m.bonds[bond][1];
    deselect_all(m, s);
    int size_a = t_branch_size(m, a, bond);
    deselect_all(m, s);
    int size_b = t_branch_size(m, b, bond);
    deselect_all(m, s);
    // Swapping the sizes makes the larger side turn instead of the smaller; on a tie end a is used
    // either way.
    if (rotate_section == 1) std::swap(size_a, size_b);
    t_branch_select(m, size_a > size_b ? b : a, bond);
  }
  s.rotation_bond = bond;
  // Runs last because the search in it looks at the atom flags just set.
  select_info_bonds(m, s, bond);
}

// Earlier choices win in the order rotation, torsion, angle, length; only without them are
// neighbours of b searched for.
void select_info_bonds(BModel& m, const BuildState& s, int b) {
  int* info = m.sel_bonds;
  if (s.rotate_info_bonds[0] != -1 && s.rotate_info_bonds[1] != -1 && s.rotate_info_bonds[2] != -1) {
    std::copy_n(s.rotate_info_bonds, 3, info);
    return;
  }
  if (s.torsion_bonds[0] != -1 && s.torsion_bonds[1] != -1 && s.torsion_bonds[2] != -1) {
    std::copy_n(s.torsion_bonds, 3, info);
    return;
  }
  if (s.angle_bonds[0] != -1 && s.angle_bonds[1] != -1) {
    info[0] = s.angle_bonds[0];
    info[1] = s.angle_bonds[1];
    info[2] = -1;
    return;
  }
  if (s.length_bond != -1) {
    info[0] = s.length_bond;
    info[1] = info[2] = -1;
    return;
  }
  info[0] = -1;
  info[1] = b;
  info[2] = -1;
  if (!valid_bond(m, b)) return;
  auto shares = [&](int j, int k) {
    return bond_has(m, j, m.bonds[k][0]) || bond_has(m, j, m.bonds[k][1]);
  };
  for (int j = 0; j < m.n_bonds; ++j)
    if (j != b && shares(j, b)) info[0] = j;
  // A neighbour with both ends selected replaces the one found above. For chain bonds 0, 1, 2 and
  // b = 1, the first pass gives 2, but with both atoms of bond 0 selected this gives 0, and bond 2
  // becomes info[2].
  for (int j = 0; j < m.n_bonds; ++j)
    if (j != b && shares(j, b) && flag(m, m.bonds[j][0]) && flag(m, m.bonds[j][1])) info[0] = j;
  for (int j = 0; j < m.n_bonds; ++j)
    if (j != info[0] && j != info[1] && shares(j, b) && (info[0] < 0 || !shares(j, info[0])))
      info[2] = j;
  // Without a bond on the other side there is no torsion to show, so only b is kept.
  if (info[2] == -1) info[0] = -1;
}

}  // namespace orvane

namespace orvane {

void select_rotate_about_bond_info_bonds(BModel& m, BuildState& s, int r) {
  s.rotate_info_bonds[0] = s.rotate_info_bonds[2] = -1;
  s.rotate_info_bonds[1] = r;
  if (!valid_bond(m, r)) return;
  // the branch sizes mark atoms: the caller's selection is kept
  auto& flags = m.build->sel_full;
  const std::vector<std::uint8_t> kept(flags.data(), flags.data() + m.n_atoms);
  const auto largest = [&](int skip) {
    // Starting at -1 lets a branch of size 0 be chosen; on equal sizes the lower bond number
    // stays.
    int best = -1, best_size = -1;
    for (int j = 0; j < m.n_bonds; ++j) {
      if (j == r || j == skip || !model_bonds_connected(m, j, r)) continue;
      // A bond touching the first choice sits on the same end of r, so the second choice comes
      // from the other end.
      if (skip != -1 && model_bonds_connected(m, j, skip)) continue;
      const int shared = model_bonds_connection(m, j, r);
      const int far = m.bonds[j][0] == shared ? m.bonds[j][1] : m.bonds[j][0];
      std::fill_n(flags.data(), m.n_atoms, std::uint8_t(0));
      const int size = t_branch_size(m, far, j);
      if (size > best_size) {
        best = j;
        best_size = size;
      }
    }
    return best;
  };
  s.rotate_info_bonds[0] = largest(-1);
  if (s.rotate_info_bonds[0] != -1) s.rotate_info_bonds[2] = largest(s.rotate_info_bonds[0]);
  std::copy(kept.begin(), kept.end(), flags.data());
}

}  // namespace orvane
