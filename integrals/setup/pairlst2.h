// The super-block list of the pair-list driver: every bra pair block with
// every ket pair block (pairlst2), a pair of identical blocks once and
// flagged, and the records' size maxima.
//
// A record is two signed ints, the bra and the ket block number; both are
// negative when the two blocks are the same block (a diagonal super-block,
// whose quartets run over the triangle of its pairs). Readers take
// absolute values (pairshl).
#pragma once
#include <array>
#include <cstdint>

#include "integrals/setup/pairlist.h"

namespace xal {

struct TaskPlan;

// b1, b2 := the absolute values of the two entries of record n (1-based)
// of list.
void pairshl(const int* list, int n, int& b1, int& b2);

// True when bra block b and ket block c are the same block: the same pair
// count and the same pairs in the same order (every pair compared).
bool sameblk(const PairSide& bra, int b, const PairSide& ket, int c);

// Of a packed shell pair (the larger shell from inx1, the smaller from
// inx2; 12 ints per shell): the product of the two shells' Cartesian
// counts (s 1, p 3, sp 4, d 6, f 10, g 15, h 21, i 28, spherical and
// Cartesian alike) and the product of their contraction counts.
struct PairFuncs {
  int cart = 0, gc = 0;
};
PairFuncs blkfsize(int pair, const int* inx1, const int* inx2);

// The records of bra blocks 1..nbx and ket blocks 1..nby into list (room
// for 2 nbx nby ints), in this order: when either count is 1, bra outer
// and ket inner; otherwise the square of m = min(nbx, nby) blocks, g = 1..m
// outer and h = 1..g inner, (g, g), then (g, h) and, unless both (h, h)
// and (g, g) are the same blocks, (h, g); then the rest of the rectangle,
// rows outer. Returns the record count; maxsize := the largest 4 h gb gk
// + h + 4 over the records (h the record's quartets, n(n + 1)/2 on a
// diagonal record; gb, gk the contraction products of its blocks' first
// pairs), maxbuf := the largest fb fk times that (fb, fk their Cartesian
// products). inx1..inx4: the shell tables of the four index bases.
int pairlst2(const PairSide& bra, const int* inx1, const int* inx2, const PairSide& ket,
             const int* inx3, const int* inx4, int* list, int& maxsize, std::int64_t& maxbuf);

// A stretch of a shell list: positions first..last (1-based) of list.
struct ListStretch {
  const int* list = nullptr;
  int first = 1, last = 0;
};

// The pair lists of stretches of four shell lists of a task (bra: lists 1
// and 2, ket: 3 and 4): each stretch cut into shell blocks (pblkset, the
// block bounds and the shell map of each list reserved in the pool), the
// bra pair blocks after list 2 and the ket's after list 4 (pblkreor with
// pair_blocking(plan, inx, task) at the threshold thr: pairs of Schwarz
// value at least thr^2), then the super-block list (pairlst2; 2 nbx nby
// ints). Every array in the pool, in the caller's mark.
PairList pair_lists(const TaskPlan& plan, const int* inx, int task, double thr,
                    const std::array<ListStretch, 4>& lists);

}  // namespace xal
