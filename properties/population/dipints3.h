// Dipole integrals for the analytic polarizability.
#pragma once

namespace xal {

// H receives the dipole-moment integral matrices x, y, z (packed, at
// offsets 0, n and 2n; n := ntri on return) of the basis in the module
// record (atoms "na", shells "ncs", basis "ibas", nuclear data "inuc");
// copy receives the 3 ntri words from H. Prints the step's CPU and elapsed
// minutes. The first and fifth arguments are not read.
void dipints3(int unused, double* work, const int* inx, int& n, int unused2, double* H,
              double* copy);

}  // namespace xal
