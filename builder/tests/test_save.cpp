// Saving: the text per extension against the fixtures, the refused names,
// and that a failed save leaves the file it found byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "bmodel_fix.h"
#include "constrfix.h"
#include "builder/core/save.h"
#include "viewer/core/readers.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testfix::make_bmodel;

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The chain H-O-O-H of the fixtures, its second H without types.
std::unique_ptr<BModel> peroxide() {
  auto m = make_bmodel({{"H", 1.7, 1.6, 0.9}, {"O", 0.0, 1.37, 0.0}, {"O", 0.0, -1.37, 0.05},
                        {"H", -1.65, -1.6, 0.95}},
                       {{0, 1, 0}, {1, 2, 1}, {2, 3, 0}});
  const int sybyl[4] = {13, 8, 8, 32}, uff[4] = {1, 16, 16, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    m->atom_sybyl_types[i] = sybyl[i];
    m->atom_uff_types[i] = uff[i];
  }
  return m;
}

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "builder-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    home_ = dir_ + "/home";
    fs::create_directories(home_ + "/.orvane");
    env_ = [this](const std::string& name) -> std::optional<std::string> {
      if (name == "HOME") return home_;
      return std::nullopt;
    };
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_, home_;
  EnvLookup env_;
};

TEST_F(SaveTest, TextPerExtension) {
  auto m = peroxide();
  for (const char* ext : {"xlb", "zmat", "coord", "inp"}) {
    BuildState s;
    s.modified = 1;
    std::ostringstream err;
    const std::string path = dir_ + "/mol." + ext;
    ASSERT_EQ(save_build_model(path, *m, s, env_, err), 1) << ext;
    EXPECT_EQ(read_text(path), read_text(std::string(BUILDER_TEST_DATA) + "/peroxide." + ext))
        << ext;
    // Only the builder file counts as saving the model; the others are exports.
    EXPECT_EQ(s.modified, std::string(ext) == "xlb" ? 0 : 1) << ext;
  }
  // The recent list took the builder file alone.
  EXPECT_EQ(read_text(home_ + "/.orvane/recent"), dir_ + "/mol.xlb\n");
}

TEST_F(SaveTest, RefusedNamesAndFailuresLeaveTheFileFound) {
  auto m = peroxide();
  fs::create_directories(dir_ + "/a.b");
  fs::create_directories(dir_ + "/folder.xlb");
  const std::string old = "old contents\n";
  struct Case {
    std::string path;
    int want;
  } cases[] = {
      {dir_ + "/mol.XLB", 0},  // extensions compare exactly
      {dir_ + "/a.b/mol", 0},  // the last "." lies in a folder name
      {dir_ + "/mol.xyz", 0},
      {dir_ + "/a.b", 0},
      {dir_ + "/folder.xlb", -1},  // a folder of that name
      {dir_ + "/missing/mol.xlb", -1},
  };
  for (const Case& c : cases) {
    BuildState s;
    s.modified = 1;
    std::ostringstream err;

    if (!fs::exists(c.path) && fs::exists(fs::path(c.path).parent_path()))
      std::ofstream(c.path, std::ios::binary) << old;

    EXPECT_EQ(save_build_model(c.path, *m, s, env_, err), c.want) << c.path;
    if (fs::is_regular_file(c.path)) {
      EXPECT_EQ(read_text(c.path), old) << c.path;
    }
    EXPECT_EQ(s.modified, 1) << c.path;
  }
  EXPECT_TRUE(fs::is_directory(dir_ + "/folder.xlb"));
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
  BuildState s;
  std::ostringstream err;
  EXPECT_EQ(save_build_model("nodot", *m, s, env_, err), -2);
  EXPECT_FALSE(fs::exists("nodot"));
  // No file written beside is left behind.
  for (const auto& e : fs::recursive_directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
}

using testfix::rec;

void set_records(BModel& m, const std::vector<Constraint>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) m.build->constraints[i] = records[i];
  m.build->n_constraints = int(records.size());
}

// The builder file carries its ".constr"; opening the pair gives the same
// records back (1-based atom numbers in the records and the file).
TEST_F(SaveTest, CompanionConstraintsFileReadsBackEqual) {
  auto m = peroxide();
  // The reader lists the "$constraint" block before the "$fix" block.
  const std::vector<Constraint> records = {rec(1, {1, 2}, 0.97),
                                           rec(3, {1, 2, 3, 4}, 120.0),
                                           rec(1, {2, 3}, 0, 1, 0.5),
                                           rec(2, {1, 2, 3}, 0, 1, -0.5),
                                           rec(0, {4}, 6), rec(0, {1}, 3)};
  set_records(*m, records);
  BuildState s;
  s.constraint_groups = 1;
  s.modified = 1;
  std::ostringstream err;
  int left_out = -1;
  const std::string path = dir_ + "/mol.xlb";
  ASSERT_EQ(save_build_model(path, *m, s, env_, err, &left_out), 1);
  EXPECT_EQ(left_out, 0);
  EXPECT_EQ(s.modified, 0);
  std::ostringstream rerr;
  auto back = peroxide();
  read_constr_file(path, *back, rerr);
  EXPECT_EQ(rerr.str(), "");
  testfix::expect_records_read_back(records, *back);
  // Exports never touch the pair's ".constr".
  const std::string constr = dir_ + "/mol.constr";
  const std::string before = read_text(constr);
  set_records(*m, {});
  ASSERT_EQ(save_build_model(dir_ + "/mol.inp", *m, s, env_, err), 1);
  EXPECT_EQ(read_text(constr), before);
  // A builder file without constraints removes it, as it does one that
  // names only removed atoms (counted, and left out).
  ASSERT_EQ(save_build_model(path, *m, s, env_, err), 1);
  EXPECT_FALSE(fs::exists(constr));
  set_records(*m, {rec(1, {2, 9}, 1.5), rec(0, {5}, 6), rec(0, {2}, 6)});
  ASSERT_EQ(save_build_model(path, *m, s, env_, err, &left_out), 1);
  EXPECT_EQ(left_out, 2);
  EXPECT_EQ(read_text(constr), "$fix\n   2  XYZ\n$endfix\n");
}

// A save that fails changes neither file of the pair, and leaves nothing
// written beside them.
TEST_F(SaveTest, FailedSaveKeepsBothFiles) {
  auto m = peroxide();
  set_records(*m, {rec(1, {1, 2}, 0.97)});
  BuildState s;
  std::ostringstream err;
  // The builder file's name is a folder: the ".constr" stays as it was.
  fs::create_directories(dir_ + "/dir.xlb");
  std::ofstream(dir_ + "/dir.constr", std::ios::binary) << "old\n";
  EXPECT_EQ(save_build_model(dir_ + "/dir.xlb", *m, s, env_, err), -1);
  EXPECT_EQ(read_text(dir_ + "/dir.constr"), "old\n");
  // The ".constr" name is a folder: the builder file stays as it was.
  std::ofstream(dir_ + "/box.xlb", std::ios::binary) << "old\n";
  fs::create_directories(dir_ + "/box.constr");
  EXPECT_EQ(save_build_model(dir_ + "/box.xlb", *m, s, env_, err), -1);
  EXPECT_EQ(read_text(dir_ + "/box.xlb"), "old\n");
  EXPECT_TRUE(fs::is_directory(dir_ + "/box.constr"));
  for (const auto& e : fs::recursive_directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".new"), std::string::npos) << e.path();
    EXPECT_EQ(name.find(".ready"), std::string::npos) << e.path();
  }
}

TEST(BuilderTitle, LongNamesKeepTheirLast50Characters) {
  const std::string fifty(50, 'a');
  EXPECT_EQ(builder_title("/tmp/w.xlb"), "Orvane: /tmp/w.xlb");
  EXPECT_EQ(builder_title(fifty), "Orvane: " + fifty);
  EXPECT_EQ(builder_title("b" + fifty), "Orvane: ..." + fifty);
  EXPECT_EQ(builder_title(std::string(10, 'c') + fifty), "Orvane: ..." + fifty);
}

}  // namespace
}  // namespace orvane
