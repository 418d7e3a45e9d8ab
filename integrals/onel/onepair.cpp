/*
 * Computes primitive one-electron blocks by Gauss-Hermite quadrature, which is exact here because
 * the integrand is a Gaussian times a polynomial. incons turns most kernel codes into operator
 * powers for ghpairint, which looks up the components and calls ghint1d; there ghquad tabulates
 * the three directions and the entries are multiplied. Kinetic energy uses ghquad directly, and
 * the attraction goes to rysnucpr. The tables in OneElWork are overwritten from call to call, so
 * one record must not serve two calls at once.
 */
#include "integrals/onel/onepair.h"

#include <cmath>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "integrals/onel/rysnuc.h"

namespace xal {

namespace {

#include "integrals/onel/ghrules_data.inc"

constexpr int kLofCode[kMaxAngCode + 1] = {0, 0, 1, 1, 2, 3, 4, 5, 6};
constexpr int kNofCode[kMaxAngCode + 1] = {0, 1, 3, 4, 6, 10, 15, 21, 28};

// The 88-entry component list, codes 1..8 one after another.
struct CompList {
  std::array<int, 3> pow[88]{};
  int start[kMaxAngCode + 1]{};
  constexpr CompList() {
    int k = 0;
    for (int L = 1; L <= kMaxAngCode; ++L) {
      start[L] = k;
      const int l = kLofCode[L];
      if (L == 3) pow[k++] = {0, 0, 0};
      // d is written out because its squares come before the mixed products; the loop below would
      // give xx xy xz yy yz zz. The other codes use the loop, sp after its s entry.
      if (l == 2) {
        const std::array<int, 3> d[6] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2},
                                         {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
        for (const auto& p : d) pow[k++] = p;
        continue;
      }
      for (int i = l; i >= 0; --i)
        for (int j = l - i; j >= 0; --j) pow[k++] = {i, j, l - i - j};
    }
  }
};
constexpr CompList kComp;
// 1 + 3 + 4 + 6 + 10 + 15 + 21 = 60 entries precede code 8, whose 28 fill the list exactly.
static_assert(kComp.start[8] + 28 == 88);

int dirindex(int d) { return d == 2 ? 1 : d == 3 ? 2 : 0; }

// Splits a direction argument of code 10 into tens and units.
void digits(int v, int& t, int& u) {
  // 31 splits into 3 and 1, while 3 gives 3 and 0. The value 10 stays whole as t = 10, which
  // incons rejects.
  if (v > 10) {
    t = v / 10;
    u = v - 10 * t;
  } else {
    t = v;
    u = 0;
  }
}

inline void check_code(int L) {
  // The code goes into the text: fatalerr prints no numbers when both are 0.
  if (L < 1 || L > kMaxAngCode)
    fatalerr(1, "onepair", "angular code outside 1..8, code=" + fmt::I(L, 0));
}

}  // namespace

int angl(int L) {
  check_code(L);
  return kLofCode[L];
}
int ncomp(int L) {
  check_code(L);
  return kNofCode[L];
}
const std::array<int, 3>* comppow(int L) {
  check_code(L);
  return kComp.pow + kComp.start[L];
}

// The rules lie one after another, so n(n-1)/2 nodes precede rule n: the 3-point rule starts at
// entry 3.
const double* ghnodes(int n) { return kGhNode + n * (n - 1) / 2; }
const double* ghweights(int n) { return kGhWeight + n * (n - 1) / 2; }

void ghquad(int maxA, int maxB, int g, double a, double b, double A, double B, double* out) {
  if (maxA < 0 || maxB < 0) return;
  // n points are exact up to degree 2n - 1. Powers 2 and 3 with g = 1 make degree 6, so n = 4,
  // exact to 7.
  const int n = (maxA + maxB + g) / 2 + 1;
  if (n > kGhMaxPoints)
    fatalerr(1, "ghquad", "Gauss-Hermite rule too large, points=", n, kGhMaxPoints);
  if (maxA > kGhMaxPow || maxB > kGhMaxPow)
    fatalerr(2, "ghquad", "one-dimensional table too small, powers=", maxA, maxB);
  // The factor s of dx = s dt is left out of the results, because pref already carries
  // (a+b)^(-3/2) for the three directions.
  const double p = a + b, P = (a * A + b * B) / p, s = 1.0 / std::sqrt(p);
  const double* r = ghnodes(n);
  const double* w = ghweights(n);
  const int nb = maxB + 1;
  for (int i = 0; i < (maxA + 1) * nb; ++i) out[i] = 0.0;
  double xa[kGhMaxPow + 1], xb[kGhMaxPow + 1];
  for (int m = 0; m < n; ++m) {
    const double x = P + r[m] * s;
    double wg = w[m];
    for (int k = 0; k < g; ++k) wg *= x;
    xa[0] = wg;
    for (int k = 1; k <= maxA; ++k) xa[k] = xa[k - 1] * (x - A);
    xb[0] = 1.0;
    for (int k = 1; k <= maxB; ++k) xb[k] = xb[k - 1] * (x - B);
    for (int i = 0; i <= maxA; ++i) {
      double* o = out + i * nb;
      const double f = xa[i];
      for (int j = 0; j <= maxB; ++j) o[j] += f * xb[j];
    }
  }
}

void ghint1d(int nBra, int nKet, const std::array<int, 3>* braPowers,
             const std::array<int, 3>* ketPowers, const int* braShift, const int* ketShift,
             const int* opPow, double a, double b, const double* A, const double* B,
             const int* maxA, const int* maxB, double pref, double* tabX, double* tabY,
             double* tabZ, double* out) {
  double* tab[3] = {tabX, tabY, tabZ};
  for (int d = 0; d < 3; ++d) ghquad(maxA[d], maxB[d], opPow[d], a, b, A[d], B[d], tab[d]);
  const int nb[3] = {maxB[0] + 1, maxB[1] + 1, maxB[2] + 1};
  for (int i = 0; i < nBra; ++i) {
    double* o = out + i * nKet;
    const int px = braPowers[i][0] + braShift[0], py = braPowers[i][1] + braShift[1],
              pz = braPowers[i][2] + braShift[2];
    // Without this test stale values would be read: for a negative maxA ghquad returns without
    // writing, and the table keeps what an earlier call left. The ket test below does the same for
    // maxB.
    if (px < 0 || py < 0 || pz < 0) {
      for (int j = 0; j < nKet; ++j) o[j] = 0.0;
      continue;
    }
    const double* tx = tabX + px * nb[0];
    const double* ty = tabY + py * nb[1];
    const double* tz = tabZ + pz * nb[2];
    for (int j = 0; j < nKet; ++j) {
      const int qx = ketPowers[j][0] + ketShift[0], qy = ketPowers[j][1] + ketShift[1],
                qz = ketPowers[j][2] + ketShift[2];
      o[j] = qx < 0 || qy < 0 || qz < 0 ? 0.0 : pref * tx[qx] * ty[qy] * tz[qz];
    }
  }
}

void ghpairint(OneElWork& w, int Li, int Lj, double a, double b, double pref, const double* A,
               const double* B, const int* braShift, const int* ketShift, const int* opPow,
               double* out) {
  const int la = angl(Li), lb = angl(Lj);
  const int maxA[3] = {la + braShift[0], la + braShift[1], la + braShift[2]};
  const int maxB[3] = {lb + ketShift[0], lb + ketShift[1], lb + ketShift[2]};
  ghint1d(ncomp(Li), ncomp(Lj), comppow(Li), comppow(Lj), braShift, ketShift, opPow, a, b, A, B,
          maxA, maxB, pref, w.tab[0], w.tab[1], w.tab[2], out);
}

void incons(OneElWork& w, int Li, int Lj, int code, int centre, int dir1, int dir2, double a,
            double b, double pref, const double* A, const double* B, double* block,
            const double* nuclei) {
  int bs[3] = {0, 0, 0}, ks[3] = {0, 0, 0}, op[3] = {0, 0, 0};
  const int ni = ncomp(Li), nj = ncomp(Lj), nij = ni * nj;
  switch (code) {
    case 2: {  // kinetic energy
      // (2l+3) b S - 2b^2 sum_d S(ket +2 in d) - sum_d l_d(l_d-1)/2 S(ket -2
      // in d), l the ket component's powers; one table per direction with
      // ket powers up to l+2 serves all the terms.
      const int la = angl(Li), lb = angl(Lj), nb = lb + 3;
      for (int d = 0; d < 3; ++d) ghquad(la, lb + 2, 0, a, b, A[d], B[d], w.tab[d]);
      const std::array<int, 3>* bp = comppow(Li);
      const std::array<int, 3>* kp = comppow(Lj);
      const double b2 = 2.0 * b * b;
      for (int i = 0; i < ni; ++i) {
        const double* tx = w.tab[0] + bp[i][0] * nb;
        const double* ty = w.tab[1] + bp[i][1] * nb;
        const double* tz = w.tab[2] + bp[i][2] * nb;
        for (int j = 0; j < nj; ++j) {
          const int qx = kp[j][0], qy = kp[j][1], qz = kp[j][2];
          const double sx = tx[qx], sy = ty[qy], sz = tz[qz];
          // The component's own powers are summed, not l, since sp mixes s (factor 3) and p
          // (factor 5). For two s functions on one centre with a = b, raising the ket by 2 gives
          // S/(4b) per direction, so t = 3bS - 2b^2 * 3S/(4b) = 1.5bS.
          double t = (2 * (qx + qy + qz) + 3) * b * sx * sy * sz -
                     b2 * (tx[qx + 2] * sy * sz + sx * ty[qy + 2] * sz + sx * sy * tz[qz + 2]);
          if (qx >= 2) t -= 0.5 * qx * (qx - 1) * tx[qx - 2] * sy * sz;
          if (qy >= 2) t -= 0.5 * qy * (qy - 1) * sx * ty[qy - 2] * sz;
          if (qz >= 2) t -= 0.5 * qz * (qz - 1) * sx * sy * tz[qz - 2];
          block[i * nj + j] = pref * t;
        }
      }
      return;
    }
    case 3:
      op[dirindex(dir1)] = 1;
      break;
    case 4: {  // r^2
      op[0] = 2;
      // The x^2 part goes straight into block, y^2 and z^2 through scratch, so block must not be
      // w.scratch itself.
      ghpairint(w, Li, Lj, a, b, pref, A, B, bs, ks, op, block);
      for (int d = 1; d < 3; ++d) {
        op[0] = op[1] = op[2] = 0;
        op[d] = 2;
        ghpairint(w, Li, Lj, a, b, pref, A, B, bs, ks, op, w.scratch);
        for (int k = 0; k < nij; ++k) block[k] += w.scratch[k];
      }
      return;
    }
    case 5:
      if (dir1 < 1 || dir1 > 3)
        fatalerr(2, "incons", "Cartesian directions are wrong, <1 or >3", dir1);
      if (dir2 < 1 || dir2 > 3)
        fatalerr(2, "incons", "Cartesian directions are wrong, <1 or >3", dir2);
      // Adding instead of setting turns equal directions into a square: 2 and 2 give y^2, 1 and 3
      // give xz.
      op[dir1 - 1] += 1;
      op[dir2 - 1] += 1;
      break;
    case 6: {
      // centre counts from 1, and the + 1 steps over the charge: the x of centre 2 is entry 6 of
      // nuclei.
      const double* c = nuclei + 5 * (centre - 1) + 1;
      rysnucpr(w.rys, Li, Lj, a, b, pref, A[0], A[1], A[2], B[0], B[1], B[2], c[0], c[1], c[2],
               block);
      return;
    }
    case 7:
    case 8:
    case 9:
      for (int k = 0; k < nij; ++k) block[k] = 0.0;
      return;
    case 10: {
      int t1, u1, t2, u2;
      digits(dir1, t1, u1);
      digits(dir2, t2, u2);
      const char* msg = "Cartesian directions are wrong, <1 or >3";
      if (t1 < 1 || t1 > 3) fatalerr(1, "incons", msg, t1);
      if (u1 < 1 || u1 > 3) fatalerr(1, "incons", msg, u1);
      if (t2 < 1 || t2 > 3) fatalerr(1, "incons", msg, t2);
      // Only this digit may be 0, which leaves a third moment. Four equal digits raise one
      // operator power to 4; two i shells then need (6 + 6 + 4)/2 + 1 = 9 points, the largest rule
      // held.
      if (u2 < 0 || u2 > 3) fatalerr(1, "incons", msg, u2);
      for (int v : {t1, u1, t2, u2})
        if (v > 0) op[v - 1] += 1;
      break;
    }
    // Code 1 and unlisted codes arrive with zero operator powers, which is the plain overlap.
    default:
      break;
  }
  ghpairint(w, Li, Lj, a, b, pref, A, B, bs, ks, op, block);
}

}  // namespace xal
