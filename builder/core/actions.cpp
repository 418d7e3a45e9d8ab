/*
 * Maps a pointer event, the modifier keys, the current tool and the picks made so far to an
 * integer action code, with -1 where no action applies. current_action reduces the event to a
 * button, then chooses by button and modifiers in tool 0 and by tool otherwise; multi-step tools
 * return the code of the first pick still unset. The action itself is not carried out here, yet
 * the call is no pure query: a double press can clear the selection and the orientation atom.
 * action_name labels some of the codes for display.
 */
#include "builder/core/actions.h"

#include <cmath>

#include "builder/core/select.h"
#include "builder/core/structure.h"

namespace orvane {

// Motion events take their button from the held flags, the lowest number winning: 1 and 3 held
// together give 1. A double press falls to the default and gives 0, so callers must test for it
// separately.
int event_button(const PointerEvent& ev) {
  switch (ev.kind) {
    case PointerKind::press:
    case PointerKind::release:
      return ev.button;
    case PointerKind::motion:
      return ev.held1 ? 1 : ev.held2 ? 2 : ev.held3 ? 3 : 0;
    default:
      return 0;
  }
}

// Accepts only free motion in tool 0 soon after a button release. The distance must exceed 200
// pixels: offsets of 120 and 160 give exactly 200 and fail, 150 and 150 give about 212 and pass.
bool is_flick(const PointerEvent& ev, const BuildState& s) {
  if (ev.kind != PointerKind::motion || event_button(ev) != 0 || s.build_mode != 0) return false;
  if (ev.shift || ev.control || s.spinning) return false;
  if (ev.sec != s.release_sec || ev.usec - s.release_usec > 99999) return false;
  const double dx = ev.x - s.release_pix[0], dy = ev.y - s.release_pix[1];
  return std::sqrt(dx * dx + dy * dy) > 200.0;
}

namespace {
// An anchor of -1 means none is set. Connecting needs two different atoms: for a picked atom of
// category 3 or higher, anchor 5 with pick 8 gives 31, while anchor 5 with pick 5 gives 32.
int insert_choice(const BModel& m, const BuildState& s, int picked) {
  const int cat = selection_is(m, s, picked);
  if (cat == 0) return s.anchor_atom == -1 ? 3 : 29;
  if (cat == 1 || cat == 2) return 29;
  return (s.anchor_atom != -1 && s.anchor_atom != picked) ? 31 : 32;
}

// The left-button column of the multi-step tools; `last` is the code of
// the final step, which the no-button column replaces by -1.
int steps(bool left, int code, int last) { return code == last && !left ? -1 : code; }
}  // namespace

int current_action(const PointerEvent& ev, BModel& m, BuildState& s, int picked) {
  const bool dbl = ev.kind == PointerKind::double_press;
  // Runs before any selection_is call, so the categories below are judged after the selection is
  // cleared. Shift keeps the selection.
  if (dbl && !ev.shift) deselect_all(m, s);
  const int button = event_button(ev);
  const bool sh = ev.shift, ct = ev.control;
  const int tool = s.build_mode;
  if (tool == 0) {
    switch (button) {
      case 1:
        return !sh && !ct ? 30 : sh && !ct ? 33 : sh && ct ? 2 : 27;  // Control alone: constraint pick
      case 2:
        return !sh && !ct ? 22 : ct && !sh ? 4 : sh && !ct ? 5 : -1;
      case 3:
        return insert_choice(m, s, picked);
      case 0: {
        // A flick is also motion without a button, so it must be tested before the hover case.
        if (is_flick(ev, s)) return 54;
        const int cat = selection_is(m, s, picked);
        return cat == 3 || cat == 4 ? 32 : -1;
      }
      default:
        return -1;
    }
  }
  // Past this line a false left means hover or a double press, never another button.
  if (button != 0 && button != 1) return tool == 1 && button == 2 ? 22 : -1;
  const bool left = button == 1;
  switch (tool) {
    case 1:
      return left ? 1 : dbl ? 23 : 1;
    case 3:
      return insert_choice(m, s, picked);
    case 4:
      return s.move_to == 0 ? 4 : 25;
    case 5:
      return s.select_segment == 0 ? 5 : 24;
    case 6:
      return !left && dbl ? 26 : 6;
    case 7:
      return sh && dbl ? 44 : s.length_bond == -1 ? 43 : steps(left, 7, 7);
    case 8:
      return s.angle_bonds[0] == -1 ? 45 : s.angle_bonds[1] == -1 ? 46 : steps(left, 8, 8);
    case 9:
      // The first unset slot decides the step: bonds {4, -1, -1} give 48. With all three set, the
      // left button gives 9 and hover gives -1.
      return s.torsion_bonds[0] == -1   ? 47
             : s.torsion_bonds[1] == -1 ? 48
             : s.torsion_bonds[2] == -1 ? 49
                                        : steps(left, 9, 9);
    case 10:
      return sh && dbl ? 50 : s.rotation_bond == -1 ? 51 : steps(left, 10, 10);
    case 12:
      return s.chiral_bonds[0] == -1 ? 52 : s.chiral_bonds[1] == -1 ? 53 : steps(left, 12, 12);
    case 13:
      // A set rotation bond skips both record picks and turns the left button into 42.
      if (s.fuse_records[0][0] == -1 && s.rotation_bond == -1) return 40;
      if (s.fuse_records[1][0] == -1 && s.rotation_bond == -1) return 13;
      if (!left) return -1;
      return s.rotation_bond != -1 ? 42 : 13;
    case 15:
    case 19:
      // Must precede the test below, so that a double press starts the pick again with 38 or 39.
      // Both tools share the final code 15.
      if (dbl) s.orient_atom = -1;
      if (s.orient_atom == -1) return tool == 15 ? 38 : 39;
      return steps(left, 15, 15);
    case 18: {
      const int cat = selection_is(m, s, picked);
      return cat == 0 || cat == 1 ? 29 : 18;
    }
    case 2: case 11: case 14: case 16: case 17: case 20: case 21: case 24: case 25:
      return left ? tool : -1;
    default:
      return -1;
  }
}

std::string action_name(int code) {
  switch (code) {
    case 3: return "Insert";
    case 4: return "Move";
    case 7: return "Bond Length";
    case 9: return "Bond Torsion";
    case 10: return "Bond Rotate";
    case 11: return "Bond Break";
    case 13: return "Fuse Bonds";
    case 14: return "Center on Atom";
    case 15: return "Reorient";
    case 18: return "Replace";
    case 19: return "Add Valence";
    case 20: return "Delete Valence";
    case 21: return "Bond Order";
    case 25: return "Move to Coordinates";
    case 31: return "Connect";
    case 32: return "Attach";
    case 53: return "Change Chirality";
    case 100: return "Hydrogen Fill";
    case 101: return "Optimize";
    case 103: return "Center All";
    case 109: return "Cut";
    case 110: return "Paste";
    case 127: return "Superimose";
    case 202: return "Symmetry";
    case 203: return "Constrained Optimization";
    default: return "Undefined";
  }
}

}  // namespace orvane
