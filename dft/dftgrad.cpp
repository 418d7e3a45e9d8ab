/*
 * Computes the exchange-correlation gradient terms of one grid atom by numerical quadrature, with
 * one shared body for closed and open shells. A call makes the atom's grid, then takes it batch by
 * batch through basis functions, densities and potentials to gradient terms; the steps hand data
 * on through arrays laid out in one pool area given by the caller. Results build up across calls
 * in the caller's q, wk, g and nel, so the call with flag 1 must come first. With weight
 * derivatives on, the terms gather in q and wk and reach g only at the end of the call.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "dft/aoval.h"
#include "dft/carve.h"
#include "dft/densf.h"
#include "dft/dftgrad.h"
#include "dft/gradwt.h"
#include "dft/gridmake.h"
#include "dft/rhofock.h"
#include "dft/xcfock.h"
#include "dft/xcgrad.h"
#include "dft/xcpot.h"
#include "framework/atoms.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/linalg.h"
#include "framework/timers.h"
#include "framework/units.h"

namespace xal {

namespace {

// The scratch of one call, carved in the documented order.
struct Work {
  double *val = nullptr, *grd = nullptr, *der2 = nullptr;
  int *idx = nullptr, *ipt = nullptr, *keep = nullptr;
  double *rhoa = nullptr, *rhob = nullptr, *va = nullptr, *vb = nullptr, *edens = nullptr;
  double *drhoa = nullptr, *drhob = nullptr, *vga = nullptr, *vgb = nullptr;
  double *wdist = nullptr, *wcell = nullptr, *wt = nullptr, *wmu = nullptr;
  PoolWord idx_at = 0;  // pool position of the function list
  PoolWord end = 0;     // first word after the layout
};

// Lays the scratch out from pool word `at`. The sizes must stay in step with dftgrad_words, on
// which the memory check relies. Pointers a run does not need (beta, gradient-corrected, weight)
// stay null.
Work carve(PoolWord at, bool closed, bool gga, int weight, PoolWord ncf, PoolWord b, PoolWord n) {
  const PoolWord o = b * ncf;
  Work w;
  PoolCarve c(at);
  w.val = c.reals(o);
  w.grd = c.reals(3 * o);
  w.idx_at = c.at();
  c.skip(o);  // function list: started as integers after the grid is made
  w.ipt = c.ints(b + 1);
  w.rhoa = c.reals(b);
  if (!closed) w.rhob = c.reals(b);
  w.va = c.reals(b);
  if (!closed) w.vb = c.reals(b);
  w.keep = c.ints(b);
  w.edens = c.reals(b);
  if (gga) {
    w.der2 = c.reals(6 * o);
    w.drhoa = c.reals(3 * b);
    if (!closed) w.drhob = c.reals(3 * b);
    w.vga = c.reals(3 * b);
    if (!closed) w.vgb = c.reals(3 * b);
  }
  if (weight > 0) {
    w.wdist = c.reals(n);
    w.wcell = c.reals(n);
    w.wt = c.reals(n * n);
    w.wmu = c.reals(n * n);
  }
  w.end = c.at();
  return w;
}

// The order is that of kLabels in summary; kStages must stay last, as it sizes both arrays.
enum Stage { kGrid, kAO, kRho, kDRho, kPot, kInt, kWt, kStages };

void summary(const std::array<double, kStages>& t) {
  static constexpr const char* kLabels[kStages] = {
      " Time taken to calculate grid: ", " Time to calculate & sort AOs: ",
      " Time to calculate density:    ", " Time to calculate den.derivs: ",
      " Time to evaluate potential:   ", " Time numerical integration:   ",
      " Time for weight derivatives:  "};
  io::write_line(6, "");
  for (int i = 0; i < kStages; ++i) io::write_line(6, fmt::ff("(A,F7.2)", {kLabels[i], t[std::size_t(i)]}));
  io::write_line(6, "");
}

void dftgrad(DFTGradArgs& a, int atom, int& flag, bool closed) {
  const char* tag = closed ? "DFTGradC" : "DFTGradU";
  const int n = a.natoms, ncf = a.ncf, nb = a.nbatch;
  // Later calls add to what is there, so only the first one clears. q is touched only with weight
  // derivatives on.
  if (flag == 1) {
    if (a.weight > 0) std::fill(a.q, a.q + 3 * n, 0.0);
    std::fill(a.wk, a.wk + 3 * n, 0.0);
    std::fill(a.g, a.g + 3 * n, 0.0);
    a.nel = 0.0;
    flag = 0;
  }
  const double thrsh = a.thrsh;
  // For thrsh = 1e-12, thint is 0.1 * 1e-6 = 1e-7 and cut is -ln(1e-12), about 27.6; thrsh must be
  // above zero.
  const double thint = 0.1 * std::sqrt(thrsh);
  const double cut = -std::log(thrsh);
  if (a.iprint > 2) io::write_line(6, fmt::ld({"** DFT thresholds  thrsh:", thrsh, " thint:", thint}));
  const bool gga = xc_gga(a.ifun);
  const PoolWord o = PoolWord(nb) * ncf;
  // The grid maker's vectors start behind val and grd, 4 o words in, and can outrun a small
  // layout: nb = 2, ncf = 1, n = 20 (closed, local, no weights) gives 21 words of layout, but 8 +
  // 60 = 68 are needed.
  const PoolWord need =
      std::max(dftgrad_words(a.ifun, closed, ncf, nb, n, a.weight), 4 * o + 3 * PoolWord(n));
  memneed(a.nwork, need, 8, tag);

  std::array<double, kStages> t{};
  double t0 = cpusecs();
  const Work w = carve(a.work, closed, gga, a.weight, ncf, nb, n);
  int lang = a.lang;
  const int npts = make_atom_grid<true>(a, n, atom, lang, w.idx_at);
  // The stretch may become integers only now, as make_atom_grid has just used it for its own
  // vectors.
  int* idx = pool_start_ints(w.idx_at, o).data();
  double t1 = cpusecs();
  t[kGrid] += t1 - t0;

  double exc = 0.0;
  double* terms = a.weight > 0 ? a.q : a.g;
  for (int k = 0; k < npts; k += nb) {
    // The last batch may be short: 120 points with nb = 50 give 50, 50 and 20.
    const int np = std::min(npts - k, nb);
    const double* xg = a.xgrid + 3 * std::ptrdiff_t(k);
    const double* wt = a.wgrid + k;
    t0 = cpusecs();
    if (gga)
      AODer2List(np, a.ncs, ncf, xg, a.xnuc, a.prinorm, a.basdat, a.inx, cut, a.expmin, thint,
                 w.ipt, idx, w.val, w.grd, w.der2, w.edens);
    else
      AOGradList(np, a.ncs, ncf, xg, a.xnuc, a.prinorm, a.basdat, a.inx, cut, a.expmin, thint,
                 w.ipt, idx, w.val, w.grd, w.edens);
    t1 = cpusecs();
    t[kAO] += t1 - t0;
    if (closed)
      XCGradRhoC(np, ncf, gga, thrsh, w.ipt, a.d, w.val, w.grd, idx, w.rhoa, w.drhoa);
    else
      XCGradRhoU(np, ncf, gga, thrsh, w.ipt, a.d, a.db, w.val, w.grd, idx, w.rhoa, w.rhob,
                 w.drhoa, w.drhob);
    t0 = cpusecs();
    t[kRho] += t0 - t1;
    // The one call above yields densities and gradients together, so kRho holds the time of both
    // and kDRho stays near zero.
    t1 = cpusecs();
    t[kDRho] += t1 - t0;
    int nkeep = 0;
    if (closed) {
      XCPotC(a.ifun, np, thrsh, a.weight, w.rhoa, w.drhoa, wt, w.va, w.vga, exc, a.nel, w.edens);
      // The potentials are passed as input and output alike, so the filtered values replace the
      // raw ones. The steps below take nkeep and the list keep from here.
      XCPotFC(a.ifun, 0, np, thint, 0, w.va, w.vga, w.va, w.vga, w.keep, nkeep);
    } else {
      XCPotU(a.ifun, np, thrsh, w.rhoa, w.rhob, w.drhoa, w.drhob, wt, w.va, w.vb, w.vga, w.vgb,
             exc, a.nel, w.edens);
      XCPotFU(a.ifun, 0, np, thint, 0, w.va, w.vb, w.vga, w.vgb, w.va, w.vb, w.vga, w.vgb, w.keep,
              nkeep);
    }
    t0 = cpusecs();
    t[kPot] += t0 - t1;
    if (closed)
      XCGradC(a.ifun, nkeep, ncf, w.ipt, thrsh, wt, w.va, w.vga, w.val, w.grd, w.der2, idx, w.keep,
              a.d, n, a.nfa, terms);
    else
      XCGradU(a.ifun, nkeep, ncf, w.ipt, thrsh, wt, w.va, w.vb, w.vga, w.vgb, w.val, w.grd, w.der2,
              idx, w.keep, a.d, a.db, n, a.nfa, terms);
    t1 = cpusecs();
    t[kInt] += t1 - t0;
    if (a.weight > 0) {
      // xg, wt and edens still cover the whole batch, so keep must go along to tell which points
      // count.
      GradWT(nkeep, xg, wt, w.keep, atom, w.edens, n, a.xnuc, a.aij, a.rdist, w.wdist, w.wcell,
             w.wt, w.wmu, a.wk);
      if (!closed) {
        io::write_line(6, fmt::ld({" back from <GradWT>  GWT is:"}));
        prmat6(n, 3, n, a.wk);
      }
      t0 = cpusecs();
      t[kWt] += t0 - t1;
    }
  }
  if (a.weight > 0) AddWtG(n, atom, a.q, a.wk, a.g);
  // t belongs to this call, so the times printed are those of the last atom alone.
  if (flag == -1 && a.iprint > 1) summary(t);
}

}  // namespace

PoolWord dftgrad_words(int ifun, bool closed, int ncf, int nbatch, int natoms, int weight) {
  const PoolWord b = nbatch, o = b * ncf, n = natoms;
  // Closed shell, local, nbatch = 50, ncf = 100: o = 5000, so 5*5000 + 5*50 + 1 = 25251 words;
  // gradient-corrected 11*5000 + 11*50 + 1 = 55551.
  PoolWord need = xc_gga(ifun) ? 11 * o + (closed ? 11 : 19) * b + 1 : 5 * o + (closed ? 5 : 7) * b + 1;
  if (weight > 0) need += 2 * n + 2 * n * n;
  return need;
}

void DFTGradC(DFTGradArgs& a, int atom, int& flag) { dftgrad(a, atom, flag, true); }
void DFTGradU(DFTGradArgs& a, int atom, int& flag) { dftgrad(a, atom, flag, false); }

}  // namespace xal
