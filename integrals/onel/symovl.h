// Overlap between two basis sets, and the images of basis functions and
// shells under the symmetry operations of the molecule.
//
// Tables as in integrals/onel/inton.h. Operation codes and the signs of x, y, z:
// 1 (-,+,+) yz plane, 2 (+,-,+) xz plane, 3 (+,+,-) xy plane, 4 (-,-,+) C2(z),
// 5 (-,+,-) C2(y), 6 (+,-,-) C2(x), 7 (-,-,-) inversion.
#pragma once

namespace xal {

// S(mu, nu) = <mu of basis 1 | operator of `kind` | nu of basis 2> for every
// function of the two bases (S column-major with leading dimension ld).
// Every caller passes kind 0 with directions 0; kind, n, dir1, dir2 have
// the meaning of inton. charges and ncols are not read. work: 2 * 63504
// reals of the caller's.
void ovl2bas(int kind, int n, double* S, const int* inx1, const int* inx2, int dir1, int dir2,
             const double* basis1, const double* basis2, const double* nuclei, const int* charges,
             int ncs1, int ncs2, int ld, int ncols, double* work);

// Signs (x, y, z) of operation code 1..7.
void symop_signs(int code, int& sx, int& sy, int& sz);

// Sign of function position k (1-based) of a shell of `type` under an
// operation with signs (sx, sy, sz).
int symfun_sign(int type, int k, int sx, int sy, int sz);

// Images under the nop operations ops[0..nop-1]: funimg(k, f) at
// funimg[7(f-1) + k-1] is +m (function f goes over into function m), -m
// (into minus function m) or 0 (no image); shimg(k, s) the image shell,
// left as it was (the caller clears it) when none is found. Functions and
// shells match when their overlap diagonals agree within 4 thr. moved: 13
// nprim reals of work for the moved copy of the basis. Nothing, and no
// pool request, when nop is 0; otherwise two blocks of 63504 pool words.
void symfunov(int ncs, int nprim, int ncf, int nop, const int* ops, const double* nuclei,
              const double* basis, double* moved, const int* inx, int* funimg, int* shimg,
              double thr);

}  // namespace xal
