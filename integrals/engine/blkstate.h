// The block state of the integral block driver: everything the driver and
// the block routines write while they turn one super-block into batches.
// One caller of calcint2 owns one state (for example a local of its pass)
// and hands it, by reference, to every call; the state reads its task plan
// and counts into its pass statistics, both given at construction and
// outliving it. Two states over two plans are independent.
//
// Fields keep the names of the package record they come from: the cells the
// block set-up leaves for the block routines (offij, bpdij, prevreq, trflev,
// denmax, ...), the driver's call (callwd, taskwd, scrwd, intpos, nquart,
// qsize, ncomb, ibatch, ifree0, ibq, pqlist, pdmxkl), the threshold of the
// current call with its constants (thrint, thrinv, thrpi, thr8), the class
// record of the current block (qrtclass), the positions of its work arrays
// (blkwork), and the scratch of the pair-data routines and the quartet clearing.
#pragma once
#include <array>
#include <vector>

#include "integrals/engine/blkwork.h"
#include "integrals/engine/pairgeom.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/engine/quartet.h"
#include "integrals/setup/pairlist.h"
#include "integrals/setup/settings.h"

namespace xal {

struct BlockState : TwelBlockCells, TwelDriver, TwelThresholds {
  BlockState(const TaskPlan& p, PassStats& s) : plan(p), stats(s) {}
  BlockState(const BlockState&) = delete;
  BlockState& operator=(const BlockState&) = delete;

  const TaskPlan& plan;  // the task the state works for
  PassStats& stats;      // the counters and timers of the pass

  QrtClass qrtclass;  // class of the current block
  BlkWork blkwork;    // positions of the current block's work arrays

  // Route-2 scratch of one pair block's primitive pairs (prepblij) and of
  // one side's coefficient products (prepbk2).
  std::array<double, kMaxPrimPairs> abrp{}, pref{}, prod{}, wfac{};
  // The dropped quartets of a block and their flags (zeroqrt); they grow
  // to the largest block the state has seen.
  std::vector<int> drop, dropflags;
  // Route 2's pair records of the bra and the ket side of a general class
  // (the pair set-up writes them, BlockPairs::ppijr reads them; they grow
  // to the largest side seen, and live as long as the side's pair arrays);
  // ketbra: the ket side's are the bra's.
  std::vector<double> recij, reckl;
  bool ketbra = false;
  // The current block's pass bounds.
  PassBounds passb;

  // Pool requests of the bra pair arrays that the small blocks of the open
  // super-block share: reserved by the block that computes them, kept on
  // top of the pool while the following blocks reuse them, given back when
  // a block needs another bra side (or with the super-block's mark).
  int brareq = 0;

  // The pair-list driver (integrals/engine/calcint2l.h): the caller's pair
  // lists (it owns them; they live in its pool mark) and the fixed shell
  // pair of the MP2 screening words, the bra's shell first.
  const PairList* pairs = nullptr;
  std::array<int, 2> mp2pair{};
};

}  // namespace xal
