// One-electron and nuclear terms of the FORCE module: nuclear repulsion and
// the nuclei's field term, overlap (energy-weighted density), kinetic and
// electronic field terms, electron-nuclear attraction, pseudopotential and
// COSMO. Forces are -dE/dR in hartree/bohr, three reals per centre;
// packed triangles hold (i, j), j <= i, at i(i-1)/2 + j (1-based).
#pragma once
#include <string_view>

namespace xal {

// Runs the terms into the arrays of "lforc3" (nuclear) and "lforc1" (the
// rest) for the densities at "ldensi" (closed shell, or alpha) and
// "ldensB" (beta, rhf false). nprint > 1 prints each term. The energy-
// weighted density stays reserved in the pool (the caller's mark frees it).
void FrcOneE(bool rhf, double* work, const int* inx, int nprint);

// The COSMO forces of the last COSMO SCF's surface (data and seam files):
// terms 1 to 3 of the charges q and term 4 of q with the total density D
// (packed), scaled by c_fepsi, times weight, added to F (3 na reals). q:
// nps unscaled charges, or null for the data file's (the SCF's). nprint > 1
// prints the three stages. Stops (7, "FORCE Module") on a seam file it
// cannot read.
void cosmo_forces(const int* inx, const double* basdat, const double* D, const double* q,
                  double weight, double* F, int na, int ncs, int ncf, int nprint);

// Energy-weighted density from the orbitals on tape 4 ("evec_rhf",
// "eval_rhf", "nocc_rhf"; open shell "evea_uhf", "evaa_uhf", "nocc_uhf",
// "eveb_uhf", "evab_uhf"): pool position of the packed W it reserves.
long long RdWDens(bool rhf);

// nocc > 0: W(I,J) = sum_{k<=nocc} C(I,k) C(J,k) eps(k), times 2 when rhf;
// nocc < 0: that sum over k <= -nocc added to W; 0: W unchanged. C is
// ncf x ncf by columns.
void WDens(int ncf, int nocc, const double* C, const double* eps, double* W, bool rhf);

// F(i) += sum_j Z_i Z_j (R_i - R_j)/R_ij^3 (+ Z_i E with field flag 1) over
// centres 1..na (xnuc: 5 reals a centre, charge then x, y, z).
void NucRepF(int na, const double* xnuc, double* F, int field, const double* E);

// Overlap (W), kinetic (D) and, with field flag 1, dipole (D, E) terms
// over the shell pairs.
void STForce(const int* inx, int field, const double* E, const double* basdat, int ncs,
             const double* D, const double* W, double* F);

// Sees every term table the module prints (title, 3 na reals), whatever
// the print level; nullptr (the default) for none. Tests.
using ForceTermHook = void (*)(std::string_view title, const double* F, int na);
void set_force_term_hook(ForceTermHook hook);
// A term array handed to the hook only.
void force_term_seen(std::string_view title, const double* F, int na);
// A term table: printed when nprint > 1, handed to the hook always.
void force_term(std::string_view title, const double* F, int na, int nprint);

}  // namespace xal
