// The COSMO gradient: the seam records (reasude), the surface and nuclear
// terms (cosmo_dsurf) and the electron term (cosmo_dpot, cosmo_dpseg).
// Arrays as the COSMO data file holds them (properties/cosmo/cosmo.h):
// positions 3 reals each, segment atoms 1-based COSMO atom numbers; force
// and gradient arrays 3 reals an atom (x, y, z), hartree per bohr.
#pragma once
#include <string>

#include "derivatives/force/vnepair.h"

namespace xal {

// The nip seam records of the file named by c_sude: 4 nip reals (a_A, a_B,
// g_A, g_B each) and 4 nip integers (atom A, atom B, segment count n,
// offset k). nip < 1: status 0, no file opened. status -1 and the message
// when no unit is free or the file cannot be opened or read whole.
void reasude(int nip, double* reals, int* ints, int& status, std::string& message);

// Adds to g the gradient of the segment-pair energy (pairs of different
// atoms), of the seams' self-energy (closed cavity, lcavit 1) and of the
// segment-nucleus energy (other atoms' nuclei) of the unscaled charges q.
void cosmo_dsurf(int nratom, const double* xyz, int nps, const double* cosurf, const int* iatsp,
                 const double* q, const double* ar, int nip, const double* sreal,
                 const int* sint, int lcavit, double* g, const int* nucchg);

// Adds the forces of the charges' interaction with the density D (total,
// packed lower by rows) to F: each segment as a point charge q_i at s_i
// whose nucleus is atom a_i. fseg, when given: 3 nps reals, each segment's
// own part (the force on its charge at s_i).
void cosmo_dpot(const double* D, double* F, const double* q, const double* cosurf, const int* inx,
                const double* basdat, const int* iatsp, int nps, int ncs, int ncf, int ntri,
                double* fseg = nullptr);

// One segment's part of cosmo_dpot; w, dA, dB: VnePair's work record and
// two arrays of kVnePairMax reals; fc (3 reals, when given): the part on
// the charge's own position.
void cosmo_dpseg(const double* s, int atom, int ncs, const int* inx, const double* basdat,
                 const double* D, double* F, double q, VnePairWork& w, double* dA, double* dB,
                 double* fc = nullptr);

// Adds to F (forces, natoms atoms; nratom COSMO atoms at xyz with charges
// nucchg) what the cavity's geometry adds beyond terms 1 and 2: the
// derivative of q^T A q / 2 at fixed charges q and of the charges' energy
// in the nuclei's and the electrons' field (fseg, as cosmo_dpot gives it)
// as the segments move, from cavities rebuilt with each atom coordinate
// moved by 1e-4 bohr (the local frames turning with the nearest atoms, A's
// averages over grid points, the closed cavity's seam and triangle
// segments and their areas), in place of terms 1 and 2 (segments moving
// rigidly with their atoms, 1/r for every pair, the band model of the
// seams). A coordinate whose moves change a grid point's side on both
// sides keeps terms 1 and 2. status -1 and the message when the rebuilt
// cavity is not the one of the positions cosurf.
void cosmo_dcavity(int natoms, int nratom, const double* xyz, const int* nucchg, int nps,
                   const double* cosurf, const int* iatsp, const double* ar, const double* q,
                   int nip, const double* sreal, const int* sint, int lcavit, const double* fseg,
                   double* F, int& status, std::string& message);

}  // namespace xal
