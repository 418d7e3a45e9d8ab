/*
 * Reads the optimiser's output as a small state machine whose state is FfProgress, kept by the
 * caller between lines. A cycle line resets the atom count, and the coordinate lines after it fill
 * the model from atom 0. Lines that carry neither go to a short report, and the bar functions turn
 * the same state into a text and a fill.
 */
#include "builder/core/ffrun.h"

#include <cstdio>

#include "viewer/core/elements.h"

namespace orvane {

namespace {

constexpr std::size_t kReportLines = 20;

void keep_for_report(FfProgress& p, std::string_view line) {
  std::size_t lines = 0;
  for (char c : p.report) lines += c == '\n';
  // Once 20 lines are held the oldest goes; with 200 characters taken per line the report stays
  // within 4020 characters.
  if (lines >= kReportLines) p.report.erase(0, p.report.find('\n') + 1);
  p.report.append(line.substr(0, 200));
  p.report += '\n';
}

// Testing `every` first avoids a remainder by zero when the animation is off.
bool multiple(int cycle, int every) { return every > 0 && cycle % every == 0; }

}  // namespace

FfStep ff_progress_line(FfProgress& p, Molecule& m, std::string_view line, int ff_steps,
                        int ff_anim_update) {
  if (p.finished) return FfStep::done;
  const std::string text(line);
  if (text.rfind("**", 0) == 0) {
    int cycle = 0;
    char w1[64], w2[64];
    double e = 0, rmsg = 0;
    const int n = std::sscanf(text.c_str() + 2, "%d %63s %lf %63s %lf", &cycle, w1, &e, w2, &rmsg);
    if (n < 1) {  // an error report, or a cycle number too wide for its field
      keep_for_report(p, line);
      return FfStep::passed;
    }
    // With a limit of 200, the line of cycle 200 is accepted and a line of cycle 201 returns here,
    // leaving p.cycle at 200; a "!" block between them is still read.
    if (p.cycle >= ff_steps && cycle > p.cycle) return FfStep::limit;
    p.cycle = cycle;
    if (n >= 3) p.energy = e;
    p.count = 0;
    return FfStep::cycle;
  }
  const bool final_line = !text.empty() && text[0] == '!';
  const bool cycle_line = !text.empty() && text[0] == '@';
  if (cycle_line && p.cycle >= ff_steps) return FfStep::limit;
  if (!final_line && !(cycle_line && multiple(p.cycle, ff_anim_update))) {
    // Skipped "@" lines stay out of the report, where they would push out the optimiser's
    // messages.
    if (!cycle_line) keep_for_report(p, line);
    return FfStep::passed;
  }
  double x, y, z;
  if (p.count >= m.n_atoms || std::sscanf(text.c_str() + 1, "%lf %lf %lf", &x, &y, &z) != 3) {
    keep_for_report(p, line);
    return FfStep::bad;
  }
  // Each line goes straight into the model, so the geometry is complete only when redraw or done
  // is returned.
  double* c = m.atom_coords[p.count];
  c[0] = x * kBohrPerAngstrom;
  c[1] = y * kBohrPerAngstrom;
  c[2] = z * kBohrPerAngstrom;
  if (++p.count < m.n_atoms) return FfStep::passed;
  if (final_line) {
    p.finished = 1;
    return FfStep::done;
  }
  return FfStep::redraw;
}

double ff_bar_fraction(const FfProgress& p, int ff_steps, bool done) {
  if (done || ff_steps <= 0) return 1.0;
  const double f = double(p.cycle) / ff_steps;
  return f < 0 ? 0.0 : f > 1 ? 1.0 : f;
}

std::string ff_bar_text(const FfProgress& p, int ff_steps, bool done) {
  // A limit of 0 or less counts as 100 percent, which avoids the division.
  const int percent = ff_steps > 0 ? int(100.0 * p.cycle / ff_steps) : 100;
  char buf[128];
  if (done)
    std::snprintf(buf, sizeof buf, "Done in %d Cycles E=%-12lf", p.cycle, p.energy);
  else
    std::snprintf(buf, sizeof buf, "Cycle %d [%d%%] E=%-12lf", p.cycle, percent, p.energy);
  return buf;
}

}  // namespace orvane
