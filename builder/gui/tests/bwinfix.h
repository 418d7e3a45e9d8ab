// The builder window in-process under an X server: the test folder, the
// fixture opening the window, a main-loop pump, message boxes answered as
// they open, and children run while the window handles their events.
#pragma once
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/gui/bwindow.h"
#include "viewer/core/config.h"
#include "viewer/core/launch.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
const std::string kData = BUILDER_TEST_DATA;

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Answers every message box that opens (with OK unless a test asks for
// another answer), so modal dialogs end.
int g_answer = GTK_RESPONSE_OK;
std::vector<std::string> g_messages;  // "title|text" of each message box answered
gboolean answer_dialogs(gpointer) {
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      if (GTK_IS_MESSAGE_DIALOG(l->data)) {
        gchar* text = nullptr;
        g_object_get(G_OBJECT(l->data), "text", &text, nullptr);
        const char* title = gtk_window_get_title(GTK_WINDOW(l->data));
        g_messages.push_back(std::string(title ? title : "") + "|" + (text ? text : ""));
        g_free(text);
      }
      gtk_dialog_response(GTK_DIALOG(l->data), g_answer);
    }
  g_list_free(all);
  return G_SOURCE_CONTINUE;
}

void pump() {
  for (int i = 0; i < 50; ++i)
    while (gtk_events_pending()) gtk_main_iteration();
}

std::string field(GtkWidget* bar) {
  // The message on top of a status bar.
  GtkWidget* area = gtk_statusbar_get_message_area(GTK_STATUSBAR(bar));
  GList* kids = gtk_container_get_children(GTK_CONTAINER(area));
  std::string text = kids ? gtk_label_get_text(GTK_LABEL(kids->data)) : "";
  g_list_free(kids);
  return text;
}

class BuilderWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("GDK_GL", "legacy", 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    g_timeout_add(50, answer_dialogs, nullptr);
    conf().options = Options{};
  }
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "builder-gui-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("HOME", dir_.c_str(), 1);
    fs::copy_file(kData + "/water.xlb", dir_ + "/water.xlb");
  }
  void TearDown() override {
    if (BuilderWindow* b = builder_window(); b && b->window) gtk_widget_destroy(b->window);
    pump();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  BuilderWindow& open(const std::string& file) {
    EXPECT_EQ(open_builder(file, 18), 1);
    pump();
    return *builder_window();
  }
  std::string dir_;
};

// Runs a child to its end while the window handles the events it causes;
// 0 once it has ended, -1 when it could not start or ran over 15 s.
int run_pumping(const std::vector<std::string>& argv) {
  std::ostringstream msg;
  const pid_t pid = CreateChildProcess(argv, -1, -1, -1, msg);
  if (pid <= 0) return -1;
  int i = 0;
  for (; i < 1500 && process_alive(pid); ++i) {
    pump();
    g_usleep(10000);
  }
  for (int k = 0; k < 20; ++k) {  // the last events
    pump();
    g_usleep(10000);
  }
  if (i == 1500) {
    kill_ext_app(pid);
    return -1;
  }
  return 0;
}

// The atoms' selection flags, one character each.
std::string all_flags(const BModel& m) {
  std::string f;
  for (int i = 0; i < m.n_atoms; ++i) f += m.build->sel_full[std::size_t(i)] ? '1' : '0';
  return f;
}

}  // namespace
}  // namespace orvane
