// Nuclear-repulsion second derivatives of the analytic Hessian.
#pragma once

namespace xal {

// Adds d2/dX dY of sum_{I<J} Z_I Z_J / r_IJ over the na atoms and the
// "ndum1" charged dummy centres behind them (xnuc: 5 reals a centre,
// charge then x, y, z) to H (3 na, 3 na) by columns, upper triangle only:
// the diagonal blocks of both partners, -h in the block (rows of the
// first atom, columns of the second) of an atom pair; a dummy writes no
// row or column of its own. Two coincident centres stop the job naming
// both (1-based, dummies counted after the atoms).
void HesNucRep(int na, const double* xnuc, double* H);

}  // namespace xal
