// The orvane program in builder mode driven through its test script: the
// title and status fields, the mode question's message, the drawing against
// the committed picture, the screen shot and the steps that belong to the
// viewer only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "viewer/gui/image.h"
#include "viewer/gui/jpeg.h"
#include "viewer/tests/runviewer.h"

namespace orvane {
namespace {

class BuilderScript : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    std::filesystem::copy_file(std::string(BUILDER_TEST_DATA) + "/water.xlb", file("water.xlb"));
    // the program's configuration with the black background of the pictures
    std::istringstream in(slurp(std::string(ORVANE_VIEWER_TEST_DATA) + "/../../data/orvane.conf"));
    std::ofstream out(file("orvane.conf"));
    for (std::string l; std::getline(in, l);)
      out << (l.starts_with("bg_builder") ? "bg_builder 0.0 0.0 0.0" : l) << "\n";
  }
  RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& script) {
    SetEnv conf("ORVANE_CONF", file("orvane.conf"));
    return Window::run(args, script);
  }
};

// The line of a report that begins with key.
std::string line_of(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.starts_with(key)) return l;
  return "missing " + key;
}

// "/Display/Capture/Screen Shot": the chooser, the drawing saved as JPEG
// of the area's size, the report.
TEST_F(BuilderScript, ScreenShotOfTheDrawing) {
  const RunResult r = run({"--build", file("water.xlb")},
                          {"png " + file("area.png"), "menu /Display/Capture/Screen Shot",
                           "choose " + file("shot.jpg"), "message " + file("m.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(file("m.txt")),
            "title: Orvane: Capture\nImage captured to file " + file("shot.jpg") + "\n");
  RgbImage area, shot;
  ASSERT_TRUE(read_png(file("area.png"), area));
  ASSERT_TRUE(read_jpeg(file("shot.jpg"), shot));
  EXPECT_EQ(shot.width, area.width);
  EXPECT_EQ(shot.height, area.height);
  EXPECT_GE(share_within(shot, area, 12), 0.99);  // JPEG at quality 100
}

TEST_F(BuilderScript, StatusFieldsMessageAndPicture) {
  const RunResult r = run({"--build", file("water.xlb")},
                          {"report " + file("r1.txt"), "menu /Build/Mode/Unrestricted",
                           "message " + file("m1.txt"), "report " + file("r2.txt"),
                           "png " + file("shot.png"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string r1 = slurp(file("r1.txt")), r2 = slurp(file("r2.txt"));
  EXPECT_EQ(line_of(r1, "title: "), "title: Orvane: " + file("water.xlb"));
  EXPECT_EQ(line_of(r1, "status_tool: "), "status_tool:  DEFAULT ");
  EXPECT_EQ(line_of(r1, "status_mode: "), "status_mode:  RESTRICTED ");
  EXPECT_EQ(line_of(r1, "status_ffld: "), "status_ffld:  FF: Sybyl5.2 ");
  EXPECT_EQ(slurp(file("m1.txt")),
            "title: Orvane: Unrestricted Mode\nUnrestricted Mode: Arbitrary bonding enabled.\n"
            "Force field optimization may fail.");
  EXPECT_EQ(line_of(r2, "status_mode: "), "status_mode:  UNRESTRICTED ");
  RgbImage got, want;
  ASSERT_TRUE(read_png(file("shot.png"), got));
  ASSERT_TRUE(read_png(std::string(BUILDER_TEST_DATA) + "/pictures/builder_water_5.png", want));
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  EXPECT_GE(share_within(got, want, 8), 0.995);
}

// "--antialias" asks for an accumulation buffer, which the builder's
// drawing does not use: the same picture as without it.
TEST_F(BuilderScript, AntialiasDrawsThePlainPicture) {
  const RunResult r = run({"--build", "--antialias", file("water.xlb")},
                          {"png " + file("shot.png"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage got, want;
  ASSERT_TRUE(read_png(file("shot.png"), got));
  ASSERT_TRUE(read_png(std::string(BUILDER_TEST_DATA) + "/pictures/builder_water_5.png", want));
  ASSERT_EQ(got.width, want.width);
  EXPECT_GE(share_within(got, want, 8), 0.995);
}

// An untitled builder, and steps that only the viewer has end the run with
// status 3 and say why.
TEST_F(BuilderScript, UntitledAndViewerOnlySteps) {
  struct Case {
    std::string step, why;
  };
  for (const Case& c : {Case{"click atom 1", "not in the builder: click atom 1"},
                        Case{"popup Spin/X-axis", "not in the builder: popup Spin/X-axis"},
                        Case{"menu /File/Nothing", "no menu item /File/Nothing"}}) {
    const RunResult r = run({"--build"}, {"report " + file("r.txt"), c.step, "quit"});
    EXPECT_EQ(r.status, 3) << c.step;
    EXPECT_NE(r.err.find("test script: " + c.why), std::string::npos) << r.err;
    EXPECT_EQ(line_of(slurp(file("r.txt")), "title: "), "title: Orvane: untitled");
  }
}

}  // namespace
}  // namespace orvane
