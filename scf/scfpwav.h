// The plane-wave (FTC) Coulomb method of the closed-shell SCF ("pwav" on
// the card; its values are read with the card, scfopts.h): the refusals
// and the choice, the basis split before the
// integral set-up, the storage re-plan, the sharp-grid set-up and the FTC
// Coulomb step of each pass, and the hand-over to a following gradient.
//
// The Fock build of the integral task 11 leaves G in threshold units and
// unscaled; the FTC step multiplies it by tnow (fockfac), halves its
// off-diagonal elements and adds the Coulomb matrix of the grid.
#pragma once
#include <string>

#include "framework/pool.h"
#include "ftc/ftcgrid.h"
#include "scf/scfopts.h"

namespace xal {

// The card's values and the plane-wave state of one SCF run.
struct ScfPwav {
  ScfPwavCard v;
  FtcGrid grid;             // the split and the sharp set-up in force
  bool final_grid = false;  // the final grid values are in force
  bool sharp_done = false;  // the sharp set-up of those values has run
  PoolWord imultipolecut = 1;
  bool on() const { return v.on; }
};

// The choice right after the functional: fatal 10 for Hartree-Fock or a
// hybrid, fatal 13 for a generally contracted basis (both "scfmain"); the
// line "Using FTC plane wave algorithm"; "iroute" 2, "expl" 6,
// "nomultipole" 1, "ccdd" 1.
void scf_pwav_choice(const ScfPwav& p, int nfun, double xfac, const int* inx, int ncs);

// The hand-over of a following "forc" card: "expl" (the level of this
// SCF's plane-wave steps), "irange" and "griddf" (the final values); the
// plane-wave defaults 6, 7 and 3.75 without pwav.
void scf_pwav_handover(const ScfPwav& p);

// After prthresh: the basis split through the task layer (the split's
// arrays stay for the caller's mark).
void scf_pwav_split(ScfPwav& p);

// After the DIIS opening: the storage plan of the quartets left to the
// integral package; mode becomes its word, and unless it is "full-direct"
// the line "Non-FTC integral calculation is <mode> with core|disk storage".
void scf_pwav_replan(int storage, std::string& mode, int iout);

// One pass, after the task-11 Fock build: the sharp-grid set-up when it is
// not done (the loose values while tnow > tfin, else the final ones; its
// pool mark stays), then the FTC Coulomb step with fockfac tnow; with
// savepot the grid potentials for the gradient. With molecular symmetry
// the pass's matrix is averaged over the group (symmpack), as the density
// is.
void scf_pwav_pass(ScfPwav& p, const double* dens, double* fock, PoolWord ntri, double tnow,
                   double tfin, bool savepot);

// At the switch to the final threshold: the sharp-grid set-up is released
// and the next pass builds it with the final values.
void scf_pwav_tighten(ScfPwav& p);

// After the loop: the sharp-grid set-up released.
void scf_pwav_end(ScfPwav& p);

}  // namespace xal
