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
//  ZVector.Relaxation        the relaxation terms added to DDT and W
//      against their closed forms, without and with a frozen core orbital;
//      the build at thresh; the solver's matrices gone afterwards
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

// Dense column-major helpers for the closed forms.
Vec mm(const Vec& a, const Vec& b, int n, int k, int m, bool tb = false) {
  Vec c(std::size_t(n) * m, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      for (int l = 0; l < k; ++l)
        c[std::size_t(i + n * j)] += a[std::size_t(i + n * l)] * (tb ? b[std::size_t(j + m * l)] : b[std::size_t(l + k * j)]);
  return c;
}
Vec symm(const Vec& a, int n, double f) {
  Vec c(a.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) c[std::size_t(i + n * j)] = f * (a[std::size_t(i + n * j)] + a[std::size_t(j + n * i)]);
  return c;
}
Vec made(int n, int m, double s, bool sym = false) {
  Vec a(std::size_t(n) * m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const int p = sym ? std::max(i, j) : i, q = sym ? std::min(i, j) : j;
      a[std::size_t(i + n * j)] = std::sin(s + 0.61 * p + 1.37 * q + 0.11 * p * q);
    }
  return a;
}
void put_q(const char* name, char shape, const Vec& a, int n, int m) {
  xal::matdef(name, shape, n, m);
  if (shape == 's') {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) xal::matputel(name, i, j, a[std::size_t(i - 1 + n * (j - 1))]);
  } else {
    xal::matfrom(name, a.data(), std::int64_t(a.size()));
  }
}
Vec get_q(const char* name, int n, int m) {
  Vec a(std::size_t(n) * m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) xal::matgetel(name, i + 1, j + 1, a[std::size_t(i + n * j)]);
  return a;
}

TEST_F(ZVector, Relaxation) {
  for (int ncore : {0, 1}) {
    SCOPED_TRACE(ncore);
    const int ncf = 7, nocc = 3, nvirt = ncf - nocc, nact = nocc - ncore;
    const Vec cv = made(ncf, nvirt, 0.2), co = made(ncf, nocc, 1.4), d0 = made(ncf, ncf, 2.1, true),
              ddt = made(ncf, ncf, 0.6, true), w = made(ncf, ncf, 3.3), z = made(nvirt, nocc, 0.9),
              zic = made(nact, std::max(ncore, 1), 4.4);
    Vec ca(co.begin() + std::ptrdiff_t(ncf * ncore), co.end()), cc(co.begin(), co.begin() + std::ptrdiff_t(ncf * ncore));
    const Vec eps = {-2.5, -1.1, -0.6};
    const double gscale = 0.7;
    // the closed forms
    Vec dz = symm(mm(mm(cv, z, ncf, nvirt, nocc), co, ncf, nocc, ncf, true), ncf, 0.5);
    Vec zeps = z;
    for (int i = 0; i < nocc; ++i)
      for (int a = 0; a < nvirt; ++a) zeps[std::size_t(a + nvirt * i)] *= eps[std::size_t(i)];
    Vec wz = symm(mm(mm(cv, zeps, ncf, nvirt, nocc), co, ncf, nocc, ncf, true), ncf, -0.5);
    if (ncore > 0) {
      const Vec dc = symm(mm(mm(ca, zic, ncf, nact, ncore), cc, ncf, ncore, ncf, true), ncf, 0.5);
      Vec zw(zic.size());
      for (int j = 0; j < nact; ++j)
        for (int i = 0; i < ncore; ++i)
          zw[std::size_t(j + nact * i)] = 0.5 * (eps[std::size_t(ncore + j)] + eps[std::size_t(i)]) * zic[std::size_t(j + nact * i)];
      const Vec wc = symm(mm(mm(ca, zw, ncf, nact, ncore), cc, ncf, ncore, ncf, true), ncf, -0.5);
      for (std::size_t k = 0; k < dz.size(); ++k) {
        dz[k] += dc[k];
        wz[k] += wc[k];
      }
    }
    Vec gd = dz;
    for (double& x : gd) x *= gscale;
    const Vec dgd = mm(mm(d0, gd, ncf, ncf, ncf), d0, ncf, ncf, ncf);
    Vec want_w = w, want_ddt = ddt;
    for (std::size_t k = 0; k < w.size(); ++k) {
      want_w[k] += wz[k] - 0.5 * dgd[k];
      want_ddt[k] += dz[k];
    }
    // the matrices as the body and the iterations leave them
    put_q("virt", 'r', cv, ncf, nvirt);
    put_q("occa", 'r', co, ncf, nocc);
    put_q("occu", 'r', ca, ncf, nact);
    if (ncore > 0) put_q("coro", 'r', cc, ncf, ncore);
    put_q("den0", 's', d0, ncf, ncf);
    put_q("DDT", 's', ddt, ncf, ncf);
    put_q("W", 'q', w, ncf, ncf);
    if (ncore > 0) put_q("Zic", 'r', zic, nact, ncore);
    put_q("Zai", 'r', z, nvirt, nocc);
    xal::matdef("Gmat", 's', ncf, ncf);
    xal::matdef("DP", 's', ncf, ncf);
    xal::matdef("GZ", 'r', nvirt, nocc);
    xal::matdef("dptm", 'q', ncf, ncf);
    xal::matdef("DelZ", 'r', nvirt, nocc);
    xal::matdef("Gzold", 'r', nvirt, nocc);
    xal::matdef("ttxx", 'r', ncf, nocc);
    std::vector<double> thrs;
    xal::mp2zrelax(ncf, nvirt, nocc, nact, ncore, eps, 1e-9, [&](double thr) {
      thrs.push_back(thr);
      xal::matcopy("DP", "Gmat");
      xal::matscal("Gmat", gscale);
    });
    EXPECT_EQ(thrs, std::vector<double>{1e-9});
    for (const char* name : {"Gmat", "DP", "GZ", "dptm", "DelZ", "Gzold", "ttxx", "zicao", "Ztilda"}) {
      int index = -1;
      xal::matindx(name, index);
      EXPECT_EQ(index, 0) << name;
    }
    const Vec got_w = get_q("W", ncf, ncf), got_ddt = get_q("DDT", ncf, ncf);
    for (std::size_t k = 0; k < w.size(); ++k) {
      EXPECT_NEAR(got_w[k], want_w[k], 1e-12) << k;
      EXPECT_NEAR(got_ddt[k], want_ddt[k], 1e-12) << k;
    }
    xal::matreset();
  }
}

}  // namespace
