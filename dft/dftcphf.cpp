/*
 * Adds one grid atom's exchange-correlation part to the first-order Fock matrices, batch by batch.
 * A single pool area is carved once and reused by every batch: basis-function values are sorted
 * into sparse lists, the lists give densities, the densities give kernel derivatives, and the
 * points selected from these are contracted with the first-order densities. Both shells run
 * through dftcphf, which differs between them in arrays and routines called. The carving there and
 * the count in dftcphf_words must be changed together.
 */
#include "dft/aosort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "dft/aoval.h"
#include "dft/carve.h"
#include "dft/cphfxc.h"
#include "dft/dftcphf.h"
#include "dft/gridfile.h"
#include "dft/gridmake.h"
#include "dft/rhofock.h"
#include "dft/xcfock.h"
#include "dft/xckern.h"
#include "framework/atoms.h"
#include "framework/fortfmt.h"
#include "framework/linalg.h"
#include "framework/units.h"

namespace xal {

namespace {

// The kernel arrays of a batch, nb entries each, from the pool.
KernArraysC kern_c(PoolCarve& c, bool gga, PoolWord nb) {
  // Pointers not carved below stay null. The list puts the derivatives a local functional needs
  // first, so a count of 2 or 12 picks the right ones.
  KernArraysC k{};
  double** p[12] = {&k.dfRa,     &k.d2fRaRa,  &k.d2fRaRb,  &k.dfGaa,     &k.dfGab,
                    &k.d2fRaGaa, &k.d2fRaGbb, &k.d2fRaGab, &k.d2fGaaGaa, &k.d2fGaaGbb,
                    &k.d2fGaaGab, &k.d2fGabGab};
  for (int i = 0; i < (gga ? 12 : 2); ++i) *p[i] = c.reals(nb);
  return k;
}
// As kern_c with both spins: the first 5 arrays serve local functionals, all 20 the
// gradient-corrected ones.
KernArraysU kern_u(PoolCarve& c, bool gga, PoolWord nb) {
  KernArraysU k{};
  double** p[20] = {&k.dfRa,      &k.dfRb,      &k.d2fRaRa,   &k.d2fRbRb,   &k.d2fRaRb,
                    &k.dfGaa,     &k.dfGbb,     &k.dfGab,     &k.d2fRaGaa,  &k.d2fRaGbb,
                    &k.d2fRaGab,  &k.d2fRbGaa,  &k.d2fRbGbb,  &k.d2fRbGab,  &k.d2fGaaGaa,
                    &k.d2fGaaGbb, &k.d2fGaaGab, &k.d2fGbbGbb, &k.d2fGbbGab, &k.d2fGabGab};
  for (int i = 0; i < (gga ? 20 : 5); ++i) *p[i] = c.reals(nb);
  return k;
}

void dftcphf(DFTCphfArgs& a, int atom, int& flag, bool closed) {
  const char* tag = closed ? "DFTCphfC" : "DFTCphfU";
  if (flag == 1) flag = 0;
  const double thrsh = a.thrsh;
  // For thrsh = 1e-12 this makes thint 1e-7 and cut about 27.6. Both need thrsh above zero.
  const double thint = 0.1 * std::sqrt(thrsh);
  const double cut = -std::log(thrsh);
  if (a.iprint > 1) io::write_line(6, fmt::ld({"** DFT thresholds  thrsh:", thrsh, " thint:", thint}));
  const bool gga = xc_gga(a.ifun);
  const int ncf = a.ncf, nbm = a.nbatch;
  const PoolWord nb = nbm, o = nb * ncf, np = 3 * PoolWord(a.npass);
  // Checked before carving, so that too small an area stops the job before any array is laid out.
  memneed(a.nwork,
          std::max(dftcphf_words(a.ifun, closed, ncf, nbm, a.npass), 3 * PoolWord(a.nat)), 8, tag);

  // Work area: AO values, gradients (ids above 3), the function numbers
  // (first the grid maker's scratch), list ends, point bounds, densities,
  // density gradients, kernel arrays, the kept points, work vectors.
  PoolCarve c(a.work);
  double* val = c.reals(o);
  double* grd = gga ? c.reals(3 * o) : nullptr;
  // These words are only skipped for now, because the grid maker uses them as scratch first; they
  // become the integer list idx once the grid is ready.
  const PoolWord idx_at = c.at();
  c.skip(o);
  int* ipt = c.ints(nb + 1);
  double* vmax = c.reals(nb);
  double* rhoa = c.reals(nb);
  double* rhob = closed ? nullptr : c.reals(nb);
  double* ga = gga ? c.reals(3 * nb) : nullptr;
  double* gb = gga && !closed ? c.reals(3 * nb) : nullptr;
  KernArraysC kc{};
  KernArraysU ku{};
  if (closed)
    kc = kern_c(c, gga, nb);
  else
    ku = kern_u(c, gga, nb);
  int* map = c.ints(nb);
  double* vec = c.reals((closed ? (gga ? 9 : 1) : (gga ? 19 : 4)) * np);

  const std::string name = AtomFileName("grid", atom);
  int npts = 0;
  if (a.newgrid & 1) {
    // A local copy, so a.lang keeps the caller's value for the next atom.
    int lang = a.lang;
    npts = make_atom_grid<false>(a, a.nat, atom, lang, idx_at);
    WrGRID(name, npts, a.xgrid, a.wgrid);
  } else {
    const std::size_t room = std::size_t(a.maxpts);
    RdGRID(name, npts, {a.xgrid, 3 * room}, {a.wgrid, room});
  }
  int* idx = pool_start_ints(idx_at, o).data();

  double exc = 0.0, nel = 0.0;  // not read
  int first = 0, left = npts;
  do {
    // With 120 points and a batch size of 50 the batches have 50, 50 and 20 points.
    const int n = std::min(left, nbm);
    const double* xg = a.xgrid + 3 * std::ptrdiff_t(first);
    const double* wt = a.wgrid + first;
    const std::size_t r = std::size_t(n) * std::size_t(ncf);
    std::memset(val, 0, r * sizeof(double));
    if (gga) {
      std::memset(grd, 0, 3 * r * sizeof(double));
      AOGrad(n, a.ncs, ncf, xg, a.xbas, a.prinorm, a.basdat, a.inx, cut, a.expmin, val, grd);
      // Sorts in place: val and grd go in as full tables of n points by ncf functions and come out
      // as lists, to be read only through ipt and idx from here on.
      AOSortG(n, ncf, thint, val, grd, ipt, idx, val, grd, vmax);
    } else {
      AOVal(n, a.ncs, ncf, xg, a.xbas, a.prinorm, a.basdat, a.inx, cut, a.expmin, val);
      AOSortV(n, ncf, thint, val, ipt, idx, val, vmax);
    }
    int nk = 0;
    if (closed) {
      RhoPtC(n, ncf, ipt, a.p, val, idx, rhoa);
      if (gga) DRhoPtC(n, ncf, thrsh, ipt, a.p, val, grd, idx, rhoa, ga);
      XCKernC(a.ifun, n, thrsh, rhoa, ga, wt, kc, exc, nel, nullptr, 0);
      // From here nk and map, not n, say which points enter the contraction.
      PtCompC(a.ifun, n, thint, kc, map, nk);
      CphfXCC(a.ifun, nk, ipt, a.npass, a.nact, thrsh, wt, kc, a.d1, a.dhat, ga, val, grd, idx,
              vmax, map, vec, a.f1);
    } else {
      RhoPtU(n, ncf, ipt, a.p, a.pb, val, idx, rhoa, rhob);
      if (gga) {
        // Borrowing this array works only before XCKernU, which fills it with the derivative; the
        // total is not needed after DRhoPtU.
        vecadd3(n, rhoa, rhob, ku.dfRa);  // the total, in the first kernel array
        DRhoPtU(n, ncf, thrsh, ipt, a.p, a.pb, val, grd, idx, ku.dfRa, ga, gb);
      }
      XCKernU(a.ifun, n, thrsh, rhoa, rhob, ga, gb, wt, ku, exc, nel, nullptr, 0);
      PtCompU(a.ifun, n, thint, ku, map, nk);
      CphfXCU(a.ifun, nk, ipt, a.npass, a.nact, thrsh, wt, ku, a.d1, a.d1b, a.dhat, ga, gb, val,
              grd, idx, vmax, map, vec, a.f1, a.f1b);
    }
    first += n;
    left -= n;
  } while (left > 0);
}

}  // namespace

// Sums the carving in dftcphf, with one word counted per integer. A closed-shell local case with
// ncf = 10, nbatch = 50 and npass = 2 needs 2*500 + 6*50 + 6 + 1 = 1307 words; the final 1 is the
// extra bound in ipt.
PoolWord dftcphf_words(int ifun, bool closed, int ncf, int nbatch, int npass) {
  const PoolWord nb = nbatch, o = nb * ncf, np = 3 * PoolWord(npass);
  if (xc_gga(ifun)) return 5 * o + (closed ? 19 * nb + 9 * np : 31 * nb + 19 * np) + 1;
  return 2 * o + (closed ? 6 * nb + np : 10 * nb + 4 * np) + 1;
}

void DFTCphfC(DFTCphfArgs& a, int atom, int& flag) { dftcphf(a, atom, flag, true); }
void DFTCphfU(DFTCphfArgs& a, int atom, int& flag) { dftcphf(a, atom, flag, false); }

}  // namespace xal
