// The FTC Coulomb matrix at a fixed density against the exact J.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "ftc/tests/ftc_job.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using namespace ftctest;

const Atoms kWater = {{0.0, 0.0, -0.2214257965}, {0.0, 1.4303925532, 0.8857031859},
                      {0.0, -1.4303925532, 0.8857031859}};

// A density 2 sum_k c_k c_k^T of three smooth vectors (packed).
std::vector<double> test_density(int ncf) {
  std::vector<double> D(std::size_t(ncf * (ncf + 1) / 2), 0.0);
  for (int k = 0; k < 3; ++k) {
    std::vector<double> c(static_cast<std::size_t>(ncf));
    for (int i = 0; i < ncf; ++i) c[std::size_t(i)] = 0.3 * std::cos(0.7 * (k + 1) * (i + 1) + k);
    for (int a = 1; a <= ncf; ++a)
      for (int b = 1; b <= a; ++b) D[pk(a, b)] += 2 * c[std::size_t(a - 1)] * c[std::size_t(b - 1)];
  }
  return D;
}

class FtcCoulomb : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(20000000);
  }
};

TEST_F(FtcCoulomb, DiffuseShellsAgainstTheExactJ) {
  TestBasis tb;
  const auto& O = kWater[0];
  tb.add(1, O[0], O[1], O[2], {0.5}).add(1, O[0], O[1], O[2], {0.15}).add(2, O[0], O[1], O[2], {0.45}, {2 * std::sqrt(0.45)})
      .add(4, O[0], O[1], O[2], {0.55}, {4 * 0.55});
  for (int h = 1; h <= 2; ++h) {
    const auto& H = kWater[std::size_t(h)];
    tb.add(1, H[0], H[1], H[2], {0.6}).on_atom(h + 1).add(1, H[0], H[1], H[2], {0.2}).on_atom(h + 1);
  }
  store_basis(tb, kWater);
  int ncf = 0;
  const std::vector<double> eri = xaltest::ref_basis_eri(tb.ncs, tb.inx.data(), tb.basdat.data(), ncf);
  const std::vector<double> D = test_density(ncf);
  const std::vector<double> Jx = exact_j(eri, ncf, D);
  const double Ex = coulomb_energy(D, Jx, ncf);
  for (double d : {2.75, 3.75, 5.0}) {
    PoolMark mark;
    FtcGrid g;
    ftc_setup(g, d, 7);
    const std::vector<double> J = ftc_j(g, D);
    double dj = 0;
    for (std::size_t k = 0; k < J.size(); ++k) dj = std::max(dj, std::abs(J[k] - Jx[k]));
    const double E = coulomb_energy(D, J, ncf);
    std::printf("d %.2f  npw %d %d %d  EJ %.10f exact %.10f  dE %.3e  max dJ %.3e\n", d, g.npwx, g.npwy, g.npwz, E, Ex, E - Ex, dj);
  }
}

}  // namespace
namespace {
TEST_F(FtcCoulomb, IntermediateProbe) {
  TestBasis tb;
  for (int a = 0; a < 3; ++a) {
    const auto& A = kWater[std::size_t(a)];
    for (double e : {3.0, 1.2, 0.4, 0.12}) tb.add(1, A[0], A[1], A[2], {e}).on_atom(a + 1);
  }
  store_basis(tb, kWater);
  int ncf = 0;
  const std::vector<double> eri = xaltest::ref_basis_eri(tb.ncs, tb.inx.data(), tb.basdat.data(), ncf);
  const std::vector<double> D = test_density(ncf);
  const std::vector<double> Jx = exact_j(eri, ncf, D);
  const double Ex = coulomb_energy(D, Jx, ncf);
  for (double d : {2.75, 3.75, 5.0}) {
    PoolMark mark;
    FtcGrid g;
    ftc_setup(g, d, 7);
    const std::vector<double> J = ftc_j(g, D);
    double dj = 0;
    for (std::size_t k = 0; k < J.size(); ++k) dj = std::max(dj, std::abs(J[k] - Jx[k]));
    const double E = coulomb_energy(D, J, ncf);
    std::printf("d %.2f  ncspl %d npw %d %d %d  EJ %.10f exact %.10f  dE %.3e  max dJ %.3e\n", d, g.ncspl, g.npwx, g.npwy, g.npwz, E, Ex, E - Ex, dj);
  }
}
}
#include <fstream>
#include <map>
#include "tests/support/driver_run.h"
#include "tests/support/fixture_cases.h"
namespace {

struct Psi4Shell {
  int atom, l, nprim;
  double exp;
};
struct Psi4Case {
  std::string name, basis;
  int pure = 0;
  std::vector<xaltest::FixtureAtom> atoms;
  double etot = 0, ej = 0;
  std::vector<Psi4Shell> shells;
  int nbf = 0;
  std::vector<double> dens, ovl;
};

const std::vector<Psi4Case>& psi4_cases() {
  static const std::vector<Psi4Case> all = [] {
    std::vector<Psi4Case> v;
    xaltest::for_each_case(
        "ftc/tests/data/ftc_psi4.txt",
        [&](std::istream& f) -> std::vector<xaltest::FixtureAtom>& {
          Psi4Case& c = v.emplace_back();
          f >> c.name >> c.basis >> c.pure;
          return c.atoms;
        },
        [&](std::istream& f, const std::string& w) {
          Psi4Case& c = v.back();
          if (w == "etot") f >> c.etot;
          if (w == "ej") f >> c.ej;
          if (w == "nshell") {
            int n = 0;
            f >> n;
            c.shells.resize(std::size_t(n));
            for (Psi4Shell& s : c.shells) f >> s.atom >> s.l >> s.nprim >> s.exp;
          }
          if (w == "nbf") f >> c.nbf;
          if (w == "dens" || w == "ovl") {
            std::vector<double>& m = w == "dens" ? c.dens : c.ovl;
            m.resize(std::size_t(c.nbf * (c.nbf + 1) / 2));
            for (double& x : m) f >> x;
          }
        });
    return v;
  }();
  return all;
}

class FtcPsi4 : public drvtest::ScfCardRun {};

TEST_F(FtcPsi4, Probe) {
  for (const Psi4Case& pc : psi4_cases()) {
    std::string deck = "%mem=20\ngeom=xal bohr noor\n";
    char buf[200];
    for (const auto& a : pc.atoms) {
      std::snprintf(buf, sizeof buf, "%s %.10f %.10f %.10f\n", a.sym.c_str(), a.x, a.y, a.z);
      deck += buf;
    }
    deck += "basis=" + std::string(pc.basis == "6-311g**" ? "6-311gdp" : pc.basis) + "\nscf\nstop\n";
    at_scf(deck, [&] {
      const int ncs = getivalf(key::ncs), ncf = getivalf(key::ncf), nsh = getivalf(key::nsh);
      const int* inx = pool_ints(getivalf(key::ictr), 12 * ncs).data();
      const double* bas = pool_doubles(getivalf(key::ibas), 13 * nsh).data();
      ASSERT_EQ(ncf, pc.nbf);
      // psi4 function -> (our function, factor).
      std::vector<int> map(static_cast<std::size_t>(ncf), -1);
      std::vector<int> off(pc.shells.size() + 1, 0);
      for (std::size_t k = 0; k < pc.shells.size(); ++k) {
        const int l = pc.shells[k].l;
        off[k + 1] = off[k] + (pc.pure ? 2 * l + 1 : (l + 1) * (l + 2) / 2);
      }
      for (int s = 1; s <= ncs; ++s) {
        const int* w = inx + 12 * (s - 1);
        const int type = w[11], atom = w[1], f0 = w[10];
        const double e = bas[13 * w[0]];
        for (std::size_t k = 0; k < pc.shells.size(); ++k) {
          const Psi4Shell& p = pc.shells[k];
          if (p.atom != atom || std::abs(p.exp - e) > 1e-8 * e) continue;
          std::vector<int> comp;  // psi4 component -> our component (0-based)
          if (p.l == 0 && (type == 1 || type == 3)) comp = {0};
          else if (p.l == 1 && type == 2) comp = pc.pure ? std::vector<int>{2, 0, 1} : std::vector<int>{0, 1, 2};
          else if (p.l == 1 && type == 3) comp = pc.pure ? std::vector<int>{3, 1, 2} : std::vector<int>{1, 2, 3};
          else if (p.l == 2 && type == 4) comp = {0, 3, 4, 1, 2};
          else if (p.l == 2 && type == 5) comp = {0, 3, 4, 1, 5, 2};
          else continue;
          for (std::size_t c = 0; c < comp.size(); ++c) map[std::size_t(off[k]) + c] = f0 + comp[c];
        }
      }
      for (int i = 0; i < ncf; ++i) ASSERT_GE(map[std::size_t(i)], 0) << i;
      const std::vector<double> So = xaltest::ref_basis_matrix({}, ncs, inx, bas);
      std::vector<double> fac(static_cast<std::size_t>(ncf));
      for (int i = 0; i < ncf; ++i) {
        const int j = map[std::size_t(i)];
        fac[std::size_t(i)] = std::sqrt(pc.ovl[pk(i + 1, i + 1)] / So[std::size_t(j * ncf + j)]);
      }
      double sdev = 0;
      std::vector<double> D(std::size_t(ncf * (ncf + 1) / 2), 0.0);
      for (int i = 0; i < ncf; ++i)
        for (int k = 0; k <= i; ++k) {
          const int a = map[std::size_t(i)], b = map[std::size_t(k)];
          sdev = std::max(sdev, std::abs(pc.ovl[pk(i + 1, k + 1)] - fac[std::size_t(i)] * fac[std::size_t(k)] * So[std::size_t(a * ncf + b)]));
          D[pk(a + 1, b + 1)] = pc.dens[pk(i + 1, k + 1)] * fac[std::size_t(i)] * fac[std::size_t(k)];
        }
      std::printf("%s: overlap map deviation %.2e\n", pc.name.c_str(), sdev);
      int n = 0;
      const std::vector<double> eri = xaltest::ref_basis_eri(ncs, inx, bas, n);
      const std::vector<double> Jx = exact_j(eri, ncf, D);
      std::printf("  EJ exact %.10f psi4 %.10f  diff %.2e\n", coulomb_energy(D, Jx, ncf), pc.ej, coulomb_energy(D, Jx, ncf) - pc.ej);
      for (double d : {2.75, 3.75, 5.0}) {
        PoolMark mark;
        FtcGrid g;
        ftc_setup(g, d, 7);
        std::vector<int> sharp(static_cast<std::size_t>(ncf + 1));
        for (int s = 1; s <= ncs; ++s)
          for (int f = inx[12 * (s - 1) + 10] + 1; f <= inx[12 * (s - 1) + 9]; ++f) sharp[std::size_t(f)] = g.ISHARPNESS(s) == 3;
        // The quartets of the grid: at most one sharp shell.
        const std::vector<double> Jg = exact_j(eri, ncf, D, [&](int a, int b, int c, int e) {
          return sharp[std::size_t(a)] + sharp[std::size_t(b)] + sharp[std::size_t(c)] + sharp[std::size_t(e)] <= 1;
        });
        const std::vector<double> J = ftc_j(g, D);
        double dj = 0;
        for (std::size_t k = 0; k < J.size(); ++k) dj = std::max(dj, std::abs(J[k] - Jg[k]));
        std::printf("  d %.2f ncspl %d npw %d %d %d  dE %.3e  max dJ %.3e\n", d, g.ncspl, g.npwx, g.npwy, g.npwz,
                    coulomb_energy(D, J, ncf) - coulomb_energy(D, Jg, ncf), dj);
      }
    });
  }
}
}
