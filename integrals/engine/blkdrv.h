// The generic integral block driver: one call hands the consumer one batch
// of one super-block (an ordered pair of pair blocks of the task's
// blocking), small block after small block.
//
// Batch at pool word intpos: for each contraction combination c one
// section of qsize * nquart values, quartet fastest, then the functions of
// the four shells (fourth fastest); values in the delivery scale (integral
// / thr, halved for a pair of a shell with itself and for a diagonal
// quartet, times the symmetry weight). The batch lies in released pool
// space: fold it in before the next pool request.
//
// Labels: part 1 (4 * nquart * ncomb offsets), part 2 (the four function
// counts), part 3 (the entries of each quartet).
//
// "forc" ("sch3" alike): per contraction combination c a section of
// 9 * qsize * nquart values, the nine derivatives Ax Bx Cx Ay By Cy Az Bz Cz
// fastest, then the quartet, then the functions; D is -(A + B + C). No
// quartet whose four shells sit on one atom; sp shells stop.
// "hess": the "forc" sections of all combinations, then per combination a
// section of 45 * qsize * nquart values, the second derivatives by A, B, C
// fastest (integrals/deriv/hessasm.h's order).
//
// Words: "fock", "forc", "hess", "sch1" (Schwarz mode: diagonal quartets of
// diagonal small blocks, no density screening) and "sch3" are built;
// "coul" is a screening word. "shif", "sch2", "sch4" stop as not
// available; any other word gives no batch.
#pragma once
#include <string_view>

namespace xal {

struct BlockState;
struct TaskPlan;

// What one call of calcint2 hands back: the batch (intpos, nquart, qsize,
// ncomb as above; qsize 0: no batch), whether the super-block has more
// calls, and the end flag (-1: isbl beyond the plan's super-blocks, more
// then as given, no batch).
struct IntBatch {
  int intpos = 0;
  int nquart = 0;
  int qsize = 0;
  int ncomb = 0;
  bool more = false;
  int iend = 0;
};

// One batch of super-block isbl of the state's plan (below 1: fatal). inx
// the shell table (shell 1 word 1 at inx[0]); thr the threshold of the call
// (the state's thrint and its constants); dens the ncs x ncs shell-pair
// density maxima ("2pde": two tables); labels: room for the largest batch's
// labels. more: false for the first call of a super-block, then the
// previous batch's more. The caller owns the state and, between the first
// and the last call of a super-block, the pool region the state holds
// there: whatever it reserves between two calls it gives back before the
// next (integrals/engine/sbwalk.h walks the calls).
IntBatch calcint2(BlockState& st, int isbl, const int* inx, double thr, const double* dens,
                  std::string_view word, int* labels, bool more);

// The super-block layer: pair-block data and small-block list at the first
// call, one small block per call, everything released after the last.
void blocint1(BlockState& st, int isbl, const int* inx, const double* dens, int* labels,
              bool& more);

// One small block p of super-block isbl into one batch (the state's intpos,
// nquart, qsize, ncomb; qsize 0 for none); releases all it reserved.
void oneblock(BlockState& st, int isbl, int p, const int* inx, const double* dens, int* labels);

// Block routines of the current small block: low classes (LT <= 2) and
// general classes, route 1 / route 2. none: true when no primitive quartet
// kept a quartet. They leave the batch buffer (the state's ibatch) reserved.
void blk_s1(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens);
void blk_s2(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens);
void blk_g1(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens, bool stable);
void blk_g2(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens, bool stable);

// Small routines of the block set-up.
// skip := true when denmax * S(ij) * S(kl) < thr^2 (the state's); stores
// "x_kl_kl".
void schwtest(const BlockState& st, const double* S, int ncs, int pij, int pkl, const int* iis,
              const int* jjs, bool& skip);
// Clears, over the triangle of pairs ij1..ij2 of block ib, the flags of
// quartets whose two pairs are not the same two shells.
void diagqrt(const int* iis, const int* jjs, int ib, const int* ipairs, int nbl2, int ij1,
             int ij2, int* flags);
// a(1..n) := 1e6, "dmx_over" := 1e6.
void dmxfill(double* a, int n);
// res(m) := dmx_over * max(0, max_r table(r, m)).
void dmxcol(int nklx, int nppkl, const double* table, double* res);
// res(e) := -1 when bra pair e has no flagged quartet, else 0 (all 0 under
// the caller's word "sch1").
void pairstat(const BlockState& st, const int* flags, int nij, int nklx, int nkl, int* res);
// res := flag * factor for flagged quartets (1 under "sch1").
void qrtfac(const BlockState& st, const int* flags, int nij, int nklx, int nkl, double factor,
            double* res);

// The Schwarz matrix S (ncs x ncs) of the plan's task: max |(ij|ij)| per
// shell pair over the diagonal super-blocks, word "sch1" (the others stop);
// labels: room for the largest batch's labels. A block state of its own.
void schwint(const TaskPlan& plan, const int* inx, double* S, int* labels, std::string_view word);
// m(1..n, 1..n) := 1, the state's denmax := 1.
void dmxunit(BlockState& st, int n, double* m);

}  // namespace xal
