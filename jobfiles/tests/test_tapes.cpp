// Named-record tapes.
//  TapeWrites    sequences of writes (codes, supersede, undirected records):
//                directory positions, tape end, last code, records on file,
//                and that each live name reads back its newest data.
//  TapeReads     read lengths (exact, shorter, stored, negative with the
//                record-length message) with and without the directory.
//  Tapes.*       wrong-tape message, tape-order positioning, tapes without a
//                start-up file, rebuilding tapes 1 and 4 from an earlier
//                run's files, the 2001st directory entry, runs that start
//                their tapes again (many more writes than the directory
//                holds); reads seek to their record (a constant number of
//                system reads).
//  TapeStops     the fatal stops and their messages.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "framework/units.h"
#include "jobfiles/tapes.h"
#include "tests/support/xaltest.h"

namespace {

using xal::REA;
using xal::WRI;

// Distinct contents for the k-th array written in a test.
std::vector<double> payload(int k, int len) {
  std::vector<double> v(len);
  for (int i = 0; i < len; ++i) v[i] = 100.0 * k + i + 0.25;
  return v;
}

class TapeJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::io::OpenSpec log;
    ASSERT_EQ(xal::io::open(8, (dir / "log.txt").string(), log), 0);
    open_tapes();
    xal::tapeinit();
  }
  // As job start-up does: units 11-16, unformatted, status unknown.
  void open_tapes() {
    xal::io::OpenSpec spec;
    spec.form = xal::io::Form::Unformatted;
    for (int u = 11; u <= 16; ++u)
      ASSERT_EQ(xal::io::open(u, tape_path(u), spec), 0) << "unit " << u;
  }
  void close_tapes() {
    for (int u = 11; u <= 16; ++u) xal::io::close(u);
  }
  std::string tape_path(int unit) const { return (dir / ("job." + std::to_string(unit))).string(); }
  std::string log() const {
    xal::io::flush(8);
    return read_file("log.txt");
  }
  // Records in a tape file, counted on a unit of its own.
  int records_on_file(int unit) const {
    xal::io::flush(unit);
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Old;
    spec.form = xal::io::Form::Unformatted;
    EXPECT_EQ(xal::io::open(50, tape_path(unit), spec), 0);
    int n = 0;
    while (xal::io::skip_record(50) == 0) ++n;
    xal::io::close(50);
    return n;
  }
  int find(int tape, const std::string& name) const {
    int pos = -1;
    xal::tapefind(tape, name, pos);
    return pos;
  }
  // The words REA transfers (payload values are never -1).
  std::vector<double> read(const std::string& name, int tape, int len) {
    std::vector<double> a(std::max(len, 64), -1.0);
    REA(a.data(), len, tape, name);
    while (!a.empty() && a.back() == -1.0) a.pop_back();
    return a;
  }
};

// ---------------------------------------------------------------------------
struct Write {
  const char* name;
  int code;
  bool directory;  // false: negative tape number
};
struct Found {
  const char* name;
  int position;  // 0: not in the directory
};
struct WriteCase {
  const char* why;
  std::vector<Write> writes;  // all on tape 1, write k has length k+1
  std::vector<Found> found;
  int end, last_code, records;
};

const WriteCase kWriteCases[] = {
    {"code 0 appends with codes 1, 2, 3",
     {{"A", 0, true}, {"B", 0, true}, {"C", 0, true}},
     {{"A", 1}, {"B", 2}, {"C", 3}},
     4, 3, 3},
    {"code 1 drops every record and starts the tape again",
     {{"A", 0, true}, {"B", 0, true}, {"C", 0, true}, {"D", 1, true}},
     {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 1}},
     2, 1, 1},
    {"code 2 keeps the first record only",
     {{"A", 0, true}, {"B", 0, true}, {"C", 0, true}, {"D", 2, true}},
     {{"A", 1}, {"B", 0}, {"C", 0}, {"D", 2}},
     3, 2, 2},
    {"code -1 rewrites the last record in place, with no X copy",
     {{"A", 0, true}, {"B", 0, true}, {"C", 0, true}, {"C", -1, true}},
     {{"A", 1}, {"B", 2}, {"C", 3}, {"C      X", 0}},
     4, 3, 3},
    {"a name written twice keeps an X copy of the older record",
     {{"s matrix", 0, true}, {"s matrix", 0, true}},
     {{"s matrix", 2}, {"s matriX", 1}},
     3, 2, 2},
    {"a record without the directory takes a place but no code",
     {{"A", 0, true}, {"", 0, false}, {"B", 0, true}},
     {{"A", 1}, {"B", 3}},
     4, 2, 3},
    {"an explicit code above the last code appends",
     {{"A", 0, true}, {"B", 5, true}, {"C", 0, true}},
     {{"A", 1}, {"B", 2}, {"C", 3}},
     4, 6, 3},
};

class TapeWrites : public TapeJob, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(TapeWrites, DirectoryTapeAndFileAgree) {
  const WriteCase& c = GetParam();
  for (std::size_t k = 0; k < c.writes.size(); ++k) {
    const Write& w = c.writes[k];
    const auto data = payload(int(k), int(k) + 1);
    WRI(data.data(), int(k) + 1, w.directory ? 1 : -1, w.code, w.name);
  }
  for (const Found& f : c.found) EXPECT_EQ(find(1, f.name), f.position) << f.name;
  const xal::TapeState st = xal::tape_state(1);
  EXPECT_EQ(st.end, c.end);
  EXPECT_EQ(st.last_code, c.last_code);
  // Every live name reads back what its newest write stored.
  for (const Found& f : c.found) {
    const std::string nm = f.name;
    if (f.position == 0 || (nm.size() == 8 && nm[7] == 'X')) continue;  // X copies: see TapeStops
    int k = int(c.writes.size()) - 1;
    while (c.writes[k].name != nm) --k;
    EXPECT_EQ(read(f.name, 1, 0), payload(k, k + 1)) << f.name;
  }
  EXPECT_EQ(records_on_file(11), c.records);
}

INSTANTIATE_TEST_SUITE_P(Cases, TapeWrites, ::testing::ValuesIn(kWriteCases));

// ---------------------------------------------------------------------------
struct ReadCase {
  const char* why;
  int stored;       // words in the record
  bool directory;   // false: the next record, negative tape number
  int len;          // length passed to REA
  int expect_words; // words transferred
  bool msg_out, msg_log;
};

const ReadCase kReadCases[] = {
    {"exact length", 5, true, 5, 5, false, false},
    {"shorter read takes the leading words", 5, true, 3, 3, false, false},
    {"length 0 takes the stored length", 5, true, 0, 5, false, false},
    {"negative length takes the stored length and complains", 5, true, -3, 5, true, true},
    {"empty record", 0, true, 0, 0, false, false},
    {"next record, stored length", 5, false, 0, 5, false, false},
    {"next record, negative length complains on the output only", 5, false, -1, 5, true, false},
};

class TapeReads : public TapeJob, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TapeReads, TransfersTheRightWords) {
  const ReadCase& c = GetParam();
  const auto data = payload(7, c.stored);
  WRI(data.data(), c.stored, 1, 0, "s matrix");
  if (!c.directory) xal::tapeskip(1, 1);
  std::vector<double> a(8, -1.0);
  REA(a.data(), c.len, c.directory ? 1 : -1, "s matrix");
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(a[i], i < c.expect_words ? data[i] : -1.0) << "word " << i + 1;
  EXPECT_EQ(xal::tape_state(1).position, 2);

  const std::string msg = std::string("\n\n RECORD LENGTH ERROR,NAME=  s matrix  UNIT=   1") +
                          "  LENGTH SPECD=" + std::string(7 - std::to_string(c.len).size(), ' ') +
                          std::to_string(c.len) + "  LENGTH FOUND=      5\n\n";
  EXPECT_EQ(("\n" + output()).find(msg) != std::string::npos, c.msg_out) << output();
  EXPECT_EQ(("\n" + log()).find(msg) != std::string::npos, c.msg_log) << log();
}

INSTANTIATE_TEST_SUITE_P(Cases, TapeReads, ::testing::ValuesIn(kReadCases));

// ---------------------------------------------------------------------------
using Tapes = TapeJob;

TEST_F(Tapes, WrongTapeIsReportedAndTheReadGoesOn) {
  const auto data = payload(1, 4);
  WRI(data.data(), 4, 4, 0, "fock_rhf");
  EXPECT_EQ(read("fock_rhf", 2, 0), data);
  const std::string msg =
      "\n\nDATA ON THE WRONG UNIT- SOUGHT  2 fock_rhfFOUND  4 fock_rhf PROGRAM PROCEEDS\n\n";
  EXPECT_NE(("\n" + output()).find(msg), std::string::npos) << output();
  EXPECT_NE(("\n" + log()).find(msg), std::string::npos) << log();
  EXPECT_EQ(xal::tape_state(4).position, 2);
  EXPECT_EQ(xal::tape_state(2).position, 1);

  int tape = 2, pos = 0;
  xal::tapefind(tape, "fock_rhf", pos);
  EXPECT_EQ(tape, 4);
  EXPECT_EQ(pos, 1);
}

TEST_F(Tapes, PositionFollowsTheUnit) {
  for (int k = 0; k < 3; ++k) {
    const auto d = payload(k, 2);
    WRI(d.data(), 2, 1, 0, std::string(1, char('A' + k)));
  }
  // Forward in tape order; then the next undirected read must meet C.
  EXPECT_EQ(read("A", 1, 2), payload(0, 2));
  EXPECT_EQ(xal::tape_state(1).position, 2);
  EXPECT_EQ(read("B", 1, 2), payload(1, 2));
  EXPECT_EQ(xal::tape_state(1).position, 3);
  EXPECT_EQ(read("C", -1, 0), payload(2, 2));
  EXPECT_EQ(xal::tape_state(1).position, 4);
  // Backwards: the tape goes back before A, then on to B.
  EXPECT_EQ(read("A", 1, 2), payload(0, 2));
  EXPECT_EQ(xal::tape_state(1).position, 2);
  EXPECT_EQ(read("B", -1, 2), payload(1, 2));
  // tapehead reads the record at the unit's place and moves the tape on.
  xal::tapeskip(1, 1);
  std::string name;
  std::vector<double> a(1);
  xal::tapehead(11, name, a.data(), 1);
  EXPECT_EQ(name, "A       ");
  EXPECT_EQ(a[0], payload(0, 2)[0]);
  EXPECT_EQ(read("B", -1, 0), payload(1, 2));
  // A write at the end after reading earlier records lands at the end.
  const auto d = payload(3, 1);
  WRI(d.data(), 1, 1, 0, "D");
  EXPECT_EQ(find(1, "D"), 4);
  EXPECT_EQ(records_on_file(11), 4);
}

TEST_F(Tapes, ReadsSeekToTheirRecord) {
  // 200 records longer than the unit's 64 KiB read window: every read,
  // forward, backward or of the last record, costs the same few reads.
  constexpr int kLen = 9000;
  const auto name = [](int k) { return "r" + std::to_string(1000 + k); };
  for (int k = 1; k <= 200; ++k) {
    const auto d = payload(k, kLen);
    WRI(d.data(), kLen, 3, 0, name(k));
  }
  std::vector<double> a(kLen);
  const auto reads_for = [&](int k, int len) {
    std::fill(a.begin(), a.end(), -1.0);
    const std::int64_t before = xal::io::system_reads();
    REA(a.data(), len, 3, name(k));
    const std::int64_t n = xal::io::system_reads() - before;
    EXPECT_EQ(a, payload(k, kLen)) << name(k);
    return n;
  };
  for (int k : {1, 200, 2, 150, 200, 1}) EXPECT_LE(reads_for(k, kLen), 3) << name(k);
  EXPECT_LE(reads_for(200, 0), 3) << "the stored length, read from the header";
  // After a rebuild from the file the offsets are those the scan passed.
  xal::tapeinit();
  xal::tapescan(3, 0);
  for (int k : {200, 1, 100}) EXPECT_LE(reads_for(k, kLen), 3) << "rescanned " << name(k);
}

TEST_F(Tapes, AReopenedUnitForgetsItsOffsets) {
  // Tape 2 holds two longer records and then "C"; tape 1 three short ones,
  // the third also "C". Unit 11 reopened on tape 2's file must find the
  // third record of that file, not an offset inside it.
  for (int k = 0; k < 2; ++k) {
    const auto d = payload(10 + k, 5);
    WRI(d.data(), 5, 2, 0, std::string(1, char('X' + k)));
  }
  const auto c2 = payload(20, 2);
  WRI(c2.data(), 2, 2, 0, "C");
  for (int k = 0; k < 3; ++k) {
    const auto d = payload(k, 2);
    WRI(d.data(), 2, 1, 0, std::string(1, char('A' + k)));
  }
  EXPECT_EQ(read("C", 1, 2), payload(2, 2)) << "tape 1 before the reopen";
  xal::io::close(11);
  xal::io::flush(12);
  xal::io::OpenSpec spec;
  spec.form = xal::io::Form::Unformatted;
  ASSERT_EQ(xal::io::open(11, tape_path(12), spec), 0);
  EXPECT_EQ(read("C", 1, 2), c2);
}

TEST_F(Tapes, TapesWithoutStartupFileUseScratch) {
  for (int t = 7; t <= 9; ++t) {
    const auto d = payload(t, 3);
    WRI(d.data(), 3, t, 0, "dens" + std::to_string(t));
  }
  for (int t = 7; t <= 9; ++t) EXPECT_EQ(read("dens" + std::to_string(t), t, 0), payload(t, 3));
  xal::tapescan(8, 0);  // rescans what the scratch file holds
  EXPECT_EQ(find(8, "dens8"), 1);
  const int before = xal::tape_dir_count();
  xal::tapescan(0, 0);   // ignored
  xal::tapescan(10, 0);  // ignored
  EXPECT_EQ(xal::tape_dir_count(), before);
}

TEST_F(Tapes, RestartRebuildsTapesOneAndFour) {
  // Earlier run.
  const auto s1 = payload(1, 6), s2 = payload(2, 6), den = payload(3, 3);
  const auto evec = payload(4, 9), nocc = payload(5, 1), loose = payload(6, 2);
  WRI(s1.data(), 6, 1, 0, "s matrix");
  WRI(den.data(), 3, 1, 0, "den0_rhf");
  WRI(s2.data(), 6, 1, 0, "s matrix");
  WRI(loose.data(), 2, -1, 0, "");
  WRI(evec.data(), 9, 4, 0, "evec_rhf");
  WRI(nocc.data(), 1, 4, 0, "nocc_rhf");
  close_tapes();

  // This run: fresh table, the same files, then the restart card's scans.
  xal::tapeinit();
  open_tapes();
  xal::tapescan(1, 0);
  xal::tapescan(4, 0);
  EXPECT_EQ(xal::tape_dir_count(), 5);
  const xal::TapeState st = xal::tape_state(1);
  EXPECT_EQ(st.end, 5);
  EXPECT_EQ(st.position, 6);
  EXPECT_EQ(st.last_code, 3);

  EXPECT_EQ(read("evec_rhf", 4, 0), evec);
  EXPECT_EQ(read("s matrix", 1, 0), s2);
  EXPECT_EQ(read("den0_rhf", 1, 3), den);
  EXPECT_EQ(read("nocc_rhf", 4, 1), nocc);
  // A new record goes after the old ones, and the old ones stay readable.
  const auto fock = payload(7, 4);
  WRI(fock.data(), 4, 1, 0, "fock_rhf");
  EXPECT_EQ(find(1, "fock_rhf"), 5);
  EXPECT_EQ(xal::tape_state(1).last_code, 4);
  EXPECT_EQ(read("fock_rhf", 1, 0), fock);
  EXPECT_EQ(read("den0_rhf", 1, 0), den);
  EXPECT_EQ(records_on_file(11), 5);
}

TEST_F(Tapes, EntryBeyondTheDirectoryStopsAfterItsRecord) {
  const double x = 1.5;
  char name[9];
  for (int k = 1; k <= xal::kTapeDirMax; ++k) {
    std::snprintf(name, sizeof name, "e%04d", k);
    WRI(&x, 1, 1, 0, name);
  }
  EXPECT_EQ(xal::tape_dir_count(), xal::kTapeDirMax);
  xaltest::expect_termination([&] { WRI(&x, 1, 1, 0, "e2001"); });
  const std::string out = output();
  EXPECT_NE(out.find("** Error no. 2 in wri **"), std::string::npos) << out;
  EXPECT_NE(out.find(" table overflow, wanted & max. parameters:2001 2000"), std::string::npos);

  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Old;
  spec.form = xal::io::Form::Unformatted;
  ASSERT_EQ(xal::io::open(50, tape_path(11), spec), 0);
  for (int k = 1; k <= xal::kTapeDirMax; ++k) ASSERT_EQ(xal::io::skip_record(50), 0);
  char last[8];
  ASSERT_EQ(xal::io::read_record(50, {xal::io::bytes_of_mut(last, 8)}), 0);
  EXPECT_EQ(std::string(last, 8), "e2001   ");
  EXPECT_EQ(xal::io::skip_record(50), xal::io::kEof);
}

TEST_F(Tapes, RunsThatStartTheirTapesAgainNeverFillTheDirectory) {
  // One run as the SCF writes it: its first record of tapes 1 and 4 with
  // code 1, the rest with code 0, then a later module's record on tape 4.
  // A record of tape 2 written before the runs is not touched.
  struct Rec {
    int tape, code;
    const char* name;
  };
  const Rec kRun[] = {{1, 1, "s matrix"}, {4, 1, "ovlap"},    {1, 0, "h0-mtx "},
                      {1, 0, "kinetic "}, {4, 0, "nocc_rhf"}, {4, 0, "den0_rhf"},
                      {4, 0, "evec_rhf"}, {1, 0, "aoX     "}, {4, 0, "fockmp2 "}};
  constexpr int kPerRun = int(std::size(kRun));
  constexpr int kRuns = 2 * xal::kTapeDirMax / kPerRun;  // twice the table's room
  const auto c1 = payload(1, 3);
  WRI(c1.data(), 3, 2, 0, "c1_magn");
  for (int run = 1; run <= kRuns; ++run) {
    for (int k = 0; k < kPerRun; ++k) {
      const auto d = payload(run * kPerRun + k, k + 1);
      WRI(d.data(), k + 1, kRun[k].tape, kRun[k].code, kRun[k].name);
    }
    ASSERT_EQ(xal::tape_dir_count(), kPerRun + 1) << "run " << run;
  }
  EXPECT_EQ(xal::tape_state(1).end, 5);
  EXPECT_EQ(xal::tape_state(4).end, 6);
  EXPECT_EQ(records_on_file(11), 4);
  EXPECT_EQ(records_on_file(14), 5);
  for (int k = 0; k < kPerRun; ++k) {
    EXPECT_EQ(read(kRun[k].name, kRun[k].tape, 0), payload(kRuns * kPerRun + k, k + 1)) << kRun[k].name;
    // no copy of an earlier run is left under the X name
    std::string x = std::string(kRun[k].name) + "        ";
    x[7] = 'X';
    EXPECT_EQ(find(kRun[k].tape, x.substr(0, 8)), 0) << kRun[k].name;
  }
  EXPECT_EQ(read("c1_magn", 2, 0), c1);
}

// ---------------------------------------------------------------------------
struct StopCase {
  const char* why;
  void (*run)();
  const char* first;   // first error line
  const char* second;  // message line
};

void write_s_matrix() {
  const auto d = payload(1, 4);
  WRI(d.data(), 4, 1, 0, "s matrix");
}

const StopCase kStopCases[] = {
    {"write to tape 10",
     [] { WRI(nullptr, 0, 10, 0, "x"); },
     "** Error no. 1 in wri **", " tape no. out of range parameters:10 9"},
    {"write to tape 0",
     [] { WRI(nullptr, 0, 0, 0, "x"); },
     "** Error no. 1 in wri **", " tape no. out of range parameters:0 9"},
    {"undirected read from tape -12",
     [] { REA(nullptr, 0, -12, "x"); },
     "** Error no. 1 in rea **", " tape no. out of range parameters:-12 9"},
    {"name not in the directory",
     [] { std::vector<double> a(10); REA(a.data(), 10, 1, "den0_rhf"); },
     "** Error no. 2 in rea **", " data not found, code=den0_rhf parameters:1 10"},
    {"read longer than the record",
     [] { write_s_matrix(); std::vector<double> a(6); REA(a.data(), 6, 1, "s matrix"); },
     "** Error no. 3 in rea **", " read longer than record, name=s matrix parameters:6 4"},
    {"undirected read longer than the record",
     [] {
       write_s_matrix();
       xal::tapeskip(1, 1);
       std::vector<double> a(5);
       REA(a.data(), 5, -1, "s matrix");
     },
     "** Error no. 3 in rea **", " read longer than record, name=s matrix parameters:5 4"},
    {"the superseded copy cannot be read by its X name",
     [] {
       write_s_matrix();
       write_s_matrix();
       std::vector<double> a(4);
       REA(a.data(), 4, 1, "s matriX");
     },
     "** Error no. 1 in rea **", " tape dir. wrong,s matriX,s matrix parameters:11 1"},
    {"undirected read meets another name",
     [] {
       write_s_matrix();
       xal::tapeskip(1, 1);
       std::vector<double> a(4);
       REA(a.data(), 0, -1, "den0_rhf");
     },
     "** Error no. 1 in rea **", " tape dir. wrong,den0_rhf,s matrix parameters:11 1"},
    {"negative record length",
     [] { WRI(nullptr, -2, 1, 0, "s matrix"); },
     "** Error no. 3 in wri **", " negative record length, name=s matrix parameters:-2 0"},
};

class TapeStops : public TapeJob, public ::testing::WithParamInterface<StopCase> {};

TEST_P(TapeStops, NamedFatalMessage) {
  const StopCase& c = GetParam();
  const xal::Termination t = xaltest::expect_termination(c.run);
  EXPECT_EQ(t.status, 1);
  const std::string out = output();
  EXPECT_NE(out.find(c.first), std::string::npos) << out;
  EXPECT_NE(out.find(c.second), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, TapeStops, ::testing::ValuesIn(kStopCases));

}  // namespace
