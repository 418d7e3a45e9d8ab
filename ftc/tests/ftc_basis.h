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

// Classification and the sharp tables at accuracy level `level`, the
// arrays taken from the pool as the basis split takes them.
inline xal::FtcGrid classify(const TestBasis& tb, int level) {
  xal::FtcGrid g;
  g.ncs = tb.ncs;
  g.expaccl = level;
  g.ISHARPNESS.take(tb.ncs);
  std::vector<double> limits(80);
  xal::ftc_sharptab(limits);
  xal::determine_sharpdim(tb.view(), limits, g);
  g.PLBASDAT.take(6, g.ncfpl);
  g.ICSPLSIZE.take(g.ncspl);
  g.ICSPLTYPE.take(g.ncspl);
  g.ICSSHARPS.take(g.ncspl);
  g.ICSNOSHARP.take(tb.ncs - g.ncspl);
  g.ICSPLFUNC.take(tb.ncs);
  g.ISHARPFLAG.take(tb.ncs);
  xal::ftc_sharpbasis(tb.view(), g);
  xal::ftc_clsmap(g);
  return g;
}

// Extents, box, ranges, the largest pair diameter and the box edges.
inline void lay_box(const TestBasis& tb, xal::FtcGrid& g, double griddens, int level1, int level2) {
  g.griddens = griddens;
  g.irangeacc = level1;
  g.irangeacc2 = level2;
  g.SHELLEXT.take(tb.ncs);
  g.SHELLEXT2.take(tb.ncs);
  g.IGRIDRANGES.take(6, tb.ncs);
  g.IGRIDRANGES2.take(6, tb.ncs);
  std::vector<double> ext(32);
  xal::ftc_extent_tab(ext);
  xal::ftc_gridbox(tb.view(), ext, g);
  xal::ftc_maxdist(tb.view(), g);
  g.Lxo = g.Lxmax - g.Lxmin;
  g.Lyo = g.Lymax - g.Lymin;
  g.Lzo = g.Lzmax - g.Lzmin;
}

}  // namespace ftctest
