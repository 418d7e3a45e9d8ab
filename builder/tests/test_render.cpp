// The drawing tables and the pick rules.
#include <gtest/gtest.h>

#include <vector>

#include "builder/core/render.h"
#include "viewer/calc/scene.h"

namespace orvane {
namespace {

// Each row gives a mode and a bond code with the pieces expected for them. Mode 2, code 2 yields
// three solid pieces at -0.4, 0 and 0.4 with radius factor 0.55, while mode 8 draws the same code
// tighter, at 0.14 and factor 0.65.
TEST(BuilderRender, BondPiecesPerCode) {
  struct Case {
    int mode, code, n;
    // Only the first n offsets and kinds of a row are compared; the rest is padding.
    double offsets[3];
    PieceKind kinds[3];
    double factor;
  } cases[] = {
      {2, 0, 1, {0, 0, 0}, {PieceKind::solid}, 1.0},
      {2, 1, 2, {-0.2, 0.2, 0}, {PieceKind::solid, PieceKind::solid}, 1.0},
      {2, 2, 3, {-0.4, 0.0, 0.4}, {PieceKind::solid, PieceKind::solid, PieceKind::solid}, 0.55},
      {8, 2, 3, {-0.14, 0.0, 0.14}, {PieceKind::solid, PieceKind::solid, PieceKind::solid}, 0.65},
      {2, 3, 1, {0, 0, 0}, {PieceKind::dashed}, 1.0},
      {5, 4, 2, {-0.15, 0.15, 0}, {PieceKind::solid, PieceKind::dashed}, 1.0},
      {5, 5, 3, {0.0, 0.3, 0.6}, {PieceKind::solid, PieceKind::solid, PieceKind::dashed}, 1.0},
      {1, -2, 1, {0, 0, 0}, {PieceKind::sparse}, 1.0},
      {3, 1, 2, {0, 0, 0}, {PieceKind::solid, PieceKind::solid}, 1.0},  // Tube: no spacing
  };
  for (const Case& c : cases) {
    const BondPieces p = bond_pieces(c.mode, c.code);
    ASSERT_EQ(p.n, c.n) << c.mode << " " << c.code;
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(p.offset[i], c.offsets[i], 1e-15) << c.mode << " " << c.code << " " << i;
      EXPECT_EQ(p.kind[i], c.kinds[i]) << c.mode << " " << c.code << " " << i;
    }
    // The comparison is exact, so the factor has to keep double precision: 0.55 rounded to float
    // would already differ.
    EXPECT_EQ(p.radius_factor, c.factor);
  }
  // A double bond in Ball&Stick: two cylinders 0.4 bohr apart.
  const BondPieces d = bond_pieces(2, 1);
  EXPECT_NEAR(d.offset[1] - d.offset[0], 0.4, 1e-15);
}

TEST(BuilderRender, ShellsAndDetail) {
  // Modes 1 to 4 grow by 0.15 angstrom a step, converted to bohr: mode 2 gives 2 * 0.15 *
  // 1.8897266 = 0.566918. Mode 0 has no shell.
  const double want[9] = {0.0, 0.15f * 1.8897266f, 2 * 0.15f * 1.8897266f,
                          double(3.0f * 0.15f * 1.8897266f), double(4.0f * 0.15f * 1.8897266f),
                          0.283459, 0.2267672, 0.283459, 0.283459};
  for (int m = 0; m < 9; ++m) EXPECT_NEAR(selection_shell_radius(m), want[m], 1e-6) << m;
  EXPECT_NEAR(selection_shell_radius(2), 0.566918, 1e-6);
  EXPECT_NEAR(selection_shell_radius(4), 1.133836, 1e-6);
  // Detail by distance: the quality up to 25 bohr, 3 beyond 100.
  EXPECT_EQ(lod_segments(26, 200.0), 3);
  EXPECT_EQ(lod_segments(26, 25.0), 26);
  // The result is truncated: 26 - 23 * 0.5 = 14.5 gives 14. At 25 bohr the same formula would give
  // 20, so the count drops at once when that limit is passed.
  EXPECT_EQ(lod_segments(26, 50.0), int(26 - (26 - 3) * 50.0 / 100.0));
}

TEST(BuilderRender, PickRules) {
  using B = std::vector<std::uint32_t>;
  const std::uint32_t none = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    // A record is its name count, two depths, then that many names; hits says how many records to
    // read.
    B buf;
    int hits, want;
  } cases[] = {
      {"no hits", {}, 0, -1},
      {"the nearer record", B{1, 500, 600, 3, 1, 200, 300, 7}, 2, 7},
      {"equal depths: the later", B{1, 200, 300, 3, 1, 200, 300, 7}, 2, 7},
      {"a decoration's -1 is passed over", B{2, 100, 200, 4, none, 1, 300, 400, 2}, 2, 4},
      {"only decorations", B{1, 100, 200, none}, 1, -1},
      {"a bad name count ends the scan", B{1, 900, 901, 5, 0, 10, 11}, 2, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(builder_pick_result(c.buf, c.hits), c.want) << c.what;
  // The box takes each record's last name when it is an atom, depth aside.
  const B box{2, 10, 20, 0, none, 1, 900, 901, 1, 1, 5, 6, 7};
  // The first record ends in the decoration's name, so its atom 0 stays unselected, although a
  // single pick would step back to it. The last record's 7 lies outside the three atoms.
  std::vector<std::uint8_t> sel(3, 0);
  box_pick_atoms(box, 3, 3, sel);
  EXPECT_EQ(sel, (std::vector<std::uint8_t>{0, 1, 0}));
}

}  // namespace
}  // namespace orvane
