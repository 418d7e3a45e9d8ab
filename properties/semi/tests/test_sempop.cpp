// Populations and the dipole moment (closed forms):
//   SemDipol.Cases  hydrogen only (point charges alone), a centrosymmetric
//                   density (zero), one s-p element (hybrid term alone),
//                   the MINDO/3 carbon factor and the AM1 lithium exception
//   SemPop.Sums     atom populations as sums of the diagonal
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "properties/semi/semparm.h"
#include "properties/semi/sempop.h"

namespace {

constexpr double kAu = 0.39342658;  // au per Debye

struct Mol {
  std::vector<int> iz;
  std::vector<double> xyz, q, p;  // p packed over the molecule's orbitals
  std::vector<int> f;
};

int norb(int z) { return z <= 2 ? 1 : 4; }

Mol make(const std::vector<int>& iz, const std::vector<double>& xyz, const std::vector<double>& q) {
  Mol m{iz, xyz, q, {}, {}};
  int n = 0;
  for (int z : iz) {
    m.f.push_back(n + 1);
    n += norb(z);
  }
  m.p.assign(std::size_t(n * (n + 1) / 2), 0.0);
  return m;
}

double& at(Mol& m, int i, int j) { return m.p[std::size_t(i * (i - 1) / 2 + j - 1)]; }

TEST(SemDipol, Cases) {
  xal::SemParSet pm3, mindo, am1;
  xal::semload("pm3", pm3);
  xal::semload("mindo", mindo);
  xal::semload("am1", am1);

  // Hydrogen only: 4.803 q z along the bond, no hybrid term.
  {
    Mol m = make({1, 1}, {0, 0, 0, 0, 0, 0.74}, {0.1, -0.1});
    at(m, 1, 1) = 0.9, at(m, 2, 2) = 1.1, at(m, 2, 1) = 0.99;
    double w[12], d[3];
    const double len = xal::semdipol(pm3, 2, m.iz.data(), m.xyz.data(), "pm3", m.f, m.p.data(), m.q.data(), w, d);
    EXPECT_NEAR(w[2], -4.803 * 0.1 * 0.74, 1e-12);
    for (int k = 4; k < 8; ++k) EXPECT_EQ(w[k], 0.0) << k;
    EXPECT_NEAR(d[2], kAu * -4.803 * 0.074, 1e-12);
    EXPECT_NEAR(len, kAu * 4.803 * 0.074, 1e-12);
  }
  // O2 with a centrosymmetric density: P(s, p) of the two atoms opposite,
  // equal charges: every component zero.
  {
    Mol m = make({8, 8}, {0.1, -0.2, 0.3, -0.1, 0.2, -0.3}, {0.05, 0.05});
    for (int k = 1; k <= 3; ++k) {
      at(m, 1 + k, 1) = 0.1 * k;
      at(m, 5 + k, 5) = -0.1 * k;
    }
    double w[12], d[3];
    const double len = xal::semdipol(pm3, 2, m.iz.data(), m.xyz.data(), "pm3", m.f, m.p.data(), m.q.data(), w, d);
    EXPECT_NEAR(len, 0.0, 1e-12);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[8 + k], 0.0, 1e-12);
  }
  // One s-px element, no charges: the hybrid term -hyf P(px, s) alone.
  struct Hyb {
    const char* method;
    const xal::SemParSet* par;
    int z;
    double hyf;
  } cases[] = {
      {"mindo", &mindo, 6, 4.253676},
      {"pm3", &pm3, 8, 5.0832 * pm3.elem(8).d1},
      {"pm3", &pm3, 3, 10.44577751},
      {"am1", &am1, 3, 0.0},
  };
  for (const Hyb& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " z=" + std::to_string(c.z));
    EXPECT_DOUBLE_EQ(xal::semhyf(*c.par, c.method, c.z), c.hyf);
    if (c.par->elem(c.z).norb < 4) continue;
    Mol m = make({c.z}, {0.3, 0.1, 0.2}, {0.0});
    at(m, 2, 1) = 0.25;
    double w[12], d[3];
    xal::semdipol(*c.par, 1, m.iz.data(), m.xyz.data(), c.method, m.f, m.p.data(), m.q.data(), w, d);
    EXPECT_NEAR(w[4], -c.hyf * 0.25, 1e-12);
    EXPECT_NEAR(w[8], -c.hyf * 0.25, 1e-12);
    EXPECT_NEAR(d[0], -kAu * c.hyf * 0.25, 1e-12);
  }
}

TEST(SemPop, Sums) {
  Mol m = make({8, 1}, {0, 0, 0, 0, 0, 1}, {0, 0});
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= i; ++j) at(m, i, j) = i == j ? 0.5 * i : 9.0;
  const std::vector<int> l{4, 5};
  double pop[2];
  xal::sempop(2, m.f, l, m.p.data(), pop);
  EXPECT_DOUBLE_EQ(pop[0], 0.5 + 1.0 + 1.5 + 2.0);
  EXPECT_DOUBLE_EQ(pop[1], 2.5);
}

}  // namespace
