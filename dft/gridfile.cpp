/*
 * Keeps an atom's finished grid on disk between its making and its later use, and removes it
 * afterwards. Writing and reading share one unit, which each routine opens and closes itself, so
 * it must be free on entry. The two sides treat failure differently: the writer warns and returns,
 * while the reader checks each record's length before taking it and stops the job on a mismatch.
 */
#include "dft/gridfile.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr std::string_view kWrTitle = "**WARNING from routine <WrGRID>";
constexpr std::string_view kRdRoutine = "File IO routine <RdGRID>";

io::OpenSpec grid_spec(io::Status status) {
  io::OpenSpec spec;
  spec.status = status;
  spec.form = io::Form::Unformatted;
  spec.access = io::Access::Sequential;
  return spec;
}

[[noreturn]] void read_fail(const std::string& name) {
  io::close(kGridUnit);
  fatalerr(13, kRdRoutine, "Error Reading Grid file " + name, 0, 0);
}

}  // namespace

std::string AtomFileName(std::string_view kind, int atom) {
  std::string num = std::to_string(atom);
  if (num.size() < 3) num.insert(0, 3 - num.size(), '0');
  std::string name = getchtrim(key::scrf);
  name += '.';
  name += kind;
  name += '.';
  name += num;
  return name;
}

void WrGRID(const std::string& name, int npoints, const double* xgrid, const double* wgrid) {
  if (io::open(kGridUnit, name, grid_spec(io::Status::Replace)) != 0) {
    warnmsg(kWrTitle, "  Unable to open grid file  unit =", kGridUnit, 0);
    return;
  }
  // A negative count writes an empty second record, but record 1 keeps the negative value, which
  // RdGRID rejects.
  const auto n = static_cast<std::size_t>(npoints > 0 ? npoints : 0);
  const std::int32_t n4 = npoints;
  int rc = io::write_record(kGridUnit, {io::bytes_of(n4)});
  if (rc == 0)
    rc = io::write_record(kGridUnit, {io::bytes_of(xgrid, 3 * n), io::bytes_of(wgrid, n)});
  if (rc != 0) warnmsg(kWrTitle, "  Unable to write to grid file  unit =", kGridUnit, 0);
  // A failed close is reported only when the writes succeeded, so one file gives at most one write
  // warning.
  if (io::close(kGridUnit) != 0 && rc == 0)
    warnmsg(kWrTitle, "  Unable to write to grid file  unit =", kGridUnit, 0);
}

void RdGRID(const std::string& name, int& npoints, std::span<double> xgrid,
            std::span<double> wgrid) {
  if (io::open(kGridUnit, name, grid_spec(io::Status::Old)) != 0) read_fail(name);
  std::int64_t len = 0;
  std::int32_t n4 = 0;
  if (io::peek_record_length(kGridUnit, len) != 0 || len != 4 ||
      io::read_record(kGridUnit, {io::bytes_of_mut(n4)}) != 0)
    read_fail(name);
  // Must come before the conversion to size_t, where a negative count would wrap to a huge size.
  if (n4 < 0 || n4 > kMaxGridPts) read_fail(name);
  const auto n = static_cast<std::size_t>(n4);
  if (xgrid.size() < 3 * n || wgrid.size() < n) read_fail(name);
  // Four 8-byte reals a point: 1000 points need exactly 32000 bytes, and 0 points need an empty
  // record.
  if (io::peek_record_length(kGridUnit, len) != 0 || len != static_cast<std::int64_t>(32 * n) ||
      io::read_record(kGridUnit, {io::bytes_of_mut(xgrid.data(), 3 * n),
                                  io::bytes_of_mut(wgrid.data(), n)}) != 0)
    read_fail(name);
  io::close(kGridUnit);
  npoints = n4;
}

void DelGrdF(int selector, int n, const int* atoms, const int* second, int incr) {
  for (int k = 0; k < n; ++k) {
    // second is not read when the selector is -1.
    if (selector != -1 && second[k] != selector) continue;
    for (std::string_view kind : {"grid", "pots", "dens"}) {
      // "grid" is first in the list, so leaving here still deletes the grid file and spares the
      // two batch files.
      if (kind != "grid" && incr < 1) break;
      const std::string name = AtomFileName(kind, atoms[k]);
      // With an error code, remove reports a failure here instead of throwing; the code is then
      // ignored.
      std::error_code ec;
      if (io::file_exists(name)) std::filesystem::remove(name, ec);
    }
  }
}

}  // namespace xal
