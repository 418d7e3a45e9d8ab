// The orbitals of a dual-basis MP2 run: the occupied orbitals of the small
// (SCF) basis carried into the extended basis, the virtuals from the Fock
// matrix of the small-basis density projected onto the space orthogonal to
// them, and the single-excitation energy of the Fock matrix's
// occupied-virtual block. Functions and orbitals 1-based in the maps;
// matrices column-major.
#pragma once

#include <span>

namespace xal {

// The threshold rule of a near linear dependency of the extended basis
// (emin the lowest eigenvalue of its overlap): when emin^2 < t and the
// truncated -log10 t is 10, t := max(emin^2, 1e-12) with the "Sharpening"
// lines, otherwise the three-line warning and t unchanged. Nothing when
// emin^2 >= t.
void dual_threshold(double& t, double emin, int iout);

// -2 sum_i sum_a fockov(i, a)^2 / (eps(nmo + a) - eps(i)), fockov nmo x nvirt.
double mixesing(int nmo, int nvirt, const double* fockov, const double* eps);

// The whole set-up on the job's extended basis (the store's "ncf", "ibas",
// "inuc", "na", "npsp", "ithr", "iout"; tape 4 "den0_rhf", "evec_rhf",
// "eval_rhf" of the small basis); maf the function map (ncf_sm entries).
// Fills cano (ncf x ncf) and epsi (ncf), may sharpen t, stores
// "esing_exc" (and "cosmo" = 0 when absent) and returns nmo (the store's
// "nmo"). Writes tape 4 "projector", "umatrix" and "fockmp2 ". A non-zero
// eigenvalue among the first nmo stops (fatal 1, "get_mix"). After a COSMO
// SCF the Fock matrix holds the solvent's operator of the charges of the
// density (with the nuclei) in the extended basis, from the SCF's data and
// factor files.
int get_mix(const int* inx, double& t, int ncf, int ncf_sm, int ncs, std::span<const int> maf, double* cano,
            double* epsi);

}  // namespace xal
