// One-electron integrals of the atomic axial tensors.
//  Vcdint12  type 1 against a central difference of the overlap between
//            bases (the atom moved in the bra basis) and five-point
//            differences of libint2 overlaps; type 2 against libint2
//            dipoles; atoms without functions; translation; type 3 stops
//  Vcdints   the tensor against five-point differences of libint2 dipoles
//            with a density; zero density
// The basis holds two generally contracted shells, whose contractions are
// all paired with one another.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "derivatives/force/tests/d1test.h"
#include "derivatives/force/vcdint.h"
#include "framework/depot.h"
#include "integrals/onel/symovl.h"
#include "tests/support/xaltest.h"

namespace {

using d1test::TBasis;
using xaltest::RefOp;
using xaltest::RefOperator;

RefOperator dipole(int c) { return {RefOp::moment, {}, {c == 0, c == 1, c == 2}}; }

class Vcd : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(300000);
    bs = d1test::every_type();
  }
  std::vector<double> vcd12(int type, int atom) {
    std::vector<double> r(std::size_t(3 * bs.ncf * bs.ncf), NAN);
    xal::vcdint12(3, bs.inx.data(), bs.bas.data(), nullptr, bs.ncs, bs.ncf, type, atom, r.data());
    return r;
  }
  std::size_t at(int c, int I, int J) const {  // 0-based, column-major
    return std::size_t(c) * bs.ncf * bs.ncf + std::size_t(J) * bs.ncf + std::size_t(I);
  }
  // Atom of every function.
  std::vector<int> fun_atom() const {
    std::vector<int> v(std::size_t(bs.ncf));
    for (int s = 1; s <= bs.ncs; ++s)
      for (int f = 0; f < (bs.word(s, 4) + 1) * bs.word(s, 3); ++f)
        v[std::size_t(bs.word(s, 11) + f)] = bs.word(s, 2);
    return v;
  }
  // Ket centre of every function.
  std::vector<d1test::Vec3> fun_centre() const {
    std::vector<d1test::Vec3> v(std::size_t(bs.ncf));
    for (int s = 1; s <= bs.ncs; ++s)
      for (int f = 0; f < (bs.word(s, 4) + 1) * bs.word(s, 3); ++f)
        v[std::size_t(bs.word(s, 11) + f)] = bs.centre(s);
    return v;
  }
  TBasis bs;
};

class Vcdint12 : public Vcd {};

// (S(+h) - S(-h)) / 2h of the overlap between the basis with the atom moved
// (bra) and the basis itself (ket).
TEST_F(Vcdint12, TypeOneIsTheBraOverlapDerivative) {
  std::vector<double> work(2 * 63504);
  const int n = bs.ncf;
  double worst_c = 0.0, worst_5 = 0.0, big = 0.0;
  for (int atom = 1; atom <= 3; ++atom) {
    const auto r = vcd12(1, atom);
    for (int d = 0; d < 3; ++d) {
      auto ovl = [&](double h) {
        const TBasis m = d1test::moved_atom(bs, atom, d, h);
        std::vector<double> S(std::size_t(n) * n);
        xal::ovl2bas(0, 0, S.data(), m.inx.data(), bs.inx.data(), 0, 0, m.bas.data(), bs.bas.data(),
                     nullptr, nullptr, bs.ncs, bs.ncs, n, n, work.data());
        return S;
      };
      const auto p = ovl(1e-5), m = ovl(-1e-5);
      const auto f5 = d1test::five_point(
          [&](double h) {
            const TBasis mv = d1test::moved_atom(bs, atom, d, h);
            return xaltest::ref_cross_matrix({}, mv.ncs, mv.inx.data(), mv.bas.data(), bs.ncs,
                                             bs.inx.data(), bs.bas.data());
          },
          d1test::kStep);
      for (int I = 0; I < n; ++I)
        for (int J = 0; J < n; ++J) {
          const double got = r[at(d, I, J)];
          const double c = (p[std::size_t(I + n * J)] - m[std::size_t(I + n * J)]) / 2e-5;
          worst_c = std::max(worst_c, std::abs(got - c));
          worst_5 = std::max(worst_5, std::abs(got - f5[std::size_t(I * n + J)]));
          big = std::max(big, std::abs(got));
        }
    }
  }
  std::printf("vcdint12 type 1: central %.2e, five-point %.2e, largest %.2e\n", worst_c, worst_5,
              big);
  EXPECT_LE(worst_c, 1e-8);
  EXPECT_LE(worst_5, 1e-9 * big);
}

// Matrix c = 1/2 (B_nu x (mu|r|nu))_c from the libint2 dipole matrices.
TEST_F(Vcdint12, TypeTwoFromDipoles) {
  const auto r = vcd12(2, 0);
  std::vector<double> M[3];
  for (int c = 0; c < 3; ++c)
    M[c] = xaltest::ref_basis_matrix(dipole(c), bs.ncs, bs.inx.data(), bs.bas.data());
  const auto B = fun_centre();
  double worst = 0.0;
  for (int c = 0; c < 3; ++c) {
    const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
    for (int I = 0; I < bs.ncf; ++I)
      for (int J = 0; J < bs.ncf; ++J) {
        const std::size_t k = std::size_t(I * bs.ncf + J);
        const double want =
            0.5 * (B[std::size_t(J)][c1] * M[c2][k] - B[std::size_t(J)][c2] * M[c1][k]);
        worst = std::max(worst, std::abs(r[at(c, I, J)] - want));
      }
  }
  std::printf("vcdint12 type 2: worst %.2e\n", worst);
  EXPECT_LE(worst, 1e-12);
}

// One s function: B x (s|r|s) = B x B = 0.
TEST_F(Vcdint12, TypeTwoOfOneSFunctionIsZero) {
  bs = TBasis{};
  bs.add(1, 1, {0.3, -1.2, 0.7}, {2.0, 0.4}, {{0.5, 0.6}});
  bs.normalise();
  const auto r = vcd12(2, 0);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(r[std::size_t(c)], 0.0, 1e-15);
}

// An atom without functions gives zeros; the type-1 matrices summed over
// the atoms are antisymmetric (moving every centre leaves the overlap).
TEST_F(Vcdint12, AtomsAndTranslation) {
  for (double v : vcd12(1, 4)) EXPECT_EQ(v, 0.0);
  std::vector<double> sum(std::size_t(3 * bs.ncf * bs.ncf), 0.0);
  for (int atom = 1; atom <= 3; ++atom) {
    const auto r = vcd12(1, atom);
    for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += r[k];
  }
  for (int c = 0; c < 3; ++c)
    for (int I = 0; I < bs.ncf; ++I)
      for (int J = 0; J < bs.ncf; ++J)
        EXPECT_NEAR(sum[at(c, I, J)], -sum[at(c, J, I)], 1e-13) << c << " " << I << " " << J;
}

TEST_F(Vcdint12, OtherTypesStop) {
  for (int type : {0, 3}) {
    xaltest::expect_termination([&] { vcd12(type, 1); });
    EXPECT_NE(xal::getchtrim("errm2").find("integral type must be 1 or 2"), std::string::npos);
    EXPECT_NE(xal::getchtrim("errm1").find("vcdint12"), std::string::npos);
  }
}

// ---------------------------------------------------------------- vcdints

class Vcdints : public Vcd {
 protected:
  std::vector<double> tensor(const std::vector<double>& D, int atom) {
    std::vector<double> t(9, NAN);
    xal::vcdints(3, bs.inx.data(), bs.bas.data(), nullptr, bs.ncs, bs.ncf, 0, D.data(), atom,
                 t.data());
    return t;
  }
};

// T(c, d) = -sum_{mu on the atom, nu} D(mu, nu) 1/2 (B_nu x d(mu|r|nu)/dA_d)_c.
TEST_F(Vcdints, AgainstDipoleDifferences) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> D(std::size_t(bs.ncf) * (bs.ncf + 1) / 2);
  for (double& x : D) x = u(gen);
  const auto B = fun_centre();
  const int n = bs.ncf;
  for (int atom = 1; atom <= 3; ++atom) {
    const auto t = tensor(D, atom);
    double want[9] = {};
    for (int d = 0; d < 3; ++d) {
      std::vector<double> dm[3];
      for (int c = 0; c < 3; ++c)
        dm[c] = d1test::five_point(
            [&](double h) {
              const TBasis mv = d1test::moved_atom(bs, atom, d, h);
              return xaltest::ref_cross_matrix(dipole(c), mv.ncs, mv.inx.data(), mv.bas.data(),
                                               bs.ncs, bs.inx.data(), bs.bas.data());
            },
            d1test::kStep);
      for (int c = 0; c < 3; ++c) {
        const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
        for (int I = 0; I < n; ++I)
          for (int J = 0; J < n; ++J) {
            const int hi = std::max(I, J), lo = std::min(I, J);
            const double p = D[std::size_t(hi) * (hi + 1) / 2 + lo];
            const std::size_t k = std::size_t(I * n + J);
            want[d * 3 + c] -=
                p * 0.5 * (B[std::size_t(J)][c1] * dm[c2][k] - B[std::size_t(J)][c2] * dm[c1][k]);
          }
      }
    }
    double big = 0.0;
    for (double w : want) big = std::max(big, std::abs(w));
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(t[std::size_t(k)], want[k], 1e-9 * big) << atom << " " << k;
  }
}

TEST_F(Vcdints, ZeroDensityGivesZero) {
  const std::vector<double> D(std::size_t(bs.ncf) * (bs.ncf + 1) / 2, 0.0);
  for (double v : tensor(D, 2)) EXPECT_EQ(v, 0.0);
}

}  // namespace
