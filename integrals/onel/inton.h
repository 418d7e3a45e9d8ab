// One-electron integral matrices over the contracted functions of a basis.
//
// Tables (read only): inx the shell table (12 integers a shell: word 1
// primitives before the shell, 2 the atom, 3 functions per contraction, 4
// contractions - 1, 5 last primitive, 11 functions before the shell, 12 the
// type); basis the primitive table (13 reals a primitive: exponent,
// coefficients of contractions 0..8 (an sp shell: s, then p), centre);
// nuclei 5 reals a centre (charge, x, y, z, unused).
//
// Kinds: 0 overlap, 1 kinetic energy + attraction of centres 1..n (charge
// weighted), 2 kinetic energy, 3 dipole x_d (d = dir1: 2 y, 3 z, else x), 4
// r^2, 5 x_d x_e (dir1, dir2), 6 1/|r - R_C| of centre C = n (positive, no
// charge), 7 and 8 no operator (zeros), 9 kinetic energy + attraction of
// only the atoms of each shell pair, 10 the Cartesian moment named by the
// digits of dir1 (two digits) and dir2 (one or two). Moments are about the
// coordinate origin.
#pragma once
#include <string_view>

namespace xal {

// The caller's nine arguments of inton, as the task layer forwards them.
struct IntonArgs {
  int kind = 0;
  int n = 0;
  double* result = nullptr;  // packed lower triangle, ncf(ncf+1)/2 reals
  const int* inx = nullptr;
  int dir1 = 0;
  int dir2 = 0;
  const double* basis = nullptr;
  const double* nuclei = nullptr;
  int ncs = 0;
};

// Builds the matrix of `kind` as a packed lower triangle: element (mu, nu),
// mu >= nu, at result[mu(mu-1)/2 + nu - 1]. Writes every element that a
// shell pair covers. Sets onethr = 0.01 * "ithr"; with "iprn" = 1 prints a
// heading and the matrix on "iout". Takes two blocks of 63504 pool words
// and releases them. A spherical i shell (type 13) stops the job.
void inton(int kind, int n, double* result, const int* inx, int dir1, int dir2,
           const double* basis, const double* nuclei, int ncs);
void inton(IntonArgs& a);

// The packed lower triangle of "ncf" functions under a title line, a row
// per function, as inton prints its matrix.
void print_onel_matrix(int iout, std::string_view title, const double* result);

// The contracted block of shells i and j for one kernel code (1 overlap, 2
// kinetic, 3 dipole, 4 r^2, 5 second moment, 6 attraction of `centre`
// without its charge, 7 and 8 nothing, 10 higher moments, any other code
// the overlap): n_i(g_i+1) x n_j(g_j+1) reals, element (b, a, c_j, c_i) at
// b + n_j(a + n_i(c_j + (g_j+1) c_i)) (function b of shell j fastest).
// Under code 6 primitive pairs with onethr > |Z_C| pref max(sqrt a, sqrt b)
// are skipped. Takes one block of 63504 pool words and releases it.
void intonsp(int i, int j, int nj, int ni, int gj, int gi, const double* basis,
             const double* nuclei, double* block, const int* inx, int code, int centre, int dir1,
             int dir2);

// As intonsp with the bra shell i from (inx1, basis1) and the ket shell j
// from (inx2, basis2), without the attraction screening.
void ovl2bsp(int i, int j, int nj, int ni, int gj, int gi, const double* basis1,
             const double* basis2, const double* nuclei, double* block, const int* inx1,
             const int* inx2, int code, int centre, int dir1, int dir2);

// Largest pair block: a Cartesian i shell (28 functions) with 9
// contractions, squared.
constexpr int kOnelBlock = 63504;

// Stops the job when a shell of the table is a spherical i shell (type 13),
// which has no spherical transformation; `routine` names the caller.
void refuse_spherical_i(const int* inx, int ncs, std::string_view routine);

}  // namespace xal
