// The open-shell CPHF of nuclear displacements: the alpha and beta
// first-order densities of the x, y, z displacements of a list of atoms,
// solved in passes of atoms that share every first-order Fock build.
//
// Work files (direct access, framework/units.h), as the Hessian module
// opens them: 60 ".brill" (ncf^2 a record: 1 F0a D0a, 2..3nb+1 the alpha
// right-hand sides, 3nb+2 F0b D0b, 3nb+3..6nb+2 the beta ones, nb the
// atoms of the pass), and 3 ntri a record: 61/71 ".fock1"/".fock1B" and 62
// ".over1" (record = atom, read), 63/73 ".dens1"/".dens1B" and 64 ".wens1"
// (record = atom, written), 65/75 ".dcon1", 66/76 ".resi1", 67/77
// ".lasd1" (record = slot of the pass), 69 ".screen" (ncs^2: record 1 the
// zeroth-order density maxima, record 2 written with "delta" 0). History
// slots on unit 97 (derivatives/cphf/cphfhist.h).
//
// Named values read: "iout", "lcore", "printh", the CPHF settings
// (derivatives/cphf/cphfset.h, nuclear), "ncs", "atmass" (2 na pool words, the
// masses in 1..na; 1/sqrt(m) of the pass's atoms go to na+1..na+nb), and
// the zeroth-order arrays "ldensi", "ldensB", "lfock0", "lfock0B", "lvec",
// "lvecB", "lval", "lvalB" (pool positions) with "nocc", "noccB".
#pragma once
#include <functional>

namespace xal {

struct Fock1Args;
struct TaskPlan;

// Passes of nat atoms for ncf functions: nfull passes of nb atoms, then
// one of nat - nfull nb when that is not 0 (npass passes in all). Prints
// the pass-count line. A pool too small for one atom prints the memory
// report (the second form with the words the pass formula lacks) and stops
// through the fatal path (status 1).
struct CphfPassPlan {
  int nfull = 0, nb = 0, npass = 0;
};
CphfPassPlan cphfatbau(int nat, int ncf, int ntri);

// The first-order Fock build of a pass: fock1uhf, or a test's double.
using Fock1Build = std::function<void(Fock1Args&)>;
// Installs the build of the solver (empty: fock1uhf again); for tests.
void set_cphfnucu_fock(Fock1Build f);

// One pass: slots k = 1..nb are the atoms list[pos + k - 1]. On return XA,
// XB hold the final first-order densities (also on 66/76) and FA, FB the
// first-order Fock matrices of the closing build, nb x 3 ntri each.
// Returns true when converged (otherwise the not-converged box is printed).
struct CphfPassU {
  int natoms = 0, nb = 0, pos = 0, nat = 0;
  const int* list = nullptr;
  int idft = 0;
  double ax = 0.0;
  const int* inx = nullptr;
  int ncs = 0, ncf = 0, ntri = 0;
  int nocc = 0, noccB = 0;
  const double *vecA = nullptr, *vecB = nullptr, *valA = nullptr, *valB = nullptr;
  const double* mass = nullptr;  // the "atmass" array
  double thres = 0.0;
  double *FA = nullptr, *FB = nullptr, *XA = nullptr, *XB = nullptr;
  int* flags = nullptr;
  const TaskPlan* plan = nullptr;  // the integral task; null: the job's current one
};
bool cphfiteru(CphfPassU& p);
// cphfiteru between the solver's timing lines.
bool cphfrunu(CphfPassU& p);

// The solver's entry is CphfNucU(idft, ax, closed, work, inx, ncf, ntri,
// na, natunq, list), declared with its caller (derivatives/cphf/cphfhess.h): the
// atoms list[0..natunq-1] (numbers from 1) of na; idft the functional
// number and ax its exact-exchange weight; `closed` and `work` are not
// read. After the CPHF stage's memory check (cphfmemc) it writes ".dens1",
// ".dens1B" and ".wens1" at the atom numbers and returns true when every
// pass converged.

}  // namespace xal
