#include "mp2/canonical/mp2scat.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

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

Part part_of(const int* fnsh, const BatchLayout& l, const double* v, int q, int p) {
  Part t;
  t.off = l.offs(q, p);
  for (int k = 0; k < 4; ++k) {
    t.n[k] = l.sizes[k];
    t.shell[k] = fnsh[t.off[k]];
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

// One applied reading: its part, the positions of i, k, j, l, the part of
// the slabs its i and k functions reach, and where its (j, l) block starts
// in a slab.
struct Hit {
  Part t;
  int pi, pk, pj, pl;
  int ia, ib, ka, kb;
  idx at;
};

// The readings a batch applies, in the order they are stored (a later one
// overwrites an earlier one's element); the list grows to the largest batch.
std::vector<Hit>& hits() {
  thread_local std::vector<Hit> h;
  return h;
}

// Reading r of part t as a hit: i over [i1, i2] and k over [k1, k2]
// (function numbers of the shells at their positions), j and l over their
// positions' functions. The columns of its j functions are zeroed at their
// first touch; what lies in the strips is stored later (store), and the
// flags are set for it.
void add(const Mp2Scatter& s, const Part& t, int r, int i1, int i2, int k1, int k2) {
  Hit h{t, kReading[r][0], kReading[r][1], kReading[r][2], kReading[r][3],
        std::max(i1, s.icf1), std::min(i2, s.icf2), std::max(k1, s.kcf1), std::min(k2, s.kcf2), 0};
  const int oj = t.off[h.pj], nj = t.n[h.pj];
  h.at = idx(t.off[h.pl]) + idx(s.ncf) * oj;
  for (int j = oj + 1; j <= oj + nj; ++j)
    if (s.cols[j - 1] == 0) {
      if (!s.written) mp2xzero(s.X, s.ncf, s.kcf1, s.kcf2, s.icf1, s.icf2, j);
      s.cols[j - 1] = 1;
    }
  if (h.ia > h.ib || h.ka > h.kb) return;
  // Every hit reaches every slab of the strips: the l it stores per column.
  if (s.written) mp2mark(s.written, mp2words(s.ncf), oj, nj, t.off[h.pl], t.n[h.pl]);
  std::fill(s.jflag + oj, s.jflag + oj + nj, 1);
  std::fill(s.lflag + t.off[h.pl], s.lflag + t.off[h.pl] + t.n[h.pl], 1);
  hits().push_back(h);
}

void store(const Mp2Scatter& s) {
  mp2store({s.X, s.ncf, s.ncf, s.icf1, s.icf2, s.kcf1, s.kcf2});
}

// Every reading that fits of every quartet part, the quartets, their parts
// and the readings each last to first: an element that two of them reach
// holds the value of the first (as mp2scatik and the large route keep it;
// the values agree but for rounding).
template <class Apply>
void backwards(const Mp2Scatter& s, const BatchLayout& l, const double* v, Apply&& apply_one) {
  for (int q = l.nq - 1; q >= 0; --q)
    for (int p = l.parts(q) - 1; p >= 0; --p) {
      const Part t = part_of(s.fnsh, l, v, q, p);
      for (int r = 7; r >= 0; --r)
        if (fits(s, t, r)) apply_one(t, r);
    }
}

}  // namespace

void mp2pend(const int* fnsh, const BatchLayout& l, const double* v, int q, int p, const int pos[4],
             int ia, int ib, int ka, int kb, std::ptrdiff_t at) {
  hits().push_back({part_of(fnsh, l, v, q, p), pos[0], pos[1], pos[2], pos[3], ia, ib, ka, kb, at});
}

namespace {

// out(bl, bj) := src[sj bj + sl bl] for bj < nj, bl < nl (NL > 0: nl = NL),
// out's columns ldl apart.
template <int NL>
[[gnu::always_inline]] inline void copy_block(int nj, int nl, const double* __restrict src, idx sj,
                                              idx sl, double* __restrict out, idx ldl) {
  const int n = NL > 0 ? NL : nl;
  for (int bj = 0; bj < nj; ++bj, src += sj, out += ldl) {
#pragma GCC unroll 8
    for (int bl = 0; bl < n; ++bl) out[bl] = src[sl * bl];
  }
}

}  // namespace

void mp2store(const Mp2Slabs& x) {
  const idx nk = x.k2 - x.k1 + 1, slab_size = x.ldl * x.ldj;
  // Hit by hit, each over the slabs it reaches: every slab takes the hits
  // in their order, as slab by slab would.
  for (const Hit& h : hits()) {
    const Part& t = h.t;
    const int i1 = std::max(h.ia, x.i1), i2 = std::min(h.ib, x.i2);
    const int k1 = std::max(h.ka, x.k1), k2 = std::min(h.kb, x.k2);
    const int nj = t.n[h.pj], nl = t.n[h.pl];
    const idx sj = t.step * t.stride[h.pj], sl = t.step * t.stride[h.pl];
    const idx si = t.step * t.stride[h.pi], sk = t.step * t.stride[h.pk];
    for (int i = i1; i <= i2; ++i)
      for (int k = k1; k <= k2; ++k) {
        const double* src = t.v + si * idx(i - 1 - t.off[h.pi]) + sk * idx(k - 1 - t.off[h.pk]);
        double* out = x.X + slab_size * (idx(k - x.k1) + nk * idx(i - x.i1)) + h.at;
        switch (nl) {
          case 1: copy_block<1>(nj, nl, src, sj, sl, out, x.ldl); break;
          case 3: copy_block<3>(nj, nl, src, sj, sl, out, x.ldl); break;
          case 4: copy_block<4>(nj, nl, src, sj, sl, out, x.ldl); break;
          case 6: copy_block<6>(nj, nl, src, sj, sl, out, x.ldl); break;
          default: copy_block<0>(nj, nl, src, sj, sl, out, x.ldl); break;
        }
      }
  }
  hits().clear();
}

bool mp2general(const int* inx, int ncs) {
  for (int s = 1; s <= ncs; ++s)
    if (inx[12 * (s - 1) + 3] > 0) return true;
  return false;
}

void mp2mark(std::uint64_t* map, int words, int c0, int nc, int r0, int nr) {
  const bool one_word = (r0 & 63) + nr <= 64;
  const std::uint64_t mask = one_word ? (~std::uint64_t(0) >> (64 - nr)) << (r0 & 63) : 0;
  for (int c = c0; c < c0 + nc; ++c) {
    std::uint64_t* w = map + idx(words) * c;
    if (one_word)
      w[r0 >> 6] |= mask;
    else
      for (int r = r0; r < r0 + nr; ++r) w[r >> 6] |= std::uint64_t(1) << (r & 63);
  }
}

namespace {

// p[0 .. n-1] := 0 in place, no library call (the runs are short).
[[gnu::always_inline]] inline void zero_run(double* __restrict p, int n) {
  int r = 0;
  for (; r + 4 <= n; r += 4) {
    p[r] = 0.0;
    p[r + 1] = 0.0;
    p[r + 2] = 0.0;
    p[r + 3] = 0.0;
  }
  for (; r < n; ++r) p[r] = 0.0;
}

}  // namespace

[[gnu::optimize("no-tree-loop-distribute-patterns")]] void mp2zero_gaps(
    double* X, idx ldl, idx ldslab, idx nslab, int nrows, int ncols, const int* touched,
    const std::uint64_t* map, int words) {
  // Each run of unstored rows once (column offset, first row, length), then
  // slab by slab in memory order.
  thread_local std::vector<idx> runs;
  runs.clear();
  for (int c = 0; c < ncols; ++c) {
    if (touched && touched[c] == 0) continue;
    const std::uint64_t* w = map + idx(words) * c;
    // The first row from r on whose bit is `set`, or nrows.
    auto next = [&](int r, bool set) {
      while (r < nrows) {
        const std::uint64_t x = (set ? w[r >> 6] : ~w[r >> 6]) >> (r & 63);
        if (x != 0) return std::min(nrows, r + std::countr_zero(x));
        r = (r | 63) + 1;
      }
      return nrows;
    };
    for (int r0 = next(0, false); r0 < nrows;) {
      const int r1 = next(r0, true);
      runs.insert(runs.end(), {ldl * c + r0, idx(r1 - r0)});
      r0 = next(r1, false);
    }
  }
  const std::size_t nr = runs.size();
  for (idx sl = 0; sl < nslab; ++sl) {
    double* slab = X + ldslab * sl;
    for (std::size_t k = 0; k < nr; k += 2) zero_run(slab + runs[k], int(runs[k + 1]));
  }
}

void mp2zero_unwritten(const Mp2Scatter& s) {
  const idx n = s.ncf, nslab = idx(s.kcf2 - s.kcf1 + 1) * (s.icf2 - s.icf1 + 1);
  mp2zero_gaps(s.X, n, n * n, nslab, s.ncf, s.ncf, s.cols, s.written, mp2words(s.ncf));
}

void mp2xzero(double* X, int n, int c1, int c2, int d1, int d2, int col) {
  const idx nn = n, nc = c2 - c1 + 1;
  for (int d = d1; d <= d2; ++d)
    for (int c = c1; c <= c2; ++c)
      std::fill_n(X + nn * (idx(col - 1) + nn * (idx(c - c1) + nc * idx(d - d1))), nn, 0.0);
}

void mp2scatik(const Mp2Scatter& s, const BatchLayout& l, const double* v) {
  if (s.kcsh > s.icsh) return;
  for_each_part(l, [&](int q, int p, const int*) {
    const Part t = part_of(s.fnsh, l, v, q, p);
    int r = -1;
    if (t.shell[0] == s.icsh) r = fits(s, t, 0) ? 0 : fits(s, t, 1) ? 1 : -1;
    if (r < 0) r = fits(s, t, 2) ? 2 : fits(s, t, 3) ? 3 : -1;
    if (r >= 0) add(s, t, r, s.icf1, s.icf2, s.kcf1, s.kcf2);
  });
  store(s);
}

void mp2scatii(const Mp2Scatter& s, const BatchLayout& l, const double* v) {
  backwards(s, l, v, [&](const Part& t, int r) { add(s, t, r, s.icf1, s.icf2, s.kcf1, s.kcf2); });
  store(s);
}

void mp2scatgc(const Mp2Scatter& s, const BatchLayout& l, const double* v) {
  backwards(s, l, v, [&](const Part& t, int r) {
    const int pi = kReading[r][0], pk = kReading[r][1];
    add(s, t, r, t.off[pi] + 1, t.off[pi] + t.n[pi], t.off[pk] + 1, t.off[pk] + t.n[pk]);
  });
  store(s);
}

}  // namespace xal
