// SYMMETRY module, inside the point-group finder: atom sets, the search for
// axes and planes, the group closure, and the classification, naming and
// standard orientation of the group found. Used by FindGRP and its tests.
//
// Conventions (besides those of pointgroup.h):
// - Atom indices returned or stored (FindImage, SymCent, set numbers, the
//   pair atom of TestRot/TestPlane) are 1-based, 0 meaning none; arrays are
//   0-based underneath.
// - Order codes of an operation or element: 1 identity, P >= 2 a proper
//   rotation C_P, -1 a mirror plane, -2 the inversion, -4 an S4, -P an S_P
//   (S3 -3, S6 -6, S5 -5, S10 -10); in the element list 0 marks the forced
//   axis.
#pragma once
#include <span>
#include <string>
#include <vector>

namespace xal {

// Atoms sorted into atom sets (same label, same distance from the centre).
struct PgSets {
  std::vector<double> xyz;          // sorted coordinates, 3 per atom
  std::vector<std::string> labels;  // sorted labels
  std::vector<double> dist;         // sorted distances from the centre
  std::vector<int> setno;           // set number (1-based) of each sorted atom
  std::vector<int> setsz;           // size of each set, in set order
  int nsets = 0;
};

// Element list and group under construction.
struct PgSearch {
  const PgSets* sets = nullptr;
  int n = 0;              // atoms
  double t = 0, t2 = 0;   // position and matrix tolerances
  int maxops = 120;
  double* ops = nullptr;  // operation list, room for maxops
  int nops = 1;           // operations in the list
  int h = 1;              // order of the group before the latest addition
  int central = 0;        // central atom (1-based sorted index), 0 none
  std::vector<double> elem;  // unit vectors, 3 per element
  std::vector<int> code;     // element order codes
  int nelem = 0;
  std::vector<int> flags;    // per sorted atom: 0 or -1 (mapped)
};

// Sorts the atoms (bubble sort on label, then on distance beyond tol) and
// builds the atom sets; tol is half the symmetry tolerance.
void SymSets(const double* xyz, std::span<const std::string> labels, const double* dist, int n,
             double tol, PgSets& out);
// First sorted atom (1-based) with distance below 0.001, or 0.
int SymCent(const double* dist, int n);
// First sorted atom (1-based) of set `set` within distance t of p, or 0.
int FindImage(const PgSets& s, const double* p, int set, int n, double t);

// Adds G and its cosets to the group ops(1..h); on return nops is the new
// order (ops(1..h) unchanged). ierr 1 (with the warning) when the group
// would exceed maxops; nops then stands where the overflow was met.
void AddSymOp(const double* G, double* ops, int h, int& nops, int maxops, double t2, int& ierr);
// inv(k) = 1-based index of the inverse of operation k; ierr -1 (warning)
// when some operation has none.
void FindInv(const double* ops, int nops, double t2, int* inv, int& ierr);

// Rotation axes (proper and improper); adds generators to the group.
void FindAxes(PgSearch& s, int& ierr);
// Mirror planes; refills the element list with plane normals.
void FindPlanes(PgSearch& s, int& ierr);
// Tests the rotation about the frame's Z by start + step, start + 2 step,
// ... (npow powers); `first` is the pair's first atom (1-based sorted).
// Returns 1 when the element holds; isnew then says that no listed axis
// parallel to Z has `code`, and the new axis is listed with that code.
int TestRot(PgSearch& s, const double* X, const double* Y, const double* Z, double start,
            double step, int npow, int code, int first, bool proper, bool& isnew);
// Tests the mirror plane through the origin with unit normal nrm (first:
// the pair's first atom, not mapped; 0 maps every atom). Returns 1 when it
// holds; isnew then says that no listed normal is parallel to nrm, and the
// new normal is listed with code -1.
int TestPlane(PgSearch& s, const double* nrm, int first, bool& isnew);

// Classification of a closed group.
struct PgClass {
  std::vector<int> code;     // order code per operation
  std::vector<double> axis;  // unit axis per operation, 3 each
  int pprin = 0, w = 0;      // proper principal operation (1-based), its order
  int iprin = 0, c = 0;      // improper principal operation, |its code|
};
// Smallest k in 1..99 with R^k = I within t2; else 100 (with the warning).
int RotOrder(const double* R, double t2);
void ClassOps(const double* ops, int nops, const int* inv, double t2, PgClass& cl, int& ierr);

// Reference elements (1-based operation indices, 0 none).
struct PgMarks {
  int p2 = 0, i2 = 0, sh = 0, sv = 0, cu = 0;
};
void SymMarks(const PgClass& cl, int nops, double t2, PgMarks& mk);

// Result of the naming, for the orientation.
struct PgName {
  int prin = 0;   // principal operation (1-based), 0 none
  int order = 0;  // signed principal order (-C when improper)
  int vplane = 0, perpc2 = 0, cubic = 0, ico = 0;  // at most one set
  double icosign = 1.0;  // sign that turns the icosahedral C3 axis towards the principal axis
};
void NameGRP(const PgClass& cl, int nops, double t2, std::string& group, PgName& nm, int& ierr);
// Cosine K of the angle between a C5 axis and a nearest C3 axis of the
// icosahedron, as the third component of a unit vector.
void IcoCos(double* v, int& ierr);
// Turns xyz(3, n) into the standard frame of the group (see FindGRP);
// turn (when given) takes the frame change on, as FindGRP reports it.
void OrientGRP(const double* ops, const PgClass& cl, double* xyz, int nops, int n,
               const PgName& nm, int& ierr, double* turn = nullptr);

}  // namespace xal
