// Command line, job start-up and job environment.
#include "driver/jobenv.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "driver/deckio.h"
#include "driver/jobcards.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/numeric.h"
#include "framework/optcard.h"
#include "framework/optread.h"
#include "framework/pool.h"
#include "framework/random.h"
#include "framework/rteconv.h"
#include "framework/scratchdir.h"
#include "framework/sysenv.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"

#ifndef XAL_INSTALL_ROOT
#define XAL_INSTALL_ROOT ""
#endif

namespace xal {

namespace {

std::vector<std::string> g_args;

// Where setscrdir took the scratch root from: the variable, and the folder
// it names (TMPDIR names the folder the per-user scratch folder goes in).
struct ScratchSource {
  std::string variable;  // "XAL_SCRDIR", "TMPDIR" or empty for /tmp
  std::string folder;
};
ScratchSource g_scr_source;

namespace fs = std::filesystem;

// Environment value, empty when unset or all blanks.
std::string env_value(const char* name) {
  std::string v = getenv_str(name);
  if (trim(v).empty()) return {};
  return v;
}

std::string with_slash(std::string dir) {
  dir = rtrim(dir);
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The job name after its directory part.
std::string base_of(const std::string& job) {
  const auto p = job.rfind('/');
  return p == std::string::npos ? job : job.substr(p + 1);
}

void write_banner(int unit, bool log) {
  const std::string host = getchtrim(key::hostname);
  const std::string prog = getchtrim(key::progname);
  std::string sys(256, ' ');
  systext(sys);
  drv::put(unit, drv::rule(72));
  if (log)
    drv::put(unit, fmt::ld({" XAL  Ab Initio Program Package running on ", host}));
  else
    drv::put(unit, fmt::ld({"XAL  Ab Initio Program Package running on ", host}));
  drv::put(unit, fmt::ld({"Date       : ", datetxt().substr(0, 24)}));
  if (!rtrim(sys).empty()) drv::put(unit, fmt::ld({"System     : ", rtrim(sys).substr(0, 56)}));
  drv::put(unit, fmt::ld({"Executable : ", prog}));
  intsize(prog, unit, int(prog.size()));
  versbanner(unit);
  drv::put(unit, drv::rule(72));
}

constexpr std::string_view kLargeFileNotice[] = {
    "*  WARNING: This program takes advantage of Large-File Handling and  *",
    "*  is capable of writing files of size in excess of 2 GB.  Multiple  *",
    "*  file capability  (formerly in the MP2 energy routines)  has been  *",
    "*  removed. If your operating system is out of date and is limited   *",
    "*  to files no bigger than 2 GB then you will be UNABLE to run large *",
    "*  MP2 energy or MP2 gradient calculations with this executable.     *",
    "*  You should either upgrade your O/S or use an earlier version of   *",
    "*  XAL (version 3.0 or lower) to run these jobs wherever possible.   *",
};

// The user name for the default scratch folder.
std::string user_name() {
  std::string u = trim(getenv_str("USER"));
  if (u.empty()) {
    if (const passwd* pw = getpwuid(geteuid())) u = pw->pw_name;
  }
  if (u.empty()) u = std::to_string(geteuid());
  for (char& c : u)
    if (c == '/') c = '_';
  return u;
}

// Creates the per-user scratch folder (mode 0700) or checks the one there:
// it must be a real folder (not a symbolic link) owned by this user.
void make_user_scratch(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0) return;
  if (errno != EEXIST) return;  // CheckScratch reports an unusable folder
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
    fatalerr(1, "setscrdir", "scratch folder " + dir + " is not a folder (remove it or set XAL_SCRDIR)");
  if (st.st_uid != geteuid())
    fatalerr(2, "setscrdir", "scratch folder " + dir + " belongs to another user (set XAL_SCRDIR)");
  if ((st.st_mode & 0777) != 0700) ::chmod(dir.c_str(), 0700);
}

// The job's full path: the canonical path of its folder (the job name's
// folder part, from the working folder), "/", the name without its folder.
std::string job_full_path(const std::string& job) {
  const auto p = job.rfind('/');
  const fs::path folder = p == std::string::npos ? fs::path(".") : fs::path(job.substr(0, p + 1));
  std::error_code ec;
  fs::path where = fs::canonical(folder, ec);
  if (ec) where = fs::absolute(folder, ec).lexically_normal();
  std::string s = where.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s + base_of(job);
}

// 64-bit FNV-1a of the text, as 16 hexadecimal digits.
std::string hash_hex(std::string_view text) {
  const std::uint64_t h = fnv1a(std::as_bytes(std::span<const char>(text.data(), text.size())));
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// True when a line of the deck on `unit` is not blank; the unit is rewound.
bool holds_a_card(int unit) {
  std::string line;
  bool any = false;
  while (!any && io::read_line(unit, line) == 0) any = !trim(line).empty();
  io::rewind(unit);
  return any;
}

// The first line of a text.
std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// Opens a job file the job writes (status "unknown"); a file that cannot
// be opened for writing stops the job at once, naming it.
void open_job_file(int unit, const std::string& path, int errnum, std::string_view routine,
                   std::string_view what) {
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  if (io::open(unit, path, spec) == 0 && ::access(path.c_str(), W_OK) == 0) return;
  io::close(unit);
  fatalerr(errnum, routine, "Unable to open the " + std::string(what) + " " + path + " for writing");
}

}  // namespace

namespace drv {

void check_job_files() {
  struct JobFile {
    int unit;
    const char* what;
  };
  for (const JobFile& f : {JobFile{6, "output file"}, JobFile{8, "log file"}, JobFile{0, "error file"},
                           JobFile{91, "timing file"}}) {
    if (!io::is_open(f.unit)) continue;
    io::flush(f.unit);
    if (const int why = io::write_failure(f.unit)) {
      const std::string path = io::unit_path(f.unit);
      fatalerr(1, "DRIVER",
               "Unable to write the " + std::string(f.what) + " " + (path.empty() ? "on standard output" : path) +
                   ": " + std::strerror(why));
    }
  }
}

bool probe(const std::string& path) {
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  if (io::open(93, path, spec) != 0) return false;
  io::close(93, true);
  return true;
}

void open_tapes(const std::string& scrf) {
  const std::string& keep = io::keep_prefix();
  for (int u = 11; u <= 16; ++u) {
    if (io::is_open(u)) io::close(u, true);
    io::OpenSpec spec;
    spec.status = io::Status::Unknown;
    spec.form = io::Form::Unformatted;
    // Tapes 1 and 4 stay for the restart card of a later job of the same
    // folder and name; the other tapes go with the run folder.
    const bool kept = u == 11 || u == 14;
    const std::string path = (kept && !keep.empty() ? keep : scrf) + "." + std::to_string(u);
    io::open(u, path, spec);
    if (kept) io::keep_after_job(path);
  }
}

namespace {

// The root the job's run lock was taken under (the locks of the names it
// writes under go beside it).
std::string g_lock_root;

// The run lock of the job or name `job` under `root`: a second run holding
// it stops, as does a key whose files belong to another job. Returns the
// lock's outcome; `keyed` is its key path.
io::LockResult take_job_lock(const std::string& root, const std::string& job, std::string_view routine,
                             std::string& keyed, std::string& found) {
  const std::string full = job_full_path(job);
  keyed = root + "xal_scr_" + base_of(job).substr(0, 64) + "-" + hash_hex(full);
  const io::LockResult lock = io::take_run_lock(keyed + ".lock", full, found);
  if (lock == io::LockResult::Busy) {
    // The running job as its lock file names it (this job, unless two
    // share the hash), and its process.
    const std::string owner = first_line(found);
    const auto nl = found.find('\n');
    const std::string pid = nl == std::string::npos ? std::string() : trim(first_line(found.substr(nl + 1)));
    fatalerr(1, routine,
             "Job " + (owner.empty() ? full : owner) + " is running" +
                 (pid.empty() ? std::string() : " (process " + pid + ")") + "; this run stops and changes no file");
  }
  // The kept files under this key belong to another job when its lock
  // file names that job (a hash two jobs share): never take them.
  if (lock == io::LockResult::Foreign)
    fatalerr(1, routine,
             "Scratch files " + keyed + ".* belong to the job " + first_line(found) +
                 "; remove them or set XAL_SCRDIR");
  return lock;
}

}  // namespace

void lock_save_name(const std::string& name, std::string_view routine) {
  // No run folder: no job holds its lock (the job's end released it).
  if (g_lock_root.empty() || io::run_folder_count() == 0) return;
  std::string keyed, found;
  const io::LockResult lock = take_job_lock(g_lock_root, name, routine, keyed, found);
  if (lock == io::LockResult::Failed)
    fatalerr(1, routine, "Unable to take the run lock " + keyed + ".lock: " + std::strerror(errno));
}

void use_scratch_root(const std::string& root, const std::string& job, std::string_view routine) {
  const std::string base = base_of(job);
  std::string keyed, found;
  const io::LockResult lock = take_job_lock(root, job, routine, keyed, found);
  // The first root of a job (no run folder yet): its save-name locks go there.
  if (lock == io::LockResult::Taken && (g_lock_root.empty() || io::run_folder_count() == 0)) g_lock_root = root;
  // 'scrdir' is the folder of the scratch files, 'scrf' their prefix.
  const auto record = [&](const std::string& folder, const std::string& keep) {
    setchval(key::scrdir, folder);
    io::set_scratch_folder(folder);
    setchval(key::scrf, folder + "xal_scr_" + base);
    io::set_scratch_prefix(folder + "xal_scr_" + base);
    io::set_keep_prefix(keep);
  };
  if (lock == io::LockResult::Failed) {
    // A root the job cannot write holds no lock: the scratch probe names
    // the folder. A root it can write must give the lock.
    const int why = errno;
    if (::access(root.c_str(), W_OK | X_OK) == 0)
      fatalerr(1, routine, "Unable to take the run lock " + keyed + ".lock: " + std::strerror(why));
    record(root, "");
    return;
  }
  const std::string run = io::make_run_folder(root, base);
  if (run.empty())
    fatalerr(1, routine, "Unable to make a scratch folder in " + root + ": " + std::strerror(errno));
  record(run, keyed);
}

}  // namespace drv

void set_command_args(std::vector<std::string> args) { g_args = std::move(args); }

void cmdline(std::string& progname, std::string& inpname) {
  progname = g_args.empty() ? std::string() : g_args[0];
  inpname = "xaljob.inp";
  const int n = int(g_args.size()) - 1;
  if (n < 1) return;
  bool taken = false, dry = false;
  for (int i = 1; i <= n; ++i) {
    const std::string w = lower(g_args[i]);
    const bool more = i < n;
    if ((w == "-np" || w == "-f") && more) {
      ++i;
    } else if (w == "-v" || w == "-version" || w == "--version") {
      versbanner(0);
      dry = true;
    } else if (w == "-h" || w == "-help" || w == "--help") {
      prhelp(0);
      dry = true;
    } else if ((w == "-i" || w == "-input" || w == "--input") && more && !taken) {
      inpname = g_args[++i];
      taken = true;
    } else if (w == "-err") {
      setival(key::stderr, 1);
    } else if (w == "-tim") {
      setival(key::tim, 1);
    } else if (!w.starts_with("-") && !taken) {
      inpname = g_args[i];
      taken = true;
    }
  }
  if (dry) {
    io::write_line(0, "");
    io::write_line(0, "The program is exiting.");
    io::write_line(0, "");
    msgfile(0, "XAL dry run message:");
    errstop(0);
  }
}

void versbanner(int unit) {
  drv::put(unit, fmt::ld({"XAL Version: ", getchtrim(key::version), " - ", getchtrim(key::revision), " - ",
                          getchtrim(key::archit)}));
}

void set_xal_root() {
  std::string root = env_value("XAL_ROOT");
  if (root.empty()) {
    std::error_code ec;
    const std::string install = XAL_INSTALL_ROOT;
    const std::string exe = exe_dir();
    if (!install.empty() && fs::is_directory(install, ec))
      root = install;
    else if (!exe.empty() && fs::is_directory(exe, ec))
      root = exe;
    else
      fatalerr(1, "set_xal_root", "XAL_ROOT could not be located");
  }
  setchval(key::xal_root, rtrim(root));
}

void setscrdir() {
  std::string dir = env_value("XAL_SCRDIR");
  if (dir.empty()) {
    std::string base = rtrim(env_value("TMPDIR"));
    g_scr_source = {base.empty() ? "" : "TMPDIR", base};
    if (base.empty()) base = "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    dir = base + "/xal-" + user_name();
    make_user_scratch(dir);
  } else {
    g_scr_source = {"XAL_SCRDIR", rtrim(dir)};
  }
  setchval(key::scrdir, with_slash(dir));
  io::set_scratch_folder(with_slash(dir));
}

void check_scratch_root() {
  const std::string dir = getchtrim(key::scrdir);
  const ScratchSource& src = g_scr_source;
  std::string why;
  // A TMPDIR that cannot hold the per-user folder is named itself.
  if (src.variable == "TMPDIR" && !(why = io::scratch_root_fault(src.folder)).empty())
    fatalerr(2, "setscrdir",
             "TMPDIR names the folder " + src.folder + " for the scratch folder (XAL_SCRDIR is unset), which " +
                 why);
  why = io::scratch_root_fault(dir);
  if (why.empty()) return;
  if (src.variable == "XAL_SCRDIR")
    fatalerr(2, "setscrdir", "XAL_SCRDIR names the scratch folder " + src.folder + ", which " + why);
  fatalerr(2, "setscrdir", "The scratch folder " + dir + " " + why + "; set XAL_SCRDIR to a folder you can write");
}

void hostenv(std::string& host, int len) {
  host = pad(host_name(), std::size_t(len));
}

void set_xal_env() {
  const std::string root = getchtrim(key::xal_root);
  if (::setenv("XAL_ROOT", root.c_str(), 1) != 0) warnmsg("set_xal_env", "WARNING: cannot set XAL_ROOT");
}

void opentim() {
  if (ivalexf(key::tim) && getivalf(key::tim) != 0)
    open_job_file(91, getchtrim(key::jobname) + ".tim", 1, "opentim", "timing file");
  else
    open_job_file(91, "/dev/null", 2, "opentim", "null device");
}

void CheckScratch() {
  const std::string dir = getchtrim(key::scrdir);
  const std::string scrf = getchtrim(key::scrf);
  if (drv::probe(scrf + ".z4S")) return;
  io::write_line(6, fmt::ld({"Scratch directory", dir, " does not exist"}));
  fatalerr(2, "CheckScratch", "Please create a scratch directory with write permission");
}

void allocmem(std::int64_t& nwords, int& ioffset) {
  constexpr std::int64_t kMaxWords = std::numeric_limits<int>::max();
  if (nwords > kMaxWords)
    fatalerr(2, "allocmem",
             "memory request of " + std::to_string(nwords) +
                 " words exceeds the largest work pool of 2147483647 words");
  if (nwords < 0) fatalerr(3, "allocmem", "negative memory request " + std::to_string(nwords) + " words");
  int st = 0;
  allocwork(nwords, st);
  if (st != 0) fatalerr(1, "allocmem", "Unable to allocate memory", int(nwords));
  ioffset = 0;
  meminit(ioffset);
  int first = 0;
  getmem(0, first);
}

namespace {
namespace mem_card {
enum Word { kMem, kPmem, kCore, kDisk, kWords };
constexpr OptTable<kWords> kTable{{.card = "mem", .routine = "readop1", .first_is_card = true},
                                  "mem %memcoredisk", {1, 1, 1, 1}};
}  // namespace mem_card
}  // namespace

CardOptions card_options_mem() { return mem_card::kTable.options(); }

void rdmemcard(int inp, std::int64_t& mem, std::int64_t& incore, std::int64_t& disk) {
  using namespace mem_card;
  OptCard<Word, kWords> o;
  o.read(inp, kTable);
  constexpr std::int64_t kMillion = 1000000;
  std::int64_t m = o.given(kMem) ? o.i(kMem) : 0;
  if (o.given(kPmem)) m = o.i(kPmem);
  if (m <= 2000) m = m != 0 ? m * kMillion : mem;
  std::int64_t c = o.given(kCore) ? std::int64_t(o.i(kCore)) : incore;
  if (o.given(kCore)) incore = c;
  if (c < 2000) {
    c *= kMillion;
    incore = c;
  }
  std::int64_t d = o.given(kDisk) ? std::int64_t(o.i(kDisk)) : disk;
  if (d > kMillion) d = kMillion;
  disk = d;
  mem = c + m;
}

void savfile() {
  if (!chvalexf(key::savf) || !io::is_open(8)) return;
  io::OpenSpec scratch;
  scratch.status = io::Status::Scratch;
  io::open(40, "", scratch);
  io::rewind(8);
  rdline(8, 40);
  io::close(8, true);
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  io::open(8, getchtrim(key::savf) + ".log", spec);
  io::rewind(40);
  rdline(40, 8);
  io::close(40);
}

void rdline(int from, int to) {
  std::string line;
  while (io::read_line(from, line) == 0) {
    if (line.size() > 300) line.resize(300);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& ch : line)
      if (ch == '\t') ch = ' ';
    io::write_line(to, rtrim(line));
  }
}

void rndseed(int& seed) {
  if (seed == 0) {
    int v = 0;
    const std::string s = getenv_str("XAL_SEED");
    seed = (!trim(s).empty() && parse_int(s, v)) ? v : int(::getpid());
  }
  ranseed(seed);
}

void intsize(std::string_view name, int unit, int len) {
  drv::put(unit, fmt::ff("(a,i2)", {" Intsize    : ", 2}));
  setival(key::nbits, 2);
}

void flushu(int unit) { io::flush(unit); }

void jobstart(const std::string& inpname) {
  set_xal_root();
  const std::string root = getchtrim(key::xal_root);
  std::string basdir = env_value("XAL_BASDIR");
  if (basdir.empty()) basdir = with_slash(root) + "basis";
  setchval(key::BASDIR, with_slash(basdir));

  // The run lock comes before the job's first file: a second run of a
  // running job stops here.
  setscrdir();
  check_scratch_root();
  const std::string job = getchtrim(key::jobname);
  drv::use_scratch_root(getchtrim(key::scrdir), job, "jobstart");
  const std::string scrf = getchtrim(key::scrf);

  // Deck: unit 31 keeps the deck as read, unit 30 the working deck.
  const int inp = 30;
  io::OpenSpec old;
  old.status = io::Status::Old;
  int from = inp;
  const std::string deck_name = rtrim(inpname);
  if (io::open(inp, deck_name, old) != 0) {
    struct stat st {};
    if (::stat(deck_name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      fatalerr(1, "jobstart", "The deck " + deck_name + " is a folder, not a file");
    std::fprintf(stderr, "cannot open %s; reading the deck from standard input\n", deck_name.c_str());
    std::fflush(stderr);
    from = 5;
    if (!io::is_open(5)) io::open_std(5, 0);
  }
  io::OpenSpec scratch;
  scratch.status = io::Status::Scratch;
  io::open(31, "", scratch);
  rdline(from, 31);
  io::close(inp);
  io::open(inp, "", scratch);
  io::rewind(31);
  set_deck_name(from == inp ? deck_name : std::string());
  deckcopy(31, inp);
  io::rewind(inp);
  // A deck without a single card asks for nothing: no job runs on it.
  if (!holds_a_card(inp))
    fatalerr(1, "jobstart",
             (from == inp ? "The deck " + deck_name : std::string("The deck read from standard input")) +
                 " holds no card");

  setival(key::icond, 8);
  setival(key::icon, 8);
  setival(key::ipun, 7);
  setival(key::iout, 6);
  setival(key::iarc, 9);
  setival(key::inp, inp);

  if (job == "xaljob") {
    io::open_std(6, 1);
  } else {
    open_job_file(6, job + ".out", 1, "jobstart", "output file");
  }
  set_err_output_unit(6);
  open_job_file(8, job + ".log", 2, "jobstart", "log file");
  if (ivalexf(key::stderr) && getivalf(key::stderr) != 0) {
    io::close(0);
    open_job_file(0, job + ".err", 3, "jobstart", "error file");
  }

  rteconv(inp, from == inp ? rtrim(inpname) : std::string());

  write_banner(6, false);
  write_banner(8, true);

  drv::put(6, fmt::ld({"XAL 3.3 comes without warranty of any kind. Check the results of"}));
  drv::put(6, fmt::ld({"every calculation before you rely on them."}));
  drv::put(6, "");
  drv::put(6, drv::rule(70, '*'));
  for (std::string_view l : kLargeFileNotice) drv::put(6, l);
  drv::put(6, drv::rule(70, '*'));
  drv::put(6, "");
  msgwrite(6, "Parallel startup:");

  const int nslv = ivalexf(key::nslv) ? getivalf(key::nslv) : 0;
  if (nslv >= 1) drv::put(8, fmt::ff("(i4,a)", {nslv, " slaves working on your job"}));

  io::rewind(31);
  drv::put(6, "=============================  XAL input  ==============================");
  rdline(31, 6);
  drv::put(6, "========================== End of XAL input  ===========================");
  io::rewind(31);
  rdline(31, 8);

  check_jumps(inp);
  if (drv::probe(scrf + ".z4S")) drv::open_tapes(scrf);
  opentim();
}

}  // namespace xal
