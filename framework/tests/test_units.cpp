// Unit table tests.
//  GfortranScenarios  read/write/BACKSPACE/REWIND/ENDFILE sequences against
//                     gfortran's transcript and final file bytes (units_ref.inc),
//                     formatted and unformatted.
//  Open               OPEN status table, a second OPEN of a unit, CLOSE
//                     keep/delete, scratch files vanish, operations on the
//                     wrong kind of unit.
//  Formatted          records without final newline, long and CRLF lines,
//                     BACKSPACE through a large deck in reverse.
//  Unformatted        several items per record, short records, peeking,
//                     skipping both ways, records larger than the buffer.
//  Direct             record placement, holes, records past the end, > 2 GB
//                     offsets, records longer than the zero block.
//  Seek/scratch       byte-offset positioning of unformatted units, open
//                     serials, scratch files in the scratch folder.
//  JobScratch         the job's scratch files removed at its end, the rest kept.
//  StdStreams         units on a pipe: buffered writes reach it on flush /
//                     close_all; reading lines from it.
//  Staged             staged units: the file is the old one until a
//                     keep-close, the new one whole after it; a delete-close,
//                     abandon_staged or a failed write leave it as it was;
//                     an update in place (read, then write) and direct access
//                     work on the copy; copies go to the scratch folder.
//  WriteFailure       a write to a full device is remembered with its reason
//                     for each kind of unit; a good unit has none.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <limits>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
namespace fs = std::filesystem;

class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    io::close_all();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = xaltest::make_temp_dir(std::string("units-") + info->name());
  }
  void TearDown() override {
    io::close_all();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string slurp(const std::string& name) const {
    std::ifstream f(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  void put_file(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  fs::path dir_;
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

std::string hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h.push_back(d[c >> 4]);
    h.push_back(d[c & 15]);
  }
  return h;
}

struct Scenario {
  bool formatted;
  const char* ops;
  const char* transcript;
  const char* file_hex;
};

constexpr Scenario kScenarios[] = {
#include "units_ref.inc"
};

TEST_F(Units, GfortranScenarios) {
  int n = 0;
  for (const Scenario& sc : kScenarios) {
    const std::string name = "s" + std::to_string(n++) + ".dat";
    io::OpenSpec how;
    how.status = io::Status::Replace;
    how.form = sc.formatted ? io::Form::Formatted : io::Form::Unformatted;
    ASSERT_EQ(io::open(40, path(name), how), 0);
    std::vector<std::string> trans;
    for (const std::string& op : split(sc.ops, '|')) {
      switch (op[0]) {
        case 'w':
          if (sc.formatted) {
            ASSERT_EQ(io::write_line(40, op.substr(1)), 0);
          } else {
            const int k = std::stoi(op.substr(1));
            std::vector<std::int64_t> v(static_cast<std::size_t>(k));
            for (int i = 0; i < k; ++i) v[std::size_t(i)] = 100 * k + i + 1;
            ASSERT_EQ(io::write_record(40, {io::bytes_of(v.data(), v.size())}), 0);
          }
          break;
        case 'r': {
          int rc;
          std::string text;
          if (sc.formatted) {
            rc = io::read_line(40, text);
          } else {
            std::int64_t v = 0;
            rc = io::read_record(40, {io::bytes_of_mut(v)});
            text = std::to_string(v);
          }
          trans.push_back(rc < 0 ? "eof" : rc > 0 ? "err" : "ok:" + text);
          break;
        }
        case 'b':
          ASSERT_EQ(io::backspace(40), 0);
          break;
        case 'R':
          ASSERT_EQ(io::rewind(40), 0);
          break;
        case 'E':
          ASSERT_EQ(io::endfile(40), 0);
          break;
      }
    }
    ASSERT_EQ(io::close(40), 0);
    EXPECT_EQ(split(sc.transcript, '|'), trans) << sc.ops;
    EXPECT_EQ(hex(slurp(name)), sc.file_hex) << sc.ops;
  }
}

TEST_F(Units, OpenStatusTable) {
  struct Case {
    io::Status status;
    bool exists;
    int rc;
    const char* after;  // file content afterwards, nullptr: no file
  } cases[] = {
      {io::Status::Old, false, io::kErrNotFound, nullptr},
      {io::Status::Old, true, 0, "old\n"},
      {io::Status::New, true, io::kErrExists, "old\n"},
      {io::Status::New, false, 0, ""},
      {io::Status::Unknown, true, 0, "old\n"},
      {io::Status::Unknown, false, 0, ""},
      {io::Status::Replace, true, 0, ""},
      {io::Status::Replace, false, 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "f" + std::to_string(n++);
    if (c.exists) put_file(name, "old\n");
    io::OpenSpec how;
    how.status = c.status;
    EXPECT_EQ(io::open(41, path(name), how), c.rc) << "case " << n;
    EXPECT_EQ(io::is_open(41), c.rc == 0);
    io::close(41);
    EXPECT_EQ(io::file_exists(path(name)), c.after != nullptr) << "case " << n;
    if (c.after) {
      EXPECT_EQ(slurp(name), c.after) << "case " << n;
    }
  }
}

TEST_F(Units, SecondOpenCloseAndPaths) {
  ASSERT_EQ(io::open(42, path("a")), 0);
  EXPECT_EQ(io::open(42, path("b")), io::kErrUnitOpen);
  EXPECT_FALSE(io::file_exists(path("b")));
  EXPECT_EQ(io::unit_path(42), path("a"));
  io::write_line(42, "kept");
  EXPECT_EQ(io::close(42), 0);
  EXPECT_EQ(slurp("a"), "kept\n");
  EXPECT_EQ(io::close(42), 0) << "closing a closed unit is harmless";
  ASSERT_EQ(io::open(42, path("a")), 0);
  EXPECT_EQ(io::close(42, true), 0);
  EXPECT_FALSE(io::file_exists(path("a")));
  EXPECT_EQ(io::open(42, dir_.string()), io::kErrSystem) << "a directory is no file";
  EXPECT_FALSE(io::is_open(42));
}

TEST_F(Units, ScratchFilesAreAnonymousAndVanish) {
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", dir_.c_str(), 1);
  io::OpenSpec how;
  how.status = io::Status::Scratch;
  ASSERT_EQ(io::open(43, "ignored", how), 0);
  how.form = io::Form::Unformatted;
  ASSERT_EQ(io::open(44, "", how), 0);
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_EQ(io::unit_path(43), "");
  EXPECT_FALSE(io::file_exists(path("ignored")));
  ASSERT_EQ(io::write_line(43, "deck line"), 0);
  ASSERT_EQ(io::rewind(43), 0);
  std::string l;
  ASSERT_EQ(io::read_line(43, l), 0);
  EXPECT_EQ(l, "deck line");
  io::close_all();
  EXPECT_FALSE(io::is_open(43));
  EXPECT_TRUE(fs::is_empty(dir_)) << "no scratch file is left behind";
}

TEST_F(Units, WrongKindAndUnopenedUnit) {
  io::OpenSpec unf;
  unf.form = io::Form::Unformatted;
  ASSERT_EQ(io::open(45, path("u"), unf), 0);
  ASSERT_EQ(io::open(46, path("f")), 0);
  std::string l;
  std::int64_t v = 0;
  EXPECT_EQ(io::read_line(45, l), io::kErrWrongKind);
  EXPECT_EQ(io::write_line(45, "x"), io::kErrWrongKind);
  EXPECT_EQ(io::write_record(46, {io::bytes_of(v)}), io::kErrWrongKind);
  EXPECT_EQ(io::read_direct(46, 1, io::bytes_of_mut(v)), io::kErrWrongKind);
  EXPECT_EQ(io::read_line(47, l), io::kErrNotOpen);
  EXPECT_EQ(io::backspace(47), io::kErrNotOpen);
  EXPECT_EQ(io::flush(47), io::kErrNotOpen);
  if (geteuid() != 0) {  // root writes anywhere
    put_file("ro", "line\n");
    fs::permissions(dir_ / "ro", fs::perms::owner_read);
    io::OpenSpec old;
    old.status = io::Status::Old;
    ASSERT_EQ(io::open(47, path("ro"), old), 0) << "a read-only file opens for reading";
    EXPECT_EQ(io::read_line(47, l), 0);
    EXPECT_EQ(io::write_line(47, "x"), io::kErrSystem);
  }
}

TEST_F(Units, FormattedRecords) {
  const std::string big(200000, 'x');
  put_file("d", "first\r\n\nlast line " + big + "\nno newline");
  io::OpenSpec how;
  how.status = io::Status::Old;
  ASSERT_EQ(io::open(48, path("d"), how), 0);
  std::vector<std::string> got;
  std::string l;
  while (io::read_line(48, l) == 0) got.push_back(l);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "first") << "CRLF ends a record";
  EXPECT_EQ(got[1], "");
  EXPECT_EQ(got[2], "last line " + big) << "long records are returned whole";
  EXPECT_EQ(got[3], "no newline") << "a final line without newline is a record";
  // BACKSPACE after EOF, then over the unterminated last record.
  ASSERT_EQ(io::backspace(48), 0);
  ASSERT_EQ(io::backspace(48), 0);
  ASSERT_EQ(io::read_line(48, l), 0);
  EXPECT_EQ(l, "no newline");
  ASSERT_EQ(io::backspace(48), 0);
  ASSERT_EQ(io::backspace(48), 0);
  ASSERT_EQ(io::read_line(48, l), 0);
  EXPECT_EQ(l.size(), big.size() + 10);
  // write_lines splits at '\n'; appending keeps the file.
  io::close(48);
  how.status = io::Status::Unknown;
  how.append = true;
  ASSERT_EQ(io::open(48, path("d"), how), 0);
  ASSERT_EQ(io::write_lines(48, "p\nq"), 0);
  io::close(48);
  const std::string all = slurp("d");
  EXPECT_EQ(all.substr(all.size() - 15), "no newline\np\nq\n")
      << "a new record starts after an unterminated last line";
}

// Every line-end style gives the same records, read forwards and stepped
// back over.
TEST_F(Units, LineEndStyles) {
  struct Case {
    const char* text;
    const char* why;
  } const cases[] = {
      {"one\n\nthree\n", "LF"},
      {"one\r\n\r\nthree\r\n", "CRLF"},
      {"one\r\rthree\r", "lone CR"},
      {"one\r\rthree", "lone CR, last line without a line end"},
      {"one\r\n\rthree\n", "mixed"},
  };
  for (const Case& c : cases) {
    put_file("ends", c.text);
    io::OpenSpec how;
    how.status = io::Status::Old;
    ASSERT_EQ(io::open(50, path("ends"), how), 0);
    std::vector<std::string> got;
    std::string l;
    while (io::read_line(50, l) == 0) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "", "three"})) << c.why;
    io::backspace(50);  // undo the end-of-file read
    for (int k = 2; k >= 0; --k) {
      ASSERT_EQ(io::backspace(50), 0);
      ASSERT_EQ(io::read_line(50, l), 0);
      EXPECT_EQ(l, got[std::size_t(k)]) << c.why << ", stepping back to record " << k + 1;
      ASSERT_EQ(io::backspace(50), 0);
    }
    EXPECT_TRUE(io::at_start(50)) << c.why;
    io::close(50);
  }
}

TEST_F(Units, BackspaceWalksALargeDeckInReverse) {
  constexpr int kLines = 20000;
  ASSERT_EQ(io::open(49, path("deck")), 0);
  for (int i = 1; i <= kLines; ++i) io::write_line(49, "card " + std::to_string(i));
  io::rewind(49);
  std::string l;
  while (io::read_line(49, l) == 0) {
  }
  io::backspace(49);  // undo the end-of-file read
  // Read, step back twice: the driver's backward card search.
  for (int i = kLines; i >= 1; --i) {
    ASSERT_EQ(io::backspace(49), 0);
    ASSERT_EQ(io::read_line(49, l), 0);
    ASSERT_EQ(l, "card " + std::to_string(i));
    ASSERT_EQ(io::backspace(49), 0);
  }
  EXPECT_TRUE(io::at_start(49));
  ASSERT_EQ(io::backspace(49), 0) << "no-op on the first record";
  ASSERT_EQ(io::read_line(49, l), 0);
  EXPECT_EQ(l, "card 1");
  EXPECT_FALSE(io::at_start(49));
}

TEST_F(Units, UnformattedRecords) {
  io::OpenSpec how;
  how.form = io::Form::Unformatted;
  ASSERT_EQ(io::open(50, path("tape"), how), 0);
  const char name[8] = {'s', ' ', 'm', 'a', 't', 'r', 'i', 'x'};
  std::int32_t len = 3;
  const double a[3] = {1.5, -2.0, 3.25};
  std::vector<double> big(20000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = double(i) * 0.5;
  ASSERT_EQ(io::write_record(50, {io::bytes_of(name, 8), io::bytes_of(len), io::bytes_of(len),
                                  io::bytes_of(a, 3)}),
            0);
  ASSERT_EQ(io::write_record(50, {io::bytes_of(big.data(), big.size())}), 0);
  ASSERT_EQ(io::write_record(50, {io::bytes_of(len)}), 0);
  ASSERT_EQ(io::rewind(50), 0);

  std::int64_t bytes = 0;
  ASSERT_EQ(io::peek_record_length(50, bytes), 0);
  EXPECT_EQ(bytes, 8 + 4 + 4 + 24);
  char nm[8];
  std::int32_t l1 = 0, l2 = 0;
  double b[3] = {};
  ASSERT_EQ(io::read_record(50, {io::bytes_of_mut(nm, 8), io::bytes_of_mut(l1)}), 0)
      << "reading the head leaves the rest of the record";
  EXPECT_EQ(std::string(nm, 8), "s matrix");
  EXPECT_EQ(l1, 3);
  ASSERT_EQ(io::peek_record_length(50, bytes), 0);
  EXPECT_EQ(bytes, 8 * 20000) << "the read moved past the whole record";
  ASSERT_EQ(io::backspace(50), 0);
  ASSERT_EQ(io::read_record(50, {io::bytes_of_mut(nm, 8), io::bytes_of_mut(l1),
                                 io::bytes_of_mut(l2), io::bytes_of_mut(b, 3)}),
            0);
  EXPECT_EQ(b[2], 3.25);
  std::vector<double> back(20000);
  ASSERT_EQ(io::read_record(50, {io::bytes_of_mut(back.data(), back.size())}), 0);
  EXPECT_EQ(back, big);
  // Asking more than the record holds: error, positioned after the record.
  double four[4];
  ASSERT_EQ(io::backspace(50), 0);
  ASSERT_EQ(io::backspace(50), 0);
  EXPECT_EQ(io::read_record(50, {io::bytes_of_mut(nm, 8), io::bytes_of_mut(l1),
                                 io::bytes_of_mut(l2), io::bytes_of_mut(four, 4)}),
            io::kErrShortRecord);
  ASSERT_EQ(io::skip_record(50), 0);
  std::int32_t last = 0;
  ASSERT_EQ(io::read_record(50, {io::bytes_of_mut(last)}), 0);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(io::skip_record(50), io::kEof);
  EXPECT_EQ(io::peek_record_length(50, bytes), io::kEof);
  EXPECT_EQ(io::read_record(50, {io::bytes_of_mut(last)}), io::kEof);
}

// A length marker beyond the file (a damaged or foreign file) is an error
// for every length, the largest ones included (no overflow in the test).
TEST_F(Units, RecordLengthBeyondTheFile) {
  for (const std::int64_t marker : {std::int64_t(100), std::numeric_limits<std::int64_t>::max() - 8,
                                    std::numeric_limits<std::int64_t>::max()}) {
    {
      std::ofstream f(path("bad"), std::ios::binary | std::ios::trunc);
      const char pad[24] = {};
      f.write(reinterpret_cast<const char*>(&marker), 8);
      f.write(pad, 24);
      f.write(reinterpret_cast<const char*>(&marker), 8);
    }
    io::OpenSpec how;
    how.form = io::Form::Unformatted;
    how.status = io::Status::Old;
    ASSERT_EQ(io::open(50, path("bad"), how), 0);
    std::int64_t bytes = 0;
    EXPECT_EQ(io::peek_record_length(50, bytes), io::kErrSystem) << marker;
    EXPECT_EQ(io::skip_record(50), io::kErrSystem) << marker;
    io::close(50);
    how.append = true;  // backspacing from the end reads the closing marker
    ASSERT_EQ(io::open(50, path("bad"), how), 0);
    EXPECT_EQ(io::backspace(50), io::kErrSystem) << marker;
    io::close(50);
  }
}

TEST_F(Units, DirectAccess) {
  io::OpenSpec how;
  how.form = io::Form::Unformatted;
  how.access = io::Access::Direct;
  how.reclen = 16;
  ASSERT_EQ(io::open(51, path("da"), how), 0);
  const double r3[2] = {3.0, 33.0};
  const double r1[1] = {1.0};
  ASSERT_EQ(io::write_direct(51, 3, io::bytes_of(r3, 2)), 0);
  ASSERT_EQ(io::write_direct(51, 1, io::bytes_of(r1, 1)), 0) << "short record, zero padded";
  double got[2] = {-1, -1};
  ASSERT_EQ(io::read_direct(51, 3, io::bytes_of_mut(got, 2)), 0);
  EXPECT_EQ(got[1], 33.0);
  ASSERT_EQ(io::read_direct(51, 1, io::bytes_of_mut(got, 2)), 0);
  EXPECT_EQ(got[0], 1.0);
  EXPECT_EQ(got[1], 0.0);
  ASSERT_EQ(io::read_direct(51, 2, io::bytes_of_mut(got, 2)), 0) << "a hole reads as zeros";
  EXPECT_EQ(got[0], 0.0);
  EXPECT_EQ(io::read_direct(51, 4, io::bytes_of_mut(got, 2)), io::kErrBadRecord);
  EXPECT_EQ(io::read_direct(51, 0, io::bytes_of_mut(got, 2)), io::kErrBadRecord);
  const double three[3] = {};
  EXPECT_EQ(io::write_direct(51, 1, io::bytes_of(three, 3)), io::kErrBadRecord);
  // Past 2 GB (sparse file).
  const std::int64_t far = (std::int64_t(1) << 32) / 16 + 7;
  ASSERT_EQ(io::write_direct(51, far, io::bytes_of(r3, 2)), 0);
  ASSERT_EQ(io::read_direct(51, far, io::bytes_of_mut(got, 2)), 0);
  EXPECT_EQ(got[0], 3.0);
  io::close(51);
  EXPECT_EQ(fs::file_size(dir_ / "da"), std::uintmax_t(far * 16));
  EXPECT_EQ(io::open(51, path("x"), [] {
              io::OpenSpec s;
              s.access = io::Access::Direct;
              return s;
            }()),
            io::kErrBadRecord)
      << "direct access needs a record length";
}

TEST_F(Units, DirectAccessLongRecords) {
  // Records longer than the 64 KiB zero block: short writes are padded in
  // pieces, full ones written whole; each reads back with zeros after its data.
  struct {
    std::int64_t reclen;
    std::size_t words;  // written
  } cases[] = {{8, 1}, {8 * 9000, 1}, {8 * 9000, 8999}, {3 << 20, 5}, {3 << 20, (3 << 20) / 8}};
  for (const auto& c : cases) {
    io::OpenSpec how;
    how.form = io::Form::Unformatted;
    how.access = io::Access::Direct;
    how.reclen = c.reclen;
    ASSERT_EQ(io::open(53, path("long"), how), 0);
    const std::size_t all = std::size_t(c.reclen) / 8;
    std::vector<double> full(all, -3.5), mine(c.words);
    for (std::size_t k = 0; k < c.words; ++k) mine[k] = 1.0 + double(k);
    ASSERT_EQ(io::write_direct(53, 2, io::bytes_of(full.data(), all)), 0);
    ASSERT_EQ(io::write_direct(53, 2, io::bytes_of(mine.data(), c.words)), 0);
    std::vector<double> got(all, -1.0);
    ASSERT_EQ(io::read_direct(53, 2, io::bytes_of_mut(got.data(), all)), 0);
    for (std::size_t k = 0; k < all; ++k)
      ASSERT_EQ(got[k], k < c.words ? 1.0 + double(k) : 0.0) << c.reclen << " word " << k;
    io::close(53, true);
  }
}

TEST_F(Units, SeekAndTellByByteOffset) {
  io::OpenSpec how;
  how.form = io::Form::Unformatted;
  ASSERT_EQ(io::open(54, path("seq"), how), 0);
  std::vector<std::int64_t> at;
  for (std::int32_t k = 1; k <= 4; ++k) {
    std::int64_t off = -1;
    ASSERT_EQ(io::tell(54, off), 0);
    at.push_back(off);
    const std::vector<double> body(std::size_t(k) * 5000, k);
    ASSERT_EQ(io::write_record(54, {io::bytes_of(k), io::bytes_of(body.data(), body.size())}), 0);
  }
  EXPECT_EQ(at[1], 16 + 4 + 8 * 5000) << "a record costs its data and two lengths";
  for (int k : {3, 1, 2, 4}) {  // the last read leaves the unit at the end
    ASSERT_EQ(io::seek(54, at[std::size_t(k - 1)]), 0);
    std::int32_t got = 0;
    ASSERT_EQ(io::read_record(54, {io::bytes_of_mut(got)}), 0);
    EXPECT_EQ(got, k);
  }
  std::int64_t end = 0;
  ASSERT_EQ(io::tell(54, end), 0);
  EXPECT_EQ(io::read_record(54, {}), io::kEof);
  ASSERT_EQ(io::seek(54, at[0]), 0) << "a seek also leaves the end of file";
  EXPECT_EQ(io::skip_record(54), 0);
  EXPECT_EQ(io::seek(54, end + 1), io::kErrBadRecord);
  EXPECT_EQ(io::seek(54, -1), io::kErrBadRecord);
  ASSERT_EQ(io::open(55, path("text")), 0);
  EXPECT_EQ(io::seek(55, 0), io::kErrWrongKind);
  EXPECT_EQ(io::seek(56, 0), io::kErrNotOpen);
  // A unit opened again has a new serial.
  const std::uint64_t first = io::open_id(54);
  EXPECT_NE(first, 0u);
  io::close(54);
  EXPECT_EQ(io::open_id(54), 0u);
  ASSERT_EQ(io::open(54, path("seq"), how), 0);
  EXPECT_NE(io::open_id(54), first);
}

// Descriptors of this process whose file lies in `folder`.
int open_files_in(const fs::path& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (!ec && target.rfind(folder.string() + "/", 0) == 0) ++n;
  }
  return n;
}

TEST_F(Units, ScratchFilesGoToTheScratchFolder) {
  const fs::path scr = dir_ / "scr";
  fs::create_directory(scr);
  io::OpenSpec how;
  how.status = io::Status::Scratch;
  how.form = io::Form::Unformatted;
  io::set_scratch_folder(scr.string() + "/");
  EXPECT_EQ(io::scratch_folder(), scr.string() + "/");
  ASSERT_EQ(io::open(57, "", how), 0);
  EXPECT_EQ(open_files_in(scr), 1);
  EXPECT_TRUE(fs::is_empty(scr)) << "the scratch file has no name";
  io::close(57);
  EXPECT_EQ(open_files_in(scr), 0);
  // A missing folder is an error, not a silent move elsewhere.
  io::set_scratch_folder((dir_ / "none").string());
  EXPECT_EQ(io::open(57, "", how), io::kErrSystem);
  io::set_scratch_folder("");
  ASSERT_EQ(io::open(57, "", how), 0) << "no folder set: $TMPDIR or /tmp";
  EXPECT_EQ(open_files_in(scr), 0);
  io::close(57);
}

// The job's scratch files: what was opened under the prefix goes at the
// job's end, open or closed; a file kept for a later job, the job folder's
// files, a file named as the prefix itself, files under a shorter job
// name's prefix and anonymous scratch files are left alone.
TEST_F(Units, JobScratchFilesGoAtTheJobsEnd) {
  const std::string prefix = path("xal_scr_job");
  struct Case {
    const char* name;
    bool open_at_end;  // still on a unit when the job ends
    bool kept;         // handed to a later job
    bool removed;
  };
  const Case cases[] = {
      {"xal_scr_job.11", true, false, true},   {"xal_scr_job.14", true, true, false},
      {"xal_scr_job.dii", false, false, true}, {"xal_scr_job.grid.001", false, false, true},
      {"xal_scr_job_tmp.20", true, false, true}, {"job.control", false, false, false},
      {"xal_scr_jo.11", false, false, false},  {"xal_scr_job", false, false, false},
  };
  io::set_scratch_prefix(prefix);
  int unit = 60;
  for (const Case& c : cases) {
    put_file(c.name, "x\n");  // an earlier file is listed as well when opened
    io::OpenSpec how;
    how.status = io::Status::Unknown;
    ASSERT_EQ(io::open(unit, path(c.name), how), 0) << c.name;
    if (c.kept) io::keep_after_job(path(c.name));
    if (!c.open_at_end) io::close(unit);
    ++unit;
  }
  io::OpenSpec scratch;
  scratch.status = io::Status::Scratch;
  io::set_scratch_folder(dir_.string() + "/");
  ASSERT_EQ(io::open(unit, "", scratch), 0);
  io::remove_job_scratch();
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
  EXPECT_FALSE(io::is_open(60)) << "the unit of a removed file is closed";
  EXPECT_TRUE(io::is_open(61)) << "a kept file's unit stays open";
  EXPECT_TRUE(io::is_open(unit)) << "anonymous scratch units are not the list's";
  // The list is empty now; without a prefix nothing is listed.
  io::close_all();
  io::set_scratch_prefix("");
  io::set_scratch_folder("");
  io::OpenSpec how;
  ASSERT_EQ(io::open(60, path("xal_scr_job.12"), how), 0);
  io::close(60);
  io::remove_job_scratch();
  EXPECT_TRUE(fs::exists(dir_ / "xal_scr_job.12"));
}

// /dev/full takes no byte (ENOSPC): the unit remembers the first write
// that failed, however the unit writes.
TEST_F(Units, WriteFailureIsRemembered) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const double rec[4] = {1, 2, 3, 4};
  io::OpenSpec fmt, unf, dir;
  unf.form = io::Form::Unformatted;
  dir.form = io::Form::Unformatted;
  dir.access = io::Access::Direct;
  dir.reclen = sizeof rec;
  ASSERT_EQ(io::open(21, "/dev/full", fmt), 0);
  ASSERT_EQ(io::open(22, "/dev/full", unf), 0);
  ASSERT_EQ(io::open(23, "/dev/full", dir), 0);
  ASSERT_EQ(io::open(24, path("good.txt"), fmt), 0);
  EXPECT_EQ(io::write_failure(21), 0) << "nothing written yet";
  EXPECT_EQ(io::write_line(21, "a line"), 0) << "held in the buffer";
  EXPECT_NE(io::flush(21), 0);
  EXPECT_EQ(io::write_record(22, {io::bytes_of(rec, 4)}), 0);
  EXPECT_NE(io::flush(22), 0);
  EXPECT_NE(io::write_direct(23, 1, io::bytes_of(rec, 4)), 0);
  EXPECT_EQ(io::write_line(24, "a line"), 0);
  EXPECT_EQ(io::flush(24), 0);
  for (int u : {21, 22, 23}) EXPECT_EQ(io::write_failure(u), ENOSPC) << "unit " << u;
  EXPECT_EQ(io::write_failure(24), 0);
  EXPECT_EQ(io::write_failure(99), 0) << "a unit not open";
  io::close_all();
}

TEST_F(Units, StdStreamsOnPipes) {
  int out[2], in[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(io::open_std(52, out[1]), 0);
  EXPECT_EQ(io::open_std(52, out[1]), io::kErrUnitOpen);
  io::write_line(52, " JOB FINISHED");
  io::close_all();  // must flush, and must not close the descriptor
  ASSERT_EQ(write(out[1], "!", 1), 1);
  char buf[64] = {};
  ASSERT_EQ(read(out[0], buf, sizeof buf), 15);
  EXPECT_EQ(std::string(buf), " JOB FINISHED\n!");

  ASSERT_EQ(write(in[1], "a\nb\rc\r\nd", 8), 8);
  close(in[1]);
  ASSERT_EQ(io::open_std(53, in[0]), 0);
  std::string l;
  for (const char* want : {"a", "b", "c", "d"}) {
    EXPECT_EQ(io::read_line(53, l), 0);
    EXPECT_EQ(l, want) << "LF, CR and CRLF end lines on a stream too";
  }
  EXPECT_EQ(io::read_line(53, l), io::kEof);
  EXPECT_EQ(io::backspace(53), io::kErrWrongKind);
  io::close_all();
  for (int fd : {out[0], out[1], in[0]}) close(fd);
}

// Staged units: how each end of the writer leaves the file.
TEST_F(Units, StagedEnds) {
  struct Case {
    const char* name;
    io::Status status;
    int end;  // 0 keep-close, 1 delete-close, 2 abandon_staged
    const char* after;
  };
  const Case cases[] = {
      {"replace kept", io::Status::Replace, 0, "new\n"},
      {"replace deleted", io::Status::Replace, 1, "old\n"},
      {"replace abandoned", io::Status::Replace, 2, "old\n"},
      {"update kept", io::Status::Old, 0, "old\nnew\n"},
      {"update abandoned", io::Status::Unknown, 2, "old\n"},
  };
  io::set_scratch_folder(dir_.string());
  for (const Case& c : cases) {
    put_file("f.grad", "old\n");
    ::chmod(path("f.grad").c_str(), 0640);
    io::OpenSpec spec;
    spec.status = c.status;
    spec.staged = true;
    ASSERT_EQ(io::open(1, path("f.grad"), spec), 0) << c.name;
    EXPECT_EQ(io::unit_path(1), path("f.grad")) << "messages name the file";
    std::string line;
    if (c.status != io::Status::Replace) {
      ASSERT_EQ(io::read_line(1, line), 0) << c.name;
      EXPECT_EQ(line, "old") << c.name;
    }
    ASSERT_EQ(io::write_line(1, "new"), 0);
    ASSERT_EQ(io::flush(1), 0);
    EXPECT_EQ(slurp("f.grad"), "old\n") << c.name << ": untouched while written";
    if (c.end == 2) {
      io::abandon_staged();
      EXPECT_FALSE(io::is_open(1));
    } else {
      EXPECT_EQ(io::close(1, c.end == 1), 0) << c.name;
    }
    EXPECT_EQ(slurp("f.grad"), c.after) << c.name;
    struct stat st {};
    ::stat(path("f.grad").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << c.name << ": permission bits kept";
    int left = 0;
    for (const auto& e : fs::directory_iterator(dir_)) left += e.path().filename() != "f.grad";
    EXPECT_EQ(left, 0) << c.name << ": no copy left";
  }
  // A file that did not exist appears only at the keep-close.
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  spec.staged = true;
  ASSERT_EQ(io::open(2, path("new.mos"), spec), 0);
  EXPECT_FALSE(fs::exists(path("new.mos")));
  EXPECT_EQ(io::close(2), 0);
  EXPECT_TRUE(fs::exists(path("new.mos")));
  spec.status = io::Status::Old;
  EXPECT_EQ(io::open(2, path("absent"), spec), io::kErrNotFound);
  io::set_scratch_folder("");
}

// Direct access on a staged copy of an existing file, and the copy's place:
// the scratch folder on the file's file system, beside the file otherwise.
TEST_F(Units, StagedDirectAndPlace) {
  io::set_scratch_folder(dir_.string());
  const std::string f = path("d.hess");
  {
    io::OpenSpec spec{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, 8};
    ASSERT_EQ(io::open(3, f, spec), 0);
    const double a = 1.5, b = 2.5;
    ASSERT_EQ(io::write_direct(3, 1, io::bytes_of(a)), 0);
    ASSERT_EQ(io::write_direct(3, 2, io::bytes_of(b)), 0);
    ASSERT_EQ(io::close(3), 0);
  }
  io::OpenSpec spec{io::Status::Old, io::Form::Unformatted, io::Access::Direct, 8};
  spec.staged = true;
  ASSERT_EQ(io::open(3, f, spec), 0);
  double v = 0;
  ASSERT_EQ(io::read_direct(3, 2, io::bytes_of_mut(v)), 0);
  EXPECT_EQ(v, 2.5);
  v = 7.0;
  ASSERT_EQ(io::write_direct(3, 1, io::bytes_of(v)), 0);
  ASSERT_EQ(io::close(3), 0);
  std::ifstream in(f, std::ios::binary);
  double both[2] = {};
  in.read(reinterpret_cast<char*>(both), sizeof both);
  EXPECT_EQ(both[0], 7.0);
  EXPECT_EQ(both[1], 2.5);

  const std::string here = io::stage_path(f);
  EXPECT_EQ(fs::path(here).parent_path(), dir_) << here;
  EXPECT_NE(here, io::stage_path(f)) << "each copy has a name of its own";
  EXPECT_EQ(fs::path(here).filename().string().rfind("xal_stage_" + std::to_string(::getpid()) + "_", 0), 0u)
      << here;
  // /proc is another file system: the copy of a file in this folder goes
  // beside it, hidden.
  io::set_scratch_folder("/proc");
  const std::string beside = io::stage_path(f);
  EXPECT_EQ(fs::path(beside).parent_path(), dir_) << beside;
  EXPECT_EQ(fs::path(beside).filename().string()[0], '.') << beside;
  io::set_scratch_folder("");
}

}  // namespace
