#include "dft/xcgrad.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "dft/xcfock.h"
#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

namespace {

// One spin's potentials and density.
struct Spin {
  const double* v;
  const double* vg;
  const double* d;
};

// Scratch of the batch products, reused from batch to batch: the batch's
// position of each function (-1: not in the batch, left so between calls),
// the batch's functions (0-based, ascending), the atom of each function
// (0-based), the kept points' marks, per spin the gathered density (m x m), the point columns B
// and the products R = D B (m x nc).
struct Scratch {
  std::vector<int> pos, fn, atom;
  std::vector<char> kept;
  std::vector<double> dsub, b[2], r[2];
};
Scratch& batch_scratch(int ncf) {
  thread_local Scratch z;
  if (z.pos.size() < std::size_t(ncf)) z.pos.assign(std::size_t(ncf), -1);
  if (z.fn.size() < std::size_t(ncf)) z.fn.resize(std::size_t(ncf));
  if (z.atom.size() < std::size_t(ncf)) z.atom.resize(std::size_t(ncf));
  return z;
}

inline std::size_t ptri(int i, int j) {  // packed lower triangle, 0-based, i >= j
  return std::size_t(i) * std::size_t(i + 1) / 2 + std::size_t(j);
}

// The functions of the points taken (take(k), k 0-based) into z.fn and
// their positions into z.pos; returns their number m.
template <class Take>
int batch_functions(Scratch& z, int npts, int ncf, const int* ipt, const int* idx, Take take) {
  int* pos = z.pos.data();
  int* fn = z.fn.data();
  for (int k = 0; k < npts; ++k)
    if (take(k))
      for (int e = ipt[k]; e < ipt[k + 1]; ++e) pos[idx[e] - 1] = 0;
  int m = 0;
  for (int mu = 0; mu < ncf; ++mu)
    if (pos[mu] >= 0) {
      pos[mu] = m;
      fn[m++] = mu;
    }
  return m;
}

// The batch's density block D(fn, fn) (m x m) of a packed density.
double* gather_density(Scratch& z, int m, const double* d) {
  const std::size_t mm = std::size_t(m) * std::size_t(m);
  if (z.dsub.size() < mm) z.dsub.resize(mm);
  double* ds = z.dsub.data();
  const int* fn = z.fn.data();
  const std::ptrdiff_t ld = m;
  for (int a = 0; a < m; ++a) {  // by rows of the packed matrix
    const double* row = d + ptri(fn[a], 0);
    for (int c = 0; c <= a; ++c) ds[a + c * ld] = ds[c + a * ld] = row[fn[c]];
  }
  return ds;
}

// Clears the positions of the batch's m functions.
void release(Scratch& z, int m) {
  for (int a = 0; a < m; ++a) z.pos[std::size_t(z.fn[std::size_t(a)])] = -1;
}

double* room(std::vector<double>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// rho_s(k) = sum phi D_s phi at every point and, gga, drho_s(k) = factor
// sum_il phi_i D_s(i, l) grad phi_l where the total |rho(k)| >= thrsh
// (else 0). X_s = D_s Phi over the batch's functions by one product.
template <int ns>
void batch_density(int npts, int ncf, bool gga, double thrsh, const int* ipt,
                   const double* const* d, const double* val, const double* grd, const int* idx,
                   double factor, double* const* rho, double* const* drho) {
  if (npts <= 0) return;
  Scratch& z = batch_scratch(ncf);
  const int m = batch_functions(z, npts, ncf, ipt, idx, [](int) { return true; });
  const int* pos = z.pos.data();
  const std::ptrdiff_t ld = m;
  const std::size_t nb = std::size_t(m) * std::size_t(npts);
  double* phi = room(z.b[0], nb);
  std::fill(phi, phi + nb, 0.0);
  for (int k = 0; k < npts; ++k)
    for (int e = ipt[k]; e < ipt[k + 1]; ++e) phi[pos[idx[e] - 1] + k * ld] = val[e];
  const double* x[ns];
  for (int s = 0; s < ns; ++s) {
    const double* ds = gather_density(z, m, d[s]);
    double* xs = room(z.r[s], nb);
    if (m > 0)
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, npts, m, 1.0, ds, m, phi, m, 0.0,
                  xs, m);
    for (int k = 0; k < npts; ++k) {
      const double* xk = xs + k * ld;
      double r = 0.0;
      for (int e = ipt[k]; e < ipt[k + 1]; ++e) r += val[e] * xk[pos[idx[e] - 1]];
      rho[s][k] = r;
    }
    x[s] = xs;
  }
  if (gga)
    for (int k = 0; k < npts; ++k) {
      double tot = 0.0;
      for (int s = 0; s < ns; ++s) tot += rho[s][k];
      const bool on = std::abs(tot) >= thrsh;
      for (int s = 0; s < ns; ++s) {
        const double* xk = x[s] + k * ld;
        double g[3] = {0.0, 0.0, 0.0};
        if (on)
          for (int e = ipt[k]; e < ipt[k + 1]; ++e) {
            const double xe = xk[pos[idx[e] - 1]];
            const double* df = grd + 3 * std::ptrdiff_t(e);
            for (int c = 0; c < 3; ++c) g[c] += df[c] * xe;
          }
        for (int c = 0; c < 3; ++c) drho[s][3 * k + c] = factor * g[c];
      }
    }
  release(z, m);
}

// The batch's terms for ns spins (1 or 2), which share the screen. Columns
// of B: the kept points' t (the taken columns, else 0) and, gradient-
// corrected, their values (taken columns); the rows of a point's entries
// then pick d_c phi_mu (D t)_mu + (H g)_c,mu (D phi)_mu.
template <int ns>
void xcgrad(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
            const Spin* sp, const double* val, const double* grd, const double* der2,
            const int* idx, const int* keep, int natoms, const int* nfa, double* G) {
  if (nkeep <= 0) return;
  const bool gga = xc_gga(ifun);
  Scratch& z = batch_scratch(ncf);
  const int* pos = z.pos.data();
  int* atom = z.atom.data();
  for (int i = 0, f = 0; i < natoms; ++i)
    for (int j = 0; j < nfa[i] && f < ncf; ++j) atom[f++] = i;
  const int np = *std::max_element(keep, keep + nkeep);
  std::vector<char>& kept = z.kept;
  kept.assign(std::size_t(np), 0);
  for (int k = 0; k < nkeep; ++k) kept[std::size_t(keep[k] - 1)] = 1;
  const int m = batch_functions(z, np, ncf, ipt, idx,
                                [&kept](int k) { return kept[std::size_t(k)] != 0; });
  const std::ptrdiff_t ld = m;
  const int nc = gga ? 2 * nkeep : nkeep;
  const std::size_t nb = std::size_t(m) * std::size_t(nc);
  double* b[ns];
  double* r[ns];
  for (int s = 0; s < ns; ++s) {
    b[s] = room(z.b[s], nb);
    r[s] = room(z.r[s], nb);
    std::fill(b[s], b[s] + nb, 0.0);
  }
  for (int k = 0; k < nkeep; ++k) {
    const int p = keep[k] - 1;
    const double wk = w[p];
    double g[ns][3] = {}, vw[ns];
    for (int s = 0; s < ns; ++s) {
      vw[s] = sp[s].v[k] * wk;
      if (gga)
        for (int c = 0; c < 3; ++c) g[s][c] = wk * sp[s].vg[3 * k + c];
    }
    for (int e = ipt[p]; e < ipt[p + 1]; ++e) {
      const double pe = val[e];
      const double* df = grd + 3 * std::ptrdiff_t(e);
      double t[ns];
      bool take = false;
      for (int s = 0; s < ns; ++s) {
        t[s] = gga ? df[0] * g[s][0] + df[1] * g[s][1] + df[2] * g[s][2] + vw[s] * pe : pe * vw[s];
        take = take || std::abs(t[s]) > thrsh;
      }
      if (!take) continue;
      const std::ptrdiff_t l = pos[idx[e] - 1];
      for (int s = 0; s < ns; ++s) {
        b[s][l + k * ld] = t[s];
        if (gga) b[s][l + (nkeep + k) * ld] = pe;
      }
    }
  }
  for (int s = 0; s < ns; ++s) {
    const double* ds = gather_density(z, m, sp[s].d);
    if (m > 0)
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, nc, m, 1.0, ds, m, b[s], m, 0.0,
                r[s], m);
  }
  for (int k = 0; k < nkeep; ++k) {
    const int p = keep[k] - 1;
    const double wk = w[p];
    double g[ns][3] = {};
    if (gga)
      for (int s = 0; s < ns; ++s)
        for (int c = 0; c < 3; ++c) g[s][c] = wk * sp[s].vg[3 * k + c];
    int last = -1;
    double acc[3] = {0.0, 0.0, 0.0};
    for (int e = ipt[p]; e < ipt[p + 1]; ++e) {
      const int mu = idx[e] - 1;
      if (atom[mu] != last) {
        if (last >= 0)
          for (int c = 0; c < 3; ++c) G[3 * last + c] -= 2.0 * acc[c];
        last = atom[mu];
        acc[0] = acc[1] = acc[2] = 0.0;
      }
      const std::ptrdiff_t l = pos[mu];
      const double* df = grd + 3 * std::ptrdiff_t(e);
      for (int s = 0; s < ns; ++s) {
        const double dt = r[s][l + k * ld];
        for (int c = 0; c < 3; ++c) acc[c] += df[c] * dt;
        if (gga) {
          const double dp = r[s][l + (nkeep + k) * ld];
          const double* h = der2 + 6 * std::ptrdiff_t(e);
          const double* gs = g[s];
          acc[0] += (h[0] * gs[0] + h[1] * gs[1] + h[3] * gs[2]) * dp;
          acc[1] += (h[1] * gs[0] + h[2] * gs[1] + h[4] * gs[2]) * dp;
          acc[2] += (h[3] * gs[0] + h[4] * gs[1] + h[5] * gs[2]) * dp;
        }
      }
    }
    if (last >= 0)
      for (int c = 0; c < 3; ++c) G[3 * last + c] -= 2.0 * acc[c];
  }
  release(z, m);
}

void print_table(const char* title, int natoms, const double* a) {
  io::write_line(6, title);
  for (int i = 0; i < natoms; ++i) io::write_line(6, fmt::ld({a[3 * i], a[3 * i + 1], a[3 * i + 2]}));
}

}  // namespace

void XCGradRhoC(int npts, int ncf, bool gga, double thrsh, const int* ipt, const double* d,
                const double* val, const double* grd, const int* idx, double* rho, double* drho) {
  const double* ds[1] = {d};
  double* rs[1] = {rho};
  double* gs[1] = {drho};
  batch_density<1>(npts, ncf, gga, thrsh, ipt, ds, val, grd, idx, 1.0, rs, gs);
}

void XCGradRhoU(int npts, int ncf, bool gga, double thrsh, const int* ipt, const double* da,
                const double* db, const double* val, const double* grd, const int* idx,
                double* rhoa, double* rhob, double* drhoa, double* drhob) {
  const double* ds[2] = {da, db};
  double* rs[2] = {rhoa, rhob};
  double* gs[2] = {drhoa, drhob};
  batch_density<2>(npts, ncf, gga, thrsh, ipt, ds, val, grd, idx, 2.0, rs, gs);
}

void XCGradC(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* v, const double* vg, const double* val, const double* grd,
             const double* der2, const int* idx, const int* keep, const double* d, int natoms,
             const int* nfa, double* G) {
  const Spin s[1] = {{v, vg, d}};
  xcgrad<1>(ifun, nkeep, ncf, ipt, thrsh, w, s, val, grd, der2, idx, keep, natoms, nfa, G);
}

void XCGradU(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* va, const double* vb, const double* vga, const double* vgb,
             const double* val, const double* grd, const double* der2, const int* idx,
             const int* keep, const double* da, const double* db, int natoms, const int* nfa,
             double* G) {
  const Spin s[2] = {{va, vga, da}, {vb, vgb, db}};
  xcgrad<2>(ifun, nkeep, ncf, ipt, thrsh, w, s, val, grd, der2, idx, keep, natoms, nfa, G);
}

void AddWtG(int natoms, int iatom, double* Q, double* K, double* G) {
  print_table(" Weight derivatives are:", natoms, K);
  for (int i = 0; i < natoms; ++i)
    if (i != iatom - 1)
      for (int c = 0; c < 3; ++c) K[3 * i + c] += Q[3 * i + c];
  print_table(" DFT derivatives for this atom are:", natoms, K);
  double s[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < natoms; ++i)
    for (int c = 0; c < 3; ++c) s[c] += K[3 * i + c];
  for (int c = 0; c < 3; ++c) K[3 * (iatom - 1) + c] = -s[c];
  for (int i = 0; i < 3 * natoms; ++i) G[i] += K[i];
  print_table(" Cumulative Cartesian Gradient is:", natoms, G);
  std::fill(K, K + 3 * natoms, 0.0);
  std::fill(Q, Q + 3 * natoms, 0.0);
}

}  // namespace xal
