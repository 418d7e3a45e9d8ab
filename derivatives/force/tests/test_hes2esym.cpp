/*
 * Checks the completion of a translation-invariant second-derivative block and the two routines
 * that contract such blocks with densities into a Hessian. The expected Hessian is built by brute
 * force: each quartet's 45 values are weighted, completed to 78 by TrInv4C, unpacked through
 * from_set and added at the quartet's atoms and their symmetry images. Because that path itself
 * relies on TrInv4C, the first test checks TrInv4C on its own against a random invariant matrix.
 * The fixture stores the atom images and operation codes before each Hessian test, and the
 * reference reads the same two tables directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "derivatives/force/hes2esym.h"
#include "derivatives/force/hesadd.h"
#include "derivatives/force/symops.h"
#include "derivatives/force/tests/handbatch.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace xal {
namespace {

using namespace handbatch;

// Offsets of blocks (s, t), s <= t, in the 45 and 78 layouts (-1: absent).
constexpr int kOff3[4][4] = {{0, 6, 15, -1}, {0, 24, 30, -1}, {0, 0, 39, -1}, {0, 0, 0, -1}};
// A diagonal block takes 6 places and an off-diagonal one 9, so 4 * 6 + 6 * 9 = 78. Block (0, 3)
// sits at 24 and pushes (1, 1) on to 33, so the 45 set is not a prefix of this one. The zeros
// below the diagonal are fillers that from_set does not read.
constexpr int kOff4[4][4] = {{0, 6, 15, 24}, {0, 33, 39, 48}, {0, 0, 57, 63}, {0, 0, 0, 72}};
constexpr int kSymIdx[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};

// Element (3s + u, 3t + v) of a full 12 x 12 matrix from a set in the
// 45 or 78 layout.
double from_set(const double* set, const int (&off)[4][4], int s, int t, int u, int v) {
  if (s == t) return set[off[s][s] + kSymIdx[u][v]];
  if (s < t) return set[off[s][t] + 3 * u + v];
  // A block below the diagonal is read as the transpose of its stored partner: (s, t, u, v) = (2,
  // 0, 1, 2) takes block (0, 2) at 15 + 3 * 2 + 1 = 22.
  return set[off[t][s] + 3 * v + u];
}

// A symmetric 12 x 12 matrix (row-major) with H t = 0 for the three
// translations t: P^T S P, P the projector off the translations.
std::vector<double> invariant_block(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> S(144), P(144), H(144, 0.0), T(144, 0.0);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c <= r; ++c) S[std::size_t(12 * r + c)] = S[std::size_t(12 * c + r)] = u(rng);
  // Diagonal entries are 0.75 and entries for the same direction on another atom -0.25, so each
  // row sums to 0.75 - 3 * 0.25 = 0 over the atoms, which is what removes a uniform shift.
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) P[std::size_t(12 * r + c)] = (r == c) - (r % 3 == c % 3) * 0.25;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c)
      for (int k = 0; k < 12; ++k)
        T[std::size_t(12 * r + c)] += S[std::size_t(12 * r + k)] * P[std::size_t(12 * k + c)];
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c)
      for (int k = 0; k < 12; ++k)
        H[std::size_t(12 * r + c)] += P[std::size_t(12 * k + r)] * T[std::size_t(12 * k + c)];
  return H;
}

TEST(TrInv4C, RebuildsAnInvariantBlockFromItsSix) {
  const auto H = invariant_block(5);
  // The huge fill makes any of the 78 places that TrInv4C leaves unwritten fail the comparison.
  std::vector<double> in(45), out(78, 1e300);
  for (int s = 0; s < 3; ++s)
    for (int t = s; t < 3; ++t)
      for (int u = 0; u < 3; ++u)
        for (int v = s == t ? u : 0; v < 3; ++v) {
          const int e = s == t ? kSymIdx[u][v] : 3 * u + v;
          in[std::size_t(kOff3[s][t] + e)] = H[std::size_t(12 * (3 * s + u) + 3 * t + v)];
        }
  TrInv4C(in.data(), out.data());
  for (int s = 0; s < 4; ++s)
    for (int t = 0; t < 4; ++t)
      for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 3; ++v)
          EXPECT_NEAR(from_set(out.data(), kOff4, s, t, u, v),
                      H[std::size_t(12 * (3 * s + u) + 3 * t + v)], 1e-14)
              << s << t << u << v;
}

// A C2v-like group on three atoms: C2(z), sigma(yz), sigma(xz); atoms 2 and
// 3 exchange under the rotation and sigma(xz).
const int kCodes[3] = {4, 1, 2};
// One row per operation in the order of kCodes, holding 1-based image atoms; row 0, the rotation,
// sends 2 to 3 and 3 to 2.
const int kImage[9] = {1, 3, 2, 1, 2, 3, 1, 3, 2};

class Hes2eSym : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(10000);
    int pos = 0;
    getmem4(9, pos);
    std::span<int> t = pool_start_ints(pos, 9);
    for (int n = 0; n < 9; ++n) t[std::size_t(n)] = kImage[n];
    // The table is found through its pool position, so it has to be allocated and its position
    // stored before a routine runs with nsym above 0.
    setival(key::SymNuPr1, pos);
    SetSymOps(3, kCodes);
  }
};

constexpr int kH = 3 * kAtoms;

// Reference: every weighted element completed, its 12 x 12 block folded
// into the full symmetric Hessian at the quartet's atoms and images.
std::vector<double> reference(const Batch& b, const Dens& da, const Dens& db, double x, bool exch,
                              double thr, int nsym) {
  std::vector<double> full(kH * kH, 0.0);
  each_quad(b, [&](int q, int p, int i, int j, int k, int l, int t) {
    auto D = [&](int r, int s) { return da(r, s) + db(r, s); };
    // The Coulomb part uses the total density, while exchange pairs alpha with alpha and beta with
    // beta only.
    double w = 4 * D(i, j) * D(k, l);
    if (exch)
      w -= 2 * x *
           (da(i, l) * da(j, k) + da(j, l) * da(i, k) + db(i, l) * db(j, k) + db(j, l) * db(i, k));
    // The comparison is strict, so a weight equal to the threshold still contributes.
    if (std::abs(w) < thr) return;
    double in[45], out[78];
    for (int c = 0; c < 45; ++c) in[c] = w * b.at(c, q, t, p);
    TrInv4C(in, out);
    const int* o = &b.lab1[std::size_t(4 * (p + b.npart * q))];
    // Pass -1 is the identity, so nsym = 3 adds four copies of each block and nsym = 0 just one.
    for (int op = -1; op < nsym; ++op) {
      int sg[3] = {1, 1, 1};
      // Codes 1 and 4 flip x, codes 2 and 4 flip y, and z keeps its sign. Under code 4 an xz
      // element therefore changes sign while an xy element keeps it.
      if (op >= 0)
        sg[0] = kCodes[op] == 1 || kCodes[op] == 4 ? -1 : 1,
        sg[1] = kCodes[op] == 2 || kCodes[op] == 4 ? -1 : 1;
      int at[4];
      for (int n = 0; n < 4; ++n) {
        at[n] = kCenter[std::size_t(o[n])];
        if (op >= 0) at[n] = kImage[kAtoms * op + at[n] - 1];
      }
      // Both orders of s and t are added, which makes the result symmetric, and shells sharing an
      // atom accumulate in the same 3 x 3 block.
      for (int s = 0; s < 4; ++s)
        for (int tt = 0; tt < 4; ++tt)
          for (int u = 0; u < 3; ++u)
            for (int v = 0; v < 3; ++v)
              full[std::size_t(kH * (3 * (at[s] - 1) + u) + 3 * (at[tt] - 1) + v)] +=
                  sg[u] * sg[v] * from_set(out, kOff4, s, tt, u, v);
    }
  });
  return full;
}

// The routine's Hessian (by columns) against the upper triangle of the
// full reference (row-major); the strict lower triangle stays zero.
void expect_upper(const std::vector<double>& h, const std::vector<double>& full) {
  // The tolerance scales with the largest reference element, so an all-zero reference demands
  // exact zeros.
  const double m = max_abs(full);
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kH; ++c) {
      const double got = h[std::size_t(r + kH * c)];
      if (r > c)
        EXPECT_EQ(got, 0.0) << r << "," << c;
      else
        EXPECT_NEAR(got, full[std::size_t(kH * r + c)], 1e-13 * m) << r << "," << c;
    }
}

const int kSizes[4] = {3, 3, 1, 3};
// Four 0-based function offsets for each of the 2 x 2 quartets. The last quartet, 1 1 0 1, lies
// wholly on atom 1.
const std::vector<int> kOffsets{1, 4, 7, 8, 4, 8, 0, 1, 8, 1, 7, 4, 1, 1, 0, 1};

TEST_F(Hes2eSym, BothRoutinesAgainstTheFoldedBlocks) {
  const Dens da = make_dens(41), db = make_dens(42);
  const auto tri = tritab();
  struct Case {
    std::string name;
    int idft;
    double xfac;
    bool exch;
    double x;
  };
  // With idft 0 the exchange weight must be 1 even though xfac is 0.4; with idft 5 xfac itself is
  // the weight. The Coulomb case goes to Hes2eSymB, which takes neither argument.
  const Case cases[] = {
      {"HF", 0, 0.4, true, 1.0}, {"hybrid", 5, 0.4, true, 0.4}, {"Coulomb", 5, 0.0, false, 0.0}};
  for (const Case& c : cases)
    for (const int nsym : {0, 3}) {
      SCOPED_TRACE(c.name + " nsym " + std::to_string(nsym));
      Batch b = make_batch(45, 2, 2, kSizes, kOffsets, 43);
      const auto ref = reference(b, da, db, c.x, c.exch, 0.0, nsym);
      std::vector<double> h(kH * kH, 0.0);
      if (c.exch)
        Hes2eSymA(b.g.data(), da.packed.data(), db.packed.data(), h.data(), tri.data(), 0.0, kNtri,
                  b.nq, b.npart, b.nint, kCenter.data(), b.lab1.data(), b.sizes, nullptr, kAtoms,
                  nsym, c.idft, c.xfac);
      else
        Hes2eSymB(b.g.data(), da.packed.data(), db.packed.data(), h.data(), tri.data(), 0.0, kNtri,
                  b.nq, b.npart, b.nint, kCenter.data(), b.lab1.data(), b.sizes, nullptr, kAtoms,
                  nsym);
      expect_upper(h, ref);
    }
}

TEST_F(Hes2eSym, CoulombLimitOneAtomQuartetAndThresholdEdge) {
  const Dens da = make_dens(44), db = make_dens(45);
  const auto tri = tritab();
  // A functional without exact exchange through SymA is SymB.
  {
    Batch b = make_batch(45, 2, 2, kSizes, kOffsets, 46);
    std::vector<double> ha(kH * kH, 0.0), hb(kH * kH, 0.0);
    Hes2eSymA(b.g.data(), da.packed.data(), db.packed.data(), ha.data(), tri.data(), 0.0, kNtri,
              b.nq, b.npart, b.nint, kCenter.data(), b.lab1.data(), b.sizes, nullptr, kAtoms, 3, 5,
              0.0);
    Hes2eSymB(b.g.data(), da.packed.data(), db.packed.data(), hb.data(), tri.data(), 0.0, kNtri,
              b.nq, b.npart, b.nint, kCenter.data(), b.lab1.data(), b.sizes, nullptr, kAtoms, 3);
    const double m = max_abs(hb);
    for (std::size_t e = 0; e < ha.size(); ++e) EXPECT_NEAR(ha[e], hb[e], 1e-13 * m);
  }
  // All four shells on atom 1: nothing net.
  {
    // Translational invariance makes the sixteen 3 x 3 blocks of a quartet sum to zero, and here
    // they all land on one diagonal block. The bound is absolute because the expected value is
    // zero.
    Batch b = make_batch(45, 1, 1, kSizes, {1, 1, 0, 1}, 47);
    std::vector<double> h(kH * kH, 0.0);
    Hes2eSymA(b.g.data(), da.packed.data(), db.packed.data(), h.data(), tri.data(), 0.0, kNtri, 1,
              1, b.nint, kCenter.data(), b.lab1.data(), b.sizes, nullptr, kAtoms, 0, 0, 0.0);
    for (double v : h) EXPECT_NEAR(v, 0.0, 1e-13);
  }
  // One s quadruple (1 1|8 8) with D(1,1) = 1, D(8,8) = 0.5 and no
  // exchange density: w = 4 * 1 * 0.5 = 2, added at thrint 2, skipped just
  // above it.
  Dens d = make_dens(48), zero = make_dens(49);
  for (Dens* x : {&d, &zero}) {
    std::fill(x->sq.begin(), x->sq.end(), 0.0);
    std::fill(x->packed.begin(), x->packed.end(), 0.0);
  }
  d.sq[0] = d.packed[0] = 1.0;
  // The square and packed forms must describe the same matrix: the routines are handed the packed
  // one, where D(8,8) is at 8 * 7 / 2 + 8 - 1 = 35.
  d.sq[std::size_t(7 * kNcf + 7)] = d.packed[std::size_t(8 * 7 / 2 + 8 - 1)] = 0.5;
  const double w = 2.0;
  const auto full =
      reference(make_batch(45, 1, 1, {1, 1, 1, 1}, {0, 0, 7, 7}, 50), d, zero, 0.0, false, 0.0, 0);
  // Without a nonzero reference the kept and skipped cases could not be told apart.
  ASSERT_GT(max_abs(full), 0.0);
  // Hes2eSymA runs here with full exchange, yet its weight is also 2, since the exchange products
  // need D(1,8), which is zero.
  for (const bool exch : {true, false})
    for (const auto& [thr, kept] : {std::pair{w, true}, {std::nextafter(w, 3.0), false}}) {
      SCOPED_TRACE(std::string(exch ? "SymA" : "SymB") + (kept ? " at" : " above"));
      // The same seed as for the reference batch gives the same integrals, so the two results are
      // comparable.
      Batch c = make_batch(45, 1, 1, {1, 1, 1, 1}, {0, 0, 7, 7}, 50);
      std::vector<double> h(kH * kH, 0.0);
      if (exch)
        Hes2eSymA(c.g.data(), d.packed.data(), zero.packed.data(), h.data(), tri.data(), thr, kNtri,
                  1, 1, c.nint, kCenter.data(), c.lab1.data(), c.sizes, nullptr, kAtoms, 0, 0, 0.0);
      else
        Hes2eSymB(c.g.data(), d.packed.data(), zero.packed.data(), h.data(), tri.data(), thr, kNtri,
                  1, 1, c.nint, kCenter.data(), c.lab1.data(), c.sizes, nullptr, kAtoms, 0);
      if (kept)
        expect_upper(h, full);
      else
        EXPECT_EQ(max_abs(h), 0.0);
    }
}

}  // namespace
}  // namespace xal
