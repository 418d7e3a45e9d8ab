// Orbital printout: four orbitals a block, one row per basis function
// labelled by atom number, atom symbol and angular type.
#pragma once
#include <string_view>

namespace xal {

// Prints min(nocc + nvirt, ncf) orbitals (columns of C, ncf rows) on unit
// iout, the first nocc marked " occ", the others "virt"; eps their
// energies. nuc: the nuclear-data block (5 words a centre, name in word 5);
// inx: the shell table (12 integers a shell; words 2 atom, 4 general
// contractions - 1, 12 type).
void prtmos(int ncf, const double* eps, const double* C, int nvirt, int nocc, int iout, int ncs,
            const double* nuc, const int* inx);

// prtmos over the named matrix `coef`, with "ncf", "ncs", "inuc" and
// "ictr" from the named-value store.
void prtmosm(const double* eps, std::string_view coef, int nvirt, int nocc, int iout);

// The angular label of function k (0-based) of a shell of type 1..13.
std::string_view shell_function_label(int type, int k);

}  // namespace xal
