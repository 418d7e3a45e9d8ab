// Pair data of one block of a super-block: for the bra range (positions
// ij1..ij2 of pair block ib) and the ket range (kl1..kl2 of block kb), per
// pair and primitive pair the product centre, recursion offsets, weights
// and screening bounds, written into the block's arrays (the block state's
// blkwork, integrals/engine/blkwork.h) from the pair-block data of
// prepblij/prepblkl. prepbk1 is route 1 (primitive data per pair), prepbk2
// route 2 (per block).
//
// For a pair with shells a, b (bra i, j; ket k, l), primitives alpha, beta,
// centres A, B, P = (alpha A + beta B)/p. Recursion centre R: B when
// L(a) < L(b), else A (L = l + 1 from the state's qrtclass). f = 1/2 for a shell paired
// with itself; the ket weights of an off-diagonal block carry thr8 = 8/thr
// (the delivered integrals are integral/thr). Coefficients c1, c2 are the
// basis data's reals 2 and 3 (an sp shell's s and p coefficient):
//   primb1a/b   alpha, beta (route 2, "forc"/"hess": 2 alpha on both
//               sides, 2 beta on the bra)
//   primb2a/b   segmented: c1, or c1/c2 for an sp shell
//   cenij       A - B
//   ppij1       P;  ppij2 P - R (0 when alpha or beta <= 0);  ppij3 alpha A + beta B
//   ppsij       segmented, both shells sp: (c1/c2)(c1/c2)
//   ppij4       weight f ca cb s8 K (segmented; ca = c1, sp c2), f s8 K (general)
//   ppij5       bound (w K m)^2, m = max(1, max |P - R|); w = max(|c1|,|c2|)
//               of a times of b (segmented), f (general; route 2: 1)
//   ppij6       alpha (A - B) when L(a) < L(b), else -beta (A - B); 0 when
//               the recursion centre's exponent is not positive; times 1/p
//               for LT = 2 with a p or sp shell on the side
//   gcia/gcjb   route 1, general: (n, g, np) coefficients
//   gcij        route 2, general: (ga, gb, npp) products, a's index fastest
//   ppmij       LT >= 3: m/(2p), m = 1..nm
//   qpr         LT >= 3, ket: xnxyz(u, m)/q for m = 1..nt; route 1 by
//               exponent only: (k/2)/q for k = 0..LT-2 in columns 0..LT-2
// Shapes: route 1 (n, np) per primitive, (n, npp) and (n, 3, npp) per pair,
// (n, nm, npp), qpr (nkq, 3 nt, npp) (its first LT-1 columns filled);
// route 2 per primitive (np), ppsij
// (npp), ppmij (nm, npp), qpr (3, nt, npp), the per-pair arrays as route 1.
//
// Also the state's offij, offkl, pdpij..pdkkl, prevreq (the bra side is reused
// when the previous request had the same bra range, contraction code and a
// compatible class: the bra arrays are then neither recomputed nor
// touched); the named reals "boamax", "rapbmax" (bra), "docmax",
// "rcpdmax" (bra, then ket): 2 max beta/max(1, alpha) and max 1/p.
//
// Arguments: cls = LT; nm the order count; nkq (route 1) the ket pair count
// used as qpr's leading dimension (nkl, nij on a diagonal super-block); nt
// = c3(LT-1); ldb, inx, ishell, jshell, blocks as for prepblij; kr = nkl
// for a ket range of its own, 0 when the ket range is the bra range.
// An sp primitive with a zero p coefficient in a segmented class stops.
#pragma once

namespace xal {

struct BlockState;

// Whether prepbk1 / prepbk2 would reuse the bra side for the bra range
// ij1..ij2 of block ib and class cls (the reuse test, without its update of
// the record): the block driver keeps the bra arrays then.
bool prepbk_reuses(const BlockState& st, int cls, int ldb, const int* blocks, int ib, int ij1,
                   int ij2);

void prepbk1(BlockState& st, int cls, int nm, int nkq, int nt, int ldb, const int* inx,
             const int* ishell, const int* jshell, const int* blocks, int ib, int ij1, int ij2,
             int nij, int kb, int kl1, int kl2, int nkl, int kr);
void prepbk2(BlockState& st, int cls, int nm, int nt, int ldb, const int* inx, const int* ishell,
             const int* jshell, const int* blocks, int ib, int ij1, int ij2, int nij, int kb,
             int kl1, int kl2, int nkl, int kr);

// The pair-list driver's twins (route 1, route 2): the bra range from the
// bra table (leading dimension ldb), the ket range from the ket table
// (ldk); a shell paired with itself weighted 1 (the pair-list batches hold
// the integrals unhalved). The bra side is reused only when the state's
// previous request is the same; the driver clears it for each super-block.
void prepbk1l(BlockState& st, int cls, int nm, int nkq, int nt, const int* inx, const int* ishell,
              const int* jshell, const int* bra, int ldb, int ib, int ij1, int ij2, const int* ket,
              int ldk, int kb, int kl1, int kl2, int kr);
void prepbk2l(BlockState& st, int cls, int nm, int nt, const int* inx, const int* ishell,
              const int* jshell, const int* bra, int ldb, int ib, int ij1, int ij2, const int* ket,
              int ldk, int kb, int kl1, int kl2, int kr);

}  // namespace xal
