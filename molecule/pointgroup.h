// SYMMETRY module: the full point-group finder and its small numerical
// routines.
//
// Conventions:
// - Coordinates xyz(3, n): centre i (1-based) at xyz[3*(i-1) + 0..2], bohr.
// - A 3 x 3 matrix is stored by columns: element (i, j), 1-based, at
//   m[(i-1) + 3*(j-1)]; it acts on a column (x, y, z).
// - Operation list: operation k (1-based) is the matrix at ops[9*(k-1)];
//   operation 1 is always the unit matrix.
// - Packed symmetric matrix of order n (JacobiP): the upper triangle by
//   columns, element (i, j), i <= j, at ap[j(j-1)/2 + i - 1] (1-based i, j),
//   so a 3 x 3 one is (xx, xy, yy, xz, yz, zz).
// - Group names: four lower-case characters, blank-padded ("c2v ", "d*h ").
// - Statuses: 0 success; -1 or 1 failure, as documented per routine.
// - Warnings are printed on "iout" under "**WARNING** in SYMMETRY module".
//
// None of these routines keeps state between calls.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// Title line of every warning of the symmetry routines.
inline constexpr std::string_view kSymWarnTitle = "**WARNING** in SYMMETRY module";

// Full point group of n centres.
//   xc      3*n coordinates; turned into the group's standard frame when bit
//           0 of iorient is set and more than one operation is found. A
//           linear molecule is put on its axis: along z with x = y = 0 when
//           bit 0 is set, else on the line through the origin in the input
//           axes (its operations then in those axes).
//   labels  n 8-character labels; centres of the same kind have equal labels.
//   ops     room for 9*maxops reals; the operations found (unit matrix first),
//           in the frame of xc as it was on entry.
//   maxops  the largest group accepted (callers pass 120, the order of ih).
//   thr     symmetry tolerance on positions and moments; matrices are
//           compared with min(thr, 0.1).
//   group   the Schoenflies name, 4 characters ("??  " until identified).
//   nops    number of operations found.
//   ierr    0 success; -1 or 1 failure (the caller then drops symmetry).
//   turn    when given: the rotation (3x3 by columns) the call applied,
//           new = turn . old (the unit matrix when xc kept its axes).
// All scratch is internal.
void FindGRP(double* xc, std::span<const std::string> labels, int natoms, double* ops, int maxops,
             double thr, int iorient, std::string& group, int& nops, int& ierr,
             double* turn = nullptr);

// ---- numerical routines ------------------------------------------------------

// Cyclic Jacobi diagonalisation of the packed symmetric matrix ap (order n,
// overwritten: its diagonal ends as the unsorted eigenvalues). v (n x n by
// columns) holds the start matrix, usually the unit matrix, and ends with
// the eigenvectors as columns. ierr 0, or 1 when 64 sweeps do not reach the
// threshold (warning printed). A zero matrix prints a warning and changes
// nothing (ierr 0).
void JacobiP(double* ap, double* v, int n, double thr, int& ierr);

// Orthonormal frame from the n vectors vecs(3, n), tried in order and then
// the Cartesian unit vectors: frame(3, 3) holds the three axes as columns
// (not forced right-handed). ierr = number of Cartesian unit vectors needed
// (0..3), 4 when no frame could be built (n = 0 included).
void GSortho(int n, const double* vecs, double* frame, int& ierr);

// X and Y completing the unit vector Z to a right-handed frame (Y = Z x X),
// X from the first Cartesian unit vector with a component of at least 1e-6
// off Z. ierr 0, or -1 when none qualifies.
void AxisFrame(const double* Z, double* X, double* Y, int& ierr);

// Every position r of xyz(3, n) becomes (r.X, r.Y, r.Z).
void FrameXYZ(int n, double* xyz, const double* X, const double* Y, const double* Z);

// R = cos(theta)(X X' + Y Y') + sin(theta)(Y X' - X Y') + q Z Z'; q = +1
// proper rotation by theta about Z, q = -1 the same followed by the
// reflection in the plane normal to Z.
void SymOpMat(const double* X, const double* Y, const double* Z, double theta, double q, double* R);

// out = v turned by theta about Z (counter-clockwise, X towards Y).
void RotVec(const double* X, const double* Y, const double* Z, const double* v, double theta,
            double* out);
// As RotVec, followed by the reflection in the plane normal to Z.
void SRotVec(const double* X, const double* Y, const double* Z, const double* v, double theta,
             double* out);

// R = I - 2 n n' for the unit normal n.
void ReflMat(const double* n, double* R);
// out = p - 2 n (n.(p - p0)): p reflected in the plane through p0 normal to n.
void ReflPoint(const double* p0, const double* n, const double* p, double* out);

// Length of v; v is scaled to unit length and ierr = 0 when the length is at
// least 0.001, otherwise v is left and ierr = -1.
double VecNorm(double* v, int& ierr);
// | |a.b| - 1 | < tol (parallel or antiparallel unit vectors).
bool VecPar(const double* a, const double* b, double tol);
// |a.b| < tol.
bool VecPerp(const double* a, const double* b, double tol);
double Det3(const double* m);
// sqrt of the sum of the squared differences of a(1..m) and b(1..m).
double MatDist(const double* a, const double* b, int m);
// c = a b for 3 x 3 matrices by columns (c apart from a and b).
void MatMul3(const double* a, const double* b, double* c);
// Every |a(i) - b(i)| <= tol, i = 1..m.
bool MatEq(const double* a, const double* b, int m, double tol);
// 1-based index of the first list(i) == value, 0 when none.
int FindInt(const int* list, int n, int value);
// dist(i) = |r_i| for xyz(3, n); ierr -1 when n < 1, else 0.
void AtomDist(int n, const double* xyz, double* dist, int& ierr);

}  // namespace xal
