// GIAO field-derivative ("shif") integrals of a block: the pair data of a
// super-block (the centres' cross products, the quartets of two one-centre
// pairs dropped) and, after the primitive loops and angdrop(1, 1), the six
// values of every (e0|f0) from the batch raised by one on each pair.
//
// For a bra pair (A, B), Rb = A - B and Xb = A x B; the bra term of the
// field component u is T_b,u = Xb_u I0 + (Rb x rho)_u with rho_c the
// integral whose bra function is raised along c (about A); the ket term T_k
// likewise. The six values of an element are T_b,x + T_k,x, T_k,x - T_b,x,
// then y and z in the same way; no common factor is applied.
#pragma once

#include "framework/pool.h"

namespace xal {

struct BlockState;

// The pair data of a super-block (1-based shells, pairs and positions):
// nuc the nuclear data (5 reals a centre: charge, x, y, z, ...), iis/jjs
// the pair list, inx the shell table (word 2 the centre), ipairs the
// pair-block table (leading dimension ld), bra row ib positions ij1..ij2
// (npij pairs), ket row kb positions kl1..kl2 (npkl pairs; nkl = 0 for a
// diagonal super-block, whose ket pairs are its bra pairs). Fills
// X_ij (npij, 3), X_kl (npkl, 3) with A x B, the same-centre flags of each
// pair (1 on one centre, 2 otherwise) and sets the flag of every quartet
// (bra outermost; triangular for nkl = 0) of two one-centre pairs to 0.
void pairprep(const double* nuc, const int* iis, const int* jjs, const int* inx, int npij,
              int npkl, int nkl, int ib, int kb, const int* ipairs, int ld, int ij1, int ij2,
              int kl1, int kl2, double* Xij, double* Xkl, int* flags, int* brasame,
              int* ketsame);

// The six values of one batch. I (nq, NB, ND, gc) raised, O (6, nq, MB,
// MD, gc); bra functions b1..b2, ket d1..d2 (1-based running numbers)
// are written; Rb, Rk, Xb, Xk (nq, 3) per quartet.
void shifder(int gc, int nq, const double* I, int NB, int ND, int MB, int MD, int b1, int b2,
             int d1, int d2, double* O, const double* Rb, const double* Rk, const double* Xb,
             const double* Xk);

// The block step (the class as angdrop(1, 1) left it): the raised batch of
// nq quartets at pool word ibatch (raised counts NB, ND, gc parts), its six
// values written right behind it, ibatch advanced by nq NB ND gc onto them.
// Per quartet the pair numbers at blkwork.qi3, qi4, the pairs' A - B at
// cenij, cenkl (npij, npkl pairs) and A x B at cen3ij, cen3kl. Pool
// scratch given back.
void shifasm(BlockState& st, PoolWord& ibatch, int nq, int NB, int ND, int npij, int npkl,
             int gc);

}  // namespace xal
