// XALv33 run as its users run it, several jobs on one machine with the
// default scratch folder (XAL_SCRDIR unset, TMPDIR the test's own folder):
//  SameName.DecksMatchTheirRunsAlone   six folders each holding its own
//      variant of a deck, all called job.inp: each run alone, then three
//      rounds of all six at once; the energies and the .grad and .hess
//      files byte for byte those of the run alone. After every run the
//      scratch root holds only each job's kept files (tapes 1 and 4 and
//      the run lock), no run folder. Cases: RHF with forces, UHF, B3LYP
//      (grid files), the plane-wave Coulomb method (its grid files), a
//      numerical Hessian loop.
//  Signals.EndedRunLeavesOnlyItsKeptFiles   SIGTERM, SIGINT, SIGHUP in the
//      middle of a job: the program ends by the signal, its run folder gone.
//  RunLock.SecondRunStopsAndChangesNoFile   a second run of a running deck
//      in the same folder stops at once, naming the running job, and no
//      file of the job folder or the scratch root changes (byte for byte).
//  RunLock.KilledRunDoesNotBlockTheNext   after SIGKILL (no clean-up
//      possible) the next run of the deck runs.
//  RunLock.SaveNameCoversOtherDecks   two decks of different names that
//      both write under one name ("file save=shared"): the second stops at
//      once, naming the running one, and no shared file changes.
//  Killed.WriterLeavesWholeFiles   SIGKILL at varied moments of a loop
//      that writes .grad, .control and .coord on every pass (once the
//      output holds a line, or at the n-th opening of job.grad, which a
//      writer that truncates the file in place would leave empty): each is
//      afterwards the earlier one or a new one whole, and no copy or
//      scratch file is left in the job folder.
//
// The program under test is the build's XALv33, or XAL_JOBS_EXE when set.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/childproc.h"
#include "tests/support/scratchroot.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 6;
constexpr int kRounds = 3;
constexpr double kJobSeconds = 120;  // a job that takes longer is killed

std::string exe() {
  const char* e = std::getenv("XAL_JOBS_EXE");
  return e && *e ? e : XAL_EXE;
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Water near its minimum, the bonds stretched by a factor (angstrom).
std::string water(double s) {
  char b[256];
  std::snprintf(b, sizeof b,
                "geom=xal\nO 0.0 0.0 %.6f\nH 0.0 %.6f %.6f\nH 0.0 %.6f %.6f\n", 0.1173 * s, 0.7572 * s,
                -0.4692 * s, -0.7572 * s, -0.4692 * s);
  return b;
}
// The OH radical (bohr).
std::string hydroxyl(double s) {
  char b[128];
  std::snprintf(b, sizeof b, "geom=xal bohr mult=2\nO 0.0 0.0 0.0\nH 0.0 0.0 %.6f\n", 1.8324 * s);
  return b;
}

struct DeckCase {
  const char* name;
  std::string (*geometry)(double);
  const char* head;  // before the title
  const char* body;  // after the geometry
  bool hessian;      // writes .hess
};

void PrintTo(const DeckCase& c, std::ostream* os) { *os << c.name; }

const DeckCase kDecks[] = {
    {"rhf_forces", water, "", "basis=sto-3g\nscf thre=9\nforc\n", false},
    {"uhf", hydroxyl, "", "basis=3-21g\nscf thre=9\nforc\n", false},
    {"b3lyp", water, "", "basis=3-21g\nscf dft=b3lyp thre=8\nforc\n", false},
    {"plane_wave", water, "%mem=8\n",
     "basis=3-21g\nscf dft=blyp pwav thre=8 pwgd=(2.0,1.5) rang=(5,4)\nforc\n", false},
    {"numh_loop", water, "", "basis=sto-3g\nscf thre=9\nforc\nnumh\nscf thre=9\nforc\njump\n", true},
};

// The long job of the signal and lock tests: a numerical Hessian of water
// in 6-31G* (a few seconds); it is stopped long before its end.
std::string long_deck() {
  return "titl long\n" + water(1.0) + "basis=6-31g*\nscf thre=9\nforc\nnumh\nscf thre=9\nforc\njump\n";
}

// What a job computed: the log's energy lines and its .grad and .hess.
struct Results {
  int status = -1;
  std::string energies, grad, hess;
};

Results results_of(const fs::path& folder, int status) {
  Results r;
  r.status = status;
  std::istringstream log(slurp(folder / "job.log"));
  for (std::string l; std::getline(log, l);)
    if (l.find("Energy") != std::string::npos) r.energies += l + "\n";
  r.grad = slurp(folder / "job.grad");
  r.hess = slurp(folder / "job.hess");
  return r;
}

class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : tag)
      if (c == '/') c = '_';
    base_ = fs::temp_directory_path() / ("xaljobs-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(base_);
    fs::create_directories(base_ / "tmp");
    fs::create_directories(base_ / "root");
    root_ = base_ / "tmp" / "xal-tester";
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      const std::string k = kv.substr(0, kv.find('='));
      if (k.starts_with("XAL_") || k == "TMPDIR" || k == "USER") continue;
      env_.push_back(kv);
    }
    env_.insert(env_.end(), {"TMPDIR=" + (base_ / "tmp").string(), "USER=tester",
                             "XAL_ROOT=" + (base_ / "root").string(), "XAL_SEED=12345",
                             "COMPUTERNAME=xalhost", "OPENBLAS_NUM_THREADS=1"});
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(base_, ec);
  }

  // An emptied folder holding `deck` as job.inp.
  fs::path folder(const std::string& name, const std::string& deck) {
    const fs::path f = base_ / name;
    fs::remove_all(f);
    fs::create_directories(f);
    std::ofstream(f / "job.inp") << deck;
    return f;
  }
  // Starts the job of folder f; its standard streams go to files in
  // `streams` (f unless given).
  pid_t start(const fs::path& f, const fs::path& streams = {}, const std::string& deck = "job.inp") {
    const fs::path to = streams.empty() ? f : streams;
    childproc::Spec s;
    s.args = {exe(), deck};
    s.env = env_;
    s.folder = f.string();
    s.out = (to / "stdout.txt").string();
    s.err = (to / "stderr.txt").string();
    std::string error;
    const pid_t pid = childproc::start(s, error);
    EXPECT_GT(pid, 0) << error;
    return pid;
  }
  int run(const fs::path& f) {
    const pid_t pid = start(f);
    if (pid <= 0) return -1;
    const auto e = childproc::wait_for(pid, kJobSeconds);
    EXPECT_FALSE(e.timed_out) << f;
    return e.status;
  }
  // The long job in the emptied folder f, once its SCF runs (its run
  // folder holds the DIIS file); -1 when it ended before.
  pid_t start_long(const fs::path& f) {
    folder(f.filename().string(), long_deck());
    return scf_running(start(f), f);
  }
  // The job `pid` once its SCF runs; -1 when it ended before.
  pid_t scf_running(pid_t pid, const fs::path& f) {
    if (pid <= 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < until) {
      for (const fs::path& r : scratchroot::run_folders(root_)) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(r, ec))
          if (e.path().extension() == ".dii") return pid;
      }
      int st = 0;
      if (::waitpid(pid, &st, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the long job ended before its SCF ran:\n" << slurp(f / "stderr.txt");
    return -1;
  }

  // The scratch root holds nothing but the kept files of the jobs of these
  // folders: "xal_scr_job-<key>" .11, .14 and .lock, the lock naming the job.
  void expect_only_kept_files(const std::vector<fs::path>& folders, const std::string& when) {
    std::set<std::string> want;
    for (const fs::path& f : folders) {
      const std::string kept = scratchroot::kept_prefix(root_, f, "job");
      EXPECT_FALSE(kept.empty()) << when << ": no lock file names " << scratchroot::job_path(f, "job");
      for (const char* ext : {".11", ".14", ".lock"}) want.insert(kept + ext);
    }
    std::set<std::string> got;
    for (const auto& e : fs::directory_iterator(root_)) got.insert(e.path().string());
    std::string extra, missing;
    for (const std::string& g : got)
      if (!want.count(g)) extra += " " + fs::path(g).filename().string();
    for (const std::string& w : want)
      if (!got.count(w)) missing += " " + fs::path(w).filename().string();
    EXPECT_TRUE(extra.empty() && missing.empty())
        << when << ": the scratch root holds" << (extra.empty() ? " nothing more" : extra) << "; it lacks"
        << (missing.empty() ? " nothing" : missing);
  }

  fs::path base_, root_;
  std::vector<std::string> env_;
};

void expect_same(const Results& alone, const Results& got, const std::string& what) {
  EXPECT_EQ(got.status, 0) << what;
  EXPECT_EQ(got.energies, alone.energies) << what << ": energies";
  EXPECT_EQ(got.grad, alone.grad) << what << ": .grad";
  EXPECT_EQ(got.hess, alone.hess) << what << ": .hess";
}

// ---------------------------------------------------------------- same name

class SameName : public Jobs, public ::testing::WithParamInterface<DeckCase> {};

TEST_P(SameName, DecksMatchTheirRunsAlone) {
  const DeckCase& c = GetParam();
  std::vector<std::string> decks;
  for (int k = 0; k < kFolders; ++k)
    decks.push_back(std::string(c.head) + "titl " + c.name + " " + std::to_string(k) + "\n" +
                    c.geometry(1.0 + 0.02 * k) + c.body);
  const auto name = [](int k) { return "f" + std::to_string(k); };

  std::vector<Results> alone;
  std::vector<fs::path> done;
  for (int k = 0; k < kFolders; ++k) {
    const fs::path f = folder(name(k), decks[std::size_t(k)]);
    alone.push_back(results_of(f, run(f)));
    ASSERT_EQ(alone.back().status, 0) << c.name << " " << name(k) << ":\n" << slurp(f / "stderr.txt");
    ASSERT_FALSE(alone.back().energies.empty()) << c.name << " " << name(k);
    ASSERT_NE(alone.back().grad, "") << c.name << " " << name(k);
    if (c.hessian) {
      ASSERT_NE(alone.back().hess, "") << c.name << " " << name(k);
    }
    done.push_back(f);
    expect_only_kept_files(done, std::string(c.name) + ", " + name(k) + " alone");
  }

  for (int round = 1; round <= kRounds; ++round) {
    std::vector<pid_t> pids;
    for (int k = 0; k < kFolders; ++k) folder(name(k), decks[std::size_t(k)]);
    for (int k = 0; k < kFolders; ++k) pids.push_back(start(base_ / name(k)));
    for (int k = 0; k < kFolders; ++k) {
      const auto e = childproc::wait_for(pids[std::size_t(k)], kJobSeconds);
      const std::string what = std::string(c.name) + ", round " + std::to_string(round) + ", " + name(k);
      EXPECT_FALSE(e.timed_out) << what;
      expect_same(alone[std::size_t(k)], results_of(base_ / name(k), e.status), what);
    }
    expect_only_kept_files(done, std::string(c.name) + ", round " + std::to_string(round));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SameName, ::testing::ValuesIn(kDecks),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- signals

struct SignalCase {
  const char* name;
  int sig;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
constexpr SignalCase kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

class Signals : public Jobs, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Signals, EndedRunLeavesOnlyItsKeptFiles) {
  const SignalCase& c = GetParam();
  const fs::path f = base_ / "job";
  const pid_t pid = start_long(f);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, c.sig), 0);
  const auto e = childproc::wait_for(pid, kJobSeconds);
  EXPECT_EQ(e.signal, c.sig) << "status " << e.status;
  expect_only_kept_files({f}, c.name);
  EXPECT_TRUE(fs::exists(f / "job.out"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Signals, ::testing::ValuesIn(kSignals),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- run lock

// Every file under the folders, by path, with its bytes.
std::map<std::string, std::string> snapshot(const std::vector<fs::path>& folders) {
  std::map<std::string, std::string> m;
  for (const fs::path& d : folders)
    for (const auto& e : fs::recursive_directory_iterator(d))
      m[e.path().string()] = e.is_regular_file() ? slurp(e.path()) : std::string("<folder>");
  return m;
}

using RunLock = Jobs;

TEST_F(RunLock, SecondRunStopsAndChangesNoFile) {
  const fs::path f = base_ / "job";
  const pid_t first = start_long(f);
  ASSERT_GT(first, 0);
  // Held still, the first run changes nothing while the second one runs.
  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  const fs::path f2 = base_ / "second";
  fs::create_directories(f2);
  const auto before = snapshot({f, root_});

  const pid_t second = start(f, f2);  // its streams outside the job folder
  ASSERT_GT(second, 0);
  const auto e = childproc::wait_for(second, 120);
  const auto after = snapshot({f, root_});
  ::kill(first, SIGCONT);
  ::kill(first, SIGTERM);
  childproc::wait_for(first, kJobSeconds);

  EXPECT_FALSE(e.timed_out) << "the second run waited for the first";
  EXPECT_EQ(e.status, 1);
  const std::string err = slurp(f2 / "stderr.txt");
  EXPECT_NE(err.find("Job " + scratchroot::job_path(f, "job") + " is running (process " +
                     std::to_string(first) + ")"),
            std::string::npos)
      << err;
  EXPECT_EQ(slurp(f2 / "stdout.txt"), "");
  for (const auto& [path, bytes] : before) {
    const auto it = after.find(path);
    if (it == after.end()) {
      ADD_FAILURE() << path << " is gone";
    } else {
      EXPECT_TRUE(it->second == bytes) << path << " changed";
    }
  }
  for (const auto& [path, bytes] : after) {
    if (!before.count(path)) ADD_FAILURE() << path << " is new";
  }
}

TEST_F(RunLock, KilledRunDoesNotBlockTheNext) {
  const fs::path f = base_ / "job";
  const pid_t first = start_long(f);
  ASSERT_GT(first, 0);
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  childproc::wait_for(first, kJobSeconds);
  const auto left = scratchroot::run_folders(root_);
  EXPECT_EQ(left.size(), 1u) << "SIGKILL leaves the run folder";

  folder("job", "titl short\n" + water(1.0) + "basis=sto-3g\nscf\n");
  EXPECT_EQ(run(f), 0) << slurp(f / "stderr.txt");
  EXPECT_EQ(scratchroot::run_folders(root_), left) << "the second run's folder goes";
}

TEST_F(RunLock, SaveNameCoversOtherDecks) {
  const fs::path f = folder("shared", "file save=shared\n" + long_deck());
  fs::rename(f / "job.inp", f / "a.inp");
  std::ofstream(f / "b.inp") << "file save=shared\ntitl short\n" + water(1.1) + "basis=sto-3g\nscf\n";
  const pid_t first = scf_running(start(f, {}, "a.inp"), f);
  ASSERT_GT(first, 0);
  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  const fs::path f2 = base_ / "second";
  fs::create_directories(f2);
  const auto before = snapshot({f});
  const pid_t second = start(f, f2, "b.inp");
  ASSERT_GT(second, 0);
  const auto e = childproc::wait_for(second, 120);
  const auto after = snapshot({f});
  ::kill(first, SIGCONT);
  ::kill(first, SIGTERM);
  childproc::wait_for(first, kJobSeconds);

  EXPECT_FALSE(e.timed_out);
  EXPECT_EQ(e.status, 1);
  const std::string err = slurp(f2 / "stderr.txt");
  EXPECT_NE(err.find("Job " + scratchroot::job_path(f, "shared") + " is running (process " +
                     std::to_string(first) + "); this run stops and changes no file"),
            std::string::npos)
      << err;
  for (const auto& [path, bytes] : before) {
    if (fs::path(path).stem() != "shared") continue;
    const auto it = after.find(path);
    EXPECT_TRUE(it != after.end() && it->second == bytes) << path << " changed";
  }
  for (const auto& [path, bytes] : after)
    if (!before.count(path) && fs::path(path).stem() == "shared") ADD_FAILURE() << path << " is new";
}

// A job file as the program writes it: its header line first and "$end"
// closing its last section (a file cut by a kill lacks either).
void expect_whole(const fs::path& p, const std::string& head, const std::string& when) {
  if (!fs::exists(p)) return;
  const std::string t = slurp(p);
  EXPECT_EQ(t.rfind(head, 0), 0u) << when << ": " << p.filename() << " begins\n" << t.substr(0, 80);
  EXPECT_TRUE(t.ends_with("$end\n")) << when << ": " << p.filename() << " is cut:\n" << t;
}

using Killed = Jobs;

TEST_F(Killed, WriterLeavesWholeFiles) {
  struct Moment {
    const char* text;  // the output line the kill waits for; none: the
                       // count-th opening of job.grad (reads and writes)
    int count;         // its occurrence
  };
  const Moment moments[] = {{"The Analytical Forces Module", 2}, {"Maximum Cartesian force", 3},
                            {"The Analytical Forces Module", 5}, {"Maximum Cartesian force", 7},
                            {"The Analytical Forces Module", 9}, {"Maximum Cartesian force", 8},
                            {nullptr, 2}, {nullptr, 3}, {nullptr, 4}, {nullptr, 5}, {nullptr, 6},
                            {nullptr, 7}, {nullptr, 8}, {nullptr, 9}};
  const fs::path f = folder("killed", "titl short\n" + water(1.05) + "basis=sto-3g\nscf\nforc\n");
  ASSERT_EQ(run(f), 0) << slurp(f / "stderr.txt");
  const std::string earlier = slurp(f / "job.grad");
  ASSERT_FALSE(earlier.empty());
  std::ofstream(f / "job.inp") << "titl long\n" + water(1.0) +
                                      "basis=sto-3g\nscf thre=9\nforc\nnumh\nscf thre=9\nforc\njump\n";
  for (const Moment& m : moments) {
    const std::string when =
        (m.text ? std::string(m.text) : std::string("opening of job.grad")) + " #" + std::to_string(m.count);
    // Openings of files in the job folder, watched before the job starts.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, f.c_str(), IN_OPEN), 0);
    const pid_t pid = start(f);
    ASSERT_GT(pid, 0);
    bool reached = false;
    int opened = 0;
    for (;;) {
      if (m.text) {
        const std::string out = slurp(f / "job.out");
        int n = 0;
        for (std::size_t at = out.find(m.text); at != std::string::npos; at = out.find(m.text, at + 1)) ++n;
        reached = n >= m.count;
      } else {
        pollfd p{watch, POLLIN, 0};
        ::poll(&p, 1, 100);
        alignas(inotify_event) char buf[4096];
        for (ssize_t got; !reached && (got = ::read(watch, buf, sizeof buf)) > 0;)
          for (ssize_t at = 0; at < got && !reached;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            if (ev->len > 0 && std::string(ev->name) == "job.grad") reached = ++opened >= m.count;
            at += ssize_t(sizeof(inotify_event) + ev->len);
          }
      }
      if (reached) break;
      int st = 0;
      if (::waitpid(pid, &st, WNOHANG) == pid) break;
      if (m.text) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (reached) ::kill(pid, SIGKILL);
    ::close(watch);
    childproc::wait_for(pid, kJobSeconds);
    ASSERT_TRUE(reached) << when << ": the job ended before";
    EXPECT_TRUE(fs::exists(f / "job.grad")) << when;
    expect_whole(f / "job.grad", "$gradient", when);
    expect_whole(f / "job.control", "", when);
    expect_whole(f / "job.coord", "$coordinates", when);
    expect_whole(f / "job.sym", "$symmetry", when);
    for (const auto& e : fs::directory_iterator(f)) {
      const std::string name = e.path().filename().string();
      if (name == "stdout.txt" || name == "stderr.txt") continue;
      EXPECT_TRUE(name.rfind("job.", 0) == 0 && name.find("tempppxx") == std::string::npos &&
                  !name.ends_with(".new"))
          << when << ": " << name << " left in the job folder";
    }
    // The loop's checkpoint stops a rerun ("delete it to start anew").
    fs::remove(f / "job.hesschk");
  }
  EXPECT_FALSE(slurp(f / "job.grad").empty());
}

}  // namespace
