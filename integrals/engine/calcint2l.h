// The pair-list integral driver of the MP2 family: one call turns one
// super-block of the caller's pair lists (integrals/setup/pairlist.h, held
// by the block state's `pairs`) into one batch, the integrals (ij|kl) of
// every kept quartet of the super-block's bra pair block with its ket pair
// block, in one block.
//
// Batch at pool word intpos, in the layout of the generic driver
// (integrals/engine/blkdrv.h, integrals/engine/batch.h): per contraction
// part a section of qsize * nquart values, the quartet fastest, then the
// functions of the four shells (the fourth fastest). Values are the
// integrals divided by the threshold of the call, with no halving: a pair
// of a shell with itself and the quartet (ij|ij) of a diagonal super-block
// carry their whole values. "forc" and "hess" batches as the generic
// driver's. The batch lies in released pool space: fold it in before the
// next pool request.
//
// Task words by the caller's word: "sch1", "lmp2", "spec" and "fock" give
// "fock", "sch3" and "forc" give "forc", "hess" gives "hess"; "shif",
// "sch2", "sch4" stop as not available in this build; any other word gives
// no batch. The density screening reads the state's screening word scrwd
// (the consumer's, for example "mp2 "), denmax (dmax_find_4b) and fixed
// shell pair.
#pragma once
#include <string_view>

#include "integrals/engine/blkdrv.h"

namespace xal {

struct BlockState;

// One batch of super-block isbl (1-based; below 1 stops with " negative
// block number; can not do it" under "calcint2") of the state's pair lists:
// intpos, nquart, qsize (0: no batch; intpos, nquart, ncomb then keep the
// previous call's values), ncomb; more false after an integral word (one
// call finishes a super-block), else as given; the end flag always 0 (a
// number beyond the list gives no batch). inx the shell table, thr the
// threshold of the call, dens the caller's ncs x ncs screening matrix,
// labels room for the record's label length (PairList::maxsize). A plan
// whose nsymx is not 0 stops (the MP2 callers switch symmetry off).
IntBatch calcint2l(BlockState& st, int isbl, const int* inx, double thr, const double* dens,
                   std::string_view word, int* labels, bool more);

// The super-block set-up: the pool top recorded when more is false, the
// pair data of the super-block's two pair blocks (blkpairx, blkpairy), a
// pool mark, the block (blk4set), oneblock_n, everything given back; a
// pool top that moved stops (" WRONG memory allocations ", "blocint1").
void blocint1l(BlockState& st, int isbl, const int* inx, const double* dens, int* labels,
               bool& more);

// The block set-up and its routine: flags, class, layout, pair data,
// screening (prtypesl for "forc" and "hess"; "sch1": the diagonal
// quartets of a diagonal block; else dmxpair), then the shared finishing
// of the generic driver with the pair estimates (pairesti) and the
// pair-list block routines. A block without quartets writes " nbls=0
// after blockin4 : go to 100 executed" on the output; "sch1" on an
// off-diagonal block gives nothing. Releases all it reserved.
void oneblock_n(BlockState& st, int isbl, const int* inx, const double* dens, int* labels);

// The block description of record iq of the super-block list into the
// state's seven one-entry tables (quartets, bra and ket block, first and
// last bra position, first and last ket position, 0 as the last for a
// diagonal record) and the quartet flags (pqlist, one int a quartet).
void blk4set(BlockState& st, int iq);

// Primitive-pair data of bra block b (ket block c) into the state's
// bpdij, bnppij, bnpij (bpdkl, bnppkl, bnpkl): one pool request each.
void blkpairx(BlockState& st, int b, const int* inx);
void blkpairy(BlockState& st, int c, const int* inx);

// esti2ij(p) := max(0, the largest bound pijpre(., p) of the nij bra
// pairs), p = 1..npab; esti2kl(q) := dmx_over times the same of the ket
// pairs, q = 1..npcd, or esti2ij(q) dmx_over when nkl is 0 (a diagonal
// block).
void pairesti(int nij, int npab, const double* pijpre, int nkl, int npcd, const double* pklpre,
              double* esti2ij, double* esti2kl);

// The pair-list block routines: the generic driver's with the pair-list
// quartet set-up (qprim_s1p .. qprim_g2p).
void blk_s1p(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens);
void blk_s2p(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens);
void blk_g1p(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens,
             bool stable);
void blk_g2p(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens,
             bool stable);

}  // namespace xal
