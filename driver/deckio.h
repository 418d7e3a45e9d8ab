// Small deck and output helpers shared by the driver's source files.
#pragma once
#include <string>
#include <string_view>

#include "framework/units.h"

namespace xal::drv {

// A line of n copies of c.
inline std::string rule(int n, char c = '=') { return std::string(std::size_t(n), c); }

inline void put(int unit, std::string_view text) { io::write_lines(unit, text); }

// Writes out the job's output, log, error and timing units and stops
// (fatal 1, routine word "DRIVER") when a write of one of them failed (a
// full disk, the file-size limit), naming the file and the reason: a job
// whose output is cut short never ends as a normal one.
void check_job_files();
// Scratch probe: opens unit 93 on `path` and deletes it again; true when
// the open worked.
bool probe(const std::string& path);
// Opens the tape units 11-16 (unformatted), closing and deleting those
// open before: tapes 1 and 4, which a later job's restart card reads, on
// the keep prefix + ".11" and ".14" (io::keep_prefix, else <scrf>), which
// stay after the job; the others on <scrf>.12 ... .16 in the run folder.
void open_tapes(const std::string& scrf);
// Scratch of the job under the scratch root `root` ("/"-ended): takes the
// run lock of the job (a running job of the same folder and name stops
// this one, fatal with the routine word `routine`), makes the run folder
// and records 'scrdir' (the run folder), 'scrf' (run folder + "xal_scr_" +
// the job name without its folder) and the unit table's scratch folder,
// scratch prefix and keep prefix (root + "xal_scr_" + name + "-" + 16
// hexadecimal digits of the FNV-1a hash of the job's full path). A root
// the job cannot write records 'scrdir' = root and its prefix as before,
// without lock or run folder, so that the scratch probe names the folder.
void use_scratch_root(const std::string& root, const std::string& job, std::string_view routine);
// The run lock of a name the job writes its files under ("file save="),
// under the root of the job's own lock: a run of another deck writing
// under that name, or of that name's own deck, stops at once with the
// "is running" stop (and this run likewise when the other came first).
void lock_save_name(const std::string& name, std::string_view routine);

}  // namespace xal::drv
