// Orbital, density and spin-density values of a model on its value grid:
// the basis functions at every grid point (one table per resolution), then
// the chosen quantity from that table. Grid points (i, j, k) are 0-based,
// i along x fastest.
#pragma once
#include <functional>
#include <iosfwd>
#include <memory>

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

// Called by the computing loops after each plane with the stage's label
// ("Basis functions", "Grid values"); false ends the computation there.
using PlaneDone = std::function<bool(const char* label)>;

// One computation of the grid's values for the display block's request,
// kept apart from the model: it holds copies of what it reads (shells,
// coefficients, grid geometry) and the basis table it fills or reuses, so
// that it can run on another thread while the model changes or is freed.
// Its results reach the model only through apply, on the model's thread.
class GridJob {
 public:
  ~GridJob();
  GridJob(const GridJob&) = delete;
  GridJob& operator=(const GridJob&) = delete;
  // The request of the display block (selection, resolution, spin, kind):
  // null when there is nothing to compute (refused, up to date, no memory
  // for the table), with calcmos's messages. A complete basis table of the
  // grid moves into the job until apply gives it back.
  static std::unique_ptr<GridJob> plan(Model& m, std::ostream& out, std::ostream& err);
  // Planes of the two stages, and those done before run (nz when the
  // table is reused).
  int total_steps() const;
  int first_step() const;
  // The basis stage when needed, then the values; touches only the job.
  // True when both ran to their end.
  bool run(const PlaneDone& plane_done);
  // Into the model planned on: after a finished run the values, the table
  // and what they stand for, giving the points computed; after an ended run
  // the table when complete, giving -1 (ended in the value stage) or 0.
  int apply(Model& m);

 private:
  GridJob();
  struct State;
  std::unique_ptr<State> s_;
};

// Fills the grid's values for the display block's selection, spin and kind:
// the points computed, 0 when nothing was (re)computed, -1 on a cancel in the
// value stage. Messages go to out and err.
int calcmos(Model& m, GridProgress& progress, std::ostream& out, std::ostream& err);

// The size check before a basis table is allocated: rows x (cols + 1)
// floats must be had and be at most half of the memory now available.
bool basis_table_fits(int rows, int cols);

}  // namespace orvane
