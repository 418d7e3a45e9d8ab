// MO coefficient files (.mos, .mob, .nos, .los, .lob): unformatted
// sequential on unit 40, records framed as the unit layer frames them
// (framework/units.h):
//   1  nmo, kind (two 4-byte integers)
//   2  ncf x nmo 8-byte reals, column k = orbital k
//   3  (optional) nmo 8-byte reals, the orbital energies
//   4  (written since the origin record was added) 39 bytes "$origin" and
//      the fingerprints (16 hexadecimal digits each) of the job's .coord
//      and .basis when the file was written: for which molecule and basis.
//      Readers of records 1 to 3 pass over it.
// Kinds: 1 SCF or projected orbitals, 2 semi-empirical, 3 atomic-density
// guess (record 2 an ncf x ncf density). ncf is not stored: the reader
// checks record 2 against its own ncf.
#pragma once
#include <string>
#include <string_view>

namespace xal {

constexpr int kMosUnit = 40;

// Columns an SCF writes after each iteration: min(ncf, nocc + 20). A
// diagonalisation before such a write computes at least this many
// (diagfock's nvec), so no written column holds intermediate values.
constexpr int kMosExtraColumns = 20;
constexpr int mos_columns(int ncf, int nocc) {
  return ncf < nocc + kMosExtraColumns ? ncf : nocc + kMosExtraColumns;
}

// Writes the file `name` (its first lenname characters) anew: beside it,
// then renamed over it, so a failed write leaves an older file whole.
// Failures are warnings ("**WARNING from routine <WriteMOS>"), never stops;
// the result is 0 when the file was written, -1 after a failure.
int WriteMOS(int ncf, int nmo, const double* C, const double* eps, bool energies, int lenname,
              std::string_view name, int kind);

// The alpha and beta files (full names) written as a pair: both beside
// their names, then renamed over them together, so that a failure leaves
// both earlier files as they were (never a new .mos with an old .mob).
// Failures warn as WriteMOS does; 0 when both were written, else -1.
int WriteMOSPair(int ncf, int nmo, const double* Ca, const double* ea, const double* Cb,
                 const double* eb, bool energies, const std::string& namea,
                 const std::string& nameb, int kind);

// Reads columns 1..nmo of the file into C (ncf rows; later columns
// untouched) and, when `energies`, nmo energies into eps. kind in: the
// kind wanted (<= 0 any), out: the kind found (on success). status 0
// success, -1 file not opened or of another kind (nothing read).
// Fatal 13 ("File IO routine <ReadMOS>"): "Too many MOs on file for
// current system" (nmo > ncf); "Error Reading Binary MOs file <name>" for
// an empty file or any record not of its expected length (record 1 two
// integers, record 2 ncf nmo reals, record 3 nmo reals).
// A non-finite coefficient stops the same way, naming the file.
void ReadMOS(int ncf, double* C, double* eps, bool energies, int lenname, std::string_view name,
             int& kind, int& status);
// The same, with the orbital count of the file in nmo (0 when its first
// record was not read).
void ReadMOS(int ncf, double* C, double* eps, bool energies, int lenname, std::string_view name,
             int& kind, int& status, int& nmo);

// The reading of ReadMOS without its stops: what was found. nmo gets the
// orbital count of record 1 (0 when it was not read); kind as for ReadMOS
// (set only on success).
enum class MosRead { Ok, Missing, OtherKind, TooMany, Damaged, NonFinite };
MosRead read_mos_file(int ncf, double* C, double* eps, bool energies, const std::string& path,
                      int& kind, int& nmo);

// The fingerprints of the job's .coord and .basis (FNV-1a of their lines
// without trailing blanks), 32 hexadecimal digits; empty when one of them
// is missing or no job name is set.
std::string mos_fingerprint();
// The fingerprint on the file's origin record; empty for a file without
// one (an older file) or one that cannot be read.
std::string mos_origin(const std::string& path);
// Empty when the orbitals of `path` may serve this job (an origin equal to
// the job's fingerprint, or none); else "<path> holds orbitals of another
// basis or geometry (...)", for the reader's stop.
std::string mos_origin_fault(const std::string& path);
// Empty unless the origin record of `path` names another basis than the
// basis file `basis` holds (the guess's .basis2): "they were made in
// another basis than <basis> holds".
std::string mos_basis_fault(const std::string& path, const std::string& basis);
// The stop of a reader of finished orbitals (pop, prop) for such a file:
// fatal 1 under `module`, the fault and the cure.
void stop_other_orbitals(std::string_view module, const std::string& path);

}  // namespace xal
