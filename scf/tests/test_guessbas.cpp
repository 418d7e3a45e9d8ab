// Minimal bases of the guess.
//   Huckel     S, H and the orbital energies of water, H2S and KCl against
//              psi4's overlap with an independent H (tools/make_guess_ref.py);
//              Kr accepted with 18 functions, Rb refused; ECP cores leave
//              shells out; table energies on the diagonal
//   Sto3gMin   methane, Br with ECP 28 and 10, I with 46, Sn with 36;
//              ecpdepth limits; embedcor
//   SetZeta    the exponents of a method word
//   SemGuessRun  the guess's SCF against the calculation of the molecule
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basis/basis.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "properties/semi/semi.h"
#include "integrals/onel/symovl.h"
#include "scf/guessbas.h"
#include "scf/tests/guess_ref.inc"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
constexpr int kOvlWork = 2 * 63504;

struct Mini {
  int ncs = 0, nprim = 0;
  Vec basdat;
  std::vector<int> inx;
};

Mini build(int n, const int* iz, const double* xyz, const std::vector<int>& core) {
  Mini b;
  b.basdat.assign(std::size_t(13 * 24 * n), 0.0);
  b.inx.assign(std::size_t(12 * 8 * n), 0);
  xal::minbasel(n, iz, xyz, core.data(), b.ncs, b.nprim, b.basdat.data(), b.inx.data());
  return b;
}

Vec overlap(Mini& b, int nfun) {
  xal::basnorm(b.ncs, b.inx.data(), b.basdat.data());
  Vec S(std::size_t(nfun * nfun)), work(kOvlWork);
  xal::ovl2bas(0, 0, S.data(), b.inx.data(), b.inx.data(), 0, 0, b.basdat.data(), b.basdat.data(),
               nullptr, nullptr, b.ncs, b.ncs, nfun, nfun, work.data());
  return S;
}

struct HuckelCase {
  const char* name;
  int natoms;
  const int* iz;
  const double* xyz;
  int nfun;
  const double *S, *H, *eps;
};

// basnorm takes its work from the pool.
class Huckel : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    xaltest::FreshJob::SetUp();
    xaltest::alloc_pool(1000000);
  }
};

TEST_F(Huckel, EnergiesAgainstPsi4Overlap) {
  using namespace guessref;
  const HuckelCase cases[] = {
      {"water", water_natoms, water_iz, water_xyz, water_nfun, water_S, water_H, water_eps},
      {"h2s", h2s_natoms, h2s_iz, h2s_xyz, h2s_nfun, h2s_S, h2s_H, h2s_eps},
      {"kcl", kcl_natoms, kcl_iz, kcl_xyz, kcl_nfun, kcl_S, kcl_H, kcl_eps},
  };
  for (const HuckelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.nfun;
    int nf = 0, status = 1;
    xal::minbasnf(c.natoms, c.iz, nf, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(nf, n);
    const std::vector<int> core(std::size_t(c.natoms), 0);
    Mini b = build(c.natoms, c.iz, c.xyz, core);
    const Vec S = overlap(b, n);
    Vec H(std::size_t(n * n));
    xal::huckmat(c.natoms, c.iz, core.data(), n, S.data(), H.data());
    for (int k = 0; k < n * n; ++k) {
      EXPECT_NEAR(S[k], c.S[k], 1e-10) << "S element " << k;
      EXPECT_NEAR(H[k], c.H[k], 1e-9 * std::max(1.0, std::abs(c.H[k]))) << "H element " << k;
    }
    // The whole guess from scratch arrays.
    Vec Hw(std::size_t(n * n)), Sw(std::size_t(n * n)), work(std::size_t(n * n + 5)), e(n),
        C(std::size_t(n * n)), ow(kOvlWork);
    Mini g;
    g.basdat.assign(std::size_t(13 * 24 * c.natoms), 0.0);
    g.inx.assign(std::size_t(12 * 8 * c.natoms), 0);
    xal::minbasgs(c.natoms, n, c.iz, c.xyz, g.ncs, g.basdat.data(), g.inx.data(), core.data(),
                  Hw.data(), Sw.data(), work.data(), e.data(), ow.data(), C.data(), status);
    ASSERT_EQ(status, 0);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(e[k], c.eps[k], 1e-9) << "orbital " << k + 1;
    // The eigenvectors are S-orthonormal.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int p = 0; p < n; ++p)
          for (int q = 0; q < n; ++q) s += C[p + n * i] * c.S[p + n * q] * C[q + n * j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-10);
      }
  }
}

TEST_F(Huckel, ElementRangeAndEcpCores) {
  // KrF2: 18 functions on Kr and 5 on each F; Rb is refused.
  const int krf2[3] = {36, 9, 9};
  const double xyz[9] = {0, 0, 0, 0, 0, 3.6, 0, 0, -3.6};
  int nf = 0, status = 1;
  xal::minbasnf(3, krf2, nf, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(nf, 28);
  const std::vector<int> none(3, 0);
  Vec H(nf * nf), S(nf * nf), w(nf * nf + 5), e(nf), C(nf * nf), ow(kOvlWork);
  Mini g;
  g.basdat.assign(13 * 72, 0.0);
  g.inx.assign(12 * 24, 0);
  xal::minbasgs(3, nf, krf2, xyz, g.ncs, g.basdat.data(), g.inx.data(), none.data(), H.data(),
                S.data(), w.data(), e.data(), ow.data(), C.data(), status);
  EXPECT_EQ(status, 0);
  int on_kr = 0;
  for (int s = 0; s < g.ncs; ++s)
    if (g.inx[12 * s + 1] == 1) on_kr += g.inx[12 * s + 2];
  EXPECT_EQ(on_kr, 18);
  const int rb[2] = {1, 37};
  xal::minbasnf(2, rb, nf, status);
  EXPECT_EQ(status, -1);

  // Br with ECP cores: 28 keeps 4s 4p (positions 15-18), 10 keeps 3s to 4p.
  const int br[1] = {35};
  const double origin[3] = {0, 0, 0};
  struct EcpCase {
    int core, nfun;
    double first_diag;  // the table energy of the first kept shell
  };
  for (const EcpCase& c : {EcpCase{28, 4, -2.115744}, EcpCase{10, 13, -20.247791}}) {
    const std::vector<int> core{c.core};
    Mini b = build(1, br, origin, core);
    const int n = b.inx[12 * (b.ncs - 1) + 9];
    EXPECT_EQ(n, c.nfun) << c.core;
    const Vec Sb = overlap(b, n);
    Vec Hb(n * n);
    xal::huckmat(1, br, core.data(), n, Sb.data(), Hb.data());
    EXPECT_EQ(Hb[0], c.first_diag);
    EXPECT_EQ(Hb[(n - 1) * (n + 1)], -1.128048);  // Br 4p
  }

  // K 4s (position 10) and the Zn 3d (five functions) and 4s diagonals.
  const int k[1] = {19}, zn[1] = {30};
  const std::vector<int> nocore{0};
  Mini bk = build(1, k, origin, nocore);
  Vec Hk(100);
  xal::huckmat(1, k, nocore.data(), 10, overlap(bk, 10).data(), Hk.data());
  EXPECT_EQ(Hk[99], -0.254409);
  Mini bz = build(1, zn, origin, nocore);
  Vec Hz(225);
  xal::huckmat(1, zn, nocore.data(), 15, overlap(bz, 15).data(), Hz.data());
  for (int p = 10; p <= 14; ++p) EXPECT_EQ(Hz[(p - 1) * 16], -0.600325) << p;
  EXPECT_EQ(Hz[14 * 16], -0.597233);
}

// The minimal basis serves only cores that are whole shells of it: the
// valence functions left must hold the electrons the SCF counts.
TEST_F(Huckel, EcpCoresThatFitTheMinimalBasis) {
  struct FitCase {
    const char* name;
    int z, core;
    bool fits;
  };
  const FitCase cases[] = {
      {"O all electrons", 8, 0, true},     {"Na core 10 (1s-2p)", 11, 10, true},
      {"K core 18 (1s-3p)", 19, 18, true}, {"Cu core 10", 29, 10, true},
      {"Br core 28 (1s-3d)", 35, 28, true}, {"Br core 10", 35, 10, true},
      {"O core 5: part of 2p", 8, 5, false}, {"Br core 27", 35, 27, false},
      {"C core 4 (1s 2s), 2p stays", 6, 4, true}, {"Ne core 6: part of 2p", 10, 6, false},
      {"Xe core 28: beyond Kr", 54, 28, false},
  };
  for (const FitCase& c : cases) {
    const int z[2] = {1, c.z}, core[2] = {0, c.core};
    EXPECT_EQ(xal::minbas_cores_fit(2, z, core), c.fits) << c.name;
  }
}

TEST_F(Huckel, CoreFunctionsOnDifferentAtomsDoNotCouple) {
  // Two Ne atoms close together: their 1s functions overlap, their H element is 0.
  const int ne2[2] = {10, 10};
  const double xyz[6] = {0, 0, 0, 0, 0, 0.5};
  const std::vector<int> core(2, 0);
  Mini b = build(2, ne2, xyz, core);
  const Vec S = overlap(b, 10);
  Vec H(100);
  xal::huckmat(2, ne2, core.data(), 10, S.data(), H.data());
  EXPECT_GT(std::abs(S[0 + 10 * 5]), 1e-3);
  EXPECT_EQ(H[0 + 10 * 5], 0.0);
  // 1s with the valence 2s of the other atom: 0.875 (H11 + H22)/2 S.
  EXPECT_NEAR(H[0 + 10 * 6], 0.875 * 0.5 * (-32.451588 - 3.706065) * S[0 + 10 * 6], 1e-15);
}

struct StoCase {
  const char* name;
  std::vector<int> iz, core;
  int nvalence, nfun, ncore, status;  // status of ecpdepth
};

TEST(Sto3gMin, ShellsKeptAndFlags) {
  Vec zs(54, 1.0), zp(54, 1.0);
  zs[0] = 1.2;  // H
  zs[5] = 1.6, zp[5] = 1.7;  // C
  const StoCase cases[] = {
      {"methane", {6, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, 8, 9, 1, 0},
      {"Br ECP 28", {35}, {28}, 4, 4, 0, 0},
      {"Br ECP 10", {35}, {10}, 4, 13, 9, 0},
      {"I ECP 46", {53}, {46}, 4, 4, 0, 0},
      {"Sn ECP 36", {50}, {36}, 4, 9, 5, 0},
      {"Br ECP 36 too deep", {35}, {36}, 4, 4, 0, -1},
      {"C ECP 4 too deep", {6}, {4}, 4, 4, 0, -1},
  };
  for (const StoCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.iz.size());
    int status = 9;
    xal::ecpdepth(n, c.iz.data(), c.core.data(), status);
    EXPECT_EQ(status, c.status);
    Vec xyz(3 * n, 0.0), basdat(13 * 33 * n);
    for (int a = 0; a < n; ++a) xyz[3 * a + 2] = 2.0 * a;
    std::vector<int> inx(12 * 11 * n), flags(27 * n, -1);
    int nfun = c.nvalence, ncs = 0;
    xal::sto3gmin(n, c.iz.data(), xyz.data(), zs.data(), zp.data(), nfun, ncs, basdat.data(),
                  inx.data(), flags.data(), c.core.data());
    EXPECT_EQ(nfun, c.nfun);
    EXPECT_EQ(inx[12 * (ncs - 1) + 9], c.nfun);
    int nflag = 0;
    for (int f = 0; f < nfun; ++f) nflag += flags[f];
    EXPECT_EQ(nflag, c.ncore);
  }
  // Methane's exponents: C 1s from STO-3G, C valence and H from the Slater exponents.
  const int ch4[2] = {6, 1};
  const double xyz[6] = {0, 0, 0, 0, 0, 2};
  const int core[2] = {0, 0};
  Vec basdat(13 * 66);
  std::vector<int> inx(12 * 22), flags(54);
  int nfun = 5, ncs = 0;
  xal::sto3gmin(2, ch4, xyz, zs.data(), zp.data(), nfun, ncs, basdat.data(), inx.data(),
                flags.data(), core);
  ASSERT_EQ(ncs, 4);
  EXPECT_EQ(basdat[0], 0.7161683735E+02);  // STO-3G C 1s, first exponent
  EXPECT_EQ(basdat[1], 0.15432897);
  EXPECT_NEAR(basdat[13 * 3], 0.994203 * 1.6 * 1.6, 1e-15);
  EXPECT_NEAR(basdat[13 * 6 + 1], 0.155916, 0);
  EXPECT_NEAR(basdat[13 * 6], 0.994203 * 1.7 * 1.7, 1e-15);
  EXPECT_NEAR(basdat[13 * 9], 0.109818 * 1.44, 1e-15);
  EXPECT_EQ(basdat[13 * 9 + 12], 2.0);  // centre of the H shell
  EXPECT_EQ((std::vector<int>{inx[11], inx[23], inx[35], inx[47]}), (std::vector<int>{1, 1, 2, 1}));
}

TEST(Sto3gMin, EmbedCoreFunctions) {
  // Five functions, core at 1 and 4; two valence orbitals of three rows.
  const int flags[5] = {1, 0, 0, 1, 0};
  const double src[6] = {1, 2, 3, 4, 5, 6};
  Vec dst(5 * 4, -1.0);
  xal::embedcor(3, 5, 2, src, flags, dst.data());
  const Vec want = {1, 0, 0, 0, 0,  0, 0, 0, 1, 0,  0, 1, 2, 0, 3,  0, 4, 5, 0, 6};
  EXPECT_EQ(dst, want);
}

}  // namespace

// setzeta: the published carbon exponents of PM3, AM1 and MNDO; MINDO/3
// replaces elements 1-17 only; another word leaves the set as it was.
TEST(SetZeta, MethodsAndOtherWords) {
  struct Case {
    const char* word;
    double zs, zp;
  } cases[] = {{"pm3", 1.565085, 1.842345}, {"am1", 1.808665, 1.685116}, {"mndo", 1.787537, 1.787537}};
  xal::SemZeta z;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    xal::setzeta(c.word, z);
    EXPECT_NEAR(z.s[5], c.zs, 1e-6);
    EXPECT_NEAR(z.p[5], c.zp, 1e-6);
  }
  xal::setzeta("pm3", z);
  const xal::SemZeta pm3 = z;
  xal::setzeta("mindo", z);
  EXPECT_NE(z.s[5], pm3.s[5]);
  EXPECT_EQ(z.s[34], pm3.s[34]);  // bromine keeps the PM3 exponent
  EXPECT_EQ(z.p[34], pm3.p[34]);
  const xal::SemZeta before = z;
  xal::setzeta("huck", z);
  EXPECT_EQ(z.s, before.s);
  EXPECT_EQ(z.p, before.p);
}

// The guess's SCF (bohr in, valence counts) gives the orbitals and
// energies of the semi-empirical calculation of the same molecule in
// Angstrom with its whole electron counts, up to the sign of each orbital.
class SemGuessRun : public xaltest::FreshJob {};

TEST_F(SemGuessRun, SameOrbitalsAsTheCalculation) {
  xaltest::alloc_pool(500000);
  xal::setchval(xal::key::scrf, (dir / "scr").string());
  xal::setchval(xal::key::jobname, (dir / "none").string());
  const int iz[3] = {8, 1, 1};
  const double ang[9] = {0.0803, 0.0676, 0.0534, -0.6674, 0.3476, -0.4759, 0.0364, -0.8911, 0.0565};
  double bohr[9];
  for (int k = 0; k < 9; ++k) bohr[k] = ang[k] * xal::physconst[1];
  const int n = 6;
  Vec ca(n * n), ea(n), cb, eb;
  int status = 9;
  xal::semguess(3, "pm3", iz, bohr, 0.0, 4, 0, 0, ea.data(), ca.data(), eb.data(), cb.data(), status);
  ASSERT_EQ(status, 0);
  xal::SemMolecule mol;
  mol.iz.assign(iz, iz + 3);
  mol.xyz.assign(ang, ang + 9);
  mol.nalpha = 5;
  Vec c2, e2;
  xal::semcompute(mol, xal::SemScfOptions{}, [&](const xal::SemOutcome& r) {
    c2.assign(r.ca.begin(), r.ca.end());
    e2.assign(r.ea.begin(), r.ea.end());
  });
  ASSERT_EQ(c2.size(), ca.size());
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(ea[k], e2[k], 1e-8) << k;
    std::size_t big = std::size_t(n * k);  // the sign from the largest coefficient
    for (int i = 0; i < n; ++i)
      if (std::abs(c2[std::size_t(i + n * k)]) > std::abs(c2[big])) big = std::size_t(i + n * k);
    const double s = ca[big] * c2[big] < 0 ? -1.0 : 1.0;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(ca[std::size_t(i + n * k)], s * c2[std::size_t(i + n * k)], 1e-8);
  }
}
