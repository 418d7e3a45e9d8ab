// The builder's drawing tables without GL: selection-shell radii per view
// mode, how a bond code is drawn as parallel pieces, and the pick rule of
// a GL selection buffer. Lengths in bohr.
#pragma once
#include <cstdint>
#include <span>

namespace orvane {

double selection_shell_radius(int mode);
double builder_bond_spacing(int mode);

enum class PieceKind { solid, dashed, sparse };
struct BondPieces {
  int n = 0;                 // pieces drawn
  double offset[3] = {0, 0, 0};  // along the shift vector, bohr
  PieceKind kind[3] = {PieceKind::solid, PieceKind::solid, PieceKind::solid};
  double radius_factor = 1.0;
};
// Pieces of a bond of `code` in view mode `mode`: code + 1 pieces (one for
// -2, drawn sparse) at (o0 + i s) along the shift vector, o0 = -s/2 for
// codes 1 and 4 and -s for code 2; code 3 draws its first piece dashed,
// 4 its second dashed, 5 its third dashed; a hydrogen bond (6) one dashed
// piece; double pieces thinner in modes 2 and 8.
BondPieces bond_pieces(int mode, int code);

// The pick of a selection buffer: over the records in order (a name count
// outside 1..100 ends the scan with -1), of each record its first 10
// names; a name other than -1 whose record's minimum depth is at most the
// best so far wins, so the nearest item wins and the later on a tie.
int builder_pick_result(std::span<const std::uint32_t> buffer, int hits);
// The last name of every record that is an atom (0 <= name < n_atoms).
void box_pick_atoms(std::span<const std::uint32_t> buffer, int hits, int n_atoms,
                    std::span<std::uint8_t> selected);

}  // namespace orvane
