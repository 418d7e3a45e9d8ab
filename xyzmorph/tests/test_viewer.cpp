// The viewer's converter table runs "xyzmorph <file> inp" and reads what it
// prints as a viewer file: the molecule arrives whole, in bohr.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "viewer/core/config.h"
#include "viewer/core/elements.h"
#include "viewer/core/readers.h"

namespace {

// Needs the built converter: XYZMORPH_PROGRAM is entered for the "inp" suffix, so get_input has to
// run it on the deck and read back its block.
TEST(ViewerConverter, DeckThroughTheConverterTable) {
  std::string t = (std::filesystem::temp_directory_path() / "xyzmorph-viewer-XXXXXX").string();
  ASSERT_NE(::mkdtemp(t.data()), nullptr);
  const std::string deck = t + "/water.inp";
  std::ofstream(deck) << "TEXT=water\nGEOM=XAL\nO 0.0 0.0 0.0\nH 0.0 0.757 0.586\n"
                         "H 0.0 -0.757 0.586\nBASIS=6-31g*\nSCF\n";
  orvane::Config c;
  c.converters = {{"inp", XYZMORPH_PROGRAM, "inp"}};
  orvane::ReadFlags flags;
  std::ostringstream out, err;
  auto m = orvane::get_input(deck, flags, c, out, err);
  // Removed before the result is checked, so a failed read leaves no folder behind.
  std::filesystem::remove_all(t);
  ASSERT_TRUE(m) << err.str();
  ASSERT_EQ(m->n_atoms, 3);
  // The deck's own values in angstrom, scaled to bohr below. They have at most three decimals and
  // lose nothing in the converter's six, which is why 1e-9 can hold.
  const double want[3][3] = {{0, 0, 0}, {0, 0.757, 0.586}, {0, -0.757, 0.586}};
  std::string o = "O", h = "H";
  const int zo = orvane::get_atom_type_num(o), zh = orvane::get_atom_type_num(h);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(m->atom_types[std::size_t(a)], a == 0 ? zo : zh);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(m->atom_coords[a][k], want[a][k] * orvane::kBohrPerAngstrom, 1e-9);
  }
}

}  // namespace
