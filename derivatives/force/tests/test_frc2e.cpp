/*
 * Checks the six routines that contract batches of two-electron derivative integrals with
 * densities into nuclear forces, plus the rule that picks between them. A plain loop over the same
 * batch, reference(), gives the expected forces. The other tests compare the routines with each
 * other at limiting exchange weights and use geometries whose result is known beforehand. Symmetry
 * data does not travel through the arguments: the image table sits in the pool with its position
 * in the depot, and the signs are set by SetSymOps. Both must be in place before a call with a
 * nonzero nsym.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "integrals/fock/batchwalk.h"
#include "derivatives/force/frc2e.h"
#include "derivatives/force/symops.h"
#include "derivatives/force/tests/handbatch.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/engine/batch.h"
#include "tests/support/xaltest.h"

namespace xal {
namespace {

using namespace handbatch;

// p, p, s, p quartets; the last part has all four shells on atom 1.
const int kSizes[4] = {3, 3, 1, 3};
// Read in fours, one shell offset per index of a quartet: two quartets of two parts take 16
// entries. The last four, 1 1 0 1, are the one-atom part.
const std::vector<int> kOffsets{1, 4, 7, 8, 4, 8, 0, 1, 8, 1, 7, 4, 1, 1, 0, 1};

// C2v: C2(z), sigma(yz), sigma(xz); atoms 2 and 3 exchange under the
// rotation and sigma(xz).
const int kCodes[3] = {4, 1, 2};
// One row of three per operation in the order of kCodes, holding one-based atoms. Atom 2 under the
// first operation is entry 3 * 0 + 2 - 1, which gives 3.
const int kImage[9] = {1, 3, 2, 1, 2, 3, 1, 3, 2};

struct Frc2eCase {
  std::string name;
  bool open;
  double x;   // exchange weight of the reference
  bool coul;  // Coulomb only
  std::function<void(const Batch&, const Dens&, const Dens&, double*, const int*, int)> run;
};

// -f dI/dR at the quartet's atoms (fourth by invariance) and their images.
std::vector<double> reference(const Batch& b, const Dens& da, const Dens& db, bool open, double x,
                              int nsym) {
  // Laid out as x, y, z per atom, so atom 3's y component is element 3 * 2 + 1 = 7.
  std::vector<double> F(3 * kAtoms, 0.0);
  each_quad(b, [&](int q, int p, int i, int j, int k, int l, int t) {
    double f = 0.0;
    if (!open) {
      f = 4 * da(i, j) * da(k, l) - x * (da(i, k) * da(j, l) + da(i, l) * da(j, k));
    } else {
      auto P = [&](int r, int s) { return da(r, s) + db(r, s); };
      // With da = db = D/2, P is D and S is half the closed-shell exchange sum, so f reduces to
      // the closed-shell 4DD - x(...). KindsAgreeAtTheirLimits relies on the same identity.
      const double S =
          da(i, k) * da(j, l) + da(i, l) * da(j, k) + db(i, k) * db(j, l) + db(i, l) * db(j, k);
      f = 2 * (2 * P(i, j) * P(k, l) - x * S);
    }
    const int* o = &b.lab1[std::size_t(4 * (p + b.npart * q))];
    const int at[4] = {kCenter[o[0]], kCenter[o[1]], kCenter[o[2]], kCenter[o[3]]};
    for (int ax = 0; ax < 3; ++ax) {
      double v[4], sum = 0;
      // The nine integrals run over the centre fastest, then the axis: 3 * ax + n for centres 0 to
      // 2.
      for (int n = 0; n < 3; ++n) v[n] = b.at(3 * ax + n, q, t, p), sum += v[n];
      v[3] = -sum;
      for (int n = 0; n < 4; ++n) {
        // Shells on the same atom accumulate here, so a quartet with all four on one atom adds f
        // times a zero sum.
        F[std::size_t(3 * (at[n] - 1) + ax)] -= f * v[n];
        // The loop adds images on top of the quartet's own term, so nsym = 0 leaves the plain
        // forces.
        for (int op = 0; op < nsym; ++op) {
          int s[3];
          // Code 1 flips x, code 2 flips y and code 4 flips both; z never changes sign for these
          // three.
          s[0] = kCodes[op] == 1 || kCodes[op] == 4 ? -1 : 1;
          s[1] = kCodes[op] == 2 || kCodes[op] == 4 ? -1 : 1;
          s[2] = 1;
          const int img = kImage[kAtoms * op + at[n] - 1];
          F[std::size_t(3 * (img - 1) + ax)] -= s[ax] * f * v[n];
        }
      }
    }
  });
  return F;
}

class Frc2eContraction : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    // c2v() and the mirror-plane test take their image tables from this pool.
    xaltest::alloc_pool(10000);
  }
  // Image table at "SymNuPr" and OpSigns for nsym 3.
  void c2v() {
    int pos = 0;
    getmem4(9, pos);
    std::span<int> t = pool_start_ints(pos, 9);
    for (int n = 0; n < 9; ++n) t[std::size_t(n)] = kImage[n];
    setival(key::SymNuPr, pos);
    SetSymOps(3, kCodes);
  }
};

// The order matters: KindsAgreeAtTheirLimits picks entries by index, closed shell at 0 to 2 and
// the matching open-shell routine three places later.
std::vector<Frc2eCase> cases() {
  return {
      {"HFC", false, 1.0, false,
       [](const Batch& b, const Dens& d, const Dens&, double* F, const int* t, int ns) {
         Frc2eHFC(b.g.data(), d.packed.data(), F, t, b.nq, b.npart, b.nint, kCenter.data(),
                  b.lab1.data(), b.sizes, kAtoms, ns);
       }},
      {"HybC", false, 0.37, false,
       [](const Batch& b, const Dens& d, const Dens&, double* F, const int* t, int ns) {
         // This weight must equal the case's x field, which is what reference() uses.
         Frc2eHybC(0.37, b.g.data(), d.packed.data(), F, t, b.nq, b.npart, b.nint, kCenter.data(),
                   b.lab1.data(), b.sizes, kAtoms, ns);
       }},
      {"JC", false, 0.0, true,
       [](const Batch& b, const Dens& d, const Dens&, double* F, const int* t, int ns) {
         Frc2eJC(b.g.data(), d.packed.data(), F, t, b.nq, b.npart, b.nint, kCenter.data(),
                 b.lab1.data(), b.sizes, kAtoms, ns);
       }},
      {"HFU", true, 1.0, false,
       [](const Batch& b, const Dens& a, const Dens& d, double* F, const int* t, int ns) {
         Frc2eHFU(b.g.data(), a.packed.data(), d.packed.data(), F, t, b.nq, b.npart, b.nint,
                  kCenter.data(), b.lab1.data(), b.sizes, kAtoms, ns);
       }},
      {"HybU", true, 0.37, false,
       [](const Batch& b, const Dens& a, const Dens& d, double* F, const int* t, int ns) {
         Frc2eHybU(0.37, b.g.data(), a.packed.data(), d.packed.data(), F, t, b.nq, b.npart, b.nint,
                   kCenter.data(), b.lab1.data(), b.sizes, kAtoms, ns);
       }},
      {"JU", true, 0.0, true,
       [](const Batch& b, const Dens& a, const Dens& d, double* F, const int* t, int ns) {
         Frc2eJU(b.g.data(), a.packed.data(), d.packed.data(), F, t, b.nq, b.npart, b.nint,
                 kCenter.data(), b.lab1.data(), b.sizes, kAtoms, ns);
       }},
  };
}

TEST_F(Frc2eContraction, EveryRoutineAgainstTheDirectSumWithAndWithoutImages) {
  const Batch b = make_batch(9, 2, 2, kSizes, kOffsets, 11);
  const Dens da = make_dens(3), db = make_dens(4);
  const auto tri = tritab();
  c2v();
  for (const auto& c : cases())
    for (const int nsym : {0, 3}) {
      SCOPED_TRACE(c.name + " nsym " + std::to_string(nsym));
      // Starting from 0.5 rather than zero shows that the routines add to the caller's array; one
      // that overwrote it would be off by 0.5.
      std::vector<double> F(3 * kAtoms, 0.5);
      c.run(b, da, db, F.data(), tri.data(), nsym);
      const auto ref = reference(b, da, db, c.open, c.x, nsym);
      for (std::size_t n = 0; n < F.size(); ++n) EXPECT_NEAR(F[n] - 0.5, ref[n], 1e-12) << n;
    }
}

TEST_F(Frc2eContraction, KindsAgreeAtTheirLimits) {
  const Batch b = make_batch(9, 2, 2, kSizes, kOffsets, 12);
  const Dens d = make_dens(5), h = halve(d);
  const auto tri = tritab();
  const auto all = cases();
  auto run = [&](std::size_t n, const Dens& a, const Dens& bb) {
    std::vector<double> F(3 * kAtoms, 0.0);
    all[n].run(b, a, bb, F.data(), tri.data(), 0);
    return F;
  };
  // Takes the exchange weight as an argument, since the hybrid entries of cases() are fixed at
  // 0.37. The open-shell call gets the halved density for both spins.
  auto hyb = [&](bool open, double x) {
    std::vector<double> F(3 * kAtoms, 0.0);
    if (open)
      Frc2eHybU(x, b.g.data(), h.packed.data(), h.packed.data(), F.data(), tri.data(), b.nq,
                b.npart, b.nint, kCenter.data(), b.lab1.data(), b.sizes, kAtoms, 0);
    else
      Frc2eHybC(x, b.g.data(), d.packed.data(), F.data(), tri.data(), b.nq, b.npart, b.nint,
                kCenter.data(), b.lab1.data(), b.sizes, kAtoms, 0);
    return F;
  };
  // x = 1 is Hartree-Fock, x = 0 Coulomb only, exactly.
  EXPECT_EQ(hyb(false, 1.0), run(0, d, d));
  EXPECT_EQ(hyb(false, 0.0), run(2, d, d));
  EXPECT_EQ(hyb(true, 1.0), run(3, h, h));
  EXPECT_EQ(hyb(true, 0.0), run(5, h, h));
  // Da = Db = D/2: the open-shell routines give the closed-shell forces.
  for (const auto& [open, closed] : {std::pair{3, 0}, {4, 1}, {5, 2}}) {
    // Compared within a tolerance, not exactly, because the two formulas sum different terms and
    // may round differently.
    const auto fo = run(std::size_t(open), h, h), fc = run(std::size_t(closed), d, d);
    for (std::size_t n = 0; n < fo.size(); ++n) EXPECT_NEAR(fo[n], fc[n], 1e-13) << open;
  }
}

TEST_F(Frc2eContraction, OneAtomQuartetAndMirrorPlane) {
  // One part with all four shells on atom 1: no net force.
  const Batch one = make_batch(9, 1, 1, kSizes, {1, 1, 0, 1}, 13);
  const Dens d = make_dens(6);
  const auto tri = tritab();
  std::vector<double> F(3 * kAtoms, 0.0);
  Frc2eHFC(one.g.data(), d.packed.data(), F.data(), tri.data(), 1, 1, one.nint, kCenter.data(),
           one.lab1.data(), one.sizes, kAtoms, 0);
  for (double v : F) EXPECT_NEAR(v, 0.0, 1e-14);

  // Every atom in the plane of sigma(yz): x cancels, y and z double.
  int pos = 0;
  getmem4(3, pos);
  std::span<int> t = pool_start_ints(pos, 3);
  // Each atom is its own image, so the mirrored term lands on the atom it came from.
  t[0] = 1, t[1] = 2, t[2] = 3;
  setival(key::SymNuPr, pos);
  const int codes[1] = {1};
  SetSymOps(1, codes);
  const Batch b = make_batch(9, 2, 2, kSizes, kOffsets, 14);
  std::vector<double> plain(3 * kAtoms, 0.0), imaged(3 * kAtoms, 0.0);
  Frc2eHFC(b.g.data(), d.packed.data(), plain.data(), tri.data(), b.nq, b.npart, b.nint,
           kCenter.data(), b.lab1.data(), b.sizes, kAtoms, 0);
  // Only nsym differs from the previous call. A plain force of (0.3, 0.2, -0.1) should become (0,
  // 0.4, -0.2), as the image adds (-0.3, 0.2, -0.1).
  Frc2eHFC(b.g.data(), d.packed.data(), imaged.data(), tri.data(), b.nq, b.npart, b.nint,
           kCenter.data(), b.lab1.data(), b.sizes, kAtoms, 1);
  for (int a = 0; a < kAtoms; ++a) {
    EXPECT_NEAR(imaged[std::size_t(3 * a)], 0.0, 1e-13);
    EXPECT_NEAR(imaged[std::size_t(3 * a + 1)], 2 * plain[std::size_t(3 * a + 1)], 1e-13);
    EXPECT_NEAR(imaged[std::size_t(3 * a + 2)], 2 * plain[std::size_t(3 * a + 2)], 1e-13);
  }
}

TEST(ExchKind, FunctionalAndExchangeWeightPickTheContraction) {
  struct Row {
    int idft;
    double xfac;
    ExchKind kind;
  };
  // A zero idft gives hf whatever the weight. Otherwise only a weight equal to zero gives coulomb:
  // 1e-300 and negative weights still count as hybrid, so a tolerance in the comparison would fail
  // here, while -0.0 compares equal to 0.0.
  const Row rows[] = {{0, 0.0, ExchKind::hf},        {0, 0.2, ExchKind::hf},
                      {0, -1.0, ExchKind::hf},       {7, 0.2, ExchKind::hybrid},
                      {7, 1e-300, ExchKind::hybrid}, {7, -0.1, ExchKind::hybrid},
                      {7, 0.0, ExchKind::coulomb},   {7, -0.0, ExchKind::coulomb}};
  for (const Row& r : rows) EXPECT_EQ(exch_kind(r.idft, r.xfac), r.kind) << r.idft << " " << r.xfac;
}

}  // namespace
}  // namespace xal
