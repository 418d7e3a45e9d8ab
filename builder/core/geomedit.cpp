/*
 * Measures the picked atoms or bonds and moves or turns the selection to change those values. Two
 * pieces of shared state tie the functions together: the info atoms in sel_atoms, which helpers
 * refill from the picked bonds, and the selection, which the edits move. A preset fills the info
 * atoms, brings the value to zero through turn_to_zero, then turns by the target from there. The
 * torsion search starts from the same zero, steps around the rotation bond, compares econform
 * energies and turns to the lowest. Turns are passed in radians, while the text, presets and
 * search result use degrees.
 */
#include "builder/core/geomedit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <ostream>
#include <span>
#include <vector>

#include "builder/core/conform.h"
#include "builder/core/moves.h"
#include "builder/core/select.h"
#include "builder/core/structure.h"
#include "viewer/calc/geometry.h"
#include "viewer/core/bonds.h"
#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {

constexpr double kFullTurn = 2.0 * 3.14159265358979323846;

bool valid_atom(const Molecule& m, int a) { return a >= 0 && a < m.n_atoms; }
bool valid_bond(const Molecule& m, int b) { return b >= 0 && b < m.n_bonds; }

// One formatted piece of the text (every piece is short).
template <class... A>
void put(std::string& s, const char* format, A... args) {
  // snprintf returns the length the whole text would have had, so the append is capped at the 255
  // characters that fit. A negative return, meaning a formatting error, adds nothing.
  char buf[256];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  if (n > 0) s.append(buf, std::min<std::size_t>(std::size_t(n), sizeof buf - 1));
}

std::string symbol(const Molecule& m, int a) {
  const int e = m.atom_types[std::size_t(a)];
  if (e < 0 || e >= config_num) return "?";
  std::string n = element_symbol(e);
  if (!n.empty()) n[0] = char(std::toupper(static_cast<unsigned char>(n[0])));
  return n;
}

// The type name of the force field shown, cut at its first blank, at most
// five characters.
std::string type_name(const Molecule& m, int a) {
  const char* name = "";
  if (m.ff_kind == 0) {
    const int t = m.atom_sybyl_types[std::size_t(a)];
    if (t >= 0 && t < kSybylTypes) name = sybyl_config_name[std::size_t(t)];
  } else {
    const int t = m.atom_uff_types[std::size_t(a)];
    if (t >= 0 && t < kUffTypes) name = uff_config_name[std::size_t(t)];
  }
  std::string s(name);
  // Without a blank, find gives npos and min picks 5: "ab cd" becomes "ab" and "abcdefg" becomes
  // "abcde".
  s = s.substr(0, std::min(s.find(' '), std::size_t(5)));
  return s;
}

const char* bond_word(int code) {
  static const char* const words[8] = {"single",   "double", "triple",   "amide",
                                       "aromatic", "2.5",    "hydrogen", "unknown"};
  return code >= 0 && code < 8 ? words[code] : "unknown";
}

// Each row adds the value that needs one atom more than the rows so far, until the fourth, which
// reuses all four for the out-of-plane bend. The loop stops at the first invalid pick: with
// indices 4, 7, 9, -1, row 0 shows distance [5,8], row 1 angle [5,8,10], and row 2 ends after its
// coordinates.
void atom_rows(std::string& s, BModel& m) {
  const std::int32_t* a = m.sel_atoms;
  auto set = [&](int k) { return k < 4 && valid_atom(m, a[k]); };
  for (int k = 0; k < 4 && set(k); ++k) {
    const double* p = m.atom_coords[a[k]];
    put(s, "%3d     %-2s    %-5s   %6.3lf  %6.3lf  %6.3lf    ", a[k] + 1, symbol(m, a[k]).c_str(),
        type_name(m, a[k]).c_str(), p[0] * kAngstromPerBohr, p[1] * kAngstromPerBohr,
        p[2] * kAngstromPerBohr);
    if (k == 0 && set(1))
      put(s, "Distance [%3d,%3d]        =%8.4lf\n", a[0] + 1, a[1] + 1,
          bdistance(m, a[0], a[1]) * kAngstromPerBohr);
    else if (k == 1 && set(2))
      put(s, "Angle    [%3d,%3d,%3d]    =%8.4lf\n", a[0] + 1, a[1] + 1, a[2] + 1,
          b_xal_style_bend(m, a[0], a[1], a[2]));
    else if (k == 2 && set(3))
      put(s, "Torsion  [%3d,%3d,%3d,%3d]=%8.4lf\n", a[0] + 1, a[1] + 1, a[2] + 1, a[3] + 1,
          b_xal_style_torsion(m, a[0], a[1], a[2], a[3]));
    else if (k == 3)
      put(s, "OP-Bend  [%3d,%3d,%3d,%3d]=%8.4lf\n", a[0] + 1, a[1] + 1, a[2] + 1, a[3] + 1,
          boutp(m, a[0], a[1], a[2], a[3]));
    else
      s += "\n";
  }
}

void bond_rows(std::string& s, BModel& m) {
  const std::int32_t* b = m.sel_bonds;
  // This points at the live info atoms. model_bonds_sel_2_atom_sel refills them inside the
  // conditions below, before the measuring calls read them, so those calls must stay ahead of the
  // measurements. The angle takes entries 0, 1 and 3; torsion and OP-Bend use all four and require
  // the result 2.
  const std::int32_t* a = m.sel_atoms;
  auto label = [&](int atom) { return symbol(m, atom) + std::to_string(atom + 1); };
  for (int k = 0; k < 3 && valid_bond(m, b[k]); ++k) {
    const int a1 = m.bonds[b[k]][0], a2 = m.bonds[b[k]][1];
    if (!valid_atom(m, a1) || !valid_atom(m, a2)) break;
    put(s, "%4d    [%4s,%4s]  %-8s  %f    ", b[k], label(a1).c_str(), label(a2).c_str(),
        bond_word(m.bonds[b[k]][2]), bdistance(m, a1, a2) * kAngstromPerBohr);
    if (k == 0 && b[1] != -1 && model_bonds_sel_2_atom_sel(m, b[0], b[1], b[2]) > 0)
      put(s, "Angle   [%3d,%3d]     =%8.4lf\n", b[0], b[1], b_xal_style_bend(m, a[0], a[1], a[3]));
    else if (k == 1 && b[2] != -1 && model_bonds_sel_2_atom_sel(m, b[0], b[1], b[2]) == 2)
      put(s, "Torsion [%3d,%3d,%3d] =%8.4lf\n", b[0], b[1], b[2],
          b_xal_style_torsion(m, a[0], a[1], a[2], a[3]));
    else if (k == 2 && model_bonds_sel_2_atom_sel(m, b[0], b[1], b[2]) == 2)
      put(s, "OP-Bend [%3d,%3d,%3d] =%8.4lf\n", b[0], b[1], b[2], boutp(m, a[0], a[1], a[2], a[3]));
    else
      s += "\n";
  }
}

// How far an angle of [0, 2 pi) (or its negative) lies from zero.
double off_zero(double a) {
  // Works on the circle, so a value just below a full turn counts as close to zero: 6.2 gives
  // min(6.2, 0.083) = 0.083.
  a = std::fmod(std::fabs(a), kFullTurn);
  return std::min(a, kFullTurn - a);
}

// Brings `measure` to zero by turns of the selection: each round tries -t,
// then +t (turning by +2t); at most kResetTrials rounds, ending at the
// closest turn seen.
template <class Measure, class Turn>
void turn_to_zero(Measure measure, Turn turn) {
  double t = measure();
  // A start that is not finite, or already within tolerance, causes no turn at all.
  if (!std::isfinite(t) || t == 0.0 || off_zero(t) <= kResetTolerance) return;
  // net is the sum of the turns made so far and best_net its value at the closest measurement,
  // which lets the end step return there without keeping coordinates.
  double net = 0.0, best_net = 0.0, best_off = off_zero(t);
  auto seen = [&](double v) {
    if (off_zero(v) < best_off) best_off = off_zero(v), best_net = net;
    return v == 0.0 || off_zero(v) <= kResetTolerance;
  };
  for (int round = 0; round < kResetTrials; ++round) {
    // The sign of the measure need not match the sense of the turn, hence two tries. With t = 0.5
    // and a measure that falls as the turn grows, -0.5 leads to 1.0; the following +1.0 makes net
    // +0.5 and the measure 0.
    turn(-t);
    net -= t;
    if (seen(measure())) return;
    turn(2.0 * t);
    net += 2.0 * t;
    const double v = measure();
    if (seen(v)) return;
    if (!std::isfinite(v)) break;
    // The next round starts from the value left by the +t try, not from the original one.
    t = v;
  }
  // Only reached when no try came within tolerance. With net 0.5 and best_net -0.2 it turns by
  // -0.7.
  if (best_net != net) turn(best_net - net);
}

// The selection turns by `angle` about the axis p -> q through `through`.
void turn_about(BModel& m, BuildState& s, int p, int q, int through, double angle) {
  double axis[3], origin[3];
  get_vector(m.atom_coords[p], m.atom_coords[q], axis);
  // The origin is copied because the atom it comes from may itself be selected and move during the
  // rotation.
  std::copy_n(m.atom_coords[through], 3, origin);
  rotate_selection(m, s, axis, origin, angle);
}

void turn_about_bend_axis(BModel& m, BuildState& s, int vertex, double angle) {
  double axis[3], origin[3];
  std::copy_n(s.bend_axis, 3, axis);
  std::copy_n(m.atom_coords[vertex], 3, origin);
  rotate_selection(m, s, axis, origin, angle);
}

// Info atoms 0, 1 and 3 from the angle bonds; false unless both are bonds
// that share an atom.
bool angle_info_atoms(BModel& m, const BuildState& s) {
  const int b1 = s.angle_bonds[0], b2 = s.angle_bonds[1];
  if (!valid_bond(m, b1) || !valid_bond(m, b2) || model_bonds_connection(m, b1, b2) < 0)
    return false;
  // Entry 2 is not written, so whoever measures this angle must read entries 0, 1 and 3. Entry 1
  // is the shared atom and serves as the vertex of the turns.
  model_bonds_2_unique_atoms(m, b1, b2, m.sel_atoms[0], m.sel_atoms[1], m.sel_atoms[3]);
  return true;
}

// The rotation bond's info bonds and atoms; false unless they form a chain.
bool torsion_info_atoms(BModel& m, const BuildState& s) {
  if (!valid_bond(m, s.rotation_bond)) return false;
  // The info bonds have to be set first, since the next call derives the four atoms from them.
  select_info_bonds(m, s, s.rotation_bond);
  return model_bonds_sel_2_atom_sel(m, m.sel_bonds[0], m.sel_bonds[1], m.sel_bonds[2]) == 2;
}

bool info_torsion_set(const BModel& m) {
  return std::all_of(m.sel_atoms, m.sel_atoms + 4, [&](int a) { return valid_atom(m, a); });
}

}  // namespace

std::string binfo_text(BModel& m) {
  std::string s, formula;
  auto_fname(std::span<const std::int32_t>(m.atom_types.data(), std::size_t(m.n_atoms)),
             m.n_atoms, formula);
  if (m.sel_bonds[0] == -1) {
    put(s, "ATOM#  TYPE  %s        X       Y       Z      [%s]  %d atoms\n",
        m.ff_kind == 0 ? "SYBYL" : "UFF", formula.c_str(), m.n_atoms);
    atom_rows(s, m);
  } else {
    put(s, "BOND#      ATOMS      TYPE      LENGTH     [%s]  %d atoms\n", formula.c_str(),
        m.n_atoms);
    bond_rows(s, m);
  }
  return s;
}

void change_bond_length(BModel& m, BuildState& s, double amount) {
  const double d[3] = {amount * s.length_dir[0], amount * s.length_dir[1],
                       amount * s.length_dir[2]};
  move_selection(m, s, d);  // moves by -d, sets modified and the box
}

void change_bond_angle(BModel& m, BuildState& s, double angle) {
  if (!angle_info_atoms(m, s)) return;
  turn_about_bend_axis(m, s, m.sel_atoms[1], angle);
}

void change_bond_torsion(BModel& m, BuildState& s, double angle) {
  // This takes the middle of torsion_bonds, whereas the resets and presets below turn about
  // rotation_bond.
  const int b = s.torsion_bonds[1];
  if (!valid_bond(m, b)) return;
  turn_about(m, s, m.bonds[b][0], m.bonds[b][1], m.bonds[b][0], angle);
}

// Uses the info atoms as they stand and does not derive them from the angle bonds, so the caller
// must have filled them, as apply_angle_preset does. The bonds are only checked for being set.
void reset_angle(BModel& m, BuildState& s) {
  if (s.angle_bonds[0] == -1 || s.angle_bonds[1] == -1) return;
  const std::int32_t* a = m.sel_atoms;
  if (!valid_atom(m, a[0]) || !valid_atom(m, a[1]) || !valid_atom(m, a[3])) return;
  const int i0 = a[0], i1 = a[1], i3 = a[3];
  turn_to_zero(
      [&] { return get_angle_3p(m.atom_coords[i1], m.atom_coords[i0], m.atom_coords[i3]); },
      [&](double t) { turn_about_bend_axis(m, s, i1, t); });
}

void reset_torsion(BModel& m, BuildState& s, std::ostream& err) {
  if (!info_torsion_set(m) || !valid_bond(m, s.rotation_bond)) {
    err << "error in reset_torsion\n";
    return;
  }
  const std::int32_t* a = m.sel_atoms;
  // Plain copies of the indices keep every measurement and turn of the reset on the same atoms.
  const int i0 = a[0], i1 = a[1], i2 = a[2], i3 = a[3];
  const int p = m.bonds[s.rotation_bond][0], q = m.bonds[s.rotation_bond][1];
  turn_to_zero(
      [&] {
        return get_torsion(m.atom_coords[i0], m.atom_coords[i1], m.atom_coords[i2],
                           m.atom_coords[i3]);
      },
      [&](double t) { turn_about(m, s, p, q, q, t); });
}

bool current_preset_value(BModel& m, BuildState& s, double& degrees) {
  // A set rotation bond decides the mode: if its info bonds form no chain the call fails, and it
  // does not fall back to the angle bonds.
  if (s.rotation_bond != -1) {
    if (!torsion_info_atoms(m, s)) return false;
    const std::int32_t* a = m.sel_atoms;
    degrees = b_xal_style_torsion(m, a[0], a[1], a[2], a[3]);
    return true;
  }
  if (!angle_info_atoms(m, s)) return false;
  degrees = b_xal_style_bend(m, m.sel_atoms[0], m.sel_atoms[1], m.sel_atoms[3]);
  return true;
}

double preset_target(int value, const std::string& label, double saved_torsion) {
  // Only 400 goes on to the label; 0 to 180 and the negative presets are returned as they are. A
  // first button labelled "-61.5" gives -61.5, and one without a leading finite number gives 0.
  if (value != kAnglePresets[0]) return value;
  if (label == "Original") return saved_torsion;
  const char* begin = label.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  return end == begin || !std::isfinite(v) ? 0.0 : v;
}

bool apply_angle_preset(BModel& m, BuildState& s, double degrees, std::ostream& err) {
  const double target = degrees * kDegToRad;
  if (s.rotation_bond == -1) {
    if (!angle_info_atoms(m, s)) return false;
    // The turn below is relative, so the angle must be at zero before it; otherwise the target
    // would be added to the old angle.
    reset_angle(m, s);
    angle_info_atoms(m, s);
    turn_about_bend_axis(m, s, m.sel_atoms[1], target);
    return true;
  }
  if (!torsion_info_atoms(m, s)) return false;
  const int p = m.bonds[s.rotation_bond][0], q = m.bonds[s.rotation_bond][1];
  reset_torsion(m, s, err);
  turn_about(m, s, p, q, p, target);
  const std::int32_t* a = m.sel_atoms;
  // The turn may have gone the opposite way from the measured sign. For a target of 60 that reads
  // back as -60, the difference of about 2.09 radians exceeds the tolerance, so the torsion is
  // zeroed again and turned by -60.
  const double t = b_xal_style_torsion(m, a[0], a[1], a[2], a[3]) * kDegToRad;
  if (t - target > kResetTolerance || t - target < -kResetTolerance) {
    reset_torsion(m, s, err);
    turn_about(m, s, p, q, p, -target);
  }
  return true;
}

// Both ends must qualify, and the bond itself is not counted. The middle bond of C=C-C=C gives 1;
// the single bond of C=C-C gives 0. Any code from 1 up counts, including amide and hydrogen.
int neighbour_bonds_high_order(const Molecule& m, int bond) {
  if (!valid_bond(m, bond)) return 0;
  auto high_other = [&](int atom) {
    for (int j = 0; j < m.n_bonds; ++j)
      if (j != bond && (m.bonds[j][0] == atom || m.bonds[j][1] == atom) && m.bonds[j][2] >= 1)
        return true;
    return false;
  };
  return high_other(m.bonds[bond][0]) && high_other(m.bonds[bond][1]) ? 1 : 0;
}

TorsionSearch auto_torsion_adjust(BModel& m, BuildState& s, std::ostream& err, std::ostream& out,
                                  const TorsionSearchHooks& hooks) {
  TorsionSearch r;
  const int rb = s.rotation_bond;
  if (!valid_bond(m, rb) || !m.build) return r;
  const int n = m.n_atoms;
  std::vector<int> remembered;
  std::vector<std::uint8_t> saved_sel;
  try {
    remembered.reserve(std::size_t(n));
    // The selection is kept as a copy because retype below clears it for each atom it changes,
    // while the scan must turn the original one.
    saved_sel.assign(m.build->sel_full.data(), m.build->sel_full.data() + n);
  } catch (const std::bad_alloc&) {
    err << "Error allocatin memory in auto_torsion_adjust.\n";
    return r;
  }
  const int p = m.bonds[rb][0], q = m.bonds[rb][1];
  if (get_bond_count(m, p) <= 1 || get_bond_count(m, q) <= 1 || !torsion_info_atoms(m, s))
    return r;
  const std::int32_t* a = m.sel_atoms;
  auto straight = [](double bend) { return bend >= 179.999 && bend <= 180.001; };
  // With three atoms in line the torsion about the bond is undefined, so neither a reset nor a
  // scan is attempted.
  if (straight(b_xal_style_bend(m, a[0], a[1], a[2])) ||
      straight(b_xal_style_bend(m, a[1], a[2], a[3])))
    return r;
  // Multiple bonds, and single bonds between two such neighbours, are only brought to zero
  // torsion; no energies are compared.
  if (m.bonds[rb][2] >= 1 || neighbour_bonds_high_order(m, rb)) {
    reset_torsion(m, s, err);
    r.reset_only = true;
    return r;
  }

  const BuildDisp defaults;
  BuildDisp* bd = m.build->bdisp.get();
  const BuildDisp& d = bd ? *bd : defaults;
  auto redraw = [&] {
    if (d.torsion_scan_redraw && hooks.redraw) hooks.redraw();
  };
  auto restore_selection = [&] {
    std::copy(saved_sel.begin(), saved_sel.end(), m.build->sel_full.data());
  };
  // Free valences and hydrogens take each other's place, each atom alone
  // selected for its bond length.
  auto retype = [&](int atom, int element, int sybyl, int uff) {
    m.atom_types[std::size_t(atom)] = element;
    m.atom_sybyl_types[std::size_t(atom)] = sybyl;
    m.atom_uff_types[std::size_t(atom)] = uff;
    clear_selection(m);
    m.build->sel_full[std::size_t(atom)] = 1;
    // The atom has one bond, so its pair and number identify the bond whose length has to follow
    // the new element.
    if (hooks.fix_bond) hooks.fix_bond(m, s, get_bond_number(m, atom, get_bond_pair(m, atom)));
    s.modified = 1;
    if (hooks.info_update) hooks.info_update();
  };
  for (int i = 0; i < n; ++i)
    if (get_bond_count(m, i) == 1 && is_dummy(m, i)) {
      retype(i, 0, 13, 1);
      // Recording the converted atoms keeps hydrogens that were there before the search from being
      // turned into free valences by turn_back.
      remembered.push_back(i);
    }
  // Must precede the first turn, or only the last converted atom would move.
  restore_selection();
  auto turn_back = [&] {
    for (int i : remembered) retype(i, kElementOO, 32, 0);
    restore_selection();
    redraw();
  };

  reset_torsion(m, s, err);
  redraw();
  std::vector<int> adjacency;
  std::vector<double> wells;
  const std::size_t nn = std::size_t(n) * std::size_t(n);
  try {
    adjacency.assign(nn, 0);
  } catch (const std::bad_alloc&) {
    out << "auto_torsion_adjust: unable to allocate IC matrix.\n";
    return r;
  }
  try {
    wells.assign(nn, 0.0);
  } catch (const std::bad_alloc&) {
    out << "auto_torsion_adjust: unable to allocate B2 matrix.\n";
    return r;
  }
  for (int b = 0; b < m.n_bonds; ++b) {
    const int i = m.bonds[b][0], j = m.bonds[b][1];
    if (!valid_atom(m, i) || !valid_atom(m, j)) continue;
    // Both index orders are set, so the matrix is symmetric: with n = 4, a bond 1-2 marks 1 + 2*4
    // = 9 and 2 + 1*4 = 6.
    adjacency[std::size_t(i) + std::size_t(j) * std::size_t(n)] = 1;
    adjacency[std::size_t(j) + std::size_t(i) * std::size_t(n)] = 1;
  }

  // The zero torsion is the first candidate, so best = 0 stands unless a later step is strictly
  // lower.
  r.e_min = econform(m, d.torsion_cutoff, 0, adjacency, wells);
  r.energies = 1;
  const float step = float(d.torsion_step);
  // Saved by value because d may refer to the same block that the next line changes.
  const std::int32_t sphere_quality = d.sphere_quality;
  if (bd) bd->sphere_quality = bd->rotation_quality;
  if (step > 0.0f) {
    // The full turn is left out because it repeats the start. A step of 30 makes 11 turns and,
    // with the starting one, 12 energies. A step of zero or less skips the scan.
    for (int k = 1; double(step) * k < 360.0; ++k) {
      // Each turn adds one step to the last position, while best records the total from zero.
      turn_about(m, s, p, q, q, double(step) * kDegToRad);
      ++r.rotations;
      if (k % 2 == 1) redraw();
      const double e = econform(m, d.torsion_cutoff, 1, adjacency, wells);
      ++r.energies;
      if (e < r.e_min) {
        r.e_min = e;
        r.best = double(step) * k;
      }
    }
  }
  if (bd) bd->sphere_quality = sphere_quality;
  r.searched = true;
  // best counts from zero torsion and the scan ended elsewhere, so the torsion is zeroed again
  // before the final turn.
  reset_torsion(m, s, err);
  turn_about(m, s, p, q, q, r.best * kDegToRad);
  turn_back();
  return r;
}

}  // namespace orvane
