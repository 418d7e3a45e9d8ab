/*
 * Moves pseudopotential data between the job's text files and memory. The reader walks both
 * scratch files from the top, fills the integer table and the term arrays, and last of all
 * compares a running sum with the expected electron count. The two update routines each borrow a
 * free unit, open a file that must already exist, and close the unit again. Failed reads, opens
 * and unit searches end in fatalerr, so callers get no status back.
 */
#include "basis/pspdata.h"

#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"

namespace xal {

namespace {

constexpr int kMaxCentres = 10000;

// First unit of 20..99 that is not open; 0 when all are.
int free_unit() {
  // The unit found is not reserved until it is opened, so a second search before that would return
  // the same number.
  for (int u = 20; u <= 99; ++u)
    if (!io::is_open(u)) return u;
  return 0;
}

std::string unit_name(int unit) {
  const std::string p = io::unit_path(unit);
  return p.empty() ? "unit " + std::to_string(unit) : p;
}

// Next line of a scratch file; a missing line stops the job.
std::string scratch_line(int unit, std::string_view what) {
  std::string line;
  if (io::read_line(unit, line) != 0)
    fatalerr(2, "Psptmpread", "pseudopotential scratch file " + unit_name(unit) + " ends before " +
                                  std::string(what));
  return line;
}

[[noreturn]] void bad_line(int unit, const std::string& line) {
  fatalerr(3, "Psptmpread",
           "unreadable line \"" + rtrim(line) + "\" in the pseudopotential scratch file " +
               unit_name(unit));
}

void open_job_file(int unit, const std::string& path) {
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  if (io::open(unit, path, spec) != 0) fatalerr(3, "Pspupdatech", "cannot open " + path);
}

}  // namespace

void Psptmpread(int iunpsp, int iunradp, int npsp, int nradp, int nelpsp, double* table,
                double* powers, double* exponents, double* coefficients, int maxl) {
  io::rewind(iunpsp);
  io::rewind(iunradp);
  for (int k = 0; k < 3; ++k) {
    scratch_line(iunpsp, "its header");
    scratch_line(iunradp, "its header");
  }
  const int width = maxl + 6;
  int sum = 0;
  for (int n = 0; n < npsp; ++n) {
    const std::string line = scratch_line(iunpsp, "row " + std::to_string(n + 1));
    ListReader r(line);
    for (int c = 1; c <= width; ++c) {
      int v = 0;
      if (r.next_int(v) != 0) bad_line(iunpsp, line);
      // Positions run on across rows: with maxl = 4 the width is 10, and column 2 of the third row
      // (n = 2) goes to position 22.
      iputat(table, n * width + c, v);
      if (c == 2) sum += v;
    }
  }
  for (int t = 0; t < nradp; ++t) {
    const std::string line = scratch_line(iunradp, "term " + std::to_string(t + 1));
    ListReader r(line);
    int power = 0;
    // exponents and coefficients are indexed from 0, while iputat counts from 1, hence t + 1 for
    // the power below.
    if (r.next_int(power) != 0 || r.next_real(exponents[t]) != 0 ||
        r.next_real(coefficients[t]) != 0)
      bad_line(iunradp, line);
    iputat(powers, t + 1, power);
  }
  // The arrays are already filled when a mismatch stops the job.
  if (sum != nelpsp) fatalerr(1, "Psptmpread", "Inconsistency detected", sum, nelpsp);
}

void Pspupdatech(int natoms, const double* xnuc) {
  if (natoms > kMaxCentres) fatalerr(1, "Pspupdatech", "Too many atoms!", natoms, kMaxCentres);
  const int nmol = getivalf(key::NMol);
  // At least one entry, so the arrays have storage even when natoms is 0.
  const std::size_t n = std::size_t(std::max(natoms, 1));
  std::vector<std::string> labels(n);
  std::vector<double> xyz(3 * n), charges(n), masses(n);
  std::vector<int> bounds(std::size_t(std::max(natoms, nmol)) + 2);
  const int unit = free_unit();
  if (unit == 0) fatalerr(2, "Pspupdatech", "Cannot find a free channel");
  const std::string path = getchtrim(key::jobname) + ".coord";
  open_job_file(unit, path);
  // The old file supplies the labels, coordinates, bounds and masses that WrCoord needs again;
  // only the charges are replaced in between.
  RdCoordF(unit, natoms, labels, xyz.data(), nmol, bounds, charges.data(), masses.data());
  io::close(unit);
  // Five words per centre with the charge first: the third centre's charge is xnuc[10].
  for (int i = 0; i < natoms; ++i) charges[std::size_t(i)] = xnuc[5 * i];
  WrCoord(natoms, labels, xyz.data(), nmol, bounds, charges.data(), masses.data());
}

void Pspupdateab(int nalpha, int nbeta) {
  const int unit = free_unit();
  if (unit == 0) fatalerr(1, "Pspupdateab", "Cannot find a free channel");
  const std::string path = getchtrim(key::jobname) + ".control";
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  if (io::open(unit, path, spec) != 0) fatalerr(2, "Pspupdateab", "cannot open " + path);
  // Both keywords are seven characters long, like the 7 passed with them, so "$nbeta " ends in a
  // blank.
  wrcntrl(unit, 7, "$nalpha", 1, nalpha, 0.0, "");
  wrcntrl(unit, 7, "$nbeta ", 1, nbeta, 0.0, "");
  io::close(unit);
}

}  // namespace xal
