/*
 * Checks the path helpers behind the file dialogs: completing an extension, splitting a path,
 * listing a folder, testing files and choosing the starting folder. The first two work on strings
 * alone. The others run against a temporary folder, and two tests change state of the whole
 * process, the working directory and HOME, and put it back at their end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "viewer/calc/filepaths.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testing_support::TempDir;
using testing_support::write_file;

TEST(FilePaths, AppendDefaultExt) {
  const std::vector<std::string> build = {".xlb", ".coord", ".inp"};
  const std::vector<std::string> jpeg = {".jpg"};
  struct Case {
    const std::vector<std::string>* exts;
    const char* path;
    const char* chosen;  // nullptr: no file type chosen
    const char* result;
  };
  // An extension from the list is kept even against a chosen type: benzene.coord stays although
  // .inp is chosen. An unlisted one gives way to the chosen type, and with nothing chosen a bare
  // name gets the first of the list. The dot in "/my.files" belongs to a folder and doesn't count.
  const Case cases[] = {
      {&build, "/jobs/benzene", nullptr, "/jobs/benzene.xlb"},
      {&build, "/jobs/benzene.txt", ".inp", "/jobs/benzene.inp"},
      {&build, "/jobs/benzene.coord", nullptr, "/jobs/benzene.coord"},
      {&build, "/jobs/benzene.coord", ".inp", "/jobs/benzene.coord"},
      {&build, "/my.files/benzene", nullptr, "/my.files/benzene.xlb"},
      {&jpeg, "/pics/SHOT.JPG", nullptr, "/pics/SHOT.jpg"},
      {&jpeg, "g", nullptr, "g.jpg"},  // shorter than the extension
  };
  for (const Case& c : cases) {
    std::string p = c.path;
    const std::string chosen = c.chosen ? c.chosen : "";
    append_default_ext(*c.exts, p, c.chosen ? &chosen : nullptr);
    EXPECT_EQ(p, c.result) << c.path;
  }
}

TEST(FilePaths, DirAndName) {
  std::string dir, name;
  get_dir_and_fname(nullptr, dir, name);
  EXPECT_EQ(dir, ".");
  EXPECT_EQ(name, "unnamed");
  const std::string plain = "mol.xlb";
  get_dir_and_fname(&plain, dir, name);
  EXPECT_EQ(dir, ".");
  EXPECT_EQ(name, "mol.xlb");
  const std::string full = "/data/my.dir/mol.xlb";
  get_dir_and_fname(&full, dir, name);
  EXPECT_EQ(dir, "/data/my.dir");
  EXPECT_EQ(name, "mol.xlb");
}

TEST(FilePaths, ListingAndPredicates) {
  TempDir t;
  ASSERT_FALSE(t.path().empty());
  const std::string lib = t / "frag lib";
  for (const char* d : {"b", "a", "A", "Zed"}) std::filesystem::create_directories(lib + "/" + d);
  for (const char* f : {"x.xlr", "y.XLR", "w.xlr", "a.xlrx"}) write_file(lib + "/" + f, "1\n");
  // The quotes around the path are dropped. Names sort by character code, capitals first, and "a"
  // and "A" stay apart, which needs a file system that tells case apart.
  EXPECT_EQ(get_dir_listing("\"" + lib + "\"", "DIRECTORY"),
            (std::vector<std::string>{"A", "Zed", "a", "b"}));
  // The ending must match exactly: y.XLR and a.xlrx are left out.
  EXPECT_EQ(get_dir_listing(lib, ".xlr"), (std::vector<std::string>{"w.xlr", "x.xlr"}));
  EXPECT_TRUE(get_dir_listing(t / "none", ".xlr").empty());

  write_file(t / "f", "1\n");
  EXPECT_EQ(isafile(t / "f"), 1);
  EXPECT_EQ(isadirectory(t / "f"), 0);
  EXPECT_EQ(isadirectory(lib), 1);
  EXPECT_EQ(readable(t / "f"), 1);
  EXPECT_EQ(readable(t / "none"), 0);
  const auto cwd = std::filesystem::current_path();
  // Makes the existing file "f" reachable by a path of one character, so the 0 comes from the
  // path's length and not from a missing file.
  std::filesystem::current_path(t.path());
  EXPECT_EQ(readable("f"), 0);  // a one-character path
  std::filesystem::current_path(cwd);
}

TEST(FilePaths, DefaultDialogDir) {
  TempDir t;
  const char* old = std::getenv("HOME");
  // Copied into a string, since setenv may invalidate the pointer that getenv returned. An unset
  // HOME is remembered as nullopt and unset again below.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("HOME", t.path().c_str(), 1);
  EXPECT_EQ(default_dialog_dir(), t.path());
  std::filesystem::create_directories(t / "XAL jobs");
  EXPECT_EQ(default_dialog_dir(), t / "XAL jobs");
  if (saved)
    ::setenv("HOME", saved->c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace orvane
