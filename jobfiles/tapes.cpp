// Named-record tapes: tape table, shared directory and record I/O.
//
// Inside this file tapes are numbered 1..9 and stored at index t-1;
// directory entries are numbered 1..N in messages and stored at index
// entry-1; record positions are 1-based as on the tape.
#include "jobfiles/tapes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {
namespace {

constexpr int kOutUnit = 6;
constexpr int kLogUnit = 8;
constexpr int kFirstTapeUnit = 11;
constexpr std::string_view kBlankName = "        ";
constexpr std::int64_t kHeaderBytes = 8 + 4 + 4;  // name, L, L

struct Tape {
  int unit = 0;
  int position = 1;
  int end = 1;
  int last_code = 0;
  // Byte offset of the start of record r at start[r - 1] (-1: not seen),
  // for the open of the unit whose serial is `opened`.
  std::vector<std::int64_t> start{0};
  std::uint64_t opened = 0;
};

struct DirEntry {
  std::string name = std::string(kBlankName);
  int position = 0;
  int code = 0;
  int tape = 0;
  bool is_free() const { return name == kBlankName; }
  void release() {
    name = std::string(kBlankName);
    position = 0;
    code = 0;
  }
};

struct TapeStore {
  std::array<Tape, kNumTapes> tapes;
  std::array<DirEntry, kTapeDirMax> dir;
  int count = 0;  // N: entries 1..N are in use
};

TapeStore& store() {
  static TapeStore s;
  static bool ready = false;
  if (!ready) {
    ready = true;
    for (int t = 1; t <= kNumTapes; ++t) s.tapes[t - 1].unit = kFirstTapeUnit + t - 1;
  }
  return s;
}

Tape& tape_ref(int t) { return store().tapes[t - 1]; }

std::string name8(std::string_view name) { return pad(name, 8); }

[[noreturn]] void io_error(std::string_view routine, int unit, int iostat) {
  fatalerr(4, routine, "tape file i/o error, unit & iostat", unit, iostat);
}

// A tape whose unit is not connected (tapes 7 to 9, which job start-up does
// not open) gets an anonymous scratch file that lives until the unit closes.
void ensure_open(int t, std::string_view routine) {
  const int unit = tape_ref(t).unit;
  if (io::is_open(unit)) return;
  io::OpenSpec spec;
  spec.status = io::Status::Scratch;
  spec.form = io::Form::Unformatted;
  if (int rc = io::open(unit, "", spec)) io_error(routine, unit, rc);
  Tape& tp = tape_ref(t);
  tp.position = 1;
}

// Drops the offsets when the unit was opened again since they were taken.
void sync_offsets(Tape& tp) {
  const std::uint64_t id = io::open_id(tp.unit);
  if (id == tp.opened) return;
  tp.opened = id;
  tp.start.assign(1, 0);
}

// Records the unit's offset as the start of record `rec`.
void note_start(Tape& tp, int rec, std::string_view routine) {
  std::int64_t off = 0;
  if (int rc = io::tell(tp.unit, off)) io_error(routine, tp.unit, rc);
  if (tp.start.size() < std::size_t(rec)) tp.start.resize(std::size_t(rec), -1);
  tp.start[std::size_t(rec - 1)] = off;
}

void check_tape(int t, int given, std::string_view routine) {
  if (t < 1 || t > kNumTapes) fatalerr(1, routine, "tape no. out of range", given, kNumTapes);
}

void write_both(const std::string& line, bool to_log) {
  for (int u : {kOutUnit, kLogUnit}) {
    if (u == kLogUnit && !to_log) break;
    if (!io::is_open(u)) continue;
    io::write_line(u, "");
    io::write_line(u, line);
    io::write_line(u, "");
  }
}

void record_length_message(std::string_view name, int t, int given, int stored, bool to_log) {
  write_both(" RECORD LENGTH ERROR,NAME=  " + name8(name) + "  UNIT=" + fmt::I(t, 4) +
                 "  LENGTH SPECD=" + fmt::I(given, 7) + "  LENGTH FOUND=" + fmt::I(stored, 7),
             to_log);
}

// Words of array data that the next record of `unit` holds.
std::int64_t words_in_next_record(int unit, std::string_view routine) {
  std::int64_t bytes = 0;
  if (int rc = io::peek_record_length(unit, bytes)) io_error(routine, unit, rc);
  if (bytes < kHeaderBytes) io_error(routine, unit, io::kErrShortRecord);
  return (bytes - kHeaderBytes) / 8;
}

// Reads name and stored length of the next record, leaving the unit before
// it (by its offset: no read of the record's end).
int peek_header(int unit, std::string& name, std::string_view routine) {
  char nm[8];
  std::int32_t len = 0;
  std::int64_t at = 0;
  int rc = io::tell(unit, at);
  if (rc) io_error(routine, unit, rc);
  rc = io::read_record(unit, {io::bytes_of_mut(nm, 8), io::bytes_of_mut(len)});
  if (rc) io_error(routine, unit, rc);
  if ((rc = io::seek(unit, at))) io_error(routine, unit, rc);
  name.assign(nm, 8);
  return len;
}

// Reads the next record (name, L, L, n words) into a; n must fit the record.
// `what` names the read in the stop message.
void read_body(int unit, double* a, int n, std::string& name, std::string_view what,
               std::string_view routine) {
  const std::int64_t held = words_in_next_record(unit, routine);
  if (n > held) fatalerr(3, routine, "read longer than record, " + std::string(what), n, int(held));
  char nm[8];
  std::int32_t l1 = 0, l2 = 0;
  int rc = io::read_record(unit, {io::bytes_of_mut(nm, 8), io::bytes_of_mut(l1),
                                  io::bytes_of_mut(l2), io::bytes_of_mut(a, std::size_t(n))});
  if (rc) io_error(routine, unit, rc);
  name.assign(nm, 8);
}

void write_body(int unit, const double* a, int len, std::string_view name) {
  const std::int32_t l = len;
  int rc = io::write_record(unit, {io::bytes_of(name.data(), 8), io::bytes_of(l), io::bytes_of(l),
                                   io::bytes_of(a, std::size_t(len))});
  if (rc) io_error("wri", unit, rc);
}

void stop_wrong_record(std::string_view want, const std::string& found, int unit, int pos) {
  fatalerr(1, "rea", "tape dir. wrong," + name8(want) + "," + found, unit, pos);
}

// Positions the tape before record `rec`: a seek to the nearest record at
// or before it whose offset is known (or from where the unit stands, when
// that is nearer), then skips forward, noting the offsets it passes.
void tapeskip_checked(int t, int rec, std::string_view routine) {
  ensure_open(t, routine);
  Tape& tp = tape_ref(t);
  sync_offsets(tp);
  rec = std::max(rec, 1);
  if (rec == tp.position) return;
  int r = std::min(rec, int(tp.start.size()));
  while (r > 1 && tp.start[std::size_t(r - 1)] < 0) --r;
  if (tp.position < rec && tp.position > r) {
    r = tp.position;
  } else if (int rc = io::seek(tp.unit, tp.start[std::size_t(r - 1)])) {
    io_error(routine, tp.unit, rc);
  }
  for (; r < rec; ++r) {
    if (int rc = io::skip_record(tp.unit)) io_error(routine, tp.unit, rc);
    note_start(tp, r + 1, routine);
  }
  tp.position = rec;
}

}  // namespace

void tapeinit() {
  TapeStore& s = store();
  for (int t = 1; t <= kNumTapes; ++t) s.tapes[t - 1] = Tape{kFirstTapeUnit + t - 1, 1, 1, 0, {0}, 0};
  for (DirEntry& e : s.dir) e = DirEntry{};
  s.count = 0;
}

void tapeskip(int tape, int rec) {
  check_tape(tape, tape, "tapeskip");
  tapeskip_checked(tape, rec, "tapeskip");
}

void tapefind(int& tape, std::string_view name, int& pos) {
  TapeStore& s = store();
  const std::string nm = name8(name);
  for (int j = s.count - 1; j >= 0; --j) {
    if (s.dir[j].name == nm && s.dir[j].tape == tape) {
      pos = s.dir[j].position;
      return;
    }
  }
  for (int j = s.count - 1; j >= 0; --j) {
    const DirEntry& e = s.dir[j];
    if (e.name != nm) continue;
    const std::string line = "DATA ON THE WRONG UNIT- SOUGHT" + fmt::I(tape, 3) + " " + nm +
                             "FOUND" + fmt::I(e.tape, 3) + " " + e.name + " PROGRAM PROCEEDS";
    write_both(line, true);
    tape = e.tape;
    pos = e.position;
    return;
  }
  pos = 0;
}

void WRI(const double* a, int len, int tape, int code, std::string_view name) {
  const int t = std::abs(tape);
  check_tape(t, tape, "wri");
  if (len < 0) fatalerr(3, "wri", "negative record length, name=" + name8(name), len, 0);
  TapeStore& s = store();
  Tape& tp = tape_ref(t);
  const int c = code > 0 ? code : tp.last_code + 1 + code;
  int w = tp.end;

  if (tape < 0) {
    tapeskip_checked(t, w, "wri");
    write_body(tp.unit, a, len, kBlankName);
    tp.position += 1;
    tp.end += 1;
    tp.start.resize(std::size_t(w));  // the file ends after the record
    note_start(tp, w + 1, "wri");
    return;
  }

  const std::string nm = name8(name);
  int place = -1;  // index of the new entry
  for (int j = 0; j < s.count; ++j) {
    DirEntry& e = s.dir[j];
    if (e.tape == t && !e.is_free()) {
      if (e.code == c) w = e.position;
      if (e.code >= c) e.release();
    }
    if (place < 0 && e.is_free()) place = j;
    if (e.name == nm) e.name[7] = 'X';
  }
  if (place < 0) place = s.count;

  tapeskip_checked(t, w, "wri");
  write_body(tp.unit, a, len, nm);
  tp.last_code = c;
  tp.position = w + 1;
  tp.end = w + 1;
  tp.start.resize(std::size_t(w));  // the file ends after the record
  note_start(tp, w + 1, "wri");

  if (place >= kTapeDirMax) fatalerr(2, "wri", "table overflow, wanted & max.", place + 1, kTapeDirMax);
  s.dir[place] = DirEntry{nm, w, c, t};
  s.count = std::max(s.count, place + 1);
}

void REA(double* a, int len, int tape, std::string_view name) {
  int t = std::abs(tape);
  check_tape(t, tape, "rea");
  std::string found;

  if (tape < 0) {
    ensure_open(t, "rea");
    Tape& tp = tape_ref(t);
    const int pos = tp.position;
    int n = len;
    if (len < 1) {
      n = peek_header(tp.unit, found, "rea");
      if (len < 0) record_length_message(name, t, len, n, false);
    }
    read_body(tp.unit, a, n, found, "name=" + name8(name), "rea");
    tp.position += 1;
    sync_offsets(tp);
    note_start(tp, tp.position, "rea");
    if (found != name8(name)) stop_wrong_record(name, found, tp.unit, pos);
    return;
  }

  int pos = 0;
  tapefind(t, name, pos);
  if (pos == 0) fatalerr(2, "rea", "data not found, code=" + name8(name), tape, len);
  tapeskip_checked(t, pos, "rea");
  Tape& tp = tape_ref(t);
  int n = len;
  if (len < 1) {
    // The header is read and the unit stepped back: the tape stays before
    // the record, as a rewind and skip would leave it.
    n = peek_header(tp.unit, found, "rea");
    if (len < 0) record_length_message(name, t, len, n, true);
    if (found != name8(name)) stop_wrong_record(name, found, tp.unit, pos);
  }
  read_body(tp.unit, a, n, found, "name=" + name8(name), "rea");
  tp.position = pos + 1;
  note_start(tp, tp.position, "rea");
  if (found != name8(name)) stop_wrong_record(name, found, tp.unit, pos);
}

void tapescan(int tape, int limit) {
  if (tape < 1 || tape > kNumTapes) return;
  ensure_open(tape, "tapescan");
  TapeStore& s = store();
  Tape& tp = tape_ref(tape);
  if (int rc = io::rewind(tp.unit)) io_error("tapescan", tp.unit, rc);
  tp.position = 1;
  tp.end = 1;
  tp.last_code = 0;
  sync_offsets(tp);
  for (int nrec = 0; limit <= 0 || nrec < limit; ++nrec) {
    note_start(tp, tp.position, "tapescan");
    char nm[8];
    const int rc = io::read_record(tp.unit, {io::bytes_of_mut(nm, 8)});
    if (rc == io::kEof) {
      // The unit stands after the end of the file: the next positioning rewinds.
      tp.position += 1;
      return;
    }
    if (rc) io_error("tapescan", tp.unit, rc);
    tp.position += 1;
    tp.end += 1;
    const std::string name(nm, 8);
    if (name == kBlankName) continue;
    tp.last_code += 1;
    if (s.count >= kTapeDirMax)
      fatalerr(2, "tapescan", "table overflow, wanted & max.", s.count + 1, kTapeDirMax);
    s.dir[s.count++] = DirEntry{name, tp.position - 1, tp.last_code, tape};
  }
}

void tapehead(int unit, std::string& name, double* a, int n) {
  read_body(unit, a, std::max(n, 0), name, "unit=" + std::to_string(unit), "tapehead");
  const int t = unit - kFirstTapeUnit + 1;
  if (t >= 1 && t <= kNumTapes) {
    Tape& tp = tape_ref(t);
    tp.position += 1;
    sync_offsets(tp);
    note_start(tp, tp.position, "tapehead");
  }
}

TapeState tape_state(int tape) {
  const Tape& tp = tape_ref(std::clamp(tape, 1, kNumTapes));
  return {tp.unit, tp.position, tp.end, tp.last_code};
}

int tape_dir_count() { return store().count; }

int tapefind_rescan(int tape, std::string_view name) {
  int t = tape, pos = 0;
  tapefind(t, name, pos);
  if (pos == 0) {
    tapescan(tape, 0);
    t = tape;
    tapefind(t, name, pos);
  }
  return pos;
}

}  // namespace xal
