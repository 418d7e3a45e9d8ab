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

namespace orvane {
namespace {

using testing_support::TempDir;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets a variable for the life of the object.
class SetEnv {
 public:
  SetEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    ::setenv(name, value.c_str(), 1);
  }
  ~SetEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct RunResult {
  int status;
  std::string out, err;
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    for (const char* f : {"water.xlr", "h_orbital.xlr", "bad.xlr"})
      std::filesystem::copy_file(std::string(ORVANE_VIEWER_TEST_DATA) + "/" + f, dir_ / f);
    std::filesystem::create_directories(dir_ / "home");
  }
  // orvane with the arguments in the test folder; script steps when given.
  RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& script = {}) {
    std::vector<std::string> argv = {ORVANE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    {
      std::ofstream s(dir_ / "script.txt");
      for (const auto& l : script) s << l << "\n";
    }
    SetEnv home("HOME", dir_ / "home"), gs("GSETTINGS_BACKEND", "memory");
    std::optional<SetEnv> sc;
    if (!script.empty()) sc.emplace("ORVANE_TEST_SCRIPT", dir_ / "script.txt");
    else ::unsetenv("ORVANE_TEST_SCRIPT");
    const int out = ::open((dir_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((dir_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    std::ostringstream msg;
    const pid_t pid = CreateChildProcess(argv, out, in, err, msg);
    std::filesystem::current_path(cwd);
    ::close(out);
    ::close(err);
    ::close(in);
    RunResult r{pid < 0 ? -1 : wait_child(pid, 60.0), "", ""};
    r.out = slurp(dir_ / "out.txt");
    r.err = slurp(dir_ / "err.txt");
    return r;
  }
  std::string file(const std::string& name) const { return dir_ / name; }
  TempDir dir_;
};

TEST_F(Window, StartWithoutWindow) {
  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nOrvane Version: "), std::string::npos);
  EXPECT_NE(r.out.find("orvane --view [--stereo|--anitalias]"), std::string::npos);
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
