// The relaxed MP2 dipole moment, printed at the end of an MP2 gradient.
#pragma once

namespace xal {

// Adds "den0" (the SCF density) to "DDT" (the relaxed MP2 correction
// density, both symmetric ncf), so "DDT" holds the total MP2 density, and
// prints " MP2 DIPOLE MOMENTS" with its dipole about the origin (the
// electrons through the dipole integrals of the shell table inx, the basis
// at the store's "ibas", the nuclei at "inuc", "na" of them) in atomic
// units and in Debye (1 D = 0.39342658 au) on unit 6. dipole returns the
// three components in Debye.
void mp2dipol(double* dipole, int ncf, const int* inx, int ncs);

}  // namespace xal
