// What the CPHF road tests share: the job's basis and nuclei as the
// reference integrals take them (at the "scf" card, after the job's set-up),
// a copy with one atom moved, arrays put into the pool at a named value,
// and the largest difference of per-atom records.
#pragma once
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "derivatives/force/tests/d1test.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "tests/support/libint_ref.h"

namespace jobmol {

using Vec = std::vector<double>;

struct Mol {
  d1test::TBasis b;
  std::vector<xaltest::RefCharge> nuclei;
  int na = 0, ntri = 0;
};

inline Mol job_mol() {
  Mol m;
  m.b.ncs = xal::getivalf("ncs");
  m.b.ncf = xal::getivalf("ncf");
  const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(m.b.ncs)).data();
  m.b.inx.assign(inx, inx + 12 * m.b.ncs);
  for (int q = 1; q <= m.b.ncs; ++q) m.b.nprim = std::max(m.b.nprim, m.b.word(q, 5));
  const double* bas = xal::bl(xal::getivalf("ibas"));
  m.b.bas.assign(bas, bas + 13 * m.b.nprim);
  m.na = xal::getivalf("na");
  const double* nuc = xal::bl(xal::getivalf("inuc"));
  for (int a = 0; a < m.na; ++a)
    m.nuclei.push_back({nuc[5 * a], {nuc[5 * a + 1], nuc[5 * a + 2], nuc[5 * a + 3]}});
  m.ntri = m.b.ncf * (m.b.ncf + 1) / 2;
  return m;
}

// Atom `atom` (from 1) moved by h along coordinate d (0 = x).
inline Mol moved(const Mol& m, int atom, int d, double h) {
  Mol o = m;
  o.b = d1test::moved_atom(m.b, atom, d, h);
  o.nuclei[std::size_t(atom - 1)].c[std::size_t(d)] += h;
  return o;
}

// A pool copy of v with its position as the named value `key`.
inline double* put_array(std::string_view key, const Vec& v) {
  int i = 0;
  xal::getmem(xal::PoolWord(v.size()), i);
  std::copy(v.begin(), v.end(), xal::bl(i));
  xal::setival(key, i);
  return xal::bl(i);
}

inline double worst(const std::vector<Vec>& a, const std::vector<Vec>& b) {
  double e = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t k = 0; k < a[i].size(); ++k) e = std::max(e, std::abs(a[i][k] - b[i][k]));
  return e;
}

}  // namespace jobmol
