// Closed-shell exchange-correlation Hessian kernels (modes 1-2 and 3).
#include "dft/xchesnw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dft/dfthess.h"
#include "dft/hesnwutil.h"
#include "dft/xcfock.h"
#include "framework/linalg.h"
#include "framework/timers.h"

namespace xal {

namespace {

using namespace hesnw;

// kOut: pass mode 3 (the grid atom outside the pass). kW: with the
// weight-derivative terms of wt (the grid atom's functions do not move;
// wt.fdp set in pass mode 2); gates then take magnitudes and the weight
// bound.
template <bool kOut, bool kW>
void xches_c(const HesBatch &b, const KernArraysC &k, const HesWorkC &wk, double *fdxc,
             double *hesxc, double *tm, WtPoint wt = {}) {
  // With no kept point nothing is touched, not even the work arrays or the timers.
  if (b.nk < 1) return;
  const int n = b.natoms, n3 = 3 * n, n9 = 9 * n;
  const bool gga = xc_gga(b.ifun);
  const double t = b.thrsh;
  const Pass pass{b.s1, b.s2, b.ncf};
  // Without weight terms gc is -1, which no atom index equals, so the tests against gc below let
  // each atom through.
  const int gc = kW ? wt.gc : -1;
  // When set, fdp is a scratch gradient of 3N entries for one function pair: the terms of all
  // atoms but the grid atom are gathered there first and reach fdxc through complete_pair.
  double *const fdp = kW ? wt.fdp : nullptr;
  // In mode 3 just the pass atoms need density derivatives, because no Hessian is formed.
  // Otherwise all atoms move, except the grid atom when weight terms are on.
  auto moving = [&](int a) { return kOut ? pass.holds(a) : a != gc; };
  // Atoms whose terms a pair collects, and where a pair's terms go.
  const int clo = fdp ? 0 : pass.s1 - 1, chi = fdp ? n : pass.s2;
  // Gives the three entries that a term of this atom is added to, or null when the term is to be
  // dropped. Callers test the screen first and the pointer second, so the slot is worked out just
  // for terms that count.
  auto dst = [&](int atom, std::size_t p0) -> double * {
    if (atom == gc) return nullptr;
    if (fdp) return fdp + 3 * atom;
    return pass.holds(atom) ? pass.at(fdxc, atom, p0) : nullptr;
  };
  for (int kk = 0; kk < b.nk; ++kk) {
    // Two indices run side by side: kk for the compacted kernel arrays, g for arrays by batch
    // point. With keep = {2, 5}, kk = 1 gives g = 4, so dfRa[1] belongs with w[4].
    const int g = b.keep[kk] - 1;
    const double m = b.pbound[g], w = b.w[g];
    const int e0 = b.ipt[g], e1 = b.ipt[g + 1];
    const double c1 = w * k.dfRa[kk];
    double *wg = kW ? wt.wgrad + std::size_t(n3) * std::size_t(g) : nullptr;
    const double *wh =
        kW && !kOut ? wt.whess + std::size_t(n3) * std::size_t(n3) * std::size_t(g) : nullptr;
    if (!gga) {
      const double c2 = w * k.d2fRaRa[kk];
      double wdm = 0.0;  // largest weight coefficient
      if constexpr (kW) {
        // In this branch the weight derivatives are multiplied by the potential in place, so the
        // caller's array is changed and a point must not be listed twice in keep. The
        // gradient-corrected branch leaves wg as it came.
        for (int c = 0; c < n; ++c)
          if (c != gc)
            for (int a = 0; a < 3; ++a) wg[3 * c + a] *= k.dfRa[kk];
        wdm = weight_max(n, gc, wg, moving);
      }
      rzero(wk.rhod1, n3);
      if (!kOut) rzero(wk.rhod2, n3 * n3);
      double t0 = cpusecs();
      // The first derivatives also serve the weight terms (2 wdm rhod1).
      const double sr = std::max(std::abs(c2), 2.0 * wdm);
      // A factor that is practically zero switches its loop work off. It also keeps the divisions
      // below from running on a vanishing denominator; kOff then stands in for the ratio.
      const bool on1 = sr > kTiny, on2 = !kOut && std::abs(c1) > kTiny;
      const double r2 = on1 ? t / sr : kOff, r1 = on2 ? t / std::abs(c1) : kOff;
      if (on1 || on2) {
        for (int i = e0; i < e1; ++i) {
          const int mu = b.idx[i], ai = b.atmap[mu - 1] - 1;
          if (!moving(ai)) continue;
          const double pm = b.rowb[mu - 1];
          const double *gi = b.grd + 3 * i;
          const double g1i = max3(gi);
          // bb bounds one contribution to rhod1. The row is needed if it can matter in the Fock
          // response, sr bb m m > t, or in the Hessian's product of two first derivatives, sr bb
          // bb > t. With t = 1e-12, sr = 0.01 and m = 0.1, r2 is 1e-10 and the first test becomes
          // bb > 1e-8.
          const double bb = g1i * pm * m;
          const bool d1 = on1 && (bb > r2 / (m * m) || bb * bb > r2);
          const bool d2 = on2 && pm * m * m > r1;
          if (!d1 && !d2) continue;
          const double *hi = b.der2 + 6 * i;
          for (int j = e0; j < e1; ++j) {
            const int nu = b.idx[j], bj = b.atmap[nu - 1] - 1;
            const double P = packed(b.p, mu, nu), pv = P * b.val[j];
            // The minus sign is there because a function moves with its nucleus, so its nuclear
            // derivative is the opposite of its gradient. Second derivatives carry two such signs
            // and are added with a plus.
            if (d1)
              for (int a = 0; a < 3; ++a) wk.rhod1[3 * ai + a] -= pv * gi[a];
            if (d2 && r1 < std::abs(pv) * m) add_second(wk.rhod2, n3, ai, pv, hi);
            // The blocks with ai > bj are left out, as the Hessian takes just the upper ones. Both
            // loops run over the full list, so the swapped pair supplies the block from the other
            // side.
            if (d2 && ai <= bj && bj != gc && r1 < std::abs(P) * g1i * m)
              add_outer(wk.rhod2, n3, ai, bj, P, gi, b.grd + 3 * j);
          }
        }
      }
      double t1 = cpusecs();
      tm[0] += t1 - t0;
      const double d1max = largest(n3, wk.rhod1);
      // Whole-point screen for the Fock terms, with m in place of both function values. For t =
      // 1e-12 and m = 1e-3, a c1 of 1e-5 gives 1e-11 and passes, while 1e-7 gives 1e-13 and, if
      // the other two are small as well, skips the point.
      if (t <= std::max({std::abs(c1) * m * m, std::abs(c2) * d1max * m * m, wdm * m * m})) {
        for (int i = e0; i < e1; ++i) {
          const int mu = b.idx[i], ai = b.atmap[mu - 1] - 1;
          const double pi = b.val[i];
          const double *gi = b.grd + 3 * i;
          const double e1p = std::abs(c1 * pi), e1g = std::abs(c1) * max3(gi);
          // Row screen: m stands for the partner function, which is not known yet, so dividing t
          // by m once replaces a product in each term.
          if (!(t / m < std::max({e1p, e1g, std::abs(c2 * pi) * d1max, wdm * std::abs(pi)})))
            continue;
          const bool second = e1p > t / m;
          // Each pair is visited once, so the derivatives of both functions have to be added here:
          // first that of mu, then that of nu.
          for (int j = e0; j <= i; ++j) {
            const int nu = b.idx[j], bj = b.atmap[nu - 1] - 1;
            const double pj = b.val[j];
            const std::size_t p0 = pair0(mu, nu);
            // The scratch must start from zero for each pair, since complete_pair hands on
            // whatever it holds.
            if (fdp) rzero(fdp, n3);
            double *f;
            if (t < std::abs(pj) * e1g && (f = dst(ai, p0)))
              for (int a = 0; a < 3; ++a) f[a] -= c1 * gi[a] * pj;
            if (second && (f = dst(bj, p0))) {
              const double *gj = b.grd + 3 * j;
              for (int a = 0; a < 3; ++a) f[a] -= c1 * pi * gj[a];
            }
            // Response of the potential to the moving density. It is added with a plus because
            // rhod1 already carries the minus sign.
            const double q = c2 * pi * pj;
            if (t < std::abs(q) * d1max)
              for (int cc = clo; cc < chi; ++cc)
                if ((f = dst(cc, p0)))
                  for (int a = 0; a < 3; ++a) f[a] += wk.rhod1[3 * cc + a] * q;
            // These terms have no pair screen of their own; wg already contains the potential, so
            // the product with the two function values completes them.
            if constexpr (kW) {
              for (int cc = clo; cc < chi; ++cc)
                if ((f = dst(cc, p0)))
                  for (int a = 0; a < 3; ++a) f[a] += wg[3 * cc + a] * pi * pj;
              // The grid atom's entries are still zero at this point because dst refused them, so
              // this call has to come after the last term of the pair.
              if (fdp) complete_pair(fdp, n, gc, pass, fdxc, p0);
            }
          }
        }
      }
      t0 = cpusecs();
      tm[3] += t0 - t1;
      if (!kOut) {
        // The factors of two count both spins, as rhod1 and rhod2 describe one spin's density. The
        // first term is potential times second derivative, the second is the kernel times two
        // first derivatives.
        upper_blocks(n, [&](int r, int cb) {
          const std::size_t at = sq(n3, r, cb);
          hesxc[at] += 2.0 * c1 * wk.rhod2[at] + 2.0 * c2 * wk.rhod1[r] * wk.rhod1[cb];
        });
        if constexpr (kW) add_weight_hessian(hesxc, n, gc, wg, wh, wk.rhod1, 2.0);
        tm[4] += cpusecs() - t0;
      }
      continue;
    }
    // Gradient-corrected branch.
    const double c2 = w * (k.d2fRaRa[kk] + k.d2fRaRb[kk]);
    // In a closed shell the three gradient invariants are equal and change together, so their
    // derivatives merge into single coefficients. For dfGaa = 0.3 and dfGab = 0.2, c3 / w is 0.4,
    // and 2 c3 / w = 0.8 is the same number as vgam below.
    const double c3 = w * (k.dfGaa[kk] + 0.5 * k.dfGab[kk]);
    const double c4 = w * (k.d2fRaGaa[kk] + k.d2fRaGbb[kk] + k.d2fRaGab[kk]);
    // Twice c5 is the change of 2 dfGaa + dfGab when all three invariants change by one, times the
    // weight; twice c4 is its change with the density. This is why both appear doubled in the
    // coefficients below.
    const double c5 =
        w * (k.d2fGaaGaa[kk] + k.d2fGaaGbb[kk] + 2.0 * k.d2fGaaGab[kk] + 0.5 * k.d2fGabGab[kk]);
    const double *gr = b.ga + 3 * g;
    // Unweighted potentials of the weight terms and their bound.
    const double vgam = 2.0 * k.dfGaa[kk] + k.dfGab[kk];
    const double wdm = kW ? weight_max(n, gc, wg, moving) : 0.0;
    // rhod2 enters the Hessian multiplied by c1, so with weight terms on it is not collected when
    // c1 is negligible. Without them it is collected regardless.
    const bool fe = !kW || std::abs(c1) > kTiny;
    rzero(wk.rhod1, n3);
    rzero(wk.grhod1, n9);
    if (!kOut) {
      rzero(wk.rhod2, n3 * n3);
      rzero(wk.grhod2, n9 * n3);
    }
    double t0 = cpusecs();
    for (int i = e0; i < e1; ++i) {
      const int mu = b.idx[i], ai = b.atmap[mu - 1] - 1;
      if (!moving(ai)) continue;
      const double pm = b.rowb[mu - 1];
      // A row of vanishing density is dropped before pm is used as a divisor.
      if (!(pm > kTiny)) continue;
      const double *gi = b.grd + 3 * i;
      const double *hi = b.der2 + 6 * i;
      const double g1i = max3(gi), g2i = max6(hi);
      if (!(t / (pm * m) <= m + g2i)) continue;
      // Third derivatives are needed just for grhod2, so mode 3 does not touch der3.
      const double *ti = kOut ? nullptr : b.der3 + 10 * i;
      for (int j = e0; j < e1; ++j) {
        const int nu = b.idx[j], bj = b.atmap[nu - 1] - 1;
        const double P = packed(b.p, mu, nu), pj = b.val[j], pv = P * pj, ap = std::abs(P);
        const double *gj = b.grd + 3 * j;
        const double g1j = max3(gj);
        if (t < g1i * std::abs(pv))
          for (int a = 0; a < 3; ++a) wk.rhod1[3 * ai + a] -= pv * gi[a];
        // Derivative of gradient component jj when atom ai moves along a: the gradient may fall on
        // either function, which gives the two products.
        if (t < (g1j * g1i + std::abs(pj) * g2i) * ap)
          for (int a = 0; a < 3; ++a)
            for (int jj = 0; jj < 3; ++jj)
              wk.grhod1[jj + 3 * a + 9 * ai] -= P * (gi[a] * gj[jj] + pj * hi[kD2[a][jj]]);
        if (kOut) continue;
        if (fe && t < std::abs(pv) * g2i) add_second(wk.rhod2, n3, ai, pv, hi);
        // Both nuclear derivatives fall on mu here, which calls for third derivatives; the screen
        // uses the point bound m in their place.
        if (t < (std::abs(pj) * m + g1j * g2i) * ap)
          for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
              for (int jj = 0; jj < 3; ++jj)
                wk.grhod2[grow(n, jj, x, ai) + std::size_t(n9) * std::size_t(3 * ai + y)] +=
                    P * (hi[kD2[x][y]] * gj[jj] + pj * ti[kD3[x][y][jj]]);
        if (ai > bj || bj == gc) continue;
        if (fe && t < g1j * ap * g1i) add_outer(wk.rhod2, n3, ai, bj, P, gi, gj);
        // One derivative falls on each function, and the gradient component on either of them, so
        // no third derivatives occur.
        if (t < ap * (m * g1i + g1j * g2i)) {
          const double *hj = b.der2 + 6 * j;
          for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
              for (int jj = 0; jj < 3; ++jj)
                wk.grhod2[grow(n, jj, x, ai) + std::size_t(n9) * std::size_t(3 * bj + y)] +=
                    P * (hi[kD2[x][jj]] * gj[y] + gi[x] * hj[kD2[jj][y]]);
        }
      }
    }
    double t1 = cpusecs();
    tm[0] += t1 - t0;
    // Product rule for the squared density gradient: its derivative is twice the gradient times
    // the gradient's derivative. This needs the finished grhod1, hence a loop after the
    // accumulation.
    for (int a = 0; a < n3; ++a) {
      const double *gd = wk.grhod1 + 3 * a;
      wk.gamd1[a] = 2.0 * (gr[0] * gd[0] + gr[1] * gd[1] + gr[2] * gd[2]);
    }
    if (!kOut)
      upper_blocks(n, [&](int ra, int cb) {
        // Second derivative of the same square: the product of two first derivatives plus the
        // gradient times the second one, the sum doubled.
        double s = 0.0;
        for (int jj = 0; jj < 3; ++jj)
          s += wk.grhod1[jj + 3 * ra] * wk.grhod1[jj + 3 * cb] +
               gr[jj] * wk.grhod2[std::size_t(jj + 3 * ra) + std::size_t(n9) * std::size_t(cb)];
        wk.gamd2[sq(n3, ra, cb)] = 2.0 * s;
      });
    t0 = cpusecs();
    tm[1] += t0 - t1;
    // Derivatives of the two weighted potentials. The vector one has two parts, because both its
    // coefficient and the density gradient it multiplies change.
    for (int a = 0; a < n3; ++a) {
      wk.vrhod1[a] = c4 * wk.gamd1[a] + c2 * wk.rhod1[a];
      const double s = 2.0 * c5 * wk.gamd1[a] + 2.0 * c4 * wk.rhod1[a];
      for (int jj = 0; jj < 3; ++jj)
        wk.vgrhod1[jj + 3 * a] = gr[jj] * s + 2.0 * c3 * wk.grhod1[jj + 3 * a];
    }
    t1 = cpusecs();
    tm[2] += t1 - t0;
    const double G[3] = {2.0 * c3 * gr[0], 2.0 * c3 * gr[1], 2.0 * c3 * gr[2]};
    const double zmax = largest(n3, wk.vrhod1), wmax = largest(n9, wk.vgrhod1);
    const double gs = sum3<kW>(G[0], G[1], G[2]);
    // Weight terms: |dra| phi phi + |Vgam| |g| |grad(phi phi)| times wdm.
    const double cw = 2.0 * m * m * std::abs(vgam) * sum3<true>(gr[0], gr[1], gr[2]);
    if (t <= std::max({(6.0 * wmax + zmax) * m * m, m * m * (std::abs(c1) + 2.0 * gs),
                       (m * m * std::abs(k.dfRa[kk]) + cw) * wdm})) {
      for (int i = e0; i < e1; ++i) {
        const int mu = b.idx[i], ai = b.atmap[mu - 1] - 1;
        const double pi = b.val[i];
        const double *gi = b.grd + 3 * i;
        const double *hi = b.der2 + 6 * i;
        const double g1i = max3(gi);
        // The pair's matrix element is vm pj + pi hn. Here vm and its derivative dm collect what
        // depends on mu alone, so the inner loop has just short products left.
        const double vm = c1 * pi + G[0] * gi[0] + G[1] * gi[1] + G[2] * gi[2];
        double dm[3];
        for (int a = 0; a < 3; ++a)
          dm[a] = c1 * gi[a] + G[0] * hi[kD2[0][a]] + G[1] * hi[kD2[1][a]] + G[2] * hi[kD2[2][a]];
        const double md = max3(dm);
        if (!(t < std::max({(gs * g1i + md) * m, gs * std::abs(pi) * m + m * std::abs(vm),
                            m * ((std::abs(pi) + g1i) * 3.0 * wmax + zmax * std::abs(pi)),
                            (std::abs(pi * k.dfRa[kk]) * m + cw) * wdm})))
          continue;
        for (int j = e0; j <= i; ++j) {
          const int nu = b.idx[j], bj = b.atmap[nu - 1] - 1;
          const double pj = b.val[j];
          const double *gj = b.grd + 3 * j;
          const double hn = G[0] * gj[0] + G[1] * gj[1] + G[2] * gj[2];
          const std::size_t p0 = pair0(mu, nu);
          if (fdp) rzero(fdp, n3);
          double *f;
          if (t < std::abs(hn) * g1i + std::abs(pj) * md && (f = dst(ai, p0)))
            for (int a = 0; a < 3; ++a) f[a] -= dm[a] * pj + gi[a] * hn;
          if (t < max3(gj) * std::abs(vm) + gs * std::abs(pi) * m && (f = dst(bj, p0))) {
            const double *hj = b.der2 + 6 * j;
            for (int a = 0; a < 3; ++a)
              f[a] -= pi * (G[0] * hj[kD2[0][a]] + G[1] * hj[kD2[1][a]] + G[2] * hj[kD2[2][a]]) +
                      vm * gj[a];
          }
          const double q = pi * pj;
          const double dq[3] = {gi[0] * pj + pi * gj[0], gi[1] * pj + pi * gj[1],
                                gi[2] * pj + pi * gj[2]};
          if (t < sum3<kW>(dq[0], dq[1], dq[2]) * wmax + std::abs(q) * zmax)
            for (int cc = clo; cc < chi; ++cc)
              if ((f = dst(cc, p0)))
                for (int a = 0; a < 3; ++a) {
                  // The three gradient components of one atom and direction lie together, so they
                  // are contracted directly with the gradient of the function product.
                  const double *vg = wk.vgrhod1 + 3 * (a + 3 * cc);
                  f[a] += vg[0] * dq[0] + vg[1] * dq[1] + vg[2] * dq[2] + wk.vrhod1[3 * cc + a] * q;
                }
          if constexpr (kW) {
            // u is the pair's matrix element at this point without the weight, so multiplying it
            // by the raw weight derivative gives the missing term.
            const double u =
                q * k.dfRa[kk] + vgam * (gr[0] * dq[0] + gr[1] * dq[1] + gr[2] * dq[2]);
            if (t < std::abs(u) * wdm)
              for (int cc = clo; cc < chi; ++cc)
                if ((f = dst(cc, p0)))
                  for (int a = 0; a < 3; ++a) f[a] += wg[3 * cc + a] * u;
            if (fdp) complete_pair(fdp, n, gc, pass, fdxc, p0);
          }
        }
      }
    }
    t0 = cpusecs();
    tm[3] += t0 - t1;
    // Mode 3 ends here: it has no second derivatives and hesxc is null.
    if (kOut) continue;
    upper_blocks(n, [&](int ra, int cb) {
      const std::size_t at = sq(n3, ra, cb);
      hesxc[at] += 2.0 * c3 * wk.gamd2[at] + 2.0 * c1 * wk.rhod2[at] +
                   (2.0 * c5 * wk.gamd1[ra] + 2.0 * c4 * wk.rhod1[ra]) * wk.gamd1[cb] +
                   (2.0 * c4 * wk.gamd1[ra] + 2.0 * c2 * wk.rhod1[ra]) * wk.rhod1[cb];
    });
    // vrhod1 is reused as scratch, which is possible because the Fock loop above has finished
    // reading it. Both spins are already in this sum, hence the factor 1.0 where the local branch
    // passes 2.0.
    if constexpr (kW) {
      // The first-order change of the energy density, unweighted.
      for (int a = 0; a < n3; ++a)
        wk.vrhod1[a] = 2.0 * k.dfRa[kk] * wk.rhod1[a] + vgam * wk.gamd1[a];
      add_weight_hessian(hesxc, n, gc, wg, wh, wk.vrhod1, 1.0);
    }
    tm[4] += cpusecs() - t0;
  }
}

}  // namespace

void XCHesNW(const HesBatch &b, const KernArraysC &k, const HesWorkC &wk, int gridatom,
             double *fdxc, double *hesxc, double *timers) {
  (void)gridatom;
  xches_c<false, false>(b, k, wk, fdxc, hesxc, timers);
}

// The null Hessian is never read, as the mode 3 instance leaves each point before its Hessian
// part.
void XCHesNWo(const HesBatch &b, const KernArraysC &k, const HesWorkC &wk, int gridatom,
              double *fdxc, double *timers) {
  (void)gridatom;
  xches_c<true, false>(b, k, wk, fdxc, nullptr, timers);
}

void XCHesWAll(const HesWeightBatch &hb) {
  xches_c<false, true>(*hb.batch, *hb.kc, *hb.wc, hb.fdxc, hb.hesxc, hb.timers,
                       weight_point(hb, 1, "XCHesWAll"));
}

// Differs from XCHesWAll just in the mode given to weight_point, which is what brings in the pair
// scratch.
void cwmphf(const HesWeightBatch &hb) {
  xches_c<false, true>(*hb.batch, *hb.kc, *hb.wc, hb.fdxc, hb.hesxc, hb.timers,
                       weight_point(hb, 2, "cwmphf"));
}

void cwmpf(const HesWeightBatch &hb) {
  xches_c<true, true>(*hb.batch, *hb.kc, *hb.wc, hb.fdxc, nullptr, hb.timers,
                      weight_point(hb, 3, "cwmpf"));
}

}  // namespace xal
