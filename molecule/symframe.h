// Symmetry frame of the geometry set-up and the atom-image services.
//
// Conventions (every routine here):
// - Coordinates xyz(3, n) in bohr, centre i (1-based) at xyz[3*(i-1)+0..2].
// - An operation is a 3x3 matrix stored by columns, element (i, j) at
//   [i-1 + 3*(j-1)]; ops(3, 3, ntrans) holds them one after another, the
//   unit matrix first. At most kMaxOps operations.
// - Equivalence table neqv(ld, ntrans), 32-bit integers by columns: entry
//   (i, k) at neqv[(i-1) + ld*(k-1)] is the 1-based number of the centre
//   that operation k carries centre i onto; 0 marks an image not found.
// - Point-group names are four lower-case characters, blank-padded.
// - Messages go to the output unit ("iout").
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

constexpr int kMaxOps = 120;  // operations of a point group held at most

// Symmetry step of the set-up over n searched centres. labels: the cleaned
// 8-character labels that the finder compares. xin: input coordinates,
// centred in place on their plain average. orient: bit 0 asks for the
// standard frame; cleared when the second finder call is made. lwork words
// of work (at least 9n + 840, else the memneed stop "SYMTRY").
// Out: xout (final frame), rot (R . centred input = xout; the unit matrix
// unless thresh <= 1e-5), group, ntrans (in: the limit), ops, neqv (ld n).
// Falls back to "c1  " with a warning when the finder or the image search
// fails; fatal 3 "GEOMETRY module" when the rotation cannot be found.
void SYMTRY(int n, std::span<const std::string> labels, double* xin, double thresh, int& orient,
            int iprint, long long lwork, double* work, double* xout, double* rot,
            std::string& group, int& ntrans, double* ops, int* neqv);

// Snaps every element of the ntrans operations that lies within thresh of
// 0, 1, 0.5, sin 60, cos 36 or cos 72 (in magnitude, first match wins) to
// that value with the element's sign.
void symsnap(int ntrans, double* ops, double thresh);

// neqv(n, ntrans) from positions alone: the image of centre h under
// operation k is the first centre within thresh of R_k x_h in every
// coordinate. ierr -1 when an image is missing (the search stops there).
void atimages(int n, const double* xyz, int ntrans, const double* ops, double thresh, int* neqv,
              int& ierr);

// Print of the symmetry data: group, operations, equivalent-atoms array.
void prsymops(int n, std::string_view group, int ntrans, const double* ops, const int* neqv);

// Rotation R (by columns) with R . xold = xnew, from the orthonormal frames
// of both coordinate sets; elements below thresh become 0. ierr -1 (with
// the error lines printed) when a frame cannot be built or a centre does
// not transform within thresh, else 0.
void GetROT(int n, int iprint, const double* xold, const double* xnew, double thresh, double* rot,
            int& ierr);

// Stops (fatal 8 "GEOMETRY MODULE") when an operation carries a centre
// onto one with a different charge (exact comparison), after listing every
// such pair on unit iout. neqv has leading dimension ld.
void chksymq(int iout, int ld, int ncheck, int ntrans, const int* neqv, const double* charges);

// dst(i, k) = src(i, k) for i = 1..nkeep, k = 1..ncol; src has leading
// dimension ld, dst nkeep. dst may be src itself (the copy runs forward).
void eqvtrim(int ld, int nkeep, int ncol, const int* src, int* dst);

// Degrees of freedom: the totally symmetric internal coordinates of nreal
// atoms (neqv with leading dimension nreal).
void linsym(int nreal, int ntrans, const double* ops, std::string_view group, const int* neqv,
            int& ndeg);

// Symmetry-unique atoms in increasing order: one of each set of equivalent
// atoms, preferring an image with more coordinates exactly 0. neqv(n,
// ntrans); scratch: n integers. list: room for n.
void uniqatom(int n, int ntrans, const double* xyz, const int* neqv, int& nuniq, int* list,
              int* scratch);

// sizes[i-1] = number of distinct centres among i and its images.
void orbsize(int n, int ntrans, const int* neqv, int* scratch, int* sizes);

}  // namespace xal
