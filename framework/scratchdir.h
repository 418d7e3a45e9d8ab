// The run's private scratch folders, their removal on signals, the run
// locks and the place of the files a later job reads.
//
// Every scratch file of a run lives in a folder of its own that no other
// run can name: `make_run_folder` makes it under a scratch root with a
// unique name (mkdtemp, mode 0700). `remove_job_scratch` (units.h) removes
// every run folder with all it holds at the job's end, however the job
// ends; SIGTERM, SIGINT and SIGHUP remove them too, from the handler, with
// async-signal-safe calls only (open, getdents64, unlinkat, rmdir), and
// then end the program by the same signal. A signal that was ignored when
// the first folder was made (nohup) stays ignored.
//
// The files a later job reads (restart tapes, saved work files) live
// outside the run folders, under the keep prefix the driver sets.
//
// A run lock is an advisory lock (flock) on a small file: the system drops
// it when its process ends, however it ends, so a crashed run never blocks
// the next one.
#pragma once
#include <string>
#include <string_view>

namespace xal::io {

// The run folder under `root` (a folder path ending in "/"), named
// "xal_run_<stem>.XXXXXX" (the stem cut to 64 characters), with a trailing
// "/". The first folder made installs the signal handlers. A second call
// with the same root gives the folder made before. Empty when the folder
// cannot be made (errno tells why) or when eight roots hold one already.
std::string make_run_folder(const std::string& root, std::string_view stem);

// The run folders made so far (tests).
int run_folder_count();

// Removes every run folder and everything in it, puts back the signal
// handlers that were there before the first one and releases the run
// locks (called by remove_job_scratch).
void remove_run_folders();

enum class LockResult { Taken, Busy, Foreign, Failed };

// The run lock of `job` on `path`: a file (mode 0600, created when
// missing, never opened through a symbolic link) whose first line names
// the job and whose second line is the process that holds the lock. Taken
// without waiting: the file then names `job` and this process, and the
// lock is held until remove_run_folders (a path this process holds
// already counts as taken). Busy: another process holds it. Foreign: the
// file names another job (nothing written, no lock kept). Failed: the
// file cannot be opened, locked or written (errno tells why). `found` is
// what the file held before (empty for a new file).
LockResult take_run_lock(const std::string& path, std::string_view job, std::string& found);

// Why `dir` cannot hold scratch files: "does not exist", "is not a
// folder" or "cannot be written (<reason>)", found by creating a file in
// it and removing it again (so it holds for root, whom permissions do not
// stop, as well); empty when it can.
std::string scratch_root_fault(const std::string& dir);

// Staged copies (units.h) that the signal handler removes: note_copy
// enters a path (false when the table of 64 is full), drop_copy takes it
// off again.
bool note_copy(const std::string& path);
void drop_copy(const std::string& path);

// Prefix of the files a later job reads (empty: none set).
void set_keep_prefix(std::string_view prefix);
const std::string& keep_prefix();

}  // namespace xal::io
