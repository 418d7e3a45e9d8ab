// Rys quadrature: the record, the routing and the general evaluator.
#include "integrals/rys.h"

#include <quadmath.h>

#include <algorithm>

#include "framework/fatal.h"

namespace xal {

RysCom ryscom;

namespace {

using quad = __float128;

// Working storage of rysgen, reused by every call.
struct RysWork {
  quad mom[20];    // moments m_0..m_19
  quad s[10][10];  // moment matrix
  quad c[10][10];  // c[k][l]: coefficient of x^l in the orthonormal P_k
  quad rt[9][9];   // rt[k-1][0..k-1]: roots of order k
  quad wt[9];      // weights of order NROOTS
};
RysWork rw;

quad horner(const quad* a, int k, quad x) {
  quad p = a[k];
  for (int l = k - 1; l >= 0; --l) p = p * x + a[l];
  return p;
}

// Moments m_k = F_k(X), k = 0..n, into rw.mom.
void rysmom(quad x, int n) {
  quad* m = rw.mom;
  // Above 2X = 360 exp(-X) is below the quad round-off of every moment
  // m_0..m_19 and is taken as 0.
  const bool asym = 2 * x > 80;
  const quad e = 2 * x >= 360 ? quad(0) : expq(-x);
  if (!asym) {
    quad a = n + 0.5, term = 1, sum = 1;
    do {
      a += 1;
      term = term * x / a;
      sum += term;
    } while (!(a > 2 * x && term <= 1e-29 * sum));
    m[n] = sum * e / (2 * n + 1);
    for (int i = n - 1; i >= 0; --i) m[i] = (2 * x * m[i + 1] + e) / (2 * i + 1);
    return;
  }
  static const quad pi = 4 * atanq(quad(1));
  const quad c = sqrtq(pi / (4 * x));
  quad s = 1 / (2 * x), term = 1 / (2 * x);
  int k = 1;
  if (e > 0) {
    do {
      k -= 2;
      term = term * k / (2 * x);
      s += term;
    } while (fabsq(term) > 1e-29 * c / e);
  }
  m[0] = c - e * s;
  for (int i = 0; i < n; ++i) m[i + 1] = ((2 * i + 1) * m[i] - e) / (2 * x);
}

// Classical Gram-Schmidt of the monomials 1, x, .., x^(n1-1) in the metric
// rw.s into rw.c.
void rysorth(int n1) {
  for (int b = 0; b < n1; ++b) {
    quad v[10] = {};
    v[b] = 1;
    quad h = rw.s[b][b];
    for (int k = 0; k < b; ++k) {
      quad t = 0;
      for (int l = 0; l <= k; ++l) t += rw.c[k][l] * rw.s[l][b];
      for (int l = 0; l <= k; ++l) v[l] -= t * rw.c[k][l];
      h -= t * t;
    }
    const quad r = 1 / sqrtq(h);
    for (int l = 0; l < 10; ++l) rw.c[b][l] = l <= b ? v[l] * r : 0;
  }
}

void evaluate(int nroots) {
  if (nroots > 9) fatalerr(1, "rysgen", "more than 9 Rys roots requested, n=", nroots);
  const int n = std::max(nroots, 2);
  const quad x = ryscom.X;
  rysmom(x, 2 * n);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) rw.s[i][j] = rw.mom[i + j];
  rysorth(n + 1);
  rw.rt[0][0] = rw.mom[1] / rw.mom[0];
  {
    const quad b = rw.c[2][0], c = rw.c[2][1], d = rw.c[2][2];
    const quad e = sqrtq(c * c - 4 * b * d);
    rw.rt[1][0] = (-c - e) / (2 * d);
    rw.rt[1][1] = (e - c) / (2 * d);
  }
  for (int k = 3; k <= n; ++k) {
    quad* rt = rw.rt[k - 1];
    for (int i = 0; i < k - 1; ++i) rt[i] = rw.rt[k - 2][i];
    rt[k - 1] = 1;
    dnode(rw.c[k], rt, k);
  }
  if (nroots < 1) return;
  if (nroots == 1) {
    const quad r = rw.rt[0][0];
    ryscom.U[0] = static_cast<double>(r / (1 - r));
    ryscom.W[0] = static_cast<double>(rw.mom[0]);
    return;
  }
  const quad* rt = rw.rt[nroots - 1];
  const quad p00 = 1 / rw.mom[0];
  for (int j = 0; j < nroots; ++j) {
    quad sum = p00;
    for (int k = 1; k < nroots; ++k) {
      const quad p = horner(rw.c[k], k, rt[j]);
      sum += p * p;
    }
    rw.wt[j] = 1 / sum;
    ryscom.U[j] = static_cast<double>(rt[j] / (1 - rt[j]));
    ryscom.W[j] = static_cast<double>(rw.wt[j]);
  }
}

}  // namespace

void dnode(const quad* a, quad* rt, int k) {
  // Bracketed regula falsi with bracket contraction. The brackets are the
  // interlacing roots of the order below, as given on entry.
  quad lower[9], upper[9];
  for (int i = 0; i < k; ++i) {
    lower[i] = i == 0 ? quad(0) : rt[i - 1];
    upper[i] = rt[i];
  }
  int iter = 0;
  for (int i = 0; i < k; ++i) {
    quad r1 = lower[i], r2 = upper[i];
    quad p1 = horner(a, k, r1), p2 = horner(a, k, r2);
    if (p1 * p2 >= 0) fatalerr(1, "dnode", " was unable to find root no. ", i + 1, k);
    for (;;) {
      const quad r3 = (r1 * p2 - r2 * p1) / (p2 - p1);
      if (fabsq(r2 - r1) < 1e-9) {
        rt[i] = r3;
        break;
      }
      const quad o1 = r1, o2 = r2, op1 = p1;
      const quad cc = (r2 - r1) / 16;
      r1 = std::max(r1, r3 - cc);
      r2 = std::min(r2, r3 + cc);
      p1 = horner(a, k, r1);
      p2 = horner(a, k, r2);
      for (;;) {
        if (++iter > 500) fatalerr(2, "dnode", "maximum iterations reached, root, cycle=", i + 1, iter);
        // A sign change (or an end on the root) keeps the bracket.
        if ((p1 <= 0 && p2 >= 0) || (p1 >= 0 && p2 <= 0)) break;
        if (op1 * p1 > 0) {
          r2 = 0.75 * r2 + 0.25 * o2;
          p2 = horner(a, k, r2);
        } else {
          r1 = 0.75 * r1 + 0.25 * o1;
          p1 = horner(a, k, r1);
        }
      }
    }
  }
  // Newton polishing to quad precision, every step applied.
  for (int j = 0; j < k; ++j) {
    quad x = rt[j], prev = 0;
    for (int it = 1;; ++it) {
      if (it > 60) fatalerr(3, "dnode", "Newton polishing does not converge, root, cycle=", j + 1, it);
      quad p = a[k], d = 0;
      for (int l = k - 1; l >= 0; --l) {
        d = d * x + p;
        p = p * x + a[l];
      }
      const quad step = p / d;
      x -= step;
      if (fabsq(step) <= 1e-26 * fabsq(x)) break;
      // No more progress at the round-off level of the polynomial.
      if (it > 1 && fabsq(step) >= prev && fabsq(step) <= 1e-17 * fabsq(x)) break;
      prev = fabsq(step);
    }
    rt[j] = x;
  }
}

void rysgen() { evaluate(ryscom.NROOTS); }

// Until the fits land, the fixed-count evaluators use the general method.
void rysfit13() { evaluate(ryscom.NROOTS < 2 ? 1 : ryscom.NROOTS == 2 ? 2 : 3); }
void rysfit4() { evaluate(4); }
void rysfit5() { evaluate(5); }

void rysroute() {
  const int n = ryscom.NROOTS;
  if (n <= 3)
    rysfit13();
  else if (n == 4)
    rysfit4();
  else if (n == 5)
    rysfit5();
  else
    rysgen();
}

void rysroots(double x, int n) {
  ryscom.X = x;
  ryscom.NROOTS = n;
  rysroute();
}

void rys_reset() {
  ryscom = RysCom{};
  rw = RysWork{};
}

}  // namespace xal
