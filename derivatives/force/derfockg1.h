// The two-electron part G(D0,g1) of the derivative Fock matrices of one pass
// of atoms: one pass of the integral package with the task word "forc" and
// screening word "2pde", every batch contracted by a kernel of derfock.h.
#pragma once

namespace xal {

struct TaskPlan;

// The arguments of DerFockG1, as the task layer forwards them.
struct DerFockG1Args {
  int idft = 0;                   // DFT functional number; 0 Hartree-Fock
  double xfac = 0.0;              // exact-exchange weight of the functional
  bool rhf = true;                // closed shell
  int nsuper = 0;                 // super-blocks of the task
  const int* inx = nullptr;       // shell table
  int ntri = 0;                   // ncf(ncf+1)/2
  double thrint = 0.0;            // integral threshold of the task
  int iat1 = 1, iat2 = 0;         // the pass: atoms (unique-atom places) iat1..iat2
  const int* listrea = nullptr;   // place of each unique atom (natoms), unique-atom path
  bool allat = true;              // all-atom worker; false: unique atoms (closed shell)
  const double* dsmax = nullptr;  // screening maxima (ncs, ncs, 2)
  const int* fncenter = nullptr;  // atom of each function
  const double* den = nullptr;    // closed: total density; open: alpha
  const double* denB = nullptr;   // open: beta density
  double* fder = nullptr;         // accumulators (3, npass, ntri); open: alpha
  double* fderB = nullptr;        // open: beta accumulators
  int* labels = nullptr;          // label array of calcint2
  const TaskPlan* plan = nullptr;  // the integral task; null: the job's current task (twelcom)
};

// Kernel by exch_kind (integrals/engine/batch.h; HF on the unique-atom path is the
// symmetry kernel). Adds G(D0,g1) of super-blocks first..first + count - 1 (first 0: all) in
// threshold units; open shell, or allat set: all atoms iat1..iat2;
// otherwise the unique-atom places with the images of every quartet
// ("SymFunPr", "SymNuPr1", "nsyo"), for Hartree-Fock only (a functional
// there stops the job). Reads "printh" and "nsym" ("na" for
// the image table); prints the task statistics.
void DerFockG1(DerFockG1Args& a, int first, int count);

}  // namespace xal
