// Helpers shared by the foreign geometry readers (readers.h holds their
// entries): the reader symbol table, fixed-column fields, and a line source
// that can name the place of a bad line in its messages.
#pragma once
#include <string>
#include <string_view>

namespace xal {

// Reader symbol table: 96 two-character lower-case symbols, "x " 0 (an
// uncharged dummy), "d " 1 and the symbols of elements 1..94. `sym2` is
// taken as two characters (blank-padded, lower-cased here) and matched
// whole. Returns the atomic number, -1 when not in the table.
int reader_symz(std::string_view sym2);

// Fixed-column real field Fw.d of a record as formatted input reads it:
// columns col..col+w-1 (1-based; past the end of the record they are
// blank), blanks ignored, a blank field is 0, a number without a decimal
// point has d implied decimals, E or D exponents allowed. False when the
// field holds no number.
bool fixed_real(std::string_view rec, int col, int w, int d, double& v);

// One input unit read line by line, counting the lines it has read so that
// messages can name the place: "file <path>, line n" for a file read from
// its start, "deck line n after the geometry card" for the deck.
class ReaderInput {
 public:
  explicit ReaderInput(int unit);
  // Next line, blank-padded or cut to `width` columns (width 0: as read),
  // every tab turned into a blank.
  // Returns the iostat (0, -1 at the end of the input, > 0 on error).
  int get(std::string& line, int width = 80);
  // Steps back over the last line read.
  void back();
  int unit() const { return unit_; }
  int lines_read() const { return nread_; }
  // Place of the last line read, for messages.
  std::string where() const;
  // Place of the input as a whole ("file <path>" or "deck").
  std::string source() const;

 private:
  int unit_;
  bool deck_;
  int nread_ = 0;
  bool last_ok_ = false;  // the last get read a line
};

// Stops the job through fatalerr: `what`, then the place of the last line
// read from `in`.
[[noreturn]] void reader_fail(int errnum, std::string_view routine, std::string_view what,
                              const ReaderInput& in);

}  // namespace xal
