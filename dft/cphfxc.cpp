/*
 * Adds the exchange-correlation response of one batch of points to the packed first-order Fock
 * matrices. CphfXCC and CphfXCU walk the kept points, multiply the kernel values by the point's
 * weight and hand them to a local or a gradient routine. Each routine contracts the first-order
 * density matrices with basis-function products, turns the sums into potential coefficients, and
 * adds these times the same products to F1. Estimates against the threshold skip rows and pairs in
 * both passes. The work area is reused from point to point, while F1 is only added to.
 */
#include "dft/cphfxc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dft/xcfock.h"
#include "framework/linalg.h"
#include "framework/numeric.h"

namespace xal {

namespace {

// Below this, kernel estimates and density bounds count as zero, which also keeps them out of the
// denominators of the thresholds.
constexpr double kTiny = 1.0e-15;

inline std::ptrdiff_t pair0(int mu, int nu) {  // 1-based, mu >= nu: 0-based packed position
  // For example (3, 2) gives 3 + 2 - 1 = 4. pair0(mu, 1) is the start of row mu, to which callers
  // add idx[j] - 1; that holds only for idx[j] <= mu, so the entries of a point must be in
  // ascending order. The widening comes before the product because mu = 50000 would already
  // overflow a 32-bit int.
  return std::ptrdiff_t(mu) * (mu - 1) / 2 + nu - 1;
}

double largest(int n, const double* v) {
  int at = 0;
  double m = 0.0;
  absmax(n, v, at, m);
  return m;
}

inline double max3(const double* d) { return std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])}); }

// Closed shell, local path: one kept point q of batch point p.
void local_c(int nk, int l, double thrsh, double f, const double* d1, const double* dhat,
             const double* val, const int* idx, int e0, int e1, double pmax, double* rho1,
             double* f1) {
  rzero(rho1, l);
  // A density term is multiplied by two more basis values on its way into F1, each at most pmax,
  // so the threshold is divided by pmax twice.
  const double tau = thrsh / (pmax * pmax);
  for (int i = e0; i < e1; ++i) {
    const int mu = idx[i];
    const double dm = dhat[mu - 1];
    // The weighted kernel enters here, so rho1 ends up as the first-order potential, not the bare
    // density.
    const double b = f * val[i];
    if (!(std::abs(b) * pmax * dm >= tau)) continue;
    const double* col = d1 + std::ptrdiff_t(l) * pair0(mu, 1);
    for (int j = e0; j < i; ++j) {
      const double t = b * val[j];
      if (!(std::abs(t) * dm > tau)) continue;
      const double* d = col + std::ptrdiff_t(l) * (idx[j] - 1);
      for (int k = 0; k < nk; ++k) rho1[k] += d[k] * t;
    }
    // Each off-diagonal pair is taken once and the diagonal by half, which gives half the full
    // symmetric sum. With values 1 and 2, f = 1 and all D1 = 1: 0.5 + 2 + 2 = 4.5, half of (1 +
    // 2)^2.
    const double t = 0.5 * b * val[i];
    if (std::abs(t) * dm > tau) {
      const double* d = col + std::ptrdiff_t(l) * (mu - 1);
      for (int k = 0; k < nk; ++k) rho1[k] += d[k] * t;
    }
  }
  const double vm = largest(l, rho1);
  // With a positive threshold this also returns when vm is 0, before the divisions by vm below.
  if (!(thrsh <= pmax * pmax * vm)) return;
  for (int i = e0; i < e1; ++i) {
    if (!(std::abs(val[i]) > thrsh / (vm * pmax))) continue;
    double* col = f1 + std::ptrdiff_t(l) * pair0(idx[i], 1);
    for (int j = e0; j <= i; ++j) {
      const double t = val[i] * val[j];
      if (!(std::abs(t) > thrsh / vm)) continue;
      double* o = col + std::ptrdiff_t(l) * (idx[j] - 1);
      for (int k = 0; k < nk; ++k) o[k] += rho1[k] * t;
    }
  }
}

// Closed shell, gradient path.
struct GradTerms {
  double frr, frg, fgg, fg;  // weighted fρρ, fργ, fγγ, fγ
};

void gga_c(int nk, int l, double thrsh, const GradTerms& c, const double* g, const double* d1,
           const double* dhat, const double* val, const double* grd, const int* idx, int e0,
           int e1, double pmax, double* work, double* f1) {
  double* rho1 = work;
  double* dr[3] = {work + l, work + 2 * l, work + 3 * l};
  double* gam1 = work + 4 * l;
  double* v = work + 5 * l;
  double* u[3] = {work + 6 * l, work + 7 * l, work + 8 * l};
  rzero(rho1, l);
  for (double* x : dr) rzero(x, l);
  // m estimates the potential coefficients for a trial density with rho1 = 1 and all three
  // derivatives 2: gam1 is then 4 (g0 + g1 + g2) = sig, and v is frg sig + frr. It serves the
  // screening alone.
  const double sig = 4.0 * (g[0] + g[1] + g[2]);
  const double q = c.fgg * sig + c.frg;
  double m = std::abs(c.frg * sig + c.frr);
  for (int i = 0; i < 3; ++i) m = std::max(m, std::abs(g[i] * q + 4.0 * c.fg));
  if (!(m > kTiny)) return;
  const double tau = thrsh / (4.0 * pmax * pmax * m);
  for (int i = e0; i < e1; ++i) {
    const int mu = idx[i];
    const double dm = dhat[mu - 1];
    if (!(dm > kTiny)) continue;
    const double ti = tau / dm;
    const double pi = val[i];
    const double* gi = grd + 3 * i;
    // Row test: pmax stands for both the value and the gradient of the partner, so a whole row can
    // go without a look at its pairs.
    if (!(ti <= (std::abs(pi) + std::max(std::abs(pi), max3(gi))) * pmax)) continue;
    const double* col = d1 + std::ptrdiff_t(l) * pair0(mu, 1);
    auto add = [&](const double* d, double t, const double* h) {
      for (int k = 0; k < nk; ++k) {
        rho1[k] += d[k] * t;
        dr[0][k] += d[k] * h[0];
        dr[1][k] += d[k] * h[1];
        dr[2][k] += d[k] * h[2];
      }
    };
    for (int j = e0; j < i; ++j) {
      const double pj = val[j];
      const double* gj = grd + 3 * j;
      const double t = pi * pj;
      const double h[3] = {pj * gi[0] + pi * gj[0], pj * gi[1] + pi * gj[1], pj * gi[2] + pi * gj[2]};
      if (!(ti <= std::max(std::abs(t), max3(h)))) continue;
      add(col + std::ptrdiff_t(l) * (idx[j] - 1), t, h);
    }
    const double t = 0.5 * pi * pi;
    // Half the gradient of the squared function, to match the half in t: pi = 2 and gi = (3, 0, 0)
    // give t = 2 and h = (6, 0, 0).
    const double h[3] = {pi * gi[0], pi * gi[1], pi * gi[2]};
    if (ti <= std::max(std::abs(t), max3(h))) add(col + std::ptrdiff_t(l) * (mu - 1), t, h);
  }
  // v will multiply a product of two functions and u the gradient of that product. Both need the
  // finished sums in rho1 and dr; gam1 is the first-order change of the squared alpha density
  // gradient.
  for (int k = 0; k < nk; ++k) {
    gam1[k] = 2.0 * (g[0] * dr[0][k] + g[1] * dr[1][k] + g[2] * dr[2][k]);
    v[k] = c.frg * gam1[k] + c.frr * rho1[k];
    const double x = 2.0 * c.fgg * gam1[k] + 2.0 * c.frg * rho1[k];
    for (int cc = 0; cc < 3; ++cc) u[cc][k] = g[cc] * x + 2.0 * c.fg * dr[cc][k];
  }
  // Only nk entries of v and u were written, so the search must stop there: the rest of work can
  // hold old numbers.
  const double vm = largest(nk, v);
  const double um = std::max({largest(nk, u[0]), largest(nk, u[1]), largest(nk, u[2])});
  // Each of the three components of h is a sum of two products, hence the 6 beside um.
  if (!(thrsh <= pmax * pmax * (vm + 6.0 * um))) return;
  const double tf = thrsh / pmax;
  for (int i = e0; i < e1; ++i) {
    const double pi = val[i];
    const double* gi = grd + 3 * i;
    if (!(tf <= 3.0 * um * (max3(gi) + std::abs(pi)) + vm * std::abs(pi))) continue;
    double* col = f1 + std::ptrdiff_t(l) * pair0(idx[i], 1);
    for (int j = e0; j <= i; ++j) {
      const double pj = val[j];
      const double* gj = grd + 3 * j;
      const double t = pi * pj;
      const double h[3] = {pj * gi[0] + pi * gj[0], pj * gi[1] + pi * gj[1], pj * gi[2] + pi * gj[2]};
      if (!(thrsh <= um * (std::abs(h[0]) + std::abs(h[1]) + std::abs(h[2])) + vm * std::abs(t)))
        continue;
      double* o = col + std::ptrdiff_t(l) * (idx[j] - 1);
      for (int k = 0; k < nk; ++k) o[k] += v[k] * t + u[0][k] * h[0] + u[1][k] * h[1] + u[2][k] * h[2];
    }
  }
}

// Open shell, local path.
struct LocalU {
  double aa, bb, ab;  // weighted d2fRaRa, d2fRbRb, d2fRaRb
};

void local_u(int nk, int l, double tt, const LocalU& c, const double* d1a, const double* d1b,
             const double* dmax, const double* val, const int* idx, int e0, int e1, double v,
             double* work, double* f1a, double* f1b) {
  double *ra = work, *rb = work + l, *aa = work + 2 * l, *ab = work + 3 * l;
  rzero(ra, l);
  rzero(rb, l);
  const double tau = tt / (v * v);
  for (int e = e0; e < e1; ++e) {
    const int mu = idx[e];
    const double b = 2.0 * dmax[mu - 1];
    if (std::abs(val[e]) * v * b < tau) continue;
    const std::ptrdiff_t col = std::ptrdiff_t(l) * pair0(mu, 1);
    auto add = [&](std::ptrdiff_t at, double y) {
      const double *da = d1a + at, *db = d1b + at;
      for (int k = 0; k < nk; ++k) {
        ra[k] += da[k] * y;
        rb[k] += db[k] * y;
      }
    };
    for (int f = e0; f < e; ++f) {
      // Doubling here, with the plain square on the diagonal, gives the full symmetric sum, where
      // local_c forms half of it: values 1 and 2 with all D1 = 1 give 1 + 4 + 4 = 9.
      const double y = 2.0 * val[e] * val[f];
      if (std::abs(y) * b > tau) add(col + std::ptrdiff_t(l) * (idx[f] - 1), y);
    }
    const double y = val[e] * val[e];
    if (std::abs(y) * b > tau) add(col + std::ptrdiff_t(l) * (mu - 1), y);
  }
  for (int k = 0; k < nk; ++k) {
    // aa is the alpha potential and ab the beta one, each mixing both spin densities; c.aa and
    // c.ab are kernel values.
    aa[k] = c.aa * ra[k] + c.ab * rb[k];
    ab[k] = c.ab * ra[k] + c.bb * rb[k];
  }
  const double ma = std::max(largest(nk, aa), largest(nk, ab));
  if (tt > v * v * ma) return;
  for (int e = e0; e < e1; ++e) {
    if (std::abs(val[e]) <= tt / (v * ma)) continue;
    const std::ptrdiff_t col = std::ptrdiff_t(l) * pair0(idx[e], 1);
    for (int f = e0; f <= e; ++f) {
      const double q = val[e] * val[f];
      if (!(std::abs(q) > tt / ma)) continue;
      double *oa = f1a + col + std::ptrdiff_t(l) * (idx[f] - 1), *ob = f1b + col + std::ptrdiff_t(l) * (idx[f] - 1);
      for (int k = 0; k < nk; ++k) {
        oa[k] += aa[k] * q;
        ob[k] += ab[k] * q;
      }
    }
  }
}

// Open shell, gradient path: the eighteen weighted kernel values.
struct GradU {
  double raa, rbb, rab, gaa, gbb, gab, ragaa, ragbb, ragab, rbgaa, rbgbb, rbgab, gaagaa, gaagbb,
      gaagab, gbbgbb, gbbgab, gabgab;
};

void gga_u(int nk, int l, double tt, const GradU& c, const double* ga, const double* gb,
           const double* d1a, const double* d1b, const double* dmax, const double* val,
           const double* grd, const int* idx, int e0, int e1, double v, double* work, double* f1a,
           double* f1b) {
  double* w[19];
  // Nineteen vectors of l reals: the first eight collect the densities and their gradients and so
  // are zeroed below; the other eleven are assigned later. dra, drb, ca and cb point into this
  // table, three components each.
  for (int i = 0; i < 19; ++i) w[i] = work + std::ptrdiff_t(i) * l;
  double *ra = w[0], *rb = w[1], **dra = w + 2, **drb = w + 5;
  double *saa = w[8], *sbb = w[9], *sab = w[10], *aa = w[11], *ab = w[12];
  double **ca = w + 13, **cb = w + 16;
  for (int i = 0; i < 8; ++i) rzero(w[i], l);
  // Point estimate.
  const double sa = 2.0 * (ga[0] + ga[1] + ga[2]), sb = 2.0 * (gb[0] + gb[1] + gb[2]);
  // These four are aa and ab of the loop further down for trial densities of value 1 and
  // derivatives 2: aa from alpha alone and from beta alone, then ab from the same two.
  double est = std::max({std::abs(c.raa + 2 * sa * c.ragaa + sb * c.ragab),
                         std::abs(c.rab + 2 * sb * c.ragbb + sa * c.ragab),
                         std::abs(c.rab + 2 * sa * c.rbgaa + sb * c.rbgab),
                         std::abs(c.rbb + 2 * sb * c.rbgbb + sa * c.rbgab)});
  // For the same trial densities, Q, P and V are xaa, xab and xbb from alpha alone; U, R and S are
  // xaa, xab and xbb from beta alone.
  const double Q = c.ragaa + 2 * sa * c.gaagaa + sb * c.gaagab;
  const double P = c.ragab + 2 * sa * c.gaagab + sb * c.gabgab;
  const double U = c.rbgaa + 2 * sb * c.gaagbb + sa * c.gaagab;
  const double R = c.rbgab + 2 * sb * c.gbbgab + sa * c.gabgab;
  const double S = c.rbgbb + 2 * sb * c.gbbgbb + sa * c.gbbgab;
  const double V = c.ragbb + 2 * sa * c.gaagbb + sb * c.gbbgab;
  for (int cc = 0; cc < 3; ++cc)
    est = std::max({est, std::abs(4 * c.gaa + ga[cc] * Q + gb[cc] * P),
                    std::abs(2 * c.gab + ga[cc] * U + gb[cc] * R),
                    std::abs(4 * c.gbb + gb[cc] * S + ga[cc] * R),
                    std::abs(2 * c.gab + ga[cc] * P + gb[cc] * V)});
  if (!(est > kTiny)) return;
  const double t1 = (tt / (v * v)) / est;
  for (int e = e0; e < e1; ++e) {
    const int mu = idx[e];
    const double dm = dmax[mu - 1];
    if (!(dm > kTiny)) continue;
    const double t2 = t1 / dm;
    const double pe = val[e];
    const double* ge = grd + 3 * e;
    if (t2 > (std::abs(pe) + std::max(std::abs(pe), max3(ge))) * v) continue;
    const std::ptrdiff_t col = std::ptrdiff_t(l) * pair0(mu, 1);
    auto add = [&](std::ptrdiff_t at, double pi, const double* pc) {
      if (!(t2 <= std::max(std::abs(pi), max3(pc)))) return;
      const double *da = d1a + at, *db = d1b + at;
      for (int k = 0; k < nk; ++k) {
        ra[k] += da[k] * pi;
        rb[k] += db[k] * pi;
        for (int cc = 0; cc < 3; ++cc) {
          dra[cc][k] += da[k] * pc[cc];
          drb[cc][k] += db[k] * pc[cc];
        }
      }
    };
    for (int f = e0; f < e; ++f) {
      const double pf = val[f];
      const double* gf = grd + 3 * f;
      const double pc[3] = {2 * (ge[0] * pf + gf[0] * pe), 2 * (ge[1] * pf + gf[1] * pe),
                            2 * (ge[2] * pf + gf[2] * pe)};
      add(col + std::ptrdiff_t(l) * (idx[f] - 1), 2 * pe * pf, pc);
    }
    const double pc[3] = {2 * pe * ge[0], 2 * pe * ge[1], 2 * pe * ge[2]};
    add(col + std::ptrdiff_t(l) * (mu - 1), pe * pe, pc);
  }
  for (int k = 0; k < nk; ++k) {
    // First-order changes of the gradient products: saa and sbb have the factor 2 of a square,
    // while the mixed sab has one term from each spin.
    saa[k] = 2 * (ga[0] * dra[0][k] + ga[1] * dra[1][k] + ga[2] * dra[2][k]);
    sbb[k] = 2 * (gb[0] * drb[0][k] + gb[1] * drb[1][k] + gb[2] * drb[2][k]);
    sab[k] = gb[0] * dra[0][k] + gb[1] * dra[1][k] + gb[2] * dra[2][k] + ga[0] * drb[0][k] +
             ga[1] * drb[1][k] + ga[2] * drb[2][k];
    aa[k] = c.raa * ra[k] + c.rab * rb[k] + c.ragaa * saa[k] + c.ragbb * sbb[k] + c.ragab * sab[k];
    ab[k] = c.rab * ra[k] + c.rbb * rb[k] + c.rbgaa * saa[k] + c.rbgbb * sbb[k] + c.rbgab * sab[k];
    const double xaa = c.ragaa * ra[k] + c.rbgaa * rb[k] + c.gaagaa * saa[k] + c.gaagbb * sbb[k] +
                       c.gaagab * sab[k];
    const double xbb = c.ragbb * ra[k] + c.rbgbb * rb[k] + c.gaagbb * saa[k] + c.gbbgbb * sbb[k] +
                       c.gbbgab * sab[k];
    const double xab = c.ragab * ra[k] + c.rbgab * rb[k] + c.gaagab * saa[k] + c.gbbgab * sbb[k] +
                       c.gabgab * sab[k];
    for (int cc = 0; cc < 3; ++cc) {
      // Product rule on 2 gaa ga + gab gb: the first two terms vary the density gradients, the
      // last two the derivatives, whose changes are xaa and xab. cb is the same with the spins
      // exchanged.
      ca[cc][k] = 2 * c.gaa * dra[cc][k] + c.gab * drb[cc][k] + 2 * ga[cc] * xaa + gb[cc] * xab;
      cb[cc][k] = 2 * c.gbb * drb[cc][k] + c.gab * dra[cc][k] + 2 * gb[cc] * xbb + ga[cc] * xab;
    }
  }
  const double ma = std::max(largest(nk, aa), largest(nk, ab));
  double m = 0.0;
  for (int cc = 0; cc < 3; ++cc) m = std::max({m, largest(nk, ca[cc]), largest(nk, cb[cc])});
  if ((6 * m + ma) * v * v < tt) return;
  const double t3 = tt / v;
  for (int e = e0; e < e1; ++e) {
    const double pe = val[e];
    const double* ge = grd + 3 * e;
    if (t3 > (max3(ge) + std::abs(pe)) * 3 * m + ma * std::abs(pe)) continue;
    const std::ptrdiff_t col = std::ptrdiff_t(l) * pair0(idx[e], 1);
    for (int f = e0; f <= e; ++f) {
      const double pf = val[f];
      const double* gf = grd + 3 * f;
      const double pi = pe * pf;
      // No factor 2 here: this is the gradient of one product for one matrix element, not a sum
      // over both orders of the pair.
      const double pc[3] = {ge[0] * pf + gf[0] * pe, ge[1] * pf + gf[1] * pe, ge[2] * pf + gf[2] * pe};
      if (!(tt <= (std::abs(pc[0]) + std::abs(pc[1]) + std::abs(pc[2])) * m + std::abs(pi) * ma)) continue;
      double *oa = f1a + col + std::ptrdiff_t(l) * (idx[f] - 1), *ob = f1b + col + std::ptrdiff_t(l) * (idx[f] - 1);
      for (int k = 0; k < nk; ++k) {
        oa[k] += aa[k] * pi + ca[0][k] * pc[0] + ca[1][k] * pc[1] + ca[2][k] * pc[2];
        ob[k] += ab[k] * pi + cb[0][k] * pc[0] + cb[1][k] * pc[1] + cb[2][k] * pc[2];
      }
    }
  }
}

// Calls f(q, p, w, e0, e1) for every kept point q (batch point p, from 0;
// its weight and the span of its list entries).
template <class F>
void kept_points(int nq, const int* ipt, const int* keep, const double* w, F&& f) {
  for (int q = 0; q < nq; ++q) {
    // keep counts from 1: keep[q] = 5 means p = 4 and the entries from ipt[4] up to but not
    // including ipt[5], so ipt needs one element past the last batch point.
    const int p = keep[q] - 1;
    f(q, p, w[p], ipt[p], ipt[p + 1]);
  }
}

}  // namespace

void CphfXCC(int ifun, int nq, const int* ipt, int s, int a, double thrsh, const double* w,
             const KernArraysC& k, const double* d1, const double* dhat, const double* g,
             const double* val, const double* grd, const int* idx, const double* vmax,
             const int* keep, double* work, double* f1) {
  if (nq <= 0 || a <= 0) return;
  // l is the stride for all s groups, nk the part in use: s = 5 and a = 2 give l = 15 and nk = 6,
  // and elements 6 to 14 of each pair stay untouched.
  const int l = 3 * s, nk = 3 * a;
  const bool gga = xc_gga(ifun);
  // The kernel arrays run with q, but weights, gradients and vmax with p; mixing the two would
  // join a point to another point's kernel.
  kept_points(nq, ipt, keep, w, [&](int q, int p, double wp, int e0, int e1) {
    if (!gga) {
      local_c(nk, l, thrsh, wp * k.d2fRaRa[q], d1, dhat, val, idx, e0, e1, vmax[p], work, f1);
      return;
    }
    // With equal spin densities saa, sbb and sab of gga_u coincide, and its kernel values fold
    // into these four. The 2 and the 0.5 in the third come from 2 xaa + xab, which is twice frg
    // rho1 + fgg gam1.
    const GradTerms c{wp * (k.d2fRaRa[q] + k.d2fRaRb[q]),
                      wp * (k.d2fRaGaa[q] + k.d2fRaGbb[q] + k.d2fRaGab[q]),
                      wp * (k.d2fGaaGaa[q] + k.d2fGaaGbb[q] + 2.0 * k.d2fGaaGab[q] + 0.5 * k.d2fGabGab[q]),
                      wp * (k.dfGaa[q] + 0.5 * k.dfGab[q])};
    gga_c(nk, l, thrsh, c, g + 3 * p, d1, dhat, val, grd, idx, e0, e1, vmax[p], work, f1);
  });
}

void CphfXCU(int ifun, int nq, const int* ipt, int npass, int nact, double thrsh,
             const double* w, const KernArraysU& k, const double* d1a, const double* d1b,
             const double* dhat, const double* ga, const double* gb, const double* val,
             const double* grd, const int* idx, const double* vmax, const int* keep,
             double* work, double* f1a, double* f1b) {
  if (nq <= 0 || nact <= 0) return;
  const int l = 3 * npass, nk = 3 * nact;
  const bool gga = xc_gga(ifun);
  kept_points(nq, ipt, keep, w, [&](int q, int p, double wp, int e0, int e1) {
    if (!gga) {
      const LocalU c{wp * k.d2fRaRa[q], wp * k.d2fRbRb[q], wp * k.d2fRaRb[q]};
      local_u(nk, l, thrsh, c, d1a, d1b, dhat, val, idx, e0, e1, vmax[p], work, f1a, f1b);
      return;
    }
    // Filled by position, so the order must be that of the members of GradU; all of them are
    // doubles, and a swap would still compile.
    const GradU c{wp * k.d2fRaRa[q],   wp * k.d2fRbRb[q],   wp * k.d2fRaRb[q],   wp * k.dfGaa[q],
                  wp * k.dfGbb[q],     wp * k.dfGab[q],     wp * k.d2fRaGaa[q],  wp * k.d2fRaGbb[q],
                  wp * k.d2fRaGab[q],  wp * k.d2fRbGaa[q],  wp * k.d2fRbGbb[q],  wp * k.d2fRbGab[q],
                  wp * k.d2fGaaGaa[q], wp * k.d2fGaaGbb[q], wp * k.d2fGaaGab[q], wp * k.d2fGbbGbb[q],
                  wp * k.d2fGbbGab[q], wp * k.d2fGabGab[q]};
    gga_u(nk, l, thrsh, c, ga + 3 * p, gb + 3 * p, d1a, d1b, dhat, val, grd, idx, e0, e1, vmax[p],
          work, f1a, f1b);
  });
}

}  // namespace xal
