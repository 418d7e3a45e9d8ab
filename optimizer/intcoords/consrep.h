// The user's constraints, fixed atoms and dummy atoms around the
// optimisation: symmetry checks, reports, the positions of dummy atoms and
// the scanned coordinate of a potential scan as an extra constraint.
//
// Conventions as in optimizer.h. Real atoms 1..natoms, dummy atom i at
// natoms + i (its coordinates after the real atoms'). ifix(3, natoms): 1
// for a fixed component. Symmetry data as the geometry step writes them:
// ntrans operations (the identity first), neq(natoms, ntrans) the image of
// each atom under each operation.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "optimizer/intcoords/optimizer.h"

namespace xal {

// Every fixed component must be fixed on the atom's images; otherwise the
// images are listed and the run stops (errstop 9).
void SymFIXAT(int natoms, std::span<const int> ifix, int ntrans, std::span<const int> neq);
// Every distance, angle, out-of-plane and dihedral constraint must have
// its images constrained to the same target (equal within 1e-10 relative,
// 1e-12 absolute; out-of-plane and dihedral targets in magnitude);
// otherwise the missing partners are listed and the run stops (errstop 9).
// Dummy atoms are their own images; out-of-plane and dihedral constraints
// on dummy atoms are not checked (a warning instead).
void SymCONS(int natoms, const conrec& con, int ntrans, std::span<const int> neq);
// The table of atoms with fixed coordinates on unit iunit.
void PrFIXAT(int iunit, int natoms, std::span<const int> ifix);
// The constraints with their present values (xc(3, nat), real and dummy
// atoms) and targets, composites with their components and total, on unit
// iunit (angstrom and degrees; inverse distances in 1/bohr).
void PrCONS(int iunit, int nat, const double* xc, const conrec& con);

// Positions of the ndum dummy atoms from their definitions idum(ndum, mxd)
// (type, then real atoms up to the first 0): type 1 the centroid (every
// cycle), type 2 one bohr along the normal of A-C-B from C, on the side
// the +-90 degree dihedral constraints ask for, type 3 one bohr along the
// bisector of A-C-B from C (both in cycle 1 only). A type 3 atom whose A or
// B lies on C, or whose A-C-B is straight, is fatal 1 naming it.
void DumPOS(int ncyc, int natoms, int ndum, double* xc, int mxd, std::span<const int> idum,
            const conrec& con);
// flip: a dihedral constraint of +-90 degrees on atom idx (first or last)
// is more than 90 degrees from its present value.
void TorFLIP(int natoms, const conrec& con, int idx, const double* xc, bool& flip);

// Appends a constraint of the type word ("stre", "bend", "outp", "tors",
// "linc", "linp") on atoms i, j, k, l at its present value. More than
// maxcon constraints is fatal 28, an unknown word fatal 44.
void ScanCONS(int maxcon, conrec& con, int natoms, const double* x, std::string_view word, int i,
              int j, int k, int l);
// Appends the constraint the z-matrix variable `name` defines (the first
// of the 3N - 6 names in zvname whose first four characters match, case
// ignored; a diatomic takes its bond), iz(natoms, 4) the z-matrix table,
// at its present value, and prints it. More than maxcon constraints is
// fatal 28, a name that matches no variable fatal 45.
void ScanZCONS(int maxcon, conrec& con, int natoms, const double* x, std::string_view name,
               std::span<const std::string> zvname, std::span<const int> iz);

}  // namespace xal
