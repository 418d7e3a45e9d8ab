/*
 * Computes the one-dimensional Gaussian factors along the grid axes and the index ranges they
 * cover, for callers that own every array. One walk over shells and primitives fixes where each
 * run lies; sizing and both table fills go through it, so sizes and offsets agree as long as the
 * list and the ranges R stay unchanged in between. The order is therefore ftc_listbox for the
 * sizes, then a fill, then ftc_switch1d on copies where edges must fade. The remaining functions
 * clip or intersect ranges, read a record and reshape packed matrices.
 */
#include "ftc/gridline.h"

#include <algorithm>
#include <cmath>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/shelltypes.h"
#include "ftc/ftc_internal.h"

namespace xal {

namespace {
constexpr double kPi = 3.141592653589793;

// The largest w with w * w <= q (q >= 0).
int isqrt(int q) {
  // The rounded floating-point root may land one off the integer root; the two loops correct it
  // either way, so q = 11 gives 3.
  int w = int(std::sqrt(double(q)));
  while (long(w) * w > q) --w;
  while (long(w + 1) * (w + 1) <= q) ++w;
  return w;
}
}  // namespace

Gauss1d ftc_gauss1d(double A, double x, double alpha, double q1, double q2) {
  const double d = x - A;
  const double t = 2.0 * alpha / kPi;
  // Two nested square roots of t^3 give t^(3/4).
  const double f = std::sqrt(std::sqrt(t * t * t)) * q1 * q2 * std::exp(-alpha * d * d);
  return {f, f * d, f * d * d};
}

Gauss1d ftc_gauss1dsw(double A, double x, double alpha, double q1, double q2, int L, int U, int i,
                      const FtcSwitch& sw) {
  Gauss1d g = ftc_gauss1d(A, x, alpha, q1, q2);
  double s = 1.0;
  // L and U themselves keep factor 1. With L = 20 and width 4, i = 17 evaluates rising(1); the
  // first point above U evaluates falling(1).
  if (i < L)
    s = sw.rising(double(i - (L - int(sw.width()))));
  else if (i > U)
    s = sw.falling(double(i - U));
  return {g.f * s, g.f1 * s, g.f2 * s};
}

SphClip ftc_sphclip(int& lo, int& hi, int xlo, int ix) {
  const int half = (hi - lo) / 2;
  const int r = half + 1;
  const int c = lo + 1 + half;
  // Uses the half length of lo..hi for the x axis too, so both ranges must have the same length.
  const int d = ix - (xlo + 1 + half);
  const int q = r * r - d * d;
  // The extra 1 widens the chord by a line on each side. For lo = xlo = 10, hi = 20, ix = 11: half
  // = 5, r = 6, c = 16, d = -5, q = 11, w = 4, so the range becomes 12..20. With q below 1 a range
  // of two or more lines shrinks to the line c, not to nothing, so q has to tell the caller.
  const int w = q >= 1 ? isqrt(q) + 1 : 0;
  lo = std::max(lo, c - w);
  hi = std::min(hi, c + w);
  return {r, q, c};
}

PairRange ftc_pairrange(int i, const FtcGrid& g, const FtcBasis& b, const PoolArray<int>& R,
                        const PoolArray<int>& B) {
  // R is indexed by the basis shell s, B by the sharp-shell number i.
  const int s = g.ICSSHARPS(i);
  int lim[6];
  for (int w = 1; w <= 6; ++w) {
    lim[w - 1] = R(w, s);
    // Odd w are lower limits and take the larger value, even w upper limits and take the smaller:
    // the intersection, which may be empty (low above high).
    if (g.icorecut == 1) lim[w - 1] = w % 2 == 1 ? std::max(lim[w - 1], B(w, i)) : std::min(lim[w - 1], B(w, i));
  }
  return {shell_functions(g.ICSPLTYPE(i)), lim[0], lim[1], lim[2], lim[3], lim[4], lim[5],
          b.word(s, 11) + 1, b.word(s, 10)};
}

void ftc_rdsharp(FtcRecordFile& file, int m, int n, std::span<int> buffer) {
  const PoolWord count = PoolWord(std::max(m, 0)) * std::max(n, 0);
  // Must precede the read, since first(count) is undefined on a shorter span.
  if (PoolWord(buffer.size()) < count)
    fatalerr(2, "ftc_rdsharp", " internal error: buffer shorter than the record", PoolWord(buffer.size()), count);
  file.read(buffer.first(std::size_t(count)), "ftc_rdsharp");
}

namespace {
// Calls f(shell, primitive, y offset, z offset) for every primitive of the
// listed shells in list and primitive order, the offsets (1-based)
// running on by the shell's y and z range lengths; returns the ends.
template <class F>
std::pair<PoolWord, PoolWord> for_each_run(std::span<const int> list, const FtcBasis& b,
                                           const PoolArray<int>& R, F&& f) {
  // A shell with y range 5..8 and two primitives starting at 1 gets offsets 1 and 5, and the end
  // is 9. An empty range must be stored as high = low - 1; a lower high would move the offsets
  // backwards.
  PoolWord oy = 1, oz = 1;
  for (int s : list) {
    const PoolWord ny = R(4, s) - R(3, s) + 1, nz = R(6, s) - R(5, s) + 1;
    for (int p = b.first_prim(s); p <= b.last_prim(s); ++p) {
      f(s, p, oy, oz);
      oy += ny;
      oz += nz;
    }
  }
  return {oy, oz};
}
}  // namespace

ListBox ftc_listbox(std::span<const int> list, const FtcBasis& b, const PoolArray<int>& R) {
  int nprimx = 0;
  for (int s : list) nprimx = std::max(nprimx, b.last_prim(s));
  // The walk with an empty callback yields the end offsets, one more than the elements needed.
  const auto [ny, nz] = for_each_run(list, b, R, [](int, int, PoolWord, PoolWord) {});
  return {ny, nz, nprimx};
}

void ftc_gaussyz(std::span<double> gy, std::span<double> gz, double cy, double cz, int iy1, int iy2,
                 int iz1, int iz2, double yorg, double zorg, double alpha, double griddens) {
  const double h = 1.0 / griddens;
  for (int k = 1; k <= iy2 - iy1 + 1; ++k) {
    // k = 1 is grid index iy1, which lies iy1 - 1 steps from the origin, hence the - 2.
    const double d = yorg + (iy1 + k - 2) * h - cy;
    gy[std::size_t(k - 1)] = std::exp(-alpha * d * d);
  }
  for (int k = 1; k <= iz2 - iz1 + 1; ++k) {
    const double d = zorg + (iz1 + k - 2) * h - cz;
    gz[std::size_t(k - 1)] = std::exp(-alpha * d * d);
  }
}

void ftc_yzfactors(std::span<const int> list, const FtcBasis& b, const PoolArray<int>& R,
                   const FtcGrid& g, std::span<double> fytab, std::span<double> fztab,
                   std::span<PoolWord> ioffy, std::span<PoolWord> ioffz) {
  for_each_run(list, b, R, [&](int s, int p, PoolWord oy, PoolWord oz) {
    // Indexed by primitive number, not list position, so the offset arrays need at least nprimx
    // entries; those of unlisted primitives stay untouched.
    ioffy[std::size_t(p - 1)] = oy;
    ioffz[std::size_t(p - 1)] = oz;
    // The centre is read from the shell's first primitive, the exponent from each primitive p.
    const int p1 = b.first_prim(s);
    ftc_gaussyz(fytab.subspan(std::size_t(oy - 1)), fztab.subspan(std::size_t(oz - 1)), b.prim(12, p1),
                b.prim(13, p1), R(3, s), R(4, s), R(5, s), R(6, s), g.Lymin, g.Lzmin, b.prim(1, p),
                g.griddens);
  });
}

void ftc_gaussyzm(const GaussTables& y, const GaussTables& z, double cy, double cz, int iy1, int iy2,
                  int iz1, int iz2, double yorg, double zorg, double alpha, double griddens) {
  const double h = 1.0 / griddens;
  auto axis = [&](const GaussTables& t, double c, int i1, int i2, double org) {
    for (int k = 1; k <= i2 - i1 + 1; ++k) {
      const double d = org + (i1 + k - 2) * h - c;
      const double e = std::exp(-alpha * d * d);
      t.g[std::size_t(k - 1)] = e;
      t.g1[std::size_t(k - 1)] = d * e;
      t.g2[std::size_t(k - 1)] = d * d * e;
    }
  };
  axis(y, cy, iy1, iy2, yorg);
  axis(z, cz, iz1, iz2, zorg);
}

void ftc_gaussxyz(std::span<const int> list, const FtcBasis& b, const PoolArray<int>& R,
                  const FtcGrid& g, const GaussTables& y, const GaussTables& z,
                  std::span<PoolWord> ioffy, std::span<PoolWord> ioffz) {
  for_each_run(list, b, R, [&](int s, int p, PoolWord oy, PoolWord oz) {
    ioffy[std::size_t(p - 1)] = oy;
    ioffz[std::size_t(p - 1)] = oz;
    // The three tables of an axis share one offset, so each needs the full length from
    // ftc_listbox.
    const auto from = [](const GaussTables& t, PoolWord o) {
      return GaussTables{t.g.subspan(std::size_t(o - 1)), t.g1.subspan(std::size_t(o - 1)),
                         t.g2.subspan(std::size_t(o - 1))};
    };
    const int p1 = b.first_prim(s);
    ftc_gaussyzm(from(y, oy), from(z, oz), b.prim(12, p1), b.prim(13, p1), R(3, s), R(4, s), R(5, s),
                 R(6, s), g.Lymin, g.Lzmin, b.prim(1, p), g.griddens);
  });
}

namespace {
// Switching factor of grid index i against L..U (the rising edge up to and
// including L).
double switch_factor(const FtcSwitch& sw, int i, int L, int U) {
  // Unlike ftc_gauss1dsw, index L itself goes through the rising edge, with the width as argument.
  if (i <= L) return sw.rising(double(i - (L - int(sw.width()))));
  if (i <= U) return 1.0;
  return sw.falling(double(i - U));
}
}  // namespace

void ftc_switch1d(std::span<double> yo1, std::span<double> yo2, std::span<double> zo,
                  std::span<const double> yi1, std::span<const double> yi2, std::span<const double> zi,
                  const SwitchWindow& win, const FtcSwitch& sw) {
  for (int i = win.ay; i <= win.by; ++i) {
    // Input and output both start at the window's first index, not at grid index 1.
    const std::size_t k = std::size_t(i - win.ay);
    const double s = switch_factor(sw, i, win.Ly, win.Uy);
    yo1[k] = yi1[k] * s;
    yo2[k] = yi2[k] * s;
  }
  for (int i = win.az; i <= win.bz; ++i) {
    const std::size_t k = std::size_t(i - win.az);
    zo[k] = zi[k] * switch_factor(sw, i, win.Lz, win.Uz);
  }
}

void ftc_tri2sq(std::span<double> Q, std::span<const double> P, int n) { pk2sq(n, P.data(), Q.data()); }

void ftc_fockscale(int n, double s, std::span<double> P) {
  const double half = s / 2;
  // Walks the triangle row by row, the diagonal last in each row: n = 2, s = 4 turns {1, 2, 3}
  // into {4, 4, 12}.
  std::size_t at = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i; ++j) P[at++] *= half;
    P[at++] *= s;
  }
}

}  // namespace xal
