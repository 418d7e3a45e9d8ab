// Pseudopotential (effective core potential) terms of nuclear derivatives:
// forces, derivative Fock matrices, second derivatives and the magnetic
// first-order Fock matrices of GIAO shieldings.
//
// Common to the four drivers: npsp pseudopotential centres (the store's
// "npsp", > 0: callers test it), ncf functions, ncs shells of the shell
// table inx (12 integers a shell), xnuc the atom records (5 reals, x y z in
// words 2..4), basdat the primitive records (13 reals). They read
// "nradp", "maxlpsp", "iiecpdat", "inrrad", "iarad", "icrad" (and "lcore",
// except pspgiao), take their work arrays from the pool between a mark and
// its release, add to the caller's arrays and return nothing. Packed
// matrices are lower triangles by rows, element (mu, nu), nu <= mu, at
// mu(mu-1)/2 + nu (1-based). Spherical i shells are refused (fatal 1 under
// the driver's name). A shell pair whose integrals do not fit the pool
// stops in the worker ("Psp_Forc", "Psp_Fder", "Psp_hess": "Not enough
// memory", after four lines on the output).
#pragma once

namespace xal {

// F (3 na reals: x y z of each atom) += minus the gradient of
// sum D(mu, nu) <mu|U|nu>, D the packed density; thres the neglect
// threshold (the FORCE module passes 0.1 FORCOPT.thr1).
void pspforcd(int na, int npsp, int ncf, int ncs, const int* inx, const double* xnuc,
              const double* basdat, const double* D, double thres, double* F);

// Fder(t, p, mu nu) += sum over the atoms R with map[R] = p of
// d<mu|U|nu>/dR_t, for positions p = natb..nate (1-based; map one integer
// an atom). Fder arrays: (3, natb:nate, ncf(ncf+1)/2), first index fastest.
// closed: only fda is touched (the callers pass one array twice). Neglect
// threshold 0.01 FORCOPT.thr1.
void pspfderd(bool closed, int na, int natb, int nate, int npsp, int ncf, int ncs, const int* inx,
              const double* xnuc, const double* basdat, const int* map, double* fda, double* fdb);

// H (3 na x 3 na, first index fastest) += the second derivatives of
// sum D(mu, nu) <mu|U|nu> in both triangles. Threshold 0.01 FORCOPT.thr1.
void psphessd(int na, int npsp, int ncf, int ncs, const int* inx, const double* xnuc,
              const double* basdat, const double* D, double* H);

// F3: three packed matrices (x, y, z) of ntri = ncf(ncf+1)/2 reals one after
// the other; for mu > nu on different atoms A, B each gets minus the
// symmetrised kernel sum over C of K <mu|U|nu> + (B - A) x (<(r - A)mu|U|nu>
// + <mu|U|(r - B)nu>)/2, K = B x A. Diagonals and one-atom pairs stay.
// Threshold 0.01 FORCOPT.thr1.
void pspgiao(int na, int npsp, int ncf, int ncs, const int* inx, const double* xnuc,
             const double* basdat, int ntri, double* F3);

}  // namespace xal
