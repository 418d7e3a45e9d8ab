// The Calculation menu's deck entries and the recent files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "builder/core/calcmenu.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder of its own with a home and a jobs folder in it. The functions
// under test get env_ in place of the real environment, so the settings in the user's own home do
// not affect the results.
class CalcMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the XXXXXX, so it needs a writable buffer; dir_ is taken
    // from it afterwards.
    std::string tmpl = (fs::temp_directory_path() / "builder-calc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ + "/home/.orvane");
    fs::create_directories(dir_ + "/jobs");
    // The lambda reads dir_ through this when it is called. Names other than HOME count as unset.
    env_ = [this](const std::string& n) -> std::optional<std::string> {
      if (n == "HOME") return dir_ + "/home";
      return std::nullopt;
    };
  }
  // With the error code, a failed removal does not throw out of the teardown.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The stream is a temporary, closed at the end of the statement, so the text is in the file
  // before the next call reads it.
  void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string dir_;
  EnvLookup env_;
};

// The list lies beside the model under the same name with .ils; mol.xlb itself is never written,
// as its name is enough. For sub/b.inp the label keeps the whole line, while the deck path takes
// just b.inp and joins it to the model's folder.
TEST_F(CalcMenuTest, DeckListEntries) {
  const std::string mol = dir_ + "/jobs/mol.xlb";
  write(dir_ + "/jobs/mol.ils", "a.inp\nsub/b.inp\n");
  auto e = calculation_entries(mol, "", env_);
  ASSERT_EQ(e.size(), 2u);
  const struct {
    const char *label, *deck, *out;
  } want[] = {{"a.inp", "/jobs/a.inp", "/jobs/a.out"}, {"sub/b.inp", "/jobs/b.inp", "/jobs/b.out"}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(e[i].label, want[i].label);
    EXPECT_EQ(e[i].deck, dir_ + want[i].deck);
    EXPECT_EQ(e[i].output, dir_ + want[i].out);
    EXPECT_EQ(e[i].standalone, 0);
    EXPECT_FALSE(e[i].separator);
  }
  // The same list read again gives the same entries, not twice as many.
  EXPECT_EQ(calculation_entries(mol, "", env_).size(), 2u);
}

TEST_F(CalcMenuTest, SixtyLinesGiveFiftyThenTheStandaloneDeck) {
  std::string lines;
  for (int i = 1; i <= 60; ++i) lines += "d" + std::to_string(i) + ".inp\n";
  write(dir_ + "/jobs/mol.ils", lines);
  write(dir_ + "/home/.orvane/standalone", "/work/x/solo.inp\nignored.inp\n");
  auto e = calculation_entries(dir_ + "/jobs/mol.xlb", "", env_);
  ASSERT_EQ(e.size(), 52u);
  EXPECT_EQ(e[49].label, "d50.inp");
  EXPECT_TRUE(e[50].separator);
  EXPECT_EQ(e[51].label, "solo.inp");
  EXPECT_EQ(e[51].deck, "/work/x/solo.inp");
  EXPECT_EQ(e[51].output, "/work/x/solo.out");
  EXPECT_EQ(e[51].standalone, 1);
  // Without a list the standalone deck comes alone, with no separator.
  auto only = calculation_entries(dir_ + "/jobs/other.xlb", "", env_);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0].label, "solo.inp");
}

// For an untitled model an imported .inp name takes the place of the deck in the standalone file,
// so there is one entry and not two. With x.xyz the standalone file counts again.
TEST_F(CalcMenuTest, UntitledModelWithAnImportedDeck) {
  write(dir_ + "/home/.orvane/standalone", "/work/x/solo.inp\n");
  auto e = calculation_entries("untitled", "x.inp", env_);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].label, "x.inp");
  EXPECT_EQ(e[0].deck, "x.inp");
  EXPECT_EQ(e[0].output, "x.out");
  EXPECT_EQ(e[0].standalone, 1);
  // An import entry that is no deck adds nothing of its own.
  auto none = calculation_entries("untitled", "x.xyz", env_);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].label, "solo.inp");
}

// output_name replaces an extension in the last path component only, so the dot in the folder of
// /a.b/mol stays. An untitled model has an output name but no deck list.
TEST_F(CalcMenuTest, NamesAndRecentFiles) {
  const struct {
    const char *in, *ils, *out;
  } cases[] = {{"/a/mol.xlb", "/a/mol.ils", "/a/mol.out"}, {"mol", "mol.ils", "mol.out"},
               {"untitled", "", "untitled.out"}, {"/a.b/mol", "/a.ils", "/a.b/mol.out"}};
  for (const auto& c : cases) {
    EXPECT_EQ(deck_list_name(c.in), c.ils) << c.in;
    EXPECT_EQ(output_name(c.in), c.out) << c.in;
  }
  EXPECT_EQ(deck_list_name(""), "");
  // The file does not exist yet at this point, and that must give an empty list. Later, six lines
  // yield the first five in file order.
  EXPECT_TRUE(recent_entries(env_).empty());
  write(dir_ + "/home/.orvane/recent", "/1.xlb\n/2.xlb\n/3.xlb\n/4.xlb\n/5.xlb\n/6.xlb\n");
  auto r = recent_entries(env_);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r.front(), "/1.xlb");
  EXPECT_EQ(r.back(), "/5.xlb");
}

// A model name without a folder means the working directory, and the deck paths stay bare too,
// with no slash put in front.
TEST_F(CalcMenuTest, BuilderFileWithoutAFolder) {
  const auto cwd = fs::current_path();
  fs::current_path(dir_ + "/jobs");
  write("mol.ils", "a.inp\n");
  auto e = calculation_entries("mol.xlb", "", env_);
  // The working directory belongs to the whole process, so it is put back before the ASSERT, which
  // could leave the test early.
  fs::current_path(cwd);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].deck, "a.inp");
  EXPECT_EQ(e[0].output, "a.out");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A program setting is split into words with quotes respected: the quoted path with a space stays
// one word, while -q long becomes two arguments. The deck path is added last and is not split.
TEST(CalcMenuCommands, DeckProgramsAsArgumentVectors) {
  Config c;
  c.inpmaker_path = "/opt/x/inpmaker";
  c.xalserial_path = "\"/opt/my tools/xalserial\"";
  c.xalsubmit_path = "/opt/x/xalsubmit -q long";
  c.websubmit_path = "/opt/x/websubmit";
  c.websubmit_param = "--server 'a b'";
  // The path holds spaces and a semicolon on purpose: it must come out as one element of the
  // vector.
  const CalcEntry own{false, "a.inp", "/jobs/a; rm -rf x.inp", "/jobs/a.out", 0};
  // The last field marks a standalone deck. It belongs to no model, so the edit command passes
  // -none where an own deck passes the model's path.
  const CalcEntry solo{false, "s.inp", "/w/s.inp", "/w/s.out", 1};
  using V = std::vector<std::string>;
  struct Case {
    int action;
    const CalcEntry* e;
    V want;
  } cases[] = {
      {kDeckEdit, &own, V{"/opt/x/inpmaker", "/jobs/mol.xlb", "/jobs/a; rm -rf x.inp"}},
      {kDeckEdit, &solo, V{"/opt/x/inpmaker", "-none", "/w/s.inp"}},
      {kDeckSerial, &solo, V{"/opt/my tools/xalserial", "/w/s.inp"}},
      {kDeckParallel, &solo, V{"/opt/x/xalsubmit", "-q", "long", "/w/s.inp"}},
      {kDeckWeb, &solo, V{"/opt/x/websubmit", "--server", "a b", "/w/s.inp"}},
      {kDeckOutput, &solo, V{}},
  };
  for (const Case& k : cases) EXPECT_EQ(deck_command(k.action, *k.e, "/jobs/mol.xlb", c), k.want) << k.action;
  // An empty setting means no program: the command is empty and the menu item is insensitive, so
  // the two answers agree.
  c.inpmaker_path.clear();
  EXPECT_TRUE(deck_command(kDeckEdit, own, "/jobs/mol.xlb", c).empty());
  EXPECT_FALSE(deck_item_sensitive(kDeckEdit, own, c));
  c.xalserial_path = "/bin/sh";
  EXPECT_TRUE(deck_item_sensitive(kDeckSerial, own, c));
  EXPECT_FALSE(deck_item_sensitive(kDeckOutput, own, c));
  // a bare name is looked up on PATH as a shell would; a file that cannot run is no program
  c.inpmaker_path = "sh";
  EXPECT_TRUE(deck_item_sensitive(kDeckEdit, own, c));
  c.inpmaker_path = "no-such-program-of-the-tests";
  EXPECT_FALSE(deck_item_sensitive(kDeckEdit, own, c));
  c.xalserial_path = "/etc/passwd";
  EXPECT_FALSE(deck_item_sensitive(kDeckSerial, own, c));
  EXPECT_STREQ(deck_program_key(kDeckSerial), "xalserial");
  EXPECT_STREQ(deck_program_key(kDeckOutput), "");
}

}  // namespace
}  // namespace orvane
