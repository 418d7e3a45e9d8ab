// Internal helpers of the job-file routines: job file names, fixed-width
// records, fixed-field reads and the stops for file-layer failures.
// Not for use outside jobfiles/ (and framework/atoms, geomutil).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/units.h"

namespace xal::jfio {

// The job name (named text "jobname") followed by ext, e.g. ".control".
std::string job_file(std::string_view ext);

// Reads the next record of a formatted unit, blank-padded or cut to
// `width` columns. Returns the iostat (0, io::kEof, > 0 on error).
int read_fixed(int unit, std::string& line, int width = 80);
// As read_fixed, but an end of file or a read error stops the job with a
// message naming the routine, the file and `what` was being read.
void read_fixed_or_fail(int unit, std::string& line, int width, std::string_view routine,
                        std::string_view what);

// Writes one record; a write failure stops the job.
void write(int unit, std::string_view text, std::string_view routine);
// Writes the text cut after its last non-blank character.
void write_trimmed(int unit, std::string_view text, std::string_view routine);

// Opens a formatted sequential unit; returns false when the open fails.
bool try_open(int unit, const std::string& path, io::Status status);
// The same, but a failure stops the job naming the file.
void open_or_fail(int unit, const std::string& path, io::Status status,
                  std::string_view routine);
void close(int unit, bool del = false);

// Stops the job unless `path` is absent or a regular file that can be
// written, so that a later replacement cannot fail half way.
void check_replaceable(const std::string& path, std::string_view routine);
// Opens `unit` staged on `path` (io::OpenSpec::staged: the unit writes a
// copy that commit renames over the file) after check_replaceable; a
// failure stops the job naming the file. A stop before commit leaves the
// file as it was (the fatal-error routine removes the copy).
void open_staged(int unit, const std::string& path, const io::OpenSpec& spec,
                 std::string_view routine);
void open_staged(int unit, const std::string& path, io::Status status, std::string_view routine);
// Closes a staged unit, its copy replacing the file; a failure stops the
// job ("Unable to replace <file>") with the file as it was.
void commit(int unit, std::string_view routine);
// Replaces the file at `path` all or nothing: the lines go to a staged
// copy (unit 41), renamed over the file (keeping its permission bits). A
// leftover <job>.tempppxx beside it (the scratch copy of older runs) is
// removed when it is a regular file of this user.
void replace_file(const std::string& path, const std::vector<std::string>& lines,
                  std::string_view routine);
// The same for any content: `write` fills the staged copy, open on `unit`
// with `spec`, and returns false on a write error.
void replace_file_with(const std::string& path, const io::OpenSpec& spec,
                       const std::function<bool(int unit)>& write, std::string_view routine);

// Renames each file `from` over its `to` (same folder), all or nothing, so
// that files that belong together (.mos and .mob) stay a pair: a target
// that is a folder refuses the whole before the first rename, and when a
// later rename fails the earlier targets get their old files back (kept
// as hard links, else copies, beside them until the end). Returns false
// with `failed` naming the target that could not be replaced; the `from`
// files are then left for the caller to remove.
bool rename_together(const std::vector<std::pair<std::string, std::string>>& moves,
                     std::string& failed);

// Stops the job for a failure of the file layer: routine word `routine`,
// the message names the file behind `unit` (when known) and `what`.
[[noreturn]] void io_fail(std::string_view routine, int unit, std::string_view what);

// Blank-padded/cut copy of s to n characters.
std::string padto(std::string_view s, std::size_t n);
// First L characters of `line` equal to `key` (the shorter side padded
// with blanks), as the keyword searches compare.
bool key_matches(std::string_view line, int L, std::string_view key);

// Fixed-field input as formatted READ does it, on a record read with a
// format. Columns run from `pos` (0-based) and advance.
class FieldReader {
 public:
  explicit FieldReader(std::string_view rec) : rec_(rec) {}
  void skip(int n) { pos_ += n; }
  // Aw: w characters, blank-padded past the end of the record.
  std::string a(int w);
  // Iw: blanks ignored, an all-blank field reads 0. False when unreadable.
  bool i(int w, int& v);
  // Fw.d: blanks ignored, all-blank is 0, no point means d implied decimals.
  bool f(int w, int d, double& v);
  std::size_t pos() const { return pos_; }

 private:
  std::string field(int w);
  std::string_view rec_;
  std::size_t pos_ = 0;
};

// Formats an integer right-justified in w columns, widened to the digits
// it needs when it does not fit (instead of asterisks that cannot be read
// back by the free-format readers of these files).
std::string iwide(long long v, int w);
// Fw.d, widened in the same way; a value that needs more than `maxw`
// columns even so is written in exponent form.
std::string fwide(double v, int w, int d, int maxw = 40);

}  // namespace xal::jfio
