// The seam record file (writsude): the records of the closed-cavity stage
// for the gradient of a later step.
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

void writsude(int nip, const double* reals, const int* ints, int& status, std::string& message) {
  status = 0;
  setival(key::c_nip, nip);
  if (nip < 1) return;
  const std::string name = getchtrim(key::c_sude);
  const int unit = cosmo_free_unit(10, 99);
  if (unit == 0) {
    cosmo_fail(status, message, "COSMO: get_file: cannot find free filehandle");
    return;
  }
  // Written to a staged copy renamed over the file: a failure leaves the old
  // file (or none) in place.
  const std::string part = io::stage_path(name);
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  if (io::open(unit, part, spec) != 0) {
    cosmo_fail(status, message, "COSMO: writsude  cannot open file sude");
    return;
  }
  // Three list-directed writes: the count, the reals, the integers (one
  // record a line); reals in 17 digits, so they read back unchanged.
  bool ok = io::write_line(unit, fmt::ld({nip})) == 0;
  for (int r = 0; r < nip && ok; ++r) {
    const double* x = reals + 4 * r;
    ok = io::write_line(unit, fmt::ld({x[0], x[1], x[2], x[3]}, 17)) == 0;
  }
  for (int r = 0; r < nip && ok; ++r) {
    const int* n = ints + 4 * r;
    ok = io::write_line(unit, fmt::ld({n[0], n[1], n[2], n[3]})) == 0;
  }
  ok = io::close(unit) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(part, name, ec);
  if (!ok || ec) {
    std::filesystem::remove(part, ec);
    cosmo_fail(status, message, "COSMO: writsude  cannot write file sude");
  }
}

}  // namespace xal
