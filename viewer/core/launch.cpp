/*
 * Starts other programs without a shell and sees them through to their end. launch_ext_app makes
 * the pipes and CreateChildProcess finds the program and spawns it as the leader of its own
 * process group. A started pid should then go to wait_child, kill_ext_app or release_child, or be
 * polled with process_alive, since an ended child stays a zombie until it is reaped. All of these
 * go through one Reaper, whose mutex guards the list of watched children and whose thread runs
 * while that list has entries. Command splitting, the path search, a SIGPIPE guard and small time
 * and string helpers complete the set.
 */
#include "viewer/core/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <ostream>
#include <thread>

#include "viewer/core/textin.h"

extern char** environ;

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
// Time between SIGTERM and SIGKILL for a child that does not end by itself.
constexpr auto kKillGrace = std::chrono::seconds(2);

// Children being waited for in the background: those given SIGTERM (SIGKILL
// at their deadline) and those released. Every waitpid of the program's
// children runs under the one mutex, so a pid is never signalled after it
// was reaped (and could belong to another process).
class Reaper {
 public:
  // Built at first use and destroyed at program exit, where the destructor stops the thread.
  static Reaper& get() {
    static Reaper r;
    return r;
  }

  // 1 running, 0 ended now or no child of ours; `status` the exit status.
  int poll(pid_t pid, int* status) {
    std::lock_guard<std::mutex> lock(m_);
    return poll_locked(pid, status);
  }

  void watch(pid_t pid, bool kill_at_deadline) {
    std::lock_guard<std::mutex> lock(m_);
    for (Watch& w : list_)
      if (w.pid == pid) {
        // A pid is listed once. A later call can turn the kill flag on but not off, so
        // release_child does not cancel a kill under way.
        w.kill = w.kill || kill_at_deadline;
        return;
      }
    list_.push_back({pid, kill_at_deadline, Clock::now() + kKillGrace});
    if (!running_) {
      // A finished thread stays joinable, and assigning over it would end the program. The join
      // can't deadlock under the lock, because loop clears running_ as its last act while holding
      // the mutex.
      if (thread_.joinable()) thread_.join();
      running_ = true;
      thread_ = std::thread([this] { loop(); });
    }
    cv_.notify_one();
  }

  ~Reaper() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_one();
    // After the join no other thread works on list_, so it is read without the lock. Children that
    // were merely released go on running.
    if (thread_.joinable()) thread_.join();
    // At the end of the program the children being ended go at once.
    for (const Watch& w : list_)
      if (w.kill) end_now(w.pid);
  }

 private:
  struct Watch {
    pid_t pid;
    bool kill;
    Clock::time_point deadline;
  };

  // Must be called with m_ held. WNOHANG makes it return at once, with 1 for a child still
  // running.
  int poll_locked(pid_t pid, int* status) {
    int st = 0;
    pid_t w;
    do {
      w = ::waitpid(pid, &st, WNOHANG);
    } while (w < 0 && errno == EINTR);
    if (w == 0) return 1;
    if (w == pid) {
      // A child ended by a signal gives 128 plus its number, so SIGTERM (15) gives 143.
      if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      // Once reaped, the pid may be given to another process, so it must leave the list before the
      // lock is released.
      forget(pid);
    } else if (status) {
      *status = -1;
    }
    return 0;
  }

  void forget(pid_t pid) {
    for (std::size_t i = 0; i < list_.size(); ++i)
      if (list_[i].pid == pid) {
        list_.erase(list_.begin() + std::ptrdiff_t(i));
        return;
      }
  }

  // The negative pid reaches the whole process group, the second kill the child itself if there is
  // no such group. The wait may block because SIGKILL can't be caught or ignored.
  static void end_now(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int st;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }

  void loop() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_ && !list_.empty()) {
      const auto now = Clock::now();
      for (std::size_t i = 0; i < list_.size();) {
        const Watch w = list_[i];
        int st;
        const pid_t r = ::waitpid(w.pid, &st, WNOHANG);
        // ECHILD means there is no such child left to wait for. After an erase the next entry has
        // moved to i, so i advances only when the entry stays.
        if (r == w.pid || (r < 0 && errno == ECHILD)) {
          list_.erase(list_.begin() + std::ptrdiff_t(i));
        } else if (w.kill && now >= w.deadline) {
          end_now(w.pid);
          list_.erase(list_.begin() + std::ptrdiff_t(i));
        } else {
          ++i;
        }
      }
      // The wait gives up the mutex for up to 20 ms, which lets poll and watch in between rounds.
      cv_.wait_for(lock, std::chrono::milliseconds(20));
    }
    // Still under the lock, so watch sees either a thread that will notice its new entry or one
    // that has finished.
    running_ = false;
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Watch> list_;
  std::thread thread_;
  bool running_ = false;
  bool stop_ = false;
};

}  // namespace

// Splits at blanks with shell-like quotes but expands nothing: view "a b" c'd' gives the three
// words view, a b and cd. Outside double quotes a backslash is an ordinary character.
std::vector<std::string> split_command(std::string_view command) {
  std::vector<std::string> words;
  std::string cur;
  // Kept apart from cur so that an empty pair of quotes still yields an empty word.
  bool in_word = false;
  std::size_t i = 0;
  while (i < command.size()) {
    const char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) words.push_back(cur);
      cur.clear();
      in_word = false;
      ++i;
    } else if (c == '"') {
      in_word = true;
      ++i;
      while (i < command.size() && command[i] != '"') {
        if (command[i] == '\\' && i + 1 < command.size() &&
            (command[i + 1] == '"' || command[i + 1] == '\\'))
          ++i;
        cur += command[i++];
      }
      // With an unclosed quote the word runs to the end and i passes the size by one, which ends
      // the outer loop too.
      ++i;  // the closing quote
    } else if (c == '\'') {
      in_word = true;
      ++i;
      while (i < command.size() && command[i] != '\'') cur += command[i++];
      ++i;
    } else {
      in_word = true;
      cur += c;
      ++i;
    }
  }
  if (in_word) words.push_back(cur);
  return words;
}

std::string find_program(const std::string& word, std::string_view path_list) {
  const auto runnable = [](const std::string& p) {
    struct stat st;
    // Folders can pass the X_OK test, hence the check for a regular file.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (word.empty()) return {};
  // A word with a "/" is taken as a path and not searched for.
  if (word.find('/') != std::string::npos) return runnable(word) ? word : std::string();
  for (std::size_t from = 0;;) {
    const std::size_t colon = path_list.find(':', from);
    const std::string_view dir = path_list.substr(from, colon == std::string_view::npos ? colon : colon - from);
    // An empty entry stands for the current folder, so ":/bin" tries "./" first.
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + word;
    if (runnable(candidate)) return candidate;
    if (colon == std::string_view::npos) return {};
    from = colon + 1;
  }
}

std::string process_path_list() {
  const char* p = std::getenv("PATH");
  return p ? std::string(p) : std::string(kDefaultPathList);
}

pid_t CreateChildProcess(const std::vector<std::string>& argv, int child_out, int child_in,
                         int child_err, std::ostream& err) {
  // Text already buffered comes out before anything the child writes to the same place.
  err.flush();
  const std::string program = argv.empty() ? std::string() : find_program(argv[0], process_path_list());
  if (program.empty()) {
    report(err, "CreateProcess failed");
    return -1;
  }
  std::vector<char*> args;
  // The pointers lead into argv's strings, which must stay unchanged until the spawn returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  // The copies made by dup2 lose the close-on-exec flag, so the child keeps 0, 1 and 2 while the
  // original pipe ends close at exec. A negative descriptor leaves the inherited one in place.
  if (child_in >= 0) posix_spawn_file_actions_adddup2(&fa, child_in, 0);
  if (child_out >= 0) posix_spawn_file_actions_adddup2(&fa, child_out, 1);
  if (child_err >= 0) posix_spawn_file_actions_adddup2(&fa, child_err, 2);
  // Ignored signals and the signal mask survive an exec. Without the reset a child started under
  // SigpipeIgnored would ignore SIGPIPE too.
  sigset_t all, none;
  sigemptyset(&all);
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) sigaddset(&all, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  // Group 0 makes the child the leader of a new group whose id is its pid, which kill(-pid) relies
  // on.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                      POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    report(err, "CreateProcess failed");
    return -1;
  }
  return pid;
}

pid_t launch_ext_app(const std::vector<std::string>& argv, int& out_fd, int& in_fd, int& err_fd,
                     std::ostream& err) {
  // err_fd stays -1, as the child shares the program's standard error.
  out_fd = in_fd = err_fd = -1;
  int outp[2], inp[2];
  // O_CLOEXEC keeps these ends out of other children, which could otherwise hold a pipe open after
  // its user is gone.
  if (::pipe2(outp, O_CLOEXEC) != 0) {
    report(err, "Stdout pipe creation failed");
    return -1;
  }
  if (::pipe2(inp, O_CLOEXEC) != 0) {
    ::close(outp[0]);
    ::close(outp[1]);
    report(err, "Stdin pipe creation failed");
    return -1;
  }
  // The child's ends are closed here right after the spawn; with outp[1] still open, a reader of
  // out_fd would never see the end. When the spawn fails, the other two ends are still handed over
  // and the caller closes them.
  const pid_t pid = CreateChildProcess(argv, outp[1], inp[0], -1, err);
  ::close(outp[1]);
  ::close(inp[0]);
  out_fd = outp[0];
  in_fd = inp[1];
  return pid;
}

int kill_ext_app(pid_t pid) {
  if (pid <= 0) return 0;
  int status;
  // A child that has just been reaped counts as ended (1); a status of -1 means it was no child of
  // ours (0).
  if (Reaper::get().poll(pid, &status) == 0) return status >= 0 ? 1 : 0;
  if (::kill(-pid, SIGTERM) != 0) ::kill(pid, SIGTERM);
  // A child that obeys at once is reaped here; any other in the background.
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (Reaper::get().poll(pid, nullptr) == 0) return 1;
  }
  // After about 50 ms the caller is no longer held up, and SIGKILL follows once the grace time is
  // over.
  Reaper::get().watch(pid, true);
  return 1;
}

int process_alive(pid_t pid) {
  if (pid <= 0) return 0;
  return Reaper::get().poll(pid, nullptr);
}

int wait_child(pid_t pid, double seconds) {
  if (pid <= 0) return -1;
  // The child is polled before the deadline is checked, so one that has already ended gives its
  // status even with 0 seconds. A timeout ends the child and returns -1.
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  int status = -1;
  while (Reaper::get().poll(pid, &status) == 1) {
    if (Clock::now() >= deadline) {
      kill_ext_app(pid);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status;
}

void release_child(pid_t pid) {
  if (pid > 0) Reaper::get().watch(pid, false);
}

// While the guard lives, writing to a pipe without a reader fails with EPIPE instead of ending the
// program. The setting holds for the whole process, so nested guards must end in reverse order.
SigpipeIgnored::SigpipeIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_);
}

SigpipeIgnored::~SigpipeIgnored() { sigaction(SIGPIPE, &old_, nullptr); }

int gettimeofday(TimeVal* tv, TimeZone* tz) {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  if (tv) {
    tv->tv_sec = long(ts.tv_sec);
    tv->tv_usec = long(ts.tv_nsec / 1000);
  }
  if (tz) {
    struct tm lt;
    const time_t t = ts.tv_sec;
    ::localtime_r(&t, &lt);
    // tm_gmtoff counts seconds east of UTC, the result minutes west: 3600 becomes -60.
    tz->tz_minuteswest = int(-lt.tm_gmtoff / 60);
    tz->tz_dsttime = lt.tm_isdst > 0 ? 1 : 0;
  }
  return 0;
}

const char* my_index(const char* s, char c) { return s ? std::strchr(s, c) : nullptr; }

const char* rmy_index(const char* s, char c) { return s ? std::strrchr(s, c) : nullptr; }

// Two nulls are equal; a single null gives -1 on either side, so the result then tells only that
// they differ.
int my_strcmp(const char* a, const char* b) {
  if (!a && !b) return 0;
  if (!a || !b) return -1;
  return std::strcmp(a, b);
}

int my_strncmp(const char* a, const char* b, std::size_t n) {
  if (!a && !b) return 0;
  if (!a || !b) return -1;
  return std::strncmp(a, b, n);
}

}  // namespace orvane
