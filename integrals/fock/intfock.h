// The SCF Fock build: the two-electron part of the Fock matrices from the
// stored integrals and the integral batches of the task set up by twelopts.
//
// Matrices are packed lower triangles, (r, s), r >= s, at r(r-1)/2 + s
// (1-based), ncf(ncf+1)/2 reals; nfock matrices interleaved, matrix index
// fastest. Densities are total densities (closed shell D = 2 C_occ C_occ^T).
#pragma once
#include <string_view>

#include "integrals/engine/batch.h"

namespace xal {

struct TaskPlan;

// The arguments of int_fock, as the task layer forwards them.
struct IntFockArgs {
  const TaskPlan* plan = nullptr;  // the integral task; null: the job's current task (twelcom)
  int functional = 0;            // DFT functional number; 0 Hartree-Fock
  double xfac = 0.0;             // exact-exchange fraction (0 with a functional: Coulomb only)
  int nsupbl = 0;                // super-blocks of the integral task
  int nfock = 1;                 // density/Fock pairs handled at once
  bool closed = true;            // closed shell
  int ncf = 0;                   // basis functions
  const int* inx = nullptr;      // shell table, 12 integers a shell
  double thr = 0.0;              // current integral threshold
  const double* dt = nullptr;    // total density (closed shell: a copy of D)
  double* f = nullptr;           // Fock matrix (open shell: alpha); added to
  double* fb = nullptr;          // beta Fock matrix (open shell)
  const double* d = nullptr;     // density (open shell: alpha)
  const double* db = nullptr;    // beta density (open shell)
  int* labels = nullptr;         // label array, twelopts' maxlabels ints
  int first = 0;                 // first super-block; 0 all, < 0 no recalculated pass
  int count = 0;                 // super-blocks from `first` on (first > 0)
};

// The screening word of a Fock build that contracts as k: "coul" for
// Coulomb only, "fock" otherwise.
std::string_view fock_scrwd(ExchKind k);

// Adds the two-electron contributions in threshold units (called through the
// task layer). Reserves on the pool, and leaves reserved, the ncf x ncf
// position map, the ncs x ncs shell-pair density maxima and ncf ints.
// Open shell (closed false): f, fb from d (alpha), db (beta), dt = d + db;
// the screening maxima are those of (|d| + |db|) / 2. Unless the mode is
// "full-direct" the stored integrals (in memory or on disk) are added
// first. A functional with xfac 0 adds Coulomb only (screening word
// "coul"), a hybrid the exchange times xfac.
void int_fock(IntFockArgs& a);

// The whole build: raises the new-density flag, runs int_fock over every
// super-block through the task layer, scales (fockhalf) and symmetrises
// (focksymm_scf when "nsym" > 0). Integral task code 11 returns the
// matrices in threshold units, unsymmetrised. The caller zeroes a.f and
// holds a pool mark around the call (see int_fock). first and count are
// set here.
void fockbld(IntFockArgs& a, int task);

}  // namespace xal
