// Line reader of the pseudopotential input: one line split into words.
#pragma once
#include <span>
#include <string>

namespace xal {

// Reads the next line of unit into line (its first 127 characters, blank-
// padded to 128) and splits columns 1..ncol into words separated by blanks
// (only the blank separates: tabs and commas belong to words). nwords is
// the number of words; wordstart[k-1] and wordend[k-1] are the first and
// last columns (1-based) of word k (the tables hold ncol/2 entries and are
// cleared first). eof = 1 when no line could be read (end of file or read
// error; nwords 0), else 0. upper != 0 turns a-z into A-Z inside the words.
void rdwords(int unit, std::string& line, int& nwords, std::span<int> wordstart,
             std::span<int> wordend, int ncol, int& eof, int upper);

}  // namespace xal
