#include "builder/core/constr.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace orvane {

namespace {

constexpr const char* kWords[] = {"fix", "stre", "bend", "tors", "outp", "linc", "linp"};
constexpr const char* kComponents[] = {"X", "Y", "Z", "XY", "XZ", "YZ", "XYZ"};

bool writable_record(const Constraint& c, int n_atoms) {
  const int k = constraint_atom_count(c.constr_kind);
  if (k == 0) return false;
  for (int a = 0; a < k; ++a)
    if (c.constr_atoms[a] < 1 || c.constr_atoms[a] > n_atoms) return false;
  return true;
}

std::string constraint_line(const Constraint& c, double number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-4s ", kWords[c.constr_kind]);
  std::string line = buf;
  for (int a = 0; a < constraint_atom_count(c.constr_kind); ++a) {
    std::snprintf(buf, sizeof buf, "%-4d ", c.constr_atoms[a]);
    line += buf;
  }
  std::snprintf(buf, sizeof buf, "%10.6lf\n", number);
  return line + buf;
}

}  // namespace

int constraint_atom_count(int kind) {
  if (kind < 0 || kind > 6) return 0;
  return kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 3 : 4;
}

int print_constr(std::string& text, const BModel& m, int constraint_groups) {
  text.clear();
  if (!m.build) return 0;
  const BuildBlock& bb = *m.build;
  const int n = std::clamp(bb.n_constraints, 0, kMaxConstraints);
  int left_out = 0;
  std::array<bool, kMaxConstraints> ok{};
  for (int i = 0; i < n; ++i) {
    ok[std::size_t(i)] = writable_record(bb.constraints[std::size_t(i)], m.n_atoms);
    left_out += !ok[std::size_t(i)];
  }
  std::string fix;
  for (int i = 0; i < n; ++i) {
    const Constraint& c = bb.constraints[std::size_t(i)];
    if (!ok[std::size_t(i)] || c.constr_kind != 0) continue;
    const int comp = c.constr_value >= 0 && c.constr_value < 7 ? int(c.constr_value) : 6;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4d  %s\n", c.constr_atoms[0], kComponents[comp]);
    fix += buf;
  }
  if (!fix.empty()) text += "$fix\n" + fix + "$endfix\n";
  std::string block;
  const int groups = constraint_groups ? 10 : 1;
  for (int g = 0; g < groups; ++g) {
    int members = 0;
    for (int i = 0; i < n; ++i)
      members += ok[std::size_t(i)] && bb.constraints[std::size_t(i)].constr_group == g;
    const bool composite = constraint_groups && g > 0 && members > 1;
    std::string lines;
    for (int i = 0; i < n; ++i) {
      const Constraint& c = bb.constraints[std::size_t(i)];
      if (!ok[std::size_t(i)] || c.constr_kind == 0) continue;
      if (constraint_groups && c.constr_group != g) continue;
      lines += constraint_line(c, composite ? c.constr_coef : c.constr_value);
    }
    if (composite && !lines.empty()) lines = "#composite\n" + lines + "#endcomposite\n";
    block += lines;
  }
  if (!block.empty()) text += "$constraint\n" + block + "$endconstraint\n";
  return left_out;
}

}  // namespace orvane
