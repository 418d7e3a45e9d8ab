// The psi4 references of the path and scan tests (data/path_psi4.txt,
// tools/make_path_fixtures.py).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixture_cases.h"

namespace pathref {

using Atom = xaltest::FixtureAtom;

// A word missing from a case leaves its field at the default, so an energy of 0.0 may mean none
// was given.
struct Ref {
  std::string name, basis, kind;
  std::vector<Atom> atoms;       // the geometry of the case (bohr)
  double energy = 0.0;
  std::vector<double> hessian;   // ts: 3N x 3N by rows
  double zmat[3] = {0, 0, 0};    // point: r1, r2 (angstrom), a (degrees)
};

inline const std::vector<Ref>& refs() {
  // Parsed on the first call only; later calls share this vector, so references from find stay
  // valid between tests.
  static const std::vector<Ref> all = [] {
    std::vector<Ref> out;
    xaltest::for_each_case(
        "optimizer/jobs/tests/data/path_psi4.txt",
        [&](std::istream& f) -> std::vector<Atom>& {
          Ref& r = out.emplace_back();
          f >> r.name >> r.basis >> r.kind;
          return r.atoms;
        },
        [&](std::istream& f, const std::string& w) {
          Ref& r = out.back();
          const std::size_t n = r.atoms.size();
          if (w == "energy") {
            f >> r.energy;
          } else if (w == "hessian") {
            // Sized from the atoms already read, so they must come before this word: 3 atoms give
            // 81 values.
            r.hessian.resize(9 * n * n);
            for (double& v : r.hessian) f >> v;
          } else if (w == "zmat") {
            f >> r.zmat[0] >> r.zmat[1] >> r.zmat[2];
          } else {
            ADD_FAILURE() << "fixture word " << w;
          }
        });
    return out;
  }();
  return all;
}

inline const Ref& find(const std::string& name) {
  for (const Ref& r : refs())
    if (r.name == name) return r;
  // The failure below is not fatal: the caller goes on with this empty case, static so the
  // reference outlives the call.
  static const Ref none;
  ADD_FAILURE() << "no reference " << name;
  return none;
}

inline std::vector<double> coords(const std::vector<Atom>& atoms) {
  std::vector<double> x;
  // Atom i, counted from 0, fills elements 3i to 3i + 2.
  for (const Atom& a : atoms) x.insert(x.end(), {a.x, a.y, a.z});
  return x;
}

}  // namespace pathref
