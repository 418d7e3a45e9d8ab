// SYMMETRY module: irreducible-representation labels of molecular orbitals
// in the job's Abelian group, and the orbital listing of the guess and the
// end of the SCF.
//
// Conventions: C is ncf x ncf by columns (orbital i in column i, 1-based),
// S packed lower triangle by rows; SymFunPr as in symmetrise.h (pool words
// holding 4-byte integers, 7 per basis function). Labels are 8 characters.
#pragma once
#include <string>
#include <string_view>

namespace xal {

// Lists nocc occupied and up to nvirt virtual orbitals with their labels on
// "iout"; bit 0 of flags: energies eorb(1..ncf) are given, printed and used
// for the degeneracy mark "(E)". Reads "Sflies", "Abelian", "iout". Takes
// at most 2 ncf^2 + ncf pool words for the call.
void orbsymm(int nsym, int ncf, int nocc, int nvirt, const double* C, const double* S,
             const double* symfunpr, int flags, const double* eorb);

// Label (8 characters) and representation number (1..20 of the label
// table, 0 none found) of orbital i (1-based); sc = column i of S C; work:
// ncf reals. abelian: the Abelian group name (3 characters, either case of
// its first letter). With no label found, label is left as it was.
void orbirrep(int nsym, int ncf, int i, const double* C, const double* sc,
              const double* symfunpr, std::string_view abelian, std::string& label, int& irep,
              double* work);

}  // namespace xal
