// Timer intervals of the players and spins (milliseconds, integer
// divisions) and the vibration animation's step.
#pragma once
#include <cstdint>

#include "viewer/core/model.h"

namespace orvane {

inline int freq_anim_interval(int anim_speed) { return 100 / (anim_speed + 1) + 2; }
inline int path_play_interval(int anim_speed) { return 500 / (anim_speed + 1) + 1; }
inline int scan_play_interval(int anim_speed) { return 500 / (anim_speed + 1) + 1; }
inline int geom_opt_play_interval(int anim_speed) { return 300 / (anim_speed + 1) + 2; }
inline int free_spin_interval(int spin_speed) { return 50 / (spin_speed + 1) + 1; }

// The phase step of one animation tick: 0.03 * speed^0.1 as a float.
float freq_anim_step(int anim_speed);

// One animation tick on the display block: the phase moves by the step in
// the current direction; past +1 the direction turns down, below -1 up.
void freq_anim_advance(DispBlock& d, int anim_speed);

}  // namespace orvane
