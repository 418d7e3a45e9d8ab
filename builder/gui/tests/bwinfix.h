// The builder window for a test: GTK started once with a handler that
// answers the dialogs, a fresh HOME folder holding a copy of water.xlb for
// each test, the window destroyed and the folder removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "builder/gui/bwindow.h"
#include "builder/gui/tests/guifix.h"
#include "viewer/core/config.h"
#include "viewer/core/launch.h"
#include "viewer/gui/scriptrun.h"

namespace orvane::testfix {

using guifix::pump;

class BuilderWindowFixture : public ::testing::Test {
 protected:
  // From SetUpTestSuite: `answer` runs every 50 ms until the suite ends,
  // so suites of one program never answer each other's dialogs.
  static void start_gtk(GSourceFunc answer) {
    setenv("GDK_GL", "legacy", 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    answer_source() = g_timeout_add(50, answer, nullptr);
    conf().options = Options{};
  }
  static void TearDownTestSuite() {
    if (answer_source()) g_source_remove(answer_source());
    answer_source() = 0;
  }
  static guint& answer_source() {
    static guint id = 0;
    return id;
  }
  void SetUp() override {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "builder-gui-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("HOME", dir_.c_str(), 1);
    fs::copy_file(std::string(BUILDER_TEST_DATA) + "/water.xlb", dir_ + "/water.xlb");
  }
  void TearDown() override {
    if (BuilderWindow* b = builder_window(); b && b->window) gtk_widget_destroy(b->window);
    pump();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BuilderWindow& open(const std::string& file) {
    EXPECT_EQ(open_builder(file, 18), 1);
    pump();
    return *builder_window();
  }
  std::string dir_;
};

// Runs a child to its end while the window handles the events it causes;
// 0 once it has ended, -1 when it could not start or ran over the step limit.
inline int run_pumping(const std::vector<std::string>& argv) {
  std::ostringstream msg;
  const pid_t pid = CreateChildProcess(argv, -1, -1, -1, msg);
  if (pid <= 0) return -1;
  const gint64 end = g_get_monotonic_time() + gint64(kScriptStepSeconds * G_USEC_PER_SEC);
  bool alive = true;
  while ((alive = process_alive(pid)) && g_get_monotonic_time() < end) {
    pump();
    g_usleep(10000);
  }
  pump();  // the events of its last output and its end
  if (alive) {
    kill_ext_app(pid);
    return -1;
  }
  return 0;
}

inline std::string all_flags(const BModel& m) {
  std::string f;
  for (int i = 0; i < m.n_atoms; ++i) f += m.build->sel_full[std::size_t(i)] ? '1' : '0';
  return f;
}

}  // namespace orvane::testfix
