// The semi-empirical job of the "semi" card: the card reader, the job
// set-up (counts, work block) and the job body (SCF, heat of formation,
// charges, dipole, gradient and the job files).
//
// Files: reads <job>.control ($natoms, $ndummy, $nalpha, $nbeta, $basis,
// $uhf_singlet, $charge, $print) and <job>.coord; rdsemi writes $print,
// $basis, and with "uhfs" $nbeta and $uhf_singlet; a converged job writes
// $wavefunc ("Semiemp-" and the method), $energy (hartree), the $dipole
// section, <job>.grad (forces, hartree/bohr, every atom of .coord, zero
// rows for ghost atoms) and the orbital files of kind 2 (`mos-file` and
// `mob-file`, else <job>.mos and .mob). Named values: `semi` (the method
// as written), `NBeta`.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "properties/semi/semscf.h"

namespace xal {

// The "semi" card on the deck unit: the method word, the print level and
// "uhfs" into .control, the SCF options kept for SEMIEMP. Refused at the
// card, before .control changes: a method that is none of pm3, am1, mndo
// and mindo (fatal 3), "ethr" or "dthr" not above 0, "iter" below 1,
// "diis" below 0, and "uhfs" for a system that is not a singlet (fatal 1).
void rdsemi(int inp);

// The job: nfree words of the pool from work on are free; nreal is the
// driver's count of atoms. Too few words: the allocation stop naming
// "SEMI" (status 9). Fatal (routine "SEMIEMPIRICAL module"): 1 "UHF
// Singlet requested and System is Not a Singlet!", 3 "<method> Not
// Possible for this System", 4 "SCF Failed to Converge"; after a stop no
// result key, .grad or orbital file has changed.
void SEMIEMP(int inp, int nfree, double* work, int nreal);

// The SCF options the last "semi" card gave (the defaults before any).
const SemScfOptions& semi_card_options();

// A molecule for the semi-empirical calculation: atomic numbers,
// coordinates in Angstrom (3 per atom), nuclear charges (an atom whose
// charge is not above 0.99 is a ghost and leaves the model; empty: no
// ghosts), the molecular charge and the alpha and beta electron counts of
// the whole molecule as in .control (nbeta 0: closed shell).
struct SemMolecule {
  std::string method = "pm3";  // the method word (lower case)
  std::vector<int> iz;
  std::vector<double> xyz;
  std::vector<double> nuclear;
  double charge = 0;
  int nalpha = 0, nbeta = 0;
  int iprint = 0;
  // false: the initial guess's SCF alone, with the counts already valence
  // counts, no printed lines but the SCF's and no dipole or gradient.
  bool job = true;
};

// What a converged calculation gives; the spans look into the work block
// and hold while the callback of semcompute runs.
struct SemOutcome {
  int n = 0, nalpha = 0, nbeta = 0;  // valence orbitals and occupied ones
  double heat = 0;                   // heat of formation, kcal/mol
  double eel = 0, ecore = 0;         // electronic and core-core energy, eV
  double dipole[3] = {0, 0, 0};      // atomic units
  double dlen = 0;
  double dwork[12] = {};  // Debye: point charges, length, hybridisation, length, total, length
  std::span<const int> kept;        // the atoms of the model (0-based input positions)
  std::span<const double> charges;  // net charges of the kept atoms
  std::span<const double> grad;     // kcal/mol per Angstrom, 3 per kept atom
  std::span<const double> p, pa, pb, ca, cb, ea, eb;
  std::span<const int> f, m, l;
};

// Words of the work block for the molecule.
std::int64_t semcompute_words(const SemMolecule& mol);
// The calculation: element check, parameters, core Hamiltonian, SCF with
// the options, heat of formation, charges, dipole and gradient, with the
// job's printed lines at mol.iprint; then `done` with the outcome. The
// block comes from the pool (getmem) and goes after the callback. Stops as
// SEMIEMP does for a refused element, and for an SCF that does not converge
// when mol.job; the guess's SCF then returns false without the callback.
bool semcompute(const SemMolecule& mol, const SemScfOptions& opt,
                const std::function<void(const SemOutcome&)>& done);

}  // namespace xal
