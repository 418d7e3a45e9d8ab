// Spherical atomic SCF of the atomic-density guess: one Roothaan open-shell
// Hartree-Fock calculation per atom, radial problem by angular symmetry
// g = 0..3 (s, p, d, f), closed-form integrals over normalised radial
// Gaussians r^l exp(-zeta r^2).
//
// Conventions (inside C++ everything is 0-based):
// - Primitives are numbered symmetry after symmetry; the primitives of
//   symmetry g follow the nprimat of the lower symmetries.
// - Packed symmetric matrices: lower triangle by rows, element (i, j),
//   j <= i, at i(i+1)/2 + j; a per-atom matrix is the concatenation of the
//   triangles of symmetries 0..nsymat-1. Densities in this layout carry
//   every off-diagonal element doubled (a packed sum with a symmetric
//   matrix is the full trace).
// - Coefficients: one square block per symmetry, by columns (n rows).
// - Sizes are those of the atom at hand; the arrays grow with the basis
//   (no fixed table of 100 primitives).
#pragma once
#include <array>
#include <vector>

#include "ecp/ecp.h"

namespace xal {

constexpr int kAtSym = 4;            // s, p, d, f
constexpr int kAtCoup = 24;          // open-shell coupling slots
constexpr int kAtMaxCont = 100;      // contracted functions per symmetry (shalfd)
constexpr double kAtConverged = 1e-5;  // largest density change of a converged atom
constexpr double kShalfMinEig = 1e-10; // smallest overlap eigenvalue shalfd accepts
// The sqrt(pi) of the closed-form two-electron integrals (sqrt(3.14159265)).
constexpr double kAtSqrtPi = 1.7724538498928541;

// The atomic-problem record: one atom at a time.
struct AtomRecord {
  int nsymat = 0;                    // symmetries in use
  std::array<int, kAtSym> nprimat{}, ncont{}, ntrip{};
  std::array<int, kAtSym> nclosed{}, nopen{}, nelopen{};
  std::array<double, kAtCoup> coup{};
  int noccat = 0, iter = 0, nodamp = 0;
  double zn = 0, ekin = 0, virial = 0, etot = 0, damp = 0;
  std::vector<double> zeta, ccoef;   // per primitive
  std::vector<int> ifirst;           // first primitive of each contracted function, end entry
  std::array<std::vector<int>, kAtSym> nprsh;  // primitives of each contracted function
  // The supermatrices P and Q of the atom, pair combinations (l, m <= l)
  // in packed order, kept after the first coulexd of an atom when they
  // hold at most kAtSuperMax combinations (atomd clears them per atom).
  std::vector<double> psup, qsup;
  // Pseudopotential of the atom (the caller's, empty for none): the radial
  // terms of the operator each symmetry sees, and its matrix over the
  // primitives (packed as V; oneintd fills it, empty without terms).
  std::array<std::vector<PspRadialTerm>, kAtSym> psp;
  std::vector<double> upsp;
};
// The radial terms symmetry g (0-based) of the potential p sees: the local
// part, plus projector g when p has one.
std::vector<PspRadialTerm> atom_psp_terms(const PspAtom& p, int g);
constexpr long long kAtSuperMax = 2000000;

// Working matrices of atomd, kept between atoms so their storage is reused.
struct AtomWork {
  std::vector<double> S, S2, V, T, H, Pf, Qf, Dold, Do, Sc, Sx, Fc, Fo, W;
  std::vector<double> X, C, Co, Cp, Wt, Wu, ec, eo, rowmax;
  std::vector<int> rowcol, rank;
};

// Configuration of the atom of charge z whose electrons outside the core
// see zc (int(z + 0.1) - int(zc + 0.1) core electrons, the count its
// pseudopotential replaces): Madelung filling, closed shells, the one open
// shell and its coupling coefficient, nsymat. The core is taken from the
// closed inner shells in the order 1s 2s 2p 3s 3p 3d 4s 4p 4d, then 5s 5p
// 4f 5d, or else 4f 5s 5p 5d; fatal "atcond" 1 "unrecognised
// pseudopotential" when no such run of whole closed shells holds exactly
// the core electrons (or leaves the atom none).
void atcond(double z, std::array<int, kAtSym>& nclosed, std::array<int, kAtSym>& nopen,
            std::array<int, kAtSym>& nelopen, std::array<double, kAtCoup>& coup, int& nsymat,
            double zc);
// Whether atcond takes the atom (z, zc) without a stop.
bool atom_core_known(double z, double zc);

// One-electron integrals over primitives (packed): overlap (into S and S2),
// nuclear attraction per unit charge V, kinetic energy T, H = T - zn V + U
// with U (kept in r.upsp) the matrix of the pseudopotential r.psp.
void oneintd(AtomRecord& r, double* S, double* S2, double* V, double* T, double* H);
// M (packed over primitives, L reals) := the same matrix over contracted
// functions, stored from the start of M. W holds L reals.
void primcond(int nsymat, const int* nprimat, int L, double* M, const int* ncont,
              const double* ccoef, const int* ifirst, double* W);
// Cp (L reals, squares over primitives) := the occupied columns of Cc
// (squares over contracted functions) expanded to primitives; other columns 0.
void orbexpd(const AtomRecord& r, double* Cp, const double* Cc, int L);
// Two-electron parts of the Fock operators, Pf = P.Dt and Qf = Q.Do, and the
// energies ekin, etot (with the pseudopotential's part), virial of the
// record. All packed over primitives.
void coulexd(AtomRecord& r, double* Pf, double* Qf, const double* V, const double* T,
             const double* Dt, const double* Do);
// Slater radial integral R^k of two radial distributions r^n1 exp(-a r^2)
// and r^n2 exp(-b r^2) (each times r^2 dr), without normalisation; n1 - k
// and n2 - k even and >= 0.
double slater_rk(int n1, int n2, double a, double b, int k);
// Radial normalisation of r^l exp(-zeta r^2).
double radial_norm(int l, double zeta);

// D (packed, n rows) := w sum over columns k0..k0+m-1 of C c c^T, off-diagonal doubled.
void densblkd(double* D, const double* C, int m, int n, double w, int k0);
// Closed and open densities from C (squares over nbf functions), the total
// damped against Dold (which receives it); dmax the largest change.
void densdmpd(double* Dt, double* Dold, double* Do, const AtomRecord& r, const double* C,
              const int* nbf, double& dmax);
// Closed-shell operator Fc and open-shell operator Fo over primitives;
// calls coulexd first (Pf, Qf and the energies). Wt, Wu: ld x noccat.
void fockatd(AtomRecord& r, double* Pf, double* Qf, double* Fc, double* Fo, const double* S,
             const double* V, const double* T, const double* H, const double* Do,
             const double* Dt, const double* C, double* Wt, double* Wu, int ld);

// S (packed, order n) := S^(-1/2), X the same as a full square. Fatal
// "shalfd" 1 "dimensioning error" (n > nmax); 2 when an eigenvalue of S is
// not above kShalfMinEig (a linearly dependent atomic basis).
void shalfd(double* S, double* X, int n, int nmax);
// Start orbitals: columns 1..nclosed+nopen of C (n x n, zeroed by the
// caller), orthonormal in the metric S (packed).
void starcd(double* C, const double* S, int n, int nclosed, int nopen);
// A (packed, L = n(n+1)/2 reals) := X^T A X; B packed work, w n reals.
void simtrd(double* A, const double* X, double* B, int L, int n, double* w);
// Jacobi diagonalisation of A (packed): eigenvalues on its diagonal
// (unsorted), V (n x n) multiplied from the right by the rotations.
// rowmax: n reals, rowcol: n integers. Fatal "jacdiagd" 2 for an element
// that is not finite, 1 after 100 n^2 + 1000 rotations.
void jacdiagd(double* A, double* V, int n, double* rowmax, int* rowcol);
// e and the n columns (m rows) of V in ascending order of e; eigenvalues
// within 1e-10 keep their order. rank: n integers.
void eigsrtd(double* V, int m, int n, int* rank, double* e);
// Columns k0..k0+n-1 (0-based) of src (m rows) into the same columns of dst.
void colcpyd(double* dst, const double* src, int k0, int m, int n);

// Loads one atom (primbas's lists: nprsh 6 integers per contracted shell
// k, entry g of column k; nprl, nshl per symmetry; exponents and
// coefficients symmetry after symmetry) and runs atomd. result: the
// atom's density over contracted functions (packed per symmetry, not
// doubled, zeroed by the caller). status -1 when the configuration does
// not fit the basis (then fatal "atomd" 1 "ndim is 0"). The iterations end
// when the largest density change is at most conv (tests ask for less than
// the guess's kAtConverged); an atom that reaches the iteration limit
// instead gets a warning.
void atsetd(AtomRecord& r, AtomWork& w, int& status, int iout, double zc, double z, int lmax,
            const int* nprsh, const int* nprl, const int* nshl, const double* expo,
            const double* coef, double* result, double conv = kAtConverged);
void atomd(AtomRecord& r, AtomWork& w, int& status, int iout, double zc, int lmax,
           double* result, double conv = kAtConverged);

}  // namespace xal
