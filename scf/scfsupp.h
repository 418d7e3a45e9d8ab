// Small routines around the SCF iterations.
#pragma once
#include <string_view>

namespace xal {

// With <jobname>.opt present and the named value "rmsg" below 0.005:
// "ith1" := "ithr" (tight integrals from the first iteration).
void optthres();

// Row maxima of packed symmetric n x n matrices (element (i, j), i <= j,
// at i + j(j-1)/2, 1-based): r(i) = max_j |A(i, j)|, 0 for a zero row;
// pkrowmx2 max_j |A(i, j)| + |B(i, j)|. r[0..n-1].
void pkrowmax(int n, const double* A, double* r);
void pkrowmx2(int n, const double* A, const double* B, double* r);
// r(i) = the largest of max_j |A(i, j)| and max_j |B(i, j)| (the alpha and
// beta densities of the DFT Hessian).
void PkRowMax2(int n, const double* A, const double* B, double* r);

// eps(k) += s f(eps(k)) for the Fermi occupation f at level mu and width
// T, k = 1..n, over the named vector eps (evaluated without overflow).
void fermshft(std::string_view eps, int n, double s, double mu, double T);

// Keeps the SCF basis as the small basis: "ncs_sm", "ncf_sm", "nsh_sm",
// "nbf_sm", and the tape 4 records "smallbas" (13 nsh reals of basdat)
// and "smallinx" (the 12 ncs integers of shells as reals, through the
// temporary matrix "inx_sm").
void wrsmlbas(const double* basdat, const int* shells, int ncs, int ncf, int nsh, int nbf);

// The one-line SCF summary on "icond": an empty line, then " SCF Energy: "
// F16.9, "   iterations: " I3, "   basis: " and the "$basis" value of
// <jobname>.control without blanks in A16 (unit 1 opened and closed).
void rdbasnam(double E, int niter);

}  // namespace xal
