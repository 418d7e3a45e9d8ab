// The interface to the NBO 5.0 analysis kit: the kit's state and entry
// points, the run of the "nbo" card, the data feed and the host services
// the kit calls back.
//
// The kit itself is not part of the program: the kit linked by default is a
// stand-in whose main routine says that the analysis did not run (a step
// not done: exit status 2). A real kit, or a test's, is installed with
// `nbo::install_kit`.
//
// Conventions: unit numbers as the kit gives them (signed in the unit
// list: negative read, positive write); atoms and functions 1-based in the
// records.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace xal::nbo {

// One record handed to the kit: typed parts, no reinterpreted memory.
// Record 2 is words (8 characters each); 3 and 4 integers; 5 integers
// (the leading words) then reals; the rest reals.
struct Record {
  std::vector<std::string> words;
  std::vector<int> ints;
  std::vector<double> reals;
};

// The kit-owned values the host reads and writes.
struct KitState {
  int inp = 0;     // input unit
  int iprint = 0;  // print unit
  std::string base;          // file base name (256 characters)
  std::vector<int> units;    // sequential files, at most 40, signed
  int primary = 0;           // unit also tested in the name search
  std::array<std::string, 4> readwords;  // read-request words (file options)
  // Set by the feed.
  int natoms = 0, ndim = 0, nbas = 0, fourth = 0;
  std::array<bool, 7> wfflags{};  // the second and fourth on for an open shell
  bool pseudo = false;            // set when pseudopotentials are present
  std::array<bool, 3> switches{};
  // Read by the feed: records 30 and 31 (Fock matrices) are sent when on.
  bool fock = false;
};

class Kit {
 public:
  virtual ~Kit() = default;
  KitState state;
  // The kit's main routine: its work array, length in 8-byte words and
  // the option vector.
  virtual void run(double* work, long long length, std::array<int, 10>& opts) = 0;
  // The record writer NBWRIT(buffer, count, record number).
  virtual void NBWRIT(const Record& buffer, int count, int record) = 0;
  // The kit's option-word classifier (read-request words): upper case,
  // blanks dropped.
  virtual std::string classify(std::string_view word) const;
};

// The kit the program runs: the installed one, else the stand-in.
Kit& kit();
// Installs k (nullptr: the stand-in again); returns the kit installed before.
Kit* install_kit(Kit* k);

// The stand-in kit's notice.
inline constexpr std::string_view kNotRun =
    "NBO analysis not run: the NBO 5.0 analysis kit is not part of this build";

// Host call-backs.
// nbofeed: the shell table at named value "ictr", then FEAOIN.
void nbofeed(double* work, int* iwork, long long length, std::array<int, 10>& opts);
// The records of the wave function for the kit (inx: 12 integers a shell).
void FEAOIN(double* work, int* iwork, long long length, std::array<int, 10>& opts,
            const int* inx);
// The kit's file name of `unit`: base (cut to 252) "." |unit|, cut to 256.
void nbofname(std::string& name, int& len, int unit, int& ratio, int& reclen, bool& err);
std::string kit_file_name(std::string_view base, int unit);
void nboclose(int unit, bool del);
// b[k] := the word of character k of I (memory order) followed by blanks.
void DEBYTE(int I, int b[4]);
// Opens the kit's unit list, after a search for a free base name when new
// files are asked for and no read-request word is "READ".
void nboopen(bool newfiles, bool& err);
// The kit's hook near the end of its main routine: nothing.
void nbohook(double* work);

}  // namespace xal::nbo

namespace xal {
// The "nbo" card: the deck block up to "ENDNBO" into the kit's input
// file (scratch prefix + ".nbo"), the kit's main routine, the file removed.
void nborun(int inp);
}  // namespace xal
