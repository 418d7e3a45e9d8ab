/*
 * Dense-matrix helpers for the first-order equations: products of packed symmetric and square
 * matrices, the trace that measures a change of the Hessian, and small scaling, transposing and
 * printing tools. Packed input is a lower triangle stored row by row, expanded to full
 * column-major squares before BLAS multiplies it. trimulsq leaves products on unit 60, and
 * hesstrac reads records of that unit back to contract them with packed densities. hessrsc then
 * scales the diagonal blocks that hesstrac filled.
 */
#include "derivatives/cphf/cphfkern.h"

#include <cblas.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"

namespace xal {

namespace {

std::size_t sq(int n) { return std::size_t(n) * std::size_t(n); }

// Square (by columns) of a packed symmetric matrix.
void unpack(int n, const int* itri, const double* p, double* s) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const double v = p[itri[i] + j];
      s[i + std::size_t(j) * n] = v;
      s[j + std::size_t(i) * n] = v;
    }
}

// Zero-based row offsets: n = 3 gives 0, 1, 3, so element (i, j) with j <= i is at t[i] + j and
// the diagonal at t[i] + i.
std::vector<int> itri_table(int n) {
  std::vector<int> t(n);
  for (int i = 0; i < n; ++i) t[i] = i * (i + 1) / 2;
  return t;
}

void gemm(int n, bool tb, double alpha, const double* a, const double* b, double beta, double* c) {
  cblas_dgemm(CblasColMajor, CblasNoTrans, tb ? CblasTrans : CblasNoTrans, n, n, n, alpha, a, n,
              b, n, beta, c, n);
}

}  // namespace

// R_c = F_c - A S_c - (A S_c)^T as full squares. S_c is symmetric, so S_c A^T is the transpose of
// A S_c and R_c comes out symmetric; A itself may be general.
void trixyzmm(int n, int ntri, const double* A, const double* S, const double* F, double* R) {
  const std::vector<int> itri = itri_table(n);
  std::vector<double> s(sq(n));
  for (int c = 0; c < 3; ++c) {
    double* r = R + c * sq(n);
    unpack(n, itri.data(), F + std::size_t(c) * ntri, r);
    unpack(n, itri.data(), S + std::size_t(c) * ntri, s.data());
    gemm(n, false, -1.0, A, s.data(), 1.0, r);
    gemm(n, true, -1.0, s.data(), A, 1.0, r);
  }
}

// W_c = P_c FD + (P_c FD)^T + D0 (F_c + G_c) D0, packed, and halved when bit 0 of half is set. On
// return m.scratch holds the three squares D0 (F_c + G_c), since the second product overwrites P_c
// FD.
void sandxyz_bits(int half, const SandxyzData& m, const double* F, const double* G,
                  const double* P, double* W) {
  const int n = m.n;
  const int ntri = n * (n + 1) / 2;
  std::vector<double> s0(sq(n)), u(sq(n)), v(sq(n));
  unpack(n, m.itri, m.D0, s0.data());
  for (int c = 0; c < 3; ++c) {
    double* T = m.scratch + c * sq(n);
    const std::size_t off = std::size_t(c) * ntri;
    unpack(n, m.itri, P + off, u.data());
    gemm(n, false, 1.0, u.data(), m.FD, 0.0, T);  // T = P_c FD
    double* w = W + off;
    // Must run before T is reused below. A diagonal element receives 2 T(i,i).
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) w[m.itri[i] + j] = T[i + std::size_t(j) * n] + T[j + std::size_t(i) * n];
    std::vector<double> fg(ntri);
    for (int e = 0; e < ntri; ++e) fg[e] = F[off + e] + G[off + e];
    unpack(n, m.itri, fg.data(), u.data());
    gemm(n, false, 1.0, s0.data(), u.data(), 0.0, T);  // T = D0 (F_c + G_c)
    gemm(n, false, 1.0, T, s0.data(), 0.0, v.data());  // T D0
    // D0 and F_c + G_c are symmetric, so the triple product is too and its lower triangle
    // suffices.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) w[m.itri[i] + j] += v[i + std::size_t(j) * n];
  }
  if (half & 1) cblas_dscal(3 * ntri, 0.5, W, 1);
}

// out_slice is only read here, as the P factor; the result goes to weighted.
void sandxyz(bool closed, const SandxyzData& mats, const double* fock1, const double* in_slice,
             double* out_slice, double* weighted) {
  sandxyz_bits(closed ? 1 : 0, mats, fock1, in_slice, out_slice, weighted);
}

void trimulsq(int record, int n, const double* P, const double* Q, double* C) {
  const std::vector<int> itri = itri_table(n);
  std::vector<double> p(sq(n)), q(sq(n));
  unpack(n, itri.data(), P, p.data());
  unpack(n, itri.data(), Q, q.data());
  gemm(n, false, 1.0, p.data(), q.data(), 0.0, C);
  slv_targets().wrdirec(60, record, n * n, C);
}

// Here the 3 natb components run fastest within each packed element, unlike the stacked layout
// used above. Off-diagonal elements end up scaled by factor, diagonal ones by 2 factor.
void fock1scl(double* F, int ntri, int natb, const int* itri, double factor) {
  const int n3 = 3 * natb;
  cblas_dscal(n3 * ntri, factor, F, 1);
  const int n = getivalf(key::ncf);
  // For i = 3 the offset is 3 + 2 = 5, the sixth packed element, which is the diagonal of row 3.
  for (int i = 1; i <= n; ++i) cblas_dscal(n3, 2.0, F + std::size_t(itri[i - 1] + i - 1) * n3, 1);
}

void vecsum(int n, const double* a, const double* b, double* c) {
  for (int i = 0; i < n; ++i) c[i] = a[i] + b[i];
}
void vecdif(int n, const double* a, const double* b, double* c) {
  for (int i = 0; i < n; ++i) c[i] = a[i] - b[i];
}

// Trace of P Q for packed symmetric P and a square Q that need not be symmetric. The loop counts
// each diagonal term twice, so one copy is subtracted at the end.
double sqpkdot(const double* P, const double* Q, int n) {
  double sum = 0.0, diag = 0.0;
  std::size_t ij = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j, ++ij)
      sum += (Q[i + std::size_t(j) * n] + Q[j + std::size_t(i) * n]) * P[ij];
    // ij has already moved past the row, so ij - 1 is its diagonal element.
    diag += Q[i + std::size_t(i) * n] * P[ij - 1];
  }
  return sum - diag;
}

// Fills only the 3 x 3 diagonal block of each atom with atflag 0; everything else in H stays zero.
// With base 1, atom 2 reads records 5, 6 and 7.
void hesstrac(int base, const int* atflag, int natb, int n, int ntri, const double* D1,
              double* work, double* H) {
  const int nh = 3 * natb;
  std::fill(H, H + std::size_t(nh) * nh, 0.0);
  for (int a = 1; a <= natb; ++a) {
    if (atflag[a - 1] != 0) continue;
    for (int c = 0; c < 3; ++c)
      slv_targets().rddirec(60, base + 3 * a - 2 + c, n * n, work + c * sq(n));
    const double* d = D1 + std::size_t(a - 1) * 3 * ntri;
    const int o = 3 * (a - 1);
    auto h = [&](int r, int c) -> double& { return H[(o + r) + std::size_t(o + c) * nh]; };
    auto dot = [&](int dc, int rc) { return sqpkdot(d + std::size_t(dc) * ntri, work + rc * sq(n), n); };
    for (int c1 = 0; c1 < 3; ++c1) {
      h(c1, c1) += dot(c1, c1);
      // The two traces of a mixed pair can differ, so their mean is stored, in the upper triangle
      // that HesSymFill mirrors.
      for (int c2 = c1 + 1; c2 < 3; ++c2) h(c1, c2) += 0.5 * (dot(c1, c2) + dot(c2, c1));
    }
  }
  HesSymFill(H, natb);
}

// With v = 1/sqrt(mass) the squared factor is 1/mass. Blocks coupling different atoms are left as
// they are.
void hessrsc(double* H, const double* v, int k, int natb) {
  const int nh = 3 * natb;
  for (int a = 1; a <= natb; ++a) {
    const double f = v[k + a - 1] * v[k + a - 1];
    const int o = 3 * (a - 1);
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) H[(o + r) + std::size_t(o + c) * nh] *= f;
  }
}

void TrnsIP(double* A, int r, int s) {
  // The 64-bit product keeps r * s from overflowing int; an empty matrix returns before any pool
  // memory is taken.
  const std::int64_t rs = std::int64_t(r) * s;
  if (rs <= 0) return;
  int it = 0;
  getmem(rs, it);
  double* t = bl(it);
  // For r = 2, s = 3, element (0, 1) moves from A[2] to t[1].
  for (int j = 0; j < s; ++j)
    for (int i = 0; i < r; ++i) t[j + std::size_t(i) * s] = A[i + std::size_t(j) * r];
  std::copy(t, t + rs, A);
  // Pairs with the getmem above; the early return needs no release.
  relmem(1);
}

void PrTriMat(const double* a, int n, int unit, std::string_view title) {
  io::write_line(unit, fmt::ff("(30X,'***',A8,'***')", {title}));
  // Above 200 only the title and this notice are written.
  if (n > 200) {
    io::write_line(unit, fmt::ld({" it is not printed out for NCF=", n, " > 200 "}));
    return;
  }
  std::vector<fmt::FArg> row;
  for (int i = 1; i <= n; ++i) {
    row.clear();
    row.emplace_back(i);
    for (int j = 1; j <= i; ++j) row.emplace_back(a[std::size_t(i) * (i - 1) / 2 + j - 1]);
    io::write_lines(unit, fmt::ff("(1X,I4,2X,7F12.7,/,(7X,7F12.7))", row));
  }
}

// Copies the upper triangle onto the lower, so whatever the lower held is lost.
void HesSymFill(double* H, int N) {
  const int nh = 3 * N;
  for (int j = 0; j < nh; ++j)
    for (int i = j + 1; i < nh; ++i) H[i + std::size_t(j) * nh] = H[j + std::size_t(i) * nh];
}

}  // namespace xal
