// The full optimisation with a stand-in main program (a script printing the
// cases' output lines) and with the built XALv33; the job output window on
// a job's growing files. Each run must leave no child behind and the
// builder's working directory exactly as it was.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "builder/core/history.h"
#include "builder/gui/tests/guifix.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/fullrun.h"
#include "builder/gui/jobwin.h"
#include "viewer/core/config.h"
#include "viewer/gui/progress.h"
#include "viewer/gui/scriptrun.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
const std::string kData = BUILDER_TEST_DATA;
constexpr double kBohr = 1.88972666351;  // per angstrom, as the builder converts

// A file that cannot be opened gives an empty string and no error. child() and the waits for the
// viewer's arguments rely on this while the file does not exist yet.
std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Every message box is answered as soon as it shows (before any timer of
// other tests can), with g_reply.
int g_reply = GTK_RESPONSE_OK;
std::vector<std::string> g_seen;  // "title|text" of the message boxes answered
gulong g_hook = 0;
// Runs once from the idle queue and owns the reference that dialog_mapped took, which it drops on
// both paths. A box that has already been hidden is neither recorded nor answered.
gboolean answer_now(gpointer data) {
  GtkWidget* d = GTK_WIDGET(data);
  if (gtk_widget_get_visible(d)) {
    gchar* text = nullptr;
    g_object_get(G_OBJECT(d), "text", &text, nullptr);
    const char* title = gtk_window_get_title(GTK_WINDOW(d));
    // Recorded before the response is sent, because the code waiting for the response may destroy
    // the dialog, and the title belongs to it. The text is a copy and is freed here.
    g_seen.push_back(std::string(title ? title : "") + "|" + (text ? text : ""));
    g_free(text);
    gtk_dialog_response(GTK_DIALOG(d), g_reply);
  }
  g_object_unref(d);
  return G_SOURCE_REMOVE;
}
// Called for the "map" signal of every widget, with the widget as the first parameter. The answer
// waits for the idle queue because gtk_dialog_run shows the box before it connects to the
// response, so an answer given here would be lost. Returning TRUE keeps the hook installed.
gboolean dialog_mapped(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* w = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (GTK_IS_MESSAGE_DIALOG(w))
    g_idle_add_full(G_PRIORITY_HIGH, answer_now, g_object_ref(w), nullptr);
  return TRUE;
}

// Runs the main loop until the condition holds or the seconds have passed.
bool run_until(const std::function<bool()>& done, double seconds = kScriptStepSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the clock, so one that already holds succeeds whatever the
  // time. The iteration does not block, and the 2 ms sleep keeps an idle wait from spinning.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  // Folders are listed too, with a fixed text, so comparing two snapshots shows a file that was
  // added, removed or changed and also an empty folder left behind.
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    all[e.path().string()] = e.is_regular_file() ? read_text(e.path().string()) : "<dir>";
  return all;
}

// Signal 0 only asks whether the process exists. An ended child that nobody has waited for still
// exists as a zombie, so this holds only once the child has been reaped as well.
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

class FullRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The last argument 0 keeps a value already set in the environment. It has to be in place
    // before GTK starts.
    setenv("GDK_GL", "legacy", 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // A hook on the base widget type sees the boxes of every window, including those that the code
    // under test creates and runs itself. Its id is kept for removal at the end of the suite.
    g_hook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, dialog_mapped,
                                        nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    g_signal_remove_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), g_hook);
  }
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "builder-run-XXXXXX").string();
    // mkdtemp writes the final name into the string, so it needs the string's own writable buffer.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    work_ = dir_ + "/work";
    fs::create_directory(work_);
    setenv("HOME", dir_.c_str(), 1);
    // XALv33's kept tapes and run lock go with the test's folder.
    fs::create_directory(dir_ + "/scr");
    setenv("XAL_SCRDIR", (dir_ + "/scr").c_str(), 1);
    fs::copy_file(kData + "/water.xlb", work_ + "/water.xlb");
    // a stale deck and job file of an earlier job in the working directory
    std::ofstream(work_ + "/xaljob.inp") << "%MEM=1\nGEOM=XAL\nHe 0 0 0\nJUMP\n";
    std::ofstream(work_ + "/xaljob.coord") << "$coord\n$end\n";
    // With a null buffer getcwd allocates the result, which the caller must free.
    char* cwd = getcwd(nullptr, 0);
    here_ = cwd;
    std::free(cwd);
    ASSERT_EQ(chdir(work_.c_str()), 0);
    // Taken after the stale files are written, so they belong to the expected state: a run that
    // overwrites or deletes them fails in TearDown.
    before_ = snapshot(work_);
    // The record lies beside the working directory and not in it, otherwise the child's own
    // writing would break the comparison of the snapshots.
    record_ = dir_ + "/record.txt";
    setenv("FAKE_XAL_RECORD", record_.c_str(), 1);
    conf().xalserial_path = kData + "/fake_xalserial.sh";
    g_seen.clear();
    g_reply = GTK_RESPONSE_OK;
  }
  // The order counts: the window goes first and the pending events are worked off, so that
  // anything written while closing is still caught by the comparison. The process then leaves the
  // folder before it is deleted.
  void TearDown() override {
    if (BuilderWindow* b = builder_window(); b && b->window) gtk_widget_destroy(b->window);
    for (int i = 0; i < 50; ++i)
      while (gtk_events_pending()) gtk_main_iteration();
    EXPECT_EQ(snapshot(work_), before_);
    EXPECT_EQ(chdir(here_.c_str()), 0);
    conf().xalserial_path.clear();
    unsetenv("FAKE_XAL_CASE");
    unsetenv("FAKE_XAL_RECORD");
    unsetenv("XAL_SCRDIR");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  BuilderWindow& open_water() {
    EXPECT_EQ(open_builder(work_ + "/water.xlb", 18), 1);
    return *builder_window();
  }
  // The child's process id and working directory from its record.
  std::pair<pid_t, std::string> child() {
    // The record holds a "pid=" and a "cwd=" line, and if either is missing the result is 0 and an
    // empty path. With "cwd=/tmp/a" starting at 8 and its newline at 18, the path is 18 - 8 - 4 =
    // 6 characters from 12.
    const std::string r = read_text(record_);
    const auto p = r.find("pid="), c = r.find("cwd=");
    if (p == std::string::npos || c == std::string::npos) return {0, ""};
    return {pid_t(std::stol(r.substr(p + 4))),
            r.substr(c + 4, r.find('\n', c) - c - 4)};
  }
  void expect_child_ended(const std::string& job_folder) {
    const auto [pid, cwd] = child();
    // Stops here on 0, because kill(0, 0) addresses the test's own process group, and gone() would
    // then never hold.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(cwd, job_folder);
    EXPECT_TRUE(run_until([pid] { return gone(pid); })) << "child " << pid << " left";
    EXPECT_FALSE(fs::exists(job_folder));
    EXPECT_EQ(full_run_info().pid, 0);
  }
  std::string dir_, work_, here_, record_;
  std::map<std::string, std::string> before_;
};

TEST_F(FullRunTest, BlocksMoveTheModelAndTheEndRecordsUndo) {
  // Set before the run starts, since the child gets its environment at that moment.
  setenv("FAKE_XAL_CASE", "blocks", 1);
  BuilderWindow& b = open_water();
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Optimize/Optimize/Full")));
  // A copy of the state at the start. The folder's name is needed again at the end, to check that
  // the folder has been removed.
  const FullRunInfo info = full_run_info();
  ASSERT_TRUE(info.window);
  EXPECT_TRUE(info.running);
  // The job folder must be open to its owner alone, exactly mode 0700.
  EXPECT_EQ(fs::status(info.folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(info.window)), "Constrained Optimization Progress");
  ASSERT_TRUE(run_until([] { return !full_run_info().running; }));
  // the deck arrived whole on standard input
  const std::string rec = read_text(record_);
  EXPECT_NE(rec.find("\n%MEM=100\nGEOM=XAL\nO  "), std::string::npos);
  EXPECT_NE(rec.find("OPTImize PRINT=4\nFFLD=SYBYL_5.2\nJUMP\n"), std::string::npos);
  // Helium occurs only in the stale deck that SetUp wrote, so finding it would mean that the old
  // file was sent in place of the new deck.
  EXPECT_EQ(rec.find("He"), std::string::npos);
  // In angstrom, while the model holds bohr: the first hydrogen's y of 0.757 must arrive as 0.757
  // * 1.88972666 = 1.4305.
  const double want[3][3] = {{0, 0, 0.02}, {0, 0.757, 0.586}, {0, -0.757, 0.586}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.model->atom_coords[i][k], want[i][k] * kBohr, 1e-12);
  EXPECT_EQ(full_run_bar_text(), "Done in 2 Cycles E=-0.025000   ");
  GtkWidget* w = full_run_info().window;
  ASSERT_TRUE(w);
  Progress* p = static_cast<Progress*>(g_object_get_data(G_OBJECT(w), "progress"));
  ASSERT_TRUE(p);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(p->cancel_button)), "   OK   ");
  // After the end the window stays open but no longer blocks the builder, and its Cancel button
  // has become the OK button clicked below.
  EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(w)));
  EXPECT_EQ(gtk_widget_get_tooltip_text(builder_button(b, "Undo")),
            std::string("Undo Constrained Optimization"));
  expect_child_ended(info.folder);
  gtk_button_clicked(GTK_BUTTON(p->cancel_button));  // OK closes the window
  EXPECT_TRUE(run_until([] { return !full_run_info().window; }));
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(FullRunTest, FailuresShowTheErrorAndBringTheStartBack) {
  const std::string fail = "Orvane: Optimize|Optimization failed with this error:\n\n";
  // The name selects the script's case, the message is the whole box expected. In "error200" the
  // error is 199 zeros and a final 7, 200 characters, so a text cut even one character short would
  // lose the 7. In "silent" the message gives the exit status, here 3.
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"error200", fail + std::string(199, '0') + "7"},
      {"short", fail + "** Error no. 1 in DRIVER **"},
      {"maxcycles", fail + " **  MAXIMUM OPTIMIZATION CYCLES REACHED  **"},
      {"cycle50", fail + "Maximum number of cycles (50) reached."},
      {"symmetry", fail + " Imposed Constraints Insufficient to Preserve Symmetry"},
      {"silent", fail + "The program ended (exit status 3) before the end of the job."},
  };
  BuilderWindow& b = open_water();
  // Taken once for all cases and compared exactly: each failed run must put back the stored
  // numbers, not recomputed ones, and so leaves the same start for the next case.
  double start[3][3];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) start[i][k] = b.model->atom_coords[i][k];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen.clear();
    // Without this, child() could read the process id of the previous case, which has ended long
    // ago, and the check would pass for the wrong process.
    fs::remove(record_);
    setenv("FAKE_XAL_CASE", c.name, 1);
    start_full_optimization(b, 0);
    const std::string folder = full_run_info().folder;
    ASSERT_FALSE(folder.empty());
    // Both are awaited, because the progress window closing and the message box being answered are
    // separate steps.
    ASSERT_TRUE(run_until([] { return !full_run_info().window && !g_seen.empty(); }));
    EXPECT_EQ(g_seen, std::vector<std::string>{c.message});
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(b.model->atom_coords[i][k], start[i][k]);
    expect_child_ended(folder);
  }
  // Six failed runs must not have left a single step to undo.
  EXPECT_FALSE(gtk_widget_get_sensitive(builder_button(b, "Undo")));
}

TEST_F(FullRunTest, CancelKeepsTheLastBlockAndEndsTheProgram) {
  setenv("FAKE_XAL_CASE", "cancel", 1);
  BuilderWindow& b = open_water();
  // the toolbar's Optimize runs the full optimisation when the popup chose "Full"
  b.model->build->bdisp->opt_type = 1;
  g_signal_emit_by_name(builder_button(b, "Optimize"), "clicked");
  const FullRunInfo info = full_run_info();
  // Waits for the first block of coordinates. This relies on the oxygen's z being exactly 0 in the
  // opened file.
  ASSERT_TRUE(run_until([&] { return b.model->atom_coords[0][2] != 0.0; }));
  EXPECT_EQ(full_run_bar_text(), "Cycle 1 [2%] E=-0.012500   ");
  // While the program is silent the builder waits without using the processor.
  // (after the drawing of the moved model is done)
  auto main_loop_for = [](guint ms) {
    // A real blocking loop is needed here: run_until wakes every 2 ms and would itself use the
    // processor time to be measured. The timer removes itself, so it cannot fire again on the
    // freed loop.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add(
        ms,
        [](gpointer l) {
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
  };
  main_loop_for(300);
  // the quietest of three seconds: a loaded machine may still be drawing
  double cpu = 1e9;
  // Takes up to three samples of one second, keeps the smallest and stops at the first below 0.05.
  for (int k = 0; k < 3 && cpu >= 0.05; ++k) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    main_loop_for(1000);
    getrusage(RUSAGE_SELF, &after);
    // User and system time are added. The microsecond part may be negative: from 2 s 995000 to 3 s
    // 5000 gives 1 - 0.99 = 0.01 s.
    cpu = std::min(cpu, double(after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                            1e-6 * double(after.ru_utime.tv_usec - before.ru_utime.tv_usec) +
                            double(after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                            1e-6 * double(after.ru_stime.tv_usec - before.ru_stime.tv_usec));
  }
  EXPECT_LT(cpu, 0.05);
  Progress* p = static_cast<Progress*>(g_object_get_data(G_OBJECT(info.window), "progress"));
  ASSERT_TRUE(p);
  gtk_button_clicked(GTK_BUTTON(p->cancel_button));
  EXPECT_TRUE(run_until([] { return !full_run_info().window; }));
  // The z of the last block, 0.03 angstrom or about 0.0567 bohr, stays in the model, whereas a
  // failed run goes back to the start.
  EXPECT_NEAR(b.model->atom_coords[0][2], 0.03 * kBohr, 1e-12);
  expect_child_ended(info.folder);
  EXPECT_TRUE(g_seen.empty());
}

// A builder file of n hydrogens on a line, 2 angstrom apart, bonded in pairs.
std::string hydrogens(int n) {
  std::string text = "$ident: XLB (Orvane builder file)\n$coord 0.52917706\n";
  char line[96];
  for (int i = 0; i < n; ++i) {
    // Each coordinate has 15 columns. The last of 501 atoms stands at x = 1000, which with ten
    // decimals takes 4 + 1 + 10 = 15 and just fits. A whole line is 68 characters, well within the
    // buffer.
    std::snprintf(line, sizeof line, "%15.10f%15.10f%15.10f      H  H      H_    \n", 2.0 * i,
                  0.0, 0.0);
    text += line;
  }
  text += "$connectivity\n";
  // Atoms count from 1 here. Five atoms give the bonds 1-2 and 3-4, and the odd last atom stays
  // alone, as atom 501 does.
  for (int i = 1; i < n; i += 2) text += std::to_string(i) + " " + std::to_string(i + 1) + " 1\n";
  return text + "$end\n";
}

TEST_F(FullRunTest, RunsThatDoNotStart) {
  const std::string opt = "Orvane: Optimize|";
  BuilderWindow& b = open_water();
  // a constraint naming an atom that no longer exists
  BuildBlock& bb = *b.model->build;
  // The slot is cleared before it is filled, and the count is raised last. Constraint atoms count
  // from 1, so 9 lies beyond the three atoms of water.
  bb.constraints[0] = Constraint{};
  bb.constraints[0].constr_kind = 1;
  bb.constraints[0].constr_atoms[0] = 1;
  bb.constraints[0].constr_atoms[1] = 9;
  bb.n_constraints = 1;
  start_full_optimization(b, 0);
  EXPECT_FALSE(full_run_info().window);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_NE(g_seen[0].find("Constraint 1 names an atom that no longer exists"), std::string::npos);
  // Taken back at once, or the following starts would be refused for the constraint and not for
  // the reason under test.
  bb.n_constraints = 0;
  // 501 atoms are refused, 500 start
  std::ofstream(dir_ + "/h501.xlb") << hydrogens(501);
  std::ofstream(dir_ + "/h500.xlb") << hydrogens(500);
  ASSERT_EQ(open_builder_path(b, dir_ + "/h501.xlb"), 1);
  ASSERT_EQ(b.model->n_atoms, 501);
  g_seen.clear();
  start_full_optimization(b, 0);
  EXPECT_FALSE(full_run_info().window);
  EXPECT_EQ(g_seen, std::vector<std::string>{opt + "Too many atoms (501)!\nThe optimizer is "
                                             "limited to 500 atoms."});
  ASSERT_EQ(open_builder_path(b, dir_ + "/h500.xlb"), 1);
  // The limit itself is tested by the window appearing. The "short" case then ends the run quickly
  // with a known error, so no long job is left.
  setenv("FAKE_XAL_CASE", "short", 1);
  g_seen.clear();
  start_full_optimization(b, 0);
  EXPECT_TRUE(full_run_info().window);
  ASSERT_TRUE(run_until([] { return !full_run_info().window && !g_seen.empty(); }));
  EXPECT_EQ(g_seen, std::vector<std::string>{opt + "Optimization failed with this error:\n\n"
                                             "** Error no. 1 in DRIVER **"});
  // a program that cannot be started
  conf().xalserial_path = dir_ + "/no such program";
  g_seen.clear();
  start_full_optimization(b, 0);
  EXPECT_TRUE(run_until([] { return !g_seen.empty(); }));
  EXPECT_EQ(g_seen, std::vector<std::string>{opt + "Cannot start " + dir_ + "/no such program!\nThe program \"" +
                                             dir_ + "/no such program\" named by the key \"xalserial\" in "
                                             "orvane.conf is missing or cannot be run.\n"});
  EXPECT_FALSE(full_run_info().window);
}

#ifdef XALV33_PROGRAM
// One O-H bond held at 1 angstrom (bonds 2) or both (bonds 3).
void hold_bonds(BModel& m, int bonds) {
  BuildBlock& bb = *m.build;
  bb.n_constraints = 0;
  for (int c = 0; c < 2; ++c) {
    // Each bit of bonds stands for one hydrogen: bit 0 holds the bond of atoms 1 and 2, bit 1 that
    // of 1 and 3. The slots are filled without gaps, so with bonds 2 the only constraint still
    // lands in slot 0.
    if (!(bonds & (1 << c))) continue;
    Constraint& k = bb.constraints[std::size_t(bb.n_constraints++)];
    k = Constraint{};
    k.constr_kind = 1;
    k.constr_atoms[0] = 1;
    k.constr_atoms[1] = c + 2;
    k.constr_value = 1.0;
    k.constr_coef = 1.0;
  }
}

double oh_length(const BModel& m, int h) {
  // Here h is an index from 0, so 1 and 2 are the hydrogens, while the constraints name the same
  // atoms 2 and 3. The result is in angstrom.
  const double* o = m.atom_coords[0];
  const double* x = m.atom_coords[h];
  return std::sqrt((o[0] - x[0]) * (o[0] - x[0]) + (o[1] - x[1]) * (o[1] - x[1]) +
                   (o[2] - x[2]) * (o[2] - x[2])) / kBohr;
}

TEST_F(FullRunTest, TheBuiltMainProgramObeysTheConstraints) {
  // Replaces the script that SetUp configured. The next test gets the script back from its own
  // SetUp.
  conf().xalserial_path = XALV33_PROGRAM;
  BuilderWindow& b = open_water();
  const double start = oh_length(*b.model, 1);
  // Both bonds held: the optimisation ends with both at 1 angstrom.
  hold_bonds(*b.model, 3);
  start_full_optimization(b, 0);
  ASSERT_TRUE(full_run_info().window);
  std::string folder = full_run_info().folder;
  ASSERT_TRUE(run_until([] { return !full_run_info().running; }));
  EXPECT_TRUE(g_seen.empty()) << (g_seen.empty() ? "" : g_seen[0]);
  for (int h = 1; h < 3; ++h) EXPECT_NEAR(oh_length(*b.model, h), 1.0, 1e-4) << "O-H " << h;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(full_run_info().pid, 0);
  // The finished run's window stays until it is closed, so it is removed before the second run,
  // whose wait looks for a state without a window.
  gtk_widget_destroy(full_run_info().window);
  // One bond held breaks the molecule's C2v symmetry: the program refuses.
  restore_from_undo(b.history, *b.model, b.state);
  // Undo brings back the geometry from before the run, which the second run needs as its start. It
  // also shows that the successful run recorded a step.
  EXPECT_NEAR(oh_length(*b.model, 1), start, 1e-9);
  hold_bonds(*b.model, 1);
  start_full_optimization(b, 0);
  folder = full_run_info().folder;
  ASSERT_TRUE(run_until([] { return !full_run_info().window && !g_seen.empty(); }));
  EXPECT_EQ(g_seen, std::vector<std::string>{"Orvane: Optimize|Optimization failed with this "
                                             "error:\n\n Imposed Constraints Insufficient to "
                                             "Preserve Symmetry"});
  // No undo is called this time: the failed run has restored the geometry itself.
  EXPECT_NEAR(oh_length(*b.model, 1), start, 1e-9);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(full_run_info().pid, 0);
}
#endif

TEST_F(FullRunTest, OutputWindowFollowsTheJobAndKillsOnlyOnYes) {
  BuilderWindow& b = open_water();
  const std::string job = dir_ + "/water.inp";
  std::ofstream(dir_ + "/water.out") << "  XAL 3.3\n";
  std::ofstream(dir_ + "/water.log") << "log start line\n";
  // A real child to kill. If sleep cannot be started, _exit ends the copy without running the test
  // program's exit handlers or flushing its buffers twice.
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Makes the sleeper the builder's current job: the question below must name this process id, and
  // "Yes" must end this process.
  b.serial_pid = sleeper;
  GtkWidget* w = call_statuscheck(b, job);
  ASSERT_TRUE(w);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "XAL Output");
  // the texts of the window
  std::vector<std::string> labels;
  // A std::function, because the lambda calls itself. Parents come before their children, so the
  // labels are gathered in the order of the layout, and the comparison below checks that order
  // too.
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* x) {
    if (GTK_IS_FRAME(x)) labels.push_back(gtk_frame_get_label(GTK_FRAME(x)));
    if (GTK_IS_BUTTON(x) && gtk_button_get_label(GTK_BUTTON(x)))
      labels.push_back(gtk_button_get_label(GTK_BUTTON(x)));
    if (GTK_IS_CONTAINER(x)) {
      GList* kids = gtk_container_get_children(GTK_CONTAINER(x));
      for (GList* l = kids; l; l = l->next) walk(GTK_WIDGET(l->data));
      g_list_free(kids);
    }
  };
  walk(w);
  EXPECT_EQ(labels, (std::vector<std::string>{"Output File: " + dir_ + "/water.out",
                                              "Log File: " + dir_ + "/water.log", "  Kill Job  ",
                                              "Log File", "  Close  "}));
  GtkWidget* kill = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "button_kill"));
  ASSERT_TRUE(kill);
  EXPECT_TRUE(gtk_widget_get_sensitive(kill));
  // "No" keeps the job and the window
  g_reply = GTK_RESPONSE_NO;
  gtk_button_clicked(GTK_BUTTON(kill));
  // Checked straight after the click, so the question has to be asked and answered before the
  // click returns. The hook's answer ends the box from within its own loop.
  EXPECT_EQ(g_seen, std::vector<std::string>{"Orvane: Kill Job|Are you sure you want to kill XAL "
                                             "job PID# " + std::to_string(sleeper) + "?\n"});
  EXPECT_EQ(output_window(), w);
  EXPECT_FALSE(gone(sleeper));
  // the job ends: polling stops quietly (no visualisation asked)
  std::ofstream(dir_ + "/water.out", std::ios::app) << "Termina";
  // The closing words are split across two writes, as a poll may catch them. Half a word must keep
  // the polling alive (TRUE), and only the joined "Termination on" ends it (FALSE).
  EXPECT_TRUE(timeout_update_output(&b));
  std::ofstream(dir_ + "/water.out", std::ios::app) << "tion on Wed\n";
  EXPECT_FALSE(timeout_update_output(&b));
  // "Yes" ends it and closes the window
  g_seen.clear();
  g_reply = GTK_RESPONSE_YES;
  gtk_button_clicked(GTK_BUTTON(kill));
  EXPECT_EQ(output_window(), nullptr);
  EXPECT_EQ(guifix::field(b.status_bar), "Serial job PID# " + std::to_string(sleeper) + " killed");
  // The killed child must also be waited for by the builder, since a zombie would still count as
  // present.
  EXPECT_TRUE(run_until([sleeper] { return gone(sleeper); }));
  // a failed job asked for visualisation reports the error
  std::ofstream(dir_ + "/fail.out") << "** Error no. 3 in SCF **\n";
  std::ofstream(dir_ + "/fail.log") << "";
  g_object_set_data(G_OBJECT(b.window), "visualize_output", GINT_TO_POINTER(1));
  g_seen.clear();
  g_reply = GTK_RESPONSE_OK;
  ASSERT_TRUE(call_statuscheck(b, dir_ + "/fail.inp"));
  EXPECT_EQ(g_seen, std::vector<std::string>{"Orvane: XAL Job error|Error during execution of "
                                             "XAL Job\n" + dir_ + "/fail.inp"});
  // The request to visualise holds for one job only: it is cleared on the error as well, so the
  // next job does not inherit it.
  EXPECT_EQ(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b.window), "visualize_output")), 0);
  EXPECT_FALSE(gtk_widget_get_sensitive(
      static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "button_kill"))));
  // Visualize Output on an unfinished job goes to the viewer, here none
  g_seen.clear();
  call_viewer(b, dir_ + "/fail.inp");
  EXPECT_EQ(g_seen, std::vector<std::string>{"Orvane: Visualize Output|No program is configured: name "
                                             "one with the key \"viewer\" in the $paths section of "
                                             "orvane.conf.\n"});
  gtk_widget_destroy(output_window());
  EXPECT_EQ(output_window(), nullptr);
}

// A finished job's output whose final geometry (in angstrom) is the model's,
// moved by `shift` bohr on the first atom's x, with `atoms` of its atoms.
std::string finished_output(const BModel& m, double shift, int atoms) {
  std::string text = " JOB\n$coord\n";
  char line[128];
  for (int i = 0; i < atoms; ++i) {
    const double* c = m.atom_coords[i];
    // The shift is added in bohr before the conversion. Twelve decimals keep the rounding far
    // below the 1e-9 that the geometry check allows.
    std::snprintf(line, sizeof line, "%.12f %.12f %.12f %s\n",
                  (c[0] + (i == 0 ? shift : 0.0)) / kBohr, c[1] / kBohr, c[2] / kBohr,
                  i == 0 ? "O" : "H");
    text += line;
  }
  // The last line marks the job as finished. It begins with the same words that stop the polling
  // of the output window.
  return text + "$end\nTermination on Wed Dec 30\n";
}

TEST_F(FullRunTest, VisualizeOffersTheFinalGeometryAndStartsTheViewer) {
  BuilderWindow& b = open_water();
  const std::string args = dir_ + "/viewer-args.txt", viewer = dir_ + "/viewer";
  // the arguments appear whole: written beside, then renamed
  std::ofstream(viewer) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " << args << ".part && mv "
                        << args << ".part " << args << "\n";
  fs::permissions(viewer, fs::perms::owner_all);
  conf().viewer_path = viewer;
  conf().viewer_param = "-x";
  conf().converters = {Converter{"out", kData + "/fake_out2xlr.sh", ""}};
  const std::string job = dir_ + "/water.inp", out = dir_ + "/water.out";
  const double start_x = b.model->atom_coords[0][0];
  // The limit lies at 0.001 bohr: a shift of 0.0009 raises no question, 0.002 does. The one case
  // that changes the model comes last, so the earlier ones can all expect the starting x.
  struct Case {
    const char* name;
    double shift;
    int atoms, reply;
    std::vector<std::string> seen;
    double x;  // the first atom's x afterwards
  } cases[] = {
      {"the same geometry within 0.001 bohr", 0.0009, 3, GTK_RESPONSE_OK, {}, start_x},
      {"a moved geometry kept", 0.002, 3, GTK_RESPONSE_NO,
       {"Orvane: Visualize|Would you like to update the built model geometry with\nthe calculated "
        "final geometry in the output file?"},
       start_x},
      {"another atom count", 0.0, 2, GTK_RESPONSE_ACCEPT,
       {"Orvane: Visualize|Would you like to update the built model geometry with\nthe calculated "
        "final geometry in the output file?",
        "Orvane: Geometry Update|Number of atoms in resulting geometry does not match the input "
        "geometry.\nSkipping geometry update."},
       start_x},
      {"a moved geometry taken", 0.002, 3, GTK_RESPONSE_ACCEPT,
       {"Orvane: Visualize|Would you like to update the built model geometry with\nthe calculated "
        "final geometry in the output file?"},
       start_x + 0.002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written from the model as it stands now, so the shift is always relative to the current
    // geometry.
    std::ofstream(out) << finished_output(*b.model, c.shift, c.atoms);
    // The old arguments are removed, so the wait below can only be satisfied by the viewer started
    // in this round.
    fs::remove(args);
    g_seen.clear();
    g_reply = c.reply;
    // Reset for each case, so that the flag shows whether this call changed the model. Only the
    // accepted geometry may set it.
    b.state.modified = 0;
    call_viewer(b, job);
    EXPECT_EQ(g_seen, c.seen);
    EXPECT_NEAR(b.model->atom_coords[0][0], c.x, 1e-9);
    EXPECT_EQ(b.state.modified, c.x != start_x ? 1 : 0);
    // The viewer starts as a separate process, so its arguments are awaited. It has to start in
    // every case, also when the geometry was refused or did not fit.
    ASSERT_TRUE(run_until([&] { return fs::exists(args) && !read_text(args).empty(); }));
    EXPECT_EQ(read_text(args), "-x\n" + out + "\n");
  }
  // The output window of a job submitted for visualisation starts the
  // viewer when the job has ended.
  fs::remove(args);
  g_seen.clear();
  std::ofstream(dir_ + "/water.log") << "log of the job\n";
  g_object_set_data(G_OBJECT(b.window), "visualize_output", GINT_TO_POINTER(1));
  // The output still holds the geometry that the last case put into the model. The two now agree,
  // so the viewer must start without the question.
  ASSERT_TRUE(call_statuscheck(b, job));
  EXPECT_TRUE(g_seen.empty());
  EXPECT_TRUE(run_until([&] { return fs::exists(args) && !read_text(args).empty(); }));
  EXPECT_EQ(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b.window), "visualize_output")), 0);
  gtk_widget_destroy(output_window());
  // an unfinished job opens in the viewer (which notes "(job not finished)"),
  // without the question: its geometry is no result
  fs::remove(args);
  g_seen.clear();
  std::ofstream(out) << "cycle 3\n";
  call_viewer(b, job);
  EXPECT_TRUE(g_seen.empty());
  ASSERT_TRUE(run_until([&] { return fs::exists(args) && !read_text(args).empty(); }));
  EXPECT_EQ(read_text(args), "-x\n" + out + "\n");
  // The settings are shared by the whole program and TearDown resets only the optimiser's path, so
  // these are emptied here for the tests that follow.
  conf().viewer_path.clear();
  conf().viewer_param.clear();
  conf().converters.clear();
}

}  // namespace
}  // namespace orvane
