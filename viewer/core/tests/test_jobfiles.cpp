// Job files, the geometry list, the scratch job, the recent list and the
// help viewer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/jobfiles.h"
#include "viewer/core/launch.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

TEST(JobFiles, FinishedJobsAndPipeLines) {
  TempDir d;
  write_file(d / "done.out", "SCF\n  energy\nTermination on Wed Dec 30\n");
  // The phrase counts only at the start of a line; here it is indented. A file that cannot be
  // opened, such as none.out below, counts as not done.
  write_file(d / "running.out", "SCF\n  Termination on is not at the start\n");
  EXPECT_EQ(isjobdone(d / "done.out"), 1);
  EXPECT_EQ(isjobdone(d / "running.out"), 0);
  EXPECT_EQ(isjobdone(d / "none.out"), 0);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const std::string text("first\nsecond\rthird", 18);
  // The 18 bytes fit into the pipe, so they can be written before anything is read. The write end
  // must then be closed, or the read after "third" would wait for ever instead of seeing the end.
  ASSERT_EQ(::write(p[1], text.data(), text.size()), ssize_t(text.size()));
  ::close(p[1]);
  std::string line;
  // The result is the length without the terminator. Both \n and \r end a line, and the last line
  // needs neither; after it comes 0 for the end.
  EXPECT_EQ(get_line(p[0], line), 5);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(get_line(p[0], line), 6);
  EXPECT_EQ(line, "second");
  EXPECT_EQ(get_line(p[0], line), 5);
  EXPECT_EQ(line, "third");
  EXPECT_EQ(get_line(p[0], line), 0);
  ::close(p[0]);
}

TEST(JobFiles, Names) {
  // The element numbers count from 0 (7 is O, 0 is H). With carbon present C comes first and H
  // second, then the rest; without it the symbols are alphabetical, so Na and Cl give "ClNa". A
  // count of one is not written.
  const struct {
    std::vector<std::int32_t> elements;
    const char* formula;
  } formulas[] = {
      {{7, 0, 0}, "H2O"}, {{0, 5, 0, 0, 0}, "CH4"}, {{10, 16}, "ClNa"},
      {{5, 5, 0, 0, 0, 0, 0, 0, 7}, "C2H6O"}, {{91}, "U"}, {{}, ""},
  };
  for (const auto& f : formulas) {
    // The old content must be replaced, also by the empty formula of an empty list, where the
    // result is 0.
    std::string out = "x";
    EXPECT_EQ(auto_fname(f.elements, int(f.elements.size()), out), int(std::string(f.formula).size()));
    EXPECT_EQ(out, f.formula);
  }
  std::string out;
  // The result is the length of the name before its ending, not of the new name. In "dir.d/mol"
  // below, the dot belongs to the folder, so nothing is cut and the result is 9.
  EXPECT_EQ(fname_xlb("mol.inp", out), 3);
  EXPECT_EQ(out, "mol.xlb");
  EXPECT_EQ(fname_xlb("mol", out), 3);
  EXPECT_EQ(out, "mol.xlb");
  EXPECT_EQ(fname_xlb("dir.d/mol", out), 9);
  EXPECT_EQ(out, "dir.d/mol.xlb");
  std::string o, j, dir;
  // The output file goes beside the deck, while the folder comes from the geometry file. A
  // geometry name without a folder, like "untitled", falls back to the deck's folder, and if that
  // has none either the result is ".".
  get_job_file_names("/jobs/run/w.inp", "/mols/w.xlb", o, j, dir);
  EXPECT_EQ(o, "/jobs/run/w.out");
  EXPECT_EQ(j, "w");
  EXPECT_EQ(dir, "/mols");
  get_job_file_names("/jobs/run/w", "untitled", o, j, dir);
  EXPECT_EQ(o, "/jobs/run/w.out");
  EXPECT_EQ(dir, "/jobs/run");
  get_job_file_names("w.inp", "w.xlb", o, j, dir);
  EXPECT_EQ(dir, ".");
  // The folder is taken from the first name and the file from the second; 10 is the length of
  // "/a/b/y.xlb".
  EXPECT_EQ(get_job_full_pathname("/a/b/x.inp", "/c/d/y.xlb", out), 10);
  EXPECT_EQ(out, "/a/b/y.xlb");
  get_job_full_pathname("x.inp", "y.xlb", out);
  EXPECT_EQ(out, "/y.xlb");
}

TEST(JobFiles, GeometryListBesideADeck) {
  TempDir d;
  std::ostringstream err;
  const std::string deck = d / "job.inp";
  // No list exists yet, which counts as not referenced. An empty geometry name, next, must not
  // create one.
  EXPECT_EQ(geom_referenced(d / "mol.xlb", deck), 0);
  append_ils(deck, "", err);
  EXPECT_FALSE(std::ifstream(d / "job.ils").is_open());
  append_ils(deck, d / "mol.xlb", err);
  append_ils(deck, "/elsewhere/other.xlb", err);
  append_ils(deck, d / "mol.xlb", err);  // listed already
  EXPECT_EQ(read_file(d / "job.ils"), "mol.xlb\nother.xlb\n");
  // The list keeps bare file names, so the same name in another folder counts as listed.
  EXPECT_EQ(geom_referenced("/x/mol.xlb", deck), 1);
  EXPECT_EQ(geom_referenced("third.xlb", deck), 0);
  append_ils(d / "no-such-dir/job.inp", "mol.xlb", err);
  // The stream is compared whole, so this also shows that the earlier calls reported nothing.
  EXPECT_EQ(err.str(), "Unable to write to " + (d / "no-such-dir/job.ils") + ".\n");
}

TEST(JobFiles, ScratchJobIsClearedInItsFolderOnly) {
  TempDir d;
  for (const char* f : {"xaljob.control", "xaljob.coord", "xaljob.optchk", "keep.inp"})
    write_file(d / f, "x");
  EXPECT_EQ(clear_default_xal_job(d.path()), 0);
  EXPECT_FALSE(std::ifstream(d / "xaljob.coord").is_open());
  EXPECT_FALSE(std::ifstream(d / "xaljob.optchk").is_open());
  EXPECT_TRUE(std::ifstream(d / "keep.inp").is_open());
  EXPECT_EQ(clear_default_xal_job(""), -1);
}

TEST(JobFiles, RecentBuilderFiles) {
  TempDir home;
  // Only HOME is answered, and with the temporary folder, so the test cannot touch the list of the
  // user who runs it.
  const EnvLookup env = [&](const std::string& n) -> std::optional<std::string> {
    if (n == "HOME") return home.path();
    return std::nullopt;
  };
  std::ostringstream err;
  // Only names ending in lower-case ".xlb" are taken; the three refusals give -1 and, as the check
  // of err below shows, no message.
  EXPECT_EQ(update_recent_files("/m/a.inp", env, err), -1);
  EXPECT_EQ(update_recent_files("/m/noext", env, err), -1);
  EXPECT_EQ(update_recent_files("/m/a.XLB", env, err), -1);
  const std::string list = home / ".orvane/recent";
  // With no list yet, the missing file is reported, but the list is still created and the call
  // succeeds.
  EXPECT_EQ(update_recent_files("/m/1.xlb", env, err), 0);
  EXPECT_EQ(err.str(), "Cannot open the recent files list:\n" + list + "\n");
  for (const char* f : {"/m/2.xlb", "/m/3.xlb", "/m/4.xlb", "/m/5.xlb", "/m/6.xlb"})
    EXPECT_EQ(update_recent_files(f, env, err), 0);
  EXPECT_EQ(read_file(list), "/m/6.xlb\n/m/5.xlb\n/m/4.xlb\n/m/3.xlb\n/m/2.xlb\n/m/1.xlb\n");
  EXPECT_EQ(update_recent_files("/m/3.xlb", env, err), 0);  // listed: no change
  EXPECT_EQ(read_file(list), "/m/6.xlb\n/m/5.xlb\n/m/4.xlb\n/m/3.xlb\n/m/2.xlb\n/m/1.xlb\n");
  // Newest first, six at most: the seventh name pushes /m/1.xlb off the end.
  EXPECT_EQ(update_recent_files("/m/7.xlb", env, err), 0);
  EXPECT_EQ(read_file(list), "/m/7.xlb\n/m/6.xlb\n/m/5.xlb\n/m/4.xlb\n/m/3.xlb\n/m/2.xlb\n");
  // A list that cannot be replaced stays as it was.
  ASSERT_EQ(::chmod((home / ".orvane").c_str(), 0500), 0);
  std::ostringstream werr;
  if (::geteuid() != 0) {  // root writes anyway
    // Mode 0500 forbids making or renaming files in the folder, though the list itself could still
    // be written in place. The expected failure therefore depends on the list being replaced by a
    // new file.
    EXPECT_EQ(update_recent_files("/m/8.xlb", env, werr), -1);
    EXPECT_EQ(werr.str(), "Cannot write to the recent files list:\n" + list + "\n");
    EXPECT_EQ(read_file(list).substr(0, 9), "/m/7.xlb\n");
  }
  ::chmod((home / ".orvane").c_str(), 0700);
}

TEST(JobFiles, HelpViewerGetsTheHelpFile) {
  TempDir d;
  Config c;
  // A viewer that records its arguments.
  const std::string viewer = d / "viewer.sh", seen = d / "seen";
  write_file(viewer, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + seen + "\"\n");
  ::chmod(viewer.c_str(), 0755);
  c.help_viewer_path = "\"" + viewer + "\" --page";
  // The blank in the folder must not split the help file into two arguments.
  c.help_path = d / "help dir/index.html";
  std::ostringstream err;
  const int pid = launch_help_window(c, err);
  ASSERT_GT(pid, 0);
  // The launch returns without waiting for the viewer, so the test looks for its record up to 200
  // times, 10 ms apart, about two seconds.
  for (int i = 0; i < 200 && read_file(seen).find("html") == std::string::npos; ++i)
    ::usleep(10000);
  EXPECT_EQ(read_file(seen), "--page\n" + c.help_path + "\n");
  c.help_viewer_path = "/no/such/viewer";
  EXPECT_EQ(launch_help_window(c, err), -1);
  EXPECT_EQ(err.str(), "CreateProcess failed\n");
}

}  // namespace
}  // namespace orvane
