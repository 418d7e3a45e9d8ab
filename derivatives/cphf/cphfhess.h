// The CPHF stage of the analytic Hessian: the first-order densities of the
// x, y, z displacements of the symmetry-unique atoms.
//
// The caller (the Hessian module) has, before the call:
// - set the named values of the solve: "thres" (convergence threshold,
//   default 1e-5), "thref1"/"thref2" (final/loose integral thresholds,
//   1e-10/1e-8), "maxit" (>= 1, 30), "reset" (1..30, 20), "noacc" (0),
//   "xlvsh" (level shift, 0), "delta", "scree", "printh"; and the SCF's
//   "ldensi", "lfock0", "lvec", "lval", "nocc", "lsmat" (closed shell);
//   "vcd" present asks for the first-order MO coefficients and the
//   atomic axial tensors;
// - opened the direct-access work files (framework/units.h): 60 ".brill",
//   61 ".fock1", 62 ".over1", 63 ".dens1", 64 ".wens1", 65 ".dcon1",
//   66 ".resi1", 67 ".lasd1", 69 ".screen", with "vcd" also 79 ".pcoef";
// - written, for every atom a of `list`, record a of ".fock1" (the
//   derivative Fock matrices F^a_x, F^a_y, F^a_z: hartree/bohr, stacked
//   packed lower triangles, 3 ntri doubles) and of ".over1" (the overlap
//   derivatives dS/da_x, y, z, 1/bohr, the same layout).
//
// Arguments: idft the functional number (0 Hartree-Fock); ax its
// exact-exchange weight (1.0 for Hartree-Fock); closed true when ".control"
// gives $multiplicity 1 and $nbeta 0; work the pool base (not read); inx
// the shell table (12 integers a shell); na the real atoms; list[0..natunq-1]
// the symmetry-unique atoms (numbers from 1).
//
// On return, for every atom a of `list`: ".dens1" record a the first-order
// densities dD/da_x, y, z (1/bohr) and ".wens1" record a the energy-weighted
// first-order densities (hartree/bohr), 3 ntri doubles each, stacked packed
// in the layout of the SCF's packed density D0 ("ldensi").
// ".brill" record 1 holds F0 D0 (ncf^2); records 3k-1..3k+1 and ".dcon1",
// ".resi1", ".lasd1", ".screen" hold the last pass's work; ".pcoef" record k
// the k-th atom of the last pass's first-order MO coefficients. With "vcd"
// the atomic axial tensors of the na atoms go to the job's ".aat". The named
// value "atmass" is left pointing at 2 na pool words, the masses of the
// atoms in 1..na (for the module's later steps). The integral package's
// thresholds and cache setting are as they were. After a DFT run the grid
// files of all na atoms are deleted.
//
// Returns true when every pass converged. When one did not, its box
// ("S O R R Y") is printed, a warning is written, the densities of the last
// iteration are on the files and false is returned (for $hessqual 0).
// A pool too small stops through the fatal path ("Memory: needed and
// available ", or the four lines of one atom and exit status 1).
#pragma once

namespace xal {

bool cphfhess(int idft, double ax, bool closed, double* work, const int* inx, int na,
              int natunq, const int* list);

// The open-shell solver of the Hessian module (derivatives/hessian/
// cphfnucu.h), called by cphfhess with the same arguments (ncf, ntri =
// ncf(ncf+1)/2 added); returns true when converged.
bool CphfNucU(int idft, double ax, bool closed, double* work, const int* inx, int ncf, int ntri,
              int na, int natunq, const int* list);

// The memory check of the nuclear CPHF (also for the open-shell solver):
// the first free pool word + 6 ncf + 21 ntri must lie below "lcore", else
// the fatal "Memory: needed and available ".
void cphfmemc();

// Atoms per pass for natunq unique atoms (prints the pass count line).
int cphfatbat(int natunq, int ncf, int ntri);

}  // namespace xal
