// Following a running job's ".out" and ".log" files: the text that is new
// since the last step, read in chunks of at most 10000 bytes, and the end of
// the job found in the output ("Termination on ", or "** Error no. " for a
// failure), also when a mark is split between two reads.
#pragma once
#include <string>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

// The job file name with everything from its last "." on replaced by the
// extension (".out", ".log"); a name without "." gets it appended.
std::string job_file_name(const std::string& job, const std::string& ext);

// A failed job's own stop message: the last non-blank lines (at most
// three) of what it wrote on its standard error, else of its `.err` file's
// text; empty when both are blank.
std::string job_stop_message(const std::string& stderr_text, const std::string& err_file_text);

struct JobFollow {
  long output_offset = 0;  // bytes of the ".out" shown
  long log_offset = 0;     // bytes of the ".log" shown
  std::string tail;        // the last bytes of the output, for a mark split between reads
  bool ended = false;      // the job's end has been seen
  bool failed = false;     // ... with "** Error no. "
};

struct JobStep {
  bool out_open = false;  // the ".out" could be read from output_offset
  bool log_open = false;  // the ".log" likewise
  std::string out_text;   // new output (zero bytes as blanks)
  std::string log_text;   // new log
};

// One polling step. The output is read until its end or the end mark; the
// log while a chunk holds more than 10 bytes (a shorter last chunk is read
// again next time, unless the job's end has been seen).
JobStep job_follow_step(JobFollow& f, const std::string& out_path, const std::string& log_path);

// Whether every atom of `result` lies within tol (bohr) of the atom of the
// same index in `model` (false for different counts).
bool same_geometry(const Molecule& model, const Molecule& result, double tol);

// The viewer's argument vector: the configured program and its parameter
// words, then the output name (never through a shell).
std::vector<std::string> viewer_command(const std::string& viewer_path,
                                        const std::string& viewer_param,
                                        const std::string& out_name);

}  // namespace orvane
