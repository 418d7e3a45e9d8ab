// The four pseudopotential derivative drivers: sizes from the data, the
// work arrays between a pool mark and its release, the angular table once,
// then the worker for every shell pair (i, j), j <= i.
#include <algorithm>
#include <cmath>
#include <memory>

#include "ecp/angular.h"
#include "ecp/pspderiv.h"
#include "ecp/pspdint.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/onel/inton.h"

namespace xal {

namespace {

PspDriverTrace* g_trace = nullptr;

PoolWord take(PoolWord n) {
  PoolWord at = 0;
  getmem(n, at);
  if (g_trace) g_trace->requests.push_back({at, n});
  return at;
}
double* take_doubles(PoolWord n) { return pool_doubles(take(n), n).data(); }
// n integers in n words, as the arrays are sized.
int* take_ints(PoolWord n) { return pool_start_ints(take(n), n).data(); }

// The sizes of one driver call: E the largest projector l of the centres,
// B the largest shell l, S the largest block measure nc max(np, ngc) of a
// shell, P = B + raise (the powers after one or two differentiations),
// M = max(E, P).
struct Sizes {
  int E = 0, B = 0, S = 0, P = 0, M = 0;
};

// Steps common to the drivers up to the primitive integral table (arrays
// 1 to 11), after the caller's mark.
Sizes head(PspHead& h, int npsp, int ncs, const int* inx, const double* xnuc,
           const double* basdat, int raise) {
  h.npsp = npsp;
  h.inx = inx;
  h.xnuc = xnuc;
  h.basdat = basdat;
  h.store = psp_store(npsp);
  Sizes z;
  pspshmax(npsp, h.store.maxl, ncs, inx, h.store.ecpdat, z.E, z.B, z.S);
  z.P = z.B + raise;
  z.M = std::max(z.E, z.P);
  h.Lt = 4 * z.M;
  for (double*& p : h.P) p = take_doubles(std::max(z.P, 2) + 1);
  h.Y1 = take_doubles(PoolWord(z.P + z.M + 1) * (z.P + z.M + 1));
  h.Y2 = take_doubles(PoolWord(z.P + z.E + 1) * (z.P + z.E + 1));
  h.radwork = take_doubles(PoolWord(z.E + z.P + 1) * (z.E + z.P + 1) * (2 * z.P + 1));
  h.F = take_doubles(PoolWord(h.Lt + 1) * (h.Lt + 1) * (h.Lt + 1));
  h.D = take_doubles(PoolWord(std::pow(z.P + 1, 6)));
  return z;
}

// Q, the words each large array may use: half the pool beyond the first
// free word, less one; never below 0 (a full pool then gives the worker's
// memory message, not a negative request).
PoolWord free_bound() {
  const PoolWord first = take(0);
  relmem(1);
  const PoolWord Q = std::max<PoolWord>((getivalf(key::lcore) - first) / 2 - 1, 0);
  if (g_trace) g_trace->Q = Q;
  return Q;
}

// The angular table, the fixed storage of pspprim, and the worker for
// every shell pair.
template <class Worker>
void pairs(PspHead& h, int ncs, Worker worker) {
  Preomega(h.Lt, h.F);
  if (g_trace) g_trace->bound = h.Lt;
  auto w = std::make_unique<PspWork>();
  h.w = w.get();
  for (int i = 1; i <= ncs; ++i)
    for (int j = 1; j <= i; ++j) {
      if (g_trace) g_trace->pairs.push_back({i, j});
      worker(i, j);
    }
}

// The centre list, count array and the two large arrays of the
// first-derivative drivers (arrays 12 to 15).
PspBig first_derivative_arrays(PspHead& h, const Sizes& z, int npsp) {
  PspBig g;
  h.nterm = take_ints(z.E + 1);
  g.icatom = take_ints(npsp + 2);
  g.Q = free_bound();
  const PoolWord N = 3 * PoolWord(npsp + 2) * z.S * z.S;
  g.G1 = take_doubles(std::min(g.Q, N));
  g.G2 = take_doubles(std::min(g.Q, N));
  return g;
}

// The neglect threshold of the drivers whose caller gives none.
double own_threshold() { return 0.01 * FORCOPT.thr1; }

}  // namespace

void set_psp_driver_trace(PspDriverTrace* t) { g_trace = t; }

void pspforcd(int na, int npsp, int ncf, int ncs, const int* inx, const double* xnuc,
              const double* basdat, const double* D, double thres, double* F) {
  refuse_spherical_i(inx, ncs, "pspforcd");
  PoolMark mark;
  PspHead h;
  const Sizes z = head(h, npsp, ncs, inx, xnuc, basdat, 1);
  const PspBig g = first_derivative_arrays(h, z, npsp);
  pairs(h, ncs, [&](int i, int j) { Psp_Forc(h, i, j, g, D, thres, F); });
}

void pspfderd(bool closed, int na, int natb, int nate, int npsp, int ncf, int ncs, const int* inx,
              const double* xnuc, const double* basdat, const int* map, double* fda, double* fdb) {
  refuse_spherical_i(inx, ncs, "pspfderd");
  PoolMark mark;
  PspHead h;
  const Sizes z = head(h, npsp, ncs, inx, xnuc, basdat, 1);
  const PspBig g = first_derivative_arrays(h, z, npsp);
  const PspFderTarget t{closed, natb, nate, map, fda, fdb};
  const double thr = own_threshold();
  pairs(h, ncs, [&](int i, int j) { Psp_Fder(h, i, j, g, t, thr); });
}

void psphessd(int na, int npsp, int ncf, int ncs, const int* inx, const double* xnuc,
              const double* basdat, const double* D, double* H) {
  refuse_spherical_i(inx, ncs, "psphessd");
  PoolMark mark;
  PspHead h;
  const Sizes z = head(h, npsp, ncs, inx, xnuc, basdat, 2);
  PspHessArrays g;
  g.big.icatom = take_ints(npsp + 2);
  g.cflags = take_ints(npsp + 2);
  g.pflags = take_ints(PoolWord(z.S) * z.S);
  h.nterm = take_ints(z.E + 1);
  g.big.Q = free_bound();
  const PoolWord N = 9 * PoolWord(npsp + 2) * (npsp + 2) * z.S * z.S;
  g.big.G1 = take_doubles(std::min(g.big.Q, N));
  g.big.G2 = take_doubles(std::min(g.big.Q, N));
  const double thr = own_threshold();
  pairs(h, ncs, [&](int i, int j) { Psp_hess(h, i, j, g, D, na, thr, H); });
}

void pspgiao(int na, int npsp, int ncf, int ncs, const int* inx, const double* xnuc,
             const double* basdat, int ntri, double* F3) {
  refuse_spherical_i(inx, ncs, "pspgiao");
  PoolMark mark;
  PspHead h;
  const Sizes z = head(h, npsp, ncs, inx, xnuc, basdat, 1);
  double* G1 = take_doubles(3 * PoolWord(z.S) * z.S);
  double* G2 = take_doubles(3 * PoolWord(z.S) * z.S);
  h.nterm = take_ints(z.E + 1);
  const double thr = own_threshold();
  pairs(h, ncs, [&](int i, int j) { pspgiaow(h, i, j, G1, G2, thr, ntri, F3); });
}

}  // namespace xal
