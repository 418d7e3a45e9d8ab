/*
 * Fetches one record and finds its words in a single scan over the columns. A word opens where a
 * blank is followed by another character and closes at the next blank, so the previous character
 * is all the scan has to remember. When the read fails, line keeps its old contents.
 */
#include "basis/rdwords.h"

#include <algorithm>

#include "framework/units.h"

namespace xal {

namespace {
constexpr std::size_t kLineRead = 127;  // characters of a line taken
constexpr std::size_t kLineBuf = 128;   // the line buffer
}  // namespace

void rdwords(int unit, std::string& line, int& nwords, std::span<int> wordstart,
             std::span<int> wordend, int ncol, int& eof, int upper) {
  eof = 0;
  nwords = 0;
  const std::size_t half = std::min<std::size_t>(std::size_t(std::max(ncol, 0) / 2),
                                                 std::min(wordstart.size(), wordend.size()));
  std::fill(wordstart.begin(), wordstart.begin() + std::ptrdiff_t(half), 0);
  std::fill(wordend.begin(), wordend.begin() + std::ptrdiff_t(half), 0);
  std::string rec;
  if (io::read_line(unit, rec) != 0) {
    eof = 1;
    return;
  }
  line = rec.substr(0, std::min(rec.size(), kLineRead));
  // Padding to at least ncol keeps the column scan inside the string.
  line.resize(std::max<std::size_t>(kLineBuf, std::size_t(std::max(ncol, 0))), ' ');
  char prev = ' ';
  for (int col = 1; col <= ncol; ++col) {
    const char c = line[std::size_t(col - 1)];
    if (c != ' ' && prev == ' ') {
      if (std::size_t(nwords) >= half) break;  // tables full (cannot happen for ncol/2)
      wordstart[std::size_t(nwords)] = col;
      // Provisional end: a word reaching column ncol meets no closing blank and keeps it. With
      // ncol = 6, "ab  cd" gives 1-2 and 5-6.
      wordend[std::size_t(nwords)] = ncol;
      ++nwords;
    } else if (c == ' ' && prev != ' ') {
      wordend[std::size_t(nwords - 1)] = col - 1;
    }
    prev = c;
  }
  if (upper != 0) {
    for (int k = 0; k < nwords; ++k)
      for (int col = wordstart[std::size_t(k)]; col <= wordend[std::size_t(k)]; ++col) {
        char& c = line[std::size_t(col - 1)];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      }
  }
}

}  // namespace xal
