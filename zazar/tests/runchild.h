// Runs a program as a child process in a fresh working folder of its own,
// with a given standard input; standard output, standard error and the exit
// status come back.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zazar_test {

namespace fs = std::filesystem;

struct Result {
  std::string out, err;
  int status = -1;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A fresh working folder per run; `old_debug` is put there first when given.
class RunDir {
 public:
  RunDir() {
    std::string t = (fs::temp_directory_path() / "zazar_run_XXXXXX").string();
    dir_ = mkdtemp(t.data());
  }
  ~RunDir() { fs::remove_all(dir_); }
  const fs::path& path() const { return dir_; }

  Result run(const char* prog, const std::string& input) const {
    { std::ofstream(dir_ / "in.txt", std::ios::binary) << input; }
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      const int in = open("in.txt", O_RDONLY);
      const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) _exit(127);
      dup2(in, 0), dup2(out, 1), dup2(err, 2);
      execl(prog, prog, static_cast<char*>(nullptr));
      _exit(127);
    }
    Result r;
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.out = slurp(dir_ / "out.txt");
    r.err = slurp(dir_ / "err.txt");
    return r;
  }

 private:
  fs::path dir_;
};

}  // namespace zazar_test
