/*
 * Answers questions about a builder molecule by scanning its bond rows, and walks those rows to
 * mark connected atoms. The walks write their result into the shared flags sel_full, where marks
 * already present stop them, so a caller wanting a fresh result clears the flags first. The
 * remaining code derives geometry from the coordinates: a place for a new valence and two bounding
 * boxes.
 */
#include "builder/core/structure.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "viewer/core/elements.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {
bool touches(const Molecule& m, int row, int atom) {
  return m.bonds[row][0] == atom || m.bonds[row][1] == atom;
}
// Expects a row that touches the atom, so callers test touches first; for another row it would
// return that row's first end.
int far_atom(const Molecule& m, int row, int atom) {
  return m.bonds[row][0] == atom ? m.bonds[row][1] : m.bonds[row][0];
}
// An element outside the table gives "", so is_h and is_dummy read the terminator and answer no.
const char* element_name(const Molecule& m, int i) {
  const int e = m.atom_types[std::size_t(i)];
  return (e >= 0 && e < config_num) ? config_name(e) : "";
}
std::uint8_t& mark(BModel& m, int i) { return m.build->sel_full[std::size_t(i)]; }
}  // namespace

int get_bond_pair(const Molecule& m, int atom) {
  for (int k = 0; k < m.n_bonds; ++k)
    if (touches(m, k, atom)) return far_atom(m, k, atom);
  return -1;
}

int get_bond_count(const Molecule& m, int atom) {
  int n = 0;
  for (int k = 0; k < m.n_bonds; ++k) n += touches(m, k, atom) ? 1 : 0;
  return n;
}

int get_bond_list(const Molecule& m, int atom, std::span<int, kMaxBondList> out) {
  int n = 0;
  // Stops when the list is full, so for an atom with more than 100 rows the number is lower than
  // get_bond_count's.
  for (int k = 0; k < m.n_bonds && n < kMaxBondList; ++k)
    if (touches(m, k, atom)) out[std::size_t(n++)] = k;
  return n;
}

int get_bond_number(const Molecule& m, int a, int b) {
  for (int k = 0; k < m.n_bonds; ++k)
    if ((m.bonds[k][0] == a && m.bonds[k][1] == b) || (m.bonds[k][0] == b && m.bonds[k][1] == a))
      return k;
  return -1;
}

int is_atom(const Molecule& m, int i) { return i >= 0 && i < m.n_atoms ? 1 : 0; }

int is_h(const Molecule& m, int i) {
  if (!is_atom(m, i)) return 0;
  return std::tolower(static_cast<unsigned char>(element_name(m, i)[0])) == 'h' ? 1 : 0;
}

int is_dummy(const Molecule& m, int i) {
  if (!is_atom(m, i)) return 0;
  const char* n = element_name(m, i);
  return (std::toupper(static_cast<unsigned char>(n[0])) == 'O' &&
          std::toupper(static_cast<unsigned char>(n[1])) == 'O')
             ? 1
             : 0;
}

int is_valence_atom(const Molecule& m, int i) {
  if (!is_atom(m, i) || get_bond_count(m, i) != 1) return 0;
  for (int k = 0; k < m.n_bonds; ++k)
    if (touches(m, k, i)) return m.bonds[k][2] == 0 ? 1 : 0;
  return 0;
}

int selection_is(const BModel& m, const BuildState& s, int picked) {
  if (picked < 0) return 0;
  if (picked < m.n_atoms) {
    if (get_bond_count(m, picked) != 1) return 2;
    return (s.anchor_atom == -1 || s.anchor_atom == picked) ? 3 : 4;
  }
  // Bonds are numbered after the atoms: with 10 atoms, pick 12 is bond 2.
  const int b = picked - m.n_atoms;
  return b < m.n_bonds ? 1 : 0;
}

int atoms_selected(const BModel& m) {
  for (int i = 0; i < m.n_atoms; ++i)
    if (m.build->sel_full[std::size_t(i)]) return 1;
  return 0;
}

void clear_selection(BModel& m) {
  // Clears up to the capacity rather than n_atoms, so no old mark waits in a slot that a later
  // atom takes.
  std::fill_n(m.build->sel_full.data(), std::size_t(m.atom_capacity), std::uint8_t{0});
}

// Walks with its own stack instead of recursion, so a long chain cannot exhaust the call stack. An
// atom is marked before it is pushed, hence pushed at most once, and rings end the walk. Atoms
// marked before the call are not entered, so they can cut a segment short.
void t_select(BModel& m, int a) {
  if (!is_atom(m, a)) return;
  std::vector<int> stack{a};
  mark(m, a) = 1;
  while (!stack.empty()) {
    const int x = stack.back();
    stack.pop_back();
    for (int k = 0; k < m.n_bonds; ++k) {
      if (!touches(m, k, x)) continue;
      const int y = far_atom(m, k, x);
      if (is_atom(m, y) && !mark(m, y)) {
        mark(m, y) = 1;
        stack.push_back(y);
      }
    }
  }
}

void t_branch_select(BModel& m, int a, int skip) {
  if (!is_atom(m, a)) return;
  mark(m, a) = 1;
  // An atom with a single bond is marked and the walk ends there, whichever bond skip names.
  if (get_bond_count(m, a) == 1) return;
  // Each atom reached is left through every row but the one it came by.
  std::vector<std::pair<int, int>> stack{{a, skip}};
  while (!stack.empty()) {
    const auto [x, came] = stack.back();
    stack.pop_back();
    for (int k = 0; k < m.n_bonds; ++k) {
      // skip is barred at every atom, not just at the start, so a ring cannot lead the walk across
      // that bond from its other end.
      if (k == came || k == skip || !touches(m, k, x)) continue;
      const int y = far_atom(m, k, x);
      if (is_atom(m, y) && !mark(m, y)) {
        mark(m, y) = 1;
        if (get_bond_count(m, y) != 1) stack.push_back({y, k});
      }
    }
  }
}

// Walks from x with the bond barred: if y still gets marked, another path joins them and the bond
// is in a ring. In a triangle 0-1-2, bond 0-1 is barred but 1 is reached through 2. The flags are
// cleared before, since old marks would stop the walk, and after, so the test leaves no selection.
int chiral_bond(BModel& m, int bond) {
  if (bond < 0 || bond >= m.n_bonds) return 0;
  const int x = m.bonds[bond][0], y = m.bonds[bond][1];
  clear_selection(m);
  t_branch_select(m, x, bond);
  const bool ring = is_atom(m, y) && mark(m, y);
  clear_selection(m);
  if (ring) return 0;
  return (get_bond_count(m, x) > 3 || get_bond_count(m, y) > 3) ? 1 : 0;
}

// Points away from the neighbours. With one, it mirrors that neighbour through a: a at the origin
// and a neighbour at (2,0,0) give (-2,0,0). With two, it mirrors their midpoint: (1,1,0) and
// (1,-1,0) give (-1,0,0). With three, it steps along the normal of their plane to the side farther
// from the first. With none, or more than three, it goes 1 bohr up in y.
void new_valence_position(const Molecule& m, int a, double* p) {
  std::array<int, kMaxBondList> list{};
  const int n = get_bond_list(m, a, list);
  const double* pa = m.atom_coords[a];
  double nb[3][3];
  for (int k = 0; k < std::min(n, 3); ++k)
    std::copy_n(m.atom_coords[far_atom(m, list[std::size_t(k)], a)], 3, nb[k]);
  if (n == 1) {
    for (int c = 0; c < 3; ++c) p[c] = pa[c] + (pa[c] - nb[0][c]);
  } else if (n == 2) {
    for (int c = 0; c < 3; ++c) p[c] = pa[c] + (pa[c] - 0.5 * (nb[0][c] + nb[1][c]));
  } else if (n == 3) {
    double nv[3], plus[3], minus[3];
    get_plane_normal(nb[0], nb[1], nb[2], nv);
    for (int c = 0; c < 3; ++c) {
      plus[c] = pa[c] + nv[c];
      minus[c] = pa[c] - nv[c];
    }
    std::copy_n(get_distance(minus, nb[0]) > get_distance(plus, nb[0]) ? minus : plus, 3, p);
  } else {
    p[0] = pa[0];
    p[1] = pa[1] + 1.0;
    p[2] = pa[2];
  }
}

// Starts from an inverted box, which stays as it is without atoms. The start values also bound the
// result: a lone atom at x = 20 gives 9 to 20.
void get_bounding_box(Molecule& m) {
  for (int c = 0; c < 3; ++c) {
    m.box_min[c] = 9.0;
    m.box_max[c] = -9.0;
  }
  for (int i = 0; i < m.n_atoms; ++i)
    for (int c = 0; c < 3; ++c) {
      m.box_min[c] = std::min(m.box_min[c], m.atom_coords[i][c]);
      m.box_max[c] = std::max(m.box_max[c], m.atom_coords[i][c]);
    }
}

// With nothing selected min stays above max, which tells a caller that the box is empty.
void get_sel_bounding_box(const BModel& m, float* min, float* max) {
  for (int c = 0; c < 3; ++c) {
    min[c] = 10000.0f;
    max[c] = -10000.0f;
  }
  for (int i = 0; i < m.n_atoms; ++i) {
    if (!m.build->sel_full[std::size_t(i)]) continue;
    for (int c = 0; c < 3; ++c) {
      min[c] = std::min(min[c], float(m.atom_coords[i][c]));
      max[c] = std::max(max[c], float(m.atom_coords[i][c]));
    }
  }
}

}  // namespace orvane
