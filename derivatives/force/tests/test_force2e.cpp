// The two-electron force pass and the derivative Fock pass on water
// 6-31G* (sp shells split, Cartesian d, no symmetry) against libint2's
// first-derivative ERIs contracted with the densities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "derivatives/force/derfockg1.h"
#include "derivatives/force/force2e.h"
#include "derivatives/force/symops.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "integrals/engine/blkstate.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "molecule/symload.h"
#include "tests/support/blockfix.h"
#include "tests/support/libint_deriv.h"

namespace xal {
namespace {

using xaltest::ShellSpec;

// The atoms in order O, H, H; the centres of a ShellSpec count from 1, so centre s sits at entry s
// - 1. The uneven coordinates leave no reflection or rotation along the axes that would make
// components vanish or atoms equal.
const std::vector<std::array<double, 3>> kWater{
    {0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {-0.02, -1.4309, -0.9}};
constexpr int kAtoms = 3;

// 6-31G*: O 1s, 2sp and 3sp split into s and p, Cartesian d; H 1s, 2s;
// shells by rising angular momentum, as the basis module orders them.
std::vector<ShellSpec> water_631gs() {
  // The oxygen valence exponents serve both the contracted s shell here and the contracted p shell
  // below, which is how an sp shell looks once it is split; only the coefficients differ.
  const std::vector<double> o2 = {15.5396162, 3.59993359, 1.01376175};
  const std::vector<double> h1 = {18.7311370, 2.8253937, 0.6401217};
  std::vector<ShellSpec> s = {
      {1,
       1,
       {5484.67166, 825.234946, 188.046958, 52.9645, 16.8975704, 5.79963534},
       {{0.00183107, 0.0139501, 0.0684451, 0.232714, 0.470193, 0.358521}}},
      {1, 1, o2, {{-0.110778, -0.148026, 1.130767}}},
      {1, 1, {0.270005823}, {{1.0}}}};
  // Both hydrogens come before any p shell so that angular momentum keeps rising. The function
  // numbers of the reference follow this same list, so reordering it moves both sides together.
  for (int h : {2, 3}) {
    s.push_back({1, h, h1, {{0.03349460, 0.23472695, 0.81375733}}});
    s.push_back({1, h, {0.1612778}, {{1.0}}});
  }
  s.push_back({2, 1, o2, {{0.0708743, 0.339753, 0.727159}}});
  s.push_back({2, 1, {0.270005823}, {{1.0}}});
  // Type 5 is the Cartesian d with six functions; the spherical one in MixedWater is type 4. The
  // total is 7 s functions, 2 x 3 p and 6 d, which makes the 19 of kNcf.
  s.push_back({5, 1, {0.8}, {{1.0}}});
  return s;
}

// Maps a shell type to its angular momentum, and holds only for the types of water_631gs: 1 gives
// 0, 2 gives 1, and whatever else is taken for a d shell.
int lof(int type) { return type == 1 ? 0 : type == 2 ? 1 : 2; }

// The reference derivative ERIs, computed once.
const std::vector<double>& d1() {
  // The static keeps the full table for the tests that share it: 9 coordinates x 19^4 integrals,
  // 1,172,889 doubles with no use of permutational symmetry.
  static const std::vector<double> v = [] {
    xaltest::DerivBasis b;
    for (const ShellSpec& s : water_631gs()) {
      // Taking coef[0] alone is enough because each shell of this basis has a single contraction.
      // A second contraction would be dropped here, and MixedWater therefore builds its own
      // reference.
      b.shells.push_back({lof(s.type), s.exps, s.coef[0], kWater[std::size_t(s.centre - 1)]});
      b.atoms.push_back(s.centre);
    }
    return xaltest::ref_basis_eri_d1(b, kAtoms);
  }();
  return v;
}

// Must equal the function count of water_631gs, since the index arithmetic of g, Sq and scaled
// rests on it; SetUp compares it with twelcom.ncf.
constexpr int kNcf = 19;
constexpr int kNtri = kNcf * (kNcf + 1) / 2;

// A full kNcf x kNcf matrix stored by rows, so that the reference sums can run over all index
// pairs without ordering them.
struct Sq {
  std::vector<double> m = std::vector<double>(kNcf * kNcf, 0.0);
  double operator()(int a, int b) const { return m[std::size_t(a * kNcf + b)]; }
};

// A symmetric density as a square and packed.
Sq density(unsigned seed, std::vector<double>& packed) {
  // A fixed seed makes a run repeatable, and distinct seeds give the alpha and beta matrices
  // different values, so a mix-up of the spins shows in the results.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  Sq d;
  packed.assign(kNtri, 0.0);
  for (int a = 0; a < kNcf; ++a)
    for (int b = 0; b <= a; ++b) {
      // Adding 1 on the diagonal puts those elements between 0.5 and 1.5 while the others stay
      // within 0.5 of zero. The matrix is not a physical density, which the comparison does not
      // need: both sides are contracted with the same numbers.
      const double v = u(rng) + (a == b ? 1.0 : 0.0);
      d.m[std::size_t(a * kNcf + b)] = d.m[std::size_t(b * kNcf + a)] = v;
      // Lower triangle by rows, b <= a: the element (2, 1), counted from 0, lands at 2 * 3 / 2 + 1
      // = 4.
      packed[std::size_t(a * (a + 1) / 2 + b)] = v;
    }
  return d;
}

// Derivative of (ab|cd) with respect to one nuclear coordinate, which is the slowest index: coord
// = 3 * atom + axis from 0, so coordinate 5 is z of the second atom.
double g(int coord, int a, int b, int c, int d) {
  return d1()[(((std::size_t(coord) * kNcf + a) * kNcf + b) * kNcf + c) * kNcf + d];
}

// One setting of the passes together with the exchange weight that the reference uses for it. The
// two are kept apart because xfac is not what counts in every case.
struct Case {
  std::string name;
  bool closed;
  int idft;
  double xfac;
  double x;  // exchange weight of the reference
};

// With idft 0 the pass has to use full exchange whatever xfac says: the Hartree-Fock rows carry
// xfac 0.6 against a reference weight of 1. With idft 3 xfac is the weight itself, and 0 leaves
// the Coulomb part alone.
const Case kCases[] = {{"RHF", true, 0, 0.6, 1.0},          {"UHF", false, 0, 0.6, 1.0},
                       {"hybrid", true, 3, 0.2, 0.2},       {"J", true, 3, 0.0, 0.0},
                       {"UDFT hybrid", false, 3, 0.2, 0.2}, {"UDFT J", false, 3, 0.0, 0.0}};

// The basis of water at the given centres laid out for a derivative task.
class WaterTask : public xaltest::TaskJob {
 protected:
  // These own the shell table and the label buffer whose raw pointers go into the argument
  // structs, so neither may be resized between filling a struct and running the pass.
  std::vector<int> inx, labels;
  int nblocks = 0;
  // The integral threshold is also the unit of the accumulators: the passes return values divided
  // by thr, and the tests multiply by it before comparing with plain numbers.
  const double thr = 1.0e-13;

  // Stores the basis for the task and keeps its shell table, 12 integers per shell. The fixtures
  // call it before task, which sets up the integrals for the stored basis.
  void lay_out(const std::vector<std::array<double, 3>>& centres) {
    const xaltest::BlockBasis b = xaltest::make_block_basis(centres, water_631gs());
    inx = b.inx;
    xaltest::store_task_basis(b, kAtoms);
  }
  void task(int nsym) {
    const TaskResult t = twoinits(pool_words, nsym, 1, 1, 0, 0, 0, thr, 91, 3, 0);
    nblocks = t.nblocks;
    // Sized from what twoinits reports, with at least one element so that data() points at real
    // storage even when the reported size is zero.
    labels.assign(std::size_t(std::max(t.maxlabels, 1)), 0);
    // Print level 0 keeps the derivative matrices out of the output; the print test raises it to 3
    // after the set-up.
    setival(key::printh, 0);
  }
};

class TwoElectronDerivatives : public WaterTask {
 protected:
  void SetUp() override {
    TaskJob::SetUp();
    lay_out(kWater);
    task(0);
    setival(key::nsym, 0);
    // Stops the test before any index built on kNcf is used, should the stored basis and the
    // constants of this file disagree.
    ASSERT_EQ(twelcom.ncf, kNcf);
  }
};

TEST_F(TwoElectronDerivatives, ForcesAgainstLibint) {
  std::vector<double> pa, pb;
  const Sq da = density(1, pa), db = density(2, pb);
  // Taken before the first pass and compared after the last, so a pool request that a pass leaves
  // behind is caught over all six cases.
  const int requests = xaltest::pool_requests();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // -dE2/dX with E2 = 1/2 sum P P (ab|cd) - exchange.
    std::vector<double> ref(3 * kAtoms, 0.0);
    for (int X = 0; X < 3 * kAtoms; ++X)
      for (int a = 0; a < kNcf; ++a)
        for (int b = 0; b < kNcf; ++b)
          for (int cc = 0; cc < kNcf; ++cc)
            for (int d = 0; d < kNcf; ++d) {
              // For a closed shell da is the total density, hence 1/4 on the exchange; for an open
              // shell da and db are the spin densities, hence 1/2 on their sum. The two agree when
              // the spins are equal: with Pa = Pb = P/2, 1/2 (PP/4 + PP/4) = 1/4 PP.
              double f = 0.0;
              if (c.closed)
                f = 0.5 * da(a, b) * da(cc, d) - 0.25 * c.x * da(a, cc) * da(b, d);
              else
                f = 0.5 * (da(a, b) + db(a, b)) * (da(cc, d) + db(cc, d)) -
                    0.5 * c.x * (da(a, cc) * da(b, d) + db(a, cc) * db(b, d));
              ref[std::size_t(X)] -= f * g(X, a, b, cc, d);
            }
    std::vector<double> force(3 * kAtoms, 0.0);
    // The beta density is null for a closed shell, so the closed-shell path has to manage without
    // it.
    Force2eArgs a{c.idft,       c.xfac,       c.closed, nblocks,   bl(),
                  inx.data(),   kNtri,        thr,      pa.data(), c.closed ? nullptr : pb.data(),
                  force.data(), labels.data()};
    slvftcf(a);
    double big = 0.0, err = 0.0, sum[3] = {};
    for (int X = 0; X < 3 * kAtoms; ++X) {
      big = std::max(big, std::abs(ref[std::size_t(X)]));
      err = std::max(err, std::abs(force[std::size_t(X)] * thr - ref[std::size_t(X)]));
      // Moving the whole molecule leaves the energy unchanged, so the forces on the three atoms
      // must cancel along each axis. This holds for any density and does not depend on the
      // reference.
      sum[X % 3] += force[std::size_t(X)] * thr;
    }
    // The bound is relative to the largest component: the sizes of the forces follow from random
    // densities, and components close to zero would make an elementwise ratio meaningless.
    EXPECT_LE(err, 1e-9 * big) << "largest " << big;
    for (double s : sum) EXPECT_LE(std::abs(s), 1e-9 * big);
    std::printf("%s: Force2e against libint2 %.2g of %.3g\n", c.name.c_str(), err, big);
  }
  EXPECT_EQ(getivalf(key::ftc0), 0);
  EXPECT_EQ(xaltest::pool_requests(), requests);
}

// The accumulators after the Hessian's scaling (closed shell: off-diagonal
// thr/2, diagonal thr; open shell: thr and 2 thr), pass atom p, element
// (a, b), direction ax.
double scaled(const std::vector<double>& f, bool closed, double thr, int npass, int p, int a, int b,
              int ax) {
  // Only the lower triangle is stored, so the pair is ordered first and (a, b) reads the same
  // element as (b, a).
  const int hi = std::max(a, b), lo = std::min(a, b);
  const std::size_t e = std::size_t(hi * (hi + 1) / 2 + lo);
  const double s = closed ? (a == b ? thr : 0.5 * thr) : (a == b ? 2 * thr : thr);
  // The element runs slowest, then the pass atom, then the direction. For element 4, three pass
  // atoms, p = 1 and ax = 2 the position is (4 * 3 + 1) * 3 + 2 = 41.
  return s * f[(e * std::size_t(npass) + std::size_t(p)) * 3 + std::size_t(ax)];
}

TEST_F(TwoElectronDerivatives, DerivativeFockMatricesAgainstLibint) {
  std::vector<double> pa, pb;
  const Sq da = density(3, pa), db = density(4, pb);
  // The size is evaluated from left to right and comes to 2 * ncs * ncs: with ten shells inx holds
  // 120 integers, and 240 / 12 * 120 / 12 = 200.
  std::vector<double> dt(kNtri), dsmax(2 * inx.size() / 12 * inx.size() / 12, 1.0);
  const int ncs = int(inx.size() / 12);
  std::vector<int> work(kNcf), fnc(kNcf);
  // Fills the atom of each function, which the pass receives as fncenter.
  get_center(ncs, kNcf, inx.data(), fnc.data());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The screening matrix is built from the total density, so for an open shell the packed alpha
    // and beta elements are added; for a closed shell pa already is the total.
    for (int e = 0; e < kNtri; ++e)
      dt[std::size_t(e)] = pa[std::size_t(e)] + (c.closed ? 0 : pb[std::size_t(e)]);
    // Has to be repeated for each case, because dt changes between closed and open shell and dsmax
    // is what the pass screens with.
    shdenmax(inx.data(), kNcf, ncs, dt.data(), dsmax.data(), work.data());
    // Runs one pass for the atoms i1 to i2. A first of 0 sends the whole job through slvdfock;
    // otherwise DerFockG1 handles count super-blocks from first on. The results are added to fa
    // and fb, so the caller must zero them.
    auto run = [&](int i1, int i2, int first, int count, std::vector<double>& fa,
                   std::vector<double>& fb) {
      DerFockG1Args a;
      a.idft = c.idft, a.xfac = c.xfac, a.rhf = c.closed, a.nsuper = nblocks;
      a.inx = inx.data(), a.ntri = kNtri, a.thrint = thr, a.iat1 = i1, a.iat2 = i2;
      a.allat = true, a.dsmax = dsmax.data(), a.fncenter = fnc.data();
      a.den = pa.data(), a.denB = c.closed ? nullptr : pb.data();
      a.fder = fa.data(), a.fderB = c.closed ? nullptr : fb.data(), a.labels = labels.data();
      if (first == 0)
        slvdfock(a);
      else
        DerFockG1(a, first, count);
    };
    const std::size_t n = std::size_t(3 * kAtoms * kNtri);
    std::vector<double> fa(n, 0.0), fb(n, 0.0);
    run(1, kAtoms, 0, 0, fa, fb);
    double big = 0.0, err = 0.0;
    for (int spin = 0; spin < (c.closed ? 1 : 2); ++spin) {
      const Sq& dk = spin == 0 ? da : db;
      for (int X = 0; X < 3 * kAtoms; ++X)
        for (int a = 0; a < kNcf; ++a)
          for (int b = 0; b <= a; ++b) {
            double want = 0.0;
            for (int cc = 0; cc < kNcf; ++cc)
              for (int d = 0; d < kNcf; ++d) {
                // The Coulomb part takes the total density and the exchange part that of the spin
                // at hand. The closed-shell factor of 1/2 is there because da then counts both
                // spins. The densities stay fixed; only the integrals are differentiated.
                const double pj = c.closed ? da(cc, d) : da(cc, d) + db(cc, d);
                const double xk = c.closed ? 0.5 * c.x : c.x;
                // Exchange swaps the inner indices: the same density element meets (ab|cd) in the
                // first term and (ac|bd) in the second.
                want += pj * g(X, a, b, cc, d) - xk * dk(cc, d) * g(X, a, cc, b, d);
              }
            const double got =
                scaled(spin == 0 ? fa : fb, c.closed, thr, kAtoms, X / 3, a, b, X % 3);
            big = std::max(big, std::abs(want));
            err = std::max(err, std::abs(got - want));
          }
    }
    EXPECT_LE(err, 1e-9 * big) << "largest " << big;
    std::printf("%s: DerFockG1 against libint2 %.2g of %.3g\n", c.name.c_str(), err, big);

    // Passes of atoms and slices of super-blocks add up to the whole.
    std::vector<double> p1(std::size_t(3 * kNtri), 0.0), p1b = p1, p23(std::size_t(6 * kNtri), 0.0),
                                                         p23b = p23;
    // Atom 1 alone, then atoms 2 and 3 together. A pass stores only its own atoms, so the arrays
    // hold 3 and 6 values per matrix element instead of 9.
    run(1, 1, 0, 0, p1, p1b);
    run(2, 3, 0, 0, p23, p23b);
    std::vector<double> s1(n, 0.0), s1b(n, 0.0);
    // Super-blocks count from 1. With 7 of them half is 3, and the slices are 1 to 3 and 4 to 7;
    // an odd number loses none. Both runs add into the same s1.
    const int half = nblocks / 2;
    run(1, kAtoms, 1, half, s1, s1b);
    run(1, kAtoms, half + 1, nblocks - half, s1, s1b);
    double m = 0.0, dp = 0.0, ds = 0.0;
    for (int e = 0; e < kNtri; ++e)
      for (int ax = 0; ax < 3; ++ax)
        for (int at = 0; at < kAtoms; ++at) {
          // The atom index is relative to its pass, so the stride changes: atom 3 (at = 2) is the
          // third of three in fa but the second of two in p23, hence at - 1.
          const std::size_t w = std::size_t((e * kAtoms + at) * 3 + ax);
          const double part =
              at == 0 ? p1[std::size_t(e * 3 + ax)] : p23[std::size_t((e * 2 + at - 1) * 3 + ax)];
          m = std::max(m, std::abs(fa[w]));
          dp = std::max(dp, std::abs(part - fa[w]));
          ds = std::max(ds, std::abs(s1[w] - fa[w]));
        }
    // Much tighter than the bound against libint2: splitting the work changes only the order of
    // summation, so nothing beyond rounding may differ.
    EXPECT_LE(dp, 1e-13 * m);
    EXPECT_LE(ds, 1e-13 * m);
  }
}

// Print level 3: the pass's matrices after the loop (open shell: alpha,
// then beta) in plain units.
TEST_F(TwoElectronDerivatives, PrintLevelThreeShowsTheMatrices) {
  // Called for the packed matrices alone; the squares they return are not needed, as there is no
  // reference sum here.
  std::vector<double> pa, pb;
  density(9, pa), density(10, pb);
  const int ncs = int(inx.size() / 12);
  std::vector<int> fnc(kNcf);
  get_center(ncs, kNcf, inx.data(), fnc.data());
  std::vector<double> dsmax(std::size_t(2 * ncs * ncs), 1.0);
  setival(key::printh, 3);
  for (const bool rhf : {true, false}) {
    std::vector<double> fa(std::size_t(3 * kNtri), 0.0), fb = fa;
    DerFockG1Args a;
    a.rhf = rhf, a.nsuper = nblocks, a.inx = inx.data(), a.ntri = kNtri, a.thrint = thr;
    // A pass of one atom gives three values per element, so fa[0] to fa[2] are x, y and z of the
    // first element, the numbers looked for in the output below.
    a.iat1 = a.iat2 = 2, a.dsmax = dsmax.data(), a.fncenter = fnc.data();
    a.den = pa.data(), a.denB = pb.data(), a.fder = fa.data(), a.fderB = fb.data();
    a.labels = labels.data();
    slvdfock(a);
    const std::string out = output();
    const std::string head = rhf ? " Derivative Fock after G(D0,g1)          \n"
                                 : " Alpha derivative Fock after G(D0,g1)          \n";
    // Searches from the end to reach the newest print. The closed-shell heading cannot match
    // inside the alpha one, where \"derivative\" has a small d.
    const std::size_t at = out.rfind(head);
    ASSERT_NE(at, std::string::npos);
    if (!rhf) {
      EXPECT_NE(out.find(" Beta derivative Fock after G(D0,g1)          \n", at),
                std::string::npos);
    }
    // The first element's line: ij=  1 and the x, y, z values times thr.
    char line[80];
    std::snprintf(line, sizeof line, "ij=  1  %12.6f %12.6f %12.6f", fa[0] * thr, fa[1] * thr,
                  fa[2] * thr);
    EXPECT_NE(out.find(line, at), std::string::npos) << line;
  }
}

// Loop positions: the FTC list, slices, an empty slice; the open-shell
// screening density.
TEST_F(TwoElectronDerivatives, LoopPositionsAndScreeningDensity) {
  std::vector<double> pa, pb;
  density(7, pa), density(8, pb);
  // Calls Force2e directly with a start position and a count, adding to f. The beta density is
  // passed in both modes, and the closed flag decides whether it counts.
  auto run = [&](std::vector<double>& f, int first, int count, bool closed = true) {
    Force2eArgs a{0,     0.0, closed,    nblocks,   bl(),     inx.data(),
                  kNtri, thr, pa.data(), pb.data(), f.data(), labels.data()};
    Force2e(a, first, count);
  };
  std::vector<double> all(3 * kAtoms, 0.0);
  // Start 0 means the whole list, whatever the count. It is not an empty slice: that is a start of
  // at least 1 with count 0, as in the third call on sl.
  run(all, 0, 0);
  double big = 0.0;
  for (double v : all) big = std::max(big, std::abs(v));
  // Two slices add up; an empty one adds nothing.
  std::vector<double> sl(3 * kAtoms, 0.0);
  run(sl, 1, 3);
  run(sl, 4, nblocks - 3);
  run(sl, 2, 0);
  for (std::size_t n = 0; n < sl.size(); ++n) EXPECT_NEAR(sl[n], all[n], 1e-13 * big);
  // With "ftc0" on, the positions index the list at "nftcbl4" (here every
  // super-block, backwards).
  int list = 0;
  // The list has to live in the pool because the pass finds it through a key: list is its pool
  // address, stored at \"nftcbl4\", and the entries are super-block numbers from 1.
  getmem4(nblocks, list);
  std::span<int> l = pool_start_ints(list, nblocks);
  // The reversed order tells a position from a super-block number: position 1 names super-block
  // nblocks. A list in natural order would pass even if the pass ignored it.
  for (int k = 0; k < nblocks; ++k) l[std::size_t(k)] = nblocks - k;
  setival(key::ftc0, 1);
  setival(key::nftcbl4, list);
  std::vector<double> ftc(3 * kAtoms, 0.0);
  run(ftc, 0, 0);
  for (std::size_t n = 0; n < ftc.size(); ++n) EXPECT_NEAR(ftc[n], all[n], 1e-13 * big);
  // Only the first listed position: the last super-block alone.
  std::vector<double> last(3 * kAtoms, 0.0), direct(3 * kAtoms, 0.0);
  run(last, 1, 1);
  // Switched off again so that the next position is a super-block number itself and not an index
  // into the list.
  setival(key::ftc0, 0);
  run(direct, nblocks, 1);
  // Exact equality is asked for, since both calls do the same super-block from zeroed accumulators
  // and no order of summation changes.
  EXPECT_EQ(last, direct);
  // Open shell: the maxima are those of 0.5 (|Da| + |Db|).
  std::vector<double> f(3 * kAtoms, 0.0);
  run(f, 1, 0, false);
  // The mean of the magnitudes is taken element by element before the maximum: 0.4 and -0.6 give
  // 0.5, where averaging the signed values would give -0.1 and screen too much.
  double m = 0.0;
  for (int e = 0; e < kNtri; ++e)
    m = std::max(m, 0.5 * (std::abs(pa[std::size_t(e)]) + std::abs(pb[std::size_t(e)])));
  PassStats ps;
  BlockState bs(twelcom, ps);
  const int ncs = int(inx.size() / 12);
  std::vector<double> maxima(std::size_t(ncs * ncs));
  std::vector<int> work(kNcf);
  pair_maxima(bs, inx.data(), kNcf, ncs, pa.data(), pb.data(), maxima.data(), work.data());
  // denmax is a bound for a product of two density elements, hence the square of the largest one.
  EXPECT_DOUBLE_EQ(bs.denmax, m * m);
}

class GetCenter : public xaltest::FreshJob {};

TEST_F(GetCenter, AtomsOfTheFunctionsAndTheCountCheck) {
  // s on atom 2, a skipped shell, p with two contractions on atom 1, d6 on 3.
  std::vector<int> inx(48, 0);
  // Centre, functions per contraction and contractions beyond the first, stored from the second
  // word of each shell's 12. A -1 gives no contraction at all, so the four shells count 1 + 0 + 3
  // * 2 + 6 = 13 functions.
  const int words[4][3] = {{2, 1, 0}, {1, 3, -1}, {1, 3, 1}, {3, 6, 0}};
  for (int s = 0; s < 4; ++s)
    for (int w = 0; w < 3; ++w) inx[std::size_t(12 * s + 1 + w)] = words[s][w];
  std::vector<int> list(13, -1);
  get_center(4, 13, inx.data(), list.data());
  EXPECT_EQ(list, (std::vector<int>{2, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3}));
  // A table of another count stops; the list is never written past ncf.
  for (const int ncf : {12, 14}) {
    // One element longer than the largest ncf tried, so l[ncf] exists in both rounds and still
    // holds -1 if nothing was written past the end. With ncf 12 the table has one function too
    // many for the list.
    std::vector<int> l(15, -1);
    xaltest::expect_termination([&] { get_center(4, ncf, inx.data(), l.data()); });
    EXPECT_EQ(getchtrim(key::errm1), "** Error no. 1 in get_center **");
    EXPECT_EQ(getchtrim(key::errm2), " icff .ne. ncf parameters:13 " + std::to_string(ncf));
    EXPECT_EQ(l[std::size_t(ncf)], -1);
  }
}

// Generally contracted s and p, spherical d on oxygen and hydrogen: the
// walks cover the label sizes, the parts step by the Cartesian quartet size.
class MixedWater : public WaterTask {};

TEST_F(MixedWater, GeneralContractionAndSphericalD) {
  const std::vector<ShellSpec> shells = {
      {1, 1, {130.7, 23.8, 6.44, 1.2}, {{0.154, 0.535, 0.445, 0.02}, {-0.03, -0.1, 0.3, 0.8}}},
      {1, 2, {3.42, 0.62}, {{0.154, 0.535}}},
      {1, 3, {3.42, 0.62, 0.17}, {{0.154, 0.535, 0.4}, {0.0, 0.2, 0.9}}},
      {2, 1, {5.03, 1.17, 0.38}, {{0.156, 0.608, 0.392}, {0.01, 0.3, 0.7}}},
      {4, 1, {0.8, 2.1}, {{0.6, 0.4}}},
      {4, 2, {1.1}, {{1.0}}}};
  // Laid out by hand because lay_out is bound to the 6-31G* shells; the order of basis, shell
  // table and task stays the same.
  const xaltest::BlockBasis bb = xaltest::make_block_basis(kWater, shells);
  inx = bb.inx;
  xaltest::store_task_basis(bb, kAtoms);
  task(0);
  setival(key::nsym, 0);
  xaltest::DerivBasis ref;
  for (const ShellSpec& s : shells)
    for (const auto& c : s.coef) {
      // The reference has one shell per contraction, in the order of the shell list, so that its
      // functions are numbered like those of the program. The types go along to tell the spherical
      // d from the Cartesian one.
      ref.shells.push_back({s.type == 1   ? 0
                            : s.type == 2 ? 1
                                          : 2,
                            s.exps, c, kWater[std::size_t(s.centre - 1)]});
      ref.atoms.push_back(s.centre);
      ref.types.push_back(s.type);
    }
  // 5 s, 6 p and 10 spherical d functions make 21, and 231 packed elements; kNcf and kNtri do not
  // apply in this test, nor does the g of the file, which the lambda below hides.
  const int n = ref.ncf(), ntri = n * (n + 1) / 2;
  ASSERT_EQ(twelcom.ncf, n);
  const std::vector<double> G = xaltest::ref_basis_eri_d1(ref, kAtoms);
  auto g = [&](int X, int a, int b, int c, int d) {
    return G[(((std::size_t(X) * n + a) * n + b) * n + c) * n + d];
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> D(std::size_t(n) * std::size_t(n), 0.0), packed(std::size_t(ntri), 0.0);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b)
      D[std::size_t(a * n + b)] = D[std::size_t(b * n + a)] =
          packed[std::size_t(a * (a + 1) / 2 + b)] = u(rng) + (a == b);
  auto d = [&](int a, int b) { return D[std::size_t(a * n + b)]; };

  std::vector<double> force(3 * kAtoms, 0.0);
  Force2eArgs fa{0,    0.0, true,          nblocks, bl(),         inx.data(),
                 ntri, thr, packed.data(), nullptr, force.data(), labels.data()};
  slvftcf(fa);
  const int ncs = int(shells.size());
  std::vector<int> fnc(std::size_t(n), 0), work(std::size_t(n), 0);
  get_center(ncs, n, inx.data(), fnc.data());
  std::vector<double> dsmax(std::size_t(2 * ncs * ncs), 1.0);
  // Must run before the derivative Fock pass, which screens with dsmax; the ones it was filled
  // with are only a starting value.
  shdenmax(inx.data(), n, ncs, packed.data(), dsmax.data(), work.data());
  std::vector<double> fder(std::size_t(3 * kAtoms * ntri), 0.0);
  DerFockG1Args da;
  da.nsuper = nblocks, da.inx = inx.data(), da.ntri = ntri, da.thrint = thr, da.iat1 = 1;
  da.iat2 = kAtoms, da.dsmax = dsmax.data(), da.fncenter = fnc.data(), da.den = packed.data();
  da.fder = fder.data(), da.labels = labels.data();
  slvdfock(da);

  double fbig = 0.0, ferr = 0.0, gbig = 0.0, gerr = 0.0;
  for (int X = 0; X < 3 * kAtoms; ++X) {
    double want = 0.0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int c = 0; c < n; ++c)
          for (int e = 0; e < n; ++e)
            want -= (0.5 * d(a, b) * d(c, e) - 0.25 * d(a, c) * d(b, e)) * g(X, a, b, c, e);
    fbig = std::max(fbig, std::abs(want));
    ferr = std::max(ferr, std::abs(force[std::size_t(X)] * thr - want));
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b) {
        double w = 0.0;
        for (int c = 0; c < n; ++c)
          for (int e = 0; e < n; ++e) w += d(c, e) * (g(X, a, b, c, e) - 0.5 * g(X, a, c, b, e));
        const std::size_t el = std::size_t(a * (a + 1) / 2 + b);
        // The closed-shell scaling of scaled, written out because that function uses the packed
        // layout for one basis size only through its arguments; here the pass holds all the atoms,
        // so X / 3 is the pass atom.
        const double got =
            (a == b ? thr : 0.5 * thr) * fder[(el * kAtoms + std::size_t(X / 3)) * 3 + X % 3];
        gbig = std::max(gbig, std::abs(w));
        gerr = std::max(gerr, std::abs(got - w));
      }
  }
  EXPECT_LE(ferr, 1e-9 * fbig) << fbig;
  EXPECT_LE(gerr, 1e-9 * gbig) << gbig;
  std::printf("general/spherical: Force2e %.2g of %.3g, DerFockG1 %.2g of %.3g\n", ferr, fbig, gerr,
              gbig);
}

// Water in C2v: C2(z), sigma(yz), sigma(xz), the hydrogens exchanged by
// the rotation and sigma(xz).
const std::vector<std::array<double, 3>> kC2vWater{
    {0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867}};

// Sets up the group by hand, in the place of the molecule input, and then starts the task with
// three operations where the other fixtures have none.
class SymmetricWater : public WaterTask {
 protected:
  void SetUp() override {
    TaskJob::SetUp();
    lay_out(kC2vWater);
    // The atom images go by operation, three atoms each: {1, 3, 2} for the rotation, {1, 2, 3} for
    // sigma(yz), {1, 3, 2} for sigma(xz). The identity is not listed, so the group has 3 + 1
    // elements.
    const int codes[3] = {4, 1, 2}, image[9] = {1, 3, 2, 1, 2, 3, 1, 3, 2};
    symblock[0] = 3;
    for (int k = 0; k < 3; ++k) symblock[k + 1] = codes[k];
    int isyo = 0, inu = 0;
    getmem4(7, isyo);
    std::span<int> o = pool_start_ints(isyo, 7);
    std::fill(o.begin(), o.end(), 0);
    for (int k = 0; k < 3; ++k) o[std::size_t(k)] = codes[k];
    // Room for seven operations, the most an abelian group of this kind has beside the identity;
    // only the first three rows of kAtoms entries are filled.
    getmem4(7 * kAtoms, inu);
    std::span<int> t = pool_start_ints(inu, 7 * kAtoms);
    for (int k = 0; k < 9; ++k) t[std::size_t(k)] = image[k];
    setival(key::nsym, 3);
    setival(key::nsyo, isyo);
    setival(key::SymNuPr, inu);
    setival(key::SymNuPr1, inu);
    // Called after the operations and atom images are stored under their keys and before the task
    // starts.
    symimg(false);
    task(3);
    ASSERT_EQ(twelcom.nsymx, 3);
  }

  // A totally symmetric density: the group average of a random one, the
  // function images with their signs from "SymFunPr".
  std::vector<double> symmetric_density(unsigned seed) {
    std::vector<double> p;
    const Sq d = density(seed, p);
    // Seven entries per function with the operation running fastest. Each is the image's number
    // from 1, negative when the function changes sign.
    const std::span<int> f = pool_ints(getivalf(key::SymFunPr), 7 * kNcf);
    Sq avg;
    for (int a = 0; a < kNcf; ++a)
      for (int b = 0; b < kNcf; ++b) {
        // The identity's share. With the three operations below there are four terms, hence the
        // weight 0.25.
        avg.m[std::size_t(a * kNcf + b)] += 0.25 * d(a, b);
        for (int op = 0; op < 3; ++op) {
          const int ia = f[std::size_t(op + 7 * a)], ib = f[std::size_t(op + 7 * b)];
          // The signs of the two functions multiply: images -9 and 4 add -0.25 * d(a, b) to the
          // element (8, 3), counted from 0. Without the signs the average would not be symmetric
          // under the group.
          const double sg = (ia < 0) == (ib < 0) ? 1.0 : -1.0;
          avg.m[std::size_t((std::abs(ia) - 1) * kNcf + std::abs(ib) - 1)] += 0.25 * sg * d(a, b);
        }
      }
    // Overwrites the random packed matrix with the averaged one, so p and not d is what the passes
    // see.
    for (int a = 0; a < kNcf; ++a)
      for (int b = 0; b <= a; ++b) p[std::size_t(a * (a + 1) / 2 + b)] = avg(a, b);
    return p;
  }
};

// The symmetric pass (unique quartets and their images) against the same
// pass with symmetry off: forces of every atom, the unique atoms' derivative
// Fock matrices of DerFockSymC against DerFockHFC.
TEST_F(SymmetricWater, ImagesCompleteTheUniqueQuartets) {
  const std::vector<double> da = symmetric_density(5), db = symmetric_density(6);
  const int ncs = int(inx.size() / 12);
  std::vector<int> fnc(kNcf), work(kNcf);
  get_center(ncs, kNcf, inx.data(), fnc.data());
  std::vector<double> dsmax(std::size_t(2 * ncs * ncs), 1.0);
  shdenmax(inx.data(), kNcf, ncs, da.data(), dsmax.data(), work.data());
  // The unique atoms are 1 and 2, as the second hydrogen is an image of the first. The pass covers
  // the first two entries.
  const std::vector<int> listrea{1, 2, 0};
  auto forces = [&](bool closed) {
    std::vector<double> f(3 * kAtoms, 0.0);
    Force2eArgs a{0,     0.0, closed,    nblocks,   bl(),     inx.data(),
                  kNtri, thr, da.data(), db.data(), f.data(), labels.data()};
    slvftcf(a);
    return f;
  };
  auto derfock = [&](bool allat, int npass) {
    std::vector<double> f(std::size_t(3 * npass * kNtri), 0.0);
    DerFockG1Args a;
    a.nsuper = nblocks, a.inx = inx.data(), a.ntri = kNtri, a.thrint = thr;
    a.iat1 = 1, a.iat2 = npass, a.listrea = listrea.data(), a.allat = allat;
    a.dsmax = dsmax.data(), a.fncenter = fnc.data(), a.den = da.data(), a.fder = f.data();
    a.labels = labels.data();
    slvdfock(a);
    return f;
  };
  // The symmetric results are taken first, while the group is active; symoff then lets the same
  // lambdas and densities give the references, and symon restores the group for the last check.
  const auto fc = forces(true), fo = forces(false);
  const auto unique = derfock(false, 2);
  symoff();
  const auto fc1 = forces(true), fo1 = forces(false);
  const auto all = derfock(true, kAtoms);
  symon();
  for (const auto& [sym, c1] : {std::pair{&fc, &fc1}, {&fo, &fo1}}) {
    double big = 0.0;
    for (double v : *c1) big = std::max(big, std::abs(v));
    // Both sides are in units of thr, so a bound relative to the largest value needs no scaling.
    for (std::size_t n = 0; n < c1->size(); ++n) EXPECT_NEAR((*sym)[n], (*c1)[n], 1e-10 * big) << n;
  }
  double big = 0.0, err = 0.0;
  for (int e = 0; e < kNtri; ++e)
    for (int p = 0; p < 2; ++p)
      for (int ax = 0; ax < 3; ++ax) {
        // The two passes have different strides, three atoms against two. Element 1, second atom,
        // x is at (3 + 1) * 3 = 12 here and at (2 + 1) * 3 = 9 in unique.
        const double want = all[std::size_t((e * kAtoms + p) * 3 + ax)];
        big = std::max(big, std::abs(want));
        err = std::max(err, std::abs(unique[std::size_t((e * 2 + p) * 3 + ax)] - want));
      }
  EXPECT_LE(err, 1e-10 * big) << "largest " << big;
  std::printf("DerFockSymC under C2v against DerFockHFC in C1: %.2g of %.3g\n", err * thr,
              big * thr);
  // The unique-atom pass is Hartree-Fock's: a functional stops.
  DerFockG1Args bad;
  // No shell table, density or result array is set, so the check has to stop the job before any of
  // them is used.
  bad.idft = 3, bad.xfac = 0.2, bad.allat = false, bad.iat2 = 2, bad.listrea = listrea.data();
  xaltest::expect_termination([&] { slvdfock(bad); });
  EXPECT_NE(getchtrim(key::errm2).find("closed-shell Hartree-Fock only"), std::string::npos);
}

}  // namespace
}  // namespace xal
