// Angular factors of the pseudopotential integrals.
//
// Monomial table T(i, j, k) = (1/4 pi) * integral over the unit sphere of
// x^i y^j z^k, (n+1)^3 reals, 0-based position i + (n+1) j + (n+1)^2 k.
// Harmonic array: the real spherical harmonic Y(l, m) (Condon-Shortley
// phase; cosine type m > 0, sine type m < 0) at 0-based position
// l^2 + l + m. Every routine writes only into what its caller passes; a
// value beyond its limit stops the job through fatalerr with the routine's
// name.
#pragma once

namespace xal {

// Azimuthal work of yrleg: cos(m phi), sin(m phi) for m = 1..50.
struct YrlegWork {
  double c[51];
  double s[51];
};

// Fills the all-even entries of T with i + j + k <= n (nothing for n < 0);
// n >= 40 stops ("Preomega" 1). Other entries are not touched.
void Preomega(int n, double* T);

// All (L+1)^2 harmonics at the polar angle theta and azimuth phi (radians);
// only position 0 for L <= 0. L > 50 stops ("yrleg" 1).
void yrleg(int L, double theta, double phi, double* Y, YrlegWork& w);
// The zonal harmonics Y(l, 0), l = 0..L, at positions l^2 + l; the other
// positions keep what the caller stored.
void yzonal(int L, double theta, double* Y);

// Type-1 factors OMEGA[lambda] = sum_mu Y(lambda,mu)(k) * integral of
// Y(lambda,mu)(w) x^i y^j z^k dw, lambda = 0..i+j+k (<= 16, else "omega0"
// or "omega1" 1). omega0: k along the z axis (zonal harmonics only);
// omega1: any direction. T must be filled to degree 2(i+j+k).
void omega0(int i, int j, int k, const double* Y, int n, const double* T, double* OMEGA);
void omega1(int i, int j, int k, const double* Y, int n, const double* T, double* OMEGA);

// The same sum for the one order lambda (0..14) and i + j + k <= 14:
// omega0one zonal, omega1one general. 0 by parity, for a negative order or
// one of the wrong parity. A degree above 14 writes the line
// "omega0one: maximum l value exceeded" (omega1one) with the degree and 14
// to unit 6 and stops (1); lambda > 14 stops ("inconsistent call", 2).
void omega0one(int i, int j, int k, int lambda, const double* Y, int n, const double* T,
               double& result);
void omega1one(int i, int j, int k, int lambda, const double* Y, int n, const double* T,
               double& result);

// Type-2 factors of projector lp (0..6) at order lambda: OMEGA2[lpmax + m]
// = sum_mu Y(lambda,mu)(k) * integral of Y(lambda,mu) Y(lp,m) x^i y^j z^k,
// m = -lp..lp (only these positions are written). icase 0: vanishing k
// (only lambda = 0 gives anything, from T), 1: k on the z axis
// (omega0one), otherwise general (omega1one). work: the kernels' result.
// lp >= 7 stops ("maximum lp value exceeded", 1); lambda > i+j+k+lp stops
// ("inconsistent call", 2).
void omega2one(int i, int j, int k, int lp, int lambda, int lpmax, int icase, const double* Y,
               int n, const double* T, double& work, double* OMEGA2);

}  // namespace xal
