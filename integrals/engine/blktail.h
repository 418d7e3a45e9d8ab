// Pieces the two block drivers share (the generic one of blkdrv.cpp and
// the pair-list one of calcint2l.cpp); internal to the engine.
#pragma once
#include "framework/pool.h"

namespace xal {

struct BlockState;

// Open pool requests; the pool's first free word (one request taken and
// given back).
int requests();
PoolWord first_free();

// A block after its screening: nq flagged quartets (flags, density factors
// at pool word idens) of bra positions ij1..ij2 of bra block ib against ket
// positions kl1..kl2 of ket block kb (kl2 = 0: the triangle of the bra
// pairs; nkl then 0 and nklx = nij), the two pair tables with their leading
// dimensions, the shells of a packed pair index (ishell, jshell, element
// 0 unused), the request count n0 to return to.
struct BlockTail {
  int nq, nij, nklx, nkl, ib, kb, ij1, ij2, kl1, kl2;
  int* flags;
  int idens, n0;
  const int* inx;
  const int *bra;
  int ldb;
  const int* ket;
  int ldk;
  const int *ishell, *jshell;
  bool pairlist;  // the pair-list driver's pair estimates and block routines
};

// Selection, the ket bounds of the primitive pairs (pairlist: pairesti),
// the symmetry arrays, the block routine, the spherical transformation,
// the labels and the batch record; releases every request back to n0.
void block_tail(BlockState& st, const BlockTail& t, int* labels);

}  // namespace xal
