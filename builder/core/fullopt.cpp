/*
 * Interprets the main program's output with all state held in FullOptProgress, so a geometry block
 * can span many calls. Outside a block a line may update the cycle or energy, open a block or end
 * the job; inside one it is read as an atom until the block closes. Both paths finish in
 * end_checks, and once an end flag is set full_opt_line repeats the outcome without touching the
 * model.
 */
#include "builder/core/fullopt.h"

#include <cstdio>

#include "viewer/core/elements.h"

namespace orvane {

namespace {

bool begins(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

constexpr std::string_view kCycle = "   Optimization Cycle:";
constexpr std::string_view kEnergy = "   Energy is";
constexpr std::string_view kHeader = "     ATOM              X           Y           Z";
constexpr std::string_view kError = "  ***ERROR***";
constexpr std::string_view kShortError = "** Error";
constexpr std::string_view kMaxCycles = " **  MAXIMUM OPTIMIZATION CYCLES REACHED  **";
constexpr std::string_view kEnd = "Termination on";

bool ended(const FullOptProgress& p) { return p.finished || p.error || p.max_cycles; }

// The checks every line gets, the one that ended a block included.
FullStep end_checks(FullOptProgress& p, std::string_view line) {
  if (begins(line, kError)) {
    p.error_text = std::string(line.substr(kError.size(), 200));
    p.error = 1;
  } else if (begins(line, kShortError)) {
    p.error_text = std::string(line.substr(0, 80));
    p.error = 1;
  }
  if (begins(line, kMaxCycles)) {
    // Replaces the text of an error found on the same line.
    p.error_text = std::string(kMaxCycles);
    p.max_cycles = 1;
  }
  if (begins(line, kEnd)) p.finished = 1;
  // The cycle line itself comes through here, so reading cycle 50 fails the job at once, without
  // waiting for the geometry or end of that cycle.
  if (p.cycle == kFullOptCycles) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Maximum number of cycles (%d) reached.", kFullOptCycles);
    p.error_text = buf;
    p.max_cycles = 1;
  }
  // Failure is tested before the normal end, so it wins when both flags are set.
  if (p.error || p.max_cycles) return FullStep::failed;
  return p.finished ? FullStep::finished : FullStep::passed;
}

}  // namespace

FullStep full_opt_line(FullOptProgress& p, Molecule& m, std::string_view line) {
  if (ended(p)) return p.finished && !p.error && !p.max_cycles ? FullStep::finished : FullStep::failed;
  const std::string text(line);
  if (p.in_block) {
    bool end = text.find("Point Group:") != std::string::npos;
    double x, y, z;
    // The first ten columns are skipped as the label; the length test keeps the pointer within the
    // text. A line without three numbers leaves the block open.
    if (!end && text.size() > 10 && std::sscanf(text.c_str() + 10, "%lf %lf %lf", &x, &y, &z) == 3) {
      double* c = m.atom_coords[p.block_atom];
      c[0] = x * kBohrPerAngstrom;
      c[1] = y * kBohrPerAngstrom;
      c[2] = z * kBohrPerAngstrom;
      // Closing at n_atoms keeps block_atom from indexing past the last atom.
      end = ++p.block_atom >= m.n_atoms;
    }
    if (!end) return FullStep::passed;
    p.in_block = false;
    ++p.count;
    const FullStep s = end_checks(p, line);
    // The block result gives way to finished or failed when the closing line also ends the job.
    return s == FullStep::passed ? FullStep::block : s;
  }
  if (begins(line, kCycle)) {
    int c;
    if (std::sscanf(text.c_str() + kCycle.size(), "%d", &c) == 1) p.cycle = c;
  } else if (begins(line, kEnergy)) {
    double e;
    if (std::sscanf(text.c_str() + kEnergy.size(), "%lf", &e) == 1) p.energy = e;
  }
  // Without atoms no block may open, because the first coordinate line would be stored before the
  // count is tested.
  if (begins(line, kHeader) && m.n_atoms > 0) {
    p.in_block = true;
    p.block_atom = 0;
    return FullStep::passed;
  }
  return end_checks(p, line);
}

std::string full_opt_failure(const FullOptProgress& p) {
  return "Optimization failed with this error:\n\n" + p.error_text;
}

}  // namespace orvane
