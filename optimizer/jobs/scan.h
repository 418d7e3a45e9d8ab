// The potential scan: the "scan" loop (scan / energy cards, an "opti"
// loop for a relaxed scan / jump) steps one coordinate, a primitive
// internal coordinate (stretch, bend, out-of-plane, torsion, linear bends)
// or a z-matrix variable, from its start value to its end, one point per
// pass.
//
// Units: the card gives angstrom for a stretch, degrees for the angles and
// the z-matrix's own units for a variable; primitive scans work in bohr and
// radians. Conventions: atoms 1..N, x(3, N) in bohr; primitive lists and
// the coefficient matrix U(NP, NDEG) as in optimizer.h (by columns, the
// scanned primitive's coordinate last).
//
// Named values read: "iout", "icond", "npscan"; written: "isumscf" (a new
// scan), "npscan" (after the first point of a primitive scan; deleted when
// a new scan starts). Files: the $scan line of .control, .sym, .coord,
// .zmat, .scan (the scan's state, unit 40), .optchk (deleted before a new
// point).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "optimizer/intcoords/optimizer.h"

namespace xal {

// ---- the driver's side -------------------------------------------------------

// Reads the card line; on a new scan (nstep <= 0) parses it: the kind
// ("stre" 2 atoms, "bend" 3, "zmat" and a variable name, any other 4), one
// word passed over, then start, end and step. Sets "isumscf" 1, deletes
// "npscan" and writes the $scan line. Fatal 1 "SCAN Module" for values that
// cannot be read, 9 for a step of 0.
void scancard(int inp, int& nstep);
// One pass: the sizes, the primitive estimate (or "npscan"), the memory
// check ("SCAN"), ScanPOINT, the memory status; natoms is the driver's
// real-atom count. done: the end value is passed.
void SCANSET(int nfree, double* work, bool& done, int natoms);

// ---- one point -----------------------------------------------------------------

// The scan's definition as the $scan line holds it.
struct ScanDef {
  bool zmat = false;
  std::string word;   // kind word or variable name, 4 characters
  int atoms[4] = {0, 0, 0, 0};
  double start = 0.0, end = 0.0, step = 0.0;
};

// The state a primitive scan keeps in .scan between points, and the
// arrays of the pass.
struct ScanPrims {
  int np = 0;     // primitives
  int ndeg = 0;   // scan coordinates (the scanned primitive's last)
  int scanpos = 0;  // the scanned primitive in the list (1-based)
  primint prim;
  std::vector<double> U;     // U(NP, 3N): coefficients, columns 1..NDEG used
  std::vector<double> q;     // primitive values of the current geometry
  std::vector<double> S;     // the scan coordinates' values
};

// Sizes of a pass: NA centres, N real atoms, NMOL molecules, NTRANS
// operations, NP primitives (capacity), NZ z-matrix lines.
struct ScanSizes {
  int na = 0, n = 0, nmol = 1, ntrans = 1, np = 0, nz = 0;
  std::int64_t scratch = 0;  // words of the scratch area behind the block
};

// One pass of the scan (SCANSET's part): reads the definition, the
// geometry and .scan, lets PotSCAN decide, writes the new point (.scan,
// .coord or .zmat) or removes .scan at the end. np in: the capacity, out:
// the primitives in use.
void ScanPOINT(ScanSizes& sz, bool& finished);

// The geometry of the next point. index: the point of the last geometry
// written (-1 before the first); type: the primitive code (z-matrix scans:
// set here, 1, 2 or 4). Primitive scans (start, end, step in bohr or
// radians) move x by the delocalised coordinates of p; z-matrix scans
// (z-matrix units) set the variable in zval (NZ lines by columns, angstrom
// and degrees), zvname/zsign as RdZMAT gives them.
struct ScanPoint {
  int index = -1;
  bool redo = false;  // the next point is the one of .scan again (never computed)
  int type = 0;
  const ScanDef* def = nullptr;
  double start = 0, end = 0, step = 0;  // in the units of the scan
  int iprint = 0;
  double energy = 0.0;
  int N = 0;
  std::span<const std::string> symbols;
  double* x = nullptr;
  int nmol = 1;
  std::span<const int> imol;
  std::string group;  // point group of .sym (4 characters)
  int nuniq = 0;      // symmetry-unique atoms
  int ntrans = 1;
  const double* ops = nullptr;
  const int* images = nullptr;
  ScanPrims* p = nullptr;
  int nz = 0;
  std::vector<double>* zval = nullptr;
  std::span<const std::string> zvname;
  std::span<const int> zsign;
  std::int64_t free = 0;  // scratch words the set-up checked
};
void PotSCAN(ScanPoint& s, bool& finished);
// The scanned coordinate's value at the point s holds (x, or the z-matrix
// values), in the units of the scan.
double scan_value(const ScanPoint& s);

// The last index of the scan (points 0..last): the largest k whose value
// k step + start does not pass end by more than the scan's tolerance; -1
// when the step leads away from the end.
long long scan_last_index(double start, double end, double step);
// Does every operation (images(N, ntrans), 1-based; ops 9 each by columns)
// carry the scanned primitive of type code `type` (atoms in the card's
// order) onto itself with its value? When not, the scan runs without the
// molecule's symmetry.
bool scan_keeps_symmetry(int N, int type, const int* atoms, int ntrans, const double* ops,
                         const int* images);

// The pass header: a line of hyphens, " STARTING POTENTIAL SCAN" (index
// -1) or " POTENTIAL SCAN   Step: " with index + 1, the scanned coordinate
// and its range (types 1-6; z-matrix scans 1-4), and for index >= 0 the
// value index step + start and the energy of the point just computed.
// Values in angstrom or degrees (z-matrix scans: as the z-matrix has them).
void PrtSCAN(int unit, int index, int type, const int* atoms, double start, double end, double step,
             double energy);
void PrtZSCAN(int unit, int index, int type, std::string_view name, double start, double end,
              double step, double energy);
// Connectivity ic(N, N) of the scanned primitive's bonds only.
void ScanCONN(int N, int type, const int* atoms, int* ic);
// Keeps, in order and moved to the front of U(np, nd), the columns whose
// value S_j = sum_i U(i, j) q(i) exceeds thr in magnitude; nkept out.
void SelDELOC(int np, int nd, double* U, const double* q, double thr, int& nkept);
// The first torsion of the list on the four atoms in this or the reverse
// order (1-based), 0 when there is none.
int FindTORS(const primint& prim, const int* atoms);
// The step of the scanned torsion towards target: its reference value
// takes the target's sign (ref in/out), the step is target - ref.
double ScanTORS(double target, double& ref);

}  // namespace xal
