// Batch potential of every functional id against libxc's sums of whole
// functionals (polarised interface) on a table of points: eps, the spin
// potentials and the gradient terms, which must equal
// (2 dE/d saa) grad ra + (dE/d sab) grad rb and its beta twin. At zeta = +-1
// only eps and the occupied spin are compared. Then the edge rules of the
// batch routines as one table.
#include <gtest/gtest.h>
#include <xc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "dft/tests/xcwrap.h"
#include "dft/xcfunset.h"
#include "dft/xcpot.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

constexpr int kDeck = 30;
constexpr double kBig = 1e300;
constexpr double kGga = 1e6;  // largest s^2 = saa/ra^(8/3) of the kernel tests
constexpr double kB97 = 1e4;
constexpr double kPbeMu = 0.804 * 0.2730304119662883;

using xcwrap::Param;
using xcwrap::Term;

// Tolerances are relative (absolute below 1e-13/tol); pol replaces eps and
// d1 off zeta = 0 where it is set.
struct Row {
  int id;
  std::vector<Term> terms;
  double tol_eps = 1e-10, tol_d1 = 1e-10, tol_pol = 0;
  double max_s2 = kGga, min_sigma = 0;
};

// Points with an empty spin: libxc evaluates them with the empty spin's
// density and gradient raised to its thresholds.
constexpr double kTolEmpty = 1e-6;

const Term kLdaX{"lda_x", 1, {}};
const Term kB88{"gga_x_b88", 1, {}};
const Term kOptx{"gga_x_optx", 1, {}};
const Term kRpa{"lda_c_vwn_rpa", 1, {}};
const Term kVwn5{"lda_c_vwn", 1, {}};
const Term kP86{"gga_c_p86_ft", 1, {}};
const Term kPw91c{"gga_c_pw91", 1, {}};
const Term kLyp{"gga_c_lyp", 1, {}};

// Measured in the kernel tests: VWN5's spin-stiffness amplitude (1e-6 off
// zeta = 0), PW91 correlation (5e-5, 3e-3, total sigma from 1e-3), PBE's
// f''(0) (5e-8, 1e-7), the B97 family's PW92 amplitudes (1e-5, 5e-3).
Row vwn5_row(int id, std::vector<Term> t) {
  Row r{id, std::move(t)};
  r.tol_pol = 1e-6;
  return r;
}
Row pw91_row(int id, std::vector<Term> t) {
  Row r{id, std::move(t), 5e-5, 3e-3};
  r.min_sigma = 1e-3;
  return r;
}
Row pbe_row(int id, std::vector<Term> t) { return Row{id, std::move(t), 5e-8, 1e-7}; }
Row b97_row(int id, const char *f, double tol_eps = 1e-5) {
  Row r{id, {{f, 1, {}}}, tol_eps, 5e-3};
  r.max_s2 = kB97;
  return r;
}

const std::vector<Row> &rows() {
  static const std::vector<Row> r = {
      {1, {kLdaX}},
      {2, {kLdaX, kRpa}},
      vwn5_row(3, {kLdaX, kVwn5}),
      {4, {kB88}},
      {5, {kB88, kRpa}},
      vwn5_row(6, {kB88, kVwn5}),
      {7, {kB88, kP86}},
      pw91_row(8, {kB88, kPw91c}),
      {9, {kB88, kLyp}},
      vwn5_row(10, {kB88, kVwn5, kP86, {"lda_c_pz", -1, {}}}),
      {11, {kOptx}},
      {12, {kOptx, kRpa}},
      vwn5_row(13, {kOptx, kVwn5}),
      {14, {kOptx, kP86}},
      pw91_row(15, {kOptx, kPw91c}),
      {16, {kOptx, kLyp}},
      pw91_row(17, {{"gga_x_pw91", 1, {}}, kPw91c}),
      pbe_row(18, {{"gga_x_pbe", 1, {{"_mu", kPbeMu}}}, {"gga_c_pbe", 1, {{"_beta", 0.066725}}}}),
      vwn5_row(19, {{"hyb_gga_xc_o3lyp", 1, {}}}),
      {20, {{"hyb_gga_xc_b3lyp", 1, {}}}},
      // libxc's local part is lda_c_pw, PW92 with the amplitudes of 1992.
      pw91_row(21, {{"hyb_gga_xc_b3pw91", 1, {}}}),
      vwn5_row(22, {{"lda_x", 0.23, {}},
                    {"gga_x_b88", 0.72, {}},
                    {"lda_c_vwn", 0.19, {}},
                    {"gga_c_lyp", 0.81, {}}}),
      // "$user ax=0.25 xs=0.75 xpbex=0.75 xpbec=1.0": Slater 0.75 - 0.75 = 0
      // beside PBE.
      pbe_row(23,
              {{"gga_x_pbe", 0.75, {{"_mu", kPbeMu}}}, {"gga_c_pbe", 1, {{"_beta", 0.066725}}}}),
      b97_row(24, "hyb_gga_xc_b97"),
      b97_row(25, "hyb_gga_xc_b97_1"),
      b97_row(26, "hyb_gga_xc_b97_2"),
      // Against libxc's default coefficients: measured 1.9e-5 in eps.
      b97_row(27, "gga_xc_hcth_407", 3e-5),
  };
  return r;
}

// A point: spin densities and gradients.
struct Pt {
  double ra, rb, ga[3], gb[3];
};

double dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// libxc's sum at a point: eps, va, vb and the two gradient terms, and the
// sums of their components' magnitudes (a mixture's components counted
// apart), the scale of a deviation where components cancel.
struct Ref {
  double eps = 0, va = 0, vb = 0, ga[3] = {}, gb[3] = {};
  double s_eps = 0, s_va = 0, s_vb = 0, s_ga = 0, s_gb = 0;
};

void add_functional(const xc_func_type &f, double coef, const Pt &p, Ref &ref) {
  if (f.n_func_aux > 0) {
    for (int i = 0; i < f.n_func_aux; ++i)
      add_functional(*f.func_aux[i], coef * f.mix_coef[i], p, ref);
    return;
  }
  const double rho[2] = {p.ra, p.rb};
  const double sig[3] = {dot(p.ga, p.ga), dot(p.ga, p.gb), dot(p.gb, p.gb)};
  double zk = 0, r[2] = {}, s[3] = {};
  if (f.info->family == XC_FAMILY_LDA)
    xc_lda_exc_vxc(&f, 1, rho, &zk, r);
  else
    xc_gga_exc_vxc(&f, 1, rho, sig, &zk, r, s);
  double ga[3], gb[3];
  for (int i = 0; i < 3; ++i) {
    ga[i] = coef * (2 * s[0] * p.ga[i] + s[1] * p.gb[i]);
    gb[i] = coef * (2 * s[2] * p.gb[i] + s[1] * p.ga[i]);
    ref.ga[i] += ga[i];
    ref.gb[i] += gb[i];
  }
  ref.eps += coef * zk;
  ref.va += coef * r[0];
  ref.vb += coef * r[1];
  ref.s_eps += std::abs(coef * zk);
  ref.s_va += std::abs(coef * r[0]);
  ref.s_vb += std::abs(coef * r[1]);
  ref.s_ga += std::sqrt(dot(ga, ga));
  ref.s_gb += std::sqrt(dot(gb, gb));
}

Ref libxc_ref(const Row &row, const Pt &p) {
  Ref ref;
  for (const Term &t : row.terms) {
    xc_func_type f;
    const int id = xc_functional_get_number(t.functional);
    EXPECT_GT(id, 0) << t.functional;
    EXPECT_EQ(xc_func_init(&f, id, XC_POLARIZED), 0) << t.functional;
    for (const Param &q : t.params) xc_func_set_ext_params_name(&f, q.name, q.value);
    add_functional(f, t.coef, p, ref);
    xc_func_end(&f);
  }
  return ref;
}

// Spin densities 1e-6 .. 10, saa 1e-8 .. 10 along fixed directions with
// cos(angle) -0.5, 0.7 and 1 between the spins; equal spins (closed points);
// and one empty spin either way.
std::vector<Pt> points() {
  const double rs[] = {1e-6, 1e-3, 0.05, 0.7, 10};
  const double ss[] = {1e-8, 1e-3, 0.3, 10};
  const double u[3] = {0.48, 0.6, 0.64}, n[3] = {0.8, 0.0, -0.6};  // orthonormal
  std::vector<Pt> p;
  for (double a : rs)
    for (double b : rs) {
      if (std::abs(a - b) / (a + b) > 0.99) continue;
      for (double sa : ss)
        for (double sb : ss)
          for (double c : {-0.5, 0.7, 1.0}) {
            if (c == 1.0 && !(a == b && sa == sb)) continue;
            const double s = std::sqrt(1 - c * c), ga = std::sqrt(sa), gb = std::sqrt(sb);
            Pt q{a, b, {}, {}};
            for (int i = 0; i < 3; ++i) {
              q.ga[i] = ga * u[i];
              q.gb[i] = gb * (c * u[i] + s * n[i]);
            }
            p.push_back(q);
          }
    }
  for (double a : {1e-3, 0.05, 0.7, 10.0})
    for (double sa : ss) {
      Pt q{a, 0, {}, {}};
      for (int i = 0; i < 3; ++i) q.ga[i] = std::sqrt(sa) * u[i];
      p.push_back(q);
      p.push_back(Pt{0, a, {}, {q.ga[0], q.ga[1], q.ga[2]}});
    }
  return p;
}

class XcPot : public xaltest::FreshJob {
 protected:
  // Selects functional id (23: the Part's example line).
  void select(int id) {
    std::ofstream("deck.inp") << "$user ax=0.25 xs=0.75 xpbex=0.75 xpbec=1.0\n";
    xal::io::close(kDeck);
    ASSERT_EQ(xal::io::open(kDeck, "deck.inp"), 0);
    double xfac = 0;
    xal::XCFunSet(kDeck, 6, id, xfac);
  }
};

// Relative deviation with an absolute floor.
double rel(double got, double want, double scale, double tol) {
  return std::abs(got - want) / std::max(scale, 1e-13 / tol);
}

TEST_F(XcPot, EveryIdAgainstLibxc) {
  const std::vector<Pt> pts = points();
  for (const Row &row : rows()) {
    select(row.id);
    double worst[2] = {0, 0}, worst_empty = 0;
    int used = 0;
    for (const Pt &p : pts) {
      const double saa = dot(p.ga, p.ga), sbb = dot(p.gb, p.gb);
      const double s2 = std::max(p.ra > 0 ? saa / std::pow(p.ra, 8.0 / 3.0) : 0,
                                 p.rb > 0 ? sbb / std::pow(p.rb, 8.0 / 3.0) : 0);
      const double sigma = saa + sbb + 2 * dot(p.ga, p.gb);
      if (s2 > row.max_s2 || sigma < row.min_sigma) continue;
      ++used;
      const Ref ref = libxc_ref(row, p);
      const bool pol = p.ra != p.rb;
      const bool empty = p.ra == 0 || p.rb == 0;
      double te = pol && row.tol_pol > 0 ? row.tol_pol : row.tol_eps;
      double td = pol && row.tol_pol > 0 ? row.tol_pol : row.tol_d1;
      if (empty) {
        te = std::max(te, kTolEmpty);
        td = std::max(td, kTolEmpty);
      }
      auto check = [&](double got, double want, double scale, double tol, int kind,
                       const char *what, const char *shell) {
        const double d = rel(got, want, scale, tol);
        double &wk = empty ? worst_empty : worst[kind];
        wk = std::max(wk, d);
        EXPECT_LE(d, tol) << "id " << row.id << " " << shell << " " << what << " at (" << p.ra
                          << ", " << p.rb << ", " << saa << ", " << sbb << "): " << got << " vs "
                          << want;
      };
      auto vec = [&](const double *got, const double *want, double scale, const char *what,
                     const char *shell) {
        for (int i = 0; i < 3; ++i) check(got[i], want[i], scale, td, 1, what, shell);
      };
      const double w = 0.5;
      // Open shell.
      double va, vb, ga[3], gb[3], exc = 0, nel = 0, ed;
      xal::XCPotU(row.id, 1, 1e-14, &p.ra, &p.rb, p.ga, p.gb, &w, &va, &vb, ga, gb, exc, nel, &ed);
      const double r = p.ra + p.rb;
      check(ed / r, ref.eps, ref.s_eps, te, 0, "eps", "open");
      check(exc, w * ref.eps * r, w * ref.s_eps * r, te, 0, "exc", "open");
      EXPECT_EQ(nel, w * r);
      if (p.ra > 0) {
        check(va, ref.va, ref.s_va, td, 1, "va", "open");
        if (row.id > 3) vec(ga, ref.ga, ref.s_ga, "ga", "open");
      }
      if (p.rb > 0) {
        check(vb, ref.vb, ref.s_vb, td, 1, "vb", "open");
        if (row.id > 3) vec(gb, ref.gb, ref.s_gb, "gb", "open");
      }
      if (pol || !std::equal(p.ga, p.ga + 3, p.gb)) continue;
      // Closed shell at equal spins: total density, alpha gradient.
      double v, g[3], eps;
      exc = nel = 0;
      xal::XCPotC(row.id, 1, 1e-14, 0, &r, p.ga, &w, &v, g, exc, nel, &eps);
      check(eps, ref.eps, ref.s_eps, te, 0, "eps", "closed");
      check(exc, w * ref.eps * r, w * ref.s_eps * r, te, 0, "exc", "closed");
      EXPECT_EQ(nel, w * r);
      check(v, ref.va, ref.s_va, td, 1, "v", "closed");
      if (row.id > 3) vec(g, ref.ga, ref.s_ga, "g", "closed");
    }
    std::printf(
        "id %2d: %4d points, worst relative deviation: eps %.2e, "
        "potentials %.2e, empty spin "
        "%.2e\n",
        row.id, used, worst[0], worst[1], worst_empty);
  }
}

}  // namespace
