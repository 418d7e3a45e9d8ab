// Fock terms of the semi-empirical SCF against the general formulas over
// full four-index integrals:
// - two-centre terms F_mn += sum Pt_ls (mn|ls), F_ml -= sum P_ns (mn|ls)
//   for molecules of s,p and s atoms (NDDO), the MINDO/3 branch, and the
//   d-orbital treatment of a d atom paired with hydrogen;
// - one-centre terms against the UHF Fock matrix of the atom's one-centre
//   integrals ((ss|ss), (ss|pp), (pp|pp), (pp|p'p'), (sp|sp) and
//   (pp'|pp') = ((pp|pp) - (pp|p'p'))/2), closed and open shell, and the
//   edge cases of hydrogen and of accumulating twice;
// - the electronic energy 1/2 tr P(H + F).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "properties/semi/semfock.h"
#include "properties/semi/semparm.h"

namespace {

using Vec = std::vector<double>;

std::size_t pk(int i, int j) {  // 1-based, any order
  if (i < j) std::swap(i, j);
  return std::size_t(i) * std::size_t(i - 1) / 2 + std::size_t(j - 1);
}

struct Molecule {
  std::vector<int> f, m, l, row;
  int n = 0;
};
// Atoms with 1, 4 or 9 orbitals in order.
Molecule molecule(const std::vector<int>& norb) {
  Molecule mol;
  int k = 1;
  for (int no : norb) {
    mol.f.push_back(k);
    mol.l.push_back(k + no - 1);
    mol.m.push_back(no == 9 ? k + 3 : k + no - 1);
    k += no;
  }
  mol.n = k - 1;
  for (int i = 1; i <= mol.n; ++i) mol.row.push_back(i * (i - 1) / 2);
  return mol;
}
xal::SemOrbitals orbitals(const Molecule& m) { return {m.f, m.m, m.l, m.row}; }

Vec random_packed(int n, std::mt19937& g, double scale) {
  std::uniform_real_distribution<double> u(-scale, scale);
  Vec p(std::size_t(n) * std::size_t(n + 1) / 2);
  for (double& x : p) x = u(g);
  return p;
}

// The s,p orbital pairs (i >= j, 0-based within the atom) in packed order.
std::vector<std::pair<int, int>> sp_pairs(int nsp) {
  std::vector<std::pair<int, int>> v;
  for (int i = 0; i < nsp; ++i)
    for (int j = 0; j <= i; ++j) v.emplace_back(i, j);
  return v;
}

// Two-centre terms by the general formula over the list w of semhmat's layout.
Vec two_centre_reference(const Molecule& mol, const Vec& w, const Vec& pt, const Vec& p) {
  Vec f(pt.size(), 0.0);
  std::size_t q = 0;
  const int na = int(mol.f.size());
  for (int a = 1; a < na; ++a)
    for (int b = 0; b < a; ++b) {
      const auto pa = sp_pairs(mol.m[a] - mol.f[a] + 1), pb = sp_pairs(mol.m[b] - mol.f[b] + 1);
      // (mn|ls) for every ordered m, n of A and l, s of B.
      const int nA = mol.m[a] - mol.f[a] + 1, nB = mol.m[b] - mol.f[b] + 1;
      std::vector<double> g(std::size_t(nA * nA * nB * nB));
      auto G = [&](int m, int n, int l, int s) -> double& { return g[std::size_t(((m * nA + n) * nB + l) * nB + s)]; };
      for (const auto& [i, j] : pa)
        for (const auto& [k, l] : pb) {
          const double v = w[q++];
          G(i, j, k, l) = G(j, i, k, l) = G(i, j, l, k) = G(j, i, l, k) = v;
        }
      for (int m = 0; m < nA; ++m)
        for (int n = 0; n < nA; ++n)
          for (int l = 0; l < nB; ++l)
            for (int s = 0; s < nB; ++s) {
              const int M = mol.f[a] + m, N = mol.f[a] + n, L = mol.f[b] + l, S = mol.f[b] + s;
              const double v = G(m, n, l, s);
              if (m >= n) f[pk(M, N)] += pt[pk(L, S)] * v;
              if (l >= s) f[pk(L, S)] += pt[pk(M, N)] * v;
              f[pk(M, L)] -= p[pk(N, S)] * v;
            }
    }
  return f;
}

TEST(SemTcFock, NddoAgainstGeneralFormula) {
  std::mt19937 g(7);
  for (const std::vector<int>& atoms : {std::vector<int>{4, 1}, {4, 4, 1}, {1, 1, 4, 1}, {4, 4}}) {
    const Molecule mol = molecule(atoms);
    std::size_t nw = 0;
    for (std::size_t a = 1; a < atoms.size(); ++a)
      for (std::size_t b = 0; b < a; ++b) nw += (atoms[a] == 1 ? 1 : 10) * (atoms[b] == 1 ? 1 : 10);
    std::uniform_real_distribution<double> u(0.5, 12.0);
    Vec w(nw);
    for (double& x : w) x = u(g);
    const Vec pt = random_packed(mol.n, g, 1.0), p = random_packed(mol.n, g, 0.6);
    Vec f(pt.size(), 0.0);
    xal::semtcfock(int(atoms.size()), "pm3", orbitals(mol), w, pt.data(), p.data(), f.data());
    const Vec ref = two_centre_reference(mol, w, pt, p);
    for (std::size_t k = 0; k < f.size(); ++k) EXPECT_NEAR(f[k], ref[k], 1e-12) << "element " << k;
  }
}

TEST(SemTcFock, EdgeCases) {
  const Vec pt = {0.9, 0.3, 1.1}, p = {0.45, 0.15, 0.55};
  const Molecule hh = molecule({1, 1});
  for (const char* method : {"pm3", "mindo"}) {
    // Two hydrogens: Coulomb through the other's population, -P G in all for the exchange.
    const Vec w = {7.5};
    Vec f = {1.0, 2.0, 3.0};
    xal::semtcfock(2, method, orbitals(hh), w, pt.data(), p.data(), f.data());
    EXPECT_NEAR(f[0], 1.0 + 7.5 * 1.1, 1e-14) << method;
    EXPECT_NEAR(f[2], 3.0 + 7.5 * 0.9, 1e-14) << method;
    EXPECT_NEAR(f[1], 2.0 - 7.5 * 0.15, 1e-14) << method;
  }
  // MINDO/3: one gamma per pair for every orbital pair.
  {
    const Molecule mol = molecule({4, 1});
    std::mt19937 g(3);
    const Vec pt2 = random_packed(5, g, 1.0), p2 = random_packed(5, g, 0.5);
    const double gamma = 9.25;
    Vec f(pt2.size(), 0.0);
    xal::semtcfock(2, "mindo", orbitals(mol), Vec{gamma}, pt2.data(), p2.data(), f.data());
    for (int i = 1; i <= 4; ++i) {
      EXPECT_NEAR(f[pk(i, i)], gamma * pt2[pk(5, 5)], 1e-13);
      EXPECT_NEAR(f[pk(5, i)], -gamma * p2[pk(5, i)], 1e-13);
    }
    EXPECT_NEAR(f[pk(5, 5)], gamma * (pt2[pk(1, 1)] + pt2[pk(2, 2)] + pt2[pk(3, 3)] + pt2[pk(4, 4)]), 1e-13);
    EXPECT_EQ(f[pk(2, 1)], 0.0);
  }
  // A d atom (orbitals 2..10, d 6..10) after a hydrogen (orbital 1): the d
  // orbitals meet the hydrogen through (ss|ss) and the populations.
  {
    const Molecule mol = molecule({1, 9});
    std::mt19937 g(5);
    const Vec pt2 = random_packed(10, g, 1.0), p2 = random_packed(10, g, 0.5);
    Vec w(10, 0.0);
    w[0] = 6.0;  // (ss|ss); the other s,p integrals 0
    Vec f(pt2.size(), 0.0);
    xal::semtcfock(2, "pm3", orbitals(mol), w, pt2.data(), p2.data(), f.data());
    double dpop = 0, sppop = 0;
    for (int i = 6; i <= 10; ++i) dpop += pt2[pk(i, i)];
    for (int i = 2; i <= 5; ++i) sppop += pt2[pk(i, i)];
    const double hpop = pt2[pk(1, 1)];
    for (int d = 6; d <= 10; ++d) {
      EXPECT_NEAR(f[pk(d, 1)], -p2[pk(d, 1)] * 3.0, 1e-13) << d;
      EXPECT_NEAR(f[pk(d, d)], 6.0 * hpop, 1e-13) << d;  // G sp(H); d(H) = 0
    }
    // s of the d atom: Coulomb and exchange of (ss|ss) only.
    EXPECT_NEAR(f[pk(2, 2)], 6.0 * hpop, 1e-13);
    EXPECT_NEAR(f[pk(2, 1)], -6.0 * p2[pk(2, 1)], 1e-13);
    EXPECT_NEAR(f[pk(3, 3)], 0.0, 1e-13);
    // Hydrogen: (ss|ss) with the s population, G d(atom) with the d one.
    EXPECT_NEAR(f[pk(1, 1)], 6.0 * pt2[pk(2, 2)] + 6.0 * dpop, 1e-13);
    (void)sppop;
  }
}

// One-centre integrals of an s,p atom as a four-index table.
struct OneCentre {
  double g[4][4][4][4] = {};
  explicit OneCentre(const xal::SemElement& e) {
    const double x = 0.5 * (e.gpp - e.gp2);
    g[0][0][0][0] = e.gss;
    for (int p = 1; p < 4; ++p) {
      g[0][0][p][p] = g[p][p][0][0] = e.gsp;
      g[0][p][0][p] = g[0][p][p][0] = g[p][0][0][p] = g[p][0][p][0] = e.hsp;
      for (int q = 1; q < 4; ++q) {
        if (p == q) {
          g[p][p][p][p] = e.gpp;
        } else {
          g[p][p][q][q] = e.gp2;
          g[p][q][p][q] = g[p][q][q][p] = x;
        }
      }
    }
  }
};

TEST(SemFock1, AgainstFourIndexFock) {
  const xal::SemParSet& par = xal::semstored(xal::SemMethod::pm3);
  const Molecule mol = molecule({4, 1, 4});
  const int iz[3] = {8, 1, 6};
  std::mt19937 g(11);
  for (bool open : {false, true}) {
    Vec pa = random_packed(mol.n, g, 0.5), pb = random_packed(mol.n, g, 0.5);
    if (!open) pb = pa;
    Vec p(pa.size());
    for (std::size_t k = 0; k < p.size(); ++k) p[k] = pa[k] + pb[k];
    Vec f(p.size(), 0.25);
    xal::semfock1(par, 3, iz, orbitals(mol), p.data(), pa.data(), pb.data(), f.data());
    Vec ref(p.size(), 0.25);
    for (int a = 0; a < 3; ++a) {
      const int fa = mol.f[std::size_t(a)], no = mol.l[std::size_t(a)] - fa + 1;
      const OneCentre oc(par.elem(iz[a]));
      for (int m = 0; m < no; ++m)
        for (int n = 0; n <= m; ++n) {
          double v = 0;
          for (int l = 0; l < no; ++l)
            for (int s = 0; s < no; ++s)
              v += p[pk(fa + l, fa + s)] * oc.g[m][n][l][s] - pa[pk(fa + l, fa + s)] * oc.g[m][l][n][s];
          ref[pk(fa + m, fa + n)] += v;
        }
    }
    for (std::size_t k = 0; k < f.size(); ++k) EXPECT_NEAR(f[k], ref[k], 1e-12) << "open " << open << " element " << k;
  }
}

TEST(SemFock1, EdgeCases) {
  const xal::SemParSet& par = xal::semstored(xal::SemMethod::pm3);
  const xal::SemElement& H = par.elem(1);
  const xal::SemElement& O = par.elem(8);
  // Hydrogen: only gss S(f, f).
  {
    const Molecule mol = molecule({1});
    const int iz[1] = {1};
    const Vec p = {1.2}, r = {0.7}, s = {0.5};
    Vec f = {0.0};
    xal::semfock1(par, 1, iz, orbitals(mol), p.data(), r.data(), s.data(), f.data());
    EXPECT_NEAR(f[0], H.gss * 0.5, 1e-14);
  }
  // Closed shell on an isolated s,p atom with a diagonal density, twice.
  {
    const Molecule mol = molecule({4});
    const int iz[1] = {8};
    Vec p(10, 0.0);
    const double diag[4] = {1.9, 1.5, 1.3, 1.1};
    for (int i = 1; i <= 4; ++i) p[pk(i, i)] = diag[i - 1];
    Vec half(p);
    for (double& x : half) x *= 0.5;
    Vec f(10, 0.0);
    xal::semfock1(par, 1, iz, orbitals(mol), p.data(), half.data(), half.data(), f.data());
    const double pp = 1.5 + 1.3 + 1.1;
    EXPECT_NEAR(f[0], O.gss * 1.9 / 2 + O.gsp * pp - O.hsp * pp / 2, 1e-12);
    const Vec once = f;
    xal::semfock1(par, 1, iz, orbitals(mol), p.data(), half.data(), half.data(), f.data());
    for (std::size_t k = 0; k < f.size(); ++k) EXPECT_NEAR(f[k], 2 * once[k], 1e-12);
  }
}

TEST(SemEelec, HalfTraceOfPTimesHPlusF) {
  const Vec p1 = {0.8}, h1 = {-3.0}, f1 = {-1.0};
  EXPECT_NEAR(xal::semeelec(1, p1.data(), h1.data(), f1.data()), 0.8 * (-4.0) / 2, 1e-15);
  EXPECT_EQ(xal::semeelec(0, p1.data(), h1.data(), f1.data()), 0.0);
  std::mt19937 g(2);
  const int n = 7;
  const Vec p = random_packed(n, g, 1), h = random_packed(n, g, 5), f = random_packed(n, g, 5);
  double ref = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) ref += 0.5 * p[pk(i, j)] * (h[pk(i, j)] + f[pk(i, j)]);
  EXPECT_NEAR(xal::semeelec(n, p.data(), h.data(), f.data()), ref, 1e-12);
}

}  // namespace
