// The FTC Coulomb matrix at a fixed density against the exact J (libint2's
// (ab|cd) contracted with D; for real bases also psi4's E_J of the same
// density, data/ftc_psi4.txt from tools/make_ftc_fixtures.py):
//  FtcCoulomb  hand-made shells on water's atoms: diffuse only, intermediate
//              s, p and d near their sharp limits, at 2.75, 3.75 and 5
//              points per bohr; linearity in D, a zero density, the
//              potential files, a stale sharp-grid file
//  FtcPsi4     psi4's BLYP densities of water and formaldehyde in 6-31G* and
//              water in 6-311G**: the grid's share against the exact J of
//              the quartets with at most one sharp shell
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "framework/fatal.h"
#include "ftc/farfield.h"
#include "ftc/recfile.h"
#include "ftc/sharpgrid.h"
#include "ftc/tests/ftc_job.h"
#include "tests/support/driver_run.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using namespace ftctest;

const Atoms kWater = {{0.0, 0.0, -0.2214257965}, {0.0, 1.4303925532, 0.8857031859},
                      {0.0, -1.4303925532, 0.8857031859}};

// A density 2 sum_k c_k c_k^T of three smooth vectors (packed), scaled.
std::vector<double> test_density(int ncf, double phase = 0.0) {
  std::vector<double> D(std::size_t(ncf * (ncf + 1) / 2), 0.0);
  for (int k = 0; k < 3; ++k)
    for (int a = 1; a <= ncf; ++a)
      for (int b = 1; b <= a; ++b)
        D[pk(a, b)] += 0.18 * std::cos(0.7 * (k + 1) * a + k + phase) * std::cos(0.7 * (k + 1) * b + k + phase);
  return D;
}

double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, std::abs(a[k] - b[k]));
  return d;
}

// One normalised primitive per shell (the basis module's factors).
double unit_coef(int type, double a) { return type == 2 ? 2 * std::sqrt(a) : type == 4 || type == 5 ? 4 * a : 1.0; }

TestBasis on_water(const std::vector<std::vector<std::pair<int, double>>>& per_atom) {
  TestBasis tb;
  for (std::size_t a = 0; a < per_atom.size(); ++a)
    for (const auto& [type, e] : per_atom[a])
      tb.add(type, kWater[a][0], kWater[a][1], kWater[a][2], {e}, {unit_coef(type, e)}).on_atom(int(a) + 1);
  return tb;
}

// |dE_J| and max |dJ| of the grid against the exact J at the densities.
struct Errors {
  double dE, dJ;
};
std::vector<Errors> grid_errors(const TestBasis& tb, const std::vector<double>& densities) {
  store_basis(tb, kWater);
  int ncf = 0;
  const std::vector<double> eri = xaltest::ref_basis_eri(tb.ncs, tb.inx.data(), tb.basdat.data(), ncf);
  const std::vector<double> D = test_density(ncf);
  const std::vector<double> Jx = exact_j(eri, ncf, D);
  std::vector<Errors> out;
  for (double d : densities) {
    PoolMark mark;
    FtcGrid g;
    ftc_setup(g, d, 7);
    EXPECT_EQ(g.ncspl, 0);
    const std::vector<double> J = ftc_j(g, D);
    out.push_back({std::abs(coulomb_energy(D, J, ncf) - coulomb_energy(D, Jx, ncf)), max_diff(J, Jx)});
  }
  return out;
}

class FtcCoulomb : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(20000000);  // pages are touched as used
  }
};

TEST_F(FtcCoulomb, DiffuseShellsAtThreeGridDensities) {
  // Exponents below the diffuse limits of level 6 (s, p 0.79, d 0.69).
  const TestBasis tb = on_water({{{1, 0.5}, {1, 0.15}, {2, 0.45}, {4, 0.55}}, {{1, 0.6}, {1, 0.2}}, {{1, 0.6}, {1, 0.2}}});
  for (const Errors& e : grid_errors(tb, {2.75, 3.75, 5.0})) {
    EXPECT_LT(e.dE, 1e-6);
    EXPECT_LT(e.dJ, 1e-6);
  }
}

TEST_F(FtcCoulomb, IntermediateShells) {
  std::vector<std::pair<int, double>> s;
  for (double e : {3.0, 1.2, 0.4, 0.12}) s.push_back({1, e});
  const std::vector<Errors> e = grid_errors(on_water({s, s, s}), {2.75, 3.75, 5.0});
  EXPECT_LT(e[0].dE, 5e-3);
  EXPECT_LT(e[1].dE, 1e-5);
  EXPECT_LT(e[2].dE, 2e-6);
  // p and d just below their sharp limits (3.13 and 2.75) with diffuse
  // partners: tenfold from 2.75 to 3.75, or below 1e-6 at 3.75.
  const std::vector<Errors> pd =
      grid_errors(on_water({{{2, 3.0}, {4, 2.6}, {1, 0.3}, {2, 0.4}}, {{1, 0.5}}, {{1, 0.5}}}), {2.75, 3.75});
  EXPECT_TRUE(pd[1].dE < 1e-6 || pd[1].dE * 10 <= pd[0].dE) << pd[0].dE << " " << pd[1].dE;
}

// Water with a sharp s and p on O (the records) and diffuse partners.
TestBasis with_sharp() {
  return on_water({{{1, 30.0}, {2, 9.0}, {1, 0.6}, {2, 0.5}, {4, 0.6}}, {{1, 0.5}, {1, 4.0}}, {{1, 0.5}}});
}

TEST_F(FtcCoulomb, LinearInTheDensityAndAZeroDensity) {
  const TestBasis tb = with_sharp();
  store_basis(tb, kWater);
  FtcGrid g;
  ftc_setup(g, 2.75, 6);
  ASSERT_EQ(g.ncspl, 3);
  const int ncf = tb.nfun;
  const std::vector<double> D1 = test_density(ncf), D2 = test_density(ncf, 0.9);
  std::vector<double> D12(D1.size());
  for (std::size_t k = 0; k < D1.size(); ++k) D12[k] = D1[k] + D2[k];
  const std::vector<double> J1 = ftc_j(g, D1), J2 = ftc_j(g, D2), J12 = ftc_j(g, D12);
  double big = 0;
  for (double v : J12) big = std::max(big, std::abs(v));
  for (std::size_t k = 0; k < J1.size(); ++k) EXPECT_NEAR(J12[k], J1[k] + J2[k], 1e-12 * big) << k;
  // A zero density: fock times fockfac, the off-diagonal elements halved.
  std::vector<double> F(D1.size()), zero(D1.size(), 0.0);
  for (std::size_t k = 0; k < F.size(); ++k) F[k] = 0.1 * double(k) - 1.0;
  std::vector<double> out = F;
  FtcCoulombArgs a;
  a.grid = &g;
  a.dens = zero;
  a.fock = out;
  a.fockfac = 3.0;
  ftc_coulomb(a);
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= i; ++j) EXPECT_NEAR(out[pk(i, j)], F[pk(i, j)] * 3.0 * (i == j ? 1.0 : 0.5), 1e-13) << i << " " << j;
  EXPECT_NEAR(getrvalf(key::cfftw), 1.0 / (double(g.npwxe) * g.npwye * g.npwze), 1e-30);
}

TEST_F(FtcCoulomb, TheFarFieldStepWhenSwitchedOn) {
  // With "nomultipole" 0 the split builds the near-atom bytes and the
  // driver adds the far-field block (twice the off-diagonal element, in the
  // driver's halving).
  const TestBasis tb = with_sharp();
  store_basis(tb, kWater);
  FtcGrid g;
  FtcSplitbasArgs s;
  s.grid = &g;
  s.nomultipole = 0;
  ftc_splitbas(s);
  ASSERT_EQ(getivalf(key::imultipolecut), s.imultipolecut);
  const std::span<unsigned char> near = ftc_pool_bytes(s.imultipolecut, 9);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(near[std::size_t(3 * i + j)], i == j ? 1 : 0);
  FtcSharpSetupArgs h;
  h.griddens = 2.75;
  h.irangeacc = h.irangeacc2 = 6;
  h.grid = &g;
  ftc_sharpsetup(h);
  const int ncf = tb.nfun;
  const std::vector<double> D = test_density(ncf);
  const std::vector<double> J1 = ftc_j(g, D);
  std::vector<double> J0(D.size(), 0.0);
  FtcCoulombArgs a;
  a.grid = &g;
  a.dens = D;
  a.fock = J0;
  a.nomultipole = 0;
  a.imultipolecut = s.imultipolecut;
  ftc_coulomb(a);
  std::vector<double> Dsq(std::size_t(ncf * ncf)), X(D.size(), 0.0);
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= ncf; ++j) Dsq[std::size_t((i - 1) * ncf + j - 1)] = D[pk(i, j)];
  ftc_farfield(tb.view(), g, 3, ncf, Dsq, pool_doubles(getivalf(key::inuc), 15), near, 4.0, X);
  double big = 0;
  for (double v : X) big = std::max(big, std::abs(v));
  EXPECT_GT(big, 0.0);
  for (std::size_t k = 0; k < D.size(); ++k) EXPECT_NEAR(J0[k] - J1[k], 2 * X[k], 1e-12 + 1e-9 * std::abs(X[k])) << k;
}

TEST_F(FtcCoulomb, PotentialFilesAndNoSharpShells) {
  // Without sharp shells the file holds its header only, the mixed density
  // is zero and the total potential is the smooth one.
  const TestBasis tb = on_water({{{1, 0.5}, {2, 0.45}}, {{1, 0.6}}, {{1, 0.6}}});
  store_basis(tb, kWater);
  FtcGrid g;
  ftc_setup(g, 2.75, 6);
  ASSERT_EQ(g.ncspl, 0);
  const std::vector<double> D = test_density(tb.nfun);
  ftc_j(g, D, 0);
  EXPECT_FALSE(std::filesystem::exists("scr.potS"));
  ftc_j(g, D, 1);
  std::vector<double> S(std::size_t(g.npw())), M(S.size());
  ftc_readpot("potS", g, S);
  ftc_readpot("potM", g, M);
  EXPECT_EQ(S, M);
  EXPECT_FALSE(std::filesystem::exists("scr.potS.new"));
  double big = 0;
  for (double v : S) big = std::max(big, std::abs(v));
  EXPECT_GT(big, 0.0);
  // An even lsavepot writes nothing and leaves the old files.
  std::filesystem::remove("scr.potM");
  ftc_j(g, D, 2);
  EXPECT_FALSE(std::filesystem::exists("scr.potM"));
  // The reader refuses another grid; the next basis split removes both.
  FtcGrid other = g;
  other.npwx += 2;
  xaltest::expect_termination([&] { ftc_readpot("potS", other, S); });
  EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in ftc_readpot **");
  FtcGrid again;
  FtcSplitbasArgs s;
  s.grid = &again;
  ftc_splitbas(s);
  EXPECT_FALSE(std::filesystem::exists("scr.potS"));
}

TEST_F(FtcCoulomb, TheGradientsSetUp) {
  // From the hand-over values: the split at "expl", both range sets at
  // "irange", "griddf", the wide switching, no FFT sizes, the file.
  const TestBasis tb = with_sharp();
  store_basis(tb, kWater);
  setival(key::expl, 6);
  setival(key::irange, 5);
  setrval(key::griddf, 2.5);
  FtcGradSetupArgs a;
  ftc_gradsetup(a);
  const FtcGrid& g = a.grid;
  EXPECT_EQ(a.unit, 51);
  EXPECT_EQ(g.ncspl, 3);
  EXPECT_EQ(g.griddens, 2.5);
  EXPECT_EQ(g.irangeacc, 5);
  EXPECT_EQ(g.irangeacc2, 5);
  EXPECT_EQ(g.icorecut, 1);
  EXPECT_EQ(g.switching.width(), 10.0);
  EXPECT_EQ(g.npwxe, 0);
  EXPECT_EQ(getivalf(key::ftc0), g.ISHARPFLAG.index());
  EXPECT_EQ(g.PLSCALES.size(), ftc_sharpgrd_size(g, tb.view()).records);
  FtcRecordFile f(51, "scr.sharpgrd", FtcRecordFile::Mode::read);
  ftc_sharpgrd_check(f, ftc_sharpgrd_size(g, tb.view()), "test");
}

TEST_F(FtcCoulomb, AStaleSharpGridFileStops) {
  const TestBasis tb = with_sharp();
  store_basis(tb, kWater);
  FtcGrid g;
  ftc_setup(g, 2.75, 6);
  const SharpgrdSize size = ftc_sharpgrd_size(g, tb.view());
  {
    FtcRecordFile f(51, "scr.sharpgrd", FtcRecordFile::Mode::write);
    ftc_sharpgrd_header(f, {size.records - 1, size.integers});
  }
  const std::vector<double> D = test_density(tb.nfun);
  xaltest::expect_termination([&] { ftc_j(g, D); });
  EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in ftc_coulomb **");
  {
    FtcRecordFile f(51, "scr.sharpgrd", FtcRecordFile::Mode::write);
    ftc_sharpgrd_header(f, size);  // the right header, no records
  }
  xaltest::expect_termination([&] { ftc_j(g, D); });
  EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in ftc_rdsharp **");
}

// ------------------------------------------------------------ real bases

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

// psi4's density in the program's basis: each psi4 function is one of ours
// times a positive factor (matched shell by shell: atom, l, first exponent;
// psi4's orders p (z, x, y) and d (0, 1c, 1s, 2c, 2s) when spherical,
// Cartesian d xx xy xz yy yz zz). The overlap checks the map.
std::vector<double> our_density(const Psi4Case& pc, int ncs, const int* inx, const double* bas) {
  const int ncf = pc.nbf;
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
      std::vector<int> comp;  // psi4 component -> ours, 0-based
      if (p.l == 0 && (type == 1 || type == 3)) comp = {0};
      if (p.l == 1 && type == 2) comp = pc.pure ? std::vector<int>{2, 0, 1} : std::vector<int>{0, 1, 2};
      if (p.l == 1 && type == 3) comp = pc.pure ? std::vector<int>{3, 1, 2} : std::vector<int>{1, 2, 3};
      if (p.l == 2 && type == 4) comp = {0, 3, 4, 1, 2};
      if (p.l == 2 && type == 5) comp = {0, 3, 4, 1, 5, 2};
      for (std::size_t c = 0; c < comp.size(); ++c) map[std::size_t(off[k]) + c] = f0 + comp[c];
    }
  }
  for (int i = 0; i < ncf; ++i) EXPECT_GE(map[std::size_t(i)], 0) << "psi4 function " << i + 1;
  const std::vector<double> So = xaltest::ref_basis_matrix({}, ncs, inx, bas);
  std::vector<double> fac(static_cast<std::size_t>(ncf)), D(std::size_t(ncf * (ncf + 1) / 2), 0.0);
  for (int i = 0; i < ncf; ++i) {
    const int j = std::max(map[std::size_t(i)], 0);
    fac[std::size_t(i)] = std::sqrt(pc.ovl[pk(i + 1, i + 1)] / So[std::size_t(j * ncf + j)]);
  }
  double dev = 0;
  for (int i = 0; i < ncf; ++i)
    for (int k = 0; k <= i; ++k) {
      const int a = std::max(map[std::size_t(i)], 0), b = std::max(map[std::size_t(k)], 0);
      const double f = fac[std::size_t(i)] * fac[std::size_t(k)];
      dev = std::max(dev, std::abs(pc.ovl[pk(i + 1, k + 1)] - f * So[std::size_t(a * ncf + b)]));
      D[pk(a + 1, b + 1)] = pc.dens[pk(i + 1, k + 1)] * f;
    }
  // psi4's basis data and ours differ in the last printed digits.
  EXPECT_LT(dev, 5e-8);
  return D;
}

class FtcPsi4 : public drvtest::ScfCardRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(FtcPsi4, GridShareAgainstTheExactJ) {
  const Psi4Case* found = nullptr;
  for (const Psi4Case& c : psi4_cases())
    if (c.name == GetParam()) found = &c;
  ASSERT_TRUE(found);
  const Psi4Case& pc = *found;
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
    const std::vector<double> D = our_density(pc, ncs, inx, bas);
    int n = 0;
    const std::vector<double> eri = xaltest::ref_basis_eri(ncs, inx, bas, n);
    EXPECT_NEAR(coulomb_energy(D, exact_j(eri, ncf, D), ncf), pc.ej, 1e-6);
    std::vector<double> dE;
    for (double d : {2.75, 3.75, 5.0}) {
      PoolMark mark;
      FtcGrid g;
      ftc_setup(g, d, 7);
      EXPECT_GT(g.ncspl, 0);
      std::vector<int> sharp(static_cast<std::size_t>(ncf + 1));
      for (int s = 1; s <= ncs; ++s)
        for (int f = inx[12 * (s - 1) + 10] + 1; f <= inx[12 * (s - 1) + 9]; ++f) sharp[std::size_t(f)] = g.ISHARPNESS(s) == 3;
      // The grid's quartets: at most one sharp shell among the four.
      const std::vector<double> Jg = exact_j(eri, ncf, D, [&](int a, int b, int c, int e) {
        return sharp[std::size_t(a)] + sharp[std::size_t(b)] + sharp[std::size_t(c)] + sharp[std::size_t(e)] <= 1;
      });
      const std::vector<double> J = ftc_j(g, D);
      dE.push_back(std::abs(coulomb_energy(D, J, ncf) - coulomb_energy(D, Jg, ncf)));
      std::printf("[ %s ] %.2f points per bohr: |dE_J| %.2e Eh, max |dJ| %.2e\n", pc.name.c_str(), d, dE.back(),
                  max_diff(J, Jg));
    }
    EXPECT_TRUE(dE[1] * 10 <= dE[0] || (dE[0] < 1e-6 && dE[1] < 1e-6)) << dE[0] << " " << dE[1];
    EXPECT_LE(dE[2], dE[1] + 1e-6);
    EXPECT_LT(dE[1], 1e-4);
    // The egg-box effect: the molecule moved by half a grid step along
    // each axis against the grid (the exact J does not change).
    for (double d : {2.75, 3.75}) {
      std::vector<double> shifted(bas, bas + 13 * nsh);
      for (int p = 0; p < nsh; ++p)
        for (int k = 10; k <= 12; ++k) shifted[std::size_t(13 * p + k)] += 0.5 / d;
      double e[2];
      for (int pass = 0; pass < 2; ++pass) {
        double* live = pool_doubles(getivalf(key::ibas), 13 * nsh).data();
        std::vector<double> keep(live, live + 13 * nsh);
        if (pass == 1) std::copy(shifted.begin(), shifted.end(), live);
        PoolMark mark;
        FtcGrid g;
        ftc_setup(g, d, 7);
        e[pass] = coulomb_energy(D, ftc_j(g, D), ncf);
        std::copy(keep.begin(), keep.end(), live);
      }
      std::printf("[ %s ] %.2f points per bohr: E_J changes by %.2e Eh for a shift of half a grid step\n",
                  pc.name.c_str(), d, e[1] - e[0]);
      EXPECT_LT(std::abs(e[1] - e[0]), 1e-4);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, FtcPsi4, ::testing::Values("water_631gs", "formaldehyde_631gs", "water_6311gss"));

// The words the set-up declares are its peak with a Coulomb step on it:
// water in 6-31G* (sharp shells) at the loose and the final grid values.
class FtcPoolNeed : public drvtest::ScfCardRun {};

TEST_F(FtcPoolNeed, DeclaredWordsAreThePeakOfSetUpAndCoulombStep) {
  const std::string deck =
      "%mem=20\ngeom=xal bohr noor\nO 0.0 0.0 -0.2214257965\nH 0.0 1.4303925532 0.8857031859\n"
      "H 0.0 -1.4303925532 0.8857031859\nbasis=6-31g*\nscf\nstop\n";
  at_scf(deck, [&] {
    const std::vector<double> D = test_density(getivalf(key::ncf));
    for (const auto& [d, range] : {std::pair{2.75, 6}, std::pair{3.75, 7}}) {
      PoolMark mark;
      FtcGrid g;
      split_basis(g);
      FtcSharpSetupArgs h = sharp_args(g, d, range);
      const PoolWord words = ftc_sharpsetup_words(h);
      memhwreset();
      const PoolWord base = pool_last_word();
      ftc_sharpsetup(h);
      EXPECT_GT(g.ncspl, 0);
      ftc_j(g, D);
      int nreq = 0, nmark = 0;
      PoolWord lastw = 0, avail = 0, highw = 0, basem1 = 0;
      memstat(nreq, nmark, lastw, avail, highw, basem1);
      EXPECT_EQ(highw - base, words) << d << " points per bohr";
    }
  });
}

}  // namespace
