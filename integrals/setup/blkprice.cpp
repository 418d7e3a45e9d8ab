/*
 * Estimates the arithmetic cost of each super-block. blkprice walks the pairs of pair blocks in
 * the triangular order a >= b, takes their shape from block_shape, which looks at the first pair
 * of each block, and asks blkprice_quartet for the price. That function scales the operation count
 * of quartet_work down to one function and one contraction combination. The count and D are
 * integers, so the order of the divisions is part of the result; only the super-block price E is a
 * double.
 */
#include "integrals/setup/blkprice.h"

#include <algorithm>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "integrals/setup/blkmem.h"

namespace xal {

namespace {
using i64 = long long;
i64 T(int m) { return tri3(m); }
i64 cm(int m) { return i64(m) * (m + 1) / 2; }

// Sum over i = 2..min(h1, h2), j = max(h1, h2)..L - i + 1 of c(j) c(i).
i64 transfer_sum(int h1, int h2, int L) {
  // Stays 0 when either h is 1, because i starts at 2.
  i64 s = 0;
  for (int i = 2; i <= std::min(h1, h2); ++i)
    for (int j = std::max(h1, h2); j <= L - i + 1; ++j) s += cm(j) * cm(i);
  return s;
}
}  // namespace

i64 quartet_work(const QuartetShape& q, const int types[4]) {
  const int hI = angh(q.c[0]), hJ = angh(q.c[1]), hK = angh(q.c[2]), hL = angh(q.c[3]);
  const i64 P = i64(q.n[0]) * q.n[1] * q.n[2] * q.n[3];
  const int Lb = hI + hJ - 1, Lk = hK + hL - 1, Lt = Lb + Lk - 1;
  const int mb = std::max(hI, hJ), mk = std::max(hK, hL);
  int sp = 0, tmax = 0;
  for (int u = 0; u < 4; ++u) {
    sp += types[u] == 3;
    tmax = std::max(tmax, types[u]);
  }
  if (Lt < 3) return P * (tmax == 3 ? 56 : Lt == 1 ? 39 : 54);
  i64 S1 = 0;
  for (int i = 1; i <= Lt - 2; ++i) S1 += (Lt - 1 - i) * cm(i);
  const i64 F = Lt <= 8 ? 30 - Lt : 18;
  const i64 B0 = 48 + 4 * Lt + F * S1;
  const int m = Lb < Lk ? mk : mb, Lmin = Lb < Lk ? Lb : Lk;
  i64 S2 = 0;
  for (int i = 2; i <= Lmin; ++i) S2 += cm(i) * (T(Lt - i) - T(std::max(1, m - Lmin + i) - 1));
  const i64 X = (T(Lb) - T(mb - 1)) * (T(Lk) - T(mk - 1));
  // Terms under P are paid per primitive quartet, the transfer added below once per contracted
  // quartet. For codes 2,2,1,1: Lb = Lt = 3, S1 = 1, F = 27, B0 = 87, S2 = 0, X = 10 - 1 = 9, so W
  // = 96 P, and the transfer adds 2 * 1 * 9 = 18.
  i64 W = P * (B0 + 7 * S2 + X * (1 + 2 * sp));
  if (mb != Lb || mk != Lk)
    W += 2 * (T(Lk) - T(mk - 1)) * transfer_sum(hI, hJ, Lb) +
         2 * cm(hI) * cm(hJ) * transfer_sum(hK, hL, Lk);
  return W;
}

int blkprice_quartet(const QuartetShape& q, const int types[4]) {
  const i64 g = i64(q.g[0] + 1) * (q.g[1] + 1) * (q.g[2] + 1) * (q.g[3] + 1);
  const i64 gd = i64(q.g[0] + 2) * (q.g[1] + 2) * (q.g[2] + 2) * (q.g[3] + 2);
  const i64 nq = i64(angn(q.c[0])) * angn(q.c[1]) * angn(q.c[2]) * angn(q.c[3]);
  // The factor 16 * g / gd is 1 without general contractions and cannot truncate to 0, since each
  // shell contributes at least 1/2. With all four g at 1 it is 256 / 81 = 3.
  return int(((16 * g / gd) * (quartet_work(q, types) / nq)) / g);
}

PriceRange blkprice(const int* inx, const int* iis, const int* jjs, const int* ipairs,
                    const int* inpairs, const int* isbnpc, int nbl2, int iprint, int* dprice,
                    double* eprice) {
  PriceRange pr;
  const bool table = iprint > 3;
  const int out = table ? getivalf(key::iout) : 0;
  if (table)
    io::write_line(out, " Block  MMAX   type     contr    nfun/q      Nqrt   Nfunc  Price/i    Price/blk");
  int prevLt = -1, s = 0;
  for (int a = 1; a <= nbl2; ++a)
    for (int b = 1; b <= a; ++b, ++s) {
      const QuartetShape q = block_shape(a, b, nbl2, ipairs, inpairs, iis, jjs, inx);
      const int pa = ipairs[a - 1], pb = ipairs[b - 1];
      const int sh[4] = {iis[pa - 1], jjs[pa - 1], iis[pb - 1], jjs[pb - 1]};
      int types[4];
      for (int u = 0; u < 4; ++u) types[u] = inx[12 * (sh[u] - 1) + 11];
      // A diagonal super-block holds a triangle of pairs: 4 pairs give 10 quartets, not 16.
      const i64 npp = a == b ? i64(q.nij) * (q.nij + 1) / 2 : i64(q.nij) * q.nkl;
      const i64 nq = i64(angn(q.c[0])) * angn(q.c[1]) * angn(q.c[2]) * angn(q.c[3]);
      const int D = blkprice_quartet(q, types);
      const double E = double(D) * double(npp) * double(nq);
      dprice[s] = D;
      eprice[s] = E;
      pr.dmin = std::min(pr.dmin, D);
      pr.dmax = std::max(pr.dmax, D);
      pr.emin = std::min(pr.emin, E);
      pr.emax = std::max(pr.emax, E);
      if (!table) continue;
      const int Lt = angh(q.c[0]) + angh(q.c[1]) + angh(q.c[2]) + angh(q.c[3]) - 3;
      if (Lt != prevLt) io::write_line(out, fmt::ld({"   "}));
      prevLt = Lt;
      std::string line = "  " + fmt::I(s + 1, 4) + "  " + fmt::I(Lt, 2) + "  ";
      for (int u = 0; u < 4; ++u) line += fmt::I(types[u], 2);
      line += "  ";
      for (int u = 0; u < 4; ++u) line += fmt::I(q.n[u], 2);
      line += "   " + fmt::I(nq, 5) + "    " + fmt::I(npp, 6) + " " + fmt::I(npp * nq, 8) + "   " +
              fmt::I(D, 6) + "  " + fmt::F(E, 12, 0);
      io::write_line(out, line);
      if (isbnpc[s] > 1)
        io::write_line(out, "     " + std::string(" this super-block is split into ") +
                                fmt::I(isbnpc[s], 5) + " blocks");
    }
  return pr;
}

}  // namespace xal
