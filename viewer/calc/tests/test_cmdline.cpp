/*
 * Pins down how arguments become a run mode, a display mode, a usage flag and a file name, what
 * the usage text says and which file names the builder takes. Each row of the argument table is
 * parsed on its own and compared field by field. The arguments begin after the program name, so an
 * empty list is a plain start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/calc/cmdline.h"

namespace orvane {
namespace {

struct ArgCase {
  std::vector<std::string> args;
  RunMode mode;
  int gl_mode;
  bool usage;
  const char* file;  // nullptr: no file argument
};

TEST(Cmdline, ArgumentTable) {
  // The last mode and the last file win: --help after --view gives help, and b.xlr replaces a.xlr.
  // In gl_mode --stereo adds 4 and --antialias 64 to 18, hence 86 for both. One dash doesn't make
  // an option, so "-view" is a file name.
  const ArgCase cases[] = {
      {{}, RunMode::none, 18, false, nullptr},
      {{"--stereo"}, RunMode::none, 22, false, nullptr},
      {{"--view", "--help"}, RunMode::help, 18, false, nullptr},
      {{"--help", "--view"}, RunMode::view, 18, false, nullptr},
      {{"--view", "a.xlr", "b.xlr"}, RunMode::view, 18, false, "b.xlr"},
      {{"water.xlr", "--antialias", "--view"}, RunMode::view, 82, false, "water.xlr"},
      {{"--view", "--stereo", "--antialias", "x"}, RunMode::view, 86, false, "x"},
      // an unknown option stops the reading at once
      {{"--view", "w.xlr", "--anitalias", "--build"}, RunMode::view, 18, true, "w.xlr"},
      {{"--x"}, RunMode::none, 18, true, nullptr},
      {{"--View"}, RunMode::none, 18, true, nullptr},
      {{"-view"}, RunMode::none, 18, false, "-view"},
      {{"--build", "-"}, RunMode::build, 18, false, "-"},
  };
  for (const ArgCase& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    const CmdLine r = parse_cmdline(c.args);
    EXPECT_EQ(r.mode, c.mode) << label;
    EXPECT_EQ(r.gl_mode, c.gl_mode) << label;
    EXPECT_EQ(r.usage, c.usage) << label;
    // has_file alone tells that no file was given, so r.file is compared only when the row names
    // one.
    EXPECT_EQ(r.has_file, c.file != nullptr) << label;
    if (c.file) {
      EXPECT_EQ(r.file, c.file) << label;
    }
  }
}

TEST(Cmdline, UsageTextExact) {
  const std::string expected = std::string("\nOrvane Version: ") + std::string(kOrvaneVersion) +
      "\n\nUsage:\n\t viewer mode:  orvane --view [--stereo|--antialias]\n"
      "\t                             [file_name.{out|xlr|coord|rv90|car|mop|\n"
      "\t                                         zmat|hin|pdb|log|xyz}]\n\n"
      "\t builder mode: orvane --build [file_name.{xlb}]\n\n";
  EXPECT_EQ(usage_text(), expected);
}

// A name without a dot passes; otherwise what follows the last dot must be exactly "xlb", in lower
// case.
TEST(Cmdline, BuilderFileTypes) {
  EXPECT_TRUE(builder_file_accepted("-"));
  EXPECT_TRUE(builder_file_accepted("benzene"));
  EXPECT_TRUE(builder_file_accepted("mol.xlb"));
  EXPECT_TRUE(builder_file_accepted("a.b.xlb"));
  EXPECT_FALSE(builder_file_accepted("mol.XLB"));
  EXPECT_FALSE(builder_file_accepted("mol.xlr"));
  EXPECT_FALSE(builder_file_accepted("dir.xlb/mol"));  // the last "." decides
  EXPECT_FALSE(builder_file_accepted("mol."));
}

}  // namespace
}  // namespace orvane
