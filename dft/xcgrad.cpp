#include "dft/xcgrad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

// The batch's terms for ns spins (1 or 2), which share the screen.
template <int ns>
void xcgrad(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
            const Spin* sp, const double* val, const double* grd, const double* der2,
            const int* idx, const int* keep) {
  const bool gga = xc_gga(ifun);
  const std::ptrdiff_t ld = ncf;
  for (int k = 0; k < nkeep; ++k) {
    const int p = keep[k] - 1;
    const double wk = w[p];
    const int e0 = ipt[p], e1 = ipt[p + 1];
    double g[ns][3] = {}, vw[ns];
    for (int s = 0; s < ns; ++s) {
      vw[s] = sp[s].v[k] * wk;
      if (gga)
        for (int c = 0; c < 3; ++c) g[s][c] = wk * sp[s].vg[3 * k + c];
    }
    for (int e = e0; e < e1; ++e) {
      const double pe = val[e];
      double t[ns];
      bool take = false;
      for (int s = 0; s < ns; ++s) {
        t[s] = gga ? grd[3 * e] * g[s][0] + grd[3 * e + 1] * g[s][1] + grd[3 * e + 2] * g[s][2] +
                         vw[s] * pe
                   : pe * vw[s];
        take = take || std::abs(t[s]) > thrsh;
      }
      if (!take) continue;
      const std::ptrdiff_t col = (idx[e] - 1) * ld - 1;
      for (int f = e0; f < e1; ++f) {
        const std::ptrdiff_t at = col + idx[f];
        const double* df = grd + 3 * f;
        if (!gga) {
          for (int s = 0; s < ns; ++s) {
            sp[s].x[at] += df[0] * t[s];
            sp[s].y[at] += df[1] * t[s];
            sp[s].z[at] += df[2] * t[s];
          }
          continue;
        }
        const double* h = der2 + 6 * f;
        for (int s = 0; s < ns; ++s) {
          const double* gs = g[s];
          sp[s].x[at] += df[0] * t[s] + (h[0] * gs[0] + h[1] * gs[1] + h[3] * gs[2]) * pe;
          sp[s].y[at] += df[1] * t[s] + (h[1] * gs[0] + h[2] * gs[1] + h[4] * gs[2]) * pe;
          sp[s].z[at] += df[2] * t[s] + (h[3] * gs[0] + h[4] * gs[1] + h[5] * gs[2]) * pe;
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
