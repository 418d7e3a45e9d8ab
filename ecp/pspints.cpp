// The pseudopotential integral matrix over contracted shells.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "ecp/angular.h"
#include "ecp/ecp.h"
#include "ecp/pspprim.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/onel/inton.h"
#include "jobfiles/basfiles.h"

namespace xal {

namespace {

// Work arrays of one run, all from one pool mark.
struct PspRun {
  int npsp, maxl, ncs, Lps, lbas, nblk, Lt;
  const int* inx;
  const double* xnuc;
  const double* basdat;
  const int* table;  // centre records, maxl + 6 integers each
  const double* ecpdat;  // the same records as the pool words that hold them
  const int* nr;
  const double* zeta;
  const double* d;
  double* P[6];
  double *Y1, *Y2, *radwork, *F, *T, *ci, *cj, *prim, *cont;
  int* nterm;
  double t;
  double* result;
  PspWork* w;
};

PspShell shell(const PspRun& r, int s, double* coef) {
  const int* w = r.inx + 12 * (s - 1);
  PspShell sh;
  sh.type = w[11];
  const PspShellType& ty = kPspType[sh.type];
  sh.l = ty.l;
  sh.nc = ty.nc;
  sh.p0 = w[0];
  sh.np = w[4] - w[0];
  sh.ngc = w[3] + 1;
  sh.nfun = w[2];
  sh.ex = &kPspExp[ty.first - 1];
  sh.onfly = sh.type != 3 && sh.ngc == 1 && sh.np > 1;
  if (sh.onfly) {
    for (int p = 0; p < sh.np; ++p) {
      const double* rec = r.basdat + 13 * (sh.p0 + p);
      coef[p] = std::pow(2.0 * rec[0], 0.75) * rec[1];
    }
    sh.coef = coef;
  }
  return sh;
}

void pspshells(PspRun& r, int i, int j) {
  const PspShell si = shell(r, i, r.ci), sj = shell(r, j, r.cj);
  const int* wi = r.inx + 12 * (i - 1);
  const int* wj = r.inx + 12 * (j - 1);
  const double* A = r.xnuc + 5 * (wi[1] - 1) + 1;
  const double* B = r.xnuc + 5 * (wj[1] - 1) + 1;
  const int lpw = std::max({si.l, sj.l, 2});
  const int mpi = si.onfly ? 1 : si.np, mpj = sj.onfly ? 1 : sj.np;
  std::fill(r.cont, r.cont + long(si.ngc) * si.nc * sj.ngc * sj.nc, 0.0);
  std::fill(r.prim, r.prim + long(mpi) * mpj * si.nc * sj.nc, 0.0);
  const int rec = r.maxl + 6;
  for (int k = 0; k < r.npsp; ++k) {
    const int* wk = r.table + rec * k;
    PspCentre c;
    c.Lsl = wk[0];
    int atom = 0;
    get_psp_centre(r.ecpdat, r.maxl, r.npsp, k + 1, atom);
    const double* C = r.xnuc + 5 * (atom - 1) + 1;
    const int sL = wk[3];
    // A potential without projectors (Lsl -1) has no projector start in
    // word 5: its local part runs to the last term.
    c.nloc = c.Lsl >= 0 ? wk[4] - wk[3] : wk[rec - 1] - wk[3] + 1;
    for (int l = 0; l < c.Lsl; ++l) r.nterm[l] = wk[5 + l] - wk[4 + l];
    if (c.Lsl >= 0) r.nterm[c.Lsl] = wk[rec - 1] - wk[4 + c.Lsl] + 1;
    c.nr = r.nr + sL - 1;
    c.zeta = r.zeta + sL - 1;
    c.d = r.d + sL - 1;
    c.nterm = r.nterm;
    PspPairArgs a;
    for (int x = 0; x < 3; ++x) {
      a.dA[x] = C[x] - A[x];
      a.dB[x] = C[x] - B[x];
    }
    int limA[3], limB[3];
    for (double* p : r.P) std::fill(p, p + lpw + 1, 0.0);
    pspxyzpw(a.dA, a.dB, lpw, limA, limB, r.P);
    a.dA2 = r.P[0][2] + r.P[1][2] + r.P[2][2];
    a.dB2 = r.P[3][2] + r.P[4][2] + r.P[5][2];
    a.basdat = r.basdat;
    a.si = &si;
    a.sj = &sj;
    a.centre = &c;
    a.P = r.P;
    a.limA = limA;
    a.limB = limB;
    a.lpw = lpw;
    a.Lt = r.Lt;
    a.Y1 = r.Y1;
    a.Y2 = r.Y2;
    a.F = r.F;
    a.radwork = r.radwork;
    a.T = r.T;
    a.t = r.t;
    a.E0max = std::numeric_limits<double>::infinity();  // see pspprim: no pair skipped by E0
    a.D = si.onfly && sj.onfly ? r.cont : r.prim;
    a.w = r.w;
    psppair(a);
  }
  if (!si.onfly && !sj.onfly)
    pspcontr(si, sj, r.basdat, 1, r.prim, r.cont);
  else if (si.onfly && !sj.onfly)
    pspcontrj(si, sj, r.basdat, 1, r.prim, r.cont);
  else if (!si.onfly)
    pspcontri(si, sj, r.basdat, 1, r.prim, r.cont);
  if (kPspType[si.type].spherical || kPspType[sj.type].spherical)
    pspsphtr(r.cont, si.ngc * sj.ngc, si, sj, r.prim);
  const int offi = wi[10], offj = wj[10];
  for (int g = 0; g < si.ngc; ++g)
    for (int m = 0; m < si.nfun; ++m) {
      const long mu = offi + long(g) * si.nfun + m + 1;
      for (int h = 0; h < sj.ngc; ++h)
        for (int n = 0; n < sj.nfun; ++n) {
          const long nu = offj + long(h) * sj.nfun + n + 1;
          if (nu > mu) continue;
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
  r.npsp = npsp;
  r.ncs = ncs;
  r.inx = inx;
  r.xnuc = xnuc;
  r.basdat = basdat;
  r.t = t;
  r.result = result;
  const int nradp = getivalf(key::nradp);
  r.maxl = getivalf(key::maxlpsp);
  const int itab = getivalf(key::iiecpdat);
  r.table = pool_ints(itab, PoolWord(r.maxl + 6) * std::max(npsp, 0)).data();
  r.ecpdat = bl(itab);
  r.nr = pool_ints(getivalf(key::inrrad), nradp).data();
  r.zeta = pool_doubles(getivalf(key::iarad), nradp).data();
  r.d = pool_doubles(getivalf(key::icrad), nradp).data();
  pspshmax(npsp, r.maxl, ncs, inx, bl(itab), r.Lps, r.lbas, r.nblk);
  const int Lm = std::max(r.Lps, r.lbas);
  r.Lt = 4 * Lm;
  PoolMark mark;
  auto take = [](PoolWord n) {
    PoolWord at = 0;
    getmem(n, at);
    return pool_doubles(at, std::max<PoolWord>(n, 0)).data();
  };
  const PoolWord npw = std::max(r.lbas, 2) + 1;
  for (double*& p : r.P) p = take(npw);
  r.Y1 = take(PoolWord(r.lbas + Lm + 1) * (r.lbas + Lm + 1));
  r.Y2 = take(PoolWord(r.Lps + r.lbas + 1) * (r.Lps + r.lbas + 1));
  r.radwork = take(PoolWord(r.Lps + r.lbas + 1) * (r.Lps + r.lbas + 1) * (2 * r.lbas + 1));
  r.F = take(PoolWord(r.Lt + 1) * (r.Lt + 1) * (r.Lt + 1));
  r.T = take(PoolWord(std::pow(r.lbas + 1, 6)));
  PoolWord itn = 0;
  getmem4(r.Lps + 1, itn);
  r.nterm = pool_ints(itn, r.Lps + 1).data();
  r.ci = take(r.nblk);
  r.cj = take(r.nblk);
  r.prim = take(PoolWord(r.nblk) * r.nblk);
  r.cont = take(PoolWord(r.nblk) * r.nblk);
  std::fill(result, result + long(ncf) * (ncf + 1) / 2, 0.0);
  Preomega(r.Lt, r.F);
  auto work = std::make_unique<PspWork>();
  r.w = work.get();
  for (int i = 1; i <= ncs; ++i)
    for (int j = 1; j <= i; ++j) pspshells(r, i, j);
}

}  // namespace xal
