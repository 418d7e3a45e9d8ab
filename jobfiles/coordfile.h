// The coordinate file <job>.coord and the molecule keys of <job>.control.
//
// .coord: "$coordinates"; one line per centre (A8,2X,5F20.14: label, x, y,
// z in bohr, nuclear charge, mass); "$molecule" after every molecule but
// the last; "$end". Readers take every line beginning "$" as the end of a
// molecule and a line whose characters 2-4 are "end" as the end of the list.
//
// Conventions: centres 1..natoms; xyz(3, natoms) with centre i at
// xyz[3*(i-1)..]; atom records five words per centre (charge, x, y, z,
// label); molecule bounds b(0..nmol) in b[0..nmol], b(0) = 0 and b(k) the
// number of centres in molecules 1..k.
//
// Read modes: 1 exactly natoms centre lines (a "$" line among them stops
// the job), b(1) = natoms; 0 (any other value >= 0) up to "$end", recording
// b at every "$" line; negative as 0 without recording b(1) and later.
#pragma once
#include <span>
#include <string>

namespace xal {

// Writes <job>.coord (unit 40). nmol = 1: all centres; nmol > 1: molecule
// by molecule with "$molecule" between; nmol <= 0: no centre lines.
void WrCoord(int natoms, std::span<const std::string> labels, const double* xyz, int nmol,
             std::span<const int> b, const double* charges, const double* masses);
// Reads labels and positions from the open unit (positioned anywhere).
// No "$end" (modes other than 1): fatal 4 "File IO routine <RdCoord>".
void RdCoord(int unit, int natoms, std::span<std::string> labels, double* xyz, int mode,
             std::span<int> b);
// As RdCoord, with charges and masses (110-column lines).
void RdCoordF(int unit, int natoms, std::span<std::string> labels, double* xyz, int mode,
              std::span<int> b, double* charges, double* masses);
// Refreshes positions from <job>.coord (unit 1): words 2-4 of the atom
// records and words 11-13 of the basis data of every primitive of every
// shell (inx: 12 integers per shell, basdat: 13 doubles per primitive).
void GetCoord(int natoms, int ignored, int nshell, const int* inx, double* atoms,
              double* basdat);

// Writes a new <job>.control with the molecule keys, or updates the keys
// of an existing one, then writes <job>.coord (both on unit 1).
void WrGEOM(int natoms, int ndum1, int ndum2, const double* atoms, int nmol,
            std::span<const int> b, const double* masses, double charge, int multiplicity,
            int nalpha, int nbeta, int iprint, double distthr, double symthr, bool orient,
            bool cms, bool field, const double* fieldv);
// Reads the molecule of an earlier job from <job>.control and <job>.coord
// (unit 1). nmol in: 0 or -1 (the read mode); out: the number of molecules
// when it was not -1. The arrays must hold the file's centres: atoms five
// words a centre, masses one, b the molecule bounds. Missing files: fatal
// 9 and 10 "File IO routine <RdGEOM>". Ends with RdBasPsp on unit 1.
void RdGEOM(int& natoms, int& ndum1, int& ndum2, std::span<double> atoms,
            std::span<double> masses, int& nmol, std::span<int> b, double& charge,
            int& multiplicity);

}  // namespace xal
