// The closed-shell Fock build over computed batches.
//  FockKernels  (Forms/FockKernels.*/<form>: each of plain and avx2 the
//               run allows) the kernels' edge cases: the 0.5 threshold, one
//               function four times, rows and columns beyond the counts, the 1296
//               table limit and its guard, several matrices against one,
//               fock_big/coul_big against the table kernels and the named
//               values "four" and "half"; the scaled-exchange kernels
//               against J + xfac (HF - J); the open-shell sets against the
//               closed-shell walks and their guards
//  FockBuild    whole builds on the molecule and basis of a real job (the
//               "scf" card replaced by the check): fockbld equals
//               J(P) - K(P)/2 from libint2's integrals for P = 2 C_occ C_occ^T
//               of the core Hamiltonian, symmetry on and off; task code 11;
//               the open-shell build against J(Da+Db) - K(Da), - K(Db);
//               Coulomb-only and hybrid closed-shell builds;
//               the timing-file lines; a basis without sp shells and with
//               spherical d laid out by hand
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/blkstate.h"
#include "integrals/fock/fockkern.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intfock.h"
#include "integrals/fock/intstore.h"
#include "integrals/onel/inton.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"
#include "integrals/setup/twotask.h"
#include "tests/support/blockfix.h"
#include "tests/support/driver_run.h"
#include "tests/support/kernel_forms.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

extern "C" {
void dsygv_(const int*, const char*, const char*, const int*, double*, const int*, double*,
            const int*, double*, double*, const int*, int*, std::size_t, std::size_t);
}

namespace {

using Vec = std::vector<double>;

// ------------------------------------------------------------------ kernels

// One batch of nij rows and nkl columns over ncf functions.
struct Batch {
  int ncf = 4, nij = 1, nkl = 1;
  int sizes[4] = {1, 1, 1, 1};
  std::vector<int> labels, counts;  // labels (4, nkl, nij)
  Vec X;                            // X(nij, slot, nkl)
  int slot() const { return sizes[0] * sizes[1] * sizes[2] * sizes[3]; }
  Batch(int n, int rows, int cols, std::array<int, 4> s) : ncf(n), nij(rows), nkl(cols) {
    std::copy(s.begin(), s.end(), sizes);
    labels.assign(size_t(4 * rows * cols), 0);
    counts.assign(size_t(rows), cols);
    X.assign(size_t(rows * slot() * cols), 0.0);
  }
  double& x(int i, int n, int j) { return X[size_t(i + nij * (n + slot() * j))]; }
  void offsets(int i, int j, std::array<int, 4> o) {
    for (int k = 0; k < 4; ++k) labels[size_t(4 * (j + nkl * i) + k)] = o[size_t(k)];
  }
};

enum class K { fock_big, fock_nm, fock_n1, fock_sm, fock_s1, coul_big, coul_nm, coul_n1, coul_sm };
constexpr const char* kName[] = {"fock_big", "fock_nm", "fock_n1", "fock_sm", "fock_s1",
                                 "coul_big", "coul_nm", "coul_n1", "coul_sm"};
constexpr K kAll[] = {K::fock_big, K::fock_nm, K::fock_n1, K::fock_sm, K::fock_s1,
                      K::coul_big, K::coul_nm, K::coul_n1, K::coul_sm};
bool exchange(K k) { return int(k) <= int(K::fock_s1); }

// Runs kernel k on the batch with nfock interleaved matrices.
void run(K k, Batch& b, int nfock, Vec& F, const Vec& D) {
  std::vector<int> map(size_t(b.ncf * b.ncf));
  xal::trimap(b.ncf, map.data());
  const int* L = b.labels.data();
  const int* S = b.sizes;
  const int* C = b.counts.data();
  const double* X = b.X.data();
  const int n = b.ncf, r = b.nij, c = b.nkl, s = b.slot();
  switch (k) {
    case K::fock_big: return xal::fock_big(nfock, n, X, F.data(), D.data(), map.data(), r, c, s, L, S, C);
    case K::fock_nm: return xal::fock_nm(nfock, n, X, F.data(), D.data(), map.data(), r, c, s, L, S, C);
    case K::fock_sm: return xal::fock_sm(nfock, n, X, F.data(), D.data(), map.data(), r, c, s, L, S, C);
    case K::coul_big: return xal::coul_big(nfock, n, X, F.data(), D.data(), map.data(), r, c, s, L, S, C);
    case K::coul_nm: return xal::coul_nm(nfock, n, X, F.data(), D.data(), map.data(), r, c, s, L, S, C);
    case K::coul_sm: return xal::coul_sm(nfock, n, X, F.data(), D.data(), map.data(), r, c, s, L, S, C);
    case K::fock_n1: return xal::fock_n1(n, X, F.data(), D.data(), map.data(), r, c, s, L, S, C);
    case K::fock_s1: return xal::fock_s1(n, X, F.data(), D.data(), map.data(), r, c, s, L, S, C);
    case K::coul_n1: return xal::coul_n1(n, X, F.data(), D.data(), map.data(), r, c, s, L, S, C);
  }
}

int tri(int i, int j) { return i >= j ? i * (i - 1) / 2 + j - 1 : j * (j - 1) / 2 + i - 1; }

Vec density(int ncf, int nfock, double scale = 1.0) {
  Vec D(size_t(nfock * ncf * (ncf + 1) / 2));
  for (size_t p = 0; p < D.size(); ++p) D[p] = scale * (0.3 + 0.1 * double(p % 7) - 0.05 * double(p % 3));
  return D;
}

// Each kernel form the run allows (plain, avx2; one it does not allow
// skipped).
class FockKernels : public xaltest::EachKernelForm<xaltest::FreshJob> {};
XAL_KERNEL_FORMS(FockKernels, xal::KernelForm::plain, xal::KernelForm::avx2);

double max_abs_v(const Vec& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

// A value of exactly 0.5 adds nothing; just above 0.5 or below -0.5 it adds;
// the quartet (aa|aa) gives +4x D(aa) with exchange, +8x D(aa) without.
TEST_P(FockKernels, ThresholdAndOneFunctionFourTimes) {
  struct Case {
    double x;
    double hf, coul;  // F(aa) / D(aa) / x
  };
  const double up = std::nextafter(0.5, 1.0);
  const Case cases[] = {{0.5, 0, 0}, {-0.5, 0, 0}, {up, 4, 8}, {-up, 4, 8}, {3.0, 4, 8}};
  for (K k : kAll) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kName[int(k)]) + " x " + std::to_string(c.x));
      Batch b(3, 1, 1, {1, 1, 1, 1});
      b.offsets(0, 0, {1, 1, 1, 1});  // function 2 four times
      b.x(0, 0, 0) = c.x;
      const Vec D = density(3, 1);
      Vec F(D.size(), 0.0);
      run(k, b, 1, F, D);
      const int aa = tri(2, 2);
      const double want = (exchange(k) ? c.hf : c.coul) * c.x * D[size_t(aa)];
      for (size_t p = 0; p < F.size(); ++p)
        EXPECT_DOUBLE_EQ(F[p], p == size_t(aa) ? want : 0.0) << p;
    }
  }
}

// Rows with count 0 and columns beyond a row's count are never read (NaN
// there); the quartet (ab|cd) of distinct functions adds its six terms.
TEST_P(FockKernels, CountsLimitTheQuartetsRead) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (K k : kAll) {
    SCOPED_TRACE(kName[int(k)]);
    Batch b(5, 3, 2, {1, 1, 1, 1});
    b.counts = {1, 0, 2};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) b.x(i, 0, j) = nan;
    b.offsets(0, 0, {4, 3, 1, 0});  // (54|21)
    b.x(0, 0, 0) = 2.0;
    b.offsets(2, 0, {3, 2, 3, 2});  // (43|43)
    b.x(2, 0, 0) = 1.0;
    b.offsets(2, 1, {4, 4, 4, 4});  // (55|55)
    b.x(2, 0, 1) = -1.0;
    const Vec D = density(5, 1);
    Vec F(D.size(), 0.0), want(D.size(), 0.0);
    auto add = [&](int a, int bb, int c, int d, double x) {
      want[size_t(tri(a, bb))] += 4 * x * D[size_t(tri(c, d))];
      want[size_t(tri(c, d))] += 4 * x * D[size_t(tri(a, bb))];
      if (!exchange(k)) return;
      want[size_t(tri(a, c))] -= x * D[size_t(tri(bb, d))];
      want[size_t(tri(bb, d))] -= x * D[size_t(tri(a, c))];
      want[size_t(tri(a, d))] -= x * D[size_t(tri(bb, c))];
      want[size_t(tri(bb, c))] -= x * D[size_t(tri(a, d))];
    };
    add(5, 4, 2, 1, 2.0);
    add(4, 3, 4, 3, 1.0);
    add(5, 5, 5, 5, -1.0);
    run(k, b, 1, F, D);
    for (size_t p = 0; p < F.size(); ++p) EXPECT_NEAR(F[p], want[p], 1e-14) << p;
  }
}

// Random batch of shells (3, 2, 2, s4) with several rows and columns.
Batch random_batch(int s4, unsigned seed) {
  Batch b(9, 3, 2, {3, 2, 2, s4});
  unsigned v = seed;
  auto next = [&] {
    v = v * 1103515245u + 12345u;
    return double((v >> 8) % 2000) / 1000.0 - 1.0;
  };
  const std::array<int, 4> offs[3][2] = {{{{0, 3, 5, 7}}, {{6, 0, 3, 8}}},
                                         {{{3, 7, 0, 5}}, {{6, 6, 6, 6}}},
                                         {{{0, 0, 7, 3}}, {{2, 5, 1, 0}}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      std::array<int, 4> o = offs[i][j];
      for (int q = 0; q < 4; ++q) o[size_t(q)] = std::min(o[size_t(q)], 9 - b.sizes[q]);
      b.offsets(i, j, o);
      for (int n = 0; n < b.slot(); ++n) b.x(i, n, j) = 3.0 * next();
    }
  return b;
}

// For two interleaved matrices, matrix m equals the one-matrix kernel on
// density m; fock_big and coul_big equal the table kernels with the
// start-up "four" and "half", and follow changed values.
TEST_P(FockKernels, SeveralMatricesAndTheNestedWalk) {
  struct Pair {
    K many, one;
    int s4;
  };
  const Pair pairs[] = {{K::fock_nm, K::fock_n1, 2}, {K::fock_sm, K::fock_s1, 1},
                        {K::coul_nm, K::coul_n1, 2}, {K::coul_sm, K::coul_n1, 1},
                        {K::fock_big, K::fock_n1, 2}, {K::coul_big, K::coul_n1, 2},
                        {K::fock_big, K::fock_s1, 1}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(kName[int(p.many)]) + " / " + kName[int(p.one)]);
    Batch b = random_batch(p.s4, 7u + unsigned(p.s4));
    const int ntri = 9 * 10 / 2;
    const Vec D2 = density(9, 2);
    Vec F2(D2.size(), 0.0);
    run(p.many, b, 2, F2, D2);
    for (int m = 0; m < 2; ++m) {
      Vec D(static_cast<size_t>(ntri)), F(static_cast<size_t>(ntri), 0.0);
      for (int q = 0; q < ntri; ++q) D[size_t(q)] = D2[size_t(2 * q + m)];
      run(p.one, b, 1, F, D);
      double top = 0.0;
      for (int q = 0; q < ntri; ++q) {
        top = std::max(top, std::abs(F[size_t(q)]));
        EXPECT_NEAR(F2[size_t(2 * q + m)], F[size_t(q)], 1e-13) << m << " " << q;
      }
      EXPECT_GT(top, 1.0);
    }
  }
  // Named values: "four" doubled doubles the Coulomb-only result; "half"
  // above every value leaves the matrix alone.
  Batch b = random_batch(2, 3u);
  const Vec D = density(9, 1);
  Vec F0(D.size(), 0.0), F1(D.size(), 0.0), F2(D.size(), 0.0);
  run(K::coul_big, b, 1, F0, D);
  xal::setrval("four", 8.0);
  run(K::coul_big, b, 1, F1, D);
  for (size_t q = 0; q < D.size(); ++q) EXPECT_NEAR(F1[q], 2.0 * F0[q], 1e-13);
  xal::setrval("half", 10.0);
  run(K::fock_big, b, 1, F2, D);
  for (double v : F2) EXPECT_EQ(v, 0.0);
}

// Quartets of 1296 positions go through the table kernels; 1297 and more
// stop with the guard's text as an internal error, the matrices untouched
// up to the stop.
TEST_P(FockKernels, TableLimitAndGuard) {
  struct Case {
    K k;
    std::array<int, 4> sizes;
    bool fits;
  };
  const Case cases[] = {
      {K::fock_nm, {6, 6, 6, 6}, true},   {K::fock_n1, {6, 6, 6, 6}, true},
      {K::coul_nm, {6, 6, 6, 6}, true},   {K::coul_n1, {6, 6, 6, 6}, true},
      {K::fock_sm, {6, 6, 36, 1}, true},  {K::fock_s1, {6, 6, 36, 1}, true},
      {K::coul_sm, {6, 6, 36, 1}, true},  {K::fock_big, {10, 6, 6, 6}, true},
      {K::coul_big, {10, 6, 6, 6}, true}, {K::fock_nm, {10, 6, 6, 6}, false},
      {K::fock_n1, {10, 6, 6, 6}, false}, {K::coul_nm, {10, 6, 6, 6}, false},
      {K::coul_n1, {10, 6, 6, 6}, false}, {K::fock_sm, {37, 6, 6, 1}, false},
      {K::fock_s1, {37, 6, 6, 1}, false}, {K::coul_sm, {37, 6, 6, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kName[int(c.k)]) + " " + std::to_string(c.sizes[0]) + "," +
                 std::to_string(c.sizes[1]) + "," + std::to_string(c.sizes[2]) + "," +
                 std::to_string(c.sizes[3]));
    Batch b(40, 1, 1, c.sizes);
    b.offsets(0, 0, {0, 0, 0, 0});
    for (int n = 0; n < b.slot(); ++n) b.x(0, n, 0) = 1.0 + 1e-3 * n;
    const Vec D = density(40, 1);
    Vec F(D.size(), 0.0);
    if (c.fits) {
      run(c.k, b, 1, F, D);
      EXPECT_NE(*std::max_element(F.begin(), F.end()), 0.0);
      continue;
    }
    const auto t = xaltest::expect_termination([&] { run(c.k, b, 1, F, D); });
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(output().find("The program should not have gotten here!!!"), std::string::npos);
    for (double v : F) EXPECT_EQ(v, 0.0);
  }
}

// The scaled-exchange kernels. Kx(xfac) = J + xfac (HF - J) on random
// batches of each walk, xfac 1 the Hartree-Fock kernel exactly; (aa|aa)
// gives 8x D(aa) - 4 xfac x D(aa); fockx_n1 takes a quartet of 2160
// positions like fockx_big, fockx_nm and fockx_sm stop at the guard.
enum class X { big, nm, n1, sm };
constexpr const char* kXName[] = {"fockx_big", "fockx_nm", "fockx_n1", "fockx_sm"};
void run_x(X k, double xfac, Batch& b, int nfock, Vec& F, const Vec& D) {
  std::vector<int> map(size_t(b.ncf * b.ncf));
  xal::trimap(b.ncf, map.data());
  const int *L = b.labels.data(), *S = b.sizes, *C = b.counts.data(), *m = map.data();
  const double* X = b.X.data();
  const int n = b.ncf, r = b.nij, c = b.nkl, s = b.slot();
  switch (k) {
    case X::big: return xal::fockx_big(xfac, nfock, n, X, F.data(), D.data(), m, r, c, s, L, S, C);
    case X::nm: return xal::fockx_nm(xfac, nfock, n, X, F.data(), D.data(), m, r, c, s, L, S, C);
    case X::sm: return xal::fockx_sm(xfac, nfock, n, X, F.data(), D.data(), m, r, c, s, L, S, C);
    case X::n1: return xal::fockx_n1(xfac, n, X, F.data(), D.data(), m, r, c, s, L, S, C);
  }
}

TEST_P(FockKernels, ScaledExchange) {
  struct Case {
    X k;
    K hf, coul;
    int s4, nfock;
  };
  const Case cases[] = {{X::big, K::fock_big, K::coul_big, 2, 2}, {X::big, K::fock_big, K::coul_big, 1, 1},
                        {X::nm, K::fock_nm, K::coul_nm, 2, 2},    {X::nm, K::fock_nm, K::coul_nm, 2, 1},
                        {X::sm, K::fock_sm, K::coul_sm, 1, 2},    {X::sm, K::fock_sm, K::coul_sm, 1, 1},
                        {X::n1, K::fock_n1, K::coul_n1, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kXName[int(c.k)]) + " nfock " + std::to_string(c.nfock));
    Batch b = random_batch(c.s4, 5u + unsigned(c.s4));
    const Vec D = density(9, c.nfock);
    Vec Fhf(D.size(), 0.0), Fj(D.size(), 0.0), F1(D.size(), 0.0);
    run(c.hf, b, c.nfock, Fhf, D);
    run(c.coul, b, c.nfock, Fj, D);
    run_x(c.k, 1.0, b, c.nfock, F1, D);
    EXPECT_EQ(F1, Fhf);
    for (double xfac : {0.0, 0.2, 0.7}) {
      Vec F(D.size(), 0.0);
      run_x(c.k, xfac, b, c.nfock, F, D);
      for (size_t q = 0; q < D.size(); ++q)
        EXPECT_NEAR(F[q], Fj[q] + xfac * (Fhf[q] - Fj[q]), 1e-13) << xfac << " " << q;
    }
  }
  const double up = std::nextafter(0.5, 1.0);
  for (X k : {X::big, X::nm, X::n1, X::sm})
    for (double x : {0.5, -0.5, up, -2.0}) {
      SCOPED_TRACE(std::string(kXName[int(k)]) + " x " + std::to_string(x));
      Batch b(3, 1, 1, {1, 1, 1, 1});
      b.offsets(0, 0, {2, 2, 2, 2});
      b.x(0, 0, 0) = x;
      const Vec D = density(3, 1);
      Vec F(D.size(), 0.0);
      run_x(k, 0.25, b, 1, F, D);
      const size_t aa = size_t(tri(3, 3));
      const double want = std::abs(x) > 0.5 ? (8.0 - 4.0 * 0.25) * x * D[aa] : 0.0;
      for (size_t p = 0; p < F.size(); ++p) EXPECT_DOUBLE_EQ(F[p], p == aa ? want : 0.0) << p;
    }
  Batch big(40, 1, 1, {10, 6, 6, 6});
  big.offsets(0, 0, {0, 3, 7, 11});
  for (int n = 0; n < big.slot(); ++n) big.x(0, n, 0) = 1.0 + 1e-3 * n;
  const Vec D = density(40, 1);
  Vec Fn1(D.size(), 0.0), Fbig(D.size(), 0.0);
  run_x(X::n1, 0.3, big, 1, Fn1, D);
  run_x(X::big, 0.3, big, 1, Fbig, D);
  EXPECT_EQ(Fn1, Fbig);
  EXPECT_GT(max_abs_v(Fn1), 1.0);
  struct Guard {
    X k;
    std::array<int, 4> sizes;
  };
  for (const Guard& g : {Guard{X::nm, {10, 6, 6, 6}}, Guard{X::sm, {37, 6, 6, 1}}}) {
    SCOPED_TRACE(kXName[int(g.k)]);
    Batch b(40, 1, 1, g.sizes);
    for (int n = 0; n < b.slot(); ++n) b.x(0, n, 0) = 1.0;
    Vec F(D.size(), 0.0);
    const auto t = xaltest::expect_termination([&] { run_x(g.k, 0.3, b, 1, F, D); });
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(output().find("The program should not have gotten here!!!"), std::string::npos);
    for (double v : F) EXPECT_EQ(v, 0.0);
  }
}

// The open-shell sets on one batch: each walk (nested, four tables, three
// tables) against the closed-shell kernel of the same walk. With Da = Db =
// D/2 and Dt = D, Fa = Fb = F(D)/2; xfac 1 gives the Hartree-Fock set,
// xfac 0 the Coulomb-only set; a table kernel above its limit stops with
// the guard's text, the matrices untouched.
enum class U { big, n, s };
void run_u(U w, int set, double xfac, Batch& b, Vec& Fa, Vec& Fb, const Vec& Da, const Vec& Db,
           const Vec& Dt) {
  std::vector<int> map(size_t(b.ncf * b.ncf));
  xal::trimap(b.ncf, map.data());
  const int *L = b.labels.data(), *S = b.sizes, *C = b.counts.data();
  const double* X = b.X.data();
  const int n = b.ncf, r = b.nij, c = b.nkl, s = b.slot();
  double *fa = Fa.data(), *fb = Fb.data();
  const double *da = Da.data(), *db = Db.data(), *dt = Dt.data();
  const int* m = map.data();
  if (set == 0) {
    auto k = w == U::big ? xal::fock_bigU : w == U::n ? xal::fock_nU : xal::fock_sU;
    k(n, X, fa, fb, da, db, dt, m, r, c, s, L, S, C);
  } else if (set == 1) {
    auto k = w == U::big ? xal::fockx_bigU : w == U::n ? xal::fockx_nU : xal::fockx_sU;
    k(xfac, n, X, fa, fb, da, db, dt, m, r, c, s, L, S, C);
  } else {
    auto k = w == U::big ? xal::coul_bigU : w == U::n ? xal::coul_nU : xal::coul_sU;
    k(n, X, fa, fb, dt, m, r, c, s, L, S, C);
  }
}

TEST_P(FockKernels, OpenShellSets) {
  struct Walk {
    U u;
    K hf, coul;
    int s4;
  };
  const Walk walks[] = {{U::big, K::fock_big, K::coul_big, 2},
                        {U::n, K::fock_n1, K::coul_n1, 2},
                        {U::s, K::fock_s1, K::coul_sm, 1}};
  for (const Walk& w : walks) {
    SCOPED_TRACE(kName[int(w.hf)]);
    Batch b = random_batch(w.s4, 11u + unsigned(w.s4));
    const Vec D = density(9, 1), Dh = density(9, 1, 0.5), Db = density(9, 1, 0.2);
    Vec Fhf(D.size(), 0.0), Fj(D.size(), 0.0);
    run(w.hf, b, 1, Fhf, D);
    run(w.coul, b, 1, Fj, D);
    Vec Fa(D.size(), 0.0), Fb(D.size(), 0.0);
    run_u(w.u, 0, 1.0, b, Fa, Fb, Dh, Dh, D);
    for (size_t q = 0; q < D.size(); ++q) {
      EXPECT_NEAR(Fa[q], 0.5 * Fhf[q], 1e-13);
      EXPECT_EQ(Fa[q], Fb[q]);
    }
    Fa.assign(D.size(), 0.0);
    Fb.assign(D.size(), 0.0);
    run_u(w.u, 2, 0.0, b, Fa, Fb, Dh, Dh, D);
    for (size_t q = 0; q < D.size(); ++q) {
      EXPECT_NEAR(Fa[q], 0.5 * Fj[q], 1e-13);
      EXPECT_EQ(Fa[q], Fb[q]);
    }
    // Different spin densities: xfac 1 and 0 against the other two sets.
    Vec Ha(D.size(), 0.0), Hb(D.size(), 0.0), Xa(D.size(), 0.0), Xb(D.size(), 0.0);
    run_u(w.u, 0, 1.0, b, Ha, Hb, Dh, Db, D);
    run_u(w.u, 1, 1.0, b, Xa, Xb, Dh, Db, D);
    EXPECT_EQ(Ha, Xa);
    EXPECT_EQ(Hb, Xb);
    EXPECT_GT(xaltest::max_abs_diff(Ha, Hb), 1e-3);
    Vec Ja(D.size(), 0.0), Jb(D.size(), 0.0);
    Xa.assign(D.size(), 0.0);
    Xb.assign(D.size(), 0.0);
    run_u(w.u, 2, 0.0, b, Ja, Jb, Dh, Db, D);
    run_u(w.u, 1, 0.0, b, Xa, Xb, Dh, Db, D);
    EXPECT_EQ(Ja, Xa);
    EXPECT_EQ(Jb, Xb);
  }
  // Guards of the six table kernels.
  for (U w : {U::n, U::s})
    for (int set = 0; set < 3; ++set) {
      SCOPED_TRACE(std::to_string(int(w)) + " " + std::to_string(set));
      Batch b(40, 1, 1, w == U::n ? std::array<int, 4>{10, 6, 6, 6} : std::array<int, 4>{37, 6, 6, 1});
      for (int n = 0; n < b.slot(); ++n) b.x(0, n, 0) = 1.0;
      const Vec D = density(40, 1);
      Vec Fa(D.size(), 0.0), Fb(D.size(), 0.0);
      const auto t = xaltest::expect_termination([&] { run_u(w, set, 1.0, b, Fa, Fb, D, D, D); });
      EXPECT_EQ(t.status, 1);
      EXPECT_NE(output().find("The program should not have gotten here!!!"), std::string::npos);
      for (size_t q = 0; q < D.size(); ++q) EXPECT_EQ(Fa[q] + Fb[q], 0.0);
    }
}

// The direct sum over every value of batch b above 0.5 into F, nf
// interleaved matrices: cfac x D(cd) into F(ab) and so on, y the exchange
// factor.
void direct_sum(const Batch& b, const std::vector<int>& map, double cfac, double y, int nf,
                const Vec& Dc, const Vec& Dx, Vec& F) {
  auto P = [&](int r, int c) { return size_t(map[size_t(r + b.ncf * c)] - 1) * size_t(nf); };
  const int* s = b.sizes;
  for (int i = 0; i < b.nij; ++i)
    for (int j = 0; j < b.counts[size_t(i)]; ++j) {
      const int* o = &b.labels[size_t(4 * (j + b.nkl * i))];
      int n = 0;
      for (int a = o[0]; a < o[0] + s[0]; ++a)
        for (int bb = o[1]; bb < o[1] + s[1]; ++bb)
          for (int c = o[2]; c < o[2] + s[2]; ++c)
            for (int d = o[3]; d < o[3] + s[3]; ++d, ++n) {
              const double x = b.X[size_t(i + b.nij * (n + b.slot() * j))];
              if (std::abs(x) <= 0.5) continue;
              for (int m = 0; m < nf; ++m) {
                F[P(a, bb) + size_t(m)] += cfac * x * Dc[P(c, d) + size_t(m)];
                F[P(c, d) + size_t(m)] += cfac * x * Dc[P(a, bb) + size_t(m)];
                F[P(a, c) + size_t(m)] -= y * x * Dx[P(bb, d) + size_t(m)];
                F[P(bb, d) + size_t(m)] -= y * x * Dx[P(a, c) + size_t(m)];
                F[P(a, d) + size_t(m)] -= y * x * Dx[P(bb, c) + size_t(m)];
                F[P(bb, c) + size_t(m)] -= y * x * Dx[P(a, d) + size_t(m)];
              }
            }
    }
}

// Classes of more than 256 values with a fourth shell above one function
// go through per-quartet pair sums instead of value by value. Against a
// direct sum over every value: every kernel that takes such a class
// (closed, two matrices, scaled exchange, open shell; tables and nested),
// on quartets with overlapping shells (pairs that coincide), a part count
// of 0, values of exactly 0.5 and quartets with nothing above it.
TEST_P(FockKernels, LargeClassesMatchTheDirectSum) {
  const int ncf = 13, rows = 11;  // more rows than one gathered group
  Batch b(ncf, rows, 2, {6, 4, 4, 3});
  unsigned v = 17u;
  auto next = [&] {
    v = v * 1103515245u + 12345u;
    return double((v >> 8) % 2000) / 1000.0 - 1.0;
  };
  for (int i = 0; i < rows; ++i) {
    b.counts[size_t(i)] = i == 4 ? 0 : i % 3 == 0 ? 1 : 2;
    for (int j = 0; j < 2; ++j) {
      const std::array<int, 4> o = i == 0 ? std::array<int, 4>{0, 0, 0, 0}
                                          : std::array<int, 4>{(3 * i) % 8, (5 * i + j) % 10,
                                                               (7 * i + 3 * j) % 10, (i + j) % 11};
      b.offsets(i, j, o);
      const double scale = i == 5 ? 0.4 : 6.0;  // row 5: nothing above 0.5
      for (int n = 0; n < b.slot(); ++n)
        b.x(i, n, j) = n % 37 == 0 ? 0.5 : n % 41 == 0 ? -0.5 : scale * next();
    }
  }
  const std::vector<int> map = [&] {
    std::vector<int> m(size_t(ncf * ncf));
    xal::trimap(ncf, m.data());
    return m;
  }();
  auto direct = [&](double cfac, double y, int nf, const Vec& Dc, const Vec& Dx, Vec& F) {
    direct_sum(b, map, cfac, y, nf, Dc, Dx, F);
  };
  auto expect_close = [](const Vec& got, const Vec& want) {
    double top = 0.0;
    for (double w : want) top = std::max(top, std::abs(w));
    EXPECT_GT(top, 1.0);
    EXPECT_LT(xaltest::max_abs_diff(got, want), 1e-13 * top);
  };
  const int *L = b.labels.data(), *S = b.sizes, *C = b.counts.data(), *m = map.data();
  const double* X = b.X.data();
  const int r = b.nij, c = b.nkl, s = b.slot();
  struct Closed {
    const char* name;
    int nf;
    double xfac;  // 0: Coulomb only
    std::function<void(const double*, double*)> k;
  };
  const Closed closed[] = {
      {"fock_n1", 1, 1.0, [&](const double* D, double* F) { xal::fock_n1(ncf, X, F, D, m, r, c, s, L, S, C); }},
      {"coul_n1", 1, 0.0, [&](const double* D, double* F) { xal::coul_n1(ncf, X, F, D, m, r, c, s, L, S, C); }},
      {"fock_nm", 2, 1.0, [&](const double* D, double* F) { xal::fock_nm(2, ncf, X, F, D, m, r, c, s, L, S, C); }},
      {"coul_nm", 2, 0.0, [&](const double* D, double* F) { xal::coul_nm(2, ncf, X, F, D, m, r, c, s, L, S, C); }},
      {"fock_big", 2, 1.0, [&](const double* D, double* F) { xal::fock_big(2, ncf, X, F, D, m, r, c, s, L, S, C); }},
      {"coul_big", 1, 0.0, [&](const double* D, double* F) { xal::coul_big(1, ncf, X, F, D, m, r, c, s, L, S, C); }},
      {"fockx_n1", 1, 0.3, [&](const double* D, double* F) { xal::fockx_n1(0.3, ncf, X, F, D, m, r, c, s, L, S, C); }},
      {"fockx_nm", 2, 0.3, [&](const double* D, double* F) { xal::fockx_nm(0.3, 2, ncf, X, F, D, m, r, c, s, L, S, C); }},
      {"fockx_big", 1, 0.3, [&](const double* D, double* F) { xal::fockx_big(0.3, 1, ncf, X, F, D, m, r, c, s, L, S, C); }},
  };
  for (const Closed& k : closed) {
    SCOPED_TRACE(k.name);
    const Vec D = density(ncf, k.nf);
    Vec F(D.size(), 0.0), want(D.size(), 0.0);
    k.k(D.data(), F.data());
    direct(4.0, k.xfac, k.nf, D, D, want);
    expect_close(F, want);
  }
  struct Open {
    const char* name;
    double xfac;
    std::function<void(const double*, const double*, const double*, double*, double*)> k;
  };
  const Open open[] = {
      {"fock_nU", 1.0, [&](const double* Da, const double* Db, const double* Dt, double* Fa, double* Fb) { xal::fock_nU(ncf, X, Fa, Fb, Da, Db, Dt, m, r, c, s, L, S, C); }},
      {"fockx_bigU", 0.3, [&](const double* Da, const double* Db, const double* Dt, double* Fa, double* Fb) { xal::fockx_bigU(0.3, ncf, X, Fa, Fb, Da, Db, Dt, m, r, c, s, L, S, C); }},
      {"coul_nU", 0.0, [&](const double*, const double*, const double* Dt, double* Fa, double* Fb) { xal::coul_nU(ncf, X, Fa, Fb, Dt, m, r, c, s, L, S, C); }},
  };
  for (const Open& k : open) {
    SCOPED_TRACE(k.name);
    const Vec Da = density(ncf, 1, 0.6), Db = density(ncf, 1, -0.3), Dt = density(ncf, 1);
    Vec Fa(Da.size(), 0.0), Fb(Da.size(), 0.0), wa(Da.size(), 0.0), wb(Da.size(), 0.0);
    k.k(Da.data(), Db.data(), Dt.data(), Fa.data(), Fb.data());
    direct(2.0, k.xfac, 1, Dt, Da, wa);
    direct(2.0, k.xfac, 1, Dt, Db, wb);
    expect_close(Fa, wa);
    expect_close(Fb, wb);
  }
}

// Classes of at most 256 values go value by value; the one-matrix kernels
// take quartets of four disjoint shells their own way (the elements fixed
// along an inner loop summed in registers; spherical shells of 3 and 5
// functions among them), and the pair sums with their ket loops unrolled
// for ket shells of 4 to 7 functions in the fourth place (sp, Cartesian d,
// spherical d and f). Starting from a
// non-zero matrix, on quartets of disjoint shells and of shells that
// coincide or overlap, values of exactly 0.5: against the direct sum, and
// bit for bit against the matrix-count kernels with one matrix (the same
// terms in the same order).
TEST_P(FockKernels, OneMatrixKernelsKeepTheOrderOfTheSums) {
  const int ncf = 40;
  const std::array<int, 4> classes[] = {{4, 4, 4, 4}, {6, 1, 4, 4}, {4, 4, 4, 1}, {6, 4, 4, 1},
                                        {6, 4, 4, 4}, {4, 4, 6, 4}, {4, 4, 6, 6}, {4, 4, 4, 6},
                                        {5, 5, 5, 5}, {5, 5, 5, 3}, {7, 3, 3, 5}, {5, 3, 7, 7},
                                        {7, 7, 3, 3}, {5, 3, 3, 5}, {3, 3, 5, 3}, {5, 1, 5, 5},
                                        {6, 1, 6, 6}};
  const std::vector<int> map = [&] {
    std::vector<int> m(size_t(ncf * ncf));
    xal::trimap(ncf, m.data());
    return m;
  }();
  // 7 rows: one part-full group (of 7, and of 6 not all first); 12: a full
  // group and one of 4.
  for (const int rows : {7, 12}) {
    for (const auto& sz : classes) {
      SCOPED_TRACE(std::to_string(rows) + " rows " + std::to_string(sz[0]) + "," +
                   std::to_string(sz[1]) + "," + std::to_string(sz[2]) + "," + std::to_string(sz[3]));
      Batch b(ncf, rows, 2, sz);
      unsigned v = 29u;
      auto next = [&] {
        v = v * 1103515245u + 12345u;
        return double((v >> 8) % 2000) / 1000.0 - 1.0;
      };
      for (int i = 0; i < rows; ++i) {
        b.counts[size_t(i)] = i == 2 ? 1 : 2;
        for (int j = 0; j < 2; ++j) {
          // Shells in slots of 6 functions; row 3 repeats a shell, row 5
          // overlaps two.
          std::array<int, 4> o = {6 * ((i + j) % 6), 6 * ((i + j + 1) % 6), 6 * ((i + j + 3) % 6), 6 * ((i + j + 4) % 6)};
          if (i == 3) o[2] = o[0];
          if (i == 5) o[3] = o[1] + 1;
          b.offsets(i, j, o);
          for (int n = 0; n < b.slot(); ++n)
            b.x(i, n, j) = n % 11 == 0 ? 0.5 : n % 13 == 0 ? -0.5 : 4.0 * next();
        }
      }
      const bool s4one = sz[3] == 1;
      const Vec D = density(ncf, 1);
      const Vec F0 = density(ncf, 1, -2.0);
      struct Case {
        K one, many;
        double xfac;
      };
      const Case cases[] = {{s4one ? K::fock_s1 : K::fock_n1, s4one ? K::fock_sm : K::fock_nm, 1.0},
                            {K::coul_n1, s4one ? K::coul_sm : K::coul_nm, 0.0}};
      for (const Case& c : cases) {
        SCOPED_TRACE(kName[int(c.one)]);
        Vec F1 = F0, Fm = F0, want = F0;
        run(c.one, b, 1, F1, D);
        run(c.many, b, 1, Fm, D);
        direct_sum(b, map, 4.0, c.xfac, 1, D, D, want);
        EXPECT_EQ(F1, Fm);
        EXPECT_LT(xaltest::max_abs_diff(F1, want), 1e-13 * max_abs_v(want));
        EXPECT_GT(xaltest::max_abs_diff(F1, F0), 1.0);
      }
      Vec Fx1 = F0, Fxm = F0, want = F0;
      run_x(X::n1, 0.3, b, 1, Fx1, D);
      run_x(s4one ? X::sm : X::nm, 0.3, b, 1, Fxm, D);
      direct_sum(b, map, 4.0, 0.3, 1, D, D, want);
      EXPECT_EQ(Fx1, Fxm);
      EXPECT_LT(xaltest::max_abs_diff(Fx1, want), 1e-13 * max_abs_v(want));
    }
  }
}

// -------------------------------------------------------------- whole builds

// What a build needs from the basis of the job: shell table, primitive
// table, nuclei.
struct JobBasis {
  int ncs = 0, ncf = 0, na = 0;
  const int* inx = nullptr;
  const double* bas = nullptr;
  const double* nuc = nullptr;
};

JobBasis job_basis() {
  JobBasis b;
  b.ncs = xal::getivalf("ncs");
  b.ncf = xal::getivalf("ncf");
  b.na = xal::getivalf("na");
  b.inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(b.ncs)).data();
  b.bas = xal::bl(xal::getivalf("ibas"));
  b.nuc = xal::bl(xal::getivalf("inuc"));
  return b;
}

// Packed one-electron matrix of a kind, unpacked to ncf x ncf.
Vec one_electron(const JobBasis& b, int kind) {
  Vec p(size_t(b.ncf * (b.ncf + 1) / 2), 0.0), m(size_t(b.ncf * b.ncf));
  xal::inton(kind, b.na, p.data(), b.inx, 0, 0, b.bas, b.nuc, b.ncs);
  for (int i = 1; i <= b.ncf; ++i)
    for (int j = 1; j <= b.ncf; ++j) m[size_t((i - 1) * b.ncf + j - 1)] = p[size_t(tri(i, j))];
  return m;
}

// P = w C_occ C_occ^T (packed) from the core-Hamiltonian eigenvectors over
// nocc orbitals, half the nuclear charge (rounded) plus `extra`.
Vec core_density(const JobBasis& b, int extra = 0, double w = 2.0) {
  Vec H = one_electron(b, 1), S = one_electron(b, 0);
  double z = 0.0;
  for (int a = 0; a < b.na; ++a) z += b.nuc[5 * a];
  const int nocc = int(std::lround(z / 2.0)) + extra, n = b.ncf, itype = 1;
  Vec e(static_cast<size_t>(n)), work(static_cast<size_t>(64 * n));
  const int lw = int(work.size());
  int info = 0;
  dsygv_(&itype, "V", "U", &n, H.data(), &n, S.data(), &n, e.data(), work.data(), &lw, &info, 1, 1);
  EXPECT_EQ(info, 0);
  Vec P(size_t(n * (n + 1) / 2), 0.0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < nocc; ++k) s += H[size_t(k * n + i - 1)] * H[size_t(k * n + j - 1)];
      P[size_t(tri(i, j))] = w * s;
    }
  return P;
}

// J(Pt) - kx K(Ps), packed, from libint2's integrals over the job's basis.
Vec reference_gu(const JobBasis& b, const Vec& Pt, const Vec& Ps, double kx) {
  int n = 0;
  const Vec eri = xaltest::ref_basis_eri(b.ncs, b.inx, b.bas, n);
  EXPECT_EQ(n, b.ncf);
  const size_t N = size_t(n);
  auto g = [&](size_t a, size_t bb, size_t c, size_t d) { return eri[((a * N + bb) * N + c) * N + d]; };
  Vec G(Pt.size(), 0.0);
  for (size_t a = 0; a < N; ++a)
    for (size_t bb = 0; bb <= a; ++bb) {
      double s = 0.0;
      for (size_t c = 0; c < N; ++c)
        for (size_t d = 0; d < N; ++d) {
          const size_t cd = size_t(tri(int(c + 1), int(d + 1)));
          s += Pt[cd] * g(a, bb, c, d) - kx * Ps[cd] * g(a, c, bb, d);
        }
      G[size_t(tri(int(a + 1), int(bb + 1)))] = s;
    }
  return G;
}

// J(P) - kx K(P)/2.
Vec reference_g(const JobBasis& b, const Vec& P, double kx = 1.0) {
  return reference_gu(b, P, P, 0.5 * kx);
}

// The method of a build: functional number, exact-exchange fraction, shell.
struct Method {
  int functional = 0;
  double xfac = 0.0;
  bool closed = true;
};

// One Fock build of the job's basis at threshold thr for integral task code
// `task` (the task set up by twelopts, released afterwards). Open shell: P
// the alpha density, Pb the beta one, the beta matrix into Fb.
// With a storage threshold `store` > 0 the integrals are stored first (the
// deck's memory card says where) and the stored files removed afterwards.
Vec build(const JobBasis& b, const Vec& P, double thr, int task = 1, Method m = {},
          const Vec* Pb = nullptr, Vec* Fb = nullptr, double store = 0.0) {
  xal::mmark();
  xal::TwelOpts o;
  o.thresh = thr;
  o.task = 1;
  o.storage_flag = store > 0.0 ? 1 : 0;
  xal::twelopts(o);
  EXPECT_EQ(o.mode, store > 0.0 ? "semi-direct" : "full-direct");
  std::vector<int> labels(size_t(std::max(o.maxlabels, 1)));
  if (store > 0.0) xal::pstore(o.nblocks, b.inx, store, labels.data());
  Vec F(P.size(), 0.0);
  xal::IntFockArgs a;
  a.functional = m.functional;
  a.xfac = m.xfac;
  a.closed = m.closed;
  a.nsupbl = o.nblocks;
  a.ncf = b.ncf;
  a.inx = b.inx;
  a.thr = thr;
  Vec Pt = P;
  a.dt = P.data();
  a.d = P.data();
  a.f = F.data();
  if (!m.closed) {
    for (size_t p = 0; p < Pt.size(); ++p) Pt[p] += (*Pb)[p];
    Fb->assign(P.size(), 0.0);
    a.dt = Pt.data();
    a.db = Pb->data();
    a.fb = Fb->data();
  }
  a.labels = labels.data();
  xal::fockbld(a, task);
  if (store > 0.0 && xal::getivalf("indisk") >= 1) xal::intfdel();
  xal::relmark();
  return F;
}

double max_abs(const Vec& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

using FockBuild = drvtest::ScfCardRun;

std::string water_deck(const std::string& basis) {
  return "geom=xal\n"
         "o  0.0  0.0    0.0\n"
         "h  0.0  0.757  0.587\n"
         "h  0.0 -0.757  0.587\n"
         "basis=" + basis + "\nscf\nstop\n";
}

std::string methane_deck(const std::string& basis) {
  return "geom=xal bohr noor\n"
         "c  0.0 0.0 0.0\n"
         "h  1.1859351879  1.1859351879  1.1859351879\n"
         "h -1.1859351879 -1.1859351879  1.1859351879\n"
         "h -1.1859351879  1.1859351879 -1.1859351879\n"
         "h  1.1859351879 -1.1859351879 -1.1859351879\n"
         "basis=" + basis + "\nscf\nstop\n";
}

std::string ammonia_deck(const std::string& basis) {
  return "geom=xal\n"
         "n  0.0     0.0     0.1173\n"
         "h  0.9377  0.0    -0.2737\n"
         "h -0.4689  0.8121 -0.2737\n"
         "h -0.4689 -0.8121 -0.2737\n"
         "basis=" + basis + "\nscf\nstop\n";
}

// fockbld against libint2 to 1e-12 of max |G|, with the molecule's symmetry
// and with symmetry switched off.
TEST_F(FockBuild, EqualsLibintWithAndWithoutSymmetry) {
  struct Case {
    const char* name;
    std::string deck;
    int nsym;
  };
  const Case cases[] = {{"water sto-3g", water_deck("sto-3g"), 3},
                        {"water 6-31g*", water_deck("6-31g*"), 3},
                        {"ammonia 6-31g**", ammonia_deck("6-31g**"), 1},
                        // super-blocks split into several calls
                        {"methane 6-31g**", methane_deck("6-31g**"), 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at_scf(c.deck, [&] {
      EXPECT_EQ(xal::getivalf("nsym"), c.nsym);
      const JobBasis b = job_basis();
      const Vec P = core_density(b);
      const Vec ref = reference_g(b, P);
      const double top = max_abs(ref);
      const Vec on = build(b, P, 1e-14);
      xal::symoff();
      const Vec off = build(b, P, 1e-14);
      xal::symon();
      const double e_on = xaltest::max_abs_diff(on, ref), e_off = xaltest::max_abs_diff(off, ref);
      EXPECT_LE(e_on, 1e-12 * top);
      EXPECT_LE(e_off, 1e-12 * top);
      std::printf("%s: ncf %d, max |G| %.3f, error %.2e (symmetry), %.2e (none)\n", c.name,
                  b.ncf, top, e_on / top, e_off / top);
    });
  }
}

// A check run computes no batch: the two-electron part stays zero and the
// build says so.
TEST_F(FockBuild, CheckRunSkipsTheTwoElectronPart) {
  at_scf(water_deck("sto-3g"), [&] {
    const JobBasis b = job_basis();
    const Vec P = core_density(b);
    xal::setival("chec", 1);
    const Vec F = build(b, P, 1e-10);
    EXPECT_EQ(max_abs(F), 0.0);
    xal::setival("chec", 0);
  });
  EXPECT_NE(out().find("the two-electron part of the Fock matrix is skipped"), std::string::npos);
}

// Task code 11 leaves threshold units and no symmetrisation: fockhalf of
// the symmetry-off raw matrix is the task-1 matrix.
TEST_F(FockBuild, TaskElevenLeavesThresholdUnits) {
  at_scf(water_deck("sto-3g"), [&] {
    const JobBasis b = job_basis();
    const Vec P = core_density(b);
    xal::symoff();
    const double thr = 1e-11;
    const Vec full = build(b, P, thr, 1);
    Vec raw = build(b, P, thr, 11);
    xal::symon();
    int ncf = b.ncf;
    for (int i = 1, p = 0; i <= ncf; ++i)
      for (int j = 1; j <= i; ++j, ++p) raw[size_t(p)] *= i == j ? thr : thr / 2;
    EXPECT_LE(xaltest::max_abs_diff(raw, full), 1e-14 * max_abs(full));
  });
}

// A functional without exact exchange builds J(P) alone (Coulomb kernels,
// screening word "coul"); a hybrid J(P) - xfac K(P)/2 (screening "fock"),
// both to 1e-12 of max |G| against libint2, with symmetry and without.
TEST_F(FockBuild, CoulombOnlyAndScaledExchange) {
  struct Case {
    const char* name;
    std::string deck;
    Method m;
    const char* scrwd;
  };
  const Case cases[] = {{"water 6-31g* coulomb", water_deck("6-31g*"), {1, 0.0, true}, "coul"},
                        {"water 6-31g* xfac 0.2", water_deck("6-31g*"), {20, 0.2, true}, "fock"},
                        {"methane 6-31g** xfac 0.27", methane_deck("6-31g**"), {21, 0.27, true},
                         "fock"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at_scf(c.deck, [&] {
      const JobBasis b = job_basis();
      const Vec P = core_density(b);
      const Vec ref = reference_g(b, P, c.m.xfac);
      const double top = max_abs(ref);
      for (bool sym : {true, false}) {
        if (!sym) xal::symoff();
        const Vec G = build(b, P, 1e-14, 1, c.m);
        if (!sym) xal::symon();
        EXPECT_EQ(xal::fock_scrwd(xal::exch_kind(c.m.functional, c.m.xfac)), c.scrwd);
        EXPECT_LE(xaltest::max_abs_diff(G, ref), 1e-12 * top) << "symmetry " << sym;
      }
    });
  }
}

// Open shell: Fa = J(Da + Db) - K(Da), Fb = J(Da + Db) - K(Db) against
// libint2 to 1e-12 of max |G|, with symmetry and without; the hybrid set
// scales exchange by xfac, the pure set leaves it out. Da over one orbital
// more than Db, so both exchange parts differ (for ammonia Db takes one of
// a degenerate pair, no longer symmetric: no symmetry there).
TEST_F(FockBuild, OpenShellEqualsLibint) {
  struct Case {
    const char* name;
    std::string deck;
    Method m;
    double kx;
    bool symmetric;
  };
  const Case cases[] = {
      {"water 6-31g* uhf", water_deck("6-31g*"), {0, 0.0, false}, 1.0, true},
      {"ammonia 6-31g** uhf", ammonia_deck("6-31g**"), {0, 0.0, false}, 1.0, false},
      {"water 6-31g* hybrid 0.25", water_deck("6-31g*"), {1, 0.25, false}, 0.25, true},
      {"water 6-31g* coulomb only", water_deck("6-31g*"), {1, 0.0, false}, 0.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at_scf(c.deck, [&] {
      const JobBasis b = job_basis();
      const Vec Pa = core_density(b, 1, 1.0), Pb = core_density(b, -1, 1.0);
      Vec Pt = Pa;
      for (size_t p = 0; p < Pt.size(); ++p) Pt[p] += Pb[p];
      const Vec ra = reference_gu(b, Pt, Pa, c.kx), rb = reference_gu(b, Pt, Pb, c.kx);
      const double top = std::max(max_abs(ra), max_abs(rb));
      for (bool sym : {true, false}) {
        if (sym && !c.symmetric) continue;
        if (!sym) xal::symoff();
        Vec Fb;
        const Vec Fa = build(b, Pa, 1e-14, 1, c.m, &Pb, &Fb);
        if (!sym) xal::symon();
        EXPECT_LE(xaltest::max_abs_diff(Fa, ra), 1e-12 * top) << "symmetry " << sym;
        EXPECT_LE(xaltest::max_abs_diff(Fb, rb), 1e-12 * top) << "symmetry " << sym;
      }
    });
  }
}

// Stored integrals (in memory, where part of the blocks is stored, and on
// disk) and the computed rest against libint2 to 1e-12 of max |G|: open
// shell Hartree-Fock, hybrid 0.25 and Coulomb only, the closed-shell
// hybrid on disk (every block stored), built at the storage threshold and
// at ten times it (the conversion by A/B). The open-shell screening
// maximum is that of (|Da| + |Db|) / 2.
TEST_F(FockBuild, StoredEqualsLibint) {
  struct Case {
    const char* name;
    const char* mem;
    Method m;
    double kx;
  };
  const Case cases[] = {
      {"in-core uhf", "%mem=8 core=3", {0, 0.0, false}, 1.0},
      {"in-core hybrid 0.25", "%mem=8 core=3", {1, 0.25, false}, 0.25},
      {"in-core coulomb only", "%mem=8 core=3", {1, 0.0, false}, 0.0},
      {"on-disk uhf", "%mem=8 disk=200", {0, 0.0, false}, 1.0},
      {"on-disk hybrid 0.25", "%mem=8 disk=200", {1, 0.25, false}, 0.25},
      {"on-disk coulomb only", "%mem=8 disk=200", {1, 0.0, false}, 0.0},
      {"on-disk closed hybrid 0.25", "%mem=8 disk=200", {1, 0.25, true}, 0.25}};
  const double A = 1e-13;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at_scf(std::string(c.mem) + "\n" + water_deck("6-31g*"), [&] {
      const JobBasis b = job_basis();
      const Vec Pa = core_density(b, 1, 1.0), Pb = core_density(b, -1, 1.0);
      Vec Pt = Pa;
      for (size_t p = 0; p < Pt.size(); ++p) Pt[p] += Pb[p];
      const Vec P = core_density(b);
      const Vec ra = c.m.closed ? reference_g(b, P, c.kx) : reference_gu(b, Pt, Pa, c.kx);
      const Vec rb = c.m.closed ? ra : reference_gu(b, Pt, Pb, c.kx);
      const double top = std::max(max_abs(ra), max_abs(rb));
      for (double thr : {A, 10 * A}) {
        Vec Fb;
        const Vec Fa = c.m.closed ? build(b, P, thr, 1, c.m, nullptr, nullptr, A)
                                  : build(b, Pa, thr, 1, c.m, &Pb, &Fb, A);
        EXPECT_GT(xal::intstore.nblocks, 0);
        EXPECT_LE(xaltest::max_abs_diff(Fa, ra), 1e-12 * top) << "threshold " << thr;
        if (!c.m.closed) {
          EXPECT_LE(xaltest::max_abs_diff(Fb, rb), 1e-12 * top) << "threshold " << thr;
        }
        std::printf("%s, threshold %.0e: %d blocks stored, error %.2e\n", c.name, thr,
                    xal::intstore.nblocks, xaltest::max_abs_diff(Fa, ra) / top);
      }
      if (!c.m.closed) {
        double s = 0.0;
        for (size_t p = 0; p < Pa.size(); ++p) s = std::max(s, 0.5 * (std::abs(Pa[p]) + std::abs(Pb[p])));
        xal::PassStats ps;
        xal::BlockState bs(xal::twelcom, ps);
        std::vector<double> maxima(size_t(b.ncs) * size_t(b.ncs));
        std::vector<int> work(size_t(b.ncf));
        xal::pair_maxima(bs, b.inx, b.ncf, b.ncs, Pa.data(), Pb.data(), maxima.data(), work.data());
        EXPECT_NEAR(bs.denmax, s * s, 1e-14 * s * s);
      }
    });
    EXPECT_NE(out().find(c.mem[7] == 'c' ? " in-core stored integrals=" : " on-disk stored integrals="),
              std::string::npos);
  }
}

// With "-tim" the timing file gets the build's lines.
TEST_F(FockBuild, TimingFileLines) {
  at_scf(water_deck("sto-3g"), [&] {
    const JobBasis b = job_basis();
    build(b, core_density(b), 1e-10);
  }, {"XALv33", "job.inp", "-tim"});
  const auto lines = drvtest::lines_of(file("job.tim"));
  auto has = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  };
  EXPECT_TRUE(has("  In the int_fock routine : scf type is full-direct"));
  EXPECT_TRUE(has(" " + std::string(53, '-')));
  EXPECT_TRUE(has("screening of shell quartets with threshold=     1.0000E-10"));
  EXPECT_TRUE(has("  contracted level :  total="));
  EXPECT_TRUE(has("  Timie for rec.int+Fock builder: cpu="));
  EXPECT_TRUE(has("  Timie for recalculating inetg.: cpu="));
  EXPECT_TRUE(has("  no of recalculated blocks="));
}

// Bases laid out by hand (no symmetry): segmented s and p with spherical d
// and a general contraction, no sp shell; a Cartesian f shell, whose
// (ff|ff) and (ff|fd) quartets go through fock_big.
class HandBasisBuild : public xaltest::TaskJob {};

TEST_F(HandBasisBuild, EqualsLibint) {
  using xaltest::ShellSpec;
  using Centres = std::vector<std::array<double, 3>>;
  struct Case {
    const char* name;
    Centres centres;
    std::vector<ShellSpec> shells;
  };
  const Case cases[] = {
      {"s p spherical d, general s",
       {{0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {0.0, -1.4309, -0.9}},
       {{1, 1, {130.7, 23.8, 6.44, 1.2}, {{0.154, 0.535, 0.445, 0.02}, {-0.03, -0.1, 0.3, 0.8}}},
        {1, 2, {3.42, 0.62}, {{0.154, 0.535}}},
        {1, 3, {3.42, 0.62, 0.17}, {{0.154, 0.535, 0.4}}},
        {2, 1, {5.03, 1.17, 0.38}, {{0.156, 0.608, 0.392}}},
        {2, 2, {0.75}, {{1.0}}},
        {4, 1, {0.8, 2.1}, {{0.6, 0.4}}},
        {4, 3, {1.1}, {{1.0}}}}},
      {"sp shells of two elements",
       {{0.0, 0.0, 0.0}, {0.0, 0.0, 2.3}},
       {{3, 1, {5.03, 1.17, 0.38}, {{-0.1, 0.4, 0.7}, {0.156, 0.608, 0.392}}},
        {3, 2, {3.78, 0.88, 0.29}, {{-0.12, 0.45, 0.68}, {0.15, 0.59, 0.41}}}}},
      {"s p d6 f10",
       {{0.0, 0.1, 0.0}, {0.2, -0.3, 1.9}},
       {{1, 1, {4.1, 0.9}, {{0.4, 0.7}}},
        {2, 2, {1.3, 0.35}, {{0.5, 0.6}}},
        {5, 1, {0.9}, {{1.0}}},
        {7, 2, {1.4, 0.6}, {{0.3, 0.8}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xal::mmark();
    xaltest::BlockBasis bb = xaltest::make_block_basis(c.centres, c.shells);
    const int ictr = xaltest::store_task_basis(bb, int(c.centres.size()));
    xal::setival("lcore", 400000);
    xal::setival("nsym", 0);
    xal::setrval("ithr", 1e-12);  // the one-electron screening of the core Hamiltonian
    const JobBasis b = job_basis();
    EXPECT_EQ(b.inx, xal::pool_ints(ictr, 1).data());
    const Vec P = core_density(b);
    const Vec ref = reference_g(b, P);
    const Vec G = build(b, P, 1e-14);
    const double top = max_abs(ref), err = xaltest::max_abs_diff(G, ref);
    EXPECT_LE(err, 1e-12 * top);
    std::printf("%s: ncf %d, max |G| %.3f, error %.2e\n", c.name, b.ncf, top, err / top);
    xal::relmark();
  }
}

}  // namespace
