// First-derivative assembling of a "forc" block, after its primitive loops
// and angdrop(1, 1): from the four digested sections of the batch the nine
// derivatives of every (e0|f0) with respect to the centres A, B, C, in the
// order Ax Bx Cx Ay By Cy Az Bz Cz; D follows by translational invariance.
//
// Arrays, first index fastest, functions by their 1-based running numbers:
//   X (nq, nfab1, nfcd1, ngcq, 4) the batch (raised counts nfab1, nfcd1),
//     section 1 plain, 2..4 weighted by 2a, 2b, 2c
//   Y (9, nq, nfab, nfcd, ngcq) the derivatives, unraised counts
//   P (nq, nfab, nfcd, ngcq) the plain integrals
//   W (nq, 3) A - B per quartet
// Ranges: bra e = c3(lmab-1)+1 .. nfab, ket f = c3(lmcd-1)+1 .. nfcd;
// nothing else of Y and P is written.
#pragma once
#include <functional>

namespace xal {

struct BlockState;

// Y(i, d) := X(list(i), d), i = 1..n, d = 1..3; X (m, 3).
void sel3cmp(int n, int m, const int* list, const double* X, double* Y);

// The rows lowered along x, y, z of each function of the bra range
// (low[d][e - first], 0 where e has no power along d), then of the ket
// range (low[3 + d]); tables of the ranges' lengths.
void derlow3(int lmab, int nfab, int lmcd, int nfcd, int* const low[6]);

// Y and P from X: A_d = X(e+d, 2) - n_d(e) X(e-d, 1), B_d = X(e+d, 3) +
// W_d X(e, 3), C_d = X(f+d, 4) - n_d(f) X(f-d, 1), P = X(e, f, 1); where
// n_d is 0 nothing is subtracted. low: derlow3's tables.
void dershift(int ngcq, int nq, const double* X, int nfab1, int nfcd1, int nfab, int nfcd,
              int lmab, int lmcd, double* Y, double* P, const double* W,
              const int* const low[6]);

// The frame of the derivative assembling (forcasm, hessasm): A - B per
// quartet (nq, 3) from the nij bra pairs at blkwork.cenij through the
// quartets' pair numbers at blkwork.qi3 and derlow3's tables of the
// lowered ranges, handed to body, then released.
void derframe(BlockState& st, int nq, int nij,
              const std::function<void(const double* V, const int* const low[6])>& body);

// The block step (the block state's class and work positions): X at
// blkwork.blkbuf, Y at blkwork.blkbuf2, P right after Y (its position into
// blkwork.dbat0), A - B of the nij bra pairs at blkwork.cenij through the
// quartets' bra pair numbers at blkwork.qi3.
// Releases everything it takes.
void forcasm(BlockState& st, int nq, int nfab1, int nfcd1, int nij, int ngcq);

}  // namespace xal
