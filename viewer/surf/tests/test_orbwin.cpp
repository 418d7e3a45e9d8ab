// The orbital window's list, level and diagram numbers on the water 6-31G
// fixture and a small open-shell file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/readers.h"
#include "viewer/surf/gridvalues.h"
#include "viewer/surf/orbwin.h"
#include "viewer/surf/tests/surfcase.h"

namespace orvane {
namespace {

using test::read_fixture;
using test::read_text;

// Each call reads the fixture anew, so a test that changes its model does not disturb the others.
std::unique_ptr<Model> water() { return read_fixture("water_631g.xlr"); }

const char* const kOpen = test::kOpenShell;

// Only the texts are kept, in list order, so one comparison checks both the labels and their
// sequence.
std::vector<std::string> texts(const std::vector<OrbitalRow>& rows) {
  std::vector<std::string> t;
  for (const OrbitalRow& r : rows) t.push_back(r.text);
  return t;
}

TEST(OrbitalList, ClosedShellRows) {
  auto m = water();
  const PropBlock& p = *m->props;
  // A label is the zero-based selection plus one: the highest occupied orbital is selection 4 and
  // reads " 5 H".
  const std::vector<std::string> want = {"OFF", "Elect. D.", " 13 ", " 12 ", " 11 ", " 10 ", " 9 ",
                                         " 8 ", " 7 ", " 6 L", " 5 H", " 4 ", " 3 ", " 2 "};
  const auto rows = orbital_rows(p, false);
  EXPECT_EQ(texts(rows), want);  // 13 orbitals: the list starts at the last; the 1s is core
  for (const OrbitalRow& r : rows) {
    // The label has to lead back to the selection it was made from, since row_selection gets
    // nothing but the text.
    EXPECT_EQ(row_selection(r.text), r.sel) << r.text;
    // Selection 4 is the last occupied orbital, so " 6 L" with selection 5 is the first row
    // flagged as unoccupied.
    EXPECT_EQ(r.unoccupied, r.sel > 4) << r.text;
  }
  auto full = want;
  // The full list adds the core orbital at the end, and its label has no trailing blank, unlike
  // the other plain numbers.
  full.push_back(" 1");
  EXPECT_EQ(texts(orbital_rows(p, true)), full);
}

TEST(OrbitalList, OpenShellAndEmptyLists) {
  auto m = read_text(kOpen);
  EXPECT_EQ(texts(orbital_rows(*m->props, false)),
            (std::vector<std::string>{"OFF", "Elect. D.", "Spin D.", " 2 L", " 1 H"}));
  // With no occupied alpha orbital the numbered rows go, while the three fixed rows stay.
  m->props->homo_alpha = -1;
  EXPECT_EQ(texts(orbital_rows(*m->props, false)),
            (std::vector<std::string>{"OFF", "Elect. D.", "Spin D."}));
}

TEST(OrbitalLevel, SliderAndResets) {
  char buf[32];
  // Comparing the printed text fixes the level to six decimals. An orbital and the density share
  // one scale; the spin density's is far smaller.
  std::snprintf(buf, sizeof buf, "%f", iso_from_slider(0.5, 3));
  EXPECT_STREQ(buf, "0.040547");
  std::snprintf(buf, sizeof buf, "%f", iso_from_slider(0.5, kSelDensity));
  EXPECT_STREQ(buf, "0.040547");
  std::snprintf(buf, sizeof buf, "%f", iso_from_slider(0.5, kSelSpin));
  EXPECT_STREQ(buf, "0.000608");
  struct Case {
    int last, sel;
    bool reset;
  };
  // The level survives a step between two orbitals (4 to 5) and a switch to OFF. It resets on the
  // first selection (last is -100), on a change of kind, and on the way back from OFF.
  for (const Case& c : {Case{-100, 4, true}, Case{-100, kSelNone, true}, Case{4, 5, false},
                        Case{4, kSelNone, false}, Case{4, kSelDensity, true},
                        Case{kSelDensity, 4, true}, Case{kSelNone, 4, true},
                        Case{kSelDensity, kSelSpin, true}})
    EXPECT_EQ(level_resets(c.last, c.sel), c.reset) << c.last << " -> " << c.sel;
}

TEST(LevelDiagram, RangesHeightsAndPicks) {
  auto m = water();
  const PropBlock& p = *m->props;
  // Of the 13 orbitals index 12 is the top one and index 1 the lowest one shown, as index 0 is the
  // core orbital.
  const double top_e = p.mo_energies[0][12], bot_e = p.mo_energies[0][1];
  const float def[2] = {0, 0}, full[2] = {kFullZoom, kFullZoom}, user[2] = {-1.0f, 0.5f};
  // Zoom 0, 0 cuts the bottom at -2.5 and follows the top level; full zoom goes down to the lowest
  // shown level; other pairs are taken as they stand. -1 and 0.5 are exact as floats, so equality
  // holds.
  EnergyRange r = diagram_range(p, 0, 0, def, 12, 1);
  EXPECT_EQ(r.low, -2.5);
  EXPECT_EQ(r.high, top_e);
  r = diagram_range(p, 0, 0, full, 12, 1);
  EXPECT_EQ(r.low, bot_e);
  r = diagram_range(p, 0, 0, user, 12, 1);
  EXPECT_EQ(r.low, -1.0);
  EXPECT_EQ(r.high, 0.5);
  const EnergyRange d = diagram_range(p, 0, 0, def, 12, 1);
  // Heights count from the bottom: in an area of 500 the range fills 35 to 455, which leaves 45
  // pixels free at the top.
  EXPECT_DOUBLE_EQ(level_height(-2.5, d, 500, false), 35.0);
  EXPECT_DOUBLE_EQ(level_height(top_e, d, 500, false), 455.0);
  EXPECT_DOUBLE_EQ(level_height(0.0, d, 500, true), 455.0);  // occupation 0 at the top
  EXPECT_DOUBLE_EQ(level_height(2.0, d, 500, true), 35.0);
  // the top level's line is 45 pixels from the top of the area
  EXPECT_EQ(pick_level(p, 0, 0, d, 12, 60, 45, 150, 500), 12);
  // Picks count y from the top, so the line is at 500 - 455 = 45, and a click two pixels off still
  // hits it.
  EXPECT_EQ(pick_level(p, 0, 0, d, 12, 60, 43, 150, 500), 12);
  EXPECT_EQ(pick_level(p, 0, 0, d, 11, 60, 45, 150, 500), -1);  // past the shown ones
  // Across the width of 150, x = 25 misses and x = 26 hits, so the left end of the line lies
  // between them.
  EXPECT_EQ(pick_level(p, 0, 0, d, 12, 25, 45, 150, 500), -1);
  EXPECT_EQ(pick_level(p, 0, 0, d, 12, 140, 45, 150, 500), -1);
  EXPECT_EQ(pick_level(p, 0, 0, d, 12, 26, 45, 150, 500), 12);
  // the 1s orbital lies below the default range
  const int core_line = int(500 - level_height(p.mo_energies[0][0], d, 500, false));
  EXPECT_EQ(pick_level(p, 0, 0, d, 12, 60, core_line, 150, 500), -1);
}

TEST(LevelDiagram, Texts) {
  auto w = water();
  EXPECT_EQ(diagram_subtitle(*w->props, 0, 0), "Closed Shell");
  auto m = read_text(kOpen);
  const PropBlock& p = *m->props;
  EXPECT_EQ(diagram_subtitle(p, 0, 1), "Molecular Beta Orbitals");
  EXPECT_EQ(diagram_subtitle(p, 1, 0), "Localized Alpha Orbitals");
  // The last argument is a zero-based index, shown as #1 for 0. The eV figure follows from the
  // Hartree one: -0.600 * 27.211 = -16.327.
  EXPECT_EQ(orbital_caption(p, 0, 0, 0), "Orbital#1  E= -0.600 Eh (-16.327 eV) HOMO");
  EXPECT_EQ(orbital_caption(p, 0, 1, 1), "Orbital#2  E=  0.700 Eh ( 19.048 eV) LUMO");
  EXPECT_EQ(orbital_caption(p, 0, 0, kSelDensity), "");
}

}  // namespace
}  // namespace orvane
