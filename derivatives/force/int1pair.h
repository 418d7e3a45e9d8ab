// One-electron derivative integrals over a pair of contracted shells, by
// Gauss-Hermite quadrature: derivatives with respect to the centre A of the
// first shell of the overlap, kinetic energy and multipole integrals, and
// the cross products with the second centre that the atomic axial tensors
// need.
#pragma once

#include "integrals/onel/onepair.h"

namespace xal {

// Largest result block: 9 components of 28 x 28 Cartesian pairs.
constexpr int kInt1PairMax = 9 * 28 * 28;

// One-dimensional tables of one direction and multipole power m: t(i, j) =
// sum_k w_k (x_k - A)^i (x_k - B)^j x_k^m for i = 0..la+1, j = 0..maxB, and
// the derivative by A of the bra factor, d(i, j) = 2 alpha t(i+1, j) -
// i t(i-1, j) for i = 0..la; row stride nb = maxB + 1.
struct Tab1 {
  double t[kGhTabLen];
  double d[kGhTabLen];
  int nb;
};

// The caller's work record of Int1Pair: the tables of the three directions
// for multipole power 0 (slot 0) and 1 (slot 1, the cross-product kinds),
// and the Cartesian block of one primitive pair.
struct Int1PairWork {
  Tab1 tab[3][2];
  double prim[kInt1PairMax];
};

// Int1Pair fills `result` for contraction ga of shell ish (bra, a) and gb
// of shell jsh (ket, b); shells 1-based, contractions 0-based. With d the
// derivative direction, c a Cartesian component, r the electron's position
// about the coordinate origin and B the centre of shell b:
//   kind 1 (and any kind outside 1..11): d/dA_d (a|M|b), d = x, y, z, M
//          the multipole of `comp`: 0 none, 1 x, 2 y, 3 z, 4 xx, 5 xy,
//          6 yy, 7 xz, 8 yz, 9 zz (another comp stops the job);
//   kind 2: d/dA_d (a|-1/2 nabla^2|b);
//   kinds 3..8: three zero components;
//   kind 9: nine components, 3(c-1) + d: 1/2 (B x d/dA_d (a|r|b))_c;
//   kind 10: d/dA_d (a|b), whatever comp;
//   kind 11: three components c: 1/2 (B x (a|r|b))_c, no derivative.
// Layout: component t (1-based), bra function ka, ket function kb at
// (t-1) na nb + (ka-1) nb + kb (1-based), na, nb the functions of one
// contraction. result must hold r ca cb reals (r components, ca, cb the
// Cartesian counts); entries after the r na nb results are scratch. mode is
// not read. Every primitive pair is computed (no screening). The tables are
// the caller's (w). A spherical i shell stops the job ("Int1Pair").
void Int1Pair(Int1PairWork& w, int ish, int jsh, int ga, int gb, const double* basdat,
              double* result, const int* inx, int kind, int comp, int mode);

}  // namespace xal
