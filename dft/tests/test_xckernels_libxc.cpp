// Point kernels against libxc on a table of points: energy per particle, first
// derivatives (vxc) and second derivatives (fxc). Each kernel is a sum of
// libxc functionals with parameters set to ours; tolerances are relative with
// an absolute floor and carry the measured worst deviation. Points stay away
// from every cut-off (spin densities 1e-6 to 10, |zeta| <= 0.99, sigma >=
// 1e-8), where libxc's limits and ours differ by design.
#include <gtest/gtest.h>
#include <xc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "dft/tests/xcwrap.h"
#include "dft/xcform.h"

namespace {

using xcwrap::Full;

using xcwrap::Param;
using xcwrap::Term;

struct LibxcCase {
  const char* kernel;  // name in xcwrap::kernels(), or what fn evaluates
  std::vector<Term> terms;
  double tol_eps, tol_d1, tol_d2;
  double tol_pol;            // > 0: tolerance of eps and first derivatives off zeta = 0
  double max_s2;             // points with a larger s^2 = sigma/rho^(8/3) of a spin are skipped
  xcwrap::Fn fn = nullptr;   // set: evaluates the formulas with libxc's constants
  double tol_pol2 = 0;       // second derivatives off zeta = 0, where tol_pol > 0
  double min_sigma = 0;      // points with a smaller total squared gradient are skipped
  bool closed_only = false;  // only points with ra = rb
  int order = 2;             // highest derivative order compared
};

constexpr double kBig = 1e300;
// Beyond s^2 ~ 1e6 both codes lose digits to cancellation (u -> 1 in OPTX, H -> -eps_c
// in PBE): at (1e-6, 1e-6, 1e-8, 1e-8, -5e-9) a 40-digit recomputation of PBE's
// E_ra,ra is -5.12619783e-6, ours -5.12618665e-6, libxc's -5.12615066e-6.
constexpr double kGga = 1e6;
// libxc's PW91 correlation: E_sbb,sbb at (0.001, 0.001, 1e-8, 1e-8, -5e-9) is
// -1144646.4549858 by a 40-digit recomputation, ours -1144646.4549857, libxc's -5.1e7.
constexpr double kPw91MinSigma = 1e-3;

struct B97Member {
  const char* kernel;
  const char* functional;
  std::vector<double> x, ss, ab;  // c(k, 0..), three or five each
  bool hybrid;                    // libxc's list ends with the exact-exchange share
};

const std::vector<B97Member>& b97_members() {
  static const std::vector<B97Member> m = {
      {"xc2B97U",
       "hyb_gga_xc_b97",
       {0.8094, 0.5073, 0.7481},
       {0.1737, 2.3487, -2.4868},
       {0.9454, 0.7471, -4.5961},
       true},
      {"xc2B971U",
       "hyb_gga_xc_b97_1",
       {0.789518, 0.573805, 0.660975},
       {0.0820011, 2.71681, -2.87103},
       {0.955689, 0.788552, -5.47869},
       true},
      {"xc2B972U",
       "hyb_gga_xc_b97_2",
       {0.827642, 0.04784, 1.76125},
       {0.585808, -0.691682, 0.394796},
       {0.999849, 1.40626, -7.4406},
       true},
      {"xc2HCTH93U",
       "gga_xc_hcth_93",
       {1.0932, -0.744056, 5.5992, -6.78549, 4.49357},
       {0.222601, -0.0338622, -0.012517, -0.802496, 1.55396},
       {0.729974, 3.35287, -11.543, 8.08564, -4.47857},
       false},
      {"xc2HCTH120U",
       "gga_xc_hcth_120",
       {1.09163, -0.7472, 5.0783, -4.1075, 1.1717},
       {0.48951, -0.2607, 0.4329, -1.9925, 2.4853},
       {0.51473, 6.9298, -24.707, 23.11, -11.323},
       false},
      {"xc2HCTH147U",
       "gga_xc_hcth_147",
       {1.09025, -0.7992, 5.5721, -5.8676, 3.0454},
       {0.56258, 0.0171, -1.3064, 1.0575, 0.8854},
       {0.54235, 7.0146, -28.382, 35.033, -20.428},
       false},
      {"xc2HCTHU",
       "gga_xc_hcth_407",
       {1.08184, -0.5183, 3.4256, -2.629, 2.2886},
       {1.18777, -2.4029, 5.6174, -9.1792, 6.248},
       {0.58908, 4.4237, -19.222, 42.572, -42.005},
       false},
  };
  return m;
}

// The member's coefficients as libxc's parameter list (the exact-exchange share,
// where there is one, is set to libxc's default when the list is applied).
std::vector<double> b97_params(const B97Member& m) {
  std::vector<double> p;
  for (const auto* c : {&m.x, &m.ss, &m.ab}) {
    std::vector<double> v = *c;
    v.resize(5);
    p.insert(p.end(), v.begin(), v.end());
  }
  if (m.hybrid) p.push_back(-1);
  return p;
}

// Our formulas with libxc's constants swapped in: these agree with libxc to
// rounding, so the algebra and its derivatives are checked tightly even where
// the constants differ.
namespace xf = xal::xcf;
using xal::xcd::Dual;
using xal::xcd::hx;

constexpr xf::Pw92Set kPwOriginal{{0.031091, 0.2137, 7.5957, 3.5876, 1.6382, 0.49294},
                                  {0.015545, 0.20548, 14.1189, 6.1977, 3.3662, 0.62517},
                                  {0.016887, 0.11125, 10.357, 3.6231, 0.88026, 0.49671},
                                  1.709921};
constexpr xf::Pw92Set kPwExactFzz{xf::kPw92P, xf::kPw92F, xf::kPw92A, 1.709920934161365};

// e in variables x[map[0]], x[map[1]], ...
template <int N>
Full full_of(const double* x, const Dual<N, 2>& e, const int (&map)[N]) {
  Full f;
  f.e = e.v;
  f.eps = e.v / (x[0] + x[1]);
  for (int i = 0; i < N; ++i) {
    f.g[map[i]] = e.g[i];
    for (int j = 0; j < N; ++j) f.h[map[i]][map[j]] = e.h[hx(i, j)];
  }
  return f;
}

Full sigma_full(const double* x, const Dual<3, 2>& e) {
  double o[21];
  o[0] = e.v / (x[0] + x[1]);
  xf::layout21_sigma(e, o);
  return xcwrap::from21(x, o, 21);
}

Full vwn5_swapped(const double* x) {
  using D = Dual<2, 2>;
  const D a = xal::xcd::var<2, 2>(x[0], 0), b = xal::xcd::var<2, 2>(x[1], 1);
  const xf::VwnFit amp{-1 / (6 * std::numbers::pi * std::numbers::pi), xf::kVwn5A.x0, xf::kVwn5A.b,
                       xf::kVwn5A.c};
  return full_of(x, (a + b) * xf::vwn5(a, b, amp), {0, 1});
}

Full pbe_swapped(const double* x) {
  using D = Dual<3, 2>;
  const D a = xal::xcd::var<3, 2>(x[0], 0), b = xal::xcd::var<3, 2>(x[1], 1);
  const D s = xal::xcd::var<3, 2>(x[2] + x[3] + 2 * x[4], 2);
  const D ec = xf::pw92(a, b, kPwExactFzz);
  return sigma_full(x, (a + b) * (ec + xf::pbe_h(a, b, s, ec)));
}

template <int I>
Full b97_swapped(const double* x) {
  using D = Dual<4, 2>;
  const B97Member& m = b97_members()[I];
  xf::B97Set c{};
  for (size_t i = 0; i < m.x.size(); ++i) {
    c.x[i] = m.x[i];
    c.ss[i] = m.ss[i];
    c.ab[i] = m.ab[i];
  }
  D v[4];
  for (int i = 0; i < 4; ++i) v[i] = xal::xcd::var<4, 2>(x[i], i);
  return full_of(x, xf::b97(v[0], v[1], v[2], v[3], true, true, c, kPwOriginal), {0, 1, 2, 3});
}

const std::vector<LibxcCase>& cases() {
  static const std::vector<LibxcCase> k = [] {
    std::vector<LibxcCase> v = {
        {"xc2PW92", {{"lda_c_pw_mod", 1, {{"_fz20", 1.709921}}, {}}}, 1e-10, 1e-10, 1e-10, 0, kBig},
        {"xcPW92U", {{"lda_c_pw_mod", 1, {{"_fz20", 1.709921}}, {}}}, 1e-10, 1e-10, 1e-10, 0, kBig},
        {"xc2PZ81", {{"lda_c_pz", 1, {}, {}}}, 1e-10, 1e-10, 1e-10, 0, kBig},
        {"xcPZ81U", {{"lda_c_pz", 1, {}, {}}}, 1e-10, 1e-10, 1e-10, 0, kBig},
        // libxc's spin-stiffness amplitude is -1/(6 pi^2), ours -0.01688685.
        {"xc2VWN5", {{"lda_c_vwn", 1, {}, {}}}, 1e-12, 1e-12, 3e-5, 1e-6, kBig, nullptr, 3e-5},
        {"xc2VWN", {{"lda_c_vwn_rpa", 1, {}, {}}}, 1e-10, 1e-10, 1e-10, 0, kBig},
        {"xc2P86", {{"gga_c_p86_ft", 1, {}, {}}}, 1e-10, 1e-10, 1e-10, 0, kGga},
        {"xcP86U", {{"gga_c_p86_ft", 1, {}, {}}}, 1e-10, 1e-10, 1e-10, 0, kGga},
        {"xc2B88", {{"gga_x_b88", 1, {}, {}}, {"lda_x", -1, {}, {}}}, 1e-10, 1e-10, 1e-10, 0, kGga},
        {"xc2PW91xU",
         {{"gga_x_pw91", 1, {}, {}}, {"lda_x", -1, {}, {}}},
         1e-10,
         1e-10,
         1e-10,
         0,
         kGga},
        {"xc2PBEx",
         {{"gga_x_pbe", 1, {{"_mu", 0.804 * 0.2730304119662883}}, {}}, {"lda_x", -1, {}, {}}},
         1e-10,
         1e-10,
         1e-10,
         0,
         kGga},
        {"xc2OPTX", {{"gga_x_optx", 1, {{"_a", 0.0}}, {}}}, 1e-10, 1e-10, 1e-10, 0, kGga},
        {"xc2LYPU", {{"gga_c_lyp", 1, {}, {}}}, 1e-10, 1e-10, 1e-10, 0, kGga},
        // libxc's PW92 inside PBE keeps the exact f''(0): measured 2.5e-8 in eps, 5.3e-8
        // in the first and 7e-6 in the second derivatives, where H nearly cancels eps_c.
        {"xc2PBEc", {{"gga_c_pbe", 1, {{"_beta", 0.066725}}, {}}}, 5e-8, 1e-7, 1.5e-5, 0, kGga},
        // libxc's PW91 correlation is another parametrisation (its eps is 3.6e-5 off ours
        // at (0.05, 0.05, 0.001, 1e-8, 2.2e-6), where a 40-digit recomputation of the
        // formulas agrees with ours to 1e-16) and its second derivatives are wrong at small
        // gradients: first order only, measured 3.6e-5 in eps and 1.6e-3 in derivatives.
        {"xc2PW91c",
         {{"gga_c_pw91", 1, {}, {}}},
         5e-5,
         3e-3,
         0,
         0,
         kGga,
         nullptr,
         0,
         kPw91MinSigma,
         false,
         1},
    };
    for (const B97Member& m : b97_members())
      // libxc's local part keeps the PW92 amplitudes of 1992 (0.031091, ...): measured
      // 2.3e-6 in eps; up to 3.4e-3 in derivatives that nearly cancel (B97-2's E_saa).
      v.push_back({m.kernel, {{m.functional, 1, {}, b97_params(m)}}, 1e-5, 5e-3, 3e-3, 0, 1e4});
    // Swapped constants.
    v.push_back({"VWN5, amplitude -1/(6 pi^2)",
                 {{"lda_c_vwn", 1, {}, {}}},
                 1e-10,
                 1e-10,
                 1e-10,
                 0,
                 kBig,
                 vwn5_swapped});
    // Second derivatives 2.7e-10 where H nearly cancels eps_c (libxc is not symmetric there).
    v.push_back({"PBEc, exact f''(0)",
                 {{"gga_c_pbe", 1, {{"_beta", 0.066725}}, {}}},
                 1e-10,
                 1e-10,
                 1e-9,
                 0,
                 kGga,
                 pbe_swapped});
    constexpr xcwrap::Fn kB97Swapped[7] = {b97_swapped<0>, b97_swapped<1>, b97_swapped<2>,
                                           b97_swapped<3>, b97_swapped<4>, b97_swapped<5>,
                                           b97_swapped<6>};
    for (int i = 0; i < 7; ++i) {
      const B97Member& m = b97_members()[i];
      v.push_back({m.functional,
                   {{m.functional, 1, {}, b97_params(m)}},
                   1e-10,
                   1e-10,
                   1e-10,
                   0,
                   1e4,
                   kB97Swapped[i]});
    }
    return v;
  }();
  return k;
}

// libxc's sum of the case's terms at x = (ra, rb, saa, sbb, sab), as E, gradient, Hessian.
Full libxc_full(const LibxcCase& c, const double* x) {
  Full f;
  const double rho[2] = {x[0], x[1]}, sig[3] = {x[2], x[4], x[3]};
  constexpr int kS[3] = {2, 4, 3};  // libxc's sigma order (aa, ab, bb) in ours
  for (const Term& t : c.terms) {
    xc_func_type p;
    const int id = xc_functional_get_number(t.functional);
    EXPECT_GT(id, 0) << t.functional;
    EXPECT_EQ(xc_func_init(&p, id, XC_POLARIZED), 0) << t.functional;
    for (const Param& q : t.params) xc_func_set_ext_params_name(&p, q.name, q.value);
    if (!t.all.empty()) {
      std::vector<double> all = t.all;
      const int n = xc_func_info_get_n_ext_params(p.info);
      EXPECT_EQ(int(all.size()), n) << t.functional;
      if (all.size() == 16) all[15] = xc_func_info_get_ext_params_default_value(p.info, 15);
      xc_func_set_ext_params(&p, all.data());
    }
    double zk = 0, vr[2] = {}, vs[3] = {}, r2[3] = {}, rs[6] = {}, s2[6] = {};
    if (p.info->family == XC_FAMILY_LDA) {
      xc_lda_exc_vxc_fxc(&p, 1, rho, &zk, vr, r2);
    } else {
      xc_gga_exc_vxc_fxc(&p, 1, rho, sig, &zk, vr, vs, r2, rs, s2);
    }
    xc_func_end(&p);
    const double w = t.coef;
    f.e += w * zk * (x[0] + x[1]);
    for (int i = 0; i < 2; ++i) f.g[i] += w * vr[i];
    for (int i = 0; i < 3; ++i) f.g[kS[i]] += w * vs[i];
    const double h_rr[3] = {r2[0], r2[1], r2[2]};
    const int rr[3][2] = {{0, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 3; ++k) {
      f.h[rr[k][0]][rr[k][1]] += w * h_rr[k];
      if (rr[k][0] != rr[k][1]) f.h[rr[k][1]][rr[k][0]] += w * h_rr[k];
    }
    for (int a = 0; a < 2; ++a)
      for (int s = 0; s < 3; ++s) {
        f.h[a][kS[s]] += w * rs[3 * a + s];
        f.h[kS[s]][a] += w * rs[3 * a + s];
      }
    const int ss[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    for (int k = 0; k < 6; ++k) {
      const int i = kS[ss[k][0]], j = kS[ss[k][1]];
      f.h[i][j] += w * s2[k];
      if (i != j) f.h[j][i] += w * s2[k];
    }
  }
  f.eps = f.e / (x[0] + x[1]);
  return f;
}

std::vector<std::vector<double>> points() {
  std::vector<std::vector<double>> p;
  const double rs[] = {1e-6, 1e-3, 0.05, 0.7, 10};
  const double ss[] = {1e-8, 1e-3, 0.3, 10};
  const double cs[] = {-0.5, 0.7, 1.0};
  for (double a : rs)
    for (double b : rs) {
      if (std::abs(a - b) / (a + b) > 0.99) continue;
      for (double sa : ss)
        for (double sb : ss)
          for (double c : cs) {
            if (c == 1.0 && !(a == b && sa == sb)) continue;  // closed-shell points
            p.push_back({a, b, sa, sb, c * std::sqrt(sa * sb)});
          }
    }
  return p;
}

xcwrap::Fn kernel_of(const std::string& name) {
  for (const auto& k : xcwrap::kernels())
    if (name == k.name) return k.fn;
  return nullptr;
}

int order_of(const std::string& name) {
  for (const auto& k : xcwrap::kernels())
    if (name == k.name) return k.order;
  return 0;
}

TEST(XcAgainstLibxc, TableOfPoints) {
  constexpr double kFloor = 1e-13;
  const auto pts = points();
  for (const LibxcCase& c : cases()) {
    const xcwrap::Fn fn = c.fn ? c.fn : kernel_of(c.kernel);
    ASSERT_NE(fn, nullptr) << c.kernel;
    const int order = std::min(c.order, c.fn ? 2 : order_of(c.kernel));
    double worst[3] = {0, 0, 0};
    int used = 0;
    for (const auto& x : pts) {
      const double s2a = x[2] / std::pow(x[0], 8.0 / 3.0), s2b = x[3] / std::pow(x[1], 8.0 / 3.0);
      if (std::max(s2a, s2b) > c.max_s2) continue;
      if (x[2] + x[3] + 2 * x[4] < c.min_sigma || (c.closed_only && x[0] != x[1])) continue;
      ++used;
      const Full mine = fn(x.data());
      const Full ref = libxc_full(c, x.data());
      const bool pol = x[0] != x[1];
      // A second derivative is measured against max(|H_ij|, sqrt|H_ii H_jj|): libxc's
      // spin-resolved forms leave rounding noise in elements that vanish.
      auto check = [&](double got, double want, double tol, int kind, const char* what, int i,
                       int j) {
        if (pol && c.tol_pol > 0) tol = kind == 2 ? c.tol_pol2 : c.tol_pol;
        double scale = std::abs(want);
        if (kind == 2) scale = std::max(scale, std::sqrt(std::abs(ref.h[i][i] * ref.h[j][j])));
        const double dev = std::abs(got - want) / std::max(scale, kFloor / tol);
        worst[kind] = std::max(worst[kind], dev);
        EXPECT_LE(dev, tol) << c.kernel << " " << what << "(" << i << "," << j << ") at (" << x[0]
                            << ", " << x[1] << ", " << x[2] << ", " << x[3] << ", " << x[4]
                            << "): " << got << " vs " << want;
      };
      check(mine.eps, ref.eps, c.tol_eps, 0, "eps", 0, 0);
      for (int i = 0; i < 5; ++i) check(mine.g[i], ref.g[i], c.tol_d1, 1, "d1", i, 0);
      if (order == 2)
        for (int i = 0; i < 5; ++i)
          for (int j = 0; j <= i; ++j) check(mine.h[i][j], ref.h[i][j], c.tol_d2, 2, "d2", i, j);
    }
    std::printf("%-36s %4d points, worst relative deviation: eps %.2e, first %.2e, second %.2e\n",
                c.kernel, used, worst[0], worst[1], worst[2]);
  }
}

}  // namespace
