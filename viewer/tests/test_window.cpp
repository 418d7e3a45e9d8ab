// The program under Xvfb: start, the test entry's clicks, drags, menus and
// dialogs, File/Open through the chooser, the job output window, and one run
// driven through the X server by xdotool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "viewer/core/launch.h"
#include "viewer/core/readers.h"
#include "viewer/core/tests/tmpdir.h"
#include "viewer/gui/image.h"
#include "viewer/tests/runviewer.h"
#include "viewer/surf/elepot.h"

namespace orvane {
namespace {

// Compares a picture with the committed one, or writes it into
// ORVANE_WRITE_PICTURES.
void against_picture(const std::string& path, const std::string& name) {
  RgbImage img, ref;
  ASSERT_TRUE(read_png(path, img)) << path;
  if (const char* out = std::getenv("ORVANE_WRITE_PICTURES")) {
    std::filesystem::copy_file(path, std::string(out) + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(read_png(std::string(ORVANE_VIEWER_TEST_DATA) + "/pictures/" + name, ref)) << name;
  EXPECT_GE(share_within(img, ref, 8), 0.995) << name;
}

TEST_F(Window, StartWithoutWindow) {
  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nOrvane Version: "), std::string::npos);
  EXPECT_NE(r.out.find("orvane --view [--stereo|--antialias]"), std::string::npos);
  r = run({"--view", "--stereo", "water.xlr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No appropriate OpenGL-capable visual found."), std::string::npos);
  // The builder ignores a file of another kind; a stereo visual it cannot have.
  r = run({"--build", "--stereo", "mol.XLB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Invalid file type mol.XLB. Ignoring argument!\n"), std::string::npos);
  EXPECT_NE(r.err.find("No appropriate OpenGL-capable visual found."), std::string::npos);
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

// A file whose atoms are cut, damaged or not finite is refused with what
// could not be read; one read in part says so on the status line.
TEST_F(Window, PartialAndRefusedReads) {
  const std::string atoms = "$coord\n0.0 0.0 0.0 O\n0.757 -0.586 0.0 H\n-0.757 -0.586 0.0 H\n";
  struct Case {
    std::string name, text, expect;
    bool refused;
  };
  const Case cases[] = {
      {"cut.xlr", "$coord\n0.0 0.0 0.0 O\n0.757 -0.5", "%F line 3: cannot read \"0.757 -0.5\"", true},
      {"nan.xlr", "$coord\n0.0 0.0 0.0 O\n0.757 nan 0.0 H\n$end\n", "%F line 3: cannot read \"0.757 nan 0.0 H\"",
       true},
      {"m.mol2", "@<TRIPOS>MOLECULE\n", "unknown file kind \"mol2\" (xlr, xlb, xlf, inp, out", true},
      {"energy.xlr", atoms + "$final energy= abc\n$end\n",
       "status: Read in part: %F line 5: cannot read \"$final energy= abc\"\n", false},
      {"orbitals.xlr", atoms + "$scfmo\n1 eigenval",
       "status: Read in part: %F line 6: the file ends without its $end (cut)\n", false},
  };
  for (const Case& c : cases) {
    std::ofstream(file(c.name)) << c.text;
    std::vector<std::string> s = {"menu /File/Open...", "choose " + file(c.name)};
    if (c.refused) s.insert(s.end(), {"message " + file("m.txt"), "respond -6"});
    s.insert(s.end(), {"report " + file("r.txt"), "quit"});
    const RunResult r = run({"--view", "water.xlr"}, s);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    const std::string rep = slurp(file("r.txt"));
    std::string expect = c.expect;
    if (const auto at = expect.find("%F"); at != std::string::npos) expect.replace(at, 2, file(c.name));
    if (c.refused) {
      EXPECT_NE(slurp(file("m.txt")).find("Unable to read geometry from file"), std::string::npos) << c.name;
      EXPECT_NE(slurp(file("m.txt")).find(expect), std::string::npos) << slurp(file("m.txt"));
      EXPECT_NE(rep.find("title: Orvane: water.xlr"), std::string::npos) << rep;
    } else {
      EXPECT_NE(rep.find(expect), std::string::npos) << rep;
      EXPECT_NE(rep.find("[H2O]  3 atoms"), std::string::npos) << rep;
    }
  }
}

TEST_F(Window, Dialogs) {
  const RunResult r = run({"--view", "water.xlr"},
                    {"dialog question " + file("q1.txt"), "respond 2",
                     "dialog coords " + file("c1.txt"), "coords 1.0 0 abc",
                     "dialog coords " + file("c2.txt"), "respond 0", "dialog done", "quit"});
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
                          {"dialog progress " + file("p1.txt"), "dialog done",
                           "dialog progress " + file("p2.txt"), "cancel", "dialog done", "quit"});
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
// The main program on examples/<name>.inp in the test folder; its status.
int run_example_job(const TempDir& dir, const std::string& name) {
  std::filesystem::copy_file(std::string(XAL_SOURCE_DIR) + "/examples/" + name + ".inp",
                             dir / (name + ".inp"));
  std::filesystem::create_directories(dir / "scr");
  SetEnv scr("XAL_SCRDIR", dir / "scr/"), th("OPENBLAS_NUM_THREADS", "1");
  const int out = ::open((dir / (name + ".stdout")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::ostringstream msg;
  const pid_t pid = CreateChildProcess({XALV33, name + ".inp"}, out, in, -1, msg);
  std::filesystem::current_path(cwd);
  ::close(out);
  ::close(in);
  return pid < 0 ? -1 : wait_child(pid, kScriptRunSeconds);
}

TEST_F(Window, JobOutputWindow) {
  ASSERT_EQ(run_example_job(dir_, "water"), 0);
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

// A change of the free-spin speed in the graphics options puts a running
// free spin on the new interval, 50 / (speed + 1) + 1 ms.
TEST_F(Window, FreeSpinFollowsTheSpeed) {
  const RunResult r = run({"--view", "water.xlr"},
                          {"flick 20 20 420 20", "report " + file("r1.txt"), "menu /Options/Graphics",
                           "scale Graphics Options|1|1", "report " + file("r2.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string r1 = slurp(file("r1.txt")), r2 = slurp(file("r2.txt"));
  EXPECT_NE(r1.find("spin_free_ms: 5\n"), std::string::npos) << r1;  // speed 10
  EXPECT_NE(r2.find("spin: 0 0 0 1\nspin_free_ms: 26\n"), std::string::npos) << r2;
}

#if defined(XALV33) && defined(XALCONV_DIR)
// A frequency job opened by its output: the converter on PATH carries the
// modes, and the frequency window's caption of each mode gives the
// wavenumber, symmetry and IR intensity of the job's log table.
TEST_F(Window, FrequencyJobThroughTheConverter) {
  ASSERT_EQ(run_example_job(dir_, "water_freq"), 0);
  const char* path = std::getenv("PATH");
  SetEnv p("PATH", std::string(XALCONV_DIR) + ":" + (path ? path : "/usr/bin:/bin"));
  const std::string F = "Vibrational Frequencies";
  std::vector<std::string> script = {"menu /Window/Vib. Frequencies"};
  for (int k = 1; k <= 3; ++k) {
    script.push_back("row " + F + "|" + std::to_string(k));
    script.push_back("report " + file("m" + std::to_string(k) + ".txt"));
  }
  script.push_back("quit");
  const RunResult r = run({"--view", "water_freq.out"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<int, std::tuple<std::string, double, double>> table;  // the log's rows
  {
    std::istringstream in(slurp(file("water_freq.log")));
    std::string line;
    while (std::getline(in, line)) {
      int no;
      char sym[8];
      double f, ir;
      if (std::sscanf(line.c_str(), " %d %7s %lf YES YES %lf", &no, sym, &f, &ir) == 4)
        table[no] = {sym, f, ir};
    }
  }
  ASSERT_EQ(table.size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    const std::string rep = slurp(file("m" + std::to_string(k) + ".txt"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        rep, m, std::regex(R"(freq_text: Mode#([0-9]+) \((\w+)\) Frequency=\s*([0-9.]+) IR-Intensity=\s*([0-9.]+))")))
        << rep;
    EXPECT_EQ(std::stoi(m[1]), k);
    const auto& [sym, f, ir] = table[k];
    EXPECT_EQ(m[2].str(), sym) << "mode " << k;
    EXPECT_NEAR(std::stod(m[3]), f, 0.0051) << "mode " << k;
    EXPECT_NEAR(std::stod(m[4]), ir, 0.0011) << "mode " << k;
  }
}
#endif

TEST_F(Window, AxisAndFlickSpins) {
  const RunResult r = run(
      {"--view", "water.xlr"},
      {"png " + file("a.png"), "popup Spin/Z-axis", "frames 2", "png " + file("b.png"),
       "report " + file("r1.txt"), "popup Spin/Z-axis", "png " + file("c.png"),
       "wait 300", "png " + file("d.png"), "flick 20 20 420 20", "frames 2",
       "png " + file("e.png"), "report " + file("r2.txt"), "click 20 20",
       "png " + file("f.png"), "wait 300", "png " + file("g.png"), "popup Spin/Y-axis",
       "menu /File/_Open...", "choose " + file("h_orbital.xlr"),
       "until title: Orvane: " + file("h_orbital.xlr"), "report " + file("r3.txt"), "quit"});
  // The two waits of 300 ms show that nothing turns: a busy machine only
  // draws fewer frames in them.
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
                            {"menu /Display/Symmetry", "dialogshot " + file("m.png"),
                             "message " + file("m.txt"), "quit"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(file("m.txt")), c.expect);
    if (c.word == "ok") against_picture(file("m.png"), "symmetrizer_point_group.png");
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
  // a click in the view, then Ctrl+Q, both through the X server. The key
  // goes by a second call without a window stack, so through XTEST to the
  // focused window: sent to the found window, its release could meet a
  // window the press had already closed (BadWindow).
  const std::vector<std::vector<std::string>> calls = {
      {XDOTOOL, "search", "--sync", "--onlyvisible", "--name", "^Orvane: water", "windowfocus",
       "--sync", "mousemove", "--window", "%1", "--polar", "0", "0", "click", "1"},
      {XDOTOOL, "key", "--clearmodifiers", "ctrl+q"}};
  for (const auto& x : calls) {
    std::ostringstream msg;
    const pid_t t = CreateChildProcess(x, -1, -1, -1, msg);
    ASSERT_GT(t, 0);
    EXPECT_EQ(wait_child(t, kScriptStepSeconds), 0) << x[1];
  }
  EXPECT_EQ(wait_child(pid, kScriptStepSeconds), 0);
}


// ---- the orbital window

// The shipped configuration with the point-property program and the grid
// folder of the test.
void write_orbital_conf(const std::filesystem::path& home, const std::string& grids) {
  std::filesystem::create_directories(home / ".orvane");
  std::ifstream in(std::string(XAL_SOURCE_DIR) + "/viewer/data/orvane.conf");
  std::ofstream out(home / ".orvane" / "orvane.conf");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("gridfiles")) line = "gridfiles        " + grids;
    out << line << "\n";
    if (line == "$paths")
      out << "xalpoint         " << ORVANE_SURF_TEST_DATA << "/fake_xalpoint.sh\n";
  }
}

std::vector<std::string> rows_of(const std::string& report) {
  std::vector<std::string> rows;
  std::istringstream in(report);
  for (std::string l; std::getline(in, l);)
    if (l.starts_with("row ")) rows.push_back(l.substr(4));
  return rows;
}


// Without the programs the installed configuration leaves unnamed, the
// items say which key names them: Symmetry at once, Display Potential
// unticked again.
TEST_F(Window, MissingProgramsAreNamed) {
  std::filesystem::copy_file(std::string(ORVANE_SURF_TEST_DATA) + "/water_631g.xlr", dir_ / "w.xlr");
  const RunResult r = run({"--view", "w.xlr"},
                          {"menu /Display/Symmetry", "dialogshot " + file("sym.png"),
                           "message " + file("sym.txt"), "menu /Window/Orbitals",
                           "orb row 1", "orb done", "orb press potential", "dialogshot " + file("pot.png"),
                           "message " + file("pot.txt"), "orb report " + file("r.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string where = " in the $paths section of orvane.conf.\n";
  EXPECT_EQ(slurp(file("sym.txt")),
            "title: Orvane: Symmetry\nNo program is configured: name one with the key \"symmetrizer\"" + where);
  EXPECT_EQ(slurp(file("pot.txt")), "title: Orvane: Electrostatic Potential\nNo program is configured: name "
                                    "one with the key \"xalpoint\"" + where);
  const std::string rep = slurp(file("r.txt"));
  EXPECT_NE(rep.find("potential: sensitive 1 active 0"), std::string::npos) << rep;
  EXPECT_NE(rep.find("potential_shown: 0\n"), std::string::npos) << rep;
  against_picture(file("sym.png"), "missing_symmetrizer.png");
  against_picture(file("pot.png"), "missing_xalpoint.png");
}

class Orbitals : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    std::filesystem::copy_file(std::string(ORVANE_SURF_TEST_DATA) + "/water_631g.xlr", dir_ / "w.xlr");
    write_orbital_conf(dir_ / "home", file("grids"));
  }
};

// The pictures of the styles still follow fixed waits: the first picture
// after the row differs from one 100 ms later, with no draw of the view
// between to wait for.
TEST_F(Orbitals, ClosedShellListLevelsAndStyles) {
  std::vector<std::string> s = {"menu /Window/Orbitals", "orb report " + file("r0.txt"),
                                "orb row 10", "orb done", "wait 300", "orb report " + file("r1.txt"),
                                "orb png " + file("diagram.png"), "report " + file("v.txt")};
  for (const char* style : {"Solid", "Transparent", "Wire", "Points"}) {
    s.push_back(std::string("menu /Display/Orbital/Mode/") + style);
    s.push_back("wait 100");
    s.push_back("png " + file(std::string("homo_") + style + ".png"));
  }
  s.insert(s.end(), {"orb row 1", "orb done", "orb report " + file("r2.txt"), "quit"});
  const RunResult r = run({"--view", "w.xlr"}, s);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string r0 = slurp(file("r0.txt")), r1 = slurp(file("r1.txt")), r2 = slurp(file("r2.txt"));
  EXPECT_EQ(rows_of(r0),
            (std::vector<std::string>{"\"OFF\"", "\"Elect. D.\"", "\" 13 \" blue", "\" 12 \" blue",
                                      "\" 11 \" blue", "\" 10 \" blue", "\" 9 \" blue", "\" 8 \" blue",
                                      "\" 7 \" blue", "\" 6 L\" blue", "\" 5 H\"", "\" 4 \"", "\" 3 \"",
                                      "\" 2 \""}));
  for (const char* want : {"selected row: 0", "sensitive alpha: 1", "sensitive beta: 0",
                           "sensitive lbeta: 0", "sensitive natural: 0", "level label: 0.040547",
                           "potential: sensitive 0 active 0", "orb_sel: -1"})
    EXPECT_NE(r0.find(want), std::string::npos) << want << "\n" << r0;
  EXPECT_NE(r1.find("orb_sel: 4\n"), std::string::npos) << r1;
  EXPECT_NE(r1.find("potential: sensitive 0"), std::string::npos) << r1;
  EXPECT_NE(r2.find("orb_sel: -2\n"), std::string::npos) << r2;
  EXPECT_NE(r2.find("potential: sensitive 1 active 0"), std::string::npos) << r2;
  EXPECT_NE(slurp(file("v.txt")).find("sensitive /Window/Orbitals: 1"), std::string::npos);
  against_picture(file("diagram.png"), "water_diagram.png");
  for (const char* style : {"Solid", "Transparent", "Wire", "Points"})
    against_picture(file(std::string("homo_") + style + ".png"), std::string("water_homo_") + style + ".png");
}

// The methyl radical's UHF spin density at its default level, seen down
// the p lobes from the file's view: both surfaces close inside the grid, so
// no hole opens where a lobe would have met the grid's box (picture).
TEST_F(Orbitals, MethylSpinDensityIsClosed) {
  std::filesystem::copy_file(std::string(ORVANE_SURF_TEST_DATA) + "/ch3_uhf_631gs.xlr", file("ch3.xlr"));
  const RunResult r = run({"--view", "ch3.xlr"},
                          {"menu /Window/Orbitals", "orb report " + file("r0.txt"), "orb row 2", "orb done",
                           "orb done", "png " + file("spin.png"), "report " + file("v.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = rows_of(slurp(file("r0.txt")));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[2], "\"Spin D.\"");
  EXPECT_NE(slurp(file("v.txt")).find("Spin Density\n"), std::string::npos);
  against_picture(file("spin.png"), "ch3_spin_density.png");
}

// Pixels whose channels differ by more than 40 (a coloured section, not grey atoms).
int coloured(const RgbImage& img) {
  int n = 0;
  for (std::size_t p = 0; p + 2 < img.rgb.size(); p += 3) {
    const int r = img.rgb[p], g = img.rgb[p + 1], b = img.rgb[p + 2];
    if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++n;
  }
  return n;
}

TEST_F(Orbitals, PlaneSectionFacesTheViewer) {
  const RunResult r = run({"--view", "w.xlr"},
                          {"menu /Window/Orbitals", "orb row 1", "orb done", "png " + file("iso.png"), "orb press plane",
                           "png " + file("middle.png"), "orb scale plane 0.95",
                           "png " + file("end.png"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage iso, middle, end;
  ASSERT_TRUE(read_png(file("iso.png"), iso));
  ASSERT_TRUE(read_png(file("middle.png"), middle));
  ASSERT_TRUE(read_png(file("end.png"), end));
  // through the origin the section is a coloured sheet; at the slider's end
  // (0.675 E from the origin) it misses the box
  EXPECT_GT(coloured(middle), 20000);
  EXPECT_LT(share_within(middle, iso, 8), 0.95);
  EXPECT_LT(coloured(end), coloured(middle) / 20);  // the oxygen atom alone
}

// The section is drawn for the total density only: for an orbital "Plane"
// cannot be chosen and says why, and an orbital chosen in plane mode goes
// back to its isosurface.
TEST_F(Orbitals, PlaneIsForTheDensityOnly) {
  const RunResult r = run({"--view", "w.xlr"},
                          {"menu /Window/Orbitals", "orb report " + file("r0.txt"), "orb row 10",
                           "orb done", "png " + file("iso.png"), "orb press plane",
                           "png " + file("pressed.png"), "orb report " + file("r1.txt"), "orb row 1",
                           "orb done", "orb press plane", "orb report " + file("r2.txt"),
                           "orb row 10", "orb done", "png " + file("back.png"),
                           "orb report " + file("r3.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string off = "plane: sensitive 0 active 0 tooltip \"The plane section is drawn for "
                          "the electron density (Elect. D.) only.\"\n";
  for (const char* name : {"r0.txt", "r1.txt", "r3.txt"})
    EXPECT_NE(slurp(file(name)).find(off), std::string::npos) << name << "\n" << slurp(file(name));
  EXPECT_NE(slurp(file("r2.txt")).find("plane: sensitive 1 active 1 tooltip \"\"\n"), std::string::npos)
      << slurp(file("r2.txt"));
  RgbImage iso, pressed, back;
  ASSERT_TRUE(read_png(file("iso.png"), iso));
  ASSERT_TRUE(read_png(file("pressed.png"), pressed));
  ASSERT_TRUE(read_png(file("back.png"), back));
  EXPECT_GE(share_within(pressed, iso, 8), 0.995);
  EXPECT_GE(share_within(back, iso, 8), 0.995);
}

TEST_F(Orbitals, AnotherFileGetsAWindowOfItsOwn) {
  const RunResult r = run({"--view", "w.xlr"},
                          {"menu /Window/Orbitals", "orb row 10", "orb done", "menu /File/Open...",
                           "choose " + file("h_orbital.xlr"),
                           "until title: Orvane: " + file("h_orbital.xlr"), "report " + file("v.txt"),
                           "menu /Window/Orbitals", "orb report " + file("r.txt"), "orb row 1", "orb done",
                           "orb report " + file("r2.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(file("v.txt")).find("title: Orvane: " + file("h_orbital.xlr")), std::string::npos);
  // its one orbital lies at -20.5 hartree: a core orbital, not listed
  EXPECT_EQ(rows_of(slurp(file("r.txt"))), (std::vector<std::string>{"\"OFF\"", "\"Elect. D.\""}));
  EXPECT_NE(slurp(file("r.txt")).find("orb_sel: -1\n"), std::string::npos);
  EXPECT_NE(slurp(file("r2.txt")).find("orb_sel: -2\n"), std::string::npos);
}

TEST_F(Orbitals, LevelDiagramPicksAndZooms) {
  RunResult r = run({"--view", "w.xlr"},
                    {"menu /Window/Orbitals", "orb report " + file("r0.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  int w = 0, h = 0;
  {
    const std::string r0 = slurp(file("r0.txt"));
    const auto at = r0.find("diagram: ");
    ASSERT_NE(at, std::string::npos) << r0;
    std::istringstream(r0.substr(at + 9)) >> w >> h;
  }
  ASSERT_GT(h, 100);
  // the HOMO's line in the default range (-2.5 hartree to orbital 13)
  std::ifstream in(file("w.xlr"));
  ReadFlags flags;
  std::ostringstream out, err;
  auto m = read_input_file(in, file("w.xlr"), flags, out, err);
  ASSERT_TRUE(m);
  const double top = m->props->mo_energies[0][12], homo = m->props->mo_energies[0][4];
  const int y = int((h - 35) - (h - 80) * (homo + 2.5) / (top + 2.5));
  r = run({"--view", "w.xlr"},
          {"menu /Window/Orbitals", "orb click 60 " + std::to_string(y), "orb done", "orb report " + file("r1.txt"),
           "orb zoom 60 100 " + std::to_string(h - 100), "orb report " + file("r2.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string r1 = slurp(file("r1.txt")), r2 = slurp(file("r2.txt"));
  EXPECT_NE(r1.find("orb_sel: 4\n"), std::string::npos) << r1;
  EXPECT_NE(r1.find("selected row: 10\n"), std::string::npos) << r1;
  // the band's two heights become the range, lower energy first
  double z0 = 0, z1 = 0;
  std::istringstream(r2.substr(r2.find(" zoom ") + 6)) >> z0 >> z1;
  const double e_hi = -2.5 + (top + 2.5) * ((h - 100) - 35.0) / (h - 80);
  const double e_lo = -2.5 + (top + 2.5) * (100 - 35.0) / (h - 80);
  EXPECT_NEAR(z0, e_lo, 1e-4) << r2;
  EXPECT_NEAR(z1, e_hi, 1e-4) << r2;
}

TEST_F(Orbitals, OpenShellSpinDensityLevel) {
  std::ofstream(file("open.xlr"))
      << "$coord\n0.0 0.0 0.0 H\n0.0 0.0 0.74 H\n$atoms\nh  1,2 \\\n$basis\nbasis 1\n*\n"
         "   1  s\n      0.6  1.0\n*\n"
         "$scfmo\n1 eigenvalue= -0.6 count= 2\n0.55 0.55\n2 eigenvalue= 0.6 count= 2\n1.2 -1.2\n"
         "$betamo\n1 eigenvalue= -0.3 count= 2\n1.2 -1.2\n2 eigenvalue= 0.7 count= 2\n0.55 0.55\n"
         "$nalpha 1\n$nbeta 1\n$end\n";
  const RunResult r = run({"--view", "open.xlr"}, {"menu /Window/Orbitals", "orb row 2", "orb done",
                                                   "orb report " + file("r.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rep = slurp(file("r.txt"));
  EXPECT_NE(rep.find("row \"Spin D.\""), std::string::npos) << rep;
  EXPECT_NE(rep.find("sensitive beta: 1"), std::string::npos) << rep;
  EXPECT_NE(rep.find("orb_sel: -3\n"), std::string::npos) << rep;
  EXPECT_NE(rep.find("level label: 0.000608"), std::string::npos) << rep;
}

TEST_F(Orbitals, CancelReturnsToOff) {
  std::filesystem::copy_file(std::string(XAL_SOURCE_DIR) + "/bench/data/caffeine_631g.xlr",
                             file("caffeine.xlr"));
  // the HOMO (51) in row 2 + 60 - 50 at 100 points per axis: long enough to cancel
  const RunResult r = run({"--view", "caffeine.xlr"},
                          {"menu /Display/Orbital/Grid Resolution/100", "menu /Window/Orbitals",
                           "orb row 12", "cancel", "orb done",
                           "orb report " + file("r.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rep = slurp(file("r.txt"));
  EXPECT_NE(rep.find("selected row: 0\n"), std::string::npos) << rep;
  EXPECT_NE(rep.find("orb_sel: -1\n"), std::string::npos) << rep;
}

// Requests that come while the grid is computed: the density of caffeine
// at 100 points per axis takes seconds, so the script's next steps run
// inside it. A File/Open frees the molecule, its orbital window and its
// grid; a new resolution replaces the computation by one at 50 points.
class OrbitalsWhileComputing : public Orbitals {
 protected:
  void SetUp() override {
    Orbitals::SetUp();
    std::filesystem::copy_file(std::string(XAL_SOURCE_DIR) + "/bench/data/caffeine_631g.xlr",
                               file("caffeine.xlr"));
  }
  const std::vector<std::string> start = {"menu /Display/Orbital/Grid Resolution/100",
                                          "menu /Window/Orbitals", "orb row 1",
                                          "orb until computing: 1"};
};

TEST_F(OrbitalsWhileComputing, FileOpen) {
  std::vector<std::string> s = start;
  // the report from inside File/Open (its chooser up): still computing
  s.insert(s.end(), {"menu /File/Open...", "orb report " + file("r0.txt"), "choose " + file("w.xlr"),
                     "until title: Orvane: " + file("w.xlr"), "menu /Window/Orbitals", "orb row 1",
                     "orb done", "orb report " + file("r1.txt"), "quit"});
  const RunResult r = run({"--view", "caffeine.xlr"}, s);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(file("r0.txt")).find("computing: 1\n"), std::string::npos);
  // the new molecule's density
  const std::string r1 = slurp(file("r1.txt"));
  EXPECT_NE(r1.find("orb_sel: -2\n"), std::string::npos) << r1;
  EXPECT_NE(r1.find("computing: 0\n"), std::string::npos) << r1;
}

TEST_F(OrbitalsWhileComputing, GridChange) {
  std::vector<std::string> s = start;
  s.insert(s.end(), {"orb report " + file("r0.txt"), "menu /Display/Orbital/Grid Resolution/50",
                     "orb done", "orb report " + file("r1.txt"), "orb row 12", "orb done",
                     "orb report " + file("r2.txt"), "quit"});
  const RunResult r = run({"--view", "caffeine.xlr"}, s);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(file("r0.txt")).find("computing: 1\n"), std::string::npos);
  const std::string r1 = slurp(file("r1.txt")), r2 = slurp(file("r2.txt"));
  EXPECT_NE(r1.find("orb_sel: -2\n"), std::string::npos) << r1;
  EXPECT_NE(r1.find("grid points: 50\n"), std::string::npos) << r1;
  EXPECT_NE(r1.find("selected row: 1\n"), std::string::npos) << r1;
  // the table at 50 points is reused: the HOMO needs its values only
  EXPECT_NE(r2.find("orb_sel: 50\n"), std::string::npos) << r2;
  EXPECT_NE(r.out.find("points x "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("125000 points x ", r.out.find("125000 points x ") + 1), std::string::npos)
      << r.out;
}

// Waits until the program has written a whole line to the file.
std::string wait_line(const std::string& path) {
  for (int k = 0; k < kScriptStepSeconds * 100; ++k) {
    const std::string t = slurp(path);
    if (!t.empty() && t.back() == '\n') return t;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

// The same requests through the X server: the computation's progress
// takes no grab, so a click on a list row and Ctrl+O in the viewer reach
// the windows while it runs.
TEST_F(OrbitalsWhileComputing, RealEventsReachTheWindows) {
  std::vector<std::string> s = start;
  s.insert(s.end(), {"orb where 12 " + file("at.txt"), "orb until selected row: 12",
                     "orb report " + file("r0.txt"), "orb row 1", "orb until computing: 1",
                     "report " + file("go.txt"), "choose " + file("w.xlr"),
                     "until title: Orvane: " + file("w.xlr"), "report " + file("v.txt"), "quit"});
  const pid_t pid = launch({"--view", "caffeine.xlr"}, s);
  ASSERT_GT(pid, 0);
  auto xdotool = [](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {XDOTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::ostringstream msg;
    const pid_t t = CreateChildProcess(argv, -1, -1, -1, msg);
    return t > 0 ? wait_child(t, kScriptStepSeconds) : -1;
  };
  int x = 0, y = 0;
  std::istringstream(wait_line(file("at.txt"))) >> x >> y;
  ASSERT_GT(x, 0);
  EXPECT_EQ(xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  ASSERT_FALSE(wait_line(file("go.txt")).empty());
  EXPECT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Orvane: caffeine", "windowfocus",
                     "--sync", "key", "--window", "%1", "ctrl+o"}),
            0);
  const RunResult r = finish(pid);
  ASSERT_EQ(r.status, 0) << r.err;
  // the click replaced the density's computation by the HOMO's
  const std::string r0 = slurp(file("r0.txt"));
  EXPECT_NE(r0.find("orb_grid_sel: 50\n"), std::string::npos) << r0;
  EXPECT_NE(r.out.find("points x "), std::string::npos) << r.out;
  EXPECT_NE(slurp(file("v.txt")).find("title: Orvane: " + file("w.xlr")), std::string::npos);
}

TEST_F(Orbitals, PotentialRuns) {
  const std::string args = file("args");
  SetEnv a("FAKE_XALPOINT_ARGS", args);
  {
    SetEnv m("FAKE_XALPOINT_MODE", "ok");
    const RunResult r = run({"--view", "w.xlr"},
                            {"menu /Window/Orbitals", "orb row 1", "orb done", "orb press potential",
                             "orb until potential_shown: 1", "orb report " + file("r1.txt"),
                             "click atom 1", "orb until pick: 1 ", "orb report " + file("r1b.txt"),
                             "orb press potential", "orb press potential",
                             "orb until potential_shown: 1", "orb report " + file("r2.txt"), "quit"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string r1 = slurp(file("r1.txt")), r2 = slurp(file("r2.txt"));
    EXPECT_NE(r1.find("potential_shown: 1\n"), std::string::npos) << r1;
    EXPECT_NE(r1.find("pick: 0 "), std::string::npos) << r1;
    // a click on the oxygen: the ray meets the density surface in front of it
    const std::string r1b = slurp(file("r1b.txt"));
    EXPECT_NE(r1b.find("pick: 1 "), std::string::npos) << r1b;
    EXPECT_NE(r2.find("potential_shown: 1\n"), std::string::npos) << r2;
    // one run: the second tick read the stored grid
    EXPECT_EQ(slurp(args + ".runs"), "run\n");
    // the command for the 30-point grid of the file
    std::ifstream in(file("w.xlr"));
    ReadFlags flags;
    std::ostringstream out, err;
    auto w = read_input_file(in, file("w.xlr"), flags, out, err);
    ASSERT_TRUE(w);
    const ValueGrid& g = *w->props->disp->mo_grid;
    const std::string key = elepot_key(file("w.xlr"), 30);
    auto want = elepot_command("x", "w", file("grids"), g, key);
    want.erase(want.begin());
    std::string text;
    for (const auto& word : want) text += word + "\n";
    EXPECT_EQ(slurp(args), text);
    EXPECT_NE(text.find("\n-xp\n30\n-yp\n30\n-zp\n30\n-base\n" + key + "\n-ep\n-end\n"),
              std::string::npos);
  }
  std::filesystem::remove_all(file("grids"));
  {
    SetEnv m("FAKE_XALPOINT_MODE", "short");
    const RunResult r = run({"--view", "w.xlr"},
                            {"menu /Window/Orbitals", "orb row 1", "orb done", "orb press potential",
                             "orb until potential bar: Electrostatic Potential calculation failed.",
                             "orb report " + file("r3.txt"), "quit"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string r3 = slurp(file("r3.txt"));
    EXPECT_NE(r3.find("potential bar: Electrostatic Potential calculation failed.\n"), std::string::npos) << r3;
    EXPECT_NE(r3.find("potential_shown: 0\n"), std::string::npos) << r3;
  }
  std::filesystem::remove_all(file("grids"));
  {
    SetEnv m("FAKE_XALPOINT_MODE", "cannot");
    const RunResult r = run({"--view", "w.xlr"},
                            {"menu /Window/Orbitals", "orb row 1", "orb done", "orb press potential", "respond -5", "orb report " + file("r4.txt"), "quit"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string r4 = slurp(file("r4.txt"));
    EXPECT_NE(r4.find("potential: sensitive 1 active 0"), std::string::npos) << r4;
  }
  {
    SetEnv m("FAKE_XALPOINT_MODE", "hang");
    const RunResult r = run({"--view", "w.xlr"},
                            {"menu /Window/Orbitals", "orb row 1", "orb done", "orb press potential", "cancel",
                             "orb until potential: sensitive 1 active 0",
                             "orb report " + file("r5.txt"), "quit"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(file("r5.txt")).find("potential: sensitive 1 active 0"), std::string::npos);
    const pid_t sleeper = pid_t(std::stol(slurp(args + ".child")));
    // the child of the run is not ours to wait for: looked at until gone
    bool gone = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kScriptStepSeconds);
    while (!(gone = ::kill(sleeper, 0) != 0) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(gone);
  }
}

}  // namespace
}  // namespace orvane
