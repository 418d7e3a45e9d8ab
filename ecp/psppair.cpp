// Primitive-pair loops over one centre, the transfer about the basis
// centres, contraction and spherical transformation of a shell-pair block.
#include <algorithm>
#include <array>
#include <cmath>

#include "ecp/ecptables.h"
#include "ecp/pspprim.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/onel/sphtr.h"
#include "jobfiles/basfiles.h"

namespace xal {

// Spherical types carry the Cartesian l, component count and table entry of their class, because
// integrals are formed in Cartesians and transformed last. Type 6, for example, is a spherical f
// shell with 10 components starting at entry 15, just like type 7.
const PspShellType kPspType[14] = {
    {0, 0, 0, 0, false},  {1, 0, 1, 1, false},  {2, 1, 3, 2, false},  {3, 1, 4, 5, false},
    {4, 2, 6, 9, true},   {4, 2, 6, 9, false},  {5, 3, 10, 15, true}, {5, 3, 10, 15, false},
    {6, 4, 15, 25, false}, {7, 5, 21, 40, false}, {8, 6, 28, 61, false}, {6, 4, 15, 25, true},
    {7, 5, 21, 40, true},  {8, 6, 28, 61, true}};

namespace {

constexpr std::array<std::array<int, 3>, 88> make_exponents() {
  std::array<std::array<int, 3>, 88> e{};
  int n = 0;
  e[n++] = {0, 0, 0};                                          // s
  e[n++] = {1, 0, 0}, e[n++] = {0, 1, 0}, e[n++] = {0, 0, 1};  // p
  e[n++] = {0, 0, 0};                                          // L
  e[n++] = {1, 0, 0}, e[n++] = {0, 1, 0}, e[n++] = {0, 0, 1};
  e[n++] = {2, 0, 0}, e[n++] = {0, 2, 0}, e[n++] = {0, 0, 2};  // d
  e[n++] = {1, 1, 0}, e[n++] = {1, 0, 1}, e[n++] = {0, 1, 1};
  // The f block starts at n = 14, which is entry 15 in the 1-based numbering of kPspType. Changing
  // the order or number of triples here means changing the column of first entries there too.
  for (int l = 3; l <= 6; ++l)  // lexicographic: x before y before z
    for (int a = l; a >= 0; --a)
      for (int b = l - a; b >= 0; --b) e[n++] = {a, b, l - a - b};
  return e;
}

}  // namespace

const std::array<std::array<int, 3>, 88> kPspExp = make_exponents();

// n must be at least 2, as the second power is written in both branches. A zero distance leaves
// one surviving term in the binomial sum, the one with k = e; setting lim to n makes pspshift
// start at that term, so higher powers of zero are not read. The test is for exact zero: a tiny
// distance takes the full sum, which is equally valid.
void pspxyzpw(const double dA[3], const double dB[3], int n, int limA[3], int limB[3],
              double* const P[6]) {
  for (int v = 0; v < 6; ++v) {
    const double x = v < 3 ? dA[v] : dB[v - 3];
    int& lim = v < 3 ? limA[v] : limB[v - 3];
    double* p = P[v];
    p[0] = 1.0;
    if (x == 0.0) {
      p[1] = p[2] = 0.0;
      lim = n;
      continue;
    }
    p[1] = x;
    p[2] = x * x;
    for (int k = 2; k < n; ++k) p[k + 1] = p[k] * x;
    lim = 0;
  }
}

// Each direction uses (x - A)^e = sum over k of binom(e, k) (C - A)^(e-k) (x - C)^k, with rows of
// 17 in the binomial table. For e = 2 and C - A = 0.5 the weights of k = 0, 1, 2 are 0.25, 1 and
// 1.
void pspaccum(const int e[6], const int lo[6], double* const P[6], const int d[6],
              const double* T, double& value) {
  // Strides come from the bounds of T, not from the exponents summed, so each e must not exceed
  // its d. Two p shells give 2, 4, 8, 16, 32.
  const long s1 = d[0] + 1, s2 = s1 * (d[1] + 1), s3 = s2 * (d[2] + 1), s4 = s3 * (d[3] + 1),
             s5 = s4 * (d[4] + 1);
  const double* B = ecptab::kBinom;
  // One running sum, every index downward, kx outermost; the product
  // binom * power * ... * T taken left to right (prefixes hoisted).
  double v = 0.0;
  for (int k0 = e[0]; k0 >= lo[0]; --k0) {
    const double f0 = B[17 * e[0] + k0] * P[0][e[0] - k0];
    for (int k1 = e[1]; k1 >= lo[1]; --k1) {
      const double f1 = f0 * B[17 * e[1] + k1] * P[1][e[1] - k1];
      for (int k2 = e[2]; k2 >= lo[2]; --k2) {
        const double f2 = f1 * B[17 * e[2] + k2] * P[2][e[2] - k2];
        for (int k3 = e[3]; k3 >= lo[3]; --k3) {
          const double f3 = f2 * B[17 * e[3] + k3] * P[3][e[3] - k3];
          for (int k4 = e[4]; k4 >= lo[4]; --k4) {
            const double f4 = f3 * B[17 * e[4] + k4] * P[4][e[4] - k4];
            const double* t = T + k0 + s1 * k1 + s2 * k2 + s3 * k3 + s4 * k4;
            for (int k5 = e[5]; k5 >= lo[5]; --k5)
              v += f4 * B[17 * e[5] + k5] * P[5][e[5] - k5] * t[s5 * k5];
          }
        }
      }
    }
  }
  value = v;
}

namespace {

// D(p, q, a, b) += the transfer of T onto every component pair.
void pspshift(const PspPairArgs& x, int p, int q, int mp, int mq) {
  const PspShell &si = *x.si, &sj = *x.sj;
  const int d[6] = {si.l, si.l, si.l, sj.l, sj.l, sj.l};
  for (int a = 0; a < si.nc; ++a)
    for (int b = 0; b < sj.nc; ++b) {
      const int e[6] = {si.ex[a][0], si.ex[a][1], si.ex[a][2], sj.ex[b][0], sj.ex[b][1], sj.ex[b][2]};
      const int lo[6] = {std::min(x.limA[0], e[0]), std::min(x.limA[1], e[1]),
                         std::min(x.limA[2], e[2]), std::min(x.limB[0], e[3]),
                         std::min(x.limB[1], e[4]), std::min(x.limB[2], e[5])};
      double v = 0.0;
      pspaccum(e, lo, x.P, d, x.T, v);
      // Added, not assigned, so that successive centres sum into one block; the caller clears it
      // beforehand.
      x.D[p + long(mp) * (q + long(mq) * (a + long(si.nc) * b))] += v;
    }
}

}  // namespace

// The transfer in pspshift depends on geometry but not on exponents, so primitives of an
// on-the-fly shell can be summed in T with their coefficients and transferred once. Two on-the-fly
// shells of 6 primitives need one transfer per centre instead of 36. A shell that is not on the
// fly keeps its primitive index in D and enters with coefficient 1 until contract runs.
void psppair(PspPairArgs& x) {
  const PspShell &si = *x.si, &sj = *x.sj;
  const long nT = long(std::pow(si.l + 1, 3)) * long(std::pow(sj.l + 1, 3));
  bool flag = false;
  // Every transfer needs a fresh T, otherwise the previous primitives would be counted again. If
  // flag is still false afterwards, T is all zero and the transfer is skipped.
  auto start = [&] {
    std::fill(x.T, x.T + nT, 0.0);
    flag = false;
  };
  auto prim = [&](int p, int q, double ca, double cb) {
    const double ap = x.basdat[13 * (si.p0 + p)], bq = x.basdat[13 * (sj.p0 + q)];
    const double E0 = ap * x.dA2 + bq * x.dB2;
    if (E0 <= x.E0max)
      pspprim(ap, ca, bq, cb, *x.centre, x.dA, x.dB, si.l, sj.l, x.Lt, x.Y1, x.Y2, x.F, x.radwork,
              E0, x.t, x.T, flag, *x.w);
  };
  if (!si.onfly && !sj.onfly) {
    for (int p = 0; p < si.np; ++p)
      for (int q = 0; q < sj.np; ++q) {
        start();
        prim(p, q, 1.0, 1.0);
        if (flag) pspshift(x, p, q, si.np, sj.np);
      }
  } else if (si.onfly && !sj.onfly) {
    for (int q = 0; q < sj.np; ++q) {
      start();
      for (int p = 0; p < si.np; ++p) prim(p, q, si.coef[p], 1.0);
      if (flag) pspshift(x, 0, q, 1, sj.np);
    }
  } else if (!si.onfly) {
    for (int p = 0; p < si.np; ++p) {
      start();
      for (int q = 0; q < sj.np; ++q) prim(p, q, 1.0, sj.coef[q]);
      if (flag) pspshift(x, p, 0, si.np, 1);
    }
  } else {
    start();
    for (int p = 0; p < si.np; ++p)
      for (int q = 0; q < sj.np; ++q) prim(p, q, si.coef[p], sj.coef[q]);
    if (flag) pspshift(x, 0, 0, 1, 1);
  }
}

namespace {

// K(e, g, h, a, b) += sum_p sum_q c_i(g, p, a) c_j(h, q, b) P(e, p, q, a, b)
// over the sides that are not contracted yet (a contracted side: one
// primitive, one contraction, coefficient 1).
void contract(const PspShell& si, bool ci, const PspShell& sj, bool cj, const double* basdat,
              int ncomp, const double* P, double* K) {
  const int npi = ci ? si.np : 1, npj = cj ? sj.np : 1;
  const int ngi = ci ? si.ngc : 1, ngj = cj ? sj.ngc : 1;
  for (int g = 0; g < ngi; ++g)
    for (int h = 0; h < ngj; ++h)
      for (int p = 0; p < npi; ++p) {
        const double* ri = basdat + 13 * (si.p0 + p);
        const double ni = ci ? std::pow(2.0 * ri[0], 0.75) : 1.0;
        for (int q = 0; q < npj; ++q) {
          const double* rj = basdat + 13 * (sj.p0 + q);
          const double nj = cj ? std::pow(2.0 * rj[0], 0.75) : 1.0;
          for (int a = 0; a < si.nc; ++a) {
            // The coefficient is looked up per component because an L shell changes it between a =
            // 0 and the p components; for other types it is the same for every a.
            const double cia = ci ? psp_coef(ri, si.type, g, a, ni) : 1.0;
            for (int b = 0; b < sj.nc; ++b) {
              const double cjb = cj ? psp_coef(rj, sj.type, h, b, nj) : 1.0;
              const double* src = P + ncomp * (p + long(npi) * (q + long(npj) * (a + long(si.nc) * b)));
              double* dst = K + ncomp * (g + long(ngi) * (h + long(ngj) * (a + long(si.nc) * b)));
              // Only adds, so K must be cleared by the caller.
              for (int e = 0; e < ncomp; ++e) dst[e] += src[e] * cia * cjb;
            }
          }
        }
      }
}

}  // namespace

void pspcontr(const PspShell& si, const PspShell& sj, const double* basdat, int ncomp,
              const double* P, double* K) {
  contract(si, true, sj, true, basdat, ncomp, P, K);
}
void pspcontri(const PspShell& si, const PspShell& sj, const double* basdat, int ncomp,
               const double* P, double* K) {
  contract(si, true, sj, false, basdat, ncomp, P, K);
}
void pspcontrj(const PspShell& si, const PspShell& sj, const double* basdat, int ncomp,
               const double* P, double* K) {
  contract(si, false, sj, true, basdat, ncomp, P, K);
}

void pspsphtr(double* B, int n, const PspShell& si, const PspShell& sj, double* scratch) {
  // A spherical type for which sphcounts reports no functions is left Cartesian.
  const bool ti = kPspType[si.type].spherical && sphcounts(si.type).nsph > 0;
  const bool tj = kPspType[sj.type].spherical && sphcounts(sj.type).nsph > 0;
  if (ti) {
    // B(n, nc_i, nc_j) -> leading spherical components, stride nc_i kept.
    const int ns = sphcounts(si.type).nsph;
    // Side i goes first, while side j still has all its Cartesian components. The result is packed
    // with ns components per column, so the copy below spreads it back to stride nc_i. Slots from
    // ns to nc_i - 1 keep old values and must not be read as functions.
    sphtr_mid(si.type, scratch, B, n, sj.nc);
    for (int b = 0; b < sj.nc; ++b)
      for (int k = 0; k < ns; ++k)
        std::copy(scratch + long(n) * (k + ns * b), scratch + long(n) * (k + ns * b + 1),
                  B + long(n) * (k + long(si.nc) * b));
  }
  if (tj) sphtr_slow(sj.type, scratch, B, n * si.nc);
}

void pspshmax(int npsp, int maxlpsp, int ncs, const int* inx, const double* ecpdat, int& Lps,
              int& lbas, int& nblk) {
  // Starting from 0 keeps Lps non-negative even if every centre has Lsl = -1, so the work extents
  // derived from it stay positive.
  Lps = lbas = nblk = 0;
  for (int k = 0; k < npsp; ++k) {
    int lsl = 0;
    // Positions count integers from 1: with maxlpsp = 6 a record has 12 integers, and the second
    // centre's Lsl is at position 13.
    igetat(ecpdat, k * (maxlpsp + 6) + 1, lsl);
    Lps = std::max(Lps, lsl);
  }
  for (int s = 0; s < ncs; ++s) {
    const int* w = inx + 12 * s;
    const PspShellType& ty = kPspType[w[11]];
    lbas = std::max(lbas, ty.l);
    // A d shell with 3 primitives and one contraction needs max(3, 1) * 6 = 18. The larger count
    // is taken because the same extent sizes both primitive and contracted blocks.
    nblk = std::max(nblk, std::max(w[4] - w[0], w[3] + 1) * ty.nc);
  }
}

PspStore psp_store(int npsp) {
  PspStore s;
  const int nradp = getivalf(key::nradp);
  s.maxl = getivalf(key::maxlpsp);
  const int itab = getivalf(key::iiecpdat);
  s.rec = pool_ints(itab, PoolWord(s.maxl + 6) * std::max(npsp, 0)).data();
  s.ecpdat = bl(itab);
  s.nr = pool_ints(getivalf(key::inrrad), nradp).data();
  s.zeta = pool_doubles(getivalf(key::iarad), nradp).data();
  s.d = pool_doubles(getivalf(key::icrad), nradp).data();
  return s;
}

PspShell psp_shell(const int* inx, int s) {
  const int* w = inx + 12 * (s - 1);
  PspShell sh;
  sh.type = w[11];
  const PspShellType& ty = kPspType[sh.type];
  sh.l = ty.l;
  sh.nc = ty.nc;
  sh.p0 = w[0];
  // Words 0 and 4 bound the primitives as a half-open, 0-based range; word 3 counts the
  // contractions beyond the first.
  sh.np = w[4] - w[0];
  sh.ngc = w[3] + 1;
  sh.nfun = w[2];
  sh.ex = &kPspExp[ty.first - 1];
  return sh;
}

int psp_centre(const PspStore& s, int npsp, int k, int* nterm, PspCentre& c) {
  const int rec = s.maxl + 6;
  const int* wk = s.rec + rec * (k - 1);
  c.Lsl = wk[0];
  const int sL = wk[3];
  // A potential without projectors (Lsl -1) has no projector start in
  // word 5: its local part runs to the last term.
  c.nloc = c.Lsl >= 0 ? wk[4] - wk[3] : wk[rec - 1] - wk[3] + 1;
  // Each projector ends where the next one starts, and the last runs through the final term
  // inclusive, hence the + 1 below. With Lsl = 1, starts 1, 3, 5 and last term 6, nloc is 2 and
  // nterm is 2, 2.
  for (int l = 0; l < c.Lsl; ++l) nterm[l] = wk[5 + l] - wk[4 + l];
  if (c.Lsl >= 0) nterm[c.Lsl] = wk[rec - 1] - wk[4 + c.Lsl] + 1;
  c.nr = s.nr + sL - 1;
  c.zeta = s.zeta + sL - 1;
  c.d = s.d + sL - 1;
  // c shares the caller's count array, so loading another centre into the same array changes the
  // counts seen through this one.
  c.nterm = nterm;
  int atom = 0;
  get_psp_centre(s.ecpdat, s.maxl, npsp, k, atom);
  return atom;
}

void psp_geometry(const double A[3], const double B[3], const double C[3], int e, int limA[3],
                  int limB[3], PspPairArgs& a) {
  for (int x = 0; x < 3; ++x) {
    a.dA[x] = C[x] - A[x];
    a.dB[x] = C[x] - B[x];
  }
  // pspxyzpw leaves powers above 2 untouched for a zero component, so without this the tables
  // would keep values from the previous centre.
  for (int v = 0; v < 6; ++v) std::fill(a.P[v], a.P[v] + e + 1, 0.0);
  pspxyzpw(a.dA, a.dB, e, limA, limB, a.P);
  a.dA2 = a.P[0][2] + a.P[1][2] + a.P[2][2];
  a.dB2 = a.P[3][2] + a.P[4][2] + a.P[5][2];
  a.limA = limA;
  a.limB = limB;
}

PspPairShells psp_pair_shells(const PspHead& h, int i, int j) {
  PspPairShells s;
  s.si = psp_shell(h.inx, i);
  s.sj = psp_shell(h.inx, j);
  const int* wi = h.inx + 12 * (i - 1);
  const int* wj = h.inx + 12 * (j - 1);
  s.atomA = wi[1];
  s.atomB = wj[1];
  // Atom records are 5 reals with the position in words 1 to 3, so atom 2 starts at xnuc + 6.
  s.A = h.xnuc + 5 * (s.atomA - 1) + 1;
  s.B = h.xnuc + 5 * (s.atomB - 1) + 1;
  s.offi = wi[10];
  s.offj = wj[10];
  s.spherical = kPspType[s.si.type].spherical || kPspType[s.sj.type].spherical;
  return s;
}

int psp_pair_args(const PspHead& h, const PspPairShells& s, int k, int e, double t,
                  double E0max, double* dst, PspCentre& c, int limA[3], int limB[3],
                  PspPairArgs& a) {
  const int atom = psp_centre(h.store, h.npsp, k, h.nterm, c);
  // Must be set before psp_geometry, which fills the tables through a.P.
  a.P = h.P;
  psp_geometry(s.A, s.B, h.xnuc + 5 * (atom - 1) + 1, e, limA, limB, a);
  a.basdat = h.basdat;
  a.si = &s.si;
  a.sj = &s.sj;
  // a keeps addresses of c, s and the cut vectors, so all of them must outlive its use in psppair.
  a.centre = &c;
  a.lpw = e;
  a.Lt = h.Lt;
  a.Y1 = h.Y1;
  a.Y2 = h.Y2;
  a.F = h.F;
  a.radwork = h.radwork;
  // The head's D is the C-centred table, which becomes T here; a.D is the destination block.
  a.T = h.D;
  a.t = t;
  a.E0max = E0max;
  a.D = dst;
  a.w = h.w;
  return atom;
}

}  // namespace xal
