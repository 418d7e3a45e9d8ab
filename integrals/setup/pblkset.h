// Shell blocks and pair blocks of the pair-list driver: a stretch of a
// shell list cut into blocks of alike neighbours (pblkset), and two such
// blockings paired into pair blocks of kept shell pairs, each sorted by
// non-increasing Schwarz value (pblkreor).
//
// Shells are 1-based; shell table inx 12 ints per shell (shell 1 word 1 at
// inx[0]), basis data 13 reals per primitive row, nuclear data 5 reals per
// centre. Shell blocks: (first shell, last shell) per block, two ints each,
// block 1 at blocks[0..1]; a block holds the consecutive shells first..last.
#pragma once
#include <array>

#include "integrals/setup/pairlist.h"

namespace xal {

struct TaskPlan;

// Cuts positions first..last (1-based) of the shell list into blocks:
// between list(p) = a and list(p + 1) = b unless b = a + 1 and the two shells
// are alike on the route (shells_alike, integrals/setup/blocking.h). Fills
// blocks and, for every shell of a block, map[shell - 1] := its block;
// returns the block count (0 for an empty stretch) and the largest block's
// shell count in maxsize.
int pblkset(int iroute, const double* xnuc, const int* list, const int* inx, const double* basdat,
            int first, int last, int* blocks, int* map, int& maxsize);

// What the pairing reads: the route, the stability setting, the pairs per
// block limit, the task code, the threshold, the Schwarz matrix (ncs x ncs,
// column-major), the shell table and basis data.
struct PairBlocking {
  int iroute = 1, stab = 1, limpair = 150, task = 5;
  double thr = 0.0;
  int ncs = 0;
  const double* schwarz = nullptr;
  const int* inx = nullptr;
  const double* basdat = nullptr;
};
// The settings of a task: its route, limit, threshold and Schwarz matrix
// from the plan (a limit below 1 stops), "stab" from the store, the given
// task code.
PairBlocking pair_blocking(const TaskPlan& plan, const int* inx, int task);

// Pairs per pair block of block I of the first list and J of the second
// (shells I[0]..I[1], J[0]..J[1]): the limit, at most 4, 3 or 2 with an s, a
// p or sp, or a larger partner when the larger of the first shells' types
// is a g type or higher (f or higher for task code 6), 1 off route 2 with
// "stab" below 1 when a d or higher block meets a ratio 2 max(alpha_J /
// alpha_I) above 31622.8.
int pblklim(const PairBlocking& s, const int I[2], const int J[2]);

// The prediction over all block pairs: pair blocks P = sum ceil(n / L),
// the largest fill M = max min(L, n), and the pair count, n = |I| |J|.
struct PairPrediction {
  int blocks = 0, maxfill = 0, pairs = 0;
};
PairPrediction pblkpred(const PairBlocking& s, int nb1, const int* blocks1, int nb2,
                        const int* blocks2);

// The pair blocks of the blocks of two shell lists: the pairs with
// Schwarz value at least thr^2, at most pblklim pairs a block, each block
// sorted (pblksort, its CPU seconds added to the store's "timereor").
// Reserves the pair counts (P ints), the table (P x M ints) and the map
// (mapsize ints) in this order. Block pairs are visited as the triangle
// (i, w <= i) of the shorter list's blocks, then the rest of the rectangle;
// when the two lists hold different blocks (and the first more than one),
// also the triangle above and each unordered pair only at its first
// visit, so that every unordered shell pair of the two lists lies in
// exactly one pair block. The prediction counts every block pair, so the
// table has room for every block made.
PairSide pblkreor(const PairBlocking& s, int nb1, const int* blocks1, int nb2, const int* blocks2);

}  // namespace xal
