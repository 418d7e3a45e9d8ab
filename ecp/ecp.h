// Pseudopotential (effective core potential) integrals: the one-electron
// matrix of the basis for the SCF.
#pragma once
#include <vector>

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

// The pseudopotential of one atom as radial terms d r^(n-2) exp(-zeta r^2):
// the core electrons it replaces, its local part and its projector parts
// l = 0 .. proj.size() - 1 (the part of angular momentum l below the
// projectors' end is local + proj[l], above it local alone).
struct PspRadialTerm {
  int n = 0;
  double zeta = 0, d = 0;
};
struct PspAtom {
  int core = 0;
  std::vector<PspRadialTerm> local;
  std::vector<std::vector<PspRadialTerm>> proj;
};
// The potential of atom `atom` (1-based) from the pseudopotential table the
// basis module leaves in the pool ("npsp" centres, "iiecpdat", "inrrad",
// "iarad", "icrad"), the table whose core counts also set the atoms'
// charges: the last potential on the atom, as those charges take it. False
// (p untouched) when no potential sits on the atom or the table is absent.
bool psp_of_atom(int atom, PspAtom& p);

}  // namespace xal
