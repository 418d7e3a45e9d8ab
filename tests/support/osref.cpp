/*
 * Evaluates two-electron integrals by recursion in extended precision. BasicReference lowers the
 * powers of c and then of a step by step until it reaches the Boys function, and remembers each
 * value on the way. Its integrals carry powers on the first and third centres only, so ref_eri_ld
 * expands the second and fourth shells into raised powers on those two. For each primitive quartet
 * it collects the recursion's values, combines them bra first and ket second, and adds the
 * weighted result to the contracted integrals.
 */
#include "tests/support/osref.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tests/support/gauss_ref.h"

namespace xaltest {

using ld = long double;

namespace {

int first_nonzero(const Triple &t) {
  for (int u = 0; u < 3; ++u)
    if (t[u] > 0)
      return u;
  return -1;
}

}  // namespace

template <class T>
BasicReference<T>::BasicReference(const Quartet &q, bool unit_pref) {
  zeta_ = T(q.alpha) + T(q.beta);
  eta_ = T(q.gamma) + T(q.delta);
  rho_ = zeta_ * eta_ / (zeta_ + eta_);
  ld ab2 = 0, cd2 = 0;
  T pq2 = 0;
  for (int u = 0; u < 3; ++u) {
    const T P = (T(q.alpha) * T(q.A[u]) + T(q.beta) * T(q.B[u])) / zeta_;
    const T Q = (T(q.gamma) * T(q.C[u]) + T(q.delta) * T(q.D[u])) / eta_;
    const T W = (zeta_ * P + eta_ * Q) / (zeta_ + eta_);
    pa_[u] = P - T(q.A[u]);
    wp_[u] = W - P;
    qc_[u] = Q - T(q.C[u]);
    wq_[u] = W - Q;
    ab2 += (q.A[u] - q.B[u]) * (q.A[u] - q.B[u]);
    cd2 += (q.C[u] - q.D[u]) * (q.C[u] - q.D[u]);
    pq2 += (P - Q) * (P - Q);
  }
  const ld pi = 3.141592653589793238462643383279502884L;
  const ld zl = q.alpha + q.beta, el = q.gamma + q.delta;
  // With unit_pref the common factor is 1, so the values come out without the pi, exponent and
  // Gaussian overlap factors. The recursion is linear in pref_ and needs no other change.
  pref_ = unit_pref ? T(1)
                    : T(2 * std::pow(pi, 2.5L) / (zl * el * std::sqrt(zl + el)) *
                        std::exp(-q.alpha * q.beta / zl * ab2 - q.gamma * q.delta / el * cd2));
  T_ = ld(rho_ * pq2);
}

template <class T>
T BasicReference<T>::operator()(Triple a, Triple c, int m) {
  // Seven digits in base 64, so each power and m must stay below 64 or two integrals could share a
  // key; a = 0, c = (0, 0, 1) and m = 2 give 66. Exponents and centres are not in it, so one
  // object serves one quartet.
  const long key =
      (((((a[0] * 64L + a[1]) * 64 + a[2]) * 64 + c[0]) * 64 + c[1]) * 64 +
       c[2]) *
          64 +
      m;
  const auto it = memo_.find(key);
  if (it != memo_.end())
    return it->second;
  T r;
  const int ic = first_nonzero(c), ia = first_nonzero(a);
  // c is emptied before a, so the branch that lowers a needs no term coupling it to c. Each step
  // raises m by at most one, down to the Boys values at a = c = 0.
  if (ic >= 0) {
    Triple c1 = c;
    --c1[ic];
    r = qc_[ic] * (*this)(a, c1, m) + wq_[ic] * (*this)(a, c1, m + 1);
    if (c1[ic] > 0) {
      Triple c2 = c1;
      --c2[ic];
      r += T(c1[ic]) / (2 * eta_) *
           ((*this)(a, c2, m) - rho_ / eta_ * (*this)(a, c2, m + 1));
    }
    if (a[ic] > 0) {
      Triple a1 = a;
      --a1[ic];
      r += T(a[ic]) / (2 * (zeta_ + eta_)) * (*this)(a1, c1, m + 1);
    }
  } else if (ia >= 0) {
    Triple a1 = a;
    --a1[ia];
    r = pa_[ia] * (*this)(a1, c, m) + wp_[ia] * (*this)(a1, c, m + 1);
    if (a1[ia] > 0) {
      Triple a2 = a1;
      --a2[ia];
      r += T(a1[ia]) / (2 * zeta_) *
           ((*this)(a2, c, m) - rho_ / zeta_ * (*this)(a2, c, m + 1));
    }
  } else {
    r = pref_ * T(boys_series(m, T_));
  }
  memo_[key] = r;
  return r;
}

// The member templates are defined in this source file, so other files can link to these two
// precisions only.
template class BasicReference<long double>;
template class BasicReference<__float128>;

namespace {

// One pair's binomial terms: for every function b of the second shell, the
// raises k of the first shell's powers with weight prod_u C(b_u, k_u)
// (A - B)_u^(b_u - k_u).
struct Raise {
  Triple k;
  ld w;
};
std::vector<std::vector<Raise>> raises(int lb, const Vec3 &A, const Vec3 &B) {
  std::vector<std::vector<Raise>> out;
  for (const auto &b : cart_powers(lb)) {
    std::vector<Raise> r;
    for (int x = 0; x <= b[0]; ++x)
      for (int y = 0; y <= b[1]; ++y)
        for (int z = 0; z <= b[2]; ++z) {
          const int k[3] = {x, y, z};
          ld w = 1;
          for (int u = 0; u < 3; ++u) {
            ld binom = 1;
            for (int i = 0; i < k[u]; ++i) binom = binom * (b[size_t(u)] - i) / (i + 1);
            // When the centres coincide in u, pow(0, 0) = 1 keeps just the term k = b and the
            // others vanish. For b = xx and A - B = 0.5 in x, k = 0, 1, 2 have weights 0.25, 1 and
            // 1.
            w *= binom * std::pow(ld(A[size_t(u)]) - ld(B[size_t(u)]), b[size_t(u)] - k[u]);
          }
          r.push_back({{x, y, z}, w});
        }
    out.push_back(std::move(r));
  }
  return out;
}

// The triples of total degree lo..hi and a dense index over them.
struct Triples {
  std::vector<Triple> list;
  std::vector<int> at;
  int side;
  // The size is written with hi + 1 because at is initialised before side, in the order of
  // declaration.
  Triples(int lo, int hi) : at(size_t((hi + 1) * (hi + 1) * (hi + 1)), -1), side(hi + 1) {
    for (int l = lo; l <= hi; ++l)
      for (const auto &t : cart_powers(l)) {
        at[size_t((t[0] * side + t[1]) * side + t[2])] = int(list.size());
        list.push_back({t[0], t[1], t[2]});
      }
  }
  // The degree of a + k must lie within lo..hi; a lower one finds -1, which becomes a huge index
  // once cast.
  size_t of(const Triple &a, const Triple &k) const {
    return size_t(at[size_t(((a[0] + k[0]) * side + a[1] + k[1]) * side + a[2] + k[2])]);
  }
};

} // namespace

std::vector<ld> ref_eri_ld(const RefShell &a, const RefShell &b, const RefShell &c,
                           const RefShell &d) {
  const auto pa = cart_powers(a.l), pc = cart_powers(c.l);
  const auto rb = raises(b.l, a.c, b.c), rd = raises(d.l, c.c, d.c);
  const size_t na = pa.size(), nb = rb.size(), nc = pc.size(), nd = rd.size();
  const Triples te(a.l, a.l + b.l), tf(c.l, c.l + d.l);
  const size_t ne = te.list.size(), nf = tf.list.size();
  std::vector<ld> out(na * nb * nc * nd, 0), E(ne * nf), T(na * nb * nf);
  const ld pi = 3.141592653589793238462643383279502884L;
  auto norm = [&](const RefShell &s, size_t i) {
    return s.coefs[i] * std::pow(2 * ld(s.exps[i]) / pi, 0.75L);
  };
  for (size_t i = 0; i < a.exps.size(); ++i)
    for (size_t j = 0; j < b.exps.size(); ++j)
      for (size_t k = 0; k < c.exps.size(); ++k)
        for (size_t l = 0; l < d.exps.size(); ++l) {
          Quartet q;
          for (size_t u = 0; u < 3; ++u) {
            q.A[u] = a.c[u];
            q.B[u] = b.c[u];
            q.C[u] = c.c[u];
            q.D[u] = d.c[u];
          }
          q.alpha = a.exps[i];
          q.beta = b.exps[j];
          q.gamma = c.exps[k];
          q.delta = d.exps[l];
          Reference ref(q);
          for (size_t e = 0; e < ne; ++e)
            for (size_t f = 0; f < nf; ++f) E[e * nf + f] = ref(te.list[e], tf.list[f]);
          // T is added to, so it starts at zero for each primitive quartet, while E is overwritten
          // in full.
          std::fill(T.begin(), T.end(), ld(0));
          for (size_t x = 0; x < na; ++x)
            for (size_t y = 0; y < nb; ++y)
              for (const Raise &r : rb[y]) {
                const ld *row = &E[te.of({pa[x][0], pa[x][1], pa[x][2]}, r.k) * nf];
                for (size_t f = 0; f < nf; ++f) T[(x * nb + y) * nf + f] += r.w * row[f];
              }
          const ld cw = norm(a, i) * norm(b, j) * norm(c, k) * norm(d, l);
          for (size_t xy = 0; xy < na * nb; ++xy)
            for (size_t z = 0; z < nc; ++z)
              for (size_t t = 0; t < nd; ++t) {
                ld s = 0;
                for (const Raise &r : rd[t])
                  s += r.w * T[xy * nf + tf.of({pc[z][0], pc[z][1], pc[z][2]}, r.k)];
                out[(xy * nc + z) * nd + t] += cw * s;
              }
        }
  return out;
}

} // namespace xaltest
