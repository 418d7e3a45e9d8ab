// Orbital, density and spin-density values of a model on its value grid:
// the basis functions at every grid point (one table per resolution), then
// the chosen quantity from that table. Grid points (i, j, k) are 0-based,
// i along x fastest.
#pragma once
#include <iosfwd>

#include "viewer/core/model.h"

namespace orvane {

// The progress the computing loops report to: steps_done out of total
// (total goes negative on a cancel). update shows the bar with the label and
// gives a negative value once the user has cancelled.
class GridProgress {
 public:
  virtual ~GridProgress() = default;
  virtual int update(const char* label) = 0;
  int steps_done = 0;
  int total = 0;
};

// Selections of `orb_grid_sel` and `orb_sel` besides orbital indices.
inline constexpr int kSelNone = -1, kSelDensity = -2, kSelSpin = -3;

// The grid geometry for the display block's resolution: points per axis,
// cube limits from the cross-section scales, origin and spacing over the
// grid's box. Nothing when the model has no grid.
void set_grid_geometry(Model& m);

// Every basis function at every grid point into `table` (rows of n_basis
// floats, one per point). The functions per point when done, -1 when the
// user cancelled, 0 when the grid has no planes.
int calc_fnval(const Model& m, Rows2<float>& table, GridProgress& progress);

// The selected quantity at point (i, j, k) from that point's row of `table`:
// orbital `sel` (0-based) of `alpha` or, for spin 1, of `beta`; kSelDensity
// or kSelSpin from the occupied orbitals of both sets.
double moval(const Model& m, const Rows2<float>& table, int nbasis, int i, int j, int k,
             int sel, const Rows2<float>& alpha, const Rows2<float>& beta, int spin);

// Fills the grid's values for the display block's selection, spin and kind:
// the points computed, 0 when nothing was (re)computed, -1 on a cancel in the
// value stage. Messages go to out and err.
int calcmos(Model& m, GridProgress& progress, std::ostream& out, std::ostream& err);

// The size check before a basis table is allocated: rows x (cols + 1)
// floats must be had and be at most half of the memory now available.
bool basis_table_fits(int rows, int cols);

}  // namespace orvane
