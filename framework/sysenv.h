// Environment, host name and child processes.
#pragma once
#include <string>
#include <vector>

namespace xal {

// Value of an environment variable, empty when unset.
std::string getenv_str(const char* name);
// COMPUTERNAME, HOSTNAME, HOST, gethostname(), then "unknown".
std::string host_name();
// Starts `argv[0]` with the arguments (no shell), waits for it and returns
// its exit status; -1 when it could not be started. stdout_path, when not
// empty, receives the child's standard output (/dev/null to discard).
int run_process(const std::vector<std::string>& argv, const std::string& stdout_path = {});
// The directory of the running executable.
std::string exe_dir();
// Keeps the BLAS library on the calling thread (a job computes on one
// thread); a no-op for a BLAS without thread control.
void blas_one_thread();

}  // namespace xal
