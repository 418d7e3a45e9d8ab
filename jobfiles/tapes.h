// Named-record tapes: large named arrays kept on unformatted sequential
// files, found by name through one directory shared by all tapes.
//
// Tapes 1 to 9 live on units 11 to 19. Job start-up opens units 11 to 16 on
// the scratch prefix + ".11" ... ".16"; a tape whose unit is not open when it
// is first used (tapes 7 to 9) gets an anonymous scratch file, removed when
// the unit is closed.
//
// Record layout (one unformatted record per array): the name (8 characters),
// the length L in 8-byte words (int32), L again (int32), then L doubles.
// Records written without the directory (negative tape number) have a name
// of 8 blanks.
//
// Conventions: tape numbers 1..9, record positions 1-based (position 1 is
// the first record of the file), directory entries 1-based. Names are cut or
// blank-padded to 8 characters and compared exactly (case matters).
//
// Messages go to the output file (unit 6) and the log (unit 8) when those
// units are open. Fatal stops (fatalerr): routine words "wri", "rea",
// "tapeskip", "tapescan", "tapehead".
#pragma once
#include <string>
#include <string_view>

namespace xal {

constexpr int kNumTapes = 9;
constexpr int kTapeDirMax = 2000;

// Sets up the tape table (units 11 to 19, position 1, end 1, last code 0)
// and empties the directory. Also the reset for a fresh run (tests).
void tapeinit();

// Writes a[0..len-1] as one record on tape |tape|.
// tape > 0: the record is entered in the directory with an effective code:
//   code > 0 as given, else (last code of the tape + 1 + code); so 0 appends
//   and -1 rewrites the tape's last record. Entries of the tape with a code
//   at or above the effective code are dropped; the record takes the place
//   of the one that had that code (the tape ends after it), else it goes at
//   the end. Older entries of the same name get "X" as 8th character.
// tape < 0: the record (blank name) is appended without the directory.
// Stops: tape out of 1..9 ("wri" 1), a 2001st directory entry ("wri" 2,
// after the record is written), a negative length ("wri" 3), file errors
// ("wri" 4).
void WRI(const double* a, int len, int tape, int code, std::string_view name);

// Reads the record `name` into a.
// len > 0 reads len words (the record must hold at least that many);
// len <= 0 reads the stored length L (so `a` must hold L words); a negative
// len also prints the record-length message.
// tape > 0: the record is found through the directory (on another tape when
//   it is not on this one, with the wrong-tape message).
// tape < 0: the next record of the tape is read, without the directory.
// Stops: tape out of range ("rea" 1), name not in the directory ("rea" 2),
// a record whose name is not `name` ("rea" 1), a read longer than the
// record ("rea" 3), file errors ("rea" 4).
void REA(double* a, int len, int tape, std::string_view name);

// Position (1-based) of the newest record `name` on tape `tape`; 0 when
// the name is not in the directory. When the name is only on another tape,
// prints the wrong-tape message and sets `tape` to that tape.
void tapefind(int& tape, std::string_view name, int& pos);

// Positions tape `tape` before record `rec` (1-based): forward by skipping,
// backward by rewinding and skipping.
void tapeskip(int tape, int rec);

// Rebuilds the directory entries of tape `tape` from its file, appending one
// entry per named record in file order with codes 1, 2, ...; existing
// entries are kept and older duplicates are not marked. limit > 0 stops
// after that many records (the tape then ends there). A tape number
// outside 1..9 is ignored.
void tapescan(int tape, int limit);

// tapefind on `tape`, and when the name is not in the directory, tapescan
// of the tape and tapefind again: the position, 0 when still not found.
int tapefind_rescan(int tape, std::string_view name);

// Reads the record at the current position of `unit`: its name into `name`
// (8 characters) and its first n words into a. When the unit is a tape's
// unit, that tape's position moves on by one.
void tapehead(int unit, std::string& name, double* a, int n);

// Read-only view of one tape's bookkeeping (for diagnostics and tests).
struct TapeState {
  int unit;       // 10 + tape
  int position;   // record before which the unit stands (1: start of file)
  int end;        // record number a write at the end gets
  int last_code;  // code of the most recent directory write
};
TapeState tape_state(int tape);  // tape 1..9
int tape_dir_count();            // directory entries in use (N)

}  // namespace xal
