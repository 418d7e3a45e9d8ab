// Axis signs of the Abelian symmetry operations and the atom of every basis
// function, shared by the two-electron derivative contractions.
#pragma once
#include <array>

namespace xal {

// Signs (+1 or -1) of x, y and z under operation o = 1..nsym (entry o - 1).
struct OpSignsRec {
  std::array<int, 7> x{}, y{}, z{};
};
extern OpSignsRec OpSigns;

// Sign triples (3, nsym) of the operation codes codes[0..nsym-1] (1..7,
// signs from integrals/onel/symovl.h).
void op_sign_triples(int nsym, const int* codes, int* triples);

// OpSigns from the codes of the nsym operations (the list at "nsyo").
void SetSymOps(int nsym, const int* codes);

// list[f] := atom (1-based) of function f + 1 for every function of the
// shell table inx (12 words a shell); a shell with word 4 below 0 adds
// nothing. Fatal "icff .ne. ncf" when the table holds another count.
void get_center(int ncs, int ncf, const int* inx, int* list);

// OpSigns back to its load-time state.
void opsigns_reset();

}  // namespace xal
