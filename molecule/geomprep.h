// Geometry set-up after the geometry card: centring, symmetry, the final
// frame, the printout and the job files .sym, .coord and (rotated) .hess.
//
// Conventions: centres 1..natoms in the order of .coord (real atoms, then
// charged dummies, then uncharged dummies); xyz(3, n) in bohr with centre
// i at xyz[3*(i-1)]; operations and the equivalence table as in
// molecule/symframe.h; molecule end list molend[0] = 0, molend[k] = last
// centre of molecule k.
#pragma once

namespace xal {

// Entry of the job driver. nfree: free pool words from work on (work = the
// pool's first free word). Reads "$natoms", "$nmol" and "$field" of
// .control, checks that the set-up block of n = natoms + field centres
// (129n + nmol + 1081 + max(9n^2 + 9, 9n + 840) words) fits (errstopi
// "GEOMETRY" when not), zeroes it and runs geomset. Out: natom (centres,
// dummies included) and ndummy (charged plus uncharged dummies).
void geomprep(int nfree, double* work, int& natom, int& ndummy);

// The set-up proper. natoms in/out; ntrans: in the operation limit, out
// the number of operations. Arrays sized for natoms + nfield centres: xin,
// xout (3n), charges, masses (n), uniq (n), ops (9 * limit), neqv (limit *
// n); molend nmol + 1. field: the three field components. ndum out: dummy
// centres. lwork words of work (max(9n^2 + 9, 9n + 840)).
void geomset(int& natoms, int& ntrans, double* xin, double* xout, int nmol, int* molend,
             double* charges, double* masses, int* uniq, double* ops, int* neqv, int nfield,
             const double* field, int& ndum, long long lwork, double* work);

}  // namespace xal
