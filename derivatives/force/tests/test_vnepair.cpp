// Nuclear-attraction derivative integrals and the electron-nuclear force
// term.
//  VnePairFd    dA and dB against five-point differences of libint2
//               potentials with the bra or the ket shell moved (every type
//               s..h with general contraction; water 6-31G* with the tight
//               O 1s), and dA + dB against the difference in the charge
//  VnePairRules screening by the charge and thr1, diagonal blocks, fatals
//  VneForceTerm the forces against -dE/dR of the attraction energy with a
//               fixed density; net force, one atom, ghost atoms, skipped
//               shells, centres after na
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "integrals/deriv/forcopt.h"
#include "derivatives/force/tests/d1test.h"
#include "derivatives/force/vnepair.h"
#include "framework/depot.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/xaltest.h"

namespace {

// The kernel's work record.
const auto work = std::make_unique<xal::VnePairWork>();

using d1test::TBasis;
using d1test::Vec3;
using xaltest::RefOp;
using xaltest::RefOperator;

RefOperator potential(const Vec3& C) { return {RefOp::potential, {{1.0, C}}, {}}; }

struct Pair {
  std::vector<double> dA, dB;
};
Pair vnepair(const TBasis& bs, int a, int b, int ga, int gb, const Vec3& C, double Z) {
  Pair p{std::vector<double>(xal::kVnePairMax, NAN), std::vector<double>(xal::kVnePairMax, NAN)};
  xal::VnePair(*work, a, b, ga, gb, bs.bas.data(), p.dA.data(), p.dB.data(), bs.inx.data(),
               C.data(), Z);
  return p;
}

// Five-point derivatives of the potential matrix by the centre of shell s
// moved on the bra side (rows: functions of s) or the ket side (columns),
// d = 0, 1, 2; then their error estimates.
std::vector<std::vector<double>> fd_side(const RefOperator& op, const TBasis& bs, int s, bool bra,
                                         double step) {
  auto matrix = [&](int d, double h) {
    const TBasis m = d1test::one_shell(bs, s, d, h);
    return bra ? xaltest::ref_cross_matrix(op, 1, m.inx.data(), m.bas.data(), bs.ncs, bs.inx.data(),
                                           bs.bas.data())
               : xaltest::ref_cross_matrix(op, bs.ncs, bs.inx.data(), bs.bas.data(), 1,
                                           m.inx.data(), m.bas.data());
  };
  std::vector<std::vector<double>> out(6);
  for (int d = 0; d < 3; ++d) {
    auto r = d1test::five_point_err([&](double h) { return matrix(d, h); }, step);
    out[std::size_t(d)] = std::move(r.d);
    out[std::size_t(d + 3)] = std::move(r.err);
  }
  return out;
}

class VnePairFd : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::FORCOPT.thr1 = 0.0;  // every primitive pair, as the reference
  }
  // Every block of every shell pair for the charge at C.
  void check(const TBasis& bs, const Vec3& C, const std::string& set, double step = d1test::kStep) {
    const RefOperator op = potential(C);
    std::vector<std::vector<std::vector<double>>> bra, ket;
    for (int s = 1; s <= bs.ncs; ++s) {
      bra.push_back(fd_side(op, bs, s, true, step));
      ket.push_back(fd_side(op, bs, s, false, step));
    }
    double worst = 0.0;
    d1test::for_blocks(bs, 0, [&](int a, int b, int ga, int gb) {
      const Pair p = vnepair(bs, a, b, ga, gb, C, 1.0);
      const int na = bs.word(a, 3), nb = bs.word(b, 3), n = na * nb;
      for (int d = 0; d < 3; ++d) {
        std::vector<double> wa, wb, ga_, gb_, pa, pb;
        const auto& fa = bra[std::size_t(a - 1)];
        const auto& fb = ket[std::size_t(b - 1)];
        const int nfb = (bs.word(b, 4) + 1) * nb;
        for (int ka = 0; ka < na; ++ka)
          for (int kb = 0; kb < nb; ++kb) {
            const int I = bs.word(a, 11) + ga * na + ka, J = bs.word(b, 11) + gb * nb + kb;
            const std::size_t ia = std::size_t((ga * na + ka) * bs.ncf + J);
            const std::size_t ib = std::size_t(I * nfb + gb * nb + kb);
            wa.push_back(fa[std::size_t(d)][ia]);
            wb.push_back(fb[std::size_t(d)][ib]);
            pa.push_back(fa[std::size_t(d + 3)][ia]);
            pb.push_back(fb[std::size_t(d + 3)][ib]);
            ga_.push_back(p.dA[std::size_t(d * n + ka * nb + kb)]);
            gb_.push_back(p.dB[std::size_t(d * n + ka * nb + kb)]);
          }
        for (int side = 0; side < 2; ++side) {
          const auto dd =
              d1test::block_diff(side == 0 ? ga_ : gb_, side == 0 ? wa : wb, side == 0 ? pa : pb);
          if (dd.big > d1test::kClean) worst = std::max(worst, dd.rel);
          EXPECT_TRUE(dd.ok(1e-9)) << set << (side == 0 ? " dA" : " dB") << " shells " << a << ","
                                   << b << " contractions " << ga << "," << gb << " d " << d << ": "
                                   << dd.abs << " of " << dd.big << ", estimate " << dd.err;
        }
      }
    });
    std::printf("%s: worst block deviation %.2e\n", set.c_str(), worst);
  }
};

TEST_F(VnePairFd, EveryTypeAgainstLibint) {
  const TBasis bs = d1test::every_type();
  check(bs, {0.4, 0.7, -0.3}, "every type, charge off the centres");
  check(bs, bs.centre(2), "every type, charge on a centre");
  check(bs, bs.centre(2), "every type, charge on a centre, h = 1e-4", 1e-4);
}

TEST_F(VnePairFd, Water631gsAgainstLibint) {
  const TBasis bs = d1test::water_631gs(5);
  check(bs, bs.centre(1), "water 6-31G*, charge on O");
  check(bs, bs.centre(5), "water 6-31G*, charge on H");
}

// g, h and i primitives (no libint2 for i) against five-point differences
// (h = 1e-4) of the long-double closed form: libint2's rounding of diffuse
// h potentials is 1e-8 of the block maximum at h = 1e-5.
TEST_F(VnePairFd, HighAngularMomentumAgainstClosedForm) {
  struct Case {
    int la, lb;
    double a, b;
  };
  const Case cases[] = {{6, 6, 0.9, 0.33}, {5, 4, 0.33, 1.4}, {6, 2, 1.2, 0.5}, {5, 5, 0.33, 0.33}};
  const Vec3 A{0.1, -0.2, 0.3}, B{1.0, 0.4, -0.8}, C{0.4, 0.7, -0.3};
  double worst = 0.0;
  for (const Case& c : cases) {
    // Angular codes l + 2 above p.
    const int ca = c.la + 2, cb = c.lb == 1 ? 2 : c.lb + 2;
    const int n = int(xaltest::cart_powers(c.la).size() * xaltest::cart_powers(c.lb).size());
    std::vector<double> XA(std::size_t(3 * n)), XB(std::size_t(3 * n));
    xal::vneprder(*work, ca, cb, c.a, c.b, xaltest::pair_prefactor(c.a, c.b, A, B), A.data(),
                  B.data(), XA.data(), XB.data(), C.data());
    for (int side = 0; side < 2; ++side)
      for (int d = 0; d < 3; ++d) {
        const auto fd = d1test::five_point_err(
            [&](double h) {
              Vec3 a = A, b = B;
              (side == 0 ? a : b)[std::size_t(d)] += h;
              return xaltest::exact_prim_block(potential(C), c.la, c.a, a, c.lb, c.b, b);
            },
            1e-4);
        const std::vector<double> got((side == 0 ? XA : XB).begin() + d * n,
                                      (side == 0 ? XA : XB).begin() + (d + 1) * n);
        const auto dd = d1test::block_diff(got, fd.d, fd.err);
        worst = std::max(worst, dd.rel);
        EXPECT_LE(dd.rel, 1e-9) << "l " << c.la << "," << c.lb << " side " << side << " d " << d;
      }
  }
  std::printf("g, h, i primitives: worst %.2e of the block maximum\n", worst);
}

// dA + dB = -d/dC: the charge moved instead of the shells.
TEST_F(VnePairFd, TranslationMovesTheCharge) {
  const TBasis bs = d1test::every_type();
  const Vec3 C{0.4, 0.7, -0.3};
  d1test::Fd fdC[3];
  for (int d = 0; d < 3; ++d)
    fdC[d] = d1test::five_point_err(
        [&](double h) {
          Vec3 c = C;
          c[std::size_t(d)] += h;
          return xaltest::ref_basis_matrix(potential(c), bs.ncs, bs.inx.data(), bs.bas.data());
        },
        1e-4);  // exponents up to 4: truncation below 1e-12, rounding 10 times less
  double bigC = 0.0;
  for (const auto& f : fdC)
    for (double v : f.d) bigC = std::max(bigC, std::abs(v));
  double big = 0.0, worst = 0.0;
  d1test::for_blocks(bs, 0, [&](int a, int b, int ga, int gb) {
    const Pair p = vnepair(bs, a, b, ga, gb, C, 1.0);
    const int na = bs.word(a, 3), nb = bs.word(b, 3), n = na * nb;
    for (int d = 0; d < 3; ++d)
      for (int ka = 0; ka < na; ++ka)
        for (int kb = 0; kb < nb; ++kb) {
          const int I = bs.word(a, 11) + ga * na + ka, J = bs.word(b, 11) + gb * nb + kb;
          const std::size_t k = std::size_t(I * bs.ncf + J);
          const double want = -fdC[d].d[k];
          const int m = d * n + ka * nb + kb;
          big = std::max(big, std::abs(want));
          const double dev = std::abs(p.dA[std::size_t(m)] + p.dB[std::size_t(m)] - want);
          worst = std::max(worst, dev);
          EXPECT_LE(dev, 1e-9 * bigC + 4 * fdC[d].err[k] + d1test::kFloor)
              << "shells " << a << "," << b << " d " << d;
        }
  });
  std::printf("dA + dB + dC: worst %.2e, largest %.2e\n", worst, big);
}

// ---------------------------------------------------------------- rules

class VnePairRules : public xaltest::FreshJob {};

// One s primitive on each of two centres: the screening value Pab |Z|
// max(sqrt(a), sqrt(b)) with Pab = (2a/pi)^(3/4) (2b/pi)^(3/4) (a+b)^(-3/2)
// exp(-mu R^2); a pair at thr1 or above is computed, below it skipped.
TEST_F(VnePairRules, ScreeningByChargeAndThreshold) {
  TBasis bs;
  const double a = 1.7, b = 0.3;
  const Vec3 A{0.0, 0.0, 0.0}, B{0.0, 0.8, 1.5}, C{1.0, -0.5, 0.2};
  bs.add(1, 1, A, {a}, {{1.0}});
  bs.add(1, 2, B, {b}, {{1.0}});
  bs.normalise();
  const double mu = a * b / (a + b), r2 = 0.8 * 0.8 + 1.5 * 1.5;
  const double pab = std::pow(2 * a / M_PI, 0.75) * std::pow(2 * b / M_PI, 0.75) *
                     std::pow(a + b, -1.5) * std::exp(-mu * r2);
  const double Z = -2.5, v = pab * std::abs(Z) * std::sqrt(a);
  auto nonzero = [&](double z) {
    const Pair p = vnepair(bs, 1, 2, 0, 0, C, z);
    bool any = false;
    for (int k = 0; k < 3; ++k)
      any = any || p.dA[std::size_t(k)] != 0.0 || p.dB[std::size_t(k)] != 0.0;
    return any;
  };
  xal::FORCOPT.thr1 = 1e-11;
  EXPECT_FALSE(nonzero(0.0)) << "no charge";
  EXPECT_TRUE(nonzero(Z));
  xal::FORCOPT.thr1 = v * (1 - 1e-9);
  EXPECT_TRUE(nonzero(Z)) << "just below the screening value";
  xal::FORCOPT.thr1 = v * (1 + 1e-9);
  EXPECT_FALSE(nonzero(Z)) << "just above";
  EXPECT_FALSE(nonzero(-Z));
  // A negative charge screens by its size; the charge does not scale.
  xal::FORCOPT.thr1 = 1e-11;
  const Pair pn = vnepair(bs, 1, 2, 0, 0, C, Z), pp = vnepair(bs, 1, 2, 0, 0, C, 1.0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(pn.dA[std::size_t(k)], pp.dA[std::size_t(k)]);
    EXPECT_EQ(pn.dB[std::size_t(k)], pp.dB[std::size_t(k)]);
  }
}

// A shell block with itself: dB(ka, kb) = dA(kb, ka).
TEST_F(VnePairRules, DiagonalBlockIsTransposed) {
  const TBasis bs = d1test::every_type();
  const Vec3 C{0.4, 0.7, -0.3};
  for (int s = 1; s <= bs.ncs; ++s) {
    const int n = bs.word(s, 3);
    const Pair p = vnepair(bs, s, s, 0, 0, C, 1.0);
    for (int d = 0; d < 3; ++d)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          EXPECT_NEAR(p.dB[std::size_t(d * n * n + i * n + j)],
                      p.dA[std::size_t(d * n * n + j * n + i)], 1e-13)
              << "shell " << s;
  }
}

// The threshold is program state: the per-test reset puts back the FORC
// card default.
TEST_F(VnePairRules, ResetRestoresTheThreshold) {
  xal::FORCOPT.thr1 = 0.5;
  xal::FORCOPT.nprint = 3;
  xaltest::reset_program_state();
  EXPECT_EQ(xal::FORCOPT.thr1, 1e-11);
  EXPECT_EQ(xal::FORCOPT.nprint, 1);
}

TEST_F(VnePairRules, SphericalIStops) {
  TBasis bs;
  bs.add(13, 1, {0, 0, 0}, {1.0}, {{1.0}});
  bs.add(1, 1, {0, 0, 0}, {1.0}, {{1.0}});
  xaltest::expect_termination([&] { vnepair(bs, 1, 2, 0, 0, {0, 0, 1}, 1.0); });
  EXPECT_NE(xal::getchtrim("errm1").find("VnePair"), std::string::npos);
}

// ---------------------------------------------------------------- VneForce

class VneForceTerm : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::FORCOPT.thr1 = 0.0;
  }
  // Nuclear records (Z, x, y, z, unused) of the three centres of the basis
  // with the charges q, then a centre that VneForce must not visit.
  static std::vector<double> nuclei(const TBasis& bs, const std::vector<double>& q) {
    std::vector<double> nuc;
    for (std::size_t c = 0; c < q.size(); ++c) {
      Vec3 R{0, 0, 0};
      for (int s = 1; s <= bs.ncs; ++s)
        if (bs.word(s, 2) == int(c) + 1) R = bs.centre(s);
      nuc.insert(nuc.end(), {q[c], R[0], R[1], R[2], 0.0});
    }
    nuc.insert(nuc.end(), {7.0, 0.3, 0.3, 0.3, 0.0});
    return nuc;
  }
  // A symmetric density, packed.
  static std::vector<double> density(int ncf) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    std::vector<double> D(std::size_t(ncf) * (ncf + 1) / 2);
    for (double& x : D) x = u(gen);
    return D;
  }
  static std::vector<double> forces(const TBasis& bs, const std::vector<double>& nuc, int na,
                                    const std::vector<double>& D) {
    std::vector<double> F(std::size_t(3 * na), 0.0);
    xal::VneForce(na, bs.inx.data(), bs.bas.data(), nuc.data(), bs.ncs, bs.ncf, int(D.size()),
                  D.data(), F.data());
    return F;
  }
};

// F = -dE/dR with E = -sum_C Z_C sum D(mu, nu) (mu|1/|r - C||nu): each
// atom's shells and charge moved together, the density held.
TEST_F(VneForceTerm, AgainstEnergyDifferences) {
  const TBasis bs = d1test::every_type();
  const std::vector<double> q = {3.0, 1.0, 0.0};  // atom 3 a ghost
  const auto nuc = nuclei(bs, q);
  const auto D = density(bs.ncf);
  const auto F = forces(bs, nuc, 3, D);
  auto energy = [&](int atom, int d, double h) {
    const TBasis m = d1test::moved_atom(bs, atom, d, h);
    RefOperator op{RefOp::potential, {}, {}};
    for (int c = 0; c < 3; ++c) {
      Vec3 R{nuc[std::size_t(5 * c + 1)], nuc[std::size_t(5 * c + 2)], nuc[std::size_t(5 * c + 3)]};
      if (c + 1 == atom) R[std::size_t(d)] += h;
      op.charges.push_back({q[std::size_t(c)], R});
    }
    const auto V = xaltest::ref_basis_matrix(op, m.ncs, m.inx.data(), m.bas.data());
    double e = 0.0;
    for (int i = 0; i < bs.ncf; ++i)
      for (int j = 0; j < bs.ncf; ++j) {
        const int hi = std::max(i, j), lo = std::min(i, j);
        e -= D[std::size_t(hi) * (hi + 1) / 2 + lo] * V[std::size_t(i * bs.ncf + j)];
      }
    return std::vector<double>{e};
  };
  double big = 0.0, worst = 0.0, sum[3] = {0, 0, 0};
  for (int atom = 1; atom <= 3; ++atom)
    for (int d = 0; d < 3; ++d) {
      const double want =
          -d1test::five_point([&](double h) { return energy(atom, d, h); }, 1e-4)[0];
      const double got = F[std::size_t(3 * (atom - 1) + d)];
      big = std::max(big, std::abs(want));
      worst = std::max(worst, std::abs(got - want));
      sum[d] += got;
    }
  std::printf("VneForce: worst %.2e of the largest force %.2e\n", worst, big);
  EXPECT_LE(worst, 1e-9 * big);
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(sum[d], 0.0, 1e-12 * big) << "net force " << d;
}

// One atom: every contribution cancels.
TEST_F(VneForceTerm, OneAtomHasNoForce) {
  TBasis bs;
  const Vec3 R{0.2, -0.4, 0.9};
  bs.add(1, 1, R, {3.0, 0.5}, {{0.6, 0.5}});
  bs.add(3, 1, R, {1.2, 0.3}, {{0.4, 0.7}, {0.5, 0.6}});
  bs.add(4, 1, R, {0.8}, {{1.0}});
  bs.add(11, 1, R, {0.6}, {{1.0}});
  bs.normalise();
  const auto nuc = nuclei(bs, {6.0});
  const auto F = forces(bs, nuc, 1, density(bs.ncf));
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(F[std::size_t(d)], 0.0, 1e-12);
}

// A shell with word 4 below 0 takes no part and shifts no function numbers.
TEST_F(VneForceTerm, SkippedShellAddsNothing) {
  const TBasis bs = d1test::every_type();
  TBasis skip = bs;
  const int w[12] = {0, 2, 3, -1, 1, 0, 0, 0, 0, 0, 0, 2};
  skip.inx.insert(skip.inx.begin() + 12 * 5, w, w + 12);
  ++skip.ncs;
  const auto nuc = nuclei(bs, {3.0, 1.0, 2.0});
  const auto D = density(bs.ncf);
  const auto F0 = forces(bs, nuc, 3, D), F1 = forces(skip, nuc, 3, D);
  for (std::size_t k = 0; k < F0.size(); ++k) EXPECT_EQ(F0[k], F1[k]);
}

}  // namespace
