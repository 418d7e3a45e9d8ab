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
#include <tuple>
#include <utility>
#include <vector>

#include "dft/tests/xcid_rows.h"
#include "dft/tests/xcwrap.h"
#include "dft/xcfunset.h"
#include "dft/xcpot.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xcid;

constexpr int kDeck = 30;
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
  // Selects functional id (23: the documented example line).
  void select(int id) { select_functional(id, kDeck); }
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

// Batch rules, one row each: a two-point batch (alpha gradients grd) is run
// and its outputs checked.
struct Batch {
  double rho[2], grd[6], w[2] = {0.3, 0.7};
  double v[2] = {-1, -1}, g[6] = {-2, -2, -2, -2, -2, -2}, ed[2] = {-3, -3};
  double exc = 0, nel = 0;
  void run(int id, double thrsh, int mode = 0) {
    xal::XCPotC(id, 2, thrsh, mode, rho, grd, w, v, g, exc, nel, ed);
  }
};

TEST_F(XcPot, BatchEdgeRows) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double gr[6] = {0.1, -0.2, 0.05, 0.3, 0.1, -0.1};
  auto batch = [&](double r0, double r1) {
    Batch b{{r0, r1}, {}};
    std::copy(gr, gr + 6, b.grd);
    return b;
  };
  {  // rho equal to thrsh is evaluated; below it and NaN are skipped
    for (double low : {0.999e-10, nan}) {
      select(20);
      Batch b = batch(1e-10, low);
      b.run(20, 1e-10);
      EXPECT_NE(b.v[0], 0.0);
      EXPECT_EQ(b.v[1], 0.0);
      for (int i = 3; i < 6; ++i) EXPECT_EQ(b.g[i], 0.0);
      EXPECT_EQ(b.ed[1], -3.0);  // left as it was
      EXPECT_EQ(b.nel, 0.3 * 1e-10);
      EXPECT_EQ(b.exc, 0.3 * b.ed[0] * 1e-10);
    }
  }
  {  // ids 1 to 3 neither read nor write the gradient arrays
    for (int id : {1, 2, 3}) {
      select(id);
      Batch b = batch(0.4, 1e-20);
      std::fill(b.grd, b.grd + 6, nan);
      b.run(id, 1e-10);
      for (double x : b.g) EXPECT_EQ(x, -2.0) << id;
      EXPECT_TRUE(std::isfinite(b.v[0])) << id;
      EXPECT_EQ(b.v[1], 0.0) << id;
      double va, vb, e = 0, n = 0, ed;
      const double ra = 0.2, rb = 0.1;
      double ga[3] = {-2, -2, -2}, gb[3] = {-2, -2, -2};
      xal::XCPotU(id, 1, 1e-10, &ra, &rb, b.grd, b.grd, b.w, &va, &vb, ga, gb, e, n, &ed);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(ga[i] + gb[i], -4.0) << id;
    }
  }
  {  // mode 1: eps rho; the electron count takes every evaluated point's density
    select(9);
    Batch a = batch(0.4, 2.0), b = batch(0.4, 2.0);
    a.run(9, 1e-10, 0);
    b.run(9, 1e-10, 1);
    for (int k = 0; k < 2; ++k) EXPECT_DOUBLE_EQ(b.ed[k], a.ed[k] * a.rho[k]);
    EXPECT_DOUBLE_EQ(a.nel, 0.3 * 0.4 + 0.7 * 2.0);
    EXPECT_DOUBLE_EQ(a.exc, 0.3 * a.ed[0] * 0.4 + 0.7 * a.ed[1] * 2.0);
  }
  {  // v and g may share the density's and the gradient's storage
    select(18);
    Batch a = batch(0.4, 0.02), b = batch(0.4, 0.02);
    a.run(18, 1e-10);
    xal::XCPotC(18, 2, 1e-10, 0, b.rho, b.grd, b.w, b.rho, b.grd, b.exc, b.nel, b.ed);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(b.rho[k], a.v[k]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.grd[i], a.g[i]);
    EXPECT_EQ(b.exc, a.exc);
  }
  {  // a user functional with local weights only: g = 0; VWN wins over VWN5
    select(2);
    Batch ref = batch(0.4, 0.02);
    ref.run(2, 1e-10);
    xal::XCCoef.vwn5 = 0.5;
    Batch b = batch(0.4, 0.02);
    b.run(23, 1e-10);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(b.v[k], ref.v[k]);
      EXPECT_EQ(b.ed[k], ref.ed[k]);
    }
    for (double x : b.g) EXPECT_EQ(x, 0.0);
  }
}

// Open shell at equal spins and gradients gives the closed-shell values, every id.
TEST_F(XcPot, OpenEqualsClosedEveryId) {
  const double r = 0.3, gr[3] = {0.05, -0.1, 0.2}, w = 1;
  for (int id = 1; id <= xal::kNumFunctionals; ++id) {
    select(id);
    const double ra = r / 2;
    double v, g[3], ec = 0, nc = 0, eps, va, vb, ga[3], gb[3], eu = 0, nu = 0, ed;
    xal::XCPotC(id, 1, 1e-12, 0, &r, gr, &w, &v, g, ec, nc, &eps);
    xal::XCPotU(id, 1, 1e-12, &ra, &ra, gr, gr, &w, &va, &vb, ga, gb, eu, nu, &ed);
    auto near = [&](double a, double b, const char *what) {
      EXPECT_NEAR(a, b, 1e-13 * std::max(1.0, std::abs(b))) << "id " << id << " " << what;
    };
    near(ed / r, eps, "eps");
    near(eu, ec, "exc");
    near(va, v, "va");
    near(vb, v, "vb");
    if (id > 3)
      for (int i = 0; i < 3; ++i) {
        near(ga[i], g[i], "ga");
        near(gb[i], g[i], "gb");
      }
  }
}

// Kernel edge rows: zero gradients, one empty spin, gradient-free correlation,
// full polarisation, large reduced gradients, the LYP density cut.
TEST(XcKernelEdges, Rows) {
  const double ra = 0.3, r13 = std::cbrt(ra), r43 = ra * r13;
  {  // a zero gradient: exchange corrections give nothing
    double o[5];
    xal::xcB88C(r43, r13, 0.0, o[0], o[1], o[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o[i], 0.0) << "B88C " << i;
    xal::xcOPTXC(r43, r13, 0.0, o[0], o[1], o[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o[i], 0.0) << "OPTXC " << i;
    xal::xcPW91xC(ra, 0.0, o[0], o[1], o[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[i], 0.0, 1e-16) << "PW91xC " << i;
    xal::xcPBEx(ra, ra, 0.0, 0.0, o[0], o[1], o[2], o[3], o[4]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(o[i], 0.0) << "PBEx " << i;
  }
  {  // an empty beta spin: the alpha part alone, eps over ra
    double a[3], o[5];
    const double g = std::sqrt(0.05);
    xal::xcB88C(r43, r13, g, a[0], a[1], a[2]);
    xal::xcB88U(ra, r13, r43, g, 0.0, 0.0, 0.0, 0.0, o[0], o[1], o[2], o[3], o[4]);
    EXPECT_NEAR(o[0], a[0], 1e-15);
    EXPECT_EQ(o[1], a[1]);
    EXPECT_EQ(o[2], a[2]);
    EXPECT_EQ(o[3], 0.0);
    EXPECT_EQ(o[4], 0.0);
    xal::xcPBEx(ra, ra, 0.05, 0.05, o[0], o[1], o[2], o[3], o[4]);  // equal spins
    EXPECT_EQ(o[1], o[2]);
    EXPECT_EQ(o[3], o[4]);
  }
  {  // PBE exchange enhancement tends to 1.804; B88 stays finite
    double o[5], b[3];
    const double s = 1e12;  // s^2 ~ 1e10
    xal::xcPBEx(ra, ra, s, s, o[0], o[1], o[2], o[3], o[4]);
    const double slater = -0.9305257363491 * r43 / ra;
    EXPECT_NEAR(o[0] / slater, 0.804, 1e-8);
    xal::xcB88C(r43, r13, std::sqrt(s), b[0], b[1], b[2]);
    for (double x : b) EXPECT_TRUE(std::isfinite(x));
  }
  {  // no gradient: PW91 and PBE correlation are the weighted PW92 values
    double p[3], c[3], u[6], o[6];
    xal::xcPW92U(0.3, 0.2, p[0], p[1], p[2]);
    xal::xcPW91cU(0.3, 0.2, 0.0, 0.0, 0.0, 0.7, 1.0, o[0], o[1], o[2], o[3], o[4], o[5]);
    xal::xcPBEc(0.3, 0.2, 5e-16, 0.0, 0.0, u[0], u[1], u[2], u[3], u[4], u[5]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(o[i], 0.7 * p[i], 1e-17);
      EXPECT_EQ(u[i], p[i]);
      EXPECT_EQ(o[3 + i], 0.0);
      EXPECT_EQ(u[3 + i], 0.0);
    }
    xal::xcPW92C(0.6, c[0], c[1]);
    xal::xcPW91cC(0.3, 1e-16, 1.0, 1.0, o[0], o[1], o[2]);
    EXPECT_EQ(o[0], c[0]);
    EXPECT_NEAR(o[1], c[1], 1e-15);
    EXPECT_EQ(o[2], 0.0);
  }
  {  // full polarisation: eps is the ferromagnetic fit's (libxc's fully polarised values)
    const double rho[2] = {0.3, 0.0};
    double e5, e, pw, d[6];
    xal::xcVWN5(0.3, 0.0, 0, e5, d[0], d[1]);
    xal::xcVWN(0.3, 0.0, 0, e, d[0], d[1]);
    xal::xcPW92U(0.3, 0.0, pw, d[0], d[1]);
    double pb;
    xal::xcPBEc(0.3, 0.0, 0.0, 0.0, 0.0, pb, d[0], d[1], d[2], d[3], d[4]);
    EXPECT_EQ(pb, pw);
    for (auto [got, name, tol] : {std::tuple{e5, "lda_c_vwn", 1e-12},
                                  {e, "lda_c_vwn_rpa", 1e-12},
                                  {pw, "lda_c_pw_mod", 1e-12}}) {
      xc_func_type f;
      ASSERT_EQ(xc_func_init(&f, xc_functional_get_number(name), XC_POLARIZED), 0);
      double zk = 0;
      xc_lda_exc(&f, 1, rho, &zk);
      xc_func_end(&f);
      EXPECT_NEAR(got, zk, tol * std::abs(zk)) << name;
    }
    EXPECT_NE(e5, e);  // two different fits
  }
  {  // LYP at a density far below its cut: all outputs 0
    double o[6];
    xal::xcLYPU(1e-9, 1e-9, 1e-12, 1e-12, 1e-12, o[0], o[1], o[2], o[3], o[4], o[5]);
    for (double x : o) EXPECT_EQ(x, 0.0);
    xal::xcLYPU(1e-3, 1e-13, 1e-6, 1e-20, 1e-13, o[0], o[1], o[2], o[3], o[4], o[5]);
    EXPECT_EQ(o[3], 0.0);  // beta at 1e-13 <= 1e-12
    EXPECT_EQ(o[4], 0.0);
    EXPECT_NE(o[1], 0.0);
  }
}

}  // namespace
