// Q-functions and the local radial integrals.
#include <algorithm>
#include <cmath>

#include "ecp/ecptables.h"
#include "ecp/radial.h"
#include "framework/fatal.h"

namespace xal {

namespace {

constexpr double kSqrtPi = 1.772453850905516;
constexpr double kSqrtHalfPi = 1.2533141373155;  // sqrt(pi/2), as the series were tuned
constexpr double kTol = 1e-14;
constexpr int kMaxTerms = 500;

// T = k^2/(4 alpha) at and above which the asymptotic series is used, by
// min(n, 15): the squares of 6, 5.75, ..., 4.
constexpr double kThr[16] = {36.0,   36.0, 33.0625, 33.0625, 30.25, 27.5625, 27.5625, 25.0,
                             25.0, 22.5625, 22.5625, 20.25, 20.25, 18.0625, 18.0625, 16.0};

inline double dfact(int n) { return ecptab::kDfact[n + 1]; }  // n!!, n >= -1

double ipow(double x, int n) {
  double r = 1.0;
  for (int i = 0; i < n; ++i) r *= x;
  return r;
}

// 1F1(a; b; T) as 1 + sum_j (a)_j T^j / ((b)_j j!), 2a = n + l + 1, 2b =
// 2l + 3. Each term from the last by the factor T/j (n+l+2j-1)/(2l+2j+1).
double power_series(int n, int l, double T) {
  double S = 1.0;
  if (T == 0.0) return S;
  double term = 1.0;
  for (int j = 1;; ++j) {
    if (j > kMaxTerms) fatalerr(3, "DoQ12f", "Power series Not converged");
    term *= T / double(j) * (double(n + l + 2 * j - 1) / double(2 * l + 2 * j + 1));
    S += term;
    if (std::abs(term / S) < kTol) return S;
  }
}

}  // namespace

void DoQ12f(int n, int l, double k, double alpha, double& Q) { DoQ12f_scaled(n, l, k, alpha, 0.0, Q); }

void DoQ12f_scaled(int n, int l, double k, double alpha, double shift, double& Q) {
  if (n > 30 || l > 30) fatalerr(1, "DoQ12f", "Maximum value of n or l exceeded", std::max(n, l), 30);
  const double T = k * k * 0.25 / alpha;
  if (k == 0.0 && l != 0) {
    Q = 0.0;
    return;
  }
  const double a = 0.5 * double(n + l + 1), b = double(l) + 1.5;
  const bool even = (n + l) % 2 == 0;
  const double c = even ? kSqrtHalfPi : 1.0;
  double F = dfact(n + l - 1) * c / (dfact(2 * l + 1) * std::pow(2.0 * alpha, a));
  if (k != 0.0) F *= ipow(k, l);
  if (T < kThr[std::min(n, 15)]) {
    if (even && l + 1 < n) {
      // Kummer's transformation: b - a = 1 - (n - l)/2 <= 0, a finite sum.
      double S = 1.0;
      if (T != 0.0) {
        double fac = 1.0, num = 1.0, den = 1.0;
        for (int j = 1;; ++j) {
          fac *= -T / double(j);
          const double nf = b - a + double(j - 1);
          if (nf == 0.0) break;
          num *= nf;
          den *= b + double(j - 1);
          S += num / den * fac;
        }
      }
      Q = F * std::exp(T - shift) * S;
    } else {
      Q = F * power_series(n, l, T);
      if (shift != 0.0) Q *= std::exp(-shift);
    }
    return;
  }
  // Asymptotic series: Q = F G T^(a-b) exp(T) S, G = Gamma(b)/Gamma(a).
  const double G = even ? dfact(2 * l + 1) * std::pow(2.0, 0.5 * (n - l) - 1.0) / dfact(n + l - 1)
                        : dfact(2 * l + 1) * kSqrtPi * std::pow(2.0, -1.0 - l) /
                              ecptab::kFact[(n + l - 1) / 2];
  double S = 1.0;
  if (1.0 - a != 0.0) {
    double prev = 1.0, fac = 1.0 / T, p1 = 1.0, p2 = 1.0;
    for (int j = 1;; ) {
      const double f2 = b - a + double(j - 1);
      if (f2 == 0.0) break;
      p1 *= 1.0 - a + double(j - 1);
      p2 *= f2;
      const double term = p1 * p2 * fac;
      if (n <= l + 1) {
        if (std::abs(term) < kTol || std::abs(term) > std::abs(prev)) {
          // A divergent tail stopped the sum before it converged (high l
          // just above the crossover): the power series holds there.
          if (std::abs(term) >= 1e-13 * std::abs(S)) {
            Q = F * power_series(n, l, T);
            if (shift != 0.0) Q *= std::exp(-shift);
            return;
          }
          break;
        }
        if (j > kMaxTerms) fatalerr(2, "DoQ12f", "Asymptotic series Not converged");
      }
      S += term;
      prev = term;
      ++j;
      fac /= T * double(j);
      if (1.0 - a + double(j - 1) == 0.0) break;
    }
  }
  Q = F * G * std::pow(T, a - b) * std::exp(T - shift) * S;
}

void DomRad1(int lmax, const int* nr, double k, double p, const double* zeta, const double* d,
             int nterm, double P1, double E0, double lnt, int ldim, double* T1, double shift) {
  if (nterm < 1) fatalerr(1, "DomRad1", "Improper value of parameter len", nterm, 0);
  const long ld = ldim + 1;
  for (int lam = 0; lam <= lmax; ++lam)
    for (int N = lam; N <= lmax; ++N) T1[N + lam * ld] = 0.0;
  const double k2 = k * k;
  for (int t = 0; t < nterm; ++t) {
    const double at = p + zeta[t];
    if (!((k2 / 4.0) / at - E0 > lnt)) continue;
    const double f = P1 * d[t];
    const int n = nr[t];
    double q = 0.0;
    if (k == 0.0) {
      for (int N = 0; N <= lmax; N += 2) {
        DoQ12f_scaled(N + n, 0, 0.0, at, shift, q);
        T1[N] += f * q;
      }
      continue;
    }
    const int lc = std::min(lmax, 14);
    if (lc <= 1) {
      DoQ12f_scaled(n, 0, k, at, shift, q);
      T1[0] += f * q;
      if (lc == 1) {
        DoQ12f_scaled(n + 1, 1, k, at, shift, q);
        T1[1 + ld] += f * q;
      }
    } else {
      // Diagonal D_j = f Q(n + j, j): 2a D_j = (n+2j-3) D_(j-2) + (k - (2j-1) 2a/k) D_(j-1).
      double D[15];
      const double Tt = k2 / (4.0 * at), a2 = 2.0 * at;
      if (Tt > 5.0) {
        DoQ12f_scaled(n, 0, k, at, shift, q);
        D[0] = f * q;
        DoQ12f_scaled(n + 1, 1, k, at, shift, q);
        D[1] = f * q;
        for (int j = 2; j <= lc; ++j)
          D[j] = (double(n + 2 * j - 3) * D[j - 2] + (k - double(2 * j - 1) * a2 / k) * D[j - 1]) / a2;
      } else {
        DoQ12f_scaled(n + lc, lc, k, at, shift, q);
        D[lc] = f * q;
        DoQ12f_scaled(n + lc - 1, lc - 1, k, at, shift, q);
        D[lc - 1] = f * q;
        for (int j = lc; j >= 2; --j)
          D[j - 2] = (a2 * D[j] - (k - double(2 * j - 1) * a2 / k) * D[j - 1]) / double(n + 2 * j - 3);
      }
      for (int j = 0; j <= lc; ++j) T1[j + j * ld] += D[j];
    }
    for (int N = 15; N <= lmax; ++N) {
      DoQ12f_scaled(n + N, N, k, at, shift, q);
      T1[N + N * ld] += f * q;
    }
  }
  if (k == 0.0) return;
  // Off-diagonal entries from i_l - i_(l+2) = (2l+3)/x i_(l+1).
  for (int dd = 2; dd <= lmax; dd += 2)
    for (int lam = 0; lam <= lmax - dd; ++lam)
      T1[lam + dd + lam * ld] =
          T1[lam + dd + (lam + 2) * ld] + double(2 * lam + 3) / k * T1[lam + dd - 1 + (lam + 1) * ld];
}

}  // namespace xal
