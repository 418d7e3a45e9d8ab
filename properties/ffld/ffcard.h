// The force-field job: the FFLD card, the module driver that sizes the
// work arrays in the pool, the job drivers with their checkpoints, the
// force-field step (set-up, pre-optimisation, Hessian, energy and
// gradient) and the builder-file reader.
//
// Conventions (beyond those of ffld.h):
// - n real atoms; atoms 1-based in files, lists and messages.
// - The step and the drivers take coordinates in bohr and hand back the
//   energy in kcal/mol, the gradient as forces (-dE/dx, hartree/bohr) and
//   the Hessian in hartree/bohr^2 (3n x 3n by columns); inside, the
//   kernels of ffld.h work in angstrom and kcal/mol.
// - Job type ($fftype): 0 energy and gradient, 1 with the Hessian, 10 and
//   11 the same after a steepest-descent pre-optimisation.
// - FFLD step counter `ffstate`: the driver's, 0 before the first step of
//   a series; every step adds 1.
// - Files of the job (named value "jobname"): .control and .coord (unit
//   1), .xlb (unit 40), .ffchk (unit 40) and .ffchk1 (unit 41), .grad,
//   .hess; .fld (unit 1, through the typing). Results are written only
//   after the step and its Hessian are complete; checkpoints are written
//   beside and renamed over.
// - Fatal exits: "Force Field module" 5 (typing failed), 7 (no force
//   field), 8 (a set-up without atoms); "<xlb> file" 1-6; the kernels'
//   exits of ffld.h.
#pragma once
#include <span>
#include <string_view>

#include "properties/ffld/ffld.h"

namespace xal {

// ---- The card and the module driver ----------------------------------------

// Reads the FFLD card (readop1, words ffld hess preo cuto file prin) and
// checks cuto (above 0); with ffstate <= 0 keeps the options for FFIELD,
// which records them ($print, $basis, $fftype, $vdw_cutoff in .control,
// the named text "ffld", the copy of `file` to <jobname>.fld) once the
// step is known to fit the pool. A card read with ffstate above 0 changes
// nothing.
void rdffld(int inp, int& ffstate);
// One force-field step in the free pool (nfree words from work): reads
// $natoms, $ndummy, $basis and $fftype, stops with errstopi ("FFIELD",
// status 9) when the block does not fit, records the card, reserves and
// zeroes the block and runs uffmain or sybmain.
void FFIELD(int& ffstate, int nfree, double* work);

// Words of the block FFIELD reserves for n atoms.
long long ffield_words(bool uff, int n, int jobtype);

// ---- Work arrays -------------------------------------------------------------

// Views of the arrays that FFIELD lays out in its block (or a caller owns).
struct FFArrays {
  std::span<int> iz;         // n atomic numbers
  std::span<double> xyz;     // 3n coordinates (bohr on entry and return)
  std::span<double> grad;    // 3n gradient (forces on return)
  std::span<int> itype;      // n atom types
  std::span<int> iconn;      // n x n bond codes
  std::span<double> dist;    // n x n distances (angstrom)
  std::span<double> rpar;    // n x n pair parameters
  std::span<double> kpar;
  std::span<double> grad2;   // 3n: gradient at +h, copy of the geometry
  std::span<double> hess;    // 9n^2 for job types 1 and 11, else empty
};

// ---- Job drivers -----------------------------------------------------------

// One force-field step of a series with its checkpoint and job files:
// $print and $vdw_cutoff from .control, the atoms from .coord; the
// checkpoint (.ffchk, or .ffchk1 for the QM/MM model system) is read when
// ffstate is above 0 and it fits this molecule and job type (else a
// warning and a fresh set-up); then the step, the checkpoint, $wavefunc,
// $energy (hartree), $hessqual, .grad and .hess ("$hessian forcefield").
void uffmain(int n, int& jobtype, int maxbend, int maxtors, int maxoop, const FFArrays& a,
             const UffBends& bends, const UffTors& tors, const UffInvs& invs, int& ffstate);
void sybmain(int n, int& jobtype, int maxbend, int maxtors, const FFArrays& a,
             const SybBends& bends, const SybTors& tors, int& ffstate);

// ---- The force-field step ----------------------------------------------------

// One calculation at a.xyz (bohr): on the first call of a series
// (ffstate 0) the set-up from <jobname>.xlb (rdxlbff; on the QM/MM model
// system, qmmm_model, the first n - nlink atoms and fflink) or the
// automatic typing, the parameters and, for job types 10 and 11, the
// pre-optimisation; then the Hessian (job types 1 and 11), the energy
// (kcal/mol) and the forces (hartree/bohr). ierr: 0, or the typing's
// negative flag, after which the job stops (fatal 5) with the
// coordinates back in bohr.
void uffstep(int n, int& jobtype, int maxbend, int maxtors, int maxoop, double cutoff, int iprint,
             const FFArrays& a, const UffBends& bends, const UffTors& tors, const UffInvs& invs,
             FFCounts& cnt, double& energy, int& ffstate, int& ierr, bool qmmm_model = false);
void sybstep(int n, int& jobtype, int maxbend, int maxtors, double cutoff, int iprint,
             const FFArrays& a, const SybBends& bends, const SybTors& tors, FFCounts& cnt,
             double& energy, int& ffstate, int& ierr, bool qmmm_model = false);

// Steepest descent (angstrom, kcal/mol): one gradient, a step of at most
// 0.2 angstrom along it, repeated while the energy falls (at most 1000
// trials; a warning when the limit ends the walk); xyz ends at the last
// geometry whose energy fell. grad and copy are 3n work vectors.
void uffsd(int n, double cutoff, int iprint, std::span<double> xyz, std::span<const int> itype,
           std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
           std::span<const double> kpar, const UffBendsIn& bends, const UffTorsIn& tors,
           const UffInvsIn& invs, const FFCounts& cnt, std::span<double> grad,
           std::span<double> copy);
void sybsd(int n, double cutoff, int iprint, std::span<double> xyz, std::span<const int> itype,
           std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
           std::span<const double> kpar, const SybBendsIn& bends, const SybTorsIn& tors,
           const FFCounts& cnt, std::span<double> grad, std::span<double> copy);

// Link atoms of a QM/MM model system: atoms n - nlink + 1 .. n become
// hydrogen (UFF type 1 when the name begins "UFF", else Sybyl 13), each
// bonded (code 1) to the nearest of atoms 1 .. n - nlink (the lowest
// numbered of equally near ones). xyz in angstrom.
void fflink(std::string_view name, int n, int nlink, std::span<const double> xyz,
            std::span<int> itype, std::span<int> iconn);

// ---- The builder file ------------------------------------------------------

// Types and bonds of atoms 1..m from the builder file open on `unit` at
// its first line: two header lines, one line per atom (Sybyl type in
// columns 57-61, UFF type in 64-68; UFF when the name begins "UFF"),
// then the bond lines i j code between "$con..." and "$end" (on the QM/MM
// model system, m < n, bonds of the file's atoms past m are skipped). iconn (n x n) is cleared first. When
// iz is given, the element symbol of each atom line (columns 54-55) must
// be that atom's element. The UFF column takes the 127 type names and
// the builder's short names of the same types ("Mg3" for "Mg3+2"); a
// blank Sybyl column is type 32. Fatal "<xlb> file": 1 no "$con" line,
// 2 no "$end", 3 the file ends among the atom lines, 4 a type the table
// does not hold, 5 an element other than the molecule's, 6 a bond line
// that is not three integers with a code 0..5, 7 a bond line naming an
// atom the molecule (m = n) or the file (m < n) lacks (file and line named).
void rdxlbff(int unit, std::string_view name, int n, int m, std::span<int> itype,
             std::span<int> iconn, std::span<const int> iz = {});

// The module's run-wide state (the full-read flags of the builder file,
// the card kept for FFIELD, whether the card copied the bonding-data
// file) back at its load-time values.
void ffld_reset();

}  // namespace xal
