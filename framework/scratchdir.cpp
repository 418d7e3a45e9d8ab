// Run folders, their removal on signals, run locks, the keep prefix.
#include "framework/scratchdir.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace xal::io {
namespace {

constexpr int kMaxRunFolders = 8;
constexpr std::size_t kMaxPath = 4096;
constexpr std::size_t kStemChars = 64;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kNumSignals = int(std::size(kSignals));

// The run folders as the signal handler reads them: fixed storage, an
// entry complete before the count that publishes it (a lock-free atomic,
// which a handler may read).
char g_folder_path[kMaxRunFolders][kMaxPath];
std::atomic<int> g_folder_count{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The staged copies the handler removes: a slot is in use while its flag
// is set (the path complete before the flag).
constexpr int kMaxCopies = 64;
char g_copy_path[kMaxCopies][kMaxPath];
std::atomic<bool> g_copy_used[kMaxCopies];
static_assert(std::atomic<bool>::is_always_lock_free);

// Beside them, for the normal path: the root each folder was made under.
std::vector<std::string> g_roots;

struct sigaction g_old_actions[kNumSignals];
bool g_handlers_on = false;

struct HeldLock {
  std::string path;
  int fd;
};
std::vector<HeldLock> g_locks;

std::string g_keep_prefix;

// Removes what the folder holds (files, and folders that are empty) and
// the folder. Only async-signal-safe calls: the signal handler uses it.
void wipe_folder(const char* path) {
  const int dfd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd >= 0) {
    // Each pass lists the folder from its start; a pass that removes
    // nothing ends the work.
    alignas(8) char buf[4096];
    for (int pass = 0; pass < 64; ++pass) {
      if (::lseek(dfd, 0, SEEK_SET) != 0) break;
      bool removed = false;
      for (;;) {
        const long n = ::syscall(SYS_getdents64, dfd, buf, sizeof buf);
        if (n <= 0) break;
        // linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
        // The type is not read (some file systems leave it unknown): an
        // entry that is no file is tried as a folder.
        for (long off = 0; off < n;) {
          unsigned short reclen = 0;
          std::memcpy(&reclen, buf + off + 16, sizeof reclen);
          const char* name = buf + off + 19;
          const bool dot = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
          if (!dot && (::unlinkat(dfd, name, 0) == 0 || ::unlinkat(dfd, name, AT_REMOVEDIR) == 0))
            removed = true;
          if (reclen == 0) break;
          off += reclen;
        }
      }
      if (!removed) break;
    }
    ::close(dfd);
  }
  ::rmdir(path);
}

extern "C" void remove_folders_and_die(int sig) {
  const int n = g_folder_count.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i) wipe_folder(g_folder_path[i]);
  for (int i = 0; i < kMaxCopies; ++i)
    if (g_copy_used[i].load(std::memory_order_acquire)) ::unlink(g_copy_path[i]);
  // The default action of the signal ends the program once the handler
  // returns (the signal stays blocked until then).
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void install_handlers() {
  struct sigaction sa {};
  sa.sa_handler = remove_folders_and_die;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = 0;
  for (int i = 0; i < kNumSignals; ++i) {
    ::sigaction(kSignals[i], nullptr, &g_old_actions[i]);
    if (g_old_actions[i].sa_handler == SIG_IGN) continue;  // nohup and the like
    ::sigaction(kSignals[i], &sa, nullptr);
  }
  g_handlers_on = true;
}

void restore_handlers() {
  if (!g_handlers_on) return;
  for (int i = 0; i < kNumSignals; ++i) ::sigaction(kSignals[i], &g_old_actions[i], nullptr);
  g_handlers_on = false;
}

// Blocks the three signals while it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t block;
    sigemptyset(&block);
    for (int s : kSignals) sigaddset(&block, s);
    ::pthread_sigmask(SIG_BLOCK, &block, &old_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

std::string read_all(int fd) {
  std::string s;
  char buf[512];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    s.append(buf, std::size_t(n));
    at += n;
    if (s.size() > 65536) break;
  }
  return s;
}

}  // namespace

std::string scratch_root_fault(const std::string& dir) {
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "does not exist"
                                               : std::string("cannot be used (") + std::strerror(errno) + ")";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  std::string name = path + (path == "/" ? "" : "/") + ".xal_probe_XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());
  if (fd < 0) return std::string("cannot be written (") + std::strerror(errno) + ")";
  ::close(fd);
  ::unlink(buf.data());
  return {};
}

std::string make_run_folder(const std::string& root, std::string_view stem) {
  for (std::size_t i = 0; i < g_roots.size(); ++i)
    if (g_roots[i] == root) return std::string(g_folder_path[i]) + "/";
  if (g_folder_count.load() >= kMaxRunFolders) {
    errno = EMFILE;
    return {};
  }
  std::string tmpl = root + "xal_run_" + std::string(stem.substr(0, kStemChars)) + ".XXXXXX";
  if (tmpl.size() >= kMaxPath) {
    errno = ENAMETOOLONG;
    return {};
  }
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // No signal between the folder's making and its entry in the list.
  const SignalsHeld held;
  // mkdtemp makes the folder with mode 0700 and a name no other call gets.
  if (::mkdtemp(name.data()) == nullptr) return {};
  if (!g_handlers_on) install_handlers();
  const int k = g_folder_count.load();
  std::memcpy(g_folder_path[k], name.data(), name.size());
  g_roots.push_back(root);
  g_folder_count.store(k + 1, std::memory_order_release);
  return std::string(name.data()) + "/";
}

bool note_copy(const std::string& path) {
  if (path.size() >= kMaxPath) return false;
  for (int i = 0; i < kMaxCopies; ++i)
    if (!g_copy_used[i].load(std::memory_order_relaxed)) {
      std::memcpy(g_copy_path[i], path.c_str(), path.size() + 1);
      g_copy_used[i].store(true, std::memory_order_release);
      return true;
    }
  return false;
}

void drop_copy(const std::string& path) {
  for (int i = 0; i < kMaxCopies; ++i)
    if (g_copy_used[i].load(std::memory_order_relaxed) && path == g_copy_path[i]) {
      g_copy_used[i].store(false, std::memory_order_release);
      return;
    }
}

int run_folder_count() { return g_folder_count.load(); }

void remove_run_folders() {
  // A signal now waits until the folders are gone (and then ends the
  // program by its default action).
  const SignalsHeld held;
  const int n = g_folder_count.load();
  for (int i = 0; i < n; ++i) {
    wipe_folder(g_folder_path[i]);
    std::error_code ec;
    std::filesystem::remove_all(g_folder_path[i], ec);  // what a listing pass left (deeper folders)
  }
  g_folder_count.store(0);
  g_roots.clear();
  restore_handlers();
  for (const HeldLock& l : g_locks) ::close(l.fd);
  g_locks.clear();
}

LockResult take_run_lock(const std::string& path, std::string_view job, std::string& found) {
  found.clear();
  for (const HeldLock& l : g_locks)
    if (l.path == path) return LockResult::Taken;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return LockResult::Failed;
  const int locked = ::flock(fd, LOCK_EX | LOCK_NB);
  const int why = errno;
  found = read_all(fd);  // what the holder wrote, or the last holder left
  const std::string_view owner = std::string_view(found).substr(0, found.find('\n'));
  if (locked != 0 || (!owner.empty() && owner != job)) {
    ::close(fd);
    errno = why;
    if (locked == 0) return LockResult::Foreign;
    return why == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
  }
  const std::string content = std::string(job) + "\n" + std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, content.data(), content.size(), 0) != ssize_t(content.size())) {
    const int failed = errno;
    ::close(fd);
    errno = failed;
    return LockResult::Failed;
  }
  g_locks.push_back({path, fd});
  return LockResult::Taken;
}

void set_keep_prefix(std::string_view prefix) { g_keep_prefix.assign(prefix); }
const std::string& keep_prefix() { return g_keep_prefix; }

}  // namespace xal::io
