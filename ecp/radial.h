// Radial integrals of the pseudopotential integrals.
//
// Q(n, l; k, alpha) = integral_0^inf r^n exp(-alpha r^2) i_l(k r) dr, i_l
// the modified spherical Bessel function of the first kind. Arrays are
// 0-based here; the radial terms of a potential are given as parallel
// arrays (r-power n_t of the term r^(n_t - 2) exp(-zeta_t r^2), exponent,
// coefficient) of nterm entries. Fatal stops name the routine.
#pragma once

namespace xal {

// Fixed working storage of the semi-local radial integrals: the Q table
// Q(0..110, 0..15), the series terms t(0..50) and the quadrature arrays.
struct RadialWork {
  static constexpr int kQRows = 110, kQCols = 15, kTerms = 50, kPts = 20;
  double q[(kQRows + 1) * (kQCols + 1)];
  double t[kTerms + 1];
  double ra[kPts], rb[kPts], wp[kPts];
  double ea[(kQCols + 2) * kPts], eb[(kQCols + 2) * kPts];
  double bes[5 * kPts];  // Sbess1pn
};

// One Q-function; n, l <= 30 ("DoQ12f" 1).
void DoQ12f(int n, int l, double k, double alpha, double& Q);
// Q exp(-shift), with the growth exp(k^2/4alpha) of large arguments taken
// together with exp(-shift), so that a tiny Gaussian prefactor exp(-shift)
// times a huge Q neither underflows nor overflows. shift = 0 is DoQ12f.
void DoQ12f_scaled(int n, int l, double k, double alpha, double shift, double& Q);

// Local radial integrals T1(N, lambda) = P1 sum_t d_t Q(N + n_t, lambda; k,
// p + zeta_t) for lambda <= N <= lmax, N - lambda even, over the terms with
// (k^2/4)/(p + zeta_t) - E0 > lnt; T1 at N + lambda (ldim + 1). Entries with
// N - lambda odd are not results. With shift > 0 every Q is taken as Q
// exp(-shift) (the caller leaves exp(-shift) out of P1).
void DomRad1(int lmax, const int* nr, double k, double p, const double* zeta, const double* d,
             int nterm, double P1, double E0, double lnt, int ldim, double* T1,
             double shift = 0.0);

// Q(n, lambda; k, 1) of powers n + m for rows nfirst..nlast and orders
// 0..lmax (n + lambda even), table Q(0..ndim, 0..lmax) with leading
// dimension ndim + 1; rows from 4 on by recursion in n.
void recq1(int lmax, int m, int nfirst, int nlast, double k, int ndim, double* Q);
// t(j) = (x^2/2)^j / j! for j = j0..j1 (t(j0 - 1) present when j0 > 0).
void Csumterm(int j0, int j1, double x, double* t, int jmax);
// S = sum_j t(j) Q(l1 + m + 2j, lam) / (2 l1 + 2j + 1)!!, extending both
// tables (counters jcur, ncur) as needed.
void Sumsp(int m, int m2, int l1, int lam, double x, double k, int nstep, int& jcur, int jmax,
           double* t, int& ncur, int lmax, int ndim, double* Q, double& S);
// out[i] = exp(-x[i]) i_l(x[i]) for npts (<= 20) points, l <= 20; work holds
// 5 * 20 reals.
void Sbess1pn(int l, const double* x, int npts, double* out, double* work);

// Semi-local radial integrals of projector l: R(N, lA, lB) = P2 exp(-E2)
// sum_t d_t integral r^(N + n_t) exp(-a_t r^2) i_lA(kA r) i_lB(kB r) dr at
// N + (ldim+1) lA + (ldim+1)(nmax+1) lB, a_t = alpha_a + alpha_b + zeta_t.
void DomRad2(int la, int lb, int l, const int* nr, double kA, double kB, double alpha_a,
             double alpha_b, const double* zeta, const double* d, int nterm, int ldim, int nmax,
             double P2, double lnt, double* R, RadialWork& w);

}  // namespace xal
