// Case records of the peer fixture files (tools/make_*_fixtures.py): a
// "case" line, then words up to "end"; "natoms" n is followed by n lines
// "symbol x y z" (bohr). Lines from "#" are skipped.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/xaltest.h"

namespace xaltest {

struct FixtureAtom {
  std::string sym;
  double x, y, z;
};

// The atom lines of a geometry card: "sym x y z", fixed with `decimals`
// decimals.
inline std::string atom_lines(const std::vector<FixtureAtom>& atoms, int decimals = 12) {
  std::ostringstream d;
  d.precision(decimals);
  for (const FixtureAtom& a : atoms) d << std::fixed << a.sym << " " << a.x << " " << a.y << " " << a.z << "\n";
  return d.str();
}

// For each case of the file (a path in the source tree): head(f) reads the
// rest of the case line and names the case's atoms, then word(f, w) reads
// each word other than "natoms" up to "end".
template <class Head, class Word>
void for_each_case(const char* file, Head&& head, Word&& word) {
  std::ifstream f(source_path(file));
  std::string w;
  while (f >> w) {
    if (w[0] == '#') {
      std::getline(f, w);
      continue;
    }
    if (w != "case") continue;
    std::vector<FixtureAtom>& atoms = head(f);
    while (f >> w && w != "end") {
      if (w == "natoms") {
        int n = 0;
        f >> n;
        atoms.resize(std::size_t(n));
        for (FixtureAtom& a : atoms) f >> a.sym >> a.x >> a.y >> a.z;
      } else {
        word(f, w);
      }
    }
  }
}

}  // namespace xaltest
