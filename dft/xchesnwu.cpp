// Open-shell exchange-correlation Hessian kernels (modes 1-2 and 3).
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dft/dfthess.h"
#include "dft/hesnwutil.h"
#include "dft/xcfock.h"
#include "dft/xchesnw.h"
#include "framework/linalg.h"
#include "framework/timers.h"

namespace xal {

namespace {

using namespace hesnw;

// The weighted kernel values of a kept point, the variables q = ra, rb,
// gaa, gbb, gab: first derivatives W[q] and second ones WW[q][q'].
struct Wk {
  // WW is filled symmetrically, so a full row times the five density changes gives the change of
  // one first derivative.
  double W[5], WW[5][5];
};

// Gathers the arrays of kept point i (a compacted index) times its weight. All entries start at
// zero, so for a local functional those of the gradient invariants stay zero.
Wk weighted(const KernArraysU &k, int i, double w, bool gga) {
  Wk c{};
  c.W[0] = w * k.dfRa[i];
  c.W[1] = w * k.dfRb[i];
  // Writes both triangles at once, as the sums over q further down read whole rows.
  auto set = [&](int a, int b, const double *v) { c.WW[a][b] = c.WW[b][a] = w * v[i]; };
  set(0, 0, k.d2fRaRa);
  set(1, 1, k.d2fRbRb);
  set(0, 1, k.d2fRaRb);
  if (gga) {  // local functionals have only the first five arrays
    c.W[2] = w * k.dfGaa[i];
    c.W[3] = w * k.dfGbb[i];
    c.W[4] = w * k.dfGab[i];
    set(0, 2, k.d2fRaGaa);
    set(0, 3, k.d2fRaGbb);
    set(0, 4, k.d2fRaGab);
    set(1, 2, k.d2fRbGaa);
    set(1, 3, k.d2fRbGbb);
    set(1, 4, k.d2fRbGab);
    set(2, 2, k.d2fGaaGaa);
    set(2, 3, k.d2fGaaGbb);
    set(2, 4, k.d2fGaaGab);
    set(3, 3, k.d2fGbbGbb);
    set(3, 4, k.d2fGbbGab);
    set(4, 4, k.d2fGabGab);
  }
  return c;
}

// kOut: pass mode 3; kW: with the weight-derivative terms of wt (as the
// closed-shell kernels, dft/xchesnw.cpp).
template <bool kOut, bool kW>
void xches_u(const HesBatch &b, const KernArraysU &k, const HesWorkU &wk, double *fa, double *fb,
             double *hesxc, double *tm, WtPoint wt = {}) {
  if (b.nk < 1) return;
  const int n = b.natoms, n3 = 3 * n, n9 = 9 * n;
  const std::size_t nn = std::size_t(n3) * std::size_t(n3);
  const bool gga = xc_gga(b.ifun);
  const double t = b.thrsh;
  const Pass pass{b.s1, b.s2, b.ncf};
  // Spin 0 is alpha and spin 1 beta in all these pairs, so one loop over s serves both.
  double *rhod1[2] = {wk.rhod1a, wk.rhod1b};
  double *rhod2[2] = {wk.rhod2a, wk.rhod2b};
  double *grhod1[2] = {wk.grhod1a, wk.grhod1b};
  double *grhod2[2] = {wk.grhod2a, wk.grhod2b};
  double *vrhod1[2] = {wk.vrhod1a, wk.vrhod1b};
  double *vgrhod1[2] = {wk.vgrhod1a, wk.vgrhod1b};
  double *fd[2] = {fa, fb};
  const double *P[2] = {b.p, b.pb};
  const int gc = kW ? wt.gc : -1;
  // Scratch gradients of one function pair, one per spin. The tests on fdp[0] decide for both, so
  // the two have to be set together.
  double *const fdp[2] = {kW ? wt.fdp : nullptr, kW ? wt.fdpb : nullptr};
  // Mode 3 moves just the pass atoms; the other modes move all atoms, leaving out the grid atom
  // when weight terms are on.
  auto moving = [&](int a) { return kOut ? pass.holds(a) : a != gc; };
  const int clo = fdp[0] ? 0 : pass.s1 - 1, chi = fdp[0] ? n : pass.s2;
  // Null means that the term is dropped: the atom is the grid atom of a weighted run, or it lies
  // outside the pass and there is no scratch to collect it.
  auto dst = [&](int s, int atom, std::size_t p0) -> double * {
    if (atom == gc) return nullptr;
    if (fdp[0]) return fdp[s] + 3 * atom;
    return pass.holds(atom) ? pass.at(fd[s], atom, p0) : nullptr;
  };
  for (int kk = 0; kk < b.nk; ++kk) {
    // g selects the arrays by batch point (weights, bounds, gradients, weight derivatives), while
    // kk selects the compacted kernel arrays.
    const int g = b.keep[kk] - 1;
    const double m = b.pbound[g];
    const int e0 = b.ipt[g], e1 = b.ipt[g + 1];
    const Wk c = weighted(k, kk, b.w[g], gga);
    const double *wg = kW ? wt.wgrad + std::size_t(n3) * std::size_t(g) : nullptr;
    const double *wh = kW && !kOut ? wt.whess + nn * std::size_t(g) : nullptr;
    // The unweighted potentials are kept apart, because in the weight terms the derivative of the
    // weight takes the place of the weight itself.
    const double dr[2] = {k.dfRa[kk], k.dfRb[kk]};
    // The weight terms' bound: the largest weight derivative times the
    // largest potential.
    const double wdm = kW ? weight_max(n, gc, wg, moving) : 0.0;
    // Unlike the closed-shell local branch, wg is not scaled here: two spins have two potentials,
    // so the larger one goes into the bound and each is multiplied in later.
    const double wc1 = std::max(std::abs(dr[0]), std::abs(dr[1]));
    if (!gga) {
      // Bounds the change of either spin's potential per unit change of both densities: the larger
      // diagonal element plus the coupling between the spins.
      const double fmax =
          std::max(std::abs(c.WW[0][0]), std::abs(c.WW[1][1])) + std::abs(c.WW[0][1]);
      const double vmax = std::max(std::abs(c.W[0]), std::abs(c.W[1]));
      for (int s = 0; s < 2; ++s) {
        rzero(rhod1[s], n3);
        if (!kOut) rzero(rhod2[s], int(nn));
      }
      double t0 = cpusecs();
      // The first derivatives also serve the weight terms.
      const double fr = std::max(fmax, wc1 * wdm);
      // Work whose factor is negligible is switched off, which also avoids dividing t by it. Mode
      // 3 needs no second derivatives, so von is false there.
      const bool fon = fr > kTiny, von = !kOut && vmax > kTiny;
      const double rf = fon ? t / fr : kOff, rv = von ? t / vmax : kOff;
      if (fon || von)
        for (int i = e0; i < e1; ++i) {
          const int mu = b.idx[i], ai = b.atmap[mu - 1] - 1;
          if (!moving(ai)) continue;
          // Doubled like the density elements pv below, so that the row bound and the elements
          // stay on the same scale.
          const double dm = 2.0 * b.rowb[mu - 1];
          const double *gi = b.grd + 3 * i;
          const double gmu = max3(gi), bb = gmu * dm * m;
          // The first test is for the Fock response, where rhod1 meets two function values; the
          // second is for the Hessian, where two first derivatives are multiplied.
          const bool d1 = fon && (rf / (m * m) < 2.0 * bb || rf < bb * bb);
          const bool d2 = von && rv < dm * m * m;
          if (!d1 && !d2) continue;
          const double *hi = b.der2 + 6 * i;
          for (int j = e0; j < e1; ++j) {
            const int nu = b.idx[j], bj = b.atmap[nu - 1] - 1;
            // The density is the sum of P phi_mu phi_nu over both orders of a pair, but just mu is
            // differentiated here, so the factor two supplies the other order. For a single
            // function with P = 0.5, value 0.2 and slope 0.3, rhod1 gets -(2 x 0.5) x 0.2 x 0.3 =
            // -0.06.
            const double pv[2] = {2.0 * packed(P[0], mu, nu), 2.0 * packed(P[1], mu, nu)};
            const double pj = b.val[j];
            const bool dd = d2 && rv < std::max(std::abs(pv[0] * pj), std::abs(pv[1] * pj)) * m;
            // The 0.5 takes the doubling out again, so this screen works with the plain density
            // element. Lower blocks and the grid atom's column are left out.
            const bool dx =
                d2 && ai <= bj && bj != gc &&
                rv < 0.5 * std::max(std::abs(pv[0]), std::abs(pv[1])) * gmu * m;
            const double *gj = b.grd + 3 * j;
            for (int s = 0; s < 2; ++s) {
              if (d1)
                for (int a = 0; a < 3; ++a) rhod1[s][3 * ai + a] -= pv[s] * pj * gi[a];
              if (dd) add_second(rhod2[s], n3, ai, pv[s] * pj, hi);
              if (dx) add_outer(rhod2[s], n3, ai, bj, pv[s], gi, gj);
            }
          }
        }
      double t1 = cpusecs();
      tm[0] += t1 - t0;
      // Each spin's potential answers to both densities through the coupling WW[0][1]. These sums
      // need both rhod1 arrays complete, and they serve the Fock loop as well as the Hessian.
      for (int a = 0; a < n3; ++a) {
        vrhod1[0][a] = c.WW[0][0] * rhod1[0][a] + c.WW[0][1] * rhod1[1][a];
        vrhod1[1][a] = c.WW[1][1] * rhod1[1][a] + c.WW[0][1] * rhod1[0][a];
      }
      const double dvmax = std::max(largest(n3, vrhod1[0]), largest(n3, vrhod1[1]));
      // The point is skipped when even the largest response, potential or weight term, with m for
      // both function values, stays below the threshold.
      if (t <= std::max({dvmax * m * m, vmax * m * m, wc1 * wdm * m * m}))
        for (int i = e0; i < e1; ++i) {
          const int mu = b.idx[i], ai = b.atmap[mu - 1] - 1;
          const double pi = b.val[i];
          const double *gi = b.grd + 3 * i;
          const double gmu = max3(gi);
          const double am = std::max(std::abs(c.W[0] * pi), std::abs(c.W[1] * pi));
          const bool nsw = t / m < am;
          // The same test for one row, where m now stands just for the partner function or its
          // gradient.
          if (!(t / m < std::max({std::abs(pi) * dvmax, gmu * vmax, am, wc1 * wdm * std::abs(pi)})))
            continue;
          for (int j = e0; j <= i; ++j) {
            const int nu = b.idx[j], bj = b.atmap[nu - 1] - 1;
            const double pj = b.val[j];
            const double *gj = b.grd + 3 * j;
            const std::size_t p0 = pair0(mu, nu);
            // The switches use the larger of the two spins, so both matrices receive the same set
            // of terms for a pair.
            const bool ta = t < std::abs(pj) * gmu * vmax;
            const bool tb = nsw;
            const bool tc = t < std::abs(pi * pj) * dvmax;
            for (int s = 0; s < 2; ++s) {
              // Cleared for each pair and spin, because complete_pair at the end of the loop body
              // passes on the full scratch.
              if (fdp[s]) rzero(fdp[s], n3);
              double *f;
              if (ta && (f = dst(s, ai, p0)))
                for (int a = 0; a < 3; ++a) f[a] -= c.W[s] * gi[a] * pj;
              if (tb && (f = dst(s, bj, p0)))
                for (int a = 0; a < 3; ++a) f[a] -= c.W[s] * pi * gj[a];
              if (tc)
                for (int cc = clo; cc < chi; ++cc)
                  if ((f = dst(s, cc, p0)))
                    for (int a = 0; a < 3; ++a) f[a] += pi * pj * vrhod1[s][3 * cc + a];
              if constexpr (kW) {
                // wg is raw, so the spin's own unweighted potential is multiplied in here.
                for (int cc = clo; cc < chi; ++cc)
                  if ((f = dst(s, cc, p0)))
                    for (int a = 0; a < 3; ++a) f[a] += dr[s] * pi * pj * wg[3 * cc + a];
                if (fdp[s]) complete_pair(fdp[s], n, gc, pass, fd[s], p0);
              }
            }
          }
        }
      t0 = cpusecs();
      tm[3] += t0 - t1;
      if (!kOut) {
        // Chain rule per spin: the change of the potential times the change of the density, plus
        // the potential times the density's second derivative. No factors of two, since both spins
        // are summed explicitly.
        upper_blocks(n, [&](int ra, int cb) {
          const std::size_t at = sq(n3, ra, cb);
          double h = 0.0;
          for (int s = 0; s < 2; ++s) h += vrhod1[s][ra] * rhod1[s][cb] + c.W[s] * rhod2[s][at];
          hesxc[at] += h;
        });
        if constexpr (kW) {
          // From here on vrhod1[0] holds the first-order change of the unweighted energy density.
          // The Hessian sum above has to be done first, as it still reads the potential changes
          // from this array.
          for (int a = 0; a < n3; ++a) vrhod1[0][a] = dr[0] * rhod1[0][a] + dr[1] * rhod1[1][a];
          add_weight_hessian(hesxc, n, gc, wg, wh, vrhod1[0], 1.0);
        }
        tm[4] += cpusecs() - t0;
      }
      continue;
    }
    // Gradient-corrected branch.
    const double *gs[2] = {b.ga + 3 * g, b.gb + 3 * g};
    for (int s = 0; s < 2; ++s) {
      rzero(rhod1[s], n3);
      rzero(grhod1[s], n9);
      if (!kOut) {
        rzero(rhod2[s], int(nn));
        rzero(grhod2[s], n9 * n3);
      }
    }
    // Without first derivatives in the gradient invariants the costly grhod2 is not needed. grhod1
    // is still formed, because the second kernel derivatives may use it.
    const bool gon = std::max({std::abs(c.W[2]), std::abs(c.W[3]), std::abs(c.W[4])}) > kTiny;
    double t0 = cpusecs();
    for (int i = e0; i < e1; ++i) {
      const int mu = b.idx[i], ai = b.atmap[mu - 1] - 1;
      const double dm = 2.0 * b.rowb[mu - 1];
      // Vanishing rows go first, since dm is a divisor in the next screen.
      if (!(dm > kTiny)) continue;
      if (!moving(ai)) continue;
      const double *gi = b.grd + 3 * i;
      const double *hi = b.der2 + 6 * i;
      const double gmu = max3(gi), hmu = max6(hi);
      // m stands for the value or gradient of the partner function and hmu for the second
      // derivatives of mu. The negated test also drops the row when the division gives infinity.
      if (!(t / (dm * m) <= m + hmu)) continue;
      // The third derivatives are read just for t4_, which is false in mode 3, so the null pointer
      // is not followed there.
      const double *ti = kOut ? nullptr : b.der3 + 10 * i;
      for (int j = e0; j < e1; ++j) {
        const int nu = b.idx[j], bj = b.atmap[nu - 1] - 1;
        const double pv[2] = {2.0 * packed(P[0], mu, nu), 2.0 * packed(P[1], mu, nu)};
        const double pj = b.val[j];
        const double *gj = b.grd + 3 * j;
        const double gnu = max3(gj);
        // The larger spin decides for both, so the loop over s below adds the same terms to each.
        const double p2 = std::max(std::abs(pv[0]), std::abs(pv[1]));
        const double p1 = std::max(std::abs(pv[0] * pj), std::abs(pv[1] * pj));
        const bool t1_ = t < gmu * p1;
        const bool t2_ = t < (std::abs(pj) * hmu + gnu * gmu) * p2;
        // These four switches belong to the second derivatives and are off in mode 3. The last
        // two, with one derivative on each function, are limited to upper blocks, and those
        // filling grhod2 also need gon.
        const bool t3_ = !kOut && t < p1 * hmu;
        const bool t4_ = !kOut && gon && t < (std::abs(pj) * m + gnu * hmu) * p2;
        const bool t5_ = !kOut && ai <= bj && bj != gc && t < p2 * gnu * gmu;
        const bool t6_ = !kOut && ai <= bj && bj != gc && gon && t < p2 * (gnu * hmu + m * gmu);
        const double *hj = b.der2 + 6 * j;
        for (int s = 0; s < 2; ++s) {
          const double ps = pv[s];
          if (t1_)
            for (int a = 0; a < 3; ++a) rhod1[s][3 * ai + a] -= ps * pj * gi[a];
          // The gradient component cc may act on either function of the product, which gives the
          // two terms.
          if (t2_)
            for (int a = 0; a < 3; ++a)
              for (int cc = 0; cc < 3; ++cc)
                grhod1[s][cc + 3 * a + 9 * ai] -= ps * (pj * hi[kD2[cc][a]] + gi[a] * gj[cc]);
          if (t3_) add_second(rhod2[s], n3, ai, ps * pj, hi);
          // Both nuclear derivatives act on mu, so the target is the diagonal block of its atom;
          // the two minus signs cancel.
          if (t4_)
            for (int y = 0; y < 3; ++y)
              for (int x = 0; x < 3; ++x)
                for (int cc = 0; cc < 3; ++cc)
                  grhod2[s][grow(n, cc, x, ai) + std::size_t(n9) * std::size_t(3 * ai + y)] +=
                      ps * (pj * ti[kD3[cc][x][y]] + hi[kD2[x][y]] * gj[cc]);
          if (t5_) add_outer(rhod2[s], n3, ai, bj, ps, gi, gj);
          // One nuclear derivative acts on mu along x and the other on nu along y, so the column
          // belongs to atom bj.
          if (t6_)
            for (int y = 0; y < 3; ++y)
              for (int x = 0; x < 3; ++x)
                for (int cc = 0; cc < 3; ++cc)
                  grhod2[s][grow(n, cc, x, ai) + std::size_t(n9) * std::size_t(3 * bj + y)] +=
                      ps * (hi[kD2[cc][x]] * gj[y] + gi[x] * hj[kD2[cc][y]]);
        }
      }
    }
    double t1 = cpusecs();
    tm[0] += t1 - t0;
    const double *ra = gs[0], *rb = gs[1];
    // The aa and bb invariants are squares, so their derivatives have a factor two. The mixed one
    // is a product of two different gradients and gets one term from each instead.
    for (int a = 0; a < n3; ++a) {
      const double *da = grhod1[0] + 3 * a;
      const double *db = grhod1[1] + 3 * a;
      wk.gamd1aa[a] = 2.0 * (ra[0] * da[0] + ra[1] * da[1] + ra[2] * da[2]);
      wk.gamd1bb[a] = 2.0 * (rb[0] * db[0] + rb[1] * db[1] + rb[2] * db[2]);
      wk.gamd1ab[a] = rb[0] * da[0] + rb[1] * da[1] + rb[2] * da[2] + ra[0] * db[0] +
                      ra[1] * db[1] + ra[2] * db[2];
    }
    if (!kOut) {
      // The Hessian sum below reads all three arrays whatever the switches were, so those not
      // computed have to be cleared or values of an earlier point would enter it.
      if (!gon) {
        for (double *x : {wk.gamd2aa, wk.gamd2bb, wk.gamd2ab}) rzero(x, int(nn));
      } else {
        const bool abon = std::abs(c.W[4]) > kTiny;
        if (!abon) rzero(wk.gamd2ab, int(nn));
        // Second derivatives of the invariants: gradient times its second derivative plus the
        // product of two first ones. The mixed invariant has four such terms and no factor two.
        upper_blocks(n, [&](int r0, int c0) {
          const std::size_t at = sq(n3, r0, c0);
          double saa = 0.0, sbb = 0.0, sab = 0.0;
          for (int cc = 0; cc < 3; ++cc) {
            const std::size_t yy = std::size_t(cc + 3 * r0) + std::size_t(n9) * std::size_t(c0);
            const double a1 = grhod1[0][cc + 3 * r0], a2 = grhod1[0][cc + 3 * c0];
            const double b1 = grhod1[1][cc + 3 * r0], b2 = grhod1[1][cc + 3 * c0];
            saa += ra[cc] * grhod2[0][yy] + a1 * a2;
            sbb += rb[cc] * grhod2[1][yy] + b1 * b2;
            if (abon) sab += rb[cc] * grhod2[0][yy] + ra[cc] * grhod2[1][yy] + a1 * b2 + b1 * a2;
          }
          wk.gamd2aa[at] = 2.0 * saa;
          wk.gamd2bb[at] = 2.0 * sbb;
          if (abon) wk.gamd2ab[at] = sab;
        });
      }
    }
    t0 = cpusecs();
    tm[1] += t0 - t1;
    // The order must be that of the variables in Wk (ra, rb, gaa, gbb, gab), because the sums over
    // q pair these arrays with W and WW by position.
    const double *dq[5] = {rhod1[0], rhod1[1], wk.gamd1aa, wk.gamd1bb, wk.gamd1ab};
    double *vgam[3] = {wk.vgamd1aa, wk.vgamd1bb, wk.vgamd1ab};
    // First the changes of the five weighted first derivatives, then those of the gradient
    // potentials, which are built from them. vgam therefore has to be filled before vgrhod1 for
    // the same coordinate.
    for (int a = 0; a < n3; ++a) {
      for (int s = 0; s < 2; ++s) {
        double v = 0.0;
        for (int q = 0; q < 5; ++q) v += c.WW[s][q] * dq[q][a];
        vrhod1[s][a] = v;
      }
      for (int gq = 0; gq < 3; ++gq) {
        double v = 0.0;
        for (int q = 0; q < 5; ++q) v += c.WW[2 + gq][q] * dq[q][a];
        vgam[gq][a] = v;
      }
      // Product rule on the vectors G formed below: coefficient times the changed gradient, then
      // changed coefficient times the gradient. The mixed invariant brings in the other spin's
      // gradient.
      for (int cc = 0; cc < 3; ++cc) {
        vgrhod1[0][cc + 3 * a] = 2.0 * c.W[2] * grhod1[0][cc + 3 * a] +
                                 c.W[4] * grhod1[1][cc + 3 * a] + 2.0 * ra[cc] * vgam[0][a] +
                                 rb[cc] * vgam[2][a];
        vgrhod1[1][cc + 3 * a] = 2.0 * c.W[3] * grhod1[1][cc + 3 * a] +
                                 c.W[4] * grhod1[0][cc + 3 * a] + 2.0 * rb[cc] * vgam[1][a] +
                                 ra[cc] * vgam[2][a];
      }
    }
    t1 = cpusecs();
    tm[2] += t1 - t0;
    double G[2][3];
    // Multiplied by the gradient of a function product, G[s] gives the gradient part of that
    // spin's matrix element. With W[2] = 0.1, W[4] = 0.2, ra = 0.5 and rb = 0.3 in one component,
    // G[0] is 0.1 + 0.06 = 0.16.
    for (int cc = 0; cc < 3; ++cc) {
      G[0][cc] = 2.0 * c.W[2] * ra[cc] + c.W[4] * rb[cc];
      G[1][cc] = 2.0 * c.W[3] * rb[cc] + c.W[4] * ra[cc];
    }
    const double dvmax = std::max(largest(n3, vrhod1[0]), largest(n3, vrhod1[1]));
    const double dgmax = std::max(largest(n9, vgrhod1[0]), largest(n9, vgrhod1[1]));
    const double vmax = std::max(std::abs(c.W[0]), std::abs(c.W[1]));
    const double gsum = std::max(sum3<kW>(G[0][0], G[0][1], G[0][2]),
                                 sum3<kW>(G[1][0], G[1][1], G[1][2]));
    // Unweighted gradient potentials of the weight terms and their bound.
    double U[2][3];
    // The same combination as G without the weight, for the terms in which the weight is
    // differentiated.
    for (int cc = 0; cc < 3; ++cc) {
      U[0][cc] = 2.0 * k.dfGaa[kk] * ra[cc] + k.dfGab[kk] * rb[cc];
      U[1][cc] = 2.0 * k.dfGbb[kk] * rb[cc] + k.dfGab[kk] * ra[cc];
    }
    const double cw = 2.0 * m * m *
                      std::max(sum3<true>(U[0][0], U[0][1], U[0][2]),
                               sum3<true>(U[1][0], U[1][1], U[1][2]));
    // Point screen: potentials, their response and the weight terms, each with m in place of the
    // function values and gradients. Passing any one of them is enough.
    if (t <= std::max({(vmax + 2.0 * gsum) * m * m, (dvmax + 6.0 * dgmax) * m * m,
                       (wc1 * m * m + cw) * wdm}))
      for (int i = e0; i < e1; ++i) {
        const int mu = b.idx[i], ai = b.atmap[mu - 1] - 1;
        const double pi = b.val[i];
        const double *gi = b.grd + 3 * i;
        const double *hi = b.der2 + 6 * i;
        const double gmu = max3(gi);
        double T[2], Y[2][3];
        // T is the part of the matrix element that multiplies phi_nu, and Y is its derivative
        // along each direction. Forming them once per row keeps second derivatives of mu out of
        // the inner loop.
        for (int s = 0; s < 2; ++s) {
          T[s] = c.W[s] * pi + G[s][0] * gi[0] + G[s][1] * gi[1] + G[s][2] * gi[2];
          for (int a = 0; a < 3; ++a)
            Y[s][a] = c.W[s] * gi[a] + G[s][0] * hi[kD2[0][a]] + G[s][1] * hi[kD2[1][a]] +
                      G[s][2] * hi[kD2[2][a]];
        }
        const double tmax = std::max(std::abs(T[0]), std::abs(T[1]));
        const double umax = std::max(max3(Y[0]), max3(Y[1]));
        if (!(t < std::max({(dvmax * std::abs(pi) + 3.0 * dgmax * (std::abs(pi) + gmu)) * m,
                            m * tmax + gsum * std::abs(pi) * m, (gsum * gmu + umax) * m,
                            (wc1 * std::abs(pi) * m + cw) * wdm})))
          continue;
        for (int j = e0; j <= i; ++j) {
          const int nu = b.idx[j], bj = b.atmap[nu - 1] - 1;
          const double pj = b.val[j];
          const double *gj = b.grd + 3 * j;
          const double *hj = b.der2 + 6 * j;
          const std::size_t p0 = pair0(mu, nu);
          const double gn[2] = {G[0][0] * gj[0] + G[0][1] * gj[1] + G[0][2] * gj[2],
                                G[1][0] * gj[0] + G[1][1] * gj[1] + G[1][2] * gj[2]};
          // The product of the two functions, followed by its gradient tc; the response and weight
          // terms are built from these two alone.
          const double sp = pi * pj;
          const double tc[3] = {gi[0] * pj + pi * gj[0], gi[1] * pj + pi * gj[1],
                                gi[2] * pj + pi * gj[2]};
          // ta covers the derivative of mu, tb that of nu and tcc the response of the potential.
          // In tb, m replaces the second derivatives of nu, which would cost a search for each
          // pair.
          const bool ta =
              t < std::abs(pj) * umax + std::max(std::abs(gn[0]), std::abs(gn[1])) * gmu;
          const bool tb = t < max3(gj) * tmax + gsum * std::abs(pi) * m;
          const bool tcc = t < std::abs(sp) * dvmax + sum3<kW>(tc[0], tc[1], tc[2]) * dgmax;
          double uw[2] = {0.0, 0.0};
          bool tw = false;
          // uw is each spin's unweighted matrix element at this point. The test takes the larger
          // one with the largest weight derivative, so both spins are added or neither is.
          if constexpr (kW) {
            for (int s = 0; s < 2; ++s)
              uw[s] = dr[s] * sp + U[s][0] * tc[0] + U[s][1] * tc[1] + U[s][2] * tc[2];
            tw = t < std::max(std::abs(uw[0]), std::abs(uw[1])) * wdm;
          }
          for (int s = 0; s < 2; ++s) {
            // The scratch is cleared even if no switch is on, since complete_pair runs for each
            // pair that reaches this loop.
            if (fdp[s]) rzero(fdp[s], n3);
            double *f;
            if (ta && (f = dst(s, ai, p0)))
              for (int a = 0; a < 3; ++a) f[a] -= Y[s][a] * pj + gi[a] * gn[s];
            if (tb && (f = dst(s, bj, p0))) {
              for (int a = 0; a < 3; ++a)
                f[a] -= pi * (G[s][0] * hj[kD2[0][a]] + G[s][1] * hj[kD2[1][a]] +
                              G[s][2] * hj[kD2[2][a]]) +
                        T[s] * gj[a];
            }
            if (tcc)
              for (int cc = clo; cc < chi; ++cc)
                if ((f = dst(s, cc, p0)))
                  for (int a = 0; a < 3; ++a) {
                    // Start of the three gradient components for direction a of atom cc, matching
                    // the index cc + 3a + 9A used when vgrhod1 was filled.
                    const double *vg = vgrhod1[s] + 3 * (a + 3 * cc);
                    f[a] +=
                        vrhod1[s][3 * cc + a] * sp + vg[0] * tc[0] + vg[1] * tc[1] + vg[2] * tc[2];
                  }
            if constexpr (kW) {
              if (tw)
                for (int cc = clo; cc < chi; ++cc)
                  if ((f = dst(s, cc, p0)))
                    for (int a = 0; a < 3; ++a) f[a] += wg[3 * cc + a] * uw[s];
              // This must follow the last term of the pair: the entries of all other atoms are
              // then final, while those of the grid atom are still zero.
              if (fdp[s]) complete_pair(fdp[s], n, gc, pass, fd[s], p0);
            }
          }
        }
      }
    t0 = cpusecs();
    tm[3] += t0 - t1;
    if (kOut) continue;
    // Changes of the five first derivatives, again in the order of Wk. The entries for the
    // invariants are the scalar vgam, not the vectors vgrhod1, because the invariants themselves
    // are the variables here.
    const double *dW[5] = {vrhod1[0], vrhod1[1], vgam[0], vgam[1], vgam[2]};
    const double *d2q[5] = {rhod2[0], rhod2[1], wk.gamd2aa, wk.gamd2bb, wk.gamd2ab};
    upper_blocks(n, [&](int r0, int c0) {
      const std::size_t at = sq(n3, r0, c0);
      double h = 0.0;
      // Chain rule over the five variables. One variable with W = 0.4, second derivative 0.5, WW =
      // 2 and both first derivatives 0.1 gives dW = 0.2 and adds 0.2 x 0.1 + 0.4 x 0.5 = 0.22.
      for (int q = 0; q < 5; ++q) h += dW[q][r0] * dq[q][c0] + c.W[q] * d2q[q][at];
      hesxc[at] += h;
    });
    if constexpr (kW) {
      // Unweighted first derivatives in the same order. Their sum with dq is the first-order
      // change of the energy density that the weight derivatives multiply.
      const double d1[5] = {dr[0], dr[1], k.dfGaa[kk], k.dfGbb[kk], k.dfGab[kk]};
      for (int a = 0; a < n3; ++a) {
        double e = 0.0;
        for (int q = 0; q < 5; ++q) e += d1[q] * dq[q][a];
        // dW[0] points to this same array, so the Hessian sum above has to be finished before it
        // is overwritten.
        vrhod1[0][a] = e;
      }
      add_weight_hessian(hesxc, n, gc, wg, wh, vrhod1[0], 1.0);
    }
    tm[4] += cpusecs() - t0;
  }
}

}  // namespace

void XCHesNWU(const HesBatch &b, const KernArraysU &k, const HesWorkU &wk, int gridatom,
              double *fdxc, double *fdxcb, double *hesxc, double *timers) {
  (void)gridatom;
  xches_u<false, false>(b, k, wk, fdxc, fdxcb, hesxc, timers);
}

// No Hessian is passed, because the mode 3 instance goes on to the next point before any use of
// hesxc.
void XCHesNWoU(const HesBatch &b, const KernArraysU &k, const HesWorkU &wk, int gridatom,
               double *fdxc, double *fdxcb, double *timers) {
  (void)gridatom;
  xches_u<true, false>(b, k, wk, fdxc, fdxcb, nullptr, timers);
}

void XCHesWAllU(const HesWeightBatch &hb) {
  xches_u<false, true>(*hb.batch, *hb.ku, *hb.wu, hb.fdxc, hb.fdxcb, hb.hesxc, hb.timers,
                       weight_point(hb, 1, "XCHesWAllU"));
}

// The same kernel instance as XCHesWAllU; the mode number given to weight_point makes the
// difference, through the scratch arrays it supplies.
void cwmphfu(const HesWeightBatch &hb) {
  xches_u<false, true>(*hb.batch, *hb.ku, *hb.wu, hb.fdxc, hb.fdxcb, hb.hesxc, hb.timers,
                       weight_point(hb, 2, "cwmphfu"));
}

// Mode 3 with weight terms: density derivatives are collected for the pass atoms alone, and the
// null Hessian stays unread.
void cwmpfu(const HesWeightBatch &hb) {
  xches_u<true, true>(*hb.batch, *hb.ku, *hb.wu, hb.fdxc, hb.fdxcb, nullptr, hb.timers,
                      weight_point(hb, 3, "cwmpfu"));
}

}  // namespace xal
