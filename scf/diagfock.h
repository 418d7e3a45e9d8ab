// Orthonormal basis of the SCF and the Fock diagonalisation.
//
// With S = U^T U (U upper triangular), F' = U^-T F U^-1, D' = U D U^T and
// orbitals C = U^-1 C'. Matrices are named matrices of the store
// (jobfiles/matstore.h), addressed by name; n is the named value "ncf"
// where a routine takes no n. Packed upper triangle: element (i, j),
// i <= j, at j(j-1)/2 + i (1-based), the store's shape s.
//
// Temporaries (defined and removed inside one call): "temp", "imed",
// "occu", "virt", "FOV". Eigen-solver work comes from the pool and is
// released before return.
#pragma once
#include <string_view>

namespace xal {

// target (q, n x n, defined when absent) := U of the packed source
// (S = U^T U), zeros below the diagonal; xlow := the lowest eigenvalue of
// the source, printed on "iout" (" Lowest eigenvalue of the overlap
// matrix", E14.6) before the factorisation status is examined.
// Fatal ("Cholesky"): 1 target not square, 2 target of another length,
// 3 invalid argument of DPPTRF, 4 "Matrix is notpositive definite".
void Cholesky(std::string_view source, std::string_view target, int n, double& xlow);

// packed (upper triangle, n(n+1)/2) := the upper triangle of square (n x n).
void pktri(const double* square, double* packed, int n);

// target (q, defined when absent) := source^-1 for the upper triangular
// square source. Fatal ("U_inverse"): 1 not square, 2 wrong size,
// 1 "S matrix is singular".
void U_inverse(std::string_view source, std::string_view target, int n);

// Diagonalises F in the orthonormal basis of X (square, triangular as
// `letter` says, "U" or "L"): C' of X^T F X - sigma P D P^T (the shift step
// only when sigma differs from "zero"), then C := X C'. eps (d) receives
// the nvec lowest eigenvalues ascending, C (q) their orbitals in columns
// 1..nvec; nvec = 0 means all n. Columns beyond nvec hold intermediate
// values: a caller that writes k columns to an MO file passes nvec >= k.
// A failing eigen-solver stops the job ("eigselpk").
void diagfock(std::string_view F, std::string_view P, std::string_view X, std::string_view eps,
              std::string_view C, std::string_view D, double sigma, int nvec, char letter);

// R (a, the caller's) := the antisymmetric part of P A B X, stored as
// (M(i,j) - M(j,i))/2 for i < j; m := the largest |element| of the
// n(n+1)/2 stored words, s := their sum of squares. P and X upper
// triangular squares.
void orthcomm(std::string_view P, std::string_view X, std::string_view A, std::string_view B,
              std::string_view R, double& m, double& s);

// Pseudo-diagonalisation: rotates the columns of C (q) in place by
// occupied-virtual angles theta_ia = F_ia / (eps_a + sigma - eps_i)
// (|F_ia| when that denominator is within 1e-4 of zero), F_ia of F (s) in
// the orbital basis; only angles above factor * max|theta| turn. Two
// passes when |sigma| < 0.001. When the largest |theta| of a pass exceeds
// kPseudiagMaxSine, all angles of that pass are scaled so the largest is
// kPseudiagMaxSine (an angle is used as a sine). eps is not changed.
void pseudiag(std::string_view F, std::string_view C, std::string_view eps, int nocc, int n,
              double factor, double sigma);
constexpr double kPseudiagMaxSine = 0.5;

}  // namespace xal
