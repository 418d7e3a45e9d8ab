/*
 * Joins structures in two ways: fusing two chosen bonds into one shared bond, and attaching a
 * fragment at a chosen atom. For a fusion, fusable describes a bond in one of the fuse records,
 * fusable_match compares that record with record 0, and fuse_selected_bonds lays the second bond
 * on the first, deletes the doubled atoms and reconnects the rest. attach_models needs no records
 * and starts from connect_atom. Both edits remove atoms while holding indices, so those indices
 * must be corrected after each removal.
 */
#include "builder/core/fuse.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

#include "builder/core/moves.h"
#include "builder/core/select.h"
#include "builder/core/structure.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {


int other_atom(const Molecule& m, int b, int atom) {
  // The atom must be an end of bond b; for another atom this returns the bond's first end.
  return m.bonds[b][0] == atom ? m.bonds[b][1] : m.bonds[b][0];
}

void empty_record(int* rec) {
  // A slot of -1 means no bond, but the two counts must be 0 because loops run up to them.
  std::fill_n(rec, 15, -1);
  rec[kFuseXCount] = rec[kFuseYCount] = 0;
}

// One end of a fuse bond: its terminal bonds, its non-terminal bond and
// their number, and the partner bond (a terminal one whose code suits the
// non-terminal bond's).
struct FuseEnd {
  std::vector<int> terminal;
  int other = -1, n_other = 0, partner = -1, n_bonds = 0;
};

FuseEnd fuse_end(const Molecule& m, int x, int y) {
  FuseEnd e;
  std::array<int, kMaxBondList> list{};
  e.n_bonds = get_bond_list(m, x, list);
  for (int k = 0; k < e.n_bonds; ++k) {
    const int b = list[std::size_t(k)], far = other_atom(m, b, x);
    // The fuse bond itself is left out of both groups but is still counted in n_bonds.
    if (far == y) continue;
    if (get_bond_count(m, far) == 1) {
      e.terminal.push_back(b);
    } else {
      // With several non-terminal bonds the last one stays here, so the value has meaning only
      // when n_other is 1, which fusable enforces.
      e.other = b;
      ++e.n_other;
    }
  }
  if (e.other >= 0)
    for (int b : e.terminal)
      if (fuse_codes_compatible(m.bonds[b][2], m.bonds[e.other][2])) e.partner = b;
  return e;
}

// Record r's side (x: 0, y: 1) against record 0's side.
bool sides_match(const Molecule& m, const int* r0, int side0, const int* rr, int side_r) {
  const int count0 = r0[side0 ? kFuseYCount : kFuseXCount];
  const int count_r = rr[side_r ? kFuseYCount : kFuseXCount];
  const int o0 = r0[side0 ? kFuseYOther : kFuseXOther];
  const int o_r = rr[side_r ? kFuseYOther : kFuseXOther];
  if (count0 != count_r) return false;
  // Both sides must lack a non-terminal bond or both must have one; a mixed pair does not match.
  if (o0 < 0 || o_r < 0) return o0 < 0 && o_r < 0;
  return fuse_codes_compatible(m.bonds[o0][2], m.bonds[o_r][2]);
}

// After atom `removed` went, the old last atom `last` sits in its slot.
void follow(int& atom, int removed, int last) {
  // If atom 4 of 10 is removed, atom 9 moves into slot 4, so a held 9 becomes 4; other indices
  // stay.
  if (atom == last) atom = removed;
}

// The selected second molecule, laid onto bond x-y, is turned by pi about
// it when its atoms lie on the side of the first molecule's neighbours hx,
// hy (the rings would overlap).
void turn_off_first(BModel& m, BuildState& s, int x, int y, int hx, int hy) {
  double u[3];
  normalize_2p(m.atom_coords[x], m.atom_coords[y], u);
  auto across = [&](const double* c, double* out) {  // c's offset from the bond line
    double d[3];
    get_vector(m.atom_coords[x], c, d);
    const double t = dot(d, u);
    // Removing the part along the bond leaves the perpendicular offset, so the later dot product
    // compares sides of the bond and not positions along it.
    for (int k = 0; k < 3; ++k) out[k] = d[k] - t * u[k];
  };
  double second[3] = {0, 0, 0}, first[3] = {0, 0, 0};
  int n = 0;
  for (int i = 0; i < m.n_atoms; ++i)
    if (m.build->sel_full[std::size_t(i)]) {
      for (int k = 0; k < 3; ++k) second[k] += m.atom_coords[i][k];
      ++n;
    }
  int nh = 0;
  for (int h : {hx, hy})
    if (h >= 0) {
      for (int k = 0; k < 3; ++k) first[k] += m.atom_coords[h][k];
      ++nh;
    }
  // Without selected atoms or neighbours there is no centre to compare, and dividing by the count
  // would fail.
  if (n == 0 || nh == 0) return;
  for (int k = 0; k < 3; ++k) {
    second[k] /= n;
    first[k] /= nh;
  }
  double a[3], b[3];
  across(second, a);
  across(first, b);
  // A positive product means both centres lie on the same side; zero or less leaves the second
  // molecule where it is.
  if (dot(a, b) <= 0.0) return;
  const double origin[3] = {m.atom_coords[x][0], m.atom_coords[x][1], m.atom_coords[x][2]};
  // Half a turn about the bond line changes the side but keeps atoms lying on that line in place,
  // so the aligned bond stays aligned.
  rotate_selection(m, s, u, origin, 3.14159265358979323846);
}

}  // namespace

bool fuse_codes_compatible(int c1, int c2) {
  if (c1 == c2) return true;
  // Code 0 suits 3 and 4 in either order: (0, 3) and (4, 0) pass, while (3, 4) and (1, 3) do not.
  auto single_with = [](int a, int b) { return a == 0 && (b == 3 || b == 4); };
  return single_with(c1, c2) || single_with(c2, c1);
}

void clear_fuse_bonds(BuildState& s) {
  for (auto& rec : s.fuse_records) empty_record(rec);
}

int fusable(BModel& m, BuildState& s, int bond, int r) {
  if (r < 0 || r > 2) return 0;
  int* rec = s.fuse_records[r];
  // Cleared before the checks, so a refused bond leaves no old data in the record.
  empty_record(rec);
  if (bond < 0 || bond >= m.n_bonds) return 0;
  const int x = m.bonds[bond][0], y = m.bonds[bond][1];
  const FuseEnd ex = fuse_end(m, x, y), ey = fuse_end(m, y, x);
  for (const FuseEnd* e : {&ex, &ey}) {
    // Each end needs a neighbour besides the fuse bond, at most one non-terminal bond and, if it
    // has one, a terminal bond with a suitable code.
    if (e->n_bonds < 2 || e->n_other > 1 || (e->n_other == 1 && e->partner < 0)) return 0;
    if (int(e->terminal.size()) > kFuseMaxTerm) return 0;  // the record holds five
  }
  const bool usable = (ex.other >= 0 && ex.partner >= 0) || (ey.other >= 0 && ey.partner >= 0);
  // Returns 1 with the record still empty when both ends carry terminal atoms alone, so a caller
  // must also look at rec[kFuseBond].
  if (!usable) return 1;
  rec[kFuseBond] = bond;
  for (std::size_t k = 0; k < ex.terminal.size(); ++k) rec[kFuseXTerm + int(k)] = ex.terminal[k];
  for (std::size_t k = 0; k < ey.terminal.size(); ++k) rec[kFuseYTerm + int(k)] = ey.terminal[k];
  rec[kFuseXCount] = int(ex.terminal.size());
  rec[kFuseYCount] = int(ey.terminal.size());
  rec[kFuseXOther] = ex.other;
  rec[kFuseYOther] = ey.other;
  return 1;
}

int fusable_match(BModel& m, BuildState& s, int bond, int r) {
  if (r < 0 || r > 2) return 0;
  int* rec = s.fuse_records[r];
  const int* r0 = s.fuse_records[0];
  // A bond that leaves its record empty cannot be laid onto anything.
  if (!fusable(m, s, bond, r) || r0[kFuseBond] < 0 || rec[kFuseBond] < 0) {
    empty_record(rec);
    return 0;
  }
  // The selection serves as scratch space to learn whether both bonds belong to one molecule, so
  // the user's selection is lost.
  deselect_all(m, s);
  t_select(m, m.bonds[r0[kFuseBond]][0]);
  const bool same = m.build->sel_full[std::size_t(m.bonds[rec[kFuseBond]][0])] != 0;
  deselect_all(m, s);
  int result = 0;
  if (!same) {
    // The straight pairing (x on x) is tried first and gives 1; the crossed one (x on y) gives 2.
    // When both fit, 1 is returned.
    if (sides_match(m, r0, 0, rec, 0) && sides_match(m, r0, 1, rec, 1))
      result = 1;
    else if (sides_match(m, r0, 0, rec, 1) && sides_match(m, r0, 1, rec, 0))
      result = 2;
  }
  if (result == 0) empty_record(rec);
  return result;
}

int fusion_selected(const BuildState& s, int bond, int r) {
  if (r < 0 || r > 2 || bond < 0) return 0;
  const int* rec = s.fuse_records[r];
  if (rec[kFuseBond] < 0) return 0;
  if (rec[kFuseBond] == bond) return 2;
  // The two counts are skipped because a count of 2 would otherwise pass for bond number 2.
  for (int k = 1; k < 15; ++k)
    if (k != kFuseXCount && k != kFuseYCount && rec[k] == bond) return 1;
  return 0;
}

void fuse_selected_bonds(BModel& m, BuildState& s, EditEnv& env) {
  if (s.fuse_records[0][kFuseBond] < 0 || s.fuse_records[1][kFuseBond] < 0) return;
  // Rebuilds record 1 from the current bonds. The bond number is passed by value, so it survives
  // the clearing of the record inside fusable.
  const int match = fusable_match(m, s, s.fuse_records[1][kFuseBond], 1);
  if (match == 0) return;
  const int* r0 = s.fuse_records[0];
  const int* r1 = s.fuse_records[1];
  const int first = r0[kFuseBond], second = r1[kFuseBond];
  const int x = m.bonds[first][0], y = m.bonds[first][1];
  // Orders the second bond's ends so that p will lie on x and q on y; a crossed match swaps them.
  int p = m.bonds[second][match == 1 ? 0 : 1], q = m.bonds[second][match == 1 ? 1 : 0];
  auto first_terminal = [&](int atom, int side) {
    const int count = r1[side ? kFuseYCount : kFuseXCount];
    return count > 0 ? other_atom(m, r1[side ? kFuseYTerm : kFuseXTerm], atom) : -1;
  };
  const int p_side = match == 1 ? 0 : 1;
  const int tp = first_terminal(p, p_side), tq = first_terminal(q, 1 - p_side);
  // hx and hy are the neighbours that outlive x and y; their bond codes are saved for the bonds to
  // p and q that replace the old ones.
  int hx = -1, hy = -1, cx = -1, cy = -1;
  if (r0[kFuseXOther] >= 0) {
    hx = other_atom(m, r0[kFuseXOther], x);
    cx = m.bonds[r0[kFuseXOther]][2];
  }
  if (r0[kFuseYOther] >= 0) {
    hy = other_atom(m, r0[kFuseYOther], y);
    cy = m.bonds[r0[kFuseYOther]][2];
  }
  std::vector<int> doomed{x, y};
  for (int k = 0; k < r0[kFuseXCount]; ++k)
    for (int e = 0; e < 2; ++e) doomed.push_back(m.bonds[r0[kFuseXTerm + k]][e]);
  // Both ends of each terminal bond are added, so x and y appear repeatedly until the list is made
  // unique below.
  for (int k = 0; k < r0[kFuseYCount]; ++k)
    for (int e = 0; e < 2; ++e) doomed.push_back(m.bonds[r0[kFuseYTerm + k]][e]);
  // Where a first-molecule neighbour will be bonded to p or q, one terminal atom there is given up
  // to make room for it.
  if (hx >= 0 && tp >= 0) doomed.push_back(tp);
  if (hy >= 0 && tq >= 0) doomed.push_back(tq);

  double shift[3], axis[3];
  get_vector(m.atom_coords[x], m.atom_coords[p], shift);  // p - x
  // Axis and angle are taken before the move; a translation changes neither, since both depend on
  // bond directions.
  get_normal_to_plane_4p(m.atom_coords[x], m.atom_coords[y], m.atom_coords[p], m.atom_coords[q],
                         axis);
  const double angle =
      get_angle_4p(m.atom_coords[x], m.atom_coords[y], m.atom_coords[p], m.atom_coords[q]);
  deselect_all(m, s);
  t_select(m, p);
  move_selection(m, s, shift);
  // The pivot is copied after the move because p belongs to the selection that is about to be
  // rotated.
  const double origin[3] = {m.atom_coords[p][0], m.atom_coords[p][1], m.atom_coords[p][2]};
  rotate_selection(m, s, axis, origin, -angle);
  if (hx >= 0 || hy >= 0) turn_off_first(m, s, x, y, hx, hy);
  deselect_all(m, s);
  s.rotation_bond = get_bond_number(m, p, q);

  // Highest index first: the atom moved into a vacated slot is never one
  // still to be deleted.
  std::sort(doomed.begin(), doomed.end(), std::greater<int>());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  for (int d : doomed) {
    const int last = m.n_atoms - 1;
    remove_atom_force(m, s, env, d);
    // Corrected after each removal, as later steps use all four; an unused -1 never equals `last`
    // and stays -1.
    for (int* a : {&hx, &hy, &p, &q}) follow(*a, d, last);
  }
  // Runs before the new bonds are added, while the second molecule is not yet joined to what
  // remains of the first.
  t_branch_select(m, p, s.rotation_bond);
  if (hx >= 0) add_bond(m, s, env, hx, p, cx);
  if (hy >= 0) add_bond(m, s, env, hy, q, cy);
  // The records hold bond numbers from before the edit, so they must not outlive it.
  clear_fuse_bonds(s);
  center_edited(m, s);
}

void attach_models(BModel& m, BuildState& s, EditEnv& env, const Molecule* frag, int f) {
  const int t = s.connect_atom;
  if (!frag || f < 0 || f >= frag->n_atoms || !is_atom(m, t)) return;
  if (m.n_atoms + frag->n_atoms > kMaxEditAtoms) {
    if (env.message) env.message("Too many atoms", "Exceeded the maximum number of atoms!\n");
    return;
  }
  // tn and nf are the atoms behind t and f; they will be bonded to each other, and t and f will
  // disappear.
  const int tn = get_bond_pair(m, t), nf = get_bond_pair(*frag, f);
  if (!is_atom(m, tn) || !is_atom(*frag, nf)) return;  // nothing to line up
  // The extra bond is the joining one, added before t and the copy of f are removed.
  if (!grow_bmodel_to(m, m.n_atoms + frag->n_atoms, m.n_bonds + frag->n_bonds + 1,
                      edit_err(env))) {
    edit_err(env) << "Error resizing the model.\n";
    return;
  }
  const int tb = get_bond_number(m, t, tn);
  // The new bond inherits the code of the bond that held t, or 0 if that bond is not found.
  const int code = tb >= 0 ? m.bonds[tb][2] : 0;
  double shift[3], axis[3];
  get_vector(m.atom_coords[t], frag->atom_coords[f], shift);  // f - t
  const double angle = get_angle_4p(m.atom_coords[tn], m.atom_coords[t], frag->atom_coords[nf],
                                    frag->atom_coords[f]);
  get_normal_to_plane_4p(m.atom_coords[t], m.atom_coords[tn], frag->atom_coords[f],
                         frag->atom_coords[nf], axis);

  // Fragment atom i becomes base + i. Subtracting f - t puts the copy of f exactly on t, and the
  // fragment itself is not changed.
  const int base = m.n_atoms;
  for (int i = 0; i < frag->n_atoms; ++i) {
    const std::size_t k = std::size_t(base + i);
    m.atom_types[k] = frag->atom_types[std::size_t(i)];
    m.atom_sybyl_types[k] = frag->atom_sybyl_types[std::size_t(i)];
    m.atom_uff_types[k] = frag->atom_uff_types[std::size_t(i)];
    for (int c = 0; c < 3; ++c) m.atom_coords[base + i][c] = frag->atom_coords[i][c] - shift[c];
    m.build->hidden[k] = 0;
  }
  m.n_atoms += frag->n_atoms;
  for (int b = 0; b < frag->n_bonds; ++b) {
    const int r = m.n_bonds++;
    m.bonds[r][0] = frag->bonds[b][0] + base;
    m.bonds[r][1] = frag->bonds[b][1] + base;
    m.bonds[r][2] = frag->bonds[b][2];
    m.build->bond_sel_full[std::size_t(r)] = 0;
  }
  deselect_all(m, s);
  // Selecting just the copied atoms makes the rotation below move the fragment and leave the
  // molecule in place.
  for (int i = base; i < m.n_atoms; ++i) m.build->sel_full[std::size_t(i)] = 1;
  const double origin[3] = {m.atom_coords[t][0], m.atom_coords[t][1], m.atom_coords[t][2]};
  // Turns the two bonds end to end: at 60 degrees apart the fragment turns by 120, so nf points
  // away from tn.
  rotate_selection(m, s, axis, origin, kPi - angle);

  int a_nf = base + nf, a_tn = tn;
  add_bond(m, s, env, a_nf, a_tn, code);
  optimize_bond(m, s, get_bond_number(m, a_nf, a_tn));
  // With 5 atoms plus 4, t = 4 and f = 0, atom 5 goes first and atom 8 takes its slot; then 4 goes
  // and 7 takes its slot. The reverse order could move the copy of f before its own removal.
  for (int d : {base + f, t}) {  // the copy of f has the higher index
    const int last = m.n_atoms - 1;
    remove_atom_force(m, s, env, d);
    follow(a_nf, d, last);
    follow(a_tn, d, last);
  }
  // The atom this index named has just been removed, and its slot may now hold another one.
  s.connect_atom = -1;
  // The bond is looked up again from the corrected atom indices instead of reusing the number
  // found before the removals.
  select_rotation_bond(m, s, get_bond_number(m, a_nf, a_tn), 0, 0);
  auto_torsion(m, s, env);
  center_edited(m, s);
}

}  // namespace orvane
