#include "integrals/deriv/forcasm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"

namespace xal {

namespace {
using Idx = std::ptrdiff_t;
}  // namespace

void sel3cmp(int n, int m, const int* list, const double* X, double* Y) {
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < n; ++i) Y[i + Idx(n) * d] = X[(list[i] - 1) + Idx(m) * d];
}

void derlow3(int lmab, int nfab, int lmcd, int nfcd, int* const low[6]) {
  const LogicTables& t = logtab;
  const int eb = c3(lmab - 1) + 1, fb = c3(lmcd - 1) + 1;
  for (int d = 0; d < 3; ++d) {
    for (int e = eb; e <= nfab; ++e) low[d][e - eb] = t.nxyz[e][d + 1] > 0 ? t.idlow[e][d + 1] : 0;
    for (int f = fb; f <= nfcd; ++f)
      low[3 + d][f - fb] = t.nxyz[f][d + 1] > 0 ? t.idlow[f][d + 1] : 0;
  }
}

namespace {

// The bra side of one function e (rows of X less one, times nq): e + d in
// eup, e - d in elow (used where lo), n_d(e) in ned.
struct ERow {
  Idx eup[3], elow[3];
  double ned[3];
  bool lo[3];
};

// The ket side of one function f: section 4 at f + d, section 1 at f - d
// (used where lo), n_d(f).
struct FCol {
  const double *x1, *x2, *x3, *x4u[3], *x1l[3];
  double nfd[3];
  bool lo[3];
};

// Y and P of one (e, f) over the quartets.
[[gnu::always_inline]] inline void eframe(Idx n, const ERow& er, const FCol& fc, Idx r, double* y,
                                          double* p, const double* W) {
  for (Idx q = 0; q < n; ++q) {
    p[q] = fc.x1[r + q];
    double* yq = y + 9 * q;
#pragma GCC unroll 3
    for (int d = 0; d < 3; ++d) {
      double a = fc.x2[er.eup[d] + q];
      if (er.lo[d]) a -= er.ned[d] * fc.x1[er.elow[d] + q];
      double c = fc.x4u[d][r + q];
      if (fc.lo[d]) c -= fc.nfd[d] * fc.x1l[d][r + q];
      yq[3 * d] = a;
      yq[3 * d + 1] = fc.x3[er.eup[d] + q] + W[q + n * d] * fc.x3[r + q];
      yq[3 * d + 2] = c;
    }
  }
}

// Exponents of the functions up to angular momentum kTop - 1 (datlog.h's
// numbering), for the bra rows known at build time.
constexpr int kTop = 6;
struct Pows {
  int p[c3(kTop) + 1][3] = {};
};
constexpr Pows make_pows() {
  Pows t;
  for (int l = 0; l < kTop; ++l)
    for (int x = l; x >= 0; --x)
      for (int y = l - x; y >= 0; --y) {
        const int n = cartnum(x, y, l - x - y);
        t.p[n][0] = x;
        t.p[n][1] = y;
        t.p[n][2] = l - x - y;
      }
  return t;
}
inline constexpr Pows kPows = make_pows();

constexpr int shifted(int e, int d, int by) {
  const int x = kPows.p[e][0] + (d == 0) * by, y = kPows.p[e][1] + (d == 1) * by,
            z = kPows.p[e][2] + (d == 2) * by;
  return cartnum(x, y, z);
}

// Rows of E + d and E - d (0: none) and the powers, at build time.
template <int E>
struct EShift {
  static constexpr int up[3] = {shifted(E, 0, 1), shifted(E, 1, 1), shifted(E, 2, 1)};
  static constexpr int pw[3] = {kPows.p[E][0], kPows.p[E][1], kPows.p[E][2]};
  static constexpr int low[3] = {pw[0] > 0 ? shifted(E, 0, -1) : 0,
                                 pw[1] > 0 ? shifted(E, 1, -1) : 0,
                                 pw[2] > 0 ? shifted(E, 2, -1) : 0};
};

template <int E>
[[gnu::always_inline]] inline ERow erow(Idx n) {
  using S = EShift<E>;
  ERow er{};
#pragma GCC unroll 3
  for (int d = 0; d < 3; ++d) {
    er.eup[d] = n * (S::up[d] - 1);
    er.ned[d] = S::pw[d];
    er.lo[d] = S::pw[d] > 0;
    er.elow[d] = er.lo[d] ? n * (S::low[d] - 1) : 0;
  }
  return er;
}

// The ket side of f (first row fb) from derlow3's tables.
[[gnu::always_inline]] inline FCol fcol(const LogicTables& t, const double* X, Idx xs, Idx xf,
                                        int nfcd1, int g, int f, int fb, const int* const low[6]) {
  FCol fc{};
  fc.x1 = X + xf * ((f - 1) + Idx(nfcd1) * g);
  fc.x2 = fc.x1 + xs;
  fc.x3 = fc.x2 + xs;
  for (int d = 0; d < 3; ++d) {
    fc.x4u[d] = fc.x1 + 3 * xs + xf * (t.idup[f][d + 1] - f);
    const int fl = low[3 + d][f - fb];
    fc.nfd[d] = t.nxyz[f][d + 1];
    fc.lo[d] = fl > 0;
    fc.x1l[d] = fc.lo[d] ? fc.x1 + xf * (fl - f) : fc.x1;
  }
  return fc;
}

// The bra rows E0 .. E1 unrolled at build time (One: a block of one
// quartet, every offset fixed).
template <int E0, int E1, bool One, std::size_t... I>
void dershift_rows(int ngcq, Idx nq, const double* X, int nfab1, int nfcd1, int nfab, int nfcd,
                   int fb, double* Y, double* P, const double* W, const int* const low[6],
                   std::index_sequence<I...>) {
  const LogicTables& t = logtab;
  const Idx n = One ? 1 : nq;
  const Idx xs = n * nfab1 * nfcd1 * ngcq, xf = n * nfab1;
  const Idx yg = 9 * n * nfab * nfcd, pg = n * nfab * nfcd;
  for (int g = 0; g < ngcq; ++g)
    for (int f = fb; f <= nfcd; ++f) {
      const FCol fc = fcol(t, X, xs, xf, nfcd1, g, f, fb, low);
      double* y = Y + yg * g + 9 * n * Idx(nfab) * (f - 1);
      double* p = P + pg * g + n * Idx(nfab) * (f - 1);
      (eframe(n, erow<E0 + int(I)>(n), fc, n * (E0 + int(I) - 1), y + 9 * n * (E0 + int(I) - 1),
              p + n * (E0 + int(I) - 1), W),
       ...);
    }
}

template <int LM, int LIJ>
bool dershift_fixed(int lmab, int nfab, int ngcq, Idx n, const double* X, int nfab1, int nfcd1,
                    int nfcd, int fb, double* Y, double* P, const double* W,
                    const int* const low[6]) {
  constexpr int e0 = c3(LM - 1) + 1, e1 = c3(LIJ);
  if (lmab != LM || nfab != e1) return false;
  constexpr auto rows = std::make_index_sequence<e1 - e0 + 1>();
  if (n == 1) {
    dershift_rows<e0, e1, true>(ngcq, n, X, nfab1, nfcd1, nfab, nfcd, fb, Y, P, W, low, rows);
  } else {
    dershift_rows<e0, e1, false>(ngcq, n, X, nfab1, nfcd1, nfab, nfcd, fb, Y, P, W, low, rows);
  }
  return true;
}

// The bra rows E row by row (One: a block of one quartet, every offset
// fixed).
template <bool One>
void dershift_any(int ngcq, Idx nq, const double* X, int nfab1, int nfcd1, int nfab, int nfcd,
                  int eb, int fb, double* Y, double* P, const double* W,
                  const int* const low[6]) {
  const LogicTables& t = logtab;
  const Idx n = One ? 1 : nq;
  const Idx xs = n * nfab1 * nfcd1 * ngcq, xf = n * nfab1;
  const Idx yg = 9 * n * nfab * nfcd, pg = n * nfab * nfcd;
  // The bra rows once for every (g, f) (up to (gg| raised, 200 rows; longer
  // ranges form them per f).
  constexpr int kRows = 200;
  std::array<ERow, kRows> rows;
  const int nrow = nfab - eb + 1;
  const auto row_of = [&](int e) {
    ERow er;
    for (int d = 0; d < 3; ++d) {
      const int el = low[d][e - eb];
      er.eup[d] = n * (t.idup[e][d + 1] - 1);
      er.ned[d] = t.nxyz[e][d + 1];
      er.lo[d] = el > 0;
      er.elow[d] = er.lo[d] ? n * (el - 1) : 0;
    }
    return er;
  };
  const bool kept = nrow <= kRows;
  if (kept)
    for (int e = eb; e <= nfab; ++e) rows[std::size_t(e - eb)] = row_of(e);
  for (int g = 0; g < ngcq; ++g)
    for (int f = fb; f <= nfcd; ++f) {
      const FCol fc = fcol(t, X, xs, xf, nfcd1, g, f, fb, low);
      double* y = Y + yg * g + 9 * n * Idx(nfab) * (f - 1);
      double* p = P + pg * g + n * Idx(nfab) * (f - 1);
      for (int e = eb; e <= nfab; ++e) {
        const ERow er = kept ? rows[std::size_t(e - eb)] : row_of(e);
        eframe(n, er, fc, n * (e - 1), y + 9 * n * (e - 1), p + n * (e - 1), W);
      }
    }
}

}  // namespace

void dershift(int ngcq, int nq, const double* X, int nfab1, int nfcd1, int nfab, int nfcd,
              int lmab, int lmcd, double* Y, double* P, const double* W,
              const int* const low[6]) {
  const Idx n = nq;
  const int eb = c3(lmab - 1) + 1, fb = c3(lmcd - 1) + 1;
  // The bra ranges of (ss| .. (dd| unrolled (longer ones would cost more
  // build time than they save); the others row by row.
  if (dershift_fixed<1, 1>(lmab, nfab, ngcq, n, X, nfab1, nfcd1, nfcd, fb, Y, P, W, low) ||
      dershift_fixed<2, 2>(lmab, nfab, ngcq, n, X, nfab1, nfcd1, nfcd, fb, Y, P, W, low) ||
      dershift_fixed<2, 3>(lmab, nfab, ngcq, n, X, nfab1, nfcd1, nfcd, fb, Y, P, W, low) ||
      dershift_fixed<3, 3>(lmab, nfab, ngcq, n, X, nfab1, nfcd1, nfcd, fb, Y, P, W, low) ||
      dershift_fixed<3, 4>(lmab, nfab, ngcq, n, X, nfab1, nfcd1, nfcd, fb, Y, P, W, low) ||
      dershift_fixed<3, 5>(lmab, nfab, ngcq, n, X, nfab1, nfcd1, nfcd, fb, Y, P, W, low))
    return;
  if (n == 1) {
    dershift_any<true>(ngcq, n, X, nfab1, nfcd1, nfab, nfcd, eb, fb, Y, P, W, low);
  } else {
    dershift_any<false>(ngcq, n, X, nfab1, nfcd1, nfab, nfcd, eb, fb, Y, P, W, low);
  }
}

void derframe(BlockState& st, int nq, int nij,
              const std::function<void(const double* V, const int* const low[6])>& body) {
  const QrtClass& c = st.qrtclass;
  BlkWork& w = st.blkwork;
  int iw = 0;
  getmem(std::int64_t(3) * nq, iw);
  sel3cmp(nq, nij, pool_ints(w.qi3, nq).data(), bl(w.cenij), bl(iw));
  const int nE = c.NIJ - c3(c.MIJ - 1), nF = c.NKL - c3(c.MKL - 1);
  int pos[6];
  int* low[6];
  for (int k = 0; k < 6; ++k) {
    const int len = k < 3 ? nE : nF;
    getmem4(len > 0 ? len : 1, pos[k]);
    low[k] = pool_start_ints(pos[k], len > 0 ? len : 1).data();
  }
  derlow3(c.MIJ, c.NIJ, c.MKL, c.NKL, low);
  body(bl(iw), low);
  relmem(6);
  relmem(1);
}

void forcasm(BlockState& st, int nq, int nfab1, int nfcd1, int nij, int ngcq) {
  const QrtClass& c = st.qrtclass;
  BlkWork& w = st.blkwork;
  derframe(st, nq, nij, [&](const double* V, const int* const low[6]) {
    const int nfab = c.NIJ, nfcd = c.NKL;
    const Idx ysize = Idx(9) * nq * nfab * nfcd * ngcq;
    w.dbat0 = int(w.blkbuf2 + ysize);
    dershift(ngcq, nq, bl(w.blkbuf), nfab1, nfcd1, nfab, nfcd, c.MIJ, c.MKL, bl(w.blkbuf2),
             bl(w.dbat0), V, low);
  });
}

}  // namespace xal
