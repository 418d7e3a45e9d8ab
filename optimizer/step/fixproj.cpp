// Fixed coordinates of the Cartesian steps, the projection of overall
// translations and rotations, and the block copy between Hessian arrays.
#include <cblas.h>

#include <cmath>
#include <vector>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/geomutil.h"
#include "framework/linalg.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/step/optstep.h"

namespace xal {

void RmFIX(int n, const int* ifix, const double* g, const double* H, bool gonly, int nvar,
           double* gr, double* hr) {
  // Full positions (flags 0 and 1) and compact positions (flag 0) of the
  // free coordinates, in order.
  std::vector<int> free;
  int full = 0;
  for (int k = 0; k < n; ++k) {
    if (ifix[k] == 0) free.push_back(full);
    if (ifix[k] == 0 || ifix[k] == 1) ++full;
  }
  if (int(free.size()) != nvar)
    intc::stop9("\n  ***ERROR*** Incorrect number of Fixed Coordinates in <RmFIX>");
  for (int i = 0; i < nvar; ++i) gr[i] = g[free[std::size_t(i)]];
  if (gonly) return;
  for (int i = 0; i < nvar; ++i)
    for (int j = 0; j <= i; ++j) {
      const double h = H[std::size_t(free[std::size_t(j)]) + std::size_t(free[std::size_t(i)]) * full];
      hr[j + std::size_t(i) * nvar] = h;
      hr[i + std::size_t(j) * nvar] = h;
    }
}

void ExpFIX(int natoms, int ndum, int ncoor, const int* ifix, const double* dr, const double* gr,
            double* d, double* g) {
  int full = 0, c = 0;
  for (int k = 0; k < ncoor; ++k) {
    if (ifix[k] == 0) {
      d[full] = dr[c];
      g[full] = gr[c];
      ++c;
      ++full;
    } else if (ifix[k] == 1) {
      d[full] = 0.0;
      g[full] = 0.0;
      ++full;
    }
  }
  // The real atoms' mean step is taken out of every centre's step along
  // each axis on which no real-atom coordinate is fixed: a fixed
  // coordinate keeps its zero step (taking the mean out there too would
  // move the atoms the user fixed and give the Hessian update a step the
  // free atoms did not take relative to them).
  for (int axis = 0; axis < 3; ++axis) {
    bool held = false;
    for (int a = 0; a < natoms && 3 * a + axis < ncoor; ++a) held = held || ifix[3 * a + axis] == 1;
    if (held || natoms <= 0) continue;
    double mean = 0.0;
    for (int a = 0; a < natoms; ++a) mean += d[3 * a + axis];
    mean /= natoms;
    for (int a = 0; a < natoms + ndum; ++a) d[3 * a + axis] -= mean;
  }
}

void ZapFIX(int n, const int* ifix, double* v1, double* v2, double* H) {
  for (int i = 0; i < n; ++i) {
    if (ifix[i] != 1) continue;
    v1[i] = v2[i] = 0.0;
    for (int k = 0; k < n; ++k) {
      H[i + std::size_t(k) * n] = 0.0;
      H[k + std::size_t(i) * n] = 0.0;
    }
  }
}

void TRVEC(int natoms, const double* xc, const double* axes, double* V) {
  const int n3 = 3 * natoms;
  auto col = [&](int k) { return V + std::size_t(k) * n3; };
  const double* e1 = axes;
  const double* e2 = axes + 3;
  const double* e3 = axes + 6;
  for (int a = 0; a < natoms; ++a) {
    const double* r = xc + 3 * a;
    for (int c = 0; c < 3; ++c) col(c)[3 * a + c] = 1.0;
    const double p1 = vdot(3, r, e1), p2 = vdot(3, r, e2), p3 = vdot(3, r, e3);
    for (int c = 0; c < 3; ++c) {
      col(3)[3 * a + c] = p2 * e3[c] - p3 * e2[c];
      col(4)[3 * a + c] = p3 * e1[c] - p1 * e3[c];
      col(5)[3 * a + c] = p1 * e2[c] - p2 * e1[c];
    }
  }
  for (int k = 0; k < 6; ++k) {
    const double s = vdot(n3, col(k), col(k));
    if (s > 1.0e-8) vscale(n3, 1.0 / std::sqrt(s), col(k));
  }
}

void ProjTRO(int natoms, const double* xc, int iproj, int iprnt, double* P, double* W, double* H) {
  const int n3 = 3 * natoms;
  // Centred coordinates in a copy: the caller's coordinates stay as they are.
  std::vector<double> x(xc, xc + n3);
  double cx = 0, cy = 0, cz = 0;
  geocent(natoms, cx, cy, cz, x.data());
  double T[9] = {};
  for (int a = 0; a < natoms; ++a) {
    const double X = x[3 * a], Y = x[3 * a + 1], Z = x[3 * a + 2];
    T[0] += Y * Y + Z * Z;
    T[4] += X * X + Z * Z;
    T[8] += X * X + Y * Y;
    T[1] -= X * Y;
    T[2] -= X * Z;
    T[5] -= Y * Z;
  }
  T[3] = T[1];
  T[6] = T[2];
  T[7] = T[5];
  double eig[3], w9[9];
  int info = 0;
  eigsym(T, 3, w9, nullptr, eig, info);
  if (info != 0) intc::stop9("\n  ***ERROR*** Unable to Diagonalize inertia tensor");
  for (std::size_t k = 0; k < std::size_t(6) * n3; ++k) W[k] = 0.0;
  TRVEC(natoms, x.data(), T, W);
  if (iprnt >= 6) {
    intc::out("\n Vectors for Translations and Rotations");
    prmat6(6, n3, 6, W);
  }
  const int K = iproj == 1 ? 3 : iproj == 2 ? 6 : 0;
  for (int j = 0; j < n3; ++j)
    for (int i = 0; i < n3; ++i) {
      double s = i == j ? 1.0 : 0.0;
      for (int k = 0; k < K; ++k) s -= W[i + std::size_t(k) * n3] * W[j + std::size_t(k) * n3];
      P[i + std::size_t(j) * n3] = s;
    }
  if (iprnt >= 6) {
    intc::out("\n The Projection Matrix");
    prmat6(n3, n3, n3, P);
  }
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n3, n3, n3, 1.0, H, n3, P, n3, 0.0, W, n3);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n3, n3, n3, 1.0, P, n3, W, n3, 0.0, H, n3);
  if (iprnt >= 2) {
    if (iproj == 1) intc::out("\n Translations Projected Out of Hessian");
    if (iproj == 2) intc::out("\n Translations and Rotations Projected Out of Hessian");
  }
}

void CpyMAT(int m, int lda, int ldb, const double* A, double* B) {
  if (lda < m || ldb < m) intc::stop9("\n  ***ERROR*** Matrix block too big to copy in CpyMAT");
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) B[i + std::size_t(j) * ldb] = A[i + std::size_t(j) * lda];
}

}  // namespace xal
