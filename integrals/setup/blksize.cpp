/*
 * Cuts each super-block, a pair of pair blocks, into small blocks that respect a quartet limit J
 * and the word limit limxmem. blksizer is the planning pass: it takes J from blkqlim, lowers it
 * until the estimate fits, and stores J in isbdat and the piece count in isbnpc. blksizew and
 * blksizen write out the actual pieces for a given J and expected count. blksplit only counts and
 * measures pieces while blkdiag and blkoffd list them, so the two sides must cut alike; they share
 * offcut and strip_starts, and blksizen compares the counts.
 */
#include "integrals/setup/blksize.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/engine/blkstate.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {
using i64 = std::int64_t;

// Q and R by c = 1..13: no sp shell, then with an sp shell.
constexpr int kQ[13] = {1000, 500, 250, 100, 75, 50, 40, 30, 12, 7, 4, 3, 2};
// R is a reference function count: blkqlim raises Q by R / nq for a class with fewer functions
// than R.
constexpr int kR[13] = {1, 3, 9, 27, 81, 162, 324, 648, 1296, 2160, 3600, 6000, 10000};
constexpr int kQsp[13] = {1000, 350, 200, 75, 55, 40, 30, 25, 12, 7, 4, 3, 2};
constexpr int kRsp[13] = {1, 4, 16, 64, 256, 384, 576, 864, 1296, 2160, 3600, 6000, 10000};

// Sb and Sk are the bra and ket sums of angh less 1; c is the sum over all four shells less 3, so
// it is at least 1 and indexes the tables above as c - 1.
struct Sums {
  int Sb, Sk, c, hmax;
};
Sums blkangs(const QuartetShape& q) {
  const int h[4] = {angh(q.c[0]), angh(q.c[1]), angh(q.c[2]), angh(q.c[3])};
  return {h[0] + h[1] - 1, h[2] + h[3] - 1, h[0] + h[1] + h[2] + h[3] - 3,
          std::max({h[0], h[1], h[2], h[3]})};
}

struct Exps {
  double X1, X2;
};
// Route-1 exponent figures of pair block b.
Exps blkexps(int b, int nbl, const int* ipairs, const int* inpairs, const int* iis,
             const int* jjs, const int* inx, const double* basdat) {
  // e1 is the smallest exponent among the first shells of the block's pairs, e2max and e2min the
  // extremes among the second shells. The start values also cap e1 and e2min at 1e6.
  double e1 = 1.0e6, e2max = 0.0, e2min = 1.0e6;
  for (int k = 1; k <= inpairs[b - 1]; ++k) {
    const int p = ipairs[(b - 1) + std::size_t(nbl) * (k - 1)];
    const int* wi = inx + 12 * (iis[p - 1] - 1);
    const int* wj = inx + 12 * (jjs[p - 1] - 1);
    // The exponent is the first of 13 doubles per primitive; a shell's primitives run from word 0
    // up to, but not including, word 4 of its inx row.
    for (int r = wi[0]; r < wi[4]; ++r) e1 = std::min(e1, basdat[13 * r]);
    for (int r = wj[0]; r < wj[4]; ++r) {
      e2max = std::max(e2max, basdat[13 * r]);
      e2min = std::min(e2min, basdat[13 * r]);
    }
  }
  return {2.0 * e2max / std::max(e1, 1.0), 1.0 / (e1 + e2min)};
}

bool blkstabq(const Sums& s, const Exps& bra, const Exps& ket, double thr) {
  // Decades of growth tolerated at this threshold: thr = 1e-10 gives 5. A smaller threshold
  // tolerates fewer, down to 0.
  const int d = std::max(0, int(std::log10(thr) + 15.0));
  const int n = std::min(s.Sb, s.Sk) - 1;
  if (s.c < 7 || s.hmax < 3 || n < 3) return true;
  const double P = s.Sb >= s.Sk ? bra.X1 * ket.X2 : ket.X1 * bra.X2;
  // Written as a negation so that a NaN also counts as stable. Beyond it, P to the power n must
  // stay within d decades: P = 100 with n = 3 gives 6, which fails for d = 5.
  if (!(P > 10.0)) return true;
  return int(std::lround(n * std::log10(P))) <= d;
}

// Words of a rectangular piece: B per bra pair, C per ket pair, D per quartet.
i64 piece_words(i64 x, i64 y, i64 B, i64 C, i64 D) { return x * B + y * C + x * y * D; }

// Chunk strips of the r left-over bra pairs of a diagonal split: the chunk
// numbers (1-based) that start a strip, in order.
std::vector<int> strip_starts(int m, int e, int r, int J) {
  // A strip takes whole chunks of e pairs until the next would push it past J. A single chunk
  // fits, since r < e and e * e <= J. With m = 4, e = 7, r = 2, J = 50 the strip grows 14, 28, 42,
  // and 56 is too many, so the starts are 1 and 4.
  std::vector<int> starts{1};
  i64 v = i64(e) * r;
  for (int j = 2; j <= m; ++j) {
    v += i64(e) * r;
    if (v > J) {
      starts.push_back(j);
      v = i64(e) * r;
    }
  }
  return starts;
}

// o bra by f ket pairs make a full piece; r and t count the full pieces along bra and ket, rr and
// cr are the pairs left over on each side.
struct OffCut {
  int o, f, r, rr, t, cr;
};
OffCut offcut(int nij, int nkl, int J) {
  OffCut c{};
  // The bra side is kept as long as J allows. For 10 by 7 pairs, J = 4 gives pieces of 4 by 1 with
  // 2 bra pairs left over; J = 25 gives 10 by 2 with 1 ket pair left over. Both J and nij must be
  // at least 1.
  if (J < nij) {
    c.o = J;
    c.f = 1;
  } else {
    c.o = nij;
    c.f = J / nij;
  }
  c.r = nij / c.o;
  c.rr = nij - c.r * c.o;
  c.t = nkl / c.f;
  c.cr = nkl - c.t * c.f;
  return c;
}
}  // namespace

int blkqlim(const QuartetShape& q, int t) {
  // A positive limblks overrides the tables, the cache scaling and the derivative reductions
  // alike.
  if (twelcom.limblks > 0) return twelcom.limblks;
  const Sums s = blkangs(q);
  if (s.c >= 14) return 1;
  bool sp = false, p = false;
  for (int c : q.c) {
    sp = sp || c == 3;
    p = p || c == 2;
  }
  const int i = std::max(s.c, 1) - 1;
  // With both code 3 and code 2 present the two tables are averaged in integers: c = 3 gives Q =
  // 225 and R = 12.
  double Q = kQ[i], R = kR[i];
  if (sp && !p) {
    Q = kQsp[i];
    R = kRsp[i];
  } else if (sp) {
    Q = (kQ[i] + kQsp[i]) / 2;
    R = (kR[i] + kRsp[i]) / 2;
  }
  const double nq = double(angn(q.c[0])) * angn(q.c[1]) * angn(q.c[2]) * angn(q.c[3]);
  // Cache sizes below 16384 do not lower the limit. For codes 4,1,1,1, c = 3, Q = 250, R = 9 and
  // nq = 6, so x = 375 at the default cache; task 3 cuts that to 93 and task 4 to 37.
  double x = std::max(twelcom.cach / 16384.0, 1.0) * Q * std::max(R / nq, 1.0);
  if (t == 3) x *= 0.25;
  if (t == 4) x *= 0.1;
  return x <= 1.0 ? 1 : int(std::min(x, 2147483647.0));
}

// Seven tables have one entry per piece and three lists one entry per quartet of the largest
// piece. When integers are packed, one of the three still takes full words, and the 9 covers one
// rounding word for each of the other nine arrays.
i64 blklist_words(const SplitCount& sc, int ipw) {
  return ipw == 1 ? 7 * i64(sc.s) + 3 * sc.qmax
                  : 7 * (sc.s / ipw) + sc.qmax + 2 * (sc.qmax / ipw) + 9;
}

// Gives the same total that blksizer compares with limxmem, for a J chosen by the caller.
i64 blkneed(const QuartetShape& q, int t, int iroute, bool sym, bool diagonal, int J, int ipw) {
  const MemEstimate m = blkest(q, t, iroute, sym);
  const SplitCount sc = blksplit(q.nij, q.nkl, diagonal, J, m.B, m.C, m.D);
  return sc.words + m.A + blklist_words(sc, ipw);
}

SplitCount blksplit(int nij, int nkl, bool diagonal, int J, i64 B, i64 C, i64 D) {
  SplitCount sc;
  if (!diagonal) {
    const i64 N = i64(nij) * nkl;
    if (N <= J) return {1, N, piece_words(nij, nkl, B, C, D)};
    const OffCut c = offcut(nij, nkl, J);
    sc.s = c.r * c.t + (c.rr > 0 ? c.t : 0) + (c.cr > 0 ? c.r : 0) + (c.rr > 0 && c.cr > 0);
    // A leftover of 0 needs no guard here: such a piece counts no quartets and at most the pair
    // words of the full piece, so it cannot raise either maximum.
    const int xs[4] = {c.o, c.rr, c.o, c.rr}, ys[4] = {c.f, c.f, c.cr, c.cr};
    for (int u = 0; u < 4; ++u) {
      sc.words = std::max(sc.words, piece_words(xs[u], ys[u], B, C, D));
      sc.qmax = std::max(sc.qmax, i64(xs[u]) * ys[u]);
    }
    return sc;
  }
  // The pieces count each side's pairs with its own factor (a triangle of
  // e pairs lays out e bra and e ket pairs).
  auto words = [&](i64 x, i64 y, i64 nq) { return x * B + y * C + nq * D; };
  const int n = nij;
  const i64 all = i64(n) * (n + 1) / 2;
  if (all <= J) return {1, all, words(n, n, all)};
  // Squares of e by e pairs have to fit in J, hence the rounded-down root; J must be at least 1.
  // For n = 30, J = 50: e = 7, m = 4, r = 2, giving 4 triangles of 28, 6 squares of 49, strips of
  // 42 and 14, and a last triangle of 3. That is 13 pieces and all 465 quartets.
  const int e = int(std::sqrt(double(J)));
  const int m = n / e, r = n - m * e;
  auto take = [&](int count, i64 q, i64 w) {
    // With m = 1 there are no squares, and their size must not enter the maxima.
    if (count <= 0) return;
    sc.s += count;
    sc.qmax = std::max(sc.qmax, q);
    sc.words = std::max(sc.words, w);
  };
  const i64 tri = i64(e) * (e + 1) / 2;
  take(m, tri, words(e, e, tri));
  take(m * (m - 1) / 2, i64(e) * e, words(e, e, i64(e) * e));
  if (r > 0) {
    const std::vector<int> starts = strip_starts(m, e, r, J);
    for (std::size_t u = 0; u < starts.size(); ++u) {
      const int first = starts[u], last = u + 1 < starts.size() ? starts[u + 1] - 1 : m;
      take(1, i64(e) * r, words(r, e, i64(e) * r));
      // Widening the strip chunk by chunk ends at its full width, which sets the maxima; the strip
      // was already counted as one piece.
      for (int j = first + 1; j <= last; ++j) {
        const i64 y = i64(j - first + 1) * e, v = y * r;
        sc.qmax = std::max(sc.qmax, v);
        sc.words = std::max(sc.words, words(r, y, v));
      }
    }
    const i64 rt = i64(r) * (r + 1) / 2;
    take(1, rt, words(r, r, rt));
  }
  return sc;
}

// Appends triangles, squares, strips and the last triangle in that order. A triangle carries 0 as
// its last ket pair, while rectangles carry a real pair number, so the two can be told apart. Pair
// numbers are 1-based and inclusive.
void blkdiag(int a, int n, int J, std::vector<SmallBlock>& out) {
  const int all = n * (n + 1) / 2;
  if (i64(n) * (n + 1) / 2 <= J) {
    out.push_back({all, a, a, 1, n, 1, 0});
    return;
  }
  const int e = int(std::sqrt(double(J)));
  const int m = n / e, r = n - m * e;
  for (int i = 0; i < m; ++i) out.push_back({e * (e + 1) / 2, a, a, i * e + 1, (i + 1) * e, i * e + 1, 0});
  for (int i = 1; i < m; ++i)
    for (int j = 0; j < i; ++j)
      out.push_back({e * e, a, a, i * e + 1, (i + 1) * e, j * e + 1, (j + 1) * e});
  if (r > 0) {
    const std::vector<int> starts = strip_starts(m, e, r, J);
    for (std::size_t u = 0; u < starts.size(); ++u) {
      const int first = starts[u], last = u + 1 < starts.size() ? starts[u + 1] - 1 : m;
      out.push_back({(last - first + 1) * e * r, a, a, m * e + 1, n, (first - 1) * e + 1, last * e});
    }
    out.push_back({r * (r + 1) / 2, a, a, m * e + 1, n, m * e + 1, 0});
  }
}

// Appends the pieces bra range by bra range, the ket leftover after the full pieces of its range,
// and the bra leftover at the end.
void blkoffd(int a, int b, int nij, int nkl, int J, std::vector<SmallBlock>& out) {
  if (i64(nij) * nkl <= J) {
    out.push_back({nij * nkl, a, b, 1, nij, 1, nkl});
    return;
  }
  const OffCut c = offcut(nij, nkl, J);
  for (int i = 1; i <= c.r; ++i) {
    const int i1 = (i - 1) * c.o + 1, i2 = i * c.o;
    for (int j = 1; j <= c.t; ++j) out.push_back({c.o * c.f, a, b, i1, i2, (j - 1) * c.f + 1, j * c.f});
    if (c.cr > 0) out.push_back({c.o * c.cr, a, b, i1, i2, c.t * c.f + 1, nkl});
  }
  if (c.rr > 0 && c.t > 0)
    for (int j = 1; j <= c.t; ++j)
      out.push_back({c.rr * c.f, a, b, c.r * c.o + 1, nij, (j - 1) * c.f + 1, j * c.f});
  if (c.rr > 0 && c.cr > 0) out.push_back({c.rr * c.cr, a, b, c.r * c.o + 1, nij, c.t * c.f + 1, nkl});
}

int blksizen(int k, int a, int b, int expected, int* const t[7], const int* inpairs, int J) {
  std::vector<SmallBlock> list;
  if (a == b)
    blkdiag(a, inpairs[a - 1], J, list);
  else
    blkoffd(a, b, inpairs[a - 1], inpairs[b - 1], J, list);
  // Compared before the tables are filled, because blksizew lays them out for exactly expected
  // entries.
  if (int(list.size()) != expected)
    fatalerr(k, "blksizer", " wrong number of blocks ", int(list.size()), expected);
  int big = 0;
  for (std::size_t u = 0; u < list.size(); ++u) {
    const SmallBlock& s = list[u];
    const int v[7] = {s.nq, s.bra, s.ket, s.ij1, s.ij2, s.kl1, s.kl2};
    for (int w = 0; w < 7; ++w) t[w][u] = v[w];
    big = std::max(big, s.nq);
  }
  return big;
}

void blksizew(BlockState& st, int k, int a, int b, int expected, int J, const int* inpairs) {
  // The tables must be set up before their entries 1 to 7 in blktab are used, and blkqtabs comes
  // last because it needs the size of the largest piece.
  blktabs(st, expected);
  int* t[7];
  for (int w = 0; w < 7; ++w) t[w] = pool_ints(st.blkwork.blktab[w + 1], expected).data();
  const int big = blksizen(k, a, b, expected, t, inpairs, J);
  blkqtabs(st, big);
}

void blksizer(int* isbnpc, int nbl, const int* ipairs, const int* inpairs, const int* iis,
              const int* jjs, const int* inx, int* isbdat, int lcore, int nsym, int ncs,
              int iroute) {
  TwelCom& r = twelcom;
  int f = 0;
  // The zero-length request only yields the current pool position f and is released at once.
  getmem(0, f);
  relmem(1);
  const i64 nbl4 = i64(nbl) * (nbl + 1) / 2;
  const i64 npair = i64(ncs) * (ncs + 1) / 2;
  // Words for integer arrays, one entry per super-block and nsym per shell pair, held back from
  // the pool; the max avoids a division by zero.
  const i64 w = (nbl4 + nsym * npair) / std::max(r.intsperw, 1);
  const i64 avail = i64(lcore) - f - w - 1;
  const double* basdat = pool_doubles(getivalf(key::ibas), 13 * std::int64_t(r.nshx)).data();
  const int stab = getivalf(key::stab);
  r.maxbuf = 0;
  r.maxsize = 0;
  r.maxblkfig = 0;
  r.maxblksb = 0;
  const int t = estimate_task(r.iforwhat);
  i64 biggest = 0, qbig = 0, total = 0, maxbuf = 0, maxsize = 0;
  int k = 0;
  for (int a = 1; a <= nbl; ++a)
    for (int b = 1; b <= a; ++b) {
      ++k;
      const QuartetShape q = block_shape(a, b, nbl, ipairs, inpairs, iis, jjs, inx);
      const MemEstimate m = blkest(q, t, iroute, r.nsymx > 0);
      int J = blkqlim(q, t);
      // On route 1 with a negative stab, a super-block that fails the stability test is computed
      // one quartet at a time.
      if (iroute == 1 && stab < 0) {
        const Exps eb = blkexps(a, nbl, ipairs, inpairs, iis, jjs, inx, basdat);
        const Exps ek = blkexps(b, nbl, ipairs, inpairs, iis, jjs, inx, basdat);
        if (!blkstabq(blkangs(q), eb, ek, r.thrint)) J = 1;
      }
      SplitCount sc;
      i64 M = 0;
      // isbdat is rewritten on each try, so it ends up holding the J that fitted. The list words
      // depend on the split and are recomputed with it.
      for (int tries = 0;; ++tries) {
        isbdat[k - 1] = J;
        sc = blksplit(q.nij, q.nkl, a == b, J, m.B, m.C, m.D);
        const i64 L = blklist_words(sc, r.intsperw);
        M = sc.words + m.A + L;
        if (M < r.limxmem) break;
        if (tries == 0) {
          // Solves A + L + C + x * (B + D) = limxmem, the need of x bra pairs with a single ket
          // pair. Later tries shrink J by a third, for example 10, 6, 4, 2, 1, and only a failure
          // at J = 1 stops the run.
          const double x = (double(r.limxmem) - m.A - L - m.C) / double(m.B + m.D);
          J = std::max(1, int(std::max(x, 0.0)));
        } else if (J == 1) {
          io::write_line(6, fmt::ld({" Memory problem: limxmem too small ", r.limxmem}));
          fatalerr(970, "blksizer", " Memory problem ", int(std::min<i64>(M, 2147483647)),
                   r.limxmem);
        } else {
          J = std::max(1, 2 * J / 3);
        }
      }
      isbnpc[k - 1] = sc.s;
      total += sc.s;
      // The strict comparison keeps the first of equally large super-blocks; k is its 1-based
      // number in the a >= b order.
      if (M > biggest) {
        biggest = M;
        r.maxblkfig = int(std::min<i64>(M, 2147483647));
        r.maxblksb = k;
      }
      const i64 gg = i64(q.g[0] + 1) * (q.g[1] + 1) * (q.g[2] + 1) * (q.g[3] + 1);
      const i64 nq = i64(angn(q.c[0])) * angn(q.c[1]) * angn(q.c[2]) * angn(q.c[3]);
      maxbuf = std::max(maxbuf, nq * gg * sc.qmax);
      maxsize = std::max(maxsize, sc.qmax + 4 * gg * sc.qmax + 4);
      qbig = std::max(qbig, sc.qmax);
    }
  r.maxbuf = int(std::min<i64>(maxbuf, 2147483647));
  r.maxsize = int(std::min<i64>(maxsize, 2147483647));
  const int u = r.istat;
  const i64 P = npair;
  const i64 Qr = getivalf(key::ncspairs);
  auto row = [&](std::string_view text, std::string value) {
    io::write_line(u, std::string(text) + value);
  };
  io::write_line(u, fmt::ld({}));
  row(" Number of Super-Blocks of Contracted Quartets =", fmt::I(k, 20));
  row(" number of Small-Blocks of Contracted Quartets =", fmt::I(total, 20));
  row("           small-blocks/super-block on average =", fmt::I(k > 0 ? total / k : 0, 20));
  row(" Total number of Contracted Shells    Quartets =", fmt::F(double(P * (P + 1) / 2), 20, 0));
  row(" number of Contracted Shells Quartets retained =", fmt::F(double(Qr * (Qr + 1) / 2), 20, 0));
  row("    average small-block size (in quartets)     =",
      fmt::I(total > 0 ? (Qr * (Qr + 1) / 2) / total : 0, 20));
  row("    maximum small-block size (in quartets)     =", fmt::I(qbig, 20));
  io::write_line(u, std::string(49, '='));
  // Tested after the statistics are written, so they are already out when the run stops here.
  if (biggest >= avail) {
    // In a job step the stop names the step and the memory card that holds
    // the largest block above what is taken already (lcore >= biggest + f +
    // w + 2).
    if (pool_in_step()) pool_memory_stop(PoolWord(biggest + f + w + 2));
    const int ioff = getivalf(key::ioffset);
    fatalerr(925, "blksizer", " Memory problem ",
             int(std::min<i64>(biggest + f + w + 1 - ioff, 2147483647)), lcore - ioff);
  }
}

}  // namespace xal
