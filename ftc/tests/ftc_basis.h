// A basis written shell by shell for the FTC tests: BASDAT and inx laid
// out as the basis module leaves them, and the view the FTC code reads.
#pragma once
#include <vector>

#include "framework/shelltypes.h"
#include "ftc/ftcgrid.h"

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
  int type(int shell) const { return inx[std::size_t(12 * shell - 1)]; }
  xal::FtcBasis view() const { return {ncs, basdat, inx}; }
};

}  // namespace ftctest
