/*
 * Composes the optimisation deck as ordered pieces and sends them one by one, stopping at the
 * first write that fails.
 */
#include "builder/core/ffjob.h"

#include <cstdio>
#include <ostream>

#include "builder/core/constr.h"
#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"

namespace orvane {

std::vector<std::string> ffjob_deck(const BModel& m, int constraint_groups) {
  std::vector<std::string> pieces;
  pieces.push_back("%MEM=100\nGEOM=XAL\n");
  for (int i = 0; i < m.n_atoms; ++i) {
    const int e = m.atom_types[std::size_t(i)];
    // An emptied slot can be skipped here because the deck carries no atom count, whereas
    // ffdata_lines writes one and refuses such a molecule.
    if (e < 0) continue;
    const double* c = m.atom_coords[i];
    char line[160];
    std::snprintf(line, sizeof line, "%s           %10.6lf   %10.6lf   %10.6lf\n",
                  e < config_num ? config_name(e) : "XX", c[0] * kAngstromPerBohr,
                  c[1] * kAngstromPerBohr, c[2] * kAngstromPerBohr);
    pieces.push_back(line);
  }
  pieces.push_back("OPTImize PRINT=4\n");
  std::string constraints;
  print_constr(constraints, m, constraint_groups);
  if (!constraints.empty()) pieces.push_back(constraints);
  // An ff_kind of 0 selects Sybyl; other values select UFF.
  pieces.push_back(m.ff_kind == 0 ? "FFLD=SYBYL_5.2\nJUMP\n" : "FFLD=UFF\nJUMP\n");
  return pieces;
}

int constrained_output(const BModel& m, int fd, int constraint_groups, std::ostream* echo) {
  for (const std::string& piece : ffjob_deck(m, constraint_groups)) {
    // The echo follows a successful write, so it shows no piece that failed to go out.
    if (!write_all(fd, piece)) return 0;
    if (echo) *echo << piece << std::flush;
  }
  return 1;
}

}  // namespace orvane
