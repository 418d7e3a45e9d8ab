/*
 * Builds the whole ffdata text in memory before any of it is sent, so a refused molecule leaves
 * the descriptor untouched. Both output functions go through write_lines, which asks ffdata_lines
 * for the text and stops at the first failed write. The force-field flag chooses the type array,
 * the header values and the blanks that end an atom line.
 */
#include "builder/core/ffinput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"

namespace orvane {

namespace {

std::string line_of(const char* format, auto... values) {
  char buf[160];
  // snprintf returns the full length even when it cuts the text, so 160 characters or more are
  // formatted again into n + 1 bytes; a negative result gives an empty string.
  const int n = std::snprintf(buf, sizeof buf, format, values...);
  if (n >= 0 && std::size_t(n) < sizeof buf) return buf;
  std::string s(std::size_t(n < 0 ? 0 : n) + 1, '\0');
  if (n > 0) std::snprintf(s.data(), s.size(), format, values...);
  s.resize(std::size_t(n < 0 ? 0 : n));
  return s;
}

// "%f", or "%.6e" for a value that "%f" would show as zero.
std::string tolerance(const char* key, float v) {
  const double d = v;
  std::string s = line_of("%s %f\n", key, d);
  // Reads the printed number back: 1e-7 prints as 0.000000, gives 0 here and is rewritten as
  // 1.000000e-07.
  if (d != 0 && std::strtod(s.c_str() + std::strlen(key), nullptr) == 0)
    s = line_of("%s %.6e\n", key, d);
  return s;
}

int write_lines(const BModel& m, bool uff, int fd) {
  std::vector<std::string> lines;
  if (!ffdata_lines(m, uff, lines)) return 0;
  for (const std::string& l : lines)
    if (!write_all(fd, l)) return 0;
  return 1;
}

}  // namespace

bool ffdata_lines(const BModel& m, bool uff, std::vector<std::string>& lines) {
  lines.clear();
  for (int i = 0; i < m.n_atoms; ++i)
    if (m.atom_types[std::size_t(i)] < 0) return false;
  const BuildDisp defaults;
  const BuildDisp& d = m.build && m.build->bdisp ? *m.build->bdisp : defaults;
  lines.push_back(line_of("$natoms %d\n", m.n_atoms));
  lines.push_back(uff ? "$fftype UFF\n" : "$fftype SYBYL5.2\n");
  lines.push_back(line_of("$jobtype %d\n", uff ? 0 : d.ff_calc_hessian));
  lines.push_back(line_of("$vdwc %f\n", double(d.ff_vdwc)));
  lines.push_back(line_of("$print %d\n", d.ff_print));
  lines.push_back(tolerance("$gtol", d.ff_gtol));
  lines.push_back(tolerance("$etol", d.ff_etol));
  // One step above the builder's limit, which ff_progress_line counts on: with 200 set, 201 is
  // written.
  lines.push_back(line_of("$nsteps %d\n", d.ff_nsteps + 1));
  lines.push_back("$coordinates\n");
  for (int i = 0; i < m.n_atoms; ++i) {
    const std::size_t k = std::size_t(i);
    const int e = m.atom_types[k];
    const char* symbol = e < config_num ? config_name(e) : "XX";
    int type = uff ? m.atom_uff_types[k] : m.atom_sybyl_types[k];
    // Type 0, and under Sybyl also the unknown entry 32, is written as -1; 32 under UFF stays 32.
    if (type == 0 || (!uff && type == 32)) type = -1;
    const double* c = m.atom_coords[i];
    lines.push_back(line_of(uff ? "%16.10f%16.10f%16.10f    %-2s %d\n"
                                : "%16.10f%16.10f%16.10f    %-2s %d  \n",
                            c[0] * kAngstromPerBohr, c[1] * kAngstromPerBohr,
                            c[2] * kAngstromPerBohr, symbol, type));
  }
  lines.push_back("$end\n");
  lines.push_back("$connectivity\n");
  for (int b = 0; b < m.n_bonds; ++b)
    lines.push_back(line_of("%d %d %d\n", m.bonds[b][0] + 1, m.bonds[b][1] + 1, m.bonds[b][2] + 1));
  lines.push_back("$end\n");
  return true;
}

int uff_output(const BModel& m, int fd) { return write_lines(m, true, fd); }
int sybyl_output(const BModel& m, int fd) { return write_lines(m, false, fd); }

}  // namespace orvane
