// Cartesian-to-spherical transformation of a block's integral batch, in
// place, index 1 first, then 2, 3 and 4.
//
// Batch: nq rows (quartets times derivative components) by the four shell
// indices; row q with components a, b, c, d of indices 1..4 at the 0-based
// offset q + nq (d + N4 (c + N3 (b + N2 a))), N the current sizes. Shell
// types 4 (d), 6 (f), 11 (g), 12 (h) become 5, 7, 9, 11 functions (the
// tables of integrals/onel/sphtr.h); every other type passes unchanged. The
// result is compacted at the start of the batch; words past it up to the
// Cartesian length are leftovers.
#pragma once

namespace xal {

// Words of the largest pass of the class: nq times the final sizes of the
// indices before t, the function count of t and the Cartesian sizes after
// t, over the spherical indices t (0 when none is spherical).
long sphscratch(int nq, const int type[4], const int ncart[4]);

// The dispatcher. ibat, iscr: 1-based pool words of the batch and of the
// scratch area, disjoint. types: shell types; nfun: function counts (the
// fourth is not read); ncart: Cartesian sizes. The scratch must hold
// sphscratch words: a scratch that overlaps the batch or runs past the end
// of the pool stops the job (" spherical scratch too small").
void blksph(int nq, int ibat, int iscr, int t1, int t2, int t3, int t4, int f1, int f2, int f3,
            int f4, int n1, int n2, int n3, int n4);

}  // namespace xal
