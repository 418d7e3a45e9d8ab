// Spherical atomic SCF of the atomic-density guess:
// - atcond: configurations and core removal, the unrecognised core;
// - radial Slater integrals against an mpmath quadrature (the only
//   difference the fixed sqrt(pi) of the closed forms);
// - small dense routines: Jacobi, sorting, start vectors, S^(-1/2);
// - whole atoms against psi4 RHF/ROHF energies in the same basis, the
//   density's trace with the overlap, ghost centres, a basis too small.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scf/atscf.h"
#include "scf/tests/scf_stop.h"
#include "tests/support/xaltest.h"

namespace {

using xal::kAtCoup;
using xal::kAtSym;
using IA = std::array<int, kAtSym>;

struct CondCase {
  const char* name;
  double z, zc;
  IA nclosed, nopen, nelopen;
  int nsymat, slot;  // slot of the non-zero coupling (1-based), 0 none
  double coup;
};

TEST(AtCond, Configurations) {
  const CondCase cases[] = {
      {"H", 1, 1, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, -0.5},
      {"He", 2, 2, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0, 0},
      {"C", 6, 6, {2, 0, 0, 0}, {0, 1, 0, 0}, {0, 2, 0, 0}, 2, 3, 0.5 - 5.0 / 6.0},
      {"Ne", 10, 10, {2, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 2, 0, 0},
      {"Ar", 18, 18, {3, 2, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 2, 0, 0},
      {"Sc core 10", 21, 11, {2, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, 3, 8, -0.9},
      {"Cr (Madelung 4s2 3d4)", 24, 24, {4, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 4, 0}, 3, 8,
       0.75 - 0.9},
      {"La", 57, 57, {6, 4, 2, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, 3, 8, -0.9},
      {"Hf core 68", 72, 4, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}, 4, 8, 0.5 - 0.9},
      {"Ce core 46", 58, 12, {2, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}, 4, 17,
       0.5 - 13.0 / 14.0},
      // 28-electron cores (1s to 3d) of def2 pseudopotentials: the valence
      // 4s 4p 4d shells stay closed.
      {"Rb core 28", 37, 9, {1, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, 3, 1, -0.5},
      {"Sn core 28", 50, 22, {2, 1, 1, 0}, {0, 1, 0, 0}, {0, 2, 0, 0}, 3, 3, 0.5 - 5.0 / 6.0},
      {"I core 28", 53, 25, {2, 1, 1, 0}, {0, 1, 0, 0}, {0, 5, 0, 0}, 3, 3, 0.8 - 5.0 / 6.0},
      {"Xe core 28", 54, 26, {2, 2, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 3, 0, 0},
      {"Ce core 28", 58, 30, {3, 2, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}, 4, 17,
       0.5 - 13.0 / 14.0},
      // Yb: 4f is closed, so a 60-electron core may take it (1s to 4d, 4f);
      // 5s 6s and 5p stay.
      {"Yb core 60", 70, 10, {2, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 4, 0, 0},
  };
  for (const CondCase& c : cases) {
    EXPECT_TRUE(xal::atom_core_known(c.z, c.zc)) << c.name;
    IA ncl{}, nop{}, nel{};
    std::array<double, kAtCoup> coup{};
    int nsymat = -1;
    xal::atcond(c.z, ncl, nop, nel, coup, nsymat, c.zc);
    EXPECT_EQ(ncl, c.nclosed) << c.name;
    EXPECT_EQ(nop, c.nopen) << c.name;
    EXPECT_EQ(nel, c.nelopen) << c.name;
    EXPECT_EQ(nsymat, c.nsymat) << c.name;
    for (int k = 0; k < kAtCoup; ++k)
      EXPECT_DOUBLE_EQ(coup[std::size_t(k)], k + 1 == c.slot ? c.coup : 0.0) << c.name << " " << k;
  }
}

class AtScf : public xaltest::FreshJob {};

// Cores that are no run of whole closed inner shells of the atom.
TEST_F(AtScf, UnrecognisedCore) {
  struct Refused {
    int z, core;
    const char* why;
  };
  std::vector<Refused> cases = {
      {2, 2, "helium: no electron left"},
      {50, 27, "Sn: half a shell"},
      {50, 29, "Sn: 3d and part of 4s"},
      {58, 47, "Ce: 46 and one 4f electron"},
      {29, 28, "Cu: its 3d shell is open (Madelung 4s2 3d9)"},
      {53, 60, "I: no 4f electrons"},
      {8, -2, "more electrons than the nucleus"},
  };
  // Ce to Tm hold 4f open: a core that takes 4f (order 1s .. 4d, 4f) is refused.
  for (int z = 58; z <= 69; ++z) cases.push_back({z, 60, "open 4f"});
  IA a{}, b{}, c{};
  std::array<double, kAtCoup> coup{};
  int ns = 0;
  for (const Refused& r : cases) {
    EXPECT_FALSE(xal::atom_core_known(r.z, r.z - r.core)) << r.why;
    const std::string rep =
        scftest::stop_report(dir, [&] { xal::atcond(r.z, a, b, c, coup, ns, r.z - r.core); });
    EXPECT_NE(rep.find("unrecognised pseudopotential"), std::string::npos) << r.why;
  }
}

TEST(AtInts, SlaterAgainstQuadrature) {
  std::ifstream f(xaltest::source_path("scf/tests/data/slater_ref.txt"));
  ASSERT_TRUE(f);
  // The closed forms carry sqrt(pi) as 1.7724538498928541; the reference the exact one.
  const double scale = xal::kAtSqrtPi / std::sqrt(M_PI);
  std::string line;
  int n = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int n1, n2, k;
    double a, b, ref;
    in >> n1 >> n2 >> a >> b >> k >> ref;
    EXPECT_NEAR(xal::slater_rk(n1, n2, a, b, k) / ref, scale, 1e-13) << line;
    ++n;
  }
  EXPECT_GT(n, 20);
}

TEST(AtInts, OneElectronClosedForms) {
  xal::AtomRecord r;
  r.nsymat = 2;
  r.nprimat = {1, 1, 0, 0};
  r.zeta = {1.0, 4.0};
  r.zn = 1.0;
  double S[2], S2[2], V[2], T[2], H[2];
  xal::oneintd(r, S, S2, V, T, H);
  EXPECT_DOUBLE_EQ(S[0], 1.0);
  EXPECT_NEAR(V[0], std::sqrt(8.0 / M_PI), 1e-11);
  EXPECT_DOUBLE_EQ(T[0], 1.5);
  EXPECT_DOUBLE_EQ(H[0], T[0] - V[0]);
  // p primitive, zeta 4: V = (2/3) sqrt(8/pi) sqrt(4), T = 2.5 * 4.
  EXPECT_NEAR(V[1], 2.0 / 3.0 * std::sqrt(8.0 / M_PI) * 2.0, 1e-11);
  EXPECT_DOUBLE_EQ(T[1], 10.0);
}

// Radial terms that are the overlap (r^0) and the nuclear attraction (r^-1)
// give d S and d V; a projector acts only in its own symmetry.
TEST(AtInts, PseudopotentialTermsAgainstOverlapAndAttraction) {
  xal::AtomRecord r;
  r.nsymat = 3;
  r.nprimat = {2, 2, 1, 0};
  r.zeta = {1.3, 0.4, 0.7, 2.5, 0.9};
  r.zn = 2.0;
  double S[7], S2[7], V[7], T[7], H[7];
  xal::oneintd(r, S, S2, V, T, H);
  EXPECT_TRUE(r.upsp.empty());
  xal::PspAtom p;
  p.local = {{2, 0.0, 0.3}};                 // 0.3, everywhere
  p.proj = {{{1, 0.0, -1.5}}, {{2, 0.0, 0.2}}};  // s: -1.5/r; p: 0.2
  const double add[3][2] = {{0.3, -1.5}, {0.5, 0.0}, {0.3, 0.0}};  // (of S, of V) by symmetry
  for (int g = 0; g < kAtSym; ++g) r.psp[std::size_t(g)] = xal::atom_psp_terms(p, g);
  double Hp[7];
  xal::oneintd(r, S, S2, V, T, Hp);
  ASSERT_EQ(r.upsp.size(), 7u);
  const int sym[7] = {0, 0, 0, 1, 1, 1, 2};  // packed pairs by symmetry
  // V carries sqrt(8/pi) to 11 digits.
  for (int k = 0; k < 7; ++k) {
    const double u = add[sym[k]][0] * S[k] + add[sym[k]][1] * V[k];
    EXPECT_NEAR(r.upsp[std::size_t(k)], u, 2e-11) << k;
    EXPECT_NEAR(Hp[k], H[k] + u, 2e-11) << k;
  }
}

TEST(AtLinalg, JacobiAndSort) {
  // 45-degree branch: eigenvalues +1 then -1, by the reflection.
  double A[3] = {0.0, 1.0, 0.0}, V[4] = {1, 0, 0, 1}, rm[2];
  int rc[2];
  xal::jacdiagd(A, V, 2, rm, rc);
  EXPECT_NEAR(A[0], 1.0, 1e-14);
  EXPECT_NEAR(A[2], -1.0, 1e-14);
  // A diagonal matrix: no rotation, V as the caller left it.
  double D[6] = {3, 0, 1, 0, 0, 2}, W[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2}, rm3[3];
  int rc3[3];
  xal::jacdiagd(D, W, 3, rm3, rc3);
  EXPECT_EQ(std::vector<double>(W, W + 9), std::vector<double>({2, 0, 0, 0, 2, 0, 0, 0, 2}));

  // A random symmetric 6 x 6: A V = V diag, V orthogonal.
  const int n = 6;
  std::vector<double> P(n * (n + 1) / 2), full(n * n), Vn(n * n, 0.0), rmn(n);
  std::vector<int> rcn(n);
  for (int i = 0, e = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++e) {
      P[e] = std::sin(1.7 * e + 0.3) + (i == j ? i : 0);
      full[i + j * n] = full[j + i * n] = P[e];
    }
  for (int i = 0; i < n; ++i) Vn[i + i * n] = 1.0;
  xal::jacdiagd(P.data(), Vn.data(), n, rmn.data(), rcn.data());
  for (int k = 0; k < n; ++k) {
    const double lam = P[k * (k + 1) / 2 + k];
    for (int i = 0; i < n; ++i) {
      double av = 0.0;
      for (int j = 0; j < n; ++j) av += full[i + j * n] * Vn[j + k * n];
      EXPECT_NEAR(av, lam * Vn[i + k * n], 1e-12);
    }
  }
}

TEST(AtLinalg, EigsrtdTiesKeepOrder) {
  double e[3] = {0.5, -1.0, 0.5}, V[3] = {10, 20, 30};
  int rank[3];
  xal::eigsrtd(V, 1, 3, rank, e);
  EXPECT_EQ(std::vector<double>(e, e + 3), std::vector<double>({-1.0, 0.5, 0.5}));
  EXPECT_EQ(std::vector<double>(V, V + 3), std::vector<double>({20, 10, 30}));
  // A chain of values each within 1e-10 of the next still sorts.
  double c[3] = {1.2e-10, 0.0, 0.6e-10}, W[3] = {1, 2, 3};
  xal::eigsrtd(W, 1, 3, rank, c);
  EXPECT_EQ(W[0], 2);
}

TEST(AtLinalg, StartVectorsAndOrthogonaliser) {
  // n = 5, two shells: functions 1-2 and 3-4, function 5 keeps zero weight.
  const int n = 5;
  std::vector<double> S(n * (n + 1) / 2), C(n * n, 0.0);
  for (int i = 0, e = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++e) S[e] = i == j ? 1.0 : 0.3 / (1 + i - j);
  xal::starcd(C.data(), S.data(), n, 1, 1);
  EXPECT_EQ(C[4], 0.0);
  EXPECT_EQ(C[4 + n], 0.0);
  auto sdot = [&](const double* a, const double* b) {
    double s = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) s += a[i] * S[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * b[j];
    return s;
  };
  EXPECT_NEAR(sdot(&C[0], &C[0]), 1.0, 1e-14);
  EXPECT_NEAR(sdot(&C[n], &C[n]), 1.0, 1e-14);
  EXPECT_NEAR(sdot(&C[0], &C[n]), 0.0, 1e-14);

  // X S X = 1 for X = S^(-1/2).
  std::vector<double> Sx = S, X(n * n);
  xal::shalfd(Sx.data(), X.data(), n, 100);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) EXPECT_NEAR(sdot(&X[a * n], &X[b * n]), a == b ? 1.0 : 0.0, 1e-13);
}

TEST_F(AtScf, OrthogonaliserStops) {
  std::vector<double> S(3, 1.0), X(4);  // two equal functions
  EXPECT_NE(scftest::stop_report(dir, [&] { xal::shalfd(S.data(), X.data(), 2, 100); })
                .find("linearly dependent"),
            std::string::npos);
  std::vector<double> big(101 * 102 / 2, 0.0), Xb(101 * 101);
  EXPECT_NE(scftest::stop_report(dir, [&] { xal::shalfd(big.data(), Xb.data(), 101, 100); })
                .find("dimensioning error"),
            std::string::npos);
  double A[3] = {1.0, NAN, 2.0}, V[4] = {1, 0, 0, 1}, rm[2];
  int rc[2];
  EXPECT_NE(scftest::stop_report(dir, [&] { xal::jacdiagd(A, V, 2, rm, rc); }).find("not finite"),
            std::string::npos);
}

// One atom of the psi4 fixture: its shells in the lists atsetd takes.
struct RefAtom {
  std::string symbol, basis, ref;
  int z = 0;
  double energy = 0;
  std::vector<int> l;                       // per shell
  std::vector<std::vector<double>> ex, co;  // per shell
  xal::PspAtom psp;                         // core 0: all electrons
};

std::vector<RefAtom> read_refs() {
  std::ifstream f(xaltest::source_path("scf/tests/data/atscf_ref.txt"));
  std::vector<RefAtom> out;
  std::string word;
  while (f >> word) {
    if (word == "#") {
      std::getline(f, word);
    } else if (word == "case") {
      RefAtom a;
      f >> a.symbol >> a.z >> a.basis >> a.ref >> a.energy;
      out.push_back(a);
    } else if (word == "shell") {
      int l, n;
      f >> l >> n;
      RefAtom& a = out.back();
      a.l.push_back(l);
      a.ex.emplace_back(n);
      a.co.emplace_back(n);
      for (int k = 0; k < n; ++k) f >> a.ex.back()[k] >> a.co.back()[k];
    } else if (word == "ecp") {
      f >> out.back().psp.core;
    } else if (word == "block") {
      int n;
      f >> n;
      std::vector<xal::PspRadialTerm> b(static_cast<std::size_t>(n));
      for (auto& t : b) f >> t.n >> t.zeta >> t.d;
      xal::PspAtom& p = out.back().psp;
      if (p.local.empty())
        p.local = b;
      else
        p.proj.push_back(b);
    }
  }
  return out;
}

struct AtomInput {
  std::vector<int> nprsh;  // 6 per contracted function column
  int nprl[6] = {}, nshl[6] = {}, lmax = 1;
  std::vector<double> ex, co;
};

// Lists by symmetry, coefficients of normalised primitives with the
// contraction normalised to one.
AtomInput lists_of(const RefAtom& a) {
  AtomInput in;
  int maxsh = 0;
  for (int g = 0; g < 4; ++g) {
    int k = 0;
    for (std::size_t s = 0; s < a.l.size(); ++s) k += a.l[s] == g;
    maxsh = std::max(maxsh, k);
  }
  in.nprsh.assign(6 * std::max(maxsh, 1), 0);
  for (int g = 0; g < 4; ++g)
    for (std::size_t s = 0; s < a.l.size(); ++s) {
      if (a.l[s] != g) continue;
      const auto& e = a.ex[s];
      const auto& c = a.co[s];
      double norm = 0;
      for (std::size_t p = 0; p < e.size(); ++p)
        for (std::size_t q = 0; q < e.size(); ++q)
          norm += c[p] * c[q] * std::pow(2 * std::sqrt(e[p] * e[q]) / (e[p] + e[q]), g + 1.5);
      for (std::size_t p = 0; p < e.size(); ++p) {
        in.ex.push_back(e[p]);
        in.co.push_back(c[p] / std::sqrt(norm));
      }
      in.nprsh[g + 6 * in.nshl[g]] = int(e.size());
      ++in.nshl[g];
      in.nprl[g] += int(e.size());
      in.lmax = std::max(in.lmax, g + 1);
    }
  return in;
}

int packed_len(const xal::AtomRecord& r) {
  int n = 0;
  for (int g = 0; g < kAtSym; ++g) n += r.ncont[std::size_t(g)] * (r.ncont[std::size_t(g)] + 1) / 2;
  return n;
}

TEST_F(AtScf, AtomsAgainstPsi4) {
  const auto refs = read_refs();
  ASSERT_GE(refs.size(), 9u);
  xal::AtomRecord r;
  xal::AtomWork w;
  for (const RefAtom& a : refs) {
    const AtomInput in = lists_of(a);
    std::vector<double> result(2000, 0.0);
    int status = 0;
    // A pseudopotential atom: its valence electrons in the potential.
    for (int g = 0; g < kAtSym; ++g) r.psp[std::size_t(g)] = xal::atom_psp_terms(a.psp, g);
    const int zc = a.z - a.psp.core;
    xal::atsetd(r, w, status, 6, zc, a.z, in.lmax, in.nprsh.data(), in.nprl, in.nshl,
                in.ex.data(), in.co.data(), result.data(), 1e-10);
    EXPECT_EQ(status, 0);
    // The energy differs from psi4's through the fixed sqrt(pi) of the
    // two-electron closed forms alone: relative 5.7e-10 of the two-electron
    // energy, below 1e-9 of the total.
    EXPECT_NEAR(r.etot / a.energy, 1.0, 1e-9) << a.symbol << " " << a.basis << " " << r.etot - a.energy;
    if (a.psp.core == 0) EXPECT_NEAR(r.virial, -2.0, 0.05) << a.symbol;
    // Trace of the density with the overlap of the normalised contracted
    // functions: the electron count.
    std::vector<double> S(w.Sc.begin(), w.Sc.begin() + packed_len(r));
    double tr = 0;
    int e = 0;
    for (int g = 0; g < kAtSym; ++g)
      for (int i = 0; i < r.ncont[std::size_t(g)]; ++i)
        for (int j = 0; j <= i; ++j, ++e) tr += (i == j ? 1 : 2) * result[e] * S[e];
    EXPECT_NEAR(tr, zc, 1e-9) << a.symbol;
  }
}

TEST_F(AtScf, NotConvergedWarns) {
  const auto refs = read_refs();
  const RefAtom& ar = refs[4];
  ASSERT_EQ(ar.symbol, "Ar");
  const AtomInput in = lists_of(ar);
  xal::AtomRecord r;
  xal::AtomWork w;
  std::vector<double> result(2000, 0.0);
  int status = 0;
  xal::atsetd(r, w, status, 6, ar.z, ar.z, in.lmax, in.nprsh.data(), in.nprl, in.nshl,
              in.ex.data(), in.co.data(), result.data(), -1.0);
  EXPECT_EQ(r.iter, 100);
  const std::string out = output();
  EXPECT_EQ(out.find(" it.  79"), std::string::npos);
  EXPECT_NE(out.find(" it.  80  energy"), std::string::npos) << out;
  EXPECT_NE(out.find(" it. 100"), std::string::npos);
  EXPECT_NE(out.find("Atomic SCF not converged; nuclear charge and iterations 18 100"), std::string::npos);
}

TEST_F(AtScf, GhostAndTooSmallBasis) {
  xal::AtomRecord r;
  xal::AtomWork w;
  const int nprsh[12] = {1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  const int nprl[6] = {2, 1}, nshl[6] = {2, 1};
  const double ex[3] = {3.0, 0.5, 0.8}, co[3] = {1, 1, 1};
  std::vector<double> result(4, 7.0);
  int status = 0;
  xal::atsetd(r, w, status, 6, 0.0, 0.0, 2, nprsh, nprl, nshl, ex, co, result.data());
  EXPECT_EQ(result, std::vector<double>({0, 0, 0, 0}));
  EXPECT_EQ(output(), "");

  // Carbon with one s and one p function: two closed s shells do not fit.
  const int nshl1[6] = {1, 1}, nprl1[6] = {1, 1};
  const double ex1[2] = {3.0, 0.8};
  const std::string rep = scftest::stop_report(dir, [&] {
    xal::atsetd(r, w, status, 6, 6.0, 6.0, 2, nprsh, nprl1, nshl1, ex1, co, result.data());
  });
  EXPECT_EQ(status, -1);
  EXPECT_NE(rep.find("number of closed shells   = 2     0"), std::string::npos) << rep;
  EXPECT_NE(rep.find("ndim is 0"), std::string::npos);
}

}  // namespace
