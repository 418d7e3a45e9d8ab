// ftc_sharpgf and ftc_switchyz.
#include "ftc/sharppair.h"

#include <algorithm>

#include "ftc/gridfun.h"
#include "ftc/gridline.h"

namespace xal {

namespace {
// Multiplies one x plane of a sharp function, read from its record, with the functions of its
// non-sharp partners, and feeds both the density plane and the Fock matrix. ftc_sharpgf walks the
// overlap list, cuts each partner's box to the record and hands the primitives of what is left to
// make_gridfunctions_dpf. With switching on, the y and z factors first pass through ftc_switchyz
// into scratch, while the x factor comes from ftc_gauss1dsw. dens and fock share a 1-based packed
// triangle, in which (7, 3) and (3, 7) are both element 23.
inline std::size_t packed(int mu, int nu) {
  const int hi = std::max(mu, nu), lo = std::min(mu, nu);
  return std::size_t(hi) * (hi - 1) / 2 + lo - 1;
}

// One axis of ftc_switchyz.
void switch_axis(std::span<double> out, std::span<const double> in, int a, int b, int i1, int i2,
                 const FtcSwitch& sw) {
  const int w = int(sw.width());
  for (int i = i1; i <= i2; ++i) {
    const std::size_t k = std::size_t(i - i1);
    double s = 1.0;
    // The rising argument is 0 at i = a - w and grows towards the face: with a = 10 and w = 4,
    // point 8 gets rising(2).
    if (i < a)
      s = sw.rising(double(i - a + w));
    else if (i > b)
      s = sw.falling(double(i - b));
    out[k] = s * in[k];
  }
}
}  // namespace

void ftc_switchyz(std::span<double> wy, std::span<double> wz, std::span<const double> fy,
                  std::span<const double> fz, int ay, int by, int az, int bz, int z1, int z2, int y1,
                  int y2, const FtcSwitch& sw) {
  switch_axis(wy, fy, ay, by, y1, y2, sw);
  switch_axis(wz, fz, az, bz, z1, z2, sw);
}

void ftc_sharpgf(const FtcPlaneTables& t, const FtcSharpRecord& rec, std::span<const double> dens,
                 double* rhopl, const double* potpl, std::span<double> fock, std::span<double> wy,
                 std::span<double> wz) {
  const FtcBasis& b = t.b;
  const FtcGrid& g = *t.g;
  const int ix = rec.ix, is = rec.isharp;
  const bool sw = g.icorecut == 1;
  const PoolArray<int>& R2 = g.IGRIDRANGES2;
  int A[6] = {}, O[6] = {};
  if (sw) {
    for (int w = 1; w <= 6; ++w) {
      A[w - 1] = g.ISHARPGRIDRANGE1(w, is);
      O[w - 1] = g.ISHARPGRIDRANGE2(w, is);
    }
    if (ix < O[0] || ix > O[1]) return;
  }
  // The 2 of Phi enters here once and travels in the x factor. A zero plane has scale 0 and gets
  // sc = 0 instead of a division by zero.
  const double sc = rec.rscale > 0 ? 2.0 / rec.rscale : 0.0;
  double dcoef[10], vint[10];
  for (int j = 1; j <= g.NSHARPOVS(is); ++j) {
    const int K = g.ISHARPOVS(j, is);
    if (g.ISHARPNESS(K) == 3) continue;
    const int x1 = R2(1, K), x2 = R2(2, K);
    if (ix < x1 || ix > x2) continue;
    int y1 = R2(3, K), y2 = R2(4, K);
    const int z1 = R2(5, K), z2 = R2(6, K);
    // Clipping changes y1 and y2, so the table offset below is counted from R2(3, K) again.
    ftc_sphclip(y1, y2, x1, ix);
    int ylo = std::max(y1, rec.iy1r), yhi = std::min(y2, rec.iy2r), zlo = z1, zhi = z2;
    if (sw) {
      ylo = std::max(ylo, O[2]);
      yhi = std::min(yhi, O[3]);
      zlo = std::max(z1, O[4]);
      zhi = std::min(z2, O[5]);
    }
    if (ylo >= yhi || zlo >= zhi) continue;
    // Lines of the record, counted from 1: with iy1r = 10 a window 12..15 becomes 3..6.
    const int jy1 = ylo - rec.iy1r + 1, jy2 = yhi - rec.iy1r + 1;
    const int nyw = jy2 - jy1 + 1, nzw = zhi - zlo + 1;
    const int f1 = b.word(K, 11) + 1, fn = b.word(K, 10), type = b.type(K);
    const int p1 = b.first_prim(K);
    const double cx = b.prim(11, p1), cy = b.prim(12, p1), cz = b.prim(13, p1);
    for (int f = f1; f <= fn; ++f) dcoef[f - f1] = dens[packed(rec.ifun, f)];
    const FtcRect rect{jy1, jy2, zlo, zhi, rec.xpl, rec.yrec, g.Lzmin, g.npwz, g.griddens};
    for (int p = p1; p <= b.last_prim(K); ++p) {
      const double alpha = b.prim(1, p);
      double coef = b.prim(2, p), crat = 1.0;
      // For an l shell the p coefficient is the common factor, and crat carries the ratio of s to
      // p for the s function.
      if (type == 3) {
        coef = b.prim(3, p);
        crat = b.prim(2, p) / b.prim(3, p);
      }
      const double* fy = t.fytab.data() + (t.ioffy[std::size_t(p - 1)] + ylo - R2(3, K) - 1);
      const double* fz = t.fztab.data() + (t.ioffz[std::size_t(p - 1)] + zlo - R2(5, K) - 1);
      Gauss1d gx{};
      if (sw) {
        gx = ftc_gauss1dsw(cx, rec.xpl, alpha, sc, coef, A[0], A[1], ix, g.switching);
        ftc_switchyz(wy, wz, {fy, std::size_t(nyw)}, {fz, std::size_t(nzw)}, A[2], A[3], A[4], A[5], zlo, zhi,
                     ylo, yhi, g.switching);
        // The scratch starts at ylo and zlo just as the table pointers do; the tables themselves
        // stay unswitched.
        fy = wy.data();
        fz = wz.data();
      } else {
        gx = ftc_gauss1d(cx, rec.xpl, alpha, sc, coef);
      }
      const FtcPrim prim{type, crat, gx.f, gx.f1, gx.f2, cx, cy, cz};
      make_gridfunctions_dpf(prim, rect, fy, fz, rhopl, rec.sgrec.data(), rec.nzr, rec.iz1r - 1, potpl, dcoef,
                             vint);
      for (int f = f1; f <= fn; ++f) fock[packed(rec.ifun, f)] += vint[f - f1];
    }
  }
}

}  // namespace xal
