// Molecular dynamics on computed forces: the "dyna" loop (dyna / energy and
// force cards / jump), one position-Verlet time step per pass, the
// trajectory file <job>.trajec.
//
// Units: bohr, hartree, atomic time units; masses in amu as in .coord,
// turned into electron masses by f = "amu" / "me"; temperature in kelvin.
// Conventions: atoms 1..N, Cartesian vectors x, y, z per atom (3N reals).
//
// Named values read: "iout", "inp", "jobname", "amu", "me", "bolt", "ajou",
// "pi"; written: "isumscf" (1 on every pass).
// Files: .coord (read every step, rewritten with the next geometry), .grad
// (forces, kept), "$energy" of .control, .trajec (the frames, unit 37).
// Pool: the trajectory arrays, reserved on the first pass and kept for the
// rest of the job (20N words).
#pragma once
#include <span>
#include <string>

namespace xal {

// The card's options: "step" (time step, atomic time units), "temp" (K,
// for the initial velocities), "maxc" (number of steps), "seed" (0: from
// the clock).
struct DynOptions {
  double step = 1000.0;
  double temp = 298.15;
  int maxc = 100;
  int seed = 0;
};

// The trajectory arrays: x(t), x(t - dt), x(t + dt), masses, charges (N
// each), the forces of .grad turned into accelerations in place, and the
// two earlier accelerations (kept, not read).
struct DynArrays {
  double* x = nullptr;
  double* xold = nullptr;
  double* xnew = nullptr;
  double* masses = nullptr;
  double* charges = nullptr;
  double* acc = nullptr;
  double* acc1 = nullptr;
  double* acc2 = nullptr;
};

// One pass of the loop (the driver's "dyna" card): nstep is the driver's
// count of completed passes (0 on the first, which only prepares the run);
// done is set after the last step ("maxc"). Fatal 1 "DYNAMICS module" for
// fewer than two atoms.
void dynamain(int& nstep, bool& done, int nreal);

// Time step k >= 1 on the forces in a.acc (turned into accelerations
// here): k = 1 reads the card's options and takes the first step from the
// random initial velocities (DynINIT), later steps the Verlet step and the
// line "T,V,Etot=". Writes .coord with the new geometry and shifts the
// arrays (x(t) then holds it); finished when k reaches "maxc". Fatal 2
// "DYNAMICS module" for a step of 0 or a negative temperature.
void DynSTEP(int k, int natoms, std::span<const std::string> labels, const DynArrays& a,
             bool& finished);

// x(dt) = x + a dt^2 / 2 + s d: d Gaussian displacements without total
// momentum or angular momentum about the centre of mass, s such that
// s^2 E0 = n kB T (in hartree), E0 = f/2 sum m |d|^2 / dt^2 the kinetic
// energy of d over one step, n = 3N - 3 - (rotations: eigenvalues of the
// inertia tensor above 0.01). seed 0 is replaced by int(100 x elapsed
// seconds) and printed; the generator is seeded with it.
void DynINIT(int natoms, const double* x, const double* masses, const double* acc, double dt,
             double temp, int& seed, double* xnew);
// x(t + dt) = 2 x(t) - x(t - dt) + dt^2 a(t), n reals.
void DynVERLET(int n, const double* x, const double* xold, const double* acc, double dt,
               double* xnew);
// Kinetic energy at t from the central difference: f/8 sum m |xnew - xold|^2 / dt^2.
double DynEKIN(int natoms, const double* masses, const double* xnew, const double* xold, double dt);
// Pseudo-inverse of the symmetric n x n matrix A (by columns, replaced):
// eigenvalues of magnitude above thr inverted (nrank counts them), the
// others kept; E (n) and V (n x n) are work.
void PInvSYM(int n, double* A, double thr, int& nrank, double* E, double* V);

// One trajectory frame on unit: "Dynamics step: " I8, then per atom the
// label (A8), 2X and x, y, z in 3F15.7 (bohr).
void WrTRAJ(int unit, int k, int natoms, std::span<const std::string> labels, const double* xyz);
// "Coordinates", then per atom its number and x, y, z in free format.
void PrtCOOR(int unit, int natoms, const double* xyz);

// The options of the run in progress (read on its first step).
const DynOptions& dyn_options();
// Load-time state: no options read, no arrays reserved, no trajectory open.
void dyna_reset();

}  // namespace xal
