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

enum class LockResult { Taken, Busy, Failed };

// Takes the lock on `path` (created with mode 0600 when missing, never
// through a symbolic link) without waiting. Taken: the file then holds
// `content` and the lock is held until remove_run_folders; a path this
// process holds already counts as taken. Busy: another process holds it;
// `found` is what the file held. Failed: the file cannot be opened or
// locked (errno tells why). Before the lock is taken, `found` is also what
// the file held (empty for a new file).
LockResult take_run_lock(const std::string& path, std::string_view content, std::string& found);

// Prefix of the files a later job reads (empty: none set).
void set_keep_prefix(std::string_view prefix);
const std::string& keep_prefix();

}  // namespace xal::io
