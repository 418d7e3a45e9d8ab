/*
 * Evaluates the one-electron integrals of one primitive pair for the moment, kinetic, angular
 * momentum and nuclear attraction kinds. giaomom picks the kernel for the first three, which
 * combine blocks of shifted Gaussians from the Gauss-Hermite routines and use the scratch array of
 * the work record for intermediate blocks. giaonuc has giao_rys_tables fill the roots and
 * one-dimensional tables of the same record, then sums products of three table entries over the
 * roots. Each call overwrites these shared arrays, so one record serves one pair at a time.
 */
#include "nmr/giaokern.h"

#include <algorithm>
#include <cmath>

#include "framework/fatal.h"
#include "integrals/onel/int1mag.h"
#include "nmr/giaorys.h"

namespace xal {

namespace {

// Operator powers of the kind-1 selectors 0..9.
constexpr int kSelector[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                                  {1, 1, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}};

// Kinetic energy on the ket: b (2 L_b + 3) S - 2 b^2 sum_i S(ket +2 e_i)
// - sum_i m_i (m_i - 1)/2 S(ket -2 e_i), for the four blocks of int1ghA.
void kinetic(GiaoWork& w, int La, int Lb, double a, double b, double sqa, double sqb, double pref,
             const double* A, const double* B, double* out) {
  const int na = ncomp(La), nb = ncomp(Lb), n = na * nb;
  const std::array<int, 3>* pb = comppow(Lb);
  const int g[3] = {0, 0, 0};
  int sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
  int1ghA(w.ow, La, Lb, a, b, sqa, sqb, pref, A, B, sa, sb, g, out);
  for (int blk = 0; blk < 4; ++blk)
    for (int i = 0; i < na; ++i) {
      double* row = out + blk * n + i * nb;
      // The factor follows the power sum of each component, not the shell code: in an sp ket the s
      // component is scaled by 3b and the p components by 5b.
      for (int j = 0; j < nb; ++j) row[j] *= b * (2 * (pb[j][0] + pb[j][1] + pb[j][2]) + 3);
    }
  const double b2 = 2.0 * b * b;
  for (int d = 0; d < 3; ++d) {
    sb[0] = sb[1] = sb[2] = 0;
    sb[d] = 2;
    int1ghA(w.ow, La, Lb, a, b, sqa, sqb, pref, A, B, sa, sb, g, w.scratch);
    // out already holds the scaled unshifted blocks, so the shifted ones are formed in scratch and
    // subtracted.
    for (int k = 0; k < 4 * n; ++k) out[k] -= b2 * w.scratch[k];
  }
  if (Lb <= 3) return;  // s, p and sp kets: no lowered terms
  for (int d = 0; d < 3; ++d) {
    sb[0] = sb[1] = sb[2] = 0;
    sb[d] = -2;
    int1ghA(w.ow, La, Lb, a, b, sqa, sqb, pref, A, B, sa, sb, g, w.scratch);
    for (int blk = 0; blk < 4; ++blk)
      for (int i = 0; i < na; ++i) {
        double* row = out + blk * n + i * nb;
        const double* s = w.scratch + blk * n + i * nb;
        for (int j = 0; j < nb; ++j) {
          const int m = pb[j][std::size_t(d)];
          // Powers 0 and 1 have a zero factor and no lowered function, so their entries of s are
          // not used. The factor is 1 for m = 2, 3 for m = 3 and 6 for m = 4.
          if (m >= 2) row[j] -= 0.5 * m * (m - 1) * s[j];
        }
      }
  }
}

// Angular momentum about the ket centre, moved to the gauge origin in a
// no-GIAO run.
void angular(GiaoWork& w, int La, int Lb, double a, double b, double sqa, double sqb, double pref,
             const double* A, const double* B, double* out) {
  const int na = ncomp(La), nb = ncomp(Lb), n = na * nb;
  const std::array<int, 3>* pb = comppow(Lb);
  const int g[3] = {0, 0, 0};
  int sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
  const double* W = w.scratch;
  int1ghB(w.ow, La, Lb, a, b, sqa, sqb, pref, A, B, sa, sb, g, w.scratch);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) {
      const int k = i * nb + j;
      const double mx = pb[j][0], my = pb[j][1], mz = pb[j][2];
      // Each term carries a ket power as its factor, so an s component gives zero about its own
      // centre.
      out[k] = mz * W[k] - my * W[n + k];
      out[n + k] = mx * W[2 * n + k] - mz * W[3 * n + k];
      out[2 * n + k] = my * W[4 * n + k] - mx * W[5 * n + k];
    }
  if (w.nogiao == 0) return;
  // (B - O) x nabla chi_b, nabla_u = m_u chi_b(-e_u) - 2b chi_b(+e_u).
  int1ghC(w.ow, La, Lb, a, b, sqa, sqb, pref, A, B, sa, sb, g, w.scratch);
  const double bo[3] = {B[0] - w.origin[0], B[1] - w.origin[1], B[2] - w.origin[2]};
  const double b2 = 2.0 * b;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) {
      const int k = i * nb + j;
      // The blocks come in pairs, lowered then raised, for x, y and z. A zero power removes the
      // lowered term.
      const double D[3] = {pb[j][0] * W[k] - b2 * W[n + k],
                           pb[j][1] * W[2 * n + k] - b2 * W[3 * n + k],
                           pb[j][2] * W[4 * n + k] - b2 * W[5 * n + k]};
      out[k] += bo[1] * D[2] - bo[2] * D[1];
      out[n + k] += bo[2] * D[0] - bo[0] * D[2];
      out[2 * n + k] += bo[0] * D[1] - bo[1] * D[0];
    }
}

}  // namespace

void giao_count_stop(const char* routine, int count, int need) {
  fatalerr(1, routine, "result buffer too small for the blocks of the kind, values=", count, need);
}

// Both recursions run separately for each direction and root, and only k up to kmax and l up to
// lmax are copied to w.tab; entries beyond that keep whatever an earlier call left.
void giao_rys_tables(GiaoWork& w, int La, int Lb, double a, double b, double pref, const double* A,
                     const double* B, const double* C, int kmax, int lmax) {
  const double p = a + b;
  double P[3], X = 0.0;
  for (int d = 0; d < 3; ++d) {
    P[d] = (a * A[d] + b * B[d]) / p;
    X += (P[d] - C[d]) * (P[d] - C[d]);
  }
  const int nr = giao_rys_roots(La, Lb);
  rysroots(w.roots, p * X, nr);
  const double F = 2.0 * M_PI * std::sqrt(p) * pref;
  // Moving powers from bra to ket uses up one bra power per step, so the vertical recursion has to
  // reach the sum. For i shells in giaoshd this is 7 + 8 = 15, within the 17 entries of e and h.
  const int top = kmax + lmax;
  double e[kGiaoBra + kGiaoKet];            // vertical recursion, bra powers 0..top
  double h[kGiaoBra + kGiaoKet][kGiaoKet];  // horizontal recursion h[k][l]
  for (int g = 0; g < nr; ++g) {
    // U stands for t^2/(1 - t^2): U = 1 gives t^2 = 0.5 and half = 1/(4p).
    const double U = w.roots.U[g], t2 = U / (1.0 + U);
    const double half = 0.5 / (p * (1.0 + U));  // 1/(2 v), v = p (1 + U)
    for (int d = 0; d < 3; ++d) {
      const double pa = P[d] - t2 * (P[d] - C[d]) - A[d], ab = A[d] - B[d];
      e[0] = 1.0;
      if (top >= 1) e[1] = pa;
      for (int k = 1; k < top; ++k) e[k + 1] = pa * e[k] + k * half * e[k - 1];
      for (int k = 0; k <= top; ++k) h[k][0] = e[k];
      for (int l = 1; l <= lmax; ++l)
        for (int k = 0; k <= top - l; ++k) h[k][l] = h[k + 1][l - 1] + ab * h[k][l - 1];
      // The weight and prefactor go into one direction only, so a product of three tables contains
      // them once.
      const double f = d == 2 ? w.roots.W[g] * F : 1.0;
      for (int k = 0; k <= kmax; ++k)
        for (int l = 0; l <= lmax; ++l) w.tab[d][g][k][l] = f * h[k][l];
    }
  }
}

void giaomom(GiaoWork& w, int La, int Lb, int kind, int iop, int isel, double a, double b,
             double sqa, double sqb, double pref, const double* A, const double* B, double* out,
             int count) {
  const int n = ncomp(La) * ncomp(Lb);
  const int need = (kind == 3 ? 3 : 4) * n;
  // The check comes before any kernel writes to out. Kind 3 needs three blocks, the others four.
  if (count < need) giao_count_stop("giaomom", count, need);
  switch (kind) {
    case 1: {
      if (iop < 0 || iop > 9) fatalerr(2, "giaomom", "operator selector outside 0..9:", iop);
      int sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
      int1ghA(w.ow, La, Lb, a, b, sqa, sqb, pref, A, B, sa, sb, kSelector[iop], out);
      return;
    }
    case 2:
      kinetic(w, La, Lb, a, b, sqa, sqb, pref, A, B, out);
      return;
    case 3:
      angular(w, La, Lb, a, b, sqa, sqb, pref, A, B, out);
      return;
    default:
      fatalerr(3, "giaomom", "integral kind outside 1..3:", kind);
  }
}

// The four blocks come from the same root sum, with the unraised integral last. kind, iop and isel
// are not read here.
void giaonuc(GiaoWork& w, int La, int Lb, int kind, int iop, int isel, double a, double b,
             double sqa, double sqb, double pref, const double* A, const double* B, double* out,
             const double* C, int count) {
  const int na = ncomp(La), nb = ncomp(Lb), n = na * nb;
  if (count < 4 * n) giao_count_stop("giaonuc", count, 4 * n);
  const int la = angl(La), lb = angl(Lb);
  // The bra range goes one above la because the first three blocks read row k + 1; the ket is
  // never raised.
  giao_rys_tables(w, La, Lb, a, b, pref, A, B, C, la + 1, lb);
  const int nr = w.roots.NROOTS;
  const std::array<int, 3>* pa = comppow(La);
  const std::array<int, 3>* pb = comppow(Lb);
  for (int i = 0; i < na; ++i) {
    const int kx = pa[i][0], ky = pa[i][1], kz = pa[i][2];
    for (int j = 0; j < nb; ++j) {
      const int lx = pb[j][0], ly = pb[j][1], lz = pb[j][2];
      double v0 = 0.0, vx = 0.0, vy = 0.0, vz = 0.0;
      for (int g = 0; g < nr; ++g) {
        const double x0 = w.tab[0][g][kx][lx], y0 = w.tab[1][g][ky][ly], z0 = w.tab[2][g][kz][lz];
        const double yz = y0 * z0;
        v0 += x0 * yz;
        // Raising a bra power changes the table entry of that direction alone, so the other two
        // factors are reused.
        vx += w.tab[0][g][kx + 1][lx] * yz;
        vy += x0 * w.tab[1][g][ky + 1][ly] * z0;
        vz += x0 * y0 * w.tab[2][g][kz + 1][lz];
      }
      const int k = i * nb + j;
      out[k] = vx;
      out[n + k] = vy;
      out[2 * n + k] = vz;
      out[3 * n + k] = v0;
    }
  }
}

}  // namespace xal
