// A synthetic CPHF problem for the solver machinery: x = b + K x with a
// dense symmetric K per component (n x n, eigenvalues in [-rho, rho], one
// of them rho; with `positive` in [0.05 rho, rho]), and dense references:
// the Galerkin solution in an orthonormal Krylov basis (Arnoldi, two
// Gram-Schmidt passes) and the LAPACK solution of (I - K) x = b.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <cmath>
#include <random>
#include <vector>

#include "framework/units.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv,
                       double* b, const int* ldb, int* info);

namespace synthop {

using Vec = std::vector<double>;

inline double dot(int n, const double* a, const double* b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// Solves A y = r (A k x k by columns, copied) with LAPACK.
inline Vec dense_solve(int k, Vec A, Vec r) {
  std::vector<int> piv(k);
  int nrhs = 1, info = 0;
  dgesv_(&k, &nrhs, A.data(), &k, piv.data(), r.data(), &k, &info);
  return r;
}

struct Operator {
  int n = 0;
  Vec K[3];  // one n x n matrix per component, by columns
  Vec b;     // 3n

  Operator(int n_, double rho, unsigned seed, bool positive = false) : n(n_) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int c = 0; c < 3; ++c) {
      // Random orthogonal Q by Gram-Schmidt (two passes) of random columns.
      Vec Q(std::size_t(n) * n);
      for (double& q : Q) q = u(gen);
      for (int j = 0; j < n; ++j) {
        double* qj = Q.data() + std::size_t(j) * n;
        for (int pass = 0; pass < 2; ++pass)
          for (int i = 0; i < j; ++i) {
            const double* qi = Q.data() + std::size_t(i) * n;
            const double p = dot(n, qi, qj);
            for (int r = 0; r < n; ++r) qj[r] -= p * qi[r];
          }
        const double s = std::sqrt(dot(n, qj, qj));
        for (int r = 0; r < n; ++r) qj[r] /= s;
      }
      Vec lam(n);
      for (int i = 0; i < n; ++i)
        lam[i] = positive ? rho * (0.05 + 0.95 * std::abs(u(gen))) : rho * u(gen);
      lam[0] = rho;
      K[c].assign(std::size_t(n) * n, 0.0);
      for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            K[c][i + std::size_t(j) * n] += Q[i + std::size_t(k) * n] * lam[k] * Q[j + std::size_t(k) * n];
    }
    b.resize(3 * std::size_t(n));
    for (double& x : b) x = u(gen);
  }

  // y := K x on the 3n vector, component by component.
  Vec apply(const Vec& x) const {
    Vec y(x.size(), 0.0);
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          y[c * std::size_t(n) + i] += K[c][i + std::size_t(j) * n] * x[c * std::size_t(n) + j];
    return y;
  }

  // The solution of (I - K) x = b per component.
  Vec exact() const {
    Vec x(b.size());
    for (int c = 0; c < 3; ++c) {
      Vec A(std::size_t(n) * n);
      for (std::size_t e = 0; e < A.size(); ++e) A[e] = -K[c][e];
      for (int i = 0; i < n; ++i) A[i + std::size_t(i) * n] += 1.0;
      const Vec r(b.begin() + c * std::size_t(n), b.begin() + (c + 1) * std::size_t(n));
      const Vec y = dense_solve(n, A, r);
      std::copy(y.begin(), y.end(), x.begin() + c * std::size_t(n));
    }
    return x;
  }

  // The Galerkin solution of x = v1 + K x in the Krylov space of dimension
  // m generated from v1 (3n), per component.
  Vec galerkin(const Vec& v1, int m) const {
    Vec x(v1.size(), 0.0);
    for (int c = 0; c < 3; ++c) {
      const double* s = v1.data() + c * std::size_t(n);
      std::vector<Vec> Q;
      Vec q(s, s + n);
      for (int k = 0; k < m; ++k) {
        for (int pass = 0; pass < 2; ++pass)
          for (const Vec& p : Q) {
            const double d = dot(n, p.data(), q.data());
            for (int r = 0; r < n; ++r) q[r] -= d * p[r];
          }
        const double nr = std::sqrt(dot(n, q.data(), q.data()));
        for (double& e : q) e /= nr;
        Q.push_back(q);
        Vec kq(n, 0.0);
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) kq[i] += K[c][i + std::size_t(j) * n] * q[j];
        q = kq;
      }
      // Q^T (I - K) Q y = Q^T v1.
      Vec A(std::size_t(m) * m), r(m);
      for (int j = 0; j < m; ++j) {
        Vec kq(n, 0.0);
        for (int jj = 0; jj < n; ++jj)
          for (int i = 0; i < n; ++i) kq[i] += K[c][i + std::size_t(jj) * n] * Q[j][jj];
        for (int i = 0; i < m; ++i)
          A[i + std::size_t(j) * m] = dot(n, Q[i].data(), Q[j].data()) - dot(n, Q[i].data(), kq.data());
      }
      for (int i = 0; i < m; ++i) r[i] = dot(n, Q[i].data(), s);
      const Vec y = dense_solve(m, A, r);
      for (int i = 0; i < m; ++i)
        for (int e = 0; e < n; ++e) x[c * std::size_t(n) + e] += y[i] * Q[i][e];
    }
    return x;
  }
};

inline double max_abs_diff(const Vec& a, const Vec& b) {
  double d = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}
inline double max_abs(const Vec& a) {
  double d = 0.0;
  for (double x : a) d = std::max(d, std::abs(x));
  return d;
}

// The solvers' work records: unit opened direct on dir/name, records of
// `words` doubles.
inline void open_direct(const std::filesystem::path& dir, int unit, const std::string& name,
                        int words) {
  xal::io::OpenSpec s;
  s.form = xal::io::Form::Unformatted;
  s.access = xal::io::Access::Direct;
  s.reclen = std::int64_t(words) * 8;
  ASSERT_EQ(xal::io::open(unit, (dir / name).string(), s), 0);
}

// A history slot file (job.rl*, job.ro*) left in dir.
inline bool slot_files_left(const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("job.rl") || n.starts_with("job.ro")) return true;
  }
  return false;
}

}  // namespace synthop
