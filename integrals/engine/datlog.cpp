/*
 * Fills the global logtab for Cartesian functions up to angular momentum 4c: their exponents, and
 * the numbers of the functions one step lower or higher in each direction. The exponents come
 * first because the later tables are derived from them. Functions and directions count from 1.
 */
#include "integrals/engine/datlog.h"

#include "framework/fatal.h"

namespace xal {

LogicTables logtab;

void datlog(int c) {
  if (c + 2 > lpar4) {
    warnmsg("datlog :", "logic arrays too small,lpar4=", lpar4);
    warnmsg("datlog :", "take set of parameters with lpar4=", c + 2);
    warnmsg("datlog :", " make this change in VERADEZ");
    fatalerr(1, "datlog :", " execution stopped ");
  }
  if (c < 1) c = 1;
  LogicTables& t = logtab;
  const int lmax = 4 * c;      // highest angular momentum of the tables
  const int nfun = c3(lmax + 1);
  const int nup = c3(lmax);    // functions with a raising entry

  for (int k = 1; k <= c + 2; ++k) {
    // Types 1 to 5 get lplus1 1, 2, 2, 3, 4 and ncart 1, 3, 4, 6, 10.
    t.lplus1[k] = k == 1 ? 1 : k <= 3 ? 2 : k - 1;
    t.ncart[k] = k == 1 ? 1 : k == 2 ? 3 : k == 3 ? 4 : k * (k - 1) / 2;
  }
  for (int k = 1; k <= lmax + 1; ++k) t.c3tab[k] = c3(k);
  for (int k = 1; k <= lmax + 2; ++k) t.c3prev[k] = c3(k - 1);

  for (int l = 0; l <= lmax; ++l) {
    for (int x = l; x >= 0; --x) {
      for (int y = l - x; y >= 0; --y) {
        const int z = l - x - y;
        auto& e = t.nxyz[cartnum(x, y, z)];
        e = {0, x, y, z};
      }
    }
  }
  for (int n = 1; n <= nfun; ++n)
    for (int u = 1; u <= 3; ++u) t.xnxyz[n][u] = 0.5 * t.nxyz[n][u];

  // Zero means no such neighbour; the fill also clears entries of an earlier, larger call.
  t.idlow.fill({0, 0, 0, 0});
  t.idup.fill({0, 0, 0, 0});
  for (int n = 1; n <= nfun; ++n) {
    const auto& e = t.nxyz[n];
    for (int u = 1; u <= 3; ++u) {
      std::array<int, 4> lo = e, hi = e;
      --lo[u];
      ++hi[u];
      if (e[u] > 0) t.idlow[n][u] = cartnum(lo[1], lo[2], lo[3]);
      // Functions of the top momentum get no raised entry, as it would lie beyond the tables.
      if (n <= nup) t.idup[n][u] = cartnum(hi[1], hi[2], hi[3]);
    }
  }

  // Function 1 has no nonzero exponent to search for, so its entries are set by hand.
  t.dirfst[1] = t.dirlst[1] = t.lowfst[1] = t.lowlst[1] = 1;
  for (int n = 2; n <= nfun; ++n) {
    const auto& e = t.nxyz[n];
    // Exponents (0, 2, 1) give first = 2 and last = 3, lowering to (0, 1, 1) and (0, 2, 0).
    int first = 0, last = 0;
    for (int u = 1; u <= 3; ++u) {
      if (e[u] == 0) continue;
      if (first == 0) first = u;
      last = u;
    }
    t.dirfst[n] = first;
    t.dirlst[n] = last;
    t.lowfst[n] = t.idlow[n][first];
    t.lowlst[n] = t.idlow[n][last];
  }
}

void datlog_reset() {
  static const LogicTables empty{};
  logtab = empty;
}

}  // namespace xal
