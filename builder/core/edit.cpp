/*
 * Edits the builder molecule in place by appending or deleting atom and bond rows and then sliding
 * or turning part of the structure to fit. The selection flags say what moves: optimize_bond
 * shifts the selected atoms, so the edits select one side of a bond before calling it. Larger
 * edits are built from append_valence, add_bond, optimize_bond and remove_atom_force. Deleting an
 * atom puts the last one into its slot, so an atom index kept across a removal may name a
 * different atom. The rotation bond and the anchor atom in BuildState are shared with these edits
 * and are updated when rows move.
 */
#include "builder/core/edit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "builder/core/fuse.h"
#include "builder/core/moves.h"
#include "builder/core/select.h"
#include "builder/core/structure.h"
#include "viewer/core/bonds.h"
#include "viewer/core/elements.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {


// Single-bond lengths by element index (bohr); 0: no value.
constexpr int kBondLenCount = 120;
// The index i runs on from one block to the next, so the position in the lists is the element
// index: the first list fills 0 to 56, the 6.0 run 57 to 70, the second list 71 to 82 and the last
// run 83 to 91. An entry added or dropped shifts all the later elements. What is not filled stays
// 0, which standard_bond_length replaces by 1.42.
constexpr std::array<float, kBondLenCount> kBondLen = [] {
  std::array<float, kBondLenCount> t{};
  const float first[] = {
      1.42f, 4.0f,  5.1f,  4.16f, 3.21f, 2.93f, 2.74f, 2.74f, 2.65f, 6.0f,  5.86f, 5.67f,
      5.01f, 4.35f, 4.16f, 3.87f, 3.78f, 7.0f,  7.37f, 6.58f, 5.44f, 5.0f,  4.62f, 4.42f,
      4.4f,  4.38f, 4.38f, 4.36f, 4.35f, 4.72f, 4.72f, 4.62f, 4.58f, 4.44f, 4.35f, 9.0f,
      8.16f, 7.22f, 6.12f, 5.5f,  5.06f, 4.88f, 4.8f,  4.7f,  4.72f, 4.84f, 5.06f, 5.33f,
      5.67f, 5.3f,  5.33f, 5.18f, 5.03f, 9.0f,  8.88f, 7.48f, 6.4f};  // H .. La
  std::size_t i = 0;
  for (float v : first) t[i++] = v;
  for (; i <= 70; ++i) t[i] = 6.0f;  // Ce .. Lu
  const float late[] = {5.44f, 5.06f, 4.92f, 4.84f, 4.76f, 4.76f,
                        4.88f, 5.06f, 5.44f, 5.86f, 5.82f, 5.75f};  // Hf .. Bi
  for (float v : late) t[i++] = v;
  for (; i <= 91; ++i) t[i] = 6.0f;  // Po .. U
  // This entry is in angstrom, unlike the rest; standard_bond_length never reads it, because it
  // returns kValenceLength for a free valence before it looks at the table.
  t[std::size_t(kFreeValence)] = 0.525f;
  return t;
}();

// Indexed by the bond code and multiplied onto the single-bond length; codes 0 and 3 leave it
// unchanged.
constexpr double kOrderFactor[5] = {1.0, 0.8365517, 0.7765176, 1.0, 0.9180645};

std::ostream& err_of(const EditEnv& env) { return edit_err(env); }
void info(const EditEnv& env) { info_refresh(env); }
std::uint8_t& flag(BModel& m, int i) { return m.build->sel_full[std::size_t(i)]; }
int element(const Molecule& m, int i) { return m.atom_types[std::size_t(i)]; }
bool valid_bond(const Molecule& m, int b) { return b >= 0 && b < m.n_bonds; }
int other_atom(const Molecule& m, int b, int atom) {
  return m.bonds[b][0] == atom ? m.bonds[b][1] : m.bonds[b][0];
}
bool disp_on(const BModel& m, std::uint8_t BuildDisp::*field) {
  return m.build->bdisp && (*m.build->bdisp).*field;
}

// Bond rows for `extra` more bonds; false with the message on failure.
bool room_for_bonds(BModel& m, int extra, std::ostream& err) {
  // Makes room only; n_bonds stays as it was, and the caller writes the rows.
  if (m.n_bonds + extra <= m.bond_capacity) return true;
  return grow_bmodel_to(m, m.atom_capacity, m.n_bonds + extra, err) != 0;
}

// Appends a free valence at the point (the model grows when full); its
// index, or -1 when the model cannot grow.
int append_valence(BModel& m, const double* point, std::ostream& err) {
  if (m.n_atoms >= m.atom_capacity && !resize_bmodel(&m, err)) return -1;
  const int i = m.n_atoms;
  m.atom_types[std::size_t(i)] = kFreeValence;
  m.atom_sybyl_types[std::size_t(i)] = 32;
  m.atom_uff_types[std::size_t(i)] = 0;
  std::copy_n(point, 3, m.atom_coords[i]);
  // The slot may have belonged to a deleted atom, so its flags are set afresh. The new atom has no
  // bond yet; the callers that need one add it.
  m.build->sel_full[std::size_t(i)] = 0;
  m.build->hidden[std::size_t(i)] = 0;
  m.n_atoms += 1;
  return i;
}

// Both atoms in one segment; the selection is left cleared.
bool t_contains(BModel& m, BuildState& s, int a, int b) {
  // The selection serves as the mark of what is reached from a, so the flags must be empty before
  // the walk and are of no use to the caller afterwards.
  deselect_all(m, s);
  t_select(m, a);
  const bool same = is_atom(m, b) && flag(m, b);
  deselect_all(m, s);
  return same;
}

// Turns the selection by `angle` about the axis through the origin, in
// `steps` equal parts with a redraw before each (none for one step).
void animated_turn(BModel& m, BuildState& s, EditEnv& env, double* axis, const double* origin,
                   double angle, int steps) {
  for (int k = 0; k < steps; ++k) {
    if (steps > 1 && env.redraw) env.redraw();
    rotate_selection(m, s, axis, origin, angle / steps);
  }
}

}  // namespace

std::ostream& edit_err(const EditEnv& env) { return env.err ? *env.err : std::cerr; }

void info_refresh(const EditEnv& env) {
  if (env.info_update) env.info_update();
}

// The hook works on the rotation bond, so s.rotation_bond has to be set before this call, as
// create_bond_between does.
void auto_torsion(BModel& m, BuildState& s, EditEnv& env) {
  if (m.build->bdisp && m.build->bdisp->auto_torsion && env.auto_torsion_adjust)
    env.auto_torsion_adjust(m, s);
}

void center_edited(BModel& m, BuildState& s) {
  center_model(m, s, 0, kCenterGeometry,
               m.build->bdisp ? m.build->bdisp->plane_corners : nullptr);
}

float builder_bond_len(int e) {
  return e >= 0 && e < kBondLenCount ? kBondLen[std::size_t(e)] : 0.0f;
}

// Geometric mean of the two elements' own lengths, times the factor of the code. Hydrogen and
// carbon with code 0 give sqrt(1.42 * 2.93), about 2.04 bohr; two carbons with code 1 give 2.93 *
// 0.8365517, about 2.45. A code outside 0 to 4 counts as factor 1.
double standard_bond_length(int e1, int e2, int code) {
  if (e1 == kFreeValence || e2 == kFreeValence) return kValenceLength;
  double r1 = builder_bond_len(e1), r2 = builder_bond_len(e2);
  if (r1 == 0.0) r1 = 1.42f;
  if (r2 == 0.0) r2 = 1.42f;
  const double f = code >= 0 && code <= 4 ? kOrderFactor[code] : 1.0;
  return std::sqrt(r1 * r2) * f;
}

// Precondition: the atoms of exactly one side are selected. With both ends selected the two move
// together and the length stays; with neither, the slide does not touch the bond. The selection is
// left as it was.
void optimize_bond(BModel& m, BuildState& s, int bond) {
  if (!valid_bond(m, bond)) return;
  const int a1 = m.bonds[bond][0], a2 = m.bonds[bond][1];
  if (!is_atom(m, a1) || !is_atom(m, a2)) return;
  const int near = flag(m, a1) ? a1 : a2, far = near == a1 ? a2 : a1;
  const double len = (is_dummy(m, a1) || is_dummy(m, a2))
                         ? kValenceLength
                         : standard_bond_length(element(m, a1), element(m, a2), m.bonds[bond][2]);
  const double d = get_distance(m.atom_coords[near], m.atom_coords[far]);
  if (d == 0.0) return;  // no direction to slide along
  double u[3];
  // The direction runs from the selected end to the fixed one, so a bond that is too long pulls
  // the selection in: at distance 5 and standard length 3 it moves 2 along u. A bond that is too
  // short gives a negative step and pushes it away.
  normalize_2p(m.atom_coords[near], m.atom_coords[far], u);
  for (int i = 0; i < m.n_atoms; ++i)
    if (flag(m, i))
      for (int c = 0; c < 3; ++c) m.atom_coords[i][c] += u[c] * (d - len);
  s.modified = 1;
}

int hydro_fill(BModel& m, BuildState& s, EditEnv& env) {
  int count = 0;
  for (int i = 0; i < m.n_atoms; ++i) {
    if (get_bond_count(m, i) != 1 || !is_dummy(m, i)) continue;
    const int b = get_bond_number(m, i, get_bond_pair(m, i));
    if (b < 0 || m.bonds[b][2] != 0) continue;
    // The element changes before optimize_bond runs, since the length is looked up from it; the
    // atom would otherwise keep the free valence's length.
    m.atom_types[std::size_t(i)] = kHydrogen;
    m.atom_sybyl_types[std::size_t(i)] = 13;
    m.atom_uff_types[std::size_t(i)] = 1;
    // Only this hydrogen may slide; flags left from the previous round would drag the earlier
    // hydrogens along.
    clear_selection(m);
    flag(m, i) = 1;
    optimize_bond(m, s, b);
    s.modified = 1;
    info(env);
    ++count;
  }
  deselect_all(m, s);
  // One undo entry covers the whole fill, however many atoms changed.
  if (count > 0) {
    s.modified = 1;
    if (env.history) save_to_undo(*env.history, m, s, 100, err_of(env));
  }
  info(env);
  return count;
}

int find_attach_atom(const Molecule* f) {
  if (!f || f->n_atoms <= 0) return -1;
  for (int i = 0; i < f->n_atoms; ++i)
    if (is_dummy(*f, i)) return i;
  std::string o = "O ", h = "H ";
  const int oxygen = get_atom_type_num(o), hydrogen = get_atom_type_num(h);
  auto single_terminal = [&](int i) {
    if (get_bond_count(*f, i) != 1) return false;
    const int b = get_bond_number(*f, i, get_bond_pair(*f, i));
    return b >= 0 && f->bonds[b][2] == 0;
  };
  // First pass over the terminal atoms, passing by hydrogens on oxygen. In methanol it finds a
  // hydrogen of the carbon; in water it finds nothing and the second pass takes a hydrogen on the
  // oxygen.
  for (int i = 0; i < f->n_atoms; ++i) {
    if (!single_terminal(i)) continue;
    const int nb = get_bond_pair(*f, i);
    if (element(*f, i) == hydrogen && is_atom(*f, nb) && element(*f, nb) == oxygen) continue;
    return i;
  }
  for (int i = 0; i < f->n_atoms; ++i)
    if (single_terminal(i)) return i;
  return -1;
}

int connectable(const BModel& m, const BuildState& s, int t) {
  const int a = s.anchor_atom;
  if (!is_atom(m, t) || !is_atom(m, a)) return 0;
  const int bt = get_bond_number(m, t, get_bond_pair(m, t));
  const int ba = get_bond_number(m, a, get_bond_pair(m, a));
  // Two such atoms on one centre, like two hydrogens of a methyl group, would give way to a bond
  // from the centre to itself. This is refused in unrestricted building too.
  if (is_dummy_or_h(m, t) && is_dummy_or_h(m, a) && bt >= 0 && ba >= 0 &&
      model_bonds_connected(m, bt, ba))
    return 0;
  if (s.unrestricted) return 1;
  // Restricted building puts one bond in place of the two terminal ones, so both must carry the
  // same code.
  return get_bond_count(m, t) == 1 && get_bond_count(m, a) == 1 && bt >= 0 && ba >= 0 &&
                 m.bonds[bt][2] == m.bonds[ba][2]
             ? 1
             : 0;
}

int attachable(const BModel& m, int t, const Molecule* f, int fa) {
  if (!f || !is_atom(m, t) || m.n_bonds == 0 || get_bond_count(m, t) != 1) return 0;
  if (!is_atom(*f, fa) || f->n_bonds == 0) return 0;
  const int bt = get_bond_number(m, t, get_bond_pair(m, t));
  const int bf = get_bond_number(*f, fa, get_bond_pair(*f, fa));
  if (bt < 0 || bf < 0) return 0;
  return m.bonds[bt][2] == f->bonds[bf][2] ? 1 : 0;
}

void add_atom(BModel& m, BuildState& s, EditEnv& env, const Molecule* fragment, int& attach_atom,
              const double* point) {
  if (env.close_ffldsym) env.close_ffldsym();
  // This path returns without a bounding box, a modified mark or an information refresh. A failed
  // append is not reported to the caller, which is why add_valence compares the atom count.
  if (!fragment) {
    append_valence(m, point, err_of(env));
    return;
  }
  // The result goes back through the reference, so the caller can pass it again without another
  // search.
  if (attach_atom == -1) attach_atom = find_attach_atom(fragment);
  if (attach_atom == -1) return;
  const int t = s.connect_atom;
  if (t == -1) {
    if (env.insert_model) env.insert_model(m, s, *fragment, point);
  } else if (fragment->n_atoms > 1) {
    attach_models(m, s, env, fragment, attach_atom);
  } else {
    // One atom: the terminal atom under the pointer becomes that element.
    if (!is_atom(m, t) || fragment->n_atoms != 1) return;
    m.atom_types[std::size_t(t)] = fragment->atom_types[0];
    m.atom_sybyl_types[std::size_t(t)] = fragment->atom_sybyl_types[0];
    m.atom_uff_types[std::size_t(t)] = fragment->atom_uff_types[0];
    // With only this atom selected, its neighbour stays in place and the atom itself slides to the
    // length of its new element.
    deselect_all(m, s);
    flag(m, t) = 1;
    if (get_bond_count(m, t) == 1) optimize_bond(m, s, get_bond_number(m, t, get_bond_pair(m, t)));
    s.modified = 1;
    info(env);
    return;
  }
  get_bounding_box(m);
  s.modified = 1;
  info(env);
}

void add_bond(BModel& m, BuildState& s, EditEnv& env, int a, int b, int code) {
  const int k = get_bond_number(m, a, b);
  if (k >= 0) {
    if (m.bonds[k][2] >= 2) return;  // a triple bond stays, as amide and aromatic ones
    // Asking again for a bond that exists raises it: code 0 on a single bond gives 1, and once
    // more gives 2, where the check above stops it. The length depends on the code, so it is
    // changed before optimize_bond.
    m.bonds[k][2] += code + 1;
    select_rotation_bond(m, s, k, 1, 0);
    optimize_bond(m, s, k);
    deselect_all(m, s);
    s.modified = 1;
    return;
  }
  if (a == b || !is_atom(m, a) || !is_atom(m, b)) return;
  // The rows grow rather than refuse, so a joined piece is never left unbonded.
  if (!room_for_bonds(m, 1, err_of(env))) {
    char line[96];
    std::snprintf(line, sizeof line, "add_bond error allocated bonds=%d total bonds=%d.\n",
                  m.bond_capacity, m.n_bonds);
    err_of(env) << line;
    return;
  }
  // A new row moves no atom and leaves the selection alone; break_bond relies on this, as it
  // selects the valence before the call and slides it after. Raising an existing bond, above,
  // clears the selection.
  const int r = m.n_bonds++;
  m.bonds[r][0] = a;
  m.bonds[r][1] = b;
  m.bonds[r][2] = code;
  m.build->bond_sel_full[std::size_t(r)] = 0;
  s.modified = 1;
}

void create_bond_between(BModel& m, BuildState& s, EditEnv& env, int a, int b) {
  if (a == b || !is_atom(m, a) || !is_atom(m, b)) return;
  const bool same = t_contains(m, s, a, b);
  const int na = get_bond_pair(m, a), nb = get_bond_pair(m, b);
  const int count_a = get_bond_count(m, a), count_b = get_bond_count(m, b);
  const int ba = get_bond_number(m, a, na), bb = get_bond_number(m, b, nb);
  const int code_a = ba >= 0 ? m.bonds[ba][2] : 0, code_b = bb >= 0 ? m.bonds[bb][2] : 0;

  // The ends are the atoms that will be bonded. In restricted building both picked atoms vanish
  // and their neighbours are joined: a hydrogen from each of two methanes gives a carbon-carbon
  // bond. In unrestricted building only a hydrogen or free valence gives way, so a carbon picked
  // with a hydrogen is bonded to that hydrogen's neighbour.
  int end1 = a, end2 = b, code = 0;
  bool drop_a = false, drop_b = false;
  if (!s.unrestricted) {
    if (count_a != 1 || count_b != 1 || code_a != code_b) return;
    end1 = na;
    end2 = nb;
    code = code_a;
    drop_a = drop_b = true;
  } else {
    auto replaceable = [&](int x, int nx) {
      return is_atom(m, nx) && (element(m, x) == kFreeValence || element(m, x) == kHydrogen);
    };
    if (replaceable(a, na)) {
      end1 = na;
      code = code_a;
      drop_a = true;
    }
    if (replaceable(b, nb)) {
      end2 = nb;
      code = code_b;
      drop_b = true;
    }
  }
  if (end1 == end2) return;  // both hang on one atom

  if (!same) {
    // The whole piece of a is selected and so moves as a rigid body, while b's piece stays. The
    // selection must last until optimize_bond below.
    t_select(m, a);
    // a lands on b's place only when one of them gives way.
    if (count_a == 1 && count_b == 1 && (drop_a || drop_b)) {
      const bool anim = disp_on(m, &BuildDisp::connect_anim);
      const double angle = get_angle_4p(m.atom_coords[nb], m.atom_coords[b], m.atom_coords[na],
                                        m.atom_coords[a]);
      double axis[3];
      get_normal_to_plane_4p(m.atom_coords[b], m.atom_coords[nb], m.atom_coords[a],
                             m.atom_coords[na], axis);
      // The turn is what the two terminal bonds lack to point against each other: at 120 degrees
      // apart they need 60, and at 180 none. When animated, turns of 45 degrees or more take 50
      // steps, smaller ones 20.
      const double turn = kPi - angle;
      // A copy, because atom a is in the selection and its coordinates are rewritten during the
      // turn.
      const double origin[3] = {m.atom_coords[a][0], m.atom_coords[a][1], m.atom_coords[a][2]};
      animated_turn(m, s, env, axis, origin, turn,
                    anim ? (turn >= 0.7853981633974483 ? 50 : 20) : 1);
      double shift[3];
      get_vector(m.atom_coords[b], m.atom_coords[a], shift);  // a - b
      const int steps = anim ? (magnitude(shift) >= 10.0 ? 50 : 10) : 1;
      for (double& c : shift) c /= steps;
      for (int k = 0; k < steps; ++k) {
        if (anim && env.redraw) env.redraw();
        move_selection(m, s, shift);
      }
    }
  }

  add_bond(m, s, env, end1, end2, code);
  // Recorded before the removals, since remove_atom_force keeps rotation_bond on the same bond
  // when rows move.
  s.rotation_bond = get_bond_number(m, end1, end2);
  // The higher index goes first. With ten atoms and 3 and 9 to drop, removing 3 first would move
  // atom 9 into slot 3 and leave index 9 past the end. When one atom is dropped hi equals lo, and
  // when none is, hi is -1 and lo is the atom count.
  const int hi = std::max(drop_a ? a : -1, drop_b ? b : -1);
  const int lo = std::min(drop_a ? a : m.n_atoms, drop_b ? b : m.n_atoms);
  if (hi >= 0) remove_atom_force(m, s, env, hi);
  if (lo < m.n_atoms && lo != hi) remove_atom_force(m, s, env, lo);

  if (!same) {
    // The piece of a is still selected, as the flags travel with the atoms during removal. The
    // joined ends stand too far apart after the two terminal bonds were laid in line, and this
    // closes the gap.
    optimize_bond(m, s, s.rotation_bond);
    auto_torsion(m, s, env);
  } else {
    s.rotation_bond = -1;
  }
  deselect_all(m, s);
  center_edited(m, s);
}

void break_bond(BModel& m, BuildState& s, EditEnv& env, int k) {
  if (!valid_bond(m, k)) return;
  // Copied out first, because removing the bond lets another row take its place.
  const int a = m.bonds[k][0], c = m.bonds[k][1], code = m.bonds[k][2];
  remove_bond(m.n_bonds, m.bonds, k, &m.build->bond_sel_full);
  deselect_all(m, s);
  // A valence at each partner's place, slid back along the old bond.
  for (const auto& [keep, gone] : {std::pair{a, c}, std::pair{c, a}}) {
    const int v = append_valence(m, m.atom_coords[gone], err_of(env));
    if (v < 0) break;
    flag(m, v) = 1;
    add_bond(m, s, env, keep, v, code);
    optimize_bond(m, s, get_bond_number(m, keep, v));
    // Cleared so that the second valence slides without the first.
    flag(m, v) = 0;
  }
  s.modified = 1;
  if (env.history) save_to_undo(*env.history, m, s, 11, err_of(env));
}

void remove_atom_force(BModel& m, BuildState& s, EditEnv& env, int i) {
  if (!is_atom(m, i)) {
    s.modified = 1;
    info(env);
    return;
  }
  const int n = m.n_atoms - 1;  // the atom that moves into slot i
  // Atom n is about to be renumbered to i, so an anchor on it is dropped just like one on the
  // deleted atom.
  if (s.anchor_atom == i || s.anchor_atom == n) s.anchor_atom = -1;
  // Its bonds first, so their flags and the rotation bond follow the rows;
  // then the atom goes as from a fragment (the last atom into its slot).
  for (int k = 0; k < m.n_bonds;) {
    if (m.bonds[k][0] != i && m.bonds[k][1] != i) {
      ++k;
      continue;
    }
    // The last row moves into row k. The rotation bond is cleared before the removal if it is row
    // k, and renumbered to k after it if it was the last row; in this order a deleted last row is
    // not mistaken for a moved one. The scan then starts over.
    const int last = m.n_bonds - 1;
    if (s.rotation_bond == k) s.rotation_bond = -1;
    remove_bond(m.n_bonds, m.bonds, k, &m.build->bond_sel_full);
    if (s.rotation_bond == last) s.rotation_bond = k;
    k = 0;
  }
  remove_atom_in_fragment(m, i, err_of(env));
  const std::size_t si = std::size_t(i), sn = std::size_t(n);
  auto& sel = m.build->sel_full;
  auto& hid = m.build->hidden;
  // The flags follow the atom that moved from slot n to slot i, and the vacated slot is emptied
  // for the next append. When i is the last atom this just clears its flags.
  sel[si] = sel[sn];
  sel[sn] = 0;
  hid[si] = hid[sn];
  hid[sn] = 0;
  s.modified = 1;
  info(env);
}

void remove_atom(BModel& m, BuildState& s, EditEnv& env, int i) {
  if (!is_atom(m, i)) {
    remove_atom_force(m, s, env, i);
    return;
  }
  if (s.unrestricted && is_dummy(m, i)) {
    remove_atom_force(m, s, env, i);
    return;
  }
  // Collected before anything changes, since add_bond below appends to the bond rows this loop
  // walks.
  std::vector<std::pair<int, int>> released;  // neighbour, code
  for (int k = 0; k < m.n_bonds; ++k) {
    if (m.bonds[k][0] != i && m.bonds[k][1] != i) continue;
    const int j = other_atom(m, k, i);
    if (j != i && is_atom(m, j) && !flag(m, j)) released.push_back({j, m.bonds[k][2]});
  }
  // Room for all the new bonds is made first, so a failure here leaves the molecule as it was.
  if (!room_for_bonds(m, int(released.size()), err_of(env))) return;
  // About 0.99 + 0.6 = 1.59 bohr, longer than the length optimize_bond would give a valence.
  const double reach = kValenceLength + 0.6;
  for (const auto& [j, code] : released) {
    const int v = append_valence(m, m.atom_coords[i], err_of(env));
    if (v < 0) return;
    add_bond(m, s, env, j, v, code);
    double u[3];
    get_vector(m.atom_coords[j], m.atom_coords[i], u);
    normalize_v(u);
    // A real neighbour keeps its place and the valence is set at reach from it, towards the
    // removed atom. If the neighbour is itself a free valence, the new one stays where the removed
    // atom was and the neighbour is moved instead.
    if (is_dummy(m, j)) {
      for (int c = 0; c < 3; ++c) m.atom_coords[j][c] = m.atom_coords[v][c] - u[c] * reach;
    } else {
      for (int c = 0; c < 3; ++c) m.atom_coords[v][c] = m.atom_coords[j][c] + u[c] * reach;
    }
  }
  // A copy with the hook emptied, so the removal does not refresh the information window. Valences
  // were appended at the end, so index i still names the atom to delete; the last of them then
  // moves into its slot.
  EditEnv quiet = env;
  quiet.info_update = nullptr;
  remove_atom_force(m, s, quiet, i);
  s.modified = 1;
}

void replace_atom(BModel& m, BuildState& s, EditEnv& env, int i) {
  if (is_atom(m, i)) {
    m.atom_types[std::size_t(i)] = env.new_atom.element;
    m.atom_sybyl_types[std::size_t(i)] = env.new_atom.sybyl_type;
    m.atom_uff_types[std::size_t(i)] = env.new_atom.uff_type;
    clear_selection(m);
    flag(m, i) = 1;
    // An atom with several bonds stays put, as one slide could set only one of them to length. The
    // atom is left selected.
    if (get_bond_count(m, i) == 1) optimize_bond(m, s, get_bond_number(m, i, get_bond_pair(m, i)));
  } else {
    err_of(env) << "Attempted to replace an atom # > total atoms #\n";
  }
  s.modified = 1;
  info(env);
}

void change_chirality(BModel& m, BuildState& s, EditEnv& env, int b1, int b2) {
  const int c = model_bonds_connection(m, b1, b2);
  if (c < 0 || b1 == b2) return;
  const int x = other_atom(m, b1, c), y = other_atom(m, b2, c);
  // Both branches are added to the selection, so atoms the caller left selected would turn with
  // them.
  t_branch_select(m, x, b1);
  t_branch_select(m, y, b2);
  const double* pc = m.atom_coords[c];
  double u[3], v[3], axis[3];
  normalize_2p(pc, m.atom_coords[x], u);
  normalize_2p(pc, m.atom_coords[y], v);
  // Half a turn about the bisector exchanges the two directions: with u = (1,0,0) and v = (0,1,0)
  // the axis is (1,1,0) scaled to length 1, and u lands on v. For opposite bonds the sum is zero,
  // and half a turn about an axis across them does the same.
  for (int k = 0; k < 3; ++k) axis[k] = 0.5 * (u[k] + v[k]);
  normalize_v(axis);
  if (axis[0] == 0.0 && axis[1] == 0.0 && axis[2] == 0.0) {
    get_perpendicular(u, axis);  // opposite bonds: any axis across them
    normalize_v(axis);
  }
  const double origin[3] = {pc[0], pc[1], pc[2]};
  if (disp_on(m, &BuildDisp::chiral_anim))
    animated_turn(m, s, env, axis, origin, 12 * 0.2617993877991494, 12);
  else
    rotate_selection(m, s, axis, origin, kPi);
}

int add_valence(BModel& m, BuildState& s, EditEnv& env, int a) {
  if (!is_atom(m, a)) return -1;
  double p[3];
  // Worked out while a has only its present neighbours, before the new atom is appended.
  new_valence_position(m, a, p);
  s.orient_atom = a;
  int none = -1;
  const int before = m.n_atoms;
  add_atom(m, s, env, nullptr, none, p);
  // An unchanged count means the model could not grow; otherwise the new atom is the last one.
  if (m.n_atoms == before) return -1;
  const int v = m.n_atoms - 1;
  add_bond(m, s, env, a, v, 0);
  deselect_all(m, s);
  flag(m, v) = 1;
  optimize_bond(m, s, get_bond_number(m, a, v));
  return v;
}

int delete_valence(BModel& m, BuildState& s, EditEnv& env, int atom) {
  if (!is_valence_atom(m, atom)) return 0;
  remove_atom_force(m, s, env, atom);
  // Cleared even when the anchor was another atom.
  s.anchor_atom = -1;
  return 1;
}

void set_bond_order(BModel& m, BuildState& s, int bond, int choice) {
  if (!valid_bond(m, bond)) return;
  int code = choice >= 0 ? choice : m.bonds[bond][2] + 1;
  // Wraps both the step past 4 and a larger choice to 0; the steps with -1 run 0, 1, 2, 3, 4, 0.
  if (code > 4) code = 0;
  m.bonds[bond][2] = code;
  // Selects the side to slide and leaves the bond in s.rotation_bond, which the next line reads;
  // the new code must already be stored, as the length follows from it.
  select_rotation_bond(m, s, bond, 1, 0);
  optimize_bond(m, s, s.rotation_bond);
  deselect_all(m, s);
  s.modified = 1;
}

}  // namespace orvane
