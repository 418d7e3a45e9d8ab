/*
 * Writes and reads binary orbital files and tells whether a file's orbitals belong to the current
 * job. Writers put the records into a staged file and rename it over the final name only when it
 * is complete; alpha and beta files are renamed together. When the job's coordinate and basis
 * files can be read, their fingerprints go in as the last record, which the origin functions read
 * back and compare. read_mos_file does the reading and returns a code, which ReadMOS turns into a
 * status or a stop. All of them share one unit, so each closes it before another may open a file.
 */
#include "jobfiles/mosfile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/units.h"
#include "jobfiles/fileio.h"

namespace xal {

namespace {

constexpr std::string_view kWarnTitle = "**WARNING from routine <WriteMOS>";
constexpr std::string_view kReadRoutine = "File IO routine <ReadMOS>";

std::string cut_name(int lenname, std::string_view name) {
  // A negative length gives an empty name, which read_mos_file reports as Missing; a length beyond
  // the name takes the whole name.
  const std::size_t n = lenname < 0 ? 0 : std::size_t(lenname);
  return std::string(name.substr(0, std::min(n, name.size())));
}

// Bytes of the next record, -1 when it cannot be framed.
std::int64_t next_record_bytes() {
  std::int64_t have = -1;
  // The record is only looked at, not consumed: callers compare its length first and then read or
  // skip it.
  return io::peek_record_length(kMosUnit, have) == 0 ? have : -1;
}

// The origin record: its tag and the fingerprints of .coord and .basis in
// hexadecimal (39 bytes, a length no record of reals has).
constexpr std::string_view kOriginTag = "$origin";
// 7 characters of tag and two fingerprints of 16 digits: 7 + 2*16 = 39.
constexpr std::size_t kOriginBytes = 39;

// FNV-1a of a text file's lines, each without its trailing blanks and line
// end (a copy that cut them, as .basis2 is, gives the same); empty when the
// file cannot be read.
std::string text_fingerprint(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::uint64_t h = kFnvBasis;
  std::string line;
  auto flush = [&] {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    // The line end goes into the hash so that the lines "ab" and "c" differ from "a" and "bc".
    line.push_back('\n');
    h = fnv1a(std::as_bytes(std::span<const char>(line)), h);
    line.clear();
  };
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
    if (c == '\n')
      flush();
    else
      line.push_back(char(c));
  // A last line without a line end is hashed as if it had one.
  if (!line.empty()) flush();
  std::fclose(f);
  char hex[17];
  // Leading zeros keep the width at 16 digits, on which the 39-byte record and the cut at position
  // 16 in mos_basis_fault rely. The 17th character is the terminating null.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

}  // namespace

std::string mos_fingerprint() {
  if (!chvalexf(key::jobname)) return {};  // no job (a program other than the suite)
  const std::string coord = text_fingerprint(jfio::job_file(".coord"));
  const std::string basis = text_fingerprint(jfio::job_file(".basis"));
  // Both fingerprints or nothing: with one file unreadable the writer leaves the origin record
  // out.
  return coord.empty() || basis.empty() ? std::string() : coord + basis;
}

std::string mos_origin(const std::string& path) {
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.form = io::Form::Unformatted;
  if (!std::filesystem::is_regular_file(path) || io::open(kMosUnit, path, spec) != 0) return {};
  std::string fp;
  // After the header and the coefficients, then the energies when written.
  if (io::skip_record(kMosUnit) == 0 && io::skip_record(kMosUnit) == 0)
    for (int k = 0; k < 2; ++k) {
      // The third record is either the energies or already the origin, so at most two records are
      // looked at. With 50 orbitals the energies take 400 bytes, not 39, and are skipped; the
      // second pass then finds the origin.
      const std::int64_t n = next_record_bytes();
      if (n < 0) break;
      if (n != std::int64_t(kOriginBytes)) {
        if (io::skip_record(kMosUnit) != 0) break;
        continue;
      }
      std::string rec(kOriginBytes, ' ');
      if (io::read_record(kMosUnit, {std::as_writable_bytes(std::span<char>(rec))}) == 0 &&
          rec.compare(0, kOriginTag.size(), kOriginTag) == 0)
        fp = rec.substr(kOriginTag.size());
      break;
    }
  io::close(kMosUnit);
  return fp;
}

std::string mos_basis_fault(const std::string& path, const std::string& basis) {
  const std::string origin = mos_origin(path);
  // The size test comes first: it lets files without an origin pass and keeps substr(16) within
  // the string. Only the second half, the basis, is compared, so another geometry is no fault
  // here.
  if (origin.size() != 32 || origin.substr(16) == text_fingerprint(basis)) return {};
  return "they were made in another basis than " + basis + " holds";
}

std::string mos_origin_fault(const std::string& path) {
  const std::string origin = mos_origin(path);
  // Here the whole fingerprint counts, so a changed geometry alone is a fault too.
  if (origin.empty() || origin == mos_fingerprint()) return {};
  return path + " holds orbitals of another basis or geometry (made for other " + jfio::job_file(".coord") +
         " and " + jfio::job_file(".basis") + " than this job's)";
}

void stop_other_orbitals(std::string_view module, const std::string& path) {
  if (const std::string why = mos_origin_fault(path); !why.empty())
    fatalerr(1, module, why + "; an scf card after the basis card computes this job's orbitals");
}

namespace {

// The file's records written to `temp`; false (after the warning) when
// that failed, with `temp` removed.
bool write_mos_records(int ncf, int nmo, const double* C, const double* eps, bool energies,
                       const std::string& temp, int kind) {
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  spec.form = io::Form::Unformatted;
  if (io::open(kMosUnit, temp, spec) != 0) {
    warnmsg(kWarnTitle, "  Unable to open MO coefficients file, unit =", kMosUnit);
    return false;
  }
  // For failures while the unit is open: closes it and drops the partial file before warning.
  auto fail = [&](std::string_view msg) {
    io::close(kMosUnit, true);
    warnmsg(kWarnTitle, msg, kMosUnit);
    return false;
  };
  const std::int32_t head[2] = {nmo, kind};
  // A negative nmo counts as zero columns; converted directly to size_t it would become a huge
  // length.
  const std::size_t nc = std::size_t(ncf) * std::size_t(nmo > 0 ? nmo : 0);
  if (io::write_record(kMosUnit, {io::bytes_of(head, 2)}) != 0 ||
      io::write_record(kMosUnit, {io::bytes_of(C, nc)}) != 0)
    return fail("  Unable to write to MOS file, unit =");
  // Without energies the record is left out rather than written empty, so the origin then follows
  // the coefficients directly.
  if (energies && io::write_record(kMosUnit, {io::bytes_of(eps, std::size_t(nmo > 0 ? nmo : 0))}) != 0)
    return fail("  Unable to write orbital energies to MOS file, unit =");
  // For which molecule and basis: the job's coordinate and basis files now.
  if (const std::string fp = mos_fingerprint(); !fp.empty()) {
    const std::string rec = std::string(kOriginTag) + fp;
    if (io::write_record(kMosUnit, {std::as_bytes(std::span<const char>(rec))}) != 0)
      return fail("  Unable to write to MOS file, unit =");
  }
  // Buffered data may fail to reach the disk only at closing, so the file counts as written only
  // after this. The unit is closed by then, hence the removal by path; the error_code form does
  // not throw.
  if (io::close(kMosUnit) != 0) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    warnmsg(kWarnTitle, "  Unable to write to MOS file, unit =", kMosUnit);
    return false;
  }
  return true;
}

// The files written beside their names renamed over them together; -1
// (after the warning, the files beside removed) when one cannot be replaced.
int replace_mos_files(const std::vector<std::pair<std::string, std::string>>& moves) {
  std::string failed;
  if (jfio::rename_together(moves, failed)) return 0;
  std::error_code ec;
  for (const auto& m : moves) std::filesystem::remove(m.first, ec);
  warnmsg(kWarnTitle, "  Unable to open MO coefficients file, unit =", kMosUnit);
  return -1;
}

}  // namespace

int WriteMOS(int ncf, int nmo, const double* C, const double* eps, bool energies, int lenname,
              std::string_view name, int kind) {
  const std::string path = cut_name(lenname, name);
  const std::string temp = io::stage_path(path);
  if (!write_mos_records(ncf, nmo, C, eps, energies, temp, kind)) return -1;
  return replace_mos_files({{temp, path}});
}

int WriteMOSPair(int ncf, int nmo, const double* Ca, const double* ea, const double* Cb,
                 const double* eb, bool energies, const std::string& namea,
                 const std::string& nameb, int kind) {
  const std::string ta = io::stage_path(namea), tb = io::stage_path(nameb);
  if (!write_mos_records(ncf, nmo, Ca, ea, energies, ta, kind)) return -1;
  if (!write_mos_records(ncf, nmo, Cb, eb, energies, tb, kind)) {
    // The alpha file is already complete beside its name and write_mos_records has cleaned up only
    // the beta one, so it is removed here.
    std::error_code ec;
    std::filesystem::remove(ta, ec);
    return -1;
  }
  return replace_mos_files({{ta, namea}, {tb, nameb}});
}

MosRead read_mos_file(int ncf, double* C, double* eps, bool energies, const std::string& path,
                      int& kind, int& nmo) {
  nmo = 0;
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.form = io::Form::Unformatted;
  if (path.empty() || !std::filesystem::is_regular_file(path) || io::open(kMosUnit, path, spec) != 0)
    return MosRead::Missing;
  // Declared after the successful open, so each return below closes the unit, and the Missing
  // return above does not.
  struct Closer {
    ~Closer() { io::close(kMosUnit); }
  } closer;
  std::int32_t head[2] = {0, 0};
  if (next_record_bytes() != std::int64_t(sizeof head) ||
      io::read_record(kMosUnit, {io::bytes_of_mut(head, 2)}) != 0)
    return MosRead::Damaged;
  nmo = head[0];
  const int found = head[1];
  // Tested before C or eps is touched: a file of another kind leaves the caller's arrays as they
  // were.
  if (kind > 0 && found != kind) return MosRead::OtherKind;
  if (nmo < 0) return MosRead::Damaged;
  // This bound comes before the read, so that record 2 never exceeds ncf x ncf reals.
  if (nmo > ncf) return MosRead::TooMany;
  const std::size_t nc = std::size_t(ncf) * std::size_t(nmo);
  // The length test also finds a file made with another ncf: for ncf = 10 and nmo = 3 it wants 240
  // bytes, while a file made with 12 rows holds 288.
  if (next_record_bytes() != std::int64_t(nc * sizeof(double)) ||
      io::read_record(kMosUnit, {io::bytes_of_mut(C, nc)}) != 0)
    return MosRead::Damaged;
  // An absent record gives -1, which matches no length, so a file without energies is Damaged when
  // they are asked for.
  if (energies && (next_record_bytes() != std::int64_t(nmo) * std::int64_t(sizeof(double)) ||
                   io::read_record(kMosUnit, {io::bytes_of_mut(eps, std::size_t(nmo))}) != 0))
    return MosRead::Damaged;
  // The columns are already in C at this point; after NonFinite the caller must not use them.
  for (std::size_t k = 0; k < nc; ++k)
    if (!std::isfinite(C[k])) return MosRead::NonFinite;
  kind = found;
  return MosRead::Ok;
}

void ReadMOS(int ncf, double* C, double* eps, bool energies, int lenname, std::string_view name,
             int& kind, int& status) {
  int nmo = 0;
  ReadMOS(ncf, C, eps, energies, lenname, name, kind, status, nmo);
}

void ReadMOS(int ncf, double* C, double* eps, bool energies, int lenname, std::string_view name,
             int& kind, int& status, int& nmo) {
  // Missing and OtherKind simply return with this value.
  status = -1;
  const std::string path = cut_name(lenname, name);
  nmo = 0;
  switch (read_mos_file(ncf, C, eps, energies, path, kind, nmo)) {
    case MosRead::Ok:
      status = 0;
      return;
    case MosRead::Missing:
    case MosRead::OtherKind:
      return;
    case MosRead::TooMany:
      // fatalerr does not return, so no case runs on into the next.
      fatalerr(13, kReadRoutine, "Too many MOs on file for current system");
    case MosRead::NonFinite:
      fatalerr(13, kReadRoutine, "A coefficient in the binary MOs file <" + path + "> is not a finite number");
    case MosRead::Damaged:
      break;
  }
  fatalerr(13, kReadRoutine, "Error Reading Binary MOs file <" + path + ">");
}

}  // namespace xal
