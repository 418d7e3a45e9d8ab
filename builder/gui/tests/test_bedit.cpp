// Editing with the mouse in `orvane --build`, driven through its test
// script and checked on the saved builder file: insert by a click and not
// by a 4-pixel drag, connect, break, replace, the bond-order cycle, and the
// zoom drag held within its limits. Lengths against the builder's bond
// rules in closed form (sqrt(r1 r2) times the order factor, free valences
// at 0.525 angstrom).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/tests/runviewer.h"

namespace orvane {
namespace {

// Each test writes or names a start model, sends a list of mouse and menu steps to a run of the
// program, then parses the file that run saved and compares atoms, bonds and lengths. The zoom
// test reads view reports instead of a saved model. The fixture supplies the water model and step
// lists for saving and for leaving restricted mode; tests splice these around their own steps, and
// the order matters because each step acts on what the previous one left. Lengths are in bohr, so
// a free valence sits at about 0.992.
constexpr double kValence = 0.525 * 1.88972666351;  // bohr

// elements and xyz run in parallel: entry k of both is atom k + 1 of the file. Bonds keep the
// file's 1-based numbers, so subtract 1 before indexing with them.
struct Saved {
  std::vector<std::string> elements;
  std::vector<std::array<double, 3>> xyz;
  std::vector<std::array<int, 3>> bonds;  // 1-based atoms, file code (code + 1)
  double distance(int a, int b) const {  // 1-based
    const auto& p = xyz[std::size_t(a - 1)];
    const auto& q = xyz[std::size_t(b - 1)];
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
  }
  // Compares whole names, so a free valence, saved as "OO", is not counted as an "O".
  int count(const std::string& e) const { return int(std::count(elements.begin(), elements.end(), e)); }
};

// The atoms and bonds of a builder file (coordinates in bohr).
Saved read_saved(const std::string& path) {
  Saved s;
  std::istringstream in(slurp(path));
  std::string line, block;
  while (std::getline(in, line)) {
    if (line.starts_with("$")) {
      // Keeps only the keyword, so "$coord 0.52917706" becomes "$coord" and the factor after it is
      // dropped. "$end" has no space and is taken whole; it matches neither block, which ends the
      // reading of rows.
      block = line.substr(0, line.find(' '));
      continue;
    }
    std::istringstream w(line);
    if (block == "$coord") {
      std::array<double, 3> p{};
      std::string e;
      // A row lacking a number or the element is skipped, and both vectors grow together so that
      // their indices stay matched. The type names after the element are ignored.
      if (w >> p[0] >> p[1] >> p[2] >> e) {
        s.xyz.push_back(p);
        s.elements.push_back(e);
      }
    } else if (block == "$connectivity") {
      std::array<int, 3> b{};
      if (w >> b[0] >> b[1] >> b[2]) s.bonds.push_back(b);
    }
  }
  return s;
}

class BuilderEdit : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    // The O-H bonds start at about 1.809 bohr, not at the rule's sqrt(2.74 * 1.42) = 1.973. A test
    // that finds the rule's length therefore knows that the edit set it.
    write("water.xlb",
          "$ident: XLB (Orvane builder file)\n$coord 0.52917706\n"
          "   0.0000000000    0.2214000000    0.0000000000      O  O.3    O_3   \n"
          "   1.4309000000   -0.8857000000    0.0000000000      H  H      H_    \n"
          "  -1.4309000000   -0.8857000000    0.0000000000      H  H      H_    \n"
          "$connectivity\n1 2 1\n1 3 1\n$end\n");
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(file(name)) << text; }
  // The builder on a start file (none there: a new model of that name)
  // with the program's configuration, or the one named.
  RunResult run(const std::string& start, std::vector<std::string> script,
                const std::string& conf_file = "") {
    SetEnv conf("ORVANE_CONF", conf_file.empty() ? std::string(ORVANE_VIEWER_TEST_DATA) +
                                                       "/../../data/orvane.conf"
                                                 : conf_file);
    // The script is a by-value copy, so the caller's list does not gain the "quit" that ends each
    // run.
    script.push_back("quit");
    return Window::run({"--build", file(start)}, script);
  }
  std::vector<std::string> save_as(const std::string& name) {
    // The menu step opens the chooser and "choose" answers it, so the two must stay adjacent.
    return {"menu /File/Save As...", "choose " + file(name)};
  }
  std::vector<std::string> unrestricted() {
    // Changing the mode raises a message box; the second step deals with it before the script goes
    // on.
    return {"menu /Build/Mode/Unrestricted", "message " + file("mode.txt")};
  }
  static std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

// Carbon in its tetrahedral configuration (17) inserted by a click, a
// second one attached at a free valence, Hydrogen Fill: ethane. The same
// from the configuration's template when the element has no block.
TEST_F(BuilderEdit, EthaneFromTwoCarbonsAndHydrogenFill) {
  std::filesystem::create_directories(file("noblocks/Sybyl5.2"));
  std::filesystem::create_directories(file("noblocks/Universal"));
  for (const bool blocks : {true, false}) {
    if (!blocks) {
      std::istringstream in(slurp(std::string(ORVANE_VIEWER_TEST_DATA) + "/../../data/orvane.conf"));
      // The stream closes at the end of this block, so the rewritten configuration is flushed to
      // disk before the program starts.
      std::ofstream out(file("noblocks.conf"));
      for (std::string l; std::getline(in, l);)
        out << (l.starts_with("basic_blocks") ? "basic_blocks " + file("noblocks") : l) << "\n";
    }
    const std::string saved = blocks ? "ethane.xlb" : "ethane_t.xlb";
    // The click inserts a carbon as atom 1 with four free valences, and picking atom 2, one of
    // them, attaches the second carbon there. The new bond uses up one valence on each side: 4 + 4
    // - 2 = 6 are left for Hydrogen Fill, giving 8 atoms and 7 bonds.
    const RunResult r =
        run("empty.xlb",
            join({{"element C 17", "tool Add/Attach/Connect", "click 60 60", "pick atom 2",
                   "menu /Build/Hydrogen Fill"},
                  save_as(saved), {"view " + file("v.txt")}}),
            blocks ? "" : file("noblocks.conf"));
    ASSERT_EQ(r.status, 0) << r.err;
    const Saved s = read_saved(file(saved));
    ASSERT_EQ(s.elements.size(), 8u) << slurp(file(saved));
    EXPECT_EQ(s.bonds.size(), 7u);
    EXPECT_EQ(s.count("C"), 2);
    EXPECT_EQ(s.count("H"), 6);
    for (const auto& b : s.bonds) {
      const std::string e1 = s.elements[std::size_t(b[0] - 1)], e2 = s.elements[std::size_t(b[1] - 1)];
      EXPECT_EQ(b[2], 1);
      // C-C 2.93 bohr; C-H sqrt(2.93 1.42) = 2.040 bohr
      EXPECT_NEAR(s.distance(b[0], b[1]), e1 == e2 ? 2.93 : std::sqrt(2.93 * 1.42), 1e-6)
          << e1 << e2;
    }
    EXPECT_NE(slurp(file("v.txt")).find("undo Undo Hydrogen Fill\n"), std::string::npos)
        << slurp(file("v.txt"));
  }
}

TEST_F(BuilderEdit, BondOrderCyclesOnClicksOnly) {
  // O-H: single (file 1) -> double -> triple; a 4-pixel drag changes nothing
  const RunResult r =
      run("water.xlb", join({unrestricted(),
                             {"tool Bond Order", "pick bond 1", "pick bond 1", "pickdrag bond 1 4 0",
                              "pickdrag bond 1 0 -4", "report " + file("r.txt")},
                             save_as("bo.xlb")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Saved s = read_saved(file("bo.xlb"));
  ASSERT_EQ(s.bonds.size(), 2u);
  // Two clicks take the file code from 1 to 3. Had either drag counted as a click, the code would
  // have moved past 3.
  EXPECT_EQ(s.bonds[0], (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(s.bonds[1], (std::array<int, 3>{1, 3, 1}));
  // the triple bond's length: sqrt(2.74 1.42) times 0.7765176
  EXPECT_NEAR(s.distance(1, 2), std::sqrt(2.74 * 1.42) * 0.7765176, 1e-6);
}

TEST_F(BuilderEdit, BondOrderFullCycleReturnsToSingle) {
  std::vector<std::string> steps = unrestricted();
  steps.push_back("tool Bond Order");
  // Five clicks make one full turn; in file codes 1, 2, 3, 4, 5 and back to 1.
  for (int k = 0; k < 5; ++k) steps.push_back("pick bond 2");
  const RunResult r = run("water.xlb", join({steps, save_as("cycle.xlb")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Saved s = read_saved(file("cycle.xlb"));
  ASSERT_EQ(s.bonds.size(), 2u);
  EXPECT_EQ(s.bonds[1][2], 1);  // 0 -> 1 -> 2 -> 3 -> 4 -> 0
  // The order is the same as at the start but the length is not: 1.973 instead of 1.809 bohr shows
  // that the clicks did act on the bond.
  EXPECT_NEAR(s.distance(1, 3), std::sqrt(2.74 * 1.42), 1e-6);
}

TEST_F(BuilderEdit, BreakLeavesAFreeValenceOnEachSide) {
  const RunResult r =
      run("water.xlb", join({{"tool Break Bond", "pickdrag bond 1 0 4", "pick bond 1"},
                             save_as("broken.xlb")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Saved s = read_saved(file("broken.xlb"));
  // Three atoms plus one free valence on each side of the break make 5. The bonds are the
  // untouched O-H and one to each new valence, 3 in all.
  ASSERT_EQ(s.elements.size(), 5u);
  ASSERT_EQ(s.bonds.size(), 3u);
  EXPECT_EQ(s.count("OO"), 2);
  for (const auto& b : s.bonds) {
    const bool valence = s.elements[std::size_t(b[0] - 1)] == "OO" ||
                         s.elements[std::size_t(b[1] - 1)] == "OO";
    if (valence) EXPECT_NEAR(s.distance(b[0], b[1]), kValence, 1e-6);
  }
  // the hydrogen stays where it was
  EXPECT_NEAR(s.xyz[1][0], 1.4309, 1e-9);
}

TEST_F(BuilderEdit, ReplaceGivesTheNewElementItsBondLength) {
  // Replace is disabled in restricted mode, hence the mode change first. No element step is given,
  // so the builder's starting element, carbon, is what goes in.
  const RunResult r = run("water.xlb", join({unrestricted(),
                                             {"tool Replace", "pickdrag atom 3 4 4", "pick atom 3"},
                                             save_as("replaced.xlb")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Saved s = read_saved(file("replaced.xlb"));
  ASSERT_EQ(s.elements.size(), 3u);
  EXPECT_EQ(s.elements[2], "C");
  EXPECT_EQ(s.elements[1], "H");
  // sqrt(2.74 * 2.93) is about 2.833 bohr, against 1.809 for the hydrogen that was there.
  EXPECT_NEAR(s.distance(1, 3), std::sqrt(2.74 * 2.93), 1e-6);
}

TEST_F(BuilderEdit, ConnectJoinsTwoFreeValencesParents) {
  // two carbons, each with a free valence, on two molecules
  write("two.xlb",
        "$ident: XLB (Orvane builder file)\n$coord 0.52917706\n"
        "   0.0000000000    0.0000000000    0.0000000000      C  C.3    C_3   \n"
        "   1.0000000000    0.0000000000    0.0000000000      OO OO           \n"
        "   8.0000000000    1.0000000000    0.0000000000      C  C.3    C_3   \n"
        "   7.0000000000    1.0000000000    0.0000000000      OO OO           \n"
        "$connectivity\n1 2 1\n3 4 1\n$end\n");
  const RunResult r = run("two.xlb", join({{"tool Add/Attach/Connect", "pickdrag atom 2 to atom 4"},
                                           save_as("joined.xlb")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Saved s = read_saved(file("joined.xlb"));
  // Both free valences disappear and the carbons, atoms 1 and 3 before, become 1 and 2. They
  // started about 8.06 bohr apart, so reaching 2.93 also requires the molecules to be brought
  // together.
  ASSERT_EQ(s.elements.size(), 2u) << slurp(file("joined.xlb"));
  ASSERT_EQ(s.bonds.size(), 1u);
  EXPECT_EQ(s.bonds[0][2], 1);
  EXPECT_NEAR(s.distance(1, 2), 2.93, 1e-6);
}

TEST_F(BuilderEdit, InsertOnAClickAndNotOnAFourPixelDrag) {
  const RunResult r = run("water.xlb", join({{"tool Add/Attach/Connect", "drag 40 40 44 40",
                                              "drag 40 40 40 36", "click 40 40"},
                                             save_as("ins.xlb")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Saved s = read_saved(file("ins.xlb"));
  // Any growth beyond water's three atoms will do here; the second run, with the same drags but no
  // click, pins the insertion on the click.
  EXPECT_GT(s.elements.size(), 3u);
  // the same without the click inserts nothing
  const RunResult r2 = run("water.xlb", join({{"tool Add/Attach/Connect", "drag 40 40 44 40",
                                               "drag 40 40 40 36"},
                                              save_as("none.xlb")}));
  ASSERT_EQ(r2.status, 0) << r2.err;
  EXPECT_EQ(read_saved(file("none.xlb")).elements.size(), 3u);
}

TEST_F(BuilderEdit, ZoomDragHeldWithinFiveAndFourHundred) {
  // All three drags share one run, so each starts from the zoom the last one left: 40000 pixels
  // down reaches the upper limit, the same distance up the lower one, then a single pixel down.
  const RunResult r = run("water.xlb", {"drag 200 100 200 40100 2", "view " + file("far.txt"),
                                        "drag 200 40100 200 100 2", "view " + file("near.txt"),
                                        "drag 200 100 200 101 2", "view " + file("step.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The compared prefix includes the line end, so a value such as 4000 would not pass for 400.
  EXPECT_EQ(slurp(file("far.txt")).substr(0, 9), "zoom 400\n");
  EXPECT_EQ(slurp(file("near.txt")).substr(0, 7), "zoom 5\n");
  // One pixel away from the limit must change the zoom at once; the excess travel of the earlier
  // drag may not be stored up.
  EXPECT_NE(slurp(file("step.txt")).substr(0, 7), "zoom 5\n");
}

}  // namespace
}  // namespace orvane
