// Rys quadrature: the record, the routing and the general evaluator.
#include "integrals/engine/rys.h"

#include <quadmath.h>

#include <algorithm>
#include <cmath>

#include "framework/fatal.h"

namespace xal {

namespace {

using quad = __float128;

// Working storage of one rysgen evaluation (every entry written before it
// is read).
struct RysWork {
  // The highest moment used is m_18, for order 9, where the last diagonal element of s is m_(2*9).
  quad mom[20];    // moments m_0..m_19
  quad s[10][10];  // moment matrix
  quad c[10][10];  // c[k][l]: coefficient of x^l in the orthonormal P_k
  quad rt[9][9];   // rt[k-1][0..k-1]: roots of order k
  quad wt[9];      // weights of order NROOTS
};
// Coefficients run from the constant term up, k being the degree; the RysPoly overload further
// down takes the opposite order.
quad horner(const quad* a, int k, quad x) {
  quad p = a[k];
  for (int l = k - 1; l >= 0; --l) p = p * x + a[l];
  return p;
}

// Moments m_k = F_k(X), k = 0..n, into rw.mom.
void rysmom(RysWork& rw, quad x, int n) {
  quad* m = rw.mom;
  // Above 2X = 360 exp(-X) is below the quad round-off of every moment
  // m_0..m_19 and is taken as 0.
  const bool asym = 2 * x > 80;
  const quad e = 2 * x >= 360 ? quad(0) : expq(-x);
  // The series gives the highest moment and the recursion then goes downward, adding positive
  // terms, so no digits cancel. At x = 0 the sum is 1 and m_n = 1/(2n + 1).
  if (!asym) {
    quad a = n + 0.5, term = 1, sum = 1;
    do {
      // Each term is the previous one times x/a. The loop runs on until a > 2x, when the ratio is
      // below 1/2 and the tail left out is smaller than the last term added.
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
  // Large-argument series of F_0: s = 1/(2x) - 1/(2x)^2 + 3/(2x)^3 - ... It diverges in the end,
  // but with 2x > 80 the terms shrink well past the first dozens.
  quad s = 1 / (2 * x), term = 1 / (2 * x);
  int k = 1;
  // The stopping test divides by e, so the loop must be skipped when e was set to 0; s has no
  // effect then.
  if (e > 0) {
    do {
      k -= 2;
      term = term * k / (2 * x);
      s += term;
    } while (fabsq(term) > 1e-29 * c / e);
  }
  m[0] = c - e * s;
  // Upward recursion is usable here because the factor (2i + 1)/(2x) stays below 1: with at most
  // 18 steps 2i + 1 reaches 35, while 2x exceeds 80. For small x it would amplify the round-off.
  for (int i = 0; i < n; ++i) m[i + 1] = ((2 * i + 1) * m[i] - e) / (2 * x);
}

// Classical Gram-Schmidt of the monomials 1, x, .., x^(n1-1) in the metric
// rw.s into rw.c.
void rysorth(RysWork& rw, int n1) {
  for (int b = 0; b < n1; ++b) {
    quad v[10] = {};
    v[b] = 1;
    // h starts as the squared norm of x^b and loses the square of each projection, leaving the
    // squared norm of the remainder. It must stay positive for the square root below, which is why
    // the moments are needed in quad precision.
    quad h = rw.s[b][b];
    for (int k = 0; k < b; ++k) {
      quad t = 0;
      // Projection of the monomial x^b on P_k, taken from the metric column of x^b itself and not
      // from the partly reduced v.
      for (int l = 0; l <= k; ++l) t += rw.c[k][l] * rw.s[l][b];
      for (int l = 0; l <= k; ++l) v[l] -= t * rw.c[k][l];
      h -= t * t;
    }
    const quad r = 1 / sqrtq(h);
    for (int l = 0; l < 10; ++l) rw.c[b][l] = l <= b ? v[l] * r : 0;
  }
}

// Newton iteration on the polynomial a[0] + .. + a[k] x^k from x until the
// step is below tol |x|, or stops shrinking near the round-off level.
template <class T>
T newton(const T* a, int k, T x, T tol, int root) {
  // The first pass has no earlier step to compare with, hence the it > 1 test further down.
  T prev = 0;
  for (int it = 1;; ++it) {
    if (it > 60) fatalerr(3, "dnode", "Newton polishing does not converge, root, cycle=", root, it);
    T p = a[k], d = 0;
    for (int l = k - 1; l >= 0; --l) {
      // The derivative is advanced first because it needs the value of p from before this step.
      // For x^2 - 2 at x = 1.5 the loop ends with p = 0.25 and d = 3.
      d = d * x + p;
      p = p * x + a[l];
    }
    const T step = p / d;
    x -= step;
    const T as = step < 0 ? -step : step, ax = x < 0 ? -x : x;
    if (as <= tol * ax) break;
    // Round-off in p can keep the step above tol |x| for good; without this exit such a root would
    // run into the limit of 60 cycles.
    if (it > 1 && as >= prev && as <= T(1e-8) * ax) break;
    prev = as;
  }
  return x;
}

// dnode with the quad stage of the polishing optional (the roots of the
// lower orders only bracket those of the next).
void dnode_polish(const quad* a, quad* rt, int k, bool quad_polish) {
  // Bracketed regula falsi with bracket contraction, in long double (the
  // polishing below restores quad precision). The brackets are the
  // interlacing roots of the order below, as given on entry.
  long double al[10];
  for (int l = 0; l <= k; ++l) al[l] = static_cast<long double>(a[l]);
  const auto pol = [&](long double x) {
    long double p = al[k];
    for (int l = k - 1; l >= 0; --l) p = p * x + al[l];
    return p;
  };
  long double lower[9], upper[9];
  // Brackets are copied out first since the root loop overwrites rt, whose old entries also bound
  // the next root. For k = 3 and rt = {a, b, 1} they are (0, a), (a, b) and (b, 1).
  for (int i = 0; i < k; ++i) {
    lower[i] = i == 0 ? 0.0L : static_cast<long double>(rt[i - 1]);
    upper[i] = static_cast<long double>(rt[i]);
  }
  int iter = 0;
  for (int i = 0; i < k; ++i) {
    long double r1 = lower[i], r2 = upper[i];
    long double p1 = pol(r1), p2 = pol(r2);
    // A product of exactly 0, a bracket end on a root, stops here as well: the sign change must be
    // strict.
    if (p1 * p2 >= 0) fatalerr(1, "dnode", " was unable to find root no. ", i + 1, k);
    for (;;) {
      // Zero of the straight line through the two bracket ends.
      const long double r3 = (r1 * p2 - r2 * p1) / (p2 - p1);
      if (std::abs(r2 - r1) < 1e-9L) {
        rt[i] = r3;
        break;
      }
      const long double o1 = r1, o2 = r2, op1 = p1;
      // The new bracket reaches 1/16 of the old width to each side of r3, so it is at most 1/8 as
      // wide.
      const long double cc = (r2 - r1) / 16;
      r1 = std::max(r1, r3 - cc);
      r2 = std::min(r2, r3 + cc);
      p1 = pol(r1);
      p2 = pol(r2);
      for (;;) {
        // iter is not reset between roots, so the limit of 500 is shared by the k roots of one
        // call.
        if (++iter > 500) fatalerr(2, "dnode", "maximum iterations reached, root, cycle=", i + 1, iter);
        // A sign change (or an end on the root) keeps the bracket.
        if ((p1 <= 0 && p2 >= 0) || (p1 >= 0 && p2 <= 0)) break;
        // The new lower end has the sign of the old one, so the root lies above r2, which moves a
        // quarter of the way back to the old upper end. In the other case r1 moves back likewise.
        if (op1 * p1 > 0) {
          r2 = 0.75L * r2 + 0.25L * o2;
          p2 = pol(r2);
        } else {
          r1 = 0.75L * r1 + 0.25L * o1;
          p1 = pol(r1);
        }
      }
    }
  }
  // Newton polishing, every step applied: in long double, then (for the
  // rule itself) in quad precision.
  for (int j = 0; j < k; ++j) {
    const long double xl = newton(al, k, static_cast<long double>(rt[j]), 1e-18L, j + 1);
    rt[j] = quad_polish ? newton(a, k, quad(xl), quad(1e-26), j + 1) : quad(xl);
  }
}

void evaluate(RysCom& ryscom, int nroots) {
  RysWork rw;
  if (nroots > 9) fatalerr(1, "rysgen", "more than 9 Rys roots requested, n=", nroots);
  // Order 2 is set up even for one root, because its closed form sits outside the loop over higher
  // orders.
  const int n = std::max(nroots, 2);
  // A negative argument (round-off of a zero distance) is taken as 0.
  const quad x = ryscom.X > 0 ? ryscom.X : 0.0;
  // The matrix element s[n][n] is m_(2n), so moments up to 2n are required.
  rysmom(rw, x, 2 * n);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) rw.s[i][j] = rw.mom[i + j];
  rysorth(rw, n + 1);
  // The single root of order 1 is the mean of the weight function, m_1/m_0.
  rw.rt[0][0] = rw.mom[1] / rw.mom[0];
  {
    const quad b = rw.c[2][0], c = rw.c[2][1], d = rw.c[2][2];
    const quad e = sqrtq(c * c - 4 * b * d);
    // The leading coefficient d is positive, being the reciprocal of a norm, so the smaller root
    // comes first, as the brackets of order 3 expect.
    rw.rt[1][0] = (-c - e) / (2 * d);
    rw.rt[1][1] = (e - c) / (2 * d);
  }
  for (int k = 3; k <= n; ++k) {
    quad* rt = rw.rt[k - 1];
    // The roots of order k - 1 separate those of order k, and 1 closes the last bracket because
    // the variable runs over 0..1. The orders must therefore be solved in increasing sequence.
    for (int i = 0; i < k - 1; ++i) rt[i] = rw.rt[k - 2][i];
    rt[k - 1] = 1;
    dnode_polish(rw.c[k], rt, k, k == n);
  }
  // With no roots requested U and W are left as they were.
  if (nroots < 1) return;
  if (nroots == 1) {
    const quad r = rw.rt[0][0];
    // U is r/(1 - r) for a root r. At X = 0 one root gives r = 1/3, hence U = 0.5 and W = 1.
    ryscom.U[0] = static_cast<double>(r / (1 - r));
    ryscom.W[0] = static_cast<double>(rw.mom[0]);
    return;
  }
  const quad* rt = rw.rt[nroots - 1];
  const quad p00 = 1 / rw.mom[0];
  for (int j = 0; j < nroots; ++j) {
    // The weight at a root is the reciprocal of the sum of squares of the orthonormal polynomials
    // P_0..P_(nroots-1) there; p00 is the square of the constant P_0.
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

// On entry rt must hold k increasing upper bounds that separate the roots, the first bracket
// starting at 0; on return it holds the roots.
void dnode(const quad* a, quad* rt, int k) { dnode_polish(a, rt, k, true); }

void rysgen(RysCom& r) { evaluate(r, r.NROOTS); }

// ---- Piecewise fits for one to five roots ----

namespace {

struct RysPoly {
  const double* c;  // coefficients, highest power first
  int n;
};

#include "integrals/engine/rys_fits.inc"

// At least one coefficient is required, as c[0] is read before the loop.
double horner(const RysPoly& p, double y) {
  double s = p.c[0];
  for (int k = 1; k < p.n; ++k) s = s * y + p.c[k];
  return s;
}

// At this bound X^2 is 9e-14, the scale of the terms that the linear form leaves out.
constexpr double kSmallX = 3e-7;
constexpr double kPi4 = 0.785398163397448;

// Indexed by the number of roots, 1 to 5; entry 0 is a null placeholder.
const double (*const kSmallU[6])[2] = {nullptr, kSmallU1, kSmallU2, kSmallU3, kSmallU4, kSmallU5};
const double (*const kSmallW[6])[2] = {nullptr, kSmallW1, kSmallW2, kSmallW3, kSmallW4, kSmallW5};
const double* const kAsymR[6] = {nullptr, kAsymR1, kAsymR2, kAsymR3, kAsymR4, kAsymR5};
const double* const kAsymW[6] = {nullptr, kAsymW1, kAsymW2, kAsymW3, kAsymW4, kAsymW5};

// First-order expansion at X = 0.
void small_form(RysCom& ryscom, int n, double x) {
  // The fits send X at or below kSmallX here, including a slightly negative one, which is used as
  // it stands and not set to 0.
  for (int i = 0; i < n; ++i) {
    ryscom.U[i] = kSmallU[n][i][0] - kSmallU[n][i][1] * x;
    ryscom.W[i] = kSmallW[n][i][0] - kSmallW[n][i][1] * x;
  }
}

// Large-X form: U_i = r_i/(X - r_i), W_i = w_i c, W_1 = c - the others.
void asym_form(RysCom& ryscom, int n, double x, double c) {
  // x must exceed the listed r_i, or a denominator would vanish or change sign. Taking the first
  // weight as the remainder makes the weights add up to c.
  double sum = 0;
  for (int i = 0; i < n; ++i) ryscom.U[i] = kAsymR[n][i] / (x - kAsymR[n][i]);
  for (int i = 1; i < n; ++i) sum += ryscom.W[i] = kAsymW[n][i] * c;
  ryscom.W[0] = c - sum;
}

// Asymptotic root i plus a correction.
double asym_u(int n, int i, double x, double corr) { return kAsymR[n][i] / (x - kAsymR[n][i]) + corr; }

// Range index of x among the upper bounds ub (x <= ub[r]).
template <int N>
int range_of(const double (&ub)[N], double x) {
  // A bound belongs to the range below it: with bounds {1, 3, 5}, x = 3 gives 1. Values above the
  // last bound fall into the last range.
  int r = 0;
  while (r < N - 1 && x > ub[r]) ++r;
  return r;
}

// The printed F_0 corrections, Horner polynomials in 1/X:
// F_0 = c + E R(X) on (5, 10], (10, 15] and (15, 33].
double boys_r1(double x) {
  return ((((((0.46897511375022 / x - 0.69955602298985) / x + 0.53689283271887) / x -
             0.32883030418398) / x + 0.24645596956002) / x - 0.49984072848436) / x -
          3.1501078774085e-6);
}
double boys_r2(double x) {
  return (((-0.18784686463512 / x + 0.22991849164985) / x - 0.49893752514047) / x -
          0.000021916512131607);
}
double boys_r3(double x) {
  return (0.1962326414943 / x - 0.4969524146449) / x - 0.000060156581186481;
}

}  // namespace

void rysfit13(RysCom& ryscom) {
  // Fewer than two roots are handled as one, and more than three as three.
  const int n = ryscom.NROOTS < 2 ? 1 : ryscom.NROOTS == 2 ? 2 : 3;
  const double x = ryscom.X;
  if (x <= kSmallX) {
    small_form(ryscom, n, x);
    return;
  }
  double* u = ryscom.U;
  double* w = ryscom.W;
  const double e = std::exp(-x);
  double f0, f1 = 0, f2 = 0, c = 0;
  if (x <= 5) {
    static constexpr double ub[3] = {1, 3, 5}, sh[3] = {0, 2, 4};
    // The fits are polynomials in the distance from a point inside the range: x = 2.5 selects r =
    // 1 and the argument 0.5.
    const int r = range_of(ub, x);
    if (n < 3) {
      f1 = horner(kmom[1][r], x - sh[r]);
    } else {
      f2 = horner(kmom[2][r], x - sh[r]);
      // Going down from the highest fitted moment avoids subtraction; above x = 5 the recursion
      // runs upward from F_0 instead.
      f1 = (2 * x * f2 + e) / 3;
    }
    f0 = 2 * x * f1 + e;
  } else {
    c = std::sqrt(kPi4 / x);
    if (x <= 33) {
      f0 = c + e * (x <= 10 ? boys_r1(x) : x <= 15 ? boys_r2(x) : boys_r3(x));
      f1 = (f0 - e) / (2 * x);
      f2 = (3 * f1 - e) / (2 * x);
    } else {
      f0 = c;
    }
  }
  if (x <= 33) {
    // F1 and F2 are stored just for kSmallX < X <= 33, F2 for three roots alone; elsewhere the
    // record keeps its earlier values.
    ryscom.F1 = f1;
    if (n == 3) ryscom.F2 = f2;
  }
  if (n == 1) {
    if (x <= 33) {
      // The root is f1/f0, so r/(1 - r) becomes f1/(f0 - f1).
      u[0] = f1 / (f0 - f1);
      w[0] = f0;
    } else {
      u[0] = 0.5 / (x - 0.5);
      w[0] = c;
    }
    return;
  }
  if (n == 2) {
    if (x <= 33) {
      if (x <= 10) {
        static constexpr double ub[4] = {1, 3, 5, 10}, sh[4] = {0, 2, 4, 7.5};
        const int r = range_of(ub, x);
        for (int i = 0; i < 2; ++i) u[i] = horner(ku2[i][r], x - sh[r]);
      } else {
        const int r = x <= 15 ? 0 : 1;
        for (int i = 0; i < 2; ++i)
          u[i] = asym_u(2, i, x, e * (horner(kx2[i][r], x) + horner(kx2_inv[i][r], 1 / x) / x));
      }
      // Solves w0 + w1 = f0 and w0 t0 + w1 t1 = f1 for w1, with t = u/(1 + u) multiplied out.
      w[1] = ((f1 - f0) * u[0] + f1) * (1 + u[1]) / (u[1] - u[0]);
      w[0] = f0 - w[1];
    } else if (x <= 40) {
      for (int i = 0; i < 2; ++i) u[i] = asym_u(2, i, x, e * horner(kau2[i], x));
      w[1] = kAsymW2[1] * c + e * horner(kaw2[1], x);
      w[0] = c - w[1];
    } else {
      asym_form(ryscom, 2, x, c);
    }
    return;
  }
  if (x <= 33) {
    if (x <= 15) {
      static constexpr double ub[5] = {1, 3, 5, 10, 15}, sh[5] = {0, 2, 4, 7.5, 12.5};
      const int r = range_of(ub, x);
      for (int i = 0; i < 3; ++i) u[i] = horner(ku3[i][r], x - sh[r]);
    } else {
      const int r = x <= 20 ? 0 : 1;
      for (int i = 0; i < 3; ++i)
        u[i] = asym_u(3, i, x, e * (horner(kx3[i][r], x) + horner(kx3_inv[i][r], 1 / x) / x));
    }
    double t[3];
    // The weights must reproduce f0, f1 and f2 in terms of t, so the roots are first converted
    // back from u.
    for (int i = 0; i < 3; ++i) t[i] = u[i] / (1 + u[i]);
    // Subtracting t[0] times the lower moment removes w[0], leaving two equations in w[1] and
    // w[2]. The roots must be distinct for the divisions below.
    const double a1 = f1 - t[0] * f0, a2 = f2 - t[0] * f1;
    w[2] = (a2 - t[1] * a1) / ((t[2] - t[1]) * (t[2] - t[0]));
    w[1] = (t[2] * a1 - a2) / ((t[2] - t[1]) * (t[1] - t[0]));
    w[0] = f0 - w[1] - w[2];
  } else if (x <= 47) {
    for (int i = 0; i < 3; ++i) u[i] = asym_u(3, i, x, e * horner(kau3[i], x));
    w[1] = kAsymW3[1] * c + e * horner(kaw3[1], x);
    w[2] = kAsymW3[2] * c + e * horner(kaw3[2], x);
    w[0] = c - w[1] - w[2];
  } else {
    asym_form(ryscom, 3, x, c);
  }
}

void rysfit4(RysCom& ryscom) {
  const double x = ryscom.X;
  if (x <= kSmallX) {
    small_form(ryscom, 4, x);
    return;
  }
  double* u = ryscom.U;
  double* w = ryscom.W;
  if (x > 53) {
    asym_form(ryscom, 4, x, std::sqrt(kPi4 / x));
    return;
  }
  const double e = std::exp(-x);
  if (x <= 20) {
    static constexpr double ub[5] = {1, 5, 10, 15, 20}, sh[5] = {0, 3, 7.5, 12.5, 17.5};
    const int r = range_of(ub, x);
    const double y = x - sh[r];
    for (int i = 0; i < 4; ++i) u[i] = horner(kpu4[i][r], y);
    for (int i = 1; i < 4; ++i) w[i] = horner(kpw4[i][r], y);
    // Up to x = 10 the first weight has its own fit. On the two ranges above, it is F_0 less the
    // other weights, F_0 being c plus the correction for (10, 15] or (15, 20].
    if (r < 3) {
      w[0] = horner(kpw4[0][r], y);
    } else {
      const double c = std::sqrt(kPi4 / x);
      const double rest = w[1] + w[2] + w[3];
      w[0] = r == 3 ? c + e * boys_r2(x) - rest : c - rest + e * boys_r3(x);
    }
    return;
  }
  const double c = std::sqrt(kPi4 / x);
  if (x <= 35) {
    for (int i = 0; i < 4; ++i) u[i] = asym_u(4, i, x, e * horner(keu4[i], x));
    for (int i = 1; i < 4; ++i) {
      // The last weight has a second fit above x = 25; the others use one fit over the whole range
      // up to 35.
      const int r = i == 3 && x > 25 ? 1 : 0;
      w[i] = kAsymW4[i] * c + e * horner(kew4[i][r], x);
    }
    w[0] = c - w[1] - w[2] - w[3] + e * boys_r3(x);
    return;
  }
  // From 35 to 53 the corrections carry the factor x^4 exp(-x), and F_0 is taken as c alone when
  // the first weight is formed.
  const double x2 = x * x, ex4 = e * x2 * x2;
  for (int i = 0; i < 4; ++i) u[i] = asym_u(4, i, x, ex4 * horner(kgu4[i], x));
  for (int i = 1; i < 4; ++i) w[i] = kAsymW4[i] * c + ex4 * horner(kgw4[i], x);
  w[0] = c - w[1] - w[2] - w[3];
}

void rysfit5(RysCom& ryscom) {
  const double x = ryscom.X;
  if (x <= kSmallX) {
    small_form(ryscom, 5, x);
    return;
  }
  double* u = ryscom.U;
  double* w = ryscom.W;
  if (x > 59) {
    asym_form(ryscom, 5, x, std::sqrt(kPi4 / x));
    return;
  }
  if (x <= 25) {
    static constexpr double ub[6] = {1, 5, 10, 15, 20, 25}, sh[6] = {0, 3, 7.5, 12.5, 17.5, 22.5};
    const int r = range_of(ub, x);
    const double y = x - sh[r];
    // Here the five weights are fitted independently, with no remainder taken from F_0.
    for (int i = 0; i < 5; ++i) {
      u[i] = horner(kpu5[i][r], y);
      w[i] = horner(kpw5[i][r], y);
    }
    return;
  }
  const double e = std::exp(-x), c = std::sqrt(kPi4 / x);
  double rest = 0;
  if (x <= 40) {
    for (int i = 0; i < 5; ++i) u[i] = asym_u(5, i, x, e * horner(keu5[i], x));
    for (int i = 1; i < 5; ++i) rest += w[i] = kAsymW5[i] * c + e * horner(kew5[i], x);
    // The exponential part of F_0 is a constant times e on this range instead of a polynomial in
    // 1/X.
    w[0] = c - rest - 0.01962 * e;
    return;
  }
  const double x3 = x * x * x, ex3 = e * x3, ex6 = ex3 * x3;
  for (int i = 0; i < 5; ++i) u[i] = asym_u(5, i, x, ex3 * horner(kgu5[i], x));
  // Weight corrections are scaled by x^6 exp(-x) and root corrections by x^3 exp(-x), so the two
  // factors must not be exchanged. Each weight is stored and added to rest in one statement.
  for (int i = 1; i < 5; ++i) rest += w[i] = kAsymW5[i] * c + ex6 * horner(kgw5[i], x);
  w[0] = c - rest;
}

void rysroute(RysCom& r) {
  // Counts below 1 also go to rysfit13 and yield one root; counts above 9 stop in the general
  // evaluator.
  const int n = r.NROOTS;
  if (n <= 3)
    rysfit13(r);
  else if (n == 4)
    rysfit4(r);
  else if (n == 5)
    rysfit5(r);
  else
    rysgen(r);
}

// Overwrites X and NROOTS of the record and leaves the results in its U and W.
void rysroots(RysCom& r, double x, int n) {
  r.X = x;
  r.NROOTS = n;
  rysroute(r);
}

}  // namespace xal
