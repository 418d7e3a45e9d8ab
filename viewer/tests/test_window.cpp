// The program under Xvfb: start, the test entry's clicks, drags, menus and
// dialogs, File/Open through the chooser, the job output window, and one run
// driven through the X server by xdotool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "viewer/core/launch.h"
#include "viewer/core/tests/tmpdir.h"
#include "viewer/gui/image.h"
#include "viewer/tests/runviewer.h"

namespace orvane {
namespace {

TEST_F(Window, StartWithoutWindow) {
  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nOrvane Version: "), std::string::npos);
  EXPECT_NE(r.out.find("orvane --view [--stereo|--anitalias]"), std::string::npos);
  r = run({"--view", "--stereo", "water.xlr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No appropriate OpenGL-capable visual found."), std::string::npos);
  r = run({"--build", "mol.XLB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Invalid file type mol.XLB. Ignoring argument!\n"), std::string::npos);
  EXPECT_NE(r.out.find("The builder is not available in this build."), std::string::npos);
}

TEST_F(Window, PicksAndMeasures) {
  const RunResult r = run({"--view", "water.xlr"},
                    {"report " + file("r0.txt"), "click atom 2", "report " + file("r1.txt"),
                     "click atom 1", "report " + file("r2.txt"), "click atom 2",
                     "report " + file("r3.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string r0 = slurp(file("r0.txt")), r1 = slurp(file("r1.txt")),
                    r2 = slurp(file("r2.txt")), r3 = slurp(file("r3.txt"));
  EXPECT_NE(r0.find("title: Orvane: water.xlr\n"), std::string::npos) << r0;
  EXPECT_NE(r0.find("[LMB]-Rotate   [CMB]-Zoom"), std::string::npos);
  EXPECT_NE(r1.find("   2    H     0.757  -0.586   0.000    \n"), std::string::npos) << r1;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r2, m, std::regex(R"(Distance    \[  1,  2\]         =\s*([0-9.]+) A)")))
      << r2;
  EXPECT_NEAR(std::stod(m[1]), std::hypot(0.757, 0.586), 1e-4);
  // a second click deselects
  EXPECT_EQ(r3.find("   2    H "), std::string::npos) << r3;
  EXPECT_NE(r3.find("   1    O "), std::string::npos) << r3;
}

TEST_F(Window, DragRotatesClickPicks) {
  const RunResult r = run({"--view", "water.xlr"},
                    {"png " + file("a.png"), "drag atom 2 3 0", "report " + file("r1.txt"),
                     "png " + file("b.png"), "drag atom 2 4 0", "png " + file("c.png"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage a, b, c;
  ASSERT_TRUE(read_png(file("a.png"), a));
  ASSERT_TRUE(read_png(file("b.png"), b));
  ASSERT_TRUE(read_png(file("c.png"), c));
  // 3 pixels: a click (the atom is picked, nothing turns but its ring)
  EXPECT_NE(slurp(file("r1.txt")).find("   2    H "), std::string::npos);
  // 4 pixels: a rotation moves the molecule
  EXPECT_LT(share_within(b, c, 0), 1.0);
  EXPECT_GT(share_within(a, b, 8), 0.95);
}

TEST_F(Window, OpenThroughChooser) {
  const RunResult r = run({"--view", "water.xlr"},
                    {"report " + file("r0.txt"), "menu /File/_Open...", "choose " + file("bad.xlr"),
                     "report " + file("r1.txt"), "respond -5", "choose " + file("h_orbital.xlr"),
                     "report " + file("r2.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string r0 = slurp(file("r0.txt")), r2 = slurp(file("r2.txt"));
  EXPECT_NE(r0.find("sensitive /Display/Orbital: 0"), std::string::npos);
  EXPECT_NE(r2.find("title: Orvane: " + file("h_orbital.xlr")), std::string::npos) << r2;
  EXPECT_NE(r2.find("sensitive /Display/Orbital: 1"), std::string::npos) << r2;
  EXPECT_NE(r2.find("[H]  1 atoms"), std::string::npos) << r2;
}

TEST_F(Window, UnreadableFileIsReported) {
  // the error box is answered, then the chooser is on top again
  const RunResult r = run({"--view", "water.xlr"},
                    {"menu /File/Open...", "choose " + file("bad.xlr"), "respond -5",
                     "respond -6", "report " + file("r.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(file("r.txt")).find("title: Orvane: water.xlr"), std::string::npos);
}

TEST_F(Window, Dialogs) {
  const RunResult r = run({"--view", "water.xlr"},
                    {"dialog question " + file("q1.txt"), "respond 2",
                     "dialog coords " + file("c1.txt"), "coords 1.0 0 abc",
                     "dialog coords " + file("c2.txt"), "respond 0", "wait 100", "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(file("q1.txt")), "result 2\n");
  std::istringstream c1(slurp(file("c1.txt")));
  std::string word;
  int res = -1;
  double x = -1, y = -1, z = -1;
  c1 >> word >> res >> x >> y >> z;
  EXPECT_EQ(res, 1);
  EXPECT_NEAR(x, 1.88972666351, 1e-10);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(z, 0.0);
  EXPECT_EQ(slurp(file("c2.txt")).substr(0, 9), "result 0\n");
}

TEST_F(Window, SimpleProgress) {
  const RunResult r = run({"--view", "water.xlr"},
                          {"dialog progress " + file("p1.txt"), "wait 1500",
                           "dialog progress " + file("p2.txt"), "cancel", "wait 1000", "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expect;
  for (int k = 1; k < 10; ++k) expect += std::to_string(k) + " Step " + std::to_string(10 * k) + "% 0\n";
  expect += "10 closed 0\n";
  EXPECT_EQ(slurp(file("p1.txt")), expect);
  // Cancel from step 3 on: the next update stops with -1 and the window is gone
  const std::string p2 = slurp(file("p2.txt"));
  ASSERT_FALSE(p2.empty());
  const std::string last = p2.substr(p2.rfind('\n', p2.size() - 2) + 1);
  EXPECT_NE(last.find(" closed -1\n"), std::string::npos) << p2;
  EXPECT_LT(std::stoi(last), 10) << p2;
}

TEST_F(Window, EveryMenuItemOnce) {
  // the modal ones are answered; Contents would start the help viewer
  std::vector<std::string> s;
  for (const char* p :
       {"/Options/Background", "/Options/Graph Background", "/Options/Graph Plot",
        "/Options/Graphics", "/Display/View Mode/CPK", "/Display/View Mode/Ball&Stick",
        "/Display/View Mode/Ball&StickII", "/Display/View Mode/Ball&StickIII",
        "/Display/View Mode/Tube", "/Display/View Mode/TubeII", "/Display/View Mode/Stick",
        "/Display/View Mode/Carcass", "/Display/View Mode/Ball", "/Display/Orbital/Mode/Wire",
        "/Display/Orbital/Interpolation/Log", "/Display/Orbital/Grid Resolution/50",
        "/Display/Bonding/UFF based", "/Display/Labels", "/Display/Coordinates", "/Display/NICS",
        "/Display/Dipole Moment", "/Display/Molecular Long Axis", "/Display/Symmetry",
        "/Display/Hydrogen Hide", "/Display/Center", "/Display/Center",
        "/Display/Capture/Screen Shot", "/Display/Capture/Movie", "/Display/Save Settings",
        "/Window/Info", "/Window/Info", "/Window/Orbitals", "/Window/Vib. Frequencies",
        "/Window/NMR", "/Window/Dynamics Trajectory", "/Window/Optimization Hist.",
        "/Window/Potential Scan", "/Window/Reaction Path", "/Window/Job Output"}) {
    s.push_back(std::string("menu ") + p);
    s.push_back("wait 20");
    // the symmetrizer's box (none is configured) and the settings report
    if (std::string(p) == "/Display/Symmetry" || std::string(p) == "/Display/Save Settings")
      s.push_back("respond -5");
    if (std::string(p) == "/Display/Capture/Screen Shot") s.push_back("respond -6");
  }
  for (const char* modal : {"/File/Open...", "/Help/About"}) {
    s.push_back(std::string("menu ") + modal);
    s.push_back("respond -6");
  }
  s.push_back("png " + file("end.png"));
  s.push_back("quit");
  const RunResult r = run({"--view", "water.xlr"}, s);
  EXPECT_EQ(r.status, 0) << r.err;
  RgbImage img;
  EXPECT_TRUE(read_png(file("end.png"), img));
}

#ifdef XALV33
TEST_F(Window, JobOutputWindow) {
  std::filesystem::copy_file(std::string(XAL_SOURCE_DIR) + "/examples/water.inp", file("water.inp"));
  std::filesystem::create_directories(dir_ / "scr");
  {
    SetEnv scr("XAL_SCRDIR", dir_ / "scr/"), th("OPENBLAS_NUM_THREADS", "1");
    const int out = ::open(file("water.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    std::ostringstream msg;
    const pid_t pid = CreateChildProcess({XALV33, "water.inp"}, out, in, -1, msg);
    std::filesystem::current_path(cwd);
    ::close(out);
    ::close(in);
    ASSERT_EQ(wait_child(pid, 120.0), 0);
  }
  const RunResult r = run({"--view", "water.xlr"},
                    {"report " + file("r0.txt"), "menu /Window/Job Output",
                     "report " + file("r1.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(file("r0.txt")).find("sensitive /Window/Job Output: 1"), std::string::npos);
  const std::string r1 = slurp(file("r1.txt"));
  EXPECT_NE(r1.find("output title: Orvane: water.out"), std::string::npos) << r1;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r1, m, std::regex("output lines: ([0-9]+)")));
  const std::string out = slurp(file("water.out"));
  EXPECT_EQ(std::stoi(m[1]), int(std::count(out.begin(), out.end(), '\n')) + 1);
}
#endif

#ifdef XALCONV_DIR
// Another program's file reaches the window through the shipped converter
// table (the converter found on PATH); the view against its picture.
// ORVANE_WRITE_PICTURES=<folder> writes the picture instead.
TEST_F(Window, ForeignFileThroughTheConverter) {
  std::filesystem::copy_file(std::string(XAL_SOURCE_DIR) + "/viewer/core/tests/data/caffeine.xyz",
                             file("caffeine.xyz"));
  const char* path = std::getenv("PATH");
  SetEnv p("PATH", std::string(XALCONV_DIR) + ":" + (path ? path : "/usr/bin:/bin"));
  const RunResult r = run({"--view", "caffeine.xyz"},
                          {"report " + file("r.txt"), "png " + file("view.png"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rep = slurp(file("r.txt"));
  EXPECT_NE(rep.find("title: Orvane: caffeine.xyz\n"), std::string::npos) << rep;
  EXPECT_NE(rep.find("[C8H10N4O2]  24 atoms"), std::string::npos) << rep;
  RgbImage img, ref;
  ASSERT_TRUE(read_png(file("view.png"), img));
  if (const char* out = std::getenv("ORVANE_WRITE_PICTURES")) {
    ASSERT_TRUE(write_png(std::string(out) + "/caffeine_view.png", img));
    return;
  }
  ASSERT_TRUE(read_png(std::string(ORVANE_VIEWER_TEST_DATA) + "/caffeine_view.png", ref));
  EXPECT_GE(share_within(img, ref, 8), 0.995);
}
#endif

TEST_F(Window, AxisAndFlickSpins) {
  const RunResult r = run(
      {"--view", "water.xlr"},
      {"png " + file("a.png"), "popup Spin/Z-axis", "wait 500", "png " + file("b.png"),
       "report " + file("r1.txt"), "popup Spin/Z-axis", "wait 100", "png " + file("c.png"),
       "wait 300", "png " + file("d.png"), "flick 20 20 420 20", "wait 500",
       "png " + file("e.png"), "report " + file("r2.txt"), "click 20 20", "wait 100",
       "png " + file("f.png"), "wait 300", "png " + file("g.png"), "popup Spin/Y-axis",
       "menu /File/_Open...", "choose " + file("h_orbital.xlr"), "report " + file("r3.txt"),
       "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage img[7];
  for (int k = 0; k < 7; ++k)
    ASSERT_TRUE(read_png(file(std::string(1, char('a' + k)) + ".png"), img[k])) << k;
  // Moves are told by any changed pixel (the drawing is exact: a still
  // view gives equal pictures), so a slow machine's small turn still counts.
  EXPECT_LT(share_within(img[0], img[1], 0), 1.0);  // the z spin turns the molecule
  EXPECT_NE(slurp(file("r1.txt")).find("spin: 0 0 1 0\n"), std::string::npos);
  EXPECT_EQ(share_within(img[2], img[3], 0), 1.0);    // unticked: it stands still
  EXPECT_LT(share_within(img[3], img[4], 0), 1.0);  // the flick spins it
  EXPECT_NE(slurp(file("r2.txt")).find("spin: 0 0 0 1\n"), std::string::npos);
  EXPECT_EQ(share_within(img[5], img[6], 0), 1.0);    // a press of button 1 ends that
  // opening another file stops every spin
  const std::string r3 = slurp(file("r3.txt"));
  EXPECT_NE(r3.find("title: Orvane: " + file("h_orbital.xlr")), std::string::npos) << r3;
  EXPECT_NE(r3.find("spin: 0 0 0 0\n"), std::string::npos) << r3;
}

TEST_F(Window, SymmetrizerRun) {
  struct Case {
    std::string word, expect;
  };
  const Case cases[] = {
      {"ok", "title: Orvane: Symmetry\nPoint Group: C2v\nDegrees of Freedom: 3"},
      {"late", "title: Orvane: Symmetry\nSymmetry operation failed.\n"},
  };
  std::filesystem::create_directories(dir_ / "home/.orvane");
  for (const Case& c : cases) {
    // the shipped configuration with the stand-in as the symmetrizer
    std::string conf = slurp(std::string(XAL_SOURCE_DIR) + "/viewer/data/orvane.conf");
    const auto at = conf.find("$paths\n") + 7;
    conf.insert(at, "symmetrizer  \"" + std::string(ORVANE_VIEWER_TEST_DATA) + "/fake_symm.sh\"\n");
    testing_support::write_file(dir_ / "home/.orvane/orvane.conf", conf);
    SetEnv mode("FAKE_SYMM_MODE", c.word);
    const RunResult r = run({"--view", "water.xlr"},
                            {"menu /Display/Symmetry", "message " + file("m.txt"), "quit"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(file("m.txt")), c.expect);
  }
}

TEST_F(Window, UnknownStepEndsWithThree) {
  const RunResult r = run({"--view", "water.xlr"}, {"frobnicate"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("unknown step: frobnicate"), std::string::npos);
}

TEST_F(Window, XdotoolClickAndQuit) {
  const pid_t pid = [&] {
    std::vector<std::string> argv = {ORVANE_PROGRAM, "--view", "water.xlr"};
    SetEnv home("HOME", dir_ / "home"), gs("GSETTINGS_BACKEND", "memory");
    ::unsetenv("ORVANE_TEST_SCRIPT");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    const int null = ::open("/dev/null", O_RDWR);
    std::ostringstream msg;
    const pid_t p = CreateChildProcess(argv, null, null, null, msg);
    ::close(null);
    std::filesystem::current_path(cwd);
    return p;
  }();
  ASSERT_GT(pid, 0);
  // a click in the view, then Ctrl+Q, both through the X server
  const std::vector<std::string> x = {
      XDOTOOL, "search", "--sync", "--onlyvisible", "--name", "^Orvane: water", "windowfocus",
      "--sync", "mousemove", "--window", "%1", "--polar", "0", "0", "click", "1",
      "key", "--clearmodifiers", "ctrl+q"};
  std::ostringstream msg;
  const pid_t t = CreateChildProcess(x, -1, -1, -1, msg);
  ASSERT_GT(t, 0);
  EXPECT_EQ(wait_child(t, 30.0), 0);
  EXPECT_EQ(wait_child(pid, 30.0), 0);
}

}  // namespace
}  // namespace orvane
