#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "derivatives/force/derfock.h"
#include "derivatives/force/tests/handbatch.h"
#include "integrals/setup/settings.h"
#include "tests/support/xaltest.h"

namespace xal {
namespace {

using namespace handbatch;

const int kSizes[4] = {3, 3, 1, 3};
// Four distinct shells in every part.
const std::vector<int> kDistinct{1, 4, 7, 8, 4, 8, 0, 1, 8, 1, 7, 4, 4, 1, 0, 8};

using Acc = std::vector<double>;  // (3, npass, ntri)

struct Kernel {
  std::string name;
  bool open;
  double x;  // exchange weight of the reference (0: Coulomb only)
  std::function<void(const Batch&, const Dens&, const Dens&, Acc&, Acc&, int, int)> run;
};

std::vector<Kernel> kernels() {
  static const auto tri = tritab();
  const int* t = tri.data();
  const int* c = kCenter.data();
  return {
      {"HFC", false, 1.0,
       [=](const Batch& b, const Dens& d, const Dens&, Acc& f, Acc&, int i1, int i2) {
         DerFockHFC(b.g.data(), d.packed.data(), f.data(), t, kNtri, b.nq, b.npart, b.nint, c,
                    b.lab1.data(), b.sizes, nullptr, kAtoms, 0, i1, i2);
       }},
      {"JKC", false, 0.29,
       [=](const Batch& b, const Dens& d, const Dens&, Acc& f, Acc&, int i1, int i2) {
         DerFockJKC(b.g.data(), d.packed.data(), f.data(), t, kNtri, b.nq, b.npart, b.nint, c,
                    b.lab1.data(), b.sizes, nullptr, kAtoms, 0, 0.29, i1, i2);
       }},
      {"JC", false, 0.0,
       [=](const Batch& b, const Dens& d, const Dens&, Acc& f, Acc&, int i1, int i2) {
         DerFockJC(b.g.data(), d.packed.data(), f.data(), t, kNtri, b.nq, b.npart, b.nint, c,
                   b.lab1.data(), b.sizes, nullptr, kAtoms, 0, i1, i2);
       }},
      {"HFU", true, 1.0,
       [=](const Batch& b, const Dens& a, const Dens& d, Acc& fa, Acc& fb, int i1, int i2) {
         DerFockHFU(b.g.data(), a.packed.data(), d.packed.data(), fa.data(), fb.data(), t, kNtri,
                    b.nq, b.npart, b.nint, c, b.lab1.data(), b.sizes, nullptr, kAtoms, 0, i1, i2);
       }},
      {"JKU", true, 0.29,
       [=](const Batch& b, const Dens& a, const Dens& d, Acc& fa, Acc& fb, int i1, int i2) {
         DerFockJKU(b.g.data(), a.packed.data(), d.packed.data(), fa.data(), fb.data(), t, kNtri,
                    b.nq, b.npart, b.nint, c, b.lab1.data(), b.sizes, nullptr, kAtoms, 0, 0.29, i1,
                    i2);
       }},
      {"JU", true, 0.0,
       [=](const Batch& b, const Dens& a, const Dens& d, Acc& fa, Acc& fb, int i1, int i2) {
         DerFockJU(b.g.data(), a.packed.data(), d.packed.data(), fa.data(), fb.data(), t, kNtri,
                   b.nq, b.npart, b.nint, c, b.lab1.data(), b.sizes, nullptr, kAtoms, 0, i1, i2);
       }},
  };
}

// Square derivative Fock matrices G[atom][axis][mu][nu] of one spin from the
// eight index permutations of every batch element (distinct shells):
// Coulomb Dj(c, d), exchange -x Dk(b, d) for (ab|cd)'.
std::vector<double> expand(const Batch& b, const Dens& dj, double cj, const Dens& dk, double x) {
  std::vector<double> G(std::size_t(kAtoms) * 3 * kNcf * kNcf, 0.0);
  auto g = [&](int a, int ax, int m, int n) -> double& {
    return G[std::size_t(((a - 1) * 3 + ax) * kNcf + m - 1) * kNcf + n - 1];
  };
  each_quad(b, [&](int q, int p, int i, int j, int k, int l, int t) {
    const int* o = &b.lab1[std::size_t(4 * (p + b.npart * q))];
    const int at[4] = {kCenter[o[0]], kCenter[o[1]], kCenter[o[2]], kCenter[o[3]]};
    const int perms[8][4] = {{i, j, k, l}, {j, i, k, l}, {i, j, l, k}, {j, i, l, k},
                             {k, l, i, j}, {l, k, i, j}, {k, l, j, i}, {l, k, j, i}};
    for (int ax = 0; ax < 3; ++ax) {
      double v[4], s = 0;
      for (int n = 0; n < 3; ++n) v[n] = b.at(3 * ax + n, q, t, p), s += v[n];
      v[3] = -s;
      for (int n = 0; n < 4; ++n)
        for (const auto& P : perms) {
          g(at[n], ax, P[0], P[1]) += cj * dj(P[2], P[3]) * v[n];
          g(at[n], ax, P[0], P[2]) -= x * dk(P[1], P[3]) * v[n];
        }
    }
  });
  return G;
}

// The accumulator of pass atoms i1..i2 times `scale` against the expansion.
void expect_matches(const Acc& f, const std::vector<double>& G, int i1, int i2, double scale) {
  const int npass = i2 - i1 + 1;
  double gmax = max_abs(G);
  for (int m = 1; m <= kNcf; ++m)
    for (int n = 1; n <= m; ++n) {
      const int e = m * (m - 1) / 2 + n;
      for (int a = 1; a <= kAtoms; ++a)
        for (int ax = 0; ax < 3; ++ax) {
          const double want = G[std::size_t(((a - 1) * 3 + ax) * kNcf + m - 1) * kNcf + n - 1];
          if (a < i1 || a > i2) continue;
          const double got = scale * f[std::size_t(((e - 1) * npass + a - i1) * 3 + ax)];
          EXPECT_NEAR(got, want, 1e-13 * gmax) << m << "," << n << " atom " << a << " axis " << ax;
        }
    }
}

TEST(DerFockKernels, EveryKernelAgainstThePermutedSums) {
  const Batch b = make_batch(9, 2, 2, kSizes, kDistinct, 21);
  const Dens da = make_dens(7), db = make_dens(8);
  Dens dt = da;
  for (std::size_t n = 0; n < dt.sq.size(); ++n) dt.sq[n] += db.sq[n];
  for (const Kernel& k : kernels())
    for (const auto& [i1, i2] : {std::pair{1, 3}, {2, 3}, {2, 2}}) {
      SCOPED_TRACE(k.name + " pass " + std::to_string(i1) + ".." + std::to_string(i2));
      const std::size_t n = std::size_t(3 * (i2 - i1 + 1) * kNtri);
      Acc fa(n, 0.0), fb(n, 0.0);
      k.run(b, da, db, fa, fb, i1, i2);
      if (!k.open) {
        // Closed shell: G = J(D) - K(D)/2; the kernel's off-diagonal
        // elements carry twice that.
        expect_matches(fa, expand(b, da, 1.0, da, 0.5 * k.x), i1, i2, 0.5);
      } else {
        expect_matches(fa, expand(b, dt, 1.0, da, k.x), i1, i2, 1.0);
        expect_matches(fb, expand(b, dt, 1.0, db, k.x), i1, i2, 1.0);
      }
    }
}

TEST(DerFockKernels, LimitsInvarianceAndEmptyPasses) {
  const Batch b = make_batch(9, 2, 2, kSizes, kDistinct, 22);
  const Dens d = make_dens(9), h = halve(d);
  const auto all = kernels();
  const std::size_t n = std::size_t(3 * kAtoms * kNtri);
  auto run = [&](std::size_t which, const Dens& a, const Dens& bb, int i1 = 1, int i2 = kAtoms) {
    std::pair<Acc, Acc> r{Acc(n, 0.0), Acc(n, 0.0)};
    all[which].run(b, a, bb, r.first, r.second, i1, i2);
    return r;
  };
  auto jk = [&](bool open, double x) {
    std::pair<Acc, Acc> r{Acc(n, 0.0), Acc(n, 0.0)};
    const auto t = tritab();
    if (open)
      DerFockJKU(b.g.data(), h.packed.data(), h.packed.data(), r.first.data(), r.second.data(),
                 t.data(), kNtri, b.nq, b.npart, b.nint, kCenter.data(), b.lab1.data(), b.sizes,
                 nullptr, kAtoms, 0, x, 1, kAtoms);
    else
      DerFockJKC(b.g.data(), d.packed.data(), r.first.data(), t.data(), kNtri, b.nq, b.npart,
                 b.nint, kCenter.data(), b.lab1.data(), b.sizes, nullptr, kAtoms, 0, x, 1, kAtoms);
    return r;
  };
  EXPECT_EQ(jk(false, 1.0).first, run(0, d, d).first);
  EXPECT_EQ(jk(false, 0.0).first, run(2, d, d).first);
  EXPECT_EQ(jk(true, 1.0), run(3, h, h));
  EXPECT_EQ(jk(true, 0.0), run(5, h, h));
  // Da = Db = D/2: the closed-shell matrices are twice the alpha ones.
  const auto c = run(0, d, d).first, u = run(3, h, h).first;
  for (std::size_t e = 0; e < n; ++e) EXPECT_NEAR(c[e], 2 * u[e], 1e-13);
  // Coulomb only: both spins alike.
  const auto j = run(5, make_dens(10), make_dens(11));
  EXPECT_EQ(j.first, j.second);
  // All atoms in one pass: the three atoms' columns sum to zero.
  for (std::size_t k = 0; k < all.size(); ++k) {
    const auto r = run(k, d, make_dens(12));
    for (int e = 0; e < kNtri; ++e)
      for (int ax = 0; ax < 3; ++ax) {
        double s = 0;
        for (int a = 0; a < kAtoms; ++a) s += r.first[std::size_t((e * kAtoms + a) * 3 + ax)];
        EXPECT_NEAR(s, 0.0, 1e-13) << all[k].name;
      }
    // An empty pass adds nothing.
    Acc none(3, 0.0), noneb(3, 0.0);
    all[k].run(b, d, d, none, noneb, 3, 2);
    EXPECT_EQ(none, Acc(3, 0.0));
  }
  // A quartet with only its fourth centre in the pass adds -(A + B + C)
  // there: atoms 1, 1, 1, 3 with the pass at atom 3.
  const Batch q4 = make_batch(9, 1, 1, kSizes, {1, 1, 0, 8}, 23);
  Acc f3(std::size_t(3 * kNtri), 0.0), f1(std::size_t(3 * kNtri), 0.0), dummy(1);
  const auto t = tritab();
  DerFockJC(q4.g.data(), d.packed.data(), f3.data(), t.data(), kNtri, 1, 1, q4.nint, kCenter.data(),
            q4.lab1.data(), q4.sizes, nullptr, kAtoms, 0, 3, 3);
  DerFockJC(q4.g.data(), d.packed.data(), f1.data(), t.data(), kNtri, 1, 1, q4.nint, kCenter.data(),
            q4.lab1.data(), q4.sizes, nullptr, kAtoms, 0, 1, 1);
  for (std::size_t e = 0; e < f3.size(); ++e) EXPECT_NEAR(f3[e], -f1[e], 1e-13);
}

// Function images of one reflection x -> -x that exchanges atoms 2 and 3:
// atom 1's s and p onto themselves, the p shells of atoms 2 and 3 onto each
// other; x components change sign.
const std::vector<int> kFunImage{1, -2, 3, 4, -9, 10, 11, 8, -5, 6, 7};
const int kAtomImage[3] = {1, 3, 2};
const int kSigns[3] = {-1, 1, 1};

TEST(DerFockSymC, UniqueAtomsAndImages) {
  // Quartets of the shells s1, p1, p2, p3, which the reflection maps onto
  // each other (p2 <-> p3).
  const std::vector<int> off{1, 4, 0, 8, 8, 1, 0, 4, 4, 8, 0, 1, 1, 8, 0, 4};
  const Batch b = make_batch(9, 2, 2, kSizes, off, 31);
  const Dens d = make_dens(13);
  const auto t = tritab();
  std::vector<int> symfun(7 * kNcf, 0);
  for (int f = 0; f < kNcf; ++f) symfun[std::size_t(7 * f)] = kFunImage[std::size_t(f)];
  const std::size_t n = std::size_t(3 * kAtoms * kNtri);
  auto hfc = [&](const Batch& x, Acc& f, int i1, int i2) {
    DerFockHFC(x.g.data(), d.packed.data(), f.data(), t.data(), kNtri, x.nq, x.npart, x.nint,
               kCenter.data(), x.lab1.data(), x.sizes, nullptr, kAtoms, 0, i1, i2);
  };
  auto symc = [&](const std::vector<int>& listrea, int nsym, Acc& f, int i1, int i2) {
    DerFockSymC(b.g.data(), d.packed.data(), f.data(), t.data(), kNtri, b.nq, b.npart, b.nint,
                kCenter.data(), b.lab1.data(), b.sizes, nullptr, kAtoms, i1, i2, listrea.data(),
                nullptr, symfun.data(), kAtomImage, nsym, kSigns);
  };

  // nsym 0: the HF result of the unique atoms in the columns of their
  // places (atom 2 not unique; atom 3 at place 2).
  {
    Acc all(n, 0.0), uniq(std::size_t(3 * 2 * kNtri), 0.0);
    hfc(b, all, 1, 3);
    symc({1, 0, 2}, 0, uniq, 1, 2);
    for (int e = 0; e < kNtri; ++e)
      for (int ax = 0; ax < 3; ++ax) {
        EXPECT_EQ(uniq[std::size_t((e * 2 + 0) * 3 + ax)], all[std::size_t((e * 3 + 0) * 3 + ax)]);
        EXPECT_EQ(uniq[std::size_t((e * 2 + 1) * 3 + ax)], all[std::size_t((e * 3 + 2) * 3 + ax)]);
      }
  }
  // One operation: the images are the HF result of the image batch, whose
  // values carry the function signs and the axis sign.
  Batch img = b;
  for (std::size_t k = 0; k < img.lab1.size(); ++k) {
    int& o = img.lab1[k];
    o = o == 4 ? 8 : o == 8 ? 4 : o;
  }
  each_quad(b, [&](int q, int p, int i, int j, int k, int l, int tq) {
    int neg = 0;
    for (int f : {i, j, k, l}) neg += kFunImage[std::size_t(f - 1)] < 0;
    for (int c = 0; c < 9; ++c)
      img.at(c, q, tq, p) = (neg % 2 ? -1 : 1) * kSigns[c / 3] * b.at(c, q, tq, p);
  });
  Acc ref(n, 0.0), got(n, 0.0);
  hfc(b, ref, 1, 3);
  hfc(img, ref, 1, 3);
  symc({1, 2, 3}, 1, got, 1, 3);
  const double m = max_abs(ref);
  for (std::size_t e = 0; e < n; ++e) EXPECT_NEAR(got[e], ref[e], 1e-13 * m) << e;
  // Only atom 3 in the pass: its own quartets and the images landing there.
  Acc ref3(std::size_t(3 * kNtri), 0.0), got3(std::size_t(3 * kNtri), 0.0);
  hfc(b, ref3, 3, 3);
  hfc(img, ref3, 3, 3);
  symc({1, 2, 3}, 1, got3, 3, 3);
  for (std::size_t e = 0; e < got3.size(); ++e) EXPECT_NEAR(got3[e], ref3[e], 1e-13 * m) << e;
}

class PrtDInt1Print : public xaltest::FreshJob {};

TEST_F(PrtDInt1Print, HeaderAndOneRecordPerQuadruple) {
  // One quadruple, functions 1, 8, 2 and 9; components 1..9.
  Batch b = make_batch(9, 1, 1, {1, 1, 1, 1}, {0, 7, 1, 8}, 1);
  for (int c = 0; c < 9; ++c) b.at(c, 0, 0, 0) = c + 1;
  PrtDInt1(0.5, b.g.data(), nullptr, 0, 1, 1, b.nint, nullptr, b.lab1.data(), b.sizes, nullptr, 0,
           0);
  EXPECT_EQ(output(),
            "    --------------------------------------\n"
            "    First  derivatives of 2-el. integrals \n"
            "    --------------------------------------\n"
            "                  d/dA          d/dB         d/dC         d/dD\n"
            " 1  8  2  9      0.500000     1.000000     1.500000    -3.000000   d/dx\n"
            "                 2.000000     2.500000     3.000000    -7.500000   d/dy\n"
            "                 3.500000     4.000000     4.500000   -12.000000   d/dz\n");
}

}  // namespace
}  // namespace xal
