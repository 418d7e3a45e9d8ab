/*
 * Picks up to four atoms per correlated orbital whose basis functions reproduce it, and writes
 * those functions as its domain. lmweakdom loads the overlap and the shell table and passes them
 * to lmdomfit, which adds atoms until the residual falls below a limit or the slots run out. The
 * residual comes from lmp_completeness, a small linear solve by Householder reduction and back
 * substitution.
 */
#include "mp2/local/lmweakdom.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/tapes.h"

namespace xal {

// Reduces A to upper triangular form by reflections and applies the same ones to b, both in place,
// so the solution of A x = b is unchanged.
void lmhouse(double* A, int lda, int n, double* b) {
  const std::size_t ld = std::size_t(lda);
  std::vector<double> v(std::size_t(std::max(n, 1)));
  for (int j = 0; j < n; ++j) {
    const int m = n - j;
    double* col = A + std::size_t(j) + ld * std::size_t(j);
    const int p = int(cblas_idamax(m, col, 1));
    const double big = std::fabs(col[p]);
    if (big == 0.0) continue;
    // Scaling by the largest element keeps the squares in the norm from overflowing or
    // underflowing; the reflection depends only on the direction of v.
    for (int r = 0; r < m; ++r) v[std::size_t(r)] = col[r] / big;
    const double s = cblas_dnrm2(m, v.data(), 1);
    const double vj = v[0];
    // Adding s with the sign of vj avoids cancellation. For the column (3, 4), v = (0.75, 1), s =
    // 1.25, v[0] becomes 2 and beta 0.4, and the reflection turns the column into (-5, 0).
    v[0] = vj >= 0.0 ? vj + s : vj - s;
    const double beta = 1.0 / (s * (s + std::fabs(vj)));
    for (int c = 0; c < n; ++c) {
      double* w = A + std::size_t(j) + ld * std::size_t(c);
      const double d = beta * cblas_ddot(m, v.data(), 1, w, 1);
      cblas_daxpy(m, -d, v.data(), 1, w, 1);
    }
    double* w = b + j;
    const double d = beta * cblas_ddot(m, v.data(), 1, w, 1);
    cblas_daxpy(m, -d, v.data(), 1, w, 1);
  }
}

// Works by columns: once x[i] is known, its multiple of column i is taken from the entries above.
// Only the upper triangle is read, and its diagonal must be nonzero.
void lmbacksub(const double* A, int lda, int n, const double* b, double* x) {
  const std::size_t ld = std::size_t(lda);
  std::copy(b, b + n, x);
  for (int i = n - 1; i >= 1; --i) {
    x[i] /= A[std::size_t(i) + ld * std::size_t(i)];
    cblas_daxpy(i, -x[i], A + ld * std::size_t(i), 1, x, 1);
  }
  if (n >= 1) x[0] /= A[0];
}

void lmlsqsolve(double* A, int lda, int n, double* b, double* x) {
  lmhouse(A, lda, n, b);
  lmbacksub(A, lda, n, b, x);
}

// Returns the squared norm of the part of c that the functions f (0-based) cannot represent in the
// metric S. The leading 1 stands for c^T S c, so c must be normalised; an empty set leaves the
// full 1.
double lmp_completeness(const double* S, int ncf, const double* c, std::span<const int> f) {
  const int m = int(f.size());
  if (m == 0) return 1.0;
  const std::size_t nf = std::size_t(ncf), mm = std::size_t(m);
  std::vector<double> A(mm * mm), b(mm), b0(mm), x(mm);
  for (std::size_t p = 0; p < mm; ++p) {
    b[p] = cblas_ddot(ncf, S + nf * std::size_t(f[p]), 1, c, 1);
    for (std::size_t q = 0; q < mm; ++q) A[p + mm * q] = S[std::size_t(f[p]) + nf * std::size_t(f[q])];
  }
  // The solve overwrites b, and the final product needs the original.
  b0 = b;
  lmlsqsolve(A.data(), m, m, b.data(), x.data());
  return 1.0 - cblas_ddot(m, b0.data(), 1, x.data(), 1);
}

void lmdomfit(const double* S, const double* C, const int* inx, int ncs, int ncf, int na, int ncorr,
              std::span<std::int16_t> lists, std::span<std::int16_t> sizes, std::vector<std::array<int, 4>>& slots,
              int prin) {
  const std::size_t nf = std::size_t(ncf);
  // the functions of each atom, in shell order
  std::vector<std::vector<int>> fun(std::size_t(na) + 1);
  for (int s = 0; s < ncs; ++s) {
    const int atom = inx[12 * s + 1];
    // Functions are 0-based and the upper bound is exclusive: with 4 in entry 10 and 7 in entry 9
    // the shell holds 4, 5 and 6.
    for (int f = inx[12 * s + 10]; f < inx[12 * s + 9]; ++f) fun[std::size_t(atom)].push_back(f);
  }
  // extra is a trial atom added to the set. It must not be in the set already, because repeated
  // functions would make the block singular; the callers skip such atoms.
  const auto residual = [&](const double* c, const std::array<int, 4>& set, int extra) {
    std::vector<int> f;
    for (int a : set)
      if (a > 0) f.insert(f.end(), fun[std::size_t(a)].begin(), fun[std::size_t(a)].end());
    if (extra > 0) f.insert(f.end(), fun[std::size_t(extra)].begin(), fun[std::size_t(extra)].end());
    return lmp_completeness(S, ncf, c, f);
  };
  // The atom's own block of c^T S c, without the overlap to other atoms. It can be negative.
  const auto weight = [&](const double* c, int atom) {
    double p = 0.0;
    for (int a : fun[std::size_t(atom)])
      for (int b : fun[std::size_t(atom)]) p += c[a] * c[b] * S[std::size_t(a) + nf * std::size_t(b)];
    return p;
  };
  const auto in = [](const std::array<int, 4>& set, int a) { return std::find(set.begin(), set.end(), a) != set.end(); };
  constexpr double kDone = 0.02;
  slots.assign(std::size_t(ncorr), {0, 0, 0, 0});
  int maxdom = 0;
  if (prin >= 2) io::write_line(6, fmt::ld({"Local domains for weak pairs:"}));
  for (int k = 0; k < ncorr; ++k) {
    const double* c = C + nf * std::size_t(k);
    std::array<int, 4>& sl = slots[std::size_t(k)];
    double best = 1.0;
    for (int A = 1; A <= na; ++A) {
      const double r = residual(c, {0, 0, 0, 0}, A);
      if (r < best) {
        best = r;
        sl[0] = A;
      }
    }
    if (best >= kDone) {
      for (int B = 1; B <= na; ++B) {
        if (B == sl[0]) continue;
        const double r = residual(c, {sl[0], 0, 0, 0}, B);
        if (r < best) {
          best = r;
          sl[1] = B;
        }
      }
      // The third and fourth atoms are chosen by weight, not by trial fits. A fit runs only when a
      // weight reaches the largest so far: weights 0.1, 0.3, 0.2 cause two, and best ends as the
      // residual with the second atom.
      for (int slot = 2; slot <= 3 && best >= kDone; ++slot) {
        double pmax = 0.0;
        for (int A = 1; A <= na; ++A) {
          if (in(sl, A)) continue;
          const double p = weight(c, A);
          if (p >= pmax) {
            pmax = p;
            std::array<int, 4> base = sl;
            // The slot may still hold the previous candidate, which must not enter the fit of the
            // new one.
            base[std::size_t(slot)] = 0;
            best = residual(c, base, A);
            sl[std::size_t(slot)] = A;
          }
        }
      }
    }
    // the domain: every function of the chosen atoms, ascending
    std::vector<std::int16_t> mark(nf, 0);
    for (int a : sl)
      if (a > 0)
        for (int f : fun[std::size_t(a)]) mark[std::size_t(f)] = 1;
    // Scanning the marks gives ascending numbers whatever the order of the slots. They are stored
    // 1-based in 16 bits, so ncf may not exceed 32767.
    std::int16_t* col = lists.data() + nf * std::size_t(k);
    int n = 0;
    for (std::size_t f = 0; f < nf; ++f)
      if (mark[f]) col[n++] = std::int16_t(f + 1);
    sizes[std::size_t(k)] = std::int16_t(n);
    maxdom = std::max(maxdom, n);
    if (prin >= 2) {
      io::write_line(6, fmt::ld({"Correlated MO no: ", k + 1, " Atoms contributing: ", sl[0], sl[1], sl[2], sl[3],
                                 " dimension", n}));
      if (prin >= 3) {
        std::vector<fmt::FArg> row;
        for (int q = 0; q < n; ++q) row.emplace_back(int(col[q]));
        io::write_line(6, fmt::ld(std::span<const fmt::FArg>(row)));
      }
    }
  }
  if (prin >= 2) io::write_line(6, fmt::ld({"Max domain size: ", maxdom}));
}

void lmweakdom(const double* occu, int ncorr, std::span<std::int16_t> lists, std::span<std::int16_t> sizes, int prin) {
  const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs), na = getivalf("na");
  const std::size_t nf = std::size_t(ncf);
  std::vector<double> sp(nf * (nf + 1) / 2), S(nf * nf);
  REA(sp.data(), int(sp.size()), 1, "s matrix");
  tri2sq(sp.data(), S.data(), 1.0, ncf);
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  std::vector<std::array<int, 4>> slots;
  lmdomfit(S.data(), occu, inx, ncs, ncf, na, ncorr, lists, sizes, slots, prin);
}

}  // namespace xal
