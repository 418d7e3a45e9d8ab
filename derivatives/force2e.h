// Argument block of the two-electron force pass Force2e (task layer
// slvftcf -> Force2e(args, 0, 0)), in the order of its arguments.
#pragma once

namespace xal {

struct Force2eArgs {
  int idft = 0;               // functional number, 0 Hartree-Fock
  double xfac = 0.0;          // exact-exchange weight of the functional
  bool rhf = true;            // closed shell
  int nblocks = 0;            // super-blocks of the task (or the plane-wave list length)
  double* work = nullptr;     // the work pool (bl(1))
  const int* inx = nullptr;   // shell table
  int ntri = 0;               // ncf(ncf+1)/2
  double thres = 0.0;         // integral threshold; results come divided by it
  const double* dens = nullptr;   // closed-shell or alpha density, packed
  const double* densB = nullptr;  // beta density, packed (open shell)
  double* forces = nullptr;   // two-electron forces (3 per centre), added to
  int* labels = nullptr;      // label array of the block driver
};

}  // namespace xal
