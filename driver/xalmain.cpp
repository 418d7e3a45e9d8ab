// The XALv33 program: runs one job and turns its end into an exit status.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/jobenv.h"
#include "framework/fatal.h"
#include "framework/sysenv.h"
#include "framework/units.h"

int main(int argc, char** argv) {
  // A write past the file-size limit fails with EFBIG, as one on a full
  // disk fails, instead of ending the program with no word: the job stops
  // naming the file and its scratch folder goes.
  std::signal(SIGXFSZ, SIG_IGN);
  xal::set_command_args(std::vector<std::string>(argv, argv + argc));
  xal::blas_one_thread();
  try {
    xal::progmain();
  } catch (const xal::Termination& t) {
    if (t.status != 0 && t.status != 2) xal::io::abandon_staged();
    xal::io::close_all();
    xal::io::remove_job_scratch();
    if (!t.text.empty()) {
      // The normal end (status 0, or 2 for a job the driver cut short) on
      // standard output; the error stop on standard error.
      std::FILE* f = (t.status == 0 || t.status == 2) ? stdout : stderr;
      std::fprintf(f, "%s\n", t.text.c_str());
    }
    std::fflush(stdout);
    return t.status;
  } catch (const std::exception& e) {
    xal::io::abandon_staged();
    xal::io::close_all();
    xal::io::remove_job_scratch();
    std::fprintf(stderr, "XALv33: internal error: %s\n*** XAL Error Termination ***\n", e.what());
    return 1;
  }
  return 0;
}
