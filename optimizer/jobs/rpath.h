// The reaction path: the "path" loop (path / energy and gradient cards /
// a second bare "path" card / jump) follows the steepest-descent path down
// from a transition state, one pass at a time, with its state in the path
// file <job>.path between passes.
//
// Working coordinates: plain Cartesian (bohr), mass-weighted Cartesian
// (bohr amu^1/2; the geometry itself stays Cartesian, steps are turned into
// Cartesian displacements) or the variables of the z-matrix (bohr,
// radians). Vectors hold n = 3N values (N real atoms, x, y, z per atom) or
// the nvar z-matrix variables; matrices by columns.
//
// Named values read: "iout", "icond", "jobname", "pi"; written: "isumscf"
// (1 on the card's first pass).
// Files: .control ($print, $path, $energy, $natoms, $nmol), .sym, .coord,
// .hess (the start), .grad (forces, kept), .zmat, .path (unit 40).
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace xal {

// ---- the driver's side -------------------------------------------------------

// Reads the "path" card (deck unit inp) with its continuation lines; on a
// new loop (nstep 0) sets "isumscf" 1 and records $print and the $path
// line (coordinate word, dmax, sign, iter, dtol) in .control. Options:
// coor ("mwgt"), dmax (0.15), sign (1), iter (20), dtol (0.005), prin (2).
void pathcard(int inp, int& nstep);
// One pass of the loop: reads the sizes, lays out the pool block (nfree
// words from work, "PATH"), runs PATHDRV; goback: the driver returns to the
// "path" card at once (no energy between); done: the loop is over.
void PATHSET(int nfree, double* work, bool& goback, bool& done);

// ---- the path state ------------------------------------------------------------

// The state of a search, saved in .path after every pass (states: 0 start,
// 1 transition-mode step or end of a point, 2 steepest-descent step, 3
// energy at the end of the step, 4 gradient bisector, 5 line search).
struct PathState {
  int k = 0;      // path points so far
  int nwork = 0;  // working coordinate count: 3N, or the z-matrix variables
  double dmax = 0.15;
  int sign = 1, iter = 20;
  double dtol = 0.005;
  int iprint = 2;
  int state = 0;
  int L = 0;  // line-search sub-step counter
  double E1 = 0, x1 = 0, E2 = 0, x2 = 0, E3 = 0, x3 = 0, xt = 0;
  bool P = false;  // the trial step came from a parabola fit
};

// The arrays of a search that live in .path (record 1: nvec values each,
// the Hessian nvec^2; record 2, z-matrix searches: nz lines).
struct PathVectors {
  std::vector<double> A, B, C, D, H;  // origin, base point, reference and search direction, Hessian
};
struct PathZmat {
  int nz = 0;                     // z-matrix lines
  std::vector<int> iz, ivar;      // iz(nz, 4), ivar(3 nz) as RdZMAT gives them
  std::vector<double> zval, zvar; // zval(nz, 3) angstrom/degrees; current variable values (3 nz)
  std::vector<std::string> zsym;  // element symbols (nz, 8 characters)
  std::vector<std::string> names; // parameter names (3 nz, 8 characters)
};

// Length of the vectors of record 1: 3N, or more when a z-matrix has more
// variables or parameters than 3N.
std::size_t path_nvec(int natoms, int nwork, int nz);

// Writes .path (unit 40) through a new file renamed over it: record 1 (the
// state and the vectors, nvec values each and the Hessian nvec^2), record 2
// for z-matrix searches. Records carry a 4-byte little-endian length before
// and after them; integers 4 bytes, reals 8, logicals 4 (-1 true, 0
// false), texts blank-padded.
void write_path_file(const std::string& path, const PathState& s, const PathVectors& v, const PathZmat* z);
// Reads .path. The file must fit the system (nwork_expected working
// coordinates, nz z-matrix lines, its records of the lengths they imply):
// otherwise fatal 4 "REACTION PATH module" naming the file. v and z are
// sized here.
void read_path_file(const std::string& path, int natoms, int nwork_expected, int nz, PathState& s,
             PathVectors& v, PathZmat* z);

// ---- the step ---------------------------------------------------------------

// Everything one call of the step routine reads and updates. Cartesian
// modes: X is x (the atoms' coordinates, bohr); z-matrix mode: X is
// z.zvar, the current variable values, and x holds the Cartesians of the
// last gradient. G holds the Cartesian energy gradient (3N) on entry in
// states 2 and 4; the working gradient is formed in g.
struct PathPass {
  int N = 0;                            // real atoms
  std::span<const std::string> symbols; // the atoms' labels
  double* x = nullptr;                  // 3N Cartesians
  const double* masses = nullptr;       // N, amu
  bool mwgt = false;
  PathState* s = nullptr;
  PathVectors* v = nullptr;
  double E = 0.0;                       // energy of the current geometry
  double* G = nullptr;                  // 3N Cartesian gradient (states 2, 4)
  int ntrans = 1;
  const double* ops = nullptr;          // 9 per operation
  const int* images = nullptr;          // N per operation
  const double* R = nullptr;            // orientation of .sym (3 x 3)
  // z-matrix mode
  PathZmat* z = nullptr;                // nz > 0: the z-matrix of the search
  std::span<const int> zsign;           // signs of the fields (RdZMAT)
  std::vector<double> zpar;             // the q parameter values of the current point
  bool done = false;
  bool stalled = false;                 // done: a line search took kMaxLineTrials energies
};
// One pass of the state machine (states 0 to 5): moves the geometry (x or
// z.zvar and z.zval) or only advances the state; done when the gradient
// at a steepest-descent step is below dtol, done and stalled when a line
// search has taken 30 trial energies without ending (no step taken).
// Fatal "REACTION PATH module" 3 when the start has not exactly one
// eigenvalue below -1e-4 (working coordinates, projected), 5 when the
// z-matrix transformation fails; "rpath" 1 for a negative projected
// gradient or parabola minimum.
void rpath(PathPass& p);

// Step length of the minimum of the parabola through the line-search
// points: the gradient form (slope -x2 at 0, through (0, E1) and (x2, E2))
// or the three-point form.
double PARAMIN(double E1, double x1, double E2, double x2, double E3, double x3, bool gradform);
// Inserts (xt, E) among the three line-search points x1 < x2 < x3 and
// shifts them down when the energy still falls beyond x2.
void LSPOINT(double E, double xt, double& E1, double& x1, double& E2, double& x2, double& E3,
             double& x3);

// A path point: hyphens, the title, step and energy, the atoms (angstrom)
// and the Cartesian distance from the origin A (bohr).
void PrPATHC(int unit, int k, int natoms, bool mwgt, std::span<const std::string> symbols,
             const double* A, const double* X, double E);
// The same in z-matrix coordinates: the z-matrix and the distance between
// the origin's q parameter values and the current ones.
void PrPATHZ(int unit, int k, int nz, std::span<const std::string> zsym, std::span<const double> zval,
             std::span<const int> iz, int q, const double* A, const double* zpar, double E);

}  // namespace xal
