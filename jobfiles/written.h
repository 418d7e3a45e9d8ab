// Which job files this run wrote, and in which pass.
//
// A later job must not take a file an earlier job left for one this job's
// cards should have written (a loop's gradient, a checkpoint). The writers
// of job files note each file they write or remove (jfio::commit of a
// staged write, rename_together, the checkpoint writer); the driver begins
// a new pass after every loop card (each pass of a loop) and after every
// geometry and basis card. Readers then ask instead of "does it exist?":
//   written_in_run(path)   this run wrote it (and has not removed it since);
//   written_in_pass(path)  ... since the present pass began.
// Paths are compared as the writers and readers form them
// (jfio::job_file, i.e. the job name followed by the extension).
#pragma once
#include <string>

namespace xal {

void note_written(const std::string& path);
void note_removed(const std::string& path);
bool written_in_run(const std::string& path);
bool written_in_pass(const std::string& path);
// The driver: a new pass begins (cards after this one write into it).
void begin_pass();
// Forgets every record (program start, tests).
void written_reset();

}  // namespace xal
