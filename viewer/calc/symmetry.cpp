/*
 * Reads the symmetrizer's summary by fixed columns; once an answer or a failure is reached,
 * further lines leave the state as it is.
 */
#include "viewer/calc/symmetry.h"

#include <cstdio>

namespace orvane {

bool symmetry_summary(const std::string& line, std::string& text) {
  char group[64];
  int dof = 0;
  if (line.size() <= 45 || std::sscanf(line.c_str() + 13, "%63s", group) != 1 ||
      std::sscanf(line.c_str() + 45, "%d", &dof) != 1)
    return false;
  char buf[128];
  std::snprintf(buf, sizeof buf, "Point Group: %s\nDegrees of Freedom: %d", group, dof);
  text = buf;
  return true;
}

SymmetryReply::State SymmetryReply::add_line(const std::string& line) {
  if (state_ != reading) return state_;
  if (++lines_ > limit_) return state_ = failed;
  if (line.empty() || line[0] != '*') {
    // With n_atoms 3, a third line without "*" already fails; no fourth is awaited.
    if (lines_ == limit_) state_ = failed;
    return state_;
  }
  return state_ = symmetry_summary(line, text_) ? found : failed;
}

}  // namespace orvane
