// A sequential record file of the FTC code (the sharp-grid file, the grid
// potentials): records of 32-bit integers or of doubles on a unit of the
// unit table, each record carrying its byte length. A read of another length, the end of the file or a system
// error stops the job with a fatal naming the file; so does a failed open
// or write.
#pragma once
#include <cstddef>
#include <span>
#include <string>

namespace xal {

class FtcRecordFile {
 public:
  enum class Mode { write, read };
  // Opens `path` on `unit`: for writing (created or replaced) or for
  // reading from its first record.
  FtcRecordFile(int unit, std::string path, Mode mode);
  ~FtcRecordFile();  // closes the unit and keeps the file
  FtcRecordFile(const FtcRecordFile&) = delete;
  FtcRecordFile& operator=(const FtcRecordFile&) = delete;

  void write(std::span<const int> values);
  void write(std::span<const double> values);
  // Reads the next record, which must hold exactly values.size() values;
  // `routine` is the routine word of a fatal report.
  void read(std::span<int> values, const char* routine);
  void read(std::span<double> values, const char* routine);
  void rewind();
  int unit() const { return unit_; }
  const std::string& path() const { return path_; }

 private:
  void write_bytes(std::span<const std::byte> b);
  void read_bytes(std::span<std::byte> b, std::size_t elem, const char* routine);
  int unit_;
  std::string path_;
};

}  // namespace xal
