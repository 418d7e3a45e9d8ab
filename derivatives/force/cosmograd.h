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
// whose nucleus is atom a_i.
void cosmo_dpot(const double* D, double* F, const double* q, const double* cosurf, const int* inx,
                const double* basdat, const int* iatsp, int nps, int ncs, int ncf, int ntri);

// One segment's part of cosmo_dpot; w, dA, dB: VnePair's work record and
// two arrays of kVnePairMax reals.
void cosmo_dpseg(const double* s, int atom, int ncs, const int* inx, const double* basdat,
                 const double* D, double* F, double q, VnePairWork& w, double* dA, double* dB);

}  // namespace xal
