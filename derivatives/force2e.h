// The two-electron part of the SCF and DFT forces: one pass of the integral
// package with the task word "forc" over the super-blocks, every batch
// contracted by the routine of the (functional, exchange) choice (frc2e.h).
#pragma once

namespace xal {

// The arguments of Force2e, as the task layer forwards them.
struct Force2eArgs {
  int idft = 0;                  // DFT functional number; 0 Hartree-Fock
  double xfac = 0.0;             // exact-exchange weight of the functional
  bool closed = true;            // closed shell
  int nloop = 0;                 // loop positions (super-blocks, or the FTC list length)
  const int* inx = nullptr;      // shell table, 12 integers a shell
  int ntri = 0;                  // ncf(ncf+1)/2
  double thr = 0.0;              // integral threshold of the task
  const double* den = nullptr;   // packed density (open shell: alpha)
  const double* denB = nullptr;  // open shell: beta density
  double* force = nullptr;       // (3, natoms), added to in threshold units
  int* labels = nullptr;         // label array of calcint2
};

// Routine by exch_kind (batchwalk.h). Adds the forces of loop positions first..first + count - 1
// (first 0: 1..nloop) divided by thr; with "ftc0" not 0 the positions index the list at "nftcbl4".
// Creates "ftc0" = 0 when missing, sets OpSigns when "nsym" > 0, prints the task statistics.
void Force2e(Force2eArgs& a, int first, int count);

}  // namespace xal
