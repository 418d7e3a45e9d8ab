/*
 * Turns view modes and bond codes into numbers for drawing, and reads picks out of GL selection
 * records. bond_pieces takes its spacing from builder_bond_spacing, so the two share one mode
 * numbering. Both pick functions step through records laid out as name count, minimum depth,
 * maximum depth, names.
 */
#include "builder/core/render.h"

#include <cstddef>

namespace orvane {

double selection_shell_radius(int mode) {
  switch (mode) {
    case 0: case 1: case 2: case 3: case 4:
      return double(float(mode) * 0.15f * 1.8897266f);
    case 5: case 7: case 8: return 0.283459;
    case 6: return 0.2267672;
    default: return 0.0;
  }
}

double builder_bond_spacing(int mode) {
  switch (mode) {
    case 1: return 0.2;
    case 2: return 0.4;
    case 5: return 0.3;
    case 8: return 0.14;
    default: return 0.0;
  }
}

BondPieces bond_pieces(int mode, int code) {
  BondPieces p;
  const double s = builder_bond_spacing(mode);
  double o0 = 0.0;
  if (code == 1 || code == 4) o0 = -0.5 * s;
  if (code == 2) o0 = -s;
  switch (code) {
    case -2: p.n = 1; p.kind[0] = PieceKind::sparse; break;
    case 0: p.n = 1; break;
    case 1: p.n = 2; break;
    case 2:
      p.n = 3;
      if (mode == 2) p.radius_factor = 0.55;
      if (mode == 8) p.radius_factor = 0.65;
      break;
    case 3: p.n = 1; p.kind[0] = PieceKind::dashed; break;
    case 4: p.n = 2; p.kind[1] = PieceKind::dashed; break;
    case 5: p.n = 3; p.kind[2] = PieceKind::dashed; break;
    case 6: p.n = 1; p.kind[0] = PieceKind::dashed; break;
    default: p.n = 1; break;
  }
  // Code 2 in mode 1 has s = 0.2 and o0 = -0.2, giving offsets -0.2, 0 and 0.2. A mode with
  // spacing 0 puts the pieces on top of each other.
  for (int i = 0; i < p.n; ++i) p.offset[i] = o0 + i * s;
  return p;
}

int builder_pick_result(std::span<const std::uint32_t> buffer, int hits) {
  int result = -1;
  std::uint32_t best = 0xFFFFFFFFu;
  std::size_t at = 0;
  for (int h = 0; h < hits; ++h) {
    if (at + 3 > buffer.size()) return -1;
    const std::uint32_t names = buffer[at];
    if (names < 1 || names > 100) return -1;
    const std::uint32_t depth = buffer[at + 1];
    const std::size_t first = at + 3;
    if (first + names > buffer.size()) return -1;
    for (std::uint32_t k = 0; k < names && k < 10; ++k) {
      const int name = int(buffer[first + k]);
      // best starts at the largest value and the test is <=, so a record at the farthest depth can
      // still win.
      if (name != -1 && depth <= best) {
        best = depth;
        result = name;
      }
    }
    // Steps over the whole name list, names past the tenth included, or the next record would be
    // read from the wrong place.
    at = first + names;
  }
  return result;
}

void box_pick_atoms(std::span<const std::uint32_t> buffer, int hits, int n_atoms,
                    std::span<std::uint8_t> selected) {
  std::size_t at = 0;
  for (int h = 0; h < hits && at + 3 <= buffer.size(); ++h) {
    const std::uint32_t names = buffer[at];
    const std::size_t first = at + 3;
    // A broken record ends the scan but keeps the atoms marked so far.
    if (names == 0 || first + names > buffer.size()) return;
    const int last = int(buffer[first + names - 1]);
    if (last >= 0 && last < n_atoms && std::size_t(last) < selected.size())
      selected[std::size_t(last)] = 1;
    at = first + names;
  }
}

}  // namespace orvane
