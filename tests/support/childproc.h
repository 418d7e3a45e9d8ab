// A program started as a child process (the job runner and the tests that
// run XALv33 as its users do): an argument vector and an environment, no
// shell; its own folder, standard streams on files, its own process group
// and the default action for every signal it is sent.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace childproc {

struct Spec {
  std::vector<std::string> args;  // args[0] is the program's path
  std::vector<std::string> env;   // "NAME=value", the whole environment
  std::string folder;             // working folder
  std::string out, err;           // standard output and error (truncated)
  std::string in = "/dev/null";   // standard input
  long long fsize_bytes = -1;     // largest file the child may write (RLIMIT_FSIZE), -1 unlimited
};

struct Ended {
  int status = -1;  // exit status, or 128 + the signal that ended it
  int signal = 0;   // the signal that ended it, 0 for an exit
  bool timed_out = false;
  double limit = 0;  // the seconds it was given, stretched by the load
};

// The machine's load per core over the last minute, at least 1.
inline double load_per_core() {
  double load[1] = {0};
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (::getloadavg(load, 1) != 1 || cores <= 0) return 1.0;
  return std::max(1.0, load[0] / double(cores));
}

// Starts the child; its pid, or -1 with `error` saying why (a program that
// cannot be run is reported here, not as an exit status).
inline pid_t start(const Spec& s, std::string& error) {
  std::vector<std::string> args = s.args, env = s.env;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The child reports a failed start through a close-on-exec pipe.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("pipe failed: ") + std::strerror(errno);
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("fork failed: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    ::close(fds[0]);
    ::setpgid(0, 0);
    // A caller started with signals ignored (a background shell ignores
    // SIGINT) must not pass that on: the child sees every signal sent.
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int why = 0;
    const int in = ::open(s.in.c_str(), O_RDONLY);
    const int o = ::open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (s.fsize_bytes >= 0) {
      const rlimit lim{rlim_t(s.fsize_bytes), rlim_t(s.fsize_bytes)};
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (::chdir(s.folder.c_str()) != 0 || in < 0 || o < 0 || e < 0) {
      why = errno;
    } else {
      ::dup2(in, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execve(argv[0], argv.data(), envp.data());
      why = errno;
    }
    if (::write(fds[1], &why, sizeof why) < 0) ::_exit(127);
    ::_exit(127);
  }
  ::close(fds[1]);
  ::setpgid(pid, pid);
  int why = 0;
  ssize_t got;
  do {
    got = ::read(fds[0], &why, sizeof why);
  } while (got < 0 && errno == EINTR);
  ::close(fds[0]);
  if (got == sizeof why) {
    ::waitpid(pid, nullptr, 0);
    error = "could not start " + s.args[0] + ": " + std::strerror(why);
    return -1;
  }
  return pid;
}

// Waits for the child; at the deadline its process group is killed. The
// limit is `seconds` times the highest load per core seen while it runs, so
// a busy machine does not cut off a child that is only slowed.
inline Ended wait_for(pid_t pid, double seconds) {
  using Clock = std::chrono::steady_clock;
  Ended r;
  const auto start = Clock::now();
  auto sampled = start;
  double stretch = load_per_core();
  r.limit = seconds * stretch;
  int st = 0;
  while (true) {
    const pid_t w = ::waitpid(pid, &st, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) return r;
    const auto now = Clock::now();
    if (now - sampled > std::chrono::seconds(1)) {
      sampled = now;
      stretch = std::max(stretch, load_per_core());
      r.limit = seconds * stretch;
    }
    if (now - start > std::chrono::duration<double>(r.limit)) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &st, 0);
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(st)) {
    r.status = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    r.signal = WTERMSIG(st);
    r.status = 128 + r.signal;
  }
  return r;
}

// What a run in a folder gave: its exit status (-1 when it could not be
// started, the reason in err) and its standard output and error.
struct Output {
  int status = -1;
  std::string out, err;
};

inline std::string file_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs args in `folder` with the environment `env` (the caller's when
// empty), standard output and error in folder/stdout.txt and stderr.txt.
inline Output run_in(const std::string& folder, std::vector<std::string> args,
                     std::vector<std::string> env = {}, const std::string& in = "/dev/null",
                     double seconds = 120.0) {
  Spec s;
  s.args = std::move(args);
  if (env.empty())
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
  s.env = std::move(env);
  s.folder = folder;
  s.out = folder + "/stdout.txt";
  s.err = folder + "/stderr.txt";
  s.in = in;
  Output o;
  const pid_t pid = start(s, o.err);
  if (pid < 0) return o;
  o.status = wait_for(pid, seconds).status;
  o.out = file_text(s.out);
  o.err = file_text(s.err);
  return o;
}

}  // namespace childproc
