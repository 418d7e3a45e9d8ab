// The one-electron integral driver.
//  OnelMatrices  every kind for water and formaldehyde in 6-31G* (sp, d6)
//                and cc-pV5Z (spherical d, f, g, h) against libint2
//  EveryType     one shell of every type 1..12 on two centres, fourth
//                moments included, against the closed-form reference
//  IntonDriver   edge cases: no shells, diagonal blocks, charge 0, kind
//                9 on one atom, kinds 7 and 8, directions, printing,
//                spherical i shells, the task-layer record
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "basis/tests/bastest.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "integrals/onel/inton.h"
#include "integrals/onel/sphtr.h"
#include "integrals/setup/settings.h"
#include "integrals/tests/onel_data.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/libint_ref.h"

namespace {

using xaltest::RefCharge;
using xaltest::RefOp;
using xaltest::RefOperator;

// The full matrix of a packed triangle of order n.
std::vector<double> unpack(const std::vector<double>& tri, int n) {
  // Element (i, j) with j <= i sits at i(i+1)/2 + j in the triangle, so (2, 1) comes from tri[4].
  // Each value is stored at (i, j) and (j, i), which lets the result be compared with a full
  // reference matrix.
  std::vector<double> m(std::size_t(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      m[std::size_t(i) * n + j] = m[std::size_t(j) * n + i] = tri[std::size_t(i) * (i + 1) / 2 + j];
  return m;
}

// A basis that the basis card read from a file of integrals/tests/data.
class OnelJob : public bastest::BasisJob {
 protected:
  // The packed triangle of inton as a full matrix; an element inton did
  // not write stays NaN.
  std::vector<double> matrix(int kind, int n, int dir1 = 0, int dir2 = 0) {
    // Starting from NaN rather than zero keeps a skipped element from passing for a computed zero.
    std::vector<double> tri(std::size_t(ncf) * (ncf + 1) / 2,
                            std::numeric_limits<double>::quiet_NaN());
    xal::inton(kind, n, tri.data(), inx(), dir1, dir2, bas(), nuc, ncs);
    return unpack(tri, ncf);
  }
  std::vector<double> ref(const RefOperator& op) const {
    return xaltest::ref_basis_matrix(op, ncs, inx(), bas());
  }
  // Centres count from 1 and take five words each in nuc, with the charge in word 0 and the
  // coordinates in words 1 to 3; centre 2 therefore starts at nuc[5]. The caller passes q, so the
  // same centre can serve with a unit charge or its nuclear charge.
  RefCharge charge(int c, double q) const {
    const double* r = nuc + 5 * (c - 1);
    return {q, {r[1], r[2], r[3]}};
  }
  // Atom of every function.
  std::vector<int> fun_atoms() const {
    // In a shell record of 12 words, w[1] is the atom counted from 1, w[10] the number of
    // functions before the shell, w[2] the functions of one contraction and w[3] the number of
    // further contractions. With w[10] = 4, w[2] = 3 and w[3] = 1 the shell covers functions 4 to
    // 9.
    std::vector<int> at(static_cast<std::size_t>(ncf), 0);
    for (int s = 0; s < ncs; ++s) {
      const int* w = inx() + 12 * s;
      for (int f = w[10]; f < w[10] + (w[3] + 1) * w[2]; ++f) at[std::size_t(f)] = w[1];
    }
    return at;
  }
  // These stay empty until a derived SetUp has run the basis card; matrix, ref, charge and
  // fun_atoms all depend on them.
  int ncs = 0, ncf = 0, na = 0;
  const double* nuc = nullptr;
};

std::vector<bastest::Centre> formaldehyde() {
  return {{"c", 6, 0.05, -0.1, -1.14},
          {"o", 8, 0.05, -0.1, 1.13},
          {"h1", 1, 0.05, 1.67, -2.24},
          {"h2", 1, 0.05, -1.87, -2.24}};
}

// Silver hydride off every axis (silver with its 47 electrons).
std::vector<bastest::Centre> agh() { return {{"ag", 47, -0.4, 0.3, 0.2}, {"h", 1, 1.2, 1.6, 2.1}}; }

// A library file from the tree root, cut before its pseudopotentials.
std::string basis_text(const char* path) {
  // When the phrase does not occur, find gives npos and substr keeps the whole text. A file that
  // cannot be opened yields an empty string here rather than an error.
  std::ifstream f(xaltest::source_path(path), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string t = ss.str();
  return t.substr(0, t.find("effective core potential"));
}

// One parameter set of OnelMatrices. The molecule is held as a function, so its centres are built
// only when SetUp calls it.
struct OnelSet {
  const char* name;
  std::vector<bastest::Centre> (*mol)();
  const char* data;     // file from the tree root
  const char* library;  // its name in the library
  const char* basis;    // the card's basis name
  double ithr;          // integral threshold (attraction screening 0.01 ithr)
};

const OnelSet kSetups[] = {
    // The basis card's threshold; with the diffuse h shells of cc-pV5Z the
    // attraction screening at 1e-10 leaves errors up to 8e-10.
    {"water_6_31gs", bastest::water, "integrals/tests/data/6-31gs.bas", "6-31g-d", "6-31g*", 1e-10},
    {"formaldehyde_6_31gs", formaldehyde, "integrals/tests/data/6-31gs.bas", "6-31g-d", "6-31g*",
     1e-10},
    {"water_cc_pv5z", bastest::water, "integrals/tests/data/cc-pv5z.bas", "cc-pv5z", "cc-pv5z",
     1e-12},
    {"formaldehyde_cc_pv5z", formaldehyde, "integrals/tests/data/cc-pv5z.bas", "cc-pv5z",
     "cc-pv5z", 1e-12},
    // def2-SVP silver without its pseudopotential: the all-electron nucleus.
    {"agh_def2_svp", agh, "tests/jobs/ecp_bases/def2-svp.bas", "def2-svp", "def2-svp", 1e-12},
};

// Runs the real basis card for each set, so inton and the libint2 reference work from the same
// shell and primitive tables.
class OnelMatrices : public OnelJob, public ::testing::WithParamInterface<OnelSet> {
 protected:
  // The molecule and the library text have to be in place before the card runs, and the counts and
  // the nuclear data can be fetched only after it.
  void SetUp() override {
    OnelJob::SetUp();
    const OnelSet& s = GetParam();
    molecule(s.mol());
    library(s.library, basis_text(s.data));
    run(std::string("basis basi=") + s.basis + "\n");
    ncs = xal::getivalf("ncs");
    ncf = xal::getivalf("ncf");
    na = xal::getivalf("na");
    nuc = xal::bl(xal::getivalf("inuc"));
    // Set after the card so that the threshold of the set is the one in force when inton runs.
    xal::setrval("ithr", s.ithr);
  }
};

constexpr double kTolS = 1e-12;  // overlap, kinetic energy, moments
constexpr double kTolV = 1e-11;  // potentials

TEST_P(OnelMatrices, OverlapKineticAndPotentials) {
  // A default RefOperator means the overlap. Directions 3 and 2 are passed to the overlap kind
  // below to show that they have no influence on it.
  const auto S = ref({});
  const auto T = ref({RefOp::kinetic, {}, {}});
  EXPECT_LE(xaltest::max_abs_diff(matrix(0, 0, 3, 2), S), kTolS) << "overlap";
  EXPECT_LE(xaltest::max_abs_diff(matrix(2, 0), T), kTolS) << "kinetic";

  // Indexed by centre from 1, so entry 0 stays empty. The matrices are for unit charge, because
  // the h0-str check below scales them again with the nuclear charges.
  std::vector<std::vector<double>> V(std::size_t(na) + 1);
  // Collects every centre with its nuclear charge, giving the total attraction in one reference
  // call after the loop.
  RefOperator all{RefOp::potential, {}, {}};
  for (int c = 1; c <= na; ++c) {
    V[std::size_t(c)] = ref({RefOp::potential, {charge(c, 1.0)}, {}});
    all.charges.push_back(charge(c, nuc[5 * (c - 1)]));
    EXPECT_LE(xaltest::max_abs_diff(matrix(6, c), V[std::size_t(c)]), kTolV) << "centre " << c;
  }
  // Core Hamiltonian: kinetic energy minus the charge-weighted attraction.
  const auto Vall = ref(all);
  // The reference potential is for positive charges and comes without the sign of the electron,
  // hence the subtraction.
  std::vector<double> H(T.size());
  for (std::size_t k = 0; k < T.size(); ++k) H[k] = T[k] - Vall[k];
  const auto Hgot = matrix(1, na);
  EXPECT_LE(xaltest::max_abs_diff(Hgot, H), kTolV) << "h0-mtx";
  // The largest element only scales the printed figure; the assertion above uses the absolute
  // difference.
  double top = 0.0;
  for (double h : H) top = std::max(top, std::abs(h));
  std::printf("%s: core Hamiltonian differs by %.3g of its largest %.4g\n", GetParam().name,
              xaltest::max_abs_diff(Hgot, H) / top, top);

  // "h0-str": only the atoms of the two functions.
  const auto at = fun_atoms();
  // Built from the unit-charge matrices: an element between functions on atoms a and b takes the
  // attraction of those two atoms alone. In formaldehyde, a function on c with one on h1 gets T -
  // 6 V[1] - 1 V[3], and nothing from o or h2.
  std::vector<double> H9(T.size());
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j < ncf; ++j) {
      const std::size_t k = std::size_t(i) * ncf + j;
      const int a = at[std::size_t(i)], b = at[std::size_t(j)];
      H9[k] = T[k] - nuc[5 * (a - 1)] * V[std::size_t(a)][k];
      // Without this test an element with both functions on one atom would have that atom's
      // attraction subtracted twice.
      if (b != a) H9[k] -= nuc[5 * (b - 1)] * V[std::size_t(b)][k];
    }
  EXPECT_LE(xaltest::max_abs_diff(matrix(9, na), H9), kTolV) << "h0-str";
}

TEST_P(OnelMatrices, Moments) {
  auto moment = [&](int px, int py, int pz) { return ref({RefOp::moment, {}, {px, py, pz}}); };
  // Dipole: directions 2 and 3 are y and z, anything else x.
  const int dirs[][2] = {{1, 1}, {2, 0}, {3, 0}, {0, 1}, {4, 1}};
  // The second number is 1 where x is expected, otherwise the power goes to direction d[0]. So {3,
  // 0} gives p = 2, which is z, while {0, 1} and {4, 1} give p = 0.
  for (const auto& d : dirs) {
    const int p = d[1] == 1 ? 0 : d[0] - 1;
    std::array<int, 3> pw{};
    pw[std::size_t(p)] = 1;
    EXPECT_LE(xaltest::max_abs_diff(matrix(3, 0, d[0]), moment(pw[0], pw[1], pw[2])), kTolS)
        << "dipole " << d[0];
  }
  const auto xx = moment(2, 0, 0), yy = moment(0, 2, 0), zz = moment(0, 0, 2);
  // Kind 4 is the sum of the three squared moments; the direction 2 passed to it must not single
  // out yy.
  std::vector<double> r2(xx.size());
  for (std::size_t k = 0; k < xx.size(); ++k) r2[k] = xx[k] + yy[k] + zz[k];
  EXPECT_LE(xaltest::max_abs_diff(matrix(4, 0, 2), r2), kTolS) << "rsquare";
  for (int d = 1; d <= 3; ++d)
    for (int e = 1; e <= 3; ++e) {
      // Equal directions add up to a square: d = e = 2 gives powers {0, 2, 0}. Both orders of a
      // mixed pair are run and must match the same reference.
      std::array<int, 3> pw{};
      ++pw[std::size_t(d - 1)];
      ++pw[std::size_t(e - 1)];
      EXPECT_LE(xaltest::max_abs_diff(matrix(5, 0, d, e), moment(pw[0], pw[1], pw[2])), kTolS)
          << "secmms " << d << e;
    }
  // Third moments: the two digits of dir1 and the one of dir2.
  for (int ab : {11, 12, 13, 22, 23, 33})
    for (int c = 1; c <= 3; ++c) {
      // The tens digit, the units digit and c each raise one power, so ab = 23 with c = 3 gives
      // {0, 1, 2}, the moment y z z.
      std::array<int, 3> pw{};
      ++pw[std::size_t(ab / 10 - 1)];
      ++pw[std::size_t(ab % 10 - 1)];
      ++pw[std::size_t(c - 1)];
      EXPECT_LE(xaltest::max_abs_diff(matrix(10, 0, ab, c), moment(pw[0], pw[1], pw[2])), kTolS)
          << "moment " << ab << c;
    }
}

// The set names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sets, OnelMatrices, ::testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- every type

// One shell of each type on alternating centres, and the closed-form
// reference contracted the same way.
class EveryType : public xaltest::FreshJob {
 protected:
  // Builds the shell and primitive tables by hand instead of through a basis card, so the pool and
  // the settings that inton reads have to be prepared here too.
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(300000);
    xal::setrval("ithr", 1e-10);
    xal::setival("iprn", 0);
    // Two centres of five words each, with charges 3 and 2. They differ in all three coordinates,
    // so blocks between them have no component that vanishes by alignment.
    nuc = {3.0, 0.1, -0.2, 0.3, 0.0, 2.0, 0.4, 0.9, -1.1, 0.0};
    int nprim = 0;
    for (int t = 1; t <= 12; ++t) {
      const int n = xal::kShellFuncs[std::size_t(t - 1)];
      // Counts from 0, so odd types go to the second centre and even types to the first.
      // Neighbouring types therefore always form two-centre blocks.
      const int c = t % 2;
      const int np = t >= 8 ? 1 : 2;  // one primitive for g, h, i: the reference is slow
      for (int p = 0; p < np; ++p) {
        // A primitive row has 13 words: exponent, coefficient, the p coefficient of an sp shell in
        // word 2, and the centre in words 10 to 12. Type 1 gets exponents 1.4 and 0.35.
        std::vector<double> row(13, 0.0);
        row[0] = p == 0 ? 1.3 + 0.1 * t : 0.35;
        row[1] = p == 0 ? 0.6 : 0.5;
        row[2] = p == 0 ? 0.3 : 0.8;
        row[10] = nuc[std::size_t(5 * c + 1)];
        row[11] = nuc[std::size_t(5 * c + 2)];
        row[12] = nuc[std::size_t(5 * c + 3)];
        bas.insert(bas.end(), row.begin(), row.end());
      }
      // Words 0 and 4 bound the primitives and words 10 and 9 the functions, each as a count
      // before and a count after the shell. The s shell has {0, 2, 1, 0, 2, ..., 1, 0, 1}; the p
      // shell after it starts at primitive 2 and function 1. nprim and ncf may advance only after
      // the record is made.
      const int w[12] = {nprim, c + 1, n, 0, nprim + np, 0, 0, 0, 0, ncf + n, ncf, t};
      inx.insert(inx.end(), w, w + 12);
      nprim += np;
      ncf += n;
    }
    ncs = 12;
    // Needs the finished tables and changes bas in place. inton and the reference then read the
    // same normalised coefficients.
    xal::basnorm(ncs, inx.data(), bas.data());
  }
  // Reference over the shells from the closed-form primitive blocks.
  std::vector<double> reference(const RefOperator& op) const {
    // Computes every ordered pair of shells, both triangles included, without using symmetry:
    // Cartesian primitive blocks are summed into a contracted block, transformed to the functions
    // of the shells, then copied into place.
    std::vector<double> m(std::size_t(ncf) * ncf, 0.0);
    std::vector<double> blk, work;
    for (int si = 0; si < ncs; ++si)
      for (int sj = 0; sj < ncs; ++sj) {
        const int *wi = &inx[std::size_t(12 * si)], *wj = &inx[std::size_t(12 * sj)];
        const int ti = wi[11], tj = wj[11];
        const int li = xal::kShellL[std::size_t(ti - 1)], lj = xal::kShellL[std::size_t(tj - 1)];
        // Cartesian size of the block, before any spherical transformation. An sp shell has one s
        // function ahead of its three p functions, so 3 + 1 = 4.
        const int ci = int(xaltest::cart_powers(li).size()) + (ti == 3 ? 1 : 0);
        const int cj = int(xaltest::cart_powers(lj).size()) + (tj == 3 ? 1 : 0);
        blk.assign(std::size_t(ci * cj), 0.0);
        for (int p = wi[0]; p < wi[4]; ++p)
          for (int q = wj[0]; q < wj[4]; ++q) {
            const double *rp = &bas[std::size_t(13 * p)], *rq = &bas[std::size_t(13 * q)];
            const xaltest::Vec3 A{rp[10], rp[11], rp[12]}, B{rq[10], rq[11], rq[12]};
            // An sp shell: its s and p parts with their coefficients.
            for (int pa = 0; pa < (ti == 3 ? 2 : 1); ++pa)
              for (int pb = 0; pb < (tj == 3 ? 2 : 1); ++pb) {
                // For an sp shell, part 0 is s at offset 0 with the coefficient in word 1, and
                // part 1 is p at offset 1 with the coefficient in word 2. Other shells have a
                // single part with their own angular momentum.
                const int la = ti == 3 ? pa : li, lb = tj == 3 ? pb : lj;
                const int oa = ti == 3 ? pa : 0, ob = tj == 3 ? pb : 0;
                const double fa = rp[ti == 3 ? 1 + pa : 1], fb = rq[tj == 3 ? 1 + pb : 1];
                const auto e = xaltest::exact_prim_block(op, la, rp[0], A, lb, rq[0], B);
                const int na = int(xaltest::cart_powers(la).size());
                const int nb = int(xaltest::cart_powers(lb).size());
                for (int x = 0; x < na; ++x)
                  for (int y = 0; y < nb; ++y)
                    blk[std::size_t((oa + x) * cj + ob + y)] +=
                        fa * fb * e[std::size_t(x * nb + y)];
              }
          }
        // The first index is transformed while the second still has its cj Cartesian columns. If
        // the shell is spherical the row count drops, for d from 6 to 5, and the second
        // transformation must run over that new count. Afterwards blk is packed with wj[2]
        // columns.
        work.assign(blk.size(), 0.0);
        int rows = ci;
        if (xal::sphtr_slow(ti, work.data(), blk.data(), cj)) rows = wi[2];
        xal::sphtr_fast(tj, work.data(), blk.data(), rows);
        for (int a = 0; a < wi[2]; ++a)
          for (int b = 0; b < wj[2]; ++b)
            m[std::size_t(wi[10] + a) * ncf + wj[10] + b] = blk[std::size_t(a * wj[2] + b)];
      }
    return m;
  }
  std::vector<double> matrix(int kind, int n, int dir1 = 0, int dir2 = 0) {
    std::vector<double> tri(std::size_t(ncf) * (ncf + 1) / 2,
                            std::numeric_limits<double>::quiet_NaN());
    xal::inton(kind, n, tri.data(), inx.data(), dir1, dir2, bas.data(), nuc.data(), ncs);
    return unpack(tri, ncf);
  }
  // Largest difference relative to the largest reference element.
  static double rel_diff(const std::vector<double>& x, const std::vector<double>& y) {
    // The reference must have a nonzero element. If it were all zero, the division would give
    // infinity or NaN and the EXPECT_LE of the caller would fail.
    double big = 0.0;
    for (double v : y) big = std::max(big, std::abs(v));
    return xaltest::max_abs_diff(x, y) / big;
  }
  // The fixture owns the tables, and matrix passes their current contents on each call, so a test
  // may edit them between calls.
  std::vector<int> inx;
  std::vector<double> bas, nuc;
  int ncs = 0, ncf = 0;
};

TEST_F(EveryType, AgainstTheClosedForms) {
  EXPECT_LE(rel_diff(matrix(0, 0), reference({})), 1e-13) << "overlap";
  EXPECT_LE(rel_diff(matrix(2, 0), reference({RefOp::kinetic, {}, {}})), 1e-13) << "kinetic";
  // Words 6 to 8 of nuc are the coordinates of centre 2, matching the centre number given to kind
  // 6.
  const RefOperator v2{RefOp::potential, {{1.0, {nuc[6], nuc[7], nuc[8]}}}, {}};
  EXPECT_LE(rel_diff(matrix(6, 2), reference(v2)), 1e-12) << "potential";
  struct M {
    int d1, d2, px, py, pz;
  };
  // Directions are spelled as digits, and two digits in d2 make a fourth moment: {12, 33} is x y z
  // z with powers 1, 1, 2, and {11, 11} is x to the fourth.
  const M moments[] = {{12, 3, 1, 1, 1}, {12, 33, 1, 1, 2}, {11, 11, 4, 0, 0}};
  for (const M& mm : moments) {
    const int kind = mm.d2 == 0 ? 3 : 10;
    EXPECT_LE(rel_diff(matrix(kind, 0, mm.d1, mm.d2),
                       reference({RefOp::moment, {}, {mm.px, mm.py, mm.pz}})),
              1e-13)
        << "moment " << mm.d1 << " " << mm.d2;
  }
}

// ---------------------------------------------------------------- driver

class IntonDriver : public EveryType {};

TEST_F(IntonDriver, NoShellsStoresNothing) {
  double r = -7.0;
  xal::inton(0, 0, &r, inx.data(), 0, 0, bas.data(), nuc.data(), 0);
  EXPECT_EQ(r, -7.0);
  // The attraction threshold is set even without shells: 0.01 times the ithr of 1e-10 from SetUp.
  EXPECT_DOUBLE_EQ(xal::onethr, 1e-12);
}

TEST_F(IntonDriver, ChargeZeroAddsNothing) {
  // Taken before the charges are cleared. The comparisons below are exact, since a zero charge
  // must leave the kinetic energy unchanged to the last bit.
  const auto t = matrix(2, 0);
  nuc[0] = 0.0;
  nuc[5] = 0.0;
  EXPECT_EQ(matrix(1, 2), t);
  EXPECT_EQ(matrix(9, 2), t);
  // The potential itself carries no charge: a centre of charge 0 keeps it.
  const RefOperator v{RefOp::potential, {{1.0, {nuc[1], nuc[2], nuc[3]}}}, {}};
  EXPECT_LE(rel_diff(matrix(6, 1), reference(v)), 1e-12);
}

TEST_F(IntonDriver, KindNineOnOneAtomAddsItOnce) {
  // Every shell on centre 1: h0-str is T - Z_1 V_1.
  for (int s = 0; s < ncs; ++s) {
    // The atom number in the shell record and the coordinates in the primitive rows are separate
    // copies of the centre, so both have to be moved.
    inx[std::size_t(12 * s + 1)] = 1;
    for (int p = inx[std::size_t(12 * s)]; p < inx[std::size_t(12 * s + 4)]; ++p)
      for (int k = 0; k < 3; ++k) bas[std::size_t(13 * p + 10 + k)] = nuc[std::size_t(1 + k)];
  }
  // Centre 2 still exists with charge 2 but carries no functions, so kind 9 must leave it out.
  // Counting centre 1 once for each function would give T - 6 V instead of T - 3 V.
  const auto t = matrix(2, 0), v = matrix(6, 1), h = matrix(9, 2);
  std::vector<double> want(t.size());
  for (std::size_t k = 0; k < t.size(); ++k) want[k] = t[k] - nuc[0] * v[k];
  EXPECT_LE(rel_diff(h, want), 1e-14);
}

TEST_F(IntonDriver, KindsSevenAndEightAreZero) {
  for (int kind : {7, 8}) {
    // matrix starts from NaN, so exact zeros prove that inton writes these kinds rather than
    // leaving the triangle alone.
    const auto m = matrix(kind, 0, 1, 1);
    for (double v : m) ASSERT_EQ(v, 0.0) << "kind " << kind;
  }
}

TEST_F(IntonDriver, DiagonalBlocksGiveTheirLowerHalf) {
  // s and p shells: 4 functions, 10 elements; nothing past them.
  std::vector<double> tri(11, -1.0);
  // Two shells take just the s and p records. The eleventh word is a guard that must keep its -1.
  xal::inton(0, 0, tri.data(), inx.data(), 0, 0, bas.data(), nuc.data(), 2);
  EXPECT_DOUBLE_EQ(tri[0], 1.0) << "normalised s";
  // The diagonal of row i is at i(i+3)/2, giving 2, 5 and 9 for the three p functions; index 4
  // below is row 2, column 1.
  for (int k : {2, 5, 9}) EXPECT_NEAR(tri[std::size_t(k)], 1.0, 1e-14) << "p diagonal";
  EXPECT_EQ(tri[4], 0.0) << "x with y on one centre";
  EXPECT_EQ(tri[10], -1.0);
}

TEST_F(IntonDriver, PrintsHeadingAndMatrix) {
  xal::setival("iprn", 1);
  // inton is given one s shell here, so the order is set to 1 to match the single element in r.
  xal::setival("ncf", 1);
  double r = 0.0;
  xal::inton(3, 5, &r, inx.data(), 3, 0, bas.data(), nuc.data(), 1);
  // Put together after the call, so r already holds the computed element and the test checks the
  // layout, not the value.
  const std::string want = "dipole     5   z\n Matrix  from inton\n" +
                           xal::fmt::ff("(2x,5f14.9)", {r}) + "\n";
  EXPECT_EQ(output(), want);
}

TEST_F(IntonDriver, HeadingOfKindTenAndNoPrintOtherwise) {
  xal::setival("iprn", 1);
  double r = 0.0;
  // With no shells only the headings appear. Directions 12 and 3 are printed as the letters xyz.
  xal::inton(10, 0, &r, inx.data(), 12, 3, bas.data(), nuc.data(), 0);
  xal::inton(0, 3, &r, inx.data(), 2, 1, bas.data(), nuc.data(), 0);
  EXPECT_EQ(output(), "           0   xyz\novrlap     3    x\n");
  xal::setival("iprn", 2);
  xal::inton(0, 0, &r, inx.data(), 0, 0, bas.data(), nuc.data(), 1);
  // output() still holds the earlier headings, so the same text shows that the call with iprn 2
  // added nothing.
  EXPECT_EQ(output(), "           0   xyz\novrlap     3    x\n");
}

TEST_F(IntonDriver, SphericalIShellsStop) {
  // Word 11 of the last record is the type, changed here from 12 to 13.
  inx[std::size_t(12 * 11 + 11)] = 13;
  std::vector<double> tri(std::size_t(ncf) * (ncf + 1) / 2);
  xaltest::expect_termination(
      [&] { xal::inton(0, 0, tri.data(), inx.data(), 0, 0, bas.data(), nuc.data(), ncs); });
  EXPECT_NE(output().find("spherical i shells (type 13) are not supported"), std::string::npos);
}

TEST_F(IntonDriver, PoolIsReturned) {
  int nreq0 = 0, nmark = 0;
  xal::PoolWord lastw0 = 0, avail = 0, highw = 0, base = 0;
  // Taken before the call as the baseline for the number of requests and the last word in use.
  xal::memstat(nreq0, nmark, lastw0, avail, highw, base);
  matrix(1, 2);
  int nreq = 0;
  xal::PoolWord lastw = 0;
  xal::memstat(nreq, nmark, lastw, avail, highw, base);
  EXPECT_EQ(nreq, nreq0);
  EXPECT_EQ(lastw, lastw0);
  // The high-water mark does not fall back on release, so it shows that at least two blocks were
  // really taken and that the equalities above are not trivial.
  EXPECT_GE(highw, lastw0 + 2 * xal::kOnelBlock);
}

TEST_F(IntonDriver, TaskLayerForwardsTheRecord) {
  std::vector<double> a(std::size_t(ncf) * (ncf + 1) / 2), b(a.size());
  xal::inton(2, 0, a.data(), inx.data(), 0, 0, bas.data(), nuc.data(), ncs);
  // The members follow the argument order of inton. Only the result array differs from the direct
  // call, so the two triangles must agree exactly.
  xal::IntonArgs args{2, 0, b.data(), inx.data(), 0, 0, bas.data(), nuc.data(), ncs};
  xal::slvinton(args);
  EXPECT_EQ(a, b);
}

}  // namespace
