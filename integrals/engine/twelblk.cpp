#include "integrals/engine/twelblk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

#include "integrals/engine/blkstate.h"
#include "integrals/engine/boys.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"
#include "integrals/engine/trfbk.h"
#include "integrals/engine/twelfuse.h"

namespace xal {

namespace {

using idx = std::ptrdiff_t;

// Column recm(., m, g), 1-based m and g.
template <class V>
inline V* col(V* recm, idx n, idx lt, int m, int g) {
  return recm + n * ((m - 1) + lt * (g - 1));
}

// One order of recvstep followed by recvlow1 (route 1) or recvlow2 on the
// same target, in one pass: o = (X b0 + Y b1) + c (a0 - r a1).
template <bool kRoute1, class V>
[[gnu::always_inline]] inline void low_row(V* __restrict o, const V* __restrict b0, const V* __restrict b1,
                    const V* __restrict a0, const V* __restrict a1, const double* __restrict X,
                    const double* __restrict Y, const V* __restrict c, const V* __restrict r1, V r2,
                    idx nn) {
  if (kRoute1) {
    if constexpr (std::is_same_v<V, double>) {
      if (nn >= 4) {
        each4(nn, [&](idx i) __attribute__((always_inline)) {
          at4(o + i) = (at4(X + i) * at4(b0 + i) + at4(Y + i) * at4(b1 + i)) +
                       at4(c + i) * (at4(a0 + i) - at4(r1 + i) * at4(a1 + i));
        });
        return;
      }
    }
    for (idx i = 0; i < nn; ++i)
      o[i] = (X[i] * b0[i] + Y[i] * b1[i]) + c[i] * (a0[i] - r1[i] * a1[i]);
  } else {
    const V cc = c[0];
    for (idx i = 0; i < nn; ++i)
      o[i] = (X[i] * b0[i] + Y[i] * b1[i]) + cc * (a0[i] - r2 * a1[i]);
  }
}

// low_row over M orders n apart, order 0 of out, b and a at out0, bz, az.
template <bool kRoute1, class V>
[[gnu::always_inline]] inline void step_low(V* out0, V* out, const V* bz, const V* b, const V* az,
                     const V* a, const double* X, const double* Y, const V* c, const V* r1, V r2,
                     idx nn, int M) {
  if (kRoute1 && nn == 1) {
    // One quartet: the orders are consecutive; one scalar pass over them.
    const double x = X[0], y = Y[0];
    const V cc = c[0], rr = r1[0];
    for (int m = 0; m < M; ++m)
      (m == 0 ? out0[0] : out[m]) =
          (x * (m == 0 ? bz[0] : b[m]) + y * b[m + 1]) + cc * ((m == 0 ? az[0] : a[m]) - rr * a[m + 1]);
    return;
  }
  if constexpr (kRoute1 && std::is_same_v<V, double>) {
    if (nn >= 4 && M > 1) {
      // Four quartets at a time through the M orders: their factors held,
      // each source order read once.
      each4(nn, [&](idx q) __attribute__((always_inline)) {
        const Vec4 x = at4(X + q), y = at4(Y + q), cc = at4(c + q), rr = at4(r1 + q);
        Vec4 b0 = at4(bz + q), a0 = at4(az + q);
        for (int m = 0; m < M; ++m) {
          const Vec4 b1 = at4(b + nn * (m + 1) + q), a1 = at4(a + nn * (m + 1) + q);
          at4((m == 0 ? out0 : out + nn * m) + q) = (x * b0 + y * b1) + cc * (a0 - rr * a1);
          b0 = b1;
          a0 = a1;
        }
      });
      return;
    }
  }
  if (M > 0) low_row<kRoute1>(out0, bz, b + nn, az, a + nn, X, Y, c, r1, r2, nn);
  for (int m = 1; m < M; ++m)
    low_row<kRoute1>(out + nn * m, b + nn * m, b + nn * (m + 1), a + nn * m, a + nn * (m + 1), X, Y,
                     c, r1, r2, nn);
}

// One order of a step of the vertical recursion: o = X a + Y b; four-wide
// on lists of four or more with kFour (route 1).
template <bool kFour, class V>
[[gnu::always_inline]] inline void step_row(V* __restrict o, const V* __restrict a, const V* __restrict b,
                     const double* __restrict X, const double* __restrict Y, int n) {
  if constexpr (kFour && std::is_same_v<V, double>) {
    if (n >= 4) {
      each4(n, [&](idx i) __attribute__((always_inline)) {
        at4(o + i) = at4(X + i) * at4(a + i) + at4(Y + i) * at4(b + i);
      });
      return;
    }
  }
  for (int i = 0; i < n; ++i) o[i] = X[i] * a[i] + Y[i] * b[i];
}

// One step of the vertical recursion over M orders: out = X src_m + Y src_m+1;
// order 0 of out and src at out0 and src0.
template <bool kFour = false, class V>
[[gnu::always_inline]] inline void vstep(V* out0, V* out, const V* src0, const V* src,
           const double* X, const double* Y, int n, int s, int M) {
  if (n == 1) {
    const double x = X[0], y = Y[0];
    for (int m = 0; m < M; ++m)
      (m == 0 ? out0[0] : out[idx(s) * m]) =
          x * (m == 0 ? src0[0] : src[idx(s) * m]) + y * src[idx(s) * (m + 1)];
    return;
  }
  if (M > 0) step_row<kFour>(out0, src0, src + s, X, Y, n);
  for (int m = 1; m < M; ++m) step_row<kFour>(out + idx(s) * m, src + idx(s) * m, src + idx(s) * (m + 1), X, Y, n);
}

// Route 2's rows of one order that read the same source b, in one pass over
// a list of four or more: o0 = (X_u b0 + Y_u b1) + c (a0 - r a1) with kLow
// (else the plain step), o1, o2 the plain steps along the next K - 1
// directions (X, Y at direction u's columns, the next ones n apart); b0 and
// b1 are read once for all of them.
template <bool kLow, int K>
[[gnu::always_inline]] inline void fan_row(double* o0, double* o1, double* o2, const double* b0,
                                           const double* b1, const double* a0, const double* a1,
                                           const double* X, const double* Y, double c, double r,
                                           idx nn) {
  each4(nn, [&](idx q) __attribute__((always_inline)) {
    const Vec4 v0 = at4(b0 + q), v1 = at4(b1 + q);
    if constexpr (kLow) {
      at4(o0 + q) = (at4(X + q) * v0 + at4(Y + q) * v1) + c * (at4(a0 + q) - r * at4(a1 + q));
    } else {
      at4(o0 + q) = at4(X + q) * v0 + at4(Y + q) * v1;
    }
    if constexpr (K > 1) at4(o1 + q) = at4(X + nn + q) * v0 + at4(Y + nn + q) * v1;
    if constexpr (K > 2) at4(o2 + q) = at4(X + 2 * nn + q) * v0 + at4(Y + 2 * nn + q) * v1;
  });
}

// Vertical recursion on one side. Each function of group lambda + 1 is
// built once from the function one lower along its last direction. Order
// 0 of functions 1..nz at z0 + zs (g - 1) instead of recm (the result's
// copy; none when nz = 0), and of the later ones at z1 + n (g - 1) when z1
// is given (the transfer's first level).
template <bool kRoute1, class V>
[[gnu::always_inline]] inline void vrr(V* recm, int n, int lt, int L, int v, const double* X, const double* Y, const V* c,
         const V* r1, V r2, V* z0 = nullptr, idx zs = 0, int nz = 0, V* z1 = nullptr) {
  const LogicTables& t = logtab;
  const idx nn = n, s = nn;  // consecutive orders of one function are n apart
  auto o0 = [&](int g) {
    return g <= nz ? z0 + zs * (g - 1) : z1 ? z1 + nn * (g - 1) : col(recm, nn, lt, 1, g);
  };
  // The highest angular momentum built is top = v + 1 (at most L - 1), and a
  // function of angular momentum l is read at orders 0..top - l only; in
  // double only those orders are formed.
  const int top = std::is_same_v<V, double> ? std::min(v + 1, L - 1) : L - 1;
  // Route 2 on lists of four or more: the rows from one source in one pass.
  constexpr bool kFan = !kRoute1 && std::is_same_v<V, double>;
  const bool fan = kFan && nn >= 4;
  // Order m of function g (order 0 where o0 puts it).
  auto at = [&](int g, int m) __attribute__((always_inline)) {
    return m == 0 ? o0(g) : col(recm, nn, lt, 1, g) + s * m;
  };
  if constexpr (kFan) {
    if (fan) {
      for (int m = 0; m < top; ++m)
        fan_row<false, 3>(at(2, m), at(3, m), at(4, m), at(1, m), at(1, m + 1), nullptr, nullptr, X,
                          Y, 0.0, 0.0, nn);
    }
  }
  for (int u = 1; u <= 3 && !fan; ++u)
    vstep<kRoute1>(o0(1 + u), col(recm, nn, lt, 1, 1 + u), o0(1), col(recm, nn, lt, 1, 1),
          X + nn * (u - 1), Y + nn * (u - 1), n, int(s), top);
  for (int lam = 1; lam <= v; ++lam) {
    const int M = top - lam;
    if (M <= 0) break;
    for (int a = t.c3prev[lam] + 1; a <= t.c3tab[lam]; ++a) {
      const V* va = col(recm, nn, lt, 1, a);
      for (int i = t.dirlst[a]; i <= 3; ++i) {
        const int b = t.idup[a][i];
        const V* vb = col(recm, nn, lt, 1, b);
        // Direction i carries the lowered term: one pass for both.
        const int k = t.nxyz[b][i], g = t.idup[b][i];
        if constexpr (kFan) {
          if (fan) {
            const int h1 = t.idup[b][std::min(i + 1, 3)], h2 = t.idup[b][3];
            const double* xi = X + nn * (i - 1);
            const double* yi = Y + nn * (i - 1);
            for (int m = 0; m < M; ++m) {
              double *og = at(g, m), *o1 = at(h1, m), *o2 = at(h2, m);
              const double *b0 = at(b, m), *b1 = at(b, m + 1), *a0 = at(a, m), *a1 = at(a, m + 1);
              if (i == 1) {
                fan_row<true, 3>(og, o1, o2, b0, b1, a0, a1, xi, yi, c[k - 1], r2, nn);
              } else if (i == 2) {
                fan_row<true, 2>(og, o1, nullptr, b0, b1, a0, a1, xi, yi, c[k - 1], r2, nn);
              } else {
                fan_row<true, 1>(og, nullptr, nullptr, b0, b1, a0, a1, xi, yi, c[k - 1], r2, nn);
              }
            }
            continue;
          }
        }
        step_low<kRoute1>(o0(g), col(recm, nn, lt, 1, g), o0(b), vb, o0(a), va, X + nn * (i - 1),
                          Y + nn * (i - 1), kRoute1 ? c + nn * (k - 1) : c + (k - 1), r1, r2, nn,
                          M);
        for (int j = i + 1; j <= 3; ++j) {
          const int h = t.idup[b][j];
          vstep<kRoute1>(o0(h), col(recm, nn, lt, 1, h), o0(b), vb, X + nn * (j - 1), Y + nn * (j - 1), n,
                int(s), M);
        }
      }
    }
  }
}

}  // namespace

XAL_LIST_FORMS(void, recvstep,
               (double* __restrict out, const double* __restrict src, const double* __restrict X,
                const double* __restrict Y, int n, int s, int M),
               (out, src, X, Y, n, s, M)) {
  vstep(out, out, src, src, X, Y, n, s, M);
}

XAL_LIST_FORMS(void, recvrr1,
               (double* recm, int n, int lt, int L, int v, const double* X, const double* Y,
                const double* c, const double* r, double* z0, std::ptrdiff_t zs, int nz, double* z1),
               (recm, n, lt, L, v, X, Y, c, r, z0, zs, nz, z1)) {
  // A list of one quartet (route 1 on one atom) gets its own body with n fixed.
  if (n == 1) {
    vrr<true>(recm, 1, lt, L, v, X, Y, c, r, 0.0, z0, zs, nz, z1);
  } else {
    vrr<true>(recm, n, lt, L, v, X, Y, c, r, 0.0, z0, zs, nz, z1);
  }
}

namespace {
// Route 2's recursion on a list of N quartets, N fixed at build time (the
// short lists of the high classes), each in a body of its own. Without
// UBSan's checks in the sanitizer build (five more bodies tripled this
// file's build there); ASan stays on (a body without it leaves the inlined
// recursion's scope poison on its frame, which the instrumented callees
// then read as use after scope). The other lengths run fully instrumented.
#define XAL_VRR2_FIXED(N)                                                                       \
  XAL_LIST_FORMS_WITH(__attribute__((no_sanitize("undefined"))), void, recvrr2_##N,           \
                      (double* recm, int lt, int L, int v, const double* X, const double* Y,    \
                       const double* c, double r, double* z0, std::ptrdiff_t zs, int nz,        \
                       double* z1),                                                             \
                      (recm, lt, L, v, X, Y, c, r, z0, zs, nz, z1)) {                           \
    vrr<false>(recm, N, lt, L, v, X, Y, c, static_cast<const double*>(nullptr), r, z0, zs, nz, \
               z1);                                                                            \
  }
XAL_VRR2_FIXED(1)
XAL_VRR2_FIXED(2)
XAL_VRR2_FIXED(3)
XAL_VRR2_FIXED(4)
XAL_VRR2_FIXED(5)
XAL_VRR2_FIXED(8)
#undef XAL_VRR2_FIXED
}  // namespace

XAL_LIST_FORMS(void, recvrr2,
               (double* recm, int n, int lt, int L, int v, const double* X, const double* Y,
                const double* c, double r, double* z0, std::ptrdiff_t zs, int nz, double* z1),
               (recm, n, lt, L, v, X, Y, c, r, z0, zs, nz, z1)) {
  switch (n) {
    case 1: return recvrr2_1(recm, lt, L, v, X, Y, c, r, z0, zs, nz, z1);
    case 2: return recvrr2_2(recm, lt, L, v, X, Y, c, r, z0, zs, nz, z1);
    case 3: return recvrr2_3(recm, lt, L, v, X, Y, c, r, z0, zs, nz, z1);
    case 4: return recvrr2_4(recm, lt, L, v, X, Y, c, r, z0, zs, nz, z1);
    case 5: return recvrr2_5(recm, lt, L, v, X, Y, c, r, z0, zs, nz, z1);
    case 8: return recvrr2_8(recm, lt, L, v, X, Y, c, r, z0, zs, nz, z1);
    default: break;
  }
  vrr<false>(recm, n, lt, L, v, X, Y, c, static_cast<const double*>(nullptr), r, z0, zs, nz, z1);
}

void recfund(const QuartetList& ql, double* recm, int n, int lt, int L) {
  boysscaled(n, ql.qw7, L - 1, ql.qw6, recm, n);
  (void)lt;
}

namespace {

template <class V, class O>
void copy0(const QrtClass& q, const V* recm, O* recef, int n, int lt, int mode) {
  const idx nn = n;
  const int top = mode == 1 ? q.NIJ : q.NKL;
  const idx step = mode == 1 ? nn : nn * q.NIJ;
  for (int g = 2; g <= top; ++g) {
    const V* s = recm + nn * lt * (g - 1);
    O* o = recef + step * (g - 1);
    for (idx i = 0; i < nn; ++i) o[i] = O(s[i]);
  }
}

void copy0(const QrtClass& q, const long double* recm, DDv recef, int n, int lt, int mode) {
  const idx nn = n;
  const int top = mode == 1 ? q.NIJ : q.NKL;
  const idx step = mode == 1 ? nn : nn * q.NIJ;
  for (int g = 2; g <= top; ++g) {
    const long double* s = recm + nn * lt * (g - 1);
    const DDv o = recef + step * (g - 1);
    for (idx i = 0; i < nn; ++i) dd_split(s[i], o.hi[i], o.lo[i]);
  }
}

// One quartet's long-double recursion (vrr<true>, n = 1) with its columns
// as split halves (ld_get, ld_put): the same arithmetic, so the same values.
void vrr_split(double* h, idx lo, int lt, int L, int v, const double* X, const double* Y,
               const long double* c, long double rr) {
  const LogicTables& t = logtab;
  const int top = L - 1;
  auto fn = [&](int g) { return h + idx(lt) * (g - 1); };
  auto step = [&](double* o, const double* b, double x, double y, int M) {
    for (int m = 0; m < M; ++m) ld_put(o + m, lo, x * ld_get(b + m, lo) + y * ld_get(b + m + 1, lo));
  };
  for (int u = 1; u <= 3; ++u) step(fn(1 + u), fn(1), X[u - 1], Y[u - 1], top);
  for (int lam = 1; lam <= v; ++lam) {
    const int M = top - lam;
    if (M <= 0) break;
    for (int a = t.c3prev[lam] + 1; a <= t.c3tab[lam]; ++a) {
      const double* va = fn(a);
      for (int i = t.dirlst[a]; i <= 3; ++i) {
        const int b = t.idup[a][i];
        const double* vb = fn(b);
        const int k = t.nxyz[b][i], g = t.idup[b][i];
        double* o = fn(g);
        const double x = X[i - 1], y = Y[i - 1];
        const long double cc = c[k - 1];
        for (int m = 0; m < M; ++m)
          ld_put(o + m, lo,
                 (x * ld_get(vb + m, lo) + y * ld_get(vb + m + 1, lo)) +
                     cc * (ld_get(va + m, lo) - rr * ld_get(va + m + 1, lo)));
        for (int j = i + 1; j <= 3; ++j) step(fn(t.idup[b][j]), vb, X[j - 1], Y[j - 1], M);
      }
    }
  }
}

// copy0 of one quartet from split columns: rounded, or as double-double
// (hi, -d: dd_split's halves; d is never -0).
void copy0_split(const QrtClass& q, const double* h, idx lo, double* recef, int lt, int mode) {
  const int top = mode == 1 ? q.NIJ : q.NKL;
  const idx step = mode == 1 ? 1 : q.NIJ;
  for (int g = 2; g <= top; ++g) {
    const double* s = h + idx(lt) * (g - 1);
    recef[step * (g - 1)] = static_cast<double>(ld_get(s, lo));
  }
}
void copy0_split(const QrtClass& q, const double* h, idx lo, DDv recef, int lt, int mode) {
  const int top = mode == 1 ? q.NIJ : q.NKL;
  const idx step = mode == 1 ? 1 : q.NIJ;
  for (int g = 2; g <= top; ++g) {
    const double* s = h + idx(lt) * (g - 1);
    recef.hi[step * (g - 1)] = s[0];
    recef.lo[step * (g - 1)] = 0.0 - s[lo];
  }
}

template <class V>
void prep(const V* recm, V* recsum, int n, int lt, int L) {
  const idx nn = n;
  for (int g = 1; g <= c3(L); ++g) {
    const V* s = recm + nn * lt * (g - 1);
    std::copy(s, s + nn, recsum + nn * (g - 1));
  }
}

// From L = 14 Boys orders on ((gg|gp) and up) the transfer cancels enough
// digits of its inputs to lose more than 1e-12 of a class's largest in
// double; such classes recur and transfer in long double.
constexpr int kExtendedOrders = 14;

bool extended(int L) { return L >= kExtendedOrders; }

// The one-quartet transfer's top levels in double for the classes of 14
// orders: the top two ((gg|gp), (gg|fd), (gf|gd) and (gf|ff) within 2e-13
// of their largest at cc-pVQZ's C-C pair, 2.2e-14 all double-double); the
// classes above amplify that rounding more and keep every level
// double-double.
int trf_top_double(int L) { return L == kExtendedOrders ? 2 : 0; }

// The long-double road of one list: recursion columns, level buffers and
// every coefficient in route 1's per-quartet layout, formed from zeta and
// eta of each quartet. The transfer cancels unless its coefficients agree
// with the recursion's to the last bit, so they are formed together: C_u =
// (zeta/eta)(P - A)_u + (Q - C)_u from the recursion's own distances.
// One quartet's level buffers are split halves in doubles (split, 2 tsize;
// then kn, k/(2 eta) for k = 0..LT as pairs hi, hi - value, in place of
// kap), a list's long doubles (recsum, n tsize; a wide class's results
// first in efx, n NIJ NKL, then split). One quartet's recursion columns in
// hrec, hld apart (a wide class's double-double recursion: lt + 3, ddvec.h).
struct ExtRoad {
  long double *recm, *recsum, *cb, *ck, *rb, *rk, *R, *kap, *C, *efx;
  double *split, *kn, *hrec;
  idx hlo;
  int hld, n, lt, NT;

  ExtRoad(const QrtClass& q, const QuartetList& ql, bool r1, int n_, int lt_, int tsize, bool wide)
      : n(n_), lt(lt_), NT(c3(q.LT + 1)) {
    thread_local std::vector<long double> buf;
    thread_local std::vector<double> halves, rhalves;
    const size_t nn = size_t(n), nm = nn * size_t(lt) * size_t(c3(q.LT));
    const size_t nsum = n == 1 ? 0 : nn * size_t(tsize);
    const size_t nkap = n == 1 ? 0 : 3 * nn * size_t(NT);
    const size_t nefx = n == 1 || !wide ? 0 : nn * size_t(q.NIJ) * size_t(q.NKL);
    const size_t need = nm + nsum + 2 * nn * size_t(lt) + 3 * nn + nkap + 3 * nn + nefx;
    if (buf.size() < need) buf.resize(need);
    const size_t nh = 2 * size_t(tsize) + 2 * size_t(q.LT + 1);
    if (n == 1 && halves.size() < nh) halves.resize(nh);
    split = n == 1 ? halves.data() : nullptr;
    kn = n == 1 ? split + 2 * size_t(tsize) : nullptr;
    hld = n == 1 && wide ? lt + 3 : lt;
    const size_t nhm = size_t(hld) * size_t(c3(q.LT));
    if (n == 1 && rhalves.size() < 2 * nhm) rhalves.resize(2 * nhm);
    hrec = n == 1 ? rhalves.data() : nullptr;
    hlo = idx(nhm);
    recm = buf.data();
    recsum = n == 1 ? nullptr : recm + nm;
    cb = recm + nm + nsum;
    ck = cb + nn * size_t(lt);
    rb = ck + nn * size_t(lt);
    rk = rb + nn;
    R = rk + nn;
    kap = R + nn;
    C = kap + nkap;
    efx = nefx ? C + 3 * nn : nullptr;
    const LogicTables& t = logtab;
    for (idx i = 0; i < n; ++i) {
      const idx at = r1 ? i : 0;
      const long double zeta = 0.5L / ql.qm1[at], eta = 0.5L / ql.qm2[at];
      for (int k = 1; k <= lt; ++k) {
        cb[i + n * (k - 1)] = k / (2 * zeta);
        ck[i + n * (k - 1)] = k / (2 * eta);
      }
      rb[i] = eta / (zeta + eta);
      rk[i] = zeta / (zeta + eta);
      R[i] = zeta / eta;
      // kappa(u, g) = g_u/(2 eta) takes LT + 1 values.
      std::array<long double, lpar5 + 1> kq;
      for (int k = 0; k <= q.LT; ++k) kq[k] = k / (2 * eta);
      if (kn) {
        for (int k = 0; k <= q.LT; ++k) {
          kn[2 * k] = double(kq[k]);
          kn[2 * k + 1] = double(kn[2 * k] - kq[k]);
        }
      } else {
        for (int g = 1; g <= NT; ++g)
          for (int u = 1; u <= 3; ++u) kap[i + n * ((u - 1) + 3 * idx(g - 1))] = kq[t.nxyz[g][u]];
      }
      for (int u = 0; u < 3; ++u) C[i + n * u] = R[i] * ql.qc1[i + n * u] + ql.qc3[i + n * u];
    }
  }
  // Ket to bra: the ratio eta/zeta.
  void invert() {
    for (idx i = 0; i < n; ++i) R[i] = 1 / R[i];
  }
};

}  // namespace

bool twel_extended(std::string_view word, int LT) { return extended(twel_order_count(word, LT)); }

bool twel_wide(std::string_view word, int LT, int nsp, int ncomb) {
  return word == "fock" && twel_extended(word, LT) && nsp == 0 && ncomb == 1;
}

void trfprep(const double* recm, double* recsum, int n, int lt, int L) {
  prep(recm, recsum, n, lt, L);
}

namespace {
// The unrolled kernel of a "fock" list of the case, if any.
FuseKernel fused_of(const BlockState& st, int d, int e, int icase) {
  const QrtClass& q = st.qrtclass;
  if (std::string_view(st.taskwd) != "fock" || (icase != 2 && icase != 4)) return nullptr;
  const bool kb = icase == 4;
  const int L = q.LT;
  if ((kb ? e : d) != L - 2) return nullptr;
  return twel_fused(st.plan.iroute == 1, kb, L, kb ? q.LIJ : q.LKL, kb ? q.MKL : q.MIJ,
                    kb ? q.MIJ : q.MKL);
}
}  // namespace

bool twel_fuses(const BlockState& st, int d, int e, int icase) {
  return fused_of(st, d, e, icase) != nullptr;
}

void twelblk(BlockState& st, const QuartetList& ql, const TwelWork& w, int n, int lt, int nfw,
             int tsize, int d, int e, int icase) {
  const QrtClass& q = st.qrtclass;
  const std::string_view word = st.taskwd;
  const int route = st.plan.iroute;
  (void)nfw;
  int L = q.LT, dv = d, ev = e;
  if (word == "shif") {
    L = q.LT - 1;
    dv = std::max(d - 1, 1);
    ev = std::max(e, 1);
  } else if (word == "forc") {
    L = q.LT - 1;
    dv = std::max(d - 1, 1);
    ev = std::max(e - 1, 1);
  } else if (word == "hess") {
    L = q.LT - 2;
    dv = std::max(d - 2, 1);
    ev = std::max(e - 2, 1);
  }
  const bool r1 = route == 1;
  recfund(ql, w.recm, n, lt, L);
  // The low classes of plain integrals: one unrolled pass per four
  // quartets (the same values into the same entries).
  if (n >= 4) {
    if (const FuseKernel f = fused_of(st, d, e, icase)) {
      const bool kb = icase == 4;
      f(FuseIn{w.recm, kb ? ql.qc3 : ql.qc1, kb ? ql.qc4 : ql.qc2, kb ? ql.qm2 : ql.qm1,
               kb ? ql.qw4 : ql.qw3, ql.qc5, ql.qw5, ql.qcm, w.recef, n});
      return;
    }
  }
  std::copy(w.recm, w.recm + n, w.recef);
  const bool ext = extended(L);
  // A wide class's results: double-double (wide), through long double
  // (efx) on lists.
  const DDv wide = ext ? w.recefx : DDv{};
  std::optional<ExtRoad> x;
  long double* efx = nullptr;
  if (ext) {
    x.emplace(q, ql, r1, n, lt, tsize, wide.hi != nullptr);
    efx = x->efx;
    if (x->hrec) {
      for (idx i = 0; i < L; ++i) ld_put(x->hrec + i, x->hlo, w.recm[i]);
    } else {
      for (idx i = 0; i < idx(n) * L; ++i) x->recm[i] = w.recm[i];
    }
    if (efx) {
      std::copy(w.recm, w.recm + n, efx);
    } else if (wide.hi) {
      std::copy(w.recm, w.recm + n, wide.hi);
      std::fill_n(wide.lo, n, 0.0);
    }
  }
  // The transfer reads the built side's level 1 from recef and writes the
  // entries the class keeps there, except on route 1's short lists (one-atom
  // jobs), where its level buffers and a copy are cheaper.
  const bool inef = !r1 || n >= 4;
  // Whether the transfer runs; then in recef its first level's functions
  // above the class's come straight from the built side's recursion.
  const bool trf = icase == 3 || icase == 4 ? q.LIJ > 1 : q.LKL > 1;
  double* const lev1 = inef && trf ? w.recsum : nullptr;
  // One side's recursion and its copy (mode 1 bra, 2 ket).
  auto side = [&](int mode) {
    const bool b = mode == 1;
    const double* X = b ? ql.qc1 : ql.qc3;
    const double* Y = b ? ql.qc2 : ql.qc4;
    const double* c = b ? ql.qm1 : ql.qm2;
    const double* r = b ? ql.qw3 : ql.qw4;
    const int v = b ? dv : ev;
    if (x && x->hrec) {
      const long double* cv = b ? x->cb : x->ck;
      const long double rr = (b ? x->rb : x->rk)[0];
      if (wide.hi) {
        // In double-double (ddvec.h), the coefficients split exactly.
        const DDVrrKernel kvrr = dd_vrr_kernel();
        std::array<double, 2 * lpar5> cs;
        for (int k = 1; k < L; ++k) dd_split(cv[k - 1], cs[2 * (k - 1)], cs[2 * k - 1]);
        DDVrr r{x->hrec, idx(x->hld), x->hlo, L - 1, v, X, Y, cs.data(), 0.0, 0.0};
        dd_split(rr, r.rh, r.rl);
        kvrr(r);
        copy0_split(q, x->hrec, x->hlo, wide, x->hld, mode);
      } else {
        vrr_split(x->hrec, x->hlo, x->hld, L, v, X, Y, cv, rr);
        copy0_split(q, x->hrec, x->hlo, w.recef, x->hld, mode);
      }
    } else if (x) {
      vrr<true>(x->recm, n, lt, L, v, X, Y, b ? x->cb : x->ck, b ? x->rb : x->rk, 0.0L);
      if (efx) {
        copy0(q, x->recm, efx, n, lt, mode);
      } else if (wide.hi) {
        copy0(q, x->recm, wide, n, lt, mode);
      } else {
        copy0(q, x->recm, w.recef, n, lt, mode);
      }
    } else {
      // Order 0 of the class's functions straight into recef (no copy),
      // except on the built side of a short route-1 list, whose transfer
      // takes them from recm; the built side's later functions into recsum.
      const bool built = (icase <= 2) == b;
      const bool copy = !inef && built;
      const int nz = copy ? 0 : b ? q.NIJ : q.NKL;
      const idx zs = b ? idx(n) : idx(n) * q.NIJ;
      double* const z1 = built ? lev1 : nullptr;
      if (r1) {
        recvrr1(w.recm, n, lt, L, v, X, Y, c, r, w.recef, zs, nz, z1);
      } else {
        recvrr2(w.recm, n, lt, L, v, X, Y, c, r[0], w.recef, zs, nz, z1);
      }
      if (copy) copy0(q, w.recm, w.recef, n, lt, mode);
    }
  };
  auto bra = [&] { side(1); };
  auto ket = [&] { side(2); };
  if (icase == 2 || icase == 3 || icase == 4) {
    if (icase == 2) {
      bra();
    } else if (icase == 3) {
      bra();
      ket();
    } else {
      ket();
    }
  } else {
    icase = 1;
    ket();
    bra();
  }
  if (x) {
    const bool kb = icase > 2;
    if ((kb ? q.LIJ : q.LKL) > 1) {
      if (kb) x->invert();
      if (x->split) {
        if (wide.hi) {
          trfext1(st, kb, wide, q.NIJ, q.NKL, x->hrec, x->hlo, x->hld, x->split, tsize, x->C,
                  x->R, x->kn, nullptr, trf_top_double(L));
        } else {
          trfext1(st, kb, w.recef, q.NIJ, q.NKL, x->hrec, x->hlo, x->hld, x->split, tsize,
                  x->C, x->R, x->kn);
        }
      } else {
        prep(x->recm, x->recsum, n, lt, L);
        if (efx) {
          trfext(st, kb, efx, q.NIJ, q.NKL, n, x->recsum, tsize, x->C, x->R, x->kap);
        } else {
          trfext(st, kb, w.recef, q.NIJ, q.NKL, n, x->recsum, tsize, x->C, x->R, x->kap);
        }
      }
    }
    if (efx) {
      for (idx i = 0; i < idx(n) * q.NIJ * q.NKL; ++i) dd_split(efx[i], wide.hi[i], wide.lo[i]);
    }
  } else if (icase <= 2) {
    if (q.LKL > 1) {
      if (!inef) trfprep(w.recm, w.recsum, n, lt, L);
      if (r1) {
        trfbk1(st, w.recef, q.NIJ, q.NKL, n, w.recsum, tsize, ql.qc5, ql.qw5, ql.qcm, inef);
      } else {
        trfbk2(st, w.recef, q.NIJ, q.NKL, n, w.recsum, tsize, ql.qc5, ql.qw5, ql.qcm, inef);
      }
    }
  } else if (q.LIJ > 1) {
    if (!inef) trfprep(w.recm, w.recsum, n, lt, L);
    if (r1) {
      trfkb1(st, w.recef, q.NIJ, q.NKL, n, w.recsum, tsize, ql.qc5, ql.qw5, ql.qcm, inef);
    } else {
      trfkb2(st, w.recef, q.NIJ, q.NKL, n, w.recsum, tsize, ql.qc5, ql.qw5, ql.qcm, inef);
    }
  }
}

}  // namespace xal
