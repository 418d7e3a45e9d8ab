// Child processes (converters, optimisers, the help viewer and the other
// programs Orvane starts), a microsecond clock and small text routines.
//
// A child is started from an argument vector, never through a shell, in a
// process group of its own; its standard error is the program's own. The
// parent's pipe ends are close-on-exec, so no other child inherits them.
// Every child is reaped: by process_alive, by the caller's wait_child, or in
// the background (kill_ext_app, release_child).
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The words of a configured command: blanks and tabs separate words; a
// double-quoted part belongs to its word without the quotes (inside it \"
// is a quote and \\ a backslash); a single-quoted part likewise, literally.
std::vector<std::string> split_command(std::string_view command);

// The file a shell runs for a command word: a word with "/" as it is, else
// the first executable regular file of that name in the folders of
// `path_list` (":" separates them; an empty entry is the current folder).
// Empty when the word names no executable file.
std::string find_program(const std::string& word, std::string_view path_list);
// The folders searched without a PATH, as the C library's exec searches.
inline constexpr const char* kDefaultPathList = "/bin:/usr/bin";
// The folders of the process's PATH (kDefaultPathList without one).
std::string process_path_list();

// Starts argv[0] (found by find_program on the process's PATH) with the
// given descriptors as its standard output, input and error (-1: the
// program's own). The process id, or -1 after "CreateProcess failed".
pid_t CreateChildProcess(const std::vector<std::string>& argv, int child_out, int child_in,
                         int child_err, std::ostream& err);

// Starts the child with pipes to its standard output (read end in out_fd)
// and input (write end in in_fd); err_fd is -1 (its standard error is the
// program's). The process id, or -1: after "Stdout pipe creation failed" or
// "Stdin pipe creation failed" without descriptors, after "CreateProcess
// failed" with both descriptors open (the caller closes them).
pid_t launch_ext_app(const std::vector<std::string>& argv, int& out_fd, int& in_fd, int& err_fd,
                     std::ostream& err);

// Ends a child of this program: SIGTERM to its group, SIGKILL 2 s later when
// it still runs, reaped in the background; returns at once. Nonzero when the
// process was a child of this program, 0 otherwise (nothing is sent).
int kill_ext_app(pid_t pid);

// 1 while the child runs, 0 once it has ended (it is then reaped) and for a
// process that is no child of this program.
int process_alive(pid_t pid);

// Waits up to `seconds` for the child to end; its exit status (128 + signal
// when a signal ended it), or -1 when it is no child of this program. A child
// still running at the deadline is ended with kill_ext_app (-1).
int wait_child(pid_t pid, double seconds);

// The child runs on unattended and is reaped when it ends.
void release_child(pid_t pid);

// While one lives, SIGPIPE is ignored: writing to a child that stopped
// reading gives EPIPE instead of ending this program.
class SigpipeIgnored {
 public:
  SigpipeIgnored();
  ~SigpipeIgnored();
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction old_ {};
};

struct TimeVal {
  long tv_sec, tv_usec;
};
struct TimeZone {
  int tz_minuteswest, tz_dsttime;
};
// Seconds and microseconds since 1970 (either place may be null); 0.
int gettimeofday(TimeVal* tv, TimeZone* tz);

const char* my_index(const char* s, char c);   // first occurrence, or null
const char* rmy_index(const char* s, char c);  // last occurrence, or null
int my_strcmp(const char* a, const char* b);   // 0 for two nulls, -1 for one
int my_strncmp(const char* a, const char* b, std::size_t n);

}  // namespace orvane
