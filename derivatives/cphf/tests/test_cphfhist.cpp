// The history of a CPHF cycle on real slot files and the subspace solution.
//  CphfHistory.GalerkinTable   a Krylov cycle of K (40 x 40 per component,
//                              spectral radius 0.5): cphfovlp's directions
//                              and cphfextr equal the dense Galerkin
//                              solution at every length; the residual of
//                              cphfextr_res is v(1) + K x - x; cphfaddv is
//                              the series b + Kb + ...
//  CphfHistory.Pruning         a component whose images are all <= 1e-7
//                              comes out 0, the others are untouched; a
//                              direction of negligible norm in one
//                              component is skipped there only
//  CphfHistory.Diagscal        regular, zero-diagonal and singular systems
//  CphfHistory.Files           slot names, the action word, cphfdelf
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfhist.h"
#include "derivatives/cphf/tests/synthop.h"
#include "framework/depot.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using synthop::Vec;
constexpr int kUnit = 66, kN = 40, kLen = 3 * kN;

class CphfHistory : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval("scrf", (dir / "job").string());
    xal::io::OpenSpec spec;
    spec.form = xal::io::Form::Unformatted;
    spec.access = xal::io::Access::Direct;
    spec.reclen = kLen * 8;
    ASSERT_EQ(xal::io::open(kUnit, (dir / "job.resi1").string(), spec), 0);
  }
  void write_first(int irec, Vec v) {
    xal::io::write_direct(kUnit, irec, xal::io::bytes_of(v.data(), v.size()));
  }
  // Iteration k of an accelerated cycle: w(k) = K v(k) into rl<k>, the
  // orthogonalised image into ro<k>; returns v(k+1).
  Vec iterate(const synthop::Operator& op, int irec, int k, const Vec& vk) {
    std::string rl, ro;
    xal::cphfslot(k, rl, ro);
    Vec w = op.apply(vk);
    xal::file4cphf_o(kLen, irec, rl, w.data(), "write");
    Vec buf(kLen);
    xal::cphfovlp(kUnit, k, kN, irec, buf.data(), w.data());
    xal::file4cphf_o(kLen, irec, ro, w.data(), "write");
    return w;
  }
  Vec extrapolate(int m, int irec) {
    Vec A(m * m), Aw(m * m), b(m + 1), c(m), b1(kLen), b2(kLen), r(kLen);
    std::vector<int> p1(m), p2(m);
    xal::cphfextr(kUnit, m, kN, irec, Aw.data(), A.data(), b.data(), p1.data(), p2.data(),
                  c.data(), b1.data(), b2.data(), r.data());
    return r;
  }
  bool exists(const std::string& suffix) const {
    return std::filesystem::exists(dir / ("job." + suffix));
  }
};

TEST_F(CphfHistory, GalerkinTable) {
  const synthop::Operator op(kN, 0.5, 7);
  // Record 2: the history routines must not take the record for slot 1.
  const int irec = 2;
  write_first(1, Vec(kLen, 9.0));
  write_first(irec, op.b);
  Vec v = op.b, series = op.b, term = op.b;
  for (int m = 1; m <= 12; ++m) {
    v = iterate(op, irec, m, v);
    term = op.apply(term);
    for (int e = 0; e < kLen; ++e) series[e] += term[e];
    SCOPED_TRACE("m = " + std::to_string(m));
    Vec x = extrapolate(m, irec);
    // Single-pass Gram-Schmidt keeps the directions orthogonal to ~1e-12
    // for the first ten.
    if (m <= 10) {
      const Vec ref = op.galerkin(op.b, m);
      EXPECT_LT(synthop::max_abs_diff(x, ref), 1e-12 * synthop::max_abs(ref));
    }
    Vec x2(kLen), res(kLen);
    xal::cphfextr_res(kUnit, m, kN, irec, x2.data(), res.data());
    EXPECT_EQ(x2, x);
    Vec kx = op.apply(x);
    for (int e = 0; e < kLen; ++e) kx[e] += op.b[e] - x[e];
    EXPECT_LT(synthop::max_abs_diff(res, kx), 1e-12 * synthop::max_abs(op.b));
  }
  // Twelve directions of a ratio-0.5 operator reach the dense solution.
  EXPECT_LT(synthop::max_abs_diff(extrapolate(12, irec), op.exact()), 1e-5);
  // The plain sum over the stored images of the powers.
  xal::cphfdelf(kLen, 12);
  Vec w = op.b;
  for (int k = 1; k <= 4; ++k) {
    std::string rl, ro;
    xal::cphfslot(k, rl, ro);
    w = op.apply(w);
    xal::file4cphf_o(kLen, irec, rl, w.data(), "wri");
  }
  Vec sum(kLen), work(kLen), ref = op.b;
  xal::cphfaddv(kUnit, 4, kN, irec, sum.data(), work.data());
  Vec t = op.b;
  for (int k = 1; k <= 4; ++k) {
    t = op.apply(t);
    for (int e = 0; e < kLen; ++e) ref[e] += t[e];
  }
  EXPECT_LT(synthop::max_abs_diff(sum, ref), 1e-14 * synthop::max_abs(ref));
}

TEST_F(CphfHistory, Pruning) {
  synthop::Operator op(kN, 0.5, 11);
  // Component y (the second) of K negligible: every image below 1e-7.
  for (double& k : op.K[1]) k *= 1e-9;
  write_first(1, op.b);
  Vec v = op.b;
  for (int m = 1; m <= 3; ++m) v = iterate(op, 1, m, v);
  const Vec x = extrapolate(3, 1);
  const Vec ref = op.galerkin(op.b, 3);
  for (int e = 0; e < kN; ++e) {
    EXPECT_EQ(x[kN + e], 0.0);
    EXPECT_NEAR(x[e], ref[e], 1e-12);
    EXPECT_NEAR(x[2 * kN + e], ref[2 * kN + e], 1e-12);
  }
  // A stored direction whose z component is 0: Gram-Schmidt skips it for z
  // and projects x and y on it.
  Vec d(kLen, 0.0), y(kLen);
  for (int e = 0; e < 2 * kN; ++e) d[e] = std::cos(0.3 * e);
  for (int e = 0; e < kLen; ++e) y[e] = std::sin(0.7 * e + 0.1);
  write_first(1, d);
  const Vec y0 = y;
  Vec buf(kLen);
  xal::cphfovlp(kUnit, 1, kN, 1, buf.data(), y.data());
  for (int c = 0; c < 2; ++c)
    EXPECT_NEAR(synthop::dot(kN, d.data() + c * kN, y.data() + c * kN), 0.0, 1e-13);
  for (int e = 2 * kN; e < kLen; ++e) EXPECT_EQ(y[e], y0[e]);
}

TEST_F(CphfHistory, Diagscal) {
  struct Case {
    const char* name;
    Vec A, b, c;
  };
  const Case cases[] = {
      // [[2,1],[1,3]] c = [3,5]: c = [0.8, 1.4].
      {"regular", {2, 1, 1, 3}, {3, 5}, {0.8, 1.4}},
      // A zero diagonal element keeps its row unscaled.
      {"zero diagonal", {0, 2, 1, 4}, {1, 6}, {1.0, 1.0}},
      {"singular", {1, 2, 2, 4}, {1, 1}, {1.0, 1.0}},
      {"empty", {}, {}, {}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    const int k = int(cs.b.size());
    Vec A = cs.A, b = cs.b, c(k, -7.0);
    std::vector<int> p1(k), p2(k);
    xal::diagscal(k, A.data(), b.data(), p1.data(), p2.data(), c.data());
    for (int i = 0; i < k; ++i) EXPECT_NEAR(c[i], cs.c[i], 1e-14);
  }
  // The leading block of a 3 x 3 array.
  const Vec a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Vec s(4);
  xal::cpsubmat(a.data(), 3, s.data(), 2);
  EXPECT_EQ(s, (Vec{1, 2, 4, 5}));
}

TEST_F(CphfHistory, Files) {
  const struct {
    int k;
    const char *rl, *ro;
  } slots[] = {{1, "rl1 ", "ro1 "}, {9, "rl9 ", "ro9 "}, {10, "rl10", "ro10"}, {30, "rl30", "ro30"}};
  for (const auto& s : slots) {
    std::string rl, ro;
    xal::cphfslot(s.k, rl, ro);
    EXPECT_EQ(rl, s.rl);
    EXPECT_EQ(ro, s.ro);
  }
  Vec x = {1.5, -2.5, 3.5}, y(3);
  for (const char* w : {"write", "writ", "wri"}) xal::file4cphf_o(3, 2, "rl1 ", x.data(), w);
  for (const char* r : {"read", "rea"}) {
    y.assign(3, 0.0);
    xal::file4cphf_o(3, 2, "rl1 ", y.data(), r);
    EXPECT_EQ(y, x);
  }
  EXPECT_TRUE(exists("rl1"));
  EXPECT_FALSE(xal::io::is_open(xal::kCphfSlotUnit));
  const std::string out = stop_output([&] { xal::file4cphf_o(3, 1, "ro1 ", x.data(), "keep"); });
  EXPECT_NE(out.find("wrong action: keep "), std::string::npos) << out;
  // cphfdelf: m 0 deletes nothing; m 2 the files of slots 1 and 2 only.
  for (int k = 1; k <= 3; ++k) {
    std::string rl, ro;
    xal::cphfslot(k, rl, ro);
    xal::file4cphf_o(3, 1, rl, x.data(), "write");
    xal::file4cphf_o(3, 1, ro, x.data(), "write");
  }
  xal::cphfdelf(3, 0);
  EXPECT_TRUE(exists("rl1") && exists("ro1"));
  xal::cphfdelf(3, 2);
  EXPECT_FALSE(exists("rl1") || exists("ro1") || exists("rl2") || exists("ro2"));
  EXPECT_TRUE(exists("rl3") && exists("ro3"));
}

}  // namespace
