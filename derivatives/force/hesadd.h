// Completion of a three-centre set of second derivatives by translational
// invariance and the placement of a shell quartet's 12 x 12 block into the
// Cartesian Hessian.
//
// Three-centre set (45): blocks AA, AB, AC, BB, BC, CC; four-centre set (78):
// AA, AB, AC, AD, BB, BC, BD, CC, CD, DD. A diagonal block is xx, xy, xz,
// yy, yz, zz, an off-diagonal block XY its nine elements row by row
// (direction at X slower).
// Quartet block: 12 x 12 by columns, row and column 3(c - 1) + u for centre
// c = 1..4 and direction u; off-diagonal centre blocks in both triangles,
// diagonal ones in their upper triangles.
// Hessian: (3 natoms, 3 natoms) by columns; atoms 1-based. Only atom blocks
// a < b and the upper triangles of the diagonal atom blocks change.
#pragma once

namespace xal {

void TrInv4C(const double* in45, double* out78);

// The 78 values into a quartet block (upper triangles of the diagonal
// blocks, each off-diagonal block and its transpose); add: false writes,
// true adds.
void quartet_block(const double* t78, double* qb, bool add);

// Own block of centre s (1..4) at atom a, times su sv for element (u, v)
// when signs (3 values) is given.
void HesAddDg(double* hess, int natoms, int a, const double* qb, int s, const int* signs = nullptr);
// Centre pair (s, t) at atoms (a, b).
void HesAddPr(double* hess, int natoms, int a, int b, const double* qb, int s, int t,
              const int* signs = nullptr);

// The four own blocks and six pairs of a quartet at atoms a[0..3].
void hes_add_quartet(double* hess, int natoms, const int* a, const double* qb,
                     const int* signs = nullptr);

// The quartet once more at the image atoms of every operation o = 1..nsym
// (image table (natoms, nsym) by columns), signed by OpSigns.
void HesAdd4C(int natoms, int nsym, const int* image, int a1, int a2, int a3, int a4,
              const double* qb, double* hess);

}  // namespace xal
