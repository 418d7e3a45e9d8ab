// A basis written shell by shell for the FTC tests: BASDAT and inx laid
// out as the basis module leaves them, and the view the FTC code reads.
#pragma once
#include <vector>

#include "framework/shelltypes.h"
#include "ftc/ftcgrid.h"
#include "ftc/ftcsetup.h"

namespace ftctest {

struct TestBasis {
  std::vector<double> basdat;
  std::vector<int> inx;
  int ncs = 0, nprim = 0, nfun = 0;

  // One shell of `type` at centre (x, y, z) with these primitive exponents;
  // coefficients c1 (and c2, the p coefficient of an l shell) per primitive.
  TestBasis& add(int type, double x, double y, double z, std::vector<double> exps,
                 std::vector<double> c1 = {}, std::vector<double> c2 = {}) {
    const int first = nprim;
    for (std::size_t i = 0; i < exps.size(); ++i) {
      std::vector<double> row(13, 0.0);
      row[0] = exps[i];
      row[1] = i < c1.size() ? c1[i] : 1.0;
      row[2] = i < c2.size() ? c2[i] : 0.0;
      row[10] = x;
      row[11] = y;
      row[12] = z;
      basdat.insert(basdat.end(), row.begin(), row.end());
      ++nprim;
    }
    const int nf = xal::shell_functions(type);
    inx.insert(inx.end(), {first, 1, nf, 0, nprim, 0, 0, 0, 0, nfun + nf, nfun, type});
    nfun += nf;
    ++ncs;
    return *this;
  }
  // The atom (from 1) of the last shell added.
  TestBasis& on_atom(int a) {
    inx[std::size_t(12 * (ncs - 1) + 1)] = a;
    return *this;
  }
  int type(int shell) const { return inx[std::size_t(12 * shell - 1)]; }
  xal::FtcBasis view() const { return {ncs, basdat, inx}; }
};

// Classification and the sharp tables at accuracy level `level`, the
// arrays taken from the pool as the basis split takes them.
inline xal::FtcGrid classify(const TestBasis& tb, int level) {
  xal::FtcGrid g;
  g.expaccl = level;
  xal::ftc_split(tb.view(), g);
  return g;
}

// Extents, box, ranges, the largest pair diameter and the box edges.
inline void lay_box(const TestBasis& tb, xal::FtcGrid& g, double griddens, int level1, int level2) {
  g.griddens = griddens;
  g.irangeacc = level1;
  g.irangeacc2 = level2;
  xal::ftc_lay_box(tb.view(), g);
}

}  // namespace ftctest
