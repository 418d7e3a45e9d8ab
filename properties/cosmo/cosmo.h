// The COSMO module: the "cosm" card, the solvent table, atomic radii, the
// unit-sphere point sets and the cavity (segments, basis grid runs,
// closed-cavity seams, outer segments, area, volume, seam record file).
//
// Conventions:
// - Lengths in bohr, areas in bohr^2, volumes in bohr^3; radii read from
//   the card, the tables and the radii file are in angstrom and leave in
//   bohr where a routine says so.
// - Arrays are passed as pointers with the lengths the comments give and
//   addressed as in Fortran: xyz(3, n) holds item i (1-based) at
//   xyz[3*(i-1) + 0..2]. Atom, segment and point numbers stored in arrays
//   (owning atoms, basis-point lists, first list entries, seam records)
//   are 1-based, as in the files and messages.
// - Local frame of an atom: nine reals T11, T21, T31, T12, ... (by
//   columns), row k of T is axis k; a direction d is placed on the atom as
//   T^T d = d1 a1 + d2 a2 + d3 a3.
// - Failures below cosmo_surf return a status (0 good, -1 failed) and a
//   100-character message (blank padded); cosmo_surf turns them into fatal
//   stops 1 to 4 under "cosmo_surf". The other routines stop through
//   fatalerr with their own routine word.
#pragma once
#include <string>
#include <string_view>

namespace xal {

constexpr int kCosmoMsgLen = 100;  // the message text of the status routines

// ---- unit-sphere point sets ----

// n unit directions of the icosahedral construction into dirs (3n reals)
// for n = 10*3^k*4^l + 2; status 0. Another n: status -1, the message, and
// dirs untouched.
void cosmo_sphpts(int n, double* dirs, int& status, std::string& message);
// The fixed set of 1082 unit directions (3*1082 reals).
void cosmo_sph1082(double* dirs);

// The segment counts of the card: nspa reduced to the largest admissible
// count 10*m+2 not above it (m = 3^k 4^l; m = 0 when there is none, so
// nspa = 2), nsph the hydrogen count (at least 12).
void cosmo_nspa_reduce(int nspa_in, int& nspa, int& nsph);

// True when n = 10*3^k*4^l + 2 for some k, l >= 0 (k and l below 12).
bool cosmo_count_allowed(int n);

// ---- seam band areas ----

// Seam band areas of two intersecting atoms of inner radii ri, rj at
// distance d with solvent radius rs: o1, o2 the band halves plus the inner
// caps beyond the contact rings, o3, o4 the band halves (bohr^2), o5, o6
// the derivatives of o1, o2 with respect to d (bohr).
void cosmo_bandarea(double ri, double rj, double d, double rs, double& o1, double& o2,
                    double& o3, double& o4, double& o5, double& o6);

}  // namespace xal
