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
              double* const P[6]);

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

// Coefficient of component a (0-based) of the primitive record rec in
// contraction g (0-based), times norm = (2 alpha)^(3/4): word 1 + g; an L
// shell (type 3): s word 2, p word 3.
inline double psp_coef(const double* rec, int type, int g, int a, double norm) {
  return norm * rec[type == 3 ? (a == 0 ? 1 : 2) : 1 + g];
}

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

// The pseudopotential data the basis module leaves, as views: the centre
// records ("iiecpdat", maxl + 6 integers each; also as the pool words that
// hold them) and the radial terms ("inrrad", "iarad", "icrad", "nradp" of
// them). maxl is "maxlpsp".
struct PspStore {
  int maxl = 6;
  const int* rec = nullptr;
  const double* ecpdat = nullptr;
  const int* nr = nullptr;
  const double* zeta = nullptr;
  const double* d = nullptr;
};
PspStore psp_store(int npsp);

// Shell s (1-based) of the shell table inx (12 integers a shell), with its
// primitives uncontracted (onfly false).
PspShell psp_shell(const int* inx, int s);

// Centre k (1-based): its potential c from its first radial term on, the
// projector term counts written to nterm (Lsl + 1 integers); returns the
// atom that carries it.
int psp_centre(const PspStore& s, int npsp, int k, int* nterm, PspCentre& c);

// Geometry of a centre C for the shells at A and B: a.dA = C - A, a.dB =
// C - B, the six power tables a.P cleared over 0..e and filled with their
// cut vectors limA, limB, a.dA2 = |C - A|^2, a.dB2 = |C - B|^2.
void psp_geometry(const double A[3], const double B[3], const double C[3], int e, int limA[3],
                  int limB[3], PspPairArgs& a);

// The arrays of one run over the shell pairs (the integral matrix or a
// derivative driver; one object per call): the pseudopotential data, the
// count array (Lsl + 1 integers), atoms, shells, primitives, the six power
// tables, the three work arrays of pspprim, the monomial table of bound Lt,
// the C-centred table D of a primitive pair and the fixed storage of
// pspprim.
struct PspHead {
  int npsp = 0, Lt = 0;
  PspStore store;
  int* nterm = nullptr;
  const double* xnuc = nullptr;
  const int* inx = nullptr;
  const double* basdat = nullptr;
  double* P[6] = {};
  double *Y1 = nullptr, *Y2 = nullptr, *radwork = nullptr, *F = nullptr, *D = nullptr;
  PspWork* w = nullptr;
};

// One shell pair: the shells (uncontracted), their atoms and positions,
// their first functions minus 1.
struct PspPairShells {
  PspShell si, sj;
  int atomA = 0, atomB = 0;
  const double* A = nullptr;
  const double* B = nullptr;
  int offi = 0, offj = 0;
  bool spherical = false;  // either shell
};
PspPairShells psp_pair_shells(const PspHead& h, int i, int j);

// Pair arguments for centre k (1-based) of the head with top power e: the
// potential into c (count array h.nterm), geometry (cut vectors into limA,
// limB), the head's tables, threshold t and bound E0max, destination dst.
// Returns the centre's atom.
int psp_pair_args(const PspHead& h, const PspPairShells& s, int k, int e, double t,
                  double E0max, double* dst, PspCentre& c, int limA[3], int limB[3],
                  PspPairArgs& a);

}  // namespace xal
