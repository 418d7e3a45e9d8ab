// The optimiser's pieces against closed forms and LAPACK, the term counts,
// the line layouts, and the analytic gradients of both force fields against
// central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "properties/ffld/ffld.h"
#include "zazar/zazar.h"

extern "C" {
// Checks the numerical routines of the optimiser one by one, then the energy function they serve.
// Matrix inversion is compared with LAPACK, the BFGS step with a reference written out here, and
// the numerical Hessian with a linear gradient whose answer is known. For the force fields,
// grad_cases supplies molecules, molecule_of turns them into program types and a bond matrix, and
// ff_energy gives both the gradient and the energies that check it. Matrices are stored by
// columns, element (i, j) at i + j * m, and the random data come from fixed seeds, so a failure
// repeats.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
             const int* lwork, int* info);
}

namespace {

using namespace xal::zazar;

// The values come from the caller's engine in sequence, so an added or removed draw changes all
// data drawn after it in the same test.
std::vector<double> random_vector(std::mt19937& rng, std::size_t n, double lo, double hi) {
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> v(n);
  for (double& x : v) x = d(rng);
  return v;
}

TEST(Ffminv, AgreesWithLapack) {
  std::mt19937 rng(7);
  for (const int m : {1, 2, 5, 12, 30}) {
    std::vector<double> a = random_vector(rng, std::size_t(m * m), -1.0, 1.0);
    // The step m + 1 walks the diagonal: for m = 5 the elements 0, 6, 12, 18, 24. Off-diagonal
    // entries of a row sum to at most m - 1 in size and the shifted diagonal is at least m - 1,
    // which keeps the matrix away from singular.
    for (int i = 0; i < m; ++i) a[std::size_t(i * (m + 1))] += double(m);  // well conditioned
    const std::size_t M = std::size_t(m);
    // LAPACK works in place, so it gets the copy ref and a stays intact for ffminv.
    std::vector<double> ref = a, work(M * 64), vv(M), col(M), inv(M * M);
    std::vector<int> ipiv(M), indx(M);
    int info = 0, lwork = int(work.size());
    // The order is fixed: dgetrf_ leaves the triangular factors in ref and the row exchanges in
    // ipiv, and dgetri_ builds the inverse from both. A nonzero info means that the reference
    // itself failed.
    dgetrf_(&m, &m, ref.data(), &m, ipiv.data(), &info);
    ASSERT_EQ(info, 0);
    dgetri_(&m, ref.data(), &m, ipiv.data(), work.data(), &lwork, &info);
    ASSERT_EQ(info, 0);
    ASSERT_TRUE(ffminv(a, m, vv, col, indx, inv));
    for (std::size_t k = 0; k < inv.size(); ++k) EXPECT_NEAR(inv[k], ref[k], 1e-10) << m << " " << k;
  }
}

TEST(Ffminv, PivotsAndRefusesATinyRow) {
  std::vector<double> vv(3), col(3), inv(9);
  std::vector<int> indx(3);
  // A zero diagonal needs the row exchange: the permutation is its own inverse.
  std::vector<double> p = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_TRUE(ffminv(p, 3, vv, col, indx, inv));
  const double expect[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(inv[std::size_t(k)], expect[k], 1e-15);
  // Row 2 (by columns: elements 1, 4, 7) below 1e-20 everywhere.
  std::vector<double> a = {1, 1e-21, 0, 0, -5e-21, 1, 0, 0, 2};
  // The call before left a valid inverse in inv. The marker 7.0 shows that a refused matrix leaves
  // the first element of the result unwritten.
  std::fill(inv.begin(), inv.end(), 7.0);
  EXPECT_FALSE(ffminv(a, 3, vv, col, indx, inv));
  EXPECT_EQ(inv[0], 7.0);
}

// The BFGS update of the inverse Hessian in its textbook form,
// (I - r s y^T) H (I - r y s^T) + r s s^T with r = 1 / (y . s).
std::vector<double> bfgs_reference(int m, const std::vector<double>& h, const std::vector<double>& s,
                                   const std::vector<double>& y) {
  const std::size_t M = std::size_t(m);
  double sy = 0.0;
  // The reference divides by y . s, so callers must pass vectors whose product is not zero. It
  // also reads both triangles of h, which therefore has to be filled completely.
  for (std::size_t i = 0; i < M; ++i) sy += s[i] * y[i];
  const double r = 1.0 / sy;
  std::vector<double> left(M * M), tmp(M * M, 0.0), out(M * M, 0.0);
  for (std::size_t i = 0; i < M; ++i)
    for (std::size_t j = 0; j < M; ++j) left[i + j * M] = (i == j ? 1.0 : 0.0) - r * s[i] * y[j];
  for (std::size_t i = 0; i < M; ++i)
    for (std::size_t j = 0; j < M; ++j)
      for (std::size_t k = 0; k < M; ++k) tmp[i + j * M] += left[i + k * M] * h[k + j * M];
  for (std::size_t i = 0; i < M; ++i)
    for (std::size_t j = 0; j < M; ++j) {
      // Reading left with its indices swapped gives the transpose, I - r y s^T, so one matrix
      // serves as both outer factors.
      for (std::size_t k = 0; k < M; ++k) out[i + j * M] += tmp[i + k * M] * left[j + k * M];
      out[i + j * M] += r * s[i] * s[j];
    }
  return out;
}

TEST(Bfgsstep, UpdateAndStepAgainstTheClosedForm) {
  std::mt19937 rng(3);
  const int m = 6;
  const std::size_t M = m;
  for (const double gscale : {0.01, 1.0}) {  // a step inside and one beyond 0.3 bohr
    // A positive definite inverse Hessian.
    std::vector<double> b = random_vector(rng, M * M, -0.3, 0.3), h(M * M, 0.0);
    for (std::size_t i = 0; i < M; ++i)
      for (std::size_t j = 0; j < M; ++j) {
        // b b^T has no negative eigenvalue, and the 1 added on the diagonal lifts them all to at
        // least 1.
        for (std::size_t k = 0; k < M; ++k) h[i + j * M] += b[i + k * M] * b[j + k * M];
        if (i == j) h[i + j * M] += 1.0;
      }
    std::vector<double> s = random_vector(rng, M, -0.1, 0.1), gold = random_vector(rng, M, -1, 1);
    std::vector<double> g(M), y(M);
    for (std::size_t i = 0; i < M; ++i) {
      // y is about half of s plus a small disturbance, which keeps y . s at 0.49 |s|^2 or more
      // before scaling. The update is thus taken, not the restart that the next test covers.
      y[i] = 0.5 * s[i] + 0.01 * gold[i] * s[(i + 1) % M];
      g[i] = gscale * (gold[i] + y[i]);
      // Taking y back from the rounded g gives the reference the same difference that g and gold
      // hold. gold may be scaled only after this line, which still needs its unscaled value.
      y[i] = g[i] - gscale * gold[i];
      gold[i] *= gscale;
    }
    // This must come before bfgsstep, which overwrites both h and s.
    const std::vector<double> href = bfgs_reference(m, h, s, y);
    std::vector<double> w(M), v(M), u(M);
    bfgsstep(m, -1, g, gold, h, s, w, v, u);
    for (std::size_t j = 0; j < M; ++j)  // the upper triangle is the one kept
      for (std::size_t i = 0; i <= j; ++i) EXPECT_NEAR(h[i + j * M], href[i + j * M], 1e-12);
    std::vector<double> step(M);
    double len = 0.0;
    for (std::size_t i = 0; i < M; ++i) {
      for (std::size_t j = 0; j < M; ++j) step[i] -= href[i + j * M] * g[j];
      len += step[i] * step[i];
    }
    len = std::sqrt(len);
    // The expected step is -H g, shortened to length 0.3 when it is longer: a length of 0.6 would
    // give f = 0.5, one of 0.2 leaves f = 1.
    const double f = len > 0.3 ? 0.3 / len : 1.0;
    // Guards the test data: the small scale must give a step inside the limit and the large one a
    // step beyond it, or one branch would go untested.
    EXPECT_EQ(gscale > 0.5, len > 0.3);
    // On return s no longer holds the last displacement but the next step.
    for (std::size_t i = 0; i < M; ++i) EXPECT_NEAR(s[i], f * step[i], 1e-12);
  }
}

TEST(Bfgsstep, CurvatureFailureRestartsFromTheUnitMatrix) {
  const int m = 3;
  for (const double gx : {0.1, 2.0}) {
    std::vector<double> h = {2, 1, 0, 1, 2, 0, 0, 0, 2};
    std::vector<double> g = {gx, 0, 0}, gold = {gx, 0, 0};  // y = 0: y.s below 1e-8
    std::vector<double> s = {0.1, 0.2, 0.3}, w(3), v(3), u(3);
    bfgsstep(m, -1, g, gold, h, s, w, v, u);
    // With the unit matrix the step is -g: gx = 0.1 gives -0.1, while gx = 2.0 is cut to -0.3.
    EXPECT_NEAR(s[0], -std::min(gx, 0.3), 1e-15);
    EXPECT_EQ(s[1], 0.0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(h[std::size_t(i + 3 * j)], i == j ? 1.0 : 0.0);
  }
}

TEST(Numhess, QuadraticModelExactAndSymmetrised) {
  const int m = 4;
  std::mt19937 rng(11);
  // grad = B x + c with B not symmetric: the result is (B + B^T) / 2.
  const std::vector<double> bm = random_vector(rng, 16, -3, 3), c = random_vector(rng, 4, -1, 1);
  std::vector<double> x = random_vector(rng, 4, -2, 2);
  const std::vector<double> x0 = x;
  std::vector<double> h(16), gp(4), gm(4);
  // The callback sets g[i] to c[i] before adding to it, so nothing from an earlier evaluation
  // survives in the buffer.
  numhess(m, x, [&](std::span<const double> xx, std::span<double> g) {
    for (int i = 0; i < m; ++i) {
      g[std::size_t(i)] = c[std::size_t(i)];
      for (int j = 0; j < m; ++j) g[std::size_t(i)] += bm[std::size_t(i + m * j)] * xx[std::size_t(j)];
    }
  }, h, gp, gm);
  // Differences of a linear gradient have no truncation error, so the tolerance covers rounding
  // alone. Entries of 2 and -1 across the diagonal, for example, must both come out as 0.5.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      EXPECT_NEAR(h[std::size_t(i + m * j)],
                  0.5 * (bm[std::size_t(i + m * j)] + bm[std::size_t(j + m * i)]), 1e-6);
  // numhess displaces x itself and has to put it back, up to the rounding of adding and
  // subtracting the step.
  for (int i = 0; i < m; ++i) EXPECT_NEAR(x[std::size_t(i)], x0[std::size_t(i)], 1e-15);
}

// Connectivity of n atoms from 1-based bond pairs.
std::vector<int> bonds_of(int n, std::initializer_list<std::pair<int, int>> bonds) {
  // Both triangles are set: for n = 3 the pair {1, 3} fills elements 6 and 2. The stored bond
  // value is 1 throughout, enough for counting and for the single bonds used here.
  std::vector<int> c(std::size_t(n * n), 0);
  for (const auto& [i, j] : bonds) c[std::size_t(i - 1 + (j - 1) * n)] = c[std::size_t(j - 1 + (i - 1) * n)] = 1;
  return c;
}

TEST(Ffcount, CountsAndScratchNeed) {
  struct Case {
    const char* name;
    int n;
    std::vector<int> conn;
    Counts uff;  // by hand: bends, chains, 3 x (centre, three neighbours)
  };
  // Ethane has 6 bends at each carbon (12), 3 x 3 chains over C-C (9) and 4 neighbour triples per
  // carbon, times 3 (24). In cyclopropane a ring bond gives 3 x 3 chains less the one that closes
  // on itself, so 3 x 8 = 24.
  const Case cases[] = {
      {"water", 3, bonds_of(3, {{1, 2}, {1, 3}}), {1, 0, 0}},
      {"ethane", 8, bonds_of(8, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}}), {12, 9, 24}},
      {"cyclopropane", 9,
       bonds_of(9, {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {3, 8}, {3, 9}}),
       {18, 24, 36}},
      {"butane chain", 4, bonds_of(4, {{1, 2}, {2, 3}, {3, 4}}), {2, 1, 0}},
  };
  for (const Case& c : cases) {
    // Sybyl keeps no separate out-of-plane count: its entries are added to ntors, so ethane
    // becomes 9 + 24 = 33, the number used for the Sybyl scratch check below.
    const Counts u = ffcount(Field::Uff, c.n, c.conn), s = ffcount(Field::Sybyl, c.n, c.conn);
    EXPECT_EQ(u.nbend, c.uff.nbend) << c.name;
    EXPECT_EQ(u.ntors, c.uff.ntors) << c.name;
    EXPECT_EQ(u.noutp, c.uff.noutp) << c.name;
    EXPECT_EQ(s.nbend, c.uff.nbend) << c.name;
    EXPECT_EQ(s.ntors, c.uff.ntors + c.uff.noutp) << c.name;
    EXPECT_EQ(s.noutp, 0) << c.name;
  }
  const Counts none;
  // The two results differ by 2250000 = 1500 x 1500, a square matrix over the 3 x 500 coordinates.
  // Without terms the rest is 9 n + 12 n^2 = 4500 + 3000000.
  EXPECT_EQ(scratch_need(Field::Uff, 500, none, 1), 5254500);
  EXPECT_EQ(scratch_need(Field::Uff, 500, none, 0), 3004500);
  const Counts ethane{12, 9, 24};
  // Here 9 x 8 = 72 and 12 x 64 = 768, then 8 x 12 bends, 7 x 9 torsions and 8 x 24 out-of-plane
  // entries. In the Sybyl sum 576 is 24 x 24, and the factors are 5 per bend and 6 per torsion.
  EXPECT_EQ(scratch_need(Field::Uff, 8, ethane, 0), 72 + 768 + 96 + 63 + 192);
  EXPECT_EQ(scratch_need(Field::Sybyl, 8, {12, 33, 0}, 1), 72 + 768 + 576 + 60 + 198);
}

TEST(Layout, CycleAndCoordinateLines) {
  // The layout is that of Fortran fields: a number too wide for its field is replaced by asterisks
  // and never widens the line. The cycle number has 4 places, the energy 16 with nine decimals,
  // the gradient 8 with five decimals.
  EXPECT_EQ(cycle_line(0, 0.0, 0.0), "**     0  Energy:     0.000000000   RMSG: 0.00000");
  EXPECT_EQ(cycle_line(10000, -0.5, 1.0), "**  ****  Energy:    -0.500000000   RMSG: 1.00000");
  EXPECT_EQ(cycle_line(12, -1234567.25, 0.000015), "**    12  Energy:****************   RMSG: 0.00002");
  EXPECT_EQ(cycle_line(3, 123456.5, 123.0), "**     3  Energy:123456.500000000   RMSG:********");
  EXPECT_EQ(atom_line('@', 1.0, -22.5, 0.0),
            "@    1.0000000000  -22.5000000000    0.0000000000");
  // Fields of 16 touch without a separator, so 12345.0000000000 fills its field and the next sign
  // follows at once. Readers of these lines have to cut by column, not by blanks.
  EXPECT_EQ(atom_line('!', 12345.0, -1234.5, 1e-11),
            "!12345.0000000000-1234.5000000000    0.0000000000");
  EXPECT_EQ(atom_line('!', 1234567.0, 0, 0).substr(0, 17), "!****************");
}

// ---- gradients against central differences -------------------------------

struct GradCase {
  const char* name;
  std::vector<const char*> uff, syb;  // type names per atom
  // x, y, z of the first atom, then of the second, in angstrom. The length must be three times
  // that of uff, from which molecule_of takes the atom count.
  std::vector<double> xyz;
  std::vector<std::array<int, 3>> bonds;  // atoms 1-based, bond value
};

// The set covers an open chain, a three-ring, a linear molecule, a pyramidal apex and planar
// centres. The bond values 1 to 5 all occur: 3 in acetylene, 2 and 4 in formamide, 5 in benzene.
std::vector<GradCase> grad_cases() {
  return {
      {"ethane",
       {"C_3  ", "C_3  ", "H_   ", "H_   ", "H_   ", "H_   ", "H_   ", "H_   "},
       {"C.3  ", "C.3  ", "H    ", "H    ", "H    ", "H    ", "H    ", "H    "},
       {0, 0, 0.77, 0, 0, -0.77, 1.02, 0, 1.16, -0.51, 0.88, 1.16, -0.51, -0.88, 1.16, -1.02, 0,
        -1.16, 0.51, -0.88, -1.16, 0.51, 0.88, -1.16},
       {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}, {2, 6, 1}, {2, 7, 1}, {2, 8, 1}}},
      {"cyclopropane",
       {"C_3  ", "C_3  ", "C_3  ", "H_   ", "H_   ", "H_   ", "H_   ", "H_   ", "H_   "},
       {"C.3  ", "C.3  ", "C.3  ", "H    ", "H    ", "H    ", "H    ", "H    ", "H    "},
       {0.87, 0, 0, -0.435, 0.753, 0, -0.435, -0.753, 0, 1.4, 0, 0.9, 1.4, 0, -0.9, -0.7, 1.21,
        0.9, -0.7, 1.21, -0.9, -0.7, -1.21, 0.9, -0.7, -1.21, -0.9},
       {{1, 2, 1}, {2, 3, 1}, {3, 1, 1}, {1, 4, 1}, {1, 5, 1}, {2, 6, 1}, {2, 7, 1}, {3, 8, 1},
        {3, 9, 1}}},
      {"acetylene",
       {"H_   ", "C_1  ", "C_1  ", "H_   "},
       {"H    ", "C.1  ", "C.1  ", "H    "},
       {0, 0, -1.66, 0, 0, -0.6, 0, 0, 0.6, 0, 0, 1.66},
       {{1, 2, 1}, {2, 3, 3}, {3, 4, 1}}},
      {"PH3",
       {"P_3+3", "H_   ", "H_   ", "H_   "},
       {"P.3  ", "H    ", "H    ", "H    "},
       {0, 0, 0, 1.2, 0, 0.75, -0.6, 1.04, 0.75, -0.6, -1.04, 0.75},
       {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}}},
      {"benzene",
       {"C_R  ", "C_R  ", "C_R  ", "C_R  ", "C_R  ", "C_R  ", "H_   ", "H_   ", "H_   ", "H_   ",
        "H_   ", "H_   "},
       {"C.ar ", "C.ar ", "C.ar ", "C.ar ", "C.ar ", "C.ar ", "H    ", "H    ", "H    ", "H    ",
        "H    ", "H    "},
       {1.39, 0, 0, 0.695, 1.204, 0, -0.695, 1.204, 0, -1.39, 0, 0, -0.695, -1.204, 0, 0.695,
        -1.204, 0, 2.47, 0, 0, 1.235, 2.139, 0, -1.235, 2.139, 0, -2.47, 0, 0, -1.235, -2.139, 0,
        1.235, -2.139, 0},
       {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 5, 5}, {5, 6, 5}, {6, 1, 5}, {1, 7, 1}, {2, 8, 1},
        {3, 9, 1}, {4, 10, 1}, {5, 11, 1}, {6, 12, 1}}},
      {"formamide",
       {"C_R  ", "O_2  ", "N_R  ", "H_   ", "H_   ", "H_   "},
       {"C.2  ", "O.2  ", "N_am ", "H    ", "H    ", "H    "},
       {0, 0, 0, 1.2, 0.1, 0, -0.7, 1.15, 0, -0.55, -0.95, 0, -0.2, 2.0, 0, -1.7, 1.1, 0},
       {{1, 2, 2}, {1, 3, 4}, {1, 4, 1}, {3, 5, 1}, {3, 6, 1}}},
  };
}

Molecule molecule_of(const GradCase& c, Field field, std::mt19937& rng) {
  Molecule m;
  m.n = int(c.uff.size());
  m.xyz = c.xyz;
  std::uniform_real_distribution<double> d(-0.06, 0.06);
  for (double& x : m.xyz) x += d(rng);  // off exact angles and planes
  for (int a = 0; a < m.n; ++a)
    m.type.push_back(field == Field::Uff ? xal::uff_type_of(c.uff[std::size_t(a)])
                                         : xal::syb_type_of(c.syb[std::size_t(a)]));
  m.conn.assign(std::size_t(m.n * m.n), 0);
  for (const auto& [i, j, v] : c.bonds)
    m.conn[std::size_t(i - 1 + (j - 1) * m.n)] = m.conn[std::size_t(j - 1 + (i - 1) * m.n)] = v;
  return m;
}

TEST(Gradient, BothFieldsAgainstCentralDifferences) {
  std::mt19937 rng(5);
  for (const Field field : {Field::Uff, Field::Sybyl})
    for (const GradCase& c : grad_cases()) {
      Molecule m = molecule_of(c, field, rng);
      // A type name that is not found must stop the test here, before an energy is computed from
      // it.
      for (const int t : m.type) ASSERT_GT(t, 0) << c.name;
      std::vector<double> g(m.xyz.size());
      ff_energy(field, m, 100.0, g);
      double gmax = 0.0;
      // The tolerance is scaled by the largest component, because a relative one would be
      // meaningless for components near zero.
      for (const double x : g) gmax = std::max(gmax, std::abs(x));
      const double h = 1e-5;
      for (std::size_t k = 0; k < m.xyz.size(); ++k) {
        // A new copy per coordinate keeps displacements from adding up. From +h the shift by -2h
        // lands on -h, which gives the 2h in the quotient. The cut-off of 100 keeps pairs from
        // crossing it during the shift.
        Molecule p = m;
        p.xyz[k] += h;
        const double ep = ff_energy(field, p, 100.0, {});
        p.xyz[k] -= 2 * h;
        const double em = ff_energy(field, p, 100.0, {});
        EXPECT_NEAR(g[k], (ep - em) / (2 * h), 1e-6 * gmax)
            << (field == Field::Uff ? "UFF " : "Sybyl ") << c.name << " coordinate " << k;
      }
    }
}

}  // namespace

namespace {

// Ethane with C-C along z; the second methyl turned by `turn` degrees.
xal::zazar::Molecule ethane(double turn) {
  xal::zazar::Molecule m;
  m.n = 8;
  const double pi = std::acos(-1.0), th = (180.0 - 109.47) * pi / 180.0, r = 1.09, z = 0.765;
  m.xyz = {0, 0, z, 0, 0, -z};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 3; ++k) {
      // The first methyl has its hydrogens at 0, 120 and 240 degrees. A turn of 0 puts the second
      // methyl's at the same angles (eclipsed), 60 puts them between (staggered).
      const double a = (120.0 * k + (c == 1 ? turn : 0.0)) * pi / 180.0;
      const double sz = c == 0 ? 1.0 : -1.0;
      m.xyz.insert(m.xyz.end(), {r * std::sin(th) * std::cos(a), r * std::sin(th) * std::sin(a),
                                 sz * (z + r * std::cos(th))});
    }
  m.type = {8, 8, 1, 1, 1, 1, 1, 1};
  m.conn = bonds_of(8, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}});
  return m;
}

TEST(UffRules, UndividedTorsionsAndTheLawOfCosinesBend) {
  // Nine H-C-C-H torsions of V = 2.119 / 2 each, 1 + cos(3 phi): the
  // eclipsed form lies 9 x 2.119 above the staggered one. A cut-off of 2 A
  // leaves out every 1-4 pair.
  const double de = ff_energy(Field::Uff, ethane(0.0), 2.0, {}) -
                    ff_energy(Field::Uff, ethane(60.0), 2.0, {});
  EXPECT_NEAR(de, 9.0 * 2.119, 1e-9);

  // Water at its natural O-H length and an angle of 100 degrees: the bend
  // energy alone, its constant from the 1-3 distance at theta0.
  const xal::UffRow& o = xal::uff_row(16);
  const xal::UffRow& hh = xal::uff_row(1);
  const double sx = std::sqrt(o.chi) - std::sqrt(hh.chi);
  const double r = o.r + hh.r - o.r * hh.r * sx * sx / (o.chi * o.r + hh.chi * hh.r);
  const double pi = std::acos(-1.0), th0 = o.theta0 * pi / 180.0, th = 100.0 * pi / 180.0;
  const double rac2 = 2 * r * r * (1 - std::cos(th0));
  const double k = 664.12 * hh.Z * hh.Z / std::pow(rac2, 2.5) *
                   (3 * r * r * (1 - std::cos(th0) * std::cos(th0)) - rac2 * std::cos(th0));
  // These coefficients make c0 + c1 cos(th) + c2 cos(2 th) zero at th0, so the expected value is
  // measured from the bend's own minimum.
  const double c2 = 1 / (4 * std::sin(th0) * std::sin(th0)), c1 = -4 * c2 * std::cos(th0),
               c0 = c2 * (2 * std::cos(th0) * std::cos(th0) + 1);
  Molecule w;
  w.n = 3;
  // Both hydrogens lie at distance r from the oxygen at the origin, so the stretching energy is
  // zero.
  w.xyz = {0, 0, 0, r, 0, 0, r * std::cos(th), r * std::sin(th), 0};
  w.type = {16, 1, 1};
  w.conn = bonds_of(3, {{1, 2}, {1, 3}});
  EXPECT_NEAR(ff_energy(Field::Uff, w, 100.0, {}), k * (c0 + c1 * std::cos(th) + c2 * std::cos(2 * th)),
              1e-9);
}

}  // namespace
