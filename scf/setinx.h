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

}  // namespace xal
