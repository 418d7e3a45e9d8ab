// Q-function tables, series terms, Bessel-series sums and scaled Bessel
// values of the semi-local radial integrals.
#include <algorithm>
#include <cmath>

#include "ecp/ecptables.h"
#include "ecp/radial.h"
#include "framework/fatal.h"

namespace xal {

namespace {
constexpr double kTol = 1e-14;
}

// Row n holds the power n + m. Rows up to 3 come straight from DoQ12f; each later row needs the
// rows two and four before it in the same column. A call with nfirst above 3 therefore relies on
// rows nfirst - 4 to nfirst - 1 having been filled for the same k and m. Entries with n + lam odd
// are left untouched.
void recq1(int lmax, int m, int nfirst, int nlast, double k, int ndim, double* Q) {
  if (ndim < nlast) fatalerr(1, "recq1", "Maximum n value exceeded:", nlast, ndim);
  const long ld = ndim + 1;
  for (int n = nfirst; n <= 3 && n <= nlast; ++n)
    for (int lam = n & 1; lam <= lmax; lam += 2) DoQ12f(n + m, lam, k, 1.0, Q[n + lam * ld]);
  const double k24 = k * k / 4.0;
  for (int n = std::max(nfirst, 4); n <= nlast; ++n) {
    const double N = double(n + m);
    // With k = 0, m = 0, lam = 0 and n = 4 the second term vanishes and Q(4) = 1.5 Q(2), the ratio
    // of the Gaussian moments 3 sqrt(pi)/8 and sqrt(pi)/4.
    for (int lam = n & 1; lam <= lmax; lam += 2)
      Q[n + lam * ld] = (k24 + N - 2.5) * Q[n - 2 + lam * ld] +
                        0.25 * (double(lam) - N + 4.0) * (N + double(lam) - 3.0) * Q[n - 4 + lam * ld];
  }
}

void Csumterm(int j0, int j1, double x, double* t, int jmax) {
  if (j1 > jmax) fatalerr(1, "Csumterm", "Maximum number of terms exceeded", j1, jmax);
  if (j0 < 0) fatalerr(2, "Csumterm", "Improper call", j0, 0);
  const double c = 0.5 * x * x;
  int start = j0;
  // A start at 0 seeds the recurrence; a later start continues from t[j0 - 1], which must belong
  // to the same x. For x = 2, c = 2 and t runs 1, 2, 2, 4/3.
  if (j0 == 0) {
    t[0] = 1.0;
    start = 1;
  }
  for (int j = start; j <= j1; ++j) t[j] = t[j - 1] * c / double(j);
}

// jcur and ncur are the last filled term of t and row of Q. They are updated here, so calls with
// the same x and k reuse earlier work; a new x or k needs fresh tables and counters. The first two
// terms are summed without a check, so t[1] and the rows l1 + m and l1 + m + 2 must be present on
// entry.
void Sumsp(int m, int m2, int l1, int lam, double x, double k, int nstep, int& jcur, int jmax,
           double* t, int& ncur, int lmax, int ndim, double* Q, double& S) {
  if (l1 > 20) fatalerr(1, "Sumsp", "Maximum l1 value exceeded ", l1, 20);
  const long ld = ndim + 1;
  const double* q = Q + lam * ld;
  const int n0 = l1 + m;
  // 1/(2 l1 + 2j + 1)!! from the table, then one factor a term.
  double inv = ecptab::kInvDfact[2 * l1 + 1];
  S = q[n0] * inv;
  inv /= double(2 * l1 + 3);
  S += t[1] * q[n0 + 2] * inv;
  int j = 1;
  auto add = [&](double term) { S += term; return std::abs(term / S) < kTol; };
  // Terms up to J can be read from both tables without extending either.
  const int J = std::min((ncur - (n0 + 2)) / 2, jcur);
  for (j = 2; j <= J; ++j) {
    inv /= double(2 * l1 + 2 * j + 1);
    if (add(t[j] * q[n0 + 2 * j] * inv)) return;
  }
  // Terms 0 and 1 are already in S, so the sum resumes after j = 1 even when J is smaller.
  j = std::max(J, 1);
  for (;;) {
    const int nj = n0 + 2 * j;
    // The block must fit the rows left in Q and the terms left in t; once either is used up, c <=
    // 0 and the unstored recursion below takes over.
    const int c = std::min({(ndim - nj) / 2, jmax - j, nstep});
    if (c <= 0) break;
    if (jcur < j + c) {
      Csumterm(jcur + 1, j + c, x, t, jmax);
      jcur = j + c;
    }
    if (ncur < nj + 2 * c) {
      // m sets the row where the sum starts, but m2 is the power offset of the table itself, so
      // new rows must use m2 to continue the old ones. They are filled for orders up to lmax,
      // ready for sums at another lam.
      recq1(lmax, m2, ncur + 1, nj + 2 * c, k, ndim, Q);
      ncur = nj + 2 * c;
    }
    for (int i = j + 1; i <= j + c; ++i) {
      inv /= double(2 * l1 + 2 * i + 1);
      if (add(t[i] * q[n0 + 2 * i] * inv)) return;
    }
    j += c;
  }
  // Tables full: further terms and rows by the same formulas, not stored.
  double tj = t[j], qm2 = q[n0 + 2 * j - 2], qm = q[n0 + 2 * j];
  const double c2 = 0.5 * x * x, k24 = k * k / 4.0;
  for (;;) {
    if (j + 1 > 500) fatalerr(2, "Sumspn", "Sum not converged after 500 terms");
    tj = tj * c2 / double(j + 1);
    const int n = n0 + 2 * j + 2;
    const double N = double(n + m2);
    // The recursion of recq1 for a single column, keeping just the last two rows of this parity.
    const double qn = (k24 + N - 2.5) * qm + 0.25 * (double(lam) - N + 4.0) * (N + double(lam) - 3.0) * qm2;
    qm2 = qm;
    qm = qn;
    ++j;
    inv /= double(2 * l1 + 2 * j + 1);
    if (add(tj * qn * inv)) return;
  }
}

void Sbess1pn(int l, const double* x, int npts, double* out, double* work) {
  if (l > 20) fatalerr(1, "Sbess1pn", "Maximum l value exceeded", l, 20);
  if (npts > 20) fatalerr(2, "Sbess1pn", "Cannot compute more points than", 20, 0);
  if (npts < 1) return;
  bool large = true;
  // One point at or below 11 sends the whole batch to the power series, since the finite sums lose
  // digits at small x, where the two parts nearly cancel.
  for (int i = 0; i < npts; ++i) large = large && x[i] > 11.0;
  if (large) {
    // exp(-x) i_l(x) = a (A -+ exp(-2x) B), a = 1/(2x), finite sums.
    for (int i = 0; i < npts; ++i) {
      const double a = 0.5 / x[i];
      double A = 1.0, B = 1.0, pm = 1.0, pp = 1.0;
      for (int q = 1; q <= l; ++q) {
        pm *= -a;
        pp *= a;
        const double cq = ecptab::kFact[l + q] / (ecptab::kFact[q] * ecptab::kFact[l - q]);
        A += cq * pm;
        B += cq * pp;
      }
      const double e = std::exp(-2.0 * x[i]);
      out[i] = (l % 2 == 0 ? A - e * B : A + e * B) * a;
    }
    return;
  }
  // Power series: term_j = term_(j-1) (x^2/2) / (j (2l + 2j + 1)).
  double* b = work;
  double* term = work + 20;
  double* s = work + 40;
  for (int i = 0; i < npts; ++i) {
    b[i] = 0.5 * x[i] * x[i];
    term[i] = 1.0;
    s[i] = 1.0;
  }
  double c = 2 * l + 1;
  for (int j = 1;; ++j) {
    if (j > 500) fatalerr(1, "Sbess1pn", "Sum Not converged after 500 terms");
    // c becomes 2l + 2j + 1. For l = 0 and x = 1 the first term is 0.5/3 = 1/6, as in the series
    // of sinh(x)/x.
    c += 2.0;
    const double f = 1.0 / (double(j) * c);
    bool done = true;
    for (int i = 0; i < npts; ++i) {
      term[i] *= b[i] * f;
      s[i] += term[i];
      // The slowest point decides the number of terms for all.
      done = done && std::abs(term[i]) <= kTol * std::abs(s[i]);
    }
    if (done) break;
  }
  const double idf = ecptab::kInvDfact[2 * l + 1];
  // At x = 0 the power gives 1 for l = 0 and 0 for higher l, the correct limits.
  for (int i = 0; i < npts; ++i) out[i] = s[i] * std::pow(x[i], l) * std::exp(-x[i]) * idf;
}

}  // namespace xal
