// The local MP2 amplitude iterations of the strong pairs: pseudo-canonical
// domain orbitals, amplitude updates, pair energies, the residual with its
// coupling kernels and the iteration driver.
//
// Orbital and pair numbers are 1-based (pairs (i, j), i >= j, in the order
// i = 1..ncorr, j = 1..i); matrices are by columns; domain lists hold
// 1-based function numbers.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mp2/local/lmpfiles.h"

namespace xal {

// Orbitals of a domain: n x m (column k the k-th orbital over the domain
// functions), m energies ascending.
// smin: the domain overlap's lowest eigenvalue (lmdomorb).
struct LmpOrbs {
  int n = 0, m = 0;
  std::vector<double> c, eps;
  double smin = 1.0;
};

// X = S^(-1/2) of the n x n overlap S (square); returns the lowest
// eigenvalue. One below 1e-7 prints the warning (lmsmwarn); one not above
// zero stops naming `what`.
double lmsmhalf(const double* S, double* X, int n, const std::string& what);
void lmsmwarn(double smin);

// Symmetric orthogonalisation of the domain (list(1..n)) of the ld x ld
// overlap S and Fock matrix F, then the eigenvectors of X F X.
LmpOrbs lmdomorb(const double* S, const double* F, int ld, std::span<const std::int16_t> list, int n,
                 const std::string& what);
// The keep-redundant form: overlap eigenvectors below 1e-6 dropped
// (counted in dropped), m <= n orbitals.
LmpOrbs lmdomorbr(const double* S, const double* F, int ld, std::span<const std::int16_t> list, int n, int& dropped);

// R (n x n) := C dT C^T with dT(a,b) = -(C^T R C)(a,b) / (eps(a) + eps(b) + shift),
// shift = -f(ii) - f(jj); returns the largest |dT| (pseudo-canonical basis).
// A zero denominator stops naming the pair (i, j).
double lmupdsq(std::vector<double>& R, const LmpOrbs& o, double shift, int i, int j);
inline double lmupdre(std::vector<double>& R, const LmpOrbs& o, double shift, int i, int j) {
  return lmupdsq(R, o, shift, i, j);
}

// The weak-pair update: R (ni x nj) := Ci dT Cj^T with
// dT(a,b) = -2 (Ci^T R Cj)(a,b) / (ei(a) + ej(b) + shift); returns the
// largest |dT|. A zero denominator stops naming the pair. A weak block
// so holds W = 2T (the contravariant amplitude 2T - T' of a distant pair,
// whose exchange part T' vanishes on its domains).
double pairorbs(std::vector<double>& R, const LmpOrbs& oi, const LmpOrbs& oj, double shift, int i, int j);
// The weak pair energy 4 sum K T = 2 sum K(l) W(l) over k elements
// (W = 2T the weak block).
double pairdot4(const double* K, const double* T, int k);

// A(a,b) := A(a,b) - A(b,a)/2 (n x n).
void lmaddtr(double* A, int n);
double lmddot(const double* x, const double* y, int k);
// The pair energy 2 (2 - delta_ij) sum K(a,b) (T(a,b) - T(b,a)/2) of pair
// number p; K is replaced by K - K^T/2. Below -0.5 or above 1e-7 the
// diagnostic block and a stop ("pener", "energy").
double pener(int p, int i, int j, double* K, const double* T, int n, std::int64_t off);

// A(r,c) := s sgn(funimg(op, list(r))) sgn(funimg(op, list(c))) A(r,c)
// (n x n), then transposed when trans. funimg as in lmsym.h; op 1-based.
void lmsymsgn(double* A, int n, std::span<const std::int16_t> list, const int* funimg, int op, int s, bool trans);

// The offsets of the strong pairs' blocks in the in-core store (images
// at the running offset, no space); returns the total length (+1).
// sizes: the domain size of each strong pair; pairuniq by strong number.
std::int64_t lmampdim(std::span<const int> sizes, std::span<const int> pairuniq, std::vector<std::int64_t>& off,
                      int iprint);

// Everything the iterations take from the set-up. Spans index by strong
// pair number - 1 unless said.
struct LmpIterArgs {
  int ncore = 0;  // the correlated orbital i is orbital ncore + i
  int nbas = 0, ncorr = 0, nstrong = 0, nnd = 0, iprint = 1;
  std::span<const std::int8_t> notstrong;  // ncorr x ncorr
  std::span<const int> pairorbi, pairorbj;  // by pair number (strong, then nstrong + w)
  std::span<const int> pairidx;             // ncorr x ncorr: pair number p
  std::span<const int> pairmap;             // strong number by p - 1
  std::span<const std::int16_t> domsiz, domlst;  // ncorr; nbas x ncorr
  std::span<const std::int16_t> ndsiz, ndlst;    // nnd; nbas x nnd
  std::span<const std::int16_t> ndnum;           // by strong number
  std::span<const int> pairmult;                 // two by pair number
  std::span<const int> pairuniq;                 // by pair number
  bool doweak = false;
  std::span<const std::int16_t> weaknum;         // ncorr x ncorr: w, 0 when not weak
  std::span<const std::int16_t> wdomsiz, wdomlst;  // ncorr; nbas x ncorr
  const int* funimg = nullptr;                   // 7 x nbas
  std::span<const int> orbimg;                   // ncorr x nsymop
  int nsymop = 0;
  double thresh = 3e-6, escf = 0.0, eneglect = 0.0;
  int nneglect = 0, nweak = 0;
  bool sinloop = false, unproj = false, ampcore = false, redremoved = true;
  std::span<const double> rinv;  // by pair number p - 1
  int munik = 0;
  LmpSeqFiles* kij = nullptr;  // open, with the records of the computed pairs
  LmpSeqFiles* orb = nullptr;  // open, empty
  double maxkij = kSeqFileWords;
  double maxtij = 2147000000.0;
  std::string prefix;  // scratch prefix of the amplitude files
  int maxiter = 20;
  double wfreeze = 5.0e-6;  // weak pairs freeze when EWEAK moves by at most this
};

// What the iterations found.
struct LmpIterResult {
  double estrong = 0.0, eweak = 0.0, ecorr = 0.0;
  int iterations = 0;
  bool converged = false;
};

// Reads "ovl", "fck", "floc" (and "sds" with unproj) from the matrix store
// and "eloc_rhf" from tape 4; prints the table, the pair energies and the
// summary on the output and the log.
LmpIterResult mp2iter(const LmpIterArgs& a);

}  // namespace xal
