// Quadrature aids of the properties at the nuclei: polar angles, associated
// Legendre functions, real spherical harmonics and a Gauss-Legendre radial
// grid whose weights carry the volume element 4 pi r^2.
//
// Tables are column-major, first index fastest:
//   P(l, m), 0 <= m <= l <= lmax: (lmax+1) x (lmax+1), element at l + m(lmax+1)
//   Y(l, m), |m| <= l <= lmax:   (lmax+1) x (2lmax+1), element at
//                                 l + (m + lmax)(lmax+1); entries |m| > l untouched
#pragma once

namespace xal {

// cosTheta and the azimuth phi in [-pi/2, 3pi/2) of the vector (x, y, z).
void PolarAng(double x, double y, double z, double& cost, double& phi);
// Associated Legendre functions with the Condon-Shortley phase at x.
void LegendreP(int lmax, double* P, double x);
// Orthonormal real harmonics of the direction (x, y, z); lmax >= 0.
void RealYlm(double x, double y, double z, int lmax, double* Y);
// n Gauss-Legendre nodes on [a, b] in increasing order and their weights
// times 4 pi r^2; n <= 0 gives nothing.
void GaussLeg(int n, double a, double b, double* r, double* W);

// Position of Y(l, m) in the harmonic table of order lmax.
inline int ylm_at(int l, int m, int lmax) { return l + (m + lmax) * (lmax + 1); }

}  // namespace xal
