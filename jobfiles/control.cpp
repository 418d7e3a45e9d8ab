/*
 * Looks up, inserts, replaces and deletes "$key" lines in keyword files that close with "$end",
 * and holds a few text-file and name helpers. Lookups rewind the unit and scan it in 80-column
 * lines, so they do not depend on where the unit stood, but they do move it. Edits load the whole
 * file, locate the key or "$end" by index and hand the pieces to one rewrite step, which replaces
 * the file and leaves the unit open at its end. Most searches stop at "$end" and treat a file
 * without it as fatal; a few read on to the end of the file.
 */
#include "jobfiles/control.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "framework/fatal.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "jobfiles/fileio.h"

namespace xal {
namespace {

constexpr int kWidth = 80;      // columns of a keyword-file line
constexpr std::string_view kFd = "File IO routine <fdcntrl>";
constexpr std::string_view kNoEnd = "Unable to find $end marker in <control> file";

// A prefix test from column 1: an indented "$end" does not count, while "$end" followed by other
// text does.
bool is_end(const std::string& line) { return line.compare(0, 4, "$end") == 0; }

// Messages about a keyword file other than the control file (.basis,
// .basis2, a FILE option's basis) name it; the control file's keep their
// "<control> file".
bool other_keyword_file(int unit) {
  // A unit without a path counts as the control file, so its messages keep the "<control> file"
  // wording.
  const std::string path = io::unit_path(unit);
  return !path.empty() && !path.ends_with(".control");
}
std::string no_end_text(int unit) {
  return other_keyword_file(unit) ? "Unable to find $end marker in file " + io::unit_path(unit)
                                  : std::string(kNoEnd);
}

// Reads lines from the start until the key (true, after the key line) or
// "$end" (false, after "$end"). With an empty key only "$end" is sought.
bool search(int unit, int L, std::string_view key, std::string& line) {
  io::rewind(unit);
  for (;;) {
    const int rc = jfio::read_fixed(unit, line, kWidth);
    if (rc == io::kEof) fatalerr(3, kFd, no_end_text(unit));
    if (rc != 0) jfio::io_fail(kFd, unit, "Read error in the keyword search");
    if (!key.empty() && jfio::key_matches(line, L, key)) return true;
    if (is_end(line)) return false;
  }
}

bool search(int unit, int L, std::string_view key) {
  std::string line;
  return search(unit, L, key, line);
}

// Every line of the file, whole.
std::vector<std::string> all_lines(int unit) {
  io::rewind(unit);
  std::vector<std::string> v;
  std::string line;
  for (;;) {
    // Read whole rather than at 80 columns, so that text beyond column 80 survives a rewrite.
    const int rc = io::read_line(unit, line);
    if (rc == io::kEof) return v;
    if (rc != 0) jfio::io_fail(kFd, unit, "Read error while copying the control file");
    v.push_back(line);
  }
}

// Index of the first line of the key before "$end" (true), or of "$end"
// (false), searched as fdcntrl does. Neither: fatal 3.
bool locate(const std::vector<std::string>& v, int L, std::string_view key, std::size_t& at) {
  for (at = 0; at < v.size(); ++at) {
    // Only this copy is brought to 80 columns for the comparison; v keeps its lines. On both
    // returns `at` is a usable index, so a caller can insert at "$end" when the key is absent.
    const std::string line = jfio::padto(v[at], kWidth);
    if (!key.empty() && jfio::key_matches(line, L, key)) return true;
    if (is_end(line)) return false;
  }
  fatalerr(3, kFd, kNoEnd);
}

// The file of `unit` becomes: its first `keep` lines as they are, then
// `middle`, then its lines from `from` on, trailing blanks cut. The file
// is replaced all or nothing; the unit stands at its end afterwards.
void rewrite(int unit, const std::vector<std::string>& v, std::size_t keep,
             const std::vector<std::string>& middle, std::size_t from) {
  // keep equal to from inserts middle between two lines; from = keep + 1 replaces one line. Only
  // the lines after middle are trimmed here.
  std::vector<std::string> out(v.begin(), v.begin() + std::ptrdiff_t(keep));
  out.insert(out.end(), middle.begin(), middle.end());
  for (std::size_t i = from; i < v.size(); ++i) out.push_back(rtrim(v[i]));
  const std::string path = io::unit_path(unit);
  if (path.empty()) {
    // A scratch unit has no file to put beside: rewritten in place.
    io::rewind(unit);
    for (const auto& l : out) jfio::write(unit, l, kFd);
    // Ends the file after the last line written, so that nothing of a longer old content follows
    // it.
    io::endfile(unit);
    return;
  }
  jfio::replace_file(path, out, kFd);
  // The unit still refers to the file that was replaced, so it is closed and opened again on the
  // new one; the path had to be fetched before this close.
  io::close(unit);
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.append = true;
  if (io::open(unit, path, spec) != 0)
    fatalerr(0, kFd, "Unable to open file " + path + " again after its update");
}

}  // namespace

// Sets one result according to type: 1 ival, 2 rval, 0 none (the key only has to exist), and
// otherwise cval with its blanks removed and ival as its length. The key is sought in the whole
// file, also behind "$end"; a missing key is fatal.
void rdcntrl(int unit, int L, std::string_view key, int type, int& ival, double& rval,
             std::string& cval) {
  constexpr std::string_view kRd = "File IO routine <rdcntrl>";
  std::string line;
  if (cntrl_key_line(unit, L, key, line) == 0) {
    std::string msg = "Unable to find Keyword " + std::string(key) + " in <control> file";
    // The fixed words take 41 characters, so for "$natoms" with L = 7 the limit of 48 is the full
    // text; an L shorter than the key cuts the tail.
    msg.resize(std::min(msg.size(), std::size_t(std::max(L, 0) + 41)));
    if (other_keyword_file(unit))
      msg = "Unable to find Keyword " + std::string(key) + " in file " + io::unit_path(unit);
    fatalerr(2, kRd, msg);
  }
  // The clamp keeps the start within the 80 columns; substr throws on a start beyond the end of
  // the text.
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
  // For example "  STO 3G" after the key becomes "STO3G" followed by blanks, with ival = 5.
  rmblank(20, cval, ival);
}

// Returns the 1-based number of the first matching line, or 0 at the end of the file. Unlike
// search(), it neither stops at "$end" nor requires one.
int cntrl_key_line(int unit, int L, std::string_view key, std::string& line) {
  io::rewind(unit);
  for (int n = 1;; ++n) {
    const int rc = jfio::read_fixed(unit, line, kWidth);
    if (rc == io::kEof) return 0;
    if (rc != 0) jfio::io_fail("File IO routine <rdcntrl>", unit, "Read error in the keyword search");
    if (jfio::key_matches(line, L, key)) return n;
  }
}

void fdcntrl(int unit, int L, std::string_view key, int& flag) {
  // The flag is inverted: 0 means found, 1 means "$end" came first. The unit is left just after
  // that line, so a caller can read on from there.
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
  // Passes the seven-character key and two more columns; the counts then stand in columns 10-13
  // and 16-19.
  r.skip(9);
  bool ok = r.i(4, ndum1);
  r.skip(2);
  // The read comes before `&& ok`, so the second field is read even when the first one failed.
  ok = r.i(4, ndum2) && ok;
  if (!ok) jfio::io_fail(kFd, unit, "Unreadable $ndummy line: \"" + rtrim(line) + "\"");
  // Both counts are centres of $natoms: each at least 0, together at most all.
  int natoms = 0;
  std::string nline;
  bool have_natoms = false;
  if (search(unit, 7, "$natoms", nline)) {
    ListReader r(std::string_view(nline).substr(7));
    have_natoms = r.next_int(natoms) == 0;
  }
  // With $natoms 5, counts 3 and 2 pass and 3 and 3 stop the job. Without a readable $natoms only
  // the signs are checked. The sum is formed in 64 bits, so it cannot overflow.
  if (ndum1 < 0 || ndum2 < 0 || (have_natoms && std::int64_t(ndum1) + ndum2 > natoms))
    jfio::io_fail(kFd, unit,
                  "The $ndummy counts " + std::to_string(ndum1) + " and " + std::to_string(ndum2) +
                      " do not fit " + (have_natoms ? "$natoms " + std::to_string(natoms) : "the centres") +
                      " (each at least 0, their sum at most $natoms)");
}

bool cntrl_has_anywhere(int unit, int L, std::string_view key) {
  io::rewind(unit);
  std::string line;
  for (;;) {
    const int rc = jfio::read_fixed(unit, line, kWidth);
    // No "$end" is needed here: running out of lines simply means the key is absent.
    if (rc == io::kEof) return false;
    if (rc != 0) jfio::io_fail(kFd, unit, "Read error in the keyword search");
    if (jfio::key_matches(line, L, key)) return true;
  }
}

void cntrl_insert_before_end(int unit, const std::vector<std::string>& lines) {
  const std::vector<std::string> v = all_lines(unit);
  std::size_t end = 0;
  // The empty key makes locate() seek "$end" alone; using its index as both keep and from puts the
  // new lines directly before it.
  locate(v, 0, {}, end);
  rewrite(unit, v, end, lines, end);
}

void cntrl_replace(int unit, int L, std::string_view key, const std::vector<std::string>& entry,
                   bool del) {
  const std::vector<std::string> v = all_lines(unit);
  std::size_t at = 0;
  if (locate(v, L, key, at)) {
    rewrite(unit, v, at, del ? std::vector<std::string>{} : entry, at + 1);
  } else if (!del) {
    // An absent key is added before "$end"; deleting an absent key leaves the file untouched.
    rewrite(unit, v, at, entry, at);
  }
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
    // For "$nbasis", L = 7 and a 6-wide integer the limit is 14, the line's own length. Only an L
    // shorter than the key cuts anything, and then from the number's end.
    line.resize(std::min(line.size(), l + 1 + num.size()));
  } else if (type != 0) {
    line = rtrim(line + "  " + jfio::padto(cval, 20));
  }
  cntrl_replace(unit, L, key, {line}, false);
}

// Copies from where src stands, without a rewind, at most 80 columns per line. A positive n
// demands that many lines; with n of 0 or less the count never equals n, so copying runs to the
// end of the file.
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
  // Source and target may be one file under two names; then there is nothing to copy.
  if (std::filesystem::exists(d, ec) && std::filesystem::equivalent(s, d, ec)) return;
  jfio::open_or_fail(40, s, io::Status::Old, kCp);
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    const int rc = io::read_line(40, line);
    if (rc == io::kEof) break;
    if (rc != 0) jfio::io_fail(kCp, 40, "Read error");
    lines.push_back(rtrim(line));
  }
  // Everything is in memory and unit 40 closed before the target is replaced.
  jfio::close(40);
  // Written beside and renamed over, so a copy cut short never stands.
  jfio::replace_file(d, lines, kCp);
}

// Compacts the first n characters in place and refills with blanks: "a b c " with n = 6 gives "abc
// " and count 3. The write index never passes the read index, and characters beyond n stay as they
// are.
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

// Numbers equal names from 1 in order of first appearance: C, H, C, O gives groups 1, 2, 1, 3 and
// ngroups 3. Names are compared at 8 columns, and groups needs room for n entries, where 0 marks a
// name not yet grouped.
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

namespace {
double ctl_value(int unit, std::string_view key, int type) {
  int iv = 0;
  double rv = 0.0;
  std::string cv;
  rdcntrl(unit, int(key.size()), key, type, iv, rv, cv);
  // An int passes through double exactly, so ctl_int can cast it back without loss.
  return type == 1 ? iv : rv;
}
}  // namespace

int ctl_int(int unit, std::string_view key) { return int(ctl_value(unit, key, 1)); }
double ctl_real(int unit, std::string_view key) { return ctl_value(unit, key, 2); }

}  // namespace xal
