// SYMMETRY module: the Abelian finder of the geometry card's "d2hs" option.
#pragma once

namespace xal {

// Largest subgroup of D2h of the natoms centres of the nuclear-data records
// xnuc (5 words a centre: charge, x, y, z, symbol) after moving them to
// their centre of charge and turning mirror planes into coordinate planes;
// the centres are snapped to exact symmetry in place. thresh: the card's
// symmetry threshold (0: nothing moves, no symmetry). Out: nsym and codes
// (room for 7; entries 1..nsym the Abelian codes found, those after it not
// touched). Records "nsym", "nsyo", "ngener", "SymNuPr", "SymNuPr1" (new
// pool tables each call; with thresh 0 the image tables are not set) and
// "Ptgroup" (3 characters, lower case).
void SymD2h(int natoms, double* xnuc, int iprint, double thresh, int& nsym, int* codes);

}  // namespace xal
