// The pseudopotential integral matrix over contracted shells.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "ecp/angular.h"
#include "ecp/ecp.h"
#include "ecp/pspprim.h"
#include "framework/pool.h"
#include "integrals/onel/inton.h"

namespace xal {

namespace {

// Work arrays of one run, all from one pool mark: the head, and the
// coefficients of the shells contracted on the fly, the primitive and the
// contracted blocks of a shell pair.
struct PspRun {
  PspHead h;
  int ncs, Lps, lbas, nblk;
  double *ci, *cj, *prim, *cont;
  double t;
  double* result;
};

// A shell contracted on the fly when it is segmented with several
// primitives (coefficients (2 alpha)^(3/4) c into coef).
void on_the_fly(const PspRun& r, PspShell& sh, double* coef) {
  // An L shell (type 3) stays out because its s and p components carry different coefficients,
  // while coef holds one number per primitive.
  sh.onfly = sh.type != 3 && sh.ngc == 1 && sh.np > 1;
  if (!sh.onfly) return;
  for (int p = 0; p < sh.np; ++p) {
    const double* rec = r.h.basdat + 13 * (sh.p0 + p);
    coef[p] = std::pow(2.0 * rec[0], 0.75) * rec[1];
  }
  sh.coef = coef;
}

void pspshells(PspRun& r, int i, int j) {
  PspPairShells s = psp_pair_shells(r.h, i, j);
  PspShell &si = s.si, &sj = s.sj;
  on_the_fly(r, si, r.ci);
  on_the_fly(r, sj, r.cj);
  // The floor of 2 holds even for a pair of s shells, since psp_geometry takes |C - A|^2 and |C -
  // B|^2 from the second powers.
  const int lpw = std::max({si.l, sj.l, 2});
  const int mpi = si.onfly ? 1 : si.np, mpj = sj.onfly ? 1 : sj.np;
  // Both blocks are cleared once per shell pair, not per centre, because psppair adds each
  // centre's share to them. With both shells on the fly no coefficient is left to apply, so
  // psppair writes straight into cont.
  std::fill(r.cont, r.cont + long(si.ngc) * si.nc * sj.ngc * sj.nc, 0.0);
  std::fill(r.prim, r.prim + long(mpi) * mpj * si.nc * sj.nc, 0.0);
  for (int k = 1; k <= r.h.npsp; ++k) {
    PspCentre c;
    PspPairArgs a;
    int limA[3], limB[3];
    // No pair is skipped by its exponent sum (see pspprim).
    psp_pair_args(r.h, s, k, lpw, r.t, std::numeric_limits<double>::infinity(),
                  si.onfly && sj.onfly ? r.cont : r.prim, c, limA, limB, a);
    psppair(a);
  }
  if (!si.onfly && !sj.onfly)
    pspcontr(si, sj, r.h.basdat, 1, r.prim, r.cont);
  else if (si.onfly && !sj.onfly)
    pspcontrj(si, sj, r.h.basdat, 1, r.prim, r.cont);
  else if (!si.onfly)
    pspcontri(si, sj, r.h.basdat, 1, r.prim, r.cont);
  // prim has been contracted by now, so it is free to serve as scratch.
  if (s.spherical) pspsphtr(r.cont, si.ngc * sj.ngc, si, sj, r.prim);
  for (int g = 0; g < si.ngc; ++g)
    for (int m = 0; m < si.nfun; ++m) {
      const long mu = s.offi + long(g) * si.nfun + m + 1;
      for (int h = 0; h < sj.ngc; ++h)
        for (int n = 0; n < sj.nfun; ++n) {
          const long nu = s.offj + long(h) * sj.nfun + n + 1;
          // In a diagonal block (i == j) both triangles are computed and the upper one is dropped
          // here. Off the diagonal this relies on first functions ascending with the shell number.
          if (nu > mu) continue;
          // Packed lower triangle with 1-based mu and nu: mu = 3, nu = 2 lands at 3 + 2 - 1 = 4.
          // The component stride is nc, not nfun, because pspsphtr keeps the Cartesian extents.
          r.result[mu * (mu - 1) / 2 + nu - 1] =
              r.cont[g + long(si.ngc) * (h + long(sj.ngc) * (m + long(si.nc) * n))];
        }
    }
}

}  // namespace

void pspints(int npsp, int ncf, int ncs, const int* inx, const double* xnuc, const double* basdat,
             double t, double* result) {
  refuse_spherical_i(inx, ncs, "pspints");
  PspRun r{};
  r.h.npsp = npsp;
  r.ncs = ncs;
  r.h.inx = inx;
  r.h.xnuc = xnuc;
  r.h.basdat = basdat;
  r.t = t;
  r.result = result;
  r.h.store = psp_store(npsp);
  pspshmax(npsp, r.h.store.maxl, ncs, inx, r.h.store.ecpdat, r.Lps, r.lbas, r.nblk);
  const int Lm = std::max(r.Lps, r.lbas);
  r.h.Lt = 4 * Lm;
  PoolMark mark;
  auto take = [](PoolWord n) {
    PoolWord at = 0;
    getmem(n, at);
    return pool_doubles(at, std::max<PoolWord>(n, 0)).data();
  };
  const PoolWord npw = std::max(r.lbas, 2) + 1;
  for (double*& p : r.h.P) p = take(npw);
  // Lm covers both uses of Y1 in pspprim: order la + lb for the local part and la + Lsl for the
  // projectors.
  r.h.Y1 = take(PoolWord(r.lbas + Lm + 1) * (r.lbas + Lm + 1));
  r.h.Y2 = take(PoolWord(r.Lps + r.lbas + 1) * (r.Lps + r.lbas + 1));
  r.h.radwork = take(PoolWord(r.Lps + r.lbas + 1) * (r.Lps + r.lbas + 1) * (2 * r.lbas + 1));
  r.h.F = take(PoolWord(r.h.Lt + 1) * (r.h.Lt + 1) * (r.h.Lt + 1));
  r.h.D = take(PoolWord(std::pow(r.lbas + 1, 6)));
  PoolWord itn = 0;
  getmem4(r.Lps + 1, itn);
  r.h.nterm = pool_ints(itn, r.Lps + 1).data();
  r.ci = take(r.nblk);
  r.cj = take(r.nblk);
  r.prim = take(PoolWord(r.nblk) * r.nblk);
  r.cont = take(PoolWord(r.nblk) * r.nblk);
  std::fill(result, result + long(ncf) * (ncf + 1) / 2, 0.0);
  Preomega(r.h.Lt, r.h.F);
  // On the heap because ga and gb alone take 2 * 17 * 286 * 13 doubles, about 1 MB. The head only
  // borrows the pointer.
  auto work = std::make_unique<PspWork>();
  r.h.w = work.get();
  for (int i = 1; i <= ncs; ++i)
    for (int j = 1; j <= i; ++j) pspshells(r, i, j);
}

}  // namespace xal
