// Sum of the force terms, the gradient file and the final report.
// Forces are -dE/dR (hartree/bohr), three reals per centre, the real atoms
// first; .grad holds the forces of the real atoms.
#pragma once

namespace xal {

// lforc3 := lforc1 + lforc2 + lforc3 for the first nreal atoms (arrays at
// the named positions "lforc1..3"); nprint > 1 prints the per-atom
// breakdown; writes lforc3 to .grad.
void SumForce(int nreal, int nprint, double* work);

// Reads .grad back into lforc3 (the file stays) and reports it (NetForce).
void FrcFinal(int idft, int nreal, double* work);

// The final forces (nprint > 0), the sum-and-torque warning and the largest
// component. xnuc: 5 words a centre (charge, x, y, z, name).
void NetForce(int nreal, int idft, const double* xnuc, const double* F);

}  // namespace xal
