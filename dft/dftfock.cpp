#include "dft/aoval.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <cblas.h>

#include "dft/carve.h"
#include "dft/densf.h"
#include "dft/dftfock.h"
#include "dft/gridfile.h"
#include "dft/gridmake.h"
#include "dft/xcfock.h"
#include "dft/xcpot.h"
#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/timers.h"
#include "framework/units.h"

namespace xal {

namespace {

// CPU seconds of the steps and point counts of one pass.
struct PassSums {
  enum { kGrid, kAO, kRho, kDRho, kPot, kFock };
  std::array<double, 6> t{};
  std::int64_t points = 0, kept = 0;
};
PassSums sums_c, sums_u;

// The work area carved in the documented order; unused arrays stay null.
// The slots of the sparse lists (IAO, IEND) are kept in the layout but not
// used: the batch products run over the batch's significant functions.
struct Work {
  double *vao = nullptr, *grd = nullptr;
  int* keep = nullptr;
  double *tota = nullptr, *totb = nullptr, *rhoa = nullptr, *rhob = nullptr, *vmax = nullptr;
  double *dtota = nullptr, *dtotb = nullptr, *drhoa = nullptr, *drhob = nullptr;
};

Work carve(PoolWord at, bool closed, bool gga, PoolWord ncf, PoolWord p) {
  const PoolWord r = p * ncf;
  Work w;
  PoolCarve c(at);
  w.vao = c.reals(r);
  c.skip(r + p + 1);  // IAO, IEND
  w.tota = c.reals(p);
  if (!closed) w.totb = c.reals(p);
  w.rhoa = c.reals(p);
  if (!closed) w.rhob = c.reals(p);
  w.keep = c.ints(p);
  w.vmax = c.reals(p);
  if (gga) {
    w.grd = c.reals(3 * r);
    w.dtota = c.reals(3 * p);
    if (!closed) w.dtotb = c.reals(3 * p);
    w.drhoa = c.reals(3 * p);
    if (!closed) w.drhob = c.reals(3 * p);
  }
  return w;
}

// Scratch of one call for the BLAS products of a batch over its m
// significant functions fn[0..m-1] (0-based, ascending): per spin the
// density-weighted values X = D(fn, fn) Phi (m x n) and the Fock factors
// Y (m x nkeep), the gathered density and the batch's Fock block (m x m).
struct Dense {
  std::vector<int> fn;
  std::vector<double> fmax, x[2], y[2], dsub, fsub;
  Dense(int ncf, int p, bool closed)
      : fn(std::size_t(ncf)), fmax(4 * std::size_t(ncf)), dsub(std::size_t(ncf) * ncf),
        fsub(std::size_t(ncf) * ncf) {
    for (int s = 0; s < (closed ? 1 : 2); ++s) {
      x[s].resize(std::size_t(ncf) * p);
      y[s].resize(std::size_t(ncf) * p);
    }
  }
};

// Packed lower triangle, 0-based i >= j.
inline std::size_t ptri(int i, int j) { return std::size_t(i) * std::size_t(i + 1) / 2 + std::size_t(j); }

// Keeps the functions whose value (gga: or a first derivative) exceeds thr
// at some point of the batch and compacts vao (ncf, n) to (m, n) and grd
// (3, ncf, n) to (3, m, n) in place (a destination never lies after its
// source). Returns m.
int select_functions(int n, int ncf, double thr, bool gga, double* vao, double* grd, Dense& z) {
  std::fill(z.fmax.begin(), z.fmax.end(), 0.0);
  double* fm = z.fmax.data();      // per function: largest |value|
  double* fg = fm + ncf;           // per component: largest |derivative|
  for (int k = 0; k < n; ++k) {
    const double* v = vao + std::ptrdiff_t(k) * ncf;
    for (int mu = 0; mu < ncf; ++mu) fm[mu] = std::max(fm[mu], std::abs(v[mu]));
    if (gga) {
      const double* g = grd + 3 * std::ptrdiff_t(k) * ncf;
      for (int e = 0; e < 3 * ncf; ++e) fg[e] = std::max(fg[e], std::abs(g[e]));
    }
  }
  if (gga)
    for (int mu = 0; mu < ncf; ++mu) fm[mu] = std::max({fm[mu], fg[3 * mu], fg[3 * mu + 1], fg[3 * mu + 2]});
  int m = 0;
  for (int mu = 0; mu < ncf; ++mu)
    if (fm[mu] > thr) z.fn[std::size_t(m++)] = mu;
  const int* fn = z.fn.data();
  for (int k = 0; k < n; ++k) {
    const double* v = vao + std::ptrdiff_t(k) * ncf;
    double* o = vao + std::ptrdiff_t(k) * m;
    for (int j = 0; j < m; ++j) o[j] = v[fn[j]];
    if (gga) {
      const double* g = grd + 3 * std::ptrdiff_t(k) * ncf;
      double* og = grd + 3 * std::ptrdiff_t(k) * m;
      for (int j = 0; j < m; ++j)
        for (int c = 0; c < 3; ++c) og[3 * j + c] = g[3 * fn[j] + c];
    }
  }
  return m;
}

// One spin's density rho(k) = sum phi D phi at the n points; leaves
// X = D(fn, fn) Phi in the spin's scratch.
void spin_density(int n, int m, const double* d, const double* phi, Dense& z, int s, double* rho) {
  if (m == 0) {
    std::fill(rho, rho + n, 0.0);
    return;
  }
  const int* fn = z.fn.data();
  double* ds = z.dsub.data();
  for (int a = 0; a < m; ++a) {  // by rows of the packed matrix
    const double* row = d + ptri(fn[a], 0);
    for (int b = 0; b <= a; ++b) ds[a + std::ptrdiff_t(b) * m] = ds[b + std::ptrdiff_t(a) * m] = row[fn[b]];
  }
  double* x = z.x[s].data();
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, n, m, 1.0, ds, m, phi, m, 0.0, x, m);
  for (int k = 0; k < n; ++k) {
    const double* p = phi + std::ptrdiff_t(k) * m;
    const double* xk = x + std::ptrdiff_t(k) * m;
    double r = 0.0;
    for (int j = 0; j < m; ++j) r += p[j] * xk[j];
    rho[k] = r;
  }
}

// Its gradient gscale sum grad(phi) X (3 per point) from the X of
// spin_density.
void spin_gradient(int n, int m, const double* gphi, double gscale, const Dense& z, int s,
                   double* drho) {
  const double* x = z.x[s].data();
  for (int k = 0; k < n; ++k) {
    const double* g = gphi + 3 * std::ptrdiff_t(k) * m;
    const double* xk = x + std::ptrdiff_t(k) * m;
    double gx = 0.0, gy = 0.0, gz = 0.0;
    for (int j = 0; j < m; ++j) {
      gx += g[3 * j] * xk[j];
      gy += g[3 * j + 1] * xk[j];
      gz += g[3 * j + 2] * xk[j];
    }
    drho[3 * k] = gscale * gx;
    drho[3 * k + 1] = gscale * gy;
    drho[3 * k + 2] = gscale * gz;
  }
}

// Y(:, i) = w (v/2 phi + vg . grad phi) at the kept points keep[i] (from 1),
// v and vg compacted to the kept points.
void fock_factors(int nkeep, int m, const int* keep, const double* w, const double* v,
                  const double* vg, const double* phi, const double* gphi, double* y) {
  for (int i = 0; i < nkeep; ++i) {
    const int k = keep[i] - 1;
    const double* p = phi + std::ptrdiff_t(k) * m;
    double* yi = y + std::ptrdiff_t(i) * m;
    const double hv = 0.5 * w[k] * v[i];
    if (vg) {
      const double* g = gphi + 3 * std::ptrdiff_t(k) * m;
      const double ax = w[k] * vg[3 * i], ay = w[k] * vg[3 * i + 1], az = w[k] * vg[3 * i + 2];
      for (int j = 0; j < m; ++j) yi[j] = hv * p[j] + ax * g[3 * j] + ay * g[3 * j + 1] + az * g[3 * j + 2];
    } else {
      for (int j = 0; j < m; ++j) yi[j] = hv * p[j];
    }
  }
}

// F(fn, fn) += M + M^T with M = Phi_kept Y^T (lower triangle).
void add_fock(int nkeep, int m, const double* phik, const double* y, Dense& z, double* f) {
  double* fs = z.fsub.data();
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, m, m, nkeep, 1.0, phik, m, y, m, 0.0, fs, m);
  const int* fn = z.fn.data();
  for (int a = 0; a < m; ++a) {  // by rows of the packed matrix
    double* row = f + ptri(fn[a], 0);
    const double* ma = fs + std::ptrdiff_t(a) * m;
    for (int b = 0; b <= a; ++b) row[fn[b]] += fs[a + std::ptrdiff_t(b) * m] + ma[b];
  }
}

void summary(const PassSums& s) {
  static constexpr const char* kLabels[6] = {
      " Time taken to calculate grid:      ", " Time to calculate & sort AOs:      ",
      " Time to calculate density:         ", " Time to calculate den.derivs:      ",
      " Time to evaluate & sort potential: ", " Time numerical integration:        "};
  io::write_line(6, "");
  for (int i = 0; i < 6; ++i) io::write_line(6, fmt::ff("(A36,F8.2)", {kLabels[i], s.t[std::size_t(i)]}));
  io::write_line(6, fmt::ff("(A36,I8)", {" Total number of grid points:       ", s.points}));
  io::write_line(6, fmt::ff("(A36,I8)", {" Number of contributing points:     ", s.kept}));
}

// Orders the points of an atom's grid by cell of direction about the
// nucleus c (octant and largest component, 24 cells), keeping the shell
// order within a cell, so that consecutive points, and so the batches, lie
// close together.
void compact_order(int npts, const double* c, double* xg, double* wg) {
  std::vector<int> cell(static_cast<std::size_t>(npts)), start(25, 0);
  for (int k = 0; k < npts; ++k) {
    const double d[3] = {xg[3 * k] - c[0], xg[3 * k + 1] - c[1], xg[3 * k + 2] - c[2]};
    const int oct = (d[0] < 0.0 ? 1 : 0) + (d[1] < 0.0 ? 2 : 0) + (d[2] < 0.0 ? 4 : 0);
    const double ax = std::abs(d[0]), ay = std::abs(d[1]), az = std::abs(d[2]);
    const int big = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
    cell[std::size_t(k)] = 3 * oct + big;
    ++start[std::size_t(cell[std::size_t(k)] + 1)];
  }
  for (int i = 1; i <= 24; ++i) start[std::size_t(i)] += start[std::size_t(i - 1)];
  const std::vector<double> x(xg, xg + 3 * std::ptrdiff_t(npts)), w(wg, wg + npts);
  for (int k = 0; k < npts; ++k) {
    const int to = start[std::size_t(cell[std::size_t(k)])]++;
    std::copy_n(&x[3 * std::size_t(k)], 3, xg + 3 * std::ptrdiff_t(to));
    wg[to] = w[std::size_t(k)];
  }
}

// Grid of the atom: made (reduced by symmetry, ordered, written) or read
// back.
int atom_grid(DFTFockArgs& a, int atom, PoolWord work) {
  int npts = 0;
  const std::string name = AtomFileName("grid", atom);
  if (a.mkgrid & 1) {
    npts = make_atom_grid<true>(a, a.natoms, atom, a.lang, work);
    compact_order(npts, a.xnuc + 3 * std::ptrdiff_t(atom - 1), a.xgrid, a.wgrid);
    WrGRID(name, npts, a.xgrid, a.wgrid);
  } else {
    RdGRID(name, npts, {a.xgrid, std::size_t(3) * kMaxGridPts}, {a.wgrid, std::size_t(kMaxGridPts)});
  }
  return npts;
}

void dftfock(DFTFockArgs& a, int atom, int& flag, bool closed) {
  const char* tag = closed ? "DFTFockC" : "DFTFockU";
  PassSums& s = closed ? sums_c : sums_u;
  if (flag == 1) {
    a.exc = 0.0;
    a.nel = 0.0;
    s = PassSums{};
    DFTBasChk(a.ncs, a.inx, tag);
    flag = 0;
  }
  const double thrsh = a.thrsh;
  const double thint = 0.1 * std::sqrt(thrsh);
  const double cut = -std::log(thrsh);
  if (a.iprint >= 3) io::write_line(6, fmt::ld({"** DFT thresholds  thrsh:", thrsh, " thint:", thint}));

  const bool gga = xc_gga(a.ifun);
  const int ifun = a.ifun, ncf = a.ncf, p = a.nbatch;
  if (p < 1) fatalerr(1, tag, "DFT batch size must be at least 1", p);
  const PoolWord need = std::max(dftfock_words(ifun, closed, ncf, p), 3 * PoolWord(a.natoms));
  memneed(a.nwork, need, 8, tag);

  double t0 = cpusecs();
  if (a.incr > 0) open_batch_files(atom, ifun, closed, p, a.incr);
  const int npts = atom_grid(a, atom, a.work);
  double t1 = cpusecs();
  s.t[PassSums::kGrid] += t1 - t0;
  s.points += npts;

  const Work w = carve(a.work, closed, gga, ncf, p);
  Dense z(ncf, p, closed);
  const int nspin = closed ? 1 : 2;
  const double* dens[2] = {a.d, a.db};
  double* fock[2] = {a.f, a.fb};
  double* rho[2] = {w.rhoa, w.rhob};
  double* drho[2] = {w.drhoa, w.drhob};
  // Closed shell: the alpha gradient (half the total); open: full spins.
  const double gscale = closed ? 1.0 : 2.0;
  for (int k = 0, b = 1; k < npts; k += p, ++b) {
    const int n = std::min(npts - k, p);
    const double* xg = a.xgrid + 3 * std::ptrdiff_t(k);
    const double* wt = a.wgrid + k;
    const std::size_t r = std::size_t(n) * std::size_t(ncf);
    t0 = cpusecs();
    std::memset(w.vao, 0, r * sizeof(double));
    if (gga) {
      std::memset(w.grd, 0, 3 * r * sizeof(double));
      AOGrad(n, a.ncs, ncf, xg, a.xnuc, a.prinorm, a.basdat, a.inx, cut, a.expmin, w.vao, w.grd);
    } else {
      AOVal(n, a.ncs, ncf, xg, a.xnuc, a.prinorm, a.basdat, a.inx, cut, a.expmin, w.vao);
    }
    const int m = select_functions(n, ncf, thint, gga, w.vao, w.grd, z);
    t1 = cpusecs();
    s.t[PassSums::kAO] += t1 - t0;
    for (int sp = 0; sp < nspin; ++sp) spin_density(n, m, dens[sp], w.vao, z, sp, rho[sp]);
    t0 = cpusecs();
    s.t[PassSums::kRho] += t0 - t1;
    if (gga)
      for (int sp = 0; sp < nspin; ++sp) spin_gradient(n, m, w.grd, gscale, z, sp, drho[sp]);
    t1 = cpusecs();
    s.t[PassSums::kDRho] += t1 - t0;
    int nkeep = 0;
    if (closed) {
      DensFC(ifun, a.incr, n, b, w.rhoa, w.drhoa, w.tota, w.dtota);
      t0 = cpusecs();
      XCPotC(ifun, n, thrsh, 0, w.tota, w.dtota, wt, w.rhoa, w.drhoa, a.exc, a.nel, w.vmax);
      XCPotFC(ifun, a.incr, n, thint, b, w.tota, w.dtota, w.rhoa, w.drhoa, w.keep, nkeep);
    } else {
      DensFU(ifun, a.incr, n, b, w.rhoa, w.rhob, w.drhoa, w.drhob, w.tota, w.totb, w.dtota,
             w.dtotb);
      t0 = cpusecs();
      XCPotU(ifun, n, thrsh, w.tota, w.totb, w.dtota, w.dtotb, wt, w.rhoa, w.rhob, w.drhoa,
             w.drhob, a.exc, a.nel, w.vmax);
      XCPotFU(ifun, a.incr, n, thint, b, w.tota, w.totb, w.dtota, w.dtotb, w.rhoa, w.rhob,
              w.drhoa, w.drhob, w.keep, nkeep);
    }
    t1 = cpusecs();
    s.t[PassSums::kPot] += t1 - t0;
    s.kept += nkeep;
    if (nkeep > 0 && m > 0) {
      for (int sp = 0; sp < nspin; ++sp)
        fock_factors(nkeep, m, w.keep, wt, rho[sp], gga ? drho[sp] : nullptr, w.vao, w.grd,
                     z.y[sp].data());
      for (int i = 0; i < nkeep; ++i)  // the kept points' values, in place
        std::memmove(w.vao + std::ptrdiff_t(i) * m, w.vao + std::ptrdiff_t(w.keep[i] - 1) * m,
                     std::size_t(m) * sizeof(double));
      for (int sp = 0; sp < nspin; ++sp) add_fock(nkeep, m, w.vao, z.y[sp].data(), z, fock[sp]);
    }
    t0 = cpusecs();
    s.t[PassSums::kFock] += t0 - t1;
  }
  if (flag == -1 && a.iprint >= 2) summary(s);
  if (a.incr > 0) close_batch_files(closed);
}

}  // namespace

PoolWord dftfock_words(int ifun, bool closed, int ncf, int nbatch) {
  const PoolWord p = nbatch, r = p * ncf;
  if (xc_gga(ifun)) return 5 * r + (closed ? 11 : 19) * p + 1;
  return 2 * r + (closed ? 5 : 7) * p + 1;
}

void dft_grid_atoms(int n, double* xnuc, int* ian) {
  nucxyzz(n, xnuc, ian);
  for (int i = 0; i < n; ++i) ian[i] = std::max(ian[i], 0);
}

void dftfock_reset() {
  sums_c = PassSums{};
  sums_u = PassSums{};
}

void DFTFockC(DFTFockArgs& a, int atom, int& flag) { dftfock(a, atom, flag, true); }
void DFTFockU(DFTFockArgs& a, int atom, int& flag) { dftfock(a, atom, flag, false); }

}  // namespace xal
