// Small dense routines of the atomic SCF on packed symmetric matrices
// (lower triangle by rows, 0-based element (i, j), j <= i, at i(i+1)/2 + j).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/fatal.h"
#include "scf/atscf.h"

namespace xal {

namespace {

inline int tri(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// Largest |A(i, j)|, j < i, of row i (the first on ties): value and column,
// column -1 for a row without non-zero element.
void row_max(const double* A, int i, double& v, int& col) {
  v = 0.0;
  col = -1;
  const double* row = A + i * (i + 1) / 2;
  for (int j = 0; j < i; ++j)
    if (std::fabs(row[j]) > std::fabs(v)) {
      v = row[j];
      col = j;
    }
}

}  // namespace

void jacdiagd(double* A, double* V, int n, double* rowmax, int* rowcol) {
  const int len = n * (n + 1) / 2;
  for (int i = 0; i < len; ++i)
    if (!std::isfinite(A[i])) fatalerr(2, "jacdiagd", "matrix element not finite", n, i + 1);
  if (n <= 1) return;  // a 1 x 1 matrix is diagonal: V stays as given
  rowmax[0] = 0.0;
  rowcol[0] = -1;
  for (int i = 1; i < n; ++i) row_max(A, i, rowmax[i], rowcol[i]);
  const std::int64_t cap = 100 * std::int64_t(n) * n + 1000;
  for (std::int64_t nrot = 0;; ++nrot) {
    double dmin = std::fabs(A[0]);
    for (int i = 1; i < n; ++i) dmin = std::fmin(dmin, std::fabs(A[tri(i, i)]));
    const double tol = 1e-12 * std::fmax(3e-6, std::fmin(1.05, dmin));
    int p = 1;
    for (int i = 2; i < n; ++i)
      if (std::fabs(rowmax[i]) > std::fabs(rowmax[p])) p = i;
    if (std::fabs(rowmax[p]) < tol) return;
    if (nrot >= cap || rowcol[p] < 0) fatalerr(1, "jacdiagd", "Jacobi rotations do not converge", n, nrot);
    const int q = rowcol[p];
    const double a = rowmax[p], d = A[tri(q, q)] - A[tri(p, p)];
    double c, s;
    if (std::fabs(d) <= 4e-16 * std::fabs(a)) {
      c = s = 0.707106781186548;
    } else {
      const double x = a / d, x2 = x * x;
      if (x2 <= 2e-16) {
        c = 1.0;
        s = x;
      } else if (x2 <= 8e-9) {
        c = 1.0 - 0.5 * x2;
        s = x * (1.0 - 1.5 * x2);
      } else if (x2 <= 3e-6) {
        c = 1.0 + x2 * (1.375 * x2 - 0.5);
        s = x * (1.0 + x2 * (3.875 * x2 - 1.5));
      } else {
        const double r = std::sqrt(x2 + 0.25);
        c = std::sqrt(0.5 + 0.25 / r);
        s = std::copysign(std::sqrt(0.5 - 0.25 / r), x);
      }
    }
    // new p = s (old q) - c (old p), new q = c (old q) + s (old p)
    for (int k = 0; k < n; ++k) {
      if (k == p || k == q) continue;
      double& akp = A[tri(k, p)];
      double& akq = A[tri(k, q)];
      const double op = akp, oq = akq;
      akp = s * oq - c * op;
      akq = c * oq + s * op;
    }
    const double app = A[tri(p, p)], aqq = A[tri(q, q)];
    A[tri(p, p)] = s * s * aqq - 2.0 * s * c * a + c * c * app;
    A[tri(q, q)] = c * c * aqq + 2.0 * s * c * a + s * s * app;
    A[tri(p, q)] = 0.0;
    for (int k = 0; k < n; ++k) {
      const double op = V[k + p * n], oq = V[k + q * n];
      V[k + p * n] = s * oq - c * op;
      V[k + q * n] = c * oq + s * op;
    }
    // Row maxima: rows p and q anew (row q also when it held no element
    // before: the rotation may have filled it); rows k > q from their
    // changed elements.
    row_max(A, p, rowmax[p], rowcol[p]);
    if (q > 0) row_max(A, q, rowmax[q], rowcol[q]);
    for (int k = q + 1; k < n; ++k) {
      if (k == p) continue;
      double cand = A[tri(k, q)];
      int ccol = q;
      if (k > p && std::fabs(A[tri(k, p)]) > std::fabs(cand)) {
        cand = A[tri(k, p)];
        ccol = p;
      }
      if (std::fabs(cand) >= std::fabs(rowmax[k])) {
        rowmax[k] = cand;
        rowcol[k] = ccol;
      } else if (rowcol[k] == p || rowcol[k] == q) {
        row_max(A, k, rowmax[k], rowcol[k]);
      }
    }
  }
}

void shalfd(double* S, double* X, int n, int nmax) {
  if (n > nmax) fatalerr(1, "shalfd", "dimensioning error", n, nmax);
  for (int i = 0; i < n * n; ++i) X[i] = 0.0;
  for (int i = 0; i < n; ++i) X[i + i * n] = 1.0;
  std::vector<double> rowmax(static_cast<std::size_t>(n)), w(static_cast<std::size_t>(n));
  std::vector<int> rowcol(static_cast<std::size_t>(n));
  jacdiagd(S, X, n, rowmax.data(), rowcol.data());
  for (int i = 0; i < n; ++i) {
    const double lam = S[tri(i, i)];
    // A vanishing or negative eigenvalue: the atom's functions of this
    // symmetry are linearly dependent; stop rather than write Inf or NaN.
    if (!(lam > kShalfMinEig)) fatalerr(2, "shalfd", "atomic basis functions linearly dependent", n, i + 1);
    w[std::size_t(i)] = 1.0 / std::sqrt(lam);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += X[i + k * n] * w[std::size_t(k)] * X[j + k * n];
      S[tri(i, j)] = sum;
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) X[i + j * n] = X[j + i * n] = S[tri(i, j)];
}

void starcd(double* C, const double* S, int n, int nclosed, int nopen) {
  const int m = nclosed + nopen;
  if (m <= 0) return;
  const int q = n / m;
  for (int k = 0; k < m; ++k)
    for (int i = k * q; i < (k + 1) * q; ++i) C[i + k * n] = 1.0;
  std::vector<double> w(static_cast<std::size_t>(n));
  auto smul = [&](const double* c) {
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int j = 0; j < n; ++j) sum += S[tri(i, j)] * c[j];
      w[std::size_t(i)] = sum;
    }
  };
  for (int k = 0; k < m; ++k) {
    double* ck = C + k * n;
    smul(ck);
    for (int j = 0; j < k; ++j) {
      const double* cj = C + j * n;
      double dot = 0.0;
      for (int i = 0; i < n; ++i) dot += cj[i] * w[std::size_t(i)];
      for (int i = 0; i < n; ++i) ck[i] -= dot * cj[i];
    }
    smul(ck);
    double nrm = 0.0;
    for (int i = 0; i < n; ++i) nrm += ck[i] * w[std::size_t(i)];
    nrm = 1.0 / std::sqrt(nrm);
    for (int i = 0; i < n; ++i) ck[i] *= nrm;
  }
}

void simtrd(double* A, const double* X, double* B, int L, int n, double* w) {
  for (int c = 0; c < n; ++c) {
    const double* xc = X + c * n;
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int j = 0; j < n; ++j) sum += A[tri(i, j)] * xc[j];
      w[i] = sum;
    }
    for (int r = 0; r <= c; ++r) {
      const double* xr = X + r * n;
      double sum = 0.0;
      for (int i = 0; i < n; ++i) sum += xr[i] * w[i];
      B[tri(c, r)] = sum;
    }
  }
  for (int i = 0; i < L; ++i) A[i] = B[i];
}

void eigsrtd(double* V, int m, int n, int* rank, double* e) {
  // Rank: the eigenvalues more than 1e-10 below; equal ranks keep their
  // order. Sorting by (rank, position) always gives a permutation, also for
  // chains of values each within 1e-10 of the next.
  std::vector<int> below(static_cast<std::size_t>(n)), order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    int cnt = 0;
    for (int j = 0; j < n; ++j)
      if (e[j] < e[i] - 1e-10) ++cnt;
    below[std::size_t(i)] = cnt;
    order[std::size_t(i)] = i;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return below[std::size_t(a)] < below[std::size_t(b)]; });
  for (int k = 0; k < n; ++k) rank[order[std::size_t(k)]] = k;
  for (int i = 0; i < n; ++i)
    while (rank[i] != i) {
      const int t = rank[i];
      for (int k = 0; k < m; ++k) std::swap(V[k + i * m], V[k + t * m]);
      std::swap(e[i], e[t]);
      std::swap(rank[i], rank[t]);
    }
}

void colcpyd(double* dst, const double* src, int k0, int m, int n) {
  for (int k = k0; k < k0 + n; ++k)
    for (int i = 0; i < m; ++i) dst[i + k * m] = src[i + k * m];
}

}  // namespace xal
