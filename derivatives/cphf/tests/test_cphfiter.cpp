// The closed-shell CPHF iterations on a synthetic problem: a dense operator
// K (36 x 36 per component, the packed size of 8 functions) of spectral
// radius rho replaces the first-order Fock build and the density update,
// with the work records and the history slots on real unit files.
//  CphfIterations.SolvesTheEquations  for reset 1, 2, 3, 5, 20, 30 (rho
//      0.5) and for the plain series (rho 0.7, maxit 60: past slot 30) the
//      final densities are LAPACK's (I - K) x = b within 1e-7 (the test
//      measures the subspace residual, and a cycle whose images fall to the
//      dropped size restarts); converged, no slot file left
//  CphfIterations.NotConverged  maxit 1: the SORRY box and false, the
//      final step still made from the last solution
//  CphfIterations.RestartKeepsTheEquations  cphfrestart: base + r is the
//      plain step of the current solution, the new first vector its
//      residual scaled to 1
//  CphfIterations.ThreeComponentLoop  cphfiter (the field and magnetic
//      solvers) at thres 1e-11: x = b + K x within 1e-10 of LAPACK with
//      reset 30 (the default), reset 5 and the plain series (measured
//      2.7e-12..7.6e-12); a long cycle's images fall below the dropped
//      size before convergence, and without the restart there the reset
//      30 solution stalled 2.4e-7 away while the test reported convergence
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfhist.h"
#include "derivatives/cphf/cphfiter.h"
#include "derivatives/cphf/cphfsvc.h"
#include "derivatives/cphf/tests/synthop.h"
#include "framework/depot.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using synthop::Vec;
constexpr int kNcf = 8, kNtri = 36, kT3 = 3 * kNtri, kNatb = 2;

class CphfIterations : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval("scrf", (dir / "job").string());
    xal::setival("printh", 0);
    open(60, "job.brill", kNcf * kNcf);
    for (int u : {65, 66, 67}) open(u, "job." + std::to_string(u), kT3);
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec r(kNcf * kNcf);
    for (int rec = 1; rec <= 3 * kNatb + 1; ++rec) {
      for (double& x : r) x = u(g);
      xal::slv_targets().wrdirec(60, rec, kNcf * kNcf, r.data());
    }
  }
  void open(int unit, const std::string& name, int words) {
    synthop::open_direct(dir, unit, name, words);
  }
  struct Run {
    bool converged;
    Vec D;
    std::vector<Vec> exact;
    std::string text;
  };
  Run solve(double rho, int reset, int noacc, int maxit) {
    std::vector<synthop::Operator> ops;
    for (int i = 0; i < kNatb; ++i) ops.emplace_back(kNtri, rho, 17u + i);
    for (int i = 0; i < kNatb; ++i) xal::slv_targets().wrdirec(65, i + 1, kT3, ops[i].b.data());
    xal::CphfIterArgs a;
    a.set.thres = 1e-8;
    a.set.maxit = maxit;
    a.set.noacc = noacc;
    a.set.reset = reset;
    a.set.thrfinal = a.set.thrloose = 1e-10;
    a.set.delta = 1;
    a.natb = kNatb;
    a.ncf = kNcf;
    a.ntri = kNtri;
    const Vec ones(4, 1.0);
    a.mass = ones.data();
    a.mass_k = 0;
    std::vector<int> flags(kNatb);
    xal::CphfConvTrack track;
    a.atflag = flags.data();
    a.track = &track;
    Vec D(kNatb * kT3), F(D.size());
    a.D = D.data();
    a.F = F.data();
    const xal::CphfResponse K = [&](double* d, double*, const int* fl, double, bool) {
      for (int i = 0; i < kNatb; ++i) {
        if (fl[i]) continue;
        const Vec v(d + i * kT3, d + (i + 1) * kT3), w = ops[i].apply(v);
        std::copy(w.begin(), w.end(), d + i * kT3);
      }
    };
    const std::size_t before = output().size();
    Run r;
    r.converged = xal::cphfiterc(a, K);
    r.D = D;
    for (const auto& op : ops) r.exact.push_back(op.exact());
    r.text = output().substr(before);
    return r;
  }
  bool slots_left() const { return synthop::slot_files_left(dir); }
};

// The response kernels' convergence test as a double: converged when the
// largest element of every component is at most thr.
void conv3(const double* r, double thr, int m, int, int, double, double, int& conv, double& rmax,
           double& px, double& py, double& pz, int& rising) {
  double top[3] = {0.0, 0.0, 0.0};
  for (int c = 0; c < 3; ++c)
    for (int e = c * m; e < (c + 1) * m; ++e) top[c] = std::max(top[c], std::abs(r[e]));
  rmax = std::max({top[0], top[1], top[2]});
  conv = rmax <= thr ? 1 : 0;
  px = top[0];
  py = top[1];
  pz = top[2];
  rising = 0;
}

TEST_F(CphfIterations, SolvesTheEquations) {
  // Without the restart on negligible images the reduced systems drop the
  // newest images below 1e-7 and a long cycle stalls near 3e-7 here.
  struct Case {
    const char* name;
    double rho;
    int reset, noacc;
    double tol;
  };
  const Case cases[] = {{"reset 1", 0.5, 1, 0, 1e-7},    {"reset 2", 0.5, 2, 0, 1e-7},
                        {"reset 3", 0.5, 3, 0, 1e-7},    {"reset 5", 0.5, 5, 0, 1e-7},
                        {"reset 20", 0.5, 20, 0, 1e-7},  {"reset 30", 0.5, 30, 0, 1e-7},
                        {"plain series", 0.7, 20, 1, 1e-7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Run r = solve(c.rho, c.reset, c.noacc, 60);
    EXPECT_TRUE(r.converged) << r.text;
    for (int i = 0; i < kNatb; ++i) {
      const Vec x(r.D.begin() + i * kT3, r.D.begin() + (i + 1) * kT3);
      EXPECT_LT(synthop::max_abs_diff(x, r.exact[i]), c.tol) << i;
    }
    EXPECT_FALSE(slots_left());
    EXPECT_EQ(r.text.find("S O R R Y"), std::string::npos);
  }
}

TEST_F(CphfIterations, NotConverged) {
  const Run r = solve(0.5, 20, 0, 1);
  EXPECT_FALSE(r.converged);
  EXPECT_NE(r.text.find("  2      last iteration with full dens1   "), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("\n--   YOU DID NOT GET THE CONVERGENCE FOR CHF SOLUTION   --\n"
                        "--      maxiter =   1  threshold = 0.100000D-07         --\n"
                        "--                        S O R R Y                     --\n"),
            std::string::npos)
      << r.text;
  EXPECT_FALSE(slots_left());
  // The final step from x(1) = b + K b: x = b + K b + K^2 b.
  synthop::Operator op(kNtri, 0.5, 17u);
  Vec t = op.b, x = op.b;
  for (int p = 0; p < 2; ++p) {
    t = op.apply(t);
    for (int e = 0; e < kT3; ++e) x[e] += t[e];
  }
  const Vec got(r.D.begin(), r.D.begin() + kT3);
  EXPECT_LT(synthop::max_abs_diff(got, x), 1e-13 * synthop::max_abs(x));
}

TEST_F(CphfIterations, ThreeComponentLoop) {
  open(63, "job.63", kT3);
  const xal::CphfConv3Fn kept = xal::cphfsvc().cphfconv3;
  xal::cphfsvc().cphfconv3 = conv3;
  struct Case {
    const char* name;
    double rho;
    int reset, noacc;
  };
  const Case cases[] = {
      {"reset 30", 0.5, 30, 0}, {"reset 5", 0.5, 5, 0}, {"plain series", 0.5, 30, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const synthop::Operator op(kNtri, c.rho, 29u);
    xal::slv_targets().wrdirec(65, 1, kT3, op.b.data());
    xal::CphfLoop3 loop;
    loop.set.thres = 1e-11;
    loop.set.maxit = 100;
    loop.set.noacc = c.noacc;
    loop.set.reset = c.reset;
    loop.set.thrfinal = loop.set.thrloose = 1e-10;
    loop.ntri = kNtri;
    Vec D(kT3), F(kT3), x(kT3);
    const std::size_t before = output().size();
    const bool converged = xal::cphfiter(
        loop, [&](double* d, double*, double, bool) {
          const Vec w = op.apply(Vec(d, d + kT3));
          std::copy(w.begin(), w.end(), d);
        },
        D.data(), F.data(), x.data(), op.b.data());
    EXPECT_TRUE(converged) << output().substr(before);
    EXPECT_LT(synthop::max_abs_diff(x, op.exact()), 1e-10);
    EXPECT_FALSE(slots_left());
  }
  xal::cphfsvc().cphfconv3 = kept;
}

TEST_F(CphfIterations, RestartKeepsTheEquations) {
  synthop::Operator op(kNtri, 0.5, 3u);
  xal::slv_targets().wrdirec(66, 1, kT3, op.b.data());
  Vec v = op.b;
  for (int k = 1; k <= 3; ++k) {
    std::string rl, ro;
    xal::cphfslot(k, rl, ro);
    Vec w = op.apply(v);
    xal::file4cphf_o(kT3, 1, rl, w.data(), "write");
    Vec buf(kT3);
    xal::cphfovlp(66, k, kNtri, 1, buf.data(), w.data());
    xal::file4cphf_o(kT3, 1, ro, w.data(), "write");
    v = w;
  }
  Vec base(kT3, 0.0), x(kT3), next(kT3), y(kT3), res(kT3), scale(3, 1.0);
  xal::cphfextr_res(66, 3, kNtri, 1, y.data(), res.data());
  xal::cphfrestart(66, 3, kNtri, 1, base.data(), scale.data(), x.data(), next.data());
  EXPECT_EQ(base, y);
  // The new first vector: the residual over its largest element per
  // component.
  for (int c = 0; c < 3; ++c) {
    double top = 0.0;
    for (int e = c * kNtri; e < (c + 1) * kNtri; ++e) top = std::max(top, std::abs(res[e]));
    EXPECT_DOUBLE_EQ(scale[c], top);
    for (int e = c * kNtri; e < (c + 1) * kNtri; ++e) EXPECT_NEAR(next[e] * top, res[e], 1e-15);
  }
  // x = b + K y exactly (the images are K times the directions).
  Vec ky = op.apply(y);
  for (int e = 0; e < kT3; ++e) ky[e] += op.b[e];
  EXPECT_LT(synthop::max_abs_diff(x, ky), 1e-13 * synthop::max_abs(ky));
  Vec first(kT3);
  xal::slv_targets().rddirec(66, 1, kT3, first.data());
  EXPECT_EQ(first, next);
  xal::cphfdelf(kT3, 3);
}

}  // namespace
