// Back-transformation of delocalised steps to Cartesians.
//   Steps      water, ethane, cyclopropane: U^T p(x) with the tests' own
//              primitive values reaches the target; a zero step in one
//              cycle; the print levels
//   Halving    torsion-dominated steps of HOOH halved once and twice
//   Symmetry   a totally symmetric step keeps ethane's symmetry; a step
//              that would break water's runs into the cycle limit
//   Reports    the displacement; too little work space
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/fortfmt.h"
#include "optimizer/intcoords/tests/dlctest.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/intcoords/transform.h"
#include "tests/support/xaltest.h"

namespace {

using dlctest::Dlc;

// q = U^T p(x) with the tests' own values, torsions on the branch of their
// reference values.
std::vector<double> ref_q(const Dlc& d, const double* x) {
  // Each coordinate is the sum over the primitives p of U(p,k) times the primitive's value, so the
  // vector has to start at zero. The indices p and k count from 1, the vectors from 0.
  std::vector<double> q(static_cast<std::size_t>(d.nd), 0.0);
  for (int p = 1; p <= d.prim.np; ++p) {
    const std::array<int, 4> a = {d.prim.atom(p, 1), d.prim.atom(p, 2), d.prim.atom(p, 3), d.prim.atom(p, 4)};
    // The stored reference picks the torsion's branch. A value that jumped by 2 pi would shift
    // every q(k) by U(p,k) * 2 pi, and the comparison with the target would fail although the
    // geometry is right.
    const double v = dlctest::ref_value(d.prim.type(p), a, x, d.prim.ref[std::size_t(p - 1)]);
    for (int k = 1; k <= d.nd; ++k) q[std::size_t(k - 1)] += d.u(p, k) * v;
  }
  return q;
}

// What one back-transformation leaves behind. The flag starts at 99, so a call that never sets it
// cannot pass for a success; qstar and dq are handed to GetCART as its own arrays and come back
// scaled if the step was halved.
struct Back {
  double f = 0.0;
  int ierr = 99;
  std::vector<double> qstar, dq;
};

// GetCART from the molecule's geometry for the step dq.
Back back(Dlc& d, const std::vector<double>& dq, int iprnt = 0, int ntrans = 1, const double* ops = nullptr,
          const int* neq = nullptr) {
  // The target q + dq is formed before the call because GetCART overwrites d.x with the new
  // geometry. A second call on the same Dlc therefore starts from where the first one ended.
  Back b;
  b.dq = dq;
  b.qstar = ref_q(d, d.x.data());
  for (int k = 0; k < d.nd; ++k) b.qstar[std::size_t(k)] += dq[std::size_t(k)];
  const int np = d.prim.np, n3 = 3 * d.n;
  // The exact work space GetCART asks for, in words. For water (n3 = 9, nd = 3, np = 3) it is 9 +
  // 9 + 6 + 2 * 3 * (9 + 3) = 96.
  const std::int64_t L = n3 + 3 * d.nd + 2 * np + 2 * std::int64_t(np) * (n3 + np);
  std::vector<double> work(static_cast<std::size_t>(L));
  xal::GetCART(d.n, d.nd, b.qstar.data(), b.dq.data(), d.prim, d.U.data(), ntrans, ops, neq, 1.0, iprnt, b.f,
               d.x.data(), L, work.data(), b.ierr);
  return b;
}

// A step in a random direction, scaled so that its Euclidean norm is the given length. The fixed
// seed makes the same step come out again on each run.
std::vector<double> step(int nd, double length, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> s(static_cast<std::size_t>(nd));
  double nn = 0.0;
  for (double& v : s) {
    v = u(gen);
    nn += v * v;
  }
  for (double& v : s) v *= length / std::sqrt(nn);
  return s;
}

// HOOH with its O-O bond on the z axis, 1.4 Angstrom long and centred at the origin. Both H-O-O
// angles are 1.75 rad, and the second hydrogen is turned by 2.0 rad about the axis, which gives a
// torsion far from both 0 and pi.
dlctest::Molecule hooh() {
  const double r = 0.95 * dlctest::kAng, o = 0.7 * dlctest::kAng, t = 1.75, dih = 2.0;
  return {{"H", "O", "O", "H"},
          {r * std::sin(t), 0, o - r * std::cos(t), 0, 0, o, 0, 0, -o, r * std::sin(t) * std::cos(dih),
           r * std::sin(t) * std::sin(dih), -o + r * std::cos(t)}};
}

class GetCart : public xaltest::FreshJob {};

TEST_F(GetCart, StepsReachTheirTargets) {
  const struct {
    const char* what;
    dlctest::Molecule m;
  } mols[] = {{"water", dlctest::water()}, {"ethane", dlctest::ethane()}, {"cyclopropane", dlctest::cyclopropane()}};
  for (const auto& m : mols)
    for (double len : {0.1, 0.2, 0.3}) {
      // Built anew for each length, since the back-transformation moves the geometry it is given.
      Dlc d(dlctest::jiggled(m.m, 0.02));
      ASSERT_EQ(d.ierr, 0) << m.what;
      // The seed follows the length: 0.1, 0.2 and 0.3 give seeds 1, 2 and 3, so the steps differ
      // in direction as well as in size.
      const auto s = step(d.nd, len, unsigned(10 * len));
      const Back b = back(d, s);
      EXPECT_EQ(b.ierr, 0) << m.what << " " << len;
      EXPECT_EQ(b.f, 1.0) << m.what << " " << len;
      // An exact comparison: with a factor of 1 the step must come back bit for bit. The geometry
      // is then judged by values computed outside GetCART.
      EXPECT_EQ(b.dq, s);
      const auto q = ref_q(d, d.x.data());
      EXPECT_LT(dlctest::max_diff(q.data(), b.qstar.data(), q.size()), 5e-9) << m.what << " " << len;
    }
}

TEST_F(GetCart, ZeroStepAndPrintLevels) {
  Dlc d(dlctest::jiggled(dlctest::ethane(), 0.02));
  const auto x0 = d.x;
  // Ethane has 3 * 8 - 6 = 18 coordinates. The start already meets the target, so the first cycle
  // converges and the geometry must stay identical, not merely close.
  const Back b = back(d, std::vector<double>(18, 0.0), 2);
  EXPECT_EQ(b.ierr, 0);
  EXPECT_EQ(output(), "\n New Cartesian Coordinates Obtained by Inverse Iteration\n"
                      " Full backtransformation converged in   1 cycles\n");
  EXPECT_EQ(d.x, x0);
  // The heading appears from level 2, the deviation of each cycle from level 3 and the table of
  // values from level 5, while the convergence line is expected at level 1 too. The geometry is
  // carried over from one level to the next, each step being taken from the last result.
  for (int iprnt : {1, 3, 5}) {
    intctest::fresh_output();
    back(d, step(18, 0.1, 2), iprnt);
    const std::string out = output();
    EXPECT_EQ(out.find(" New Cartesian Coordinates Obtained by Inverse Iteration") != std::string::npos, iprnt >= 2);
    EXPECT_EQ(out.find("     Cycle:   2  Maximum deviation: ") != std::string::npos, iprnt >= 3);
    EXPECT_EQ(out.find("\n     Iterative generation of Cartesian Coordinates\n"
                       "     Internal   True Value     Estimate     Difference\n"
                       "         1  ") != std::string::npos,
              iprnt >= 5)
        << out;
    EXPECT_NE(out.find(" Full backtransformation converged in"), std::string::npos);
  }
}

TEST_F(GetCart, TorsionDominatedStepsAreHalved) {
  // A length of 4.0 is accepted at 2.0 after one halving; 7.0 is still refused at 3.5 and accepted
  // at 1.75, hence the factor 0.25.
  for (const auto& [size, factor] : {std::pair{4.0, 0.5}, std::pair{7.0, 0.25}}) {
    Dlc d(hooh());
    // The coordinate with most of the torsion.
    int col = 1;
    double most = 0.0;
    for (int k = 1; k <= d.nd; ++k) {
      double w = 0.0;
      for (int p = 1; p <= d.prim.np; ++p)
        if (d.prim.type(p) == 4) w += d.u(p, k) * d.u(p, k);
      // The squared torsion entries of a column measure its torsion share; for a column of unit
      // length, the check below asks for more than 80 percent.
      if (w > most) most = w, col = k;
    }
    EXPECT_GT(most, 0.8);
    std::vector<double> s(static_cast<std::size_t>(d.nd), 0.0);
    s[std::size_t(col - 1)] = size;
    // Taken before the call, which replaces d.x; the scaled target is measured from this starting
    // point.
    const auto q0 = ref_q(d, d.x.data());
    intctest::fresh_output();
    const Back b = back(d, s, 3);
    EXPECT_EQ(b.ierr, 0);
    EXPECT_EQ(b.f, factor);
    for (int k = 0; k < d.nd; ++k) {
      // Halving is exact in binary arithmetic, so the scaled step can be compared without a
      // tolerance. The target must have been rescaled with it, or the iteration would aim at a
      // point the returned step does not describe.
      EXPECT_EQ(b.dq[std::size_t(k)], factor * s[std::size_t(k)]);
      EXPECT_EQ(b.qstar[std::size_t(k)], q0[std::size_t(k)] + factor * s[std::size_t(k)]);
    }
    const auto q = ref_q(d, d.x.data());
    EXPECT_LT(dlctest::max_diff(q.data(), b.qstar.data(), q.size()), 5e-9);
    const std::string out = output();
    EXPECT_NE(out.find(" Sum of Squares increases - halving stepsize\n"), std::string::npos);
    EXPECT_NE(out.find("**WARNING** Problems converging back-transformation\n"
                       "  Stepsize reduced by factor of " + xal::fmt::F(factor, 12, 6) + "\n"),
              std::string::npos)
        << out;
  }
}

TEST_F(GetCart, SymmetryKeptOrImpossible) {
  xaltest::alloc_pool(200000);
  xal::setchval("jobname", "job");
  dlctest::Molecule m = dlctest::ethane();
  const dlctest::SymData s = dlctest::set_up_symmetry(m);
  ASSERT_EQ(s.ntrans, 12) << s.group;
  Dlc d(m, "d3d ", s.ntrans);
  // U^T dp of a symmetric change of the primitives is a totally symmetric step.
  std::vector<double> dq(18, 0.0);
  for (int p = 1; p <= d.prim.np; ++p) {
    // Equivalent primitives get equal changes: all stretches 0.05, all bends -0.03. Torsions stay
    // out because their values change sign under reflections, so an equal change to all of them
    // would not be symmetric.
    const double dp = d.prim.type(p) == 1 ? 0.05 : d.prim.type(p) == 2 ? -0.03 : 0.0;
    for (int k = 1; k <= 18; ++k) dq[std::size_t(k - 1)] += d.u(p, k) * dp;
  }
  const Back b = back(d, dq, 0, s.ntrans, s.ops.data(), s.neq.data());
  ASSERT_EQ(b.ierr, 0);
  EXPECT_EQ(b.f, 1.0);
  double worst = 0.0;
  for (int k = 0; k < s.ntrans; ++k)
    for (int a = 0; a < d.n; ++a) {
      // Each operation is a 3 x 3 matrix stored by columns, and neq holds the 1-based number of
      // the atom that a is carried to. Applying R to atom a must land on that atom in the new
      // geometry.
      const double* R = s.ops.data() + 9 * k;
      const double* xa = d.x.data() + 3 * a;
      const double* xb = d.x.data() + 3 * (s.neq[std::size_t(a + d.n * k)] - 1);
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(R[c] * xa[0] + R[3 + c] * xa[1] + R[6 + c] * xa[2] - xb[c]));
    }
  EXPECT_LT(worst, 5e-9);
  // The geometry must really have moved; without this, a call that left the symmetric start alone
  // would pass the check above.
  EXPECT_GT(dlctest::max_diff(d.x.data(), m.x.data(), m.x.size()), 0.01);

  // One O-H bond of symmetric water longer: every correction is averaged
  // away, so the iteration stops at its limit.
  dlctest::Molecule w = dlctest::water();
  const dlctest::SymData sw = dlctest::set_up_symmetry(w);
  ASSERT_EQ(sw.ntrans, 4);
  Dlc dw(w, "c2v ", sw.ntrans);
  std::vector<double> dqw(3, 0.0);
  // This is U^T applied to a change of 0.1 in primitive 1 alone, so the two equivalent bonds are
  // asked to become different.
  for (int k = 1; k <= 3; ++k) dqw[std::size_t(k - 1)] = 0.1 * dw.u(1, k);
  intctest::fresh_output();
  const Back bw = back(dw, dqw, 3, sw.ntrans, sw.ops.data(), sw.neq.data());
  EXPECT_EQ(bw.ierr, -1);
  const std::string out = output();
  // The report has to reach cycle 31 and stop there, which pins the limit from both sides.
  EXPECT_NE(out.find("     Cycle:  31  Maximum deviation: "), std::string::npos) << out;
  EXPECT_EQ(out.find("     Cycle:  32"), std::string::npos);
  EXPECT_NE(out.find("\n  ***ERROR*** Exceeded allowed number of iterative cycles in GetCART\n"), std::string::npos);
}

TEST_F(GetCart, DisplacementAndWorkSpace) {
  std::vector<double> xnew = {1, 2, 3, 0, 0, 1}, xold = {1, 2, 2, 0, 0, 1};
  xal::DispPREV(6, 2, xnew.data(), xold.data());
  // The old coordinates are overwritten by new minus old, here 3 - 2 = 1 in the third component.
  // The printed 1.000000 is the length of the whole displacement, not a mean over the six
  // components.
  EXPECT_EQ(xold, (std::vector<double>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(output(), "\n Displacement from previous Coordinates is:  1.000000\n");

  Dlc d(dlctest::jiggled(dlctest::water(), 0.02));
  // One word short of what water needs. The message counts bytes, so the 96 words appear as 96 * 8
  // = 768.
  std::vector<double> q(3), dq(3), work(95);
  double f = 0.0;
  int ierr = 0;
  intctest::expect_stop9([&] {
    xal::GetCART(3, 3, q.data(), dq.data(), d.prim, d.U.data(), 1, nullptr, nullptr, 1.0, 0, f, d.x.data(), 95,
                 work.data(), ierr);
  });
  // 9 + 9 + 6 + 2 * 3 * (9 + 3) = 96 words.
  EXPECT_NE(output().find("Unable to allocate          768 bytes  in Subroutine      GetCART"), std::string::npos)
      << output();
}

}  // namespace
