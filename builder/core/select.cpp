#include "builder/core/select.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "builder/core/structure.h"

namespace orvane {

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
}

void segment_list(const Molecule& m, int a, std::vector<int>& list) {
  if (a < 0 || a >= m.n_atoms) return;
  std::vector<std::uint8_t> seen(std::size_t(m.n_atoms), 0);
  for (int x : list)
    if (x >= 0 && x < m.n_atoms) seen[std::size_t(x)] = 1;
  std::vector<int> stack{a};
  while (!stack.empty() && list.size() < std::size_t(kMaxBondList)) {
    const int x = stack.back();
    stack.pop_back();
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
    copy.assign(m.build->sel_full.data(), m.build->sel_full.data() + m.atom_capacity);
  } catch (const std::bad_alloc&) {
    err << "auto_select: error allocating memory\n";
    return false;
  }
  deselect_all(m, s);
  t_select(m, atom);
  for (int i = 0; i < m.atom_capacity; ++i)
    if (copy[std::size_t(i)]) m.build->sel_full[std::size_t(i)] = 1;
  s.saved_sel = std::move(copy);
  return true;
}

void auto_deselect(BModel& m, BuildState& s) {
  if (!s.saved_sel) return;
  deselect_all(m, s);
  const std::size_t n = std::min(s.saved_sel->size(), std::size_t(m.atom_capacity));
  std::copy_n(s.saved_sel->data(), n, m.build->sel_full.data());
  s.saved_sel.reset();
}

int valid_selbox(const BuildState& s) {
  const int* b = s.selbox;
  return (b[0] >= 0 && b[1] >= 0 && b[2] >= 0 && b[3] >= 0 && b[2] - b[0] != 0 && b[3] - b[1] != 0)
             ? 1
             : 0;
}

}  // namespace orvane
