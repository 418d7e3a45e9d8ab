// Extents, grid box and grid sizes of the FTC set-up, and the overlaps,
// core boxes, switching and blocks of the sharp shells.
#include <algorithm>
#include <cmath>

#include "framework/fatal.h"
#include "framework/shelltypes.h"
#include "ftc/ftc_internal.h"
#include "ftc/ftcgrid.h"

namespace xal {

void ftc_shellext(int type, double exponent, int level, std::span<const double> EXTENTTAB,
                  double& result) {
  const int col = ftc_type_column(type);
  // An unknown type leaves result as the caller had it. Otherwise the reach falls with the root of
  // the exponent: level 1, s, exponent 4 gives 2.98 / 2 = 1.49.
  if (col == 0) return;
  result = EXTENTTAB[std::size_t(4 * (level - 1) + col - 1)] / std::sqrt(exponent);
}

namespace {

// One limit moved onto the grid, one step beyond its truncated grid value.
double onto_grid(double v, double d) {
  // The limit moves away from zero even when it is already a grid value. With d = 4, 1.3 becomes
  // 6/4 = 1.5, 1.5 becomes 1.75, and 0 becomes -0.25.
  return v > 0 ? (std::trunc(d * v) + 1) / d : (std::trunc(d * v) - 1) / d;
}

// Both range sets and the counts for the current box.
void ranges_and_counts(const FtcBasis& b, FtcGrid& g) {
  const double d = g.griddens;
  for (int i = 1; i <= b.ncs; ++i) {
    const FtcPoint c = ftc_centre(b, i);
    const int idx[3] = {int(std::trunc((c.x - g.Lxmin) * d)), int(std::trunc((c.y - g.Lymin) * d)),
                        int(std::trunc((c.z - g.Lzmin) * d))};
    // The half-width is the same on the three axes, so a range spans 2 w + 2 steps along each.
    // ftc_sharpovl relies on this when it takes the half-width from x alone.
    const int w1 = int(std::trunc(d * g.SHELLEXT(i))), w2 = int(std::trunc(d * g.SHELLEXT2(i)));
    for (int a = 0; a < 3; ++a) {
      g.IGRIDRANGES(2 * a + 1, i) = idx[a] - w1 - 1;
      g.IGRIDRANGES(2 * a + 2, i) = idx[a] + w1 + 1;
      g.IGRIDRANGES2(2 * a + 1, i) = idx[a] - w2 - 1;
      g.IGRIDRANGES2(2 * a + 2, i) = idx[a] + w2 + 1;
    }
  }
  g.npwx = ftc_npoints(g.Lxmin, g.Lxmax, d);
  g.npwy = ftc_npoints(g.Lymin, g.Lymax, d);
  g.npwz = ftc_npoints(g.Lzmin, g.Lzmax, d);
}

// Widens the box by one step for the first shell whose first-extent range
// does not fit; false when every range fits.
bool widen_once(const FtcBasis& b, FtcGrid& g) {
  const double step = 1.0 / g.griddens;
  // One limit moves per call, because shifting a lower limit changes the indices of the other
  // shells too. The caller recomputes ranges and counts before asking again.
  for (int i = 1; i <= b.ncs; ++i) {
    const auto r = [&](int w) { return g.IGRIDRANGES(w, i); };
    if (r(1) <= 0) g.Lxmin -= step;
    else if (r(3) <= 0) g.Lymin -= step;
    else if (r(5) <= 0) g.Lzmin -= step;
    else if (g.npwx < r(2)) g.Lxmax += step;
    else if (g.npwy < r(4)) g.Lymax += step;
    else if (g.npwz < r(6)) g.Lzmax += step;
    else continue;
    return true;
  }
  return false;
}

// Sharp shell s overlaps shell a: equal centres, or centres closer than
// the sum of the second extents.
bool overlaps(const FtcBasis& b, const FtcGrid& g, int s, int a) {
  const FtcPoint cs = ftc_centre(b, s), ca = ftc_centre(b, a);
  // Shells on one centre overlap whatever their extents, so a sharp shell is also its own partner.
  if (cs.x == ca.x && cs.y == ca.y && cs.z == ca.z) return true;
  return ftc_distance(cs, ca) < g.SHELLEXT2(s) + g.SHELLEXT2(a);
}

}  // namespace

int ftc_npoints(double lo, double hi, double griddens) {
  // The 0.01 absorbs rounding in the product. A length of 2 at density 4 gives 7.99, hence 8
  // points, and 8.0000001 still gives 8. The upper limit itself is not a point.
  return int(std::trunc((hi - lo) * griddens - 0.01)) + 1;
}

void ftc_gridbox(const FtcBasis& b, std::span<const double> EXTENTTAB, FtcGrid& g) {
  for (int level : {g.irangeacc, g.irangeacc2})
    if (level < 1 || level > 8)
      fatalerr(2, "ftc_gridbox", " accuracy level outside the shell-extent table", level, 8);
  if (!(g.griddens > 0)) fatalerr(2, "ftc_gridbox", " internal error: grid density not positive");
  for (auto* a : {&g.SHELLEXT, &g.SHELLEXT2}) ftc_require("ftc_gridbox", a->size(), b.ncs);
  for (auto* a : {&g.IGRIDRANGES, &g.IGRIDRANGES2}) ftc_require("ftc_gridbox", a->size(), 6 * PoolWord(b.ncs));
  ftc_require("ftc_gridbox", PoolWord(EXTENTTAB.size()), 32);
  // Starting from zero keeps the origin inside the box wherever the shells lie.
  g.Lxmin = g.Lxmax = g.Lymin = g.Lymax = g.Lzmin = g.Lzmax = 0;
  for (int i = 1; i <= b.ncs; ++i) {
    // The last primitive alone sets both extents, whereas determine_sharpdim classifies by the
    // first one.
    const int p = b.last_prim(i);
    ftc_shellext(b.type(i), b.prim(1, p), g.irangeacc, EXTENTTAB, g.SHELLEXT(i));
    ftc_shellext(b.type(i), b.prim(1, p), g.irangeacc2, EXTENTTAB, g.SHELLEXT2(i));
    const FtcPoint c = ftc_centre(b, i);
    const double e = g.SHELLEXT(i);
    g.Lxmin = std::min(g.Lxmin, c.x - e);
    g.Lxmax = std::max(g.Lxmax, c.x + e);
    g.Lymin = std::min(g.Lymin, c.y - e);
    g.Lymax = std::max(g.Lymax, c.y + e);
    g.Lzmin = std::min(g.Lzmin, c.z - e);
    g.Lzmax = std::max(g.Lzmax, c.z + e);
  }
  const double d = g.griddens;
  for (double* v : {&g.Lxmin, &g.Lxmax, &g.Lymin, &g.Lymax, &g.Lzmin, &g.Lzmax}) *v = onto_grid(*v, d);
  // The ranges are computed at least once, and the loop ends right after a recomputation that
  // needed no widening, so ranges and counts belong to the final limits.
  do {
    ranges_and_counts(b, g);
  } while (widen_once(b, g));
}

void ftc_maxdist(const FtcBasis& b, FtcGrid& g) {
  ftc_require("ftc_maxdist", g.SHELLEXT.size(), b.ncs);
  // The pair of a shell with itself is included, so the result is at least twice the largest first
  // extent. ftc_gridsize turns it into padding.
  g.PLDmax = 0;
  for (int i = 1; i <= b.ncs; ++i)
    for (int j = 1; j <= i; ++j)
      g.PLDmax = std::max(g.PLDmax, ftc_distance(ftc_centre(b, i), ftc_centre(b, j)) + g.SHELLEXT(i) +
                                        g.SHELLEXT(j));
}

int ftc_fftsize(int n) {
  if (n < 1) fatalerr(2, "ftc_fftsize", " internal error: size below 1", n, 0);
  // Steps of two keep the parity of n. For 14 the division leaves 7, so 14 fails and 16 is
  // returned. The 4 finds nothing once the 2s are divided out, so accepted sizes hold only the
  // factors 2, 3 and 5.
  for (int cand = n;; cand += 2) {
    int rest = cand;
    long prod = 1;
    for (int f : {2, 3, 4, 5})
      while (rest % f == 0) {
        rest /= f;
        prod *= f;
      }
    if (prod == cand) return cand;
  }
}

void ftc_gridsize(FtcGrid& g) {
  const double d = g.griddens;
  auto axis = [&](int npw, double lo, int& npwe, double& le) {
    // With npw 30, PLDmax 5.2 and d 4 the padding is 21 and n is 51; evenness makes them 22 and
    // 52. As 52 contains 13, the size grows to 54 with padding 24, and le ends at lo + 6.
    int pad = int(std::trunc(g.PLDmax * d)) + 1;
    int n = npw + pad;
    if (n % 2 != 0) {
      ++pad;
      ++n;
    }
    for (;;) {
      npwe = n;
      le = lo + double(pad) / d;
      const int m = ftc_fftsize(n);
      if (m == n) return;
      pad = m - npw;
      n = m;
    }
  };
  axis(g.npwx, g.Lxo, g.npwxe, g.Lxe);
  axis(g.npwy, g.Lyo, g.npwye, g.Lye);
  axis(g.npwz, g.Lzo, g.npwze, g.Lze);
}

void ftc_ovlcount(const FtcBasis& b, FtcGrid& g) {
  ftc_require("ftc_ovlcount", g.NSHARPOVS.size(), g.ncspl);
  g.maxsharpovs = 0;
  for (int k = 1; k <= g.ncspl; ++k) {
    const int s = g.ICSSHARPS(k);
    int n = 0;
    // A true overlap adds one. The largest count becomes the column length that ftc_sharpovl needs
    // for ISHARPOVS, so this count must come first and use the same extents.
    for (int a = 1; a <= b.ncs; ++a) n += overlaps(b, g, s, a);
    g.NSHARPOVS(k) = n;
    g.maxsharpovs = std::max(g.maxsharpovs, n);
  }
}

void ftc_sharpovl(const FtcBasis& b, PoolWord block_limit, FtcGrid& g) {
  const char* r = "ftc_sharpovl";
  ftc_require(r, g.ISHARPOVS.size(), PoolWord(g.maxsharpovs) * g.ncspl);
  ftc_require(r, g.ISHARPBLOCK.size(), g.ncspl);
  if (g.icorecut == 1)
    for (auto* a : {&g.ISHARPGRIDRANGE1, &g.ISHARPGRIDRANGE2}) ftc_require(r, a->size(), 6 * PoolWord(g.ncspl));
  const int h = g.iswitchwide != 0 ? 10 : 4;
  g.switching.set(h);
  int block = 1;
  PoolWord total = 0;
  for (int k = 1; k <= g.ncspl; ++k) {
    const int s = g.ICSSHARPS(k);
    int own[6], u[6];
    // The shell's own range stays in own for placing the core box, while u grows into the union
    // with its partners.
    for (int w = 1; w <= 6; ++w) own[w - 1] = u[w - 1] = g.IGRIDRANGES2(w, s);
    int row = 0;
    for (int a = 1; a <= b.ncs; ++a) {
      if (!overlaps(b, g, s, a)) continue;
      g.ISHARPOVS(++row, k) = a;
      for (int ax = 0; ax < 3; ++ax) {
        u[2 * ax] = std::min(u[2 * ax], g.IGRIDRANGES2(2 * ax + 1, a));
        u[2 * ax + 1] = std::max(u[2 * ax + 1], g.IGRIDRANGES2(2 * ax + 2, a));
      }
    }
    if (g.icorecut == 1) {
      const int half = (own[1] - own[0]) / 2;
      // The core box reaches about one and a half half-widths from the centre. An own range of
      // 11..21 gives half 5, centre 16 and m 7, so the core is 9..23. With h = 4 the outer box is
      // 5..27, and both are clipped to the union.
      const int m = std::max(half, int(std::trunc(1.5 * half)));
      for (int ax = 0; ax < 3; ++ax) {
        const int c = own[2 * ax] + half;
        g.ISHARPGRIDRANGE1(2 * ax + 1, k) = std::max(u[2 * ax], c - m);
        g.ISHARPGRIDRANGE1(2 * ax + 2, k) = std::min(u[2 * ax + 1], c + m);
        g.ISHARPGRIDRANGE2(2 * ax + 1, k) = std::max(u[2 * ax], c - m - h);
        g.ISHARPGRIDRANGE2(2 * ax + 2, k) = std::min(u[2 * ax + 1], c + m + h);
      }
    }
    // The sharp shell's second range now covers its partners. A later sharp shell overlapping this
    // one reads the widened range, so the order of k matters; the partner lists do not change,
    // since overlaps works from the extents.
    for (int w = 1; w <= 6; ++w) g.IGRIDRANGES2(w, s) = u[w - 1];
    // The cast on the first factor makes the whole product a PoolWord instead of an int.
    const PoolWord v = PoolWord(u[1] - u[0] + 1) * (u[3] - u[2] + 1) * (u[5] - u[4] + 1) *
                       shell_functions(g.ICSPLTYPE(k));
    total += v;
    // Shells are packed in list order. With a limit of 100, sizes 60, 50 and 30 go to blocks 1, 2
    // and 2. A shell above the limit gets a block of its own.
    if (total > block_limit) {
      ++block;
      total = v;
    }
    g.ISHARPBLOCK(k) = block;
  }
}

}  // namespace xal
