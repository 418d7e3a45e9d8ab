// One SCF run for both drivers: set-up, iterations and end steps over a
// spin set of one (closed shell, occupation 2) or two (alpha and beta,
// occupation 1) groups of named matrices. The closed- and open-shell
// entries (`rhfmain`, `scfmain`) hand over their card settings and the
// record of what they do differently.
//
// Packed symmetric matrices (shape s) hold the upper triangle by columns;
// indices printed or written to files are 1-based.
#pragma once
#include <span>
#include <string_view>

#include "scf/scfopts.h"

namespace xal {

// The named matrices and names of one spin.
struct ScfSpin {
  std::string_view dens, fock, coef, diag;  // density, Fock, orbitals, orbital energies
  std::string_view oldf, oldd, comm;        // previous G, previous density, commutator
  std::string_view oldxc;                   // previous Vxc ("semi")
  std::string_view mos_key, mos_ext;        // MO file: named value, else job + extension
  std::string_view loc_ext;                 // localised orbitals: job + extension
  std::string_view sym_text;                // symmetry warning, before the deviation
  std::string_view word;                    // in messages: "", "alpha " or "beta "
  std::string_view den_rec, fock_rec, evec_rec, eval_rec;  // tape 4 records at the end
};

// What the closed- and open-shell drivers do differently.
struct ScfKind {
  bool closed;                    // one spin set of occupation 2; else alpha and beta
  std::span<const ScfSpin> spins;
  // Reads and applies the "scf" card (deck unit, ncf, output unit).
  ScfSettings (*card)(int inp, int ncf, int iout);
  double shift_share;    // share of the level shift s handed to the diagonalisation
  double closing_shift;  // shift of the final diagonalisation after convergence
  // End rule: false, the closing pass after the first converged pass ends
  // the run (converged); true, the run goes on to a converged pass after it.
  bool converge_again;
  // The pseudo-diagonalisation, and the final diagonalisation of a run
  // that did not converge, take s itself (else the shift handed to the
  // last diagonalisation).
  bool plain_shift_after;
  // A read guess ("read") starts at the final integral threshold.
  bool restart_at_final;
  // The plane-wave choice and the hand-over to a following FORCE card.
  bool plane_wave_choice;
  std::string_view wavefunction;  // parameter block
  std::string_view nocc_rec;      // tape 4: the occupations
};

// One SCF run; guess is the $guess word.
void scf_run(int inp, std::string_view guess, const ScfKind& kind);

}  // namespace xal
