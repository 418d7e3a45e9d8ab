// hrrbra's shapes unrolled at build time (blkpost.h): the sweeps over
// columns at a stride and over short columns, built per shape in
// hrrfix.cpp, hrrfix_gg.cpp (columns at a stride) and hrrfixn.cpp,
// hrrfixn_gg.cpp (short columns; (gg| in a file of its own each).
#pragma once
#include <cstddef>
#include <utility>

#include "integrals/engine/hrrprog.h"
#include "integrals/engine/listvec.h"

// GCC's plain clone takes the lane-by-lane vectors for uninitialized reads.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace xal::hrrfixk {

using namespace hrrshape;
using Idx = std::ptrdiff_t;

// The bra recurrence of the shapes that carry the time, (lca, lcb) with
// itop = lca + lcb, unrolled at build time: one sweep over the elements
// (four, two or one at a time) forms every value of the column from the
// input rows, with logtab's tables and expressions (datlog.h's numbering).
using Vec2 = double __attribute__((vector_size(16), aligned(8), may_alias));

// The element or vector at p (T double, Vec2 or Vec4).
template <class T>
[[gnu::always_inline]] inline const T& load(const double* p) {
  return *reinterpret_cast<const T*>(p);
}
template <class T>
[[gnu::always_inline]] inline T& place(double* p) {
  return *reinterpret_cast<T*>(p);
}

// ncol columns: column c read at X + xs c and written at W + ws c.
struct Args {
  const double* X;
  Idx xk;
  const double* ab;
  Idx V;
  double* W;
  Idx wk, wi;
  int a0, b0;
  int ncol = 1;
  Idx xs = 0, ws = 0;
};

// One column's input rows and output places from its X and W (offsets in
// doubles, formed once a call).
template <int LA, int LB>
struct Offs {
  Idx x[prog<LA, LB>.nin], w[prog<LA, LB>.nout];
};

template <class T, int LA, int LB, std::size_t... I, std::size_t... J, std::size_t... K>
[[gnu::always_inline]] inline void sweep(const Args& g, const double* X, double* W,
                                         Offs<LA, LB>& o, Idx v, std::index_sequence<I...>,
                                         std::index_sequence<J...>, std::index_sequence<K...>) {
  static constexpr const auto& P = prog<LA, LB>;
  T val[P.nslot];
  // The offsets read where used (not turned into pointers kept per column).
  asm("" : "+m"(o));
  const T ab[3] = {load<T>(g.ab + v), load<T>(g.ab + g.V + v), load<T>(g.ab + 2 * g.V + v)};
  ((val[I] = load<T>(X + o.x[I] + v)), ...);
  ((val[P.op[J].d] = ab[P.op[J].u] * val[P.op[J].x] + val[P.op[J].z]), ...);
  ((place<T>(W + o.w[K] + v) = val[P.oslot[K]]), ...);
}

template <class T, int LA, int LB>
[[gnu::always_inline]] inline void sweep(const Args& g, const double* X, double* W,
                                         Offs<LA, LB>& o, Idx v) {
  static constexpr const auto& P = prog<LA, LB>;
  sweep<T, LA, LB>(g, X, W, o, v, std::make_index_sequence<P.nin>(),
                   std::make_index_sequence<P.nop>(), std::make_index_sequence<P.nout>());
}

// Every element of every column: whole vectors of four, the last four
// again when a part is left (the same values written twice; X and W do not
// overlap); below four two (twice for three) or one.
template <int LA, int LB>
[[gnu::always_inline]] inline void hrrfix(const Args& g) {
  static constexpr const auto& P = prog<LA, LB>;
  Offs<LA, LB> o;
  for (int i = 0; i < P.nin; ++i) o.x[i] = g.xk * P.in[i];
  for (int k = 0; k < P.nout; ++k) o.w[k] = g.wk * (P.ok[k] - g.a0) + g.wi * (P.oi[k] - g.b0);
  const Idx V = g.V;
  for (int c = 0; c < g.ncol; ++c) {
    const double* const X = g.X + g.xs * c;
    double* const W = g.W + g.ws * c;
    if (V >= 4) {
      each4(V, [&](Idx v) __attribute__((always_inline)) { sweep<Vec4, LA, LB>(g, X, W, o, v); });
    } else if (V >= 2) {
      sweep<Vec2, LA, LB>(g, X, W, o, 0);
      if (V == 3) sweep<Vec2, LA, LB>(g, X, W, o, 1);
    } else if (V == 1) {
      sweep<double, LA, LB>(g, X, W, o, 0);
    }
  }
}

// A register vector of four (the lanes gathered one by one).
using R4 = double __attribute__((vector_size(32)));

struct Cols {
  const double* X;
  Idx xk;
  const Idx* xo;
  const double* ab;
  Idx V;
  double* W;
  Idx wk, wi;
  const Idx* wo;
  int a0, b0, ncol;
};

template <int LA, int LB, std::size_t... I, std::size_t... J, std::size_t... K>
[[gnu::always_inline]] inline void gsweep(const Cols& g, const Idx (&xo)[4], const Idx (&wo)[4],
                                          const Idx (&vo)[4], std::index_sequence<I...>,
                                          std::index_sequence<J...>, std::index_sequence<K...>) {
  static constexpr const auto& P = prog<LA, LB>;
  R4 val[P.nslot];
  const double *a1 = g.ab, *a2 = g.ab + g.V, *a3 = g.ab + 2 * g.V;
  const R4 ab[3] = {R4{a1[vo[0]], a1[vo[1]], a1[vo[2]], a1[vo[3]]},
                      R4{a2[vo[0]], a2[vo[1]], a2[vo[2]], a2[vo[3]]},
                      R4{a3[vo[0]], a3[vo[1]], a3[vo[2]], a3[vo[3]]}};
  const double* const X = g.X;
  const Idx xk = g.xk, x0 = xo[0], x1 = xo[1], x2 = xo[2], x3 = xo[3];
  ((val[I] = R4{X[xk * P.in[I] + x0], X[xk * P.in[I] + x1], X[xk * P.in[I] + x2],
                  X[xk * P.in[I] + x3]}),
   ...);
  ((val[P.op[J].d] = ab[P.op[J].u] * val[P.op[J].x] + val[P.op[J].z]), ...);
  auto put = [&](double* p, const R4& v) __attribute__((always_inline)) {
    p[wo[0]] = v[0];
    p[wo[1]] = v[1];
    p[wo[2]] = v[2];
    p[wo[3]] = v[3];
  };
  (put(g.W + g.wk * (P.ok[K] - g.a0) + g.wi * (P.oi[K] - g.b0), val[P.oslot[K]]), ...);
}

// Every (element, column) pair four at a time, the last four again when a
// part is left; nv ncol >= 4.
template <int LA, int LB>
[[gnu::always_inline]] inline void hrrcols(const Cols& g) {
  static constexpr const auto& P = prog<LA, LB>;
  each4(g.V * g.ncol, [&](Idx t0) __attribute__((always_inline)) {
    Idx xo[4], wo[4], vo[4];
    for (int j = 0; j < 4; ++j) {
      const Idx t = t0 + j, c = t / g.V, v = t - c * g.V;
      xo[j] = g.xo[c] + v;
      wo[j] = g.wo[c] + v;
      vo[j] = v;
    }
    gsweep<LA, LB>(g, xo, wo, vo, std::make_index_sequence<P.nin>(),
                   std::make_index_sequence<P.nop>(), std::make_index_sequence<P.nout>());
  });
}

// One element a column (nv = 1): lane j of a vector is column c0 + j, the
// pair vectors are broadcast. The input rows come two at a time from the
// four columns, turned over in registers, when each column's rows are
// consecutive (Get::rows: xk = 1), or as one vector when the columns are
// (Get::cols: xo[c] = xo[0] + c). The outputs go to the four columns'
// places as one vector when the columns' places are consecutive (Put::adj:
// wo[c] = wo[0] + c), or turned over four by four when each column's
// outputs fill a block of nout places, the second shell's functions
// fastest, and the blocks follow each other (Put::block: wi = 1, wk = the
// second shell's count, wo[c] = wo[0] + nout c, a0 and b0 the shells' first
// functions).
enum class Get { rows, cols };
enum class Put { adj, block };

// Put::block: the slot of each place of a column's block.
template <int NOUT>
struct Order {
  int slot[NOUT] = {};
};
template <int LA, int LB>
constexpr auto make_order() {
  constexpr const auto& P = prog<LA, LB>;
  Order<P.nout> o;
  const int a0 = c3(LA - 1), b0 = c3(LB - 1), ni = c3(LB) - b0;
  for (int K = 0; K < P.nout; ++K) o.slot[ni * (P.ok[K] - a0) + P.oi[K] - b0] = P.oslot[K];
  return o;
}
template <int LA, int LB>
inline constexpr auto order = make_order<LA, LB>();

// Get::rows: the input rows of columns c0 .. c0 + 3 into val.
template <int LA, int LB, std::size_t... H>
[[gnu::always_inline]] inline void read_rows(const Cols& g, Idx c0, R4* val,
                                             std::index_sequence<H...>) {
  static constexpr const auto& P = prog<LA, LB>;
  const double* const p0 = g.X + g.xo[c0] + P.in[0];
  const double* const p1 = g.X + g.xo[c0 + 1] + P.in[0];
  const double* const p2 = g.X + g.xo[c0 + 2] + P.in[0];
  const double* const p3 = g.X + g.xo[c0 + 3] + P.in[0];
  // Rows r and r + 1 of the four columns (r + 1 < nin; an odd last row as
  // the upper one of the pair before it).
  auto pair = [&](Idx r, bool both) __attribute__((always_inline)) {
    const R4 t0 = __builtin_shufflevector(load<Vec2>(p0 + r), load<Vec2>(p2 + r), 0, 1, 2, 3);
    const R4 t1 = __builtin_shufflevector(load<Vec2>(p1 + r), load<Vec2>(p3 + r), 0, 1, 2, 3);
    if (both) val[r] = __builtin_shufflevector(t0, t1, 0, 4, 2, 6);
    val[r + 1] = __builtin_shufflevector(t0, t1, 1, 5, 3, 7);
  };
  (pair(2 * Idx(H), true), ...);
  if constexpr (P.nin % 2 == 1) pair(P.nin - 2, false);
}

template <Get G, Put M, int LA, int LB, std::size_t... I, std::size_t... H, std::size_t... J,
          std::size_t... K, std::size_t... Q>
[[gnu::always_inline]] inline void osweep(const Cols& g, const R4 (&ab)[3], Idx c0,
                                          std::index_sequence<I...>, std::index_sequence<H...>,
                                          std::index_sequence<J...>, std::index_sequence<K...>,
                                          std::index_sequence<Q...>) {
  static constexpr const auto& P = prog<LA, LB>;
  R4 val[P.nslot];
  if constexpr (G == Get::cols) {
    const double* const X = g.X + g.xo[c0];
    ((val[I] = load<Vec4>(X + g.xk * P.in[I])), ...);
  } else {
    read_rows<LA, LB>(g, c0, val, std::index_sequence<H...>());
  }
  ((val[P.op[J].d] = ab[P.op[J].u] * val[P.op[J].x] + val[P.op[J].z]), ...);
  if constexpr (M == Put::adj) {
    double* const W = g.W + g.wo[c0];
    ((place<Vec4>(W + g.wk * (P.ok[K] - g.a0) + g.wi * (P.oi[K] - g.b0)) = val[P.oslot[K]]), ...);
  } else if constexpr (M == Put::block) {
    static constexpr const auto& O = order<LA, LB>;
    constexpr Idx n = P.nout;
    double* const W = g.W + g.wo[c0];
    // Places o .. o + 3 of the four columns.
    auto quad = [&](Idx o) __attribute__((always_inline)) {
      const R4 &v0 = val[O.slot[o]], &v1 = val[O.slot[o + 1]], &v2 = val[O.slot[o + 2]],
               &v3 = val[O.slot[o + 3]];
      const R4 t0 = __builtin_shufflevector(v0, v1, 0, 4, 2, 6);
      const R4 t1 = __builtin_shufflevector(v0, v1, 1, 5, 3, 7);
      const R4 t2 = __builtin_shufflevector(v2, v3, 0, 4, 2, 6);
      const R4 t3 = __builtin_shufflevector(v2, v3, 1, 5, 3, 7);
      place<Vec4>(W + o) = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
      place<Vec4>(W + n + o) = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
      place<Vec4>(W + 2 * n + o) = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
      place<Vec4>(W + 3 * n + o) = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    };
    (quad(4 * Idx(Q)), ...);
    for (Idx o = n - n % 4; o < n; ++o) {
      const R4& v = val[O.slot[o]];
      W[o] = v[0];
      W[n + o] = v[1];
      W[2 * n + o] = v[2];
      W[3 * n + o] = v[3];
    }
  }
}

// The columns of hrrcols four at a time, the last four again when a part
// is left; nv = 1, ncol >= 4; false for other inputs or places (rows
// consecutive with consecutive places or blocks, columns consecutive with
// blocks).
template <int LA, int LB>
[[gnu::always_inline]] inline bool hrrone(const Cols& g) {
  static constexpr const auto& P = prog<LA, LB>;
  static_assert(P.nin >= 2 && [] {
    for (int s = 0; s < P.nin; ++s)
      if (P.in[s] != P.in[0] + s) return false;
    return true;
  }());
  const int a0 = c3(LA - 1), b0 = c3(LB - 1), ni = c3(LB) - b0;
  const bool rows = g.xk == 1;
  bool cols = !rows, adj = rows, block = g.wi == 1 && g.wk == ni && g.a0 == a0 && g.b0 == b0;
  for (int c = 1; c < g.ncol; ++c) {
    cols = cols && g.xo[c] == g.xo[0] + c;
    adj = adj && g.wo[c] == g.wo[0] + c;
    block = block && g.wo[c] == g.wo[0] + Idx(P.nout) * c;
  }
  if (!(adj || (block && (rows || cols)))) return false;
  const R4 ab[3] = {R4{} + g.ab[0], R4{} + g.ab[1], R4{} + g.ab[2]};
  constexpr auto I = std::make_index_sequence<P.nin>();
  constexpr auto H = std::make_index_sequence<P.nin / 2>();
  constexpr auto J = std::make_index_sequence<P.nop>();
  constexpr auto K = std::make_index_sequence<P.nout>();
  constexpr auto Q = std::make_index_sequence<P.nout / 4>();
  if (adj)
    each4(g.ncol, [&](Idx c0) __attribute__((always_inline)) {
      osweep<Get::rows, Put::adj, LA, LB>(g, ab, c0, I, H, J, K, Q);
    });
  else if (rows)
    each4(g.ncol, [&](Idx c0) __attribute__((always_inline)) {
      osweep<Get::rows, Put::block, LA, LB>(g, ab, c0, I, H, J, K, Q);
    });
  else
    each4(g.ncol, [&](Idx c0) __attribute__((always_inline)) {
      osweep<Get::cols, Put::block, LA, LB>(g, ab, c0, I, H, J, K, Q);
    });
  return true;
}

void hrrfix_gg(const Args& g);
void hrrfixn_gg(const Cols& g);
// hrrone for the shapes (pp|, (dp|, (dd|, (fp|, (fd| and (gp| (shape 10 lca
// + lcb; false for another or other places), hrrfixo.cpp.
bool hrrone_cols(const Cols& g, int shape);

}  // namespace xal::hrrfixk
