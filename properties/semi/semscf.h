// The semi-empirical SCF: closed shell (doubly occupied orbitals) or
// unrestricted open shell, in the valence orbitals of the molecule with
// zero differential overlap. Full diagonalisation until DIIS starts, with
// extrapolation and damping of the densities; then DIIS of the Fock
// matrices and pseudo-diagonalisation.
//
// Conventions: energies in eV, heats of formation in kcal/mol (23.0605423
// per eV); packed lower triangles by rows (element (i, j), i >= j, 1-based,
// at index i(i-1)/2 + j - 1), ntri = n(n+1)/2; orbitals n x n by columns.
// The DIIS records go to the direct-access units kSemDiisUnitAlpha and
// kSemDiisUnitBeta (semdiis.h), which the caller opens (SemDiisFiles).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "properties/semi/semdiis.h"
#include "properties/semi/semfock.h"
#include "properties/semi/semparm.h"

namespace xal {

// The SCF options of the "semi" card (the defaults are those of a run
// without a card, the guess's).
struct SemScfOptions {
  bool nogu = false;     // do not start from orbital files
  double ethr = 1.0e-9;  // energy threshold, eV
  double dthr = 1.0e-5;  // density threshold (raised to ethr)
  double lvsh = 0.0;     // level shift, eV
  double diis = 0.1;     // density change below which DIIS may start
  int iter = 200;        // largest number of iterations
};

// What the SCF reads of the molecule and the model.
struct SemScfSystem {
  const SemParSet* par = nullptr;
  int natoms = 0;
  const int* iz = nullptr;
  std::string_view method;  // the method word (20 characters)
  int iprint = 0;
  SemOrbitals orb;          // f, m, l of the atoms and the row-start table
  int n = 0;                // valence orbitals
  const double* pdiag = nullptr;  // starting density diagonal
  int nalpha = 0, nbeta = 0;      // occupied orbitals; nbeta 0: closed shell
  const double* h = nullptr;      // core Hamiltonian
  std::span<const double> w;      // two-centre integral list
  double heat = 0;   // atomic heat term, kcal/mol
  double ecore = 0;  // core-core repulsion, eV
  // A damaged orbital file gives the diagonal start instead of stopping
  // (the guess, whose files an earlier job of any kind wrote).
  bool quiet_files = false;
};

// The arrays of one spin: Fock matrix, orbitals, orbital energies,
// density, previous density (for a closed shell the previous total
// density) and the DIIS matrix ((m+1)^2 reals).
struct SemSpin {
  double* fock = nullptr;
  double* c = nullptr;
  double* eps = nullptr;
  double* p = nullptr;
  double* pold = nullptr;
  double* bmat = nullptr;
};

// Scratch of the SCF for n orbitals: reals and 32-bit integers.
std::int64_t semscf_scratch_words(int n);
std::int64_t semscf_int_words(int n);

// Converges the SCF. ptot: the total density (out). alpha (and beta for an
// open shell): in, the orbital arrays; out, the converged matrices and the
// orbitals and energies of the final Fock matrices (when converged after
// DIIS or with a level shift, one more full diagonalisation gives them;
// otherwise those of the last update). The starting density comes from the orbital files of
// kind 2 (`mos-file`/`mob-file`, else <job>.mos and .mob) unless opt.nogu;
// a file that is missing, of another kind or with fewer orbitals than are
// occupied gives the diagonal start. eel: the electronic energy (eV) of the
// final pass; notconv: 0 when converged, -1 when the iteration limit was
// reached (after the message, print level above 0). A failed
// diagonalisation stops the job (fatal 1, "iter", " Diagonalization
// Failure!").
void semscf(const SemScfSystem& sys, const SemScfOptions& opt, double* ptot, SemSpin& alpha,
            SemSpin& beta, std::span<double> scratch, std::span<int> iscratch, double& eel,
            int& notconv);

}  // namespace xal
