/*
 * Swings the vibration phase to and fro about zero; the direction turns only after a limit is
 * passed, so the phase can overshoot 1 by up to one step.
 */
#include "viewer/calc/timers.h"

#include <cmath>

namespace orvane {

float freq_anim_step(int anim_speed) { return float(0.03 * std::pow(double(anim_speed), 0.1)); }

void freq_anim_advance(DispBlock& d, int anim_speed) {
  const float step = freq_anim_step(anim_speed);
  d.freq_anim_phase += d.freq_anim_dir ? step : -step;
  if (d.freq_anim_phase > 1.0f) d.freq_anim_dir = 0;
  if (d.freq_anim_phase < -1.0f) d.freq_anim_dir = 1;
}

}  // namespace orvane
