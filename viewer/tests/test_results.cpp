// The result windows under Xvfb: the spectrum and its mode list, the Raman
// fallback, animation, the builder hand-off, the history players and the
// screen shot.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "viewer/calc/vibmode.h"
#include "viewer/core/readers.h"
#include "viewer/gui/image.h"
#include "viewer/gui/jpeg.h"
#include "viewer/tests/runviewer.h"

namespace orvane {
namespace {

// The tests drive the program by script steps, let it write pictures, messages and state reports
// into the test folder, and compare those after it has ended.
class Results : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    for (const char* f : {"water_results.xlr", "water_uniform.xlr"})
      std::filesystem::copy_file(std::string(ORVANE_VIEWER_TEST_DATA) + "/" + f, dir_ / f);
  }
  // The "key: value" lines of a report.
  std::map<std::string, std::string> report(const std::string& name) {
    // Splits at the first ": " and keeps the blanks that follow, so padded numbers are compared
    // with their padding. Of a repeated key the first value stays. Asking the map for a key that
    // is not there gives an empty text, which fails a comparison instead of stopping the test.
    std::map<std::string, std::string> r;
    std::istringstream in(slurp(file(name)));
    std::string line;
    while (std::getline(in, line)) {
      const auto c = line.find(": ");
      if (c != std::string::npos) r.emplace(line.substr(0, c), line.substr(c + 2));
    }
    return r;
  }
  // The shipped configuration as the user's, with `command` as the movie encoder.
  void write_conf_with_encoder(const std::string& command) {
    std::ifstream in(std::string(XAL_SOURCE_DIR) + "/viewer/data/orvane.conf");
    // An ofstream makes no folders: home/.orvane must exist before the call, or nothing is
    // written. The callers create it with the record folder.
    std::ofstream out(dir_ / "home/.orvane/orvane.conf");
    std::string line;
    while (std::getline(in, line))
      out << line << "\n" << (line.starts_with("$paths") ? "movie_encode \"" + command + "\"\n" : "");
  }
};

// x of a frequency in a spectrum area w wide over the automatic range of
// the fixture (half-width 0.0025 of the 1595..3756 span).
int stick_x(double f, int w) {
  // The half-width is 0.0025 * 2161 = 5.4025, the value the uniform spectrum test finds in its
  // report. The range reaches seven half-widths beyond both end frequencies, from 1557.18 to
  // 3793.82.
  const double hw = 0.0025 * (3756.0 - 1595.0);
  const double lo = 1595.0 - 7 * hw, hi = 3756.0 + 7 * hw;
  // Of the width, 65 pixels on the left and 35 on the right lie outside the plot. For 3657 in an
  // area 600 wide this is 0.9388 * 500 + 65, cut to pixel 534.
  return int((f - lo) / (hi - lo) * (w - 100) + 65);
}

TEST_F(Results, SpectrumPicksAndRedraws) {
  const std::string T = "Vibrational Frequencies";
  RunResult r = run({"--view", "water_results.xlr"},
                    {"menu /Window/Vib. Frequencies", "graphpng " + T + "|" + file("a.png"),
                     "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage a;
  ASSERT_TRUE(read_png(file("a.png"), a));
  // The place of the stick depends on the width of the area, which the first run's picture tells.
  // That is why the click needs a second run.
  const int x = stick_x(3657.0, a.width);
  r = run({"--view", "water_results.xlr"},
          {"menu /Window/Vib. Frequencies", "areaclick " + T + "|" + std::to_string(x) + "|" + std::to_string(a.height / 2) + "|1",
           "report " + file("r1.txt"),
           "areaclick " + T + "|" + std::to_string(x) + "|10|1", "report " + file("r2.txt"),
           "graphpng " + T + "|" + file("b.png"), "button " + T + "|Standardize", "graphpng " + T + "|" + file("c.png"), "button " + T + "|Peaks", "graphpng " + T + "|" + file("d.png"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The selection counts modes from 0 and the row of the list from 1, so the second mode is
  // reported as 1 and 2.
  EXPECT_EQ(report("r1.txt")["freq_sel"], "1");
  EXPECT_EQ(report("r1.txt")["freq_row"], "2");
  EXPECT_EQ(report("r2.txt")["freq_sel"], "1");  // the top 22 pixels select nothing
  RgbImage b, c, d;
  ASSERT_TRUE(read_png(file("b.png"), b));
  ASSERT_TRUE(read_png(file("c.png"), c));
  ASSERT_TRUE(read_png(file("d.png"), d));
  // The pair of bounds asks for a picture that is nearly the old one and still not the same: the
  // redraw must mark the pick without moving the rest.
  EXPECT_GT(share_within(a, b, 8), 0.95);   // a red stick and a caption more
  EXPECT_LT(share_within(a, b, 0), 1.0);
  EXPECT_LT(share_within(b, c, 0), 0.999);  // the fixed range 0..3500
  EXPECT_LT(share_within(c, d, 0), 1.0);    // no sticks
}

TEST_F(Results, UniformRamanFallsBackToSticks) {
  const std::string T = "Vibrational Frequencies";
  const RunResult r = run({"--view", "water_uniform.xlr"},
                          {"menu /Window/Vib. Frequencies", "button " + T + "|Raman",
                           "message " + file("m.txt"), "report " + file("r1.txt"),
                           "button " + T + "|Infrared", "report " + file("r2.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(file("m.txt")),
            "title: Orvane: Raman Spectrum\nNo Raman intensities found.\nDisplaying a uniform spectrum.");
  // Half-width 0 belongs to the stick display. Going back to Infrared must bring the automatic
  // width again, so the fallback may not leave its 0 behind.
  EXPECT_EQ(report("r1.txt")["freq_half_width"], "0");
  EXPECT_EQ(report("r1.txt")["freq_type"], "1");
  EXPECT_EQ(report("r2.txt")["freq_half_width"], "5.4025");
  EXPECT_EQ(report("r2.txt")["freq_type"], "0");
}

TEST_F(Results, AnimationAndHandOffToTheBuilder) {
  const std::string T = "Vibrational Frequencies";
  // A fake builder that keeps its standard input.
  const std::string fake = file("fake_builder.sh");
  { std::ofstream(fake) << "#!/bin/sh\ncat > \"$1\"\n"; }
  // The script is started as a program and needs the execute bit, which a file made by ofstream
  // does not get.
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(dir_ / "home/.orvane");
  {
    // Copies the shipped configuration and replaces the line of the builder alone, so that other
    // settings stay as installed. The script gets the name of its output file as $1.
    std::ifstream in(std::string(XAL_SOURCE_DIR) + "/viewer/data/orvane.conf");
    std::ofstream out(dir_ / "home/.orvane/orvane.conf");
    std::string line;
    while (std::getline(in, line))
      out << (line.starts_with("builder ") ? "builder \"" + fake + "\" " + file("handed.xlb")
                                           : line)
          << "\n";
  }
  const RunResult r = run(
      {"--view", "water_results.xlr"},
      {"menu /Window/Vib. Frequencies", "row " + T + "|1", "png " + file("still.png"),
       "button " + T + "|Animate", "frames 3", "report " + file("r1.txt"), "png " + file("moved.png"),
       "button " + T + "|Animate", "report " + file("r2.txt"), "wait 200",
       "report " + file("r3.txt"), "scale " + T + "|1|0.5", "button " + T + "|  Distort  ",
       "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto r1 = report("r1.txt"), r2 = report("r2.txt"), r3 = report("r3.txt");
  EXPECT_EQ(r1["freq_anim"], "1");
  // Three frames have been asked for by then, so a phase of 0 would mean that the animation was
  // switched on without moving.
  EXPECT_NE(r1["anim_phase"], "0");
  EXPECT_EQ(r2["freq_anim"], "0");
  // The two reports stand on either side of a wait of 200. A timer left running after the second
  // press of Animate would change the phase or the ticks between them.
  EXPECT_EQ(r2["anim_phase"], r3["anim_phase"]);  // "OFF" stops the motion
  EXPECT_EQ(r2["anim_ticks"], r3["anim_ticks"]);
  RgbImage still, moved;
  ASSERT_TRUE(read_png(file("still.png"), still));
  ASSERT_TRUE(read_png(file("moved.png"), moved));
  EXPECT_LT(share_within(still, moved, 0), 1.0);
  // The same molecule read here, distorted by 0.5 along mode 1.
  std::ifstream in(file("water_results.xlr"));
  ReadFlags flags;
  std::ostringstream out, err;
  auto m = read_input_file(in, file("water_results.xlr"), flags, out, err);
  ASSERT_TRUE(m);
  // Row 1 of the list is selection 0 here. The 0.5 below repeats the value that the script gives
  // to the scale; both must change together.
  m->props->disp->freq_sel = 0;
  m->props->disp->distort = 0.5f;
  std::string want;
  // The expected text comes from distortion_handoff_text() itself, so this test shows that the
  // text reaches the builder whole, not that its contents are right.
  ASSERT_TRUE(distortion_handoff_text(*m, want, err));
  // the builder's stand-in writes it after the viewer has gone
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kScriptStepSeconds);
  // A file still missing or half written differs from the wanted text and is read again after 20
  // ms, until the time runs out. The check after the loop then shows the difference.
  while (slurp(file("handed.xlb")) != want && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(slurp(file("handed.xlb")), want);
}

TEST_F(Results, HistoryPlayersStepAndStop) {
  const std::string T = "Geometry Optimization";
  const RunResult r = run({"--view", "water_results.xlr"},
                          {"menu /Window/Optimization Hist.", "graphpng " + T + "|" + file("g.png"),
                           "report " + file("r0.txt"), "button " + T + "|     Play     ", "expect " + T + "|     Play     |0", "report " + file("r1.txt"),
                           "button " + T + "|  Next  ", "report " + file("r2.txt"),
                           "button " + T + "|  Prev  ", "report " + file("r3.txt"),
                           "menu /Window/Potential Scan", "report " + file("r4.txt"),
                           "menu /Window/Potential Scan", "report " + file("r5.txt"),
                           "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Steps count from 0, so 2 is the last of three. The wraps below follow from that: Next goes
  // from 2 to 0 and Prev from 0 back to 2.
  EXPECT_EQ(report("r0.txt")["opt_cur"], "2");  // the last step once drawn
  auto r1 = report("r1.txt");
  EXPECT_EQ(r1["opt_cur"], "2");
  // Searched in the whole text, as the state of the window and of its player stand together in one
  // line.
  EXPECT_NE(slurp(file("r1.txt")).find("Geometry Optimization shown 1 play 0"), std::string::npos);
  EXPECT_EQ(report("r2.txt")["opt_cur"], "0");  // Next on the last shows the first
  EXPECT_EQ(report("r3.txt")["opt_cur"], "2");  // Prev on the first shows the last
  EXPECT_EQ(report("r4.txt")["displayed_set"], "2");
  // Choosing the menu entry a second time leaves the scan, and -1 stands for no step shown.
  EXPECT_EQ(report("r5.txt")["scan_cur"], "-1");
  RgbImage g;
  ASSERT_TRUE(read_png(file("g.png"), g));
  EXPECT_EQ(g.height, 150);
}

TEST_F(Results, ScreenShotIsTheView) {
  const RunResult r = run({"--view", "water_results.xlr"},
                          {"png " + file("view.png"), "menu /Display/Capture/Screen Shot",
                           "choose " + file("shot.jpg"), "message " + file("m.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(file("m.txt")),
            "title: Orvane: Capture\nImage captured to file " + file("shot.jpg") + "\n");
  RgbImage view;
  ASSERT_TRUE(read_png(file("view.png"), view));
  RgbImage shot;
  ASSERT_TRUE(read_jpeg(file("shot.jpg"), shot));
  EXPECT_EQ(shot.width, view.width);
  EXPECT_EQ(shot.height, view.height);
  // JPEG loses detail, so the colours may differ a little and a small share of pixels by more. The
  // size has no such room and must match exactly.
  EXPECT_GT(share_within(shot, view, 12), 0.97);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(Results, MovieRecordsClearsAndEncodes) {
  const std::string T = "Frame Capture";
  const std::string rec = file("home/.orvane/record");
  std::filesystem::create_directories(rec);
  const std::string fake = file("fake_encoder.sh");
  {
    // its record under another name first, so that it shows whole
    std::ofstream(fake) << "#!/bin/sh\n{ pwd; ls orvane*.jpg; for a in \"$@\"; do echo \"[$a]\"; done; } > \""
                        << file("encoded.tmp") << "\" && mv \"" << file("encoded.tmp") << "\" \""
                        << file("encoded.txt") << "\"\n";
  }
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(dir_ / "home/.orvane");
  // Options after the program name are part of the setting, so the command has to be split at
  // blanks before it is run.
  write_conf_with_encoder(fake + " -fps 25");
  const RunResult r = run(
      {"--view", "water_results.xlr"},
      {"menu /Display/Capture/Movie", "spin " + T + "|0|3", "button " + T + "| Record ",
       "drag 100 100 300 300", "until recorded 3 high 3 recording 0", "report " + file("r1.txt"),
       "button " + T + "| Encode ", "choose " + file("my film.avi"), "exists " + file("encoded.txt"),
       "until record_sensitive 1",
       "report " + file("r2.txt"), "button " + T + "| Clear Buffer ", "report " + file("r3.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  // frame_no is the number of the next frame and counts from 1, hence 4 after three frames. The
  // recording has stopped by itself at the count set with the spin button.
  EXPECT_NE(slurp(file("r1.txt")).find("movie frame_no 4 recorded 3 high 3 recording 0 record_button 0 encode 1"),
            std::string::npos)
      << slurp(file("r1.txt"));
  // The encoder must run in the record folder, as the bare names of the frames show. The chosen
  // name holds a blank and still arrives as one argument, after the options of the setting.
  EXPECT_EQ(slurp(file("encoded.txt")),
            rec + "\norvane00000.jpg\norvane00001.jpg\norvane00002.jpg\n[-fps]\n[25]\n[" +
                file("my film.avi") + "]\n");
  // Clearing sets the counters back and must take the files away too; the check of the first
  // frame's file covers that half.
  EXPECT_NE(slurp(file("r3.txt")).find("movie frame_no 1 recorded 0 high 0 recording 0 record_button 0 encode 0"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(rec + "/orvane00000.jpg"));
  EXPECT_NE(r.out.find("sel_fname=" + file("my film.avi") + "\n"), std::string::npos);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(Results, AnimationSpeedChangeKeepsTheAnimationRunning) {
  const std::string F = "Vibrational Frequencies", G = "Graphics Options";
  const RunResult r = run({"--view", "water_results.xlr"},
                          {"menu /Window/Vib. Frequencies", "menu /Options/Graphics", "row " + F + "|1", "button " + F + "|Animate",
                           "report " + file("r1.txt"), "scale " + G + "|0|100", "report " + file("r2.txt"),
                           "frames 2", "report " + file("r3.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto r1 = report("r1.txt"), r2 = report("r2.txt"), r3 = report("r3.txt");
  // The division is in whole numbers: 100 / 11 gives 9, and 2 more make 11. At speed 100 the
  // quotient is 0 and the timer stays at 2, so it does not reach 0.
  EXPECT_EQ(r1["anim_timer"], "11");  // 100 / 11 + 2 at speed 10
  EXPECT_EQ(r2["anim_speed"], "100");
  EXPECT_EQ(r2["anim_timer"], "2");   // 100 / 101 + 2
  EXPECT_EQ(r3["freq_anim"], "1");
  // Compared as numbers, since as texts "10" would come before "9". More ticks after the change
  // show that the timer was started again with its new period, not just stopped.
  EXPECT_GT(std::stol(r3["anim_ticks"]), std::stol(r2["anim_ticks"]));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(Results, FileDataRestoresTheFileBonds) {
  // The file names a bond between the hydrogens, which the distance rule does not find. The two
  // sources therefore give different counts, and a return to 1 shows that the file's bonds were
  // kept.
  std::filesystem::copy_file(std::string(ORVANE_VIEWER_TEST_DATA) + "/water_hh.xlr", dir_ / "water_hh.xlr");
  const RunResult r = run({"--view", "water_hh.xlr"},
                          {"report " + file("r0.txt"), "menu /Display/Bonding/Distance based II",
                           "report " + file("r1.txt"), "menu /Display/Bonding/File data",
                           "report " + file("r2.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(report("r0.txt")["n_bonds"], "1");  // the file's H-H bond
  EXPECT_EQ(report("r1.txt")["n_bonds"], "2");  // O-H twice by distance
  EXPECT_EQ(report("r2.txt")["n_bonds"], "1");
}

}  // namespace
}  // namespace orvane

#ifdef XALV33
namespace orvane {
namespace {

TEST_F(Results, TrajectoryOfTheDynamicsJob) {
  std::filesystem::copy_file(std::string(XAL_SOURCE_DIR) + "/examples/water_dyna.inp",
                             file("water_dyna.inp"));
  std::filesystem::create_directories(dir_ / "scr");
  {
    // Both variables hold to the end of the block, past the wait for the job. The input is given
    // by its bare name, so the job has to start in the test folder.
    SetEnv scr("XAL_SCRDIR", dir_ / "scr/"), th("OPENBLAS_NUM_THREADS", "1");
    const int out = ::open(file("water_dyna.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::ostringstream msg;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    const pid_t pid = CreateChildProcess({XALV33, "water_dyna.inp"}, out, -1, -1, msg);
    std::filesystem::current_path(cwd);
    ::close(out);
    // The viewer is of no use here without the job's results, so a failed job ends the test at
    // once.
    ASSERT_EQ(wait_child(pid, kScriptRunSeconds), 0);
  }
  // The viewer file of the job, with a two-step optimisation history.
  {
    // Shares its base name and folder with the job. It lists no trajectory, so the 50 frames
    // reported below do not come from this text.
    std::ofstream(file("water_dyna.xlr"))
        << "$coord\n0.0 0.0 -0.0685 O\n0.0 0.757 0.5437 H\n0.0 -0.757 0.5437 H\n"
           "$optimization steps 2\n$geometry optimization\n1 E -74.9 G 0.1 S 0.1\n"
           "2 E -74.96 G 0.01 S 0.01\n$end\n";
  }
  const std::string T = "Dynamics Trajectory";
  // The slider counts from 1 and traj_cur from 0. Setting it to 47 puts Play three frames before
  // the end, which keeps the run short and still has it stop by itself on frame 49.
  const RunResult r = run(
      {"--view", "water_dyna.xlr"},
      {"menu /Window/Dynamics Trajectory", "report " + file("r0.txt"),
       "button " + T + "|  Prev", "report " + file("r1.txt"), "button " + T + "|  Next",
       "report " + file("r2.txt"), "scale " + T + "|0|47", "button " + T + "|     Play",
       "expect " + T + "|     Play|0", "report " + file("r3.txt"),
       "menu /Window/Dynamics Trajectory", "report " + file("r4.txt"),
       "menu /Window/Dynamics Trajectory", "report " + file("r5.txt"),
       "toolbar Optimization History|1", "report " + file("r6.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto r0 = report("r0.txt");
  EXPECT_EQ(r0["traj_frames"], "50");
  EXPECT_EQ(r0["traj_cur"], "0");
  EXPECT_EQ(report("r1.txt")["traj_cur"], "49");  // Prev on the first shows the last
  EXPECT_EQ(report("r2.txt")["traj_cur"], "0");   // Next on the last shows the first
  EXPECT_EQ(report("r3.txt")["traj_cur"], "49");  // Play without Loop stops on the last
  EXPECT_NE(slurp(file("r3.txt")).find("trajectory shown 1 play 0 slider 50"), std::string::npos);
  EXPECT_EQ(report("r4.txt")["traj_cur"], "-1");  // hidden: the stored geometry
  EXPECT_NE(slurp(file("r5.txt")).find("trajectory shown 1 play 0 slider 1"), std::string::npos);
  // Showing the window again starts from the first frame, not from the one left when it was
  // hidden.
  EXPECT_EQ(report("r5.txt")["traj_cur"], "0");
  // The optimisation history and the trajectory both move the molecule; opening the first from the
  // toolbar must close the second.
  EXPECT_NE(slurp(file("r6.txt")).find("trajectory shown 0"), std::string::npos);
  EXPECT_NE(slurp(file("r6.txt")).find("Geometry Optimization shown 1"), std::string::npos);
}

}  // namespace
}  // namespace orvane
#endif

namespace orvane {
namespace {

TEST_F(Results, NmrListReferenceModesAndZoomOut) {
  const std::string T = "NMR";
  RunResult r = run({"--view", "water_results.xlr"},
                    {"menu /Window/NMR", "graphpng " + T + "|" + file("n.png"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage png;
  ASSERT_TRUE(read_png(file("n.png"), png));
  // The line of atom 2 (30.5) in the hydrogens' range 29.5..32.25, one pixel right.
  const int w = png.width;
  // The axis runs from right to left, with the smallest value 35 pixels from the right edge. In an
  // area 600 wide, 30.5 lies at 565 - 500 / 2.75 = 383.18, so the click goes to 384.
  const int x = int((w - 35) - (w - 100) * (30.5 - 29.5) / (32.25 - 29.5)) + 1;
  r = run({"--view", "water_results.xlr"},
          {"menu /Window/NMR", "report " + file("r1.txt"), "button " + T + "|Auto",
           "report " + file("r2.txt"), "row " + T + "|3", "report " + file("r3.txt"), "button " + T + "|By Selection", "report " + file("r4.txt"), "areaclick " + T + "|" + std::to_string(x) + "|80|1", "report " + file("r5.txt"), "areaclick " + T + "|" + std::to_string(x) + "|20|1", "report " + file("r6.txt"), "areaclick " + T + "|200|80|2", "entry " + T + "|0|1.2",
           "report " + file("r7.txt"), "button " + T + "|  Zoom Out  ", "report " + file("r8.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto r1 = report("r1.txt"), r2 = report("r2.txt"), r3 = report("r3.txt"), r4 = report("r4.txt");
  // Showing selects the first atom: one oxygen, its value +- 1, the half-width
  // reset from a spread widened to 100.
  EXPECT_EQ(r1["nmr_atom"], "0");
  // The numbers are padded to nine characters, and report() keeps the blanks, so they belong to
  // the expected text. The ends are 320 - 1 and 320 + 1.
  EXPECT_EQ(r1["nmr_start"], " 319.0000");
  EXPECT_EQ(r1["nmr_end"], " 321.0000");
  EXPECT_EQ(r1["nmr_hw"], "1");
  // "Auto": the smallest value is the reference.
  EXPECT_EQ(r2["nmr_ref_text"], "320.000000");
  // With a reference the ends are shown relative to it: 319 - 320 is -1.
  EXPECT_EQ(r2["nmr_start"], "  -1.0000");
  EXPECT_EQ(r2["nmr_caption"], "O  Atoms (Selected value=0.000)");
  // Another element: its smallest value, its range, its half-width.
  EXPECT_EQ(r3["nmr_atom"], "2");
  // Row 3 is atom 2 counted from 0, with the value 31.25, but under "Auto" the reference is the
  // smallest value of the element, 30.5. The selected value is then 0.75 and the range 29.5 to
  // 32.25 becomes -1 to 1.75.
  EXPECT_EQ(r3["nmr_ref_text"], "30.500000");
  EXPECT_EQ(r3["nmr_start"], "  -1.0000");
  EXPECT_EQ(r3["nmr_end"], "   1.7500");
  // One hundredth of the spread 31.25 - 30.5. The lone oxygen above follows the same rule with its
  // spread of 100, which gives 1.
  EXPECT_EQ(r3["nmr_hw"], "0.0075");
  EXPECT_EQ(r3["nmr_caption"], "H  Atoms (Selected value=0.750)");
  // "By Selection": the selected atom's value.
  EXPECT_EQ(r4["nmr_ref_text"], "31.250000");
  // The range itself has not changed, just what it is measured from: 29.5 - 31.25 is -1.75 and
  // 32.25 - 31.25 is 1.
  EXPECT_EQ(r4["nmr_start"], "  -1.7500");
  EXPECT_EQ(r4["nmr_end"], "   1.0000");
  EXPECT_EQ(report("r5.txt")["nmr_atom"], "1");  // a click beside the line
  EXPECT_EQ(report("r6.txt")["nmr_atom"], "1");
  // atom 2 by selection: its value is the reference; a still middle click
  // keeps the range, a typed end changes it, Zoom Out restores and rewrites
  EXPECT_EQ(report("r6.txt")["nmr_ref_text"], "30.500000");
  EXPECT_EQ(report("r7.txt")["nmr_start"], "  -1.0000");
  // A typed end stays in the field as typed, without padding. Zoom Out writes the field anew, so
  // the padded form in the next report shows that it was rewritten.
  EXPECT_EQ(report("r7.txt")["nmr_end"], "1.2");
  EXPECT_EQ(report("r8.txt")["nmr_start"], "  -1.0000");
  EXPECT_EQ(report("r8.txt")["nmr_end"], "   1.7500");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(Results, CaptureNamesPerSource) {
  const std::string F = "Vibrational Frequencies";
  const RunResult r = run(
      {"--view", "water_results.xlr"},
      {"menu /Window/Vib. Frequencies", "areaclick " + F + "|100|60|3", "shownitem Capture",
       "chooser " + file("n1.txt"), "areaclick " + F + "|100|60|3", "shownitem Capture",
       "choose " + file("f.jpg"), "message " + file("m.txt"), "areaclick " + F + "|100|60|3",
       "shownitem Capture", "chooser " + file("n2.txt"), "menu /Display/Capture/Screen Shot",
       "chooser " + file("n3.txt"), "popup Capture", "chooser " + file("n4.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The script opens the chooser three times from the spectrum: cancelled, used for f.jpg, and
  // opened again. The name moves on to freq_capture1.jpg after the saved picture alone.
  EXPECT_EQ(slurp(file("n1.txt")), "freq_capture.jpg\n");
  EXPECT_EQ(slurp(file("n2.txt")), "freq_capture1.jpg\n");  // a cancel kept the counter
  EXPECT_EQ(slurp(file("n3.txt")), "mol_capture.jpg\n");    // the menu's own counter
  // The same name as from the menu, because that chooser was left without saving and both name the
  // molecule's picture.
  EXPECT_EQ(slurp(file("n4.txt")), "mol_capture.jpg\n");    // the view's popup
  EXPECT_TRUE(std::filesystem::exists(file("f.jpg")));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The shipped configuration as the user's, with another record_dir.
void write_conf_with_record_dir(const std::filesystem::path& home, const std::string& dir) {
  // The folder comes first, as the ofstream below would not make it. The configuration is copied
  // line by line, and the line that starts with record_dir is replaced.
  std::filesystem::create_directories(home / ".orvane");
  std::ifstream in(std::string(XAL_SOURCE_DIR) + "/viewer/data/orvane.conf");
  std::ofstream out(home / ".orvane/orvane.conf");
  std::string line;
  while (std::getline(in, line)) out << (line.starts_with("record_dir") ? "record_dir " + dir : line) << "\n";
}

TEST_F(Results, UnwritableFrameStopsTheRecording) {
  const std::string T = "Frame Capture";
  // the first frame's name is taken by a folder
  std::filesystem::create_directories(file("frames/orvane00000.jpg"));
  // A folder cannot be opened for writing as a file, whatever the rights of the user. Taking away
  // write permission would not stop a run as root.
  write_conf_with_record_dir(dir_ / "home", file("frames"));
  const RunResult r = run({"--view", "water_results.xlr"},
                          {"menu /Display/Capture/Movie", "button " + T + "| Record ",
                           "drag 100 100 300 300", "message " + file("m.txt"),
                           "report " + file("r.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(file("m.txt")), "title: Orvane: Movie\nCannot write frame file " +
                                      file("frames") + "/orvane00000.jpg.");
  // The failed frame must not count: frame_no stays at 1, nothing is recorded, and both the
  // recording and its button are off again.
  EXPECT_NE(slurp(file("r.txt")).find("movie frame_no 1 recorded 0 high 0 recording 0 record_button 0"),
            std::string::npos)
      << slurp(file("r.txt"));
}

// The buffer folder of the installed configuration ($HOME/.orvane/record)
// is made at the first Record, private; one that cannot be made is named
// with its key and nothing is recorded.
TEST_F(Results, RecordMakesItsFolder) {
  const std::string T = "Frame Capture";
  const std::string rec = file("home/.orvane/record");
  // SetUp makes the home folder but nothing in it. If the record folder were there already, the
  // first run would not show who made it.
  ASSERT_FALSE(std::filesystem::exists(rec));
  RunResult r = run({"--view", "water_results.xlr"},
                    {"menu /Display/Capture/Movie", "spin " + T + "|0|2",
                     "button " + T + "| Record ", "drag 100 100 300 300", "until recorded 2 high 2",
                     "report " + file("r1.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(file("r1.txt")).find("recorded 2 high 2"), std::string::npos) << slurp(file("r1.txt"));
  // Two frames are numbered from 0, so the last one is orvane00001.jpg.
  EXPECT_TRUE(std::filesystem::exists(rec + "/orvane00001.jpg"));
  struct stat st;
  ASSERT_EQ(::stat(rec.c_str(), &st), 0);
  // The mode also holds the file type, so the mask keeps just the permission bits. 0700 gives
  // access to the owner and to nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A plain file where a parent folder is needed makes the creation fail for any user.
  std::ofstream(file("plain")) << "a file\n";
  write_conf_with_record_dir(dir_ / "home", file("plain/frames"));
  r = run({"--view", "water_results.xlr"},
          {"menu /Display/Capture/Movie", "button " + T + "| Record ",
           "message " + file("m.txt"), "report " + file("r2.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(file("m.txt")), "title: Orvane: Movie\nCannot make the buffer folder " + file("plain/frames") +
                                      " (the key \"record_dir\" in orvane.conf): choose another with Browse.");
  // The button must be released as well, or the window would show a recording that did not begin.
  EXPECT_NE(slurp(file("r2.txt")).find("recorded 0 high 0 recording 0 record_button 0"), std::string::npos)
      << slurp(file("r2.txt"));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The encoder runs beside the window, so its end must be noticed later. Until then Record is off,
// as new frames would change the buffer being read.
TEST_F(Results, FailingEncoderIsReportedAndRecordWaitsForIt) {
  const std::string T = "Frame Capture";
  std::filesystem::create_directories(file("home/.orvane/record"));
  // The second of sleep leaves time for a report while the encoder still runs. The exit status 3
  // must come back in the message, not just the fact of a failure.
  const std::string fake = file("slow_encoder.sh");
  { std::ofstream(fake) << "#!/bin/sh\nsleep 1\nexit 3\n"; }
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  write_conf_with_encoder(fake);
  const RunResult r = run(
      {"--view", "water_results.xlr"},
      {"menu /Display/Capture/Movie", "spin " + T + "|0|2", "button " + T + "| Record ",
       "drag 100 100 300 300", "until recorded 2 high 2", "button " + T + "| Encode ",
       "choose " + file("a.avi"), "until record_sensitive 0", "report " + file("r1.txt"), "message " + file("m.txt"),
       "report " + file("r2.txt"), "quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(file("r1.txt")).find("record_sensitive 0"), std::string::npos) << slurp(file("r1.txt"));
  EXPECT_EQ(slurp(file("m.txt")), "title: Orvane: Movie\nThe movie encoder failed (status 3).");
  // A failed encoder must give Record back just as a successful one does, or no further recording
  // could be made in that session.
  EXPECT_NE(slurp(file("r2.txt")).find("record_sensitive 1"), std::string::npos);
}

}  // namespace
}  // namespace orvane
