// Reference geometry for tests: vector algebra of its own, independent of
// the routines under test.
#pragma once

namespace xaltest {

// Torsion p0-p1-p2-p3 (IUPAC sign) in radians, in (-pi, pi], from atan2:
// with b1 = p1 - p0, b2 = p2 - p1, b3 = p3 - p2, positive when
// b1.(b2 x b3) > 0. Each point is three coordinates.
double torsion(const double* p0, const double* p1, const double* p2, const double* p3);

}  // namespace xaltest
