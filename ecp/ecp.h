// Pseudopotential (effective core potential) integrals: the one-electron
// matrix of the basis for the SCF.
#pragma once

namespace xal {

// U(mu, nu) = sum over the pseudopotential centres C of <mu|U_C|nu>, packed
// lower triangle by rows (element (mu, nu), nu <= mu, 1-based, at
// mu(mu-1)/2 + nu), overwritten. npsp centres, ncf functions, ncs shells of
// the shell table inx (12 integers a shell), xnuc the atom records (5
// reals), basdat the primitive records (13 reals); t the neglect threshold
// (> 0; the SCF passes 0.01 "ithr"). Reads "nradp", "maxlpsp", "iiecpdat",
// "inrrad", "iarad", "icrad"; takes its work arrays from the pool between a
// mark and its release. Spherical i shells are refused.
void pspints(int npsp, int ncf, int ncs, const int* inx, const double* xnuc, const double* basdat,
             double t, double* result);

}  // namespace xal
