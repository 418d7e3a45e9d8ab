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

// ---- card and solvent table ----

// Reads the "cosm" card from the deck unit (named integer "inp"), reports
// it on the output and the log and records the c_ keys and "cosmo" (1, or
// 0 after "off"). For the radii types "user" and "userb" it copies the
// deck lines that begin with "$radi" into the radii file (c_cradi). Values
// that cannot be right (rsol or rout below 0, dise not above 0, an nppa not
// of the form 10*3**k*4**l+2, an nspa that reduces below 12) stop the job
// before any key is written. jobname: the job name, its first len
// characters (a length below 1 counts as 0); maxlen is the caller's text
// length and not used. Fatal stops under "cosmo_init" (and "cosmo_sol").
void cosmo_init(std::string_view jobname, int len, int maxlen);

// Permittivity and solvent radius (bohr: the table's angstrom times "angs")
// of a solvent named by its lower-case name or formula word, trailing blanks
// ignored. An unknown name stops ("cosmo_sol", "solvent <name> not found").
void cosmo_sol(std::string_view name, double& eps, double& rsolv);

// ---- radii and element symbols ----

// Radius (bohr), position (3 reals) and nuclear charge (truncated) of
// every COSMO atom (atoms with an element, input order) from the
// nuclear-data block ("inuc"), compacted in place; arrays sized for all
// natoms atoms. Sets c_nratom and c_maxnps. Reads "angs", c_cradt,
// c_cradi (the radii file for the types "user ", "userb", "file "),
// c_nspa, c_nsph. Stops ("cosmo_radii") on an atom without a radius and on
// dummy atoms.
void cosmo_radii(int natoms, double* radius, double* coord, int* nucchg, int& maxnps,
                 int& nratom);

// Reads the radii file `file` (trailing blanks ignored) into radius
// (angstrom, one per atom of the nuclear-data block, natoms atoms): entries
// key=value, a key an atom name (all 8 characters) or, below 3 characters,
// an element symbol (only atoms whose radius is still 0). Stops
// ("cosmo_parseradii") on a bad key or value and when no unit 20..99 is free.
void cosmo_parseradii(std::string_view file, double* radius, int natoms);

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
