/*
 * Converts between the typed or shown texts of the option windows and the numeric fields of
 * BuildDisp. The setters parse through read_int and read_real, and the text functions format
 * through printed; the tags must mean the same field in both switches.
 */
#include "builder/core/ffopts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orvane {

namespace {

// A string_view need not end in a terminator, which atoi and strtod require, hence the copy into a
// string.
int read_int(std::string_view text) { return std::atoi(std::string(text).c_str()); }
double read_real(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

std::string printed(const char* format, auto value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

}  // namespace

void set_optimize_option(BuildDisp& d, int tag, std::string_view text) {
  switch (tag) {
    case 0: d.ff_nsteps = read_int(text); break;
    case 1: d.ff_print = read_int(text); break;
    case 2: d.ff_etol = float(read_real(text)); break;
    case 3: d.ff_gtol = float(read_real(text)); break;
    case 5: d.ff_anim_update = read_int(text); break;
    default: break;
  }
}

std::string optimize_option_text(const BuildDisp& d, int tag) {
  switch (tag) {
    case 0: return printed("%d", d.ff_nsteps);
    case 1: return printed("%d", d.ff_print);
    case 2: return printed("%lf", double(d.ff_etol));
    case 3: return printed("%lf", double(d.ff_gtol));
    case 5: return printed("%d", d.ff_anim_update);
    default: return "";
  }
}

std::string vdw_cutoff_text(const BuildDisp& d) {
  // Seven characters drop trailing decimals: 9 formats as "9.000000" and shows as "9.00000", while
  // 12.5 shows as "12.5000".
  return printed("%lf\n", double(d.ff_vdwc)).substr(0, 7);
}

void set_vdw_cutoff(BuildDisp& d, std::string_view text) { d.ff_vdwc = float(read_real(text)); }

void set_torsion_options(BuildDisp& d, std::string_view step, std::string_view cutoff,
                         bool animate) {
  // Clamping follows the parse, so a text that is not a number reads as 0 and becomes a step of
  // 0.5.
  d.torsion_step = std::clamp(double(float(read_real(step))), 0.5, 180.0);
  d.torsion_cutoff = std::clamp(double(float(read_real(cutoff))), 0.0, 100.0);
  d.torsion_scan_redraw = animate ? 1 : 0;
}

std::string torsion_option_text(double value) { return printed("%.2lf", value); }

}  // namespace orvane
