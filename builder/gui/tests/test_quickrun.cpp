// The quick optimisation in the builder window under an X server: fake
// optimisers (tests/data/fake_zazar.sh, named as the configured programs)
// write documented lines with pauses and split lines; the real zazar_uff
// is checked against its own final block.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/core/ffinput.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/quickrun.h"
#include "builder/gui/tests/guifix.h"
#include "builder/tests/fdfix.h"
#include "viewer/core/config.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/launch.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testfix::make_bmodel;
// The model holds its coordinates in bohr while the optimiser's lines are in angstrom, so expected
// values are multiplied by this and model values divided by it. The checks allow only 1e-9, so the
// digits matter: 10 angstrom is expected as 18.8972666351 bohr.
constexpr double kBohr = 1.88972666351;  // per angstrom, as the builder reads the lines
// The tests append a mode, and for some modes a path, after a space: the configured value is a
// command with arguments, not a bare file name.
const std::string kFake = std::string(BUILDER_TEST_DATA) + "/fake_zazar.sh";

// The molecule copied into the window's model; the history starts again.
void load(BuilderWindow& b, const BModel& m) {
  BModel& t = *b.model;
  // Room has to exist before the loops below write by index, and the counts are set only once the
  // arrays are filled. ASSERT needs a function that returns void; on failure it leaves load() but
  // not the calling test.
  ASSERT_TRUE(grow_bmodel_to(t, m.n_atoms, m.n_bonds, std::cerr));
  for (int i = 0; i < m.n_atoms; ++i) {
    const std::size_t k = std::size_t(i);
    t.atom_types[k] = m.atom_types[k];
    t.atom_sybyl_types[k] = m.atom_sybyl_types[k];
    t.atom_uff_types[k] = m.atom_uff_types[k];
    for (int c = 0; c < 3; ++c) t.atom_coords[i][c] = m.atom_coords[i][c];
  }
  for (int j = 0; j < m.n_bonds; ++j)
    for (int c = 0; c < 3; ++c) t.bonds[j][c] = m.bonds[j][c];
  t.n_atoms = m.n_atoms;
  t.n_bonds = m.n_bonds;
  // The force field goes along because it decides which configured program runs and which atom
  // types are checked; the tests set 1 for the Universal force field.
  t.ff_kind = m.ff_kind;
  // The old steps must go first, so that the copied molecule becomes the base step with action 0.
  // Undo after a run comes back to exactly this state, and a refused run must leave it current.
  destroy_history(b.history);
  save_to_undo(b.history, t, b.state, 0, std::cerr);
  sync_controls(b);
}

// Atom i fills the places 3i to 3i+2. The tests mostly compare these vectors with ==, so a
// restored geometry has to be the stored numbers themselves and not a recomputed approximation.
std::vector<double> coords(const BModel& m) {
  std::vector<double> c;
  for (int i = 0; i < m.n_atoms; ++i)
    for (int k = 0; k < 3; ++k) c.push_back(m.atom_coords[i][k]);
  return c;
}

// Water off the origin, so that centring moves it.
std::unique_ptr<BModel> water_off_centre() {
  auto m = testfix::distorted_water();
  // Without the shift a centred and a restored geometry could look alike, and the checks that a
  // cancelled or failed run is "not centred" would prove nothing.
  for (int i = 0; i < 3; ++i) m->atom_coords[i][0] += 5.0;
  return m;
}

// Gives an empty text when there is no progress bar, so the wait loops may poll it at any time,
// also before the window exists or after it has closed.
std::string bar_text() {
  const QuickRunView v = quick_run_view();
  return v.pbar ? gtk_progress_bar_get_text(GTK_PROGRESS_BAR(v.pbar)) : "";
}

// Every atom i at (x0 + i/10, y, 0) angstrom.
void expect_row(const BModel& m, double x0, double y, const char* what) {
  // For a cycle block both x0 and y are the cycle number, so the values tell which cycle was
  // taken. In cycle 2 atom 1 belongs at (2.1, 2, 0) angstrom, an x of 3.968425993371 bohr.
  for (int i = 0; i < m.n_atoms; ++i) {
    EXPECT_NEAR(m.atom_coords[i][0], (x0 + 0.1 * i) * kBohr, 1e-9) << what << " atom " << i;
    EXPECT_NEAR(m.atom_coords[i][1], y * kBohr, 1e-9) << what << " atom " << i;
    EXPECT_NEAR(m.atom_coords[i][2], 0.0, 1e-9) << what << " atom " << i;
  }
}

// The fake optimiser's final block: atom i at (10 + i, 0, 0) angstrom.
void expect_final(const BModel& m) {
  // With x starting at 10, no atom of the final block can be mistaken for one of the cycle blocks,
  // which lie near x = 2 or 3.
  for (int i = 0; i < m.n_atoms; ++i) {
    EXPECT_NEAR(m.atom_coords[i][0], (10.0 + i) * kBohr, 1e-9) << "atom " << i;
    EXPECT_NEAR(m.atom_coords[i][1], 0.0, 1e-9) << "atom " << i;
    EXPECT_NEAR(m.atom_coords[i][2], 0.0, 1e-9) << "atom " << i;
  }
}

// n helium atoms 6 bohr apart on a grid, Sybyl type 32.
std::unique_ptr<BModel> helium_grid(int n) {
  auto m = make_bmodel({{"He", 0, 0, 0}}, {});
  // EXPECT and not ASSERT, since a function that returns a value cannot use the latter.
  EXPECT_TRUE(grow_bmodel_to(*m, n, 0, std::cerr));
  for (int i = 0; i < n; ++i) {
    m->atom_types[std::size_t(i)] = 1;
    m->atom_sybyl_types[std::size_t(i)] = 32;
    // Three bits of i each give the x, y and z step from 0 to 7. Atom 11 is binary 001 011, so x =
    // 3, y = 1, z = 0, or (18, 6, 0) bohr. Up to 512 atoms get places of their own, enough for the
    // 501 needed here.
    for (int k = 0; k < 3; ++k) m->atom_coords[i][k] = 6.0 * ((i >> (3 * k)) & 7);
  }
  m->n_atoms = n;
  return m;
}

// Runs are started against the fake optimiser and watched through quick_run_view(), which takes no
// window. A run left over from one test would therefore be seen by the next, so TearDown ends it
// and checks that its process is gone.
class QuickRunTest : public guifix::BuilderTest {
 protected:
  void SetUp() override {
    guifix::BuilderTest::SetUp();
    // Both force fields get the fake, so no molecule starts a real optimiser unless its test sets
    // one.
    conf().optimizer_uff_path = kFake + " anim";
    conf().optimizer_sybyl_path = kFake + " anim";
  }
  void TearDown() override {
    // The process number is read while the run is still on record, before end_quick_run() ends it.
    const pid_t pid = quick_run_view().pid;
    if (BuilderWindow* b = builder_window()) end_quick_run(*b);
    guifix::BuilderTest::TearDown();
    // no optimiser is left after any end
    if (pid > 0) {
      // Signal 0 sends nothing and only asks whether the process exists. An ended child that
      // nobody has waited for still exists, so this passes only once the child has been reaped
      // too. The guard above matters because a pid of 0 would address the test's own process
      // group.
      EXPECT_TRUE(guifix::wait_until([&] { return ::kill(pid, 0) != 0; })) << pid;
    }
  }
  // Starts the run; the configured command for both force fields.
  BuilderWindow& start(const BModel& m, const std::string& mode, int steps = 500, int every = 40) {
    conf().optimizer_uff_path = conf().optimizer_sybyl_path = kFake + " " + mode;
    BuilderWindow& b = open("");
    load(b, m);
    // Steps and interval belong to the window's model, so they can be set only after open() and
    // must be in place before call_optimizer(). The default interval of 40 lies beyond the three
    // cycles of the "anim" mode, so with it only the final block would move the atoms.
    b.model->build->bdisp->ff_nsteps = steps;
    b.model->build->bdisp->ff_anim_update = every;
    call_optimizer(b);
    return b;
  }
  // True after success, failure and cancelling alike, and also if no run ever started, so the
  // tests check the outcome separately afterwards.
  bool ended() { return guifix::wait_until([] { return !quick_run_view().reading; }); }
};

// Interval 2 with three cycles covers each case: 1 is no multiple, 2 is one, 3 is not, and the
// final block is taken whatever the interval.
TEST_F(QuickRunTest, AtomsMoveInMultiplesOfTheIntervalAndAtTheEnd) {
  auto m = water_off_centre();
  // each cycle after the first waits for the test's go-ahead: on a busy
  // machine the window could otherwise read several cycles at once
  const auto go = [this](int k) { std::ofstream(dir_ + "/go" + std::to_string(k)); };
  BuilderWindow& b = start(*m, "anim " + dir_, 500, 2);
  // Cycle 2 still waits for its go file and cycle 1 moves nothing, so this is the centred start
  // geometry.
  const std::vector<double> centred = coords(*b.model);
  ASSERT_NE(centred, coords(*m));  // centred at the start
  ASSERT_NE(quick_run_view().window, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(quick_run_view().window)), "Optimization Progress");
  // cycle 1 (split line, then its "@" block): nothing moves
  ASSERT_TRUE(guifix::wait_until([] { return bar_text().rfind("Cycle 1 ", 0) == 0; }));
  // The bar changes on the cycle line, ahead of the coordinate block. The extra time lets the
  // block arrive, so that unmoved atoms mean it was passed over and not just unread.
  guifix::pump_for(0.2);
  EXPECT_EQ(bar_text(), "Cycle 1 [0%] E=-1.000000   ");
  EXPECT_EQ(coords(*b.model), centred);
  // cycle 2: the block is taken
  go(2);
  ASSERT_TRUE(guifix::wait_until([] { return bar_text().rfind("Cycle 2 ", 0) == 0; }));
  // Waited for apart from the bar text, because the block follows the cycle line and may come in a
  // later read.
  ASSERT_TRUE(guifix::wait_until([&] { return std::abs(b.model->atom_coords[0][1] - 2.0 * kBohr) < 1e-9; }));
  expect_row(*b.model, 2.0, 2.0, "cycle 2");
  // cycle 3 is passed over; the final block ends the run
  go(3);
  ASSERT_TRUE(guifix::wait_until([] { return bar_text().rfind("Cycle 3 ", 0) == 0; }));
  guifix::pump_for(0.1);
  // The final block is held back until go(4), so the run must still be open here and the atoms
  // must still show cycle 2.
  ASSERT_TRUE(quick_run_view().reading);
  expect_row(*b.model, 2.0, 2.0, "cycle 3");
  go(4);
  ASSERT_TRUE(ended());
  expect_final(*b.model);
  const QuickRunView v = quick_run_view();
  ASSERT_NE(v.window, nullptr);
  EXPECT_EQ(bar_text(), "Done in 3 Cycles E=-3.500000   ");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(v.button)), "   OK   ");
  EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(v.window)));
  EXPECT_EQ(b.history.cur->action, 101);
  // OK keeps the optimised geometry; Undo brings back the one from before
  gtk_button_clicked(GTK_BUTTON(v.button));
  guifix::pump();
  EXPECT_EQ(quick_run_view().window, nullptr);
  expect_final(*b.model);
  guifix::menu_activate(b, "/Edit/Undo");
  // The base step was saved by load() before the run centred the molecule, so Undo gives the
  // shifted coordinates and not the centred ones.
  EXPECT_EQ(coords(*b.model), coords(*m));
}

// The Info panel follows the atoms: the picked atoms' coordinates and their
// distance are those of the optimiser's final block (atoms 1 and 2 at 10 and
// 11 angstrom on the x axis), also in the window's picture.
TEST_F(QuickRunTest, InfoPanelShowsTheOptimisedGeometry) {
  auto m = water_off_centre();
  // The steps of start() are written out here because the picks and the Info panel have to be set
  // between load() and call_optimizer().
  conf().optimizer_uff_path = conf().optimizer_sybyl_path = kFake + " anim";
  BuilderWindow& b = open("");
  load(b, *m);
  b.model->build->bdisp->ff_nsteps = 500;
  b.model->build->bdisp->ff_anim_update = 2;
  // Picks count atoms from 0 while the panel prints them from 1, so picks 0 and 1 appear as "[  1,
  // 2]".
  b.model->sel_atoms[0] = 0;
  b.model->sel_atoms[1] = 1;
  b.menu->set_active("/Window/Info", true);
  guifix::pump();
  auto* view = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "info_text"));
  ASSERT_NE(view, nullptr);
  const auto shown = [view] {
    GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter a, z;
    gtk_text_buffer_get_bounds(buf, &a, &z);
    gchar* t = gtk_text_buffer_get_text(buf, &a, &z, FALSE);
    std::string s = t ? t : "";
    g_free(t);
    return s;
  };
  const std::string before = shown();
  ASSERT_NE(before.find("Distance [  1,  2]"), std::string::npos) << before;
  call_optimizer(b);
  // cycle 2's block (atom i at 2 + i/10, 2): the panel moves with the atoms
  ASSERT_TRUE(guifix::wait_until([&] { return shown().find("   2.000   2.000   0.000") != std::string::npos; }))
      << shown();
  ASSERT_TRUE(ended());
  guifix::pump();
  const std::string after = shown();
  EXPECT_NE(after.find("  10.000   0.000   0.000"), std::string::npos) << after;
  EXPECT_NE(after.find("  11.000   0.000   0.000"), std::string::npos) << after;
  // The final block puts the two atoms at x = 10 and x = 11 with equal y and z, hence a distance
  // of 1.0000 angstrom.
  EXPECT_NE(after.find("Distance [  1,  2]        =  1.0000"), std::string::npos) << after;
  if (quick_run_view().window) gtk_button_clicked(GTK_BUTTON(quick_run_view().button));
  gtk_window_move(GTK_WINDOW(b.window), 0, 0);
  guifix::expect_image(
      guifix::steady_image(b.window, [&] { return guifix::widget_image(b.window, gtk_widget_get_parent(view)); }),
      "info_after_optimize");
}

TEST_F(QuickRunTest, IntervalZeroMovesOnlyAtTheEnd) {
  auto m = water_off_centre();
  // No cycle counts as a multiple of 0, so the centred start geometry stays through cycle 3 and
  // the final block is the only move.
  BuilderWindow& b = start(*m, "anim", 500, 0);
  const std::vector<double> centred = coords(*b.model);
  ASSERT_TRUE(guifix::wait_until([] { return bar_text().rfind("Cycle 3 ", 0) == 0; }));
  EXPECT_EQ(coords(*b.model), centred);
  ASSERT_TRUE(ended());
  expect_final(*b.model);
}

TEST_F(QuickRunTest, CycleLimitRestoresTheGeometryFromBefore) {
  struct Case {
    int steps;
    const char* message;
  };
  // The message quotes the number the user set, even for 0, although the optimiser's input then
  // asks for 1 step, as the input test further down shows.
  for (const Case c : {Case{3, "Optimization failed to converge in 3 steps."},
                       Case{0, "Optimization failed to converge in 0 steps."}}) {
    SCOPED_TRACE(c.steps);
    guifix::messages().clear();
    auto m = water_off_centre();
    BuilderWindow& b = start(*m, "endless", c.steps, 1);
    const pid_t pid = quick_run_view().pid;
    ASSERT_TRUE(ended());
    guifix::pump();
    EXPECT_EQ(guifix::messages(), std::vector<std::string>{std::string("Orvane: Optimize|") + c.message});
    EXPECT_EQ(coords(*b.model), coords(*m));  // not centred
    EXPECT_EQ(quick_run_view().window, nullptr);
    // The failed run stays in the history as a step ahead of the current one, so the user can
    // still bring it back with Redo.
    EXPECT_TRUE(guifix::tooltip_of(b, "Redo") == "Redo Optimize");
    EXPECT_TRUE(guifix::wait_until([&] { return ::kill(pid, 0) != 0; }));
    gtk_widget_destroy(b.window);
    // Destroying the window leaves the pointer dangling, so it is cleared before the next round
    // opens a window and before TearDown runs.
    b.window = nullptr;
    guifix::pump();
  }
}

TEST_F(QuickRunTest, CancelRestoresTheGeometryAndEndsTheOptimiser) {
  auto m = water_off_centre();
  BuilderWindow& b = start(*m, "slow");
  // A copy taken while the run is on: after the cancel its pid is still needed, when the view no
  // longer shows a window.
  const QuickRunView v = quick_run_view();
  // Waiting for the first cycle makes sure the optimiser is alive and writing, so that the cancel
  // really interrupts a run.
  ASSERT_TRUE(guifix::wait_until([] { return bar_text().rfind("Cycle 1 ", 0) == 0; }));
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(v.button)), " Cancel ");
  gtk_button_clicked(GTK_BUTTON(v.button));
  guifix::pump();
  EXPECT_FALSE(quick_run_view().reading);
  EXPECT_EQ(quick_run_view().window, nullptr);
  EXPECT_EQ(coords(*b.model), coords(*m));
  EXPECT_EQ(guifix::tooltip_of(b, "Redo"), "Redo Optimize");
  EXPECT_TRUE(guifix::wait_until([&] { return ::kill(v.pid, 0) != 0; }));
}

// No button is pressed here: destroying the builder window must by itself stop the reading and end
// the child process.
TEST_F(QuickRunTest, QuittingEndsTheOptimiser) {
  auto m = water_off_centre();
  BuilderWindow& b = start(*m, "slow");
  const pid_t pid = quick_run_view().pid;
  ASSERT_TRUE(guifix::wait_until([] { return bar_text().rfind("Cycle 1 ", 0) == 0; }));
  gtk_widget_destroy(b.window);  // the progress window goes with it
  b.window = nullptr;
  guifix::pump();
  EXPECT_FALSE(quick_run_view().reading);
  EXPECT_TRUE(guifix::wait_until([&] { return ::kill(pid, 0) != 0; }));
}

TEST_F(QuickRunTest, WaitingForTheOptimiserCostsNoCpu) {
  auto m = water_off_centre();
  start(*m, "slow");
  ASSERT_TRUE(guifix::wait_until([] { return bar_text().rfind("Cycle 1 ", 0) == 0; }));
  // Adds user and system time in seconds: 1 s 250000 us of user time and 50000 us of system time
  // make 1.3. RUSAGE_SELF leaves child processes out, so what the fake optimiser uses does not
  // count.
  auto cpu = [](const rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
  };
  // the quietest of three seconds: a loaded machine may still be drawing
  double used = 1e9;
  // Stops at the first second that used less than 0.05 s of processor time; a loop that polls
  // without sleeping would use close to 1 s. The huge start value makes sure that at least one
  // second is measured.
  for (int k = 0; k < 3 && used >= 0.05; ++k) {
    rusage r0{}, r1{};
    ::getrusage(RUSAGE_SELF, &r0);
    guifix::pump_for(1.0);
    ::getrusage(RUSAGE_SELF, &r1);
    used = std::min(used, cpu(r1) - cpu(r0));
  }
  EXPECT_LT(used, 0.05);
  // Shows that the quiet time was measured during a run and not after its end.
  EXPECT_TRUE(quick_run_view().reading);
}

TEST_F(QuickRunTest, FailuresShowTheReportAndRestore) {
  struct Case {
    const char* mode;
    const char* begins;
    const char* contains;
  };
  const Case cases[] = {
      {"nofinal",
       "Orvane: Optimize|Optimization failed: the optimizer ended without its final geometry "
       "(exit status 3).",
       "** Error no. 7 in the fake optimiser **"},
      {"badline", "Orvane: Optimize|Optimization failed: an unreadable coordinate line.",
       "! 1.0 2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    guifix::messages().clear();
    auto m = water_off_centre();
    BuilderWindow& b = start(*m, c.mode);
    const pid_t pid = quick_run_view().pid;
    ASSERT_TRUE(ended());
    guifix::pump();
    ASSERT_EQ(guifix::messages().size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The optimiser's own report may stand anywhere in the text and is looked for with
    // find().
    EXPECT_EQ(guifix::messages()[0].rfind(c.begins, 0), 0u) << guifix::messages()[0];
    EXPECT_NE(guifix::messages()[0].find(c.contains), std::string::npos) << guifix::messages()[0];
    EXPECT_EQ(coords(*b.model), coords(*m));
    EXPECT_TRUE(guifix::wait_until([&] { return ::kill(pid, 0) != 0; }));
    gtk_widget_destroy(b.window);
    b.window = nullptr;
    guifix::pump();
  }
}

TEST_F(QuickRunTest, RefusalsAndAFailedStart) {
  auto water = testfix::distorted_water();
  auto uff = testfix::distorted_water();
  uff->ff_kind = 1;
  auto uff_untyped = testfix::distorted_water();
  uff_untyped->ff_kind = 1;
  uff_untyped->atom_uff_types[1] = 0;
  // a dummy atom on two bonds is no free valence to fill
  auto uff_dummy = make_bmodel({{"C", 0, 0, 0}, {"OO", 2, 0, 0}, {"C", 4, 0, 0}},
                               {{0, 1, 0}, {1, 2, 0}});
  uff_dummy->ff_kind = 1;
  // Both carbons get a type, which leaves the dummy atom as the only reason to refuse the run.
  uff_dummy->atom_uff_types[0] = uff_dummy->atom_uff_types[2] = 8;
  auto sybyl_zero = testfix::distorted_water();
  sybyl_zero->atom_sybyl_types[2] = 0;
  // One atom over the limit; that 500 atoms are accepted is checked in the next test.
  auto big = helium_grid(501);
  struct Case {
    const char* name;
    const BModel* m;
    const char* command;
    std::string message;
  };
  const Case cases[] = {
      {"501 atoms", big.get(), nullptr,
       "Orvane: Optimize|Too many atoms (501)!\nThe optimizer is limited to 500 atoms."},
      {"UFF dummy atom", uff_dummy.get(), nullptr,
       "Orvane: Optimize|The Universal force field cannot handle dummy atoms.\nAttach real atoms "
       "before optimizing with UFF or use the Sybyl5.2 FF."},
      {"UFF undefined", uff_untyped.get(), nullptr,
       "Orvane: Optimize|Undefined atoms in the Universal force field.\nOptimize -> Check Atom "
       "Types before procceeding"},
      {"Sybyl type 0", sybyl_zero.get(), nullptr,
       "Orvane: Optimize|Undefined atoms in the Sybyl5.2 force field.\nOptimize -> Check Atom "
       "Types before procceeding"},
      {"no such program", water.get(), "/nonexistent/zazar_uff",
       "Orvane: Optimize|Cannot start /nonexistent/zazar_uff!\nThe program \"/nonexistent/zazar_uff\" named by "
       "the key \"optimizer_sybyl\" in orvane.conf is missing or cannot be run.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guifix::messages().clear();
    BuilderWindow& b = open("");
    load(b, *c.m);
    // The changed command would stay for later rounds, so the case that has one stands last; SetUp
    // puts the fake back for the next test. This water does not select UFF, hence
    // "optimizer_sybyl" in the expected message.
    if (c.command) conf().optimizer_sybyl_path = c.command;
    const std::vector<double> before = coords(*b.model);
    call_optimizer(b);
    guifix::pump();
    EXPECT_EQ(guifix::messages(), std::vector<std::string>{c.message});
    // Exact equality: refusals and a failed start alike must leave the coordinates as they were
    // loaded.
    EXPECT_EQ(coords(*b.model), before);  // neither centred
    EXPECT_EQ(b.history.cur->action, 0);  // nor recorded
    EXPECT_FALSE(quick_run_view().reading);
    gtk_widget_destroy(b.window);
    b.window = nullptr;
    guifix::pump();
  }
}

// The input the optimiser got, through the configured program.
std::string captured_input(const BModel& m, const std::string& dir, BuilderWindow*& bw) {
  const std::string file = dir + "/got.ffdata";
  conf().optimizer_uff_path = conf().optimizer_sybyl_path = kFake + " input " + file;
  // Takes the window that is already there, so the caller must have called open() first; bw hands
  // the same window back for the checks.
  BuilderWindow& b = *(bw = builder_window());
  load(b, m);
  call_optimizer(b);
  // The file is read only after the run has ended, when the fake has finished with it.
  EXPECT_TRUE(guifix::wait_until([] { return !quick_run_view().reading; }));
  return testfix::file_text(file);
}

TEST_F(QuickRunTest, FiveHundredAtomsRunAndTypes32GoAsMinusOne) {
  auto big = helium_grid(500);
  open("");
  BuilderWindow* b = nullptr;
  const std::string in = captured_input(*big, dir_, b);
  EXPECT_EQ(in.rfind("$natoms 500\n", 0), 0u);
  ASSERT_NE(quick_run_view().window, nullptr);
  EXPECT_EQ(bar_text().rfind("Done in 1 Cycles", 0), 0u);
  expect_final(*b->model);
  // OK closes the first run's progress window before a second run starts in the same builder
  // window.
  gtk_button_clicked(GTK_BUTTON(quick_run_view().button));
  guifix::pump();

  // Sybyl type 32 starts and is sent as -1; settings from the options
  auto water = testfix::distorted_water();
  water->atom_sybyl_types[1] = 32;
  b->model->build->bdisp->ff_nsteps = 0;
  const std::string w = captured_input(*water, dir_, b);
  std::istringstream lines(w);
  std::string line;
  std::vector<std::string> atoms;
  bool in_coords = false;
  while (std::getline(lines, line)) {
    // The switch is set by the "$coordinates" line itself, which is therefore not stored; only the
    // lines up to "$end" are taken as atoms.
    if (line == "$coordinates") in_coords = true;
    else if (line == "$end") in_coords = false;
    else if (in_coords) atoms.push_back(line);
  }
  ASSERT_EQ(atoms.size(), 3u);
  std::istringstream second(atoms[1]);
  double x, y, z;
  std::string sym;
  int type = 0;
  // An atom line reads x, y, z, symbol, type. If it cannot be read, type is left at 0 and cannot
  // pass for the expected -1.
  second >> x >> y >> z >> sym >> type;
  EXPECT_EQ(sym, "H");
  EXPECT_EQ(type, -1);
  EXPECT_NE(w.find("$nsteps 1\n"), std::string::npos);
}

TEST_F(QuickRunTest, AFreeValenceBecomesHydrogenBeforeTheRun) {
  // methane's carbon with three hydrogens and a free valence, under UFF
  auto m = make_bmodel({{"C", 0, 0, 0}, {"H", 2.0, 0, 0}, {"H", -0.7, 1.9, 0}, {"H", -0.7, -0.9, 1.7},
                        {"OO", -0.7, -0.9, -1.7}},
                       {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}});
  m->ff_kind = 1;
  // The free valence keeps type 0, which on an ordinary atom is refused as undefined. Here the run
  // goes ahead, because the valence is filled with a typed hydrogen first.
  const int uff[5] = {8, 1, 1, 1, 0};
  for (std::size_t i = 0; i < 5; ++i) m->atom_uff_types[i] = uff[i];
  open("");
  BuilderWindow* b = nullptr;
  const std::string in = captured_input(*m, dir_, b);
  std::istringstream lines(in);
  std::string line;
  int hydrogens = 0;
  // Counts the lines that end in symbol H with UFF type 1: three from the molecule and one from
  // the filled valence. The length test comes first because size() - 5 is unsigned and would wrap
  // round on a shorter line.
  while (std::getline(lines, line))
    hydrogens += line.size() > 5 && line.compare(line.size() - 5, 5, " H  1") == 0;
  EXPECT_EQ(hydrogens, 4) << in;
  EXPECT_EQ(b->model->atom_types[4], 0);  // hydrogen
  EXPECT_EQ(b->history.cur->action, 101);
  // ASSERT, since the next line reads through this pointer. The history should now hold the loaded
  // molecule, the fill and the run, in that order.
  ASSERT_NE(b->history.cur->prev, nullptr);
  EXPECT_EQ(b->history.cur->prev->action, 100);  // "Hydrogen Fill" before "Optimize"
}

TEST_F(QuickRunTest, RealOptimiserEndsAtItsOwnFinalBlock) {
  auto water = testfix::distorted_water();
  auto ethane = testfix::distorted_uff_ethane();
  for (BModel* m : {water.get(), ethane.get()}) {
    SCOPED_TRACE(m->n_atoms);
    m->ff_kind = 1;
    // zazar_uff itself on the same input, read apart from the builder
    int status = -1;
    const std::vector<double> want = testfix::final_block(testfix::uff_run_output(ZAZAR_UFF, *m, status));
    EXPECT_EQ(status, 0);
    // Guards the comparison below: an empty block would let its loop pass without checking
    // anything, and a longer one would read past the end of got. Water needs 9 numbers, three for
    // each atom.
    ASSERT_EQ(want.size(), std::size_t(3 * m->n_atoms));
    conf().optimizer_uff_path = ZAZAR_UFF;
    BuilderWindow& b = open("");
    load(b, *m);
    call_optimizer(b);
    ASSERT_TRUE(ended());
    EXPECT_EQ(bar_text().rfind("Done in ", 0), 0u) << bar_text();
    EXPECT_EQ(b.history.cur->action, 101);
    const std::vector<double> got = coords(*b.model);
    // The program's block is in angstrom, so the model's bohr values are divided before comparing.
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k] / kBohr, want[k], 1e-9) << k;
    gtk_widget_destroy(b.window);
    b.window = nullptr;
    guifix::pump();
  }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(QuickRunTest, OptimizeOnTheToolbar) {
  auto water = testfix::distorted_water();
  water->ff_kind = 1;
  conf().optimizer_uff_path = ZAZAR_UFF;
  BuilderWindow& b = open("");
  load(b, *water);
  GtkWidget* button = builder_button(b, "Optimize");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(gtk_widget_get_sensitive(button));
  // Emits the button's own signal, so the run starts through the toolbar's handler and not by a
  // direct call of call_optimizer().
  g_signal_emit_by_name(button, "clicked");
  ASSERT_TRUE(ended());
  const std::string text = bar_text();
  EXPECT_EQ(text.rfind("Done in ", 0), 0u) << text;
  int cycles = 0;
  double e = 0;
  // sscanf returns 2 only if both the cycle count and the energy could be read; the zero start
  // value of cycles makes the next check fail as well if the text has another form.
  EXPECT_EQ(std::sscanf(text.c_str(), "Done in %d Cycles E=%lf", &cycles, &e), 2) << text;
  EXPECT_GT(cycles, 0);
  ASSERT_NE(quick_run_view().button, nullptr);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(quick_run_view().button)), "   OK   ");
}

}  // namespace
}  // namespace orvane
