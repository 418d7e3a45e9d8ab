#include "dft/dftfock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "dft/aosort.h"
#include "dft/aoval.h"
#include "dft/atgrid.h"
#include "dft/densf.h"
#include "dft/gridfile.h"
#include "dft/rhofock.h"
#include "dft/symgrid.h"
#include "dft/xcfock.h"
#include "dft/xcpot.h"
#include "framework/atoms.h"
#include "framework/fortfmt.h"
#include "framework/linalg.h"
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
struct Work {
  double *vao = nullptr, *grd = nullptr;
  int *iao = nullptr, *iend = nullptr, *keep = nullptr;
  double *tota = nullptr, *totb = nullptr, *rhoa = nullptr, *rhob = nullptr, *vmax = nullptr;
  double *dtota = nullptr, *dtotb = nullptr, *drhoa = nullptr, *drhob = nullptr;
};

Work carve(PoolWord at, bool closed, bool gga, PoolWord ncf, PoolWord p) {
  const PoolWord r = p * ncf;
  Work w;
  auto dbl = [&at](PoolWord n) {
    double* x = pool_doubles(at, n).data();
    at += n;
    return x;
  };
  auto ints = [&at](PoolWord words, PoolWord n) {
    int* x = pool_start_ints(at, n).data();
    at += words;
    return x;
  };
  w.vao = dbl(r);
  w.iao = ints(r, r);
  w.iend = ints(p + 1, p + 1);
  w.tota = dbl(p);
  if (!closed) w.totb = dbl(p);
  w.rhoa = dbl(p);
  if (!closed) w.rhob = dbl(p);
  w.keep = ints(p, p);
  w.vmax = dbl(p);
  if (gga) {
    w.grd = dbl(3 * r);
    w.dtota = dbl(3 * p);
    if (!closed) w.dtotb = dbl(3 * p);
    w.drhoa = dbl(3 * p);
    if (!closed) w.drhob = dbl(3 * p);
  }
  return w;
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

// Grid of the atom: made (reduced by symmetry, written) or read back.
int atom_grid(DFTFockArgs& a, int atom, PoolWord work) {
  int npts = 0;
  const std::string name = AtomFileName("grid", atom);
  if (a.mkgrid & 1) {
    double* dist = pool_doubles(work, a.natoms).data();
    double* prod = pool_doubles(work + a.natoms, a.natoms).data();
    int* list = pool_start_ints(work + 2 * PoolWord(a.natoms), a.natoms).data();
    MkAtGrid(a.natoms, a.xnuc, a.ian, atom, a.nrad, a.lang, a.factor, a.iradq, a.rdist, a.aij,
             a.xleb, a.wleb, dist, prod, list, npts, a.xgrid, a.wgrid);
    if (a.nsym > 0) {
      const double* c = a.xnuc + 3 * std::ptrdiff_t(atom - 1);
      SymGrid(a.natoms, atom, c[0], c[1], c[2], a.nsym, a.ngener, a.nsyo, a.nupr, npts, a.xgrid,
              a.wgrid);
    }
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
  const PoolWord need = std::max(dftfock_words(ifun, closed, ncf, p), 3 * PoolWord(a.natoms));
  memneed(a.nwork, need, 8, tag);

  double t0 = cpusecs();
  if (a.incr > 0) open_batch_files(atom, ifun, closed, p, a.incr);
  const int npts = atom_grid(a, atom, a.work);
  double t1 = cpusecs();
  s.t[PassSums::kGrid] += t1 - t0;
  s.points += npts;

  const Work w = carve(a.work, closed, gga, ncf, p);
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
      AOSortG(n, ncf, thint, w.vao, w.grd, w.iend, w.iao, w.vao, w.grd, w.vmax);
    } else {
      AOVal(n, a.ncs, ncf, xg, a.xnuc, a.prinorm, a.basdat, a.inx, cut, a.expmin, w.vao);
      AOSortV(n, ncf, thint, w.vao, w.iend, w.iao, w.vao, w.vmax);
    }
    t1 = cpusecs();
    s.t[PassSums::kAO] += t1 - t0;
    int nkeep = 0;
    if (closed) {
      RhoFockC(n, ncf, thrsh, w.iend, a.d, a.dmmax, w.vao, w.iao, w.vmax, w.rhoa);
      t0 = cpusecs();
      s.t[PassSums::kRho] += t0 - t1;
      if (gga)
        DRhoFockC(n, ncf, thrsh, w.iend, a.d, a.dmmax, w.vao, w.grd, w.iao, w.vmax, w.rhoa,
                  w.drhoa);
      t1 = cpusecs();
      s.t[PassSums::kDRho] += t1 - t0;
      DensFC(ifun, a.incr, n, b, w.rhoa, w.drhoa, w.tota, w.dtota);
      t0 = cpusecs();
      XCPotC(ifun, n, thrsh, 0, w.tota, w.dtota, wt, w.rhoa, w.drhoa, a.exc, a.nel, w.vmax);
      XCPotFC(ifun, a.incr, n, thint, b, w.tota, w.dtota, w.rhoa, w.drhoa, w.keep, nkeep);
      t1 = cpusecs();
      s.t[PassSums::kPot] += t1 - t0;
      XCFockC(ifun, nkeep, ncf, w.iend, thrsh, wt, w.rhoa, w.drhoa, w.vao, w.grd, w.iao, w.keep,
              a.f);
    } else {
      RhoFockU(n, ncf, thrsh, w.iend, a.d, a.db, a.dmmax, w.vao, w.iao, w.vmax, w.rhoa, w.rhob);
      t0 = cpusecs();
      s.t[PassSums::kRho] += t0 - t1;
      if (gga) {
        vecadd3(n, w.rhoa, w.rhob, w.tota);
        DRhoFockU(n, ncf, thrsh, w.iend, a.d, a.db, a.dmmax, w.vao, w.grd, w.iao, w.vmax, w.tota,
                  w.drhoa, w.drhob);
      }
      t1 = cpusecs();
      s.t[PassSums::kDRho] += t1 - t0;
      DensFU(ifun, a.incr, n, b, w.rhoa, w.rhob, w.drhoa, w.drhob, w.tota, w.totb, w.dtota,
             w.dtotb);
      t0 = cpusecs();
      XCPotU(ifun, n, thrsh, w.tota, w.totb, w.dtota, w.dtotb, wt, w.rhoa, w.rhob, w.drhoa,
             w.drhob, a.exc, a.nel, w.vmax);
      XCPotFU(ifun, a.incr, n, thint, b, w.tota, w.totb, w.dtota, w.dtotb, w.rhoa, w.rhob,
              w.drhoa, w.drhob, w.keep, nkeep);
      t1 = cpusecs();
      s.t[PassSums::kPot] += t1 - t0;
      XCFockU(ifun, nkeep, ncf, w.iend, thrsh, wt, w.rhoa, w.rhob, w.drhoa, w.drhob, w.vao, w.grd,
              w.iao, w.keep, a.f, a.fb);
    }
    s.kept += nkeep;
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
