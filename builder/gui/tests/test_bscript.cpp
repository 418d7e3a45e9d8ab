// The orvane program in builder mode driven through its test script: the
// title and status fields, the mode question's message, the drawing against
// the committed picture, the screen shot and the steps that belong to the
// viewer only.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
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

// A picture the program wrote against the committed one: the same size,
// each channel within 8 on at least 99.5 % of the pixels; its size.
std::pair<int, int> expect_picture(const std::string& path, const std::string& committed) {
  RgbImage got, want;
  EXPECT_TRUE(read_png(path, got)) << path;
  EXPECT_TRUE(read_png(std::string(BUILDER_TEST_DATA) + "/pictures/" + committed, want));
  EXPECT_EQ(got.width, want.width) << committed;
  EXPECT_EQ(got.height, want.height) << committed;
  if (got.width == want.width && got.height == want.height)
    EXPECT_GE(share_within(got, want, 8), 0.995) << committed;
  return {got.width, got.height};
}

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
  expect_picture(file("shot.png"), "builder_water_5.png");
}

// Quitting with unsaved changes and "gtk-save" (-8): the Save As on the
// model's file, its replacement confirmed (-3), and once saved the program
// ends (the offered name: AnImportedMoleculeIsSavedBeforeTheInputGenerator).
TEST_F(BuilderScript, QuitSavesUnderTheNameAndEnds) {
  const std::string before = slurp(file("water.xlb"));
  const RunResult r = run({"--build", file("water.xlb")},
                          {"menu /Build/Center All", "menu /File/Quit", "respond -8",
                           "choose " + file("water.xlb"), "respond -3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string after = slurp(file("water.xlb"));
  EXPECT_NE(after, before);  // centred and saved
  EXPECT_NE(after.find("$coord 0.52917706\n"), std::string::npos) << after;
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

// The value after key on its line of a report.
double value_of(const std::string& text, const std::string& key) {
  const std::string l = line_of(text, key + " ");
  return l.starts_with("missing") ? -1.0 : std::stod(l.substr(key.size() + 1));
}

// The segment area of the program with its libraries: carbon's tetrahedral
// block at start, its picture, the free valence clicked becoming the
// attachment atom (its pixel from the perspective of 45 degrees at zoom
// 10), middle-button drags held within 5 and 120.
TEST_F(BuilderScript, SegmentAreaPickAndZoom) {
  const RunResult first = run({"--build"}, {"seg report " + file("r0.txt"), "seg png " + file("seg.png"), "quit"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string r0 = slurp(file("r0.txt"));
  EXPECT_EQ(value_of(r0, "atoms"), 5);
  EXPECT_EQ(value_of(r0, "attach"), 2);  // the first free valence (1-based)
  EXPECT_EQ(value_of(r0, "zoom"), 10.0);
  const auto [w, h] = expect_picture(file("seg.png"), "segment_carbon_17.png");
  ASSERT_GT(h, 0);
  // free valence 3 of the block lies at (-1, -1, 1) x 0.303108891 angstrom
  const double c = -0.303108891 * 1.88972666351, f = 1.0 / std::tan(22.5 * M_PI / 180.0);
  const int x = int(std::lround(w / 2.0 + f * c / (10.0 + c) * h / 2.0));
  const int y = int(std::lround(h / 2.0 - f * c / (10.0 + c) * h / 2.0));
  std::vector<std::string> steps = {"seg click " + std::to_string(x) + " " + std::to_string(y),
                                    "seg report " + file("r1.txt")};
  // a middle press records no position: a click where each drag starts
  const std::string bottom = std::to_string(h - 1);
  for (int k = 0; k < 4; ++k) {
    steps.push_back("seg click 20 0");
    steps.push_back("seg drag 20 0 20 " + bottom + " 2");
  }
  steps.push_back("seg report " + file("r2.txt"));
  for (int k = 0; k < 4; ++k) {
    steps.push_back("seg click 20 " + bottom);
    steps.push_back("seg drag 20 " + bottom + " 20 0 2");
  }
  steps.push_back("seg report " + file("r3.txt"));
  steps.push_back("quit");
  const RunResult r = run({"--build"}, steps);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(value_of(slurp(file("r1.txt")), "attach"), 3);
  EXPECT_EQ(value_of(slurp(file("r2.txt")), "zoom"), 120.0);
  EXPECT_EQ(value_of(slurp(file("r3.txt")), "zoom"), 5.0);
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
