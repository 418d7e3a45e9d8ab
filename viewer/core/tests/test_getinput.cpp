// Opening molecule files by name: the viewer's formats and converters.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

#include "viewer/core/readers.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kData = std::string(ORVANE_TEST_DATA) + "/";

// Outcome of one open: m stays null when no molecule came out, and err holds the messages, which
// the tests compare whole.
struct Opened {
  std::unique_ptr<Model> m;
  std::string err;
};

// Each call gets fresh ReadFlags and streams, so nothing carries over from one open to the next.
// What goes to the ordinary output stream is dropped.
Opened open(const std::string& name, const Config& c) {
  ReadFlags f;
  std::ostringstream out, err;
  Opened o;
  o.m = get_input(name, f, c, out, err);
  o.err = err.str();
  return o;
}

class GetInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The blank in the folder name is deliberate: a path that lost its quoting would split in two,
    // and the script would record an extra argument and write an extra atom.
    dir_ = tmp_ / "with blank";
    ::mkdir(dir_.c_str(), 0755);
    // The converter records its arguments and writes one atom per argument.
    conv_ = dir_ + "/conv";
    write_file(conv_,
               "#!/bin/sh\n"
               "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
               "echo '$coord'\n"
               "for a in \"$@\"; do echo '0.0 0.0 0.0 H'; done\n"
               "echo '$end'\n");
    ::chmod(conv_.c_str(), 0755);
    fail_ = dir_ + "/fail";
    write_file(fail_, "#!/bin/sh\nexit 3\n");
    ::chmod(fail_.c_str(), 0755);
    // Each entry holds a name ending, a command and a last argument. The commands quote their path
    // because of the blank. Words in the command, such as -v, come before the file name; an empty
    // third field adds no argument at all.
    c_.converters = {{"inp", "\"" + conv_ + "\"", "inp"},
                     {"zmat", "\"" + conv_ + "\" -v", "zmat"},
                     {"XLR", "\"" + conv_ + "\"", ""},
                     {"pdb", "\"" + fail_ + "\"", "pdb"}};
    // The script looks only at its arguments and never into these files, so one dummy text serves
    // them all.
    for (const char* f : {"job.inp", "x.zmat", "m.xzmat", "mol.XLR", "m.pdb", "m.unknown", "noext"})
      write_file(dir_ + "/" + f, "text\n");
  }
  std::string args() const { return read_file(dir_ + "/args"); }

  TempDir tmp_;
  std::string dir_, conv_, fail_;
  Config c_;
};

// The match is on the end of the whole name, not on the part after the dot: "m.xzmat" ends in
// "zmat" and so goes to that converter. Case counts, as "mol.XLR" shows.
TEST_F(GetInput, ConvertersByTheEndOfTheName) {
  const struct {
    const char* file;
    std::string args;  // one per line
  } cases[] = {
      {"job.inp", "job.inp\ninp\n"},
      {"x.zmat", "-v\nx.zmat\nzmat\n"},
      {"m.xzmat", "-v\nm.xzmat\nzmat\n"},
      {"mol.XLR", "mol.XLR\n"},  // not the viewer's own ".xlr"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Without this, a converter that never ran could pass on the arguments left by the case
    // before.
    std::remove((dir_ + "/args").c_str());
    const std::string name = dir_ + "/" + c.file;
    const Opened o = open(name, c_);
    ASSERT_TRUE(o.m);
    // Words with a dot are file names and get the folder in front; the others stay as they are.
    // For x.zmat this gives three lines, "-v", the full path and "zmat", and so three atoms.
    std::string want;
    std::istringstream words(c.args);
    for (std::string w; std::getline(words, w);)
      want += (w.find('.') != std::string::npos ? dir_ + "/" + w : w) + "\n";
    EXPECT_EQ(args(), want);
    // One atom per argument: the file name with its blank came as one.
    EXPECT_EQ(o.m->n_atoms, int(std::count(want.begin(), want.end(), '\n')));
  }
}

TEST_F(GetInput, FailuresAndOwnFormats) {
  // The failing script prints nothing and exits with 3; the message must show the full command
  // line with each argument quoted, and that status.
  const Opened fail = open(dir_ + "/m.pdb", c_);
  EXPECT_FALSE(fail.m);
  EXPECT_EQ(fail.err, "orvane: Input error.\nAutodetecting connectivity.\nThe converter \"" + fail_ + "\" \"" + dir_ +
                          "/m.pdb\" \"pdb\" ended with status 3 and gave no molecule.\n");
  const Opened unknown = open(dir_ + "/m.unknown", c_);
  EXPECT_FALSE(unknown.m);
  // the kinds it reads itself and those the configuration converts
  EXPECT_EQ(unknown.err, "unknown file kind \"unknown\" (xlr, xlb, xlf, inp, zmat, XLR, pdb)\n");
  const Opened noext = open(dir_ + "/noext", c_);
  EXPECT_FALSE(noext.m);
  EXPECT_EQ(noext.err, "Invalid input file name: " + dir_ + "/noext\n");
  const Opened missing = open(dir_ + "/missing.xlr", c_);
  EXPECT_FALSE(missing.m);
  EXPECT_EQ(missing.err, "Unable to open " + dir_ + "/missing.xlr file.\n");
  // A Config left at its defaults is enough for the viewer's own formats.
  Config none;
  const Opened xlr = open(kData + "xlr/opt3.xlr", none);
  ASSERT_TRUE(xlr.m);
  EXPECT_EQ(xlr.m->props->opt_steps, 3);
  const Opened xlf = open(kData + "build/frag.xlf", none);
  ASSERT_TRUE(xlf.m);
  EXPECT_EQ(xlf.m->n_atoms, 4);
  const Opened xlb = open(kData + "build/constr.xlb", none);
  ASSERT_TRUE(xlb.m);
  EXPECT_EQ(xlb.m->n_atoms, 4);
  EXPECT_EQ(xlb.m->n_bonds, 2);
  EXPECT_TRUE(xlb.m->props);
}

TEST_F(GetInput, DashReadsStandardInput) {
  std::istringstream text("$coord\n0.0 0.0 0.0 He\n$end\n");
  std::streambuf* saved = std::cin.rdbuf(text.rdbuf());
  const Opened o = open("-", c_);
  // Put back before the first assertion, because ASSERT_TRUE returns from the test on failure and
  // std::cin would be left pointing into the destroyed text.
  std::cin.rdbuf(saved);
  ASSERT_TRUE(o.m);
  // Element numbers count from 0, so helium is 1.
  EXPECT_EQ(o.m->atom_types[0], 1);
}

}  // namespace
}  // namespace orvane
