#include "dft/xcgrad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "dft/xcfock.h"
#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

namespace {

// One spin's matrices and potentials.
struct Spin {
  const double* v;
  const double* vg;
  double *x, *y, *z;
};

// Four doubles at any 8-byte boundary.
using V4 = double __attribute__((vector_size(32), aligned(8), may_alias));

// Per-point rows of one point's entries, reused from batch to batch: the
// derivative components, (H g)_c of each spin and the starts of the runs of
// consecutive function numbers.
struct Rows {
  std::vector<double> r;
  std::vector<int> runs;
};
Rows& point_rows(std::size_t nr, std::size_t nrun) {
  thread_local Rows rows;
  if (rows.r.size() < nr) rows.r.resize(nr);
  if (rows.runs.size() < nrun) rows.runs.resize(nrun);
  return rows;
}

// x_c[j] += a_c[j] t (+ b_c[j] p) over one run for the three components;
// each lane as the scalar expression.
template <bool Two>
[[gnu::always_inline]] inline void run_add(double* const* x, const double* const* a,
                                           const double* const* b, double t, double p, int n) {
  double* __restrict x0 = x[0];
  double* __restrict x1 = x[1];
  double* __restrict x2 = x[2];
  int j = 0;
  const V4 tv = {t, t, t, t}, pv = {p, p, p, p};
  for (; j + 4 <= n; j += 4) {
    const auto ld = [j](const double* q) -> const V4& { return *reinterpret_cast<const V4*>(q + j); };
    V4& v0 = *reinterpret_cast<V4*>(x0 + j);
    V4& v1 = *reinterpret_cast<V4*>(x1 + j);
    V4& v2 = *reinterpret_cast<V4*>(x2 + j);
    if constexpr (Two) {
      v0 = v0 + (ld(a[0]) * tv + ld(b[0]) * pv);
      v1 = v1 + (ld(a[1]) * tv + ld(b[1]) * pv);
      v2 = v2 + (ld(a[2]) * tv + ld(b[2]) * pv);
    } else {
      v0 = v0 + ld(a[0]) * tv;
      v1 = v1 + ld(a[1]) * tv;
      v2 = v2 + ld(a[2]) * tv;
    }
  }
  for (; j < n; ++j) {
    if constexpr (Two) {
      x0[j] += a[0][j] * t + b[0][j] * p;
      x1[j] += a[1][j] * t + b[1][j] * p;
      x2[j] += a[2][j] * t + b[2][j] * p;
    } else {
      x0[j] += a[0][j] * t;
      x1[j] += a[1][j] * t;
      x2[j] += a[2][j] * t;
    }
  }
}

// The batch's terms for ns spins (1 or 2), which share the screen. The
// partner terms of a point are formed once per entry, not once per pair,
// and added run by run (consecutive functions are consecutive rows). Built
// for AVX2 and for any x86-64; no FMA, so both round as the scalar code.
template <int ns>
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void xcgrad(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
            const Spin* sp, const double* val, const double* grd, const double* der2,
            const int* idx, const int* keep) {
  const bool gga = xc_gga(ifun);
  const std::ptrdiff_t ld = ncf;
  // dx, dy, dz and, per spin, hx, hy, hz: rows of ncf.
  Rows& rw = point_rows(std::size_t(3 + 3 * ns) * std::size_t(ncf), std::size_t(ncf) + 1);
  double* rows = rw.r.data();
  int* runs = rw.runs.data();
  double* dr[3] = {rows, rows + ld, rows + 2 * ld};
  double* hr[ns][3];
  for (int s = 0; s < ns; ++s)
    for (int c = 0; c < 3; ++c) hr[s][c] = rows + (3 + 3 * s + c) * ld;
  for (int k = 0; k < nkeep; ++k) {
    const int p = keep[k] - 1;
    const double wk = w[p];
    const int e0 = ipt[p], e1 = ipt[p + 1], n = e1 - e0;
    const int* ix = idx + e0;
    const double* vl = val + e0;
    double g[ns][3] = {}, vw[ns];
    for (int s = 0; s < ns; ++s) {
      vw[s] = sp[s].v[k] * wk;
      if (gga)
        for (int c = 0; c < 3; ++c) g[s][c] = wk * sp[s].vg[3 * k + c];
    }
    int nrun = 0;
    for (int f = 0; f < n; ++f) {
      if (f == 0 || ix[f] != ix[f - 1] + 1) runs[nrun++] = f;
      const double* df = grd + 3 * std::ptrdiff_t(e0 + f);
      for (int c = 0; c < 3; ++c) dr[c][f] = df[c];
    }
    runs[nrun] = n;
    if (gga)
      for (int f = 0; f < n; ++f) {
        const double* h = der2 + 6 * std::ptrdiff_t(e0 + f);
        for (int s = 0; s < ns; ++s) {
          const double* gs = g[s];
          hr[s][0][f] = h[0] * gs[0] + h[1] * gs[1] + h[3] * gs[2];
          hr[s][1][f] = h[1] * gs[0] + h[2] * gs[1] + h[4] * gs[2];
          hr[s][2][f] = h[3] * gs[0] + h[4] * gs[1] + h[5] * gs[2];
        }
      }
    for (int e = 0; e < n; ++e) {
      const double pe = vl[e];
      double t[ns];
      bool take = false;
      for (int s = 0; s < ns; ++s) {
        t[s] = gga ? dr[0][e] * g[s][0] + dr[1][e] * g[s][1] + dr[2][e] * g[s][2] + vw[s] * pe
                   : pe * vw[s];
        take = take || std::abs(t[s]) > thrsh;
      }
      if (!take) continue;
      const std::ptrdiff_t col = (ix[e] - 1) * ld - 1;
      for (int s = 0; s < ns; ++s) {
        double* m[3] = {sp[s].x + col, sp[s].y + col, sp[s].z + col};
        for (int r = 0; r < nrun; ++r) {
          const int f0 = runs[r], len = runs[r + 1] - f0, i0 = ix[f0];
          double* mr[3] = {m[0] + i0, m[1] + i0, m[2] + i0};
          const double* ar[3] = {dr[0] + f0, dr[1] + f0, dr[2] + f0};
          if (gga) {
            const double* br[3] = {hr[s][0] + f0, hr[s][1] + f0, hr[s][2] + f0};
            run_add<true>(mr, ar, br, t[s], pe, len);
          } else {
            run_add<false>(mr, ar, ar, t[s], pe, len);
          }
        }
      }
    }
  }
}

inline double packed(const double* d, int i, int j) {  // 1-based, any order
  return i >= j ? d[std::ptrdiff_t(i) * (i - 1) / 2 + j - 1] : d[std::ptrdiff_t(j) * (j - 1) / 2 + i - 1];
}

// sum_{mu in [m0, m1]} sum_nu D(mu, nu) M(mu, nu) for the three matrices.
void block_sums(int ncf, int m0, int m1, const double* d, const double* const* m, double* s) {
  for (int nu = 1; nu <= ncf; ++nu) {
    const std::ptrdiff_t col = std::ptrdiff_t(nu - 1) * ncf - 1;
    for (int mu = m0; mu <= m1; ++mu) {
      const double dm = packed(d, mu, nu);
      for (int c = 0; c < 3; ++c) s[c] += dm * m[c][col + mu];
    }
  }
}

void print_table(const char* title, int natoms, const double* a) {
  io::write_line(6, title);
  for (int i = 0; i < natoms; ++i) io::write_line(6, fmt::ld({a[3 * i], a[3 * i + 1], a[3 * i + 2]}));
}

void add_wt(int natoms, int ncf, const int* nfa, int iatom, const double* da, const double* db,
            double* const* ma, double* const* mb, double* K, double* G) {
  print_table(" Weight derivatives are:", natoms, K);
  XCGradContract(natoms, ncf, nfa, iatom, da, ma[0], ma[1], ma[2], db, db ? mb[0] : nullptr,
                 db ? mb[1] : nullptr, db ? mb[2] : nullptr, K);
  print_table(" DFT derivatives for this atom are:", natoms, K);
  double s[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < natoms; ++i)
    for (int c = 0; c < 3; ++c) s[c] += K[3 * i + c];
  for (int c = 0; c < 3; ++c) K[3 * (iatom - 1) + c] = -s[c];
  for (int i = 0; i < 3 * natoms; ++i) G[i] += K[i];
  print_table(" Cumulative Cartesian Gradient is:", natoms, G);
  std::fill(K, K + 3 * natoms, 0.0);
  const std::size_t n2 = std::size_t(ncf) * std::size_t(ncf);
  for (int c = 0; c < 3; ++c) {
    std::fill(ma[c], ma[c] + n2, 0.0);
    if (db) std::fill(mb[c], mb[c] + n2, 0.0);
  }
}

}  // namespace

void XCGradC(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* v, const double* vg, const double* val, const double* grd,
             const double* der2, const int* idx, const int* keep, double* X, double* Y,
             double* Z) {
  const Spin s[1] = {{v, vg, X, Y, Z}};
  xcgrad<1>(ifun, nkeep, ncf, ipt, thrsh, w, s, val, grd, der2, idx, keep);
}

void XCGradU(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* va, const double* vb, const double* vga, const double* vgb,
             const double* val, const double* grd, const double* der2, const int* idx,
             const int* keep, double* XA, double* YA, double* ZA, double* XB, double* YB,
             double* ZB) {
  const Spin s[2] = {{va, vga, XA, YA, ZA}, {vb, vgb, XB, YB, ZB}};
  xcgrad<2>(ifun, nkeep, ncf, ipt, thrsh, w, s, val, grd, der2, idx, keep);
}

void XCGradContract(int natoms, int ncf, const int* nfa, int skip, const double* d,
                    const double* X, const double* Y, const double* Z, const double* db,
                    const double* XB, const double* YB, const double* ZB, double* G) {
  const double* ma[3] = {X, Y, Z};
  const double* mb[3] = {XB, YB, ZB};
  int last = 0;
  for (int i = 1; i <= natoms; ++i) {
    const int m0 = last + 1, m1 = last + nfa[i - 1];
    last = m1;
    if (i == skip || m1 < m0) continue;
    double s[3] = {0.0, 0.0, 0.0};
    block_sums(ncf, m0, m1, d, ma, s);
    if (db) block_sums(ncf, m0, m1, db, mb, s);
    for (int c = 0; c < 3; ++c) G[3 * (i - 1) + c] -= 2.0 * s[c];
  }
}

void AddWtGC(int natoms, int ncf, const int* nfa, int iatom, const double* d, double* X,
             double* Y, double* Z, double* K, double* G) {
  double* m[3] = {X, Y, Z};
  add_wt(natoms, ncf, nfa, iatom, d, nullptr, m, nullptr, K, G);
}

void AddWtGU(int natoms, int ncf, const int* nfa, int iatom, const double* da, const double* db,
             double* XA, double* YA, double* ZA, double* XB, double* YB, double* ZB, double* K,
             double* G) {
  double* ma[3] = {XA, YA, ZA};
  double* mb[3] = {XB, YB, ZB};
  add_wt(natoms, ncf, nfa, iatom, da, db, ma, mb, K, G);
}

}  // namespace xal
