#include "tests/support/osref.h"

#include <cmath>

#include "tests/support/gauss_ref.h"

namespace xaltest {

using ld = long double;

Reference::Reference(const Quartet &q) {
  zeta_ = q.alpha + q.beta;
  eta_ = q.gamma + q.delta;
  rho_ = zeta_ * eta_ / (zeta_ + eta_);
  ld ab2 = 0, cd2 = 0, pq2 = 0;
  for (int u = 0; u < 3; ++u) {
    const ld P = (q.alpha * q.A[u] + q.beta * q.B[u]) / zeta_;
    const ld Q = (q.gamma * q.C[u] + q.delta * q.D[u]) / eta_;
    const ld W = (zeta_ * P + eta_ * Q) / (zeta_ + eta_);
    pa_[u] = P - q.A[u];
    wp_[u] = W - P;
    qc_[u] = Q - q.C[u];
    wq_[u] = W - Q;
    ab2 += (q.A[u] - q.B[u]) * (q.A[u] - q.B[u]);
    cd2 += (q.C[u] - q.D[u]) * (q.C[u] - q.D[u]);
    pq2 += (P - Q) * (P - Q);
  }
  const ld pi = 3.141592653589793238462643383279502884L;
  pref_ = 2 * std::pow(pi, 2.5L) / (zeta_ * eta_ * std::sqrt(zeta_ + eta_)) *
          std::exp(-q.alpha * q.beta / zeta_ * ab2 -
                   q.gamma * q.delta / eta_ * cd2);
  T_ = rho_ * pq2;
}

ld Reference::operator()(Triple a, Triple c, int m) {
  const long key =
      (((((a[0] * 64L + a[1]) * 64 + a[2]) * 64 + c[0]) * 64 + c[1]) * 64 +
       c[2]) *
          64 +
      m;
  const auto it = memo_.find(key);
  if (it != memo_.end())
    return it->second;
  ld r;
  const int ic = first_nonzero(c), ia = first_nonzero(a);
  if (ic >= 0) {
    Triple c1 = c;
    --c1[ic];
    r = qc_[ic] * (*this)(a, c1, m) + wq_[ic] * (*this)(a, c1, m + 1);
    if (c1[ic] > 0) {
      Triple c2 = c1;
      --c2[ic];
      r += c1[ic] / (2 * eta_) *
           ((*this)(a, c2, m) - rho_ / eta_ * (*this)(a, c2, m + 1));
    }
    if (a[ic] > 0) {
      Triple a1 = a;
      --a1[ic];
      r += a[ic] / (2 * (zeta_ + eta_)) * (*this)(a1, c1, m + 1);
    }
  } else if (ia >= 0) {
    Triple a1 = a;
    --a1[ia];
    r = pa_[ia] * (*this)(a1, c, m) + wp_[ia] * (*this)(a1, c, m + 1);
    if (a1[ia] > 0) {
      Triple a2 = a1;
      --a2[ia];
      r += a1[ia] / (2 * zeta_) *
           ((*this)(a2, c, m) - rho_ / zeta_ * (*this)(a2, c, m + 1));
    }
  } else {
    r = pref_ * boys_series(m, T_);
  }
  memo_[key] = r;
  return r;
}

int Reference::first_nonzero(const Triple &t) {
  for (int u = 0; u < 3; ++u)
    if (t[u] > 0)
      return u;
  return -1;
}

} // namespace xaltest
