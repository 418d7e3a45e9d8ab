#include "integrals/engine/ssint.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "integrals/engine/blkstate.h"
#include "integrals/engine/boys.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"

namespace xal {

namespace {

using idx = std::ptrdiff_t;

// Position (0..3) of the non-s shell, -1 for (ss|ss).
int non_s_shell(const QrtClass& q) {
  if (q.LT <= 1) return -1;
  for (int s = 0; s < 3; ++s)
    if (q.ICODE[std::size_t(s)] > 1) return s;
  return 3;
}

// Values (count, ncomp) of the list; with_s: an sp shell leads with its s
// part (factors in qw2). Returns the number of components.
int values(const BlockState& st, const SsintIn& in, bool with_s) {
  const idx nn = in.count;
  double* g0 = in.gwork;
  const double* g1 = in.gwork + nn;
  double* v = in.values;
  const int shell = non_s_shell(st.qrtclass);
  if (shell < 0) {
    boys0of1(int(nn), in.qw7, g0);
    for (idx n = 0; n < nn; ++n) v[n] = in.qw6[n] * g0[n];
    return 1;
  }
  boysscaled(int(nn), in.qw7, 1, nullptr, g0, nn);
  int c0 = 0;
  if (with_s) {
    for (idx n = 0; n < nn; ++n) v[n] = in.qw6[n] * in.qw2[n] * g0[n];
    c0 = 1;
  }
  const double sign = shell < 2 ? -1.0 : 1.0;
  for (int u = 0; u < 3; ++u) {
    const double* X = in.qc2 + nn * u;
    const double* V = in.qc4 + nn * u;
    double* o = v + nn * (c0 + u);
    for (idx n = 0; n < nn; ++n) o[n] = in.qw6[n] * (V[n] * g0[n] + sign * X[n] * g1[n]);
  }
  return c0 + 3;
}

// s factors of the sp shell for each quartet of the list.
template <bool kRoute1>
void sp_factors(const QrtClass& q, const SsintIn& in) {
  int s = 0;
  while (q.ICODE[std::size_t(s)] != 3) ++s;
  const double* t = in.ratio[std::size_t(s)];
  const int prim = in.prim[std::size_t(s)];
  for (idx n = 0; n < in.count; ++n) {
    if (kRoute1) {
      const bool bra = s < 2;
      const int pos = in.list[n];
      const idx p = bra ? in.qi3[pos - 1] : in.qi4[pos - 1];
      in.qw2[n] = t[(p - 1) + idx(bra ? in.nij : in.nkl) * (prim - 1)];
    } else {
      in.qw2[n] = t[prim - 1];
    }
  }
}

template <bool kRoute1>
void segmented(BlockState& st, bool& first, int npos, const SsintIn& in, double* buffer) {
  const QrtClass& q = st.qrtclass;
  const idx nn = in.count;
  if (non_s_shell(q) < 0) {
    // (ss|ss): G_0 alone, each value formed as it is stored.
    const double* g0 = in.gwork;
    boys0of1(int(nn), in.qw7, in.gwork);
    const int* list = in.list;
    const double* w = in.qw6;
    if (first) {
      for (idx n = 0; n < nn; ++n) buffer[list[n] - 1] = w[n] * g0[n];
    } else {
      for (idx n = 0; n < nn; ++n) buffer[list[n] - 1] += w[n] * g0[n];
    }
    first = false;
    return;
  }
  const bool sp = std::max({q.ICODE[0], q.ICODE[1], q.ICODE[2], q.ICODE[3]}) == 3;
  if (sp) sp_factors<kRoute1>(q, in);
  const int nc = values(st, in, sp);
  for (int c = 0; c < nc; ++c) {
    double* b = buffer + idx(npos) * c;
    const double* v = in.values + nn * c;
    if (first) {
      for (idx n = 0; n < nn; ++n) b[in.list[n] - 1] = v[n];
    } else {
      for (idx n = 0; n < nn; ++n) b[in.list[n] - 1] += v[n];
    }
  }
  first = false;
}

// One value of the derivative batch, or four consecutive ones: stored or
// added.
template <bool kStore, class T>
[[gnu::always_inline]] inline void put(double* d, const T& v) {
  if constexpr (std::is_same_v<T, double>) {
    if constexpr (kStore) {
      *d = v;
    } else {
      *d += v;
    }
  } else if constexpr (kStore) {
    at4(d) = v;
  } else {
    at4(d) += v;
  }
}

// v := the value at p + i (four from there), or p[0] in every lane (one).
template <class T>
[[gnu::always_inline]] inline void get(T& v, const double* p, idx i, bool one) {
  if constexpr (std::is_same_v<T, double>) {
    v = p[one ? 0 : i];
  } else if (one) {
    v = T{p[0], p[0], p[0], p[0]};
  } else {
    v = at4(p + i);
  }
}

// ssforc's quartet i (four from i), its batch places from d: the built
// side's p from G_0, G_1 (X G_0 + Y G_1), the other side's by the transfer
// (C G_0 - R p, ket to bra (C G_0 - p) R), then the sections' sums: plain
// and the three factors on (s|s), fA and fB on (p|s), fC on (s|p).
template <bool kRoute1, bool kKet, bool kStore, class T>
[[gnu::always_inline]] inline void ssforc_at(const SsforcIn& in, idx i, double* d, idx nn,
                                             idx nbls) {
  const idx cs = 16 * nbls;
  T s0, s1, r, wa, wb, wc;
  get(s0, in.gwork, i, false);
  get(s1, in.gwork + nn, i, false);
  get(r, in.R, i, !kRoute1);
  get(wa, in.fa, i, !kRoute1);
  get(wb, in.fb, i, !kRoute1);
  get(wc, in.fc, i, !kRoute1);
  put<kStore>(d, s0);
  put<kStore>(d + cs, T(wa * s0));
  put<kStore>(d + 2 * cs, T(wb * s0));
  put<kStore>(d + 3 * cs, T(wc * s0));
  for (idx u = 0; u < 3; ++u) {
    const idx iu = i + nn * u;
    T x, y, c;
    get(x, in.X, iu, false);
    get(y, in.Y, iu, false);
    get(c, in.C, iu, false);
    const T b = x * s0 + y * s1;
    const T t = kKet ? T((c * s0 - b) * r) : T(c * s0 - r * b);
    const T e = kKet ? t : b, f = kKet ? b : t;
    put<kStore>(d + cs + nbls * (1 + u), T(wa * e));
    put<kStore>(d + 2 * cs + nbls * (1 + u), T(wb * e));
    put<kStore>(d + 3 * cs + 4 * nbls * (1 + u), T(wc * f));
  }
}

// A complete list (row i is quartet i, as the digestion's complete-batch
// kernels take it) four quartets at a time, then one at a time; a partial
// one through its positions.
template <bool kRoute1, bool kKet, bool kStore>
[[gnu::always_inline]] inline void ssforc_pass(const SsforcIn& in, idx nbls, double* bufq) {
  const idx nn = in.count;
  if (nn == nbls) {
    idx i = 0;
    for (; i + 4 <= nn; i += 4) ssforc_at<kRoute1, kKet, kStore, Vec4>(in, i, bufq + i, nn, nbls);
    for (; i < nn; ++i) ssforc_at<kRoute1, kKet, kStore, double>(in, i, bufq + i, nn, nbls);
    return;
  }
  for (idx i = 0; i < nn; ++i)
    ssforc_at<kRoute1, kKet, kStore, double>(in, i, bufq + (in.list[i] - 1), nn, nbls);
}

template <bool kRoute1, bool kKet>
[[gnu::always_inline]] inline void ssforc_side(const SsforcIn& in, bool& first, idx nbls, double* bufq) {
  if (!first) return ssforc_pass<kRoute1, kKet, false>(in, nbls, bufq);
  if (in.count < nbls) {
    // The regions of every quartet cleared, the listed ones then stored.
    const idx cs = 16 * nbls;
    for (idx u = 0; u < 4; ++u) {
      std::fill_n(bufq + nbls * u, nbls, 0.0);
      std::fill_n(bufq + cs + nbls * u, nbls, 0.0);
      std::fill_n(bufq + 2 * cs + nbls * u, nbls, 0.0);
      std::fill_n(bufq + 3 * cs + 4 * nbls * u, nbls, 0.0);
    }
  }
  ssforc_pass<kRoute1, kKet, true>(in, nbls, bufq);
  first = false;
}

}  // namespace

void ssint_s1(BlockState& st, bool& first, int npos, const SsintIn& in, double* buffer) {
  segmented<true>(st, first, npos, in, buffer);
}

void ssint_s2(BlockState& st, bool& first, int npos, const SsintIn& in, double* buffer) {
  segmented<false>(st, first, npos, in, buffer);
}

void ssfmint(BlockState& st, bool& first, int npos, const SsintIn& in, int ncomb,
             const double* coef, int ncomp, double* buffer) {
  const int nc = values(st, in, false);
  const idx nn = in.count, nu = ncomb;
  for (int c = 0; c < std::min(nc, ncomp); ++c) {
    const double* v = in.values + nn * c;
    double* b = buffer + nu * npos * c;
    for (idx n = 0; n < nn; ++n) {
      const idx pos = in.list[n] - 1;
      const double* cf = coef + nu * pos;
      double* o = b + nu * pos;
      if (first) {
        for (idx u = 0; u < nu; ++u) o[u] = v[n] * cf[u];
      } else {
        for (idx u = 0; u < nu; ++u) o[u] += v[n] * cf[u];
      }
    }
  }
  first = false;
}

XAL_LIST_FORMS(void, ssforc,
               (const SsforcIn& in, bool& first, int nbls, double* bufq),
               (in, first, nbls, bufq)) {
  boysscaled(in.count, in.qw7, 1, in.qw6, in.gwork, in.count);
  const idx nb = nbls;
  if (in.route1) {
    in.ket ? ssforc_side<true, true>(in, first, nb, bufq)
           : ssforc_side<true, false>(in, first, nb, bufq);
  } else {
    in.ket ? ssforc_side<false, true>(in, first, nb, bufq)
           : ssforc_side<false, false>(in, first, nb, bufq);
  }
}

}  // namespace xal
