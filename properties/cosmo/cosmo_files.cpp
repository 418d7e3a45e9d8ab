// COSMO work files: the data file (cosmo_store, cosmo_rdata), the factor
// file (cosmo_store_factor, cosmo_read_factor), the parking file of one
// array (cosmo_dump, cosmo_rest) and cosmo_del.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

namespace {

// Moves the COSMO arrays between memory and unformatted files whose names mostly come from the
// depot. The data and factor files are written through write_beside, so a reader finds either the
// old file or a complete new one; reads go through read_exact, which insists on the exact record
// length. The two _complete functions test the same lengths through records_fit and answer false
// where the readers would end in fatalerr. Record order and element sizes are therefore shared by
// cosmo_store, cosmo_rdata and cosmo_data_complete and must change together. Callers use the unit
// without a further test, counting on fatalerr not to return.
int free_unit(std::string_view routine) {
  const int unit = cosmo_free_unit(20, 99);
  if (unit == 0) fatalerr(1, routine, "cannot find a free channel");
  return unit;
}

io::OpenSpec unformatted(io::Status st) {
  io::OpenSpec spec;
  spec.status = st;
  spec.form = io::Form::Unformatted;
  return spec;
}

// Reads record `rec` (1-based, for the message) of exactly `bytes` bytes.
void read_exact(int unit, const std::string& name, int rec, std::span<std::byte> data,
                std::string_view routine) {
  // The length is looked up before reading, so a file made for other dimensions is reported with
  // both sizes: 100 doubles need 800 bytes, and a record of 792 is refused.
  std::int64_t have = 0;
  const int st = io::peek_record_length(unit, have);
  if (st != 0 || have != std::int64_t(data.size())) {
    io::close(unit);
    const std::string what =
        st != 0 ? "record " + std::to_string(rec) + " is missing"
                : "record " + std::to_string(rec) + " holds " + std::to_string(have) +
                      " bytes, " + std::to_string(data.size()) + " expected";
    fatalerr(1, routine, "COSMO file " + name + ": " + what);
  }
  if (io::read_record(unit, {data}) != 0) {
    io::close(unit);
    fatalerr(1, routine, "COSMO file " + name + ": record " + std::to_string(rec) +
                             " cannot be read");
  }
}

}  // namespace

namespace {

// The records into `name` through a staged copy renamed over it; a failure
// leaves the old file and stops naming it (`what`).
void write_beside(const std::string& name, std::string_view routine, std::string_view what,
                  std::initializer_list<std::span<const std::byte>> records) {
  const int unit = free_unit(routine);
  const std::string part = io::stage_path(name);
  if (io::open(unit, part, unformatted(io::Status::Replace)) != 0)
    fatalerr(1, routine, "COSMO: cannot open the " + std::string(what) + " " + name);
  bool ok = true;
  // After the first failed write the && skips the remaining records.
  for (std::span<const std::byte> r : records) ok = ok && io::write_record(unit, {r}) == 0;
  // The close stands left of && so that it runs even after a failed write, and its own failure
  // counts too.
  ok = io::close(unit) == 0 && ok;
  std::error_code ec;
  // The rename comes only after a successful close; until then the file under the final name is
  // untouched.
  if (ok) std::filesystem::rename(part, name, ec);
  if (!ok || ec) {
    // This call overwrites ec, which is harmless here because the failure branch has already been
    // chosen.
    std::filesystem::remove(part, ec);
    fatalerr(1, routine, "COSMO: cannot write the " + std::string(what) + " " + name);
  }
}

// The record lengths of a file fit `want` (bytes each).
bool records_fit(const std::string& name, std::initializer_list<std::int64_t> want) {
  const int unit = cosmo_free_unit(20, 99);
  // No free unit or no such file counts as "does not fit" and is not fatal, so callers can use
  // this as a plain question.
  if (unit == 0 || io::open(unit, name, unformatted(io::Status::Old)) != 0) return false;
  bool ok = true;
  for (std::int64_t w : want) {
    std::int64_t have = 0;
    // The peek leaves the record in place, so the skip is needed to reach the next one. Records
    // after the last wanted length are not looked at.
    ok = ok && io::peek_record_length(unit, have) == 0 && have == w && io::skip_record(unit) == 0;
  }
  io::close(unit);
  return ok;
}

// Element count of a packed triangle with its diagonal: n = 4 gives 4 * 5 / 2 = 10. The cast comes
// before the product, which would overflow an int for large n.
std::size_t packed(int n) { return n > 0 ? std::size_t(n) * std::size_t(n + 1) / 2 : 0; }

}  // namespace

void cosmo_store(const double* xyz, const double* cosurf, const double* ar, const double* qcos,
                 const int* iatsp, const int* nucchg, int nratom, int nps) {
  const std::size_t na = std::size_t(nratom > 0 ? nratom : 0), ns = std::size_t(nps > 0 ? nps : 0);
  // The nuclear charges go second, right after the atom positions, although they come late in the
  // argument list; cosmo_rdata reads in this file order.
  write_beside(getchtrim(key::c_data), "cosmo_store", "data file",
               {io::bytes_of(xyz, 3 * na), io::bytes_of(nucchg, na), io::bytes_of(cosurf, 3 * ns),
                io::bytes_of(ar, ns), io::bytes_of(iatsp, ns), io::bytes_of(qcos, ns)});
}

void cosmo_store_factor(const double* a, int nps) {
  write_beside(getchtrim(key::c_afac), "cosmo_store_factor", "factor file", {io::bytes_of(a, packed(nps))});
}

// The caller provides room for packed(nps) doubles, and nps must be the value the factor was
// stored with, or the length test fails.
void cosmo_read_factor(double* a, int nps) {
  constexpr std::string_view kRoutine = "cosmo_read_factor";
  const std::string name = getchtrim(key::c_afac);
  const int unit = free_unit(kRoutine);
  if (io::open(unit, name, unformatted(io::Status::Old)) != 0)
    fatalerr(1, kRoutine, "COSMO factor file " + name + " not found");
  read_exact(unit, name, 1, io::bytes_of_mut(a, packed(nps)), kRoutine);
  io::close(unit);
}

bool cosmo_factor_complete(int nps) {
  // The key is tested first, so the name is fetched only when it exists. For nps = 100 the single
  // record must hold 8 * 5050 = 40400 bytes.
  return chvalexf(key::c_afac) && records_fit(getchtrim(key::c_afac), {8 * std::int64_t(packed(nps))});
}

void cosmo_rdata(double* xyz, double* cosurf, double* ar, double* qcos, int* iatsp, int* nucchg,
                 int nratom, int nps) {
  constexpr std::string_view kRoutine = "cosmo_rdata";
  const std::string name = getchtrim(key::c_data);
  const int unit = free_unit(kRoutine);
  if (io::open(unit, name, unformatted(io::Status::Old)) != 0)
    fatalerr(1, kRoutine, "COSMO data file " + name + " not found");
  const std::size_t na = std::size_t(nratom > 0 ? nratom : 0), ns = std::size_t(nps > 0 ? nps : 0);
  read_exact(unit, name, 1, io::bytes_of_mut(xyz, 3 * na), kRoutine);
  read_exact(unit, name, 2, io::bytes_of_mut(nucchg, na), kRoutine);
  read_exact(unit, name, 3, io::bytes_of_mut(cosurf, 3 * ns), kRoutine);
  read_exact(unit, name, 4, io::bytes_of_mut(ar, ns), kRoutine);
  read_exact(unit, name, 5, io::bytes_of_mut(iatsp, ns), kRoutine);
  read_exact(unit, name, 6, io::bytes_of_mut(qcos, ns), kRoutine);
  io::close(unit);
}

bool cosmo_data_complete(int nratom, int nps) {
  const std::int64_t na = nratom > 0 ? nratom : 0, ns = nps > 0 ? nps : 0;
  // Bytes per atom or segment: 24 for three doubles, 8 for one double, 4 for an int. Three atoms
  // and 100 segments give 72, 12, 2400, 800, 400 and 800.
  return records_fit(getchtrim(key::c_data), {24 * na, 4 * na, 24 * ns, 8 * ns, 4 * ns, 8 * ns});
}

// Writes straight to the final name with no staged copy, unlike cosmo_store. Only the first len
// characters of file form the name.
void cosmo_dump(std::string_view file, int len, const double* a, int n) {
  constexpr std::string_view kRoutine = "cosmo_dump";
  const std::string name(file.substr(0, std::size_t(len > 0 ? len : 0)));
  const int unit = free_unit(kRoutine);
  if (io::open(unit, name, unformatted(io::Status::Replace)) != 0)
    fatalerr(1, kRoutine, "COSMO: cannot open the file " + name);
  bool ok = io::write_record(unit, {io::bytes_of(a, std::size_t(n > 0 ? n : 0))}) == 0;
  ok = io::close(unit) == 0 && ok;
  if (!ok) fatalerr(1, kRoutine, "COSMO: cannot write the file " + name);
}

void cosmo_rest(std::string_view file, int len, double* a, int n) {
  constexpr std::string_view kRoutine = "cosmo_rest";
  const std::string name(file.substr(0, std::size_t(len > 0 ? len : 0)));
  const int unit = free_unit(kRoutine);
  if (io::open(unit, name, unformatted(io::Status::Old)) != 0)
    fatalerr(1, kRoutine, "COSMO file " + name + " not found");
  read_exact(unit, name, 1, io::bytes_of_mut(a, std::size_t(n > 0 ? n : 0)), kRoutine);
  // The array is read back once: closing with true, as cosmo_del does, gives up the file, so a
  // second cosmo_rest needs a new cosmo_dump.
  io::close(unit, true);
}

void cosmo_del(std::string_view key) {
  const std::string name = getchtrim(key);
  // An empty name or an absent file is no error, so the call may be repeated.
  if (name.empty() || !io::file_exists(name)) return;
  const int unit = free_unit("cosmo_del");
  if (io::open(unit, name, unformatted(io::Status::Old)) == 0) io::close(unit, true);
}

}  // namespace xal
