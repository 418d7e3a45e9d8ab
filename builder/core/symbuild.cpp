#include "builder/core/symbuild.h"

#include <cstdio>

#include "viewer/calc/symmetry.h"
#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"

namespace orvane {

std::vector<std::string> sym_build_lines(const BModel& m) {
  const BuildDisp defaults;
  const BuildDisp& d = m.build && m.build->bdisp ? *m.build->bdisp : defaults;
  std::vector<std::string> lines;
  char buf[128];
  std::snprintf(buf, sizeof buf, "$natoms %d\n", m.n_atoms);
  lines.push_back(buf);
  std::snprintf(buf, sizeof buf, "$thrsym %f\n", double(d.sym_threshold));
  lines.push_back(buf);
  std::snprintf(buf, sizeof buf, "$print %d\n", d.ff_print);
  lines.push_back(buf);
  lines.push_back("$coordinates\n");
  for (int i = 0; i < m.n_atoms; ++i) {
    const int e = m.atom_types[std::size_t(i)];
    if (e < 0) continue;
    const double* c = m.atom_coords[i];
    std::snprintf(buf, sizeof buf, "%16.10f%16.10f%16.10f     %-2s\n", c[0] * kAngstromPerBohr,
                  c[1] * kAngstromPerBohr, c[2] * kAngstromPerBohr,
                  e < config_num ? config_name(e) : "XX");
    lines.push_back(buf);
  }
  lines.push_back("$end\n");
  lines.push_back("$connectivity\n");
  for (int b = 0; b < m.n_bonds; ++b) {
    std::snprintf(buf, sizeof buf, "%d %d %d\n", m.bonds[b][0] + 1, m.bonds[b][1] + 1,
                  m.bonds[b][2] + 1);
    lines.push_back(buf);
  }
  lines.push_back("$end\n");
  return lines;
}

int sym_build_output(const BModel& m, int fd) {
  for (const std::string& l : sym_build_lines(m))
    if (!write_all(fd, l)) return 0;
  return 1;
}

BuildSymmetryAnswer::BuildSymmetryAnswer(int n_atoms)
    : n_atoms_(n_atoms < 0 ? 0 : n_atoms), coords_(std::size_t(n_atoms_) * 3) {
  complete_ = n_atoms_ == 0;
}

bool BuildSymmetryAnswer::add_line(const std::string& line) {
  if (complete_ || bad_) return complete_;
  if (line.empty()) return false;
  if (line[0] != '!') {
    std::string text;
    if (symmetry_summary(line, text)) summary_ = text;
    return false;
  }
  double x, y, z;
  if (std::sscanf(line.c_str() + 1, "%lf %lf %lf", &x, &y, &z) != 3) {
    bad_ = true;  // the answer cannot be trusted from here on
    return false;
  }
  double* c = coords_.data() + std::size_t(taken_) * 3;
  c[0] = x * kBohrPerAngstrom;
  c[1] = y * kBohrPerAngstrom;
  c[2] = z * kBohrPerAngstrom;
  complete_ = ++taken_ == n_atoms_;
  return complete_;
}

bool BuildSymmetryAnswer::apply(Molecule& m) const {
  if (!complete_ || m.n_atoms != n_atoms_) return false;
  for (int i = 0; i < n_atoms_; ++i)
    for (int k = 0; k < 3; ++k) m.atom_coords[i][k] = coords_[std::size_t(i) * 3 + std::size_t(k)];
  return true;
}

std::string BuildSymmetryAnswer::message() const {
  if (!complete_) return "Symmetry operation failed.\n";
  return summary_.empty() ? "No point group was reported." : summary_;
}

}  // namespace orvane
