// Read orbitals made orthonormal in orbital order (orthonormalise_in_order),
// in the overlap of eight normalised s Gaussians on a line (closed form):
//   InOrder.Orthonormalises  orbitals of a moved geometry, damaged ones and
//                            a nearly dependent pair: C'SC = 1 to 1e-12,
//                            each leading set of columns keeps its span,
//                            the first column only normalised
//   InOrder.Refuses          a dependent column, a zero column, a norm that
//                            overflows, a NaN: the column named, C unchanged
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "scf/guessint.h"

namespace {

using Vec = std::vector<double>;
constexpr int kN = 8, kM = 6;

// <a|b> of normalised s Gaussians exp(-a r^2) at x = p and exp(-b r^2) at x = q.
double s_overlap(double a, double p, double b, double q) {
  const double sum = a + b;
  return std::pow(2.0 * std::sqrt(a * b) / sum, 1.5) * std::exp(-a * b / sum * (p - q) * (p - q));
}

Vec overlap() {
  const double alpha[kN] = {3.0, 0.8, 0.3, 2.0, 0.5, 1.2, 0.4, 0.9};
  const double x[kN] = {0.0, 0.0, 0.0, 1.4, 1.4, 2.8, 2.8, 4.2};
  Vec S(kN * kN);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) S[i + kN * j] = s_overlap(alpha[i], x[i], alpha[j], x[j]);
  return S;
}

// x'Sy of columns i of X and j of Y.
double dot(const Vec& S, const Vec& X, int i, const Vec& Y, int j) {
  double s = 0;
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q < kN; ++q) s += X[p + kN * i] * S[p + kN * q] * Y[q + kN * j];
  return s;
}

// A fixed, irregular kN x kM matrix of entries in [-1, 1].
Vec pattern() {
  Vec R(kN * kM);
  for (int k = 0; k < kN * kM; ++k) R[k] = std::sin(1.7 * k + 0.3 * k * k);
  return R;
}

// Orthonormal columns to spoil: the pattern made S-orthonormal by plain
// Gram-Schmidt, each column projected twice.
Vec orthonormal_start(const Vec& S, Vec C) {
  for (int j = 0; j < kM; ++j) {
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < j; ++i) {
        const double h = dot(S, C, i, C, j);
        for (int p = 0; p < kN; ++p) C[p + kN * j] -= h * C[p + kN * i];
      }
    const double n = std::sqrt(dot(S, C, j, C, j));
    for (int p = 0; p < kN; ++p) C[p + kN * j] /= n;
  }
  return C;
}

struct Case {
  const char* tag;
  std::function<Vec(const Vec& S)> make;
};

TEST(InOrder, Orthonormalises) {
  const Vec S = overlap();
  const Vec P = pattern();
  const Case cases[] = {
      {"moved geometry",
       [&](const Vec& s) {
         Vec C = orthonormal_start(s, P);
         for (int k = 0; k < kN * kM; ++k) C[k] += 0.03 * P[(7 * k + 3) % (kN * kM)];
         return C;
       }},
      {"damaged",
       [&](const Vec& s) {
         Vec C = orthonormal_start(s, P);
         for (int k : {3, 10, 24}) C[k] *= 3.0;
         return C;
       }},
      {"nearly dependent pair",
       [&](const Vec&) {
         Vec C = P;
         for (int p = 0; p < kN; ++p) C[p + kN * 2] = C[p + kN * 1] + 1e-4 * P[(p + 5) % kN];
         return C;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const Vec before = c.make(S);
    Vec C = before;
    const xal::InOrder f = xal::orthonormalise_in_order(kN, kM, S.data(), C.data());
    ASSERT_EQ(f.column, 0);
    for (int i = 0; i < kM; ++i)
      for (int j = 0; j < kM; ++j) EXPECT_NEAR(dot(S, C, i, C, j), i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
    EXPECT_LT(xal::orthonormality_error(kN, kM, S.data(), C.data()), 1e-12);
    // Column j of the input lies in the span of the first j + 1 new columns.
    for (int j = 0; j < kM; ++j) {
      Vec r(before.begin() + kN * j, before.begin() + kN * (j + 1));
      for (int i = 0; i <= j; ++i) {
        const double h = dot(S, C, i, before, j);
        for (int p = 0; p < kN; ++p) r[p] -= h * C[p + kN * i];
      }
      const double rest = std::sqrt(std::abs(dot(S, r, 0, r, 0)) / dot(S, before, j, before, j));
      EXPECT_LT(rest, 1e-10) << "column " << j + 1;
    }
    const double n0 = std::sqrt(dot(S, before, 0, before, 0));
    for (int p = 0; p < kN; ++p) EXPECT_NEAR(C[p], before[p] / n0, 1e-14);
  }
}

TEST(InOrder, Refuses) {
  const Vec S = overlap();
  struct Bad {
    const char* tag;
    std::function<void(Vec&)> spoil;
    int column;
    bool finite_norm;
  };
  const Bad bad[] = {
      {"dependent",
       [](Vec& C) {
         for (int p = 0; p < kN; ++p) C[p + kN * 2] = C[p] - 2.0 * C[p + kN * 1];
       },
       3, true},
      {"zero column", [](Vec& C) { std::fill_n(C.begin() + kN * 3, kN, 0.0); }, 4, true},
      {"norm overflows",
       [](Vec& C) {
         for (int p = 0; p < kN; ++p) C[p + kN * 1] *= 1e200;
       },
       2, false},
      {"not a number", [](Vec& C) { C[kN * 4 + 2] = std::numeric_limits<double>::quiet_NaN(); }, 5, false},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.tag);
    Vec C = pattern();
    b.spoil(C);
    const Vec before = C;
    const xal::InOrder f = xal::orthonormalise_in_order(kN, kM, S.data(), C.data());
    EXPECT_EQ(f.column, b.column);
    EXPECT_EQ(f.finite_norm, b.finite_norm);
    for (int k = 0; k < kN * kM; ++k)
      if (!std::isnan(before[k])) {
        EXPECT_EQ(C[k], before[k]) << k;
      }
  }
  Vec none;
  EXPECT_EQ(xal::orthonormalise_in_order(kN, 0, S.data(), none.data()).column, 0);
}

}  // namespace
