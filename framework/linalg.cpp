/*
 * Solves dense eigenvalue problems, LU systems and index sorts, and supplies small vector and
 * packed-matrix kernels on raw column-major arrays that the caller owns. The solver formulas count
 * from 1, so pointers are shifted by one or wrapped in small index lambdas. There are three
 * eigenvalue paths: eigql works alone, the LAPACK wrappers check the matrix or the returned info,
 * and tridhh must run before tridql, with eigsort ordering the result through idxsort. For linear
 * systems ludecomp comes first, and lusolve then reuses its factors and row order for as many
 * right-hand sides as needed, which is how invlu builds an inverse. Failures either stop the run
 * through fatalerr or come back in ier or info. The LAPACK packed path takes its work space from
 * the pool and must release exactly what it took.
 */
#include "framework/linalg.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fatal.h"
#include "framework/linalg_lapack.h"
#include "framework/pool.h"

namespace xal {

namespace {

// QL iterations allowed for one eigenvalue before eigql gives up; converging
// cases need a handful (typically 1 to 3).
constexpr int kEigqlMaxIter = 30;

// Fixed work array of eigsym for orders up to 3.
double eigsym_small_work[10];

}  // namespace

// ---- eigql -----------------------------------------------------------------

void eigql(int ld, int n, const double* A, double* E, double* Vp) {
  if (n < 1) return;
  double* d = E;
  auto V = [Vp, ld](int i, int j) -> double& { return Vp[(i - 1) + std::size_t(j - 1) * ld]; };
  auto Aij = [A, ld](int i, int j) { return A[(i - 1) + std::size_t(j - 1) * ld]; };

  if (n == 1) {
    d[0] = Aij(1, 1);
    V(1, 1) = 1.0;
    return;
  }
  // Lower triangle of A into V (nothing to do when V is A).
  if (static_cast<const double*>(Vp) != A) {
    // Only the lower triangle of A is read, so its upper part may hold anything. From here on V is
    // both the work matrix and the result.
    for (int j = 1; j <= n; ++j)
      for (int i = j; i <= n; ++i) V(i, j) = Aij(i, j);
  }

  std::vector<double> ev(n + 1, 0.0), pv(n, 0.0);
  double* e = ev.data() - 1;  // e(1..n): e(k) couples k and k+1
  double* p = pv.data();      // p(1..l) as p[0..l-1]

  // Householder reduction, row i of the lower triangle at a time. The
  // symmetric product s = A_l u and the rank-2 update of the leading l x l
  // lower triangle are the level-2 forms of the row/column dot products.
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    double* u = &V(i, 1);  // row i, stride ld
    const double f = V(i, l);
    double g = 0.0;
    // g sums the squares of all elements but the last. If it is zero the row is already
    // tridiagonal, so the else branch keeps f as the off-diagonal and stores d = 0 to mark that no
    // reflection was made.
    for (int k = 1; k <= l - 1; ++k) g += V(i, k) * V(i, k);
    double h = g + f * f;
    if (h >= 1e-200 && g > 0.0) {
      double sigma = std::sqrt(h);
      // Giving sigma the sign opposite to f makes f - sigma an addition of magnitudes, so no
      // digits cancel. For a row (3, 4): h = 25, sigma = -5, h becomes 25 + 20 = 45 and u = (3,
      // 9), whose squared length 90 is 2h as the reflection needs.
      if (f > 0.0) sigma = -sigma;
      h -= f * sigma;
      V(i, l) = f - sigma;
      // s = A_l u into p; column i above the diagonal keeps u/h.
      cblas_dsymv(CblasColMajor, CblasLower, l, 1.0, Vp, ld, u, ld, 0.0, p, 1);
      double F = 0.0;
      for (int j = 1; j <= l; ++j) {
        // Row i keeps u and column i gets u/h; the accumulation below needs both. F must take p
        // before its division by h on the next line.
        V(j, i) = V(i, j) / h;
        F += p[j - 1] * V(j, i);
        p[j - 1] /= h;
      }
      // Subtracting K u from p folds the two-sided product H A H into the single rank-2 update
      // that follows; without it the term quadratic in u would be lost.
      const double K = F / (h + h);
      cblas_daxpy(l, -K, u, ld, p, 1);
      // A_l := A_l - u p^T - p u^T (lower triangle).
      cblas_dsyr2(CblasColMajor, CblasLower, l, -1.0, u, ld, p, 1, Vp, ld);
      // d holds h only for now: the accumulation tests it as a flag and then replaces it with the
      // true diagonal element.
      d[i - 1] = h;
      e[i - 1] = sigma;
    } else {
      d[i - 1] = 0.0;
      e[i - 1] = f;
    }
  }

  // Accumulate the transformations.
  d[0] = V(1, 1);
  V(1, 1) = 1.0;
  for (int i = 2; i <= n; ++i) {
    const int l = i - 1;
    if (d[i - 1] > 0.0) {
      // g = Q_l^T u (u = row i), then Q_l := Q_l - (u/h) g^T.
      cblas_dgemv(CblasColMajor, CblasTrans, l, l, 1.0, Vp, ld, &V(i, 1), ld, 0.0, p, 1);
      cblas_dger(CblasColMajor, l, l, -1.0, &V(1, i), 1, p, 1, Vp, ld);
    }
    // Row and column i no longer serve as storage for u once the reflection is applied. They
    // become those of a unit matrix, so that the next, larger leading block starts out as a proper
    // orthogonal matrix.
    d[i - 1] = V(i, i);
    V(i, i) = 1.0;
    for (int j = 1; j <= l; ++j) {
      V(i, j) = 0.0;
      V(j, i) = 0.0;
    }
  }
  // The last row has no right neighbour, but the loop below reads e(l) for l = n as well.
  e[n] = 0.0;

  // Implicit QL with shifts. The loops continue while |e| > b, so a NaN
  // ends them instead of looping.
  double f = 0.0, b = 0.0;
  for (int l = 1; l <= n; ++l) {
    // The threshold only grows with l, so it is relative to the largest |d| + |e| met so far. The
    // scan for m then finds the first negligible coupling, and the sweeps work on rows l to m
    // alone.
    b = std::max(b, 1e-14 * (std::abs(d[l - 1]) + std::abs(e[l])));
    int m = l;
    while (m < n && !(std::abs(e[m]) <= b)) ++m;
    if (m > l) {
      int iter = 0;
      do {
        if (++iter > kEigqlMaxIter)
          fatalerr(1, "eigql", "no convergence of the QL iterations", l, kEigqlMaxIter);
        // The shift h is the eigenvalue of the leading 2 x 2 block that lies nearer to d(l). With
        // both diagonals 2 and e = 1: pp = 0, r = 1, h = 2 - 1 = 1, one of the exact values 1 and
        // 3. It is taken off all remaining diagonals, and f collects the sum.
        double g = d[l - 1];
        double pp = (d[l] - g) * 0.5 / e[l];
        double r = std::sqrt(pp * pp + 1.0);
        const double h = pp >= 0.0 ? g - e[l] / (pp + r) : g - e[l] / (pp - r);
        for (int k = l; k <= n; ++k) d[k - 1] -= h;
        f += h;
        pp = d[m - 1];
        double c = 1.0, s = 0.0;
        for (int i = m - 1; i >= l; --i) {
          g = c * e[i];
          const double hh = c * pp;
          // Dividing by the larger of the two keeps the ratio at most 1 in size, so its square
          // cannot overflow.
          if (std::abs(pp) >= std::abs(e[i])) {
            const double cc = e[i] / pp;
            r = std::sqrt(cc * cc + 1.0);
            e[i + 1] = s * pp * r;
            s = cc / r;
            c = 1.0 / r;
          } else {
            const double cc = pp / e[i];
            r = std::sqrt(cc * cc + 1.0);
            e[i + 1] = s * e[i] * r;
            s = 1.0 / r;
            c = cc / r;
          }
          pp = c * d[i - 1] - s * g;
          d[i] = hh + s * (c * g + s * d[i - 1]);
          // The eigenvector columns must take the same rotation as d and e, in the same order, or
          // they no longer belong to the values.
          cblas_drot(n, &V(1, i + 1), 1, &V(1, i), 1, c, s);
        }
        e[l] = s * pp;
        d[l - 1] = c * pp;
      } while (std::abs(e[l]) > b);
    }
    // Puts back every shift made so far. Later diagonals carry the same offset and get it back
    // when their own turn comes, with f grown by their own shifts.
    d[l - 1] += f;
  }

  // Ascending order; the first of equal values stays first.
  for (int i = 1; i < n; ++i) {
    int k = i;
    for (int j = i + 1; j <= n; ++j)
      if (d[j - 1] < d[k - 1]) k = j;
    if (k != i) {
      std::swap(d[i - 1], d[k - 1]);
      cblas_dswap(n, &V(1, i), 1, &V(1, k), 1);
    }
  }
}

// ---- LAPACK solvers --------------------------------------------------------

// LAPACK's handler for an illegal argument. The reference library's own
// ends the process with status 0; this one writes a warning and returns,
// so that the routine returns its negative INFO to the caller (as with
// OpenBLAS) and the caller decides.
extern "C" void xerbla_(const char* srname, const int* info, std::size_t len) {
  // A Fortran name arrives padded with blanks and without a terminating null, so its length has to
  // come from the separate argument.
  std::string name(srname, len);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const std::string msg =
      " illegal value of argument " + std::to_string(*info) + " of LAPACK routine " + name;
  if (ivalexf(key::iout)) {
    warnmsg(" LAPACK warning", msg);
  } else {
    std::fputs((msg + "\n").c_str(), stderr);
    std::fflush(stderr);
  }
}

void eigsym(double* A, int n, double* W, double* /*spare*/, double* E, int& info) {
  const char jobz = 'V', uplo = 'U';
  int lwork;
  double* work;
  // DSYEV needs at least 3n - 1 words of work space. From n = 4 on, n * n covers that (16 against
  // 11), but for n = 2 it would give 4 where 5 are needed. Small orders therefore use the fixed
  // array and leave W untouched. The eigenvectors replace A, and info goes back to the caller
  // unchecked.
  if (n <= 3) {
    lwork = 10;
    work = eigsym_small_work;
  } else {
    lwork = n * n;
    work = W;
  }
  dsyev_(&jobz, &uplo, &n, A, &n, E, work, &lwork, &info, 1, 1);
}

namespace {

// A value that is no number would only show as too few eigenvalues.
void check_finite(const char* routine, const double* P, std::size_t np, int n) {
  for (std::size_t q = 0; q < np; ++q)
    if (!std::isfinite(P[q]))
      fatalerr(3, routine, "the matrix to diagonalise holds a value that is not a finite number (element)",
               std::int64_t(q) + 1, n);
}

void dspevx_call(const char* routine, char range, double* P, double* Z, double* E, int n,
                 int m) {
  // P holds the packed triangle, n(n + 1)/2 elements, and is checked first because DSPEVX
  // overwrites it.
  check_finite(routine, P, std::size_t(n) * std::size_t(n + 1) / 2, n);
  double vl = 0.0;
  getrval(key::zero, vl);
  double vu = vl;
  const int il = 1, iu = m;
  // With range 'A' and a zero tolerance DSPEVX can take the QL route for the whole spectrum. A
  // selected range goes through bisection, where twice the safe minimum asks for the most accurate
  // values.
  const double abstol = range == 'I' ? 2.0 * dlamch_("S", 1) : 0.0;
  int iw, iiw, ifl;
  getmem(8 * n, iw);
  getmem(5 * n, iiw);
  getmem(n, ifl);
  // The integer work areas are word requests that hold integer arrays.
  int* iwork = pool_start_ints(iiw, 5 * PoolWord(n)).data();
  int* ifail = pool_start_ints(ifl, n).data();
  // DSPEVX may write all n words of its eigenvalue array (it keeps
  // eigenvalues it discards later there); for m < n they go to the pool and
  // only the m wanted are copied into E.
  int iev = 0;
  if (m < n) getmem(n, iev);
  double* w = m < n ? bl(iev) : E;
  const char jobz = 'V', uplo = 'U';
  int found = 0, info = 0;
  dspevx_(&jobz, &range, &uplo, &n, P, &vl, &vu, &il, &iu, &abstol, &found, w, Z, &n, bl(iw),
          iwork, ifail, &info, 1, 1, 1);
  // The copy has to come before relmem, since w lies in the pool when m < n. The release count
  // must match the getmem calls above: three, plus one for the eigenvalue array.
  if (m < n) std::memcpy(E, w, sizeof(double) * std::size_t(m));
  relmem(m < n ? 4 : 3);
  if (info != 0)
    fatalerr(1, routine, "DSPEVX failed: info, eigenvalues found", info, found);
  if (found != m)
    fatalerr(2, routine, "DSPEVX found fewer eigenvalues than wanted", found, m);
}

}  // namespace

void eigselpk(double* P, double* Z, double* E, int n, int m) {
  // Delivers the m lowest eigenvalues. An m above n is an illegal index range for DSPEVX: xerbla_
  // reports it, and the negative info then ends the run.
  if (n < 1 || m < 1) return;
  dspevx_call("eigselpk", 'I', P, Z, E, n, m);
}

void eigallpk(double* P, double* Z, double* E, int n) {
  if (n < 1) return;
  dspevx_call("eigallpk", 'A', P, Z, E, n, n);
}

void eigselsq(double* A, double* Z, double* E, int n, int m) {
  if (n < 1 || m < 1) return;
  // The whole square is checked, although DSYEVR is told to use only the upper triangle; a bad
  // value below the diagonal stops the run too. A is destroyed by the solver.
  check_finite("eigselsq", A, std::size_t(n) * std::size_t(n), n);
  const char range = m < n ? 'I' : 'A';
  const double vl = 0.0, vu = 0.0, abstol = m < n ? 2.0 * dlamch_("S", 1) : 0.0;
  const int il = 1, iu = m;
  std::vector<double> w(static_cast<std::size_t>(n));
  std::vector<int> isuppz(2 * std::size_t(n));
  // Lengths of -1 turn the first call into a size query that only fills query and iquery. The
  // second call does the work; the lower bounds 26n and 10n are the least that DSYEVR accepts.
  int found = 0, info = 0, lwork = -1, liwork = -1, iquery = 0;
  double query = 0.0;
  dsyevr_("V", &range, "U", &n, A, &n, &vl, &vu, &il, &iu, &abstol, &found, w.data(), Z, &n, isuppz.data(), &query,
          &lwork, &iquery, &liwork, &info, 1, 1, 1);
  lwork = std::max(int(query), 26 * n);
  liwork = std::max(iquery, 10 * n);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  std::vector<int> iwork(static_cast<std::size_t>(liwork));
  dsyevr_("V", &range, "U", &n, A, &n, &vl, &vu, &il, &iu, &abstol, &found, w.data(), Z, &n, isuppz.data(),
          work.data(), &lwork, iwork.data(), &liwork, &info, 1, 1, 1);
  if (info != 0) fatalerr(1, "eigselsq", "DSYEVR failed: info, eigenvalues found", info, found);
  if (found != m) fatalerr(2, "eigselsq", "DSYEVR found fewer eigenvalues than wanted", found, m);
  std::memcpy(E, w.data(), sizeof(double) * std::size_t(m));
}

// ---- second tridiagonal solver -------------------------------------------

void tridhh(double* Ap, int n, double* d, double* e) {
  if (n < 1) return;
  auto A = [Ap, n](int i, int j) -> double& { return Ap[(i - 1) + std::size_t(j - 1) * n]; };
  // d, e indexed from 1.
  double* D = d - 1;
  double* Ee = e - 1;
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    double h = 0.0;
    if (l > 1) {
      double scale = 0.0;
      for (int k = 1; k <= l; ++k) scale += std::abs(A(i, k));
      // Nothing to eliminate in this row. h stays 0, which later tells the accumulation to skip
      // it.
      if (scale == 0.0) {
        Ee[i] = A(i, l);
      } else {
        for (int k = 1; k <= l; ++k) {
          // Scaling by the row's absolute sum keeps the squares from overflowing or vanishing. For
          // (3, 4): scale = 7, h = 25/49, g = -5/7, and scale * g gives back the off-diagonal -5.
          // The vector needs no unscaling, as the factor cancels in u u^T / h.
          A(i, k) /= scale;
          h += A(i, k) * A(i, k);
        }
        double f = A(i, l);
        const double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        Ee[i] = scale * g;
        h -= f * g;
        A(i, l) = f - g;
        f = 0.0;
        for (int j = 1; j <= l; ++j) {
          A(j, i) = A(i, j) / h;
          double s = 0.0;
          // Two loops, because only the lower triangle is current: row j up to the diagonal, then
          // column j below it.
          for (int k = 1; k <= j; ++k) s += A(j, k) * A(i, k);
          for (int k = j + 1; k <= l; ++k) s += A(k, j) * A(i, k);
          // Elements 1 to l of e are still free at this stage and serve as scratch for the
          // product; e(i) is already final.
          Ee[j] = s / h;
          f += Ee[j] * A(i, j);
        }
        const double hh = f / (h + h);
        for (int j = 1; j <= l; ++j) {
          const double uj = A(i, j);
          const double qj = Ee[j] - hh * uj;
          // e(j) must be updated before the inner loop, which reads e(k) up to k = j and expects
          // the corrected values there.
          Ee[j] = qj;
          for (int k = 1; k <= j; ++k) A(j, k) -= uj * Ee[k] + qj * A(i, k);
        }
      }
    } else {
      Ee[i] = A(i, l);
    }
    D[i] = h;
  }
  // A zero here makes the loop below skip the reflection for i = 1. In the result e(i) couples
  // rows i - 1 and i, so e(1) is unused.
  D[1] = 0.0;
  Ee[1] = 0.0;
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    // A nonzero D(i) is the h of a reflection. It is applied to the leading l x l block from the u
    // in row i and the u/h in column i, after which D(i) takes the diagonal element.
    if (D[i] != 0.0) {
      for (int j = 1; j <= l; ++j) {
        double g = 0.0;
        for (int k = 1; k <= l; ++k) g += A(i, k) * A(k, j);
        for (int k = 1; k <= l; ++k) A(k, j) -= g * A(k, i);
      }
    }
    D[i] = A(i, i);
    A(i, i) = 1.0;
    for (int j = 1; j <= l; ++j) A(j, i) = A(i, j) = 0.0;
  }
}

void tridql(double* d, double* e, int n, double* Zp, int& ier) {
  ier = 0;
  if (n < 1) return;
  auto Z = [Zp, n](int i, int j) -> double& { return Zp[(i - 1) + std::size_t(j - 1) * n]; };
  double* D = d - 1;
  double* Ee = e - 1;
  // tridhh stores the coupling of rows i - 1 and i in e(i); the sweeps want it in e(i - 1). The
  // array e is destroyed. Z must hold the transformation from tridhh on entry, or a unit matrix if
  // the input was tridiagonal from the start.
  for (int i = 2; i <= n; ++i) Ee[i - 1] = Ee[i];
  Ee[n] = 0.0;
  for (int l = 1; l <= n; ++l) {
    int iter = 0;
    for (;;) {
      int m = l;
      for (; m < n; ++m) {
        const double dd = std::abs(D[m]) + std::abs(D[m + 1]);
        // The coupling counts as zero once adding it no longer changes the sum of its neighbours:
        // with dd = 2, a value of 1e-17 vanishes in the rounding.
        if (std::abs(Ee[m]) + dd == dd) break;
      }
      if (m == l) break;
      // The limit holds for each eigenvalue separately. Unlike eigql this solver does not stop the
      // run; with ier = -1 the values and vectors are left half converged.
      if (iter == 50) {
        ier = -1;
        return;
      }
      ++iter;
      double g = (D[l + 1] - D[l]) / (2.0 * Ee[l]);
      double r = std::sqrt(g * g + 1.0);
      // r takes the sign of g, so g + r cannot cancel. The shift enters only through the starting
      // g and is never subtracted from the diagonal, so there is nothing to add back at the end.
      if (g < 0.0) r = -r;
      g = D[m] - D[l] + Ee[l] / (g + r);
      double s = 1.0, c = 1.0, p = 0.0;
      for (int i = m - 1; i >= l; --i) {
        const double f = s * Ee[i];
        const double b = c * Ee[i];
        if (std::abs(f) < std::abs(g)) {
          const double t = f / g;
          r = std::sqrt(t * t + 1.0);
          Ee[i + 1] = g * r;
          c = 1.0 / r;
          s = t * c;
        } else {
          const double t = g / f;
          r = std::sqrt(t * t + 1.0);
          Ee[i + 1] = f * r;
          s = 1.0 / r;
          c = t * s;
        }
        g = D[i + 1] - p;
        r = (D[i] - g) * s + 2.0 * c * b;
        p = s * r;
        D[i + 1] = g + p;
        g = c * r - b;
        for (int k = 1; k <= n; ++k) {
          const double w = Z(k, i + 1);
          Z(k, i + 1) = s * Z(k, i) + c * w;
          Z(k, i) = c * Z(k, i) - s * w;
        }
      }
      // Closes the sweep: the correction left over goes into D(l), and the next pass searches for
      // m afresh because the block may have split.
      D[l] -= p;
      Ee[l] = g;
      Ee[m] = 0.0;
    }
  }
  ier = 0;
}

void eigsort(int n, double* E, double* V, double* W, int* idx) {
  if (n < 1) return;
  // W needs n * n elements. It first holds the old eigenvalues and then the old vectors, so E must
  // be complete before V is copied over it. idx returns the 1-based old position of each sorted
  // value.
  idxsort(n, E, idx);
  std::memcpy(W, E, sizeof(double) * n);
  for (int k = 0; k < n; ++k) E[k] = W[idx[k] - 1];
  const std::size_t nn = std::size_t(n) * n;
  std::memcpy(W, V, sizeof(double) * nn);
  for (int k = 0; k < n; ++k)
    std::memcpy(V + std::size_t(k) * n, W + std::size_t(idx[k] - 1) * n, sizeof(double) * n);
}

// ---- LU ----------------------------------------------------------------------

void ludecomp(double* Ap, int n, double* vv, int* indx, int& d, int& ier) {
  auto A = [Ap, n](int i, int j) -> double& { return Ap[(i - 1) + std::size_t(j - 1) * n]; };
  d = 1;
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    for (int j = 1; j <= n; ++j) big = std::max(big, std::abs(A(i, j)));
    // A row of nearly nothing but zeros means a singular matrix. This scan ends before any element
    // is changed, so A is still intact when ier = -1 comes back.
    if (big < 1e-20) {
      ier = -1;
      return;
    }
    vv[i - 1] = 1.0 / big;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      double sum = A(i, j);
      for (int k = 1; k < i; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
    }
    double best = 0.0;
    int imax = j;
    for (int i = j; i <= n; ++i) {
      double sum = A(i, j);
      for (int k = 1; k < j; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
      // Pivots are compared relative to the largest element of their original row, so multiplying
      // one equation by a large factor does not win it the pivot. Among equal merits the last row
      // is taken.
      const double merit = vv[i - 1] * std::abs(sum);
      if (merit >= best) {
        best = merit;
        imax = i;
      }
    }
    if (imax != j) {
      // Whole rows are exchanged, including the multipliers already stored, as lusolve relies on
      // when it replays indx. Row j is finished with its scale factor, so only the one for imax
      // has to be kept.
      for (int k = 1; k <= n; ++k) std::swap(A(imax, k), A(j, k));
      d = -d;
      vv[imax - 1] = vv[j - 1];
    }
    indx[j - 1] = imax;
    // An exactly zero pivot is replaced so that the division can go on, and ier stays 0. For rows
    // (1, 2) and (2, 4) the second pivot is 2 - 0.5 * 4 = 0 and becomes 1e-20.
    if (A(j, j) == 0.0) A(j, j) = 1e-20;
    if (j < n) {
      const double inv = 1.0 / A(j, j);
      for (int i = j + 1; i <= n; ++i) A(i, j) *= inv;
    }
  }
  ier = 0;
}

void lusolve(const double* Ap, int n, const int* indx, double* bp) {
  auto A = [Ap, n](int i, int j) { return Ap[(i - 1) + std::size_t(j - 1) * n]; };
  double* b = bp - 1;
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    const int ip = indx[i - 1];
    double sum = b[ip];
    b[ip] = b[i];
    // ii marks the first nonzero element of the permuted right-hand side; the products before it
    // would all be zero. This pays off for the unit columns that invlu passes in. There is no
    // division, since the lower factor has a unit diagonal.
    if (ii != 0) {
      for (int j = ii; j < i; ++j) sum -= A(i, j) * b[j];
    } else if (sum != 0.0) {
      ii = i;
    }
    b[i] = sum;
  }
  for (int i = n; i >= 1; --i) {
    double sum = b[i];
    for (int j = i + 1; j <= n; ++j) sum -= A(i, j) * b[j];
    b[i] = sum / A(i, i);
  }
}

void unitmat(int n, double s, double* B) {
  if (n < 1) return;
  rzero(B, n * n);
  for (int i = 0; i < n; ++i) B[i + std::size_t(i) * n] = s;
}

void invlu(double* A, int n, double* vv, int* indx, double* B, int& ier) {
  int d = 0;
  // A is left holding its LU factors. If the factorisation reports an error, B is not touched.
  ludecomp(A, n, vv, indx, d, ier);
  if (ier != 0) return;
  unitmat(n, 1.0, B);
  for (int j = 0; j < n; ++j) lusolve(A, n, indx, B + std::size_t(j) * n);
}

// ---- idxsort -------------------------------------------------------------------

void idxsort(int n, const double* vp, int* idxp) {
  if (n < 1) return;
  const double* v = vp - 1;
  int* idx = idxp - 1;
  for (int i = 1; i <= n; ++i) idx[i] = i;
  // The method depends on the size: insertion below 50, Shell sort below 500, heap sort from there
  // on. v itself is never moved. The insertion branch keeps equal values in their original order;
  // the other two do not promise that.
  if (n < 50) {
    for (int j = 2; j <= n; ++j) {
      const double a = v[j];
      int i = j - 1;
      while (i >= 1 && v[idx[i]] > a) {
        idx[i + 1] = idx[i];
        --i;
      }
      idx[i + 1] = j;
    }
  } else if (n < 500) {
    // Pass count from ln(n) in single precision, as the gap halves to 1.
    const float lnn = std::log(static_cast<float>(n));
    // The last pass must run with gap 1 or the result is not fully sorted. For n = 100, 6.64 is
    // cut to 6 passes with gaps 50, 25, 12, 6, 3, 1. The small addend guards exact powers of two
    // against being rounded down one pass short.
    const int passes = static_cast<int>(lnn * (1.0f / 0.69314718f) + 1e-5f);
    int g = n;
    for (int pass = 0; pass < passes; ++pass) {
      g /= 2;
      for (int j = 1; j <= n - g; ++j) {
        if (v[idx[j + g]] < v[idx[j]]) {
          std::swap(idx[j], idx[j + g]);
          int k = j - g;
          while (k >= 1 && v[idx[k + g]] < v[idx[k]]) {
            std::swap(idx[k], idx[k + g]);
            k -= g;
          }
        }
      }
    }
  } else {
    // While l > 1 the heap is being built from the middle down. After that each round moves the
    // largest remaining entry from the top to position r and sifts the displaced one, t, down into
    // its place.
    int l = n / 2 + 1, r = n;
    for (;;) {
      int t;
      if (l > 1) {
        --l;
        t = idx[l];
      } else {
        t = idx[r];
        idx[r] = idx[1];
        --r;
        if (r == 1) {
          idx[1] = t;
          return;
        }
      }
      const double q = v[t];
      int i = l, j = 2 * l;
      while (j <= r) {
        if (j < r && v[idx[j]] < v[idx[j + 1]]) ++j;
        if (q < v[idx[j]]) {
          idx[i] = idx[j];
          i = j;
          j *= 2;
        } else {
          j = r + 1;
        }
      }
      idx[i] = t;
    }
  }
}

// ---- vector family -------------------------------------------------------------

void cpyd(int n, const double* x, double* y) {
  if (n > 0 && x != y) std::memmove(y, x, sizeof(double) * std::size_t(n));
}

void rzero(double* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = 0.0;
}

void vecadd3(int n, const double* a, const double* b, double* c) {
  for (int i = 0; i < n; ++i) c[i] = a[i] + b[i];
}

void vecsub3(int n, const double* a, const double* b, double* c) {
  for (int i = 0; i < n; ++i) c[i] = a[i] - b[i];
}

void addvec(const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] += x[i];
}

void axpyv(const double* x, double s, double* y, int n) {
  if (n > 0) cblas_daxpy(n, s, x, 1, y, 1);
}

void scalv(double* x, double s, int n) {
  if (n > 0) cblas_dscal(n, s, x, 1);
}

void transq(double* A, int n) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i < j; ++i)
      std::swap(A[(i - 1) + std::size_t(j - 1) * n], A[(j - 1) + std::size_t(i - 1) * n]);
}

void tri2sq(const double* P, double* A, double f, int n) {
  if (n < 1) return;
  const double af = std::abs(f);
  std::size_t pos = 0;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= i; ++k) {
      // The lower part gets f * w and the upper part |f| * w. So f = 1 unpacks a symmetric matrix,
      // while f = -1 gives an antisymmetric one, whose diagonal is cleared by dfac = 0.
      const double w = P[pos++];
      A[(i - 1) + std::size_t(k - 1) * n] = f * w;
      A[(k - 1) + std::size_t(i - 1) * n] = af * w;
    }
  const double dfac = (f + af) / 2.0;
  for (int i = 0; i < n; ++i) A[i + std::size_t(i) * n] *= dfac;
}

void trprodpk(const double* P, const double* Q, int n, double& t) {
  t = 0.0;
  if (n < 1) return;
  const int nt = n * (n + 1) / 2;
  double diag = 0.0;
  for (int i = 1; i <= n; ++i) {
    const int ii = i * (i + 1) / 2 - 1;
    diag += P[ii] * Q[ii];
  }
  // Each packed off-diagonal element stands for two in the full matrix, but a diagonal one for
  // itself only. With P = (1, 2, 3) and Q = (1, 1, 1): 2 * 6 - 4 = 8.
  t = 2.0 * cblas_ddot(nt, P, 1, Q, 1) - diag;
}

void atbdot(const double* A, const double* B, double* C, int m, int nc, int k) {
  if (m < 1 || nc < 1) return;
  // With no rows to sum over the product is zero, and C still has to be set. BLAS would reject the
  // leading dimension k = 0.
  if (k < 1) {
    std::fill(C, C + std::size_t(m) * nc, 0.0);
    return;
  }
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, m, nc, k, 1.0, A, k, B, k, 0.0, C, m);
}

// The packed lower triangle by rows is the upper triangle by columns.
void pkmatvec(const double* P, const double* x, double* y, int n) {
  if (n < 1) return;
  cblas_dspmv(CblasColMajor, CblasUpper, n, 1.0, P, x, 1, 0.0, y, 1);
}

void atxrows(const double* A, int i0, int m, const double* x, double* y, int k) {
  // i0 counts from 1, and only y(i0) to y(i0 + m - 1) are written, so separate row blocks can fill
  // one y.
  for (int i = i0; i < i0 + m; ++i) {
    double s = 0.0;
    for (int j = 1; j <= k; ++j) s += A[(j - 1) + std::size_t(i - 1) * k] * x[j - 1];
    y[i - 1] = s;
  }
}

void atbblk(const double* A, int i0, int ni, const double* B, int j0, int nj, double* C, int k) {
  for (int j = j0; j < j0 + nj; ++j)
    for (int i = i0; i < i0 + ni; ++i) {
      double s = 0.0;
      for (int l = 1; l <= k; ++l)
        s += A[(l - 1) + std::size_t(i - 1) * k] * B[(l - 1) + std::size_t(j - 1) * k];
      // C is stored with leading dimension k, not with the number of rows as in atbdot, so i0 + ni
      // - 1 must not exceed k.
      C[(i - 1) + std::size_t(j - 1) * k] = s;
    }
}

}  // namespace xal
