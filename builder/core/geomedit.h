// The geometry of the picks and its numeric changes: the information text,
// bond length, angle and torsion changes by an amount or to a preset value,
// and the torsion search about a single bond. The selection (sel_full) is
// what moves. Coordinates in bohr, angles in radians unless said; atom and
// bond indices 0-based inside (the text shows atoms from 1, bonds from 0).
// Angles and torsions are measured with get_angle_3p and get_torsion of
// viewer/core/vectors.h, whose sign follows their (1, 1, 1) orientation
// test, so the resets try both directions.
#pragma once
#include <array>
#include <functional>
#include <iosfwd>
#include <string>

#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kResetTolerance = 0.00174;  // radians
inline constexpr int kResetTrials = 8;  // measured rounds of a reset at most

// The information text of info_atoms (atom mode, info_bonds[0] == -1) or of
// info_bonds (bond mode); bond mode refills info_atoms from the info bonds.
std::string binfo_text(BModel& m);

// Every selected atom moves by -amount * length_dir; modified; bounding box.
void change_bond_length(BModel& m, BuildState& s, double amount);
// Info atoms 0, 1, 3 from the angle bonds; the selection turns by `angle`
// about bend_axis through the shared atom. Nothing without both bonds.
void change_bond_angle(BModel& m, BuildState& s, double angle);
// The selection turns by `angle` about the middle torsion bond (first atom
// to second, through the first). Nothing without it.
void change_bond_torsion(BModel& m, BuildState& s, double angle);

// Brings get_angle_3p(info 1; info 0, info 3) to zero by turns about
// bend_axis through info atom 1: each round tries -a, then +a; it ends
// within kResetTolerance or after kResetTrials rounds at the closest turn.
void reset_angle(BModel& m, BuildState& s);
// The same for get_torsion of the four info atoms about the rotation bond
// (first atom to second, through the second). "error in reset_torsion\n" on
// err without the four info atoms or the rotation bond.
void reset_torsion(BModel& m, BuildState& s, std::ostream& err);

// The preset values of the angle preset window in button order (degrees);
// the first, 400, stands for the current value.
inline constexpr std::array<int, 17> kAnglePresets = {400, 0,    30,   45,   60,   90,
                                                       120, 135,  150,  180,  -150, -135,
                                                       -120, -90, -60,  -45,  -30};

// The value the first preset button shows (degrees): the torsion of the
// rotation bond's info atoms, else the angle of the two angle bonds. False
// (nothing set) without either. Fills the info bonds or atoms on the way.
bool current_preset_value(BModel& m, BuildState& s, double& degrees);
// The target of a preset button (degrees): the value of any button but the
// first; for the first, "Original" gives saved_torsion and any other label
// its leading number (0 when it has none).
double preset_target(int value, const std::string& label, double saved_torsion);
// Sets the angle (no rotation bond, both angle bonds) or the torsion about
// the rotation bond to `degrees`; false when neither applies.
bool apply_angle_preset(BModel& m, BuildState& s, double degrees, std::ostream& err);

// 1 when both atoms of the bond have another bond of code 1 or more.
int neighbour_bonds_high_order(const Molecule& m, int bond);

// What the caller supplies to the torsion search: a redraw, the refresh of
// the information text, and the bond-length rule used when a free valence
// turns into a hydrogen and back (the atom alone is selected then).
struct TorsionSearchHooks {
  std::function<void()> redraw;
  std::function<void()> info_update;
  std::function<void(BModel&, BuildState&, int bond)> fix_bond;
};

// What the torsion search did.
struct TorsionSearch {
  bool searched = false;     // the energies were compared
  bool reset_only = false;   // a bond of higher order: the torsion went to zero only
  int rotations = 0;         // steps turned
  int energies = 0;          // econform calls
  double best = 0.0;         // degrees from the zero torsion
  double e_min = 0.0;
};

// The torsion search about rotation_bond with bdisp's torsion_step,
// torsion_cutoff and torsion_scan_redraw (defaults without a display
// block): free valences become hydrogens for the search and turn back
// after it, the selection is kept.
TorsionSearch auto_torsion_adjust(BModel& m, BuildState& s, std::ostream& err, std::ostream& out,
                                  const TorsionSearchHooks& hooks = {});

}  // namespace orvane
