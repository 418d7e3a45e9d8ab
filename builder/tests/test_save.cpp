// Saving: the text per extension against the fixtures, the refused names,
// and that a failed save leaves the file it found byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "bmodel_fix.h"
#include "builder/core/save.h"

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

TEST_F(SaveTest, CompanionConstraintsFile) {
  auto m = peroxide();
  const std::string constr = dir_ + "/mol.constr";
  std::ofstream(constr, std::ios::binary) << "$fix\n1 XYZ\n$end\n";
  BuildState s;
  std::ostringstream err;
  // A model holding constraints leaves the file as it was.
  m->build->n_constraints = 1;
  ASSERT_EQ(save_build_model(dir_ + "/mol.xlb", *m, s, env_, err), 1);
  EXPECT_EQ(read_text(constr), "$fix\n1 XYZ\n$end\n");
  // Exports never touch it.
  m->build->n_constraints = 0;
  ASSERT_EQ(save_build_model(dir_ + "/mol.inp", *m, s, env_, err), 1);
  EXPECT_TRUE(fs::exists(constr));
  // A builder file without constraints removes the stale one, which the
  // next open would attach again.
  ASSERT_EQ(save_build_model(dir_ + "/mol.xlb", *m, s, env_, err), 1);
  EXPECT_FALSE(fs::exists(constr));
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
