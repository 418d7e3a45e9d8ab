#include "mp2/canonical/mp2scat.h"

#include <algorithm>
#include <cstddef>

#include "integrals/engine/batch.h"

namespace xal {

namespace {

using idx = std::ptrdiff_t;

// Positions (0 A .. 3 D) of i, k, j, l of readings 1..8.
constexpr int kReading[8][4] = {{0, 2, 1, 3}, {0, 3, 1, 2}, {1, 2, 0, 3}, {1, 3, 0, 2},
                                {2, 0, 3, 1}, {2, 1, 3, 0}, {3, 0, 2, 1}, {3, 1, 2, 0}};

// One quartet part of a batch: the four shells' offsets, sizes and shells,
// and the strides of each position in the batch's function order.
struct Part {
  const int* off;
  int n[4], shell[4];
  idx stride[4];
  const double* v;  // its first value
  idx step;         // between function quadruples
};

Part part_of(const Mp2Scatter& s, const BatchLayout& l, const double* v, int q, int p) {
  Part t;
  t.off = l.offs(q, p);
  for (int k = 0; k < 4; ++k) {
    t.n[k] = l.sizes[k];
    t.shell[k] = s.fnsh[t.off[k]];
  }
  t.stride[3] = 1;
  for (int k = 2; k >= 0; --k) t.stride[k] = t.stride[k + 1] * t.n[k + 1];
  t.v = v + l.first(q, p);
  t.step = idx(l.stride());
  return t;
}

bool fits(const Mp2Scatter& s, const Part& t, int r) {
  return t.shell[kReading[r][0]] == s.icsh && t.shell[kReading[r][1]] == s.kcsh;
}

// Reading r of part t into X: i over [i1, i2] and k over [k1, k2] (function
// numbers of the shells at their positions), j and l over their positions'
// functions; an element is stored when i and k lie in the strips.
void apply(const Mp2Scatter& s, const Part& t, int r, int i1, int i2, int k1, int k2) {
  const int pi = kReading[r][0], pk = kReading[r][1], pj = kReading[r][2], pl = kReading[r][3];
  const idx ncf = s.ncf, nk = s.kcf2 - s.kcf1 + 1;
  const int oj = t.off[pj], ol = t.off[pl], nj = t.n[pj], nl = t.n[pl];
  for (int i = i1; i <= i2; ++i) {
    const bool iin = i >= s.icf1 && i <= s.icf2;
    const idx fi = idx(i - 1 - t.off[pi]) * t.stride[pi];
    for (int k = k1; k <= k2; ++k) {
      const bool in = iin && k >= s.kcf1 && k <= s.kcf2;
      const idx fk = fi + idx(k - 1 - t.off[pk]) * t.stride[pk];
      for (int bj = 0; bj < nj; ++bj) {
        const int j = oj + bj + 1;
        if (s.cols[j - 1] == 0) {
          mp2xzero(s.X, s.ncf, s.kcf1, s.kcf2, s.icf1, s.icf2, j);
          s.cols[j - 1] = 1;
        }
        if (!in) continue;
        s.jflag[j - 1] = 1;
        const idx fj = fk + idx(bj) * t.stride[pj];
        double* x = s.X + idx(ol) + ncf * (idx(j - 1) + ncf * (idx(k - s.kcf1) + nk * idx(i - s.icf1)));
        const double* src = t.v + t.step * fj;
        const idx sl = t.step * t.stride[pl];
        for (int bl = 0; bl < nl; ++bl) x[bl] = src[sl * bl];
        std::fill(s.lflag + ol, s.lflag + ol + nl, 1);
      }
    }
  }
}

// The strips inside the segmented batch's shells.
void apply_strips(const Mp2Scatter& s, const Part& t, int r) {
  apply(s, t, r, s.icf1, s.icf2, s.kcf1, s.kcf2);
}

}  // namespace

void mp2xzero(double* X, int n, int c1, int c2, int d1, int d2, int col) {
  const idx nn = n, nc = c2 - c1 + 1;
  for (int d = d1; d <= d2; ++d)
    for (int c = c1; c <= c2; ++c)
      std::fill_n(X + nn * (idx(col - 1) + nn * (idx(c - c1) + nc * idx(d - d1))), nn, 0.0);
}

void mp2scatik(const Mp2Scatter& s, const BatchLayout& l, const double* v) {
  if (s.kcsh > s.icsh) return;
  for_each_part(l, [&](int q, int p, const int*) {
    const Part t = part_of(s, l, v, q, p);
    int r = -1;
    if (t.shell[0] == s.icsh) r = fits(s, t, 0) ? 0 : fits(s, t, 1) ? 1 : -1;
    if (r < 0) r = fits(s, t, 2) ? 2 : fits(s, t, 3) ? 3 : -1;
    if (r >= 0) apply_strips(s, t, r);
  });
}

// Every reading that fits of every quartet part, the quartets, their parts
// and the readings each last to first: an element that two of them reach
// holds the value of the first (as mp2scatik and the large route keep it;
// the values agree but for rounding).
template <class Apply>
void backwards(const Mp2Scatter& s, const BatchLayout& l, const double* v, Apply&& apply_one) {
  for (int q = l.nq - 1; q >= 0; --q)
    for (int p = l.parts(q) - 1; p >= 0; --p) {
      const Part t = part_of(s, l, v, q, p);
      for (int r = 7; r >= 0; --r)
        if (fits(s, t, r)) apply_one(t, r);
    }
}

void mp2scatii(const Mp2Scatter& s, const BatchLayout& l, const double* v) {
  backwards(s, l, v, [&](const Part& t, int r) { apply_strips(s, t, r); });
}

void mp2scatgc(const Mp2Scatter& s, const BatchLayout& l, const double* v) {
  backwards(s, l, v, [&](const Part& t, int r) {
    const int pi = kReading[r][0], pk = kReading[r][1];
    apply(s, t, r, t.off[pi] + 1, t.off[pi] + t.n[pi], t.off[pk] + 1, t.off[pk] + t.n[pk]);
  });
}

}  // namespace xal
