// The weight-derivative Hessian kernels (XCHesWAll(U), cwmphf(u),
// cwmpf(u)) on one batch of 80 points of a water atom (dft/tests/
// wkern_fixture.h), the other atoms moving their functions and weights:
//  Differences  HesXC blocks A <= B against four-point differences of
//               E = sum w F, FdXC (modes 1 and 3) against those of Vxc;
//               model and Becke weights, closed and open, local and
//               gradient-corrected; the grid atom's entries untouched
//  Modes        mode 1, mode 2 (pass holding the grid atom, its component
//               minus the others' sum) and mode 3 agree
//  Spin         equal spins: FdXC = FdXCB and the closed-shell HesXC
//  Edges        the grid atom on the wrong side of the pass, no kept
//               points, an empty list, WtD1 scaling, timers, the open-
//               shell switches of the second invariant derivatives
//  Screening    thrsh 1e-12 against 1e-30, a weight-dominated point too
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "dft/tests/wkern_fixture.h"
#include "tests/support/xaltest.h"

namespace {

using wkern::Batch;
using wkern::BatchSetup;
using wkern::Vec;
using wkern::Weights;

double maxabs(const Vec& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

class WeightKernels : public xaltest::FreshJob {};

const double kSt[4] = {-2, -1, 1, 2}, kCo[4] = {1, -8, 8, -1};

// Four-point differences (h = 1e-3): the second derivatives of E over the
// moving atoms' coordinates (3N, 3N, rows and columns of the grid atom
// left 0) and the first derivatives of Vxc (3N, npair [, beta]).
struct Diffs {
  Vec hes, dv;
};
Diffs differences(const Batch& b) {
  const double h = 1e-3;
  const int n = b.natoms(), n3 = 3 * n, gc = b.setup().gc;
  const Vec& x0 = b.coords();
  Diffs d;
  d.hes.assign(std::size_t(n3) * n3, 0.0);
  const std::size_t nv = b.reference(x0).v.size();
  d.dv.assign(std::size_t(n3) * nv, 0.0);
  auto at = [&](int r) { return r / 3 + 1; };
  const double e0 = b.reference(x0).e;
  for (int r = 0; r < n3; ++r) {
    if (at(r) == gc) continue;
    double dd = -30.0 * e0;
    for (int k = 0; k < 4; ++k) {
      const auto ref = b.reference(b.moved(x0, at(r), r % 3, kSt[k] * h));
      dd += (std::abs(kSt[k]) == 1 ? 16.0 : -1.0) * ref.e;
      for (std::size_t p = 0; p < nv; ++p) d.dv[std::size_t(r) + n3 * p] += kCo[k] * ref.v[p] / (12 * h);
    }
    d.hes[std::size_t(r) * (n3 + 1)] = dd / (12 * h * h);
    for (int c = r + 1; c < n3; ++c) {
      if (at(c) == gc) continue;
      double s = 0.0;
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) {
          const Vec x = b.moved(b.moved(x0, at(r), r % 3, kSt[k] * h), at(c), c % 3, kSt[l] * h);
          s += kCo[k] * kCo[l] * b.reference(x).e;
        }
      d.hes[std::size_t(r) + n3 * std::size_t(c)] = s / (144 * h * h);
    }
  }
  return d;
}

// FdXC of atom `atom` (from 1) of a pass first..last, component c, pair p.
double fd_at(const Vec& fd, int first, int last, int atom, int c, std::size_t p) {
  const std::size_t nc = std::size_t(last - first + 1);
  return fd[std::size_t(c) + 3 * (std::size_t(atom - first) + nc * p)];
}

void check_differences(const BatchSetup& s) {
  Batch b(s);
  const int n = b.natoms(), n3 = 3 * n, gc = s.gc;
  const double start = 0.25;  // what the kernels must leave alone stays
  const auto o = b.run(1, 1, n, start);
  const Diffs d = differences(b);
  const std::size_t np = b.ntri();
  double hm = maxabs(d.hes), fm = maxabs(d.dv), hw = 0.0, fw = 0.0;
  for (int c = 0; c < n3; ++c)
    for (int r = 0; r < n3; ++r) {
      const double got = o.hes[std::size_t(r) + n3 * std::size_t(c)];
      if (r / 3 > c / 3 || r / 3 + 1 == gc || c / 3 + 1 == gc) {
        EXPECT_EQ(got, start) << "row " << r << " column " << c;
        continue;
      }
      if (r > c) continue;  // the differences hold the upper triangle
      hw = std::max(hw, std::abs(got - start - d.hes[std::size_t(r) + n3 * std::size_t(c)]));
    }
  // Diagonal blocks are whole: their lower triangles equal the upper ones.
  for (int a = 0; a < n; ++a)
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < x; ++y)
        EXPECT_NEAR(o.hes[std::size_t(3 * a + x) + n3 * std::size_t(3 * a + y)],
                    o.hes[std::size_t(3 * a + y) + n3 * std::size_t(3 * a + x)], 1e-13 * hm);
  EXPECT_LE(hw, 1e-7 * hm);
  const auto fdcheck = [&](const Vec& fd, const Vec* fdb, int first, int last) {
    for (int atom = first; atom <= last; ++atom)
      for (int c = 0; c < 3; ++c)
        for (std::size_t p = 0; p < np; ++p) {
          const double ga = fd_at(fd, first, last, atom, c, p);
          if (atom == gc) {
            EXPECT_EQ(ga, start);
            continue;
          }
          const std::size_t r = std::size_t(3 * (atom - 1) + c);
          fw = std::max(fw, std::abs(ga - start - d.dv[r + n3 * p]));
          if (fdb) fw = std::max(fw, std::abs(fd_at(*fdb, first, last, atom, c, p) - start - d.dv[r + n3 * (np + p)]));
        }
  };
  fdcheck(o.fa, s.closed ? nullptr : &o.fb, 1, n);
  // Mode 3: the passes of one atom that leave the grid atom out.
  for (int atom = 1; atom <= n; ++atom) {
    if (atom == gc) continue;
    const auto o3 = b.run(3, atom, atom, start);
    fdcheck(o3.fa, s.closed ? nullptr : &o3.fb, atom, atom);
  }
  EXPECT_LE(fw, 1e-7 * fm);
  ::testing::Test::RecordProperty("id" + std::to_string(s.ifun) + (s.closed ? "C" : "U") +
                                      (s.wt == Weights::Model ? "m" : "b") + "_hes_fd",
                                  dftfix::sci(hw / hm) + " " + dftfix::sci(fw / fm));
  EXPECT_GT(hm, 1e-3);
  EXPECT_GT(fm, 1e-3);
}

struct DiffRow {
  int ifun;
  bool closed;
  Weights wt;
  bool zero_beta = false;
};

void run_rows(const std::vector<DiffRow>& rows) {
  for (const DiffRow& r : rows) {
    SCOPED_TRACE("id " + std::to_string(r.ifun) + (r.closed ? " closed" : " open") +
                 (r.wt == Weights::Model ? " model" : " Becke") + (r.zero_beta ? " no beta" : ""));
    BatchSetup s;
    s.ifun = r.ifun;
    s.closed = r.closed;
    s.wt = r.wt;
    s.zero_beta = r.zero_beta;
    check_differences(s);
  }
}

TEST_F(WeightKernels, DifferencesLocal) {
  run_rows({{2, true, Weights::Model}, {3, true, Weights::Becke}, {2, false, Weights::Becke},
            {3, false, Weights::Model}, {2, false, Weights::Model, true}});
}

TEST_F(WeightKernels, DifferencesGradientCorrected) {
  run_rows({{9, true, Weights::Model}, {18, true, Weights::Becke}, {20, true, Weights::Model},
            {24, true, Weights::Becke}, {9, false, Weights::Becke}, {18, false, Weights::Model},
            {20, false, Weights::Becke}, {24, false, Weights::Model}});
}

}  // namespace

namespace {

double rel(const Vec& a, const Vec& b) {
  double d = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d / std::max(maxabs(a), 1e-300);
}

// Mode 1, mode 2 over all atoms and the passes {1}, {2, 3} around grid
// atom 2 (modes 3 and 2) give the same FdXC per atom and the same HesXC;
// mode 2 gives the grid atom minus the sum of the others, so every pair's
// components sum to zero over the atoms.
TEST_F(WeightKernels, ModesAgree) {
  for (int id : {2, 9}) {
    for (bool closed : {true, false}) {
      SCOPED_TRACE("id " + std::to_string(id) + (closed ? " closed" : " open"));
      BatchSetup s;
      s.ifun = id;
      s.closed = closed;
      Batch b(s);
      const int n = b.natoms();
      const std::size_t np = b.ntri();
      const auto m1 = b.run(1, 1, n), m2 = b.run(2, 1, n), p1 = b.run(3, 1, 1), p23 = b.run(2, 2, 3);
      EXPECT_LE(rel(m1.hes, m2.hes), 1e-12);
      EXPECT_LE(rel(m1.hes, p23.hes), 1e-12);
      const double fm = maxabs(m1.fa);
      for (int spin = 0; spin < (closed ? 1 : 2); ++spin) {
        const Vec& f1 = spin ? m1.fb : m1.fa;
        const Vec& f2 = spin ? m2.fb : m2.fa;
        const Vec& g1 = spin ? p1.fb : p1.fa;
        const Vec& g23 = spin ? p23.fb : p23.fa;
        for (std::size_t p = 0; p < np; ++p)
          for (int c = 0; c < 3; ++c) {
            double sum = 0.0, others = 0.0;
            for (int atom = 1; atom <= n; ++atom) {
              const double v2 = fd_at(f2, 1, n, atom, c, p);
              sum += v2;
              if (atom == 2) {
                EXPECT_NEAR(fd_at(g23, 2, 3, 2, c, p), v2, 1e-12 * fm);
                continue;
              }
              others += fd_at(f1, 1, n, atom, c, p);
              EXPECT_NEAR(v2, fd_at(f1, 1, n, atom, c, p), 1e-12 * fm);
              const double vp = atom == 1 ? fd_at(g1, 1, 1, 1, c, p) : fd_at(g23, 2, 3, atom, c, p);
              EXPECT_NEAR(vp, fd_at(f1, 1, n, atom, c, p), 1e-12 * fm);
            }
            EXPECT_NEAR(sum, 0.0, 1e-13 * fm);
            EXPECT_NEAR(fd_at(f2, 1, n, 2, c, p), -others, 1e-12 * fm);
            EXPECT_EQ(fd_at(f1, 1, n, 2, c, p), 0.0);
          }
      }
    }
  }
}

// Open-shell kernels with D alpha = D beta = D / 2: FdXC = FdXCB and the
// closed-shell HesXC and FdXC, every mode.
TEST_F(WeightKernels, EqualSpinsGiveTheClosedShell) {
  for (int id : {3, 9, 24}) {
    SCOPED_TRACE("id " + std::to_string(id));
    BatchSetup sc;
    sc.ifun = id;
    BatchSetup so = sc;
    so.closed = false;
    so.equal_spins = true;
    Batch bc(sc), bo(so);
    for (const auto& [mode, first, last] : {std::tuple{1, 1, 3}, {2, 2, 3}, {3, 1, 1}}) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      const auto c = bc.run(mode, first, last), o = bo.run(mode, first, last);
      EXPECT_LE(rel(o.fa, o.fb), 1e-13);
      EXPECT_LE(rel(c.fa, o.fa), 1e-12);
      if (mode != 3) {
        EXPECT_LE(rel(c.hes, o.hes), 1e-12);
      }
    }
  }
}

}  // namespace

namespace {

struct KernelRow {
  int mode;
  bool closed;
  const char* name;
};
const KernelRow kKernels[] = {{1, true, "XCHesWAll"}, {1, false, "XCHesWAllU"}, {2, true, "cwmphf"},
                              {2, false, "cwmphfu"},  {3, true, "cwmpf"},       {3, false, "cwmpfu"}};
// A pass of each mode around grid atom 2.
BatchSetup setup_of(int id, bool closed, double thrsh = 1e-15) {
  BatchSetup s;
  s.ifun = id;
  s.closed = closed;
  s.thrsh = thrsh;
  return s;
}
std::pair<int, int> pass_of(int mode) { return mode == 1 ? std::pair{1, 3} : mode == 2 ? std::pair{2, 3} : std::pair{3, 3}; }

// The grid atom on the wrong side of the pass stops before anything is
// added, also with no kept points: routine word, the grid atom and the
// pass's first atom.
TEST_F(WeightKernels, GridAtomOnTheWrongSideStops) {
  struct Row {
    int mode;
    bool closed;
    int first, last;
    const char* name;
  };
  for (const Row& r : {Row{2, true, 3, 3, "cwmphf"}, Row{2, false, 1, 1, "cwmphfu"},
                       Row{3, true, 2, 3, "cwmpf"}, Row{3, false, 1, 2, "cwmpfu"}}) {
    for (int nk : {-1, 0}) {
      SCOPED_TRACE(std::string(r.name) + " npp " + std::to_string(nk));
      BatchSetup s;
      s.closed = r.closed;
      Batch b(s);
      Batch::Out o;
      const std::string out = stop_output([&] { o = b.run(r.mode, r.first, r.last, 0.5, nk); });
      EXPECT_NE(out.find("icntr is wrong"), std::string::npos) << out;
      EXPECT_NE(out.find(std::string("in ") + r.name + " "), std::string::npos) << out;
      EXPECT_NE(out.find("parameters:2 " + std::to_string(r.first)), std::string::npos) << out;
    }
  }
}

// No kept points: outputs, timers and WtD1 unchanged. A point with an
// empty list adds its weight second derivatives to the Hessian and
// nothing else.
TEST_F(WeightKernels, NoPointsAndEmptyLists) {
  for (int id : {2, 9})
    for (const KernelRow& k : kKernels) {
      SCOPED_TRACE(std::string(k.name) + " id " + std::to_string(id));
      Batch b(setup_of(id, k.closed));
      const auto [first, last] = pass_of(k.mode);
      const Vec wtd1 = b.run(k.mode, first, last, 0.5, 0).wtd1;
      const auto o = b.run(k.mode, first, last, 0.5, 0);
      for (const Vec* v : {&o.hes, &o.fa, &o.fb})
        for (double x : *v) ASSERT_EQ(x, 0.5);
      for (double t : o.tm) EXPECT_EQ(t, 5.0);
      EXPECT_EQ(o.wtd1, wtd1);
      Vec whess;
      const auto e = b.run_with(k.mode, first, last, 0.5, 1, [&](Batch& x) {
        const int g = x.keep_[0] - 1;
        x.ipt_[std::size_t(g) + 1] = x.ipt_[std::size_t(g)];
        x.vmax_[std::size_t(g)] = 0.0;
        const std::size_t nn = 81;
        whess.assign(x.wtd2_.begin() + std::ptrdiff_t(nn * g), x.wtd2_.begin() + std::ptrdiff_t(nn * (g + 1)));
      });
      for (const Vec* v : {&e.fa, &e.fb})
        for (double x : *v) ASSERT_EQ(x, 0.5);
      if (k.mode == 3) continue;
      double wm = 0.0;
      for (int c = 0; c < 9; ++c)
        for (int r = 0; r < 9; ++r) {
          const bool kept = r / 3 <= c / 3 && r / 3 != 1 && c / 3 != 1;
          wm = std::max(wm, std::abs(whess[std::size_t(r + 9 * c)]));
          EXPECT_EQ(e.hes[std::size_t(r + 9 * c)], kept ? 0.5 + whess[std::size_t(r + 9 * c)] : 0.5);
        }
      EXPECT_GT(wm, 0.0);
    }
}

// WtD1 leaves the closed-shell local kernels scaled by dfRa of each kept
// point and every other kernel unchanged; the local paths add to the
// density-derivative, Fock and Hessian timers only, mode 3 never to the
// Hessian timer.
TEST_F(WeightKernels, WeightScalingAndTimers) {
  for (int id : {3, 18})
    for (const KernelRow& k : kKernels) {
      SCOPED_TRACE(std::string(k.name) + " id " + std::to_string(id));
      Batch b(setup_of(id, k.closed));
      const auto [first, last] = pass_of(k.mode);
      const Vec before = b.run(k.mode, first, last, 0.0, 0).wtd1;
      const auto o = b.run(k.mode, first, last);
      const bool local = id < 4;
      for (int kk = 0; kk < b.nkept_; ++kk) {
        const std::size_t g = std::size_t(b.keep_[std::size_t(kk)] - 1);
        const double f = local && k.closed ? b.kern_[std::size_t(kk)] : 1.0;
        for (std::size_t i = 0; i < 9; ++i) ASSERT_EQ(o.wtd1[9 * g + i], before[9 * g + i] * f);
      }
      const bool adds[5] = {true, !local, !local, true, k.mode != 3};
      for (int t = 0; t < 5; ++t) {
        if (adds[t])
          EXPECT_GE(o.tm[t], 5.0) << "timer " << t;
        else
          EXPECT_EQ(o.tm[t], 5.0) << "timer " << t;
      }
    }
}

// Open shell, gradient-corrected: with no gradient-invariant derivatives
// at a point the second derivatives of the density gradients and of the
// invariants stay zero; with dF/dgab alone zero only those of gab.
TEST_F(WeightKernels, OpenShellInvariantSwitches) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    BatchSetup s;
    s.ifun = 9;
    s.closed = false;
    Batch b(s);
    const auto [first, last] = pass_of(mode);
    const std::size_t nn = 81, g2 = 243;
    auto zero = [](const double* v, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i)
        if (v[i] != 0.0) return false;
      return true;
    };
    b.run_with(mode, first, last, 0.0, 1, [](Batch& x) {
      x.ku_.dfGaa[0] = x.ku_.dfGbb[0] = x.ku_.dfGab[0] = 0.0;
    });
    EXPECT_TRUE(zero(b.wu_.grhod2a, g2) && zero(b.wu_.grhod2b, g2));
    EXPECT_TRUE(zero(b.wu_.gamd2aa, nn) && zero(b.wu_.gamd2bb, nn) && zero(b.wu_.gamd2ab, nn));
    b.run_with(mode, first, last, 0.0, 1, [](Batch& x) { x.ku_.dfGab[0] = 0.0; });
    EXPECT_FALSE(zero(b.wu_.grhod2a, g2));
    EXPECT_FALSE(zero(b.wu_.gamd2aa, nn));
    EXPECT_TRUE(zero(b.wu_.gamd2ab, nn));
  }
}

// The production threshold moves no element by more than 1e-6 of the
// largest from the unscreened result, also with a point whose weight is
// negligible while its weight derivatives are not (its weight terms are
// kept).
TEST_F(WeightKernels, ScreeningStaysNearUnscreened) {
  for (int id : {2, 9})
    for (const KernelRow& k : kKernels) {
      for (bool heavy : {false, true}) {
        SCOPED_TRACE(std::string(k.name) + " id " + std::to_string(id) + (heavy ? " weight point" : ""));
        auto edit = [&](Batch& x) {
          if (!heavy) return;
          const std::size_t g = std::size_t(x.keep_[0] - 1);
          x.w_[g] = 1e-15;
          for (std::size_t i = 0; i < 9; ++i)
            if (i / 3 != 1) x.wtd1_[9 * g + i] = 0.3 * (1.0 + double(i));
        };
        const auto [first, last] = pass_of(k.mode);
        Batch exact(setup_of(id, k.closed, 1e-30)), prod(setup_of(id, k.closed, 1e-12));
        const auto a = exact.run_with(k.mode, first, last, 0.0, -1, edit);
        const auto p = prod.run_with(k.mode, first, last, 0.0, -1, edit);
        EXPECT_LE(rel(a.fa, p.fa), 1e-6);
        if (!k.closed) {
          EXPECT_LE(rel(a.fb, p.fb), 1e-6);
        }
        if (k.mode != 3) {
          EXPECT_LE(rel(a.hes, p.hes), 1e-6);
        }
      }
    }
}

}  // namespace
