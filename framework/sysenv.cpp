// Environment, host name and child processes (POSIX).
#include "framework/sysenv.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "framework/units.h"

extern char** environ;

// A weak symbol lets the program link with a BLAS that lacks this function; its address is then
// null.
extern "C" void openblas_set_num_threads(int) __attribute__((weak));

namespace xal {

// An unset variable and one set to nothing both give an empty string.
std::string getenv_str(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string host_name() {
  for (const char* n : {"COMPUTERNAME", "HOSTNAME", "HOST"}) {
    std::string v = getenv_str(n);
    if (v.find_first_not_of(" \t") != std::string::npos) return v;  // all blank counts as unset
  }
  // gethostname need not end a cut name with a zero byte. The zeroed buffer, one byte longer than
  // the size passed, makes sure there is one.
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) == 0 && buf[0]) return buf;
  return "unknown";
}

int run_process(const std::vector<std::string>& argv, const std::string& stdout_path) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // These pointers refer to the strings in argv, which must stay unchanged until the child is
  // started.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  if (posix_spawn_file_actions_init(&fa) != 0) return -1;
  if (!stdout_path.empty() &&
      posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, stdout_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    return -1;
  }
  io::flush_all();  // keep our output ahead of the child's
  pid_t pid = 0;
  // A bare name is looked up on PATH; a name with "/" runs as given.
  const bool bare = argv[0].find('/') == std::string::npos;
  int rc = bare ? posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ)
                : posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait, which is then repeated; leaving here would lose the exit
  // status.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) {
    // glibc reports a failed exec as exit status 127 of the child.
    return WEXITSTATUS(status);
  }
  // Follows the shell convention: a child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string exe_dir() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return ".";
  // readlink writes no ending zero byte, so its return value sets the length.
  buf.resize(std::size_t(n));
  auto slash = buf.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/prog" the cut below would give an empty string instead of the root folder.
  if (slash == 0) return "/";
  return buf.substr(0, slash);
}

void blas_one_thread() {
  // The address is null when the linked BLAS has no such function, and calling it would crash.
  if (openblas_set_num_threads != nullptr) openblas_set_num_threads(1);
}

}  // namespace xal
