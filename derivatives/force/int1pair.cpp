/*
 * Computes one-electron integrals and their derivatives by the first centre for a pair of
 * contracted shells. Int1Pair loops over primitive pairs, fills a PrimPair, lets one of three
 * kernels write the Cartesian block to w.prim, and accumulates it with the contraction
 * coefficients into result. The kernels form three-dimensional values as products of
 * one-dimensional tables made by build. The tables and w.prim are rewritten for every primitive
 * pair, so a work record carries nothing between calls but cannot serve two calls at once.
 */
#include "derivatives/force/int1pair.h"

#include <algorithm>
#include <array>

#include "derivatives/force/d1shell.h"
#include "framework/fatal.h"
#include "integrals/onel/onepair.h"

namespace xal {

namespace {

// The plain table goes one bra power beyond la because the derivative of power i needs i + 1: for
// i = 2, d = 2a t(3, j) - 2 t(1, j). For i = 0 the second term drops out.
void build(Tab1& T, int la, int maxB, int m, double a, double b, double A, double B) {
  ghquad(la + 1, maxB, m, a, b, A, B, T.t);
  const int nb = maxB + 1;
  T.nb = nb;
  for (int i = 0; i <= la; ++i)
    for (int j = 0; j < nb; ++j)
      T.d[i * nb + j] = 2.0 * a * T.t[(i + 1) * nb + j] - (i > 0 ? i * T.t[(i - 1) * nb + j] : 0.0);
}

// Multipole powers of component comp (0..9).
constexpr int kMoment[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                                {1, 1, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}};

// What one primitive pair needs.
struct PrimPair {
  int la, lb, ca, cb;
  const std::array<int, 3>* pa;
  const std::array<int, 3>* pb;
  // Exponents of the bra and ket primitives and the prefactor that multiplies every kernel value.
  double a, b, K;
  const double* A;
  const double* B;
};

// d/dA_d (a|x^m0 y^m1 z^m2|b) into blocks d = x, y, z.
void kern_moment(Int1PairWork& w, const PrimPair& q, const int* m, double* out) {
  // Slot 0 is filled for the power m[e] of its direction, so it holds power 0 only where the
  // multipole lacks that direction.
  for (int e = 0; e < 3; ++e) build(w.tab[e][0], q.la, q.lb, m[e], q.a, q.b, q.A[e], q.B[e]);
  const Tab1 &X = w.tab[0][0], &Y = w.tab[1][0], &Z = w.tab[2][0];
  const int blk = q.ca * q.cb;
  for (int i = 0; i < q.ca; ++i) {
    const int ax = q.pa[i][0] * X.nb, ay = q.pa[i][1] * Y.nb, az = q.pa[i][2] * Z.nb;
    for (int j = 0; j < q.cb; ++j) {
      const int bx = ax + q.pb[j][0], by = ay + q.pb[j][1], bz = az + q.pb[j][2];
      const double tx = X.t[bx], ty = Y.t[by], tz = Z.t[bz];
      double* o = out + i * q.cb + j;
      o[0] = q.K * X.d[bx] * ty * tz;
      o[blk] = q.K * tx * Y.d[by] * tz;
      o[2 * blk] = q.K * tx * ty * Z.d[bz];
    }
  }
}

// d/dA_d (a|T|b): T|b> = (2L+3) beta |b> - 2 beta^2 sum_e |b + 2_e> -
// 1/2 sum_e b_e (b_e - 1) |b - 2_e>, L the ket component's total power.
void kern_kinetic(Int1PairWork& w, const PrimPair& q, double* out) {
  // The kinetic operator raises a ket power by up to two, hence the table width for q.lb + 2.
  for (int e = 0; e < 3; ++e) build(w.tab[e][0], q.la, q.lb + 2, 0, q.a, q.b, q.A[e], q.B[e]);
  const Tab1* T[3] = {&w.tab[0][0], &w.tab[1][0], &w.tab[2][0]};
  const int blk = q.ca * q.cb;
  const double b = q.b, b2 = 2.0 * b * b;
  for (int i = 0; i < q.ca; ++i) {
    const double *t[3], *d[3];
    for (int e = 0; e < 3; ++e) {
      t[e] = T[e]->t + q.pa[i][std::size_t(e)] * T[e]->nb;
      d[e] = T[e]->d + q.pa[i][std::size_t(e)] * T[e]->nb;
    }
    for (int j = 0; j < q.cb; ++j) {
      const std::array<int, 3>& bp = q.pb[j];
      const int L = bp[0] + bp[1] + bp[2];
      for (int dd = 0; dd < 3; ++dd) {
        // Factor of direction e at ket power p: derivative table in dd.
        auto f = [&](int e, int p) { return e == dd ? d[e][p] : t[e][p]; };
        const double fx = f(0, bp[0]), fy = f(1, bp[1]), fz = f(2, bp[2]);
        // For an s function L = 0 and this is 3b minus 2b^2 times the three raised terms; for a p
        // function the first factor becomes 5b.
        double v = (2 * L + 3) * b * fx * fy * fz -
                   b2 * (f(0, bp[0] + 2) * fy * fz + fx * f(1, bp[1] + 2) * fz +
                         fx * fy * f(2, bp[2] + 2));
        // The guard keeps the index bp - 2 from falling before the row; for powers 0 and 1 the
        // factor p (p - 1) is zero anyway.
        if (bp[0] >= 2) v -= 0.5 * bp[0] * (bp[0] - 1) * f(0, bp[0] - 2) * fy * fz;
        if (bp[1] >= 2) v -= 0.5 * bp[1] * (bp[1] - 1) * fx * f(1, bp[1] - 2) * fz;
        if (bp[2] >= 2) v -= 0.5 * bp[2] * (bp[2] - 1) * fx * fy * f(2, bp[2] - 2);
        out[dd * blk + i * q.cb + j] = q.K * v;
      }
    }
  }
}

// Kind 9 (deriv true): component 3c + d = 1/2 (B x d/dA_d (a|r|b))_c; kind
// 11: component c = 1/2 (B x (a|r|b))_c. Indices 0-based, cyclic.
void kern_cross(Int1PairWork& w, const PrimPair& q, bool deriv, double* out) {
  for (int e = 0; e < 3; ++e)
    for (int m = 0; m < 2; ++m) build(w.tab[e][m], q.la, q.lb, m, q.a, q.b, q.A[e], q.B[e]);
  const int blk = q.ca * q.cb;
  const double* B = q.B;
  for (int i = 0; i < q.ca; ++i)
    for (int j = 0; j < q.cb; ++j) {
      // Factor of direction e with multipole power m, derivative or not.
      int idx[3];
      // One index serves both multipole slots, since build gave them the same row stride.
      for (int e = 0; e < 3; ++e)
        idx[e] = q.pa[i][std::size_t(e)] * w.tab[e][0].nb + q.pb[j][std::size_t(e)];
      auto f = [&](int e, int m, bool der) {
        return der ? w.tab[e][m].d[idx[e]] : w.tab[e][m].t[idx[e]];
      };
      // R(c, d): (a|r_c|b) differentiated in d (d = 3: not differentiated).
      double R[3][3];
      // Without derivatives only column 0 of R is filled and read, and it holds the plain
      // integral.
      const int nd = deriv ? 3 : 1;
      for (int c = 0; c < 3; ++c)
        for (int dd = 0; dd < nd; ++dd) {
          double v = q.K;
          for (int e = 0; e < 3; ++e) v *= f(e, e == c ? 1 : 0, deriv && e == dd);
          R[c][dd] = v;
        }
      double* o = out + i * q.cb + j;
      for (int c = 0; c < 3; ++c) {
        // Cyclic partners of c: c = 0 gives B_y R_z - B_z R_y, and c = 2 gives B_x R_y - B_y R_x.
        const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
        for (int dd = 0; dd < nd; ++dd)
          o[(deriv ? 3 * c + dd : c) * blk] = 0.5 * (B[c1] * R[c2][dd] - B[c2] * R[c1][dd]);
      }
    }
}

}  // namespace

void Int1Pair(Int1PairWork& w, int ish, int jsh, int ga, int gb, const double* basdat,
              double* result, const int* inx, int kind, int comp, int /*mode*/) {
  const D1Shell sa = d1shell(inx, ish, "Int1Pair"), sb = d1shell(inx, jsh, "Int1Pair");
  const int k = kind >= 1 && kind <= 11 ? kind : 1;
  const int nt = k == 9 ? 9 : 3;
  // Clears the full Cartesian size, for example 3 x 6 x 6 = 108 values for two Cartesian d shells.
  // Kinds 3 to 8 return these zeros as their result.
  std::fill_n(result, nt * sa.c * sb.c, 0.0);
  if (k >= 3 && k <= 8) return;
  int m[3] = {0, 0, 0};
  if (k == 1) {
    if (comp < 0 || comp > 9)
      fatalerr(1, "Int1Pair", "multipole component must be 0 to 9, component=", comp);
    for (int e = 0; e < 3; ++e) m[e] = kMoment[comp][e];
  }

  PrimPair q{};
  q.la = angl(sa.code);
  q.lb = angl(sb.code);
  q.ca = sa.c;
  q.cb = sb.c;
  q.pa = comppow(sa.code);
  q.pb = comppow(sb.code);
  double ka[kMaxCartComp], kb[kMaxCartComp];
  for (int p = sa.first; p < sa.last; ++p) {
    // A primitive takes 13 reals, with the exponent first and the centre in the last three.
    const double* rp = basdat + 13 * p;
    q.a = rp[0];
    q.A = rp + 10;
    d1coefs(rp, sa, ga, ka);
    for (int r = sb.first; r < sb.last; ++r) {
      const double* rq = basdat + 13 * r;
      q.b = rq[0];
      q.B = rq + 10;
      q.K = d1pref(q.a, q.b, q.A, q.B);
      d1coefs(rq, sb, gb, kb);
      // Kinds 1 and 10 share the last branch; kind 10 arrives with all powers zero and so gives
      // the overlap.
      if (k == 2)
        kern_kinetic(w, q, w.prim);
      else if (k == 9 || k == 11)
        kern_cross(w, q, k == 9, w.prim);
      else
        kern_moment(w, q, m, w.prim);
      d1accum(nt, sa.c, sb.c, ka, kb, w.prim, result);
    }
  }
  d1sphpack(nt, sa, sb, result);
}

}  // namespace xal
