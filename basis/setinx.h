// Shell index table of a contracted basis.
//
// inx: 12 integers per shell (shell s at inx[12*(s-1)], words 1-based):
//   1 first primitive - 1, 2 atom, 3 functions of the shell type, 4 general
//   contractions less one, 5 last primitive, 6-9 0, 10 last function,
//   11 first function - 1, 12 shell type (1..13).
// shells: 4 integers per shell from the basis reader: type, primitives,
//   atom, general contractions less one.
#pragma once

namespace xal {

// Fills inx for ncs shells; turns the primitive counts of shells into
// running totals in place. n (the number of atoms) is not used.
void setinx(int n, int ncs, int* shells, int* inx);

// Groups the shells of inx by atom (word 2) with exchange passes that keep
// the order of shells of one atom, and renumbers their functions.
// inx0 (12 ncs) receives inx as it came; perm[k-1] = old number of the
// shell now at place k; fmap[j-1] = new number of old function j.
// Function ranges of old and new places that differ: fatal "Call from
// <SortBAS2>" "Shell Size Wrong When Reordering Per Atom".
void SortBAS2(int ncs, int* inx0, int* perm, int* fmap, int* inx);

}  // namespace xal
