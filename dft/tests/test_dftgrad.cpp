// The exchange-correlation gradient drivers (DFTGradC/U with XCGradC/U,
// GradWT and AddWtG) on water in a small basis with random densities:
//  FixedGrid   grids made once, the basis moved, P fixed (thrsh 1e-14): the
//              weight-0 gradient equals the central difference (h = 1e-4)
//              of Exc of the landed Fock driver on the same grids, closed
//              and open shell (P alpha != P beta), ids 2, 3, 9, 18, 20, 24;
//              (five-point differences: the plain ones leave their h^2
//              term, up to 3e-8 on these densities); point counts that are
//              and are not multiples of the batch; the electron count
//  Weights     a grid atom's completed contribution (weight 1) equals the
//              difference of that atom's Exc with its grid rebuilt at every
//              displaced geometry, and sums to zero
//  Shells      open shell at equal spins is closed shell
//  Edges       a batch without kept points, print levels, status word,
//              the work space one word short
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dft/dftgrad.h"
#include "dft/tests/dens_fixture.h"
#include "dft/tests/xc_harness.h"
#include "dft/xcgrad.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using namespace dftfix;

class DftGrad : public xch::WaterJob {
 protected:
  // Densities: closed 2 C C^T over four orbitals; open four alpha and
  // three beta orbitals.
  void densities(bool closed, unsigned seed) {
    std::mt19937 gen(seed);
    da = random_density(gen, h.ncf(), 4, closed ? 2.0 : 1.0);
    db = closed ? Vec{} : random_density(gen, h.ncf(), 3, 1.0);
  }
  Vec da, db;
};

const int kIds[] = {2, 3, 9, 18, 20, 24};

class DftGradFixed : public DftGrad {
 protected:
  void check(bool closed) {
    struct Grid {
      int nrad, lang;
      bool multiple;  // every atom's point count a multiple of 50
    };
    const double step = 1.0e-4;
    for (const Grid gr : {Grid{21, 4, false}, Grid{20, 3, true}}) {
      h.nrad = gr.nrad;
      h.lang = gr.lang;
      for (int atom = 1; atom <= 3; ++atom) {
        gridfix::Molecule m(kWater, {8, 1, 1});
        EXPECT_EQ(m.grid(atom, gr.nrad, gr.lang, 1.0) % 50 == 0, gr.multiple) << atom;
      }
      for (int id : kIds) {
        if (gr.multiple && id != 20) continue;
        SCOPED_TRACE("id " + std::to_string(id) + " lang " + std::to_string(gr.lang));
        densities(closed, 17 + id);
        const auto all = h.all_atoms();
        const double nel = h.fock(id, closed, da, db, all, true).nel;  // and the grid files
        const auto gr0 = h.grad(id, closed, da, db, 0, all);
        EXPECT_NEAR(gr0.nel, nel, 1e-10 * nel);
        double worst = 0.0;
        for (int a = 1; a <= 3; ++a)
          for (int c = 0; c < 3; ++c) {
            double e[4];
            const double st[4] = {-2, -1, 1, 2};
            for (int k = 0; k < 4; ++k)
              e[k] = h.fock(id, closed, da, db, all, false, h.moved(a, c, st[k] * step)).exc;
            const double fd = (e[0] - 8.0 * e[1] + 8.0 * e[2] - e[3]) / (12.0 * step);
            const double an = gr0.g[std::size_t(3 * (a - 1) + c)];
            EXPECT_NEAR(an, fd, 1e-8) << "atom " << a << " c " << c;
            worst = std::max(worst, std::abs(an - fd));
          }
        RecordProperty("fd_" + std::to_string(id) + "_lang" + std::to_string(gr.lang), sci(worst));
      }
    }
  }
};

TEST_F(DftGradFixed, ClosedShellGradientIsTheDifferenceOfExc) { check(true); }
TEST_F(DftGradFixed, OpenShellGradientIsTheDifferenceOfExc) { check(false); }

// Weight 1: the call for grid atom A alone leaves in G A's contribution
// with its grid moving with A and the partition recomputed; its columns sum
// to zero.
TEST_F(DftGrad, WeightDerivativesCompleteTheGridAtom) {
  const double step = 1.0e-4;
  for (bool closed : {true, false})
    for (int id : {2, 20}) {
      densities(closed, 5 + id);
      for (int atom : {1, 2}) {
        SCOPED_TRACE("id " + std::to_string(id) + (closed ? " closed" : " open") + " atom " +
                     std::to_string(atom));
        const Vec g = h.grad(id, closed, da, db, 1, {atom}).g;
        for (int c = 0; c < 3; ++c) {
          double s = 0.0;
          for (int b = 0; b < 3; ++b) s += g[std::size_t(3 * b + c)];
          EXPECT_NEAR(s, 0.0, 1e-12);
        }
        for (int b = 1; b <= 3; ++b)
          for (int c = 0; c < 3; ++c) {
            const double ep = h.fock(id, closed, da, db, {atom}, true, h.moved(b, c, step)).exc;
            const double em = h.fock(id, closed, da, db, {atom}, true, h.moved(b, c, -step)).exc;
            EXPECT_NEAR(g[std::size_t(3 * (b - 1) + c)], (ep - em) / (2.0 * step), 1e-8)
                << "atom " << b << " c " << c;
          }
      }
    }
  const std::string out = output();
  for (const char* line : {"\n Weight derivatives are:\n", "\n DFT derivatives for this atom are:\n",
                           "\n Cumulative Cartesian Gradient is:\n", "\n  back from <GradWT>  GWT is:\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
}

// Equal spins P/2, P/2 give the closed-shell gradient. The open-shell LYP kernels are 0 below densities of
// about 1e-8 (omega <= 1e-20), the closed-shell ones are not: thrsh 1e-7
// leaves those points out of both.
TEST_F(DftGrad, OpenShellWithEqualSpinsIsClosedShell) {
  h.thrsh = 1.0e-7;
  for (int id : kIds) {
    SCOPED_TRACE("id " + std::to_string(id));
    densities(true, 3);
    Vec half = da;
    for (double& x : half) x *= 0.5;
    const auto all = h.all_atoms();
    const auto c = h.grad(id, true, da, {}, 0, all);
    const auto u = h.grad(id, false, half, half, 0, all);
    for (std::size_t i = 0; i < c.g.size(); ++i) EXPECT_NEAR(u.g[i], c.g[i], 1e-10) << i;
    EXPECT_NEAR(u.nel, c.nel, 1e-12 * c.nel);
  }
}

// XCGradC: no kept point, or every column at or below thrsh, adds
// nothing; a column just above it is taken. Two atoms of one function,
// every density element 1: G(c, i) = -2 (d_c phi_i t_1 + d_c phi_i t_2),
// the second term only when column 2 is taken.
TEST_F(DftGrad, ColumnScreen) {
  const int ipt[2] = {0, 2}, idx[2] = {1, 2}, keep[1] = {1}, nfa[2] = {1, 1};
  const double w[1] = {1.0}, val[2] = {1.0, 0.5}, grd[6] = {1, 2, 3, 4, 5, 6}, d[3] = {1, 1, 1};
  struct Row {
    double v;
    int nkeep;
    bool changes;
  };
  for (const Row r : {Row{0.1, 0, false}, Row{1e-12, 1, false}, Row{1.5e-12, 1, true}}) {
    Vec g(6, 0.0);
    const double v[1] = {r.v};
    xal::XCGradC(2, r.nkeep, 2, ipt, 1e-12, w, v, nullptr, val, grd, nullptr, idx, keep, d, 2,
                 nfa, g.data());
    bool changed = false;
    for (double e : g) changed = changed || e != 0.0;
    EXPECT_EQ(changed, r.changes) << r.v << " " << r.nkeep;
    if (r.changes) {  // column 1 (t = v) is taken, column 2 (t = v/2) is not
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[std::size_t(i)], -2.0 * grd[i] * r.v, 1e-25) << i;
    }
  }
}

// The status word: 1 clears and becomes 0; -1 prints the summary at print
// level 2 (not 1); print level 3 adds the threshold line each call.
TEST_F(DftGrad, StatusWordAndPrints) {
  densities(true, 9);
  struct Row {
    int iprint;
    bool summary, thresholds;
  };
  for (const Row r : {Row{1, false, false}, Row{2, true, false}, Row{3, true, true}}) {
    SCOPED_TRACE(r.iprint);
    h.iprint = r.iprint;
    h.thrsh = 1.0e-12;
    const std::size_t before = output().size();
    h.grad(9, true, da, {}, 0, h.all_atoms());
    const std::string o = output().substr(before);
    EXPECT_EQ(o.find(" Time numerical integration:   ") != std::string::npos, r.summary);
    EXPECT_EQ(o.find(" Time for weight derivatives:  ") != std::string::npos, r.summary);
    const std::string thr = " ** DFT thresholds  thrsh: 1.0E-12 thint: 1.0E-07";
    EXPECT_EQ(o.find(thr) != std::string::npos, r.thresholds) << o.substr(0, 200);
  }
  h.iprint = 2;
  const std::size_t before = output().size();
  h.grad(9, true, da, {}, 0, {1});  // one atom: status 1 only, no summary
  EXPECT_EQ(output().find(" Time numerical integration:", before), std::string::npos);
}

// One word short of the scratch stops the job naming the driver.
TEST_F(DftGrad, WorkSpaceOneWordShort) {
  for (bool closed : {true, false})
    for (int weight : {0, 1}) {
      densities(closed, 2);
      xal::DFTGradArgs a = h.grad_args(20, closed, da, db, weight);
      std::vector<double> q(9), g(9), k(9);
      a.q = q.data();
      a.g = g.data();
      a.wk = k.data();
      a.nwork = xal::dftgrad_words(20, closed, h.ncf(), a.nbatch, 3, weight) - 1;
      int flag = 1;
      const auto t = xaltest::expect_termination([&] {
        if (closed)
          xal::DFTGradC(a, 1, flag);
        else
          xal::DFTGradU(a, 1, flag);
      });
      EXPECT_EQ(t.status, 9);
      const std::string o = output();
      EXPECT_NE(o.find(std::string("Insufficient Scratch Memory in Subroutine     ") +
                       (closed ? "DFTGradC" : "DFTGradU")),
                std::string::npos) << o;
      xal::io::OpenSpec spec;  // the stop closed the units
      spec.append = true;
      ASSERT_EQ(xal::io::open(6, (dir / "out.txt").string(), spec), 0);
    }
}

}  // namespace
