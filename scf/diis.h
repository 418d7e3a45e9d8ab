// DIIS extrapolation of the SCF: a subspace of at most 23 iterations of
// (error vector, Fock matrix, density), each ntri = n(n+1)/2 reals per spin,
// kept in two direct-access scratch files:
//   <scrf>.dii on unit 35 (alpha or closed shell), <scrf>.uii on unit 36
//   (beta); record k (1..24, used as a ring) holds error, Fock, density;
//   record length 3 ntri 8-byte reals counted in bytes (the CPU card's
//   "double" does not enter). The full scratch prefix "scrf" is used.
// Both files are deleted at initialisation (mode 1) and at the close.
#pragma once

namespace xal {

constexpr int kDiisUnitAlpha = 35;
constexpr int kDiisUnitBeta = 36;
constexpr int kDiisSlots = 24;      // record ring
constexpr int kDiisMaxVectors = 23;

// mode 1 initialise, 0 add (and extrapolate), -1 drop `count` oldest
// vectors (count in, not rewritten), other values close. ea/eb error
// vectors, fa/fb Fock, da/db densities (b only when !closed; in, out
// extrapolated when the returned count is 2 or more); work: 3 ntri reals.
// errest := lambda of the last accepted-or-tried solve (the squared norm of
// the extrapolated error); count := vectors in the subspace (modes != -1).
// print > 2: "det=" and the coefficients of every solve on "iout".
// Fatal ("diis" 1): mode 0 with another ntri than the initialising call.
void diis(int mode, double* ea, double* eb, double* fa, double* fb, double* da, double* db,
          double* work, int ntri, bool extrapolate, bool closed, int print, double& errest,
          int& count);

// Forgets the subspace (files closed and deleted); the per-run reset.
void diis_reset();

}  // namespace xal
