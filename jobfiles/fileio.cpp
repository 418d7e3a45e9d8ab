/*
 * Names, reads, writes and replaces job files for the routines that work on them, on top of the
 * numbered units of the io layer. Replacement runs in a fixed order: open_staged checks the target
 * and opens a copy, the caller writes its records, and commit closes the unit so that the copy
 * takes the file's place. Failures stop the job through fatalerr, except in the functions that
 * return a status or a bool. FieldReader cuts a record into columns; iwide and fwide write numbers
 * that may outgrow theirs.
 */
#include "jobfiles/fileio.h"
#include "jobfiles/written.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/textutil.h"

namespace xal::jfio {

std::string job_file(std::string_view ext) {
  return getchtrim(key::jobname) + std::string(ext);
}

std::string padto(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

bool key_matches(std::string_view line, int L, std::string_view key) {
  const std::size_t l = L > 0 ? std::size_t(L) : 0;
  // Both sides are padded to the longer of L and the key. With L = 6 and key "$end" the line "$end
  // " matches and "$ends " does not; with L = 3 the key's last letter meets a blank and the match
  // fails.
  const std::size_t n = std::max(l, key.size());
  return padto(line.substr(0, std::min(l, line.size())), n) == padto(key, n);
}

int read_fixed(int unit, std::string& line, int width) {
  const int rc = io::read_line(unit, line);
  if (rc != 0) {
    // A failed read still hands back a full-width blank line, so a caller that compares columns
    // neither sees old text nor runs past the end.
    line.assign(std::size_t(width), ' ');
    return rc;
  }
  line.resize(std::size_t(width), ' ');
  return 0;
}

[[noreturn]] void io_fail(std::string_view routine, int unit, std::string_view what) {
  std::string msg(what);
  const std::string path = io::unit_path(unit);
  if (!path.empty()) msg += " (file " + path + ")";
  fatalerr(0, routine, msg);
}

void read_fixed_or_fail(int unit, std::string& line, int width, std::string_view routine,
                        std::string_view what) {
  const int rc = read_fixed(unit, line, width);
  if (rc == io::kEof) io_fail(routine, unit, "End of file while reading " + std::string(what));
  if (rc != 0) io_fail(routine, unit, "Read error while reading " + std::string(what));
}

void write(int unit, std::string_view text, std::string_view routine) {
  if (io::write_line(unit, text) != 0) io_fail(routine, unit, "Write error");
}

void write_trimmed(int unit, std::string_view text, std::string_view routine) {
  write(unit, rtrim(text), routine);
}

bool try_open(int unit, const std::string& path, io::Status status) {
  io::OpenSpec spec;
  spec.status = status;
  return io::open(unit, path, spec) == 0;
}

void open_or_fail(int unit, const std::string& path, io::Status status,
                  std::string_view routine) {
  if (!try_open(unit, path, status))
    fatalerr(0, routine, "Unable to open file " + path + " on unit " + std::to_string(unit));
}

void close(int unit, bool del) { io::close(unit, del); }

void check_replaceable(const std::string& path, std::string_view routine) {
  struct stat st {};
  // A stat failure of any kind counts as an absent file here; what else may be wrong is left to
  // the open that follows.
  if (::stat(path.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode))
    fatalerr(0, routine, path + " is not a regular file and cannot be replaced");
  if (::access(path.c_str(), W_OK) != 0)
    fatalerr(0, routine, path + " is not writable and cannot be replaced");
}

void open_staged(int unit, const std::string& path, const io::OpenSpec& spec,
                 std::string_view routine) {
  check_replaceable(path, routine);
  io::OpenSpec s = spec;
  s.staged = true;
  if (io::open(unit, path, s) != 0)
    fatalerr(0, routine, "Unable to open file " + path + " on unit " + std::to_string(unit));
}

void open_staged(int unit, const std::string& path, io::Status status, std::string_view routine) {
  io::OpenSpec spec;
  spec.status = status;
  open_staged(unit, path, spec, routine);
}

void commit(int unit, std::string_view routine) {
  // Path and write state are fetched while the unit is still open, since both are needed after the
  // close. A close that fails stops the job before note_written, so a failed replacement is not
  // recorded as written.
  const std::string path = io::unit_path(unit);
  const bool failed = io::write_failure(unit) != 0;
  if (io::close(unit) != 0) fatalerr(0, routine, "Unable to replace " + path + (failed ? ": write error" : ""));
  note_written(path);
}

void replace_file_with(const std::string& path, const io::OpenSpec& spec,
                       const std::function<bool(int unit)>& write, std::string_view routine) {
  // A scratch copy an older run left beside the file, when a file of this
  // user, goes; the copy is now written at io::stage_path.
  namespace fs = std::filesystem;
  if (chvalexf(key::jobname)) {
    const std::string stale = (fs::path(path).parent_path() / fs::path(job_file(".tempppxx")).filename()).string();
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link of that name does not count as a regular
    // file and stays.
    if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(stale.c_str());
  }
  constexpr int kScratch = 41;
  io::OpenSpec s = spec;
  s.status = io::Status::Replace;
  open_staged(kScratch, path, s, routine);
  if (!write(kScratch)) {
    // The copy is deleted before the stop and commit is not reached, so the old file keeps its
    // place.
    io::close(kScratch, true);
    fatalerr(0, routine, "Unable to replace " + path + ": write error");
  }
  commit(kScratch, routine);
}

void replace_file(const std::string& path, const std::vector<std::string>& lines,
                  std::string_view routine) {
  replace_file_with(
      path, io::OpenSpec{},
      [&](int unit) {
        bool ok = true;
        // After the first failed record the rest are skipped, and the false result makes
        // replace_file_with drop the copy.
        for (const auto& l : lines) ok = ok && io::write_line(unit, l) == 0;
        return ok;
      },
      routine);
}

bool rename_together(const std::vector<std::pair<std::string, std::string>>& moves,
                     std::string& failed) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& move : moves)
    if (fs::is_directory(move.second, ec)) {
      failed = move.second;
      return false;
    }
  // The old file of each target done so far, kept beside it ("" when the
  // target did not exist) until every rename has succeeded.
  std::vector<std::string> kept;
  // kept[k] belongs to moves[k], because a name is pushed only after its rename has succeeded.
  // Errors go to ec, so one target that cannot be restored does not keep the others from being
  // tried.
  auto undo = [&] {
    for (std::size_t k = 0; k < kept.size(); ++k) {
      if (kept[k].empty())
        fs::remove(moves[k].second, ec);
      else
        fs::rename(kept[k], moves[k].second, ec);
    }
  };
  for (const auto& [from, to] : moves) {
    std::string keep;
    if (fs::exists(to, ec)) {
      keep = to + ".keep";
      // A hard link cannot be made over an existing name, so a leftover ".keep" goes first. The
      // link holds on to the old contents because the rename below only replaces the directory
      // entry of the target.
      fs::remove(keep, ec);
      const bool have = ::link(to.c_str(), keep.c_str()) == 0 ||
                        fs::copy_file(to, keep, fs::copy_options::overwrite_existing, ec);
      if (!have) {
        failed = to;
        undo();
        return false;
      }
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      failed = to;
      // The target that failed still has its old file, so only the spare name is dropped; undo
      // then restores the targets before it.
      if (!keep.empty()) fs::remove(keep, ec);
      undo();
      return false;
    }
    kept.push_back(keep);
  }
  for (const std::string& keep : kept)
    if (!keep.empty()) fs::remove(keep, ec);
  // Recorded only once every rename has succeeded, so a move that was undone does not count as
  // written.
  for (const auto& move : moves) note_written(move.second);
  return true;
}

std::string FieldReader::field(int w) {
  std::string f;
  // A start beyond the record gives an empty field, where substr would throw. The position
  // advances by w even so, which keeps the later fields in their columns.
  if (pos_ < rec_.size()) f = std::string(rec_.substr(pos_, std::size_t(w)));
  pos_ += std::size_t(w);
  return f;
}

std::string FieldReader::a(int w) { return padto(field(w), std::size_t(w)); }

namespace {
std::string squeeze(std::string_view f) {
  std::string s;
  for (char c : f)
    if (c != ' ') s += c;
  return s;
}
}  // namespace

bool FieldReader::i(int w, int& v) {
  // Blanks between digits go too, so "- 1 2" reads as -12. A sign alone is unreadable, and v is
  // changed only when the result is true.
  const std::string s = squeeze(field(w));
  if (s.empty()) {
    v = 0;
    return true;
  }
  std::size_t k = 0;
  if (s[0] == '+' || s[0] == '-') k = 1;
  if (k == s.size()) return false;
  for (std::size_t j = k; j < s.size(); ++j)
    if (s[j] < '0' || s[j] > '9') return false;
  // For a number too long even for long long, strtoll returns the limit of that type, which the
  // range test then refuses as well.
  const long long x = std::strtoll(s.c_str(), nullptr, 10);
  if (x < -2147483648LL || x > 2147483647LL) return false;
  v = int(x);
  return true;
}

bool FieldReader::f(int w, int d, double& v) { return fmt::read_F(field(w), d, v); }

std::string iwide(long long v, int w) {
  std::string s = fmt::I(v, w);
  if (s.find('*') == std::string::npos) return s;
  // The text length includes a minus sign: with w = 5 both 123456 and -12345 overflow and are
  // written in 6 columns.
  const std::string digits = std::to_string(v);
  return fmt::I(v, int(digits.size()));
}

std::string fwide(double v, int w, int d, int maxw) {
  std::string s = fmt::F(v, w, d);
  // Widens one column at a time: 12345.678 with d = 3 does not fit w = 8 and is written with 9.
  for (int ww = w + 1; s.find('*') != std::string::npos && ww <= maxw; ++ww) s = fmt::F(v, ww, d);
  if (s.find('*') == std::string::npos) return s;
  // Too wide for a fixed-point field: exponent form, still free-format readable.
  return fmt::E(v, d + 10, d + 1, 3);
}

}  // namespace xal::jfio
