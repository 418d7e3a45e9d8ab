// The dipole-moment derivatives of an analytic Hessian run (the atomic
// polar tensor) from the first-order densities of ".dens1" (unit 63; open
// shell with ".dens1B", unit 73), the nuclear charges and the one-electron
// part that HesOneE left in ".deriv_temp" under the scratch prefix, or, on
// a restart, in record 2 of ".hess1" (unit 68).
//
// P (3N, 3) by columns: P(3 (A - 1) + x, k) = d mu_k / d X(A, x). Atoms
// 1-based.
#pragma once
#include <string>

namespace xal {

// The scratch file of the one-electron dipole part: "scrf" + ".deriv_temp".
std::string deriv_temp_path();

// Q (3N, 3) from ".deriv_temp" (3N lines of 10 blanks and 3 F20.14):
// a missing file or a short or bad line is fatal, naming file and line.
void RdDerivTemp(int N, double* Q);

// With "save": record 2 of ".hess1" := Q from ".deriv_temp", record 3 :=
// the signature (N, ncf, ncs, the closed-shell flag, charge and x, y, z
// of every atom, xnuc 5 reals an atom).
void DipSave1E(bool closed, int N, int ncf, int ncs, const double* xnuc);
// On "restart": record 3 of ".hess1" must be this run's signature
// (fatal 2 naming ".hess1" otherwise).
void Hess1SigCheck(bool closed, int N, int ncf, int ncs, const double* xnuc);

// P := the charges on the diagonal blocks less tr(D1(A, x) mu_k) for the
// point-group unique atoms of the symmetry file, the other atoms by the
// operations (DipSymGen), the group average with elements below 1e-6
// cleared (SymDIPD), then + Q (from ".hess1" record 2 after the signature
// check when restart, else from ".deriv_temp"). D, DB: 3 ntri each; mu: 3
// ntri (the dipole integrals). na: the integral driver's atom count.
// Nothing is written: see DipDerWrite.
void DipDerHess(bool closed, bool restart, int N, int ncf, int ntri, int ncs, int na,
                const int* inx, double* P, double* Q, double* D, double* DB, double* mu,
                const double* basdat, const double* xnuc);
// P as the "$dipole derivatives" of ".deriv"; then ".dens1" (".dens1B")
// closed and deleted and ".deriv_temp" removed.
void DipDerWrite(bool closed, int N, const double* P);

// value := list[k - 1].
void PickInt(int k, int& value, const int* list);
// flags[0..N-1] := 0, then 1 for list[0..count-1].
void FlagAtList(int* flags, const int* list, int N, int count);

}  // namespace xal
