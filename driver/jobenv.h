// Command line, job start-up and job environment.
//
// Directories (named values, each with a trailing "/"):
//   'xal_root'  XAL_ROOT, else the installation root when it exists, else
//               the directory of the executable (no trailing "/" added);
//   'BASDIR'    XAL_BASDIR, else the root's "basis" folder;
//   'scrdir'    the scratch root (XAL_SCRDIR, else $TMPDIR (or /tmp) /
//               xal-<user>, a folder of this user with mode 0700, created
//               when missing; so setscrdir records it), then from jobstart
//               on the run's own folder in it (drv::use_scratch_root);
//   'scrf'      scratch prefix: 'scrdir' + "xal_scr_" + the job name
//               without its directory part.
// Units of a job: 30 working deck, 31 deck as read, 6 output (<job>.out, or
// standard output for the job "xaljob"), 8 log (<job>.log), 0 error file
// (<job>.err), 91 timing file (<job>.tim or /dev/null), 11-16 tapes
// (tapes 1 and 4 on the kept prefix, the others <scrf>.12 ... .16), 93 the
// scratch probe <scrf>.z4S.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xal {

// The process arguments, argument 0 first (set by main, read by cmdline).
void set_command_args(std::vector<std::string> args);

// Program name and input name; a version or help request ends the program
// (Termination with status 0 and no text) after showing its text.
void cmdline(std::string& progname, std::string& inpname);
void versbanner(int unit);
// Directories, the run lock and run folder, deck copy, units, banner, deck
// echo, tape files.
void jobstart(const std::string& inpname);
void set_xal_root();
void setscrdir();
// Stops (fatal 2, routine word "setscrdir") when the scratch root setscrdir
// recorded cannot hold files: missing, not a folder, or no file can be
// created in it; the message names the variable it came from and the folder.
void check_scratch_root();
// Host name, blank-padded to len characters.
void hostenv(std::string& host, int len);
void set_xal_env();
void opentim();
// Returns only when the scratch prefix is writable.
void CheckScratch();
// Allocates the work pool of nwords words; 'ioffset' := 0 and one request
// of 0 words placed at the bottom. A pool beyond 2147483647 words (32-bit
// word indices) stops the job.
void allocmem(std::int64_t& nwords, int& ioffset);
// The memory card: "mem "/"%mem" (millions of words up to 2000), "core"
// (millions below 2000), "disk" (capped at 1000000). Sums in 64 bits.
void rdmemcard(int inp, std::int64_t& mem, std::int64_t& incore, std::int64_t& disk);
void savfile();
// Copies the remaining lines of unit `from` to unit `to` (300 columns, one
// trailing carriage return dropped, tabs to blanks, trailing blanks cut).
void rdline(int from, int to);
// seed 0: XAL_SEED when set, else the process id; seeds the program's
// random-number generator (ranseed, framework/random.h).
void rndseed(int& seed);
void intsize(std::string_view name, int unit, int len);
void flushu(int unit);

}  // namespace xal
