// Fermi occupations and UHF natural orbitals.
//
// Named matrices of the store; packed symmetric (shape s) matrices hold the
// upper triangle by columns, (i, j), i <= j, at j(j-1)/2 + i (1-based).
#pragma once
#include <string_view>

namespace xal {

// occ(k) := 1/(1 + exp((eps_k - mu)/T)), k = 1..n, with mu found by Newton
// steps on sum occ = nel to 1e-10, started at the midpoint of eps(nel) and
// eps(nel+1) (at eps(n) + T when nel = n). Fatal ("FermiLev" 1): no
// convergence within 24 passes.
void FermiLev(int n, int nel, const double* eps, double T, double* occ, double& mu);

// D := sum_k f_k c_k c_k^T over all ncf columns of C (eps ascending), f the
// Fermi occupations of nel electrons at width T; times 2 when dbl. nel = 0
// zeroes D and leaves mu.
void fermiocc(std::string_view C, std::string_view eps, double T, int nel, bool dbl,
              std::string_view D, double& mu);

// Natural orbitals of P = Da + Db: with S = U^T U (U upper, X = U^-1),
// C' the eigenvectors of U P U^T, C := X C' (so C^T S C = 1 and
// C diag(occ) C^T = P); eps := the occupations, decreasing. Records
// "nato_uhf", "naoc_uhf" (tape 4); s2 := <S**2> from the occupations,
// mult := sqrt(4 s2 + 1), named value "<s2>"; the lines on "iout". W: a
// symmetric scratch matrix, overwritten.
void uhfnato(int n, int na, int nb, std::string_view Da, std::string_view Db, std::string_view W,
             std::string_view U, std::string_view X, std::string_view eps, std::string_view C,
             int prin, double& s2, double& mult);

}  // namespace xal
