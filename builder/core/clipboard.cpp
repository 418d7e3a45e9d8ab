/*
 * Moves selected atoms and their bonds between the builder molecule, the clipboard and segment
 * molecules. Copying closes each cut bond with a free valence that is added to the model for a
 * moment and taken off again; cutting is a copy followed by deletion. Paste and insert share
 * append_selected, which shifts bond indices past the existing atoms and leaves just the new atoms
 * selected. In each path the target tables are grown before rows are written, because the append
 * helpers do not check capacity.
 */
#include "builder/core/clipboard.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>
#include <vector>

#include "builder/core/edit.h"
#include "builder/core/select.h"
#include "viewer/core/bonds.h"
#include "viewer/core/elements.h"
#include "viewer/core/textin.h"

namespace orvane {

namespace {

// The reference points into the model's build block, so m.build must exist and i must be a valid
// atom row.
std::uint8_t& sel(BModel& m, int i) { return m.build->sel_full[std::size_t(i)]; }

// Appends an atom (the capacity has been grown by the caller); 0-based index.
int append_atom(Molecule& m, int element, int sybyl, int uff, const double* xyz) {
  // The new row is the old atom count. The selection flag of that row is not set here; callers do
  // that themselves.
  const int a = m.n_atoms++;
  m.atom_types[std::size_t(a)] = element;
  m.atom_sybyl_types[std::size_t(a)] = sybyl;
  m.atom_uff_types[std::size_t(a)] = uff;
  std::copy_n(xyz, 3, m.atom_coords[a]);
  return a;
}

// A template, so that the same code appends to the model and to the clipboard. The indices must
// already be those of the target.
template <class M>
void append_bond(M& m, int a, int b, int code) {
  const int k = m.n_bonds++;
  m.bonds[k][0] = a;
  m.bonds[k][1] = b;
  m.bonds[k][2] = code;
}

// Puts `moving` on the line from `fixed` through it at distance d; a point
// on top of `fixed` has no direction and stays.
void place_at_distance(Molecule& m, int fixed, int moving, double d) {
  const double* f = m.atom_coords[fixed];
  double* p = m.atom_coords[moving];
  const double v[3] = {p[0] - f[0], p[1] - f[1], p[2] - f[2]};
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len < 1e-12) return;
  // With `fixed` at the origin, `moving` at x = 3 and d = 1.5, the new x is 3 * 1.5 / 3 = 1.5.
  for (int c = 0; c < 3; ++c) p[c] = f[c] + v[c] * d / len;
}

// Selections and picked items cleared; the pending constraint emptied.
void clear_picks(BModel& m, BuildState& s) {
  deselect_all(m, s);
  BuildBlock& bb = *m.build;
  // The pending constraint is the record just after the finished ones. The clamp lets the index
  // reach kMaxConstraints itself, so the array must have one slot more than that number.
  Constraint& pending = bb.constraints[std::size_t(std::clamp(bb.n_constraints, 0, kMaxConstraints))];
  std::fill_n(pending.constr_atoms, 4, -1);
  pending.constr_group = 0;
  pending.constr_coef = 1.0;
}

// Makes the clipboard when there is none and grows it; on failure
// "Error resizing the clipboard." goes to `say`.
bool grow_clipboard_to(std::unique_ptr<Clipboard>& clip, int atoms, int bonds, std::ostream& say,
                       std::ostream& out, std::ostream& err) {
  if (!clip) clip = create_clipboard(err);
  if (!clip) return false;
  // One resize may not be enough for both tables, so it repeats until atoms and bonds both fit.
  while (clip->atom_capacity < atoms || clip->bond_capacity < bonds)
    if (!resize_clipb(clip.get(), out, err)) {
      report(say, "Error resizing the clipboard.");
      return false;
    }
  return true;
}

// The target must already have room for the counts of `from`. Only the counts and the rows in use
// are written; whatever else the target holds stays.
template <class From, class To>
void copy_contents(To& to, const From& from) {
  to.n_atoms = from.n_atoms;
  to.n_bonds = from.n_bonds;
  const std::size_t na = std::size_t(from.n_atoms);
  std::copy_n(from.atom_types.data(), na, to.atom_types.data());
  std::copy_n(from.atom_sybyl_types.data(), na, to.atom_sybyl_types.data());
  std::copy_n(from.atom_uff_types.data(), na, to.atom_uff_types.data());
  for (int i = 0; i < from.n_atoms; ++i) std::copy_n(from.atom_coords[i], 3, to.atom_coords[i]);
  for (int k = 0; k < from.n_bonds; ++k) std::copy_n(from.bonds[k], 3, to.bonds[k]);
}

bool valid_atom(int a, int n) { return a >= 0 && a < n; }

// Appends the atoms of a clipboard or segment moved by `offset` and their
// bonds, then selects exactly them. The model has room for all.
template <class Source>
void append_selected(BModel& m, BuildState& s, const Source& src, const double offset[3]) {
  // The old atom count is the shift for the bonds: with 10 atoms present, a source bond 0-1
  // becomes 10-11.
  const int k = m.n_atoms;
  for (int i = 0; i < src.n_atoms; ++i) {
    const double* c = src.atom_coords[i];
    const double p[3] = {c[0] + offset[0], c[1] + offset[1], c[2] + offset[2]};
    append_atom(m, src.atom_types[std::size_t(i)], src.atom_sybyl_types[std::size_t(i)],
                src.atom_uff_types[std::size_t(i)], p);
  }
  for (int b = 0; b < src.n_bonds; ++b) {
    const int x = src.bonds[b][0], y = src.bonds[b][1];
    // A bond from an atom to itself or to a row outside the source is dropped, since the shift
    // would make it point at some unrelated atom.
    if (x == y || !valid_atom(x, src.n_atoms) || !valid_atom(y, src.n_atoms)) continue;
    append_bond(m, x + k, y + k, src.bonds[b][2]);
  }
  // Clearing must come before the loop below, or the new atoms would lose their selection again.
  clear_picks(m, s);
  for (int i = k; i < m.n_atoms; ++i) sel(m, i) = 1;
  s.modified = 1;
}

}  // namespace

double cut_bond_length() { return kValenceLength + 0.6; }

// Works in passes: list the cut bonds per selected atom, grow all tables, copy the selected atoms
// while hanging free valences on the model, copy those valences and the bonds, then strip the
// valences from the model.
bool copy_selection(BModel& m, BuildState& s, std::unique_ptr<Clipboard>& clip,
                    std::ostream& out, std::ostream& err) {
  if (!m.build) return false;
  const int n0 = m.n_atoms, b0 = m.n_bonds;
  // Cut bonds by their selected atom, in bond order: offsets then rows.
  std::vector<int> first, cuts, newpos;
  try {
    // After the summing loop, the cut bonds of atom i are cuts[first[i]] up to but not including
    // cuts[first[i + 1]]. With atoms 0 and 2 of four selected and bonds 0-1, 2-1 and 2-3, the
    // counts 0,1,0,2,0 become 0,1,1,3,3, so atom 2 owns entries 1 and 2.
    first.assign(std::size_t(n0) + 1, 0);
    for (int k = 0; k < b0; ++k) {
      const int x = m.bonds[k][0], y = m.bonds[k][1];
      if (!valid_atom(x, n0) || !valid_atom(y, n0)) continue;
      if (sel(m, x) && !sel(m, y)) ++first[std::size_t(x) + 1];
      if (sel(m, y) && !sel(m, x)) ++first[std::size_t(y) + 1];
    }
    for (int i = 0; i < n0; ++i) first[std::size_t(i) + 1] += first[std::size_t(i)];
    cuts.assign(std::size_t(first[std::size_t(n0)]), 0);
    // A separate set of write positions, because `first` is needed unchanged for the lookup
    // further down.
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (int k = 0; k < b0; ++k) {
      const int x = m.bonds[k][0], y = m.bonds[k][1];
      if (!valid_atom(x, n0) || !valid_atom(y, n0)) continue;
      if (sel(m, x) && !sel(m, y)) cuts[std::size_t(fill[std::size_t(x)]++)] = k;
      if (sel(m, y) && !sel(m, x)) cuts[std::size_t(fill[std::size_t(y)]++)] = k;
    }
  } catch (const std::bad_alloc&) {
    report(err, "Copy: error allocating memory");
    return false;
  }
  const int ncut = int(cuts.size());
  // Each cut bond adds one atom and one bond to the model, so room for ncut more of both is made
  // before anything is appended.
  if (!grow_bmodel_to(m, n0 + ncut, b0 + ncut, err)) return false;
  try {
    // Sized after the growth, so that it also covers the free valences appended from row n0 on.
    newpos.assign(std::size_t(m.atom_capacity), -1);
  } catch (const std::bad_alloc&) {
    report(err, "Copy: error allocating memory");
    return false;
  }
  // The model's capacity bounds what can be copied. The early returns end here, before the first
  // write to the clipboard's rows.
  if (!grow_clipboard_to(clip, m.atom_capacity, m.bond_capacity, err, out, err))
    return false;
  Clipboard& c = *clip;
  const double len = cut_bond_length();
  int copied = 0;
  auto copy_atom = [&](int i) {
    const std::size_t a = std::size_t(i), p = std::size_t(copied);
    c.atom_types[p] = m.atom_types[a];
    c.atom_sybyl_types[p] = m.atom_sybyl_types[a];
    c.atom_uff_types[p] = m.atom_uff_types[a];
    std::copy_n(m.atom_coords[i], 3, c.atom_coords[copied]);
    // Records where the atom went, so that the bond loop below can translate model indices to
    // clipboard indices.
    newpos[a] = copied++;
  };
  for (int i = 0; i < n0; ++i) {
    if (!sel(m, i)) continue;
    copy_atom(i);
    // Bonds appended inside this loop go after row b0 - 1, so the row numbers kept in `cuts` stay
    // right.
    for (int q = first[std::size_t(i)]; q < first[std::size_t(i) + 1]; ++q) {
      const int k = cuts[std::size_t(q)];
      const int j = m.bonds[k][0] == i ? m.bonds[k][1] : m.bonds[k][0];
      // The free valence starts at the neighbour's position, which gives it the direction of the
      // old bond before the length is set.
      const int v = append_atom(m, kElementOO, 32, 0, m.atom_coords[j]);
      append_bond(m, i, v, m.bonds[k][2]);
      // When the selected atom is itself a free valence, it is the one that moves; the new atom
      // stays at its partner's position. This is a lasting change to the model, hence `modified`.
      if (m.atom_types[std::size_t(i)] == kElementOO) {
        place_at_distance(m, v, i, len);
        s.modified = 1;
      } else {
        place_at_distance(m, i, v, len);
      }
      // Selected for the time being, so that the bond loop below takes the bond to it as one
      // between selected atoms.
      sel(m, v) = 1;
    }
  }
  // The valences follow all selected atoms in the clipboard, in the order they were appended.
  for (int v = n0; v < m.n_atoms; ++v) copy_atom(v);
  c.n_atoms = copied;
  c.n_bonds = 0;
  for (int k = 0; k < m.n_bonds; ++k) {
    const int x = m.bonds[k][0], y = m.bonds[k][1];
    if (!valid_atom(x, m.n_atoms) || !valid_atom(y, m.n_atoms) || !sel(m, x) || !sel(m, y))
      continue;
    append_bond(c, newpos[std::size_t(x)], newpos[std::size_t(y)], m.bonds[k][2]);
  }
  // The new free valences go again, last first: they and their bonds are
  // the last rows, so the tables are as they were.
  for (int v = m.n_atoms - 1; v >= n0; --v) {
    remove_bond(m.n_bonds, m.bonds, m.n_bonds - 1, &m.build->bond_sel_full);
    m.atom_types[std::size_t(v)] = -1;
    sel(m, v) = 0;
    --m.n_atoms;
  }
  return true;
}

bool cut_selection(BModel& m, BuildState& s, std::unique_ptr<Clipboard>& clip,
                   std::ostream& out, std::ostream& err) {
  // The copy comes first, so a failed one returns before anything is deleted.
  if (!copy_selection(m, s, clip, out, err)) return false;
  if (s.unrestricted)
    for (int k = 0; k < m.n_bonds;) {
      if (m.build->bond_sel_full[std::size_t(k)]) {
        remove_bond(m.n_bonds, m.bonds, k, &m.build->bond_sel_full);
        // The scan restarts after each removal and so does not depend on how remove_bond
        // rearranges the remaining rows.
        k = 0;
      } else {
        ++k;
      }
    }
  EditEnv env;
  env.err = &err;
  auto count = [&m] {
    int n = 0;
    for (int i = 0; i < m.n_atoms; ++i) n += sel(m, i) != 0;
    return n;
  };
  int selected = count();
  for (int i = 0; i < m.n_atoms;) {
    if (sel(m, i)) {
      remove_atom(m, s, env, i);
      // Its free valences are not selected: one fewer, unless there was
      // no room for them and nothing changed.
      if (count() != selected - 1) return false;
      --selected;
      // Removing an atom can renumber the others and add free valences, so the search for a
      // selected atom begins again from the first row.
      i = 0;
    } else {
      ++i;
    }
  }
  s.modified = 1;
  return true;
}

// The clipboard is only read, so it can be pasted again. Its coordinates are used as they are:
// atoms copied and pasted without a move land on the originals.
bool paste_clipboard(BModel& m, BuildState& s, const Clipboard* clip, std::ostream& err) {
  if (!clip || !m.build) return false;
  // Room for every bond first, so that no bond of the clipboard is lost.
  if (!grow_bmodel_to(m, m.n_atoms + clip->n_atoms, m.n_bonds + clip->n_bonds, err)) return false;
  const double none[3] = {0, 0, 0};
  append_selected(m, s, *clip, none);
  return true;
}

InsertResult insert_model(BModel& m, BuildState& s, const Molecule* seg, const double offset[3],
                          std::ostream& out, std::ostream& err) {
  if (!seg || !m.build) return InsertResult::nothing;
  // Tested before any growth, so a refusal leaves the model untouched. With 32760 atoms present, a
  // segment of 6 still fits and one of 7 is refused.
  if (m.n_atoms + seg->n_atoms > kMaxEditAtoms) return InsertResult::too_many_atoms;
  if (!grow_bmodel_to(m, m.n_atoms + seg->n_atoms, m.n_bonds + seg->n_bonds, err)) {
    report(out, "Error resizing the model.");
    return InsertResult::no_room;
  }
  append_selected(m, s, *seg, offset);
  return InsertResult::inserted;
}

bool segment_to_clipboard(std::unique_ptr<Clipboard>& clip, const Molecule* seg,
                          std::ostream& out, std::ostream& err) {
  if (!seg) {
    report(out, "fmodel not created.");
    return false;
  }
  if (!grow_clipboard_to(clip, std::max(seg->atom_capacity, seg->n_atoms),
                         std::max(seg->bond_capacity, seg->n_bonds), out, out, err))
    return false;
  // Replaces the former contents rather than adding to them, since the counts are overwritten as
  // well.
  copy_contents(*clip, *seg);
  return true;
}

bool clipboard_to_segment(Model* seg, const Clipboard* clip, std::ostream& out,
                          std::ostream& err) {
  if (!clip) {
    report(out, "clipboard empty");
    return false;
  }
  if (!seg) {
    report(out, "fmodel not created.");
    return false;
  }
  if (!grow_model_to(*seg, std::max(clip->atom_capacity, clip->n_atoms),
                     std::max(clip->bond_capacity, clip->n_bonds), err)) {
    report(out, "Error resizing segment.");
    return false;
  }
  copy_contents(*seg, *clip);
  return true;
}

// The two tables are changed independently, but only the changes in `seg` are counted; a null
// clipboard is simply passed over.
int undefined_bonds_to_single(Molecule& seg, Clipboard* clip) {
  int changed = 0;
  for (int k = 0; k < seg.n_bonds; ++k)
    if (seg.bonds[k][2] == -2) {
      seg.bonds[k][2] = 0;
      ++changed;
    }
  if (clip)
    for (int k = 0; k < clip->n_bonds; ++k)
      if (clip->bonds[k][2] == -2) clip->bonds[k][2] = 0;
  return changed;
}

}  // namespace orvane
