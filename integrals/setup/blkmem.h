// Memory arithmetic of the blocking: the words one pair of pair blocks
// needs in a block routine, and the raise of the per-block limit limxmem.
#pragma once
#include <cstdint>

#include "framework/shlang.h"  // angcode

namespace xal {

// The angular codes (angcode) of two shell types.
void angcodes(int type1, int type2, int& code1, int& code2);

// One more than the highest angular momentum, and the Cartesian count.
int angh(int code);
int angn(int code);
// T(m) = m(m+1)(m+2)/6, 0 for m <= 0.
std::int64_t tri3(int m);

// Task code as the estimates read it: 5 and 11 as 1, 13 as 3.
int estimate_task(int iforwhat);

// Shell data of the four shells of a pair of pair blocks (codes, primitive
// counts, general contractions minus 1) and the two pair counts.
struct QuartetShape {
  int c[4] = {1, 1, 1, 1};
  int n[4] = {1, 1, 1, 1};
  int g[4] = {0, 0, 0, 0};
  int type[4] = {1, 1, 1, 1};  // shell types (spherical or Cartesian)
  int nij = 1, nkl = 1;
  bool same_block = false;  // bra and ket block numbers equal
};

// The four word counts of a pair of blocks; their sum is the need.
struct MemEstimate {
  std::int64_t A = 0, B = 0, C = 0, D = 0;
  std::int64_t sum() const { return A + B + C + D; }
};

// Route 2 (memest2) and route 1 (memest1) estimates for task code t (1..4).
MemEstimate memest2(const QuartetShape& q, int t);
MemEstimate memest1(const QuartetShape& q, int t);
// The words the driver's own layout takes beyond memest1/memest2 (the
// quartet flags and density factors, the ket density bounds, the
// symmetry arrays when sym, the longer pair arrays, the output map, the
// spherical scratch above the batch, the rounding of 4-byte arrays).
MemEstimate memdrv(const QuartetShape& q, int t, int iroute, bool sym);
// The blocking's estimate: memest1 (route 1) or memest2 plus memdrv.
MemEstimate blkest(const QuartetShape& q, int t, int iroute, bool sym);
// Buffer words R1 and recursion words R2 of the class for task code t.
void memestr(const QuartetShape& q, int t, std::int64_t& r1, std::int64_t& r2);

// The shape of the pair of pair blocks (a, b) from their first pairs:
// ipairs leading dimension nbl, pair counts inpairs, shells iis/jjs of all
// pairs (packed order), shell table inx. Block numbers 1-based.
QuartetShape block_shape(int a, int b, int nbl, const int* ipairs, const int* inpairs,
                         const int* iis, const int* jjs, const int* inx);

// Raises twelcom.limxmem until every pair of pair blocks needs less; stops
// with 911 when the work pool is smaller than the limit.
void blkmemor(int nbl, const int* ipairs, const int* inpairs, const int* iis, const int* jjs,
              const int* inx, int lcore, int iroute);

// Installs newlimit into limit (stop 912 when it is not below avail).
void redefmem(int avail, int newlimit, int& limit);

}  // namespace xal
