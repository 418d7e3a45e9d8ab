// Files of unformatted records built field by field: the loop modules'
// checkpoints (.hesschk, .polchk, .scan).
//
// A record holds 4-byte integers and logicals (1 true, 0 false), 8-byte
// reals and texts as their bytes, framed as the unit table frames
// unformatted records. Files are written beside the old one and renamed
// over it, so a stop never leaves half a file.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xal {

// The records being written (CkptOut) and the reader (CkptReader) have the
// same record() and io(...) members, so that one function listing a file's
// records and fields serves both directions: record() starts the next
// record.
class CkptOut {
 public:
  void record() { recs_.emplace_back(); }
  void io(int v) { put(&v, 4); }
  void io(bool v) { io(v ? 1 : 0); }
  void io(double v) { put(&v, 8); }
  void io(std::span<const double> v) { put(v.data(), 8 * v.size()); }
  void io(std::span<const int> v) { put(v.data(), 4 * v.size()); }
  void io(std::span<double> v) { io(std::span<const double>(v)); }
  void io(std::span<int> v) { io(std::span<const int>(v)); }
  void io(std::string_view s, std::size_t n);  // cut or blank-padded to n
  void io_bytes(std::span<const std::byte> b) { put(b.data(), b.size()); }
  const std::vector<std::vector<std::byte>>& records() const { return recs_; }

 private:
  void put(const void* p, std::size_t n);
  std::vector<std::vector<std::byte>> recs_;
};

// Reads the records of a checkpoint in order; every read checks the length
// and a short or missing record stops the job naming the file.
class CkptReader {
 public:
  // A short or damaged file stops the job: fatal errnum of `module`.
  CkptReader(int unit, std::string path, std::string_view module = "FREQUENCY module", int errnum = 1)
      : unit_(unit), path_(std::move(path)), module_(module), errnum_(errnum) {}
  void record();  // the record read so far must be whole; reads the next
  void io(int& v) { get(&v, 4); }
  void io(bool& v) {
    int i = 0;
    io(i);
    v = i != 0;
  }
  void io(double& v) { get(&v, 8); }
  void io(std::span<double> v) { get(v.data(), 8 * v.size()); }
  void io(std::span<int> v) { get(v.data(), 4 * v.size()); }
  void io(std::string& s, std::size_t n);
  void done();  // the last record must have been read whole
  [[noreturn]] void refuse(std::string_view why) const;

 private:
  void get(void* p, std::size_t n);
  int unit_;
  std::string path_;
  std::string module_;
  int errnum_;
  std::vector<std::byte> b_;
  std::size_t pos_ = 0;
  bool started_ = false;
};

// Writes the records to path (unit `unit`) through a new file renamed over
// the old one; a failure stops the job (fatal 1 of `module`).
void ckpt_write_records(int unit, const std::string& path, const CkptOut& records,
                        std::string_view module = "FREQUENCY module");
// The same behind a fingerprint record: kind, atoms, centres.
void ckpt_write(int unit, const std::string& path, std::string_view kind, int natoms, int ncentres,
                const CkptOut& records);
// Opens a record file for reading; false when there is none.
bool ckpt_open_records(CkptReader& r, int unit, const std::string& path);
// Opens the checkpoint for reading and checks its fingerprint; false when
// there is no file. A file of another kind or other counts stops the job.
bool ckpt_open(CkptReader& r, int unit, const std::string& path, std::string_view kind, int natoms,
               int ncentres);
void ckpt_close(int unit);
// Removes the checkpoint (no error when it is absent).
void ckpt_remove(const std::string& path);
// Did this job write the checkpoint at path (and not remove it since)? One
// it did not write is an earlier job's: the state of a loop that job left
// unfinished, which a rerun's first pass of the loop meets.
bool ckpt_written_by_job(const std::string& path);
// Forgets the checkpoints written (tests: a new job in the same process).
void ckpt_reset();

}  // namespace xal
