// The unrolled kernels of the low classes (twelfuse.h): logic tables and
// step lists built at compile time, the kernel template and the shape
// lists' entry points (twelfuse_P.inc, one file per part and route for the
// build).
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "integrals/engine/datlog.h"
#include "integrals/engine/listvec.h"
#include "integrals/engine/twelfuse.h"

namespace xal {


namespace fuse {

using idx = std::ptrdiff_t;

// Functions of groups 0..kTop (the shapes use up to L = 10 orders).
constexpr int kTop = 9;
constexpr int kNF = c3(kTop + 1);

// Angular momentum of function g.
constexpr int grp(int g) {
  int l = 0;
  while (c3(l + 1) < g) ++l;
  return l;
}

// The logic tables of datlog.h for these functions, at build time.
struct Tabs {
  int nx[kNF + 1][4]{};
  int low[kNF + 1][4]{};  // lowered along u, 0 if none
  int up[kNF + 1][4]{};   // raised along u (groups below kTop)
  int last[kNF + 1]{};    // last direction with a non-zero exponent (1 for s)
};

constexpr Tabs make_tabs() {
  Tabs t{};
  for (int l = 0; l <= kTop; ++l)
    for (int x = l; x >= 0; --x)
      for (int y = l - x; y >= 0; --y) {
        const int g = cartnum(x, y, l - x - y);
        t.nx[g][1] = x;
        t.nx[g][2] = y;
        t.nx[g][3] = l - x - y;
      }
  for (int g = 1; g <= kNF; ++g) {
    int e[4] = {0, t.nx[g][1], t.nx[g][2], t.nx[g][3]};
    t.last[g] = 1;
    for (int u = 1; u <= 3; ++u) {
      if (e[u] > 0) {
        t.last[g] = u;
        --e[u];
        t.low[g][u] = cartnum(e[1], e[2], e[3]);
        ++e[u];
      }
      if (grp(g) < kTop) {
        ++e[u];
        t.up[g][u] = cartnum(e[1], e[2], e[3]);
        --e[u];
      }
    }
  }
  return t;
}
constexpr Tabs kT = make_tabs();

// A recursion value: o = (X_u b0 + Y_u b1) + c_k (a0 - r a1), or the plain
// step X_u b0 + Y_u b1 (k = 0); slots of the per-chunk values.
struct VOp {
  int o, b0, b1, a0, a1, u, k, col = -1;
  constexpr std::array<int, 4> in() const { return {b0, b1, a0, a1}; }
};
// A transferred entry: ((C_u a + kt c) - b up) + ke lo, the c and lo terms
// where present (>= 0), kt and ke kappa's places.
struct TOp {
  int o, a, up, c, lo, u, kt, ke, col = -1;
  constexpr std::array<int, 4> in() const { return {a, up, c, lo}; }
};
// A kept value into recef column col (-1: none; steps store theirs as
// they form them).
struct Out {
  int s, col;
};

constexpr int kMaxV = 720, kMaxT = 2720, kMaxO = 1500, kMaxSlots = 3440;
constexpr int kMaxK = 6, kMaxL = c3(kMaxK), kMaxE = c3(kTop);

struct Plan {
  std::array<VOp, kMaxV> v{};
  std::array<TOp, kMaxT> t{};
  std::array<Out, kMaxO> out{};
  std::array<Out, kTop + 1> g{};  // the Boys values' slots and columns
  int nv = 0, nt = 0, no = 0, nslot = 0;
};

// Backwards over the first n steps: keep[i] when step i's value is
// needed, then its inputs are.
template <class Op, std::size_t N, std::size_t M>
constexpr void mark(const std::array<Op, N>& ops, int n, std::array<bool, M>& need,
                    std::array<bool, N>& keep) {
  for (int i = n - 1; i >= 0; --i) {
    const Op& op = ops[size_t(i)];
    if (!need[size_t(op.o)]) continue;
    keep[size_t(i)] = true;
    for (int x : op.in())
      if (x >= 0) need[size_t(x)] = true;
  }
}

// Every step stores its kept value as it forms it, and the slots are
// renamed so that one serves again once its value's last reader has run:
// the chunk's values take a fraction of the first-level cache. Events:
// the L Boys values, then the steps in order.
constexpr void rename(Plan& p, int L) {
  std::array<int, kMaxSlots> col{}, last{}, id{};
  col.fill(-1);
  last.fill(-1);
  for (int i = 0; i < p.no; ++i) col[size_t(p.out[size_t(i)].s)] = p.out[size_t(i)].col;
  const int nv = p.nv, ne = L + nv + p.nt;
  auto reads = [&](int ev) {
    if (ev < L) return std::array<int, 4>{-1, -1, -1, -1};
    return ev < L + nv ? p.v[size_t(ev - L)].in() : p.t[size_t(ev - L - nv)].in();
  };
  for (int ev = 0; ev < ne; ++ev)
    for (int x : reads(ev))
      if (x >= 0) last[size_t(x)] = ev;
  std::array<bool, kMaxSlots> used{};
  int top = 0, k = 0;  // k: the lowest free slot
  for (int ev = 0; ev < ne; ++ev) {
    // The inputs whose last reader this is give their slots back first
    // (a step reads all its inputs before it writes).
    for (int x : reads(ev))
      if (x >= 0 && last[size_t(x)] == ev) {
        used[size_t(id[size_t(x)])] = false;
        k = std::min(k, id[size_t(x)]);
      }
    top = std::max(top, k + 1);
    int o = ev;  // the Boys value of order ev at slot ev
    if (ev < L) {
      p.g[size_t(ev)] = {k, col[size_t(o)]};
    } else if (ev < L + nv) {
      VOp& op = p.v[size_t(ev - L)];
      for (int* x : {&op.b0, &op.b1, &op.a0, &op.a1})
        if (*x >= 0) *x = id[size_t(*x)];
      o = op.o;
      op.o = k;
      op.col = col[size_t(o)];
    } else {
      TOp& op = p.t[size_t(ev - L - nv)];
      for (int* x : {&op.a, &op.up, &op.c, &op.lo})
        if (*x >= 0) *x = id[size_t(*x)];
      o = op.o;
      op.o = k;
      op.col = col[size_t(o)];
    }
    id[size_t(o)] = k;
    // A value no step reads is only stored.
    used[size_t(k)] = last[size_t(o)] >= 0;
    while (used[size_t(k)]) ++k;
  }
  p.no = 0;
  p.nslot = top;
}

// Not constexpr: a plan that reaches it does not compile.
inline void no_step() {}

// The steps of recvrr2 (each function built once along its last
// direction, orders 0..top - l) and of the transfer's levels 2..S (each
// target l along its last direction, built-side groups lmin..lmax), then
// only those a kept value needs. A read of a value no step forms stops the
// build (a shape the kernels cannot take) through no_step.
constexpr Plan make_plan(int L, int S, int MB, int MT, bool kb) {
  Plan p{};
  const int top = L - 1;
  int voff[kNF + 1]{};
  int s = 0;
  for (int g = 1; g <= c3(L); ++g) {
    voff[g] = s;
    s += top - grp(g) + 1;
  }
  std::array<VOp, kMaxV> v{};
  int nv = 0;
  for (int g = 2; g <= c3(L); ++g) {
    const int u = kT.last[g], b = kT.low[g][u], k = kT.nx[b][u], a = k > 0 ? kT.low[b][u] : 0;
    for (int m = 0; m <= top - grp(g); ++m)
      v[nv++] = {voff[g] + m, voff[b] + m, voff[b] + m + 1, k > 0 ? voff[a] + m : -1,
                 k > 0 ? voff[a] + m + 1 : -1, u - 1, k};
  }
  std::array<int, (kMaxK + 1) * (kMaxL + 1) * (kMaxE + 1)> ts{};
  ts.fill(-1);
  auto tget = [&](int K, int l, int e) {
    const int at = K == 1 ? (l == 1 && e <= c3(L) ? voff[e] : -1)
                          : ts[size_t((K * (kMaxL + 1) + l) * (kMaxE + 1) + e)];
    if (at < 0) no_step();
    return at;
  };
  std::array<TOp, kMaxT> t{};
  int nt = 0;
  for (int K = 2; K <= S; ++K) {
    const int lmin = std::max(MB - S + K, 1), lmax = L - K + 1;
    for (int l = c3(K - 1) + 1; l <= c3(K); ++l) {
      const int u = kT.last[l], tl = kT.low[l][u], t2 = kT.low[tl][u];
      for (int e = c3(lmin - 1) + 1; e <= c3(lmax); ++e) {
        const int o = s++;
        ts[size_t((K * (kMaxL + 1) + l) * (kMaxE + 1) + e)] = o;
        const bool lo = kT.nx[e][u] > 0;
        t[nt++] = {o,
                   tget(K - 1, tl, e),
                   tget(K - 1, tl, kT.up[e][u]),
                   t2 > 0 ? tget(K - 2, t2, e) : -1,
                   lo ? tget(K - 1, tl, kT.low[e][u]) : -1,
                   u - 1,
                   3 * (tl - 1) + u - 1,
                   3 * (e - 1) + u - 1};
      }
    }
  }
  p.nslot = s;
  // The kept values: level 1 (order 0 of the built side) and the levels
  // from the transferred side's lowest needed group on.
  const int NB = c3(L - S + 1), NIJ = kb ? c3(S) : NB;
  auto col = [&](int l, int e) { return kb ? (l - 1) + NIJ * (e - 1) : (e - 1) + NIJ * (l - 1); };
  for (int e = 1; e <= NB; ++e) p.out[size_t(p.no++)] = {voff[e], col(1, e)};
  for (int K = std::max(MT, 2); K <= S; ++K)
    for (int l = c3(K - 1) + 1; l <= c3(K); ++l)
      for (int e = c3(MB - 1) + 1; e <= NB; ++e) p.out[size_t(p.no++)] = {tget(K, l, e), col(l, e)};
  // Only the steps a kept value needs, in their order.
  std::array<bool, kMaxSlots> need{};
  for (int i = 0; i < p.no; ++i) need[size_t(p.out[size_t(i)].s)] = true;
  std::array<bool, kMaxT> tk{};
  std::array<bool, kMaxV> vk{};
  mark(t, nt, need, tk);
  mark(v, nv, need, vk);
  for (int i = 0; i < nv; ++i)
    if (vk[size_t(i)]) p.v[size_t(p.nv++)] = v[size_t(i)];
  for (int i = 0; i < nt; ++i)
    if (tk[size_t(i)]) p.t[size_t(p.nt++)] = t[size_t(i)];
  rename(p, L);
  return p;
}

// Route 1's kappa column u + 3 (g - 1) (g_u > 0) holds g_u/(2 eta), the
// value of the column of x^k along x with k = g_u: the kernels read that
// one, the only kappa columns a caller fills for them.
constexpr idx kapx(int c) {
  const int k = kT.nx[c / 3 + 1][c % 3 + 1];
  return 3 * idx(cartnum(k, 0, 0) - 1);
}

// One chunk of four quartets at a time (the last four again when a part
// is left), every step unrolled; the expressions and their order are
// recvrr2's and route2_entry's, on route 1 (R1) recvrr1's and
// route1_entry4's with the exponent factors of each quartet.
template <bool R1, bool KB, int L, int S, int MB, int MT>
__attribute__((target("avx2"))) void fused(const FuseIn& in) {
  static constexpr Plan P = make_plan(L, S, MB, MT, KB);
  const idx n = in.n;
  const double r = in.R[0], b = KB ? 1.0 : r, r2 = in.r[0];
  const double* const cc = in.c;
  const double* const kap = in.kap;
  // The arrays in locals: the vector stores may alias in's fields.
  const double *const G = in.G, *const XX = in.X, *const YY = in.Y, *const CC = in.C;
  const double *const RR = in.R, *const rr = in.r;
  double* const recef = in.recef;
  for (idx j0 = 0; j0 < n; j0 += 4) {
    const idx q = std::min(j0, n - 4);
    alignas(32) Vec4 s[P.nslot];
    [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
      (
          [&]() __attribute__((always_inline)) {
            constexpr Out g = P.g[I];
            s[g.s] = at4(G + n * idx(I) + q);
            if constexpr (g.col >= 0) at4(recef + n * g.col + q) = s[g.s];
          }(),
          ...);
    }(std::make_index_sequence<size_t(L)>{});
    const Vec4 X[3] = {at4(XX + q), at4(XX + n + q), at4(XX + 2 * n + q)};
    const Vec4 Y[3] = {at4(YY + q), at4(YY + n + q), at4(YY + 2 * n + q)};
    [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
      (
          [&]() __attribute__((always_inline)) {
            constexpr VOp op = P.v[I];
            Vec4 v;
            if constexpr (op.k > 0 && R1) {
              v = (X[op.u] * s[op.b0] + Y[op.u] * s[op.b1]) +
                  at4(cc + n * (op.k - 1) + q) * (s[op.a0] - at4(rr + q) * s[op.a1]);
            } else if constexpr (op.k > 0) {
              v = (X[op.u] * s[op.b0] + Y[op.u] * s[op.b1]) +
                  cc[op.k - 1] * (s[op.a0] - r2 * s[op.a1]);
            } else {
              v = X[op.u] * s[op.b0] + Y[op.u] * s[op.b1];
            }
            s[op.o] = v;
            if constexpr (op.col >= 0) at4(recef + n * op.col + q) = v;
          }(),
          ...);
    }(std::make_index_sequence<size_t(P.nv)>{});
    if constexpr (S > 1) {
      const Vec4 C[3] = {at4(CC + q), at4(CC + n + q), at4(CC + 2 * n + q)};
      [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
        (
            [&]() __attribute__((always_inline)) {
              constexpr TOp op = P.t[I];
              Vec4 v;
              if constexpr (R1) {
                // Raised, own exponent, transferred exponent.
                const Vec4 rq = at4(RR + q);
                v = KB ? C[op.u] * s[op.a] - s[op.up] : C[op.u] * s[op.a] - rq * s[op.up];
                if constexpr (op.lo >= 0) v += at4(kap + n * kapx(op.ke) + q) * s[op.lo];
                if constexpr (op.c >= 0) v += at4(kap + n * kapx(op.kt) + q) * s[op.c];
                if (KB) v = v * rq;
              } else {
                if constexpr (op.c >= 0) {
                  v = (C[op.u] * s[op.a] + kap[op.kt] * s[op.c]) - b * s[op.up];
                } else {
                  v = C[op.u] * s[op.a] - b * s[op.up];
                }
                if constexpr (op.lo >= 0) v += kap[op.ke] * s[op.lo];
                if (KB) v = v * r;
              }
              s[op.o] = v;
              if constexpr (op.col >= 0) at4(recef + n * op.col + q) = v;
            }(),
            ...);
      }(std::make_index_sequence<size_t(P.nt)>{});
    }
  }
}

// A shape and its kernel.
struct Shape {
  bool r1, kb;
  int L, S, MB, MT;
  FuseKernel f;
};

// One direction of a shape on route 1 (kRoute1 of the including file) or
// 2: the bra built (B) or the ket built (K); XAL_FUSE both.
#define XAL_FUSE_B(L, S, MB, MT) \
  fuse::Shape { kRoute1, false, L, S, MB, MT, &fuse::fused<kRoute1, false, L, S, MB, MT> }
#define XAL_FUSE_K(L, S, MB, MT) \
  fuse::Shape { kRoute1, true, L, S, MB, MT, &fuse::fused<kRoute1, true, L, S, MB, MT> }
#define XAL_FUSE(L, S, MB, MT) XAL_FUSE_B(L, S, MB, MT), XAL_FUSE_K(L, S, MB, MT)

// The shapes of part P (twelfuse_P.inc) on route 1 or 2.
template <int P, bool R1>
std::span<const Shape> shapes();

}  // namespace fuse

}  // namespace xal
