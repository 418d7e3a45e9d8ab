/*
 * Completes and symmetrises Hessian data of which only the upper block triangle is kept. The
 * invariance routines derive the grid atom's entries from those of the other atoms, which must
 * therefore be final before the call. SymHesDFT first rebuilds the full square matrix, because its
 * matrix products need both triangles, and leaves its result in a separate array. BasAtMap and
 * HesSymAdd stand apart from this and share no state with the rest.
 */
#include "dft/hesblocks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <cblas.h>

#include "framework/fatal.h"
#include "framework/units.h"
#include "molecule/symmetrise.h"

namespace xal {

namespace {

// Element (r, c), 0-based, of the (n, n) matrix by columns.
inline std::size_t at(int n, int r, int c) { return std::size_t(r) + std::size_t(n) * std::size_t(c); }

// S += sign * block (a, b) of h (atoms 0-based), transposed when asked.
void add_block(int n3, const double* h, int a, int b, bool transpose, double sign, double* s) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      // A block below the diagonal is not stored, so the caller names its mirror image and the
      // indices are swapped: H(k r, j c) is read as H(j c, k r).
      const double v = transpose ? h[at(n3, 3 * a + c, 3 * b + r)] : h[at(n3, 3 * a + r, 3 * b + c)];
      s[r + 3 * c] += sign * v;
    }
}

void sub_into(int n3, double* h, int a, int b, const double* s) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) h[at(n3, 3 * a + r, 3 * b + c)] -= s[r + 3 * c];
}

}  // namespace

void BasAtMap(int ncf, int ncs, const int* inx, int* map) {
  int pos = 0;
  for (int s = 0; s < ncs; ++s) {
    const int* e = inx + 12 * s;
    const int n = e[9] - e[10];
    // pos goes on counting after the writes stop at ncf, so the check below sees the true total.
    for (int k = 0; k < n; ++k, ++pos)
      if (pos < ncf) map[pos] = e[1];
  }
  if (pos != ncf) {
    io::write_line(6, " Oh, My God!  We are DEAD!!");
    fatalerr(1, "BasAtMap", "The shells' function counts differ from the number of basis functions",
             pos, ncf);
  }
}

// Not repeatable: a second call would subtract the other atoms' values from the grid atom again.
void TrInvFd(double* fdxc, int natoms, int ncf, int g) {
  const std::size_t npair = std::size_t(ncf) * std::size_t(ncf + 1) / 2;
  const std::size_t stride = 3 * std::size_t(natoms);
  for (int a = 1; a <= natoms; ++a) {
    if (a == g) continue;
    for (std::size_t p = 0; p < npair; ++p) {
      double* f = fdxc + p * stride;
      for (int c = 0; c < 3; ++c) f[3 * (g - 1) + c] -= f[3 * (a - 1) + c];
    }
  }
}

// With three atoms and g = 2: H(1,2) -= H(1,1) + H(1,3), then H(2,3) -= H(1,3) + H(3,3)
// transposed, and last H(2,2) -= H(1,2) + H(2,3) transposed. The diagonal block has to come last
// because it sums the off-diagonal blocks just completed.
void TrInvHes(double* hesxc, int natoms, int g) {
  const int n3 = 3 * natoms, gg = g - 1;
  for (int j = 0; j < gg; ++j) {
    double s[9] = {};
    for (int k = 0; k < natoms; ++k) {
      if (k == gg) continue;
      if (k >= j)
        add_block(n3, hesxc, j, k, false, 1.0, s);
      else
        add_block(n3, hesxc, k, j, true, 1.0, s);
    }
    sub_into(n3, hesxc, j, gg, s);
  }
  for (int j = gg + 1; j < natoms; ++j) {
    double s[9] = {};
    for (int k = 0; k < natoms; ++k) {
      if (k == gg) continue;
      if (k < j)
        add_block(n3, hesxc, k, j, false, 1.0, s);
      else
        add_block(n3, hesxc, j, k, true, 1.0, s);
    }
    sub_into(n3, hesxc, gg, j, s);
  }
  double s[9] = {};
  for (int j = 0; j < natoms; ++j) {
    if (j == gg) continue;
    if (j < gg)
      add_block(n3, hesxc, j, gg, false, 1.0, s);
    else
      add_block(n3, hesxc, gg, j, true, 1.0, s);
  }
  sub_into(n3, hesxc, gg, gg, s);
}

void HesSymAdd(double* hesxc, const double* w, int natoms) {
  const int n3 = 3 * natoms;
  for (int a = 0; a < natoms; ++a)
    for (int b = a; b < natoms; ++b)
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
          const std::size_t k = at(n3, 3 * a + r, 3 * b + c);
          hesxc[k] += w[k];
        }
}

void SymHesDFT(int nsym, int natoms, const int* codes, const int* image, double* r,
               double* hesxc, double* t, double* u, double* w) {
  const int n3 = 3 * natoms;
  const std::size_t nn = std::size_t(n3) * std::size_t(n3);
  std::fill(r, r + 9 * std::size_t(std::max(nsym, 0)), 0.0);
  for (int s = 0; s < nsym; ++s) {
    const int code = codes[s];
    if (code < 1 || code > 7) continue;
    // Offsets 0, 4 and 8 are the diagonal of a 3x3 matrix; the operations only change signs of
    // axes, so the rest stays 0.
    for (int c = 0; c < 3; ++c) r[9 * s + 4 * c] = abelian_sign(code, c + 1);
  }
  for (int c = 0; c < n3; ++c)
    for (int row = 0; row <= c; ++row) hesxc[at(n3, c, row)] = hesxc[at(n3, row, c)];
  // This copy is the identity's term; the operations are added to it.
  std::copy(hesxc, hesxc + nn, w);
  for (int s = 0; s < nsym; ++s) {
    const double* rs = r + 9 * s;
    std::fill(t, t + nn, 0.0);
    for (int a = 0; a < natoms; ++a) {
      // T has R_s transposed in block (a, image(a)) and zeros elsewhere, so T H T^T brings the
      // block of the image atoms to (a, c). For an atom mapped onto itself by an operation
      // reversing x alone, H_xx = 0.4 becomes 0.8 and H_xy = 0.1 cancels to 0.
      const int b = image[a + natoms * s] - 1;
      for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) t[at(n3, 3 * a + c, 3 * b + row)] = rs[row + 3 * c];
    }
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n3, n3, n3, 1.0, t, n3, hesxc, n3, 0.0,
                u, n3);
    // The factor 1.0 on w accumulates over the operations, whereas u is overwritten by the product
    // before.
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, n3, n3, n3, 1.0, u, n3, t, n3, 1.0, w, n3);
  }
  for (int i = 0; i < n3; ++i)
    for (int k = 0; k <= i; ++k) {
      // Rounding can leave the two triangles slightly different; copying the lower element over
      // the upper makes them identical.
      double x = w[at(n3, i, k)];
      if (std::abs(x) < 1.0e-7) x = w[at(n3, i, k)] = 0.0;
      w[at(n3, k, i)] = x;
    }
}

}  // namespace xal
