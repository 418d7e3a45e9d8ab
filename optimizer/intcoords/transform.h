// One optimisation cycle in delocalised internal coordinates: the inverses
// of the B-matrix, model and transformed Hessians, Hessian updates, the
// primitive-space check, constraint vectors, the iterative internal
// gradient, the Hessian transformations, the forward transformation
// GetINT and the back-transformation GetCART.
//
// Conventions as in optimizer.h: atoms 1..N in arguments and messages,
// x(3, N) in bohr, every matrix by columns. np = prim.np primitives, nd
// optimisation coordinates. U(np, nd) has leading dimension np, column k
// the coefficients of coordinate k. B(3N, nd) of the coordinates holds in
// column k the derivatives of coordinate k (the transposed Wilson matrix
// W = B^T); B+ (3N, nd) is its right inverse B (B^T B)^-1, so W B+ = 1.
//
// The caller owns every array; a routine that takes `free` and `work`
// checks its need against both and stops the run (memneed, errstopi)
// when they are short. Apart from the run-wide threshold below, nothing
// keeps state between calls. Printing goes to the output unit ("iout")
// unless a routine says unit 6.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "optimizer/intcoords/optimizer.h"

namespace xal {

// ---------------------------------------------------------------------------
// Run-wide state of the forward transformation

// The symmetry threshold of GetINT: 1e-7 when the program starts, lowered
// to 1e-9 by the first GetINT call that transforms a Cartesian Hessian and
// never raised again in the run (it is not part of the optimizer's
// checkpoint).
struct IntcRunState {
  double thrsh = 1e-7;
};
IntcRunState& intc_run_state();
// Back to the load-time values (the per-test reset).
void intc_reset();

// Hessian sources of GetINT.
enum HessSource : int {
  kHessCart = 0,      // transform the Cartesian Hessian
  kHessDefault = -1,  // default force constants
  kHessUnit = -2,     // unit matrix
  kHessUpdate = 1,    // update the previous Hessian
};

// ---------------------------------------------------------------------------
// Inverses of the B-matrix

// B+ (3N, nd) of B(3N, nd); G(nd, nd) work, Ginv(nd, nd) = (B^T B)^-1.
// ierr -1 when B^T B is singular (nd 1: below 1e-5; more: a zero row in the
// LU decomposition); B+ is then not formed. Prints B+ at level 7.
void BINVERT(int N, int nd, int iprnt, const double* B, double* G, double* Ginv, double* Bp,
             int& ierr);
// Generalized inverse G- B^T (np, 3N) of the primitive B-matrix, G = B^T B
// over all primitives of the list (weights 1 for the build, the list's own
// weights restored afterwards; wgt (np) holds them meanwhile). Bprim (3N,
// np), work (np, np), eig (np), G (np, np) are work. ierr -1 when the
// B-matrix or the diagonalisation fails or G has not np - (3N - 6) zero
// eigenvalues (|lambda| <= 1e-7). Printing on unit 6.
void GenINV(int N, const double* x, primint& prim, int iprnt, double* Bprim, double* work,
            double* wgt, double* eig, double* G, double* result, int& ierr);
// s(j) = sum_i A(i, j) q(i), j = 1..n (A is m x n); n <= 0 leaves s.
void AtxVEC(int m, int n, const double* q, const double* A, double* s);
// C (n, n) = A^T H A with H (m, m), A (m, n); W (n, m) work.
void CongTR(int n, int m, const double* H, const double* A, double* W, double* C);

// ---------------------------------------------------------------------------
// Model Hessians and the primitive Hessian

// Default force constant of a primitive (hartree/bohr^2, hartree/rad^2)
// from its type, atoms, the atomic numbers ian(N) (0 a dummy) and x. A
// non-zero itors gives every torsion 0.045. A torsion about a bond to an
// atom outside 1..92 takes the reference length 0, as a dummy atom does.
double DefFCON(int type, int a, int b, int c, int d, int itors, const int* ian, const double* x);
// H (nd, nd) = U^T diag(DefFCON) U; diag (np) work.
void DefHESI(int nd, const primint& prim, int itors, const double* x, const int* ian, double* diag,
             const double* U, double* H);
// Hp (np, np) = diag(DefFCON).
void DefHPRIM(const primint& prim, int itors, const double* x, const int* ian, double* Hp);
// Hp (np, np) = Ginv Hx Ginv^T with Ginv (np, n3) from GenINV; W (np, n3) work.
void HesC2PRIM(int n3, int np, const double* Hx, const double* Ginv, int iprnt, double* W,
               double* Hp);
// Repairs Hq (nd, nd) from a partial Cartesian Hessian Hx (3N, 3N): atoms
// whose diagonal block is the unit matrix give default constants to the
// primitives that contain them. iat (N), icov (np) integer work; W (np,
// nd), Hp (np, np) work.
void HesPRIM(int N, const int* ian, const double* x, int nd, const double* Hx, int iprnt,
             const primint& prim, const double* U, int* iat, int* icov, double* W, double* Hp,
             double* Hq);

// ---------------------------------------------------------------------------
// Primitive-space change check and Hessian update

// Compares the tails (after np0) of the old and the new primitive list by
// their first two atoms, both taken in ascending (first, second) order:
// map entries 0 kept, -1 dropped, +1 new (nmap of them, at most old.np +
// cur.np - np0; a shorter map stops the run). Prints whether the space
// changed. old.np plus the sum of the map must be cur.np (else stop 9).
void ChkPRIMSP(int np0, const primint& old, const primint& cur, bool& changed, int& nmap,
               std::span<int> map);
// One update of the symmetric H (n, n) from the step dx and the gradients
// g (now) and g0 (before). icode 0 none, 1 Murtagh-Sargent, 2 Powell, 3
// their mixture, 4 BFGS, 5 BFGS skipped at negative curvature, any other
// value BFGS. v, r (n) work. H stays exactly symmetric.
void UpdHESS(int n, int icode, int iprnt, const double* dx, const double* g, const double* g0,
             double* v, double* r, double* H);
// Primitive-space vectors: goldp = U0 gold and dqp = U0 dqold (np0 each,
// U0 (np0, nd)), gp = U g (np).
void PrimUPDV(int nd, int np, int np0, const double* gold, const double* dqold, const double* g,
              const double* U, const double* U0, double* goldp, double* dqp, double* gp);
// Moves goldp, dqp (np0 -> np entries) and the primitive Hessian Hp (np0 x
// np0 -> np x np, in place) onto the new list by the map of ChkPRIMSP. A new
// primitive gets the diagonal 1.0 after a unit start (iunit 1), else 0.2,
// and zero gradient and step (gp too). goldp, dqp, gp hold max(np, np0);
// Hp holds max(np, np0)^2; c1, c2 (np0) and M (np0, np) work.
void RemapPRIM(int np, int np0, int nmap, int iunit, const int* map, double* c1, double* c2,
               double* M, double* goldp, double* dqp, double* Hp, double* gp);

// ---------------------------------------------------------------------------
// Constraint vectors

// Constraint vectors C (np, ncon) over the primitives (iprim(ncon): the
// primitive of a simple constraint, 0 for a composite whose ncomp
// components with weights wcomp sit on the primitives iprimc) and their
// projections P (np, ncon) on the span of U (np, nd); duplicates merged
// (map: +-column of the merged vector), nconx distinct ones, C normalised.
void ConVECS(int nd, int np, int ncon, std::span<const int> iprim, std::span<const int> ncomp,
             std::span<const double> wcomp, std::span<const int> iprimc, const double* U,
             double thrsh, int iprnt, int* map, int& nconx, double* C, double* P);
// New coordinate set around the nconx constraint vectors: U (np, nd) gets
// the nact active coordinates first, then the independent constraint
// vectors (nconx out). P (np, max(nd, nconx)) work; map (nconx) the
// elimination marks. ierr -1 when the new set does not have nd members.
void SchmCONS(int nd, int np, int& nconx, double* C, double thrsh, int iprnt, double* P,
              int& nact, int* map, double* U, int& ierr);

// ---------------------------------------------------------------------------
// Internal gradient

// gq (nd) solving (B^T B) gq = B^T gx by Jacobi-preconditioned conjugate
// gradients. T (nd, 3N), rhs, d (nd) and wv (4 nd + 3N) work. ierr -1 on
// a zero column of B (before any iteration) or past 999 iterations.
void IterGRAD(int N, int nd, const double* B, const double* gx, int iprnt, double* T, double* rhs,
              double* d, double* wv, double* gq, int& ierr);
// The iteration itself: x (nd) the start vector, then the solution;
// T = B^T; b the right-hand side; d the preconditioner.
void CONJUGATE(int N, int nd, const double* B, const double* T, const double* b, const double* d,
               double* x, double tol, int maxit, int iprnt, double* wv, int& ierr);

// ---------------------------------------------------------------------------
// Hessian transformations (idtyp 1: with the derivative of B contracted
// with the gradient g, by central differences of 5e-4 bohr)

// S (3N, nd) = BP (3N, np) U.
void DelBPRIM(int N, int np, int nd, const double* U, const double* BP, double* S);
// Hq (nd, nd) = B+^T (Hx - D) B+; Hx holds Hx - D afterwards (idtyp 1). x is
// moved and restored exactly. BP (3N, np), Sp, Sm (3N, nd) work. A
// primitive that fails stops the run (errstop 9).
void HesC2INT(int N, int nd, int idtyp, int iprnt, double* x, const double* g, double* Hx,
              primint& prim, double bskal, const double* U, const double* Bp, double* BP,
              double* Sp, double* Sm, double* Hq);
// Hx (3N, 3N) = B Hq B^T (+ D); a diagonal element below 1e-8 becomes 1.
// BP (3N, np), S, Sm (3N, nd), T, Bd (nd, 3N) work; BP may share with Bd
// and S with T.
void HesINT2C(int N, int nd, int idtyp, int iprnt, double* x, const double* g, const double* Hq,
              primint& prim, double bskal, const double* U, double* BP, double* S, double* Sm,
              double* T, double* Bd, double* Hx);

// ---------------------------------------------------------------------------
// Forward transformation

// Gradient gq, values q and Hessian Hq of the optimisation coordinates at
// x from the Cartesian gradient gx and Hessian Hx (3N, 3N):
//   ncyc       cycle of the optimisation (1 first)
//   symbols    N atomic symbols; pgrp the point group ("c*v ", "d*h " linear)
//   x          (3N) moved and restored exactly by the derivative term
//   nd         in: expected coordinates, out: coordinates found
//   con        the constraints (ncon, iprim, ncomp, wcomp, iprimc by ConPRIM)
//   map        (ncon) out: duplicate map of the constraints
//   nconx      in/out: constraint vectors imposed; the torsion switch
//   skiphess   true: no Hessian part (with iregen >= 0)
//   ihess      HessSource; 0 afterwards when the Hessian part ran
//   iupdat     update code (UpdHESS); idtyp the derivative switch
//   prim       the primitive list (np may shrink on the first cycle)
//   npold      np of the previous cycle; nmap, pmap, pchanged: ChkPRIMSP
//   iregen     0 fixed coordinates, 1 or 2 regenerated every cycle (the
//              Hessian then carried over the primitives in Hp (np, np))
//   bskal      inverse-distance scale; nact out: active coordinates
//   U          (np, nd columns dimensioned for the largest count) in/out
//   pval       (np) out: primitive values; Uold (npold, nd) previous U
//   ielim      -1: drop primitives of zero weight on the first cycle
//   iunit      out: 1 when the primitive Hessian starts as a unit matrix
//   gold, dqold (nd) previous gradient and step; q, gq (nd), Hq (nd, nd)
//   free, work the work array (reals); ierr 0, or the failing flag of
//              IterGRAD or SchmCONS.
void GetINT(int ncyc, int N, std::span<const std::string> symbols, double* x,
            std::string_view pgrp, int& nd, const conrec& con, std::span<int> map, int& nconx,
            bool skiphess, int iprnt, int& ihess, int iupdat, int idtyp, const double* gx,
            double* Hx, primint& prim, int npold, int nmap, const int* pmap, bool pchanged,
            int iregen, double bskal, int& nact, double* U, double* pval, double* Hp,
            const double* Uold, int ielim, int& iunit, const double* gold, const double* dqold,
            double* q, double* gq, double* Hq, std::int64_t free, double* work, int& ierr);
// Keeps the coordinates of a new set whose gradient component exceeds
// thrsh (moving U, q, g and, for ihess 0, the columns of Bp (3N, ndf));
// nd in: expected count, out: count kept.
void ElimSYM(int np, int ndf, int& nd, int n3, double thrsh, int iprnt, double* U, double* g,
             double* q, int ihess, double* Bp);
// wt(p) = sum over the nact active columns of U(p, k)^2 (0 below 1e-7);
// a primitive of weight 0 that carries a constraint vector gets 1.
void PrimWGT(int np, int nact, int nconx, int iprnt, const double* U, double* wt);
// Drops the primitives of weight below thrsh (their rows of U, which is
// stored again with the new np as leading dimension, and of pval when
// given) and reports the counts by type.
void ElimPRIM(int nd, primint& prim, double thrsh, int iprnt, double* U, double* pval);

// ---------------------------------------------------------------------------
// Back-transformation

// Cartesians x (in/out) whose coordinate values U^T p(x) equal the target
// qstar (nd), from the step dq (nd) that led to it, by iterating x += B+
// (qstar - q) with symmetrisation (ntrans operations trans(3, 3, ntrans),
// images neq(N, ntrans)); the step is halved when the deviation grows.
// f out: the step factor (qstar and dq then hold the reduced step). work:
// 3N + 3 nd + 2 np + 2 np (3N + np) reals. ierr 0, -1 past 31 B
// evaluations, or the flag of a failed inversion after a halving.
void GetCART(int N, int nd, double* qstar, double* dq, primint& prim, const double* U, int ntrans,
             const double* trans, const int* neq, double bskal, int iprnt, double& f, double* x,
             std::int64_t free, double* work, int& ierr);
// Maximum and RMS of qt - qe (n); conv when the maximum is below thr.
void IntDEV(int ncyc, int n, const double* qt, const double* qe, double thr, int iprnt,
            double& rms, bool& conv);
// x += B+ (qt - q).
void UpdCART(int N, int nd, const double* Bp, const double* qt, const double* q, double* x);
// xold := xnew - xold (n), its length printed at level 2.
void DispPREV(int n, int iprnt, const double* xnew, double* xold);

}  // namespace xal
