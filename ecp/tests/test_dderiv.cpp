// The pseudopotential derivative drivers on a four-atom fixture (an sp
// shell and a spherical d on atom 1, an s shell of two contractions and a
// Cartesian g on atom 2, a spherical f on atom 3; centres on atoms 2 and 4
// and two on atom 3; a random symmetric density):
//  - Differences: pspforcd = minus the central differences (h 1e-4) of
//    sum D U with U from pspints, its sum over atoms 0; pspfderd over a
//    sub-range of positions with an atom map = the differences of the
//    matrices of the atoms in range, the beta array untouched when closed,
//    both arrays alike when open; psphessd = minus the differences of
//    pspforcd, symmetric, rows summing to 0; pspgiao unchanged on one-atom
//    pairs and diagonals and, under a translation T of the molecule,
//    changed by -((B - A) x T) U; on the quadrature cases
//    -(B - A) x <mu|rU + Ur|nu>/2.
//  - Small systems: one atom (no force), pairs far from the centre (their
//    exponent sum above 100), an L shell, general contractions.
//  - Passes: a d and a p shell with centres on atoms 3, 2, 4, 3: one pass,
//    three passes with the same result, the memory stop with its shortfall,
//    for the forces, the derivative Fock matrices and the Hessian; the
//    threshold of the three drivers is 0.01 FORCOPT.thr1.
//  - Requests: the sizes and order of every driver's pool requests, Q, the
//    angular bound, the pair order, the pool balance, no shells; a pool
//    without room gives the worker's message; spherical i is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ecp/pspderiv.h"
#include "ecp/tests/derivrig.h"
#include "framework/depot.h"
#include "integrals/deriv/forcopt.h"
#include "tests/support/xaltest.h"

namespace {

using ecptest::Case;
using ecptest::Centre;
using ecptest::Tables;

Centre potential(int atom, double scale) {
  Centre c;
  c.atom = atom;
  c.L = 3;
  c.blocks = {{{1, 3.1 * scale, -2.0}, {2, 0.9, -1.1}},
              {{0, 5.0, 3.0}, {2, 1.2 * scale, 4.0}},
              {{1, 2.2, 2.5 * scale}},
              {{2, 1.5, -1.7}, {2, 0.7 * scale, 0.4}}};
  return c;
}
// A potential with a local part only.
Centre local_only(int atom) {
  Centre c;
  c.atom = atom;
  c.L = 0;
  c.blocks = {{{2, 1.3, -1.5}, {1, 0.6, 0.8}}};
  return c;
}

Case four_atoms() {
  Case k;
  k.xyz = {{0.3, -0.2, 0.4}, {-0.9, 1.1, -0.6}, {1.4, 0.8, 1.2}, {-0.4, -1.3, 1.7}};
  k.shells = {{1, 3, {2.1, 0.45}, {{0.4, 0.7}}, {0.5, 0.6}},
              {1, 4, {1.6, 0.5}, {{0.6, 0.5}}, {}},
              {2, 1, {5.0, 1.2, 0.3}, {{0.3, 0.6, 0.2}, {-0.2, 0.1, 0.9}}, {}},
              {2, 8, {0.9}, {{1.0}}, {}},
              {3, 6, {0.8}, {{1.0}}, {}}};
  return k;
}
std::vector<Centre> four_centres() {
  return {potential(2, 1.0), local_only(4), potential(3, 1.3), potential(3, 0.8)};
}

std::vector<double> random_density(int ncf, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> U(-0.5, 0.5);
  std::vector<double> D(std::size_t(ncf) * (ncf + 1) / 2);
  for (double& d : D) d = U(rng);
  return D;
}

// sum over mu >= nu of (2 - delta) D U.
double energy(const Tables& t, int npsp, const std::vector<double>& D) {
  const std::vector<double> U = ecptest::psp_matrix(t, npsp, 1e-15);
  double e = 0.0;
  for (int mu = 1; mu <= t.ncf; ++mu)
    for (int nu = 1; nu <= mu; ++nu) {
      const std::size_t k = std::size_t(mu) * (mu - 1) / 2 + nu - 1;
      e += (mu == nu ? 1.0 : 2.0) * D[k] * U[k];
    }
  return e;
}

// Central differences (h) of f over the coordinates of every atom of t:
// column 3a + c of the result holds (f(+h) - f(-h)) / 2h.
std::vector<std::vector<double>> differences(Tables& t, double h,
                                             const std::function<std::vector<double>()>& f) {
  std::vector<std::vector<double>> out;
  for (std::size_t a = 0; a < t.xnuc.size() / 5; ++a)
    for (int c = 0; c < 3; ++c) {
      double& x = t.xnuc[5 * a + 1 + c];
      const double x0 = x;
      x = x0 + h;
      const std::vector<double> up = f();
      x = x0 - h;
      const std::vector<double> dn = f();
      x = x0;
      std::vector<double> d(up.size());
      for (std::size_t k = 0; k < d.size(); ++k) d[k] = (up[k] - dn[k]) / (2 * h);
      out.push_back(d);
    }
  return out;
}

std::vector<double> forces(const Tables& t, int npsp, const std::vector<double>& D) {
  std::vector<double> F(t.xnuc.size() / 5 * 3, 0.0);
  const int na = int(t.xnuc.size() / 5);
  xal::pspforcd(na, npsp, t.ncf, t.ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(), D.data(),
                1e-15, F.data());
  return F;
}

double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

class EcpDerivDrivers : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    pool(4000000);
    xal::FORCOPT.thr1 = 1e-13;  // 0.01 thr1 = 1e-15 for the three drivers
  }
  void pool(int words) {
    xaltest::alloc_pool(words);
    xal::setival("lcore", words);
  }
};

TEST_F(EcpDerivDrivers, ForcesAreMinusTheEnergyDifferences) {
  struct Row {
    const char* name;
    Case k;
    std::vector<Centre> centres;
  };
  // One atom (no force); a tight s pair 3 bohr from the centre, its
  // exponent sum 2 x 13 x 9 = 234 above 100 and its force still 1e-5.
  Case one;
  one.xyz = {{0.2, 0.1, -0.3}};
  one.shells = {{1, 5, {1.3}, {{1.0}}, {}}, {1, 2, {0.7, 2.0}, {{0.6, 0.5}}, {}}};
  Case far;
  far.xyz = {{0.0, 0.0, 0.0}, {0.0, 0.0, 3.0}};
  far.shells = {{2, 1, {13.0}, {{1.0}}, {}}};
  const Row rows[] = {
      {"four atoms", four_atoms(), four_centres()},
      {"one atom", one, {potential(1, 1.0)}},
      {"far pair", far, {potential(1, 1.0)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pool(4000000);
    ecptest::install_potentials(row.centres);
    Tables t = ecptest::tables(row.k);
    const int npsp = int(row.centres.size());
    const std::vector<double> D = random_density(t.ncf, 7);
    const int before = xaltest::pool_requests();
    const std::vector<double> F = forces(t, npsp, D);
    EXPECT_EQ(xaltest::pool_requests(), before);
    const auto fd = differences(t, 1e-4, [&] { return std::vector<double>{energy(t, npsp, D)}; });
    const double big = std::max(1.0, max_abs(F));
    double worst = 0.0;
    for (std::size_t r = 0; r < F.size(); ++r) worst = std::max(worst, std::abs(F[r] + fd[r][0]));
    EXPECT_LT(worst, 1e-7 * big);
    for (int c = 0; c < 3; ++c) {
      double s = 0.0;
      for (std::size_t a = 0; a < F.size() / 3; ++a) s += F[3 * a + c];
      EXPECT_LT(std::abs(s), 1e-12 * big) << "axis " << c;
    }
    if (t.xnuc.size() == 5) {
      EXPECT_LT(max_abs(F), 1e-12);
    }
    if (std::string(row.name) == "far pair") {
      EXPECT_GT(max_abs(F), 1e-6);
    }
    std::printf("%s: forces against differences, worst %.2e of %.2e\n", row.name, worst, big);
  }
}

TEST_F(EcpDerivDrivers, DerivativeFockMatricesOverARangeOfPositions) {
  ecptest::install_potentials(four_centres());
  Tables t = ecptest::tables(four_atoms());
  const int ntri = t.ncf * (t.ncf + 1) / 2;
  // Atoms 1 and 3 map to positions 2 and 3 (the range), 2 and 4 outside it.
  const int map[4] = {2, 4, 3, 1}, natb = 2, nate = 3;
  const std::size_t n = 3 * 2 * std::size_t(ntri);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> U(-1.0, 1.0);
  std::vector<double> fa0(n), fb0(n);
  for (double& x : fa0) x = U(rng);
  for (double& x : fb0) x = U(rng);
  const auto dU = differences(t, 1e-4, [&] { return ecptest::psp_matrix(t, 4, 1e-15); });
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    std::vector<double> fa = fa0, fb = fb0;
    xal::pspfderd(closed, 4, natb, nate, 4, t.ncf, t.ncs, t.inx.data(), t.xnuc.data(),
                  t.basdat.data(), map, fa.data(), fb.data());
    double worst = 0.0, big = 0.0;
    for (int atom : {1, 3})
      for (int c = 0; c < 3; ++c)
        for (int ij = 0; ij < ntri; ++ij) {
          const std::size_t e = c + 3 * ((map[atom - 1] - natb) + 2 * std::size_t(ij));
          const double want = dU[3 * (atom - 1) + c][ij];
          worst = std::max(worst, std::abs(fa[e] - fa0[e] - want));
          big = std::max(big, std::abs(want));
          if (!closed) {
            EXPECT_NEAR(fb[e] - fb0[e], fa[e] - fa0[e], 1e-15);
          }
        }
    EXPECT_LT(worst, 1e-7 * std::max(1.0, big));
    if (closed) {
      EXPECT_EQ(std::memcmp(fb.data(), fb0.data(), n * sizeof(double)), 0);
    }
    std::printf("derivative Fock matrices against differences: worst %.2e of %.2e\n", worst, big);
  }
}

TEST_F(EcpDerivDrivers, HessianIsMinusTheForceDifferences) {
  ecptest::install_potentials(four_centres());
  Tables t = ecptest::tables(four_atoms());
  const std::vector<double> D = random_density(t.ncf, 11);
  const int n = 12;
  std::vector<double> H(n * n, 0.0);
  xal::psphessd(4, 4, t.ncf, t.ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(), D.data(), H.data());
  const auto fd = differences(t, 1e-4, [&] { return forces(t, 4, D); });
  double worst = 0.0, asym = 0.0, rows = 0.0;
  const double big = std::max(1.0, max_abs(H));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      worst = std::max(worst, std::abs(H[r + n * c] + fd[c][r]));
      asym = std::max(asym, std::abs(H[r + n * c] - H[c + n * r]));
    }
  for (int r = 0; r < n; ++r)
    for (int t3 = 0; t3 < 3; ++t3) {
      double s = 0.0;
      for (int a = 0; a < 4; ++a) s += H[r + n * (3 * a + t3)];
      rows = std::max(rows, std::abs(s));
    }
  EXPECT_LT(worst, 1e-6 * big);
  EXPECT_LT(asym, 1e-12 * big);
  EXPECT_LT(rows, 1e-11 * big);
  std::printf("Hessian against differences: worst %.2e of %.2e\n", worst, big);
}

// F3 after pspgiao from the start values F0.
std::vector<double> giao(const Tables& t, int npsp, const std::vector<double>& F0) {
  std::vector<double> F = F0;
  const int ntri = t.ncf * (t.ncf + 1) / 2;
  xal::pspgiao(int(t.xnuc.size() / 5), npsp, t.ncf, t.ncs, t.inx.data(), t.xnuc.data(),
               t.basdat.data(), ntri, F.data());
  return F;
}

// The atom of each function (1-based) of the tables.
std::vector<int> function_atoms(const Tables& t) {
  std::vector<int> at(t.ncf + 1, 0);
  for (int s = 0; s < t.ncs; ++s) {
    const int* w = t.inx.data() + 12 * s;
    for (int f = w[10] + 1; f <= w[9]; ++f) at[f] = w[1];
  }
  return at;
}

TEST_F(EcpDerivDrivers, GiaoMatricesUnderATranslation) {
  ecptest::install_potentials(four_centres());
  Tables t = ecptest::tables(four_atoms());
  const int ntri = t.ncf * (t.ncf + 1) / 2;
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> U(-1.0, 1.0);
  std::vector<double> F0(3 * std::size_t(ntri));
  for (double& x : F0) x = U(rng);
  const std::vector<double> G = giao(t, 4, F0);
  const std::vector<int> at = function_atoms(t);
  // Unchanged: diagonals and pairs on one atom.
  for (int mu = 1; mu <= t.ncf; ++mu)
    for (int nu = 1; nu <= mu; ++nu) {
      if (at[mu] != at[nu]) continue;
      const std::size_t ij = std::size_t(mu) * (mu - 1) / 2 + nu - 1;
      for (int c = 0; c < 3; ++c) EXPECT_EQ(G[c * std::size_t(ntri) + ij], F0[c * std::size_t(ntri) + ij]);
    }
  // A translation by T changes K = B x A by (B - A) x T and nothing else.
  const double T[3] = {0.3, -0.2, 0.5};
  for (std::size_t a = 0; a < 4; ++a)
    for (int c = 0; c < 3; ++c) t.xnuc[5 * a + 1 + c] += T[c];
  const std::vector<double> GT = giao(t, 4, F0);
  const std::vector<double> Um = ecptest::psp_matrix(t, 4, 1e-15);
  double worst = 0.0, big = 0.0;
  for (int mu = 1; mu <= t.ncf; ++mu)
    for (int nu = 1; nu < mu; ++nu) {
      if (at[mu] == at[nu]) continue;
      const double* A = t.xnuc.data() + 5 * (at[mu] - 1) + 1;
      const double* B = t.xnuc.data() + 5 * (at[nu] - 1) + 1;
      const double d[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
      const double x[3] = {d[1] * T[2] - d[2] * T[1], d[2] * T[0] - d[0] * T[2], d[0] * T[1] - d[1] * T[0]};
      const std::size_t ij = std::size_t(mu) * (mu - 1) / 2 + nu - 1;
      for (int c = 0; c < 3; ++c) {
        const double got = GT[c * std::size_t(ntri) + ij] - G[c * std::size_t(ntri) + ij];
        worst = std::max(worst, std::abs(got + x[c] * Um[ij]));
        big = std::max(big, std::abs(x[c] * Um[ij]));
      }
    }
  EXPECT_LT(worst, 1e-12 * std::max(1.0, big));
  std::printf("GIAO matrices under a translation: worst %.2e of %.2e\n", worst, big);
}

TEST_F(EcpDerivDrivers, GiaoMatricesMatchQuadrature) {
  for (const ecptest::DerivQuad& q : ecptest::read_deriv_quad()) {
    SCOPED_TRACE(q.name);
    pool(2000000);
    ecptest::install_potentials({q.centre});
    const Tables t = ecptest::tables(q.as_case());
    const int ntri = t.ncf * (t.ncf + 1) / 2;
    const std::vector<double> G = giao(t, 1, std::vector<double>(3 * std::size_t(ntri), 0.0));
    // mu of shell 2 (at B), nu of shell 1 (at A): pair centres B then A.
    const double d[3] = {q.A[0] - q.B[0], q.A[1] - q.B[1], q.A[2] - q.B[2]};
    const bool one_atom = d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0;
    double worst = 0.0;
    for (int u = 0; u < q.na; ++u)
      for (int v = 0; v < q.nb; ++v) {
        const std::size_t e = std::size_t(u) * q.nb + v;
        double s[3];
        for (int c = 0; c < 3; ++c) s[c] = q.xU[c][e] + q.Ux[c][e];
        const double want[3] = {-0.5 * (d[1] * s[2] - d[2] * s[1]), -0.5 * (d[2] * s[0] - d[0] * s[2]),
                                -0.5 * (d[0] * s[1] - d[1] * s[0])};
        const long mu = q.na + v + 1, nu = u + 1;
        for (int c = 0; c < 3; ++c) {
          const double got = G[c * std::size_t(ntri) + mu * (mu - 1) / 2 + nu - 1];
          worst = std::max(worst, std::abs(got - (one_atom ? 0.0 : want[c])));
        }
      }
    EXPECT_LT(worst, 1e-10);
  }
}

// The three drivers whose caller gives no threshold take 0.01 FORCOPT.thr1:
// a threshold above every contribution leaves their arrays as they were.
TEST_F(EcpDerivDrivers, ThresholdOfTheDriversIsTheJobsThr1) {
  ecptest::install_potentials(four_centres());
  const Tables t = ecptest::tables(four_atoms());
  const int ntri = t.ncf * (t.ncf + 1) / 2;
  const std::vector<double> D = random_density(t.ncf, 2);
  const int map[4] = {1, 2, 3, 4};
  for (double thr1 : {1e40, 1e-13}) {
    SCOPED_TRACE(thr1);
    xal::FORCOPT.thr1 = thr1;
    std::vector<double> fd(3 * 4 * std::size_t(ntri), 0.0), H(144, 0.0), G(3 * std::size_t(ntri), 0.0);
    xal::pspfderd(true, 4, 1, 4, 4, t.ncf, t.ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(), map,
                  fd.data(), fd.data());
    xal::psphessd(4, 4, t.ncf, t.ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(), D.data(), H.data());
    G = giao(t, 4, G);
    const bool screened = thr1 > 1.0;
    EXPECT_EQ(max_abs(fd) == 0.0, screened);
    EXPECT_EQ(max_abs(H) == 0.0, screened);
    EXPECT_EQ(max_abs(G) == 0.0, screened);
  }
}

// ---------------------------------------------------------------- passes

// The example of the passes: a Cartesian d shell on atom 2 (shell 2) and a
// p shell on atom 1 (shell 1), one primitive each, centres on atoms 3, 2, 4, 3.
struct PassFixture {
  PassFixture() {
    ecptest::install_potentials({potential(3, 1.0), potential(2, 1.2), local_only(4), potential(3, 0.7)});
    Case k;
    k.xyz = {{0.2, -0.4, 0.3}, {-0.6, 0.5, -0.1}, {0.7, 0.6, 0.9}, {-0.3, -0.8, 1.1}};
    k.shells = {{1, 2, {0.9}, {{1.0}}, {}}, {2, 5, {1.3}, {{1.0}}, {}}};
    t = ecptest::tables(k);
    D = random_density(t.ncf, 5);
  }
  Tables t;
  std::vector<double> D;
};

struct PassRun {
  std::vector<double> out;
  std::vector<int> list;
  bool inside = true;  // nothing written beyond the Q words of each array
};

// The worker of `kind` for the pair (2, 1) with the large arrays Q words
// long (and a guard beyond).
PassRun run_worker(const PassFixture& f, const char* kind, xal::PoolWord Q) {
  ecptest::Rig r(f.t, 4, std::string(kind) == "hess" ? 2 : 1);
  const std::size_t guard = 64;
  std::vector<double> G1(Q + guard, 7.0), G2(Q + guard, 7.0);
  std::vector<int> icatom(6, 0), cflags(6, 0), pflags(64, 0);
  xal::PspBig g;
  g.G1 = G1.data();
  g.G2 = G2.data();
  g.icatom = icatom.data();
  g.Q = Q;
  PassRun run;
  const std::string k = kind;
  if (k == "forc") {
    run.out.assign(12, 0.0);
    xal::Psp_Forc(r.h, 2, 1, g, f.D.data(), 1e-15, run.out.data());
  } else if (k == "fder") {
    const int map[4] = {1, 2, 3, 4};
    run.out.assign(3 * 4 * std::size_t(f.t.ncf) * (f.t.ncf + 1) / 2, 0.0);
    xal::PspFderTarget tg;
    tg.closed = true;
    tg.natb = 1;
    tg.nate = 4;
    tg.map = map;
    tg.fda = tg.fdb = run.out.data();
    xal::Psp_Fder(r.h, 2, 1, g, tg, 1e-15);
  } else {
    run.out.assign(144, 0.0);
    xal::PspHessArrays ga;
    ga.big = g;
    ga.cflags = cflags.data();
    ga.pflags = pflags.data();
    xal::Psp_hess(r.h, 2, 1, ga, f.D.data(), 4, 1e-15, run.out.data());
  }
  for (std::size_t i = Q; i < Q + guard; ++i) run.inside = run.inside && G1[i] == 7.0 && G2[i] == 7.0;
  run.list = icatom;
  return run;
}

TEST_F(EcpDerivDrivers, PassesGiveTheOnePassResult) {
  const PassFixture f;
  struct Row {
    const char* kind;
    xal::PoolWord one, several;
    std::vector<int> last_list;  // the list of the last pass with `several`
  };
  // b = 18 (6 x 3 components): 3 x 4 x 18 = 216 words hold every centre,
  // 170 hold three list entries; the Hessian's 9 x 18 q^2 words: 2592 all,
  // 1500 three entries.
  const Row rows[] = {{"forc", 10000, 170, {2, 1, 3}},
                      {"fder", 10000, 170, {2, 1, 3}},
                      {"hess", 2592, 1500, {2, 1, 3}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    const PassRun one = run_worker(f, row.kind, row.one);
    const PassRun several = run_worker(f, row.kind, row.several);
    if (std::string(row.kind) != "fder") {
      EXPECT_EQ(std::vector<int>(one.list.begin(), one.list.begin() + 4), (std::vector<int>{2, 1, 3, 4}));
      EXPECT_EQ(std::vector<int>(several.list.begin(), several.list.begin() + 3), row.last_list);
    }
    EXPECT_TRUE(several.inside);
    EXPECT_GT(max_abs(one.out), 0.0);
    double worst = 0.0;
    for (std::size_t k = 0; k < one.out.size(); ++k)
      worst = std::max(worst, std::abs(one.out[k] - several.out[k]));
    EXPECT_LT(worst, 1e-13 * std::max(1.0, max_abs(one.out)));
  }
}

struct StopRow {
  const char* kind;
  xal::PoolWord Q;
  const char* line;
  const char* shortfall;
  const char* routine;
};

class EcpDerivStops : public EcpDerivDrivers, public ::testing::WithParamInterface<StopRow> {};

// The passes' list for the forces with Q = 100 (capacity 1): "At least 62
// more words needed." (9 b - Q); the Hessian's with Q = 1000: 81 m - Q.
TEST_P(EcpDerivStops, WorkerStopsWithItsShortfall) {
  const StopRow& row = GetParam();
  const PassFixture f;
  const xal::Termination s = xaltest::expect_termination([&] { run_worker(f, row.kind, row.Q); });
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(xal::getchtrim("errm1"), std::string("** Error no. 1 in ") + row.routine + " **");
  EXPECT_EQ(xal::getchtrim("errm2"), " Not enough memory");
  const std::string o = output();
  const std::string lines = std::string(" \n ") + row.line + "\n " + row.shortfall + "\n \n";
  EXPECT_NE(o.find(lines), std::string::npos) << o;
}

INSTANTIATE_TEST_SUITE_P(
    Workers, EcpDerivStops,
    ::testing::Values(
        StopRow{"forc", 100, "Psp_Forc: not enough memory.", "At least 62 more words needed.", "Psp_Forc"},
        StopRow{"fder", 100, "Psp_Fder: not enough memory.", "At least 62 more words needed.", "Psp_Fder"},
        StopRow{"hess", 1000, "Psp_hess: not enough memory.", "At least 458 more words needed.", "Psp_hess"}),
    [](const auto& info) { return std::string(info.param.kind); });

// ---------------------------------------------------------------- requests

// Centres of Lmax 2 and 3; a p shell of 3 primitives, a Cartesian d of 2
// primitives and 2 contractions, an s of 4 primitives: E 3, B 2, S 12.
Tables request_fixture() {
  Centre c2 = potential(1, 1.0);
  Centre c3 = potential(2, 1.0);
  c3.L = 4;
  c3.blocks.push_back({{2, 1.1, 0.6}});
  ecptest::install_potentials({c2, c3});
  Case k;
  k.xyz = {{0.0, 0.0, 0.0}, {0.5, 0.4, 1.2}, {-0.7, 0.3, 0.2}};
  k.shells = {{1, 2, {3.0, 1.0, 0.3}, {{0.3, 0.5, 0.4}}, {}},
              {2, 5, {1.4, 0.5}, {{0.6, 0.5}, {-0.3, 0.9}}, {}},
              {3, 1, {9.0, 3.0, 1.0, 0.3}, {{0.1, 0.3, 0.5, 0.3}}, {}}};
  return ecptest::tables(k);
}

std::vector<xal::PoolWord> sizes(const xal::PspDriverTrace& tr) {
  std::vector<xal::PoolWord> s;
  for (const auto& [at, n] : tr.requests) s.push_back(n);
  return s;
}

TEST_F(EcpDerivDrivers, RequestsOfEveryDriver) {
  for (bool shells : {true, false}) {
    SCOPED_TRACE(shells ? "three shells" : "no shells");
    pool(4000000);
    Tables t = request_fixture();
    const int ncs = shells ? t.ncs : 0;
    std::vector<double> D = random_density(t.ncf, 1), F(9, 0.0), H(81, 0.0);
    std::vector<double> fd(3 * 3 * std::size_t(t.ncf) * (t.ncf + 1) / 2, 0.0), G3(3 * std::size_t(t.ncf) * (t.ncf + 1) / 2);
    const int map[3] = {1, 2, 3};
    struct Call {
      const char* name;
      std::function<void()> run;
      std::vector<xal::PoolWord> head;  // before the two large arrays
      xal::PoolWord N;                  // their size bound (0: none, pspgiao)
      int bound;
    };
    // With no shells B and S are 0: P = 1 (2 for the Hessian).
    const std::vector<xal::PoolWord> first =
        shells ? std::vector<xal::PoolWord>{4, 4, 4, 4, 4, 4, 49, 49, 343, 2197, 4096, 4, 4, 0}
               : std::vector<xal::PoolWord>{3, 3, 3, 3, 3, 3, 25, 25, 75, 2197, 64, 4, 4, 0};
    const std::vector<xal::PoolWord> second =
        shells ? std::vector<xal::PoolWord>{5, 5, 5, 5, 5, 5, 81, 64, 576, 4913, 15625, 4, 4, 144, 4, 0}
               : std::vector<xal::PoolWord>{3, 3, 3, 3, 3, 3, 36, 36, 180, 2197, 729, 4, 4, 0, 4, 0};
    std::vector<xal::PoolWord> giao_sizes(first.begin(), first.begin() + 11);
    for (xal::PoolWord n : shells ? std::vector<xal::PoolWord>{432, 432, 4} : std::vector<xal::PoolWord>{0, 0, 4})
      giao_sizes.push_back(n);
    const Call calls[] = {
        {"pspforcd",
         [&] { xal::pspforcd(3, 2, t.ncf, ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(), D.data(), 1e-12, F.data()); },
         first, shells ? 1728 : 0, 12},
        {"pspfderd",
         [&] {
           xal::pspfderd(true, 3, 1, 3, 2, t.ncf, ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(), map,
                         fd.data(), fd.data());
         },
         first, shells ? 1728 : 0, 12},
        {"psphessd",
         [&] { xal::psphessd(3, 2, t.ncf, ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(), D.data(), H.data()); },
         second, shells ? 20736 : 0, 16},
        {"pspgiao",
         [&] {
           xal::pspgiao(3, 2, t.ncf, ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(),
                        t.ncf * (t.ncf + 1) / 2, G3.data());
         },
         giao_sizes, -1, 12},
    };
    for (const Call& c : calls) {
      SCOPED_TRACE(c.name);
      xal::PspDriverTrace tr;
      const int before = xaltest::pool_requests();
      xal::set_psp_driver_trace(&tr);
      c.run();
      xal::set_psp_driver_trace(nullptr);
      EXPECT_EQ(xaltest::pool_requests(), before);
      std::vector<xal::PoolWord> want = c.head;
      if (c.N >= 0) {
        ASSERT_GT(tr.Q, 0);
        // Q from the first free word (the request of 0 words).
        const xal::PoolWord F0 = tr.requests[c.head.size() - 1].first;
        EXPECT_EQ(tr.Q, (4000000 - F0) / 2 - 1);
        want.push_back(std::min(tr.Q, c.N));
        want.push_back(std::min(tr.Q, c.N));
      } else {
        EXPECT_EQ(tr.Q, -1);
      }
      EXPECT_EQ(sizes(tr), want);
      // One request after the other.
      for (std::size_t k = 1; k < tr.requests.size(); ++k) {
        if (tr.requests[k - 1].second > 0) {
          EXPECT_EQ(tr.requests[k].first, tr.requests[k - 1].first + tr.requests[k - 1].second) << k;
        }
      }
      EXPECT_EQ(tr.bound, shells ? c.bound : 4 * std::max(3, std::string(c.name) == "psphessd" ? 2 : 1));
      const std::vector<std::pair<int, int>> pairs =
          shells ? std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}}
                 : std::vector<std::pair<int, int>>{};
      EXPECT_EQ(tr.pairs, pairs);
    }
  }
}

// A pool whose free words leave no room for the large arrays: Q is 0 and
// the worker gives its message (never a negative request).
TEST_F(EcpDerivDrivers, NoRoomGivesTheWorkersMessage) {
  Tables t = request_fixture();
  xal::setival("lcore", 10);
  std::vector<double> D = random_density(t.ncf, 1), F(9, 0.0);
  xal::PspDriverTrace tr;
  xal::set_psp_driver_trace(&tr);
  const xal::Termination s = xaltest::expect_termination([&] {
    xal::pspforcd(3, 2, t.ncf, t.ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(), D.data(), 1e-12, F.data());
  });
  xal::set_psp_driver_trace(nullptr);
  EXPECT_EQ(tr.Q, 0);
  EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in Psp_Forc **");
  EXPECT_NE(output().find(" Psp_Forc: not enough memory."), std::string::npos);
}

TEST_F(EcpDerivDrivers, SphericalIShellsAreRefused) {
  ecptest::install_potentials({potential(2, 1.0)});
  Case k;
  k.xyz = {{0.0, 0.0, 0.0}, {0.3, 0.2, 0.1}};
  k.shells = {{1, 13, {0.9}, {{1.0}}, {}}};
  Tables t = ecptest::tables(k);
  std::vector<double> D(t.ncf * (t.ncf + 1) / 2, 0.1), big(100000, 0.0);
  const int map[2] = {1, 2};
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"pspforcd", [&] { xal::pspforcd(2, 1, t.ncf, 1, t.inx.data(), t.xnuc.data(), t.basdat.data(), D.data(), 1e-12, big.data()); }},
      {"pspfderd", [&] { xal::pspfderd(true, 2, 1, 2, 1, t.ncf, 1, t.inx.data(), t.xnuc.data(), t.basdat.data(), map, big.data(), big.data()); }},
      {"psphessd", [&] { xal::psphessd(2, 1, t.ncf, 1, t.inx.data(), t.xnuc.data(), t.basdat.data(), D.data(), big.data()); }},
      {"pspgiao", [&] { xal::pspgiao(2, 1, t.ncf, 1, t.inx.data(), t.xnuc.data(), t.basdat.data(), t.ncf * (t.ncf + 1) / 2, big.data()); }},
  };
  for (const auto& [name, call] : calls) {
    const xal::Termination s = xaltest::expect_termination(call);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(xal::getchtrim("errm1"), std::string("** Error no. 1 in ") + name + " **");
  }
}

}  // namespace
