// The "hess" card: the analytic Hessian of a converged closed-shell or
// open-shell Hartree-Fock wave function into the job's ".hess"
// ($hessian, $hessqual 1 in ".control"; 0 when the CPHF did not converge),
// with the dipole derivatives into ".deriv". A Kohn-Sham wave function is
// refused after the options, before any work file is opened.
//
// Order of one run: options (hessopt.h); the zeroth-order arrays "lhess",
// "lsmat", "ldensi", "ldensB", "lfock0", "lfock0B", "ldewsi", "lvec",
// "lval", "lvecB", "lvalB" (dfeig.h); the work files (cphffiles.h); the
// unique atoms of the integral package (unqat.h); Tr{D0 G(D0,g2)}, the
// screening record, G(D0,g1), the one-electron terms; the CPHF stage for
// the unique atoms of ".sym"; the response term and the symmetry
// completion; the dipole derivatives; then ".hess", ".deriv" and
// $hessqual, in that order, so a failure before leaves all three as they
// were. With "save" the Hessian before the CPHF stage (record 1 of
// .hess1), the one-electron dipole part (record 2) and the run's
// signature (record 3: N, ncf, ncs, the closed-shell flag, each atom's
// charge and coordinates) are kept with the work files; "restart" reads
// them back (a signature that differs stops naming .hess1) and repeats
// the CPHF stage and what follows.
#pragma once

namespace xal {

void hessmain();

// The steps of the other modules that hessmain calls, through a table tests
// put doubles in. The start values are the real routines.
struct HessSteps {
  // G(D0,g1) of every atom into .fock1 (.fock1B).
  void (*hess2e1)(int idft, const double* xccoef, bool closed, int ictr);
  // One-electron terms and nuclear repulsion into "lhess", the one-electron
  // part of .fock1 (.fock1B), .over1 and ".deriv_temp".
  void (*HesOneE)(bool closed, int ictr);
  // Record 1 of .screen from the zeroth-order orbitals.
  void (*WrScrDen0)(bool closed, int ictr, int ncf, int ncs);
  // The CPHF stage for the listed atoms; false when a pass did not converge.
  bool (*cphfhess)(int idft, double ax, bool closed, double* work, const int* inx, int na,
                   int natunq, const int* list);
  // The response term for the rows of the unique atoms (four buffers of
  // 3 ntri), or for all atom pairs with the lower triangle filled.
  void (*HesCphfUnq)(bool closed, int N, int nunq, const int* unq, int ncf, int ntri, double* dens,
                     double* wdens, double* fock, double* over, double* H);
  void (*HesCphfAll)(bool closed, int N, int ncf);
  void (*FlagUnqAt)(int N, int nunq, const int* unq, int* flags);
  // The dipole derivatives P (3N, 3) from .dens1 (.dens1B) and the
  // one-electron part (".deriv_temp", or on a restart record 2 of .hess1;
  // Q its scratch); writes nothing.
  void (*DipDerHess)(bool closed, bool restart, int N, int ncf, int ntri, int ncs, int na,
                     const int* inx, double* P, double* Q, double* D, double* DB, double* mu,
                     const double* basdat, const double* xnuc);
};
HessSteps& hess_steps();

// A test hook that sees the Hessian (3N x 3N by columns, the upper
// triangle complete) after each step: "hess2e2", "HessDFT" (with a functional), "HesOneE" (or "restart"
// for the saved terms), "response" and "final" (what .hess gets).
using HessStepHook = void (*)(const char* step, const double* H, int N);
void set_hess_step_hook(HessStepHook hook);
// The start values back, the call count to 0, no hook (the per-test reset
// list).
void hess_steps_reset();

}  // namespace xal
