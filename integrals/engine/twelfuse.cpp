#include "integrals/engine/twelfuse.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "integrals/engine/datlog.h"
#include "integrals/engine/listvec.h"

namespace xal {

namespace {

using idx = std::ptrdiff_t;

// Functions of groups 0..kTop (the shapes use up to L = 8 orders).
constexpr int kTop = 8;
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
  int o, b0, b1, a0, a1, u, k;
  constexpr std::array<int, 4> in() const { return {b0, b1, a0, a1}; }
};
// A transferred entry: ((C_u a + kt c) - b up) + ke lo, the c and lo terms
// where present (>= 0), kt and ke kappa's places.
struct TOp {
  int o, a, up, c, lo, u, kt, ke;
  constexpr std::array<int, 4> in() const { return {a, up, c, lo}; }
};
// A kept value into recef column col.
struct Out {
  int s, col;
};

constexpr int kMaxV = 400, kMaxT = 1400, kMaxO = 700, kMaxSlots = 2400;
constexpr int kMaxK = 5, kMaxL = c3(kMaxK), kMaxE = c3(kTop);

struct Plan {
  std::array<VOp, kMaxV> v{};
  std::array<TOp, kMaxT> t{};
  std::array<Out, kMaxO> out{};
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

// The steps of recvrr2 (each function built once along its last
// direction, orders 0..top - l) and of the transfer's levels 2..S (each
// target l along its last direction, built-side groups lmin..lmax), then
// only those a kept value needs. A read of a value no step forms stops the
// build (a shape the kernels cannot take).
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
    if (at < 0) throw "a value no step forms";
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
  return p;
}

// One chunk of four quartets at a time (the last four again when a part
// is left), every step unrolled; the expressions and their order are
// recvrr2's and route2_entry's.
template <bool KB, int L, int S, int MB, int MT>
__attribute__((target("avx2"))) void fused(const FuseIn& in) {
  static constexpr Plan P = make_plan(L, S, MB, MT, KB);
  const idx n = in.n;
  const double r = in.R, b = KB ? 1.0 : in.R, r2 = in.r;
  const double* const cc = in.c;
  const double* const kap = in.kap;
  for (idx j0 = 0; j0 < n; j0 += 4) {
    const idx q = std::min(j0, n - 4);
    alignas(32) Vec4 s[P.nslot];
    for (int m = 0; m < L; ++m) s[m] = at4(in.G + n * m + q);
    const Vec4 X[3] = {at4(in.X + q), at4(in.X + n + q), at4(in.X + 2 * n + q)};
    const Vec4 Y[3] = {at4(in.Y + q), at4(in.Y + n + q), at4(in.Y + 2 * n + q)};
    [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
      (
          [&]() __attribute__((always_inline)) {
            constexpr VOp op = P.v[I];
            if constexpr (op.k > 0) {
              s[op.o] = (X[op.u] * s[op.b0] + Y[op.u] * s[op.b1]) +
                        cc[op.k - 1] * (s[op.a0] - r2 * s[op.a1]);
            } else {
              s[op.o] = X[op.u] * s[op.b0] + Y[op.u] * s[op.b1];
            }
          }(),
          ...);
    }(std::make_index_sequence<size_t(P.nv)>{});
    if constexpr (S > 1) {
      const Vec4 C[3] = {at4(in.C + q), at4(in.C + n + q), at4(in.C + 2 * n + q)};
      [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
        (
            [&]() __attribute__((always_inline)) {
              constexpr TOp op = P.t[I];
              Vec4 v;
              if constexpr (op.c >= 0) {
                v = (C[op.u] * s[op.a] + kap[op.kt] * s[op.c]) - b * s[op.up];
              } else {
                v = C[op.u] * s[op.a] - b * s[op.up];
              }
              if constexpr (op.lo >= 0) v += kap[op.ke] * s[op.lo];
              s[op.o] = KB ? v * r : v;
            }(),
            ...);
      }(std::make_index_sequence<size_t(P.nt)>{});
    }
    [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
      (
          [&]() __attribute__((always_inline)) {
            constexpr Out o = P.out[I];
            at4(in.recef + n * o.col + q) = s[o.s];
          }(),
          ...);
    }(std::make_index_sequence<size_t(P.no)>{});
  }
}

const bool kAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

bool enabled = true;

struct Shape {
  bool kb;
  int L, S, MB, MT;
  FuseKernel f;
};

#define XAL_FUSE(L, S, MB, MT)                                     \
  Shape{false, L, S, MB, MT, &fused<false, L, S, MB, MT>}, Shape { \
    true, L, S, MB, MT, &fused<true, L, S, MB, MT>                 \
  }

// (L, S, MB, MT) of the low classes (and a few above them), named with
// the built pair first.
const Shape kShapes[] = {
    // No transfer: (pp|ss), (ds|ss), (dp|ss), (fs|ss), (dd|ss), (fp|ss),
    // (gs|ss), (fd|ss), (gp|ss).
    XAL_FUSE(3, 1, 2, 1), XAL_FUSE(3, 1, 3, 1), XAL_FUSE(4, 1, 3, 1), XAL_FUSE(4, 1, 4, 1),
    XAL_FUSE(5, 1, 3, 1), XAL_FUSE(5, 1, 4, 1), XAL_FUSE(5, 1, 5, 1), XAL_FUSE(6, 1, 4, 1),
    XAL_FUSE(6, 1, 5, 1),
    // The larger pair built: (ps|ps), (pp|ps), (ds|ps), (dp|ps), (fs|ps),
    // (dd|ps), (fp|ps), (gs|ps), (fd|ps), (gp|ps).
    XAL_FUSE(3, 2, 2, 2), XAL_FUSE(4, 2, 2, 2), XAL_FUSE(4, 2, 3, 2), XAL_FUSE(5, 2, 3, 2),
    XAL_FUSE(5, 2, 4, 2), XAL_FUSE(6, 2, 3, 2), XAL_FUSE(6, 2, 4, 2), XAL_FUSE(6, 2, 5, 2),
    XAL_FUSE(7, 2, 4, 2), XAL_FUSE(7, 2, 5, 2),
    // (pp|pp), (ds|pp), (pp|ds), (ds|ds), (dp|pp), (fs|pp), (dp|ds), (fs|ds),
    // (dd|pp), (fp|pp), (gs|pp), (dd|ds), (fp|ds), (gs|ds).
    XAL_FUSE(5, 3, 2, 2), XAL_FUSE(5, 3, 3, 2), XAL_FUSE(5, 3, 2, 3), XAL_FUSE(5, 3, 3, 3),
    XAL_FUSE(6, 3, 3, 2), XAL_FUSE(6, 3, 4, 2), XAL_FUSE(6, 3, 3, 3), XAL_FUSE(6, 3, 4, 3),
    XAL_FUSE(7, 3, 3, 2), XAL_FUSE(7, 3, 4, 2), XAL_FUSE(7, 3, 5, 2), XAL_FUSE(7, 3, 3, 3),
    XAL_FUSE(7, 3, 4, 3), XAL_FUSE(7, 3, 5, 3),
    // (dp|dp), (fs|dp), (fs|fs), (gs|dp), (gs|fs).
    XAL_FUSE(7, 4, 3, 3), XAL_FUSE(7, 4, 4, 3), XAL_FUSE(7, 4, 4, 4), XAL_FUSE(8, 4, 5, 3),
    XAL_FUSE(8, 4, 5, 4),
    // The smaller pair built (the switched direction): (pp|ps), (ds|ps),
    // (dp|ps), (fs|ps), (dp|pp), (fs|pp), (dp|ds), (fs|ds), (gs|ps), (fs|dp).
    XAL_FUSE(4, 3, 2, 2), XAL_FUSE(4, 3, 2, 3), XAL_FUSE(5, 4, 2, 3), XAL_FUSE(5, 4, 2, 4),
    XAL_FUSE(6, 4, 2, 3), XAL_FUSE(6, 4, 2, 4), XAL_FUSE(6, 4, 3, 3), XAL_FUSE(6, 4, 3, 4),
    XAL_FUSE(6, 5, 2, 5), XAL_FUSE(7, 4, 3, 4),
};
#undef XAL_FUSE

// The kernels by (kb, L, S, MB, MT), filled once.
constexpr int kKeyL = 9, kKeyS = 6, kKeyM = 9;
struct Table {
  FuseKernel f[2][kKeyL][kKeyS][kKeyM][kKeyM]{};
  Table() {
    for (const Shape& s : kShapes) f[s.kb][s.L][s.S][s.MB][s.MT] = s.f;
  }
};
const Table kTable;

}  // namespace

FuseKernel twel_fused(bool kb, int L, int S, int MB, int MT) {
  if (!enabled || !kAvx2) return nullptr;
  if (L < 0 || L >= kKeyL || S < 0 || S >= kKeyS || MB < 0 || MB >= kKeyM || MT < 0 ||
      MT >= kKeyM)
    return nullptr;
  return kTable.f[kb][L][S][MB][MT];
}

void twel_fused_enable(bool on) { enabled = on; }
bool twel_fused_enabled() { return enabled; }

}  // namespace xal
