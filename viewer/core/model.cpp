/*
 * Creates, grows, converts and frees the viewer and builder molecules, the clipboard and the undo
 * nodes, and edits or measures the atoms they hold. A record starts with room for one step of
 * atoms and bonds; the resize routines add one more step to both at once, and the grow_*_to
 * routines repeat that until a wanted size is reached. Array requests go through `grow`, which
 * reports a failure and lets the caller carry on, so a routine decides only at its end whether the
 * record is usable. Conversion between the two kinds builds and fills the new record before it
 * destroys the old one. Records are held by unique_ptr, so an early return frees whatever was
 * already built.
 */
#include "viewer/core/model.h"

#include <algorithm>
#include <ostream>

#include "viewer/core/bonds.h"
#include "viewer/core/config.h"
#include "viewer/core/textin.h"

namespace orvane {

namespace {

// Allocates or grows one array; on failure writes `what` and clears `ok`.
template <class A, class... Size>
void grow(A& a, bool& ok, std::ostream& err, const char* what, Size... size) {
  // `ok` is only ever cleared here, never set, so a run of calls sharing one flag reports each
  // array that failed and still ends up false.
  if (!a.resize(size...)) {
    report(err, what);
    ok = false;
  }
}

// Atom and bond arrays of the common record, in the order of the messages.
struct CommonMessages {
  const char* coords;
  const char* bonds;
  const char* types;
  const char* sybyl;
  const char* uff;
};

// The capacities are set even when an array failed, so the caller has to discard the record when
// `ok` comes back false; both create routines do.
void alloc_common(Molecule& m, bool& ok, std::ostream& err, const CommonMessages& msg) {
  grow(m.atom_coords, ok, err, msg.coords, kAtomStep, 3);
  grow(m.bonds, ok, err, msg.bonds, kBondStep, 3);
  grow(m.atom_types, ok, err, msg.types, std::size_t(kAtomStep));
  grow(m.atom_sybyl_types, ok, err, msg.sybyl, std::size_t(kAtomStep));
  grow(m.atom_uff_types, ok, err, msg.uff, std::size_t(kAtomStep));
  m.atom_capacity = kAtomStep;
  m.bond_capacity = kBondStep;
}

// Copies the common molecule (counts, types, coordinates, bonds, box).
void copy_common(Molecule& dst, const Molecule& src) {
  dst.n_atoms = src.n_atoms;
  dst.n_bonds = src.n_bonds;
  for (int i = 0; i < src.n_atoms; ++i) {
    dst.atom_types[std::size_t(i)] = src.atom_types[std::size_t(i)];
    dst.atom_sybyl_types[std::size_t(i)] = src.atom_sybyl_types[std::size_t(i)];
    dst.atom_uff_types[std::size_t(i)] = src.atom_uff_types[std::size_t(i)];
    std::copy_n(src.atom_coords[i], 3, dst.atom_coords[i]);
  }
  for (int b = 0; b < src.n_bonds; ++b) std::copy_n(src.bonds[b], 3, dst.bonds[b]);
  std::copy_n(src.box_min, 3, dst.box_min);
  std::copy_n(src.box_max, 3, dst.box_max);
}

template <class A>
void zero_from(A& a, std::size_t from) {
  a.fill(0, from);
}

// Growth of the arrays a molecule and the clipboard share, in the order of
// the reallocation messages: coordinates and bonds, then the three types.
template <class R>
void grow_coords_bonds(R& r, int na, int nb, bool& ok, std::ostream& err) {
  grow(r.atom_coords, ok, err, "Memory reallocation error: atom_coords", na, 3);
  grow(r.bonds, ok, err, "Memory reallocation error: stick model", nb, 3);
}
template <class R>
void grow_types(R& r, int na, bool& ok, std::ostream& err) {
  grow(r.atom_types, ok, err, "Memory reallocation error: atom types", std::size_t(na));
  grow(r.atom_sybyl_types, ok, err, "Memory reallocation error: sybyl types", std::size_t(na));
  grow(r.atom_uff_types, ok, err, "Memory reallocation error: uff types", std::size_t(na));
}

}  // namespace

int shell_functions(int shell_type) {
  // Indexed by shell type, with entry 0 as filler so that codes start at 1. Order matters: type 6
  // gives 10 and type 7 gives 9, so the counts do not rise steadily with the code.
  static constexpr int kFunctions[] = {0, 1, 3, 5, 6, 7, 10, 9, 15};
  return shell_type >= 1 && shell_type <= 8 ? kFunctions[shell_type] : 0;
}

std::unique_ptr<Model> create_model(std::ostream& err) {
  auto m = gated_make<Model>();
  if (m) m->props = gated_make<PropBlock>();
  if (m) m->view = gated_make<ViewBlock>();
  // The blocks are tested together, and nothing below may touch props or view until this holds. A
  // failure of any of them, or of the mode and shell tables, gives the single message "model".
  bool ok = m && m->props && m->view;
  if (ok) {
    PropBlock& p = *m->props;
    ok = p.vib_modes.resize(kMaxModes) && p.shells.resize(kMaxShells);
    if (ok) {
      // VibMode and Shell have no default member values, so the empty braces are what make the
      // template entry zero before it is copied into every slot.
      VibMode zero_mode{};
      p.vib_modes.fill(zero_mode);
      Shell zero_shell{};
      p.shells.fill(zero_shell);
    }
  }
  if (!ok) {
    report(err, "Memory allocation error: model");
    return nullptr;
  }
  // The box starts inside out, minimum above maximum, so it encloses nothing until real extents
  // are stored.
  m->box_min[0] = m->box_min[1] = m->box_min[2] = 8192.0;
  m->box_max[0] = m->box_max[1] = m->box_max[2] = -10000.0;
  alloc_common(*m, ok, err,
               {"Memory allocation error: atom_coords.", "Memory allocation error: stick model.",
                "Memory allocation error: atom types. ", "Memory allocation error: sybyl types.",
                "Memory allocation error: uff types."});
  PropBlock& p = *m->props;
  grow(p.normal_modes, ok, err, "Memory allocation error: normal vibrational modes.", kMaxModes,
       kAtomStep, 3);
  grow(p.sqm_normal_modes, ok, err, "Memory allocation error: SQM normal vibrational modes.",
       kMaxModes, kAtomStep, 3);
  grow(p.nmr_shifts, ok, err, "Memory allocation error: nmr spectrum.", std::size_t(kAtomStep));
  // This runs before the final check of `ok`, so the array may have failed to allocate and must be
  // tested first.
  if (p.nmr_shifts.valid()) zero_from(p.nmr_shifts, 0);
  p.disp = gated_make<DispBlock>();
  if (!p.disp) {
    report(err, "Unable to allocate space for the display options");
    ok = false;
  }
  // Checked only after the last allocation, so one call reports every array that could not be had;
  // the partly built model is freed on return.
  if (!ok) return nullptr;
  p.disp->mol_mode = conf().options.mol_mode;
  return m;
}

int resize_model(Model* m, std::ostream& err) {
  if (!m || !m->props) {
    report(err, "resize_model: NULL argument");
    return 0;
  }
  // The new sizes stay in locals until every array has grown. A fresh model goes from 100 to 200
  // atoms and from 200 to 400 bonds.
  const int na = m->atom_capacity + kAtomStep, nb = m->bond_capacity + kBondStep;
  PropBlock& p = *m->props;
  bool ok = true;
  grow_coords_bonds(*m, na, nb, ok, err);
  grow(p.normal_modes, ok, err, "Memory reallocation error: nm", kMaxModes, na, 3);
  grow(p.sqm_normal_modes, ok, err, "Memory reallocation error: sqm_nm", kMaxModes, na, 3);
  // The size before growth marks where the new entries begin, so shifts already read are kept and
  // only the tail is zeroed. If the array did not get longer, nothing is cleared.
  const std::size_t old_nmr = p.nmr_shifts.size();
  grow(p.nmr_shifts, ok, err, "Memory reallocation error: nmr", std::size_t(na));
  if (p.nmr_shifts.size() > old_nmr) zero_from(p.nmr_shifts, old_nmr);
  grow_types(*m, na, ok, err);
  // After a failure some arrays may already be longer, but the capacities keep their old values,
  // so callers go on using only the room that all arrays share.
  if (!ok) return 0;
  m->atom_capacity = na;
  m->bond_capacity = nb;
  return 1;
}

void destroy_model(std::unique_ptr<Model>& m) { m.reset(); }

std::unique_ptr<BModel> create_empty_bmodel(std::ostream& err) {
  auto b = gated_make<BModel>();
  if (b) b->build = gated_make<BuildBlock>();
  if (b) b->view = gated_make<ViewBlock>();
  if (!b || !b->build || !b->view) {
    report(err, "Memory allocation error: build model");
    return nullptr;
  }
  b->box_min[0] = b->box_min[1] = b->box_min[2] = 9.0;
  b->box_max[0] = b->box_max[1] = b->box_max[2] = -9.0;
  bool ok = true;
  alloc_common(*b, ok, err,
               {"Memory allocation error: atom_coords", "Memory allocation error: stick model.",
                "Memory allocation error: atom types.", "Memory allocation error: sybyl types.",
                "Memory allocation error: uff types."});
  BuildBlock& bb = *b->build;
  grow(bb.sel_full, ok, err, "Memory allocation error: sel_full.", std::size_t(kAtomStep));
  grow(bb.hidden, ok, err, "Memory allocation error: hidden.", std::size_t(kAtomStep));
  grow(bb.bond_sel_full, ok, err, "Memory allocation error: bond_sel_full.",
       std::size_t(kBondStep));
  bb.bdisp = gated_make<BuildDisp>();
  if (!bb.bdisp) {
    report(err, "Unable to allocate space for the display options");
    ok = false;
  }
  if (!ok) return nullptr;
  // Unlike the shifts in create_model, these arrays are cleared after the check of `ok`, so they
  // are known to exist here.
  zero_from(bb.sel_full, 0);
  zero_from(bb.hidden, 0);
  zero_from(bb.bond_sel_full, 0);
  // Only the bond code column is cleared; the two atom columns have no meaning until a bond is
  // stored in the row.
  for (int r = 0; r < kBondStep; ++r) b->bonds[r][2] = 0;
  const Options& o = conf().options;
  // Settings not assigned here, such as torsion_step or the ff_ values, keep the defaults written
  // in BuildDisp.
  BuildDisp& d = *bb.bdisp;
  d.mol_mode = o.mol_mode;
  d.coordinates = o.coordinates;
  d.hydro_hide = o.hydro_hide;
  d.labels = o.labels;
  d.auto_torsion = o.auto_torsion;
  d.auto_selection = o.auto_selection;
  d.angle_presets = o.angle_presets;
  d.plane_shift = o.plane_shift;
  d.zoom_anim = o.zoom_anim;
  d.connect_anim = o.connect_anim;
  d.chiral_anim = o.chiral_anim;
  return b;
}

int resize_bmodel(BModel* b, std::ostream& err) {
  if (!b || !b->build) {
    report(err, "resize_bmodel: NULL argument");
    return 0;
  }
  const int na = b->atom_capacity + kAtomStep, nb = b->bond_capacity + kBondStep;
  BuildBlock& bb = *b->build;
  bool ok = true;
  grow_coords_bonds(*b, na, nb, ok, err);
  grow_types(*b, na, ok, err);
  // All three old sizes are taken before the first flag array grows; each then marks the start of
  // its own tail, so existing selection and hidden flags survive.
  const std::size_t old_sel = bb.sel_full.size(), old_hid = bb.hidden.size(),
                    old_bsel = bb.bond_sel_full.size();
  grow(bb.sel_full, ok, err, "Memory reallocation error: sel_full", std::size_t(na));
  grow(bb.hidden, ok, err, "Memory reallocation error: hidden", std::size_t(na));
  grow(bb.bond_sel_full, ok, err, "Memory reallocation error: bond_sel_full", std::size_t(nb));
  if (bb.sel_full.size() > old_sel) zero_from(bb.sel_full, old_sel);
  if (bb.hidden.size() > old_hid) zero_from(bb.hidden, old_hid);
  if (bb.bond_sel_full.size() > old_bsel) zero_from(bb.bond_sel_full, old_bsel);
  if (!ok) return 0;
  b->atom_capacity = na;
  b->bond_capacity = nb;
  return 1;
}

void destroy_bmodel(std::unique_ptr<BModel>& b) { b.reset(); }

int grow_model_to(Model& m, int atoms, int bonds, std::ostream& err) {
  // Each round enlarges both capacities, even if only one is short. A fresh model asked for 250
  // atoms and 100 bonds takes two rounds and ends with 300 and 600. If a later round fails, the
  // growth of earlier rounds stays.
  while (m.atom_capacity < atoms || m.bond_capacity < bonds)
    if (!resize_model(&m, err)) return 0;
  return 1;
}

int grow_bmodel_to(BModel& b, int atoms, int bonds, std::ostream& err) {
  while (b.atom_capacity < atoms || b.bond_capacity < bonds)
    if (!resize_bmodel(&b, err)) return 0;
  return 1;
}

std::unique_ptr<Model> bmodel_to_model(std::unique_ptr<BModel>& b, std::ostream& err) {
  if (!b) return nullptr;
  auto m = create_model(err);
  // Room is made for the source's capacities, not just its counts, so the new record has at least
  // as much space to spare. A return here leaves `b` untouched.
  if (!m || !grow_model_to(*m, b->atom_capacity, b->bond_capacity, err)) return nullptr;
  copy_common(*m, *b);
  // The source goes only after the copy. Its builder block (selection flags, hidden flags,
  // constraints) and its view go with it, as copy_common carries none of them.
  b.reset();
  return m;
}

// A null `m` leaves `out` as it was. When the builder record cannot be made or grown, `out` is
// emptied but `m` survives; on success `m` is destroyed and `out` replaced.
void model_to_bmodel(std::unique_ptr<BModel>& out, std::unique_ptr<Model>& m, std::ostream& err) {
  if (!m) return;
  auto b = create_empty_bmodel(err);
  if (!b || !grow_bmodel_to(*b, m->atom_capacity, m->bond_capacity, err)) {
    out.reset();
    return;
  }
  copy_common(*b, *m);
  m.reset();
  out = std::move(b);
}

// The list is written out by hand, so a new BuildDisp field is carried over only if it is added
// here. Left alone in `dst` are, among others, the snap atoms, the plane geometry, the chosen
// element, the notebook page, and the angle preset, plane shift and animation switches.
void copy_build_disp_opt(BuildDisp& dst, const BuildDisp& src) {
  dst.mol_mode = src.mol_mode;
  dst.coordinates = src.coordinates;
  dst.hydro_hide = src.hydro_hide;
  dst.labels = src.labels;
  dst.auto_torsion = src.auto_torsion;
  dst.auto_selection = src.auto_selection;
  dst.torsion_step = src.torsion_step;
  dst.torsion_cutoff = src.torsion_cutoff;
  dst.sphere_quality = src.sphere_quality;
  dst.cylinder_quality = src.cylinder_quality;
  dst.rotation_quality = src.rotation_quality;
  dst.ff_anim_update = src.ff_anim_update;
  dst.torsion_scan_redraw = src.torsion_scan_redraw;
  dst.hybrid_index = src.hybrid_index;
  dst.sym_threshold = src.sym_threshold;
  dst.ff_nsteps = src.ff_nsteps;
  dst.ff_print = src.ff_print;
  dst.ff_etol = src.ff_etol;
  dst.ff_gtol = src.ff_gtol;
  dst.ff_vdwc = src.ff_vdwc;
  dst.ff_calc_hessian = src.ff_calc_hessian;
}

std::unique_ptr<Clipboard> create_clipboard(std::ostream& err) {
  auto c = gated_make<Clipboard>();
  if (!c) {
    report(err, "Memory allocation error: clipboard");
    return nullptr;
  }
  bool ok = true;
  grow(c->atom_coords, ok, err, "Memory allocation error: clipb-atom_coords.", kAtomStep, 3);
  grow(c->bonds, ok, err, "Memory allocation error: clipb-stick model.", kBondStep, 3);
  grow(c->atom_types, ok, err, "Memory allocation error: clipb-atom types. ",
       std::size_t(kAtomStep));
  grow(c->atom_sybyl_types, ok, err, "Memory allocation error: clipb-sybyl types.",
       std::size_t(kAtomStep));
  grow(c->atom_uff_types, ok, err, "Memory allocation error: clipb-uff types.",
       std::size_t(kAtomStep));
  grow(c->sel_full, ok, err, "Memory allocation error: clipb-sel_full", std::size_t(kAtomStep));
  grow(c->bond_sel_full, ok, err, "Memory allocation error: clipb-bond_sel_full",
       std::size_t(kBondStep));
  if (!ok) return nullptr;
  c->atom_capacity = kAtomStep;
  c->bond_capacity = kBondStep;
  return c;
}

int resize_clipb(Clipboard* c, std::ostream& out, std::ostream& err) {
  if (!c) {
    report(err, "resize_clipb: NULL argument");
    return 0;
  }
  const int na = c->atom_capacity + kAtomStep, nb = c->bond_capacity + kBondStep;
  bool ok = true;
  grow_coords_bonds(*c, na, nb, ok, err);
  grow_types(*c, na, ok, err);
  grow(c->sel_full, ok, err, "Memory reallocation error: sel_full", std::size_t(na));
  grow(c->bond_sel_full, ok, err, "Memory reallocation error: bond_sel_full", std::size_t(nb));
  if (!ok) return 0;
  c->atom_capacity = na;
  c->bond_capacity = nb;
  // The message names only the atom capacity: the first growth prints "...to 200 - done.",
  // although the bonds went to 400.
  report(out, "...to " + std::to_string(na) + " - done.");
  return 1;
}

void destroy_clipb(std::unique_ptr<Clipboard>& c) { c.reset(); }

UndoNode::~UndoNode() {
  // The move assignment empties n->next before it deletes the old node, so that node's own
  // destructor finds no successor and returns at once. The chain is thus freed in a loop, at a
  // stack depth that does not depend on its length.
  std::unique_ptr<UndoNode> n = std::move(next);
  while (n) n = std::move(n->next);
}

// The node holds counts, coordinates, types and bonds, but no selection, box or constraints. Its
// next and prev links stay null; linking it into a list is up to the caller.
std::unique_ptr<UndoNode> create_undo_node(const BModel& b, int action, std::ostream& err) {
  auto node = gated_make<UndoNode>();
  if (!node) {
    report(err, "Memory allocation error: undo");
    return nullptr;
  }
  node->action = action;
  node->n_atoms = b.n_atoms;
  node->n_bonds = b.n_bonds;
  // Arrays are sized to the counts in use, not to the capacities, so a snapshot of 12 atoms takes
  // 12 rows even if the molecule has room for 100.
  const std::size_t na = std::size_t(b.n_atoms);
  bool ok = true;
  grow(node->atom_coords, ok, err, "Memory alloc error: node-atom_coords.", b.n_atoms, 3);
  grow(node->bonds, ok, err, "Memory alloc error: node-stick model.", b.n_bonds, 3);
  grow(node->atom_types, ok, err, "Memory alloc error: node-atom types. ", na);
  grow(node->atom_sybyl_types, ok, err, "Memory alloc error: node-sybyl types.", na);
  grow(node->atom_uff_types, ok, err, "Memory alloc error: node-uff types.", na);
  if (!ok) return nullptr;
  for (int i = 0; i < b.n_atoms; ++i) {
    std::copy_n(b.atom_coords[i], 3, node->atom_coords[i]);
    node->atom_types[std::size_t(i)] = b.atom_types[std::size_t(i)];
    node->atom_sybyl_types[std::size_t(i)] = b.atom_sybyl_types[std::size_t(i)];
    node->atom_uff_types[std::size_t(i)] = b.atom_uff_types[std::size_t(i)];
  }
  for (int k = 0; k < b.n_bonds; ++k) std::copy_n(b.bonds[k], 3, node->bonds[k]);
  return node;
}

void destroy_undo_node(std::unique_ptr<UndoNode>& node) { node.reset(); }

void destroy_undo_list(std::unique_ptr<UndoNode>& first) { first.reset(); }

void shift_grid(ValueGrid& g, const double* s) {
  for (int k = 0; k < 3; ++k) {
    // Origin and box move by the same vector and the spacing stays, so each stored value keeps its
    // place relative to the shifted atoms.
    g.origin[k] += s[k];
    g.box_min[k] += s[k];
    g.box_max[k] += s[k];
  }
}

void viewer_box(Molecule& m) {
  for (int k = 0; k < 3; ++k) {
    double lo = 10000.0, hi = -10000.0;
    for (int i = 0; i < m.n_atoms; ++i) {
      lo = std::min(lo, m.atom_coords[i][k]);
      hi = std::max(hi, m.atom_coords[i][k]);
    }
    // Atoms from 0 to 10 give an extent of 10 and a box from -6 to 16. A flat direction with all
    // atoms at 0 is raised to 6 and gives -3.6 to 3.6. With no atoms the start values remain and
    // the box comes out inverted, 9996.4 to -9996.4.
    const double extent = std::max(hi - lo, 6.0);
    m.box_min[k] = lo - 0.6 * extent;
    m.box_max[k] = hi + 0.6 * extent;
  }
}

void remove_atom_in_fragment(Molecule& m, int atom, std::ostream& err) {
  if (atom < 0 || atom >= m.n_atoms) {
    report(err, "Removing out of range atom#" + std::to_string(atom) +
                    " NR_ATOMS=" + std::to_string(m.n_atoms));
    return;
  }
  // The count drops first, so n_atoms is now also the index of the former last atom, whose data
  // fills the gap. Atom order is therefore not kept: the highest index is the one that changes.
  m.n_atoms -= 1;
  const int last = m.n_atoms;
  const std::size_t a = std::size_t(atom), l = std::size_t(last);
  m.atom_types[a] = m.atom_types[l];
  m.atom_sybyl_types[a] = m.atom_sybyl_types[l];
  m.atom_uff_types[a] = m.atom_uff_types[l];
  std::copy_n(m.atom_coords[last], 3, m.atom_coords[atom]);
  // The vacated slot lies just past the atoms in use and is marked with type -1. This comes after
  // the copy, which still needs the old type.
  m.atom_types[l] = -1;
  for (int k = 0; k < m.n_bonds;) {
    if (m.bonds[k][0] == atom || m.bonds[k][1] == atom) {
      remove_bond(m.n_bonds, m.bonds, k, nullptr);
      // The scan starts again from the first bond after a removal, so it does not matter how
      // remove_bond rearranges the remaining rows.
      k = 0;
    } else {
      ++k;
    }
  }
  // Renumbering must follow the removal: done earlier, the moved atom's bonds would carry the
  // index `atom` and be deleted too. Removing atom 1 of 5 drops bond 1-2 and turns bond 4-3 into
  // 1-3. If the last atom itself was removed, no bond matches here.
  for (int k = 0; k < m.n_bonds; ++k)
    for (int e = 0; e < 2; ++e)
      if (m.bonds[k][e] == last) m.bonds[k][e] = atom;
}

}  // namespace orvane
