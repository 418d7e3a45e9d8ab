// Finishing of a block after its primitive loops: the horizontal
// recurrence turns the contracted batch over (e0|f0) into the integrals
// (ab|cd) over the four shells, stored in the block's integral buffer in
// the class's output order.
//
// Arrays are column-major, first index fastest. Component numbers are the
// running Cartesian numbers of integrals/engine/datlog.h (level v holds
// c3(v-1)+1 .. c3(v), v = l + 1). Vector convention: every copy and
// recurrence runs over nv contiguous elements, element (q-1)*ncomp + j for
// component j of quartet q.
//   bufc part (nv, nfij, nfkl)   input
//   bufq part (nv, nszq)         output, place qpos(a, b, c, d)
//   qpos (nsz1, nsz2, nsz3, nsz4) ints: d + nsz4 (c-1 + nsz3 (b-1 + nsz2 (a-1)))
#pragma once
#include <cstddef>

namespace xal {

struct BlockState;
struct QrtClass;

// The running count over a, b, c, d (d innermost) into qpos.
void posmap(int* qpos, int nsz1, int nsz2, int nsz3, int nsz4);

// Takes abvec and cdvec (3*nvec words each, in this order) from the pool,
// returns their positions, and fills row (q-1)*ncomp + j with the pair
// vector of quartet q: bra pair qpij[q-1] of abpair (nij, 3), ket pair
// qpkl[q-1] of cdpair (nkl, 3).
void pairexp(int ncomp, int nbls, int nij, int nkl, const int* qpij, const int* qpkl,
             const double* abpair, const double* cdpair, int& abvec, int& cdvec);

// Copy finishing of a class whose pairs each hold an s shell: with the
// place T(ab, cd) = cd + nsz3 nsz4 (ab - 1) (ab = (a-1) nsz2 + b, cd = (c-1)
// nsz4 + d), output(:, T(e-ISTIJ+1, f-ISTKL+1)) = input(:, e, f), then,
// for sp shells, the s parts from spket (nv, *), spbra (nv, nfbm, *) and
// sppair (nv). nfbm = c3(MIJ).
void fincopy(const QrtClass& c, int nfij, int nfkl, int nv, double* out, const double* in,
             const double* spbra, const double* spket, const double* sppair, int nfbm);

// (a|b+1u) = (a+1u|b) + AB_u (a|b) in place on X (nv, nkdim, *): from the
// column i = 1, every column of the second shell up to level lb1, over the
// first-shell levels la1 .. itop - L. lb1 < 2: nothing.
void hrrstep(double* X, int nkdim, const double* AB, int nv, int la1, int lb1, int itop);

// The bra recurrence of one ket component: X to W, intermediate levels in
// w1 (nv, maxnf, *); the first level read from X (component k at X + xk
// (k - 1)), the last written to W (component k of the first shell and i of
// the second at W + wk (k - 1 - a0) + wi (i - 1 - b0)). lca, lcb: codes l+1;
// itop = LIJ + 1. The same serves the ket with the ket's codes.
void hrrbra(const double* X, std::ptrdiff_t xk, double* w1, int maxnf, const double* ab, int nv,
            int lca, int lcb, int itop, double* W, std::ptrdiff_t wk, std::ptrdiff_t wi,
            int a0 = 0, int b0 = 0);

// hrrbra's shapes (pp| to (gg| with itop = lca + lcb unrolled at build
// time (false for another shape): ncol columns read at X + xs c, written
// at W + ws c (hrrfix.cpp), or ncol short columns at once (nv < 4, nv ncol
// >= 4; column c read at X + xo[c], written at W + wo[c]; hrrfixn.cpp).
bool hrrfix(const double* X, std::ptrdiff_t xk, const double* ab, int nv, int lca, int lcb,
            double* W, std::ptrdiff_t wk, std::ptrdiff_t wi, int a0, int b0, int ncol = 1,
            std::ptrdiff_t xs = 0, std::ptrdiff_t ws = 0);
bool hrrfix_cols(const double* X, std::ptrdiff_t xk, const std::ptrdiff_t* xo, const double* ab,
                 int nv, int lca, int lcb, double* W, std::ptrdiff_t wk, std::ptrdiff_t wi,
                 const std::ptrdiff_t* wo, int a0, int b0, int ncol);

// Level-0 finishing of one contraction part: bra recurrence per ket
// component into w2 (nv, nfa, nfbm, nfkl; for one quartet with a bra
// recurrence only the class's components, the ket's fastest), then ket
// recurrence per bra function pair in w1 (nv, maxnf, maxnt) and the copy
// to the output places (posmap's over (nsz1 .. nsz4)).
void finfock(const QrtClass& c, double* out, const double* in, int nfij, int nfkl, double* w1,
             int maxnf, int maxnt, double* w2, int nfa, int nfbm, int nv, const double* abvec,
             const double* cdvec, int nsz1, int nsz2, int nsz3, int nsz4);

// Block entry (the block state's class, task word and work positions):
// bufc at blkwork.blkbuf2, bufq at blkwork.blkbuf, hrrw1/2 at
// blkwork.gcm1/gcm2, pair vectors at blkwork.cenij/cenkl, pair numbers per
// quartet at blkwork.qi3/qi4. Parts k = 1..ngcon follow one another. Every
// pool request it takes is released before it returns. "fock", "forc"
// (hrrforc) and "hess" (from blkwork.dbat2, dbat1, dbat0: the first
// derivatives of all parts, then the 45-component parts; fincopy of both
// or hrrhess); "shif" and unknown words stop the job, and so do a
// recurrence class whose pairs are out of order (see finsp) and sp shells
// with general contraction. The copy path takes the s parts of sp shells
// from the sp-shell targets (integrals/engine/spdig.h); a recurrence class with sp
// shells goes through finsp.
void blkpost(BlockState& st, int nbls, int nfij, int nfkl, int nij, int nkl, int ngcon);

}  // namespace xal

namespace xal {

// The work arrays of the sp-shell finishing (blkwork: hrrw1..hrrw5 and
// hrrw7 = gcm1, gcm2, gcs1, gct1, gcs2, gcs3; hrrx13, hrrx14 = gcbk1,
// gcbk2; hrrx134 = gcb1). The other sets (hrrw6, hrrx23, hrrx24, hrrx123,
// hrrx124, hrrx234) are written to the output places or read in place.
struct SpWork {
  double* w[8] = {};   // hrrw1..hrrw7 at [1..7]; [6] unused
  double* x2[3] = {};  // hrrx13, hrrx14 at [1..2]
  double* x134 = nullptr;
};

// out_i(v) = s(v) R(v, i) + in_i(v), i = 1..3; R (n, 3).
void spxfer(int n, const double* R, double* out1, double* out2, double* out3, const double* in1,
            const double* in2, const double* in3, const double* s);

// The sp-shell finishing of a recurrence class with nlsh = 1..4 sp shells
// (finsp1..finsp4 in one routine): every finished integral whose sp shells
// in the subset T carry their s function comes from T's coefficient set
// (bufc for the empty set, the sp targets of integrals/engine/spdig.h otherwise),
// transferred by the recurrence, one spxfer step or a copy. Pair order:
// an sp shell first only before an s, p or sp shell, second only after an
// sp shell or a d or higher shell. The output places are posmap's over
// (NA, NB, NC, ND).
void finsp(const QrtClass& c, double* out, const double* bufc, const double* const bufs[16], int nv,
           const double* abvec, const double* cdvec, const SpWork& w);

}  // namespace xal
