// Pseudopotential integrals of primitive pairs, their transfer onto the
// Cartesian components of two shells, contraction and spherical
// transformation. Used by the integral matrix driver and by the
// pseudopotential derivative codes.
//
// Shell components follow the exponent table kPspExp (d xx yy zz xy xz yz,
// f and higher lexicographic, x before y before z; L: s x y z).
#pragma once
#include <array>

#include "ecp/pspwork.h"

namespace xal {

// The potential of one centre from its first (local) radial term on:
// r-powers, exponents, coefficients; nloc local terms, then nterm[l] terms
// of projector l = 0..Lsl (Lsl < 0: none).
struct PspCentre {
  int Lsl = -1;
  const int* nr = nullptr;
  const double* zeta = nullptr;
  const double* d = nullptr;
  int nloc = 0;
  const int* nterm = nullptr;
};

// Shell-type tables by type code 1..13 (index 0 unused): class, highest
// power l, Cartesian components, first entry of the exponent table
// (1-based), spherical flag.
struct PspShellType {
  int cls, l, nc, first;
  bool spherical;
};
extern const PspShellType kPspType[14];
// 88 exponent triples (ex, ey, ez), classes s, p, L, d, f, g, h, i.
extern const std::array<std::array<int, 3>, 88> kPspExp;

// Adds c_a c_b pi^(-3/2) times the pseudopotential integrals of the
// primitive pair (alpha_a at A, alpha_b at B) over centre C, for monomials
// (x - Cx)^ia .. about C, into T(ia, ja, ka, ib, jb, kb) (ia.. <= la, ib..
// <= lb, first index fastest). dA = C - A, dB = C - B; E0 = alpha_a |dA|^2 +
// alpha_b |dB|^2; t the neglect threshold (> 0). flag is set when a radial
// routine ran. Y1: (la + lb + 1)^2 and (la + Lsl + 1)^2 reals, Y2 (lb + Lsl
// + 1)^2, radwork (la+lb+1)(max(la,lb)+Lsl+1)^2 and at least (la+lb+1)^2.
// F: the monomial table of bound Lt.
void pspprim(double alpha_a, double ca, double alpha_b, double cb, const PspCentre& c,
             const double dA[3], const double dB[3], int la, int lb, int Lt, double* Y1,
             double* Y2, const double* F, double* radwork, double E0, double t, double* T,
             bool& flag, PspWork& w);

// Powers of the six components v = dA, dB (x, y, z each): P[v][0..n]; lim
// 0 for a non-zero component, n for an exact zero (then P = 1, 0, 0 and the
// rest untouched).
void pspxyzpw(const double dA[3], const double dB[3], int n, int limA[3], int limB[3],
              double* P[6]);

// Binomial re-expansion of T (bounds d[0..5]) about A and B for the
// exponents e[0..5] (ax, ay, az, bx, by, bz), summation lower limits lo[0..5]
// and power tables P[6]; value assigned.
void pspaccum(const int e[6], const int lo[6], double* const P[6], const int d[6],
              const double* T, double& value);

// One shell of a pair as the case routines see it.
struct PspShell {
  int type = 1, l = 0, nc = 1, np = 1, p0 = 0, ngc = 1, nfun = 1;
  const std::array<int, 3>* ex = nullptr;  // its first exponent triple
  const double* coef = nullptr;  // normalised coefficients (contracted on the fly)
  bool onfly = false;
};

// The primitive pairs of two shells over one centre, into the destination
// block D (p, q, a, b) (first index fastest; extents np or 1 for a shell
// contracted on the fly). One routine for the four cases: psppair (neither
// on the fly), psppairi, psppairj, psppairij.
struct PspPairArgs {
  const double* basdat;  // primitive records, 13 reals each
  const PspShell* si;
  const PspShell* sj;
  const PspCentre* centre;
  double* const* P;  // six power tables
  const int* limA;
  const int* limB;
  int lpw, Lt;
  double *Y1, *Y2;
  const double* F;
  double* radwork;
  double* T;
  double t, E0max;
  double dA[3], dB[3];
  double dA2, dB2;
  double* D;
  PspWork* w;
};
void psppair(PspPairArgs& a);

// Contraction of the primitive block P (ncomp, np_i, np_j, nc_i, nc_j) into
// K (ncomp, ngc_i, ngc_j, nc_i, nc_j), added; a shell contracted on the fly
// has extent 1 (pspcontrj: shell i, pspcontri: shell j).
void pspcontr(const PspShell& si, const PspShell& sj, const double* basdat, int ncomp,
              const double* P, double* K);
void pspcontri(const PspShell& si, const PspShell& sj, const double* basdat, int ncomp,
               const double* P, double* K);
void pspcontrj(const PspShell& si, const PspShell& sj, const double* basdat, int ncomp,
               const double* P, double* K);

// Spherical d, f, g, h (types 4, 6, 11, 12) of B (n, nc_i, nc_j) in place:
// the leading nfun components of a spherical side hold the spherical
// functions, the dimensions stay. scratch: n nc_i nc_j reals.
void pspsphtr(double* B, int n, const PspShell& si, const PspShell& sj, double* scratch);

// Work dimensions: Lps the largest projector l of the centres, lbas the
// largest shell l, nblk the largest max(np, ngc) nc over the shells.
void pspshmax(int npsp, int maxlpsp, int ncs, const int* inx, const double* ecpdat, int& Lps,
              int& lbas, int& nblk);

}  // namespace xal
