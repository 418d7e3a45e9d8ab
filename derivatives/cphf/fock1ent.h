// First-order Fock matrices of a CPHF batch: fock1rhf (closed shell) and
// fock1uhf (open shell). The two-electron part comes from CphfFockC/U over
// every super-block, finished by 0.5 thrC (closed) or thrC (open) with the
// diagonal doubled; a functional (idft > 0) then adds the
// exchange-correlation part (CPHFDFT) on the grids of all na atoms, with
// or without symmetry: the displacement densities are not totally
// symmetric.
//
// Caller layout: natb records of 3 ntri doubles (x, y, z packed of one atom
// of the batch), an (ntri, 3 natb) matrix. The entries transpose D (DA, DB)
// in place to the builders' (3 natb, ntri) layout and back, so D is bit
// for bit as it came; F (FA, FB) is overwritten.
//
// Screening: with the named value "delta" 0 the shell-pair table is record
// 2 of unit 69 (cphfscrn, once per batch), else it is made from the
// current densities of the atoms with atflag 0; the screening word "2pde"
// adds record 1 of unit 69 as the second table.
#pragma once
#include <string_view>

namespace xal {

struct TaskPlan;

struct Fock1Args {
  int na = 0;                  // atoms of the molecule
  const int* atflag = nullptr; // natb flags, 0 = active
  int natb = 0;
  int offset = 0;              // atoms before this batch
  int natunq = 0;              // perturbed (symmetry-unique) atoms and their list
  const int* unq = nullptr;
  int idft = 0;
  double ax = 0.0;
  int nsblk = 0;               // super-blocks of the integral task
  const int* inx = nullptr;
  int ntri = 0;
  double thrC = 0.0;
  int* ncall = nullptr;        // CPHFDFT's call counter (0 at a batch's start)
  int* labels = nullptr;       // the CPHF label area (cphfalloc)
  double* D = nullptr;         // closed: D; open: DA
  double* DB = nullptr;        // open: DB
  double* F = nullptr;         // closed: F; open: FA
  double* FB = nullptr;        // open: FB
  std::string_view scrwd = "fock";  // screening word of the build ("fock", "2pde")
  int delta = -1;              // the table switch; -1: the named value "delta"
  const TaskPlan* plan = nullptr;  // the integral task; null: the job's current one
};

void fock1rhf(Fock1Args& a);
void fock1uhf(Fock1Args& a);

}  // namespace xal
