// Unit table on POSIX file descriptors with our own buffering.
//
// Each unit keeps a logical position `pos` (byte offset of the next record),
// the file size `size` (including bytes still in the write buffer), one read
// window and one pending write buffer that always ends at `size`.
#include "framework/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "framework/scratchdir.h"

namespace xal::io {
namespace {

constexpr std::size_t kBlock = 1 << 16;

// Zeros that pad short direct-access records (no allocation per record).
alignas(64) constexpr char kZeros[kBlock] = {};

std::string scratch_dir;          // folder of anonymous scratch files
std::string scratch_prefix;       // the job's scratch prefix
std::vector<std::string> job_scratch;  // files opened under it
std::uint64_t last_open_id = 0;   // serial of the most recent open
std::int64_t read_calls = 0;      // pread calls issued

struct Unit {
  std::uint64_t id = 0;  // serial of the open that connected it
  int fd = -1;
  std::string path;
  std::string copy;  // staged: the copy the unit works on (path is the target)
  bool scratch = false;
  bool stdstream = false;  // connected by open_std: never closed, no seeks
  bool readonly = false;   // opened without write permission
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  std::int64_t reclen = 0;
  std::int64_t pos = 0;
  std::int64_t size = 0;
  bool at_eof = false;  // the last read hit the end of file
  bool tail_open = false;  // formatted file whose last byte is no line end
  bool skip_lf = false;    // standard input: the last record ended with a CR
  // Read window: file bytes [roff, roff + rbuf.size()).
  std::string rbuf;
  std::int64_t roff = 0;
  // Pending writes: bytes [size - wbuf.size(), size).
  std::string wbuf;
  int write_errno = 0;  // why the first write that failed failed (0: none failed)
};

std::map<int, std::unique_ptr<Unit>>& table() {
  static std::map<int, std::unique_ptr<Unit>> t;
  return t;
}

Unit* find(int unit) {
  auto& t = table();
  auto it = t.find(unit);
  return it == t.end() ? nullptr : it->second.get();
}

// Records why a write of the unit failed (the first failure counts) and
// passes `ok` on.
bool noted(Unit& u, bool ok) {
  if (!ok && u.write_errno == 0) u.write_errno = errno != 0 ? errno : EIO;
  return ok;
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    n -= std::size_t(k);
  }
  return true;
}

bool pwrite_all(int fd, const char* p, std::size_t n, std::int64_t off) {
  while (n > 0) {
    ssize_t k = ::pwrite(fd, p, n, off);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    n -= std::size_t(k);
    off += k;
  }
  return true;
}

// Reads up to n bytes at off; returns the count read or -1.
std::int64_t pread_some(int fd, char* p, std::size_t n, std::int64_t off) {
  std::size_t got = 0;
  while (got < n) {
    ++read_calls;
    ssize_t k = ::pread(fd, p + got, n - got, off + std::int64_t(got));
    if (k < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (k == 0) break;
    got += std::size_t(k);
  }
  return std::int64_t(got);
}

int flush_unit(Unit& u) {
  if (u.wbuf.empty()) return 0;
  bool ok;
  if (u.stdstream) {
    ok = write_all(u.fd, u.wbuf.data(), u.wbuf.size());
  } else {
    ok = pwrite_all(u.fd, u.wbuf.data(), u.wbuf.size(), u.size - std::int64_t(u.wbuf.size()));
  }
  u.wbuf.clear();
  return noted(u, ok) ? 0 : 1;
}

// Drops the file beyond `at` (a sequential write makes its record the last).
int truncate_at(Unit& u, std::int64_t at) {
  if (at >= u.size) return 0;
  if (int rc = flush_unit(u)) return rc;
  if (!noted(u, ::ftruncate(u.fd, at) == 0)) return 1;
  u.size = at;
  u.tail_open = false;  // cut at a record start
  if (u.roff + std::int64_t(u.rbuf.size()) > at) {
    if (u.roff >= at) {
      u.rbuf.clear();
      u.roff = 0;
    } else {
      u.rbuf.resize(std::size_t(at - u.roff));
    }
  }
  return 0;
}

// Appends bytes at u.pos (== u.size after truncation) through the buffer.
int put(Unit& u, const char* p, std::size_t n) {
  if (u.readonly) return kErrSystem;
  if (u.stdstream) {
    u.wbuf.append(p, n);
    if (u.wbuf.size() >= kBlock) return flush_unit(u);
    return 0;
  }
  if (u.pos != u.size) {
    if (int rc = truncate_at(u, u.pos)) return rc;
  }
  if (n >= kBlock) {
    if (int rc = flush_unit(u)) return rc;
    if (!noted(u, pwrite_all(u.fd, p, n, u.size))) return 1;
  } else {
    u.wbuf.append(p, n);
  }
  u.size += std::int64_t(n);
  u.pos = u.size;
  if (u.wbuf.size() >= kBlock) return flush_unit(u);
  return 0;
}

// Makes the read window hold byte `off` (if the file has it). Returns false
// at end of file.
bool window_at(Unit& u, std::int64_t off) {
  if (off >= u.roff && off < u.roff + std::int64_t(u.rbuf.size())) return true;
  if (off >= u.size) return false;
  if (!u.wbuf.empty() && flush_unit(u) != 0) return false;
  u.rbuf.resize(kBlock);
  std::int64_t got = pread_some(u.fd, u.rbuf.data(), kBlock, off);
  if (got <= 0) {
    u.rbuf.clear();
    return false;
  }
  u.rbuf.resize(std::size_t(got));
  u.roff = off;
  return true;
}

// Copies n bytes at off into p (via the window for small reads). Returns the
// count copied.
std::int64_t get(Unit& u, std::int64_t off, char* p, std::int64_t n) {
  if (n <= 0) return 0;
  if (off + n > u.size) n = std::max<std::int64_t>(0, u.size - off);
  if (n >= std::int64_t(kBlock)) {
    if (flush_unit(u)) return -1;
    return pread_some(u.fd, p, std::size_t(n), off);
  }
  std::int64_t done = 0;
  while (done < n) {
    if (!window_at(u, off + done)) break;
    std::int64_t in = off + done - u.roff;
    std::int64_t k = std::min<std::int64_t>(n - done, std::int64_t(u.rbuf.size()) - in);
    std::memcpy(p + done, u.rbuf.data() + in, std::size_t(k));
    done += k;
  }
  return done;
}

// Loads the read window so that it ends at `end` (for backward scans).
bool window_before(Unit& u, std::int64_t end) {
  if (end > u.roff && end <= u.roff + std::int64_t(u.rbuf.size())) return true;
  if (!u.wbuf.empty() && flush_unit(u) != 0) return false;
  std::int64_t off = std::max<std::int64_t>(0, end - std::int64_t(kBlock));
  u.rbuf.resize(std::size_t(end - off));
  std::int64_t got = pread_some(u.fd, u.rbuf.data(), u.rbuf.size(), off);
  if (got != end - off) {
    u.rbuf.clear();
    return false;
  }
  u.roff = off;
  return true;
}

// Length of the text before the first line end (LF or CR) among n bytes;
// n when there is none.
std::size_t line_end(const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] == '\n' || b[i] == '\r') return i;
  return n;
}

char byte_at(Unit& u, std::int64_t off) {
  char c = 0;
  return get(u, off, &c, 1) == 1 ? c : '\0';
}

// Start of the text record that ends just before `end` (end > 0). Scans
// backwards through the window: the cost is the record's length. A record
// ends at LF, CRLF or a lone CR.
std::int64_t prev_line_start(Unit& u, std::int64_t end) {
  // The bytes before `end` are the previous record's line end (or its last
  // character when the file has no final line end); search before them.
  std::int64_t hi = end - 1;
  if (hi > 0 && byte_at(u, hi) == '\n' && byte_at(u, hi - 1) == '\r') --hi;
  while (hi > 0) {
    if (!window_before(u, hi)) return 0;
    const char* b = u.rbuf.data();
    for (std::int64_t i = hi - u.roff; i-- > 0;)
      if (b[i] == '\n' || b[i] == '\r') return u.roff + i + 1;
    hi = u.roff;
  }
  return 0;
}

bool is_seq_form(const Unit* u, Form f) {
  return u && u->access == Access::Sequential && u->form == f;
}

int open_fd_tmp() {
  std::string dir = scratch_dir;
  if (dir.empty()) {
    dir = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t && *t) dir = t;
  }
#ifdef O_TMPFILE
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string tmpl = dir + "/xalscrXXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd2 = ::mkstemp(name.data());
  if (fd2 >= 0) ::unlink(name.data());
  return fd2;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies the whole of file `from` to the descriptor `to`.
bool copy_into(const std::string& from, int to) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string buf(kBlock, '\0');
  std::int64_t off = 0;
  bool ok = true;
  for (;;) {
    const std::int64_t got = pread_some(fd, buf.data(), kBlock, off);
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!pwrite_all(to, buf.data(), std::size_t(got), off)) {
      ok = false;
      break;
    }
    off += got;
  }
  ::close(fd);
  return ok;
}

// Creates the staged copy of `target` (its content when `fill`); the
// descriptor, or -1.
int open_copy(const std::string& target, bool fill, std::string& copy) {
  copy = stage_path(target);
  int fd = ::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && errno == EEXIST) {
    // Left by a killed process that had this process's number.
    struct stat st {};
    if (::lstat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(copy.c_str());
    fd = ::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  }
  if (fd < 0) return -1;
  note_copy(copy);
  if (fill && !copy_into(target, fd)) {
    ::close(fd);
    ::unlink(copy.c_str());
    drop_copy(copy);
    return -1;
  }
  return fd;
}

// Ends a staged unit's copy: renamed over the target (`keep` and no write
// failed), else removed. False when a kept copy could not replace it.
bool finish_copy(Unit& u, bool keep) {
  bool ok = keep && u.write_errno == 0;
  if (ok) {
    struct stat st {};
    if (::stat(u.path.c_str(), &st) == 0) ::chmod(u.copy.c_str(), st.st_mode & 07777);
    ok = ::rename(u.copy.c_str(), u.path.c_str()) == 0;
  }
  if (!ok) ::unlink(u.copy.c_str());
  drop_copy(u.copy);
  return ok || !keep;
}

}  // namespace

std::string stage_path(const std::string& target) {
  static unsigned serial = 0;
  const auto slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string stem =
      "xal_stage_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_" + name;
  std::string dir = scratch_dir;
  if (dir.empty()) {
    dir = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t && *t) dir = t;
  }
  const std::string folder = folder_of(target);
  struct stat sd {}, sf {};
  if (::stat(dir.c_str(), &sd) == 0 && S_ISDIR(sd.st_mode) && ::stat(folder.c_str(), &sf) == 0 &&
      sd.st_dev == sf.st_dev)
    return (dir.ends_with('/') ? dir : dir + "/") + stem;
  return folder + "/." + stem;
}

int open(int unit, const std::string& path, const OpenSpec& how) {
  if (find(unit)) return kErrUnitOpen;
  if (how.access == Access::Direct && how.reclen <= 0) return kErrBadRecord;
  int fd = -1;
  std::string copy;
  const bool staged = how.staged && how.status != Status::Scratch;
  if (staged) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return kErrSystem;
    if (!exists && how.status == Status::Old) return kErrNotFound;
    if (exists && how.status == Status::New) return kErrExists;
    const bool fill = exists && (how.status == Status::Old || how.status == Status::Unknown);
    fd = open_copy(path, fill, copy);
    if (fd < 0) return kErrSystem;
  }
  if (!staged) switch (how.status) {
    case Status::Scratch:
      fd = open_fd_tmp();
      if (fd < 0) return kErrSystem;
      break;
    case Status::Old:
      fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return errno == ENOENT ? kErrNotFound : kErrSystem;
      break;
    case Status::New:
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) return errno == EEXIST ? kErrExists : kErrSystem;
      break;
    case Status::Unknown:
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return kErrSystem;
      break;
    case Status::Replace:
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) return kErrSystem;
      break;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return kErrSystem;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kErrSystem;
  }
  auto u = std::make_unique<Unit>();
  u->id = ++last_open_id;
  u->fd = fd;
  u->copy = copy;
  u->readonly = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
  u->scratch = how.status == Status::Scratch;
  if (!u->scratch) u->path = path;
  if (!u->scratch && !scratch_prefix.empty() && path.size() > scratch_prefix.size() &&
      path.compare(0, scratch_prefix.size(), scratch_prefix) == 0 &&
      std::find(job_scratch.begin(), job_scratch.end(), path) == job_scratch.end())
    job_scratch.push_back(path);
  u->form = how.form;
  u->access = how.access;
  u->reclen = how.reclen;
  u->size = st.st_size;
  u->pos = how.append ? u->size : 0;
  if (u->form == Form::Formatted && u->size > 0) {
    char last = '\n';
    if (pread_some(fd, &last, 1, u->size - 1) == 1) u->tail_open = last != '\n' && last != '\r';
  }
  table()[unit] = std::move(u);
  return 0;
}

int open_std(int unit, int fd) {
  if (find(unit)) return kErrUnitOpen;
  auto u = std::make_unique<Unit>();
  u->id = ++last_open_id;
  u->fd = fd;
  u->stdstream = true;
  table()[unit] = std::move(u);
  return 0;
}

int close(int unit, bool del) {
  auto& t = table();
  auto it = t.find(unit);
  if (it == t.end()) return 0;
  Unit& u = *it->second;
  int rc = flush_unit(u);
  if (!u.stdstream) {
    if (::close(u.fd) != 0 && rc == 0) rc = kErrSystem;
    if (!u.copy.empty()) {
      if (rc != 0 && u.write_errno == 0) u.write_errno = EIO;
      if (!finish_copy(u, !del) && rc == 0) rc = kErrSystem;
    } else if (del && !u.path.empty()) {
      ::unlink(u.path.c_str());
    }
  }
  t.erase(it);
  return rc;
}

void abandon_staged() {
  std::vector<int> staged;
  for (const auto& [n, u] : table())
    if (!u->copy.empty()) staged.push_back(n);
  for (int n : staged) close(n, true);
}

void close_all() {
  auto& t = table();
  while (!t.empty()) close(t.begin()->first);
}

void flush_all() {
  for (auto& [n, u] : table()) flush_unit(*u);
}

bool is_open(int unit) { return find(unit) != nullptr; }

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string unit_path(int unit) {
  Unit* u = find(unit);
  return u ? u->path : std::string();
}

int read_line(int unit, std::string& line) {
  Unit* u = find(unit);
  line.clear();
  if (!u) return kErrNotOpen;
  if (u->form != Form::Formatted || u->access != Access::Sequential) return kErrWrongKind;
  if (u->stdstream) {
    // Standard input: buffered reads, no positioning. A CR that ended the
    // last record may be the first half of a CRLF.
    for (;;) {
      if (u->roff >= std::int64_t(u->rbuf.size())) {
        u->rbuf.resize(kBlock);
        ssize_t k;
        do k = ::read(u->fd, u->rbuf.data(), kBlock);
        while (k < 0 && errno == EINTR);
        if (k <= 0) {
          u->rbuf.clear();
          u->roff = 0;
          u->skip_lf = false;
          if (line.empty()) return kEof;
          break;  // last line without a line end
        }
        u->rbuf.resize(std::size_t(k));
        u->roff = 0;
      }
      const char* b = u->rbuf.data() + u->roff;
      std::size_t avail = u->rbuf.size() - std::size_t(u->roff);
      if (u->skip_lf) {
        u->skip_lf = false;
        if (b[0] == '\n') {
          ++u->roff;
          continue;
        }
      }
      const std::size_t n = line_end(b, avail);
      line.append(b, n);
      if (n < avail) {
        u->skip_lf = b[n] == '\r';
        u->roff += std::int64_t(n + 1);
        break;
      }
      u->roff = std::int64_t(u->rbuf.size());
    }
    return 0;
  }
  if (u->pos >= u->size) {
    u->at_eof = true;
    return kEof;
  }
  std::int64_t p = u->pos;
  for (;;) {
    if (!window_at(*u, p)) break;  // final record without a line end
    std::int64_t in = p - u->roff;
    const char* b = u->rbuf.data() + in;
    std::size_t avail = u->rbuf.size() - std::size_t(in);
    const std::size_t n = line_end(b, avail);
    line.append(b, n);
    p += std::int64_t(n);
    if (n < avail) {
      const bool cr = b[n] == '\r';
      ++p;
      // CRLF: the LF belongs to the same line end.
      if (cr && window_at(*u, p) && u->rbuf[std::size_t(p - u->roff)] == '\n') ++p;
      break;
    }
  }
  u->pos = p;
  return 0;
}

int read_cols(int unit, std::string& line, std::size_t ncol) {
  const int st = read_line(unit, line);
  if (st != 0) line.clear();
  line.resize(ncol, ' ');
  return st;
}

int write_line(int unit, std::string_view text) {
  Unit* u = find(unit);
  if (!u) return kErrNotOpen;
  if (u->form != Form::Formatted || u->access != Access::Sequential) return kErrWrongKind;
  u->at_eof = false;
  if (u->readonly) return kErrSystem;
  if (u->stdstream) {
    u->wbuf.append(text);
    u->wbuf.push_back('\n');
    if (u->wbuf.size() >= kBlock) return flush_unit(*u);
    return 0;
  }
  if (u->pos != u->size) {
    if (int rc = truncate_at(*u, u->pos)) return rc;
  }
  if (u->tail_open) {
    // The file ends in a record without newline: end it before the new one.
    u->tail_open = false;
    u->wbuf.push_back('\n');
    u->size += 1;
    u->pos = u->size;
  }
  if (text.size() + 1 >= kBlock) {
    if (int rc = put(*u, text.data(), text.size())) return rc;
    return put(*u, "\n", 1);
  }
  u->wbuf.append(text);
  u->wbuf.push_back('\n');
  u->size += std::int64_t(text.size() + 1);
  u->pos = u->size;
  if (u->wbuf.size() >= kBlock) return flush_unit(*u);
  return 0;
}

int write_lines(int unit, std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      return write_line(unit, text.substr(start));
    }
    if (int rc = write_line(unit, text.substr(start, nl - start))) return rc;
    start = nl + 1;
  }
}

int backspace(int unit) {
  Unit* u = find(unit);
  if (!u) return kErrNotOpen;
  if (u->stdstream || u->access != Access::Sequential) return kErrWrongKind;
  if (u->at_eof) {
    // After an end-of-file read the unit sits past the end-of-file mark;
    // one BACKSPACE goes back before the mark, i.e. after the last record.
    u->at_eof = false;
    u->pos = u->size;
    return 0;
  }
  if (u->pos <= 0) return 0;
  if (u->form == Form::Formatted) {
    u->pos = prev_line_start(*u, u->pos);
    return 0;
  }
  std::int64_t len = 0;
  if (u->pos < 16 || get(*u, u->pos - 8, reinterpret_cast<char*>(&len), 8) != 8) return kErrSystem;
  if (len < 0 || len > u->pos - 16) return kErrSystem;
  u->pos -= len + 16;
  return 0;
}

bool at_start(int unit) {
  Unit* u = find(unit);
  return u && !u->stdstream && u->pos == 0 && !u->at_eof;
}

bool at_end(int unit) {
  const Unit* u = find(unit);
  return u && u->at_eof;
}

int rewind(int unit) {
  Unit* u = find(unit);
  if (!u) return kErrNotOpen;
  if (u->stdstream) return 0;
  u->at_eof = false;
  u->pos = 0;
  return flush_unit(*u);
}

int endfile(int unit) {
  Unit* u = find(unit);
  if (!u) return kErrNotOpen;
  if (u->stdstream) return 0;
  u->at_eof = false;
  return truncate_at(*u, u->pos);
}

int flush(int unit) {
  Unit* u = find(unit);
  if (!u) return kErrNotOpen;
  return flush_unit(*u) ? kErrSystem : 0;
}

int write_record(int unit, std::initializer_list<std::span<const std::byte>> items) {
  Unit* u = find(unit);
  if (!is_seq_form(u, Form::Unformatted)) return u ? kErrWrongKind : kErrNotOpen;
  if (u->stdstream) return kErrWrongKind;
  u->at_eof = false;
  std::int64_t len = 0;
  for (auto& s : items) len += std::int64_t(s.size());
  const char* lp = reinterpret_cast<const char*>(&len);
  if (put(*u, lp, 8)) return kErrSystem;
  for (auto& s : items)
    if (!s.empty() && put(*u, reinterpret_cast<const char*>(s.data()), s.size())) return kErrSystem;
  if (put(*u, lp, 8)) return kErrSystem;
  return 0;
}

namespace {
int record_length_at(Unit& u, std::int64_t& len) {
  if (u.pos >= u.size) return kEof;
  if (get(u, u.pos, reinterpret_cast<char*>(&len), 8) != 8) return kErrSystem;
  if (len < 0 || len > u.size - u.pos - 16) return kErrSystem;  // no overflow for any len
  return 0;
}
}  // namespace

int read_record(int unit, std::initializer_list<std::span<std::byte>> items) {
  Unit* u = find(unit);
  if (!is_seq_form(u, Form::Unformatted)) return u ? kErrWrongKind : kErrNotOpen;
  std::int64_t len = 0;
  if (int rc = record_length_at(*u, len)) {
    if (rc == kEof) u->at_eof = true;
    return rc;
  }
  std::int64_t off = u->pos + 8, left = len;
  int rc = 0;
  for (auto& s : items) {
    std::int64_t want = std::int64_t(s.size());
    std::int64_t take = std::min(want, left);
    if (take > 0 && get(*u, off, reinterpret_cast<char*>(s.data()), take) != take) {
      rc = kErrSystem;
      break;
    }
    off += take;
    left -= take;
    if (take < want) {
      rc = kErrShortRecord;
      break;
    }
  }
  u->pos += len + 16;
  return rc;
}

int skip_record(int unit) {
  Unit* u = find(unit);
  if (!u) return kErrNotOpen;
  if (u->access != Access::Sequential || u->stdstream) return kErrWrongKind;
  if (u->form == Form::Formatted) {
    std::string dummy;
    return read_line(unit, dummy);
  }
  std::int64_t len = 0;
  if (int rc = record_length_at(*u, len)) {
    if (rc == kEof) u->at_eof = true;
    return rc;
  }
  u->pos += len + 16;
  return 0;
}

int peek_record_length(int unit, std::int64_t& bytes) {
  Unit* u = find(unit);
  if (!is_seq_form(u, Form::Unformatted)) return u ? kErrWrongKind : kErrNotOpen;
  return record_length_at(*u, bytes);
}

int write_direct(int unit, std::int64_t rec, std::span<const std::byte> data) {
  Unit* u = find(unit);
  if (!u) return kErrNotOpen;
  if (u->access != Access::Direct) return kErrWrongKind;
  if (rec < 1 || std::int64_t(data.size()) > u->reclen) return kErrBadRecord;
  if (u->readonly || flush_unit(*u)) return kErrSystem;
  const std::int64_t off = (rec - 1) * u->reclen;
  // A short record is padded with zeros to the record length, from the
  // static zero block: data and padding in one call when the pad fits it.
  const char* p = reinterpret_cast<const char*>(data.data());
  const std::size_t n = data.size(), pad = std::size_t(u->reclen) - n;
  std::size_t done = 0;
  if (pad > 0 && pad <= kBlock) {
    iovec iov[2] = {{const_cast<char*>(p), n}, {const_cast<char*>(kZeros), pad}};
    ssize_t k;
    do {
      k = ::pwritev(u->fd, iov, 2, off);
    } while (k < 0 && errno == EINTR);
    if (!noted(*u, k >= 0)) return kErrSystem;
    done = std::size_t(k);
  }
  // What one call did not write (a long pad, or a partial write).
  if (done < n && !noted(*u, pwrite_all(u->fd, p + done, n - done, off + std::int64_t(done))))
    return kErrSystem;
  for (std::size_t at = std::max(done, n); at < n + pad;) {
    const std::size_t k = std::min(kBlock, n + pad - at);
    if (!noted(*u, pwrite_all(u->fd, kZeros, k, off + std::int64_t(at)))) return kErrSystem;
    at += k;
  }
  u->size = std::max(u->size, off + u->reclen);
  // Keep the read window coherent.
  if (off < u->roff + std::int64_t(u->rbuf.size()) && off + u->reclen > u->roff) u->rbuf.clear();
  return 0;
}

int read_direct(int unit, std::int64_t rec, std::span<std::byte> data) {
  Unit* u = find(unit);
  if (!u) return kErrNotOpen;
  if (u->access != Access::Direct) return kErrWrongKind;
  if (rec < 1 || std::int64_t(data.size()) > u->reclen) return kErrBadRecord;
  std::int64_t off = (rec - 1) * u->reclen;
  if (off + u->reclen > u->size) return kErrBadRecord;
  std::int64_t n = std::int64_t(data.size());
  if (n > 0 && pread_some(u->fd, reinterpret_cast<char*>(data.data()), std::size_t(n), off) != n)
    return kErrSystem;
  return 0;
}

int seek(int unit, std::int64_t offset) {
  Unit* u = find(unit);
  if (!is_seq_form(u, Form::Unformatted)) return u ? kErrWrongKind : kErrNotOpen;
  if (u->stdstream) return kErrWrongKind;
  if (offset < 0 || offset > u->size) return kErrBadRecord;
  u->at_eof = false;
  u->pos = offset;
  return 0;
}

int tell(int unit, std::int64_t& offset) {
  Unit* u = find(unit);
  if (!is_seq_form(u, Form::Unformatted)) return u ? kErrWrongKind : kErrNotOpen;
  if (u->stdstream) return kErrWrongKind;
  offset = u->pos;
  return 0;
}

int line_number(int unit) {
  Unit* u = find(unit);
  if (!is_seq_form(u, Form::Formatted) || u->stdstream) return 0;
  // Line ends as prev_line_start reads them: LF, CRLF, a lone CR.
  int n = 0;
  char prev = 0;
  char buf[4096];
  for (std::int64_t off = 0; off < u->pos;) {
    const std::int64_t got = get(*u, off, buf, std::min<std::int64_t>(sizeof buf, u->pos - off));
    if (got <= 0) break;
    for (std::int64_t i = 0; i < got; ++i) {
      const char c = buf[i];
      if (c == '\n' ? prev != '\r' : c == '\r') ++n;
      prev = c;
    }
    off += got;
  }
  // A last record without a line end (the unit at the end of the file).
  if (u->pos > 0 && u->pos == u->size && prev != '\n' && prev != '\r') ++n;
  return n;
}

int write_failure(int unit) {
  const Unit* u = find(unit);
  return u ? u->write_errno : 0;
}

std::uint64_t open_id(int unit) {
  const Unit* u = find(unit);
  return u ? u->id : 0;
}

void set_scratch_folder(std::string_view dir) { scratch_dir.assign(dir); }
const std::string& scratch_folder() { return scratch_dir; }

void set_scratch_prefix(std::string_view prefix) { scratch_prefix.assign(prefix); }

void keep_after_job(const std::string& path) {
  job_scratch.erase(std::remove(job_scratch.begin(), job_scratch.end(), path), job_scratch.end());
}

void remove_job_scratch() {
  std::vector<int> open_on;
  for (const auto& [n, u] : table())
    if (!u->path.empty() &&
        std::find(job_scratch.begin(), job_scratch.end(), u->path) != job_scratch.end())
      open_on.push_back(n);
  for (int n : open_on) close(n, true);
  for (const std::string& p : job_scratch) ::unlink(p.c_str());
  job_scratch.clear();
  remove_run_folders();
}

std::int64_t system_reads() { return read_calls; }

}  // namespace xal::io
