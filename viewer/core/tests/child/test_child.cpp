// A child for the process tests: prints its arguments one per line between
// "[" and "]", echoes its standard input, writes 1 MB to standard error and
// exits with the status of its first argument. "ignore-term" as the second
// argument makes it ignore SIGTERM and sleep; "sleep" makes it sleep.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  const int status = argc > 1 ? std::atoi(argv[1]) : 0;
  const std::string mode = argc > 2 ? argv[2] : "";
  if (mode == "ignore-term") std::signal(SIGTERM, SIG_IGN);
  if (mode == "ignore-term" || mode == "sleep") {
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 600; ++i) sleep(1);
    return status;
  }
  for (int i = 0; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  static char block[4096];
  std::memset(block, 'e', sizeof block);
  for (int i = 0; i < 256; ++i) std::fwrite(block, 1, sizeof block, stderr);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) std::fwrite(buf, 1, n, stdout);
  std::fflush(stdout);
  return status;
}
