// Second-derivative assembling of a "hess" block, after its primitive loops
// and angdrop(2, 2): from the ten digested sections of the batch the plain
// integrals, their nine first derivatives (as forcasm) and the 45 second
// derivatives of every (e0|f0) by the coordinates of A, B, C; D follows by
// translational invariance.
//
// Arrays, first index fastest, functions by their 1-based running numbers:
//   S (nq, nfab1, nfcd1, ngcq, 10) the batch (raised counts), sections 1,
//     2a, 2b, 2c, 4ab, 4ac, 4bc, 4aa, 4bb, 4cc
//   D2 (45, nq, nfab, nfcd, ngcq), then D1 (9, ...), then D0 (nq, ...)
//   V (nq, 3) A - B per quartet
// The 45 components: the blocks AA, AB, AC, BB, BC, CC; a diagonal block
// xx xy xz yy yz zz, an off-diagonal block XY at 3 (j-1) + (i-1) for
// direction j on X and i on Y. Ranges as forcasm's; nothing else written.
#pragma once

namespace xal {

struct BlockState;

// The six kernels: component m (1-based) for directions j, i (1..3).
void hessaa(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2);
void hessbb(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2, const double* V);
void hesscc(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2);
void hessab(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2, const double* V);
void hessac(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2);
void hessbc(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2, const double* V);

// All 45 components.
void hesscmp(int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab, int nfcd,
             int lmab, int lmcd, double* D2, const double* V);

// The block step (the block state's class and work positions): S at
// blkwork.blkbuf, D2 at blkwork.blkbuf2 (into dbat2), D1 at dbat1, D0 at
// dbat0; A - B of the nij bra pairs at blkwork.cenij through the
// quartets' bra pair numbers at blkwork.qi3. Releases everything it takes.
void hessasm(BlockState& st, int nq, int nfab1, int nfcd1, int nij, int ngcq);

}  // namespace xal
