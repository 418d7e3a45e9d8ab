/*
 * Moves spans of integers or doubles to and from the records of one unit, which the constructor
 * opens and the destructor closes. The typed overloads view their data as raw bytes and hand it to
 * one byte routine per direction, so a record stores no element type and the reader has to ask for
 * the type that was written. A nonzero status from open, peek, read or write goes to fatalerr.
 */
#include "ftc/recfile.h"

#include <cstdint>

#include "framework/fatal.h"
#include "framework/units.h"

namespace xal {

namespace {
constexpr const char* kRoutine = "FtcRecordFile";
}

FtcRecordFile::FtcRecordFile(int unit, std::string path, Mode mode) : unit_(unit), path_(std::move(path)) {
  io::OpenSpec spec;
  spec.form = io::Form::Unformatted;
  spec.status = mode == Mode::write ? io::Status::Replace : io::Status::Old;
  const int st = io::open(unit_, path_, spec);
  if (st != 0) fatalerr(1, kRoutine, " cannot open the record file " + path_, unit_, st);
}

FtcRecordFile::~FtcRecordFile() { io::close(unit_); }

void FtcRecordFile::write_bytes(std::span<const std::byte> b) {
  const int st = io::write_record(unit_, {b});
  if (st != 0) fatalerr(1, kRoutine, " write error on the record file " + path_, unit_, st);
}
void FtcRecordFile::write(std::span<const int> values) { write_bytes(std::as_bytes(values)); }
void FtcRecordFile::write(std::span<const double> values) { write_bytes(std::as_bytes(values)); }

void FtcRecordFile::read_bytes(std::span<std::byte> b, std::size_t elem, const char* routine) {
  const std::int64_t n = std::int64_t(b.size() / elem);
  std::int64_t bytes = 0;
  // The length is peeked before data move, so a record of another size is reported without filling
  // b. With 10 doubles wanted, b holds 80 bytes; a record of 64 bytes is reported as 10 wanted and
  // 8 found.
  int st = io::peek_record_length(unit_, bytes);
  if (st == io::kEof) fatalerr(1, routine, " end of the record file " + path_, n, 0);
  if (st != 0) fatalerr(1, routine, " read error on the record file " + path_, unit_, st);
  if (bytes != std::int64_t(b.size()))
    fatalerr(1, routine, " record of another length in " + path_ + ", words wanted and found", n,
             bytes / std::int64_t(elem));
  st = io::read_record(unit_, {b});
  if (st != 0) fatalerr(1, routine, " read error on the record file " + path_, unit_, st);
}
void FtcRecordFile::read(std::span<int> values, const char* routine) {
  read_bytes(std::as_writable_bytes(values), sizeof(int), routine);
}
void FtcRecordFile::read(std::span<double> values, const char* routine) {
  read_bytes(std::as_writable_bytes(values), sizeof(double), routine);
}

void FtcRecordFile::rewind() { io::rewind(unit_); }

}  // namespace xal
