// Boys function: tables, fast and reference evaluators.
#include "integrals/engine/boys.h"

#include <algorithm>
#include <cmath>

#include "integrals/engine/rys.h"

namespace xal {

namespace {

constexpr double kScale = 1.1283791670955126;  // 2/sqrt(pi)
constexpr double kScale12 = 1.128379167096;    // the tables' 12-decimal scale
constexpr int kOrders = 25;
constexpr int kNear = 500;
constexpr int kFar = 2000;

struct BoysTables {
  double near[kNear][kOrders];
  double far[kFar][kOrders];
  double rinv[21];  // 1/(2i + 1)
};
BoysTables tab;

// The table path, 0 < T < 44 and m <= 20: G_m by a fourth-order Taylor
// step at the nearest grid point (boystop), then downward recursion into
// g[0..m] (boystable).
inline double boystop(double t, int m) {
  const double* gk;
  double d;
  if (t < 5) {
    const int j = static_cast<int>(100 * t + 1);
    gk = tab.near[j - 1] + m;
    d = t - (2 * j - 1) * 0.005;
  } else {
    const int j = static_cast<int>(50 * (t - 5) + 1);
    gk = tab.far[j - 1] + m;
    d = (t - 5) - (2 * j - 1) * 0.01;
  }
  return (((gk[4] * 0.25 * d - gk[3]) * (1.0 / 3.0) * d + gk[2]) * 0.5 * d - gk[1]) * d + gk[0];
}

inline void boystable(double t, int m, double* g) {
  double gi = boystop(t, m);
  g[m] = gi;
  if (m == 0) return;
  const double e = kScale * std::exp(-t), t2 = 2 * t;
  for (int i = m; i >= 1; --i) {
    gi = (t2 * gi + e) * tab.rinv[i - 1];
    g[i - 1] = gi;
  }
}

// Upward recursion from G_0 = 1/sqrt(T), with e = s exp(-T) (0 where it
// is negligible): G_i = ((i - 1/2) G_(i-1) - e/2) / T. Stable for i < T.
void upward(double t, int m, double e, double* g) {
  const double rt = 1.0 / t, he = 0.5 * e;
  g[0] = std::sqrt(rt);
  for (int i = 1; i <= m; ++i) g[i] = ((i - 0.5) * g[i - 1] - he) * rt;
}

}  // namespace

void boysexact(double t, int m, double* g) {
  if (m < 0) return;
  if (!(t > 0)) {
    for (int i = 0; i <= m; ++i) g[i] = kScale12 / (2 * i + 1);
    return;
  }
  // Relative tail of order m dropped by the upward form without exp(-T):
  // about T^(m-1/2) e^-T / (Gamma(m+1/2) (1 - (m-1/2)/T)).
  const double a = m + 0.5;
  if (t > a + 1) {
    const double lt = -t + (a - 1) * std::log(t) - std::lgamma(a) - std::log1p(-(a - 1) / t);
    if (lt < std::log(1e-16)) {
      upward(t, m, 0.0, g);
      return;
    }
  }
  const double e = kScale12 * std::exp(-t);
  const int mtop = static_cast<int>(2 * t + static_cast<double>(0.5f * m + 20.0f));
  double gi = e / (2 * mtop + 1);
  if (mtop <= m) g[mtop] = gi;
  for (int i = mtop - 1; i >= 0; --i) {
    gi = (2 * t * gi + e) / (2 * i + 1);
    if (i <= m) g[i] = gi;
  }
}

void boystab() {
  double buf[kOrders];
  for (int j = 1; j <= kNear; ++j) {
    boysexact((j - 0.5) * 0.01, kOrders - 1, buf);
    for (int i = 0; i < kOrders; ++i) tab.near[j - 1][i] = buf[i];
  }
  for (int k = 1; k <= kFar; ++k) {
    boysexact((k - 0.5) * 0.02 + 5, kOrders - 1, buf);
    for (int i = 0; i < kOrders; ++i) tab.far[k - 1][i] = buf[i];
  }
  for (int i = 0; i <= 20; ++i) tab.rinv[i] = 1.0 / (2 * i + 1);
}

void boysint(double t, int m, double* g) {
  if (m < 0) return;
  if (!(t > 0)) {
    for (int i = 0; i <= m; ++i) g[i] = kScale / (2 * i + 1);
    return;
  }
  if (t >= 44 && m <= 26) {
    // exp(-T) matters up to order 26 below T = 100.
    upward(t, m, t < 100 ? kScale * std::exp(-t) : 0.0, g);
    return;
  }
  if (m > 20 || t >= 44) {
    boysexact(t, m, g);
    return;
  }
  boystable(t, m, g);
}

void boysscaled(int n, const double* t, int m, const double* scale, double* out,
                std::ptrdiff_t stride) {
  // Pieces of the list: the table's top order quartet by quartet, then
  // exp(-T), then the downward recursion across the piece (vectorised; the
  // same operations as boystable, so the same values). Quartets off the
  // table path run zeros through the recursion and are written after.
  constexpr int kChunk = 64;
  double gi[kChunk], e[kChunk], t2[kChunk], sc[kChunk], g[64];
  auto direct = [&](int i) {
    boysint(t[i], m, g);
    const double s = scale ? scale[i] : 1.0;
    for (int k = 0; k <= m; ++k) out[i + k * stride] = s * g[k];
  };
  if (m > 20) {
    for (int i = 0; i < n; ++i) direct(i);
    return;
  }
  int off[kChunk];
  for (int i0 = 0; i0 < n; i0 += kChunk) {
    const int nc = std::min(kChunk, n - i0);
    int noff = 0;
    for (int j = 0; j < nc; ++j) {
      const double tj = t[i0 + j];
      if (tj > 0 && tj < 44) {
        gi[j] = boystop(tj, m);
        t2[j] = 2 * tj;
        sc[j] = scale ? scale[i0 + j] : 1.0;
      } else {
        gi[j] = t2[j] = sc[j] = 0.0;
        off[noff++] = j;
      }
    }
    // Apart from the table reads, so that their cache misses overlap.
    for (int j = 0; j < nc; ++j)
      e[j] = m == 0 || t2[j] == 0.0 ? 0.0 : kScale * std::exp(-t[i0 + j]);
    double* o = out + i0;
    for (int j = 0; j < nc; ++j) o[m * stride + j] = sc[j] * gi[j];
    for (int k = m; k >= 1; --k) {
      const double r = tab.rinv[k - 1];
      double* ok = o + (k - 1) * stride;
      for (int j = 0; j < nc; ++j) {
        gi[j] = (t2[j] * gi[j] + e[j]) * r;
        ok[j] = sc[j] * gi[j];
      }
    }
    for (int x = 0; x < noff; ++x) direct(i0 + off[x]);
  }
}

void boyscmn(RysCom& r) {
  double g[2];
  boysint(r.X, 1, g);
  r.F0 = g[0];
  r.F1 = g[1];
}

void boysint6(double t, double& g0, double& g1, double& g2, double& g3, double& g4, double& g5) {
  double g[6];
  boysint(t, 5, g);
  double* out[6] = {&g0, &g1, &g2, &g3, &g4, &g5};
  for (int i = 0; i < 6; ++i) *out[i] = g[i];
}

void boysint2(double t, double& g0, double& g1) {
  double g[2];
  boysint(t, 1, g);
  g0 = g[0];
  g1 = g[1];
}

void boys_reset() { tab = BoysTables{}; }

}  // namespace xal
