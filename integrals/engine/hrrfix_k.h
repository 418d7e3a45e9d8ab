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

void hrrfix_gg(const Args& g);
void hrrfixn_gg(const Cols& g);

}  // namespace xal::hrrfixk
