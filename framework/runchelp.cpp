/*
 * Runs an external charge utility as a child process and copies the charges from its result file
 * to two output units. runchelp finds the executable, deletes the stale result, starts the program
 * and opens the new result on unit 1, which print_charges reads strictly forward. A failure ends
 * in a warning on the first unit alone, and the caller gets no status back.
 */
#include "framework/runchelp.h"

#include <cstdio>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/sysenv.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kUnit = 1;

void both(int iout, int ilog, std::string_view line) {
  io::write_line(iout, line);
  io::write_line(ilog, line);
}

void ld_line(int unit, std::string_view text) { io::write_line(unit, fmt::ld({text})); }

// The charge field (columns 9-28) as an F20.6 input field: blanks alone
// read as zero, and digits without a point carry six implied decimals.
bool read_charge(const std::string& line, double& q) {
  // A line of eight characters or fewer gives a blank field and so a zero charge; the digits
  // 250000 without a point read as 0.25.
  return fmt::read_F(pad(line.size() > 8 ? line.substr(8) : "", 20), 6, q);
}

// Prints the charges of the result file; false when it ends too early or
// holds something that is not a charge.
bool print_charges(int natoms, std::span<const std::string> labels, int iout, int ilog) {
  std::string line;
  do {
    if (io::read_line(kUnit, line) != 0) return false;
  } while (lower(ltrim(line).substr(0, 4)) != "atom");
  if (io::read_line(kUnit, line) != 0) return false;
  for (int i = 1; i <= natoms; ++i) {
    double q = 0.0;
    if (io::read_line(kUnit, line) != 0 || !read_charge(line, q)) return false;
    // Atoms beyond the end of labels print with a blank name, so the span may be shorter than
    // natoms.
    const std::string label = std::size_t(i) <= labels.size() ? labels[std::size_t(i) - 1] : "";
    both(iout, ilog, " " + fmt::I(i, 5) + " " + pad(label, 8) + "  " + fmt::F(q, 12, 6));
  }
  // Three lines after the last atom are skipped and the fourth is the summary. If the file ends
  // here the result is false, although the atom lines are already printed.
  for (int k = 0; k < 3; ++k)
    if (io::read_line(kUnit, line) != 0) return false;
  if (io::read_line(kUnit, line) != 0) return false;
  both(iout, ilog, "");
  both(iout, ilog, rtrim(pad(line, 256)));
  return true;
}

}  // namespace

void runchelp(std::string_view jobname, int jlen, int natoms, std::span<const std::string> labels,
              int iout, int ilog) {
  both(iout, ilog, "");
  both(iout, ilog, " ---- CHELP charges ----");
  both(iout, ilog, "");

  std::string root = getchtrim(key::xal_root);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string exe = root + "/UTILS/xalpoint";
  if (!io::file_exists(exe)) exe = root + "/xalpoint";
  if (!io::file_exists(exe)) {
    ld_line(iout, "***WARNING: xalpoint executable not found in");
    ld_line(iout, "       " + root + "/" + "UTILS");
    ld_line(iout, "       " + root);
    ld_line(iout, "");
    ld_line(iout, "        CHELP calculation aborted.");
    ld_line(iout, "");
    return;
  }

  const std::string job(jobname.substr(0, jlen > 0 ? std::size_t(jlen) : 0));
  const std::string result = job + ".chelp";
  std::remove(result.c_str());  // never read an earlier run's charges
  const int rc = run_process({exe, job, "-chelp", "-end", ">", "nul"}, "/dev/null");

  bool ok = false;
  // Only -1 rules out reading; after any other status the contents of the result file decide.
  if (rc != -1) {
    io::OpenSpec spec;
    spec.status = io::Status::Old;
    if (io::open(kUnit, result, spec) == 0) {
      ok = print_charges(natoms, labels, iout, ilog);
      io::close(kUnit);
    }
  }
  if (ok) return;
  ld_line(iout, "***WARNING: " + result);
  ld_line(iout, "           the file does not exist or is incomplete");
  ld_line(iout, "");
  ld_line(iout, "            CHELP calculation aborted.");
  ld_line(iout, "");
}

}  // namespace xal
