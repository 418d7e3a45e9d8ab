// First-derivative ("forc") finishing of a block: the horizontal
// recurrence from (e0|f0) to (ab|cd) applied to the nine derivatives
// (Ax Bx Cx Ay By Cy Az Bz Cz, component fastest, then the quartet) and to
// the plain integrals beside them, with the derivative of the transfer
// factor: a step (e, b) = R_i (e, b') + (e + 1_i, b') adds +P(e, b') to A_i
// and -P(e, b') to B_i on the bra (R = A - B), +P(e, b') to C_i on the ket
// (R = C - D). Only the derivatives reach the output.
//
// Arrays, first index fastest, functions by their 1-based running numbers:
//   gin (9, nbls, nfij, nfkl), pin (nbls, nfij, nfkl)  one contraction part
//   out (9, nbls, nszq), place qpos(a', b', c', d')
//   g1 (9, nbls, maxnf, maxnt), p1 (nbls, maxnf, maxnt)     scratch
//   g2 (9, nbls, nfa, nfbm, nfkl), p2 (nbls, nfa, nfbm, nfkl) scratch
//   abvec, cdvec (9 nbls, 3) pair vectors per vector element
//   zero lists (3, nbls) ints, direction fastest, with counts [3]: the
//   quartets whose pair-vector component is exactly 0.0, and the others.
// Pair order: the first shell of each pair has the larger angular code.
#pragma once

namespace xal {

struct QrtClass;

// The quartets' zero / non-zero lists of the bra (ab) and ket (cd) pair
// vectors; pairs by qpij / qpkl of abpair (nij, 3) and cdpair (nkl, 3).
struct PairZeros {
  int nabzero[3], nabnz[3], ncdzero[3], ncdnz[3];
  int *abzero, *abnz, *cdzero, *cdnz;
};

// pairexp with the zero lists (taken by the caller, 3 nbls ints each).
void pairexpz(int ncomp, int nbls, int nij, int nkl, const int* qpij, const int* qpkl,
              const double* abpair, const double* cdpair, int& abvec, int& cdvec, PairZeros& z);

// One contraction part: the shapes (pp|, (dp|, (fp|, (gp|, (dd|, (fd| of each side (or
// no recurrence on it) unrolled at build time, (ff| and (gd| .. (gg| by their
// programs' step loop, quartet by quartet, with w = g2 .. p2's end as
// work; the others by level loops over the quartets.
// Both give the same values bit for bit.
void hrrforc(const QrtClass& c, double* out, const double* gin, const double* pin, int nfij,
             int nfkl, double* g1, double* p1, int maxnf, int maxnt, double* g2, double* p2,
             int nfa, int nfbm, int nbls, const double* abvec, const double* cdvec, const int* qpos,
             const PairZeros& z);

// Whether hrrforc takes the unrolled road for the class.
bool hrrforc_unrolled(const QrtClass& c);

// The level loops (hrrforc's other road), for any class.
void hrrforc_levels(const QrtClass& c, double* out, const double* gin, const double* pin,
                    int nfij, int nfkl, double* g1, double* p1, int maxnf, int maxnt, double* g2,
                    double* p2, int nfa, int nfbm, int nbls, const double* abvec,
                    const double* cdvec, const int* qpos, const PairZeros& z);

}  // namespace xal
