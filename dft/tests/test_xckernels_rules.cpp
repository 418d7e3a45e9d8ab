// Point kernels, consistency and edge rules:
// - central differences of E against the first derivatives and of those
//   against the second, every open-shell kernel (also at zeta = 1 along the
//   directions that keep the empty spin empty);
// - closed-shell routines against the open-shell ones at ra = rb;
// - cut-off rows, finite values at zeta = +-1, linearity in (cL, cNL).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dft/tests/xcwrap.h"
#include "dft/xckernels.h"

namespace {

using xcwrap::Full;

// A point in the kernels' variable order (ra, rb, saa, sbb, sab). The test steps by a fraction of
// x[i] and divides by x[i], so an index listed in dirs must belong to a non-zero entry; a zero
// entry would give 0/0.
struct FdPoint {
  double x[5];
  std::vector<int> dirs;  // variables that may be stepped
};

// The first three points are open-shell, the second with a negative sab, and the fourth has ra =
// rb with a large gradient. The last lists only ra and saa, because its other three entries are
// zero and have no relative step.
const std::vector<FdPoint>& fd_points() {
  static const std::vector<FdPoint> p = {
      {{0.3, 0.2, 0.05, 0.02, 0.01}, {0, 1, 2, 3, 4}},
      {{0.02, 0.05, 0.003, 0.01, -0.004}, {0, 1, 2, 3, 4}},
      {{1.5, 0.7, 0.8, 0.1, 0.2}, {0, 1, 2, 3, 4}},
      {{0.04, 0.04, 2.0, 2.0, 1.5}, {0, 1, 2, 3, 4}},
      {{0.3, 0.0, 0.05, 0.0, 0.0}, {0, 2}},  // zeta = 1: the beta spin stays empty
  };
  return p;
}

// Works on a copy, so the same base point serves for the step up and the step down.
Full at(xcwrap::Fn fn, const double* x, int i, double h) {
  double y[5] = {x[0], x[1], x[2], x[3], x[4]};
  y[i] += h;
  return fn(y);
}

// Chains the orders: E is differenced to check the gradient, then the gradient is differenced to
// check the Hessian. A failure in dE/dx therefore makes the d2E/dx results for the same kernel and
// point hard to interpret.
TEST(XcKernelRules, CentralDifferences) {
  constexpr double kTol = 1e-6;
  for (const auto& k : xcwrap::kernels()) {
    for (const FdPoint& p : fd_points()) {
      const Full f = k.fn(p.x);
      for (int i : p.dirs) {
        // For x[i] = 0.3 the step is 3e-5. The truncation error of a central difference goes as
        // (h/x)^2 = 1e-8 and rounding as roughly 1e-16/1e-4 = 1e-12, both below kTol = 1e-6.
        const double h = 1e-4 * std::abs(p.x[i]);
        const Full up = at(k.fn, p.x, i, h), dn = at(k.fn, p.x, i, -h);
        // The second term is a floor: a derivative that happens to be near zero is judged against
        // 1e-3 |E/x|, the natural size of such a derivative, and not against itself.
        const double scale1 = std::max(std::abs(f.g[i]), 1e-3 * std::abs(f.e / p.x[i]));
        EXPECT_NEAR((up.e - dn.e) / (2 * h), f.g[i], kTol * scale1)
            << k.name << " dE/dx" << i << " at (" << p.x[0] << ", " << p.x[1] << ")";
        // Kernels of order 1 have only their gradient checked.
        if (k.order < 2) continue;
        // j runs over all five variables although i is limited to dirs. At zeta = 1 the mixed
        // elements with the empty spin, such as E_ra,rb, are thus still checked, through the
        // change of g[1] when ra is stepped.
        for (int j = 0; j < 5; ++j) {
          if (p.x[1] == 0 && j == 1 && i == 1) continue;
          const double fd = (up.g[j] - dn.g[j]) / (2 * h);
          const double scale2 =
              std::max({std::abs(f.h[i][j]), std::sqrt(std::abs(f.h[i][i] * f.h[j][j])),
                        1e-3 * std::abs(f.g[j] / p.x[i])});
          EXPECT_NEAR(fd, f.h[i][j], kTol * scale2) << k.name << " d2E/dx" << i << "dx" << j
                                                    << " at (" << p.x[0] << ", " << p.x[1] << ")";
        }
      }
    }
  }
}

// A first-derivative routine gives the leading outputs of its second-derivative twin.
TEST(XcKernelRules, FirstOrderRoutinesMatchSecondOrder) {
  // First-derivative routine on the left, its second-derivative twin on the right. Both names must
  // be in xcwrap::kernels(), since the function looked up is called at once.
  const std::pair<const char*, const char*> twins[] = {
      {"xcPW92U", "xc2PW92"}, {"xcPZ81U", "xc2PZ81"},    {"xcP86U", "xc2P86"},
      {"xcVWN5", "xc2VWN5"},  {"xcVWN", "xc2VWN"},       {"xcPW91cU", "xc2PW91c"},
      {"xcPBEc", "xc2PBEc"},  {"xcLYPU", "xc2LYPU"},     {"xcB88U", "xc2B88"},
      {"xcOPTXU", "xc2OPTX"}, {"xcPW91xU", "xc2PW91xU"}, {"xcPBEx", "xc2PBEx"}};
  auto find = [](const char* n) {
    for (const auto& k : xcwrap::kernels())
      if (std::string(n) == k.name) return k.fn;
    return xcwrap::Fn{};
  };
  for (const auto& [one, two] : twins)
    for (const FdPoint& p : fd_points()) {
      const Full a = find(one)(p.x), b = find(two)(p.x);
      // 1e-15 relative is only a few rounding units, so the twins must evaluate practically the
      // same expressions. Where the reference is exactly 0, as for a derivative a local kernel
      // does not have, the tolerance is 0 too and the other value must be exactly 0.
      EXPECT_NEAR(a.eps, b.eps, 1e-15 * std::abs(b.eps)) << one;
      // xcLYPU leaves an empty spin's potential and gradient output 0.
      const bool cut = std::string(one) == "xcLYPU" && p.x[1] == 0;
      for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(a.g[i], cut && (i == 1 || i == 3) ? 0.0 : b.g[i], 1e-15 * std::abs(b.g[i]))
            << one << " " << i;
    }
}

// Open shell at ra = rb, saa = sbb = sab reproduces each closed-shell routine.
TEST(XcKernelRules, ClosedShellEqualsOpenShell) {
  const double ra = 0.3, s = 0.05;
  // With equal spin densities the gradients of both spins are equal as well, hence saa = sbb = sab
  // = s. The total squared gradient saa + sbb + 2 sab is then 4 s = 0.2.
  const double x[5] = {ra, ra, s, s, s};
  // Relative tolerance for values above 1 in magnitude, absolute 1e-13 below that.
  auto near = [](double a, double b, const char* what) {
    EXPECT_NEAR(a, b, 1e-13 * std::max(1.0, std::abs(b))) << what;
  };
  {
    double e, v, dv, e2, v2;
    xal::xcPZ81C(ra, e, v);
    xal::xcPZ81x(ra, e2, v2, dv);
    const Full u = xcwrap::pz81_2(x);
    near(e, u.eps, "PZ81C eps");
    near(v, u.g[0], "PZ81C v");
    near(e2, e, "PZ81x eps");
    near(v2, v, "PZ81x v");
    // v is E_ra at ra = rb = rho/2. Raising rho by d raises each spin by d/2, so dv/drho is half
    // the sum of E_ra,ra and E_ra,rb.
    near(dv, (u.h[0][0] + u.h[0][1]) / 2, "PZ81x dv/drho");
  }
  for (auto [vwn, fn] :
       {std::pair{&xal::xc2VWN5, &xcwrap::vwn5_2}, {&xal::xc2VWN, &xcwrap::vwn_2}}) {
    // -7, -8 and -9 mark the outputs that the closed-shell path has to leave alone; they are
    // looked at again after the call.
    double o[6] = {0, 0, -7, 0, -8, -9};
    // The first argument is the total density, 0.6 here. The second is an arbitrary 123.0: a
    // closed-shell path that used it would miss the open-shell values.
    vwn(2 * ra, 123.0, 1, o[0], o[1], o[2], o[3], o[4], o[5]);
    const Full u = fn(x);
    near(o[0], u.eps, "VWN closed eps");
    near(o[1], u.g[0], "VWN closed v");
    // No factor 1/2, unlike PZ81x: this is the derivative of E_ra with respect to ra while rb
    // moves along with it.
    near(o[3], u.h[0][0] + u.h[0][1], "VWN closed f");
    EXPECT_EQ(o[2], -7);  // outputs 3, 5, 6 untouched
    EXPECT_EQ(o[4], -8);
    EXPECT_EQ(o[5], -9);
  }
  {
    double e, v, d;
    xal::xcP86C(ra, s, 1.0, 1.0, e, v, d);
    const Full u = xcwrap::p86_2(x);
    near(e, u.eps, "P86C eps");
    near(v, u.g[0], "P86C v");
    // P86 sees the gradient only through the total sigma = saa + sbb + 2 sab, in which saa has
    // weight 1, so E_saa is already dE/dsigma.
    near(d, u.g[2], "P86C dsigma");
  }
  for (auto [fn, u] :
       {std::pair{&xal::xc2B88, xcwrap::b88_2(x)}, {&xal::xc2OPTX, xcwrap::optx_2(x)}}) {
    double o[11] = {};
    const double r13 = std::cbrt(ra);
    // The arguments are ra, ra^(1/3), ra^(4/3), |grad ra| and saa, then the same five for beta.
    // Those are -1 here, impossible values that would spoil the results if the flag 1 did not
    // switch beta off.
    fn(ra, r13, ra * r13, std::sqrt(s), s, -1, -1, -1, -1, -1, 1, XC_O11(o));
    near(o[0], u.eps, "B88/OPTX closed eps");
    near(o[1], u.g[0], "B88/OPTX closed dr");
    near(o[2], u.g[2], "B88/OPTX closed ds");
    near(o[3], u.h[0][0], "B88/OPTX closed drr");
    near(o[4], u.h[2][2], "B88/OPTX closed dss");
    near(o[5], u.h[0][2], "B88/OPTX closed drs");
    for (int i = 6; i < 11; ++i) EXPECT_EQ(o[i], 0.0) << "beta outputs written";
  }
  {
    double o[6];
    xal::xc2PW91xC(ra, s, XC_O6(o));
    const Full u = xcwrap::pw91x_2(x);
    // The mixed derivative comes before the sigma-sigma one here, the reverse of the B88 and OPTX
    // outputs above.
    const double want[6] = {u.eps, u.g[0], u.g[2], u.h[0][0], u.h[0][2], u.h[2][2]};
    for (int i = 0; i < 6; ++i) near(o[i], want[i], "PW91xC");
  }
  {
    double o[9];
    const double r13 = std::cbrt(ra);
    xal::xc2LYPC(ra, r13, ra * r13, s, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
    const Full u = xcwrap::lyp_2(x);
    // After eps and three first derivatives come the five Hessian elements of the ra row. LYP is
    // linear in the sigmas, so there are no sigma-sigma elements to compare.
    const double want[9] = {u.eps,     u.g[0],    u.g[2],    u.g[4],   u.h[0][0],
                            u.h[0][1], u.h[0][2], u.h[0][3], u.h[0][4]};
    for (int i = 0; i < 9; ++i) near(o[i], want[i], "LYPC");
  }
}

// First-derivative closed-shell routines against the open-shell ones at ra = rb:
// eps, v and the gradient output (B88, OPTX c = 2 E_saa; PW91x E_saa; LYP
// 2 E_saa + E_sab; PW91c dE/d sigma = E_saa). PW92 and VWN take the total density.
TEST(XcKernelRules, FirstOrderClosedEqualsOpen) {
  const double ra = 0.3, s = 0.05, x[5] = {ra, ra, s, s, s};
  const double r13 = std::cbrt(ra), g = std::sqrt(s), r2 = 2 * ra;
  // Starts at zero because PW92C and the two VWN calls fill only two columns; the third must then
  // equal the expected 0 that cs = cx = 0 gives.
  double o[9][3] = {};
  // xcB88C and xcOPTXC take ra^(4/3) before ra^(1/3), the opposite of xc2B88 and xc2OPTX. Both are
  // doubles, so a swap would compile.
  xal::xcB88C(ra * r13, r13, g, o[0][0], o[0][1], o[0][2]);
  xal::xcOPTXC(ra * r13, r13, g, o[1][0], o[1][1], o[1][2]);
  xal::xcPW91xC(ra, s, o[2][0], o[2][1], o[2][2]);
  xal::xcLYPC(ra, r13, s, o[3][0], o[3][1], o[3][2]);
  xal::xcPW91cC(ra, s, 1.0, 1.0, o[4][0], o[4][1], o[4][2]);
  xal::xcPW92C(r2, o[5][0], o[5][1]);
  double untouched = -7;
  xal::xcVWN5(r2, 123.0, 1, o[6][0], o[6][1], untouched);
  xal::xcVWN(r2, 123.0, 1, o[7][0], o[7][1], untouched);
  EXPECT_EQ(untouched, -7);
  // Row k describes the routine whose results are in o[k], so the order must follow the calls
  // above.
  const struct {
    const char* name;
    xcwrap::Fn open;
    double cs, cx;  // gradient output = cs E_saa + cx E_sab; none when both 0
  } rows[8] = {{"B88C", xcwrap::b88_1, 2, 0},         {"OPTXC", xcwrap::optx_1, 2, 0},
               {"PW91xC", xcwrap::pw91x_1, 1, 0},     {"LYPC", xcwrap::lyp_1, 2, 1},
               {"PW91cC", xcwrap::pw91c_1, 1, 0},     {"PW92C", xcwrap::pw92_1, 0, 0},
               {"VWN5 closed", xcwrap::vwn5_1, 0, 0}, {"VWN closed", xcwrap::vwn_1, 0, 0}};
  for (int k = 0; k < 8; ++k) {
    const Full u = rows[k].open(x);
    // For LYP this is 2 E_saa + E_sab: the factor of grad ra in 2 E_saa grad ra + E_sab grad rb
    // when both gradients are equal.
    const double want[3] = {u.eps, u.g[0], rows[k].cs * u.g[2] + rows[k].cx * u.g[4]};
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(o[k][i], want[i], 1e-13 * std::max(1.0, std::abs(want[i])))
          << rows[k].name << " output " << i;
  }
}

// B97 family: closed against open, first-derivative against second-derivative routines.
struct B97Routines {
  const char* name;
  // Inputs ra and saa; outputs eps, E_ra and E_saa. c2 returns the same three followed by three
  // second-derivative sums, and u1 returns eps, E_ra, E_rb, E_saa, E_sbb.
  void (*c1)(const double&, const double&, double&, double&, double&);
  void (*u1)(const double&, const double&, const double&, const double&, double&, double&, double&,
             double&, double&);
  void (*c2)(const double&, const double&, double&, double&, double&, double&, double&, double&);
  xcwrap::Fn u2;
};

const std::vector<B97Routines>& b97() {
// Pastes the member name into the routine names: XC_B97(HCTH) gives "HCTH", xcHCTHC, xcHCTHU,
// xc2HCTHC and b97_HCTH_2. The entries are positional and must keep the order of the struct's
// fields.
#define XC_B97(m) \
  { #m, xal::xc##m##C, xal::xc##m##U, xal::xc2##m##C, xcwrap::b97_##m##_2 }
  static const std::vector<B97Routines> r = {XC_B97(B97),    XC_B97(B971),   XC_B97(B972),
                                             XC_B97(HCTH),   XC_B97(HCTH93), XC_B97(HCTH120),
                                             XC_B97(HCTH147)};
#undef XC_B97
  return r;
}

TEST(XcKernelRules, B97ClosedOpenAndOrders) {
  auto near = [](double a, double b, const char* m, const char* what) {
    EXPECT_NEAR(a, b, 1e-13 * std::max(1.0, std::abs(b))) << m << " " << what;
  };
  for (const B97Routines& m : b97()) {
    // sab is 0 because the B97 form depends on saa and sbb only.
    const double ra = 0.3, s = 0.05, x[5] = {ra, ra, s, s, 0};
    double c1[3], c2[6];
    m.c1(ra, s, c1[0], c1[1], c1[2]);
    m.c2(ra, s, XC_O6(c2));
    const Full u = m.u2(x);
    for (int i = 0; i < 3; ++i) near(c2[i], c1[i], m.name, "xc2*C against xc*C");
    near(u.eps, c1[0], m.name, "open eps");
    near(u.g[0], c1[1], m.name, "open E_ra");
    near(u.g[1], c1[1], m.name, "open E_rb");
    near(u.g[2], c1[2], m.name, "open E_saa");
    near(u.g[3], c1[2], m.name, "open E_sbb");
    // The closed routine returns derivatives for both spins changing together, so each of its
    // second derivatives is a same-spin element plus the matching cross-spin one.
    near(c2[3], u.h[0][0] + u.h[0][1], m.name, "closed sum 6 + 8");
    near(c2[4], u.h[0][2] + u.h[0][3], m.name, "closed sum 9 + 10");
    near(c2[5], u.h[2][2] + u.h[2][3], m.name, "closed sum 13 + 15");
    // Open-shell first-derivative routine against the second-derivative one.
    const double y[5] = {0.3, 0.2, 0.05, 0.02, 0};
    double o1[5];
    // The spins differ here, so exchanged alpha and beta arguments or outputs would show, which
    // they could not at ra = rb.
    m.u1(y[0], y[1], y[2], y[3], o1[0], o1[1], o1[2], o1[3], o1[4]);
    const Full v = m.u2(y);
    const double want[5] = {v.eps, v.g[0], v.g[1], v.g[2], v.g[3]};
    for (int i = 0; i < 5; ++i) near(o1[i], want[i], m.name, "xc*U against xc2*U");
  }
}

// Spin and gradient cut-offs of every kernel that has them.
TEST(XcKernelRules, CutOffRows) {
  // B88: beta at 5e-13 is absent: alpha values, zeros, eps over the full density.
  for (auto fn : {&xal::xc2B88, &xal::xc2OPTX}) {
    double o[11], a[11];
    const double ra = 0.3, r13 = std::cbrt(ra), rb = 5e-13, b13 = std::cbrt(rb);
    fn(ra, r13, ra * r13, std::sqrt(0.05), 0.05, rb, b13, rb * b13, 1e-14, 1e-28, 0, XC_O11(o));
    // The flag 1 evaluates alpha alone and so supplies the reference. Its eps is E/ra, while the
    // open-shell one is E/(ra + rb), a relative difference of 5e-13/0.3 = 1.7e-12.
    fn(ra, r13, ra * r13, std::sqrt(0.05), 0.05, 0, 0, 0, 0, 0, 1, XC_O11(a));
    for (int i = 1; i < 6; ++i) EXPECT_EQ(o[i], a[i]);
    for (int i = 6; i < 11; ++i) EXPECT_EQ(o[i], 0.0);
    EXPECT_NEAR(o[0], a[0] * ra / (ra + rb), 1e-16);
    // |grad rho| <= 1e-12: E_s and E_ss are 0, E_rs stays (B88: finite, non-zero).
    fn(ra, r13, ra * r13, 1e-12, 1e-24, 0.2, std::cbrt(0.2), 0.2 * std::cbrt(0.2), 1.0, 1.0, 0,
       XC_O11(o));
    EXPECT_EQ(o[2], 0.0);
    EXPECT_EQ(o[4], 0.0);
    // B88 starts linearly in sigma, so its E_rs has a non-zero limit at zero gradient. OPTX starts
    // with sigma^2 and its E_rs goes to zero, so nothing is asked of it.
    if (fn == &xal::xc2B88) {
      EXPECT_NE(o[5], 0.0);
    }
  }
  // PW91x and PBEx: beta at 5e-16 absent; sigma_aa 5e-16 zeroes outputs 4 and 10.
  for (auto fn : {&xal::xc2PW91xU, &xal::xc2PBEx}) {
    double o[11], r[11];
    fn(0.3, 5e-16, 0.05, 1e-20, XC_O11(o));
    fn(0.3, 0.2, 0.05, 0.02, XC_O11(r));
    // After eps the outputs alternate, alpha at odd and beta at even indices. Exchange has no term
    // that couples the spins, so alpha must come out bit for bit as with beta present. o[0] is
    // left out because beta's energy and density enter it.
    for (int i : {2, 4, 6, 8, 10}) EXPECT_EQ(o[i], 0.0);
    for (int i : {1, 3, 5, 7, 9}) EXPECT_EQ(o[i], r[i]);
    fn(0.3, 0.2, 5e-16, 0.02, XC_O11(o));
    EXPECT_EQ(o[3], 0.0);
    EXPECT_EQ(o[9], 0.0);
    EXPECT_NE(o[1], 0.0);
    EXPECT_NE(o[5], 0.0);
    // Together with 5e-16 above, 2e-15 brackets the gradient cut-off from the other side.
    fn(0.3, 0.2, 2e-15, 0.02, XC_O11(o));
    EXPECT_NE(o[3], 0.0);
  }
  {  // closed LYP below 1e-15: all zero
    double o[9];
    // Filled with ones so that the routine has to write the zeros itself.
    std::fill(o, o + 9, 1.0);
    const double ra = 5e-16, r13 = std::cbrt(ra);
    xal::xc2LYPC(ra, r13, ra * r13, 0.05, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
    for (double v : o) EXPECT_EQ(v, 0.0);
  }
  {  // P86 and PW91c: sigma below 1e-15 leaves the local part, zeros in sigma outputs
    double p[21], pz[6], w[21], pw[6];
    // The cut applies to the total: 2e-16 + 2e-16 + 2 * 2e-16 = 8e-16, below 1e-15. The gradient
    // coefficient is 1, so a gradient term that slipped through would be seen.
    xal::xc2P86(0.3, 0.2, 2e-16, 2e-16, 2e-16, 1.0, 1.0, XC_O21(p));
    xal::xc2PZ81(0.3, 0.2, XC_O6(pz));
    xal::xc2PW91c(0.3, 0.2, 0, 0, 0, 0.7, 1.0, XC_O21(w));
    xal::xc2PW92(0.3, 0.2, XC_O6(pw));
    // Where eps, the two density derivatives and the three density-density derivatives sit among
    // the 21 outputs; the other 15 involve a sigma.
    const int loc[6] = {0, 1, 2, 6, 7, 8};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(p[loc[i]], pz[i]);
      EXPECT_NEAR(w[loc[i]], 0.7 * pw[i], 1e-17);
    }
    for (int i : {3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) {
      EXPECT_EQ(p[i], 0.0);
      EXPECT_EQ(w[i], 0.0);
    }
  }
  // B97 family: a spin counts from 1e-15; below it its outputs are 0; none: all 0.
  for (const B97Routines& m : b97()) {
    const double lo[] = {0.999e-15, 0.0};
    for (double rb : lo) {
      // The beta gradient stays at 0.02 although the beta density is below the cut, so the density
      // alone must decide that the spin is absent.
      const double x[5] = {0.3, rb, 0.05, 0.02, 0};
      const Full f = m.u2(x);
      const double y[5] = {0.3, 0, 0.05, 0, 0};
      const Full a = m.u2(y);
      EXPECT_NEAR(f.eps, a.eps * 0.3 / (0.3 + rb), 1e-15) << m.name;
      for (int i = 0; i < 4; ++i) {
        // Odd indices are beta (rb, sbb) and must be exactly 0; even ones must equal the run with
        // beta empty. Below, one beta index is enough to make a Hessian element 0.
        EXPECT_EQ(f.g[i], i % 2 == 1 ? 0.0 : a.g[i]) << m.name;
        for (int j = 0; j < 4; ++j)
          if (i % 2 == 1 || j % 2 == 1) {
            EXPECT_EQ(f.h[i][j], 0.0) << m.name;
          }
      }
      const double z[5] = {rb, 0.3, 0.02, 0.05, 0};  // mirror
      const Full g = m.u2(z);
      EXPECT_EQ(g.g[1], a.g[0]) << m.name;
      EXPECT_EQ(g.g[0], 0.0) << m.name;
    }
    const double at1[5] = {0.3, 1e-15, 0.05, 0.02, 0};  // exactly 1e-15 is present
    EXPECT_NE(m.u2(at1).g[1], 0.0) << m.name;
    // Both spins are below the cut while the gradients are not. eps must be 0 here and not a
    // quotient by the tiny total density.
    const double none[5] = {1e-16, 1e-16, 0.05, 0.02, 0};
    const Full n = m.u2(none);
    EXPECT_EQ(n.eps, 0.0);
    for (double v : n.g) EXPECT_EQ(v, 0.0);
    // sigma = 0: the factors are their c0 and E_s stays finite.
    const double s0[5] = {0.3, 0.2, 0, 0, 0};
    // The factors depend on s^2, which is linear in sigma, so the slope at 0 is finite. A
    // derivative taken through |grad rho| would divide by zero here.
    const Full q = m.u2(s0);
    EXPECT_TRUE(std::isfinite(q.g[2]) && q.g[2] != 0.0) << m.name;
  }
}

// Every kernel is finite at full polarisation, either way round.
TEST(XcKernelRules, FiniteAtFullPolarisation) {
  const double pts[2][5] = {{1.0, 0.0, 0.05, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.05, 0.0}};
  for (const auto& k : xcwrap::kernels())
    for (const auto& x : pts) {
      const Full f = k.fn(x);
      EXPECT_TRUE(std::isfinite(f.eps)) << k.name;
      for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(std::isfinite(f.g[i])) << k.name << " " << i;
        // The usual spin interpolation contains (1 - zeta)^(4/3), whose second derivative grows as
        // (1 - zeta)^(-2/3). Evaluated unchanged at zeta = 1 it would give inf or NaN.
        for (int j = 0; j < 5; ++j) EXPECT_TRUE(std::isfinite(f.h[i][j])) << k.name;
      }
    }
}

// P86 and PW91c are linear in their local and gradient coefficients.
TEST(XcKernelRules, LinearInCoefficients) {
  const double x[5] = {0.3, 0.2, 0.05, 0.02, 0.01};
  using K21 = void (*)(const double&, const double&, const double&, const double&, const double&,
                       const double&, const double&, XC_REF21);
  // Mixes weights 0.7 and 0.3 in one call and compares with 0.7 times the purely local run plus
  // 0.3 times the purely gradient run, output by output, second derivatives included.
  for (K21 fn : {K21(xal::xc2P86), K21(xal::xc2PW91c)}) {
    double m[21], l[21], g[21];
    fn(x[0], x[1], x[2], x[3], x[4], 0.7, 0.3, XC_O21(m));
    fn(x[0], x[1], x[2], x[3], x[4], 1.0, 0.0, XC_O21(l));
    fn(x[0], x[1], x[2], x[3], x[4], 0.0, 1.0, XC_O21(g));
    for (int i = 0; i < 21; ++i)
      EXPECT_NEAR(m[i], 0.7 * l[i] + 0.3 * g[i], 1e-15 * std::max(1.0, std::abs(m[i])));
  }
  double e[2][6];
  const double c[2][2] = {{0.7, 0.3}, {1.0, 0.0}};
  double g1[6];
  // e[0] is the mixed run and e[1] the local one; g1 below holds the gradient part alone.
  for (int k = 0; k < 2; ++k)
    xal::xcP86U(x[0], x[1], x[2], x[3], x[4], c[k][0], c[k][1], XC_O6(e[k]));
  xal::xcP86U(x[0], x[1], x[2], x[3], x[4], 0.0, 1.0, XC_O6(g1));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(e[0][i], 0.7 * e[1][i] + 0.3 * g1[i], 1e-16);
  double cc[3][3];
  xal::xcP86C(0.3, 0.05, 0.7, 0.3, cc[0][0], cc[0][1], cc[0][2]);
  xal::xcP86C(0.3, 0.05, 1.0, 0.0, cc[1][0], cc[1][1], cc[1][2]);
  xal::xcP86C(0.3, 0.05, 0.0, 1.0, cc[2][0], cc[2][1], cc[2][2]);
  // The same identity for the closed-shell routine: row 0 is mixed, row 1 local, row 2 gradient.
  // The bound is an absolute 1e-16.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(cc[0][i], 0.7 * cc[1][i] + 0.3 * cc[2][i], 1e-16);
}

}  // namespace
