// The potential run against a fake point-property program
// (tests/data/fake_xalpoint.sh): its command, output lines, grid files,
// re-reads and cancel.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "viewer/surf/elepot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
const std::string kFake = std::string(ORVANE_SURF_TEST_DATA) + "/fake_xalpoint.sh";

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/orvane_elepot_XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
};

// A grid of n points and n - 1 cubes per axis over a fixed box. The potential gets the same room
// whatever n is. For n = 30 the x spacing is 7.2 / 29.
ValueGrid water_grid(int n) {
  ValueGrid g;
  EXPECT_TRUE(g.potential.allocate(kGridRoom));
  const double lo[3] = {-3.6, -5.030392553109, -3.8214257965};
  const double hi[3] = {3.6, 5.030392553109, 4.4857031859};
  for (int a = 0; a < 3; ++a) {
    g.origin[a] = lo[a];
    g.points[a] = n;
    g.cube_limit[a] = n - 1;
    g.spacing[a] = (hi[a] - lo[a]) / (n - 1);
  }
  return g;
}

std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string fmt(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%f", v);
  return b;
}

// The values after -xl, -yl and -zl are lengths counted from the start point, not upper
// coordinates: 29 spacings in x make 7.2, while the box ends at 3.6. The quoted "-q v" stays one
// argument, and the blank in the job path does not split it.
TEST(ElepotCommand, ArgumentsForTheGrid) {
  const ValueGrid g = water_grid(30);
  const auto argv = elepot_command("/opt/xal/bin/xalpoint \"-q v\"", "/jobs/water job", "/home/u/.orvane/grids",
                                   g, "water job-30-0123456789abcdef");
  const std::vector<std::string> want = {
      "/opt/xal/bin/xalpoint", "-q v", "/jobs/water job", "-path", "/home/u/.orvane/grids",
      "-xs", "-3.600000", "-ys", "-5.030393", "-zs", "-3.821426",
      "-xl", fmt(29 * g.spacing[0]), "-yl", fmt(29 * g.spacing[1]), "-zl", fmt(29 * g.spacing[2]),
      "-xp", "30", "-yp", "30", "-zp", "30",
      "-base", "water job-30-0123456789abcdef", "-ep", "-end"};
  EXPECT_EQ(argv, want);
  EXPECT_EQ(fmt(29 * g.spacing[0]), "7.200000");
  // without a program nothing is to be run, also not a program named as the file
  EXPECT_TRUE(elepot_command("", "w", "/home/u/.orvane/grids", g, "w-30-0").empty());
}

TEST(ElepotCommand, KeyFollowsTheFileAndTheResolution) {
  TempDir t;
  const fs::path f = t.path / "wat.er.xlr";
  // The temporary stream is destroyed at the end of the statement, so the text is on file before
  // elepot_key looks at it.
  std::ofstream(f) << "$coord\n";
  const std::string k30 = elepot_key(f.string(), 30);
  ASSERT_EQ(k30.size(), std::string("wat.er-30-").size() + 16);
  // Only the last extension is dropped: wat.er.xlr keeps its inner dot. The ten characters of name
  // and resolution are followed by sixteen that identify the file.
  EXPECT_EQ(k30.substr(0, 10), "wat.er-30-");
  EXPECT_EQ(elepot_key(f.string(), 30), k30);
  EXPECT_NE(elepot_key(f.string(), 50).substr(10), "");
  EXPECT_EQ(elepot_key(f.string(), 50).substr(0, 10), "wat.er-50-");
  // rewritten: another identity
  std::ofstream(f) << "$coord\n0 0 0 H\n";
  // The file has grown from 7 to 15 bytes, so its size differs even if both writes carry the same
  // time stamp.
  EXPECT_NE(elepot_key(f.string(), 30), k30);
  EXPECT_EQ(elepot_key((t.path / "missing.xlr").string(), 30), "");
  // The dot belongs to the directory, so it must not be taken for the start of an extension.
  EXPECT_EQ(elepot_base("/a.b/job"), "/a.b/job");
  EXPECT_EQ(elepot_base("/a.b/job.out"), "/a.b/job");
  EXPECT_EQ(elepot_grid_path("/g", "k"), "/g/k-ep.grid");
  EXPECT_TRUE(ensure_grid_dir((t.path / "x" / "y").string()));
  EXPECT_TRUE(fs::is_directory(t.path / "x" / "y"));
  // f is a regular file, so no directory can be made below it, whatever the user's permissions.
  EXPECT_FALSE(ensure_grid_dir((f / "sub").string()));
}

// One started run in its own directory. The order of members matters: dir comes first and is
// therefore destroyed last, after run.
struct FakeRun {
  TempDir dir;
  ElepotRun run;
  ValueGrid grid = water_grid(30);
  std::string key = "water-30-00000000000000aa";
  std::vector<std::string> argv;
  // The mode and the argument file travel through the environment, which must be set before
  // start() so that the child inherits it. A later FakeRun overwrites both.
  explicit FakeRun(const char* mode) {
    ::setenv("FAKE_XALPOINT_MODE", mode, 1);
    ::setenv("FAKE_XALPOINT_ARGS", (dir.path / "args").c_str(), 1);
    argv = elepot_command(kFake, "/jobs/water", dir.path.string(), grid, key);
    std::ostringstream err;
    EXPECT_TRUE(run.start(argv, err)) << err.str();
  }
  // Polls until an event other than progress or nothing, within 60 s.
  ElepotRun::Event wait_end(int* progress = nullptr) {
    // When the time runs out the result is kNothing, which fails the caller's comparison instead
    // of hanging the test.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < stop) {
      const ElepotRun::Event e = run.poll();
      if (e == ElepotRun::Event::kProgress && progress) ++*progress;
      if (e == ElepotRun::Event::kFinished || e == ElepotRun::Event::kCannotRead) return e;
      // Sleeps only when nothing was pending, so that waiting progress events are taken one after
      // another without delay.
      if (e == ElepotRun::Event::kNothing)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ElepotRun::Event::kNothing;
  }
  std::string grid_path() const { return elepot_grid_path(dir.path.string(), key); }
};

TEST(ElepotRun, FinishedRunFillsThePotential) {
  FakeRun f("ok");
  int progress = 0;
  ASSERT_EQ(f.wait_end(&progress), ElepotRun::Event::kFinished);
  EXPECT_EQ(progress, 3);
  EXPECT_DOUBLE_EQ(f.run.fraction(), 3.0 / 12.0);
  EXPECT_EQ(f.run.reported_pid(), 1);  // recorded, never used
  // argv[0] is the program itself; the script records only what follows it, one argument per line.
  EXPECT_EQ(std::vector<std::string>(f.argv.begin() + 1, f.argv.end()), lines_of(f.dir.path / "args"));
  std::ostringstream err;
  ASSERT_EQ(f.run.reread(f.grid_path(), f.grid, err), 1) << err.str();
  // The expected numbers fit a value of index / 1000: point 5 holds 0.005, and the last of the 30
  // x 30 x 30 points, 26999, holds 26.999.
  EXPECT_DOUBLE_EQ(f.grid.potential[5], 0.005);
  EXPECT_DOUBLE_EQ(f.grid.pot_min, 0.0);
  EXPECT_DOUBLE_EQ(f.grid.pot_max, 26.999);
  // the stored file serves the same grid again, not another one
  ValueGrid again = water_grid(30);
  EXPECT_TRUE(read_complete_grid(f.grid_path(), again, err));
  // Same box and same path, but 50 points per axis need 125000 values where the file holds 27000.
  ValueGrid other = water_grid(50);
  EXPECT_FALSE(read_complete_grid(f.grid_path(), other, err));
}

TEST(ElepotRun, CannotReadEndsTheRun) {
  FakeRun f("cannot");
  EXPECT_EQ(f.wait_end(), ElepotRun::Event::kCannotRead);
}

TEST(ElepotRun, ShortGridIsRetriedTenTimes) {
  FakeRun f("short");
  ASSERT_EQ(f.wait_end(), ElepotRun::Event::kFinished);
  std::ostringstream err;
  // 0 asks the caller to try again later and -1 gives up; the last of the kRereads attempts is the
  // one that turns to -1.
  for (int i = 1; i < ElepotRun::kRereads; ++i) EXPECT_EQ(f.run.reread(f.grid_path(), f.grid, err), 0) << i;
  EXPECT_EQ(f.run.reread(f.grid_path(), f.grid, err), -1);
  // a grid file that is not there at all: given up at once
  ElepotRun fresh;
  // A new run has no failed attempts behind it, so the -1 comes from the absent file and not from
  // the count used up above.
  EXPECT_EQ(fresh.reread(f.grid_path() + ".none", f.grid, err), -1);
}

bool gone(pid_t pid) {
  // Signal 0 delivers nothing and only asks whether the process exists. A zombie still answers,
  // hence the look at its state below.
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(stat, s);
  // The command name stands in parentheses and may itself hold blanks or a ')', so the state
  // letter is found from the last one. If the process vanished before the read, s is empty, the
  // result is false, and the caller's next poll settles it.
  const std::size_t p = s.rfind(')');
  return p != std::string::npos && p + 2 < s.size() && s[p + 2] == 'Z';
}

TEST(ElepotRun, CancelEndsTheProcessGroup) {
  FakeRun f("hang");
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (f.run.poll() != ElepotRun::Event::kProgress && std::chrono::steady_clock::now() < stop)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Read only after the first progress event. The size check stops the test before stol could meet
  // an absent line.
  const auto child = lines_of(f.dir.path / "args.child");
  ASSERT_EQ(child.size(), 1u);
  const pid_t sleeper = pid_t(std::stol(child[0]));
  // Without this check, a sleeper that had already ended by itself would pass for a cancelled one.
  EXPECT_FALSE(gone(sleeper));
  f.run.cancel();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The signalled process ends in its own time, so its end is polled for.
  while (!gone(sleeper) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(gone(sleeper));
}

}  // namespace
}  // namespace orvane
