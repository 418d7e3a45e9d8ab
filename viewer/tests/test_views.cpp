// The program under Xvfb on the molecules of tools/make_orvane_view_fixtures.py:
// - large and displaced molecules open with every atom inside the view, as
//   bright as a small molecule of their kind, against their pictures;
// - the force-field symbols of a file without bonds are the ones the typing
//   gives: "Auto Detect All" changes none;
// - result windows open centred on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/launch.h"
#include "viewer/gui/image.h"
#include "viewer/tests/runviewer.h"

namespace orvane {
namespace {

class Views : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    const std::string tool = std::string(XAL_SOURCE_DIR) + "/tools/make_orvane_view_fixtures.py";
    std::ostringstream msg;
    const pid_t pid = CreateChildProcess({"/usr/bin/python3", tool, dir_.path()}, -1, -1, -1, msg);
    ASSERT_GT(pid, 0) << msg.str();
    ASSERT_EQ(wait_child(pid, kScriptRunSeconds), 0);
  }
};

struct Drawn {
  int w = 0, h = 0;
  std::vector<std::array<double, 3>> atoms;  // x, y from the top left; depth
};

Drawn read_atoms(const std::string& path) {
  Drawn d;
  std::istringstream in(slurp(path));
  std::string word;
  in >> word >> d.w >> d.h;
  for (double x, y, z; in >> x >> y >> z;) d.atoms.push_back({x, y, z});
  return d;
}

// The share of its brightness the fog leaves the molecule: over the pixels
// the molecule covers without fog (a channel above the suite's tolerance),
// the mean ratio of the brightest channel with fog to that without. The
// geometry is the same, so the ratio is the fog's own factor.
double fog_share(const RgbImage& fog, const RgbImage& clear) {
  double sum = 0.0;
  long n = 0;
  for (std::size_t p = 0; p + 2 < clear.rgb.size() && p + 2 < fog.rgb.size(); p += 3) {
    const int c = std::max({clear.rgb[p], clear.rgb[p + 1], clear.rgb[p + 2]});
    if (c <= 8) continue;
    sum += double(std::max({fog.rgb[p], fog.rgb[p + 1], fog.rgb[p + 2]})) / c;
    ++n;
  }
  return n ? sum / double(n) : 0.0;
}

// Opens a file: its picture, the picture without fog and its atoms as drawn.
struct Opened {
  RgbImage img, clear;
  Drawn drawn;
};

// A molecule opens centred with every atom in the view, in front of the far
// plane and behind the near one, and the fog leaves its pixels as bright as
// those of a small molecule of the same kind; the picture is the committed
// one.
// ORVANE_WRITE_PICTURES=<folder> writes the pictures instead.
TEST_F(Views, LargeAndDisplacedMoleculesOpenInView) {
  struct Case {
    const char* file;
    const char* small;  // of the same elements
    int atoms;
  };
  const Case cases[] = {
      {"alkane", "butane", 1001},
      {"water_box", "water_one", 10002},
      {"caffeine_moved", "caffeine", 24},
  };
  const auto open = [this](const std::string& name, Opened& o) {
    const RunResult r = run({"--view", name + ".xlr"},
                            {"atoms " + file(name + ".atoms"), "png " + file(name + ".png"),
                             "menu /Options/Graphics", "scale Graphics Options|9|0",
                             "png " + file(name + "_clear.png"), "quit"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(read_png(file(name + ".png"), o.img)) << name;
    ASSERT_TRUE(read_png(file(name + "_clear.png"), o.clear)) << name;
    o.drawn = read_atoms(file(name + ".atoms"));
  };
  for (const Case& c : cases) {
    Opened big, small;
    open(c.file, big);
    open(c.small, small);
    ASSERT_EQ(int(big.drawn.atoms.size()), c.atoms) << c.file;
    ASSERT_GT(big.drawn.w, 0);
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    int outside = 0;
    for (const auto& a : big.drawn.atoms) {
      if (!(a[0] >= 0 && a[0] < big.drawn.w && a[1] >= 0 && a[1] < big.drawn.h && a[2] > 0 &&
            a[2] < 1))
        ++outside;
      for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], a[k]), hi[k] = std::max(hi[k], a[k]);
    }
    EXPECT_EQ(outside, 0) << c.file;
    // centred: the atoms' extent on screen about the middle within a tenth
    EXPECT_NEAR(0.5 * (lo[0] + hi[0]), 0.5 * big.drawn.w, 0.1 * big.drawn.w) << c.file;
    EXPECT_NEAR(0.5 * (lo[1] + hi[1]), 0.5 * big.drawn.h, 0.1 * big.drawn.h) << c.file;
    const double share = fog_share(big.img, big.clear), small_share = fog_share(small.img, small.clear);
    EXPECT_GE(share, small_share - 0.03) << c.file << " against " << c.small;
    const std::string picture = std::string("view_") + c.file + ".png";
    if (const char* out = std::getenv("ORVANE_WRITE_PICTURES")) {
      ASSERT_TRUE(write_png(std::string(out) + "/" + picture, big.img));
      continue;
    }
    RgbImage ref;
    ASSERT_TRUE(read_png(std::string(ORVANE_VIEWER_TEST_DATA) + "/pictures/" + picture, ref));
    EXPECT_GE(share_within(big.img, ref, 8), 0.995) << c.file;
  }
}

struct Atom {
  std::string symbol;
  double x, y, z;
};

std::vector<Atom> coord_atoms(const std::string& path) {
  std::istringstream in(slurp(path));
  std::string line;
  std::vector<Atom> atoms;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    Atom a;
    if (w >> a.x >> a.y >> a.z >> a.symbol) atoms.push_back(a);
  }
  return atoms;
}

int neighbours(const std::vector<Atom>& atoms, std::size_t i, const char* symbol, double within) {
  int n = 0;
  for (std::size_t j = 0; j < atoms.size(); ++j) {
    if (j == i || (symbol && atoms[j].symbol != symbol)) continue;
    const double d = std::hypot(atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y,
                                atoms[i].z - atoms[j].z);
    if (d < within) ++n;
  }
  return n;
}

// Caffeine from a file without bonds: the first list of the Force Field
// Symbols window types every H as a hydrogen bonded once, the methyl
// carbons (three H within 1.2 A) as sp3 and the carbonyl oxygens (one
// neighbour) as sp2; "Auto Detect All" then changes no symbol.
TEST_F(Views, ForceFieldSymbolsAreTheTypingsOwn) {
  const std::vector<Atom> atoms = coord_atoms(file("caffeine.xlr"));
  ASSERT_EQ(atoms.size(), 24u);
  struct Field {
    const char* item;
    const char *h, *methyl, *carbonyl;
  };
  const Field fields[] = {{"UFF based", "H_", "C_3", "O_2"},
                          {"Sybyl based", "H     hydrogen", "C.3   carbon sp3", "O.2   oxygen sp2"}};
  for (const Field& f : fields) {
    const std::string W = "Force Field Symbols";
    const RunResult r = run({"--view", "caffeine.xlr"},
                            {std::string("menu /Display/Bonding/") + f.item, "texts " + W + "|" + file("t1.txt"),
                             "button " + W + "|  Auto Detect All  ", "texts Orvane|" + file("m.txt"),
                             "respond -5", "texts " + W + "|" + file("t2.txt"),
                             "button " + W + "|  Cancel  ", "quit"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string t1 = slurp(file("t1.txt"));
    EXPECT_EQ(slurp(file("t2.txt")), t1) << f.item;
    EXPECT_NE(slurp(file("m.txt")).find("No Symbols changed."), std::string::npos)
        << f.item << "\n" << slurp(file("m.txt"));
    // the rows: "label <symbol><n> " then "entry <type>"
    std::vector<std::string> shown(atoms.size());
    std::istringstream in(t1);
    std::string line, label;
    while (std::getline(in, line)) {
      if (line.starts_with("label ")) label = line.substr(6);
      if (!line.starts_with("entry ")) continue;
      std::size_t k = 0;
      while (k < label.size() && std::isalpha(static_cast<unsigned char>(label[k]))) ++k;
      const int n = std::atoi(label.c_str() + k);
      if (n >= 1 && n <= int(atoms.size())) shown[std::size_t(n - 1)] = line.substr(6);
    }
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      const Atom& a = atoms[i];
      const char* want = nullptr;
      if (a.symbol == "H") want = f.h;
      if (a.symbol == "C" && neighbours(atoms, i, "H", 1.2) == 3) want = f.methyl;
      if (a.symbol == "O" && neighbours(atoms, i, nullptr, 1.6) == 1) want = f.carbonyl;
      if (want) {
        EXPECT_EQ(shown[i], want) << f.item << " atom " << i + 1 << " " << a.symbol;
      } else {
        EXPECT_FALSE(shown[i].empty()) << f.item << " atom " << i + 1;
      }
    }
  }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Result windows open centred on the 1280 x 1024 screen, inside it.
TEST_F(Views, ResultWindowsOpenCentredOnTheScreen) {
  std::filesystem::copy_file(std::string(ORVANE_VIEWER_TEST_DATA) + "/water_results.xlr",
                             file("water_results.xlr"));
  const char* const titles[] = {"Vibrational Frequencies", "NMR", "Geometry Optimization",
                                "Graphics Options"};
  const char* const items[] = {"/Window/Vib. Frequencies", "/Window/NMR",
                               "/Window/Optimization Hist.", "/Options/Graphics"};
  std::vector<std::string> script;
  for (int k = 0; k < 4; ++k) {
    script.push_back(std::string("menu ") + items[k]);
    script.push_back(std::string("texts ") + titles[k] + "|" + file("t.txt"));
  }
  script.insert(script.end(), {"report " + file("r.txt"), "quit"});
  const RunResult r = run({"--view", "water_results.xlr"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rep = slurp(file("r.txt"));
  for (const char* t : titles) {
    const auto at = rep.find(std::string("window ") + t + "|");
    ASSERT_NE(at, std::string::npos) << t << "\n" << rep;
    std::istringstream in(rep.substr(rep.find('|', at) + 1));
    int x = -1, y = -1, w = 0, h = 0;
    in >> x >> y >> w >> h;
    EXPECT_GE(x, 0) << t;
    EXPECT_GE(y, 0) << t;
    EXPECT_LE(x + w, 1280) << t;
    EXPECT_LE(y + h, 1024) << t;
    EXPECT_NEAR(x, (1280 - w) / 2, 1) << t;
    EXPECT_NEAR(y, (1024 - h) / 2, 1) << t;
  }
}

}  // namespace
}  // namespace orvane
