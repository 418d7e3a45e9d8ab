// Mass weighting and the projection of translations and rotations.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/massproj.h"
#include "framework/units.h"

namespace xal {

// Masses must be positive: with flag -1 a zero mass would give an infinite factor.
void MassWtV(int flag, int natoms, const double* masses, double* v) {
  if (flag != 1 && flag != -1) return;
  for (int a = 0; a < natoms; ++a) {
    const double s = flag == 1 ? std::sqrt(masses[a]) : 1.0 / std::sqrt(masses[a]);
    for (int c = 0; c < 3; ++c) v[3 * a + c] *= s;
  }
}

// Columns belong to atom b and rows to atom a. For masses 4 and 9 the 3 x 3 block between them is
// multiplied by 1/2 * 1/3 = 1/6.
void MassWtH(int natoms, const double* masses, double* H) {
  const std::size_t n = 3 * std::size_t(natoms);
  for (int b = 0; b < natoms; ++b) {
    const double rb = 1.0 / std::sqrt(masses[b]);
    for (int a = 0; a < natoms; ++a) {
      const double f = rb / std::sqrt(masses[a]);
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) H[(3 * std::size_t(b) + j) * n + 3 * std::size_t(a) + i] *= f;
    }
  }
}

void InertiaTensor(int natoms, const double* masses, const double* xyz, const double* c, double* T) {
  for (int k = 0; k < 9; ++k) T[k] = 0.0;
  for (int a = 0; a < natoms; ++a) {
    const double m = masses[a], x = xyz[3 * a] - c[0], y = xyz[3 * a + 1] - c[1],
                 z = xyz[3 * a + 2] - c[2];
    T[0] += m * (y * y + z * z);
    T[4] += m * (x * x + z * z);
    T[8] += m * (x * x + y * y);
    // Only three off-diagonal sums are accumulated; they are mirrored after the loop, so T is full
    // and reads the same by rows or by columns.
    T[1] -= m * x * y;
    T[2] -= m * x * z;
    T[5] -= m * y * z;
  }
  T[3] = T[1];
  T[6] = T[2];
  T[7] = T[5];
}

void CtrMASS(int natoms, const double* masses, double* xyz, double& cx, double& cy, double& cz) {
  double c[3] = {0.0, 0.0, 0.0}, m = 0.0;
  for (int a = 0; a < natoms; ++a) {
    m += masses[a];
    for (int k = 0; k < 3; ++k) c[k] += masses[a] * xyz[3 * a + k];
  }
  // The total mass must not be zero; with no atoms this is 0/0 and the centre becomes NaN. Masses
  // 1 and 3 at x = 0 and 4 give the centre 3 and new positions -3 and 1.
  for (double& x : c) x /= m;
  for (int a = 0; a < natoms; ++a)
    for (int k = 0; k < 3; ++k) xyz[3 * a + k] -= c[k];
  cx = c[0];
  cy = c[1];
  cz = c[2];
}

void TRVecs(int natoms, const double* masses, const double* xyz, const double* axes, double* out) {
  const std::size_t n = 3 * std::size_t(natoms);
  const double* e[3] = {axes, axes + 3, axes + 6};
  for (int a = 0; a < natoms; ++a) {
    const double s = std::sqrt(masses[a]);
    const double* r = xyz + 3 * a;
    double p[3];
    // p holds the mass-weighted coordinates of the atom along the three axes; the rotation columns
    // below are cross products of an axis with that position, written back in Cartesian
    // components.
    for (int k = 0; k < 3; ++k) p[k] = s * (r[0] * e[k][0] + r[1] * e[k][1] + r[2] * e[k][2]);
    for (int c = 0; c < 3; ++c) {
      const std::size_t i = 3 * std::size_t(a) + c;
      // Only one component in three is written for a translation, which is why out has to be zero
      // on entry.
      out[c * n + i] = s;  // translation c: component c of every atom
      out[3 * n + i] = p[1] * e[2][c] - p[2] * e[1][c];
      out[4 * n + i] = p[2] * e[0][c] - p[0] * e[2][c];
      out[5 * n + i] = p[0] * e[1][c] - p[1] * e[0][c];
    }
  }
  for (int k = 0; k < 6; ++k) {
    double* t = out + k * n;
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) s += t[i] * t[i];
    // For a linear molecule the rotation about its own axis moves no atom, and scaling that tiny
    // column to unit length would turn rounding noise into a direction.
    if (s > 1e-8) {
      const double f = 1.0 / std::sqrt(s);
      for (std::size_t i = 0; i < n; ++i) t[i] *= f;
    }
  }
}

namespace {

// xyz centred on the centre of mass (returned in c), T the principal axes
// of inertia (columns). Stops 9 when the tensor cannot be diagonalised.
void principal_axes(int natoms, const double* masses, double* xyz, double* c, double* T) {
  // Centring must come first: it makes translations orthogonal to rotations, and the principal
  // axes then make the rotations orthogonal to each other.
  CtrMASS(natoms, masses, xyz, c[0], c[1], c[2]);
  const double origin[3] = {0.0, 0.0, 0.0};
  double ev[3];
  InertiaTensor(natoms, masses, xyz, origin, T);
  int info = 0;
  // Order 3 uses the solver's fixed work array, so null work pointers are allowed. T goes in as
  // the tensor and comes out as the axes.
  eigsym(T, 3, nullptr, nullptr, ev, info);
  if (info != 0) {
    errstop_text(getivalf(key::iout), "\n  ***ERROR*** Unable to Diagonalize inertia tensor");
    errstop(9);
  }
}

}  // namespace

int RigidVecs(int natoms, const double* masses, const double* xyz, double* out) {
  const std::size_t n = 3 * std::size_t(natoms);
  // The work is done on a copy, and the columns start at zero as TRVecs requires.
  std::vector<double> centred(xyz, xyz + n), all(6 * n, 0.0);
  double c[3], T[9];
  principal_axes(natoms, masses, centred.data(), c, T);
  TRVecs(natoms, masses, centred.data(), T, all.data());
  // TRVecs normalises the vectors that do not vanish; the rest stay near 0.
  int count = 0;
  for (int k = 0; k < 6; ++k) {
    const double* t = all.data() + k * n;
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) s += t[i] * t[i];
    // Squared lengths are now either about 1 or at most 1e-8, so 0.5 separates them clearly. Kept
    // columns are packed without gaps; a single atom sits at the origin, loses all three rotations
    // and returns 3.
    if (s > 0.5) std::copy_n(t, n, out + std::size_t(count++) * n);
  }
  return count;
}

void ProjTRF(int natoms, int iprint, double* xyz, const double* masses, double* A, double* B,
             double* H) {
  const int n = 3 * natoms;
  const std::size_t nn = std::size_t(n) * std::size_t(n);
  const int iout = getivalf(key::iout);
  double c[3], T[9];
  principal_axes(natoms, masses, xyz, c, T);
  // Kept so that the shift can be undone at the end, since principal_axes moves the caller's
  // coordinates.
  const double cx = c[0], cy = c[1], cz = c[2];

  // Six columns need more room than the matrix only for a single atom: n = 3 gives 18 against 9,
  // while two atoms give 36 for both.
  const std::size_t nb = std::max(nn, 6 * std::size_t(n));
  for (std::size_t k = 0; k < nb; ++k) B[k] = 0.0;
  TRVecs(natoms, masses, xyz, T, B);
  if (iprint >= 6) {
    io::write_line(iout, "");
    io::write_line(iout, " Vectors for Translations and Rotations");
    prmat6(6, n, 6, B);
  }
  for (std::size_t k = 0; k < nn; ++k) A[k] = 0.0;
  // Each column takes its own direction out of P. A vanishing rotation subtracts almost nothing,
  // so linear molecules need no special case.
  for (int k = 0; k < 6; ++k) cblas_dger(CblasColMajor, n, n, -1.0, B + std::size_t(k) * n, 1,
                                          B + std::size_t(k) * n, 1, A, n);
  for (int i = 0; i < n; ++i) A[std::size_t(i) * n + i] += 1.0;
  if (iprint >= 6) {
    io::write_line(iout, "");
    io::write_line(iout, " The Projection Matrix");
    prmat6(n, n, n, A);
  }
  // The vectors in B are finished with, so B can take H P; dgemm may not write onto its own input,
  // hence the detour before H is overwritten. P is symmetric and needs no transpose.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, H, n, A, n, 0.0, B, n);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, A, n, B, n, 0.0, H, n);
  if (iprint >= 2) {
    io::write_line(iout, "");
    io::write_line(iout, " Translations and Rotations Projected Out of Hessian");
  }
  for (int a = 0; a < natoms; ++a) {
    xyz[3 * a] += cx;
    xyz[3 * a + 1] += cy;
    xyz[3 * a + 2] += cz;
  }
}

}  // namespace xal
