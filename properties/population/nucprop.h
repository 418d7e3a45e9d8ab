// Properties at the nuclei: charge and spin density by the delta-function
// and the Rassolov-Chipman methods, and electric field gradients.
//
// Atom numbers are 1-based. Orbital sets are orbital-major: C(k, mu) at
// C[(k-1) + norb(mu-1)]. Densities Q(N, 2) (and S(N, 2)): column 1 the
// delta-function value, column 2 the Rassolov-Chipman value. Field-gradient
// records hold 9 reals per atom, words 1-6 the packed xx, xy, yy, xz, yz,
// zz (off-diagonals without the factor 3).
#pragma once

namespace xal {

struct NucMolecule {
  int natoms = 0;
  const double* xyz = nullptr;  // 3 x natoms, bohr
  const int* ian = nullptr;     // atomic numbers
  const double* zq = nullptr;   // nuclear charges
};

struct NucBasis {
  int nbf = 0, ncs = 0;
  const double* basdat = nullptr;   // 13 reals per primitive
  const int* inx = nullptr;         // 12 integers per shell
  const double* prinorm = nullptr;  // PrimNorm
  const double* expmin = nullptr;   // AtMinExp
};

struct NucSymmetry {
  int nsym = 0, ngener = 0;
  const int* codes = nullptr;  // operation codes
  const int* nupr = nullptr;   // atom images, natoms per operation
};

// Becke partition data and the 1130 Lebedev directions of GridSetup; the
// radial arrays (at least 400 reals each) are filled by the kernels.
struct NucGrid {
  const double* rdist = nullptr;
  const double* aij = nullptr;
  const double* xleb = nullptr;
  const double* wleb = nullptr;
  double* rr = nullptr;
  double* wr = nullptr;
};

struct NucOptions {
  int iprint = 1, nrad = 0, nang = 0, lmax = 4;
  double fact = 1.25, radf = 0.35, thresh = 1.0e-12;
};

// One occupied orbital set: coefficients, characters (norb x 7, by code)
// and the projection array C(norb, 0:lmax, -lmax:lmax).
struct NucOrbSet {
  int norb = 0;
  const double* C = nullptr;
  const int* chars = nullptr;
  double* proj = nullptr;
};

// The orbitals at one point. The kernels evaluate the basis through AOGrad
// or AOVal and the orbitals through DPhiPt; a test hands an analytic source.
class NucOrbitals {
 public:
  virtual ~NucOrbitals() = default;
  // What at_point prepares: all values unscreened (the delta-function
  // method), screened values, screened values and gradients.
  enum class Need { Delta, Values, Gradients };
  // The point at which values (and gradients) are wanted next.
  virtual void at_point(const double* p, Need need) = 0;
  // psi(norb) of set s (0 alpha or closed, 1 beta); returns sum psi^2.
  virtual double values(int s, double* psi) = 0;
  // Gradients of set s: three blocks of norb values (d/dx, d/dy, d/dz).
  virtual void gradients(int s, double* g) = 0;
};

// Lebedev level of the density kernels (nang 0: level 4) and the radial
// grid both kernels use: nrad >= 1 as given, else trunc(fact 50 c) by row;
// at most 400.
int nuc_level(int nang);
int nuc_nrad(int nrad, double fact, int z);
// Rassolov-Chipman radius of atomic number z (0 for z <= 0).
double rc_lambda(int z, double radf);

// Work of the density kernels (reals) for the sets' orbital counts.
long long nucspin_work(int natoms, int nbf, int na, int nb, bool open);
long long nucefg_work(int natoms, int nbf, int na);

// Delta-function densities at nucleus A: rho = Pa + Pb, sigma = Pa - Pb
// (closed: rho = 2 Pa); work of nbf + 4 reals used by the basis source.
void DeltaDenU(int A, const NucMolecule& mol, NucOrbitals& src, int na, int nb, double* psi,
               double& rho, double& sigma);
void DeltaDenC(int A, const NucMolecule& mol, NucOrbitals& src, int nocc, double* psi,
               double& rho);

// Adds w Y(l, m) psi_k to C(k, l, m); with site codes, only components whose
// parity under every listed code matches the orbital's character.
void YlmProj(int norb, int lmax, double w, int count, const int* list, const int* chars,
             const double* Y, const double* psi, double* proj);
// s_k = u . grad psi_k for the direction (cosTheta, phi); returns sum s_k^2.
double RadDerSq(int norb, double cost, double phi, const double* grad, double* s);

// Parity (+1 even, -1 odd) of Y(l, m) under operation code t.
int ylm_parity(int t, int l, int m);

// Densities at atom A. open: charge Q and spin S from alpha and beta sets;
// closed: Q from one doubly occupied set (beta and S not read). ylm holds
// (lmax+1)(2lmax+1) reals; work nfree reals (nucspin_work). src replaces
// the basis evaluation (tests); nullptr in production.
void NucSPINU(int A, const NucMolecule& mol, const NucBasis& bas, const NucSymmetry& sym,
              const NucOptions& opt, const NucGrid& grid, const NucOrbSet& alpha,
              const NucOrbSet& beta, double* ylm, long long nfree, double* work, double* Q,
              double* S, NucOrbitals* src = nullptr);
void NucSPINC(int A, const NucMolecule& mol, const NucBasis& bas, const NucSymmetry& sym,
              const NucOptions& opt, const NucGrid& grid, const NucOrbSet& occ, double* ylm,
              long long nfree, double* work, double* Q, NucOrbitals* src = nullptr);

// Field gradients from the grid of atom A at every nucleus of list (nlist
// atoms, 1-based), then the nuclear term at A subtracted from A's record.
// closed (lowest bit of shell): rho = 2 rho_alpha, else rho_alpha + rho_beta.
// mapping: the RadGrid scheme. work nfree reals (nucefg_work).
void NucEFGC(int A, const NucMolecule& mol, const NucBasis& bas, int nlist, const int* list,
             const NucOptions& opt, int mapping, const NucGrid& grid, int shell, int na,
             const double* Ca, int nb, const double* Cb, long long nfree, double* work,
             double* efg, NucOrbitals* src = nullptr);
// T(6) = sum_{i != A} Z_i (3 d d - d^2 1) / d^5, d = R_A - R_i, packed as
// above (off-diagonals d_i d_j Z / d^5).
void EFGNuc(int A, int natoms, const double* xyz, const double* zq, double* T);

}  // namespace xal
