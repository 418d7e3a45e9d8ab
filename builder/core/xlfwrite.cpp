/*
 * Builds the text of a fragment file in memory and then writes it out in one go. xlf_fragment_text
 * makes one line per atom with its coordinates, names and bonds, and save_xlf_fragment hands the
 * finished text to write_beside, so running out of memory while building it happens before any
 * file is opened.
 */
#include "builder/core/xlfwrite.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <ostream>
#include <vector>

#include "builder/core/save.h"
#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"

namespace orvane {

std::string xlf_fragment_text(const Molecule& m) {
  std::vector<std::string> symbols, sybyl, uff;
  atom_save_names(m, symbols, sybyl, uff);
  std::string text = "$coord 1\n";
  char buf[160];
  for (int a = 0; a < m.n_atoms; ++a) {
    const std::size_t i = std::size_t(a);
    if (m.atom_types[i] == -1) continue;
    const double* c = m.atom_coords[a];
    // A blank Sybyl field would make the reader take the UFF name for it:
    // an untyped Sybyl atom with a UFF type is written "OO" (read as 32).
    const std::string syb = sybyl[i].empty() && uff[i] != "  " ? std::string("OO") : sybyl[i];
    const int n = std::snprintf(buf, sizeof buf, "%16.10f%16.10f%16.10f    %2s  ",
                                c[0] * kAngstromPerBohr, c[1] * kAngstromPerBohr,
                                c[2] * kAngstromPerBohr, symbols[i].c_str());
    text.append(buf, std::size_t(n));
    text += syb;
    text += ' ';
    text += uff[i];
    text += " B";
    // Each bond is written on the lines of both its atoms. Bond 0-3 with code 1 adds " 4 2" to
    // atom 0's line and " 1 2" to atom 3's.
    for (int k = 0; k < m.n_bonds; ++k) {
      const int x = m.bonds[k][0], y = m.bonds[k][1];
      if (x != a && y != a) continue;
      text += ' ';
      text += std::to_string((x == a ? y : x) + 1);
      text += ' ';
      text += std::to_string(m.bonds[k][2] + 1);
    }
    text += '\n';
  }
  text += "$end\n";
  return text;
}

int save_xlf_fragment(const std::string& path, const Molecule& m) {
  std::string text;
  try {
    text = xlf_fragment_text(m);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (path.empty() || isadirectory(path)) return 0;
  // The process number in the suffix keeps two running builders from writing the same temporary
  // file. The callback returns the stream's state, so a failed write is reported as 0.
  const bool ok = write_beside(path, ".new" + std::to_string(::getpid()), [&](std::ostream& out) {
    out.write(text.data(), std::streamsize(text.size()));
    return bool(out);
  });
  return ok ? 1 : 0;
}

}  // namespace orvane
