// The matrix driver and the shell-pair path:
//  - Relations: an L shell equals its s and p shells; a general contraction
//    equals its contractions as separate shells; spherical d, f, g, h equal
//    the Cartesian block transformed by the reference tables;
//  - Edges: no centre gives zeros and the pool is balanced; a zero local
//    term adds nothing; a pair just below and just above E0 = 100 changes
//    smoothly; a larger threshold drops more; coefficients scale the
//    primitive table linearly; spherical i is refused;
//  - psp_of_atom: one atom's potential as it was installed.
#include <gtest/gtest.h>

#include <cmath>

#include "ecp/ecp.h"
#include "ecp/pspprim.h"
#include "ecp/tests/ecpcase.h"
#include "tests/support/sphref.h"
#include "tests/support/xaltest.h"

namespace {

class EcpDriver : public xaltest::FreshJob {};

// A two-term local part and projectors s, p, d.
ecptest::Centre potential(int atom) {
  ecptest::Centre c;
  c.atom = atom;
  c.L = 3;
  c.blocks = {{{2, 1.9, -3.0}, {1, 0.8, -0.7}},
              {{2, 2.5, 6.0}, {0, 7.0, 1.5}},
              {{2, 1.6, 3.5}},
              {{2, 1.2, -1.4}}};
  return c;
}

const std::array<double, 3> kA{0.4, -0.3, 0.9}, kB{-0.5, 0.6, -0.2}, kC{0.1, 0.2, 0.0};

std::vector<double> run(const ecptest::Case& k, const std::vector<ecptest::Centre>& centres,
                        double thr = 1e-12) {
  xaltest::alloc_pool(1000000);
  ecptest::install_potentials(centres);
  return ecptest::psp_matrix(ecptest::tables(k), int(centres.size()), thr);
}

double at(const std::vector<double>& V, int mu, int nu) {
  if (nu > mu) std::swap(mu, nu);
  return V[std::size_t(mu) * (mu - 1) / 2 + nu - 1];
}

TEST_F(EcpDriver, LShellEqualsItsSAndPShells) {
  const std::vector<double> e{3.1, 0.9, 0.25}, cs{0.3, 0.5, 0.4}, cp{0.2, 0.6, 0.3};
  ecptest::Case L, split;
  L.xyz = split.xyz = {kA, kB, kC};
  L.shells = {{1, 3, e, {cs}, cp}, {2, 5, {1.1, 0.4}, {{0.6, 0.5}}, {}}};
  split.shells = {{1, 1, e, {cs}, {}}, {1, 2, e, {cp}, {}}, {2, 5, {1.1, 0.4}, {{0.6, 0.5}}, {}}};
  const std::vector<double> a = run(L, {potential(3)}), b = run(split, {potential(3)});
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-14 * (1 + std::abs(b[k]))) << k;
}

TEST_F(EcpDriver, GeneralContractionEqualsSeparateShells) {
  const std::vector<double> e{2.2, 0.7, 0.2};
  const std::vector<double> c1{0.4, 0.5, 0.3}, c2{-0.2, 0.3, 0.9};
  ecptest::Case g, sep;
  g.xyz = sep.xyz = {kA, kB, kC};
  g.shells = {{1, 7, e, {c1, c2}, {}}, {2, 2, {0.9}, {{1.0}}, {}}};
  sep.shells = {{1, 7, e, {c1}, {}}, {1, 7, e, {c2}, {}}, {2, 2, {0.9}, {{1.0}}, {}}};
  const std::vector<double> a = run(g, {potential(3), potential(1)}),
                            b = run(sep, {potential(3), potential(1)});
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-14 * (1 + std::abs(b[k]))) << k;
}

TEST_F(EcpDriver, SphericalShellsAreTheTransformedCartesianBlock) {
  for (auto [ts, tc, l] : {std::array<int, 3>{4, 5, 2}, {6, 7, 3}, {11, 8, 4}, {12, 9, 5}}) {
    ecptest::Case cart, sph;
    cart.xyz = sph.xyz = {kA, kB, kC};
    cart.shells = {{1, tc, {0.8, 0.3}, {{0.7, 0.4}}, {}}, {2, tc, {1.2}, {{1.0}}, {}}};
    sph.shells = {{1, ts, {0.8, 0.3}, {{0.7, 0.4}}, {}}, {2, ts, {1.2}, {{1.0}}, {}}};
    const std::vector<double> C = run(cart, {potential(3)}), S = run(sph, {potential(3)});
    const int nc = (l + 1) * (l + 2) / 2, ns = 2 * l + 1;
    // The (shell 2, shell 1) block, Cartesian, rows over shell 2.
    std::vector<double> blk(std::size_t(nc) * nc);
    for (int a = 0; a < nc; ++a)
      for (int b = 0; b < nc; ++b) blk[std::size_t(a) * nc + b] = at(C, nc + a + 1, b + 1);
    const std::vector<std::vector<double>> rows = xaltest::sph_rows(ts);
    for (int a = 0; a < ns; ++a)
      for (int b = 0; b < ns; ++b) {
        double ref = 0.0;
        for (int p = 0; p < nc; ++p)
          for (int q = 0; q < nc; ++q) ref += rows[a][p] * rows[b][q] * blk[std::size_t(p) * nc + q];
        EXPECT_NEAR(at(S, ns + a + 1, b + 1), ref, 1e-12 * (1 + std::abs(ref))) << "type " << ts;
      }
  }
}

TEST_F(EcpDriver, EdgeCases) {
  ecptest::Case k;
  k.xyz = {kA, kB, kC};
  k.shells = {{1, 5, {0.9}, {{1.0}}, {}}, {2, 2, {1.4, 0.5}, {{0.5, 0.6}}, {}}};
  // No centre: zeros, and the pool is as it was.
  {
    xaltest::alloc_pool(1000000);
    ecptest::install_potentials({});
    const int before = xaltest::pool_requests();
    const std::vector<double> V = ecptest::psp_matrix(ecptest::tables(k), 0);
    for (double v : V) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(xaltest::pool_requests(), before);
  }
  // A local part of one zero term is no local part.
  ecptest::Centre none = potential(3), zero = potential(3);
  none.blocks[0].clear();
  zero.blocks[0] = {{2, 1.0, 0.0}};
  const std::vector<double> a = run(k, {none}), b = run(k, {zero});
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
  // A larger threshold drops more, and only small contributions.
  const std::vector<double> fine = run(k, {potential(3)}, 1e-14), coarse = run(k, {potential(3)}, 1e-2);
  int zf = 0, zc = 0;
  for (std::size_t i = 0; i < fine.size(); ++i) {
    zf += fine[i] == 0.0;
    zc += coarse[i] == 0.0;
  }
  EXPECT_GE(zc, zf);
  // E0 = 2 alpha d^2 across 100: a tight s pair far from the centre.
  ecptest::Case far;
  auto value = [&](double d) {
    far.xyz = {{0.0, 0.0, d}, {0.0, 0.0, d}, {0.0, 0.0, 0.0}};
    far.shells = {{1, 1, {5.0}, {{1.0}}, {}}};
    return run(far, {potential(3)}, 1e-300)[0];
  };
  const double d0 = std::sqrt(10.0);
  const double lo = value(d0 * (1 - 1e-7)), hi = value(d0 * (1 + 1e-7));
  EXPECT_GT(std::abs(hi), 1e-30);
  EXPECT_NEAR(hi, lo, 1e-4 * std::abs(lo));
}

TEST_F(EcpDriver, PrimitiveTableScalesWithCoefficients) {
  xaltest::alloc_pool(1000000);
  ecptest::Centre c = potential(1);
  std::vector<int> nr;
  std::vector<double> ze, d;
  std::vector<int> nterm;
  for (std::size_t b = 0; b < c.blocks.size(); ++b) {
    for (const auto& t : c.blocks[b]) {
      nr.push_back(t.n);
      ze.push_back(t.zeta);
      d.push_back(t.d);
    }
    if (b > 0) nterm.push_back(int(c.blocks[b].size()));
  }
  xal::PspCentre pc;
  pc.Lsl = c.L - 1;
  pc.nr = nr.data();
  pc.zeta = ze.data();
  pc.d = d.data();
  pc.nloc = int(c.blocks[0].size());
  pc.nterm = nterm.data();
  const double dA[3] = {0.3, -0.2, 0.4}, dB[3] = {-0.1, 0.5, 0.2};
  const int la = 2, lb = 1;
  std::vector<double> T1(729, 0.0), T2(729, 0.0), Y1(400), Y2(400), rad(4000), F(17 * 17 * 17);
  xal::Preomega(16, F.data());
  auto w = std::make_unique<xal::PspWork>();
  bool f1 = false, f2 = false;
  const double E0 = 0.7 * 0.29 + 1.1 * 0.30;
  xal::pspprim(0.7, 1.0, 1.1, 1.0, pc, dA, dB, la, lb, 16, Y1.data(), Y2.data(), F.data(), rad.data(),
               E0, 1e-14, T1.data(), f1, *w);
  xal::pspprim(0.7, 2.0, 1.1, 1.0, pc, dA, dB, la, lb, 16, Y1.data(), Y2.data(), F.data(), rad.data(),
               E0, 1e-14, T2.data(), f2, *w);
  EXPECT_TRUE(f1 && f2);
  for (std::size_t i = 0; i < T1.size(); ++i) EXPECT_NEAR(T2[i], 2 * T1[i], 1e-15 * std::abs(T1[i])) << i;
}

TEST_F(EcpDriver, SphericalIShellsAreRefused) {
  ecptest::Case k;
  k.xyz = {kA, kC};
  k.shells = {{1, 13, {0.9}, {{1.0}}, {}}};
  xaltest::alloc_pool(1000000);
  ecptest::install_potentials({potential(2)});
  const ecptest::Tables t = ecptest::tables(k);
  const xal::Termination s = xaltest::expect_termination([&] { ecptest::psp_matrix(t, 1); });
  EXPECT_EQ(s.status, 1);
}

// The terms, core and projector blocks of each centre come back by atom;
// an atom without a potential, or no table, gives none.
TEST_F(EcpDriver, PotentialOfAnAtom) {
  ecptest::Centre bare;  // no projectors
  bare.atom = 1;
  bare.ncore = 10;
  bare.blocks = {{{2, 3.1, -2.0}}};
  ecptest::Centre full = potential(3);
  full.ncore = 28;
  xaltest::alloc_pool(100000);
  xal::PspAtom p;
  EXPECT_FALSE(xal::psp_of_atom(1, p));  // no table yet
  ecptest::install_potentials({full, bare});
  for (const ecptest::Centre& c : {full, bare}) {
    SCOPED_TRACE(c.atom);
    ASSERT_TRUE(xal::psp_of_atom(c.atom, p));
    EXPECT_EQ(p.core, c.ncore);
    ASSERT_EQ(p.proj.size(), std::size_t(c.L));
    for (std::size_t b = 0; b < c.blocks.size(); ++b) {
      const std::vector<xal::PspRadialTerm>& got = b == 0 ? p.local : p.proj[b - 1];
      ASSERT_EQ(got.size(), c.blocks[b].size()) << b;
      for (std::size_t t = 0; t < got.size(); ++t) {
        EXPECT_EQ(got[t].n, c.blocks[b][t].n);
        EXPECT_EQ(got[t].zeta, c.blocks[b][t].zeta);
        EXPECT_EQ(got[t].d, c.blocks[b][t].d);
      }
    }
  }
  EXPECT_FALSE(xal::psp_of_atom(2, p));
}

}  // namespace
