// Second-derivative ("hess") finishing of a block: the horizontal
// recurrence from (e0|f0) to (ab|cd) applied to the 45 second derivatives,
// the nine first derivatives and the plain integrals of every quartet,
// with the transfer factor differentiated once and twice. A step (e, b) =
// R_i (e, b') + (e + 1_i, b') along axis i adds s(X) P(e, b') to G_X and
// s(X) G_Y(e, b') + s(Y) G_X(e, b') to H_XY, s = +1 on A_i and -1 on B_i
// (bra, R = A - B), +1 on C_i (ket, R = C - D), 0 elsewhere.
//
// Layouts per quartet (component fastest, then the quartet): P 1 value, G
// 9 (Ax Bx Cx Ay By Cy Az Bz Cz), H 45 (hessasm.h's order).
//   hin (45, nbls, nfij, nfkl), gin (9, ...), pin (nbls, ...)  one part
//   gout (9, nbls, nszq), hout (45, nbls, nszq), place qpos(a', b', c', d')
//   h1, g1, p1 (m, nbls, maxnf, maxnt)       scratch
//   h2, g2, p2 (m, nbls, nfa, nfbm, nfkl)   scratch
//   abvec, cdvec (45 nbls, 3): the pair vectors, read at 45 (q-1)
// Pair order: the first shell of each pair has the larger angular code.
#pragma once

namespace xal {

struct QrtClass;

// The work arrays of one contraction part: the three kinds of vector in
// hrrw1 (h1, g1, p1) and hrrw2 (h2, g2, p2).
struct HessWork {
  double *h1, *g1, *p1;
  int maxnf, maxnt;
  double *h2, *g2, *p2;
  int nfa, nfbm;
};

// In place on column 1 of (h1, g1, p1): the bra (ket) transfer.
void hrrbrah(const QrtClass& c, const HessWork& w, const double* abvec, int nbls);
void hrrketh(const QrtClass& c, const HessWork& w, const double* cdvec, int nbls);

// One contraction part.
void hrrhess(const QrtClass& c, double* gout, double* hout, const double* hin, const double* gin,
             const double* pin, int nfij, int nfkl, const HessWork& w, int nbls,
             const double* abvec, const double* cdvec, const int* qpos);

}  // namespace xal
