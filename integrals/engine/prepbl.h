// Primitive-pair data of a pair block, and the compact list of the quartets
// of a block that survived screening.
//
// For primitive exponents alpha (shell i) and beta (shell j), centres A, B
// and R2 = |A-B|^2 (a shell without centre, word 2 = 0, takes the other
// shell's centre): p = alpha + beta, rp = 1/p and the prefactor
//   K = (alpha*beta)^(3/4) * rp * exp(-alpha*beta*rp*R2),
// K = 0 when alpha*beta*rp*R2 > 32. Primitive pairs of a shell pair are
// numbered pp = (a-1)*np(j) + b, primitives of j fastest.
//
// Array of a block with nb pairs and npp primitive pairs per pair, one pool
// request, its position in the block state's bpdij (bra) or bpdkl (ket):
//   route 1:  p(nb, npp), rp(nb, npp), K(nb, npp), pair index fastest;
//   route 2:  p(npp), rp(npp) of the block's first pair, then K(nb, npp)
//             (the pairs of a route-2 block share the first pair's
//             exponents).
// Also written: bnppij = nb*npp, bnpij = nb (ket: bnppkl, bnpkl); the time
// (elapsed seconds of the one thread) is added to the state's pass
// statistics (tpairs). With the plan's
// chec > 0 the one request has 0 words and nothing else happens.
//
// Arguments: inx the shell table (12 integers per shell, shell 1 word 1 at
// inx[0]); npairs the pair count of each block and ishell, jshell the shells
// of each pair, indexed by the 1-based block and pair number (element 0
// unused); blocks the block table, column-major with leading dimension ldb
// from element (1,1) at blocks[0]: row b lists the pair numbers of block b.
// Basis and nuclear data at the plan's ibas and inuc; route: the plan's
// iroute (1, else route 2).
#pragma once

namespace xal {

struct BlockState;

void prepblij(BlockState& st, int b, const int* inx, const int* npairs, int ldb, const int* ishell,
              const int* jshell, const int* blocks);
void prepblkl(BlockState& st, int b, const int* inx, const int* npairs, int ldb, const int* ishell,
              const int* jshell, const int* blocks);

// The flagged quartets of a block in block order: bra positions r1..r2,
// ket positions c1..c2 for kr != 0 (a rectangle) or c1..r for kr = 0 (a
// triangle with the diagonal). Quartet n (1-based running position) is kept
// when flags[n-1] != 0; kept entry k (1-based) gets rows[k-1] = r - r1 + 1,
// cols[k-1] = column number within the row, kept[k-1] = n; map[n-1] = k for
// kept quartets and 0 otherwise. Returns the kept count.
int prselect(int kr, int r1, int r2, int c1, int c2, int* rows, int* cols, const int* flags,
             int* kept, int* map);

}  // namespace xal
