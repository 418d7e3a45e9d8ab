// The density and field-gradient kernels on exact hydrogen-atom orbitals
// handed through the orbital seam, and their set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "dft/atgrid.h"
#include "dft/becke.h"
#include "dft/lebedev.h"
#include "properties/population/nucprop.h"
#include "properties/population/propquad.h"
#include "tests/support/xaltest.h"

namespace {

using std::numbers::pi;

// Picks the exact orbital that HydrogenOrbital evaluates. The s kinds have density at the nucleus
// and the 2p kinds have none, so a kernel is tested both on a finite answer and on a full
// cancellation.
enum class Hyd { S1, S2, P2z, P2x };

// One hydrogen orbital at the origin (Z = 1), values and gradients exact.
class HydrogenOrbital : public xal::NucOrbitals {
 public:
  explicit HydrogenOrbital(Hyd h) : h_(h) {}
  // Copies the point, because values() and gradients() take no coordinates and work from this
  // copy; at_point() must therefore come first for each new point. The counters let the tests
  // check how many grid points a kernel visits and what it asks for there.
  void at_point(const double* p, Need need) override {
    for (int c = 0; c < 3; ++c) p_[c] = p[c];
    ++calls;
    if (need == Need::Gradients) ++gradient_calls;
  }
  // Returns the density as well as filling psi; with one orbital that is just its square. The
  // integer argument is ignored.
  double values(int, double* psi) override {
    psi[0] = value();
    return psi[0] * psi[0];
  }
  void gradients(int, double* g) override {
    // The point must not be the origin: u = p / r would be 0/0 there and every component would
    // become NaN.
    const double r = std::sqrt(p_[0] * p_[0] + p_[1] * p_[1] + p_[2] * p_[2]);
    // n2 normalises both the 2s and the 2p functions, which share the factor exp(-r/2).
    const double n2 = 1.0 / (4.0 * std::sqrt(2.0 * pi)), e2 = std::exp(-r / 2);
    for (int c = 0; c < 3; ++c) {
      const double u = p_[c] / r;
      switch (h_) {
        case Hyd::S1: g[c] = -std::exp(-r) / std::sqrt(pi) * u; break;
        // Product rule on (2 - r) exp(-r/2): the radial derivative is (r/2 - 2) exp(-r/2), and the
        // unit vector u turns it into components.
        case Hyd::S2: g[c] = n2 * e2 * (r / 2 - 2) * u; break;
        // The first term, from differentiating the factor z, exists for c == 2 alone; the second
        // comes from the exponential and is present in every direction.
        case Hyd::P2z: g[c] = n2 * e2 * ((c == 2 ? 1.0 : 0.0) - p_[2] * u / 2); break;
        case Hyd::P2x: g[c] = n2 * e2 * ((c == 0 ? 1.0 : 0.0) - p_[0] * u / 2); break;
      }
    }
  }
  int calls = 0, gradient_calls = 0;

 private:
  double value() const {
    const double r = std::sqrt(p_[0] * p_[0] + p_[1] * p_[1] + p_[2] * p_[2]);
    const double n2 = 1.0 / (4.0 * std::sqrt(2.0 * pi)), e2 = std::exp(-r / 2);
    switch (h_) {
      case Hyd::S1: return std::exp(-r) / std::sqrt(pi);
      case Hyd::S2: return n2 * (2 - r) * e2;
      case Hyd::P2z: return n2 * p_[2] * e2;
      case Hyd::P2x: return n2 * p_[0] * e2;
    }
    // Reached only if h_ holds none of the four enumerators, each of which returns inside the
    // switch.
    return 0.0;
  }
  Hyd h_;
  double p_[3] = {0, 0, 0};
};

// A single hydrogen atom at the origin with its grid tables.
struct OneAtom {
  double xyz[3] = {0, 0, 0};
  int ian[1] = {1};
  double zq[1] = {1.0};
  double rmin[1], rdist[1], aij[1];
  // rr and wr hold 400 radial nodes, the highest count nuc_nrad gives in the set-up test even when
  // 500 are requested.
  std::vector<double> xleb = std::vector<double>(3 * xal::kLebTotal),
                      wleb = std::vector<double>(xal::kLebTotal), rr = std::vector<double>(400),
                      wr = std::vector<double>(400);
  // The tables depend on ian, so a test that changes the element has to call GridSetup again.
  // mol() and grid() hand out pointers into this object, which must outlive the kernel call.
  OneAtom() { xal::GridSetup(1, xyz, ian, rmin, rdist, aij, xleb.data(), wleb.data()); }
  xal::NucMolecule mol() const { return {1, xyz, ian, zq}; }
  xal::NucGrid grid() { return {rdist, aij, xleb.data(), wleb.data(), rr.data(), wr.data()}; }
};

// The value after `text` on the output line that begins with it.
double printed(const std::string& out, const std::string& text) {
  const auto at = out.find(text);
  // A missing text gives NaN, which fails EXPECT_NEAR, EXPECT_LT and EXPECT_EQ alike, so a line
  // that was never printed cannot pass as a zero.
  if (at == std::string::npos) return std::nan("");
  return std::stod(out.substr(at + text.size()));
}

class NucKernels : public xaltest::FreshJob {
 protected:
  // 2 pi rho(0) by Rassolov-Chipman for one alpha orbital in the open kernel.
  double rc_value(Hyd h, double radf, int lmax, int iprint = 1) {
    OneAtom a;
    xal::NucOptions o;
    o.nrad = 200;
    o.nang = 7;
    o.lmax = lmax;
    o.radf = radf;
    o.iprint = iprint;
    // Room for l = 0..lmax with 2 lmax + 1 slots each, whatever l is: lmax 4 needs 5 * 9 = 45, the
    // size written out in the tests below.
    const int nproj = (lmax + 1) * (2 * lmax + 1);
    std::vector<double> proj(nproj), ylm(nproj), work(64);
    int chars[7] = {1, 1, 1, 1, 1, 1, 1};
    const double c[1] = {1.0};
    // beta stays default-constructed, an empty set, so every spin density here comes from alpha
    // alone.
    xal::NucOrbSet alpha{1, c, chars, proj.data()}, beta;
    double Q[2] = {0, 0}, S[2] = {0, 0};
    HydrogenOrbital src(h);
    xal::NucSPINU(1, a.mol(), xal::NucBasis{}, xal::NucSymmetry{}, o, a.grid(), alpha, beta,
                  ylm.data(), long(work.size()), work.data(), Q, S, &src);
    EXPECT_EQ(Q[1], S[1]);  // one alpha orbital: spin equals charge
    EXPECT_EQ(Q[0], S[0]);
    return 2 * pi * Q[1];
  }
};

TEST_F(NucKernels, HydrogenOrbitalsGiveTheirDensityAtTheNucleus) {
  struct Case {
    Hyd h;
    double expect;
  };
  // 2 pi |psi(0)|^2 by hand: 1s has |psi(0)|^2 = 1/pi, giving 2; 2s has (2 n2)^2 = 1/(8 pi),
  // giving 0.25; both 2p functions vanish at the nucleus.
  const Case cases[] = {{Hyd::S1, 2.0}, {Hyd::S2, 0.25}, {Hyd::P2z, 0.0}, {Hyd::P2x, 0.0}};
  for (const double radf : {0.35, 1.0})
    for (const auto& c : cases) {
      const double v = rc_value(c.h, radf, 4);
      // The tolerance is relative, except where the expected value is 0: a relative one would be
      // zero too and would reject ordinary rounding.
      const double tol = c.expect == 0.0 ? 1e-8 : 1e-6 * c.expect;
      EXPECT_NEAR(v, c.expect, tol) << int(c.h) << " radf " << radf;
    }
}

TEST_F(NucKernels, PartsOfThePrintedSums) {
  // 2p: U + D is cancelled by a negative L part; lmax 0 leaves L at 0.
  rc_value(Hyd::P2z, 0.35, 4, 3);
  const std::string out = output();
  const double L = printed(out, " L part CHARGE integral is");
  const double U = printed(out, " U part CHARGE integral is");
  const double D = printed(out, " D part CHARGE integral is");
  EXPECT_LT(L, -1e-3);
  EXPECT_NEAR(U + D + L, 0.0, 1e-7);
  // The 2p function is zero at the nucleus itself, so this value needs no cancellation and gets a
  // far tighter bound than the sum above.
  EXPECT_NEAR(printed(out, " Charge density from Delta Function method:"), 0.0, 1e-15);
  EXPECT_NE(out.find(" Total spin density is"), std::string::npos);
  EXPECT_NE(out.find(" Number of radial grid points: 200"), std::string::npos);
}

TEST_F(NucKernels, LmaxZeroHasNoAngularPart) {
  rc_value(Hyd::S1, 0.35, 0, 3);
  EXPECT_EQ(printed(output(), " L part CHARGE integral is"), 0.0);
}

TEST_F(NucKernels, SetUpOfTheRadialGrid) {
  struct Case {
    int z, nrad;
    double fact, radf;
    int n;
    double lambda;
  };
  // A node count of 0 asks for the default, which grows with the element and with fact; an
  // explicit count is taken as it is (17 stays 17 despite fact 1.25). Both are capped at 400, even
  // for fact 1e9. Z = 0 must give lambda 0 and not a division by zero.
  const Case cases[] = {
      {1, 0, 1.25, 0.35, 37, 0.35},           {17, 0, 1.25, 0.35, 87, 1.5 * 0.35 / 17},
      {6, 0, 1.25, 0.35, 62, 0.35 / 6},       {26, 0, 1.25, 0.35, 112, 4.5 * 0.35 / 26},
      {53, 0, 1.25, 0.35, 150, 4.5 * 0.35 / 53}, {8, 500, 1.25, 0.35, 400, 0.35 / 8},
      {8, 17, 1.25, 1.0, 17, 1.0 / 8},        {1, 0, 1e9, 0.35, 400, 0.35},
      {0, 0, 1.25, 0.35, 37, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xal::nuc_nrad(c.nrad, c.fact, c.z), c.n) << c.z;
    EXPECT_DOUBLE_EQ(xal::rc_lambda(c.z, c.radf), c.lambda) << c.z;
  }
  EXPECT_EQ(xal::nuc_level(0), 4);
  EXPECT_EQ(xal::nuc_level(1), 1);
  // The hydrogen defaults as printed: RMax 15 lambda, 37 nodes, the 110
  // directions of level 4 at each.
  OneAtom a;
  xal::NucOptions o;
  o.iprint = 3;
  std::vector<double> proj(45), ylm(45), work(64);
  int chars[7] = {1, 1, 1, 1, 1, 1, 1};
  const double c[1] = {1.0};
  xal::NucOrbSet occ{1, c, chars, proj.data()};
  double Q[2];
  HydrogenOrbital src(Hyd::S1);
  xal::NucSPINC(1, a.mol(), xal::NucBasis{}, xal::NucSymmetry{}, o, a.grid(), occ, ylm.data(),
                long(work.size()), work.data(), Q, &src);
  // One gradient request per direction and node, 37 * 110 = 4070, so no point is skipped or
  // evaluated twice.
  EXPECT_EQ(src.gradient_calls, 37 * 110);
  const std::string out = output();
  EXPECT_NEAR(printed(out, " RMax: "), 5.25, 1e-12);
  EXPECT_NE(out.find(" Number of radial grid points: 37"), std::string::npos);
  // Q[0] is the density at the nucleus itself, 2 * (1/pi), hence a bound near machine precision in
  // place of a quadrature error.
  EXPECT_NEAR(Q[0], 2.0 / pi, 1e-15);  // closed shell: two electrons in 1s
  o.nang = 1;
  o.iprint = 1;
  // src is used again, so its counter must go back to zero before the second run; level 1 then
  // gives 14 directions at each of the 37 nodes.
  src.gradient_calls = 0;
  xal::NucSPINC(1, a.mol(), xal::NucBasis{}, xal::NucSymmetry{}, o, a.grid(), occ, ylm.data(),
                long(work.size()), work.data(), Q, &src);
  EXPECT_EQ(src.gradient_calls, 37 * 14);
}

TEST_F(NucKernels, FieldGradientOfOneAtom) {
  // A spherical density: no nuclear term and an electronic part that the
  // angular grid integrates to zero. nang 3: 50 directions at every node up
  // to 20 atomic radii.
  OneAtom a;
  xal::NucOptions o;
  o.nrad = 500;
  o.nang = 3;
  std::vector<double> work(64), efg(9, 0.0);
  const int list[1] = {1};
  const double c[1] = {1.0};
  HydrogenOrbital src(Hyd::S1);
  xal::NucEFGC(1, a.mol(), xal::NucBasis{}, 1, list, o, 0, a.grid(), 1, 1, c, 0, nullptr,
               long(work.size()), work.data(), efg.data(), &src);
  for (int k = 0; k < 6; ++k) EXPECT_LT(std::abs(efg[k]), 1e-8) << k;
  double R = xal::GetAtRad(1), rad = R;
  std::vector<double> r(400), w(400);
  // Rebuilds the radial grid to count the nodes within 20 R; the 500 nodes requested above are
  // capped at 400. The count relies on radii in ascending order.
  xal::RadGrid(400, 0, 1, rad, r.data(), w.data());
  int inside = 0;
  while (inside < 400 && r[inside] <= 20 * R) ++inside;
  // Shows that the cutoff really drops nodes; if all 400 lay inside, the call count below would
  // prove nothing about it.
  EXPECT_LT(inside, 400);
  EXPECT_EQ(src.calls, 50 * inside);
  EXPECT_EQ(src.gradient_calls, 0);
}

TEST_F(NucKernels, NuclearTermOfThePointCharges) {
  // Two charges: the term at atom 1 is that of atom 2 alone; a partial list
  // leaves only the nuclear term on the atom not listed.
  const double xyz[6] = {0, 0, 0, 0, 0, 6};
  const double zq[2] = {2, 1};
  double T[6];
  xal::EFGNuc(1, 2, xyz, zq, T);
  // For charge 1 at distance 6 along z, each diagonal term is (3 x_i^2 - r^2) / r^5: zz gives (108
  // - 36) / 7776 = 2/216, xx and yy give -36 / 7776. The diagonal sits at 0, 2 and 5 and sums to
  // zero.
  const double f = 1.0 / std::pow(6.0, 5);
  const double expect[6] = {-36 * f, 0, -36 * f, 0, 0, 2 * 36 * f};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(T[k], expect[k], 1e-15) << k;
  EXPECT_NEAR(T[5], 2.0 / 216, 1e-15);
}

TEST_F(NucKernels, TooLittleWorkStopsUnderTheKernelsTag) {
  OneAtom a;
  xal::NucOptions o;
  std::vector<double> proj(45), ylm(45), work(64);
  int chars[7] = {};
  const double c[1] = {1.0};
  xal::NucOrbSet occ{1, c, chars, proj.data()};
  double Q[2], S[2];
  HydrogenOrbital src(Hyd::S1);
  // The leading 2 is nbf in the formulas below. With one occupied orbital and no beta they give 10
  // + 4 + 3 = 17, 10 + 4 + 6 = 20 and 4 + 1 + 1 = 6.
  const xal::NucBasis bas{2, 0, nullptr, nullptr, nullptr, nullptr};
  struct Case {
    const char* tag;
    long long need;
  };
  // 5 nbf + 4 nocc + 3; 5 nbf + 4 (na + nb) + 6; 2 nbf + na + 1.
  for (const Case k : {Case{"NucSPINC", 17}, Case{"NucSPINU", 20}, Case{"NucEFGC", 6}}) {
    const std::string tag = k.tag;
    // nfree is the size the kernel is told, while work really holds 64 doubles. The temporary list
    // and tensor of the last branch live until that call returns.
    auto run = [&](long long nfree) {
      if (tag == "NucSPINC")
        xal::NucSPINC(1, a.mol(), bas, {}, o, a.grid(), occ, ylm.data(), nfree, work.data(), Q,
                      &src);
      else if (tag == "NucSPINU")
        xal::NucSPINU(1, a.mol(), bas, {}, o, a.grid(), occ, {}, ylm.data(), nfree,
                      work.data(), Q, S, &src);
      else
        xal::NucEFGC(1, a.mol(), bas, 1, std::array<int, 1>{1}.data(), o, 0, a.grid(), 1, 1, c,
                     0, nullptr, nfree, work.data(), std::vector<double>(9).data(), &src);
    };
    // The exact need has to run through; one double less has to stop, which pins the limit from
    // both sides.
    run(k.need);
    const std::string text = stop_output([&] { run(k.need - 1); });
    EXPECT_NE(text.find(tag), std::string::npos) << text;
    EXPECT_NE(text.find("Insufficient Scratch Memory"), std::string::npos) << text;
  }
}

}  // namespace

namespace {

TEST(NucProj, ParityFilterOfEachCode) {
  // The parity of Y(l, m) under each operation from the harmonics at a
  // direction and its image; the projection keeps the components whose
  // parity is the orbital's character.
  const int L = 4, nc = (L + 1) * (2 * L + 1);
  // No component is zero and no two are equal in size. A harmonic that vanished here would make
  // the product of Y and Yr zero and be read as odd.
  const double u[3] = {0.31, -0.52, 0.79};
  // Row t - 1 holds the signs of code t: 1 to 3 flip one axis, 4 to 6 flip two, 7 flips all three.
  static constexpr int kFlip[7][3] = {{-1, 1, 1}, {1, -1, 1},  {1, 1, -1},  {-1, -1, 1},
                                      {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
  std::vector<double> Y(nc), Yr(nc);
  xal::RealYlm(u[0], u[1], u[2], L, Y.data());
  for (int t = 1; t <= 7; ++t) {
    const int* f = kFlip[t - 1];
    xal::RealYlm(f[0] * u[0], f[1] * u[1], f[2] * u[2], L, Yr.data());
    for (const int ch : {1, -1}) {
      int chars[7] = {0, 0, 0, 0, 0, 0, 0};
      // Characters are stored by operation code less one, not by position in list, so the other
      // six entries stay 0.
      chars[t - 1] = ch;
      std::vector<double> proj(nc, 0.0);
      const double psi[1] = {2.0};
      const int list[1] = {t};
      xal::YlmProj(1, L, 0.5, 1, list, chars, Y.data(), psi, proj.data());
      for (int l = 0; l <= L; ++l)
        for (int m = -l; m <= l; ++m) {
          const int at = xal::ylm_at(l, m, L);
          const int parity = Yr[at] * Y[at] > 0 ? 1 : -1;
          EXPECT_EQ(xal::ylm_parity(t, l, m), parity) << t << " " << l << " " << m;
          // A kept component is weight * Y * psi = 0.5 * Y * 2; a rejected one must stay exactly
          // 0, as proj started.
          EXPECT_EQ(proj[at], parity == ch ? 0.5 * Y[at] * 2.0 : 0.0) << t << " " << l << " " << m;
          if (t == 7) EXPECT_EQ(parity, l % 2 == 0 ? 1 : -1);  // inversion: l alone decides
        }
    }
  }
  // No site operations: every component.
  std::vector<double> proj(nc, 0.0);
  const double psi[1] = {1.0};
  xal::YlmProj(1, L, 1.0, 0, nullptr, nullptr, Y.data(), psi, proj.data());
  for (int l = 0; l <= L; ++l)
    for (int m = -l; m <= l; ++m) EXPECT_EQ(proj[xal::ylm_at(l, m, L)], Y[xal::ylm_at(l, m, L)]);
}

// Counts the directions of each radial node of a field-gradient grid.
class NodeCounter : public xal::NucOrbitals {
 public:
  void at_point(const double* p, Need) override {
    // Rounding the radius to an integer key puts all directions of one node together, although
    // their computed radii differ in the last bits.
    ++per_node[std::llround(1e8 * std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]))];
  }
  double values(int, double* psi) override {
    psi[0] = 1.0;
    return 1.0;
  }
  void gradients(int, double*) override {}
  std::map<long long, int> per_node;  // by the node radius in 1e-8 bohr
};

TEST_F(NucKernels, FieldGradientLevelsByZone) {
  for (const int z : {1, 6, 20}) {
    for (const double fact : {1.25, 1.0, 0.8}) {
      SCOPED_TRACE(std::to_string(z) + " fact " + std::to_string(fact));
      OneAtom a;
      a.ian[0] = z;
      // The constructor built the tables for hydrogen; they have to be rebuilt once ian holds the
      // new element.
      xal::GridSetup(1, a.xyz, a.ian, a.rmin, a.rdist, a.aij, a.xleb.data(), a.wleb.data());
      xal::NucOptions o;
      o.fact = fact;
      std::vector<double> work(64), efg(9, 0.0);
      const int list[1] = {1};
      const double c[1] = {1.0};
      NodeCounter src;
      xal::NucEFGC(1, a.mol(), xal::NucBasis{}, 1, list, o, 0, a.grid(), 1, 1, c, 0, nullptr,
                   long(work.size()), work.data(), efg.data(), &src);
      const double R = xal::GetAtRad(z);
      double r1, r2, r3;
      int off;
      xal::AngZones(z, R, fact, r1, r2, r3, off);
      const int n = xal::nuc_nrad(0, fact, z);
      std::vector<double> r(std::size_t(n), 0.0), w(std::size_t(n), 0.0);
      double rad = R;
      xal::RadGrid(n, 0, z, rad, r.data(), w.data());
      std::size_t visited = 0;
      for (int k = 0; k < n && r[std::size_t(k)] <= 20 * R; ++k) {
        const double x = r[std::size_t(k)];
        // Expected level by zone: off + 2 inside r1, off + 4 up to r2, off + 6 up to and including
        // r3, and off + 4 again beyond.
        const int level = x < r1 ? off + 2 : x < r2 ? off + 4 : x <= r3 ? off + 6 : off + 4;
        const auto it = src.per_node.find(std::llround(1e8 * x));
        ASSERT_NE(it, src.per_node.end()) << k;
        // kLebStart holds running offsets, so the difference of neighbouring entries is the number
        // of directions in that level.
        EXPECT_EQ(it->second, xal::kLebStart[level] - xal::kLebStart[level - 1]) << k;
        ++visited;
      }
      // Equal counts show that the kernel visited no node beyond the 20 R cutoff; the loop alone
      // would miss extra ones.
      EXPECT_EQ(src.per_node.size(), visited);
    }
  }
}

}  // namespace
