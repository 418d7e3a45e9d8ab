/*
 * Fills overlap-type matrices between two bases shell pair by shell pair, and finds symmetry
 * images by comparing overlaps. symfunov reflects the centres of a copy of the basis, overlaps
 * that copy with the unmoved basis, and compares the diagonals with each shell's self-overlap.
 * Since the copy moves centres only, symfun_sign supplies the sign that each function itself takes
 * under the operation.
 */
#include "integrals/onel/symovl.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "framework/pool.h"
#include "integrals/onel/inton.h"
#include "integrals/onel/onepair.h"

namespace xal {

namespace {

// Sign of Cartesian component k (1-based) of angular code L.
int cart_sign(int L, int k, int sx, int sy, int sz) {
  // Only odd powers change sign: xy, with exponents (1, 1, 0), gives -1 under the signs (-1, 1,
  // 1).
  const std::array<int, 3>& e = comppow(L)[k - 1];
  return (e[0] % 2 ? sx : 1) * (e[1] % 2 ? sy : 1) * (e[2] % 2 ? sz : 1);
}

}  // namespace

void symop_signs(int code, int& sx, int& sy, int& sz) {
  static constexpr int kSigns[7][3] = {{-1, 1, 1},  {1, -1, 1},  {1, 1, -1}, {-1, -1, 1},
                                       {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
  // The code indexes the table directly, so it must lie in 1..7.
  const int* s = kSigns[code - 1];
  sx = s[0];
  sy = s[1];
  sz = s[2];
}

// Each entry is the parity of the function at that position, so these lists must follow the output
// order of the spherical kernels. The first two d functions are combinations of squares and keep
// their sign. Cartesian shells go through cart_sign, with type 5 as angular code 4 and types 7 to
// 10 as codes 5 to 8.
int symfun_sign(int type, int k, int sx, int sy, int sz) {
  const int xy = sx * sy, xz = sx * sz, yz = sy * sz, xyz = sx * sy * sz;
  switch (type) {
    case 1:
      return 1;
    case 2: {
      const int p[3] = {sx, sy, sz};
      return p[k - 1];
    }
    case 3: {
      const int p[4] = {1, sx, sy, sz};
      return p[k - 1];
    }
    case 4: {
      const int d[5] = {1, 1, xy, xz, yz};
      return d[k - 1];
    }
    case 5:
      return cart_sign(4, k, sx, sy, sz);
    case 6: {
      const int f[7] = {sy, sz, sx, sz, sx, sy, xyz};
      return f[k - 1];
    }
    case 7:
    case 8:
    case 9:
    case 10:
      return cart_sign(type - 2, k, sx, sy, sz);
    case 11: {
      const int g[9] = {1, 1, 1, xy, xy, xz, xz, yz, yz};
      return g[k - 1];
    }
    case 12: {
      const int h[11] = {sx, sx, sy, sy, sz, sz, sz, sy, sx, xyz, xyz};
      return h[k - 1];
    }
    default:
      return 1;
  }
}

void ovl2bas(int kind, int n, double* S, const int* inx1, const int* inx2, int dir1, int dir2,
             const double* basis1, const double* basis2, const double* nuclei, const int* charges,
             int ncs1, int ncs2, int ld, int ncols, double* work) {
  // Kinds 0 and 1 become codes 1 and 2, kind 9 shares code 2, and other kinds pass unchanged.
  const int code = (kind == 0 || kind == 1) ? kind + 1 : (kind == 9 ? 2 : kind);
  for (int i = 1; i <= ncs1; ++i) {
    const int* ei = inx1 + 12 * (i - 1);
    const int ni = ei[2], gi = ei[3], fi = ei[10];
    for (int j = 1; j <= ncs2; ++j) {
      const int* ej = inx2 + 12 * (j - 1);
      const int nj = ej[2], gj = ej[3], fj = ej[10];
      ovl2bsp(i, j, nj, ni, gj, gi, basis1, basis2, nuclei, work, inx1, inx2, code, n, dir1, dir2);
      const double* blk = work;
      // The block is read in storage order: contraction of i, contraction of j, component of i,
      // then component of j fastest. gi and gj are the last contraction indices, so 0 still means
      // one pass.
      for (int ci = 0; ci <= gi; ++ci)
        for (int cj = 0; cj <= gj; ++cj)
          for (int a = 1; a <= ni; ++a) {
            // fi is the count of functions before the shell: fi = 5, ni = 3, ci = 1, a = 2 gives
            // row 10.
            const int row = fi + ci * ni + a;
            for (int b = 1; b <= nj; ++b, ++blk) {
              const int col = fj + cj * nj + b;
              S[std::size_t(row - 1) + std::size_t(ld) * std::size_t(col - 1)] = *blk;
            }
          }
    }
  }
}

void symfunov(int ncs, int nprim, int ncf, int nop, const int* ops, const double* nuclei,
              const double* basis, double* moved, const int* inx, int* funimg, int* shimg,
              double thr) {
  if (nop <= 0) return;
  PoolWord iy = 0, ix = 0;
  getmem(kOnelBlock, iy);
  getmem(kOnelBlock, ix);
  double* yblk = pool_doubles(iy, kOnelBlock).data();
  double* xblk = pool_doubles(ix, kOnelBlock).data();
  const double tol = 4.0 * thr;
  for (int k = 1; k <= nop; ++k) {
    int sx = 0, sy = 0, sz = 0;
    symop_signs(ops[k - 1], sx, sy, sz);
    for (int p = 0; p < nprim; ++p) {
      const double* from = basis + 13 * std::size_t(p);
      double* to = moved + 13 * std::size_t(p);
      for (int w = 0; w < 10; ++w) to[w] = from[w];
      // Signs applied to the bare coordinates mean that every symmetry element passes through the
      // origin.
      to[10] = sx * from[10];
      to[11] = sy * from[11];
      to[12] = sz * from[12];
    }
    for (int f = 1; f <= ncf; ++f) funimg[7 * (f - 1) + k - 1] = 0;
    for (int i = 1; i <= ncs; ++i) {
      const int* ei = inx + 12 * (i - 1);
      const int ti = ei[11], n = ei[2], g = ei[3], fi = ei[10];
      int& image = shimg[7 * (i - 1) + k - 1];
      intonsp(i, i, n, n, g, g, basis, nuclei, yblk, inx, 1, 0, 0, 0);
      for (int c = 0; c <= g; ++c) {
        // Diagonal block (c, c) of the shell's self-overlap, the reference for a perfect match.
        const double* y = yblk + std::size_t(n) * n * std::size_t(c * (g + 1) + c);
        for (int j = 1; j <= ncs; ++j) {
          const int* ej = inx + 12 * (j - 1);
          if (ej[11] != ti || ej[2] != n || ej[3] != g) continue;
          const int fj = ej[10];
          // Bra: shell j of the moved copy; ket: shell i.
          ovl2bsp(j, i, n, n, g, g, moved, basis, nuclei, xblk, inx, inx, 1, 0, 0, 0);
          for (int c2 = 0; c2 <= g; ++c2) {
            const double* x = xblk + std::size_t(n) * n * std::size_t(c2 * (g + 1) + c);
            double dev = 0.0;
            for (int kk = 0; kk < n; ++kk)
              dev += std::abs(std::abs(x[kk * n + kk]) - std::abs(y[kk * n + kk]));
            // Magnitudes are compared, so a sign change does not hide a match. The search goes on
            // after a hit, and a later matching shell replaces an earlier one.
            if (dev < tol) image = j;
            for (int kk = 1; kk <= n; ++kk) {
              const double xv = x[(kk - 1) * n + kk - 1], yv = y[(kk - 1) * n + kk - 1];
              const int sigma = symfun_sign(ti, kk, sx, sy, sz);
              const int r = fi + c * n + kk, m = fj + c2 * n + kk;
              int& entry = funimg[7 * (r - 1) + k - 1];
              // Example: px on the yz plane has sigma = -1 and xv = yv = 1, so the second test
              // holds and the entry is -m. If both tests hold, the negative image stays.
              if (std::abs(sigma * xv - yv) < tol) entry = m;
              if (std::abs(sigma * xv + yv) < tol) entry = -m;
              // A function gets no image until its shell has one, so this needs the shell test
              // above to run first.
              if (image == 0) entry = 0;
            }
          }
        }
      }
    }
  }
  relmem(2);
}

}  // namespace xal
