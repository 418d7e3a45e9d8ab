/*
 * Opens, closes and, for a later restart, preserves the direct-access work files of the Hessian
 * run. One table drives the opening: each entry gets its record length, its path (scratch or kept
 * name) and its open status. Afterwards the files are known by unit number alone, so CphfFilesEnd
 * asks the I/O layer for the path of each unit still open, then deletes the file or moves it to
 * the kept name where OpenCphfFiles looks on a restart.
 */
#include "derivatives/hessian/cphffiles.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/scratchdir.h"
#include "framework/units.h"

namespace xal {

namespace {

// One table entry; those marked beta are passed over for a closed shell.
struct WorkFile {
  int unit;
  const char* ext;
  bool beta;  // open shell only
};
// In the order of opening (the Hessian file and .screen after the others).
constexpr WorkFile kFiles[] = {
    {60, ".brill", false},  {61, ".fock1", false},  {71, ".fock1B", true}, {62, ".over1", false},
    {63, ".dens1", false},  {73, ".dens1B", true},  {64, ".wens1", false}, {65, ".dcon1", false},
    {75, ".dcon1B", true},  {66, ".resi1", false},  {76, ".resi1B", true}, {67, ".lasd1", false},
    {77, ".lasd1B", true},  {68, ".hess1", false},  {69, ".screen", false}};
const char* ext_of(int unit) {
  for (const WorkFile& f : kFiles)
    if (f.unit == unit) return f.ext;
  return "";
}
// The order of closing.
constexpr int kCloseOrder[] = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 71, 73, 75, 76, 77};

void open_direct(int unit, const std::string& path, std::int64_t reclen, io::Status status) {
  io::OpenSpec spec;
  spec.status = status;
  spec.form = io::Form::Unformatted;
  spec.access = io::Access::Direct;
  spec.reclen = reclen;
  const int st = io::open(unit, path, spec);
  if (st == 0) return;
  // Only the restart's Hessian file is opened as Old, so this failure gets the restart message and
  // code 2; other failures name the path and status.
  if (unit == kUnitHess1 && status == io::Status::Old)
    fatalerr(2, "Analytical Hessian module", "Restart Specified and old <hess1> File Does Not Exist");
  fatalerr(1, "OpenCphfFiles", "cannot open the work file " + path + " on unit " + std::to_string(unit),
           unit, st);
}

}  // namespace

std::string hess_scratch_file(std::string_view ext) { return getchtrim(key::scrf) + std::string(ext); }

std::string hess_kept_file(std::string_view ext) {
  // Without a keep prefix the kept name and the scratch name are the same, which CphfFilesEnd
  // relies on to skip the move.
  const std::string& keep = io::keep_prefix();
  return keep.empty() ? hess_scratch_file(ext) : keep + std::string(ext);
}

void OpenCphfFiles(int ncs, int ncf, int ntri, int N, bool closed) {
  const bool restart = getivalf(key::resta) > 0;
  // A restart needs the saved run's files: refuse before creating any.
  if (restart && !io::file_exists(hess_kept_file(".hess1")))
    fatalerr(2, "Analytical Hessian module", "Restart Specified and old <hess1> File Does Not Exist");
  for (const WorkFile& f : kFiles) {
    if (f.beta && closed) continue;
    // The default record is three packed triangles of doubles: ntri = 10 gives 240 bytes. The
    // product is taken in 64 bits, as 24 ntri passes the int range near 89 million elements.
    std::int64_t len = 24 * std::int64_t(ntri);
    if (f.unit == kUnitBrill) len = 8 * std::int64_t(ncf) * ncf;
    // Room for the full (3N)^2 Hessian in one record. The shorter records 2 and 3 of the same file
    // fit too: even N = 1 has 9 doubles, against 9 for the dipole part and 8 for the signature.
    if (f.unit == kUnitHess1) len = 72 * std::int64_t(N) * N;
    if (f.unit == kUnitScreen) len = 8 * std::int64_t(ncs) * ncs;
    const bool old = restart && f.unit == kUnitHess1;
    // What a restart reads is the saved run's, and outlives a job that
    // fails on the way.
    const bool saved = restart && (f.unit == kUnitHess1 || f.unit == kUnitFock1 || f.unit == kUnitFock1B ||
                                   f.unit == kUnitOver1 || f.unit == kUnitScreen);
    const std::string path = saved ? hess_kept_file(f.ext) : hess_scratch_file(f.ext);
    // Status Unknown opens a file whether or not it exists, so on a restart only .hess1 is
    // required to be there.
    open_direct(f.unit, path, len, old ? io::Status::Old : io::Status::Unknown);
    if (saved) io::keep_after_job(path);
  }
  if (ivalexf(key::vcd)) {
    const int nocc = getivalf(key::nocc);
    open_direct(kUnitPcoef, hess_scratch_file(".pcoef"), 24 * std::int64_t(nocc) * ncf,
                io::Status::Unknown);
  }
}

void CphfFilesEnd(bool closed) {
  const bool keep = getivalf(key::savef) != 0;
  for (int unit : kCloseOrder) {
    // The list's units above 69 are the beta files, which a closed shell did not open.
    if (closed && unit > 69) continue;
    // A unit may have been closed earlier: DipDerWrite closes and deletes 63 and 73 itself.
    if (!io::is_open(unit)) continue;
    // The path is fetched while the unit is still connected, because the rename and the messages
    // need it after the close.
    const std::string path = io::unit_path(unit);
    if (io::close(unit, !keep) != 0)
      fatalerr(1, "CphfFilesEnd", "cannot close the work file " + path, unit);
    if (!keep) continue;
    // Kept files outlive the job's scratch, for a later restart: out of
    // the run folder to the kept name of their extension.
    const std::string kept = hess_kept_file(ext_of(unit));
    // The names agree when there is no keep prefix or when a restart opened the file under its
    // kept name; then nothing has to be moved.
    if (kept != path) {
      std::error_code ec;
      std::filesystem::rename(path, kept, ec);
      if (ec)
        fatalerr(1, "CphfFilesEnd", "cannot keep the work file " + path + " as " + kept + ": " + ec.message());
    }
    io::keep_after_job(kept);
  }
  if (ivalexf(key::vcd) && io::is_open(kUnitPcoef)) io::close(kUnitPcoef);
}

}  // namespace xal
