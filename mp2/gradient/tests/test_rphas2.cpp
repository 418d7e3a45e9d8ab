// The pieces of the A2 terms on hand-made data.
//  A2Kernel.Placements   one quartet of one-function shells (function k on
//      shell k): which density element each placement of the fixed shells
//      takes (the first match of the placement order, the bra-ket swapped
//      element too when both fixed shells are one and the pairs differ,
//      nothing when the fixed shells share a pair), the forces of centres
//      1-3 and the fourth by translation, a quartet on one centre adding
//      nothing
//  Forms/A2KernelForms.Batches/<form>  whole batches of several quartets
//      and label rows (shells of 1-3 functions, rows per quartet) against
//      the force summed directly from the definition, quadruple by
//      quadruple, with the row sums in the plain and the avx2 form
//  A2Screening.Maxima    dsmake: min(1, largest |element| over the slots and
//      the shells' functions) squared, the overall largest; dsmxbld below 1
//      for coefficients above 1; mp2aolist's strict tests
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "mp2/gradient/d1terms.h"
#include "mp2/gradient/rphas2.h"
#include "tests/support/kernel_forms.h"

namespace {

constexpr int kNcf = 4;

// gamma(x, y) = 10 x + y (1-based), one slot.
std::vector<double> gamma_block() {
  std::vector<double> g(kNcf * kNcf);
  for (int y = 1; y <= kNcf; ++y)
    for (int x = 1; x <= kNcf; ++x) g[size_t(x - 1 + kNcf * (y - 1))] = 10.0 * x + y;
  return g;
}

TEST(A2Kernel, Placements) {
  struct Case {
    const char* name;
    int ish, jsh;
    std::array<int, 4> shells;                 // the shell (= function) at positions 1-4
    std::vector<std::pair<int, int>> weights;  // the gamma elements (x, y) taken
    std::array<int, 4> centres;
  };
  const Case cases[] = {
      {"ish at 1, jsh at 3", 1, 2, {1, 3, 2, 4}, {{4, 3}}, {1, 2, 3, 4}},
      {"ish at 2, jsh at 4", 1, 2, {3, 1, 4, 2}, {{4, 3}}, {1, 2, 3, 4}},
      {"jsh at 1, ish at 4", 1, 2, {2, 3, 4, 1}, {{3, 4}}, {1, 2, 3, 4}},
      {"the fixed shells in one pair", 1, 2, {1, 2, 3, 4}, {}, {1, 2, 3, 4}},
      {"one fixed shell, two pairs", 1, 1, {1, 3, 1, 4}, {{4, 3}, {3, 4}}, {1, 2, 1, 4}},
      {"one fixed shell, one pair twice", 1, 1, {1, 3, 1, 3}, {{3, 3}}, {1, 2, 1, 2}},
      {"all on one centre", 1, 2, {1, 3, 2, 4}, {{4, 3}}, {1, 1, 1, 1}},
  };
  const std::vector<double> g = gamma_block();
  const std::array<int, kNcf> shell_of{1, 2, 3, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int, 4> offsets{}, centre_of{};
    for (int k = 0; k < 4; ++k) {
      offsets[size_t(k)] = c.shells[size_t(k)] - 1;
      centre_of[size_t(c.shells[size_t(k)] - 1)] = c.centres[size_t(k)];
    }
    std::array<double, 9> values{};
    for (int k = 0; k < 9; ++k) values[size_t(k)] = 0.5 + k;
    xal::DerivBatch b;
    b.nq = 1;
    b.nparts = 1;
    b.qsize = 1;
    b.values = values.data();
    b.offsets = offsets.data();
    b.sizes = {1, 1, 1, 1};
    std::vector<double> force(12, 0.25);
    xal::mp2dkern(kNcf, b, centre_of.data(), g.data(), c.ish - 1, c.jsh - 1, 1, shell_of.data(), c.ish, c.jsh, 1e-10, 0,
                  force);
    double w = 0.0;
    for (const auto& [x, y] : c.weights) w += 10.0 * x + y;
    std::vector<double> want(12, 0.25);
    for (int d = 0; d < 3; ++d) {
      double sum = 0.0;
      for (int p = 0; p < 3; ++p) {
        want[size_t(3 * (c.centres[size_t(p)] - 1) + d)] -= w * values[size_t(3 * d + p)];
        sum += w * values[size_t(3 * d + p)];
      }
      want[size_t(3 * (c.centres[3] - 1) + d)] += sum;
    }
    for (size_t k = 0; k < 12; ++k) EXPECT_NEAR(force[k], want[k], 1e-12) << k;
  }
}

// The A2 force of one batch from the definition: per label row the first
// placement of the fixed shells, sum over the quadruples of Gamma(x, y, v, u)
// (plus Gamma(y, x, u, v) for ish = jsh and two different pairs) times the
// nine derivatives, centres 1-3 subtracted, centre 4 by translation.
std::vector<double> a2_direct(int ncf, const xal::DerivBatch& b, const std::vector<int>& shell_of,
                              const std::vector<int>& centre, const std::vector<double>& gamma, int ifirst,
                              int jfirst, int nj, int ish, int jsh, int natoms) {
  static constexpr int kPlace[8][2] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
  auto pairno = [](int a, int c) { return std::max(a, c) * (std::max(a, c) - 1) / 2 + std::min(a, c); };
  auto G = [&](int x, int y, int v, int u) {
    return gamma[size_t(x) + size_t(ncf) * (size_t(y) + size_t(ncf) * (size_t(v - jfirst) + size_t(nj) * (u - ifirst)))];
  };
  std::vector<double> force(size_t(3 * natoms), 0.0);
  for (int q = 0; q < b.nq; ++q)
    for (int p = 0; p < (b.counts ? b.counts[q] : b.nparts); ++p) {
      const int* o = b.offsets + 4 * (p + b.nparts * q);
      int sh[4];
      for (int k = 0; k < 4; ++k) sh[k] = shell_of[size_t(o[k])];
      int pi = -1, pj = -1;
      for (const auto& pl : kPlace)
        if (pi < 0 && sh[pl[0]] == ish && sh[pl[1]] == jsh) pi = pl[0], pj = pl[1];
      if (pi < 0) continue;
      const bool swapped = ish == jsh && pairno(sh[0], sh[1]) != pairno(sh[2], sh[3]);
      double acc[9] = {};
      int x = 0, fn[4];
      for (fn[0] = o[0]; fn[0] < o[0] + b.sizes[0]; ++fn[0])
        for (fn[1] = o[1]; fn[1] < o[1] + b.sizes[1]; ++fn[1])
          for (fn[2] = o[2]; fn[2] < o[2] + b.sizes[2]; ++fn[2])
            for (fn[3] = o[3]; fn[3] < o[3] + b.sizes[3]; ++fn[3], ++x) {
              double g = G(fn[pj ^ 1], fn[pi ^ 1], fn[pj], fn[pi]);
              if (swapped) g += G(fn[pi ^ 1], fn[pj ^ 1], fn[pi], fn[pj]);
              for (int k = 0; k < 9; ++k) acc[k] += g * b.values[size_t(9 * (q + b.nq * (x + b.qsize * p)) + k)];
            }
      for (int d = 0; d < 3; ++d)
        for (int k = 0; k < 3; ++k) {
          force[size_t(3 * (centre[size_t(o[k])] - 1) + d)] -= acc[3 * d + k];
          force[size_t(3 * (centre[size_t(o[3])] - 1) + d)] += acc[3 * d + k];
        }
    }
  return force;
}

class A2KernelForms : public xaltest::EachKernelForm<> {};

TEST_P(A2KernelForms, Batches) {
  // shells 1-6 of 2, 3, 2, 3, 2, 1 functions on centres 1, 2, 1, 3, 2, 3
  const std::vector<int> first{0, 2, 5, 7, 10, 12}, size{2, 3, 2, 3, 2, 1}, cen{1, 2, 1, 3, 2, 3};
  const int ncf = 13, natoms = 3;
  std::vector<int> shell_of(ncf), centre(ncf);
  for (int s = 0; s < 6; ++s)
    for (int f = first[size_t(s)]; f < first[size_t(s)] + size[size_t(s)]; ++f)
      shell_of[size_t(f)] = s + 1, centre[size_t(f)] = cen[size_t(s)];
  struct Case {
    const char* name;
    int ish, jsh;
    std::vector<std::array<int, 4>> rows;  // shells of each row, (rows, quartets)
    int nparts;
    std::vector<int> counts;  // empty: nparts each
    int leftover;             // quadruples a row holds past its functions
  };
  // Rows of spherical shells lie their Cartesian size apart, the words
  // past their functions left over from the transformation.
  const Case cases[] = {
      {"ish > jsh, placements (1,3) none (2,4) (3,2)", 3, 2,
       {{3, 2, 1, 4}, {1, 2, 3, 4}, {3, 4, 5, 2}, {5, 2, 3, 2}, {3, 2, 5, 2}, {0, 0, 0, 0}}, 2, {2, 2, 1}, 0},
      {"ish = jsh, swapped elements", 3, 3, {{3, 6, 3, 5}, {1, 6, 3, 3}, {3, 6, 1, 3}}, 1, {}, 0},
      {"rows with words left over", 3, 2,
       {{3, 2, 1, 4}, {1, 2, 3, 4}, {3, 4, 5, 2}, {5, 2, 3, 2}, {3, 2, 5, 2}, {0, 0, 0, 0}}, 2, {2, 2, 1}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int nq = int(c.rows.size()) / c.nparts;
    std::vector<int> offsets(4 * c.rows.size());
    for (int q = 0; q < nq; ++q)
      for (int p = 0; p < c.nparts; ++p)
        for (int k = 0; k < 4; ++k) {
          const int s = c.rows[size_t(q * c.nparts + p)][size_t(k)];
          offsets[size_t(4 * (p + c.nparts * q) + k)] = s > 0 ? first[size_t(s - 1)] : 0;
        }
    xal::DerivBatch b;
    b.nq = nq;
    b.nparts = c.nparts;
    const std::array<int, 4>& r0 = c.rows[0];
    for (int k = 0; k < 4; ++k) b.sizes[size_t(k)] = size[size_t(r0[size_t(k)] - 1)];
    const int nquad = b.sizes[0] * b.sizes[1] * b.sizes[2] * b.sizes[3];
    b.qsize = nquad + c.leftover;
    std::vector<double> values(size_t(9 * nq * b.qsize * c.nparts));
    for (size_t k = 0; k < values.size(); ++k)
      values[k] = (k / size_t(9 * nq)) % size_t(b.qsize) < size_t(nquad) ? std::sin(1.0 + 0.37 * double(k)) : 1e3;
    b.values = values.data();
    b.offsets = offsets.data();
    b.counts = c.counts.empty() ? nullptr : c.counts.data();
    const int ifirst = first[size_t(c.ish - 1)], jfirst = first[size_t(c.jsh - 1)], nj = size[size_t(c.jsh - 1)];
    std::vector<double> gamma(size_t(ncf * ncf * nj * size[size_t(c.ish - 1)]));
    for (size_t k = 0; k < gamma.size(); ++k) gamma[k] = std::cos(0.1 * double(k)) + 0.25;
    const std::vector<double> want =
        a2_direct(ncf, b, shell_of, centre, gamma, ifirst, jfirst, nj, c.ish, c.jsh, natoms);
    std::vector<double> force(size_t(3 * natoms), 0.0);
    // the kept workspace as an earlier, larger batch left it
    xal::A2Work work;
    work.g.assign(4096, 0.5);
    for (xal::A2Work* w : {static_cast<xal::A2Work*>(nullptr), &work}) {
      std::fill(force.begin(), force.end(), 0.0);
      xal::mp2dkern(ncf, b, centre.data(), gamma.data(), ifirst, jfirst, nj, shell_of.data(), c.ish, c.jsh, 1e-10,
                    0, force, w);
      double big = 0.0;
      for (double v : want) big = std::max(big, std::abs(v));
      ASSERT_GT(big, 1.0);
      for (size_t k = 0; k < force.size(); ++k) EXPECT_NEAR(force[k], want[k], 1e-13 * big) << k;
    }
  }
}

XAL_KERNEL_FORMS(A2KernelForms, xal::KernelForm::plain, xal::KernelForm::avx2);

TEST(A2Screening, Maxima) {
  // two shells: functions 1-2 and 3; words 10 and 11 of the shell table
  std::vector<int> inx(24, 0);
  inx[9] = 2, inx[10] = 0, inx[12 + 9] = 3, inx[12 + 10] = 2;
  const int ncf = 3, ncs = 2;
  std::vector<double> block(2 * ncf * ncf, 0.0);
  block[0 + ncf * 2] = -0.5;                 // (1, 3) in slot 1
  block[ncf * ncf + 2 + ncf * 2] = 3.0;      // (3, 3) in slot 2
  block[ncf * ncf + 1 + ncf * 0] = -0.25;    // (2, 1) in slot 2
  std::vector<double> ds(4);
  const double big = xal::dsmake(block.data(), 2, ncf, inx.data(), ncs, ds);
  EXPECT_DOUBLE_EQ(ds[0], 0.0625);  // shells (1, 1): 0.25
  EXPECT_DOUBLE_EQ(ds[2], 0.25);    // (1, 2): 0.5
  EXPECT_DOUBLE_EQ(ds[1], 0.0);     // (2, 1): nothing
  EXPECT_DOUBLE_EQ(ds[3], 1.0);     // (2, 2): 3 capped at 1
  EXPECT_DOUBLE_EQ(big, 1.0);

  // dsmxbld: v = the largest |C| of each function over the active orbitals
  const std::vector<double> occu{0.1, -2.0, 0.3, 0.2, 0.1, -0.4};  // 3 x 2
  std::vector<double> dsmx(4);
  xal::dsmxbld(dsmx, 2, ncf, occu.data(), inx.data(), ncs);
  EXPECT_DOUBLE_EQ(dsmx[0], 1.0);                 // function 2: 2.0 capped
  EXPECT_DOUBLE_EQ(dsmx[2], 1.0);
  EXPECT_NEAR(dsmx[3], 0.16, 1e-15);               // function 3 alone: 0.4
  for (double v : dsmx) EXPECT_LE(v, 1.0);

  // mp2aolist: nu joins a list only when thresh < S c(nu); function 1 sits
  // exactly on the bound (2e-10 x 0.5)
  const std::vector<double> cmax{0.5, 1.0, 1e-3};
  const std::vector<double> schwarz{2e-10, 1.0, 1.0, 1.0};
  const std::vector<int> shell_of{1, 1, 2};
  std::vector<int> l1, l2;
  EXPECT_EQ(xal::mp2aolist(cmax, ncs, schwarz.data(), 1, 2, shell_of.data(), 1e-10, l1, l2), 2);
  EXPECT_EQ(l1, (std::vector<int>{2, 3}));
  EXPECT_EQ(l2, (std::vector<int>{1, 2, 3}));
}

}  // namespace
