// Energy formulas of the exchange-correlation point kernels, written once for
// the derivative numbers of xcdual.h (T = xcd::Dual<N, O>). The public
// routines of xckernels.h choose the variables, call these and copy the
// derivatives into their outputs. Densities must be > 0 where divided by.
#pragma once

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "dft/xcdual.h"

namespace xal::xcf {

using std::numbers::pi;
using xcd::Dual;

constexpr double kRsFac = 0.6203504908994;   // (3/(4 pi))^(1/3)
constexpr double kFz = 1.923661050931536;    // 1/(2^(4/3) - 2)
constexpr double kFzz = 0.8549604670806829;  // (4/9)/(2^(4/3) - 2)
constexpr double kCx = 0.9305257363491;      // (3/4)(6/pi)^(1/3)
constexpr double kCut = 1e-15;               // products of powers of 1 +- zeta

// ---------------------------------------------------------------- helpers

// rs = 0.6203504908994 rho^(-1/3).
template <int N, int O>
inline Dual<N, O> rs_of(const Dual<N, O>& rho) {
  const double rs = kRsFac / std::cbrt(rho.v);
  return xcd::chain(rho, rs, -rs / (3 * rho.v), 4 * rs / (9 * rho.v * rho.v));
}

// rho^p through its value from cbrt-based powers supplied by the caller.
template <int N, int O>
inline Dual<N, O> power(const Dual<N, O>& rho, double p, double value) {
  return xcd::chain(rho, value, p * value / rho.v, p * (p - 1) * value / (rho.v * rho.v));
}

// zeta = (ra - rb)/(ra + rb), value by one division and clamped to [-1, 1].
template <int N, int O>
inline Dual<N, O> zeta_of(const Dual<N, O>& ra, const Dual<N, O>& rb) {
  const Dual<N, O> rho = ra + rb;
  double z = (ra.v - rb.v) / rho.v;
  z = z > 1 ? 1 : (z < -1 ? -1 : z);
  return xcd::revalue((ra - rb) * xcd::inv(rho), z);
}

// How the singular part of f''(zeta) is cut at full polarisation.
enum class FzzCut {
  Product,  // (1+z)^(2/3)(1-z)^(2/3) > 1e-15
  Sides     // 1 + z and 1 - z both > 1e-15
};

// f(zeta) = [(1+z)^(4/3) + (1-z)^(4/3) - 2]/(2^(4/3) - 2).
template <int N, int O>
inline Dual<N, O> f_zeta(const Dual<N, O>& z, FzzCut cut) {
  const double zp = 1 + z.v, zm = 1 - z.v;
  const double cp = std::cbrt(zp), cm = std::cbrt(zm);
  const double f0 = (zp * cp + zm * cm - 2) * kFz;
  const double f1 = (4.0 / 3.0) * (cp - cm) * kFz;
  double f2 = 0;
  const double p = cp * cp * cm * cm;
  const bool keep = cut == FzzCut::Product ? p > kCut : (zp > kCut && zm > kCut);
  if (keep) f2 = kFzz * (cp * cp + cm * cm) / p;
  return xcd::chain(z, f0, f1, f2);
}

// g(zeta) = [(1+z)^(2/3) + (1-z)^(2/3)]/2 with g' and g'' 0 where their
// denominators vanish (full polarisation).
template <int N, int O>
inline Dual<N, O> g_zeta(const Dual<N, O>& z) {
  const double zp = 1 + z.v, zm = 1 - z.v;
  const double cp = std::cbrt(zp), cm = std::cbrt(zm);
  const double g0 = (cp * cp + cm * cm) / 2;
  const double p1 = cp * cm;
  const double g1 = p1 > kCut ? (cm - cp) / (3 * p1) : 0.0;
  const double a = zp * cp, b = zm * cm;  // 4/3 powers
  const double g2 = a * b > kCut ? -(a + b) / (9 * a * b) : 0.0;
  return xcd::chain(z, g0, g1, g2);
}

// y/(1 + y) with its derivatives formed apart, exact also where y is large.
template <int N, int O>
inline Dual<N, O> u_of(const Dual<N, O>& y) {
  const double d = 1 / (1 + y.v);
  return xcd::chain(y, y.v * d, d * d, -2 * d * d * d);
}

// sqrt(y) asinh(sqrt(y)) and its first two derivatives in y >= 0.
inline void xasinhx(double y, double& h0, double& h1, double& h2) {
  if (y < 1e-3) {
    // asinh series: c(n) = c(n-1) * (-(2n-1)^2/(2n(2n+1))), h = sum c(n) y^(n+1).
    constexpr double c1 = -1.0 / 6, c2 = 3.0 / 40, c3 = -5.0 / 112, c4 = 35.0 / 1152,
                     c5 = -63.0 / 2816, c6 = 231.0 / 13312;
    h0 = y * (1 + y * (c1 + y * (c2 + y * (c3 + y * (c4 + y * (c5 + y * c6))))));
    h1 = 1 + y * (2 * c1 + y * (3 * c2 + y * (4 * c3 + y * (5 * c4 + y * (6 * c5 + y * 7 * c6)))));
    h2 = 2 * c1 + y * (6 * c2 + y * (12 * c3 + y * (20 * c4 + y * (30 * c5 + y * 42 * c6))));
    return;
  }
  const double r = std::sqrt(y), q = std::sqrt(1 + y), a = std::asinh(r);
  h0 = r * a;
  h1 = a / (2 * r) + 1 / (2 * q);
  h2 = (1 / q - a / r) / (4 * y) - 1 / (4 * q * q * q);
}

// ---------------------------------------------------------------- PW92

struct Pw92Fit {
  double a, a1, b1, b2, b3, b4;
};
constexpr Pw92Fit kPw92P{0.0310907, 0.2137, 7.5957, 3.5876, 1.6382, 0.49294};
constexpr Pw92Fit kPw92F{0.01554535, 0.20548, 14.1189, 6.1977, 3.3662, 0.62517};
constexpr Pw92Fit kPw92A{0.0168869, 0.11125, 10.357, 3.6231, 0.88026, 0.49671};  // -alpha_c
constexpr double kPw92Fzz0 = 1.709921;

// The three fits and f''(0) of a PW92 evaluation.
struct Pw92Set {
  Pw92Fit p, f, a;
  double fzz0;
};
constexpr Pw92Set kPw92{kPw92P, kPw92F, kPw92A, kPw92Fzz0};

// G(rs) = -2A (1 + a1 rs) ln[1 + 1/(2A (b1 rs^(1/2) + b2 rs + b3 rs^(3/2) + b4 rs^2))].
template <int N, int O>
inline Dual<N, O> pw92_fit(const Dual<N, O>& rs, const Pw92Fit& p) {
  using D = Dual<1, 2>;
  const D r = xcd::var<1, 2>(rs.v, 0);
  const D sr = sqrt(r);
  const D q = p.b1 * sr + p.b2 * r + p.b3 * r * sr + p.b4 * r * r;
  const D g = (-2 * p.a) * (1 + p.a1 * r) * log1p(1 / (2 * p.a * q));
  return xcd::chain(rs, g.v, g.g[0], g.h[0]);
}

// PW92 correlation energy per particle of (ra, rb).
template <int N, int O>
inline Dual<N, O> pw92(const Dual<N, O>& ra, const Dual<N, O>& rb, const Pw92Set& c = kPw92) {
  const Dual<N, O> rs = rs_of(ra + rb);
  const Dual<N, O> z = zeta_of(ra, rb);
  const Dual<N, O> ep = pw92_fit(rs, c.p), ef = pw92_fit(rs, c.f), mac = pw92_fit(rs, c.a);
  const Dual<N, O> f = f_zeta(z, FzzCut::Product);
  const Dual<N, O> z4 = sq(sq(z));
  return ep - mac * f * (1 - z4) / c.fzz0 + (ef - ep) * f * z4;
}

// pw92 of (ra, rb) evaluated in two variables of its own and chained in; the
// same values and derivatives, less work where ra, rb carry many variables.
template <int N, int O>
inline Dual<N, O> pw92_in(const Dual<N, O>& ra, const Dual<N, O>& rb, const Pw92Set& c = kPw92) {
  const Dual<2, O> a = xcd::var<2, O>(ra.v, 0), b = xcd::var<2, O>(rb.v, 1);
  return xcd::chain2(ra, rb, pw92(a, b, c));
}

// rho eps_c(rho, 0) of a fully polarised gas and its derivatives in rho.
inline Dual<1, 2> pw92_polarised_energy(double r, const Pw92Set& c = kPw92) {
  const Dual<1, 2> x = xcd::var<1, 2>(r, 0);
  return x * pw92(x, Dual<1, 2>{}, c);
}

// ---------------------------------------------------------------- PZ81

struct PzFit {
  double g, b1, b2, a, b, c, d;
};
constexpr PzFit kPzP{-0.1423, 1.0529, 0.3334, 0.0311, -0.048, 0.0020, -0.0116};
constexpr PzFit kPzF{-0.0843, 1.3981, 0.2611, 0.01555, -0.0269, 0.0007, -0.0048};

// rs >= 1: gamma/(1 + b1 sqrt(rs) + b2 rs); rs < 1: A ln rs + B + C rs ln rs + D rs.
template <int N, int O>
inline Dual<N, O> pz81_fit(const Dual<N, O>& rs, const PzFit& p) {
  using D = Dual<1, 2>;
  const D r = xcd::var<1, 2>(rs.v, 0);
  D e;
  if (rs.v >= 1) {
    e = p.g / (1 + p.b1 * sqrt(r) + p.b2 * r);
  } else {
    const D lr = log(r);
    e = p.a * lr + p.b + p.c * r * lr + p.d * r;
  }
  return xcd::chain(rs, e.v, e.g[0], e.h[0]);
}

template <int N, int O>
inline Dual<N, O> pz81(const Dual<N, O>& ra, const Dual<N, O>& rb) {
  const Dual<N, O> rs = rs_of(ra + rb);
  const Dual<N, O> ep = pz81_fit(rs, kPzP);
  const Dual<N, O> ef = pz81_fit(rs, kPzF);
  return ep + f_zeta(zeta_of(ra, rb), FzzCut::Product) * (ef - ep);
}

// ---------------------------------------------------------------- VWN

struct VwnFit {
  double a, x0, b, c;
};
constexpr VwnFit kVwn5P{0.0310907, -0.10498, 3.72744, 12.9352};
constexpr VwnFit kVwn5F{0.01554535, -0.325, 7.06042, 18.0578};
constexpr VwnFit kVwn5A{-0.01688685, -0.0047584, 1.13107, 13.0045};
constexpr VwnFit kVwnRpaP{0.0310907, -0.409286, 13.072, 42.7198};
constexpr VwnFit kVwnRpaF{0.01554535, -0.743294, 20.1231, 101.578};
constexpr double kVwnFzz0 = 1.709920934161365;  // 4/(9 (2^(1/3) - 1))

// x = sqrt(rs), rs = (0.75/(pi rho))^(1/3).
template <int N, int O>
inline Dual<N, O> vwn_x(const Dual<N, O>& rho) {
  const double x = std::sqrt(std::cbrt(0.75 / (pi * rho.v)));
  return xcd::chain(rho, x, -x / (6 * rho.v), 7 * x / (36 * rho.v * rho.v));
}

template <int N, int O>
inline Dual<N, O> vwn_fit(const Dual<N, O>& x, const VwnFit& p) {
  using D = Dual<1, 2>;
  const D r = xcd::var<1, 2>(x.v, 0);
  const double q = std::sqrt(4 * p.c - p.b * p.b);
  const double xx0 = p.x0 * p.x0 + p.b * p.x0 + p.c;
  const D xx = r * r + p.b * r + p.c;
  const D at = atan(q / (2 * r + p.b));
  const D g =
      p.a * (log(r * r / xx) + (2 * p.b / q) * at -
             (p.b * p.x0 / xx0) * (log(sq(r - p.x0) / xx) + (2 * (p.b + 2 * p.x0) / q) * at));
  return xcd::chain(x, g.v, g.g[0], g.h[0]);
}

template <int N, int O>
inline Dual<N, O> vwn5(const Dual<N, O>& ra, const Dual<N, O>& rb, const VwnFit& afit = kVwn5A) {
  const Dual<N, O> x = vwn_x(ra + rb);
  const Dual<N, O> z = zeta_of(ra, rb);
  const Dual<N, O> ep = vwn_fit(x, kVwn5P), ef = vwn_fit(x, kVwn5F), ac = vwn_fit(x, afit);
  const Dual<N, O> f = f_zeta(z, FzzCut::Sides);
  const Dual<N, O> z4 = sq(sq(z));
  return ep + ac * f * (1 - z4) / kVwnFzz0 + (ef - ep) * f * z4;
}

template <int N, int O>
inline Dual<N, O> vwn_rpa(const Dual<N, O>& ra, const Dual<N, O>& rb) {
  const Dual<N, O> x = vwn_x(ra + rb);
  const Dual<N, O> ep = vwn_fit(x, kVwnRpaP);
  return ep + f_zeta(zeta_of(ra, rb), FzzCut::Sides) * (vwn_fit(x, kVwnRpaF) - ep);
}

// ---------------------------------------------------------------- P86

// Gradient part per volume, e^(-Phi) C(rho) sigma/(d(zeta) rho^(4/3)), sigma the
// total squared gradient; d = 1 when !polarised.
template <int N, int O>
inline Dual<N, O> p86_grad(const Dual<N, O>& ra, const Dual<N, O>& rb, const Dual<N, O>& sig,
                           bool polarised) {
  const Dual<N, O> rho = ra + rb;
  const Dual<N, O> rs = rs_of(rho);
  const Dual<N, O> c = 0.001667 + (0.002568 + 0.023266 * rs + 7.389e-6 * sq(rs)) /
                                      (1 + 8.723 * rs + 0.472 * sq(rs) + 0.07389 * sq(rs) * rs);
  const double r13 = std::cbrt(rho.v);
  const Dual<N, O> r43 = power(rho, 4.0 / 3.0, rho.v * r13);
  const Dual<N, O> r76 = power(rho, 7.0 / 6.0, rho.v * std::sqrt(r13));
  const Dual<N, O> phi = 0.000813101627188389 * sqrt(sig) / (c * r76);
  Dual<N, O> e = exp(-phi) * c * sig / r43;
  if (polarised) {
    const Dual<N, O> z = zeta_of(ra, rb);
    const double zp = 1 + z.v, zm = 1 - z.v;
    const double cp = std::cbrt(zp), cm = std::cbrt(zm);
    const double dd = std::sqrt(zp * cp * cp + zm * cm * cm);  // D
    const double s2 = std::sqrt(2.0);
    const double dif = cp * cp - cm * cm;
    const double d0 = dd / s2;
    const double d1 = (5.0 / 6.0) * dif / (s2 * dd);
    const double p = cp * cm;
    const double sing = p > kCut ? (5.0 / 9.0) * (cp + cm) / (p * s2 * dd) : 0.0;
    const double d2 = sing - (25.0 / 36.0) * dif * dif / (s2 * dd * dd * dd);
    e = e / xcd::chain(z, d0, d1, d2);
  }
  return e;
}

// ---------------------------------------------------------------- LYP

// LYP is linear in the squared gradients: E = A + Baa saa + Bbb sbb + Bab sab,
// each term a function of (ra, rb) alone. r83a, r83b = ra^(8/3), rb^(8/3).
template <int N, int O>
struct LypTerms {
  Dual<N, O> a, baa, bbb, bab;
};

template <int N, int O>
inline LypTerms<N, O> lyp(const Dual<N, O>& ra, const Dual<N, O>& rb, const Dual<N, O>& r83a,
                          const Dual<N, O>& r83b) {
  constexpr double a = 0.04918, b = 0.132, c = 0.2533, d = 0.349;
  const double cf = 0.3 * std::pow(3 * pi * pi, 2.0 / 3.0);
  const double c113 = std::pow(2.0, 11.0 / 3.0) * cf;
  const Dual<N, O> rho = ra + rb;
  const double rm13 = 1 / std::cbrt(rho.v);
  const Dual<N, O> rm = power(rho, -1.0 / 3.0, rm13);
  const Dual<N, O> den = 1 + d * rm;
  const Dual<N, O> w = (-a * b) * exp(-c * rm) * power(rho, -11.0 / 3.0, std::pow(rm13, 11)) / den;
  const Dual<N, O> delta = c * rm + d * rm / den;
  const Dual<N, O> p = ra * rb;
  // brace = p [c113 (ra^(8/3) + rb^(8/3)) + k1 sigma - k2 (saa + sbb) - k3 (ra saa + rb sbb)/rho]
  //         - (2/3) rho^2 sigma + ((2/3) rho^2 - ra^2) sbb + ((2/3) rho^2 - rb^2) saa
  const Dual<N, O> k1 = 47.0 / 18.0 - (7.0 / 18.0) * delta;
  const Dual<N, O> k12 = k1 - (2.5 - delta / 18.0);
  const Dual<N, O> k3r = ((delta - 11) / 9.0) / rho;
  LypTerms<N, O> t;
  t.a = -4 * a * p / (rho * den) + w * p * c113 * (r83a + r83b);
  t.baa = w * (p * (k12 - k3r * ra) - sq(rb));
  t.bbb = w * (p * (k12 - k3r * rb) - sq(ra));
  t.bab = w * (2 * p * k1 - (4.0 / 3.0) * sq(rho));
  return t;
}

// ---------------------------------------------------------------- PW91c, PBEc

// Gradient parts H (per particle) on the PW92 energy ec of (ra, rb), sigma total.
template <int N, int O>
inline Dual<N, O> pbe_h(const Dual<N, O>& ra, const Dual<N, O>& rb, const Dual<N, O>& sig,
                        const Dual<N, O>& ec) {
  constexpr double beta = 0.066725, gam = 0.0310906908696549;
  const Dual<N, O> rho = ra + rb;
  const Dual<N, O> g = g_zeta(zeta_of(ra, rb));
  const Dual<N, O> g3 = sq(g) * g;
  const double kf = std::cbrt(3 * pi * pi * rho.v);
  const Dual<N, O> ks2 = (4 / pi) * power(rho, 1.0 / 3.0, kf);
  const Dual<N, O> t2 = sig / (4 * sq(g) * ks2 * sq(rho));
  const Dual<N, O> aa = (beta / gam) / (exp(-ec / (gam * g3)) - 1);
  const Dual<N, O> at2 = aa * t2;
  return gam * g3 * log1p((beta / gam) * t2 * (1 + at2) / (1 + at2 + sq(at2)));
}

// shift = Cc(0) + (10/7) Cx with Cx = -0.001667212.
template <int N, int O>
inline Dual<N, O> pw91_h(const Dual<N, O>& ra, const Dual<N, O>& rb, const Dual<N, O>& sig,
                         const Dual<N, O>& ec, double shift = 0.0018532685714285715) {
  constexpr double alpha = 0.09, nu = 15.755920349483144, beta = 0.06672632268006112;
  const Dual<N, O> rho = ra + rb;
  const Dual<N, O> g = g_zeta(zeta_of(ra, rb));
  const Dual<N, O> g3 = sq(g) * g;
  const double kf0 = std::cbrt(3 * pi * pi * rho.v);
  const Dual<N, O> kf = power(rho, 1.0 / 3.0, kf0);
  const Dual<N, O> ks2 = (4 / pi) * kf;
  const Dual<N, O> t2 = sig / (4 * sq(g) * ks2 * sq(rho));
  const Dual<N, O> aa = (2 * alpha / beta) / (exp(-2 * alpha * ec / (g3 * beta * beta)) - 1);
  const Dual<N, O> at2 = aa * t2;
  const Dual<N, O> h0 = (beta * beta / (2 * alpha)) * g3 *
                        log1p((2 * alpha / beta) * (t2 + at2 * t2) / (1 + at2 + sq(at2)));
  const Dual<N, O> rs = rs_of(rho);
  const Dual<N, O> cxc = 0.001 * (2.568 + 23.266 * rs + 0.007389 * sq(rs)) /
                         (1 + 8.723 * rs + 0.472 * sq(rs) + 0.07389 * sq(rs) * rs);
  const Dual<N, O> h1 =
      nu * (cxc - 0.0018532685714285715) * g3 * t2 * exp(-100 * sq(sq(g)) * (ks2 / sq(kf)) * t2);
  return h0 + h1;
}

// ---------------------------------------------------------------- exchange

// One spin's gradient correction per volume from (rho, sigma) of that spin.
// r43 = rho^(4/3) with its derivatives.
template <int N, int O>
inline Dual<N, O> b88_spin(const Dual<N, O>& r43, const Dual<N, O>& s) {
  constexpr double beta = 0.0042;
  const Dual<N, O> y = s / sq(r43);
  double h0, h1, h2;
  xasinhx(y.v, h0, h1, h2);
  return -beta * s / (r43 * (1 + 6 * beta * xcd::chain(y, h0, h1, h2)));
}

template <int N, int O>
inline Dual<N, O> optx_spin(const Dual<N, O>& r43, const Dual<N, O>& s) {
  constexpr double a2 = 1.43169, gam = 0.006;
  return -a2 * r43 * sq(u_of(gam * s / sq(r43)));
}

constexpr double kSsFac = 0.1282782438530422;  // 1/(2 (6 pi^2)^(1/3))

template <int N, int O>
inline Dual<N, O> pw91x_spin(const Dual<N, O>& r, const Dual<N, O>& s) {
  constexpr double b = 7.7956;
  const Dual<N, O> r43 = power(r, 4.0 / 3.0, r.v * std::cbrt(r.v));
  const Dual<N, O> y = (kSsFac * kSsFac) * s / sq(r43);
  double h0, h1, h2;
  xasinhx(b * b * y.v, h0, h1, h2);
  const Dual<N, O> sas = xcd::chain(y, h0 / b, b * h1, b * b * b * h2);  // s asinh(b s)
  const Dual<N, O> den = 1 + 0.19645 * sas + 0.004 * sq(y);
  // F - 1: the value from the difference of numerator and denominator (small s),
  // the derivatives from F itself (no cancellation at large s).
  const Dual<N, O> num = 1 + 0.19645 * sas + (0.2743 - 0.1508 * exp(-100 * y)) * y;
  const double fm1v = ((0.2743 - 0.1508 * std::exp(-100 * y.v)) * y.v - 0.004 * y.v * y.v) / den.v;
  const Dual<N, O> fm1 = xcd::revalue(num / den, fm1v);
  return -kCx * r43 * fm1;
}

template <int N, int O>
inline Dual<N, O> pbex_spin(const Dual<N, O>& r, const Dual<N, O>& s) {
  constexpr double kappa = 0.804;
  const double mu = 0.066725 * pi * pi / 3;
  const Dual<N, O> r43 = power(r, 4.0 / 3.0, r.v * std::cbrt(r.v));
  const Dual<N, O> y = (kSsFac * kSsFac) * s / sq(r43);
  return -kCx * kappa * r43 * u_of((mu / kappa) * y);
}

// ---------------------------------------------------------------- B97 family

// Coefficients c(k, 0..4) of the exchange, same-spin and opposite-spin series.
struct B97Set {
  double x[5], ss[5], ab[5];
};

// g(s2) = sum c(i) u^i, u = gamma s2/(1 + gamma s2).
template <int N, int O>
inline Dual<N, O> b97_g(const Dual<N, O>& s2, double gam, const double* c) {
  using D = Dual<1, 2>;
  const D u = u_of(xcd::var<1, 2>(gam * s2.v, 0));
  const D g = c[0] + u * (c[1] + u * (c[2] + u * (c[3] + u * c[4])));
  return xcd::chain(s2, g.v, gam * g.g[0], gam * gam * g.h[0]);
}

// Energy per volume; a spin counts only where present (pa, pb).
template <int N, int O>
inline Dual<N, O> b97(const Dual<N, O>& ra, const Dual<N, O>& rb, const Dual<N, O>& saa,
                      const Dual<N, O>& sbb, bool pa, bool pb, const B97Set& c,
                      const Pw92Set& pw = kPw92) {
  constexpr double gx = 0.004, gss = 0.2, gab = 0.006;
  Dual<N, O> e, eaa, ebb, s2a, s2b;
  // The polarised correlation of a spin, evaluated once when both densities are equal.
  const Dual<1, 2> fa = pa ? pw92_polarised_energy(ra.v, pw) : Dual<1, 2>{};
  const Dual<1, 2> fb =
      pb ? (pa && rb.v == ra.v ? fa : pw92_polarised_energy(rb.v, pw)) : Dual<1, 2>{};
  if (pa) {
    const Dual<N, O> r43 = power(ra, 4.0 / 3.0, ra.v * std::cbrt(ra.v));
    s2a = saa / sq(r43);
    eaa = xcd::chain(ra, fa.v, fa.g[0], fa.h[0]);
    e = e - kCx * r43 * b97_g(s2a, gx, c.x) + eaa * b97_g(s2a, gss, c.ss);
  }
  if (pb) {
    const Dual<N, O> r43 = power(rb, 4.0 / 3.0, rb.v * std::cbrt(rb.v));
    s2b = sbb / sq(r43);
    ebb = xcd::chain(rb, fb.v, fb.g[0], fb.h[0]);
    e = e - kCx * r43 * b97_g(s2b, gx, c.x) + ebb * b97_g(s2b, gss, c.ss);
  }
  if (pa && pb) {
    const Dual<N, O> eab = (ra + rb) * pw92_in(ra, rb, pw) - eaa - ebb;
    e = e + eab * b97_g(0.5 * (s2a + s2b), gab, c.ab);
  }
  return e;
}

}  // namespace xal::xcf

namespace xal::xcf {

// A local kernel form(a, b) -> eps at (ra, rb): eps, d(rho eps)/d ra, /d rb and, for
// O = 2, f = the second derivatives of rho eps (aa, bb, ab).
template <int O, class Form>
inline void local_pair(double ra, double rb, Form form, double& eps, double& va, double& vb,
                       double* f) {
  using D = xcd::Dual<2, O>;
  const D a = xcd::var<2, O>(ra, 0), b = xcd::var<2, O>(rb, 1);
  const D ec = form(a, b);
  const D e = (a + b) * ec;
  eps = ec.v;
  va = e.g[0];
  vb = e.g[1];
  if constexpr (O == 2) {
    f[0] = e.h[xcd::hx(0, 0)];
    f[1] = e.h[xcd::hx(1, 1)];
    f[2] = e.h[xcd::hx(1, 0)];
  }
}

// Closed shell in the total density rho: fit(rho) -> eps_P; eps, v = d(rho eps)/d rho
// and, for O = 2, dv = d v/d rho.
template <int O, class Fit>
inline void closed_total(double rho, Fit fit, double& eps, double& v, double& dv) {
  using D = xcd::Dual<1, O>;
  const D r = xcd::var<1, O>(rho, 0);
  const D ec = fit(r);
  const D e = r * ec;
  eps = ec.v;
  v = e.g[0];
  if constexpr (O == 2) dv = e.h[0];
}

// local_pair at second order with the three second derivatives apart.
template <class Form>
inline void local_second(double ra, double rb, Form form, double& eps, double& va, double& vb,
                         double& faa, double& fbb, double& fab) {
  double f[3];
  local_pair<2>(ra, rb, form, eps, va, vb, f);
  faa = f[0];
  fbb = f[1];
  fab = f[2];
}

// o[0], o[1], ... into the outputs of a routine, the first n of them (all if n < 0).
inline void put(const double* o, std::initializer_list<double*> to, int n = -1) {
  int i = 0;
  for (double* p : to) {
    if (i == n) break;
    *p = o[i++];
  }
}

// Output layouts. o[0] is eps, set by the caller.
// (ra, rb, sigma total) -> the 21-value layout; sigma = saa + sbb + 2 sab.
inline void layout21_sigma(const Dual<3, 2>& e, double* o) {
  using xcd::hx;
  const double s = e.g[2], ss = e.h[hx(2, 2)], as = e.h[hx(2, 0)], bs = e.h[hx(2, 1)];
  o[1] = e.g[0];
  o[2] = e.g[1];
  o[3] = o[4] = s;
  o[5] = 2 * s;
  o[6] = e.h[hx(0, 0)];
  o[7] = e.h[hx(1, 1)];
  o[8] = e.h[hx(1, 0)];
  o[9] = o[10] = as;
  o[11] = 2 * as;
  o[12] = o[13] = bs;
  o[14] = 2 * bs;
  o[15] = o[16] = o[18] = ss;
  o[17] = 4 * ss;
  o[19] = o[20] = 2 * ss;
}

}  // namespace xal::xcf
