// Diatomic overlap integrals of the Slater valence orbitals of two atoms.
//
// Orbitals: N r^(n-1) exp(-zeta r) times a real spherical harmonic, N =
// (2 zeta)^(n+1/2) / sqrt((2n)!), all shells of an atom with the principal
// quantum number n of the atom (sempqn) and their own exponents (a zero
// exponent: no shell). Orbital order of an atom (0-based position): 0 s,
// 1 px, 2 py, 3 pz, 4 d(x2-y2), 5 d(xz), 6 d(z2), 7 d(yz), 8 d(xy).
// Shells 1 s, 2 p, 3 d; real components k = 1..5 of a shell with k = 3 the
// axial one (p: 2 y, 3 z, 4 x; d: 1 xy, 2 yz, 3 z2, 4 xz, 5 x2-y2); local
// components c = 3 sigma, 2 and 4 pi, 1 and 5 delta. Distances in Angstrom.
#pragma once

#include "properties/semi/semparm.h"

namespace xal {

// Rotation coefficients C(shell, k, c), c[shell-1][k-1][c-1].
struct SemRotCo {
  double c[3][5][5];
};
// Local overlaps S(i, j, m+1): shell i of A, shell j of B, m = 0, 1, 2
// (sigma, pi, delta), s[i-1][j-1][m]; each atom's z axis towards the other.
struct SemLocalOv {
  double s[3][3][3];
};

// The 9 x 9 overlap block o (by columns: o[mu + 9 nu], orbital mu of A,
// nu of B, 0-based) of the atoms of atomic numbers za, zb at xa, xb; the
// exponents are the active ones of par. Positions of orbitals an atom
// lacks stay 0.
void semovlap(const SemParSet& par, int za, int zb, const double* xa, const double* xb, double* o);

// Distance r (Angstrom) and rotation coefficients of the direction from
// the first atom to the second; p coefficients when max(na, nb) >= 2, d
// when >= 3.
void semrotco(double xa, double ya, double za, double xb, double yb, double zb, int na, int nb,
              SemRotCo& c, double& r);

// 0-based position of component k of a shell in the orbital order.
int semorbidx(int shell, int k);

// Overlap of shell i of A (l = i - 1) and shell j of B for |m| = mp1 - 1 in
// the local frame, by the general expansion; 0 when an exponent is not
// positive.
double semstoov(int na, int nb, int i, int j, int mp1, double zeta_a, double zeta_b, double r);

// b[k] = integral over t from -1 to 1 of t^k exp(-x t), k = 0..12.
void sembfix(double x, double* b);

// The s and p local overlaps of two atoms of principal quantum numbers 1
// or 2 by closed expressions (s cleared first); third-row atoms by the
// general expansion.
void semovsp(int za, double zsa, double zpa, double r, int zb, double zsb, double zpb, SemLocalOv& s);

// The auxiliary integrals of one exponent pair of the closed forms: atom 1
// is the atom of the smaller atomic number (A on a tie), e1 its exponent;
// a[k] of alpha = r (e1 + e2) / 2 and b[k] of beta = r (e2 - e1) / 2, k =
// 0..kmax with kmax = icase + 1 for cases 1 to 3 and icase for 4 to 6; r in
// bohr.
struct SemAbWork {
  bool a_first;  // atom 1 is A
  int kmax;
  double a[7], b[7];
};
void semabint(double ea, double eb, int za, int zb, double r, int icase, SemAbWork& w);

// a[k] = integral over t from 1 to infinity of t^k exp(-x t), k = 0..kmax.
void semaint(double x, int kmax, double* a);
// b[k] as sembfix for k = 0..kmax, by the scheme of the closed forms.
void sembint(double x, int kmax, double* b);

}  // namespace xal
