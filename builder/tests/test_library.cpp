// The libraries without a display: tab order, block and template names,
// the configuration an element gets, the segment rules, and the shipped
// library read back through the viewer's readers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include "builder/core/library.h"
#include "viewer/calc/tests/molfix.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/readers.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using test::make_model;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;

constexpr int kC = 5, kN = 6, kO = 7, kH = 0, kCl = 16;
const std::string kLib = BUILDER_LIBRARY;

TEST(Library, FragmentTabOrder) {
  using V = std::vector<std::string>;
  struct Case {
    V folders, want;
  };
  const Case cases[] = {
      // among five: fourth, before the last folder, then the user's tab
      {{"RINGS", "ORGANOMETALLICS", "AMINO ACIDS", "TS", "GROUPS"},
       {"AMINO ACIDS", "GROUPS", "RINGS", "ORGANOMETALLICS", "TS", "USER LIB."}},
      // already second-to-last or last: where it is
      {{"A", "ORGANOMETALLICS", "Z"}, {"A", "ORGANOMETALLICS", "Z", "USER LIB."}},
      {{"A", "B", "ORGANOMETALLICS"}, {"A", "B", "ORGANOMETALLICS", "USER LIB."}},
      {{"ORGANOMETALLICS"}, {"ORGANOMETALLICS", "USER LIB."}},
      // byte order: upper case before lower case; only the exact name moves
      {{"b", "Organometallics", "C", "ORGANOMETALLICS2"},
       {"C", "ORGANOMETALLICS2", "Organometallics", "b", "USER LIB."}},
      {{}, {"USER LIB."}},
  };
  for (const Case& c : cases) EXPECT_EQ(fragment_tabs(c.folders), c.want);
  V many;
  for (int i = 0; i < 45; ++i) many.push_back("F" + std::to_string(100 + i));
  const V tabs = fragment_tabs(many);
  ASSERT_EQ(tabs.size(), 40u);
  EXPECT_EQ(tabs[38], "F138");
  EXPECT_EQ(tabs[39], "USER LIB.");
}

TEST(Library, BlockNames) {
  struct Case {
    int element, index;
    bool uff;
    const char* want;
  };
  for (const Case& c : {Case{kC, 17, false, "/b/Sybyl5.2/C_-17.xlr"},
                        Case{kCl, 1, true, "/b/Universal/Cl-01.xlr"},
                        Case{kH, 0, false, "/b/Sybyl5.2/H_-00.xlr"},
                        Case{25, 13, true, "/b/Universal/Fe-13.xlr"}})
    EXPECT_EQ(element_block_path("/b", c.uff, c.element, c.index), c.want) << c.want;
}

TEST(Library, ConfigurationOfAnElement) {
  const auto none = [](int) { return false; };
  const auto only = [](std::set<int> s) { return [s](int i) { return s.count(i) > 0; }; };
  struct Case {
    int element;
    bool unrestricted;
    int hybrid;
    std::function<bool(int)> readable;
    int chosen, n_available;
  };
  const Case cases[] = {
      {kC, false, 2, none, 17, 0},            // carbon: 17 without any block
      {kC, false, 2, only({2, 6}), 17, 2},    // and not the first available
      {kN, false, 2, only({1, 3}), 15, 2},    // nitrogen: 15
      {kO, false, 2, only({4, 1}), 1, 2},     // others: the first available
      {kO, false, 30, none, 21, 0},           // none: the index held within 21
      {kO, false, 3, none, 3, 0},
      {kO, true, 3, none, 0, 22},             // unrestricted: every button
      {kC, true, 3, none, 17, 22},
  };
  for (const Case& c : cases) {
    const ConfigChoice got = choose_configuration(c.element, c.unrestricted, c.hybrid, c.readable);
    EXPECT_EQ(got.chosen, c.chosen) << c.element << " " << c.hybrid;
    int n = 0;
    for (bool a : got.available) n += a;
    EXPECT_EQ(n, c.n_available) << c.element;
  }
}

// The template of button 17 stands in for a missing carbon block: carbon
// with its default types at atom 0, four untyped free valences.
TEST(Library, MissingBlockFallsBackToTheTemplate) {
  TempDir d;
  fs::create_directories(d / "blocks/Sybyl5.2");
  Config c;
  c.basic_blocks_path = d / "blocks";
  const std::vector<TemplateEntry> t = template_entries(kLib + "/templates");
  ASSERT_EQ(t.size(), 22u);
  std::ostringstream err;
  auto m = load_configuration(c, false, kC, 17, t[17].file, err);
  ASSERT_TRUE(m) << err.str();
  ASSERT_EQ(m->n_atoms, 5);
  EXPECT_EQ(m->atom_types[0], kC);
  EXPECT_EQ(m->atom_sybyl_types[0], get_sybyl_type_num("C.3"));
  EXPECT_EQ(m->atom_uff_types[0], get_uff_type_num("C_3"));
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(m->atom_types[std::size_t(i)], kElementOO);
    EXPECT_EQ(m->atom_sybyl_types[std::size_t(i)], 32);
    EXPECT_EQ(m->atom_uff_types[std::size_t(i)], 0);
  }
  // no block and no template: nothing
  EXPECT_FALSE(load_configuration(c, false, kC, 17, d / "none.xlr", err));
  // the shipped block is read when it is there
  c.basic_blocks_path = kLib + "/blocks";
  auto b = load_configuration(c, true, kN, 15, "", err);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->atom_types[0], kN);
  EXPECT_EQ(b->n_atoms, 4);
}

TEST(Library, TemplateButtons) {
  TempDir d;
  for (const char* f : {"01-Terminal.xlr", "01-Terminal.xpm", "02-NoPicture.xlr", "nodash.xlr",
                        "03-Dot", "notes.txt", "default.xpm"})
    write_file(d / f, "x");
  const std::vector<TemplateEntry> t = template_entries(d.path());
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].tooltip, "Terminal");
  EXPECT_EQ(t[0].on, d / "01-Terminal.xpm");
  EXPECT_EQ(t[0].off, d / "default.xpm");
  EXPECT_EQ(t[1].tooltip, "NoPicture");
  EXPECT_EQ(t[1].on, d / "default.xpm");
  EXPECT_EQ(t[2].file, d / "nodash.xlr");
  EXPECT_EQ(t[2].tooltip, "");
  EXPECT_TRUE(template_entries(d / "missing").empty());
}

TEST(Library, FragmentNamesAndSaveNames) {
  TempDir d;
  for (const char* f : {"b.xlf", "a.xlf", "c.txt", "x.y.xlf", "B.xlf"}) write_file(d / f, "");
  EXPECT_EQ(fragment_names(d.path()), (std::vector<std::string>{"B", "a", "b", "x.y"}));
  EXPECT_TRUE(fragment_names(d / "missing").empty());
  struct Case {
    const char* text;
    const char* want;
  };
  for (const Case& c : {Case{"ring", "ring.xlf"}, Case{"ring.xlf", "ring.xlf"},
                        Case{"a.xlf.old", "a.xlf.old"}, Case{"", ""}, Case{"r.x", "r.x.xlf"}})
    EXPECT_EQ(add_ext_user_fragment(c.text), c.want);
  Config c;
  c.fragmentlib_path = "/lib";
  c.user_fragmentlib_path = "/home/u/frag";
  EXPECT_EQ(fragment_tab_dir(c, "RINGS"), "/lib/RINGS");
  EXPECT_EQ(fragment_tab_dir(c, "USER LIB."), "/home/u/frag");
}

TEST(Library, AttachmentAtomOfAFragment) {
  const int oo = kElementOO;
  struct Case {
    std::unique_ptr<Model> m;
    int want;
  };
  Case cases[] = {
      // a free valence first, wherever it is
      {make_model({{kC, 0, 0, 0}, {kH, 2, 0, 0}, {oo, -1, 0, 0}}, {{0, 1, 0}, {0, 2, 0}}), 2},
      // the hydrogen of an O-H is passed over for a C-H
      {make_model({{kO, 0, 0, 0}, {kH, 1.8, 0, 0}, {kC, -2.7, 0, 0}, {kH, -4, 0, 0}},
                  {{0, 1, 0}, {0, 2, 0}, {2, 3, 0}}),
       3},
      // only O-H hydrogens: the first of them
      {make_model({{kO, 0, 0, 0}, {kH, 1.8, 0, 0}, {kH, -1.8, 0, 0}}, {{0, 1, 0}, {0, 2, 0}}), 1},
      // a double bond is no attachment
      {make_model({{kC, 0, 0, 0}, {kO, 2.3, 0, 0}}, {{0, 1, 1}}), -1},
      {make_model({{kC, 0, 0, 0}}), -1},
  };
  for (Case& c : cases) EXPECT_EQ(find_attach_atom(c.m.get()), c.want);
  EXPECT_EQ(find_attach_atom(nullptr), -1);
}

TEST(Library, SegmentZoomAndCentring) {
  auto m = make_model({{kC, 1, 2, 3}, {kC, 5, 10, 4}});
  m->box_min[0] = -1; m->box_max[0] = 3;   // half width 2
  m->box_min[1] = -10; m->box_max[1] = 10;  // half height 10: the larger
  EXPECT_FLOAT_EQ(segment_zoom(*m, false), float(2.414213562373095 * 10));
  EXPECT_FLOAT_EQ(segment_zoom(*m, true), 10.0f);
  m->box_min[1] = -1; m->box_max[1] = 1;
  EXPECT_FLOAT_EQ(segment_zoom(*m, false), 10.0f);  // small: at least 10
  center_segment(*m);
  const double want[2][3] = {{-2, -4, -0.5}, {2, 4, 0.5}};
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(m->atom_coords[i][k], want[i][k]);
  EXPECT_EQ(m->box_min[1], -1);  // the box is not touched
  // middle-button drags: 40 bohr per area height, within 5 and 120
  struct Drag {
    float zoom;
    int y;
    float y0;
    float want;
  };
  for (const Drag& d : {Drag{10, 150, 100, 20}, Drag{10, 0, 100, 5}, Drag{100, 400, 0, 120},
                        Drag{6, 90, 100, 5}, Drag{119, 105, 100, 120}})
    EXPECT_FLOAT_EQ(segment_zoom_drag(d.zoom, d.y, d.y0, 200), d.want);
}

TEST(Library, AttachmentPick) {
  // H0-C1-H2 and a lone atom 3
  auto m = make_model({{kH, -2, 0, 0}, {kC, 0, 0, 0}, {kH, 2, 0, 0}, {kC, 9, 0, 0}},
                      {{0, 1, 0}, {1, 2, 0}});
  struct Case {
    std::vector<SegmentHit> hits;
    int want;
  };
  const Case cases[] = {
      {{{0, 900u}, {2, 500u}}, 2},          // the nearer terminal atom
      {{{2, 0x90000000u}, {0, 0x10000000u}}, 0},  // depths compare unsigned
      {{{1, 10u}}, -1},                      // two bonds: unchanged
      {{{3, 10u}}, -1},                      // no bond: unchanged
      {{{7, 10u}, {-1, 1u}}, -1},            // not an atom
      {{}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_attach_atom(*m, c.hits, -1), c.want);
  EXPECT_EQ(choose_attach_atom(*m, {{1, 1u}}, 2), 2);
}

// The shipped library through the viewer's readers: 22 templates with
// their pictures, free valences 0.525 angstrom from the centre in the
// shapes named, blocks for the elements with default types, fragments
// that read without a complaint.
TEST(Library, ShippedLibraryReadsBack) {
  Config c;
  std::ostringstream out, err;
  const std::vector<TemplateEntry> t = template_entries(kLib + "/templates");
  ASSERT_EQ(t.size(), 22u);
  const int valences[22] = {0, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6, 6, 3, 5, 4, 6, 4, 4, 4};
  const double tet = std::acos(-1.0 / 3.0);
  for (int i = 0; i < 22; ++i) {
    EXPECT_TRUE(fs::is_regular_file(t[std::size_t(i)].on)) << i;
    EXPECT_TRUE(fs::is_regular_file(t[std::size_t(i)].off)) << i;
    EXPECT_EQ(t[std::size_t(i)].on.find("default.xpm"), std::string::npos) << i;
    ReadFlags f;
    auto m = get_input(t[std::size_t(i)].file, f, c, out, err);
    ASSERT_TRUE(m) << t[std::size_t(i)].file;
    ASSERT_EQ(m->n_atoms, valences[i] + 1) << i;
    EXPECT_EQ(m->n_bonds, valences[i]) << i;
    for (int a = 1; a < m->n_atoms; ++a) {
      EXPECT_EQ(m->atom_types[std::size_t(a)], kElementOO);
      double r = 0;
      for (int k = 0; k < 3; ++k) r += std::pow(m->atom_coords[a][k] - m->atom_coords[0][k], 2);
      EXPECT_NEAR(std::sqrt(r), 0.525 * kBohrPerAngstrom, 1e-6) << i;
    }
    if (i == 15 || i == 17) {  // pyramidal and tetrahedral: every angle 109.47
      for (int a = 1; a < m->n_atoms; ++a)
        for (int b = a + 1; b < m->n_atoms; ++b) {
          double d = 0, na = 0, nb = 0;
          for (int k = 0; k < 3; ++k) {
            d += m->atom_coords[a][k] * m->atom_coords[b][k];
            na += m->atom_coords[a][k] * m->atom_coords[a][k];
            nb += m->atom_coords[b][k] * m->atom_coords[b][k];
          }
          EXPECT_NEAR(std::acos(d / std::sqrt(na * nb)), tet, 1e-6) << i;
        }
    }
  }
  EXPECT_NE(t[17].tooltip.find("Tetrahedral"), std::string::npos);
  EXPECT_NE(t[15].tooltip.find("Pyramidal"), std::string::npos);
  // a block for every element with a default Sybyl type, and every element
  // up to Lr in the Universal folder
  for (int e = 0; e < 103; ++e) {
    bool syb = false, uff = false;
    for (int i = 0; i < 22; ++i) {
      syb = syb || fs::exists(element_block_path(kLib + "/blocks", false, e, i));
      uff = uff || fs::exists(element_block_path(kLib + "/blocks", true, e, i));
    }
    EXPECT_EQ(syb, sybyl_types[std::size_t(e)] != 0) << e;
    EXPECT_TRUE(uff) << e;
  }
  // the fragment tabs and their files, bonds 0.9 to 2.3 angstrom long
  const std::vector<std::string> tabs = fragment_tabs(fragment_folders(kLib + "/fragments"));
  EXPECT_EQ(tabs, (std::vector<std::string>{"AMINO ACIDS", "GROUPS", "RINGS", "ORGANOMETALLICS",
                                            "SOLVENTS", "USER LIB."}));
  int files = 0;
  for (std::size_t k = 0; k + 1 < tabs.size(); ++k)
    for (const std::string& n : fragment_names(kLib + "/fragments/" + tabs[k])) {
      std::ostringstream e2;
      ReadFlags f;
      auto m = get_input(kLib + "/fragments/" + tabs[k] + "/" + n + ".xlf", f, c, out, e2);
      ASSERT_TRUE(m) << n;
      EXPECT_EQ(e2.str(), "") << n;
      EXPECT_GT(m->n_bonds, 0) << n;
      for (int j = 0; j < m->n_bonds; ++j) {
        const int a = m->bonds[j][0], b = m->bonds[j][1];
        double r = 0;
        for (int q = 0; q < 3; ++q) r += std::pow(m->atom_coords[a][q] - m->atom_coords[b][q], 2);
        r = std::sqrt(r) / kBohrPerAngstrom;
        const bool valence = m->atom_types[std::size_t(a)] == kElementOO ||
                             m->atom_types[std::size_t(b)] == kElementOO;
        EXPECT_NEAR(r, valence ? 0.525 : 1.6, valence ? 1e-6 : 0.7) << n << " bond " << j;
      }
      for (int a = 0; a < m->n_atoms; ++a) {
        const int el = m->atom_types[std::size_t(a)];
        EXPECT_TRUE(el < 103 || el == kElementOO) << n;
        if (el < 103 && el != 25 && el != 23 && el != 27) {  // Fe, Cr, Ni: no Sybyl type
          EXPECT_NE(m->atom_sybyl_types[std::size_t(a)], 32) << n << " atom " << a;
        }
        if (el < 103) {
          EXPECT_NE(m->atom_uff_types[std::size_t(a)], 0) << n << " atom " << a;
        }
      }
      ++files;
    }
  EXPECT_GE(files, 15);
}

// The shipped configuration names the libraries: found from the build tree.
TEST(Library, DefaultConfigurationNamesTheLibraries) {
  Config c;
  std::ostringstream err;
  read_conf_file(ORVANE_SOURCE_CONF_FOR_TESTS, c, [](const std::string& n) -> std::optional<std::string> {
    if (n == "HOME") return std::string("/home/u");
    return std::nullopt;
  }, err);
  EXPECT_EQ(err.str(), "");
  for (const std::string* p : {&c.basic_blocks_path, &c.custom_blocks_path, &c.fragmentlib_path})
    EXPECT_TRUE(fs::is_directory(*p)) << *p;
  EXPECT_TRUE(fs::exists(c.basic_blocks_path + "/Sybyl5.2/C_-17.xlr"));
  EXPECT_EQ(c.user_fragmentlib_path, "/home/u/.orvane/fragments");
}

}  // namespace
}  // namespace orvane
