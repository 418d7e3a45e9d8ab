// Loading of the symmetry file: the Abelian subgroup (the operations of
// the full group that are diagonal +-1 matrices in the standard frame) and
// the symmetry entries of the named-value store.
//
// Abelian operation codes, the diagonal acting on (x, y, z):
//   1 (-1, 1, 1) plane yz     2 (1,-1, 1) plane xz     3 (1, 1,-1) plane xy
//   4 (-1,-1, 1) C2(z)        5 (-1, 1,-1) C2(y)       6 (1,-1,-1) C2(x)
//   7 (-1,-1,-1) inversion.   The identity has no code.
// Codes in use are listed in increasing order.
//
// Named values set by symload:
//   "nsym"     codes in use (0, 1, 3 or 7); "ngener" generators (2 for 3,
//              3 for 7, else nsym)
//   "nsyo"     pool index of 7 four-byte integers: the codes, then 0
//   "SymNuPr"  pool index of a natoms x 7 table of four-byte integers by
//              columns: entry (i, k) the centre onto which the k-th listed
//              operation carries centre i; dummy rows and unused columns 0
//   "SymNuPr1" the same for the nreal real atoms (the same index as
//              "SymNuPr" without dummy centres)
//   "Sflies"   the full point group as in .sym (4 characters, lower case)
//   "Abelian"  the Abelian subgroup's name (3 characters)
// Tables are read and written with igetat/iputat (framework/pool.h).
#pragma once
#include <string>

namespace xal {

// Symmetry block shared with the symmetrisation and integral code:
// symblock[0] = nsym, symblock[1..7] the code slots (the same list as the
// "nsyo" table after symload).
extern int symblock[8];

// Entry of the job driver for "geom"/"nucl", after geomprep. Reads the
// final geometry back into the nuclear-data block ("inuc"), reads .sym,
// keeps the diagonal operations and records the entries above; prints the
// line on the Abelian subgroup. Rebuilds the basis images (symimg) when a
// basis exists ("ncs"). The three scratch areas of the driver are not used
// (the scratch tables are local). Fatal 4 and 5 "GEOMETRY module" for a
// .sym without operations or without the equivalent-atoms array.
void symload(int natoms, int nreal, double* work1, double* work2, double* work3);

// Name of the Abelian subgroup from nsym and the codes in use (increasing):
// "d2h", "c2v", "c2h", "d2 ", "cs ", "c2 ", "ci " or "c1 ".
std::string abelian_name(int nsym, const int* codes);

}  // namespace xal
