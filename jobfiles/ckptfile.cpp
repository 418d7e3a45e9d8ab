// Files of unformatted records built field by field.
#include "jobfiles/ckptfile.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/fatal.h"
#include "framework/units.h"
#include "jobfiles/written.h"

namespace xal {

// Appends n raw bytes to the newest record, opening a first one if record() has not been called
// yet. That happens before the n == 0 return, so an empty first item still produces a record, and
// p may be null when n is 0.
void CkptOut::put(const void* p, std::size_t n) {
  if (recs_.empty()) record();
  if (n == 0) return;
  const auto* q = static_cast<const std::byte*>(p);
  recs_.back().insert(recs_.back().end(), q, q + n);
}
void CkptOut::io(std::string_view s, std::size_t n) {
  std::string t(s.substr(0, std::min(n, s.size())));
  t.resize(n, ' ');
  put(t.data(), n);
}

void CkptReader::refuse(std::string_view why) const {
  fatalerr(errnum_, module_, "Checkpoint file " + path_ + " " + std::string(why) + "; delete it to start anew");
}

void CkptReader::record() {
  // Checking the previous record first catches an unread tail before the buffer is overwritten;
  // the first call has no previous record to check.
  if (started_) done();
  started_ = true;
  std::int64_t n = 0;
  // The length is peeked so that b_ gets exactly the record's size, which get() and done() then
  // measure pos_ against.
  if (io::peek_record_length(unit_, n) != 0 || n < 0) refuse("ends before its last record");
  b_.assign(std::size_t(n), std::byte{0});
  if (io::read_record(unit_, {std::span<std::byte>(b_)}) != 0) refuse("cannot be read");
  pos_ = 0;
}
void CkptReader::get(void* p, std::size_t n) {
  // Tested before the copy, so memcpy does not read past b_: with 16 bytes held and pos_ at 12, a
  // double (8) is refused and an int (4) passes.
  if (pos_ + n > b_.size()) refuse("has a record shorter than this molecule needs");
  if (n == 0) return;  // an empty item may have no storage
  std::memcpy(p, b_.data() + pos_, n);
  pos_ += n;
}
void CkptReader::io(std::string& s, std::size_t n) {
  s.assign(n, ' ');
  get(s.data(), n);
}
void CkptReader::done() {
  if (pos_ != b_.size()) refuse("has a record longer than this molecule needs");
}

void ckpt_write_records(int unit, const std::string& path, const CkptOut& records,
                        std::string_view module) {
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  spec.form = io::Form::Unformatted;
  spec.staged = true;
  if (io::open(unit, path, spec) != 0) fatalerr(1, module, "Unable to write " + path);
  for (const std::vector<std::byte>& r : records.records())
    if (io::write_record(unit, {std::span<const std::byte>(r)}) != 0) {
      io::close(unit, true);
      fatalerr(1, module, "Unable to write " + path);
    }
  // The close is tested like the writes, and the path is noted as written only after it has
  // succeeded.
  if (io::close(unit) != 0) fatalerr(1, module, "Unable to replace " + path);
  note_written(path);
}

void ckpt_write(int unit, const std::string& path, std::string_view kind, int natoms, int ncentres,
                const CkptOut& records) {
  // The caller's records are copied behind a 16-byte first record (8 for kind, 4 for each count),
  // in the order ckpt_open reads them back.
  CkptOut all;
  all.record();
  all.io(kind, 8);
  all.io(natoms);
  all.io(ncentres);
  for (const std::vector<std::byte>& r : records.records()) {
    all.record();
    all.io_bytes(r);
  }
  ckpt_write_records(unit, path, all);
}

bool ckpt_open_records(CkptReader& r, int unit, const std::string& path) {
  if (!io::file_exists(path)) return false;
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.form = io::Form::Unformatted;
  if (io::open(unit, path, spec) != 0) r.refuse("cannot be opened");
  return true;
}

bool ckpt_open(CkptReader& r, int unit, const std::string& path, std::string_view kind, int natoms,
               int ncentres) {
  if (!ckpt_open_records(r, unit, path)) return false;
  r.record();
  std::string k;
  int n = 0, nc = 0;
  r.io(k, 8);
  // kind may have at most 8 characters here: 8 - kind.size() is unsigned and would wrap for a
  // longer one.
  if (k != std::string(kind) + std::string(8 - kind.size(), ' ')) r.refuse("was not written by this loop");
  r.io(n);
  r.io(nc);
  if (n != natoms || nc != ncentres)
    r.refuse("belongs to a molecule of " + std::to_string(n) + " atoms and " + std::to_string(nc) +
             " centres, not " + std::to_string(natoms) + " and " + std::to_string(ncentres));
  // The fingerprint record stays current; the caller's next record() moves on to the first data
  // record.
  return true;
}

void ckpt_close(int unit) { io::close(unit); }

void ckpt_remove(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  note_removed(path);
}

bool ckpt_written_by_job(const std::string& path) { return written_in_run(path); }

void ckpt_reset() { written_reset(); }

}  // namespace xal
