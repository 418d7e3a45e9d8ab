// The first-order response kernels against plain dense loops on random
// data (n = 7, nocc = 3; and nocc > nvirt: n = 5, nocc = 3), 1e-12
// relative; CphfCONV3's line and flags.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "tests/support/xaltest.h"
#include "vibrations/respkern.h"

namespace {

using Mat = std::vector<double>;  // square n x n by columns

// Square matrices are stored by columns, so C(p, i) sits at i * n + p. Packed ones hold the lower
// triangle row by row, with (i, j), i >= j, at i(i+1)/2 + j. X, F1 and S1 are three such triangles
// end to end, block k starting at k * ntri.
struct Data {
  int n, nocc, ntri;
  Mat C, e, R1, R2, X, F1, S1, P;  // packed: R1, R2, P (ntri); X, F1, S1 (3 ntri)
  std::vector<int> iofs;
};

// The seed fixes every value, and all fills draw from one generator, so reordering them or
// changing a size alters the data that follows. C is plain random numbers, not orthonormal
// orbitals: the kernels are checked as algebra only.
Data make(int n, int nocc, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Data d{n, nocc, n * (n + 1) / 2, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  auto fill = [&](Mat& m, std::size_t k) {
    m.resize(k);
    for (double& x : m) x = u(rng);
  };
  fill(d.C, std::size_t(n) * n);
  d.e.resize(std::size_t(n));
  // Keeps occupied and virtual energies apart so no denominator nears zero. With nocc = 3 the
  // occupied ones are -2.0, -1.7, -1.4 and the first virtual is 0.4 + 0.75 = 1.15, a gap of 2.55.
  for (int i = 0; i < n; ++i) d.e[std::size_t(i)] = i < nocc ? -2.0 + 0.3 * i : 0.4 + 0.25 * i;
  fill(d.R1, std::size_t(d.ntri));
  fill(d.R2, std::size_t(d.ntri));
  fill(d.P, std::size_t(d.ntri));
  fill(d.X, 3 * std::size_t(d.ntri));
  fill(d.F1, 3 * std::size_t(d.ntri));
  fill(d.S1, 3 * std::size_t(d.ntri));
  // Start of each packed row: 0, 1, 3, 6, ...
  for (int i = 0; i < n; ++i) d.iofs.push_back(i * (i + 1) / 2);
  return d;
}

// Either index order reaches the same stored value: (2, 1) and (1, 2) both read index 2 * 3 / 2 +
// 1 = 4.
double pk(const double* P, int i, int j) {  // 0-based element of a packed matrix
  return i >= j ? P[i * (i + 1) / 2 + j] : P[j * (j + 1) / 2 + i];
}
Mat sq(const double* P, int n) {
  Mat S(std::size_t(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) S[std::size_t(j * n + i)] = pk(P, i, j);
  return S;
}
Mat mul(const Mat& A, const Mat& B, int n) {
  Mat C(std::size_t(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) C[std::size_t(j * n + i)] += A[std::size_t(k * n + i)] * B[std::size_t(j * n + k)];
  return C;
}
// Copies the lower triangle and drops the upper without averaging, so S has to be symmetric
// already, up to rounding.
Mat pack(const Mat& S, int n) {
  Mat P;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P.push_back(S[std::size_t(j * n + i)]);
  return P;
}
void expect_rel(const Mat& a, const Mat& b, const char* what) {
  // A fatal assertion leaves only this helper, which keeps the loops below from running past the
  // shorter vector; the calling test goes on.
  ASSERT_EQ(a.size(), b.size()) << what;
  double scale = 0.0, worst = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) scale = std::max(scale, std::abs(b[k]));
  for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, std::abs(a[k] - b[k]));
  // The largest deviation is measured against the largest reference element, not element by
  // element. The floor of 1.0 turns the bound into an absolute 1e-12 when the reference is small.
  EXPECT_LE(worst, 1e-12 * std::max(scale, 1.0)) << what;
}

// X(:, i) of the density update: sum over virtuals a of C(:, a) U(i, a),
// U(i, a) = C_i^T (F1 - e_i S1) C_a / (e_i - (e_a + shift)).
Mat xmat(const Data& d, const double* F1, const double* S1, double shift) {
  const int n = d.n;
  Mat X(std::size_t(n) * d.nocc, 0.0);
  for (int i = 0; i < d.nocc; ++i)
    for (int a = d.nocc; a < n; ++a) {
      // A null S1 drops the overlap term, which gives the reference for Den1Upd.
      double u = 0.0;
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q)
          u += d.C[std::size_t(i * n + p)] * (pk(F1, p, q) - d.e[std::size_t(i)] * (S1 ? pk(S1, p, q) : 0.0)) *
               d.C[std::size_t(a * n + q)];
      // The shift raises the virtual energy and so widens the gap: for -1.4 and 1.15 with shift
      // 0.2 the divisor is -2.75 instead of -2.55.
      u /= d.e[std::size_t(i)] - (d.e[std::size_t(a)] + shift);
      for (int p = 0; p < n; ++p) X[std::size_t(i * n + p)] += d.C[std::size_t(a * n + p)] * u;
    }
  return X;
}
// f (X C_occ^T + C_occ X^T), packed.
Mat dens_of(const Data& d, const Mat& X, double f) {
  // Adding both products makes S symmetric, so packing it loses nothing.
  const int n = d.n;
  Mat S(std::size_t(n) * n, 0.0);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int i = 0; i < d.nocc; ++i)
        S[std::size_t(q * n + p)] += f * (X[std::size_t(i * n + p)] * d.C[std::size_t(i * n + q)] +
                                         d.C[std::size_t(i * n + p)] * X[std::size_t(i * n + q)]);
  return pack(S, n);
}

class RespKern : public xaltest::FreshJob, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    // Runs after the base SetUp and before each test body, so the pool exists by the time a kernel
    // is called.
    xaltest::alloc_pool(200000);
  }
};

TEST_P(RespKern, PackedProducts) {
  const auto [n, nocc] = GetParam();
  const Data d = make(n, nocc, 3);
  const int t = d.ntri;
  const Mat R1 = sq(d.R1.data(), n), R2 = sq(d.R2.data(), n);
  const double f = 1.7;
  // The kernels accumulate into their output, so it starts from random F1 values rather than
  // zeros; a kernel that overwrote it would fail. out0 stays untouched as the starting point for
  // the later calls.
  Mat W(3 * std::size_t(n) * n), out0 = d.F1, out = d.F1, want = d.F1;
  for (int k = 0; k < 3; ++k) {
    const Mat rxr = pack(mul(mul(R1, sq(d.X.data() + k * t, n), n), R1, n), n);
    for (int p = 0; p < t; ++p) want[std::size_t(k * t + p)] -= 0.5 * f * rxr[std::size_t(p)];
  }
  xal::PkSym3Acc(W.data(), n, t, d.iofs.data(), d.R1.data(), d.X.data(), f, out.data());
  expect_rel(out, want, "PkSym3Acc");
  Mat same = out0;
  xal::PkSym3Acc(W.data(), n, t, d.iofs.data(), d.R1.data(), d.X.data(), 0.0, same.data());
  // Exact comparison: a zero factor must leave every bit of the output's value alone, not just
  // stay within tolerance.
  EXPECT_EQ(same, out0);
  // PkSym3Sub is the factor 1.
  Mat sub = out0, want1 = out0;
  for (int k = 0; k < 3; ++k) {
    const Mat rxr = pack(mul(mul(R1, sq(d.X.data() + k * t, n), n), R1, n), n);
    for (int p = 0; p < t; ++p) want1[std::size_t(k * t + p)] -= 0.5 * rxr[std::size_t(p)];
  }
  xal::PkSym3Sub(W.data(), n, t, d.iofs.data(), d.R1.data(), d.X.data(), sub.data());
  expect_rel(sub, want1, "PkSym3Sub");
  // Prod3Pk: T = 0.5 R1 X R1, Out -= 0.5 f R2 T R2.
  Mat T(3 * std::size_t(t)), out3 = out0, wantT(3 * std::size_t(t)), want3 = out0;
  for (int k = 0; k < 3; ++k) {
    const Mat Tk = mul(mul(R1, sq(d.X.data() + k * t, n), n), R1, n);
    Mat half = Tk;
    // The 0.5 goes into T itself, but f does not. Out then gets another 0.5 f, so in total R2 R1 X
    // R1 R2 is subtracted with 0.25 * 1.7 = 0.425.
    for (double& x : half) x *= 0.5;
    const Mat r2 = pack(mul(mul(R2, half, n), R2, n), n);
    const Mat tp = pack(half, n);
    for (int p = 0; p < t; ++p) {
      wantT[std::size_t(k * t + p)] = tp[std::size_t(p)];
      want3[std::size_t(k * t + p)] -= 0.5 * f * r2[std::size_t(p)];
    }
  }
  const int before = xaltest::pool_requests();
  xal::Prod3Pk(out3.data(), n, t, d.iofs.data(), d.R1.data(), d.R2.data(), d.X.data(), T.data(), nullptr, f);
  // The pool request count has to read the same after the call as before it.
  EXPECT_EQ(xaltest::pool_requests(), before);
  expect_rel(T, wantT, "Prod3Pk T");
  expect_rel(out3, want3, "Prod3Pk Out");
}

TEST_P(RespKern, DensityUpdates) {
  const auto [n, nocc] = GetParam();
  const Data d = make(n, nocc, 5);
  const int t = d.ntri, nv = n - nocc;
  const double f = 1.3, shift = 0.2;
  // Wb is sized by the larger of nocc and nv because it also returns X, n * nocc values. For n =
  // 5, nocc = 3 there are only 2 virtuals, so sizing by nv would give 10 places for 15 values.
  Mat Wa(std::size_t(n) * n), Wb(std::size_t(n) * std::max(nocc, nv)), Wc(std::size_t(n) * nocc), D1(static_cast<std::size_t>(t));
  xal::Den1UpdS(f, n, nocc, shift, d.F1.data(), d.S1.data(), d.C.data(), d.e.data(), D1.data(), Wa.data(),
                Wb.data(), Wc.data());
  const Mat X = xmat(d, d.F1.data(), d.S1.data(), shift);
  expect_rel(D1, dens_of(d, X, f), "Den1UpdS");
  expect_rel(Mat(Wb.begin(), Wb.begin() + std::ptrdiff_t(n) * nocc), X, "Den1UpdS X");
  // D1 still holds the Den1UpdS result here, and the reference ignores it, so this also checks
  // that Den1Upd overwrites its output.
  xal::Den1Upd(f, n, nocc, shift, d.F1.data(), d.C.data(), d.e.data(), D1.data(), Wa.data(), Wc.data());
  expect_rel(D1, dens_of(d, xmat(d, d.F1.data(), nullptr, shift), f), "Den1Upd");

  // Den1Upd3S: closed (2, 0.5) and open (1, 1) factors, keep 0 and 1.
  const int before = xaltest::pool_requests();
  for (bool closed : {true, false})
    for (int keep : {0, 1}) {
      // orb only points into d, which outlives the calls.
      xal::Den1Upd3SData orb;
      orb.C = d.C.data();
      orb.e = d.e.data();
      orb.P = d.P.data();
      // The 42.0 fill is a marker that shows whether C1 was written when keep is 0.
      Mat D(3 * std::size_t(t)), C1(3 * std::size_t(n) * nocc, 42.0);
      xal::Den1Upd3S(closed, n, t, nocc, orb, d.F1.data(), d.S1.data(), D.data(), keep, C1.data());
      const double f1 = closed ? 2.0 : 1.0, f2 = closed ? 0.5 : 1.0;
      const Mat Ps = sq(d.P.data(), n);
      for (int k = 0; k < 3; ++k) {
        // No shift is passed to Den1Upd3S, so the reference uses 0.
        const Mat Xk = xmat(d, d.F1.data() + k * t, d.S1.data() + k * t, 0.0);
        Mat want = dens_of(d, Xk, f1);
        const Mat PSP = pack(mul(mul(Ps, sq(d.S1.data() + k * t, n), n), Ps, n), n);
        for (int p = 0; p < t; ++p) want[std::size_t(p)] -= f2 * PSP[std::size_t(p)];
        expect_rel(Mat(D.begin() + k * t, D.begin() + (k + 1) * t), want, "Den1Upd3S D1");
        if (!keep) continue;
        const Mat PS = mul(Ps, sq(d.S1.data() + k * t, n), n);
        // The kept C1 is X - 0.25 P S1 C_occ for each direction, with the same 0.25 for closed and
        // open; only D1 depends on f1 and f2.
        Mat wantC = Xk;
        for (int i = 0; i < nocc; ++i)
          for (int p = 0; p < n; ++p)
            for (int q = 0; q < n; ++q)
              wantC[std::size_t(i * n + p)] -= 0.25 * PS[std::size_t(q * n + p)] * d.C[std::size_t(i * n + q)];
        expect_rel(Mat(C1.begin() + std::ptrdiff_t(k) * n * nocc, C1.begin() + std::ptrdiff_t(k + 1) * n * nocc),
                   wantC, "Den1Upd3S C1");
      }
      if (!keep) {
        for (double c : C1) ASSERT_EQ(c, 42.0);  // never touched
      }
    }
  EXPECT_EQ(xaltest::pool_requests(), before);
}

TEST_P(RespKern, SmallKernels) {
  const auto [n, nocc] = GetParam();
  const Data d = make(n, nocc, 9);
  const int t = d.ntri;
  // Den1OvlS: D1 -= f P S1 P; T keeps P S1.
  Mat A(std::size_t(n) * n), B(A), T(A), D1(d.F1.begin(), d.F1.begin() + t);
  Mat want = D1;
  const Mat Ps = sq(d.P.data(), n), PS = mul(Ps, sq(d.S1.data(), n), n);
  const Mat PSP = mul(PS, Ps, n);
  // PSP is read at (j, i) for packed element (i, j), which is the same value up to rounding
  // because P and S1 are symmetric.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) want[std::size_t(i * (i + 1) / 2 + j)] -= 0.7 * PSP[std::size_t(i * n + j)];
  xal::Den1OvlS(0.7, A.data(), B.data(), T.data(), n, d.P.data(), d.S1.data(), D1.data());
  expect_rel(D1, want, "Den1OvlS");
  expect_rel(T, PS, "Den1OvlS T");
  // SubDiagX, DivEDIF, SqSymPack.
  // Two 3 x n blocks of C (n x n holds 6 n values only from n = 6 on: Y
  // takes the last 3 n values).
  Mat X(d.C.begin(), d.C.begin() + 3 * n), Y(d.C.end() - 3 * n, d.C.end()), Y0 = Y;
  // Blocks are 3 x n by columns, and the energy goes with the row: Y(k, j) -= e(k) X(k, j).
  xal::SubDiagX(3, n, d.e.data(), X.data(), Y.data());
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < 3; ++k)
      EXPECT_DOUBLE_EQ(Y[std::size_t(j * 3 + k)], Y0[std::size_t(j * 3 + k)] - d.e[std::size_t(k)] * X[std::size_t(j * 3 + k)]);
  // Starts from Y0, since SubDiagX has already changed Y.
  Mat Z = Y0;
  // The n column energies: those after the first, then one more (n values).
  Mat ecol(d.e.begin() + 1, d.e.end());
  ecol.push_back(d.e.back() + 0.5);
  // The 0.1 shift is needed here: row 1 and column 0 share the energy -1.7, so without it that
  // divisor would be zero; with it, it is -0.1.
  xal::DivEDIF(3, n, d.e.data(), ecol.data(), 0.1, Z.data());
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < 3; ++k)
      EXPECT_DOUBLE_EQ(Z[std::size_t(j * 3 + k)],
                       Y0[std::size_t(j * 3 + k)] / (d.e[std::size_t(k)] - (ecol[std::size_t(j)] + 0.1)));
  Mat Q = d.C, out(static_cast<std::size_t>(t));
  // Forms Q + Q^T without halving, so a diagonal element comes out as 2 Q(i, i). The check reads Q
  // after the call and therefore relies on it being unchanged.
  xal::SqSymPack(n, Q.data(), out.data());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      EXPECT_EQ(out[std::size_t(i * (i + 1) / 2 + j)], Q[std::size_t(j * n + i)] + Q[std::size_t(i * n + j)]);
}

// The two sizes cover more virtuals than occupied (4 and 3) and fewer (2 and 3), which changes
// which dimension governs the workspace.
INSTANTIATE_TEST_SUITE_P(Sizes, RespKern,
                         ::testing::Values(std::make_pair(7, 3), std::make_pair(5, 3)),
                         [](const auto& info) {
                           return "n" + std::to_string(info.param.first) + "occ" + std::to_string(info.param.second);
                         });

class Conv3 : public xaltest::FreshJob {};

TEST_F(Conv3, LineAndFlags) {
  // Maxima 3e-4 (x), 2e-6 (y, below the threshold), 5e-3 (z); z rose.
  const double r[6] = {-3e-4, 1e-4, 2e-6, -1e-6, 5e-3, -4e-3};
  // conv and rising start at values the call should not return, so the checks prove that both are
  // set.
  int conv = -1, rising = 9;
  // px, py and pz go in as the previous maxima and come back as the new ones. x falls from 1e-3 to
  // 3e-4, while y and z grow.
  double rmax = 0, px = 1e-3, py = 1e-6, pz = 1e-3;
  xal::CphfCONV3(r, 1e-5, 2, 0, 4, 90.0, 30.0, conv, rmax, px, py, pz, rising);
  // y prints as the threshold 1e-5 because its maximum 2e-6 lies below it, yet py below gets the
  // true 2e-6. The times 90 and 30 print divided by 60, as 1.50 and 0.50.
  EXPECT_EQ(output(), "  4     0.3000E-03  0.1000E-04  0.5000E-02     1.50     0.50     T\n");
  EXPECT_EQ(conv, 0);
  EXPECT_EQ(rising, -1);
  EXPECT_EQ(rmax, 5e-3);
  EXPECT_EQ(px, 3e-4);
  EXPECT_EQ(py, 2e-6);
  EXPECT_EQ(pz, 5e-3);
  // All below: the threshold printed three times, converged; a component
  // that grew but stays below the threshold does not count as rising.
  const double s[3] = {1e-7, 5e-6, 2e-7};
  double qx = 1e-8, qy = 1e-8, qz = 1e-8;
  xal::CphfCONV3(s, 1e-5, 1, 0, 5, 0.0, 0.0, conv, rmax, qx, qy, qz, rising);
  EXPECT_EQ(conv, 1);
  EXPECT_EQ(rising, 0);
  EXPECT_NE(output().find("  5     0.1000E-04  0.1000E-04  0.1000E-04     0.00     0.00     F\n"), std::string::npos);
  // m = 0: every maximum 0.
  xal::CphfCONV3(s, 1e-5, 0, 0, 6, 0.0, 0.0, conv, rmax, qx, qy, qz, rising);
  // With no vectors s is not read and the old maxima are replaced by zeros, which counts as
  // converged.
  EXPECT_EQ(rmax, 0.0);
  EXPECT_EQ(conv, 1);
  EXPECT_EQ(qx + qy + qz, 0.0);
}

}  // namespace
