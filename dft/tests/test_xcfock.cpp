// Batch exchange-correlation Fock contribution against dense sums, and its
// screen.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dft/tests/batch_ref.h"
#include "dft/xcfock.h"

namespace {

using dfttest::Batch;

void expect_matrix(const std::vector<double>& got, const std::vector<double>& ref,
                   const char* what) {
  ASSERT_EQ(got.size(), ref.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], ref[i], 1e-13 * std::max(1.0, std::abs(ref[i]))) << what << " element " << i;
}

// Random lists, a subset of the points kept, thrsh 0: every pair of every
// kept point enters; local (functional 1) and gradient-corrected (5).
TEST(BatchFock, MatchesDenseSums) {
  std::mt19937 gen(132);
  for (const auto& [npts, ncf] : {std::pair{50, 12}, {9, 25}}) {
    const Batch b = dfttest::random_batch(gen, npts, ncf, 0.55, {1});
    std::vector<int> keep;
    for (int k = 1; k <= npts; ++k)
      if (k % 3 != 0) keep.push_back(k);
    const int nkeep = int(keep.size());
    const auto w = dfttest::uniform(gen, npts, 0.0, 2.0);
    const auto va = dfttest::uniform(gen, nkeep, -1, 1), vb = dfttest::uniform(gen, nkeep, -1, 1);
    const auto ga = dfttest::uniform(gen, 3 * nkeep, -1, 1),
               gb = dfttest::uniform(gen, 3 * nkeep, -1, 1);
    for (int ifun : {1, 5}) {
      const bool gga = ifun > 3;
      const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
      std::vector<double> f(ntri, 0.0), fa(ntri, 0.0), fb(ntri, 0.0);
      xal::XCFockC(ifun, nkeep, ncf, b.ipt.data(), 0.0, w.data(), va.data(), ga.data(),
                   b.val.data(), b.grd.data(), b.idx.data(), keep.data(), f.data());
      xal::XCFockU(ifun, nkeep, ncf, b.ipt.data(), 0.0, w.data(), va.data(), vb.data(),
                   ga.data(), gb.data(), b.val.data(), b.grd.data(), b.idx.data(), keep.data(),
                   fa.data(), fb.data());
      const auto ra = dfttest::dense_fock(b, gga, keep, w, va, ga);
      const auto rb = dfttest::dense_fock(b, gga, keep, w, vb, gb);
      expect_matrix(f, ra, gga ? "closed gga" : "closed local");
      expect_matrix(fa, ra, gga ? "alpha gga" : "alpha local");
      expect_matrix(fb, rb, gga ? "beta gga" : "beta local");
    }
  }
}

// Edge cases on one point: no kept point; one function (w v phi^2, or
// w (v phi^2 + 2 phi V.grad phi)); a coefficient equal to thrsh is
// skipped. phi 0.5, grad (0.25, 0, 0), w 2, v 0.5, V (1, 0, 0): local
// coefficient 0.5, gradient-corrected 0.5 + 0.5 = 1; exact in binary.
TEST(BatchFock, OnePointEdges) {
  const std::vector<int> ipt = {0, 1}, idx = {1}, keep = {1};
  const std::vector<double> val = {0.5}, grd = {0.25, 0, 0}, w = {2.0}, v = {0.5}, vg = {1, 0, 0};
  struct Case {
    int ifun, nkeep;
    double thrsh, add;
  } cases[] = {
      {1, 0, 0.0, 0.0},
      {1, 1, 0.0, 2 * 0.5 * 0.25},
      {1, 1, 0.5, 0.0},  // coefficient 0.5 == thrsh
      {1, 1, 0.4999, 2 * 0.5 * 0.25},
      {4, 0, 0.0, 0.0},
      {4, 1, 0.0, 2 * (0.5 * 0.25 + 2 * 0.5 * 0.25)},
      {4, 1, 1.0, 0.0},  // coefficient 1 == thrsh
  };
  for (const Case& c : cases) {
    double f = 3.0, fa = 3.0, fb = 4.0;
    xal::XCFockC(c.ifun, c.nkeep, 1, ipt.data(), c.thrsh, w.data(), v.data(), vg.data(),
                 val.data(), grd.data(), idx.data(), keep.data(), &f);
    xal::XCFockU(c.ifun, c.nkeep, 1, ipt.data(), c.thrsh, w.data(), v.data(), v.data(),
                 vg.data(), vg.data(), val.data(), grd.data(), idx.data(), keep.data(), &fa, &fb);
    EXPECT_EQ(f, 3.0 + c.add) << "functional " << c.ifun << " thrsh " << c.thrsh;
    EXPECT_EQ(fa, 3.0 + c.add) << "functional " << c.ifun << " thrsh " << c.thrsh;
    EXPECT_EQ(fb, 4.0 + c.add) << "functional " << c.ifun << " thrsh " << c.thrsh;
  }
}

// Open shell: when only the beta coefficient of an entry passes, the alpha
// matrix still takes that entry's alpha terms; when neither passes, no
// matrix changes, however large the partner's values.
TEST(BatchFock, OpenShellScreenTakesBothSpins) {
  const std::vector<int> ipt = {0, 2}, idx = {1, 3}, keep = {1};
  const std::vector<double> val = {4.0, 0.5}, grd(6, 0.0), w = {1.0};
  const double thrsh = 0.1;
  struct Case {
    double va, vb;
    bool second;  // the entry of function 3 passes
  } cases[] = {{0.001, 1.0, true}, {1.0, 0.001, true}, {0.001, 0.001, false}};
  for (const Case& c : cases) {
    std::vector<double> fa(6, 0.0), fb(6, 0.0);
    const double vga[3] = {}, vgb[3] = {};
    xal::XCFockU(1, 1, 3, ipt.data(), thrsh, w.data(), &c.va, &c.vb, vga, vgb, val.data(),
                 grd.data(), idx.data(), keep.data(), fa.data(), fb.data());
    // F(3,1) at 3, F(3,3) at 5
    EXPECT_EQ(fa[3], c.second ? c.va * 0.5 * 4.0 : 0.0) << c.va << " " << c.vb;
    EXPECT_EQ(fa[5], c.second ? c.va * 0.25 : 0.0) << c.va << " " << c.vb;
    EXPECT_EQ(fb[3], c.second ? c.vb * 0.5 * 4.0 : 0.0) << c.va << " " << c.vb;
  }
}

}  // namespace
