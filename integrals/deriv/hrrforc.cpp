#include "integrals/deriv/hrrforc.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/mxm.h"
#include "framework/pool.h"
#include "integrals/engine/blkpost.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/hrrprog.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"
#include "integrals/engine/qrtclass.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// A (function, function) plane of derivative and plain columns:
// g + 9 n ((e-1) + ld (b-1)), p + n ((e-1) + ld (b-1)).
struct Plane {
  double* g;
  double* p;
  Idx ld, n;
  double* gc(int e, int b) const { return g + 9 * n * ((e - 1) + ld * (b - 1)); }
  double* pc(int e, int b) const { return p + n * ((e - 1) + ld * (b - 1)); }
};

// The quartet count of a level loop: N when fixed at build time (the short
// lists of the high classes), else n.
template <int N>
constexpr Idx count(Idx n) {
  if constexpr (N > 0) {
    return N;
  } else {
    return n;
  }
}

// y = x over LEN values, two a move, written out at build time (a library
// copy of a few values costs more than the values; a loop would become
// one).
using V2 = double __attribute__((vector_size(16)));
template <int LEN, std::size_t... I>
[[gnu::always_inline]] inline void copy_pairs(const double* x, double* y,
                                              std::index_sequence<I...>) {
  [[maybe_unused]] V2 v[sizeof...(I) > 0 ? sizeof...(I) : 1];
  ((std::memcpy(&v[I], x + 2 * I, sizeof(V2))), ...);
  ((std::memcpy(y + 2 * I, &v[I], sizeof(V2))), ...);
  if constexpr (LEN % 2 != 0) y[LEN - 1] = x[LEN - 1];
}
template <int LEN>
[[gnu::always_inline]] inline void copy_fixed(const double* x, double* y) {
  copy_pairs<LEN>(x, y, std::make_index_sequence<LEN / 2>());
}
// y = x over K values a quartet; with N fixed inline.
template <int N, int K>
inline void copyn(const double* x, double* y, Idx n) {
  if constexpr (N > 0) {
    copy_fixed<K * N>(x, y);
  } else {
    vcopy(x, y, int(K * n));
  }
}

// One transfer step along axis i (0-based) into (gd, pd) from the parent
// (gs, ps) and the raised parent (gu, pu); R the pair vectors of axis i
// per vector element. Ket: the transfer factor's derivative goes to C_i,
// else +P to A_i and -P to B_i.
// The target never overlaps the parents (another column b).
template <bool Ket, int N>
void xstep(double* __restrict gd, double* __restrict pd, const double* gs, const double* ps,
           const double* gu, const double* pu, const double* R, Idx n0, int nzero,
           const int* zero, int nnz, const int* nz, int i) {
  const Idx n = count<N>(n0);
  if (nzero == 0) {
    for (Idx v = 0; v < 9 * n; ++v) gd[v] = R[v] * gs[v] + gu[v];
    for (Idx q = 0; q < n; ++q) pd[q] = R[9 * q] * ps[q] + pu[q];
  } else {
    // Nine values a quartet, as fixed runs.
    for (int k = 0; k < nzero; ++k) {
      const Idx q = zero[i + 3 * k] - 1;
      copy_fixed<9>(gu + 9 * q, gd + 9 * q);
      pd[q] = pu[q];
    }
    for (int k = 0; k < nnz; ++k) {
      const Idx q = nz[i + 3 * k] - 1;
      const double r = R[9 * q];
      double* d = gd + 9 * q;
      const double *s = gs + 9 * q, *u = gu + 9 * q;
      for (int j = 0; j < 9; ++j) d[j] = r * s[j] + u[j];
      pd[q] = r * ps[q] + pu[q];
    }
  }
  if constexpr (Ket) {
    for (Idx q = 0; q < n; ++q) gd[9 * q + 3 * i + 2] += ps[q];
  } else {
    for (Idx q = 0; q < n; ++q) {
      gd[9 * q + 3 * i] += ps[q];
      gd[9 * q + 3 * i + 1] -= ps[q];
    }
  }
}

// Target column b over the first-index levels vhi down to vlo, from src
// (parent lowfst(b)) into dst.
template <bool Ket, int N>
void level(int b, int vlo, int vhi, const Plane& src, const Plane& dst, const double* R,
           const PairZeros& z) {
  const LogicTables& t = logtab;
  const int u = t.dirfst[b], bp = t.lowfst[b], i = u - 1;
  const Idx nv = 9 * count<N>(src.n);
  const double* Ri = R + nv * i;
  const int nzero = Ket ? z.ncdzero[i] : z.nabzero[i];
  const int nnz = Ket ? z.ncdnz[i] : z.nabnz[i];
  const int* zero = Ket ? z.cdzero : z.abzero;
  const int* nz = Ket ? z.cdnz : z.abnz;
  for (int v = vhi; v >= vlo; --v)
    for (int e = c3(v - 1) + 1; e <= c3(v); ++e) {
      const int eu = t.idup[e][u];
      xstep<Ket, N>(dst.gc(e, b), dst.pc(e, b), src.gc(e, bp), src.pc(e, bp), src.gc(eu, bp),
                    src.pc(eu, bp), Ri, src.n, nzero, zero, nnz, nz, i);
    }
}

// Bra transfer of one ket function: input plane in (column b = 1), the
// intermediate levels in w1, the last into w2.
template <int N>
void hrrbraf(const QrtClass& c, const Plane& in, const Plane& w1, const Plane& w2, const double* ab,
             const PairZeros& z) {
  const int la = c.LA, lb = c.LB, lij = c.LIJ;
  if (lb == 2) {
    for (int b = 2; b <= 4; ++b) level<false, N>(b, la, lij - 1, in, w2, ab, z);
    return;
  }
  for (int b = 2; b <= 4; ++b) level<false, N>(b, la, lij - 1, in, w1, ab, z);
  for (int k = 3; k < lb; ++k)
    for (int b = c3(k - 1) + 1; b <= c3(k); ++b)
      level<false, N>(b, la, lij + 1 - k, w1, w1, ab, z);
  for (int b = c3(lb - 1) + 1; b <= c3(lb); ++b) level<false, N>(b, la, la, w1, w2, ab, z);
}

// Ket transfer in place on w1, whose column d = 1 holds the ket functions.
template <int N>
void hrrketf(const QrtClass& c, const Plane& w1, const double* cd, const PairZeros& z) {
  for (int k = 2; k <= c.LD; ++k)
    for (int d = c3(k - 1) + 1; d <= c3(k); ++d)
      level<true, N>(d, c.LC, c.LKL + 1 - k, w1, w1, cd, z);
}

// The shapes unrolled at build time (hrrprog.h), one quartet at a time: a
// value holds the nine derivatives and the plain integral of one function
// pair in lanes Ax Bx Cx Ay | By Cy Az Bz | Cz P 0 0, and a step forms all
// of them with the operations of xstep in their order.
namespace dfix {

using namespace hrrshape;
using I4 = long long __attribute__((vector_size(32)));

struct Val {
  Vec4 a, b, c;
};

constexpr long long kSign = static_cast<long long>(0x8000000000000000ULL);

// The transfer factor's derivative of a step along u as lane masks of the
// term +-P(x): "and" keeps P in the lanes that take it, "xor" gives the sign
// of a lane that subtracts it and -0.0 (which adds nothing, signed zeros
// included) in the others.
struct Term {
  I4 an[3], xr[3];
};
constexpr Term term(bool ket, int u) {
  Term t{};
  long long an[12] = {}, xr[12] = {};
  for (long long& x : xr) x = kSign;
  if (ket) {
    an[3 * u + 2] = -1;
    xr[3 * u + 2] = 0;
  } else {
    an[3 * u] = an[3 * u + 1] = -1;
    xr[3 * u] = 0;
  }
  for (int k = 0; k < 3; ++k) {
    t.an[k] = I4{an[4 * k], an[4 * k + 1], an[4 * k + 2], an[4 * k + 3]};
    t.xr[k] = I4{xr[4 * k], xr[4 * k + 1], xr[4 * k + 2], xr[4 * k + 3]};
  }
  return t;
}
template <bool Ket, int U>
inline constexpr Term kTerm = term(Ket, U);

// Whether part k (four lanes) of a step along u takes a term.
constexpr bool takes(bool ket, int u, int k) {
  for (int j = 4 * k; j < 4 * k + 4; ++j)
    if (ket ? j == 3 * u + 2 : j == 3 * u || j == 3 * u + 1) return true;
  return false;
}

// The pair vector of a quartet along each axis, and whether it is 0.0
// (then a step copies its raised parent, as xstep's zero lists).
struct Rq {
  Vec4 r[3];
  I4 z[3];
  int nzero;  // components 0.0
};

// A quartet's pair vector on the side: no component 0.0, every one (a
// pair on one centre: each step copies), or some.
enum Zeros { kNone, kAll, kSome };

template <bool Ket, Zeros Z, int U>
[[gnu::always_inline]] inline void step(Val& d, const Val& x, const Val& z, const Rq& r) {
  Val t;
  if constexpr (Z == kAll) {
    t = z;
  } else {
    t = Val{r.r[U] * x.a + z.a, r.r[U] * x.b + z.b, r.r[U] * x.c + z.c};
  }
  if constexpr (Z == kSome) {
    t.a = r.z[U] ? z.a : t.a;
    t.b = r.z[U] ? z.b : t.b;
    t.c = r.z[U] ? z.c : t.c;
  }
  constexpr const Term& T = kTerm<Ket, U>;
  const Vec4 p = __builtin_shuffle(x.c, I4{1, 1, 1, 1});
  if constexpr (takes(Ket, U, 0)) t.a += (Vec4)(((I4)p & T.an[0]) ^ T.xr[0]);
  if constexpr (takes(Ket, U, 1)) t.b += (Vec4)(((I4)p & T.an[1]) ^ T.xr[1]);
  if constexpr (takes(Ket, U, 2)) t.c += (Vec4)(((I4)p & T.an[2]) ^ T.xr[2]);
  d = t;
}

// Where a sweep reads and writes. Input row k (from r0, the first held):
// the derivatives at g + gk (k - r0) and the plain value at p + pk (k -
// r0); or (packed) twelve values at g + gk (k - r0).
// Output (first-shell k, second-shell i, both less one) at w + wk (k - k0)
// + wi (i - i0): twelve values, or (Nine) the derivatives only.
struct Io {
  const double *g, *p;
  Idx gk, pk, r0;
  double* w;
  Idx wk, wi, k0, i0;
};

// Input row k of a sweep, and output (k, i) (both less one) of value v.
template <bool Packed>
[[gnu::always_inline]] inline Val load(const Io& io, int k) {
  const double* g = io.g + io.gk * (k - io.r0);
  if constexpr (Packed) {
    return Val{at4(g), at4(g + 4), at4(g + 8)};
  } else {
    return Val{at4(g), at4(g + 4), Vec4{g[8], io.p[io.pk * (k - io.r0)], 0.0, 0.0}};
  }
}
template <bool Nine>
[[gnu::always_inline]] inline void store(const Io& io, int k, int i, const Val& v) {
  double* w = io.w + io.wk * (k - io.k0) + io.wi * (i - io.i0);
  at4(w) = v.a;
  at4(w + 4) = v.b;
  if constexpr (Nine) {
    w[8] = v.c[0];
  } else {
    at4(w + 8) = v.c;
  }
}

template <int LA, int LB, bool Ket, Zeros Z, bool Nine, std::size_t... I, std::size_t... J,
          std::size_t... K>
[[gnu::always_inline]] inline void dsweep(const Io& io, const Rq& r, std::index_sequence<I...>,
                                          std::index_sequence<J...>, std::index_sequence<K...>) {
  static constexpr const auto& P = prog<LA, LB>;
  Val val[P.nslot];
  ((val[I] = load<Ket>(io, P.in[I])), ...);
  ((step<Ket, Z, P.op[J].u>(val[P.op[J].d], val[P.op[J].x], val[P.op[J].z], r)), ...);
  (store<Nine>(io, P.ok[K], P.oi[K], val[P.oslot[K]]), ...);
}

template <int LA, int LB, bool Ket, bool Nine = Ket>
[[gnu::always_inline]] inline void run(const Io& io, const Rq& r) {
  static constexpr const auto& P = prog<LA, LB>;
  constexpr auto I = std::make_index_sequence<P.nin>();
  constexpr auto J = std::make_index_sequence<P.nop>();
  constexpr auto K = std::make_index_sequence<P.nout>();
  if (r.nzero == 0) {
    dsweep<LA, LB, Ket, kNone, Nine>(io, r, I, J, K);
  } else if (r.nzero == 3) {
    dsweep<LA, LB, Ket, kAll, Nine>(io, r, I, J, K);
  } else {
    dsweep<LA, LB, Ket, kSome, Nine>(io, r, I, J, K);
  }
}

// The larger shapes run their program's steps as a loop (the same steps in
// the same order as dsweep), the values in a per-thread work array whose
// slots are taken again once their value was read for the last time (last
// freed first taken: (gg)'s 1414 values in 427 slots, 40 kB); the last nout
// steps are the outputs, stored as they are formed. One loop serves every
// shape (the program's arrays by view).
template <int NIN, int NOP, int NOUT>
struct Loop {
  int nin = 0, nop = 0, nout = 0, nslot = 0;
  int in[NIN] = {};
  Op op[NOP] = {};  // d unused for the last nout
  int ok[NOUT] = {}, oi[NOUT] = {};
};

template <int LA, int LB>
constexpr auto make_loop() {
  constexpr const auto& P = prog<LA, LB>;
  Loop<P.nin, P.nop, P.nout> L;
  L.nin = P.nin;
  L.nop = P.nop;
  L.nout = P.nout;
  const int first_out = P.nop - P.nout;
  std::array<int, P.nslot> last{}, map{};
  for (int s = 0; s < P.nslot; ++s) last[s] = -1;
  for (int j = 0; j < P.nop; ++j) last[P.op[j].x] = last[P.op[j].z] = j;
  std::array<int, P.nslot> spare{};
  int nfree = 0, top = P.nin;
  for (int s = 0; s < P.nin; ++s) {
    L.in[s] = P.in[s];
    map[s] = s;
  }
  for (int j = 0; j < P.nop; ++j) {
    const Op& o = P.op[j];
    Op& t = L.op[j];
    t = {-1, map[o.x], map[o.z], o.u};
    if (j < first_out) {
      t.d = nfree > 0 ? spare[--nfree] : top++;
      map[o.d] = t.d;
    }
    if (last[o.x] == j) spare[nfree++] = map[o.x];
    if (last[o.z] == j && o.z != o.x) spare[nfree++] = map[o.z];
  }
  for (int k = 0; k < P.nout; ++k) {
    // The outputs are the last steps, in the order of the output list.
    if (P.oslot[k] != P.op[first_out + k].d) throw "outputs out of order";
    L.ok[k] = P.ok[k];
    L.oi[k] = P.oi[k];
  }
  L.nslot = top;
  return L;
}
template <int LA, int LB>
inline constexpr auto loop = make_loop<LA, LB>();

struct LoopView {
  int nin, nop, nout, nslot;
  const int* in;
  const Op* op;
  const int *ok, *oi;
};
template <int LA, int LB>
constexpr LoopView view() {
  const auto& P = loop<LA, LB>;
  return {P.nin, P.nop, P.nout, P.nslot, P.in, P.op, P.ok, P.oi};
}

// The loop shapes (ff), (gd), (gf), (gg).
inline constexpr LoopView kLoops[] = {view<4, 4>(), view<5, 3>(), view<5, 4>(), view<5, 5>()};
constexpr const LoopView& loop_of(int la, int lb) { return kLoops[la == 4 ? 0 : lb - 2]; }

template <bool Ket, Zeros Z, bool Nine>
[[gnu::always_inline]] inline void isweep(const LoopView& P, const Io& io, const Rq& r,
                                          Val* val) {
  const auto one = [&](Val& d, const Op& o) {
    switch (o.u) {
      case 0: step<Ket, Z, 0>(d, val[o.x], val[o.z], r); break;
      case 1: step<Ket, Z, 1>(d, val[o.x], val[o.z], r); break;
      default: step<Ket, Z, 2>(d, val[o.x], val[o.z], r); break;
    }
  };
  for (int s = 0; s < P.nin; ++s) val[s] = load<Ket>(io, P.in[s]);
  const int first_out = P.nop - P.nout;
  for (int j = 0; j < first_out; ++j) one(val[P.op[j].d], P.op[j]);
  for (int k = 0; k < P.nout; ++k) {
    Val t;
    one(t, P.op[first_out + k]);
    store<Nine>(io, P.ok[k], P.oi[k], t);
  }
}

template <bool Ket, bool Nine>
[[gnu::always_inline]] inline void irun(const LoopView& P, const Io& io, const Rq& r) {
  thread_local std::vector<Val> work;
  if (work.size() < std::size_t(P.nslot)) work.resize(std::size_t(P.nslot));
  if (r.nzero == 0) {
    isweep<Ket, kNone, Nine>(P, io, r, work.data());
  } else if (r.nzero == 3) {
    isweep<Ket, kAll, Nine>(P, io, r, work.data());
  } else {
    isweep<Ket, kSome, Nine>(P, io, r, work.data());
  }
}

// The shapes unrolled: (pp), (dp), (fp), (gp), (dd), (fd) ((ff), as long as
// the others together, would double the build time); (ff), (gd), (gf), (gg)
// by their programs' loops.
constexpr bool unrolled(int la, int lb) {
  return (la >= 2 && la <= 5 && lb == 2) || (la >= 3 && la <= 4 && lb == 3);
}
// The bra shapes that can write the output places themselves: (gp) and the
// loop shapes.
constexpr bool writes_out(int la, int lb) {
  return (la == 4 && lb == 4) || (la == 5 && lb >= 2 && lb <= 5);
}
constexpr bool built(int la, int lb) { return unrolled(la, lb) || writes_out(la, lb); }

template <bool Ket>
[[gnu::always_inline]] inline void shape(int la, int lb, const Io& io, const Rq& r) {
  switch (10 * la + lb) {
    case 22: return run<2, 2, Ket>(io, r);
    case 32: return run<3, 2, Ket>(io, r);
    case 42: return run<4, 2, Ket>(io, r);
    case 33: return run<3, 3, Ket>(io, r);
    case 43: return run<4, 3, Ket>(io, r);
    case 52: return run<5, 2, Ket>(io, r);
    default: break;
  }
  if (!built(la, lb)) return;
  irun<Ket, Ket>(loop_of(la, lb), io, r);
}

// The bra step of one ket function (inputs in the batch's columns, outputs
// packed) and the ket step of one (a, b) (inputs packed, outputs in place).
XAL_LIST_FORMS(void, bra, (int la, int lb, const Io& io, const Rq& r), (la, lb, io, r)) {
  shape<false>(la, lb, io, r);
}
XAL_LIST_FORMS(void, ket, (int lc, int ld, const Io& io, const Rq& r), (lc, ld, io, r)) {
  shape<true>(lc, ld, io, r);
}

// The bra step of a writes_out shape straight to the output places (nine
// values; a ket without recurrence).
XAL_LIST_FORMS(void, bra_out, (int la, int lb, const Io& io, const Rq& r), (la, lb, io, r)) {
  if (la == 5 && lb == 2) return run<5, 2, false, true>(io, r);
  irun<false, true>(loop_of(la, lb), io, r);
}

Rq pair_of(const double* R, Idx nv, Idx q) {
  Rq r{};
  r.nzero = 0;
  for (int u = 0; u < 3; ++u) {
    const double x = R[9 * q + nv * u];
    r.r[u] = Vec4{x, x, x, x};
    const long long m = x == 0.0 ? -1 : 0;
    r.z[u] = I4{m, m, m, m};
    r.nzero += x == 0.0;
  }
  return r;
}

}  // namespace dfix

}  // namespace

bool hrrforc_unrolled(const QrtClass& c) {
  const bool bra = c.LB == 1 || (c.LIJ + 1 == c.LA + c.LB && dfix::built(c.LA, c.LB));
  const bool ket = c.LD == 1 || (c.LKL + 1 == c.LC + c.LD && dfix::built(c.LC, c.LD));
  return bra && ket && c.MIJ == c.LA && c.MKL == c.LC && c.LIJ == c.LA + c.LB - 1 &&
         c.LKL == c.LC + c.LD - 1;
}

namespace {

// The unrolled road, quartet by quartet: the bra step of every ket
// function into w (twelve values per (a, b, f), a fastest), then the ket
// step of every (a, b) into the output places.
void hrrforc_fast(const QrtClass& c, double* out, const double* gin, const double* pin, int nfij,
                  int nfkl, double* w, int nbls, const double* abvec, const double* cdvec) {
  const Idx n = nbls, nv = 9 * n;
  const int a1 = c3(c.LA - 1) + 1, na = c.NA, nb = c.NB;
  const int f1 = c3(c.MKL - 1) + 1;
  const int c1 = c3(c.LC - 1) + 1, d1 = c3(c.LD - 1) + 1;
  // The bra results, twelve values per (f, a, b) at w + sf (f - f1) + sa a +
  // sb b: the ket functions of one (a, b) together, as the ket step reads them.
  const Idx nf = nfkl - f1 + 1, sf = 12, sa = 12 * nf, sb = sa * na;
  // (a, b, c, d) at 9 n (d + ND (c + NC (b + NB a))) (posmap's order).
  const Idx oc = nv * c.ND, ob = oc * c.NC, oa = ob * nb;
  // A bra with a ket without recurrence writes the places itself where it
  // can (ket function f is c = f - f1).
  const bool direct = c.LD == 1 && dfix::writes_out(c.LA, c.LB);
  // One call per quartet and function: the form chosen once.
  const bool avx2 = kernel_form_on(KernelForm::avx2);
  const auto bra_out = XAL_LIST_PICK(dfix::bra_out, avx2);
  const auto bra = XAL_LIST_PICK(dfix::bra, avx2);
  const auto ket = XAL_LIST_PICK(dfix::ket, avx2);
  for (Idx q = 0; q < n; ++q) {
    const dfix::Rq rb = dfix::pair_of(abvec, nv, q), rk = dfix::pair_of(cdvec, nv, q);
    for (int f = f1; f <= nfkl; ++f) {
      const Idx row = Idx(nfij) * (f - 1);
      double* wf = w + sf * (f - f1);
      if (direct) {
        const dfix::Io io{gin + nv * row + 9 * q, pin + n * row + q, nv, n, 0,
                          out + oc * (f - f1) + 9 * q, oa, ob, a1 - 1, c3(c.LB - 1)};
        bra_out(c.LA, c.LB, io, rb);
      } else if (c.LB == 1) {
        for (int a = a1; a < a1 + na; ++a) {
          const double* g = gin + nv * (row + a - 1) + 9 * q;
          double* y = wf + sa * (a - a1);
          for (int j = 0; j < 9; ++j) y[j] = g[j];
          y[9] = pin[n * (row + a - 1) + q];
          y[10] = y[11] = 0.0;
        }
      } else {
        const dfix::Io io{gin + nv * row + 9 * q, pin + n * row + q, nv, n, 0, wf, sa, sb,
                          a1 - 1, c3(c.LB - 1)};
        bra(c.LA, c.LB, io, rb);
      }
    }
    if (direct) continue;
    for (int a = 0; a < na; ++a)
      for (int b = 0; b < nb; ++b) {
        const double* col = w + sa * a + sb * b;
        double* o = out + oa * a + ob * b + 9 * q;
        if (c.LD == 1) {
          for (int cc = 0; cc < c.NC; ++cc) {
            const double* g = col + sf * (c1 + cc - f1);
            for (int j = 0; j < 9; ++j) o[oc * cc + j] = g[j];
          }
        } else {
          // The column's rows start at function f1.
          const dfix::Io io{col, nullptr, sf, 0, f1 - 1, o, oc, nv, c1 - 1, d1 - 1};
          ket(c.LC, c.LD, io, rk);
        }
      }
  }
}

}  // namespace

void pairexpz(int ncomp, int nbls, int nij, int nkl, const int* qpij, const int* qpkl,
              const double* abpair, const double* cdpair, int& abvec, int& cdvec, PairZeros& z) {
  pairexp(ncomp, nbls, nij, nkl, qpij, qpkl, abpair, cdpair, abvec, cdvec);
  for (int u = 0; u < 3; ++u) z.nabzero[u] = z.nabnz[u] = z.ncdzero[u] = z.ncdnz[u] = 0;
  for (int q = 0; q < nbls; ++q)
    for (int u = 0; u < 3; ++u) {
      if (abpair[(qpij[q] - 1) + Idx(nij) * u] == 0.0)
        z.abzero[u + 3 * z.nabzero[u]++] = q + 1;
      else
        z.abnz[u + 3 * z.nabnz[u]++] = q + 1;
      if (cdpair[(qpkl[q] - 1) + Idx(nkl) * u] == 0.0)
        z.cdzero[u + 3 * z.ncdzero[u]++] = q + 1;
      else
        z.cdnz[u + 3 * z.ncdnz[u]++] = q + 1;
    }
}

void hrrforc(const QrtClass& c, double* out, const double* gin, const double* pin, int nfij,
             int nfkl, double* g1, double* p1, int maxnf, int maxnt, double* g2, double* p2,
             int nfa, int nfbm, int nbls, const double* abvec, const double* cdvec, const int* qpos,
             const PairZeros& z) {
  if (hrrforc_unrolled(c))
    return hrrforc_fast(c, out, gin, pin, nfij, nfkl, g2, nbls, abvec, cdvec);
  hrrforc_levels(c, out, gin, pin, nfij, nfkl, g1, p1, maxnf, maxnt, g2, p2, nfa, nfbm, nbls,
                 abvec, cdvec, qpos, z);
}

namespace {

// hrrforc_levels with the quartet count N fixed (0: any).
template <int N>
void levels_n(const QrtClass& c, double* out, const double* gin, const double* pin, int nfij,
              int nfkl, double* g1, double* p1, int maxnf, double* g2, double* p2, int nfa,
              int nfbm, Idx n0, const double* abvec, const double* cdvec, const int* qpos,
              const PairZeros& z) {
  const Idx n = count<N>(n0), l2f = Idx(nfa) * nfbm;
  const Plane w1{g1, p1, maxnf, n};
  // A bra without recurrence (LB = 1) is read where it is.
  const bool bra = c.LIJ != c.MIJ;
  if (bra)
    for (int f = c3(c.MKL - 1) + 1; f <= nfkl; ++f) {
      const Idx fo = Idx(nfij) * (f - 1);
      const Plane in{const_cast<double*>(gin) + 9 * n * fo, const_cast<double*>(pin) + n * fo,
                     nfij, n};
      const Plane w2{g2 + 9 * n * l2f * (f - 1), p2 + n * l2f * (f - 1), nfa, n};
      hrrbraf<N>(c, in, w1, w2, abvec, z);
    }
  // The bra results: function a, b of ket function f at w2.gc(a, b) + 9 n fs (f - 1).
  const Plane w2 = bra ? Plane{g2, p2, nfa, n}
                       : Plane{const_cast<double*>(gin), const_cast<double*>(pin), nfij, n};
  const Idx fs = bra ? l2f : Idx(nfij);
  int ap = 0;
  for (int a = c3(c.LA - 1) + 1; a <= c3(c.LA); ++a, ++ap) {
    int bp = 0;
    for (int b = c3(c.LB - 1) + 1; b <= c3(c.LB); ++b, ++bp) {
      if (c.LD == 1) {
        // No ket recurrence: the bra results go to their places.
        int cp = 0;
        for (int cc = c3(c.LC - 1) + 1; cc <= c3(c.LC); ++cc, ++cp) {
          const int p = qpos[ap + Idx(c.NA) * (bp + Idx(c.NB) * cp)];
          copyn<N, 9>(w2.gc(a, b) + 9 * n * fs * (cc - 1), out + 9 * n * (p - 1), n);
        }
        continue;
      }
      for (int f = c3(c.LC - 1) + 1; f <= nfkl; ++f) {
        const Idx o = fs * (f - 1);
        copyn<N, 9>(w2.gc(a, b) + 9 * n * o, w1.gc(f, 1), n);
        copyn<N, 1>(w2.pc(a, b) + n * o, w1.pc(f, 1), n);
      }
      hrrketf<N>(c, w1, cdvec, z);
      int cp = 0;
      for (int cc = c3(c.LC - 1) + 1; cc <= c3(c.LC); ++cc, ++cp) {
        int dp = 0;
        for (int d = c3(c.LD - 1) + 1; d <= c3(c.LD); ++d, ++dp) {
          const int p = qpos[ap + Idx(c.NA) * (bp + Idx(c.NB) * (cp + Idx(c.NC) * dp))];
          copyn<N, 9>(w1.gc(cc, d), out + 9 * n * (p - 1), n);
        }
      }
    }
  }
}

}  // namespace

void hrrforc_levels(const QrtClass& c, double* out, const double* gin, const double* pin,
                    int nfij, int nfkl, double* g1, double* p1, int maxnf, int maxnt, double* g2,
                    double* p2, int nfa, int nfbm, int nbls, const double* abvec,
                    const double* cdvec, const int* qpos, const PairZeros& z) {
  (void)maxnt;
  // The short lists of the high classes with their length fixed.
  const auto run = [&]<int N>(std::integral_constant<int, N>) {
    levels_n<N>(c, out, gin, pin, nfij, nfkl, g1, p1, maxnf, g2, p2, nfa, nfbm, nbls, abvec,
                cdvec, qpos, z);
  };
  switch (nbls) {
    case 1: return run(std::integral_constant<int, 1>{});
    case 2: return run(std::integral_constant<int, 2>{});
    case 3: return run(std::integral_constant<int, 3>{});
    case 4: return run(std::integral_constant<int, 4>{});
    default: return run(std::integral_constant<int, 0>{});
  }
}

}  // namespace xal
