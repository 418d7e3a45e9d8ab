// The exchange-correlation kernel of a batch (XCKernC/U) and the point
// compaction (PtCompC/U):
//  EveryIdAgainstLibxc  every functional id on a table of points (spin
//       densities 1e-8 .. 10, reduced gradients 0 .. 20, zeta 0, +-0.5,
//       +-0.99) against libxc 5.2.3's first and second derivatives of the
//       id's sum of functionals (tolerances and known differences of
//       tests/xcid_rows.h); the closed-shell arrays, combined as the
//       closed-shell contraction uses them, against the open-shell ones at
//       equal spins (1e-12)
//  ZeroSpin       one empty spin: finite arrays, the occupied spin's entries
//                 those of libxc at zeta = 1, Slater's d2fRbRb 0
//  Slater         rho = 1: the closed-form values
//  Edges          the density and compaction thresholds, VWN before VWN5,
//                 LYP alone, the B97 ids' d2fRaRb, an empty batch, the map
#include <gtest/gtest.h>
#include <xc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dft/tests/xcid_rows.h"
#include "dft/xcfunset.h"
#include "dft/xckern.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xcid;

constexpr int kDeck = 30;

// The 20 open-shell arrays of one point and the 12 closed-shell ones, with
// the structs that point at them.
struct OpenPt {
  std::array<double, 20> v{};
  xal::KernArraysU k() {
    double* p = v.data();
    return {p,      p + 1,  p + 2,  p + 3,  p + 4,  p + 5,  p + 6,  p + 7,  p + 8,  p + 9,
            p + 10, p + 11, p + 12, p + 13, p + 14, p + 15, p + 16, p + 17, p + 18, p + 19};
  }
};
struct ClosedPt {
  std::array<double, 12> v{};
  xal::KernArraysC k() {
    double* p = v.data();
    return {p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7, p + 8, p + 9, p + 10, p + 11};
  }
};

// Open-shell array positions: first derivatives by variable (ra, rb, saa,
// sbb, sab) and the second derivatives as a symmetric table.
constexpr int kD1[5] = {0, 1, 5, 6, 7};
constexpr int kD2[5][5] = {{2, 4, 8, 9, 10},
                           {4, 3, 11, 12, 13},
                           {8, 11, 14, 15, 16},
                           {9, 12, 15, 17, 18},
                           {10, 13, 16, 18, 19}};

// libxc's sum of a row's functionals at x = (ra, rb, saa, sbb, sab): E,
// gradient and Hessian, with the sums of the components' magnitudes.
struct Ref {
  double e = 0, g[5] = {}, h[5][5] = {};
  double sg[5] = {}, sh[5][5] = {};
};

void add(const xc_func_type& f, double coef, const double* x, Ref& r) {
  if (f.n_func_aux > 0) {
    for (int i = 0; i < f.n_func_aux; ++i) add(*f.func_aux[i], coef * f.mix_coef[i], x, r);
    return;
  }
  const double rho[2] = {x[0], x[1]}, sig[3] = {x[2], x[4], x[3]};
  constexpr int kS[3] = {2, 4, 3};  // libxc's sigma order (aa, ab, bb) in ours
  double zk = 0, vr[2] = {}, vs[3] = {}, r2[3] = {}, rs[6] = {}, s2[6] = {};
  if (f.info->family == XC_FAMILY_LDA)
    xc_lda_exc_vxc_fxc(&f, 1, rho, &zk, vr, r2);
  else
    xc_gga_exc_vxc_fxc(&f, 1, rho, sig, &zk, vr, vs, r2, rs, s2);
  Ref t;
  t.g[0] = vr[0];
  t.g[1] = vr[1];
  for (int i = 0; i < 3; ++i) t.g[kS[i]] = vs[i];
  const int rr[3][2] = {{0, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 3; ++k) t.h[rr[k][0]][rr[k][1]] = t.h[rr[k][1]][rr[k][0]] = r2[k];
  for (int a = 0; a < 2; ++a)
    for (int s = 0; s < 3; ++s) t.h[a][kS[s]] = t.h[kS[s]][a] = rs[3 * a + s];
  const int ss[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
  for (int k = 0; k < 6; ++k) t.h[kS[ss[k][0]]][kS[ss[k][1]]] = t.h[kS[ss[k][1]]][kS[ss[k][0]]] = s2[k];
  r.e += coef * zk * (x[0] + x[1]);
  for (int i = 0; i < 5; ++i) {
    r.g[i] += coef * t.g[i];
    r.sg[i] += std::abs(coef * t.g[i]);
    for (int j = 0; j < 5; ++j) {
      r.h[i][j] += coef * t.h[i][j];
      r.sh[i][j] += std::abs(coef * t.h[i][j]);
    }
  }
}

Ref libxc_ref(const Row& row, const double* x) {
  Ref r;
  for (const Term& t : row.terms) {
    xc_func_type f;
    EXPECT_EQ(xc_func_init(&f, xc_functional_get_number(t.functional), XC_POLARIZED), 0) << t.functional;
    for (const Param& q : t.params) xc_func_set_ext_params_name(&f, q.name, q.value);
    add(f, t.coef, x, r);
    xc_func_end(&f);
  }
  return r;
}

// A point: spin densities and gradient vectors.
struct Pt {
  double ra, rb, ga[3], gb[3];
};

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The larger spin density 1e-8 .. 10, zeta 0, +-0.5, +-0.99, the same
// reduced gradient s = |grad r|/r^(4/3) 0 .. 20 for both spins, the spin
// gradients at cos 0.7 (1 at zeta 0: the closed-shell points).
std::vector<Pt> points() {
  const double u[3] = {0.48, 0.6, 0.64}, n[3] = {0.8, 0.0, -0.6};  // orthonormal
  std::vector<Pt> p;
  for (double big : {1e-8, 1e-4, 1e-2, 0.3, 10.0})
    for (double z : {0.0, 0.5, -0.5, 0.99, -0.99})
      for (double s : {0.0, 0.1, 1.0, 5.0, 20.0})
        for (double c : {0.7, 1.0}) {
          if ((c == 1.0) != (z == 0.0)) continue;
          const double small = big * (1 - std::abs(z)) / (1 + std::abs(z));
          Pt q{z >= 0 ? big : small, z >= 0 ? small : big, {}, {}};
          const double la = s * std::pow(q.ra, 4.0 / 3.0), lb = s * std::pow(q.rb, 4.0 / 3.0);
          const double sn = std::sqrt(1 - c * c);
          for (int i = 0; i < 3; ++i) {
            q.ga[i] = la * u[i];
            q.gb[i] = lb * (c * u[i] + sn * n[i]);
          }
          p.push_back(q);
        }
  return p;
}

// Rows with P86, PW91 or PBE correlation, whose gradient part is 0 where the
// total sigma is below 1e-15 (libxc keeps it): such points are skipped.
bool sigma_cut(const Row& row) {
  for (const Term& t : row.terms)
    for (const char* f : {"gga_c_p86_ft", "gga_c_pw91", "gga_c_pbe", "hyb_gga_xc_b3pw91"})
      if (std::string(t.functional) == f) return true;
  return false;
}

double rel(double got, double want, double scale, double tol) {
  return std::abs(got - want) / std::max(scale, 1e-13 / tol);
}

class XcKern : public xaltest::FreshJob {};

TEST_F(XcKern, EveryIdAgainstLibxc) {
  const std::vector<Pt> pts = points();
  for (const Row& row : rows()) {
    select_functional(row.id, kDeck);
    const bool gga = row.id > 3;
    double worst[3] = {0, 0, 0};
    int used = 0;
    for (const Pt& p : pts) {
      const double x[5] = {p.ra, p.rb, dot(p.ga, p.ga), dot(p.gb, p.gb), dot(p.ga, p.gb)};
      const double s2 = std::max(x[2] / std::pow(p.ra, 8.0 / 3.0), x[3] / std::pow(p.rb, 8.0 / 3.0));
      const double sigma = x[2] + x[3] + 2 * x[4];
      if (s2 > row.max_s2 || sigma < row.min_sigma || (sigma < 1e-15 && sigma_cut(row))) continue;
      ++used;
      const Ref ref = libxc_ref(row, x);
      const bool pol = p.ra != p.rb;
      const double t1 = pol && row.tol_pol > 0 ? row.tol_pol : row.tol_d1;
      OpenPt o;
      double exc = 0, nel = 0, ed = 0;
      const double w = 0.5;
      xal::XCKernU(row.id, 1, 1e-14, &p.ra, &p.rb, p.ga, p.gb, &w, o.k(), exc, nel, &ed, 1);
      const double r = p.ra + p.rb;
      const double te = pol && row.tol_pol > 0 ? row.tol_pol : row.tol_eps;
      EXPECT_LE(rel(ed, ref.e, std::abs(ref.e), te), te) << "id " << row.id << " energy";
      EXPECT_NEAR(exc, w * ed, 1e-15 * std::abs(exc));
      EXPECT_EQ(nel, w * r);
      // Where a spin's sigma is at or below 1e-15 (PW91 and PBE exchange;
      // B88 and OPTX from |grad r| <= 1e-12) the exchange corrections set
      // their sigma derivatives to 0, where libxc keeps the limits: density
      // entries only.
      const bool flat = std::min(x[2], x[3]) <= 1e-15;
      const int nv = gga && !flat ? 5 : 2;
      auto where = [&](const char* what, int i, int j) {
        char b[200];
        std::snprintf(b, sizeof b, "id %d %s(%d,%d) at (%.3g, %.3g, %.3g, %.3g, %.3g)", row.id, what,
                      i, j, x[0], x[1], x[2], x[3], x[4]);
        return std::string(b);
      };
      for (int i = 0; i < nv; ++i) {
        const double d = rel(o.v[std::size_t(kD1[i])], ref.g[i], ref.sg[i], t1);
        worst[1] = std::max(worst[1], d);
        EXPECT_LE(d, t1) << where("d1", i, 0) << ": " << o.v[std::size_t(kD1[i])] << " vs " << ref.g[i];
      }
      if (row.tol_d2 > 0)
        for (int i = 0; i < nv; ++i)
          for (int j = 0; j <= i; ++j) {
            const double scale = std::max(ref.sh[i][j], std::sqrt(ref.sh[i][i] * ref.sh[j][j]));
            const double got = o.v[std::size_t(kD2[i][j])];
            const double d = rel(got, ref.h[i][j], scale, row.tol_d2);
            worst[2] = std::max(worst[2], d);
            EXPECT_LE(d, row.tol_d2) << where("d2", i, j) << ": " << got << " vs " << ref.h[i][j];
          }
      if (pol || !std::equal(p.ga, p.ga + 3, p.gb)) continue;
      // Closed shell at equal spins: the sums the closed-shell contraction
      // uses equal those of the open-shell arrays.
      ClosedPt c;
      double ec = 0, nc = 0;
      xal::XCKernC(row.id, 1, 1e-14, &r, p.ga, &w, c.k(), ec, nc, &ed, 1);
      EXPECT_NEAR(ec, exc, 1e-12 * std::abs(exc));
      const auto& u = o.v;
      const auto& k = c.v;
      const double sums[5][2] = {
          {k[0], u[0]},
          {k[1] + k[2], u[2] + u[4]},
          {k[3] + 0.5 * k[4], u[5] + 0.5 * u[7]},
          {k[5] + k[6] + k[7], u[8] + u[9] + u[10]},
          {k[8] + k[9] + 2 * k[10] + 0.5 * k[11], u[14] + u[15] + 2 * u[16] + 0.5 * u[19]},
      };
      for (int i = 0; i < (gga ? 5 : 2); ++i)
        EXPECT_NEAR(sums[i][0], sums[i][1], 1e-12 * std::max(1.0, std::abs(sums[i][1])))
            << "id " << row.id << " closed sum " << i;
    }
    std::printf("id %2d: %3d points, worst relative deviation: first %.2e, second %.2e\n", row.id,
                used, worst[1], worst[2]);
  }
}

// One spin empty (beta 0): every array finite; the alpha entries those of
// libxc at zeta = 1 (first derivatives of the occupied spin, its second
// derivatives in the density and its own gradient); Slater's d2fRbRb 0.
TEST_F(XcKern, ZeroSpin) {
  for (const Row& row : rows()) {
    if (row.tol_d2 == 0) continue;  // PW91 correlation: first order only
    select_functional(row.id, kDeck);
    for (double ra : {1e-4, 0.05, 2.0}) {
      const double rb = 0.0, ga[3] = {0.3 * ra, -0.2 * ra, 0.1 * ra}, gb[3] = {0, 0, 0};
      const double x[5] = {ra, 1e-30, dot(ga, ga), 1e-40, 0.0};
      OpenPt o;
      double exc = 0, nel = 0, ed = 0, w = 1.0;
      xal::XCKernU(row.id, 1, 1e-14, &ra, &rb, ga, gb, &w, o.k(), exc, nel, &ed, 1);
      for (double v : o.v) EXPECT_TRUE(std::isfinite(v)) << "id " << row.id;
      if (row.id == 1) {
        EXPECT_EQ(o.v[3], 0.0);
      }
      const Ref ref = libxc_ref(row, x);
      const double tol = std::max({row.tol_d1, row.tol_pol, kTolEmpty});
      const int nv = row.id > 3 ? 3 : 1;
      const int vars[3] = {0, 2, 2};
      for (int i = 0; i < nv; ++i) {
        const int v = vars[i];
        EXPECT_LE(rel(o.v[std::size_t(kD1[v])], ref.g[v], ref.sg[v], tol), tol) << "id " << row.id << " d1 " << v;
      }
      // The B97 family at full polarisation: measured 6.2e-3 (HCTH/407's
      // E_saa,saa at ra 1e-4).
      const double t2 = std::max(row.tol_d2, kTolEmpty) * (row.max_s2 == kB97 ? 2.0 : 1.0);
      for (const auto& [i, j] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{2, 2}}) {
        if (row.id <= 3 && i > 0) continue;
        const double scale = std::max(ref.sh[i][j], std::sqrt(ref.sh[i][i] * ref.sh[j][j]));
        EXPECT_LE(rel(o.v[std::size_t(kD2[i][j])], ref.h[i][j], scale, t2), t2)
            << "id " << row.id << " d2 " << i << j << " at ra " << ra << ": "
            << o.v[std::size_t(kD2[i][j])] << " vs " << ref.h[i][j];
      }
    }
  }
}

// Slater alone at rho = 1 (closed shell, weight w): the closed-form values.
TEST_F(XcKern, Slater) {
  select_functional(1, kDeck);
  ClosedPt c;
  const double r = 1.0, w = 0.25, g[3] = {0, 0, 0};
  double exc = 0, nel = 0, ed = 0;
  xal::XCKernC(1, 1, 1e-12, &r, g, &w, c.k(), exc, nel, &ed, 1);
  EXPECT_DOUBLE_EQ(c.v[0], -0.9847450218426967);
  EXPECT_DOUBLE_EQ(c.v[1], -0.6564966812284645);
  EXPECT_DOUBLE_EQ(exc, -0.7385587663820226 * w);
  EXPECT_DOUBLE_EQ(ed, -0.7385587663820226);
  EXPECT_EQ(nel, w);
}

// The thresholds and choices as one table over small batches.
TEST_F(XcKern, Edges) {
  const double g[9] = {0.1, 0.2, 0.3, 0.05, -0.1, 0.2, 0.0, 0.1, 0.0};
  const double w[3] = {1.0, 1.0, 1.0};
  // A density exactly at thrsh is computed, just below it gives zeros.
  {
    select_functional(9, kDeck);
    std::vector<double> a(36, 7.0);
    auto arr = [&](int i) { return a.data() + 3 * i; };
    xal::KernArraysC k{arr(0), arr(1), arr(2), arr(3), arr(4), arr(5),
                       arr(6), arr(7), arr(8), arr(9), arr(10), arr(11)};
    const double rho[3] = {1e-10, 0.99999999e-10, 0.2};
    double exc = 0, nel = 0, ed[3] = {5, 5, 5};
    xal::XCKernC(9, 3, 1e-10, rho, g, w, k, exc, nel, ed, 0);
    EXPECT_NE(k.dfRa[0], 0.0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(a[std::size_t(3 * i + 1)], 0.0) << i;
    EXPECT_EQ(nel, 1e-10 + 0.2);
    EXPECT_EQ(ed[0], 5.0);  // flag not 1: untouched
    // Compaction: |dfRa| equal to thr is dropped, above it kept; the map
    // rises and entry k is entry map(k) before.
    std::vector<double> before = a;
    int map[3] = {0, 0, 0}, nk = -1;
    const double t0 = std::abs(k.dfRa[0]), t2 = std::abs(k.dfRa[2]);
    ASSERT_NE(t0, t2);
    const int kept = t0 > t2 ? 1 : 3;
    xal::PtCompC(9, 3, std::min(t0, t2), k, map, nk);
    ASSERT_EQ(nk, 1);
    EXPECT_EQ(map[0], kept);
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(a[std::size_t(3 * i)], before[std::size_t(3 * i + kept - 1)]) << i;
    // An empty batch: nothing kept, nothing touched.
    std::vector<double> keep = a;
    exc = nel = 0;
    xal::XCKernC(9, 0, 1e-10, rho, g, w, k, exc, nel, ed, 1);
    xal::PtCompC(9, 0, 1e-7, k, map, nk);
    EXPECT_EQ(nk, 0);
    EXPECT_EQ(a, keep);
    EXPECT_EQ(exc, 0.0);
    EXPECT_EQ(nel, 0.0);
  }
  // VWN and VWN5 both set: only VWN; LYP the only gradient component: the
  // four gamma-gamma arrays 0; the B97 ids' d2fRaRb 0.
  {
    const double rho[3] = {0.3, 0.02, 1.5};
    auto run = [&](int id) {
      std::vector<double> a(36, 9.0);
      auto arr = [&](int i) { return a.data() + 3 * i; };
      xal::KernArraysC k{arr(0), arr(1), arr(2), arr(3), arr(4), arr(5),
                         arr(6), arr(7), arr(8), arr(9), arr(10), arr(11)};
      double exc = 0, nel = 0, ed[3];
      xal::XCKernC(id, 3, 1e-12, rho, g, w, k, exc, nel, ed, 1);
      return a;
    };
    xal::xccoef_reset();
    xal::XCCoef.slater = 1.0;
    xal::XCCoef.cx = -0.7385587663820226;
    xal::XCCoef.cxv = -0.9847450218426967;
    xal::XCCoef.vwn = 1.0;
    const std::vector<double> vwn = run(2);
    xal::XCCoef.vwn5 = 1.0;
    EXPECT_EQ(run(2), vwn);
    xal::XCCoef.vwn = xal::XCCoef.vwn5 = 0.0;
    xal::XCCoef.lyp = 1.0;
    const std::vector<double> lyp = run(9);
    for (int i = 8; i < 12; ++i)
      for (int p = 0; p < 3; ++p) EXPECT_EQ(lyp[std::size_t(3 * i + p)], 0.0) << i;
    for (int id = 24; id <= 27; ++id) {
      select_functional(id, kDeck);
      const std::vector<double> b = run(id);
      for (int i : {2, 4, 6, 7, 9, 10, 11})
        for (int p = 0; p < 3; ++p) EXPECT_EQ(b[std::size_t(3 * i + p)], 0.0) << id << " " << i;
    }
  }
  // Open shell: the compaction test is on |dfRa| + |dfRb|; a local id
  // touches only the first five arrays.
  {
    select_functional(2, kDeck);
    std::vector<double> a(60, 4.0);
    auto arr = [&](int i) { return a.data() + 3 * i; };
    xal::KernArraysU k{arr(0),  arr(1),  arr(2),  arr(3),  arr(4),  arr(5),  arr(6),
                       arr(7),  arr(8),  arr(9),  arr(10), arr(11), arr(12), arr(13),
                       arr(14), arr(15), arr(16), arr(17), arr(18), arr(19)};
    const double ra[3] = {0.2, 0.0, 1e-3}, rb[3] = {0.1, 0.0, 2e-3};
    double exc = 0, nel = 0, ed[3];
    xal::XCKernU(2, 3, 1e-12, ra, rb, nullptr, nullptr, w, k, exc, nel, ed, 1);
    for (std::size_t i = 15; i < 60; ++i) EXPECT_EQ(a[i], 4.0);
    int map[3], nk = 0;
    const double thr = std::abs(k.dfRa[2]) + std::abs(k.dfRb[2]);
    xal::PtCompU(2, 3, thr * (1 - 1e-12), k, map, nk);
    ASSERT_EQ(nk, 2);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[1], 3);
  }
}

}  // namespace
