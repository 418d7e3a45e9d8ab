// The set-ups of the plane-wave (FTC) Coulomb method: the SCF's basis
// split, the SCF's sharp-grid set-up (for the first grid and again for the
// final one) and the gradient's set-up in one pass. Each fills an FtcGrid
// record whose arrays are pool requests left for the caller's mark.
//
// Files: <scrf>.sharpgrd (the sharp-grid file, sharpgrid.h) on unit 51,
// <scrf>.comprcoef on unit 52 (created empty by the SCF's set-up), and the
// grid potentials <scrf>.potS, <scrf>.potM (ftc_pot_path), which the SCF's
// basis split deletes so that no later step reads potentials of an
// earlier one.
#pragma once
#include <span>
#include <string>

#include "framework/pool.h"
#include "ftc/ftcgrid.h"

namespace xal {

// ftc_splitbas: classes at level expaccl, the sharp tables and the map
// ISHARPFLAG, whose pool word goes under "ftc0"; with nomultipole 0 also the
// na x na byte matrix of near atom pairs (pool word under "imultipolecut").
// Reads "na", "ncs", "ibas", "ictr", "inuc".
struct FtcSplitbasArgs {
  int expaccl = 6;              // in: row of the exponent-limit table
  double cut = 1.0;             // in: atoms at most this far apart are near
  int nomultipole = 1;          // in: 0 builds the byte matrix
  int unit = 0;                 // out: 51, the unit of the sharp-grid file
  PoolWord imultipolecut = 1;   // out: pool word of the byte matrix, 1 when not built
  FtcGrid* grid = nullptr;      // out: the split (the record belongs to the caller)
};

// ftc_sharpsetup: extents, box, ranges, PLDmax, FFT sizes, overlaps, core
// and switching boxes (width 10 when griddens reaches the switching
// threshold, else 4), PLSCALES (one scale per record) and the sharp-grid
// file with its header. Reads "ncs", "ibas", "ictr", "scrf".
struct FtcSharpSetupArgs {
  double griddens = 3.75;       // in: grid points per bohr
  int irangeacc = 7;            // in: extent level of the first range set
  int irangeacc2 = 7;           // in: ... of the second
  int unit = 51;                // in: unit of the sharp-grid file
  int icorecut = 1;             // in: 1 cuts the sharp grids to their boxes
  double switch_threshold = 3.75;  // in: griddens from which the wide switching holds
  FtcGrid* grid = nullptr;      // in: the split; out: the rest of the record
};

// ftc_gradsetup: the split (level "expl"), the box and ranges (level
// "irange" for both, griddens "griddf"), no FFT sizes, the overlaps with
// icorecut 1 and the wide switching, and the sharp-grid file. Stores the
// map under "ftc0".
struct FtcGradSetupArgs {
  int unit = 0;   // out: 51
  FtcGrid grid;   // out
};

void ftc_splitbas(FtcSplitbasArgs& a);

// The pieces the set-ups share (each takes the record's arrays): classes at
// g.expaccl, the sharp tables and ISHARPFLAG, its pool word under "ftc0";
// extents, box, both range sets (levels g.irangeacc, g.irangeacc2 at
// g.griddens), PLDmax and the box edges.
void ftc_split(const FtcBasis& b, FtcGrid& g);
void ftc_lay_box(const FtcBasis& b, FtcGrid& g);
void ftc_sharpsetup(FtcSharpSetupArgs& a);
// The pool words beyond the last request that ftc_sharpsetup of a keeps,
// and the larger of its own work and that of one ftc_coulomb on it: the
// peak of the set-up and its Coulomb steps (ftc_sharpsetup declares it to
// the step before its own requests). Takes and releases the set-up's
// arrays; a.grid holds the split.
PoolWord ftc_sharpsetup_words(const FtcSharpSetupArgs& a);
void ftc_gradsetup(FtcGradSetupArgs& a);

// byte (j, i) at (i - 1) na + (j - 1) = 1 when atoms i and j (xnuc: 5 reals
// an atom, 2-4 the position) are at most `cut` apart, else 0.
void ftc_mpolecut(int na, double cut, std::span<const double> xnuc, std::span<unsigned char> bytes);
// The byte matrix at pool word `index`.
std::span<unsigned char> ftc_pool_bytes(PoolWord index, PoolWord n);

// The basis of the store ("ncs", "nsh", "ibas", "ictr") as the FTC code
// reads it.
FtcBasis ftc_depot_basis();

// <scrf>.potS or <scrf>.potM ("potS", "potM"): the one name of the writer
// and the readers.
std::string ftc_pot_path(const char* which);

}  // namespace xal
