// The builder's mouse vocabulary: which action code an event stands for,
// given the tool, the buttons and keys and the pick state, and the names of
// the codes (which also name the undo entries).
#pragma once
#include <string>

#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

enum class PointerKind { press, motion, release, double_press, other };

struct PointerEvent {
  PointerKind kind = PointerKind::other;
  int button = 0;  // press and release: the button number
  bool held1 = false, held2 = false, held3 = false;  // motion: buttons held
  bool shift = false, control = false;
  long sec = 0, usec = 0;  // time of day of a motion
  int x = 0, y = 0;        // whole pixels
};

// The button an event stands for: its number for a press or release, the
// lowest held for a motion, 0 for a double click and any other event.
int event_button(const PointerEvent& ev);
// A motion with no button in the default tool far and fast enough after
// the last left release to start the view spinning.
bool is_flick(const PointerEvent& ev, const BuildState& s);
// The action code, or -1. A double click without Shift clears the
// selection first; one in tools 15 and 19 forgets the origin atom.
// `picked` is an atom, n_atoms + a bond, or -1.
int current_action(const PointerEvent& ev, BModel& m, BuildState& s, int picked);
// "Insert", "Move", ...; "Undefined" for 0 and every code without a name.
std::string action_name(int code);

}  // namespace orvane
