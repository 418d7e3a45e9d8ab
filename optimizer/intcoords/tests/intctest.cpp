/*
 * Measures how far two point sets differ in shape, whatever their position and orientation. Both
 * are shifted to their centroids, their covariance is packed into a symmetric 4x4 matrix, and the
 * eigenvector of its largest eigenvalue gives the rotation used for the residual. A quaternion
 * yields proper rotations only, so a chiral set and its mirror image do not count as equal.
 */
#include "optimizer/intcoords/tests/intctest.h"

#include <algorithm>
#include <cmath>

namespace intctest {

double kabsch_rmsd(int n, const double* a, const double* b) {
  long double ca[3] = {0, 0, 0}, cb[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) ca[k] += a[3 * i + k] / n, cb[k] += b[3 * i + k] / n;
  long double S[3][3] = {};
  for (int i = 0; i < n; ++i)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) S[r][c] += (a[3 * i + r] - ca[r]) * (b[3 * i + c] - cb[c]);
  // The rotation taking a onto b is the quaternion of the largest eigenvalue.
  long double M[4][4] = {
      {S[0][0] + S[1][1] + S[2][2], S[1][2] - S[2][1], S[2][0] - S[0][2], S[0][1] - S[1][0]},
      {S[1][2] - S[2][1], S[0][0] - S[1][1] - S[2][2], S[0][1] + S[1][0], S[2][0] + S[0][2]},
      {S[2][0] - S[0][2], S[0][1] + S[1][0], -S[0][0] + S[1][1] - S[2][2], S[1][2] + S[2][1]},
      {S[0][1] - S[1][0], S[2][0] + S[0][2], S[1][2] + S[2][1], -S[0][0] - S[1][1] + S[2][2]}};
  long double V[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int sweep = 0; sweep < 60; ++sweep) {
    long double off = 0;
    for (int p = 0; p < 4; ++p)
      for (int q = p + 1; q < 4; ++q) off += M[p][q] * M[p][q];
    if (off < 1e-40L) break;
    for (int p = 0; p < 4; ++p)
      for (int q = p + 1; q < 4; ++q) {
        if (M[p][q] == 0) continue;
        // t is the smaller root of t^2 + 2 th t - 1 = 0, which keeps the rotation within 45
        // degrees; equal diagonal elements give th = 0 and t = 1.
        const long double th = (M[q][q] - M[p][p]) / (2 * M[p][q]);
        const long double t = (th >= 0 ? 1 : -1) / (std::fabs(th) + std::sqrt(th * th + 1));
        const long double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 4; ++k) {
          const long double mkp = M[k][p], mkq = M[k][q];
          M[k][p] = c * mkp - s * mkq;
          M[k][q] = s * mkp + c * mkq;
        }
        // Columns were rotated above and rows follow, which together zero M[p][q] and keep M
        // symmetric. V takes the column step alone, so its columns become the eigenvectors.
        for (int k = 0; k < 4; ++k) {
          const long double mpk = M[p][k], mqk = M[q][k];
          M[p][k] = c * mpk - s * mqk;
          M[q][k] = s * mpk + c * mqk;
        }
        for (int k = 0; k < 4; ++k) {
          const long double vkp = V[k][p], vkq = V[k][q];
          V[k][p] = c * vkp - s * vkq;
          V[k][q] = s * vkp + c * vkq;
        }
      }
  }
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (M[k][k] > M[best][best]) best = k;
  // The column has unit length, so R needs no scaling, and its sign is immaterial because R is
  // quadratic in q.
  const long double q0 = V[0][best], q1 = V[1][best], q2 = V[2][best], q3 = V[3][best];
  const long double R[3][3] = {
      {q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3, 2 * (q1 * q2 - q0 * q3), 2 * (q1 * q3 + q0 * q2)},
      {2 * (q1 * q2 + q0 * q3), q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3, 2 * (q2 * q3 - q0 * q1)},
      {2 * (q1 * q3 - q0 * q2), 2 * (q2 * q3 + q0 * q1), q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3}};
  long double ss = 0;
  for (int i = 0; i < n; ++i)
    for (int r = 0; r < 3; ++r) {
      long double v = -(b[3 * i + r] - cb[r]);
      for (int c = 0; c < 3; ++c) v += R[r][c] * (a[3 * i + c] - ca[c]);
      ss += v * v;
    }
  return double(std::sqrt(ss / n));
}

}  // namespace intctest
