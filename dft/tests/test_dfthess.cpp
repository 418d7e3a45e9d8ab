// The DFT Hessian drivers (DFTHessC/U) on small molecules with random
// densities, without and with the weight derivatives:
//  Differences  blocks B >= A of HesXC against five-point differences
//               (h = 1e-4) of the fixed-grid gradient with the basis moved
//               (P fixed), FdXC against those of the Fock driver's Vxc,
//               1e-8; closed and open, ids 2, 9, 18, 20, 24; with weights
//               (h = 1e-3, grids moving): the weighted gradient and Vxc
//               with the grids made at the displaced geometry, 1e-7,
//               block rows summing to zero
//  Passes       2 + 2 and 1 + 1 + 1 + 1 atoms equal one pass (1e-12),
//               electrons included, blocks below the diagonal untouched
//               (without weights)
//  Symmetry     water and ethylene: the unique atoms' reduced grids and
//               SymHesDFT equal all grids without symmetry (2e-7), with
//               weights too
//  Weights      the weight path around test doubles of the weight kernels:
//               the saved accumulators restored exactly, no scratch file
//               left
//  Edges        bad passes, the work space, statistics and prints
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dft/dfthess.h"
#include "dft/gridfile.h"
#include "dft/hesblocks.h"
#include "dft/tests/dens_fixture.h"
#include "dft/tests/xc_harness.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using namespace dftfix;

class DftHess : public xch::WaterJob {
 protected:
  void densities(bool closed, unsigned seed) {
    std::mt19937 gen(seed);
    pa = random_density(gen, h.ncf(), 4, closed ? 2.0 : 1.0);
    pb = closed ? Vec{} : random_density(gen, h.ncf(), 3, 1.0);
  }
  // thrsh 1e-16: the Hessian's lists carry the third derivatives, the
  // gradient's the second; at 1e-14 their screens differ by up to 8e-8 in
  // B97's HesXC (2e-10 at 1e-20).
  void differences(bool closed) {
    const double step = 1.0e-4;
    h.nrad = 16;
    h.lang = 3;
    h.thrsh = 1.0e-16;
    const int n = h.natoms(), n3 = 3 * n;
    for (int id : {2, 9, 18, 20, 24}) {
      SCOPED_TRACE("id " + std::to_string(id) + (closed ? " closed" : " open"));
      densities(closed, 40 + id);
      const auto all = h.all_atoms();
      h.fock(id, closed, pa, pb, all, true);  // the grid files
      const auto r = h.hess(id, closed, pa, pb, {{1, n}}, all);
      const Vec g0 = h.fixed_grid_gradient(id, closed, pa, pb, h.coords());
      const Vec gd = h.grad(id, closed, pa, pb, 0, all).g;
      // The helper screens the lists with the second derivatives too (AOSortD2).
      for (std::size_t i = 0; i < g0.size(); ++i) EXPECT_NEAR(g0[i], gd[i], 1e-9);
      double hm = 0.0, fm = 0.0, hw = 0.0, fw = 0.0;
      for (double x : r.hes) hm = std::max(hm, std::abs(x));
      for (double x : r.fd) fm = std::max(fm, std::abs(x));
      for (int bb = 1; bb <= n; ++bb)
        for (int c = 0; c < 3; ++c) {
          const Vec dg = xch::central_difference(h, bb, c, step, [&](const Vec& x) {
            return h.fixed_grid_gradient(id, closed, pa, pb, x);
          });
          const int col = 3 * (bb - 1) + c;
          for (int row = 0; row < 3 * bb; ++row) {
            const double d = std::abs(r.hes[std::size_t(row + n3 * col)] - dg[std::size_t(row)]);
            hw = std::max(hw, d);
            EXPECT_LE(d, 1e-8 * std::max(1.0, hm)) << "row " << row << " column " << col;
          }
          const Vec dv = xch::central_difference(h, bb, c, step, [&](const Vec& x) {
            const auto f = h.fock(id, closed, pa, pb, all, false, x);
            Vec v = f.fa;
            if (!closed) v.insert(v.end(), f.fb.begin(), f.fb.end());
            return v;
          });
          const std::size_t np = h.ntri();
          for (std::size_t p = 0; p < np; ++p) {
            const double got = r.fd[std::size_t(c + 3 * (bb - 1)) + std::size_t(n3) * p];
            fw = std::max(fw, std::abs(got - dv[p]));
            EXPECT_LE(std::abs(got - dv[p]), 1e-8 * std::max(1.0, fm)) << "pair " << p << " atom " << bb;
            if (!closed) {
              const double gb = r.fdb[std::size_t(c + 3 * (bb - 1)) + std::size_t(n3) * p];
              EXPECT_LE(std::abs(gb - dv[np + p]), 1e-8 * std::max(1.0, fm)) << "beta pair " << p;
            }
          }
        }
      RecordProperty("hes_" + std::to_string(id) + (closed ? "C" : "U"), sci(hw));
      RecordProperty("fd_" + std::to_string(id) + (closed ? "C" : "U"), sci(fw));
    }
  }
  // With weight derivatives: blocks B >= A of HesXC against differences
  // (h = 1e-3) of the weighted gradient at fixed P, the grids moving with
  // their atoms; FdXC against those of Vxc with the grids made at the
  // displaced geometry; each block row sums to zero.
  void weighted_differences(bool closed, const std::vector<int>& ids) {
    h.nrad = 16;
    h.lang = 3;
    h.thrsh = 1.0e-16;
    for (int id : ids) {
      SCOPED_TRACE("id " + std::to_string(id) + (closed ? " closed" : " open"));
      densities(closed, 50 + id);
      const xch::WeightedCheck w = xch::weighted_check(h, id, closed, pa, pb, 1.0e-3);
      EXPECT_LE(w.rowsum, 1e-9);
      EXPECT_LE(w.hes, 1e-7);
      EXPECT_LE(w.fd, 1e-7);
      RecordProperty("wt_hes_" + std::to_string(id) + (closed ? "C" : "U"), sci(w.hes));
      RecordProperty("wt_fd_" + std::to_string(id) + (closed ? "C" : "U"), sci(w.fd));
    }
  }
  Vec pa, pb;
};

TEST_F(DftHess, ClosedShellDifferences) { differences(true); }
TEST_F(DftHess, OpenShellDifferences) { differences(false); }
TEST_F(DftHess, WeightedClosedShellDifferences) { weighted_differences(true, {3, 20}); }
TEST_F(DftHess, WeightedOpenShellDifferences) { weighted_differences(false, {2, 9}); }

}  // namespace

namespace {

// Formaldehyde (four atoms for the passes) and ethylene (D2h) in the small
// basis: O's shells on C and O, H's on H.
const Vec kH2co = {0.0, 0.0, -1.14, 0.0, 0.0, 1.14, 0.0, 1.77, -2.23, 0.0, -1.77, -2.23};
const Vec kEthylene = {0.0, 0.0, 1.2652, 0.0, 0.0, -1.2652, 0.0, 1.7434, 2.3309,
                       0.0, -1.7434, 2.3309, 0.0, 1.7434, -2.3309, 0.0, -1.7434, -2.3309};

std::vector<aofix::Shell> heavy_light(const std::vector<int>& heavy, const std::vector<int>& light) {
  const std::vector<aofix::Shell> w = water_shells();
  std::vector<aofix::Shell> s;
  for (int a : heavy)
    for (int k = 0; k < 4; ++k) s.push_back({w[std::size_t(k)].type, a, w[std::size_t(k)].exps, w[std::size_t(k)].coefs});
  for (int a : light)
    for (int k = 4; k < 6; ++k) s.push_back({w[std::size_t(k)].type, a, w[std::size_t(k)].exps, w[std::size_t(k)].coefs});
  // Shells grouped by atom (the functions of an atom consecutive).
  std::stable_sort(s.begin(), s.end(), [](const aofix::Shell& x, const aofix::Shell& y) { return x.atom < y.atom; });
  return s;
}

class DftHessPasses : public DftHess {
 protected:
  void SetUp() override {
    DftHess::SetUp();
    h.molecule(kH2co, {6, 8, 1, 1}, heavy_light({1, 2}, {3, 4}));
    h.nrad = 14;
    h.lang = 3;
    // The mode-3 kernels gate their Fock terms on maxima over the pass
    // atoms only: at 1e-14 that moves FdXC by up to 1.2e-12 of its largest.
    h.thrsh = 1.0e-16;
  }
  void splits(const std::vector<struct SplitRow>& rows);
};

// Passes of 2 + 2 and 1 + 1 + 1 + 1 atoms: the grid atom in mode 2 in its
// own pass and mode 3 in the others; HesXC, FdXC and the electrons equal
// the one pass (1e-12); the blocks below the diagonal are never written.
struct SplitRow {
  int wd;
  bool closed;
  int id;
};
void DftHessPasses::splits(const std::vector<SplitRow>& rows) {
  const auto all = h.all_atoms();
  for (const auto& [wd, closed, id] : rows) {
    {
      SCOPED_TRACE("id " + std::to_string(id) + (closed ? " closed" : " open") + (wd ? " weights" : ""));
      densities(closed, 70 + id);
      const auto one = h.hess(id, closed, pa, pb, {{1, 4}}, all, wd, {}, 77.0);
      double hm = 0.0, fm = 0.0;
      for (std::size_t c = 0; c < 12; ++c)
        for (std::size_t r = 0; r < 12; ++r)
          if (r / 3 <= c / 3) hm = std::max(hm, std::abs(one.hes[r + 12 * c]));
      for (double x : one.fd) fm = std::max(fm, std::abs(x));
      ASSERT_GT(hm, 0.0);
      ASSERT_GT(fm, 0.0);
      for (const auto& passes : {std::vector<std::pair<int, int>>{{1, 2}, {3, 4}},
                                 std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}}) {
        const auto split = h.hess(id, closed, pa, pb, passes, all, wd, {}, 77.0);
        EXPECT_NEAR(split.nel, one.nel, 1e-12 * one.nel);
        for (std::size_t c = 0; c < 12; ++c)
          for (std::size_t r = 0; r < 12; ++r) {
            const std::size_t at = r + 12 * c;
            if (r / 3 <= c / 3) {
              EXPECT_NEAR(split.hes[at], one.hes[at], 1e-12 * hm) << r << " " << c;
            } else if (wd == 0) {  // (the weight path clears HesXC whole per grid atom)
              EXPECT_EQ(split.hes[at], 77.0);
              EXPECT_EQ(one.hes[at], 77.0);
            }
          }
        for (std::size_t i = 0; i < one.fd.size(); ++i) {
          EXPECT_NEAR(split.fd[i], one.fd[i], 1e-12 * fm) << i;
          if (!closed) {
            EXPECT_NEAR(split.fdb[i], one.fdb[i], 1e-12 * fm) << i;
          }
        }
      }
    }
  }
}

TEST_F(DftHessPasses, SplitsEqualOnePass) {
  splits({{0, true, 2}, {0, true, 20}, {0, false, 2}, {0, false, 20}});
}
// The weight kernels' modes 2 and 3.
TEST_F(DftHessPasses, SplitsEqualOnePassWithWeights) { splits({{1, true, 20}, {1, false, 2}}); }

class DftHessSym : public DftHess {
 protected:
  // The reduced grids of the unique atoms and SymHesDFT against all grids
  // (2e-7), the electrons times the group order.
  // wd 1: with the weight derivatives.
  void check(const xch::HessSym& sym, const std::vector<int>& unique, int id, int wd = 0) {
    const int n = h.natoms(), n3 = 3 * n;
    std::mt19937 gen(5);
    const Vec p = xch::symmetrise(h.basis(), random_density(gen, h.ncf(), 4, 2.0), sym, n);
    const auto off = h.hess(id, true, p, {}, {{1, n}}, h.all_atoms(), wd);
    xch::HessSym s = sym;
    auto on = h.hess(id, true, p, {}, {{1, n}}, unique, wd, s);
    Vec r(9 * std::size_t(sym.nsym)), t(std::size_t(n3 * n3)), u(t.size()), w(t.size());
    xal::SymHesDFT(sym.nsym, n, sym.codes.data(), sym.images.data(), r.data(), on.hes.data(),
                   t.data(), u.data(), w.data());
    double m = 0.0;
    for (int c = 0; c < n3; ++c)
      for (int row = 0; row <= c; ++row) {
        const std::size_t at = std::size_t(row + n3 * c);
        m = std::max(m, std::abs(off.hes[at]));
        EXPECT_NEAR(w[at], off.hes[at], 2e-7) << row << " " << c;
      }
    ASSERT_GT(m, 1e-3);
    EXPECT_NEAR(on.nel * (sym.nsym + 1), off.nel, 1e-10 * off.nel);
  }
};

TEST_F(DftHessSym, WaterC2v) {
  h.nrad = 16;
  h.lang = 4;
  // The molecule in the yz plane: x mirror, y mirror (H swap), C2(z).
  xch::HessSym sym{3, 2, {1, 2, 4}, {1, 2, 3, 1, 3, 2, 1, 3, 2}};
  for (int id : {2, 20}) check(sym, {1, 2}, id);
  check(sym, {1, 2}, 20, 1);
  for (const auto& e : std::filesystem::directory_iterator(dir))  // no scratch file left
    EXPECT_EQ(e.path().filename().string().find(".hess."), std::string::npos) << e.path();
}

TEST_F(DftHessSym, EthyleneD2h) {
  h.molecule(kEthylene, {6, 6, 1, 1, 1, 1}, heavy_light({1, 2}, {3, 4, 5, 6}));
  h.nrad = 12;
  h.lang = 3;
  xch::HessSym sym{7, 3, {1, 2, 3, 4, 5, 6, 7},
                   {1, 2, 3, 4, 5, 6,    // x mirror
                    1, 2, 4, 3, 6, 5,    // y mirror
                    2, 1, 5, 6, 3, 4,    // z mirror
                    1, 2, 4, 3, 6, 5,    // C2(z)
                    2, 1, 5, 6, 3, 4,    // C2(y)
                    2, 1, 6, 5, 4, 3,    // C2(x)
                    2, 1, 6, 5, 4, 3}};  // inversion
  check(sym, {1, 3}, 20);
  check(sym, {1, 3}, 2, 1);
}

}  // namespace

namespace {

// A double of the weight kernels: adds 0.25 + 0.01 (atom index) to every
// FdXC entry of the pass atoms other than the grid atom and 0.5 to every
// upper block of HesXC of atoms other than the grid atom; counts calls.
int g_calls = 0;
void add_pattern(const xal::HesWeightBatch& hb) {
  ++g_calls;
  const xal::HesBatch& b = *hb.batch;
  const int n = b.natoms, nc = hb.natcurr, n3 = 3 * n;
  const std::size_t npair = std::size_t(b.ncf) * std::size_t(b.ncf + 1) / 2;
  for (double* f : {hb.fdxc, hb.fdxcb}) {
    if (!f) continue;
    for (std::size_t p = 0; p < npair; ++p)
      for (int a = 0; a < nc; ++a) {
        if (b.s1 + a == hb.gridatom) continue;
        for (int c = 0; c < 3; ++c) f[c + 3 * (std::size_t(a) + std::size_t(nc) * p)] += 0.25 + 0.01 * a;
      }
  }
  if (!hb.hesxc) return;
  for (int bb = 0; bb < n; ++bb)
    for (int aa = 0; aa <= bb; ++aa) {
      if (aa + 1 == hb.gridatom || bb + 1 == hb.gridatom) continue;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) hb.hesxc[std::size_t(3 * aa + x + n3 * (3 * bb + y))] += 0.5;
    }
}

class DftHessWeights : public DftHessPasses {};

// Around the double: the saved accumulators come back exactly and the
// grid atom's terms are completed (TrInvFd in mode 1, TrInvHes in modes 1
// and 2); modes 3 add only the double's FdXC; no scratch file is left.
TEST_F(DftHessWeights, SavedAccumulatorsRestored) {
  xal::DFTHessKernels& k = xal::dfthess_kernels();
  k.XCHesWAll = k.XCHesWAllU = k.cwmphf = k.cwmphfu = k.cwmpf = k.cwmpfu = add_pattern;
  const int n = 4, n3 = 12;
  const std::size_t npair = h.ntri();
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (bool closed : {true, false}) {
    densities(closed, 3);
    struct Case {
      int first, last, atom;
    };
    for (const Case& c : {Case{1, 4, 2}, Case{1, 2, 2}, Case{3, 4, 2}}) {
      SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + (closed ? " closed" : " open"));
      const int nc = c.last - c.first + 1, mode = nc == n ? 1 : 2 + (c.atom > c.last || c.atom < c.first);
      xal::DFTHessArgs a = h.hess_args(2, closed, pa, pb, 1, {});
      a.first = c.first;
      a.last = c.last;
      Vec fa(3 * std::size_t(nc) * npair), fb(fa.size()), hs(std::size_t(n3 * n3));
      for (Vec* v : {&fa, &fb, &hs})
        for (double& x : *v) x = u(gen);
      const Vec fa0 = fa, fb0 = fb, hs0 = hs;
      a.fdxc = fa.data();
      a.fdxcb = closed ? nullptr : fb.data();
      a.hesxc = hs.data();
      g_calls = 0;
      int flag = 1;
      if (closed)
        xal::DFTHessC(a, c.atom, flag);
      else
        xal::DFTHessU(a, c.atom, flag);
      EXPECT_GT(g_calls, 0);
      // What the double added, completed as the driver does.
      for (int s = 0; s < (closed ? 1 : 2); ++s) {
        Vec pat(fa.size(), 0.0);
        for (std::size_t p = 0; p < npair; ++p)
          for (int at = 0; at < nc; ++at)
            if (c.first + at != c.atom)
              for (int x = 0; x < 3; ++x) pat[x + 3 * (std::size_t(at) + std::size_t(nc) * p)] = g_calls * (0.25 + 0.01 * at);
        if (mode == 1) xal::TrInvFd(pat.data(), n, h.ncf(), c.atom);
        const Vec& got = s == 0 ? fa : fb;
        const Vec& was = s == 0 ? fa0 : fb0;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], was[i] + pat[i], 1e-12) << i;
      }
      Vec hp(hs.size(), 0.0);
      if (mode != 3) {
        for (int bb = 0; bb < n; ++bb)
          for (int aa = 0; aa <= bb; ++aa)
            if (aa + 1 != c.atom && bb + 1 != c.atom)
              for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) hp[std::size_t(3 * aa + x + n3 * (3 * bb + y))] = 0.5 * g_calls;
        xal::TrInvHes(hp.data(), n, c.atom);
      }
      for (int col = 0; col < n3; ++col)
        for (int row = 0; row < n3; ++row) {
          if (row / 3 > col / 3 && mode != 3) continue;  // lower blocks are not kept
          const std::size_t at = std::size_t(row + n3 * col);
          EXPECT_NEAR(hs[at], hs0[at] + hp[at], 1e-12) << row << " " << col;
        }
      for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        EXPECT_TRUE(f.find(".fda.") == std::string::npos && f.find(".fdb.") == std::string::npos &&
                    f.find(".hess.") == std::string::npos)
            << f;
      }
    }
  }
}

// A pass of no atoms or more than N stops; one word short of the work
// stops naming the driver; the statistics come with the last call of two
// or more (print level 1), not with a single call; without weight
// derivatives no file is made; an empty batch changes nothing.
TEST_F(DftHessPasses, Edges) {
  densities(true, 6);
  Vec fa(3 * 4 * h.ntri(), 0.0), hs(144, 0.0);
  auto args = [&](bool closed) {
    xal::DFTHessArgs a = h.hess_args(9, closed, pa, pa, 0, {});
    a.first = 1;
    a.last = 4;
    a.fdxc = fa.data();
    a.fdxcb = fa.data();
    a.hesxc = hs.data();
    return a;
  };
  struct Bad {
    int first, last;
    long long less;  // work words less than needed
    const char* text;
  };
  for (bool closed : {true, false})
    for (const Bad& bad : {Bad{3, 2, 0, "something is terrybly wrong"}, Bad{1, 5, 0, "something is terrybly wrong"},
                           Bad{1, 4, 1, "Insufficient Scratch Memory in Subroutine"}}) {
      xal::DFTHessArgs a = args(closed);
      a.first = bad.first;
      a.last = bad.last;
      a.nwork = xal::dfthess_words(9, closed, h.ncf(), a.nbatch, 4, 0) - bad.less;
      if (bad.less == 0) a.nwork += 100;
      int flag = 1;
      const std::size_t before = output().size();
      const auto t = xaltest::expect_termination([&] {
        if (closed)
          xal::DFTHessC(a, 1, flag);
        else
          xal::DFTHessU(a, 1, flag);
      });
      const std::string o = output().substr(before);
      EXPECT_NE(o.find(bad.text), std::string::npos) << o;
      EXPECT_NE(o.find(closed ? "DFTHessC" : "DFTHessU"), std::string::npos);
      xal::io::OpenSpec spec;
      spec.append = true;
      ASSERT_EQ(xal::io::open(6, (dir / "out.txt").string(), spec), 0);
    }
  h.iprint = 1;
  std::size_t before = output().size();
  h.hess(9, true, pa, {}, {{1, 4}}, {1, 2, 3, 4});
  std::string o = output().substr(before);
  for (const char* line : {"\n Time taken to calculate grid:   ", "\n of which:\n",
                           "\n      for quadrature Hessian:    ", "\n Total number of grid points:    ",
                           "\n Number of contributing points:  "})
    EXPECT_NE(o.find(line), std::string::npos) << line;
  before = output().size();
  h.hess(9, true, pa, {}, {{1, 4}}, {2});
  EXPECT_EQ(output().find(" Total number of grid points:", before), std::string::npos);
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string f = e.path().filename().string();
    EXPECT_EQ(f.find(".hess."), std::string::npos) << f;
  }
  // No kept point: nothing changes.
  xal::HesBatch b;
  b.nk = 0;
  xal::XCHesNW(b, {}, {}, 1, nullptr, nullptr, nullptr);
  xal::XCHesNWU(b, {}, {}, 1, nullptr, nullptr, nullptr, nullptr);
  xal::XCHesNWo(b, {}, {}, 1, nullptr, nullptr);
  xal::XCHesNWoU(b, {}, {}, 1, nullptr, nullptr, nullptr);
}

}  // namespace
