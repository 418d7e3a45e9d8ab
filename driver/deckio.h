// Small deck and output helpers shared by the driver's source files.
#pragma once
#include <string>
#include <string_view>

#include "framework/units.h"

namespace xal::drv {

// A line of n copies of c.
inline std::string rule(int n, char c = '=') { return std::string(std::size_t(n), c); }

inline void put(int unit, std::string_view text) { io::write_lines(unit, text); }

// Scratch probe: opens unit 93 on `path` and deletes it again; true when
// the open worked.
bool probe(const std::string& path);
// Opens the tape units 11-16 on <scrf>.11 ... .16 (unformatted), closing
// and deleting those open before. All but tapes 1 and 4 (.11, .14, which a
// later job's restart card reads) are deleted at the job's end.
void open_tapes(const std::string& scrf);

}  // namespace xal::drv
