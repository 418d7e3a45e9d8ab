// The two-electron part of the SCF and DFT forces: one pass of the integral
// package with the task word "forc" over the super-blocks, every batch
// contracted by the routine of the (functional, exchange) choice (frc2e.h,
// exch_kind of integrals/engine/batch.h).
#pragma once

namespace xal {

struct TaskPlan;
struct BlockState;

// The tables of a derivative pass: the shell-pair maxima of d (db null:
// closed shell) for the walk's screening (also the state's denmax), the
// atom of every function and the task's packed-triangle offsets. Takes two
// pool requests, which the caller releases.
struct PassTables {
  const double* maxima;
  int* fncenter;
  const int* tri;
};
PassTables pass_tables(BlockState& st, const TaskPlan& plan, const int* inx, const double* d,
                       const double* db);

// Argument block of Force2e (task layer slvftcf -> Force2e(args, 0, 0)),
// in the order of its arguments.
struct Force2eArgs {
  int idft = 0;                   // functional number, 0 Hartree-Fock
  double xfac = 0.0;              // exact-exchange weight of the functional
  bool rhf = true;                // closed shell
  int nblocks = 0;                // super-blocks of the task (or the plane-wave list length)
  double* work = nullptr;         // the work pool (bl(1)); not read, the pool is global
  const int* inx = nullptr;       // shell table
  int ntri = 0;                   // ncf(ncf+1)/2
  double thres = 0.0;             // integral threshold; results come divided by it
  const double* dens = nullptr;   // closed-shell or alpha density, packed
  const double* densB = nullptr;  // beta density, packed (open shell)
  double* forces = nullptr;       // two-electron forces (3 per centre), added to
  int* labels = nullptr;          // label array of the block driver
  const TaskPlan* plan = nullptr;  // the integral task; null: the job's current task (twelcom)
};

// Adds the forces of loop positions first..first + count - 1 (first 0:
// 1..nblocks) divided by thres; with "ftc0" not 0 the positions index the
// list at "nftcbl4". Creates "ftc0" = 0 when missing, sets OpSigns when
// "nsym" > 0, prints the task statistics.
void Force2e(Force2eArgs& a, int first, int count);

}  // namespace xal
