// The pair lists of the pair-list driver: a bra list of shell pairs (i, j),
// i from index basis 1 and j from basis 2, and a ket list (k, l) of bases
// 3 and 4, each cut into pair blocks, and the list of super-blocks, each
// one bra pair block with one ket pair block. The MP2 blocking set-up
// makes one record per fixed shell pair; the driver (calcint2l,
// integrals/engine/calcint2l.h) and the density maxima
// (integrals/setup/dmxpair.h) read it.
//
// Arrays are 4-byte integers in the work pool (framework/pool.h) at the
// 1-based word positions held here, reserved by their makers inside the
// caller's pool mark; they live until the caller releases that mark.
// Pair blocks and pairs are numbered from 1. A pair is held as its packed
// index a(a - 1)/2 + b of its shells a >= b (ijpair decodes it), so the
// larger shell of a pair comes first whichever list it came from.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/pool.h"

namespace xal {

// One pair list cut into pair blocks.
struct PairSide {
  int npar = 1;     // position: pairs of each pair block (block b at element b - 1)
  int ijbl = 1;     // position: the pair-block table T(blpred, maxfill), column-major
  int mapijbl = 1;  // position: the block of each kept packed pair index (index p at p - 1)
  int blocks = 0;   // pair blocks built
  int blpred = 0;   // predicted pair blocks: the table's leading dimension
  int maxfill = 0;  // the table's columns: the largest predicted block
  int mapsize = 0;  // entries of the map: N(N + 1)/2, N the largest shell of the two lists

  // Pairs of block b.
  int count(int b) const { return pool_ints(npar, blocks)[std::size_t(b - 1)]; }
  // The packed index of the n-th pair of block b.
  int pair(int b, int n) const {
    return pool_ints(ijbl, PoolWord(blpred) * maxfill)[std::size_t(b - 1) +
                                                       std::size_t(blpred) * std::size_t(n - 1)];
  }
  const int* table() const { return pool_ints(ijbl, PoolWord(blpred) * maxfill).data(); }
  const int* counts() const { return pool_ints(npar, blocks).data(); }
};

// The record of one pair-list blocking.
struct PairList {
  PairSide ij, kl;   // bra and ket pair blocks
  int nblock4 = 1;   // position: the super-block list, two signed ints per super-block
  int nsuper = 0;    // super-blocks listed
  int maxsize = 0;   // largest label-array length of a super-block's batch (ints)
  std::int64_t maxbuf = 0;  // largest plain batch of a super-block (8-byte words)

  // Record s (1-based) of the super-block list: entries 2s - 1 and 2s.
  const int* record(int s) const {
    return pool_ints(nblock4, 2 * PoolWord(nsuper)).data() + 2 * std::size_t(s - 1);
  }
};

}  // namespace xal
