/*
 * Adds the exchange-correlation part to the first-order Fock matrices by numerical integration,
 * and fills the Malkin matrix when that is asked for. giaoxc reserves the storage, copies the
 * orbitals and starts the integration over the symmetry-unique atoms. DFTNMRC treats the grid of
 * one atom in batches: basis values, density and potential, then xcmombat adds the x, y and z
 * moments of the potential matrix to V and malkbat adds to M. Once V is complete, giaoxcadd turns
 * the moments into field matrices through the vector between the two atoms of each function pair.
 */
#include "nmr/giaoxc.h"

#include <cblas.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "dft/aosort.h"
#include "dft/aoval.h"
#include "dft/carve.h"
#include "dft/densf.h"
#include "dft/dftfock.h"
#include "dft/dftmem.h"
#include "dft/gridmake.h"
#include "dft/rhofock.h"
#include "dft/xcfock.h"
#include "dft/xcpot.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/slv.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "molecule/symframe.h"

namespace xal {

namespace {

// The weights of functional id, the current record left as it was.
XCCoefRec coefficients_of(int id) {
  const XCCoefRec keep = XCCoef;
  double xfac = 0.0;
  XCFunSet(0, 6, id, xfac);
  const XCCoefRec r = XCCoef;
  XCCoef = keep;
  return r;
}

// Puts the SCF functional's weights back however a batch ends.
class CoefSwap {
 public:
  explicit CoefSwap(const XCCoefRec& use) : keep_(XCCoef) { XCCoef = use; }
  ~CoefSwap() { XCCoef = keep_; }
  CoefSwap(const CoefSwap&) = delete;
  CoefSwap& operator=(const CoefSwap&) = delete;

 private:
  // The weights in force at construction. Copying is deleted because a second object would write
  // them back at a time of its own.
  XCCoefRec keep_;
};

}  // namespace

// The total has to cover every array DFTNMRC carves from a.work, so a new array there needs a term
// here. With nbatch = 50, ncf = 10 and nocc = 5 it is 1501 words, and 3316 with gradients.
PoolWord dftnmrc_words(bool gga, int ncf, int nbatch, int nocc) {
  const PoolWord b = nbatch, r = b * ncf;
  // values, index list, ranges, occupied values, rho, v, eps, kept points, vmax
  PoolWord w = 2 * r + b * nocc + 5 * b + 1;
  // gradients, density gradient, gradient part, DPhiGPt's work
  if (gga) w += 3 * r + 6 * b + 3 * PoolWord(nocc);
  return w;
}

// Works on the packed basis values: point p owns entries ipt[p] to ipt[p + 1] - 1, with the
// 1-based function number in idx. The numbers of a point must ascend, so that f <= e stays in the
// lower triangle.
void xcmombat(int ifun, int m, int ncf, const int* ipt, double thrsh, const double* w,
              const double* v, const double* g, const double* val, const double* grd,
              const int* idx, const int* keep, const double* xg, int ntri, double* V) {
  (void)ncf;
  double* Vx = V;
  double* Vy = V + ntri;
  double* Vz = V + 2 * std::ptrdiff_t(ntri);
  const bool gga = xc_gga(ifun);
  for (int j = 0; j < m; ++j) {
    // keep holds 1-based points of the batch. Weights, coordinates and ranges are read at p, but v
    // and g at j, as they hold the kept points only.
    const int p = keep[j] - 1;
    const double x = xg[3 * p], y = xg[3 * p + 1], z = xg[3 * p + 2];
    const double a = v[j] * w[p];
    const int first = ipt[p], e1 = ipt[p + 1];
    if (!gga) {
      for (int e = first; e < e1; ++e) {
        const double t = val[e] * a;
        if (std::abs(t) <= thrsh) continue;
        // Start of the packed row, less one for the 1-based idx[f]: functions 3 and 1 give 2 + 1 =
        // 3. For function 1 the unsigned value wraps and the addition of idx[f] brings it back to
        // 0.
        const std::size_t row = std::size_t(idx[e]) * std::size_t(idx[e] - 1) / 2 - 1;
        for (int f = first; f <= e; ++f) {
          const double s = t * val[f];
          const std::size_t k = row + std::size_t(idx[f]);
          Vx[k] += x * s;
          Vy[k] += y * s;
          Vz[k] += z * s;
        }
      }
    } else {
      const double gx = g[3 * j] * w[p], gy = g[3 * j + 1] * w[p], gz = g[3 * j + 2] * w[p];
      for (int e = first; e < e1; ++e) {
        const double fm = val[e];
        const double* dm = grd + 3 * std::ptrdiff_t(e);
        const double Z = a * fm + gx * dm[0] + gy * dm[1] + gz * dm[2];
        if (std::abs(Z) <= thrsh) continue;
        const std::size_t row = std::size_t(idx[e]) * std::size_t(idx[e] - 1) / 2 - 1;
        for (int f = first; f <= e; ++f) {
          const double fn = val[f];
          const double* dn = grd + 3 * std::ptrdiff_t(f);
          // T is the potential term plus g times the gradient of the product fm fn, with the part
          // from the gradient of fm already in Z.
          const double T = Z * fn + fm * (gx * dn[0] + gy * dn[1] + gz * dn[2]);
          const double pp = fm * fn;
          const std::size_t k = row + std::size_t(idx[f]);
          // The gradient also acts on the coordinate factor: the derivative of x fm fn along x
          // leaves the extra term gx fm fn.
          Vx[k] += gx * pp + x * T;
          Vy[k] += gy * pp + y * T;
          Vz[k] += gz * pp + z * T;
        }
      }
    }
  }
}

// Adds, for virtual a and occupied i, the sum over kept points of 2 w (eps - v)/rho times the
// squares of both orbitals. Unlike xcmombat it reads v at the original point p, so it needs the
// potential before compaction, and rho must not be zero at a kept point.
void malkbat(int m, int nocc, int nvirt, const double* w, const double* v, const double* psio,
             const double* psiv, const double* eps, const double* rho, const int* keep,
             double* sqo, double* sqv, double* M) {
  if (m < 1 || nocc < 1 || nvirt < 1) return;
  for (int j = 0; j < m; ++j) {
    const int p = keep[j] - 1;
    const double c = 2.0 * w[p] * (eps[p] - v[p]) / rho[p];
    const double* po = psio + std::ptrdiff_t(p) * nocc;
    const double* pv = psiv + std::ptrdiff_t(p) * nvirt;
    double* so = sqo + std::ptrdiff_t(j) * nocc;
    double* sv = sqv + std::ptrdiff_t(j) * nvirt;
    for (int i = 0; i < nocc; ++i) so[i] = c * po[i] * po[i];
    for (int a = 0; a < nvirt; ++a) sv[a] = pv[a] * pv[a];
  }
  // Collecting the squares first turns the sum over points into one matrix product; the final 1.0
  // keeps what earlier batches added to M.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, nvirt, nocc, m, 1.0, sqv, nvirt, sqo, nocc,
              1.0, M, nvirt);
}

void giaoxcadd(int na, int ncs, int ncf, int ntri, const int* inx, const double* xnuc,
               const double* V, double* F1) {
  (void)na;
  std::vector<int> atom(std::size_t(std::max(ncf, 0)), 0);
  // A shell's functions run from its offset to the offset of the next shell; the last shell has no
  // successor and ends at ncf.
  for (int s = 0; s < ncs; ++s) {
    const int from = inx[12 * s + 10] + 1;
    const int to = s + 1 < ncs ? inx[12 * (s + 1) + 10] : ncf;
    for (int mu = from; mu <= to; ++mu) atom[std::size_t(mu - 1)] = inx[12 * s + 1];
  }
  const double* Vx = V;
  const double* Vy = V + ntri;
  const double* Vz = V + 2 * std::ptrdiff_t(ntri);
  double* Fx = F1;
  double* Fy = F1 + ntri;
  double* Fz = F1 + 2 * std::ptrdiff_t(ntri);
  std::size_t k = 0;
  for (int mu = 0; mu < ncf; ++mu) {
    const double* A = xnuc + 3 * std::ptrdiff_t(atom[std::size_t(mu)] - 1);
    for (int nu = 0; nu <= mu; ++nu, ++k) {
      // On one atom A - B is zero, so nothing is added. k advances in the loop header and stays in
      // step with the packed triangle.
      if (atom[std::size_t(mu)] == atom[std::size_t(nu)]) continue;
      const double* B = xnuc + 3 * std::ptrdiff_t(atom[std::size_t(nu)] - 1);
      const double dx = A[0] - B[0], dy = A[1] - B[1], dz = A[2] - B[2];
      // The cross product (A - B) x V: with A - B = (0, 0, 2), Fx loses 2 Vy, Fy gains 2 Vx and Fz
      // is unchanged. Swapping the functions changes the sign of A - B but not V, so the result is
      // antisymmetric.
      Fx[k] += dy * Vz[k] - dz * Vy[k];
      Fy[k] += dz * Vx[k] - dx * Vz[k];
      Fz[k] += dx * Vy[k] - dy * Vx[k];
    }
  }
}

void DFTNMRC(DFTNMRCArgs& a, int atom, int& flag) {
  const bool last = flag == -1;
  if (flag == 1) flag = 0;
  const double thrsh = a.thrsh;
  // For thrsh = 1e-10 this gives thint = 1e-6, and cut is 23.03.
  const double thint = 0.1 * std::sqrt(thrsh);
  const double cut = -std::log(thrsh);
  if (a.iprint > 2) io::write_line(6, fmt::ld({"** DFT thresholds  thrsh:", thrsh, " thint:", thint}));
  const int ncf = a.ncf, nb = a.nbatch, nocc = a.nocc, nvirt = ncf - nocc;
  const int ntri = ncf * (ncf + 1) / 2;
  const bool malk = a.malk != 0;
  // Gradients are formed if either functional needs them, while xcmombat decides by the SCF
  // functional alone.
  const bool gga = xc_gga(a.ifun) || (malk && xc_gga(a.malk));
  const PoolWord need = std::max(dftnmrc_words(gga, ncf, nb, nocc), 3 * PoolWord(a.natoms));
  memneed(a.nwork, need, 8, "DFTNMRC");

  enum { kGrid, kAO, kRho, kDRho, kPot, kInt };
  std::array<double, 6> t{};
  double t0 = cpusecs();
  int lang = a.lang;
  // The grid maker uses a.work before it is carved into the batch arrays below, which is why need
  // is the larger of the two demands.
  const int npts = make_atom_grid<true>(a, a.natoms, atom, lang, a.work);
  t[kGrid] = cpusecs() - t0;

  const PoolWord r = PoolWord(nb) * ncf;
  PoolCarve c(a.work);
  double* val = c.reals(r);
  int* idx = c.ints(r);
  int* ipt = c.ints(PoolWord(nb) + 1);
  double* psio = c.reals(PoolWord(nb) * nocc);
  double* rho = c.reals(nb);
  double* v = c.reals(nb);
  double* eps = c.reals(nb);
  int* keep = c.ints(nb);
  double* vmax = c.reals(nb);
  double *grd = nullptr, *drho = nullptr, *g = nullptr, *w3 = nullptr;
  if (gga) {
    grd = c.reals(3 * r);
    drho = c.reals(3 * PoolWord(nb));
    g = c.reals(3 * PoolWord(nb));
    w3 = c.reals(3 * PoolWord(nocc));
  }
  double *psiv = nullptr, *vfull = nullptr;
  std::vector<double> sqo, sqv, scr;
  if (malk) {
    // These two arrays fill nbatch (nvirt + 1) words, the amount giaoxc reserves for mwork.
    PoolCarve cm(a.mwork);
    psiv = cm.reals(PoolWord(nb) * nvirt);
    vfull = cm.reals(nb);
    sqo.resize(std::size_t(nb) * std::size_t(std::max(nocc, 1)));
    sqv.resize(std::size_t(nb) * std::size_t(std::max(nvirt, 1)));
    scr.resize(std::size_t(nb));
  }
  const bool recompute = malk && a.malk != a.ifun;
  double exc = 0.0, nel = 0.0;  // not read
  for (int first = 0; first < npts; first += nb) {
    // The last batch may be short: 1020 points with nb = 50 end in a batch of 20.
    const int n = std::min(nb, npts - first);
    const double* xg = a.xgrid + 3 * std::ptrdiff_t(first);
    const double* wt = a.wgrid + first;
    t0 = cpusecs();
    // The sort below writes the packed values back over val, so the leavings of the previous batch
    // have to be cleared first.
    std::memset(val, 0, std::size_t(r) * sizeof(double));
    if (gga) {
      std::memset(grd, 0, 3 * std::size_t(r) * sizeof(double));
      AOGrad(n, a.ncs, ncf, xg, a.xnuc, a.prinorm, a.basdat, a.inx, cut, a.expmin, val, grd);
      AOSortG(n, ncf, thint, val, grd, ipt, idx, val, grd, vmax);
    } else {
      AOVal(n, a.ncs, ncf, xg, a.xnuc, a.prinorm, a.basdat, a.inx, cut, a.expmin, val);
      AOSortV(n, ncf, thint, val, ipt, idx, val, vmax);
    }
    double t1 = cpusecs();
    t[kAO] += t1 - t0;
    // Only the virtual orbital values are wanted; the density that comes with them goes to scr and
    // is not read.
    if (malk) DPhiPt(n, ncf, ipt, nvirt, a.cvirt, val, idx, psiv, scr.data());
    DPhiPt(n, ncf, ipt, nocc, a.cocc, val, idx, psio, rho);
    // Two electrons for each occupied orbital. The potential and the division in malkbat both use
    // this doubled density.
    vscale(n, 2.0, rho);
    t0 = cpusecs();
    t[kRho] += t0 - t1;
    if (gga) {
      std::fill_n(drho, 3 * n, 0.0);
      DPhiGPt(n, ncf, thrsh, ipt, nocc, a.cocc, grd, idx, rho, psio, w3, drho);
    }
    t1 = cpusecs();
    t[kDRho] += t1 - t0;
    XCPotC(a.ifun, n, thrsh, 0, rho, drho, wt, v, g, exc, nel, eps);
    // XCPotFC cuts v down to the kept points, so the full potential for malkbat has to be copied
    // before it.
    if (malk && !recompute) std::copy_n(v, n, vfull);
    int m = 0;
    XCPotFC(a.ifun, 0, n, thint, 0, nullptr, nullptr, v, g, keep, m);
    t0 = cpusecs();
    t[kPot] += t0 - t1;
    xcmombat(a.ifun, m, ncf, ipt, thrsh, wt, v, g, val, grd, idx, keep, xg, ntri, a.v);
    if (malk && m > 0) {
      // Overwrites g and eps with those of the Malkin functional, so it must come after xcmombat
      // has used g. The list of kept points remains that of the SCF functional.
      if (recompute) {
        const CoefSwap use(a.coefm);
        XCPotC(a.malk, n, thrsh, 0, rho, drho, wt, vfull, g, exc, nel, eps);
      }
      malkbat(m, nocc, nvirt, wt, vfull, psio, psiv, eps, rho, keep, sqo.data(), sqv.data(), a.m);
    }
    t[kInt] += cpusecs() - t0;
  }
  if (last && a.iprint > 1) {
    io::write_line(6, "");
    io::write_line(6, fmt::ff("(' Time taken to calculate grid: ',F7.2)", {t[kGrid]}));
    io::write_line(6, fmt::ff("(' Time to calculate & sort AOs: ',F7.2)", {t[kAO]}));
    io::write_line(6, fmt::ff("(' Time to calculate density:    ',F7.2)", {t[kRho]}));
    io::write_line(6, fmt::ff("(' Time to calculate den.derivs: ',F7.2)", {t[kDRho]}));
    io::write_line(6, fmt::ff("(' Time to evaluate potential:   ',F7.2)", {t[kPot]}));
    io::write_line(6, fmt::ff("(' Time numerical integration:   ',F7.2)", {t[kInt]}));
    io::write_line(6, "");
  }
}

void giaoxc(int ifun, int malk, PoolWord if1, int na, int ncf, int ibas, int iprint) {
  const int ntri = ncf * (ncf + 1) / 2;
  // Everything reserved by getmem from here on is released by relmark at the end. The Malkin
  // matrix and the Fock record were reserved by the caller and keep the results.
  mmark();
  const double thrsh = getrvalf(key::ithr);
  const int ictr = getivalf(key::ictr), ncs = getivalf(key::ncs);
  const int nocc = getivalf(key::nmo), nvirt = ncf - nocc;
  const int nsym = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  const int ngener = nsym > 0 ? getivalf(key::ngener) : 0;
  // Equal ids copy the weights from XCCoef, the one way a user-defined functional gets through.
  if (malk != 0 && malk != ifun && malk == kUserFunctional)
    fatalerr(1, "giaoxc", "a user-defined Malkin functional needs the SCF to use it", malk);

  std::vector<double> xnuc(3 * std::size_t(std::max(na, 0)));
  std::vector<int> ian(std::size_t(std::max(na, 0))), atoms(std::size_t(std::max(na, 0)));
  dft_grid_atoms(na, xnuc.data(), ian.data());
  const int* nupr = nullptr;
  const int* nsyo = nullptr;
  int nuniq = na;
  // With symmetry only the unique atoms are integrated, so the matrices are partial until the
  // caller symmetrises them.
  if (nsym > 0) {
    nupr = pool_ints(getivalf(key::SymNuPr1), PoolWord(na) * nsym).data();
    nsyo = pool_ints(getivalf(key::nsyo), 7).data();
    std::vector<int> scratch(std::size_t(std::max(na, 1)));
    uniqatom(na, nsym, xnuc.data(), nupr, nuniq, atoms.data(), scratch.data());
  } else {
    std::iota(atoms.begin(), atoms.end(), 1);
  }
  // The density gradient is formed when either functional needs it.
  const int memfun = xc_gga(ifun) || !(malk != 0 && xc_gga(malk)) ? ifun : malk;
  DFTMem(memfun, 4, 1, 400, 434, 50, ian.data(), xnuc.data());

  DFTNMRCArgs a;
  a.ifun = ifun;
  a.natoms = na;
  a.xnuc = xnuc.data();
  a.ian = ian.data();
  a.nsym = nsym;
  a.ngener = ngener;
  a.nsyo = nsyo;
  a.nupr = nupr;
  a.iprint = iprint;
  take_grid_tables(a);
  // The work area and its size are read from DFTMemTab, so DFTMem has to run before this.
  a.work = DFTMemTab[9];
  a.nwork = DFTMemTab[11];
  a.thrsh = thrsh;
  a.ncf = ncf;
  a.ncs = ncs;
  a.basdat = bl(ibas);
  a.inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
  a.nocc = nocc;
  a.malk = malk;
  a.coef = XCCoef;
  if (malk != 0) {
    a.coefm = malk == ifun ? XCCoef : coefficients_of(malk);
    getmem(std::max<PoolWord>(PoolWord(a.nbatch) * (nvirt + 1), 1), a.mwork);
    a.m = bl(getivalf(key::imalk));
  }
  const double* C = bl(getivalf(key::lvec));
  PoolWord io = 0, iv = 0, iV = 0;
  getmem(std::max<PoolWord>(PoolWord(nocc) * ncf, 1), io);
  blkcopy(C, ncf, bl(io), nocc);
  a.cocc = bl(io);
  if (malk != 0) {
    getmem(std::max<PoolWord>(PoolWord(nvirt) * ncf, 1), iv);
    // The virtual orbitals follow the nocc occupied ones, each ncf coefficients long.
    blkcopy(C + std::ptrdiff_t(ncf) * nocc, ncf, bl(iv), nvirt);
    a.cvirt = bl(iv);
  }
  getmem(3 * PoolWord(ntri), iV);
  a.v = bl(iV);
  // The batches only add to V, so it has to start from zero.
  std::fill_n(a.v, 3 * PoolWord(ntri), 0.0);
  slvdftnmr(a, nuniq, {atoms.data(), std::size_t(nuniq)});
  // Runs once, after all atoms are summed, and before relmark releases V.
  giaoxcadd(na, ncs, ncf, ntri, a.inx, xnuc.data(), a.v, bl(if1));
  relmark();
}

}  // namespace xal
