// The readers of molecule files: viewer files (.xlr), builder files (.xlb),
// fragment files (.xlf), the builder file an input deck names, trajectories,
// potential grids and constraints, and `get_input`, which picks the reader
// (or a converter) by the file name.
//
// Every reader writes its messages to the error stream it is given and
// returns none (or -1) on a failure that stops it; bad lines are reported
// ("Input error on line:" and the line) and skipped.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "viewer/core/config.h"
#include "viewer/core/model.h"

namespace orvane {

// What a file gave rather than what was derived: connectivity, Sybyl types,
// UFF types (1 given, 0 derived).
struct ReadFlags {
  int connectivity = 0;
  int sybyl = 0;
  int uff = 0;
  int atoms_incomplete = 0;  // an atom line not read, not finite, or the file cut in its atoms
};

// Reads a viewer file from `in` into a new model and completes it (box,
// trajectory of the job, connectivity and types, basis and orbital grid).
// `file_name` is the name the user gave (it locates the job's trajectory and
// builder files). The NICS echo goes to `out`.
std::unique_ptr<Model> read_input_file(std::istream& in, const std::string& file_name,
                                       ReadFlags& flags, std::ostream& out, std::ostream& err);

// Normalises every shell's contraction coefficients in place.
void cnorm(Model& m);

// How far a shell's functions reach, normalised as cnorm leaves them: the
// largest distance r (bohr, in steps of 0.05 up to 60) at which
// r^l |sum c exp(-a r^2)| is still kOrbitalReachValue or more; 0 for none.
// kOrbitalReachValue lies below the orbital value on the default surfaces:
// 0.025 on the spin density at 0.000608, 0.0405 on an orbital.
inline constexpr double kOrbitalReachValue = 0.01;
double shell_reach(const Shell& s);

// The box of the orbital grid: per axis from the smallest atom coordinate
// less that atom's reach (the largest of its shells') to the largest plus
// it, so that the default surfaces close inside the grid.
void orbital_grid_box(const Model& m, double* box_min, double* box_max);

// A builder file ("-": standard input) into a new builder molecule, with the
// constraints of the file beside it.
std::unique_ptr<BModel> read_build_file(const std::string& name, ReadFlags& flags,
                                        std::ostream& err);
// A fragment file ("-": standard input) into a new viewer molecule.
std::unique_ptr<Model> read_xlf_input_file(const std::string& name, std::ostream& err);
// The builder file an input deck (name ending in ".inp") names on its
// GEOM=XLB FILE= line, looked for in the deck's folder: 1 and its name, or 0
// and an empty name.
int get_referenced_xlb_file(const std::string& deck, std::string& out_name, std::ostream& err);

// Frames of the job's trajectory (`file` without its extension, ".trajec").
// With a name the file is opened (and kept open); with an empty name the
// file opened last is used. Frame -1 counts (the last step number); frame f
// loads step f + 1 into traj_coords and gives f, or -1.
int read_traj_file(const std::string& file, Model& m, int frame, std::ostream& err);
void close_traj_file();
// Potential values of a grid file for `grid`: the number read, or -1 when
// the file is missing or its header does not fit the grid.
int read_grid_file(const std::string& name, ValueGrid& grid, std::ostream& err);
// The constraints of `build_file` with the extension ".constr", appended.
void read_constr_file(const std::string& build_file, BModel& b, std::ostream& err);

// Opens a molecule file by its name: "-" (standard input) and ".xlr" as a
// viewer file, ".xlf" and ".xlb" by their readers, anything else through the
// first converter of `c` whose extension ends the name.
std::unique_ptr<Model> get_input(const std::string& name, ReadFlags& flags, const Config& c,
                                 std::ostream& out, std::ostream& err);

}  // namespace orvane
