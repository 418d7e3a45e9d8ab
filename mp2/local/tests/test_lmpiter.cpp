// The local MP2 iterations.
//  LmpOrbitals.*   the domain orbitals of the three producers are
//      orthonormal in the domain overlap and diagonalise the domain Fock
//      matrix with ascending energies; the near-singular cases
//  LmpUpdate.*     the updates against the closed forms with identity
//      orbitals; the zero-denominator stop
//  LmpEnergy.*     pener's closed forms and its bounds
//  LmpSymSign.*    the sign cases of lmsymsgn
//  LmpLayout.*     lmampdim offsets with and without image pairs; the file
//      rule of the weak records
//  LmpRuns.*       whole decks: the invariances (symmetry, kernels, in core
//      or files), the kernel forms and amplitude stores bit for bit, the
//      upper bound of restricted domains against the canonical MP2 card
//      (also with weak pairs), a distant pair weak against the same pair
//      strong and its R^-6 fall-off, iterated weak pairs against frozen
//      ones, the amplitude file count, no convergence; the energy of
//      restricted domains against a dense solution of the same equations
//      written out here
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/linalg.h"
#include "framework/units.h"
#include "integrals/engine/cpufeat.h"
#include "jobfiles/matstore.h"
#include "mp2/local/lmiter.h"
#include "mp2/local/lmpiterate.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

// C^T M C with C n x m.
Vec ctmc(const Vec& C, const Vec& M, int n, int m) {
  Vec out(std::size_t(m * m), 0.0);
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b) {
      double s = 0.0;
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          s += C[std::size_t(r + a * n)] * M[std::size_t(r + c * n)] * C[std::size_t(c + b * n)];
      out[std::size_t(a + b * m)] = s;
    }
  return out;
}

// A random orthogonal matrix (Gram-Schmidt) times diag(lam) times its
// transpose.
Vec spd(const Vec& lam, unsigned seed) {
  const int n = int(lam.size());
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec Q(std::size_t(n * n));
  for (double& x : Q) x = u(g);
  for (int c = 0; c < n; ++c) {
    for (int p = 0; p < c; ++p) {
      double d = 0.0;
      for (int r = 0; r < n; ++r) d += Q[std::size_t(r + c * n)] * Q[std::size_t(r + p * n)];
      for (int r = 0; r < n; ++r) Q[std::size_t(r + c * n)] -= d * Q[std::size_t(r + p * n)];
    }
    double s = 0.0;
    for (int r = 0; r < n; ++r) s += Q[std::size_t(r + c * n)] * Q[std::size_t(r + c * n)];
    for (int r = 0; r < n; ++r) Q[std::size_t(r + c * n)] /= std::sqrt(s);
  }
  Vec S(std::size_t(n * n), 0.0);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < n; ++k)
        S[std::size_t(r + c * n)] += Q[std::size_t(r + k * n)] * lam[std::size_t(k)] * Q[std::size_t(c + k * n)];
  return S;
}

Vec symmetric(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec F(std::size_t(n * n));
  for (int c = 0; c < n; ++c)
    for (int r = 0; r <= c; ++r) F[std::size_t(r + c * n)] = F[std::size_t(c + r * n)] = u(g) + (r == c ? 2.0 * r : 0.0);
  return F;
}

std::vector<std::int16_t> iota_list(int n) {
  std::vector<std::int16_t> l(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) l[std::size_t(k)] = std::int16_t(k + 1);
  return l;
}

void expect_pseudocanonical(const xal::LmpOrbs& o, const Vec& S, const Vec& F, const std::string& what) {
  SCOPED_TRACE(what);
  const Vec cs = ctmc(o.c, S, o.n, o.m), cf = ctmc(o.c, F, o.n, o.m);
  // relative to the largest energy: a near-singular overlap makes them large
  double scale = 1.0;
  for (double e : o.eps) scale = std::max(scale, std::fabs(e));
  for (int a = 0; a < o.m; ++a)
    for (int b = 0; b < o.m; ++b) {
      EXPECT_NEAR(cs[std::size_t(a + b * o.m)], a == b ? 1.0 : 0.0, 1e-10 * scale) << a << "," << b;
      EXPECT_NEAR(cf[std::size_t(a + b * o.m)], a == b ? o.eps[std::size_t(a)] : 0.0, 1e-10 * scale) << a << "," << b;
    }
  for (int a = 1; a < o.m; ++a) EXPECT_LE(o.eps[std::size_t(a - 1)], o.eps[std::size_t(a)]);
}

class LmpUnit : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(100000);
  }
};
using LmpOrbitals = LmpUnit;
using LmpUpdate = LmpUnit;
using LmpEnergy = LmpUnit;

TEST_F(LmpOrbitals, PseudoCanonical) {
  // a domain of 4 out of 7 functions, well conditioned
  const int nb = 7;
  const Vec S = spd({0.3, 0.5, 0.8, 1.0, 1.2, 1.7, 2.5}, 11), F = symmetric(nb, 12);
  const std::vector<std::int16_t> list = {2, 3, 5, 7};
  const int n = 4;
  Vec Sd(16), Fd(16);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) {
      Sd[std::size_t(r + c * n)] = S[std::size_t(list[std::size_t(r)] - 1 + (list[std::size_t(c)] - 1) * nb)];
      Fd[std::size_t(r + c * n)] = F[std::size_t(list[std::size_t(r)] - 1 + (list[std::size_t(c)] - 1) * nb)];
    }
  const xal::LmpOrbs a = xal::lmdomorb(S.data(), F.data(), nb, list, n, "test");
  EXPECT_EQ(a.m, n);
  expect_pseudocanonical(a, Sd, Fd, "lmdomorb");
  int dropped = 0;
  const xal::LmpOrbs b = xal::lmdomorbr(S.data(), F.data(), nb, list, n, dropped);
  EXPECT_EQ(b.m, n);
  EXPECT_EQ(dropped, 0);
  expect_pseudocanonical(b, Sd, Fd, "lmdomorbr");
  // the same orbital energies from both
  for (int k = 0; k < n; ++k) EXPECT_NEAR(a.eps[std::size_t(k)], b.eps[std::size_t(k)], 1e-10);
}

TEST_F(LmpOrbitals, NearSingularDomains) {
  const int n = 5;
  const Vec F = symmetric(n, 5);
  const std::vector<std::int16_t> list = iota_list(n);
  struct Case {
    double low;
    bool warns;   // lmdomorb's warning (below 1e-7)
    int dropped;  // lmdomorbr drops below 1e-6
  };
  for (const Case c : {Case{5e-8, true, 1}, Case{1e-6, false, 0}, Case{2e-7, false, 1}}) {
    SCOPED_TRACE(c.low);
    // diagonal overlap: the eigenvalues are exactly the diagonal
    Vec S(std::size_t(n * n), 0.0);
    const double lam[n] = {c.low, 0.4, 0.9, 1.1, 1.6};
    for (int k = 0; k < n; ++k) S[std::size_t(k + k * n)] = lam[k];
    const xal::LmpOrbs a = xal::lmdomorb(S.data(), F.data(), n, list, n, "test");
    EXPECT_EQ(a.m, n);
    expect_pseudocanonical(a, S, F, "lmdomorb");
    // the lowest overlap eigenvalue kept with the orbitals (a recurring
    // domain prints its warning again from it)
    EXPECT_NEAR(a.smin, c.low, 1e-12 * c.low);
    EXPECT_EQ(a.smin < 1e-7, c.warns);
    int dropped = 0;
    const xal::LmpOrbs b = xal::lmdomorbr(S.data(), F.data(), n, list, n, dropped);
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(b.m, n - c.dropped);
    expect_pseudocanonical(b, S, F, "lmdomorbr");
  }
  // a zero eigenvalue stops in lmsmhalf, naming the domain
  Vec S(std::size_t(n * n), 0.0);
  for (int k = 1; k < n; ++k) S[std::size_t(k + k * n)] = 1.0;
  const xal::Termination t = xaltest::expect_termination([&] { xal::lmdomorb(S.data(), F.data(), n, list, n, "pair 3,1"); });
  EXPECT_EQ(t.status, 1);
}

TEST_F(LmpUpdate, ClosedForms) {
  // identity orbitals: dT = -R / (e_a + e_b + shift), weak: -2 R / (...)
  const int n = 3;
  xal::LmpOrbs o;
  o.n = o.m = n;
  o.c.assign(std::size_t(n * n), 0.0);
  for (int k = 0; k < n; ++k) o.c[std::size_t(k + k * n)] = 1.0;
  o.eps = {0.2, 0.7, 1.5};
  const double shift = 1.1;  // -f_ii - f_jj
  Vec R0 = {0.3, -0.1, 0.05, 0.2, 0.4, -0.3, 0.01, 0.02, -0.6};
  Vec R = R0, W = R0;
  const double big = xal::lmupdsq(R, o, shift, 2, 1);
  const double bigw = xal::pairorbs(W, o, o, shift, 2, 1);
  double want = 0.0;
  for (int b = 0; b < n; ++b)
    for (int a = 0; a < n; ++a) {
      const double d = -R0[std::size_t(a + b * n)] / (o.eps[std::size_t(a)] + o.eps[std::size_t(b)] + shift);
      EXPECT_NEAR(R[std::size_t(a + b * n)], d, 1e-14);
      EXPECT_NEAR(W[std::size_t(a + b * n)], 2.0 * d, 1e-14);
      want = std::max(want, std::fabs(d));
    }
  EXPECT_NEAR(big, want, 1e-14);
  EXPECT_NEAR(bigw, 2.0 * want, 1e-14);
  // rotated orbitals: the same change back in the functions, the largest
  // change in the orbital basis; a zero block stays zero
  const Vec S = spd({0.6, 1.0, 1.4}, 3), F = symmetric(n, 4);
  const std::vector<std::int16_t> list = iota_list(n);
  const xal::LmpOrbs p = xal::lmdomorb(S.data(), F.data(), n, list, n, "test");
  int dropped = 0;
  const xal::LmpOrbs q = xal::lmdomorbr(S.data(), F.data(), n, list, n, dropped);
  Vec Ra = R0, Rb = R0;
  const double ba = xal::lmupdsq(Ra, p, 10.0, 1, 1), bb = xal::lmupdre(Rb, q, 10.0, 1, 1);
  for (int k = 0; k < n * n; ++k) EXPECT_NEAR(Ra[std::size_t(k)], Rb[std::size_t(k)], 1e-12);
  EXPECT_NEAR(ba, bb, 1e-12);
  Vec Z(std::size_t(n * n), 0.0);
  EXPECT_EQ(xal::lmupdsq(Z, p, 10.0, 1, 1), 0.0);
  for (double z : Z) EXPECT_EQ(z, 0.0);
}

TEST_F(LmpUpdate, ZeroDenominatorStops) {
  xal::LmpOrbs o;
  o.n = o.m = 1;
  o.c = {1.0};
  o.eps = {0.5};
  Vec R = {0.2};
  const xal::Termination t = xaltest::expect_termination([&] { xal::lmupdsq(R, o, -1.0, 3, 2); });
  EXPECT_EQ(t.status, 1);
  Vec W = {0.2};
  const xal::Termination u = xaltest::expect_termination([&] { xal::pairorbs(W, o, o, -1.0, 3, 2); });
  EXPECT_EQ(u.status, 1);
}

TEST_F(LmpEnergy, Pener) {
  // 1 x 1 blocks: e = 2(2 - delta) (K - K/2) T = (2 - delta) K T
  struct Case {
    int i, j;
    double K, T;
    bool stops;
  };
  const Case cases[] = {
      {2, 1, 1.0, -0.25, false},  // e = -0.5 exactly: accepted
      {2, 1, 1.0, -0.2500001, true},
      {2, 1, 1.0, 5e-8, false},   // e = 1e-7 exactly: accepted
      {2, 1, 1.0, 1e-7, true},    // 2e-7 stops
      {1, 1, 1.0, -0.3, false},   // e = -0.3
      {2, 1, 1.0, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.T);
    Vec K = {c.K};
    const Vec T = {c.T};
    const double want = (c.i == c.j ? 1.0 : 2.0) * c.K * c.T;
    if (c.stops) {
      const xal::Termination t = xaltest::expect_termination([&] { xal::pener(1, c.i, c.j, K.data(), T.data(), 1, 0); });
      EXPECT_EQ(t.status, 1);
    } else {
      EXPECT_EQ(xal::pener(1, c.i, c.j, K.data(), T.data(), 1, 0), want);
    }
  }
  // i = j with K and T symmetric: e = sum K T; i != j: 4 sum (K - K^T/2) T
  Vec K = {0.3, 0.1, 0.1, 0.2}, K2 = {0.3, 0.1, 0.05, 0.2};
  const Vec T = {-0.1, -0.02, -0.02, -0.05}, U = {-0.1, -0.03, -0.01, -0.05};
  EXPECT_NEAR(xal::pener(1, 1, 1, K.data(), T.data(), 2, 0), 0.3 * -0.1 + 2 * 0.1 * -0.02 + 0.2 * -0.05, 1e-15);
  const double want = 4.0 * ((0.3 - 0.15) * -0.1 + (0.1 - 0.025) * -0.03 + (0.05 - 0.05) * -0.01 + (0.2 - 0.1) * -0.05);
  EXPECT_NEAR(xal::pener(1, 2, 1, K2.data(), U.data(), 2, 0), want, 1e-15);
  // a weak block holds W = 2T (its update is -2R/D): the pair energy
  // 4 sum K T of a distant pair is 2 sum K W
  const Vec ones = {1.0, 1.0, 1.0}, zeros = {0.0, 0.0, 0.0};
  EXPECT_EQ(xal::pairdot4(ones.data(), ones.data(), 3), 6.0);
  EXPECT_EQ(xal::pairdot4(zeros.data(), ones.data(), 3), 0.0);
}

TEST(LmpSymSign, Cases) {
  // three functions; funimg (7 per function): operation 1 keeps every sign,
  // operation 2 flips function 2 only
  std::vector<int> funimg(21, 0);
  for (int f = 1; f <= 3; ++f) {
    funimg[std::size_t(7 * (f - 1))] = f;
    funimg[std::size_t(1 + 7 * (f - 1))] = f == 2 ? -f : f;
  }
  const std::vector<std::int16_t> list = {1, 2, 3};
  const Vec A0 = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    int op, s;
    bool trans;
  };
  for (const Case c : {Case{1, 1, false}, Case{1, -1, false}, Case{2, 1, false}, Case{2, -1, true}}) {
    Vec A = A0;
    xal::lmsymsgn(A.data(), 3, list, funimg.data(), c.op, c.s, c.trans);
    for (int col = 0; col < 3; ++col)
      for (int r = 0; r < 3; ++r) {
        const int sr = c.op == 2 && r == 1 ? -1 : 1, sc = c.op == 2 && col == 1 ? -1 : 1;
        const double v = c.s * sr * sc * A0[std::size_t(r + 3 * col)];
        const std::size_t at = c.trans ? std::size_t(col + 3 * r) : std::size_t(r + 3 * col);
        EXPECT_EQ(A[at], v) << c.op << " " << c.s << " " << r << "," << col;
      }
  }
  Vec none;
  xal::lmsymsgn(none.data(), 0, list, funimg.data(), 2, -1, true);  // n = 0: nothing
}

TEST(LmpLayout, Offsets) {
  std::vector<std::int64_t> off;
  // no images: total - 1 is the formal sum of n^2
  EXPECT_EQ(xal::lmampdim(std::vector<int>{3, 2, 4}, std::vector<int>{1, 2, 3}, off, 1), 9 + 4 + 16 + 1);
  EXPECT_EQ(off, (std::vector<std::int64_t>{0, 9, 13}));
  // an image (unique number 0) takes the running offset and no space
  EXPECT_EQ(xal::lmampdim(std::vector<int>{3, 3, 2, 2}, std::vector<int>{1, 0, 2, 3}, off, 1), 9 + 4 + 4 + 1);
  EXPECT_EQ(off, (std::vector<std::int64_t>{0, 9, 9, 13}));
}

TEST(LmpLayout, WeakRecordFileRule) {
  // blocks of 6 reals from f = 1, s = 0: with a limit of 10 the second
  // record moves to the next file, with 12 it stays (equality stays)
  struct Case {
    double limit;
    int first, second;
  };
  for (const Case c : {Case{10.0, 1, 2}, Case{12.0, 1, 1}}) {
    xal::LmpSeqFiles f;
    f.u0 = 40;
    f.nfiles = 2;
    EXPECT_EQ(f.next_words(6.0, c.limit), 40 + c.first) << c.limit;
    EXPECT_EQ(f.next_words(6.0, c.limit), 40 + c.second) << c.limit;
  }
}

void axpy(const Vec& x, double f, Vec& y) {
  for (std::size_t k = 0; k < x.size(); ++k) y[k] += f * x[k];
}

// Whole decks through the lmp2 card.
const std::string kWater = "O 0.0 0.0 0.1173\nH 0.0 0.7572 -0.4692\nH 0.0 -0.7572 -0.4692\n";
const std::string kEthylene =
    "C 0.0 0.0 0.6695\nC 0.0 0.0 -0.6695\nH 0.0 0.9289 1.2321\nH 0.0 -0.9289 1.2321\nH 0.0 0.9289 -1.2321\n"
    "H 0.0 -0.9289 -1.2321\n";

struct LimitsGuard {
  xal::LmpIterLimits saved = xal::lmp_iter_limits();
  ~LimitsGuard() { xal::lmp_iter_limits() = saved; }
};

class LmpRuns : public drvtest::DriverRun {
 protected:
  // The result of the lmp2 card (and, with mp2, the canonical run first).
  xal::LmpIterResult lmp2(const std::string& geom, const std::string& card, const std::string& geo = "",
                          const std::string& basis = "6-31g*", int status = 0) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    const xal::Termination t = run("%mem=20\ntitl t\ngeom=xal noor" + geo + "\n" + geom + "\nbasis=" + basis +
                                   "\nscf thre=10 loca=boys\n" + card + "\nstop\n");
    EXPECT_EQ(t.status, status) << out();
    return xal::lmp_last_result();
  }
  // the canonical correlation energy of the mp2 card
  double canonical(const std::string& geom, const std::string& basis = "6-31g*") {
    xaltest::reset_program_state();
    xal::reset_module_table();
    const xal::Termination t =
        run("%mem=20\ntitl t\ngeom=xal noor\n" + geom + "\nbasis=" + basis + "\nscf thre=10 loca=boys\nmp2\nstop\n");
    EXPECT_EQ(t.status, 0) << out();
    for (const std::string& l : drvtest::lines_of(out()))
      if (l.find("MP2 correlation energy   =") != std::string::npos) return std::stod(l.substr(l.find('=') + 1));
    ADD_FAILURE() << "no canonical energy";
    return 0.0;
  }
};

TEST_F(LmpRuns, Invariances) {
  struct Case {
    const char* name;
    std::string geom, card;
  };
  const Case cases[] = {
      // the updates go into the store pair by pair, so the order of the
      // pairs (other with symmetry) changes the path: converged energies
      {"water default domains", kWater, "lmp2 nowe clim=1e-9"},
      {"water canonical limit", kWater, "lmp2 full epsi=(12,11) thre=(8,12,12) nrem clim=1e-9"},
      {"ethylene D2h", kEthylene, "lmp2 nowe clim=1e-9"},
      {"water dimer with weak pairs",
       kWater + "O 3.0 0.0 0.1173\nH 3.0 0.7572 -0.4692\nH 3.0 -0.7572 -0.4692\n", "lmp2 epsi=(6,4) clim=1e-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const xal::LmpIterResult r0 = lmp2(c.geom, c.card);
    const double ref = r0.estrong;
    ASSERT_LT(ref, -0.1) << out();
    struct Variant {
      const char* what;
      std::string extra, geo;
    };
    for (const Variant& v : {Variant{"symmetry off", "", " symm=0"}, Variant{"pair kernels", " tcou", ""},
                             Variant{"in core", " coro", ""}, Variant{"pair kernels, in core, no symmetry", " tcou coro", " symm=0"}}) {
      SCOPED_TRACE(v.what);
      const xal::LmpIterResult r = lmp2(c.geom, c.card + v.extra, v.geo);
      EXPECT_TRUE(r.converged);
      EXPECT_NEAR(r.estrong, ref, 1e-7);
      EXPECT_NEAR(r.eweak, r0.eweak, 1e-7);
    }
    if (std::string(c.name).find("weak") != std::string::npos) {
      EXPECT_LT(r0.eweak, 0.0);
    }
  }
}

TEST_F(LmpRuns, KernelFormsAndStoresAgree) {
  // the iterations' kernels in every form the processor has (the form set
  // from the iterations on) and the amplitudes in core, on one file or on
  // eleven give the same energies bit for bit: a water dimer in a general
  // orientation (weak pairs, blocks added plain and transposed) and
  // ethylene D2h (image blocks with their signs)
  LimitsGuard guard;
  // each run from its own SCF guess: no earlier job's files
  const auto fresh = [this] {
    for (const auto& f : std::filesystem::directory_iterator(dir))
      if (f.is_regular_file()) std::filesystem::remove(f.path());
  };
  const std::string dimer =
      "O 0.044217 0.096966 0.049007\nH -0.827154 -0.023737 -0.329778\nH 0.473419 -0.751995 -0.062276\n"
      "O 1.085005 0.973610 -2.624615\nH 0.213634 0.852907 -3.003400\nH 1.514207 0.124649 -2.735898\n";
  struct Case {
    std::string geom, card, geo;
  };
  for (const Case& c : {Case{dimer, "lmp2 epsi=(6,4) clim=1e-9", " symm=0"}, Case{kEthylene, "lmp2 clim=1e-9", ""}}) {
    SCOPED_TRACE(c.card);
    fresh();
    const xal::LmpIterResult r0 = lmp2(c.geom, c.card, c.geo);
    ASSERT_LT(r0.estrong, -0.1) << out();
    double bytes = 0.0;  // of the amplitude records: "munik=" munik, record, word, bytes
    for (const std::string& l : drvtest::lines_of(out()))
      if (l.find("munik=") != std::string::npos) {
        std::istringstream is(l.substr(l.find('=') + 1));
        double munik = 0.0, record = 0.0, word = 0.0;
        is >> munik >> record >> word >> bytes;
      }
    ASSERT_GT(bytes, 0.0) << out();
    const auto same = [&](const xal::LmpIterResult& r) {
      EXPECT_EQ(r.estrong, r0.estrong);
      EXPECT_EQ(r.eweak, r0.eweak);
    };
    for (const xal::KernelForm f : xal::kKernelForms) {
      if (!xal::kernel_form_allowed(f)) continue;
      SCOPED_TRACE(xal::kernel_form_name(f));
      std::optional<xal::KernelFormScope> form;
      xal::lmp_iter_limits().inspect = [&form, f](const xal::LmpIterArgs&) { form.emplace(f); };
      fresh();
      const xal::LmpIterResult r = lmp2(c.geom, c.card, c.geo);
      form.reset();
      xal::lmp_iter_limits().inspect = nullptr;
      same(r);
    }
    fresh();
    same(lmp2(c.geom, c.card + " coro", c.geo));
    xal::lmp_iter_limits().maxtij = bytes / 10.5;
    fresh();
    same(lmp2(c.geom, c.card, c.geo));
    EXPECT_NE(out().find(" 11 files needed for amplitudes"), std::string::npos) << out();
    xal::lmp_iter_limits().maxtij = guard.saved.maxtij;
  }
}

TEST_F(LmpRuns, RestrictedDomainsAboveCanonical) {
  // default domains without weak pairs minimise over a smaller space
  const std::string dimer = kWater + "O 3.0 0.0 0.1173\nH 3.0 0.7572 -0.4692\nH 3.0 -0.7572 -0.4692\n";
  struct Case {
    std::string geom, card;
    double fraction;  // recovered at least (the default domains most of it)
  };
  for (const Case& c : {Case{kWater, "lmp2 nowe", 0.95}, Case{kEthylene, "lmp2 nowe", 0.95},
                        Case{dimer, "lmp2 nowe", 0.95}, Case{kWater, "lmp2 nowe thre=(8,4,1.5)", 0.5},
                        Case{dimer, "lmp2 nowe thre=(8,5,3)", 0.5}}) {
    SCOPED_TRACE(c.card);
    const double e = lmp2(c.geom, c.card).estrong, ec = canonical(c.geom);
    EXPECT_GE(e, ec - 2e-6);
    EXPECT_GT(e / ec, c.fraction);
    std::printf("recovered %s: %.6f\n", c.card.c_str(), e / ec);
  }
  // with weak pairs: their first-order energy adds to a bound that holds
  // within the strong pairs' error and the weak estimates
  const std::string far = kWater + "O 5.0 0.0 0.1173\nH 5.0 0.7572 -0.4692\nH 5.0 -0.7572 -0.4692\n";
  for (const Case& c : {Case{dimer, "lmp2 epsi=(6,4)", 0.95}, Case{far, "lmp2", 0.95}}) {
    const std::string& card = c.card;
    SCOPED_TRACE(card);
    const xal::LmpIterResult r = lmp2(c.geom, card);
    const double ec = canonical(c.geom);
    ASSERT_LT(r.eweak, 0.0) << out();
    EXPECT_GE(r.estrong + r.eweak, ec - 2e-6);
    EXPECT_GT((r.estrong + r.eweak) / ec, c.fraction);
    std::printf("recovered %s with weak pairs: %.6f (strong %.6f)\n", card.c_str(), (r.estrong + r.eweak) / ec,
                r.estrong / ec);
  }
}

TEST_F(LmpRuns, WeakPairsAgainstStrong) {
  // two H2 molecules side by side: the pairs between them weak (their
  // energy below 5e-6 freezes them at first order), iterated to the end
  // (never frozen), and strong. The strong run's pairs between the
  // molecules give ESTRONG(strong) - ESTRONG(weak); the weak energy is
  // their multipole estimate, within a few per cent, closer as R grows,
  // and falls like R^-6.
  LimitsGuard guard;
  const double R[] = {10.0, 12.0, 16.0, 20.0};
  std::vector<double> weak, ratio;
  for (double r : R) {
    SCOPED_TRACE(r);
    const std::string x = std::to_string(r);
    const std::string geom = "H 0.0 0.0 0.0\nH 0.0 0.0 1.4\nH " + x + " 0.0 0.0\nH " + x + " 0.0 1.4\n";
    const auto run_h2 = [&](const std::string& card) { return lmp2(geom, card + " nofr clim=1e-9", " bohr symm=0", "6-31g"); };
    xal::lmp_iter_limits().wfreeze = 5.0e-6;
    const xal::LmpIterResult w = run_h2("lmp2 epsi=(12,4)"), s = run_h2("lmp2 epsi=(12,12)");
    xal::lmp_iter_limits().wfreeze = -1.0;
    const xal::LmpIterResult it = run_h2("lmp2 epsi=(12,4)");
    ASSERT_LT(w.eweak, 0.0) << out();
    EXPECT_EQ(s.eweak, 0.0);
    const double es = s.estrong - w.estrong;
    ASSERT_LT(es, 0.0);
    EXPECT_NEAR(w.eweak / es, 1.0, 0.05) << w.eweak << " " << es;
    EXPECT_TRUE(it.converged);
    EXPECT_NEAR(it.eweak, w.eweak, 0.02 * std::fabs(w.eweak));
    EXPECT_NEAR(it.estrong, w.estrong, 1e-7);
    std::printf("R=%.0f weak %.6e iterated %.6e strong %.6e ratio %.5f\n", r, w.eweak, it.eweak, es, w.eweak / es);
    weak.push_back(w.eweak);
    ratio.push_back(std::fabs(w.eweak / es - 1.0));
  }
  EXPECT_LT(ratio.back(), ratio.front());
  for (std::size_t k = 0; k + 1 < weak.size(); ++k) {
    const double slope = std::log(weak.back() / weak[k]) / std::log(R[3] / R[k]);
    EXPECT_NEAR(slope, -6.0, 0.3);
    std::printf("slope %.0f-%.0f bohr: %.3f\n", R[k], R[3], slope);
  }
}

TEST_F(LmpRuns, IteratedWeakPairsNearFrozen) {
  // water dimers whose weak pairs couple to the strong ones through the
  // occupied Fock matrix: iterated to the end (never frozen) they stay
  // by the frozen first-order answer, in core and on files
  LimitsGuard guard;
  const std::string dimer = kWater + "O 3.0 0.0 0.1173\nH 3.0 0.7572 -0.4692\nH 3.0 -0.7572 -0.4692\n";
  const std::string far = kWater + "O 5.0 0.0 0.1173\nH 5.0 0.7572 -0.4692\nH 5.0 -0.7572 -0.4692\n";
  struct Case {
    std::string geom, card;
  };
  for (const Case& c : {Case{dimer, "lmp2 epsi=(6,4) clim=1e-9"}, Case{dimer, "lmp2 epsi=(6,4) clim=1e-9 tcou coro"},
                        Case{far, "lmp2 clim=1e-9"}}) {
    SCOPED_TRACE(c.card);
    xal::lmp_iter_limits().wfreeze = 5.0e-6;
    const xal::LmpIterResult f = lmp2(c.geom, c.card);
    xal::lmp_iter_limits().wfreeze = -1.0;
    const xal::LmpIterResult r = lmp2(c.geom, c.card);
    ASSERT_LT(f.eweak, 0.0) << out();
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.eweak, f.eweak, 0.05 * std::fabs(f.eweak));
    EXPECT_NEAR(r.estrong, f.estrong, 0.05 * std::fabs(f.eweak));
    std::printf("%s: weak frozen %.8f iterated %.8f, strong %.8f %.8f\n", c.card.c_str(), f.eweak, r.eweak,
                f.estrong, r.estrong);
  }
}

TEST_F(LmpRuns, AmplitudeFilesAndNoConvergence) {
  LimitsGuard guard;
  // water default domains: maxdom^2 reals a record, munik records; nT =
  // int(1 + munik L / maxtij): 11 runs, 12 stops before any file is opened
  xal::lmp_iter_limits() = {};
  const double e = lmp2(kWater, "lmp2 nowe").estrong;
  int maxdom = 0, munik = 0;
  for (const std::string& l : drvtest::lines_of(out())) {
    if (l.find("max local domain: ") != std::string::npos) maxdom = std::stoi(l.substr(l.find(':') + 1));
    if (l.find("munik=") != std::string::npos) munik = std::stoi(l.substr(l.find('=') + 1));
  }
  ASSERT_GT(maxdom, 0);
  ASSERT_GT(munik, 0);
  const double total = double(maxdom) * maxdom * 8.0 * munik;
  xal::lmp_iter_limits().maxtij = total / 10.5;
  EXPECT_NEAR(lmp2(kWater, "lmp2 nowe").estrong, e, 1e-7);
  EXPECT_NE(out().find(" 11 files needed for amplitudes"), std::string::npos) << out();
  xal::lmp_iter_limits().maxtij = total / 11.5;
  lmp2(kWater, "lmp2 nowe", "", "6-31g*", 1);
  EXPECT_NE(out().find("too many files"), std::string::npos);
  for (const auto& f : std::filesystem::directory_iterator(dir / "scr"))
    EXPECT_EQ(f.path().string().find(".Tij"), std::string::npos) << f.path();
  // the limit of iterations: the pair list and summary in the last one,
  // "No Convergence EMP2=" and a normal return with a warning
  xal::lmp_iter_limits() = {};
  xal::lmp_iter_limits().maxiter = 3;
  const xal::LmpIterResult r = lmp2(kWater, "lmp2 nowe");
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.iterations, 3);
  EXPECT_NE(out().find("No Convergence EMP2="), std::string::npos);
  EXPECT_NE(out().find("      I    J    PAIR-ENERGY      MULTIPLICITY"), std::string::npos);
}

// The local MP2 equations of the program's own domains and K records,
// solved here as one dense linear system over full nbas matrices (no
// files, no symmetry, no kernels): R(ij) restricted to D(ij) of
// K + F T S + S T F - sum_k S (F_ik T_kj + F_kj T_ik) S = 0, T(ji) = T(ij)^T.
double dense_reference(const xal::LmpIterArgs& a) {
  const int nb = a.nbas, no = a.ncorr, ns = a.nstrong;
  const auto S = xal::matview("ovl"), F = xal::matview("fck"), Fo = xal::matview("floc");
  struct Pair {
    int i, j, n;
    std::vector<int> d;  // 0-based functions
    Vec K;
    std::size_t at;
  };
  std::vector<Pair> P(static_cast<std::size_t>(ns));
  std::size_t N = 0;
  for (int q = 1; q <= ns; ++q) {
    Pair& p = P[std::size_t(q - 1)];
    p.i = a.pairorbi[std::size_t(q - 1)];
    p.j = a.pairorbj[std::size_t(q - 1)];
    const int t = a.ndnum[std::size_t(q - 1)];
    const std::int16_t* l = t == 0 ? a.domlst.data() + std::size_t(nb) * std::size_t(p.i - 1)
                                   : a.ndlst.data() + std::size_t(nb) * std::size_t(t - 1);
    p.n = t == 0 ? a.domsiz[std::size_t(p.i - 1)] : a.ndsiz[std::size_t(t - 1)];
    for (int k = 0; k < p.n; ++k) p.d.push_back(l[k] - 1);
    p.at = N;
    N += std::size_t(p.n) * std::size_t(p.n);
  }
  // the K records: diagonal pairs, then the others, in pair order
  for (int f = 1; f <= a.kij->nfiles; ++f) xal::io::rewind(a.kij->u0 + f);
  xal::LmpSeqFiles kf = *a.kij;
  kf.file = 1;
  kf.words = 0.0;
  for (int pass = 0; pass < 2; ++pass)
    for (Pair& p : P)
      if ((p.i == p.j) == (pass == 0)) {
        p.K.resize(std::size_t(p.n * p.n));
        xal::lmrdrec(p.K.data(), p.n * p.n, kf.next(p.n));
      }
  const auto pair_of = [&](int r, int s) -> int {
    const std::size_t at = std::size_t(r - 1) + std::size_t(no) * std::size_t(s - 1);
    if (a.notstrong[at] != 0) return 0;
    return a.pairmap[std::size_t(a.pairidx[at] - 1)];
  };
  const std::size_t n2 = std::size_t(nb) * std::size_t(nb);
  // full T(r,s) from the unknowns x
  const auto full = [&](const Vec& x, int r, int s, Vec& T) {
    std::fill(T.begin(), T.end(), 0.0);
    const int q = pair_of(std::max(r, s), std::min(r, s));
    if (q == 0) return false;
    const Pair& p = P[std::size_t(q - 1)];
    for (int c = 0; c < p.n; ++c)
      for (int b = 0; b < p.n; ++b) {
        const double v = x[p.at + std::size_t(b + c * p.n)];
        const std::size_t rr = std::size_t(p.d[std::size_t(b)]), cc = std::size_t(p.d[std::size_t(c)]);
        if (r >= s) T[rr + cc * std::size_t(nb)] = v;
        else T[cc + rr * std::size_t(nb)] = v;
      }
    return true;
  };
  const auto prod = [nb](const double* A, const double* B, double* C, double f) {
    for (int c = 0; c < nb; ++c)
      for (int k = 0; k < nb; ++k) {
        const double b = f * B[k + c * nb];
        if (b == 0.0) continue;
        for (int r = 0; r < nb; ++r) C[r + c * nb] += A[r + k * nb] * b;
      }
  };
  // y = A x (the residual without K)
  const auto apply = [&](const Vec& x, Vec& y) {
    Vec T(n2), X(n2), Y(n2), Z(n2);
    for (const Pair& p : P) {
      std::fill(X.begin(), X.end(), 0.0);  // the sum inside S ... S
      full(x, p.i, p.j, T);
      std::fill(Y.begin(), Y.end(), 0.0);
      prod(F.data(), T.data(), Y.data(), 1.0);
      std::fill(Z.begin(), Z.end(), 0.0);
      prod(Y.data(), S.data(), Z.data(), 1.0);
      std::fill(Y.begin(), Y.end(), 0.0);
      prod(S.data(), T.data(), Y.data(), 1.0);
      prod(Y.data(), F.data(), Z.data(), 1.0);
      for (int k = 1; k <= no; ++k) {
        if (full(x, k, p.j, T)) axpy(T, -Fo[std::size_t(p.i - 1 + no * (k - 1))], X);
        if (full(x, p.i, k, T)) axpy(T, -Fo[std::size_t(k - 1 + no * (p.j - 1))], X);
      }
      std::fill(Y.begin(), Y.end(), 0.0);
      prod(S.data(), X.data(), Y.data(), 1.0);
      prod(Y.data(), S.data(), Z.data(), 1.0);
      for (int c = 0; c < p.n; ++c)
        for (int b = 0; b < p.n; ++b)
          y[p.at + std::size_t(b + c * p.n)] =
              Z[std::size_t(p.d[std::size_t(b)]) + std::size_t(p.d[std::size_t(c)]) * std::size_t(nb)];
    }
  };
  Vec A(N * N), x(N, 0.0), y(N);
  for (std::size_t c = 0; c < N; ++c) {
    x[c] = 1.0;
    apply(x, y);
    x[c] = 0.0;
    std::copy(y.begin(), y.end(), A.begin() + std::ptrdiff_t(c * N));
  }
  Vec b(N);
  for (const Pair& p : P)
    for (int k = 0; k < p.n * p.n; ++k) b[p.at + std::size_t(k)] = -p.K[std::size_t(k)];
  Vec vv(N);
  std::vector<int> indx(N);
  int d = 0, ier = 0;
  xal::ludecomp(A.data(), int(N), vv.data(), indx.data(), d, ier);
  EXPECT_EQ(ier, 0);
  xal::lusolve(A.data(), int(N), indx.data(), b.data());
  double e = 0.0;
  for (const Pair& p : P) {
    double s = 0.0;
    for (int c = 0; c < p.n; ++c)
      for (int r = 0; r < p.n; ++r)
        s += p.K[std::size_t(r + c * p.n)] *
             (b[p.at + std::size_t(r + c * p.n)] - 0.5 * b[p.at + std::size_t(c + r * p.n)]);
    e += (p.i == p.j ? 2.0 : 4.0) * s;
  }
  return e;
}

TEST_F(LmpRuns, DenseReferenceSolution) {
  // restricted domains (water 6-31G*, no symmetry): the
  // iterations' energy against the dense solution of the same equations
  LimitsGuard guard;
  double ref = 0.0;
  xal::lmp_iter_limits().inspect = [&ref](const xal::LmpIterArgs& a) { ref = dense_reference(a); };
  // a projected-truncation threshold of 10^-1.5 trims the domains to about
  // three quarters of the virtual space
  for (const char* card : {"lmp2 nowe clim=1e-9 thre=(8,4,1.5)", "lmp2 nowe clim=1e-9 thre=(8,4,1.5) tcou coro"}) {
    SCOPED_TRACE(card);
    ref = 0.0;
    const xal::LmpIterResult r = lmp2(kWater, card, " symm=0");
    EXPECT_EQ(out().find("100.0 % of full"), std::string::npos);
    ASSERT_LT(ref, -0.1);
    EXPECT_NEAR(r.estrong, ref, 2e-6);
  }
}

}  // namespace
