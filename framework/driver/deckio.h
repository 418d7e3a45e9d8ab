// Small deck and output helpers shared by the driver's source files.
#pragma once
#include <string>
#include <string_view>

#include "framework/units.h"

namespace xal::drv {

// Reads the next record of `unit` as its first `ncol` columns, blank-padded
// to ncol; returns the iostat (0, -1 at the end, >0 error).
inline int read_cols(int unit, std::string& line, std::size_t ncol) {
  std::string raw;
  const int st = io::read_line(unit, raw);
  if (st != 0) {
    line.assign(ncol, ' ');
    return st;
  }
  raw.resize(ncol, ' ');
  line = std::move(raw);
  return 0;
}

// A line of n copies of c.
inline std::string rule(int n, char c = '=') { return std::string(std::size_t(n), c); }

inline void put(int unit, std::string_view text) { io::write_lines(unit, text); }

// Scratch probe: opens unit 93 on `path` and deletes it again; true when
// the open worked.
bool probe(const std::string& path);
// Opens the tape units 11-16 on <scrf>.11 ... .16 (unformatted), closing
// and deleting those open before.
void open_tapes(const std::string& scrf);

}  // namespace xal::drv
