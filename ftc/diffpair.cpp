// ftc_diffdens and ftc_diffpot: one loop over the non-sharp shell pairs of
// a plane, with the density kernel or the potential kernel at its core.
#include "ftc/diffpair.h"

#include <algorithm>
#include <cstddef>

#include "ftc/gridfun.h"
#include "ftc/gridline.h"

namespace xal {

namespace {

// Packed position (1-based pair, 0-based offset) of (mu, nu).
inline std::size_t packed(int mu, int nu) {
  // The order of the arguments does not matter: (2, 3) and (3, 2) both give 3 * 2 / 2 + 2 - 1 = 4,
  // and (1, 1) gives 0.
  const int hi = std::max(mu, nu), lo = std::min(mu, nu);
  return std::size_t(hi) * (hi - 1) / 2 + lo - 1;
}

enum class Mode { density, potential };

// The y range of shell s on plane ix cut to its sphere; false when the
// shell takes no part (the two routines test differently).
bool shell_rows(const FtcGrid& g, int s, int ix, int iylow, int iyhigh, Mode mode, int& lo,
                int& hi) {
  const PoolArray<int>& R = g.IGRIDRANGES;
  lo = R(3, s);
  hi = R(4, s);
  ftc_sphclip(lo, hi, R(1, s), ix);
  if (mode == Mode::density ? hi - lo == 1 || lo >= iyhigh || hi <= iylow : lo > iyhigh || hi < iylow)
    return false;
  lo = std::max(lo, iylow);
  hi = std::min(hi, iyhigh);
  return true;
}

// The common loop; pair(mu, j, prim, rect, fy, fz) does the kernel work.
template <class Pair>
void pair_loop(const FtcPlaneTables& t, std::span<double> wpl1, std::span<double> wpl2, double xpl,
               int ix, int iylow, int iyhigh, Mode mode, Pair&& pair) {
  const FtcBasis& b = t.b;
  const FtcGrid& g = *t.g;
  const PoolArray<int>& R = g.IGRIDRANGES;
  const int npwz = g.npwz;
  const double h = 1.0 / g.griddens;
  // Plane row r is grid line r + iylow - 1.
  const double yorg = g.Lymin + (iylow - 1) * h;
  // A primitive's table starts at the shell's uncut first line R(3, s), and its offset is 1-based.
  // An offset of 1, R(3, s) = 5 and y = 7 lead to element 2, so y must be a grid line and not a
  // plane row.
  const auto fy_at = [&](int p, int s, int y) {
    return t.fytab.data() + (t.ioffy[std::size_t(p - 1)] + y - R(3, s) - 1);
  };
  const auto fz_at = [&](int p, int s, int z) {
    return t.fztab.data() + (t.ioffz[std::size_t(p - 1)] + z - R(5, s) - 1);
  };
  for (int i = 1; i <= b.ncs; ++i) {
    if (g.ISHARPNESS(i) == 3 || ix < R(1, i) || ix > R(2, i)) continue;
    int ya = 0, yb = 0;
    if (!shell_rows(g, i, ix, iylow, iyhigh, mode, ya, yb)) continue;
    const int za = R(5, i), zb = R(6, i);
    const int ti = b.type(i), p1 = b.first_prim(i), pn = b.last_prim(i);
    const double cx = b.prim(11, p1), cy = b.prim(12, p1), cz = b.prim(13, p1);
    const FtcRect box{ya - iylow + 1, yb - iylow + 1, za, zb, xpl, yorg, g.Lzmin, npwz, g.griddens};
    // Field 11 is the number of functions before the shell and field 10 its last function: 4 and 7
    // give mu = 5 to 7 with components c = 1 to 3.
    for (int mu = b.word(i, 11) + 1; mu <= b.word(i, 10); ++mu) {
      const int c = mu - b.word(i, 11);
      // phi_mu on i's rectangle in wpl2: straight for one primitive, else
      // the sum of the primitive terms built in wpl1.
      if (pn > p1)
        for (int r = box.iy1; r <= box.iy2; ++r)
          std::fill_n(wpl2.data() + std::ptrdiff_t(r - 1) * npwz + (za - 1), zb - za + 1, 0.0);
      for (int p = p1; p <= pn; ++p) {
        // A type 3 shell has two contraction coefficients: field 2 belongs to its first function
        // and field 3 to the rest.
        const double coef = ti == 3 && c > 1 ? b.prim(3, p) : b.prim(2, p);
        const Gauss1d gx = ftc_gauss1d(cx, xpl, b.prim(1, p), 1.0, coef);
        const FtcPrim prim{ti, 1.0, gx.f, gx.f1, gx.f2, cx, cy, cz};
        // Neither target is cleared just before the build, so this relies on build_a_gridfunction
        // overwriting the rectangle instead of adding to it.
        double* target = pn > p1 ? wpl1.data() : wpl2.data();
        build_a_gridfunction(prim, c, box, fy_at(p, i, ya), fz_at(p, i, za), target);
        if (pn > p1)
          for (int r = box.iy1; r <= box.iy2; ++r) {
            const std::ptrdiff_t at = std::ptrdiff_t(r - 1) * npwz + (za - 1);
            for (int m = 0; m <= zb - za; ++m) wpl2[std::size_t(at + m)] += wpl1[std::size_t(at + m)];
          }
      }
      // wpl2 now holds the complete phi_mu and must stay untouched until all partners j are done,
      // because each pair call reads it.
      for (int j = 1; j <= i; ++j) {
        if (g.ISHARPNESS(j) == 3 || ix < R(1, j) || ix > R(2, j)) continue;
        int lo = R(3, j), hi = R(4, j);
        ftc_sphclip(lo, hi, R(1, j), ix);
        // Partners get the same two-line test as shell i. Those that miss the y range drop out
        // below through y1 >= y2.
        if (mode == Mode::density && hi - lo == 1) continue;
        const int y1 = std::max({lo, iylow, ya}), y2 = std::min({hi, iyhigh, yb});
        const int z1 = std::max(R(5, j), za), z2 = std::min(R(6, j), zb);
        if (y1 >= y2 || z1 >= z2) continue;
        // For j = i the loops reach both (mu, nu) and (nu, mu), so the factor is 1. For j < i each
        // pair comes up once, and 2 stands for its mirror image.
        const double f = j == i ? 1.0 : 2.0;
        const int tj = b.type(j), q1 = b.first_prim(j);
        const FtcRect rect{y1 - iylow + 1, y2 - iylow + 1, z1, z2, xpl, yorg, g.Lzmin, npwz, g.griddens};
        for (int q = q1; q <= b.last_prim(j); ++q) {
          double coef = b.prim(2, q), crat = 1.0;
          if (tj == 3) {
            coef = b.prim(3, q);
            // One kernel call handles all functions of j, so the first function's coefficient
            // travels as a ratio: fields 2 and 3 of 0.3 and 0.6 give crat = 0.5, and 0.6 * 0.5 is
            // 0.3 again.
            crat = b.prim(2, q) / b.prim(3, q);
          }
          const double cxj = b.prim(11, q1);
          // The pair factor f enters through the x factor, so the kernels need no separate
          // argument for it.
          const Gauss1d gx = ftc_gauss1d(cxj, xpl, b.prim(1, q), f, coef);
          const FtcPrim prim{tj, crat, gx.f, gx.f1, gx.f2, cxj, b.prim(12, q1), b.prim(13, q1)};
          pair(mu, j, prim, rect, fy_at(q, j, y1), fz_at(q, j, z1));
        }
      }
    }
  }
}

}  // namespace

void ftc_diffdens(const FtcPlaneTables& t, std::span<double> wpl1, std::span<double> wpl2,
                  std::span<const double> dens, double xpl, std::span<double> rhopl, int ix,
                  int iylow, int iyhigh) {
  const FtcBasis& b = t.b;
  // One slot for each function of shell j, which limits a shell to ten functions; vint in
  // ftc_diffpot has the same limit.
  double dcoef[10];
  pair_loop(t, wpl1, wpl2, xpl, ix, iylow, iyhigh, Mode::density,
            [&](int mu, int j, const FtcPrim& prim, const FtcRect& rect, const double* fy, const double* fz) {
              const int first = b.word(j, 11);
              for (int nu = first + 1; nu <= b.word(j, 10); ++nu) dcoef[nu - first - 1] = dens[packed(mu, nu)];
              ftc_pairdens(prim, rect, fy, fz, rhopl.data(), wpl2.data(), dcoef);
            });
}

void ftc_diffpot(const FtcPlaneTables& t, std::span<double> wpl1, std::span<double> wpl2,
                 double xpl, std::span<const double> potpl, int ix, int iylow, int iyhigh,
                 std::span<double> fock) {
  const FtcBasis& b = t.b;
  double vint[10];
  pair_loop(t, wpl1, wpl2, xpl, ix, iylow, iyhigh, Mode::potential,
            [&](int mu, int j, const FtcPrim& prim, const FtcRect& rect, const double* fy, const double* fz) {
              // vint is not cleared between calls, so ftc_pairpot has to set it afresh. The
              // contraction over the primitives of j builds up in fock.
              ftc_pairpot(prim, rect, fy, fz, wpl2.data(), potpl.data(), vint);
              const int first = b.word(j, 11);
              for (int nu = first + 1; nu <= b.word(j, 10); ++nu) fock[packed(mu, nu)] += vint[nu - first - 1];
            });
}

}  // namespace xal
