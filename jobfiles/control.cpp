#include "jobfiles/control.h"

#include <algorithm>
#include <filesystem>

#include "framework/fatal.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "jobfiles/fileio.h"

namespace xal {
namespace {

constexpr int kWidth = 80;      // columns of a keyword-file line
constexpr int kScratch = 41;    // unit of the scratch copy
constexpr std::string_view kFd = "File IO routine <fdcntrl>";
constexpr std::string_view kNoEnd = "Unable to find $end marker in <control> file";

bool is_end(const std::string& line) { return line.compare(0, 4, "$end") == 0; }

// Reads lines from the start until the key (true, after the key line) or
// "$end" (false, after "$end"). With an empty key only "$end" is sought.
bool search(int unit, int L, std::string_view key, std::string& line) {
  io::rewind(unit);
  for (;;) {
    const int rc = jfio::read_fixed(unit, line, kWidth);
    if (rc == io::kEof) fatalerr(3, kFd, kNoEnd);
    if (rc != 0) jfio::io_fail(kFd, unit, "Read error in the keyword search");
    if (!key.empty() && jfio::key_matches(line, L, key)) return true;
    if (is_end(line)) return false;
  }
}

bool search(int unit, int L, std::string_view key) {
  std::string line;
  return search(unit, L, key, line);
}

// The scratch copy <job>.tempppxx; a copy left over from a crashed run is
// removed before the new one is made.
void open_scratch() {
  const std::string path = jfio::job_file(".tempppxx");
  std::error_code ec;
  std::filesystem::remove(path, ec);
  jfio::open_or_fail(kScratch, path, io::Status::New, kFd);
}

// Copies the rest of `unit` to the scratch copy; false (and no scratch
// file) when nothing follows.
bool save_rest(int unit) {
  std::string line;
  bool opened = false;
  for (;;) {
    const int rc = jfio::read_fixed(unit, line, kWidth);
    if (rc == io::kEof) break;
    if (rc != 0) jfio::io_fail(kFd, unit, "Read error while copying the control file");
    if (!opened) {
      open_scratch();
      opened = true;
    }
    jfio::write(kScratch, line, kFd);
  }
  return opened;
}

void restore_rest(int unit) {
  io::rewind(kScratch);
  std::string line;
  for (;;) {
    const int rc = jfio::read_fixed(kScratch, line, kWidth);
    if (rc == io::kEof) break;
    if (rc != 0) jfio::io_fail(kFd, kScratch, "Read error in the scratch copy");
    jfio::write_trimmed(unit, line, kFd);
  }
  jfio::close(kScratch, true);
}

// Positions the unit before the record just read and cuts the file there.
void cut_before_last(int unit) {
  io::backspace(unit);
  io::endfile(unit);
}

void write_all(int unit, const std::vector<std::string>& lines) {
  for (const auto& l : lines) jfio::write(unit, l, kFd);
}

}  // namespace

void rdcntrl(int unit, int L, std::string_view key, int type, int& ival, double& rval,
             std::string& cval) {
  constexpr std::string_view kRd = "File IO routine <rdcntrl>";
  io::rewind(unit);
  std::string line;
  for (;;) {
    const int rc = jfio::read_fixed(unit, line, kWidth);
    if (rc == io::kEof) {
      std::string msg = "Unable to find Keyword " + std::string(key) + " in <control> file";
      msg.resize(std::min(msg.size(), std::size_t(std::max(L, 0) + 41)));
      fatalerr(2, kRd, msg);
    }
    if (rc != 0) jfio::io_fail(kRd, unit, "Read error in the keyword search");
    if (jfio::key_matches(line, L, key)) break;
  }
  const std::size_t from = std::size_t(std::clamp(L, 0, kWidth));
  const std::string_view rest = std::string_view(line).substr(from);
  const std::string what = " for keyword " + std::string(key) + ": \"" + rtrim(line) + "\"";
  if (type == 0) return;
  if (type == 1) {
    ListReader r(rest);
    if (r.next_int(ival) != 0) jfio::io_fail(kRd, unit, "Unreadable integer" + what);
    return;
  }
  if (type == 2) {
    ListReader r(rest);
    if (r.next_real(rval) != 0) jfio::io_fail(kRd, unit, "Unreadable real" + what);
    return;
  }
  cval = jfio::padto(rest, 20);
  rmblank(20, cval, ival);
}

void fdcntrl(int unit, int L, std::string_view key, int& flag) {
  flag = search(unit, L, key) ? 0 : 1;
}

bool cntrl_has(int unit, int L, std::string_view key) { return search(unit, L, key); }

bool cntrl_find_line(int unit, int L, std::string_view key, std::string& line) {
  return search(unit, L, key, line);
}

void cntrl_ndummy(int unit, int& ndum1, int& ndum2) {
  ndum1 = ndum2 = 0;
  std::string line;
  if (!search(unit, 7, "$ndummy", line)) return;
  jfio::FieldReader r(line);
  r.skip(9);
  bool ok = r.i(4, ndum1);
  r.skip(2);
  ok = r.i(4, ndum2) && ok;
  if (!ok) jfio::io_fail(kFd, unit, "Unreadable $ndummy line: \"" + rtrim(line) + "\"");
}

bool cntrl_has_anywhere(int unit, int L, std::string_view key) {
  io::rewind(unit);
  std::string line;
  for (;;) {
    const int rc = jfio::read_fixed(unit, line, kWidth);
    if (rc == io::kEof) return false;
    if (rc != 0) jfio::io_fail(kFd, unit, "Read error in the keyword search");
    if (jfio::key_matches(line, L, key)) return true;
  }
}

void cntrl_insert_before_end(int unit, const std::vector<std::string>& lines) {
  search(unit, 0, {});
  const bool tail = save_rest(unit);
  search(unit, 0, {});
  cut_before_last(unit);
  write_all(unit, lines);
  jfio::write(unit, "$end", kFd);
  if (tail) restore_rest(unit);
}

void cntrl_replace(int unit, int L, std::string_view key, const std::vector<std::string>& entry,
                   bool del) {
  if (!search(unit, L, key)) {
    if (!del) cntrl_insert_before_end(unit, entry);
    return;
  }
  // The key line stands before "$end", so at least "$end" follows it.
  const bool saved = save_rest(unit);
  search(unit, L, key);
  cut_before_last(unit);
  if (!del) write_all(unit, entry);
  if (saved) restore_rest(unit);
}

void wrcntrl(int unit, int L, std::string_view key, int type, int ival, double rval,
             std::string_view cval) {
  if (type == -1) {
    cntrl_replace(unit, L, key, {}, true);
    return;
  }
  std::string line(key);
  const std::size_t l = std::size_t(std::max(L, 0));
  if (type == 1 || type == 2) {
    const std::string num = type == 1 ? jfio::iwide(ival, 6) : jfio::fwide(rval, 20, 10);
    line += " " + num;
    line.resize(std::min(line.size(), l + 1 + num.size()));
  } else if (type != 0) {
    line = rtrim(line + "  " + jfio::padto(cval, 20));
  }
  cntrl_replace(unit, L, key, {line}, false);
}

void AppendFile(int src, int dst, int n) {
  constexpr std::string_view kAp = "File IO routine <AppendFile>";
  int count = 0;
  std::string line;
  for (;;) {
    const int rc = jfio::read_fixed(src, line, kWidth);
    if (rc == io::kEof) break;
    if (rc != 0) jfio::io_fail(kAp, src, "Read error");
    jfio::write_trimmed(dst, line, kAp);
    if (++count == n) return;
  }
  if (n > 0 && count < n)
    fatalerr(11, kAp, "EOF reached before requested number of records appended", n, 0);
}

void CopyTxt(std::string_view src, std::string_view dst) {
  constexpr std::string_view kCp = "File IO routine <CopyTxt>";
  const std::string s(src), d(dst);
  std::error_code ec;
  if (std::filesystem::exists(d, ec) && std::filesystem::equivalent(s, d, ec)) return;
  jfio::open_or_fail(40, s, io::Status::Old, kCp);
  jfio::open_or_fail(41, d, io::Status::Replace, kCp);
  std::string line;
  for (;;) {
    const int rc = io::read_line(40, line);
    if (rc == io::kEof) break;
    if (rc != 0) jfio::io_fail(kCp, 40, "Read error");
    jfio::write_trimmed(41, line, kCp);
  }
  jfio::close(40);
  jfio::close(41);
}

void rmblank(int n, std::string& text, int& count) {
  if (n <= 0) {
    count = 0;
    return;
  }
  if (text.size() < std::size_t(n)) text.resize(std::size_t(n), ' ');
  count = 0;
  for (int i = 0; i < n; ++i)
    if (text[std::size_t(i)] != ' ') text[std::size_t(count++)] = text[std::size_t(i)];
  for (int i = count; i < n; ++i) text[std::size_t(i)] = ' ';
}

void uniqnam(int n, std::span<const std::string> names, int& ngroups, std::span<int> groups) {
  ngroups = 0;
  for (int i = 0; i < n; ++i) groups[std::size_t(i)] = 0;
  for (int i = 0; i < n; ++i) {
    if (groups[std::size_t(i)] != 0) continue;
    groups[std::size_t(i)] = ++ngroups;
    const std::string ni = jfio::padto(names[std::size_t(i)], 8);
    for (int j = i + 1; j < n; ++j)
      if (jfio::padto(names[std::size_t(j)], 8) == ni) groups[std::size_t(j)] = ngroups;
  }
}

}  // namespace xal
