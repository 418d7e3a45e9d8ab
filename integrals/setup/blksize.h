// Block sizes under the memory limit: the quartet limit of every
// super-block at set-up (blksizer) and the run-time small-block list of one
// super-block (blksizew, blksizen). Pair-block arrays as in blocking.h;
// super-block k = a(a-1)/2 + b pairs bra block a with ket block b <= a.
#pragma once
#include <cstdint>
#include <vector>

#include "integrals/setup/blkmem.h"

namespace xal {

struct BlockState;

// Initial quartet limit of a shape for task code t (already mapped).
int blkqlim(const QuartetShape& q, int t);

// Count, largest quartet count and largest words of the small blocks of
// one super-block under limit J, from the estimate parts B, C, D.
struct SplitCount {
  int s = 0;
  std::int64_t qmax = 0;
  std::int64_t words = 0;
};
SplitCount blksplit(int nij, int nkl, bool diagonal, int J, std::int64_t B, std::int64_t C,
                    std::int64_t D);
// Words of the small-block list of a split (ipw integers a word).
std::int64_t blklist_words(const SplitCount& sc, int ipw);
// The words a super-block of shape q needs under quartet limit J (the
// figure blksizer holds below limxmem): split, estimate (blkest) and list.
std::int64_t blkneed(const QuartetShape& q, int t, int iroute, bool sym, bool diagonal, int J,
                     int ipw);

// One small block: quartets, bra and ket block, first/last bra pair,
// first/last ket pair (last ket 0: triangle up to the bra pair).
struct SmallBlock {
  int nq, bra, ket, ij1, ij2, kl1, kl2;
};
// The run-time list of super-block (a, b) with nij, nkl pairs under limit J.
void blkdiag(int a, int n, int J, std::vector<SmallBlock>& out);
void blkoffd(int a, int b, int nij, int nkl, int J, std::vector<SmallBlock>& out);

// Builds the list into the seven tables t[0..6] (1 int per block each) and
// returns the largest quartet count (0 for none); stops with " wrong number
// of blocks " when the count differs from expected.
int blksizen(int k, int a, int b, int expected, int* const t[7], const int* inpairs, int J);

// Reserves the seven small-block tables (blktabs) and the quartet tables of
// the largest block (blkqtabs) of the block state and fills the list of
// super-block k.
void blksizew(BlockState& st, int k, int a, int b, int expected, int J, const int* inpairs);

// Quartet limits (isbdat) and small-block counts (isbnpc) of every
// super-block; sets maxbuf and maxsize, prints the statistics on istat.
void blksizer(int* isbnpc, int nbl, const int* ipairs, const int* inpairs, const int* iis,
              const int* jjs, const int* inx, int* isbdat, int lcore, int nsym, int ncs,
              int iroute);

}  // namespace xal
