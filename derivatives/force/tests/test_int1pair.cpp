// One-electron derivative integrals over shell pairs.
//  Int1PairFd     every kind and multipole component against five-point
//                 differences of libint2 integrals with the bra shell moved:
//                 one shell of each type s..h (sp, spherical and Cartesian
//                 d, f, g, h mixed), general contraction, water 6-31G*
//  Int1PairCross  kinds 9 and 11 against differences and libint2 dipoles
//  Int1PairRules  invariants: kind 10 = kind 1 overlap, antisymmetry under
//                 exchange, translation of the multipoles, an s shell with
//                 itself, zero kinds, the s-s closed form, layout, fatals
// i shells are checked against a long-double closed form instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "derivatives/force/int1pair.h"
#include "derivatives/force/tests/d1test.h"
#include "framework/depot.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/xaltest.h"

namespace {

// The kernel's work record.
const auto work = std::make_unique<xal::Int1PairWork>();

using d1test::every_type;
using d1test::TBasis;
using d1test::water_631gs;
using xaltest::RefOp;
using xaltest::RefOperator;

// Every contraction block of every bra shell with every ket shell.
struct BlockRef {
  int a, b, ga, gb;
};

// d/dA_d of the op matrix, rows the functions of shell a (all
// contractions), columns every function of the basis, for d = 0, 1, 2;
// then the error estimates of the three.
std::vector<std::vector<double>> fd_bra(const RefOperator& op, const TBasis& bs, int a) {
  std::vector<std::vector<double>> out(6);
  for (int d = 0; d < 3; ++d) {
    auto r = d1test::five_point_err(
        [&](double h) {
          const TBasis m = d1test::one_shell(bs, a, d, h);
          return xaltest::ref_cross_matrix(op, 1, m.inx.data(), m.bas.data(), bs.ncs, bs.inx.data(),
                                           bs.bas.data());
        },
        d1test::kStep);
    out[std::size_t(d)] = std::move(r.d);
    out[std::size_t(d + 3)] = std::move(r.err);
  }
  return out;
}

// Block (ga, gb) of shell pair (a, b) in component d of row-block matrices.
std::vector<double> pick(const std::vector<double>& m, const TBasis& bs, const BlockRef& r) {
  const int na = bs.word(r.a, 3), nb = bs.word(r.b, 3), f0 = bs.word(r.b, 11);
  std::vector<double> v;
  for (int ka = 0; ka < na; ++ka)
    for (int kb = 0; kb < nb; ++kb)
      v.push_back(m[std::size_t((r.ga * na + ka) * bs.ncf + f0 + r.gb * nb + kb)]);
  return v;
}

// Component t (0-based) of an Int1Pair result.
std::vector<double> comp_of(const std::vector<double>& res, int t, int n) {
  return {res.begin() + t * n, res.begin() + (t + 1) * n};
}

std::vector<double> int1pair(const TBasis& bs, const BlockRef& r, int kind, int comp) {
  std::vector<double> res(xal::kInt1PairMax, NAN);
  xal::Int1Pair(*work, r.a, r.b, r.ga, r.gb, bs.bas.data(), res.data(), bs.inx.data(), kind, comp,
                0);
  return res;
}

template <class F>
void each_block(const TBasis& bs, int a, F f) {
  d1test::for_blocks(bs, a, [&](int a1, int b, int ga, int gb) { f(BlockRef{a1, b, ga, gb}); });
}

class Int1PairFd : public xaltest::FreshJob {};

struct OpCase {
  const char* name;
  int kind, comp;
  RefOperator op;
};

RefOperator moment(int x, int y, int z) { return {RefOp::moment, {}, {x, y, z}}; }

const OpCase kOps[] = {
    {"overlap", 1, 0, {}},
    {"overlap kind 10", 10, 5, {}},
    {"kinetic", 2, 0, {RefOp::kinetic, {}, {}}},
    {"x", 1, 1, moment(1, 0, 0)},
    {"y", 1, 2, moment(0, 1, 0)},
    {"z", 1, 3, moment(0, 0, 1)},
    {"xx", 1, 4, moment(2, 0, 0)},
    {"xy", 1, 5, moment(1, 1, 0)},
    {"yy", 1, 6, moment(0, 2, 0)},
    {"xz", 1, 7, moment(1, 0, 1)},
    {"yz", 1, 8, moment(0, 1, 1)},
    {"zz", 1, 9, moment(0, 0, 2)},
    {"kind outside 1..11", 12, 0, {}},
};

constexpr double kTolFd = 1e-9;

// Compares every block of every bra shell (allowance of d1test.h); prints
// the worst deviation relative to the block maximum over the blocks whose
// largest derivative is above kClean.
void check_ops(const TBasis& bs, const std::string& set) {
  double worst = 0.0;
  for (const OpCase& c : kOps) {
    for (int a = 1; a <= bs.ncs; ++a) {
      const auto fd = fd_bra(c.op, bs, a);
      each_block(bs, a, [&](const BlockRef& r) {
        const auto res = int1pair(bs, r, c.kind, c.comp);
        const int n = bs.word(r.a, 3) * bs.word(r.b, 3);
        for (int d = 0; d < 3; ++d) {
          const auto dd = d1test::block_diff(comp_of(res, d, n), pick(fd[std::size_t(d)], bs, r),
                                             pick(fd[std::size_t(d + 3)], bs, r));
          if (dd.big > d1test::kClean) worst = std::max(worst, dd.rel);
          EXPECT_TRUE(dd.ok(kTolFd))
              << set << " " << c.name << " shells " << r.a << "," << r.b << " contractions " << r.ga
              << "," << r.gb << " d " << d << ": " << dd.abs << " of " << dd.big << ", estimate "
              << dd.err;
        }
      });
    }
  }
  std::printf("%s: worst block deviation %.2e\n", set.c_str(), worst);
}

TEST_F(Int1PairFd, EveryTypeAgainstLibint) { check_ops(every_type(), "every type"); }

TEST_F(Int1PairFd, Water631gsAgainstLibint) {
  check_ops(water_631gs(5), "water 6-31G* d6");
  check_ops(water_631gs(4), "water 6-31G* d5");
}

// i shells (beyond libint2): one primitive each with coefficient 1 against five-point differences
// (h = 1e-4) of the long-double closed form.
TEST_F(Int1PairFd, IShellsAgainstClosedForm) {
  struct Case {
    int ta, tb;  // shell types: 10 i, 2 p
    double a, b;
    int nops;  // the first nops operators below (the i-i reference is slow)
  };
  const Case cases[] = {{10, 10, 0.9, 0.4, 2}, {10, 2, 1.3, 0.6, 4}};
  const d1test::Vec3 A{0.1, -0.2, 0.3}, B{1.0, 0.4, -0.8};
  struct Op {
    int kind, comp;
    RefOperator op;
  };
  const Op ops[] = {{2, 0, {RefOp::kinetic, {}, {}}},
                    {1, 0, {}},
                    {1, 9, moment(0, 0, 2)},
                    {1, 5, moment(1, 1, 0)}};
  double worst = 0.0;
  for (const Case& c : cases) {
    TBasis bs;
    bs.add(c.ta, 1, A, {c.a}, {{1.0}});
    bs.add(c.tb, 2, B, {c.b}, {{1.0}});
    const int la = xal::kShellL[std::size_t(c.ta - 1)], lb = xal::kShellL[std::size_t(c.tb - 1)];
    const int n = bs.word(1, 3) * bs.word(2, 3);
    for (int k = 0; k < c.nops; ++k) {
      const Op& o = ops[k];
      const auto res = int1pair(bs, {1, 2, 0, 0}, o.kind, o.comp);
      for (int d = 0; d < 3; ++d) {
        const auto fd = d1test::five_point_err(
            [&](double h) {
              d1test::Vec3 a = A;
              a[std::size_t(d)] += h;
              return xaltest::exact_prim_block(o.op, la, c.a, a, lb, c.b, B);
            },
            1e-4);
        const auto dd = d1test::block_diff(comp_of(res, d, n), fd.d, fd.err);
        worst = std::max(worst, dd.rel);
        EXPECT_LE(dd.rel, kTolFd) << "types " << c.ta << "," << c.tb << " kind " << o.kind
                                  << " comp " << o.comp << " d " << d;
      }
    }
  }
  std::printf("i shells: worst %.2e of the block maximum\n", worst);
}

// ---------------------------------------------------------------- cross products

class Int1PairCross : public xaltest::FreshJob {};

// Kind 11 from the libint2 dipoles directly, kind 9 from their differences.
TEST_F(Int1PairCross, AgainstLibintDipoles) {
  const TBasis bs = every_type();
  std::vector<double> M[3];
  for (int c = 0; c < 3; ++c)
    M[c] = xaltest::ref_basis_matrix(moment(c == 0, c == 1, c == 2), bs.ncs, bs.inx.data(),
                                     bs.bas.data());
  double worst11 = 0.0, worst9 = 0.0;
  for (int a = 1; a <= bs.ncs; ++a) {
    std::vector<std::vector<double>> fd[3];
    for (int c = 0; c < 3; ++c) fd[c] = fd_bra(moment(c == 0, c == 1, c == 2), bs, a);
    each_block(bs, a, [&](const BlockRef& r) {
      const int na = bs.word(r.a, 3), nb = bs.word(r.b, 3), n = na * nb;
      const auto B = bs.centre(r.b);
      // Dipole blocks of the full matrices.
      std::vector<double> m[3];
      for (int c = 0; c < 3; ++c)
        for (int ka = 0; ka < na; ++ka)
          for (int kb = 0; kb < nb; ++kb)
            m[c].push_back(M[c][std::size_t(bs.word(r.a, 11) + r.ga * na + ka) * bs.ncf +
                                std::size_t(bs.word(r.b, 11) + r.gb * nb + kb)]);
      const auto r11 = int1pair(bs, r, 11, 0);
      const auto r9 = int1pair(bs, r, 9, 0);
      for (int c = 0; c < 3; ++c) {
        const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
        std::vector<double> want(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
          want[std::size_t(k)] =
              0.5 * (B[c1] * m[c2][std::size_t(k)] - B[c2] * m[c1][std::size_t(k)]);
        const auto d11 = d1test::block_diff(comp_of(r11, c, n), want);
        worst11 = std::max(worst11, d11.abs);
        EXPECT_LE(d11.abs, 1e-12) << "kind 11 shells " << r.a << "," << r.b << " c " << c;
        for (int d = 0; d < 3; ++d) {
          const auto f2 = pick(fd[c2][std::size_t(d)], bs, r),
                     f1 = pick(fd[c1][std::size_t(d)], bs, r);
          for (int k = 0; k < n; ++k)
            want[std::size_t(k)] = 0.5 * (B[c1] * f2[std::size_t(k)] - B[c2] * f1[std::size_t(k)]);
          const auto e2 = pick(fd[c2][std::size_t(d + 3)], bs, r),
                     e1 = pick(fd[c1][std::size_t(d + 3)], bs, r);
          std::vector<double> err;
          for (int k = 0; k < n; ++k)
            err.push_back(0.5 * (std::abs(B[c1]) * e2[std::size_t(k)] +
                                 std::abs(B[c2]) * e1[std::size_t(k)]));
          const auto d9 = d1test::block_diff(comp_of(r9, 3 * c + d, n), want, err);
          if (d9.big > d1test::kClean) worst9 = std::max(worst9, d9.rel);
          EXPECT_TRUE(d9.ok(kTolFd)) << "kind 9 shells " << r.a << "," << r.b << " c,d " << c << d;
        }
      }
    });
  }
  std::printf("kind 11: worst %.2e absolute; kind 9: worst %.2e of the block maximum\n", worst11,
              worst9);
}

// ---------------------------------------------------------------- rules

class Int1PairRules : public xaltest::FreshJob {};

// The derivative by B is minus the derivative by A: kind(a, b) = -kind(b,
// a) transposed, for the overlap and the kinetic energy; for a moment r_c,
// translation gives (d/dA + d/dB)(a|r_c|b) = delta_cd (a|b).
TEST_F(Int1PairRules, ExchangeAndTranslation) {
  const TBasis bs = every_type();
  const auto S = xaltest::ref_basis_matrix({}, bs.ncs, bs.inx.data(), bs.bas.data());
  struct K {
    int kind, comp;
  };
  const K kinds[] = {{1, 0}, {2, 0}, {10, 0}, {1, 1}, {1, 2}, {1, 3}};
  for (int a = 1; a <= bs.ncs; ++a)
    each_block(bs, a, [&](const BlockRef& r) {
      const int na = bs.word(r.a, 3), nb = bs.word(r.b, 3), n = na * nb;
      for (const K& k : kinds) {
        const auto ab = int1pair(bs, r, k.kind, k.comp);
        const auto ba = int1pair(bs, {r.b, r.a, r.gb, r.ga}, k.kind, k.comp);
        for (int d = 0; d < 3; ++d)
          for (int ka = 0; ka < na; ++ka)
            for (int kb = 0; kb < nb; ++kb) {
              double want = 0.0;
              if (k.kind == 1 && k.comp == d + 1)
                want = S[std::size_t(bs.word(r.a, 11) + r.ga * na + ka) * bs.ncf +
                         std::size_t(bs.word(r.b, 11) + r.gb * nb + kb)];
              const double sum =
                  ab[std::size_t(d * n + ka * nb + kb)] + ba[std::size_t(d * n + kb * na + ka)];
              // Rounding of the two derivative terms, each up to a few times the
              // value: measured 1.3e-12 on a self-overlap of 7.
              const double tol = 1e-12 * std::max(1.0, std::abs(want));
              EXPECT_NEAR(sum, want, tol) << "kind " << k.kind << " comp " << k.comp << " shells "
                                          << r.a << "," << r.b << " d " << d;
            }
      }
    });
}

// Kinds 3 to 8 give zeros; kind 9 nine components, every other kind three;
// a spherical d with a Cartesian d gives 5 x 6 values a component.
TEST_F(Int1PairRules, ZeroKindsAndLayout) {
  const TBasis bs = every_type();  // shell 4 spherical d, shell 5 Cartesian d
  for (int kind = 3; kind <= 8; ++kind) {
    const auto r = int1pair(bs, {4, 5, 0, 0}, kind, 0);
    for (int k = 0; k < 3 * 30; ++k) EXPECT_EQ(r[std::size_t(k)], 0.0) << "kind " << kind;
  }
  // Entries past the results are the routine's scratch; results are finite
  // and fill exactly r na nb places.
  const auto r9 = int1pair(bs, {4, 5, 0, 0}, 9, 0);
  for (int k = 0; k < 9 * 30; ++k) EXPECT_TRUE(std::isfinite(r9[std::size_t(k)]));
  const auto r1 = int1pair(bs, {4, 5, 0, 0}, 1, 0);
  for (int k = 0; k < 3 * 36; ++k) EXPECT_TRUE(std::isfinite(r1[std::size_t(k)]));
  EXPECT_TRUE(std::isnan(r1[3 * 36]));
}

// Two normalised s primitives at distance R: S = (2 sqrt(ab)/(a+b))^(3/2)
// exp(-mu R^2), so dS/dA_x = -2 mu (A_x - B_x) S; and an s shell with
// itself has zero derivatives.
TEST_F(Int1PairRules, SPrimitivesClosedForm) {
  struct Case {
    double a, b;
    d1test::Vec3 A, B;
  };
  const Case cases[] = {{1.0, 1.0, {0, 0, 0}, {0, 0, 0}},
                        {1.3, 0.4, {0.2, -0.1, 0.5}, {-0.6, 0.9, 0.1}},
                        {5484.67, 0.16, {0, 0, 0.22}, {1.43, 0, -0.89}}};
  for (const Case& c : cases) {
    TBasis bs;
    bs.add(1, 1, c.A, {c.a}, {{1.0}});
    bs.add(1, 2, c.B, {c.b}, {{1.0}});
    bs.normalise();
    const double mu = c.a * c.b / (c.a + c.b);
    double r2 = 0;
    for (int d = 0; d < 3; ++d) r2 += (c.A[d] - c.B[d]) * (c.A[d] - c.B[d]);
    const double S = std::pow(2 * std::sqrt(c.a * c.b) / (c.a + c.b), 1.5) * std::exp(-mu * r2);
    const auto r = int1pair(bs, {1, 2, 0, 0}, 10, 0);
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(r[std::size_t(d)], -2 * mu * (c.A[d] - c.B[d]) * S, 1e-13 * std::max(1.0, mu))
          << c.a << " " << c.b << " d " << d;
    const auto self = int1pair(bs, {1, 1, 0, 0}, 2, 0);
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(self[std::size_t(d)], 0.0, 1e-14 * c.a);
  }
}

TEST_F(Int1PairRules, Fatals) {
  TBasis bs = every_type();
  xaltest::expect_termination([&] { int1pair(bs, {1, 2, 0, 0}, 1, 10); });
  EXPECT_NE(xal::getchtrim("errm2").find("multipole component must be 0 to 9"), std::string::npos);
  bs.add(13, 1, {0, 0, 0}, {1.0}, {{1.0}});
  xaltest::expect_termination([&] { int1pair(bs, {bs.ncs, 1, 0, 0}, 1, 0); });
  EXPECT_NE(xal::getchtrim("errm2").find("spherical i shells"), std::string::npos);
}

}  // namespace
