/*
 * Moves runs of doubles between memory and direct-access records and turns any I/O failure into a
 * job stop. FderReord sits on top of wrdirec and regroups a pass buffer, ordered by packed
 * element, into one record an atom.
 */
#include "derivatives/hessian/cphfio.h"

#include <cstddef>
#include <string>

#include "framework/fatal.h"
#include "framework/slv_targets.h"
#include "framework/units.h"

namespace xal {

namespace {
[[noreturn]] void record_stop(const char* routine, const char* verb, int unit, int rec, int st) {
  std::string why;
  switch (st) {
    case io::kErrNotOpen: why = ": the unit is not open"; break;
    case io::kErrBadRecord: why = ": record outside the file or longer than its record length"; break;
    default: break;
  }
  fatalerr(1, routine,
           std::string("cannot ") + verb + " record " + std::to_string(rec) + " of unit " +
               std::to_string(unit) + why,
           unit, rec);
}
}  // namespace

void rddirec(int unit, int rec, int n, double* a) {
  // Returning here also keeps a negative count from turning into a huge std::size_t below.
  if (n <= 0) return;
  const int st = io::read_direct(unit, rec, io::bytes_of_mut(a, std::size_t(n)));
  if (st != 0) record_stop("rddirec", "read", unit, rec, st);
}

void wrdirec(int unit, int rec, int n, const double* a) {
  if (n <= 0) return;
  const int st = io::write_direct(unit, rec, io::bytes_of(a, std::size_t(n)));
  if (st != 0) record_stop("wrdirec", "write", unit, rec, st);
}

void FderReord(int unit, int natom, int ntri, double* buffer, const double* data) {
  const std::size_t t = std::size_t(ntri);
  for (int a = 0; a < natom; ++a) {
    // With natom = 2 and ntri = 3, the x value (c = 0) of atom a = 1 at element k = 2 is data[15]
    // and goes to buffer[2] of record 2.
    for (std::size_t k = 0; k < t; ++k)
      for (std::size_t c = 0; c < 3; ++c) buffer[c * t + k] = data[(k * natom + a) * 3 + c];
    // The buffer holds one atom at a time, so it must be written before the next atom overwrites
    // it.
    wrdirec(unit, a + 1, 3 * ntri, buffer);
  }
}

}  // namespace xal
