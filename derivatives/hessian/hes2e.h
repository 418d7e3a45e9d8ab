// The two-electron second-derivative term of the analytic Hessian,
// Tr{D0 G(D0, g2)}: one pass of the integral package with the task word
// "hess" over the super-blocks, every batch contracted with the density
// (Hes2eCX / Hes2eCJ closed shell, Hes2eSymA / Hes2eSymB open shell, the
// choice by exch_kind) into the upper triangle of the Cartesian Hessian.
#pragma once

namespace xal {

struct TaskPlan;

// Argument block of hes2eD0G2 (task layer slvhess2 -> hes2eD0G2(args, 0,
// 0)), in the order of its arguments.
struct Hes2eD0G2Args {
  int idft = 0;                   // functional number, 0 Hartree-Fock
  double ax = 0.0;                // exact-exchange weight of the functional
  bool closed = true;             // closed shell (one density)
  int nblocks = 0;                // super-blocks of the task
  const int* inx = nullptr;       // shell table
  int ntri = 0;                   // ncf(ncf+1)/2
  double thres = 0.0;             // integral threshold; results come divided by it
  const double* dens = nullptr;   // closed-shell or alpha density, packed
  const double* densB = nullptr;  // beta density, packed (open shell)
  double* hess = nullptr;         // (3 na)^2 by columns, upper triangle added to
  int* labels = nullptr;          // label array of the block driver
  const TaskPlan* plan = nullptr;  // the integral task; null: the job's current task (twelcom)
};

// Adds the contributions of super-blocks first..first + count - 1 (first
// 0: all) divided by thres: screening by the shell-pair maxima of the
// (total) density, the symmetry images when "nsym" > 0, the print of the
// contribution at "printh" >= 2 (factor thres) and of single integrals at
// "printh" >= 5 (Hartree-Fock), the task statistics.
void hes2eD0G2(Hes2eD0G2Args& a, int first, int count);

// The driver: the "hess" task set-up at "threg2" (the derivative
// settings' cache factor and print level), the storage-mode line, the pass
// through slvhess2 on the densities at "ldensi" ("ldensB" open shell) into
// the Hessian at "lhess", its timing line "2e-2nd deriv.integ.", then the
// package's thresholds and cache as they were and the whole Hessian times
// "threg2". "na" is raised by "ndum" around the task layer's atom hook.
// ictr: pool position of the shell table.
void hess2e2(int idft, double ax, bool closed, int ictr);

}  // namespace xal
