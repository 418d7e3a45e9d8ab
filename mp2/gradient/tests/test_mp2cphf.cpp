// The Z-vector solver on a model two-electron build: G(D) over the packed
// density is a fixed matrix W^-1 K (W the packed weights 1 and 2, K
// symmetric positive), so the equations are symmetric positive definite
// and their residual can be formed here without the solver.
//  ZVector.Solves            a table of runs: several iterations with the
//      loose-to-tight switch (the thresholds the builds saw, the lines),
//      a first guess that already solves (one iteration, "Convergence
//      criterion met"), a two-vector space that converges before the
//      switch; the residual max |(e_a - e_i) Z + G(Z) + L| < 1e-4; the
//      iteration lines in their layout; the coefficients at print 4
//  ZVector.NoConvergence     a build with a drifting error never settles:
//      full-subspace restarts, 40 iterations, the message, the warning and
//      41 in the final line
//  ZVector.SingularSubspace  a zero Lagrangian stops with "singular matrix"
//  ZVector.Helpers           the subspace limit at 600 and 601 functions,
//      bexpand in place, bmatupd against c^T B c, symadd
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "mp2/gradient/mp2cphf.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using Vec = std::vector<double>;

struct Model {
  int ncf, nocc, nvirt;
  Vec cv, co, ea, ei, l, m;  // m: ntri x ntri, G_p = sum_q m(p, q) D_q
  double drift = 0.0;        // an error that changes with every build
  std::vector<double> thrs;  // the thresholds the builds saw
  int ntri() const { return ncf * (ncf + 1) / 2; }

  Model(int n, int no, double kscale, double lscale) : ncf(n), nocc(no), nvirt(n - no) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int k = 0; k < ncf * nvirt; ++k) cv.push_back(u(rng) / std::sqrt(double(ncf)));
    for (int k = 0; k < ncf * nocc; ++k) co.push_back(u(rng) / std::sqrt(double(ncf)));
    for (int a = 0; a < nvirt; ++a) ea.push_back(0.4 + 0.3 * a);
    for (int i = 0; i < nocc; ++i) ei.push_back(-1.5 + 0.4 * i);
    for (int k = 0; k < nvirt * nocc; ++k) l.push_back(lscale * u(rng));
    const int nt = ntri();
    Vec r(std::size_t(nt) * nt);
    for (double& x : r) x = u(rng);
    m.assign(std::size_t(nt) * nt, 0.0);
    std::vector<double> w;
    for (int i = 0; i < ncf; ++i)
      for (int j = 0; j <= i; ++j) w.push_back(i == j ? 1.0 : 2.0);
    for (int p = 0; p < nt; ++p)
      for (int q = 0; q < nt; ++q) {
        double k = 0;
        for (int s = 0; s < nt; ++s) k += r[std::size_t(p + nt * s)] * r[std::size_t(q + nt * s)];
        m[std::size_t(p + nt * q)] = kscale * k / nt / w[std::size_t(p)];
      }
  }
  // G over a packed density.
  Vec apply(const Vec& d) const {
    const int nt = ntri();
    Vec g(std::size_t(nt), 0.0);
    for (int p = 0; p < nt; ++p)
      for (int q = 0; q < nt; ++q) g[std::size_t(p)] += m[std::size_t(p + nt * q)] * d[std::size_t(q)];
    return g;
  }
  // (e_a - e_i) Z + 4 C_v^T G(D(Z)) C_o + L, formed directly.
  double residual(std::span<const double> z) const {
    Vec d;
    for (int mu = 0; mu < ncf; ++mu)
      for (int nu = 0; nu <= mu; ++nu) {
        double s = 0;
        for (int a = 0; a < nvirt; ++a)
          for (int i = 0; i < nocc; ++i) {
            const double zai = z[std::size_t(a + nvirt * i)];
            s += 0.5 * zai * (cv[std::size_t(mu + ncf * a)] * co[std::size_t(nu + ncf * i)] +
                              co[std::size_t(mu + ncf * i)] * cv[std::size_t(nu + ncf * a)]);
          }
        d.push_back(s);
      }
    const Vec g = apply(d);
    auto gat = [&](int mu, int nu) { return mu >= nu ? g[std::size_t(mu * (mu + 1) / 2 + nu)] : g[std::size_t(nu * (nu + 1) / 2 + mu)]; };
    double worst = 0;
    for (int a = 0; a < nvirt; ++a)
      for (int i = 0; i < nocc; ++i) {
        double gz = 0;
        for (int mu = 0; mu < ncf; ++mu)
          for (int nu = 0; nu < ncf; ++nu)
            gz += 4 * cv[std::size_t(mu + ncf * a)] * gat(mu, nu) * co[std::size_t(nu + ncf * i)];
        const std::size_t k = std::size_t(a + nvirt * i);
        worst = std::max(worst, std::abs((ea[std::size_t(a)] - ei[std::size_t(i)]) * z[k] + gz + l[k]));
      }
    return worst;
  }
  // Defines the matrices and files of a solve and runs it.
  ZSolve run(double thresh, int iprint) {
    matdef("virt", 'r', ncf, nvirt);
    matfrom("virt", cv.data(), std::int64_t(cv.size()));
    matdef("occa", 'r', ncf, nocc);
    matfrom("occa", co.data(), std::int64_t(co.size()));
    matdef("Yai", 'r', nvirt, nocc);
    matfrom("Yai", l.data(), std::int64_t(l.size()));
    matdef("Zai", 'r', nvirt, nocc);
    const std::int64_t rl = 8 * std::int64_t(nvirt) * nocc;
    io::OpenSpec spec{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, rl};
    EXPECT_EQ(io::open(41, "w.Zai", spec), 0);
    EXPECT_EQ(io::open(42, "w.Gai", spec), 0);
    int calls = 0;
    const ZSolve r = mp2zsolve(ncf, nvirt, ei, ea, nocc, thresh, iprint, 41, 42, [&](double thr) {
      thrs.push_back(thr);
      const std::span<const double> dp = matview("DP");
      Vec g = apply(Vec(dp.begin(), dp.end()));
      ++calls;
      for (std::size_t k = 0; k < g.size(); ++k) g[k] += drift * std::sin(1.7 * calls + double(k));
      matfrom("Gmat", g.data(), std::int64_t(g.size()));
    });
    io::close(41, true);
    io::close(42, true);
    return r;
  }
};

std::string fmt_it(int it) {
  char b[16];
  std::snprintf(b, sizeof b, "%2d", it);
  return b;
}

class ZVector : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(400000);
  }
  // The iteration lines of the output: (1X,I3,6X,F10.8,4X,F6.3,5X,E10.2).
  static int iteration_lines(const std::string& out) {
    static const std::regex line(R"( [ \d]{2}\d {6}\d\.\d{8} {4}[ \d]\d\.\d{3} {5} *0\.\d{2}E[-+]\d{2})");
    std::istringstream in(out);
    int n = 0;
    for (std::string s; std::getline(in, s);)
      if (std::regex_match(s, line)) ++n;
    return n;
  }
};

TEST_F(ZVector, Solves) {
  struct Case {
    const char* name;
    int ncf, nocc;
    double kscale;
    int iprint;
    bool switched;   // the loose-to-tight switch happens
    int iterations;  // 0: not checked
    const char* converged_by;
  };
  const Case cases[] = {
      {"several iterations", 14, 4, 10.0, 4, true, 0, " CPHF has converged "},
      {"first guess solves", 6, 2, 0.0, 0, false, 1, "Convergence criterion met"},
      {"two-vector space, before the switch", 3, 1, 2.0, 0, false, 2, "Convergence criterion met"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model mod(c.ncf, c.nocc, c.kscale, 0.3);
    const std::size_t before = output().size();
    const ZSolve r = mod.run(1e-8, c.iprint);
    const std::string out = output().substr(before);
    EXPECT_TRUE(r.converged) << out;
    EXPECT_LT(mod.residual(matview("Zai")), 1e-4) << out;
    if (c.iterations > 0) {
      EXPECT_EQ(r.iterations, c.iterations) << out;
    }
    ASSERT_FALSE(mod.thrs.empty());
    EXPECT_DOUBLE_EQ(mod.thrs.front(), 1e-7);
    EXPECT_DOUBLE_EQ(mod.thrs.back(), c.switched ? 1e-10 : 1e-7) << out;
    EXPECT_EQ(out.find(" Switching to integral threshold: ") != std::string::npos, c.switched) << out;
    EXPECT_EQ(out.find(" Restarting DIIS") != std::string::npos, c.switched) << out;
    EXPECT_NE(out.find(c.converged_by), std::string::npos) << out;
    EXPECT_EQ(out.find("  Start CPHF\n\n  Initial Integral Threshold:  1.0E-07\n"), 0u) << out;
    EXPECT_NE(out.find("\n\n  Iter    Max DeltaZ  Elapsed Time   Threshold\n"), std::string::npos) << out;
    EXPECT_EQ(iteration_lines(out), r.iterations) << out;
    EXPECT_NE(out.find("\n\nElapsed time for " + fmt_it(r.iterations) + " CPHF iterations:"), std::string::npos) << out;
    EXPECT_EQ(out.find(" Coefficients:") != std::string::npos, c.iprint >= 4) << out;
    matreset();
  }
}

TEST_F(ZVector, NoConvergence) {
  Model mod(8, 3, 0.5, 0.3);
  mod.drift = 1e-3;
  const ZSolve r = mod.run(1e-8, 0);
  const std::string out = output();
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.iterations, 41);
  EXPECT_NE(out.find(" Switching to integral threshold: "), std::string::npos) << out;
  EXPECT_NE(out.find("Switching to full Z and restarting DIIS\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" CPHF did not converge: Max diff :"), std::string::npos) << out;
  EXPECT_NE(out.find("CPHF did not converge in 40 iterations"), std::string::npos) << out;
  EXPECT_NE(out.find("Elapsed time for 41 CPHF iterations:"), std::string::npos) << out;
  EXPECT_EQ(iteration_lines(out), 40) << out;
  EXPECT_EQ(mod.thrs.size(), 40u);
}

TEST_F(ZVector, SingularSubspace) {
  Model mod(6, 2, 0.5, 0.0);
  const std::string out = stop_output([&] { mod.run(1e-8, 0); });
  EXPECT_NE(out.find("Error no. 2 in DGESV"), std::string::npos) << out;
  EXPECT_NE(out.find("singular matrix"), std::string::npos) << out;
}

TEST_F(ZVector, Helpers) {
  EXPECT_EQ(zsubspace_max(600), 7);
  EXPECT_EQ(zsubspace_max(601), 6);
  // bexpand in place: a 2 x 2 block (leading dimension 2) into 3 x 3
  Vec b = {1, 2, 3, 4, -1, -1, -1, -1, -1};
  bexpand(b.data(), b.data(), 3);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 2);
  EXPECT_EQ(b[3], 3);
  EXPECT_EQ(b[4], 4);
  // bmatupd: row and column n of c^T-transformed B, the rest kept
  const Vec src = {4, 1, 0.5, 1, 3, 0.2, 0.5, 0.2, 2};
  const double c[3] = {0.3, -0.2, 0.9};
  Vec dst = src;
  bmatupd(c, src.data(), dst.data(), 3);
  for (int k = 0; k < 2; ++k) {
    double want = 0;
    for (int l = 0; l < 3; ++l) want += src[std::size_t(k + 3 * l)] * c[l];
    EXPECT_NEAR(dst[std::size_t(k + 6)], want, 1e-15);
    EXPECT_NEAR(dst[std::size_t(2 + 3 * k)], want, 1e-15);
  }
  double ctbc = 0;
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) ctbc += c[k] * src[std::size_t(k + 3 * l)] * c[l];
  EXPECT_NEAR(dst[8], ctbc, 1e-15);
  for (int k : {0, 1, 3, 4}) EXPECT_EQ(dst[std::size_t(k)], src[std::size_t(k)]);
  // symadd: symmetric doubles, antisymmetric vanishes
  Vec sym = {1, 2, 2, 5}, anti = {0, 3, -3, 0}, scratch(4);
  symadd(sym.data(), 2, scratch);
  symadd(anti.data(), 2, scratch);
  EXPECT_EQ(sym, (Vec{2, 4, 4, 10}));
  EXPECT_EQ(anti, (Vec{0, 0, 0, 0}));
}

}  // namespace
