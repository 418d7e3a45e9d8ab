// Kind 4: the shielding integrals of one nucleus over one primitive pair.
//
// Per root g and direction d the factors of the component powers (k, l),
// T the table of the root (giaorys.h), S the translation derivative
// d/dA + d/dB of the direction and D the ket derivative:
//   t0 = T(k,l)            t1 = T(k,l+1)                  (x - B) chi_b
//   s0 = S T(k,l)   = 2a T(k+1,l) - k T(k-1,l) + 2b T(k,l+1) - l T(k,l-1)
//   s1 = S T(k,l+1) = 2a T(k+1,l+1) - k T(k-1,l+1) + 2b T(k,l+2) - (l+1) T(k,l)
//   g0 = D T(k,l)   = l T(k,l-1) - 2b T(k,l+1)
//   g1 = (x - B) D T(k,l) = l T(k,l) - 2b T(k,l+2).
// Lowered powers below zero give no term (the shortcut of s functions is
// this rule in every direction). With (p, q, r) = (l+1, l+2, l) cyclic and
// (r - C)_p/|r - C|^3 = -S_p:
//   Pi(l)      = sum_g (s0_q g0_p - s0_p g0_q) t0_r
//   R'(l, r)   = sum_g (s0_q g0_p - s0_p g0_q) t1_r      R' = <(r - B)_u X_l>
//   R'(l, p)   = sum_g (s0_q g1_p - s1_p g0_q) t0_r
//   R'(l, q)   = sum_g (s1_q g0_p - s0_p g1_q) t0_r
//   V(P, Q)    = <(r - B)_P (r - C)_Q/|r - C|^3> = -sum_g t1_P s0_Q t0, P != Q
//   V(P, P)    = -sum_g s1_P t0 t0,   F(Q) = <(r - C)_Q/|r - C|^3> = -sum_g s0_Q t0 t0.
// The terms of degree three in the raised powers cancel per root (the 4b^2
// products exactly, the 4ab products through T(k+1,l) = T(k,l+1) + (B-A)
// T(k,l)), so floor((la + lb + 4)/2) roots are exact. Then
//   GIAO:    Sigma(k,l) = d_kl tr V - V(l,k) + [(A - B) x R'_l]_k + Q_k Pi(l),
//            Q = A x B (R_l = R'_l + B Pi(l));
//   no-GIAO: V_O(P,Q) = V(P,Q) + (B - O)_P F(Q), Sigma(k,l) = d_kl tr V_O - V_O(l,k).
#include <array>

#include "nmr/giaokern.h"
#include "nmr/giaorys.h"

namespace xal {

namespace {

enum { kT0, kT1, kS0, kS1, kG0, kG1 };

// The factors of every root and power pair k <= la, l <= lb.
void factors(GiaoWork& w, int la, int lb, double a, double b) {
  const int nr = w.roots.NROOTS;
  const double a2 = 2.0 * a, b2 = 2.0 * b;
  for (int d = 0; d < 3; ++d)
    for (int g = 0; g < nr; ++g) {
      const double(*T)[kGiaoKet] = w.tab[d][g];
      for (int k = 0; k <= la; ++k)
        for (int l = 0; l <= lb; ++l) {
          double* f = w.fac[d][g][k][l];
          double s0 = a2 * T[k + 1][l] + b2 * T[k][l + 1];
          double s1 = a2 * T[k + 1][l + 1] + b2 * T[k][l + 2] - (l + 1) * T[k][l];
          double g0 = -b2 * T[k][l + 1];
          if (k > 0) {
            s0 -= k * T[k - 1][l];
            s1 -= k * T[k - 1][l + 1];
          }
          if (l > 0) {
            s0 -= l * T[k][l - 1];
            g0 += l * T[k][l - 1];
          }
          f[kT0] = T[k][l];
          f[kT1] = T[k][l + 1];
          f[kS0] = s0;
          f[kS1] = s1;
          f[kG0] = g0;
          f[kG1] = l * T[k][l] - b2 * T[k][l + 2];
        }
    }
}

}  // namespace

void giaoshd(GiaoWork& w, int La, int Lb, int kind, int iop, int isel, double a, double b,
             double sqa, double sqb, double pref, const double* A, const double* B, double* out,
             const double* C, int count) {
  const int na = ncomp(La), nb = ncomp(Lb), n = na * nb;
  if (count < 12 * n) giao_count_stop("giaoshd", count, 12 * n);
  const int la = angl(La), lb = angl(Lb);
  giao_rys_tables(w, La, Lb, a, b, pref, A, B, C, la + 1, lb + 2);
  factors(w, la, lb, a, b);
  const int nr = w.roots.NROOTS;
  const std::array<int, 3>* pa = comppow(La);
  const std::array<int, 3>* pb = comppow(Lb);
  const bool giao = w.nogiao == 0;
  const double R[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
  const double Q[3] = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2],
                       A[0] * B[1] - A[1] * B[0]};
  const double BO[3] = {B[0] - w.origin[0], B[1] - w.origin[1], B[2] - w.origin[2]};
  for (int i = 0; i < na; ++i) {
    const int kp[3] = {pa[i][0], pa[i][1], pa[i][2]};
    for (int j = 0; j < nb; ++j) {
      const int lp[3] = {pb[j][0], pb[j][1], pb[j][2]};
      double pi[3] = {0, 0, 0}, rr[3][3] = {}, v[3][3] = {}, fq[3] = {0, 0, 0};
      for (int g = 0; g < nr; ++g) {
        const double* f[3] = {w.fac[0][g][kp[0]][lp[0]], w.fac[1][g][kp[1]][lp[1]],
                              w.fac[2][g][kp[2]][lp[2]]};
        for (int l = 0; l < 3; ++l) {
          const int p = (l + 1) % 3, q = (l + 2) % 3;
          const double* fp = f[p];
          const double* fq_ = f[q];
          const double* fr = f[l];
          const double x = fq_[kS0] * fp[kG0] - fp[kS0] * fq_[kG0];
          pi[l] += x * fr[kT0];
          rr[l][l] += x * fr[kT1];
          rr[l][p] += (fq_[kS0] * fp[kG1] - fp[kS1] * fq_[kG0]) * fr[kT0];
          rr[l][q] += (fq_[kS1] * fp[kG0] - fp[kS0] * fq_[kG1]) * fr[kT0];
          // V(p, l), V(q, l) and F(l), V(l, l) of the moment-free factor t0_p t0_q.
          const double t0pq = fp[kT0] * fq_[kT0];
          v[l][l] -= fr[kS1] * t0pq;
          fq[l] -= fr[kS0] * t0pq;
          v[p][l] -= fp[kT1] * fr[kS0] * fq_[kT0];
          v[q][l] -= fq_[kT1] * fr[kS0] * fp[kT0];
        }
      }
      if (!giao)
        for (int P = 0; P < 3; ++P)
          for (int Qd = 0; Qd < 3; ++Qd) v[P][Qd] += BO[P] * fq[Qd];
      const double tr = v[0][0] + v[1][1] + v[2][2];
      const int e = i * nb + j;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
          double s = (k == l ? tr : 0.0) - v[l][k];
          if (giao) {
            const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            s += R[k1] * rr[l][k2] - R[k2] * rr[l][k1] + Q[k] * pi[l];
          }
          out[(3 * k + l) * n + e] = s;
        }
      for (int l = 0; l < 3; ++l) out[(9 + l) * n + e] = pi[l];
    }
  }
}

}  // namespace xal
