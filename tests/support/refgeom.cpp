/*
 * Builds the normals of the planes on either side of the middle bond and gets the torsion from
 * them.
 */
#include "tests/support/refgeom.h"

#include <cmath>

namespace xaltest {

namespace {

void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

double torsion(const double* p0, const double* p1, const double* p2, const double* p3) {
  double b1[3], b2[3], b3[3];
  for (int k = 0; k < 3; ++k) {
    b1[k] = p1[k] - p0[k];
    b2[k] = p2[k] - p1[k];
    b3[k] = p3[k] - p2[k];
  }
  double n1[3], n2[3];
  cross(b1, b2, n1);
  cross(b2, b3, n2);
  // Both arguments carry the same factor |n1| |n2|, which atan2 cancels, so nothing is normalised
  // and no length is divided by.
  return std::atan2(std::sqrt(dot(b2, b2)) * dot(b1, n2), dot(n1, n2));
}

}  // namespace xaltest
