// Unit table: Fortran-style numbered units on top of POSIX files.
//
// Formatted sequential units hold text records (lines). BACKSPACE steps back
// one record (no-op on the first), REWIND goes to the start, and a write
// after a read or BACKSPACE truncates the file after the record written.
// Unformatted sequential records carry a 64-bit byte count before and after
// the data, so they can be skipped both ways. Direct-access units have a
// fixed record length; record r (from 1) lives at offset (r-1)*reclen.
//
// Every call returns an iostat: 0 success, -1 end of file, >0 error.
// Nothing here calls fatalerr: callers decide what a failure means.
//
// Details (checked against gfortran, see tests/units_ref.inc):
// - End of file: a read at the end returns kEof and leaves the unit after
//   the end-of-file mark. One BACKSPACE then undoes that read (the next read
//   meets the end again); a second one steps before the last record.
// - Text records: a final line without a line end is a record; LF, CRLF
//   and a lone CR each end a line (so files from any system read alike);
//   records of any length come back whole. A write after an unterminated
//   last line starts a new line.
// - BACKSPACE costs the length of the record stepped over (a backward scan
//   through the buffer), not the size of the file.
// - Unformatted reads: asking more bytes than the record holds gives
//   kErrShortRecord with the unit after the record; asking fewer skips the
//   rest of it.
// - Direct access: a record never written inside the file reads as zeros, a
//   record beyond the end of the file is kErrBadRecord; a shorter write is
//   padded with zeros to the record length.
// - Scratch files are created in the scratch folder (set_scratch_folder;
//   the job sets its scratch directory there), else $TMPDIR, else /tmp,
//   without a name (O_TMPFILE, else created and unlinked at once): nothing
//   is left behind. Named files under the job's scratch prefix go at the
//   job's end (remove_job_scratch).
// - Direct access: short records are padded from a static zero block (no
//   allocation); records may be of any length.
// - Standard streams (open_std) are buffered; flush, close and close_all
//   write the buffer out but never close the descriptor.
// - The same file may be open on two units; their buffers are independent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace xal::io {

enum class Status { Old, New, Unknown, Scratch, Replace };
enum class Access { Sequential, Direct };
enum class Form { Formatted, Unformatted };

constexpr int kEof = -1;
// Error iostats.
constexpr int kErrSystem = 1;       // the operating system refused the operation
constexpr int kErrUnitOpen = 2;     // OPEN of a unit that is open
constexpr int kErrShortRecord = 3;  // read asks more bytes than the record holds
constexpr int kErrNotOpen = 4;      // the unit is not open
constexpr int kErrBadRecord = 5;    // direct access: record number < 1, record
                                    // beyond the end of file, or data longer
                                    // than the record length
constexpr int kErrWrongKind = 6;    // operation does not fit the unit's form/access
constexpr int kErrNotFound = 7;     // Status::Old and the file does not exist
constexpr int kErrExists = 8;       // Status::New and the file exists

struct OpenSpec {
  Status status = Status::Unknown;
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  std::int64_t reclen = 0;  // bytes, direct access only
  bool append = false;      // position at the end after opening
  // Staged: the unit works on a copy of the file (stage_path) that starts
  // as the file's content for Old and Unknown, empty for Replace and New.
  // A keep-close renames the copy over the file (with the file's
  // permission bits); a delete-close, a failed write or abandon_staged
  // removes the copy and leaves the file as it was. So a file a later job
  // reads is always the old one or the new one whole, whatever stops the
  // writer (a SIGKILL leaves the copy at stage_path, never a cut file).
  bool staged = false;
};

// Opens `unit` on `path` (ignored for Status::Scratch, which makes an
// anonymous file removed on close). Opening a unit that is open is an error
// (iostat 2). Status::New fails when the file exists, Old when it does not.
int open(int unit, const std::string& path, const OpenSpec& spec = {});
// Connects a unit to the process's standard stream (0 stderr, 5 stdin,
// 6 stdout) without a file name.
int open_std(int unit, int fd);
// Closes the unit; `del` removes the file (of a staged unit: the copy).
// Closing a unit that is not open does nothing and returns 0. A staged
// unit whose copy cannot replace the file returns an error.
int close(int unit, bool del = false);
// Closes every staged unit removing its copy (a job that stops with an
// error keeps the files as they were before the interrupted writes).
void abandon_staged();
// Where a staged copy of `target` goes: in the scratch folder (else
// $TMPDIR, else /tmp) when that lies on the file system of the target's
// folder, else beside the target as a hidden file; the name,
// "xal_stage_<process>_<serial>_<file name>" (beside with a leading dot),
// is this process's alone and is never a job file's. The signals that
// remove the run folders (scratchdir.h) remove these copies too.
std::string stage_path(const std::string& target);
void close_all();  // flushes and closes every unit (keep), scratch files vanish
void flush_all();  // flushes every unit (before starting a child process)

bool is_open(int unit);
bool file_exists(const std::string& path);
std::string unit_path(int unit);  // empty for scratch and standard streams

// Formatted sequential.
int read_line(int unit, std::string& line);  // line without its newline
// The next record as its first `ncol` columns, blank-padded to ncol (a
// fixed-width read); the line is all blanks when the read fails.
int read_cols(int unit, std::string& line, std::size_t ncol);
int write_line(int unit, std::string_view text);
// Writes text that may hold '\n': one record per line.
int write_lines(int unit, std::string_view text);
int backspace(int unit);
// True when the unit stands before its first record (BACKSPACE would do
// nothing); backward card searches stop there.
bool at_start(int unit);
// True when the last read of the unit met the end of the file (one
// BACKSPACE undoes that read).
bool at_end(int unit);
int rewind(int unit);
int endfile(int unit);  // truncate at the current position
int flush(int unit);

// Unformatted sequential: one record made of consecutive items.
int write_record(int unit, std::initializer_list<std::span<const std::byte>> items);
// Reads the next record into consecutive items; asking for more bytes than
// the record holds is an error (iostat 3); fewer leaves the rest unread.
int read_record(int unit, std::initializer_list<std::span<std::byte>> items);
int skip_record(int unit);
// Byte length of the next record without consuming it.
int peek_record_length(int unit, std::int64_t& bytes);

// Unformatted sequential positioning by byte offset (from 0): tell gives
// the offset of the next record, seek goes to an offset that tell gave
// (a record boundary); an offset outside 0..size is kErrBadRecord.
int seek(int unit, std::int64_t offset);
int tell(int unit, std::int64_t& offset);
// A serial number of the open that connected the unit (0 when not open):
// it changes whenever the unit is closed and opened again.
std::uint64_t open_id(int unit);
// Why the first write of the unit that failed failed (an errno value: EFBIG
// past the file-size limit, ENOSPC on a full disk), 0 when none failed since
// the unit was opened; what the unit still holds in its buffer is not
// written yet.
int write_failure(int unit);
// Formatted sequential: the number of records before the unit's position,
// i.e. the number (from 1) of the record the last read returned; 0 for a
// unit that is not open, of another kind or a standard stream.
int line_number(int unit);

// Folder for Status::Scratch files (empty: $TMPDIR, else /tmp).
void set_scratch_folder(std::string_view dir);
const std::string& scratch_folder();

// Scratch files of the job: every file that `open` connects (any status
// but Scratch) whose path is the job's scratch prefix followed by more
// characters is listed; remove_job_scratch closes the units still on them,
// deletes every listed file and empties the list, then removes the run
// folders with all they hold and releases the run locks (scratchdir.h):
// the job's end, however it ends. Other files, those of the job folder
// among them, are never listed. An empty prefix (the default) lists
// nothing. keep_after_job takes a file off the list: one a later job
// reads.
void set_scratch_prefix(std::string_view prefix);
void keep_after_job(const std::string& path);
void remove_job_scratch();

// Reads issued to the operating system since the program started (for
// tests and benchmarks that count them).
std::int64_t system_reads();

// Direct access, record numbers from 1.
int write_direct(int unit, std::int64_t rec, std::span<const std::byte> data);
int read_direct(int unit, std::int64_t rec, std::span<std::byte> data);

template <class T>
std::span<const std::byte> bytes_of(const T& v) {
  return std::as_bytes(std::span<const T>(&v, 1));
}
template <class T>
std::span<std::byte> bytes_of_mut(T& v) {
  return std::as_writable_bytes(std::span<T>(&v, 1));
}
template <class T>
std::span<const std::byte> bytes_of(const T* p, std::size_t n) {
  return std::as_bytes(std::span<const T>(p, n));
}
template <class T>
std::span<std::byte> bytes_of_mut(T* p, std::size_t n) {
  return std::as_writable_bytes(std::span<T>(p, n));
}

}  // namespace xal::io
