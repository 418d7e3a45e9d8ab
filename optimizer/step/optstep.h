// The optimizer's step machinery: steps in the Hessian eigenbasis (RFO,
// P-RFO with mode following, Newton-Raphson, the constrained P-RFO of the
// Lagrange methods), the bordered matrices, GDIIS, the convergence tests
// and step reports, eigenvalue and step-length control, fixed coordinates,
// the translation/rotation projection and the constraint terms of the
// Cartesian constrained steps. The mode selection SelMODES, the negative
// count NumNEG and the Hessian symmetrisation SymHESS are in optimizer.h.
//
// Conventions as in optimizer.h: every array is the caller's, indexed from
// 1 in the comments (element i at [i-1]); matrices by columns. V(N, N)
// holds eigenvectors as columns, the NS kept modes first with ascending
// eigenvalues B(1..NS). A Cartesian array has three entries per centre,
// the real atoms first, dummy atoms after them; Lagrange multipliers (or
// penalty values) follow the coordinates. Printing goes to the output unit
// ("iout"); "print level" is the optimizer's option. Nothing keeps state
// between calls: the caller keeps what lasts (mode-following reference,
// GDIIS history, oscillation history).
#pragma once
#include <span>
#include <string>

#include "optimizer/intcoords/optimizer.h"

namespace xal {

// ---------------------------------------------------------------------------
// Steps in the Hessian eigenbasis

// F(i) = V(:, i).G for the NS kept modes, then the step D(N): constrained
// P-RFO (CONFormD) when ncon > 0, else RFO (negreq 0) or P-RFO (negreq 1)
// by FormD, with a Newton-Raphson step when FormD fails and neg == negreq.
// mode, vmode: the followed mode and its eigenvector (in/out). B(1), B(2)
// may be rewritten by CONFormD. ierr 0, or -1 when no step was formed.
void FormSTEP(int ncyc, int ns, int n, int ncon, int neg, int negreq, int& mode, int iprnt,
              const double* V, double* B, const double* G, double* F, double* vmode, double* D,
              int& ierr);
// RFO (negreq 0) or P-RFO step from F over the kept modes; D = 0 and
// ierr -1 when the shift cannot be found or is inadmissible.
void FormD(int ncyc, int ns, int n, int negreq, int& mode, int iprnt, const double* V,
           const double* B, const double* F, double* vmode, double* D, int& ierr);
// D = -sum F(i)/B(i) V(:, i).
void NRSTEP(int ns, int n, const double* V, const double* B, const double* F, double* D);
// The mode to maximise along: `mode` in cycle 1, later the kept mode of
// largest |V(:, i).vmode| (ties to the lower index); vmode := its vector.
int ModeOVLP(int ncyc, int ns, int n, int mode, int iprnt, const double* V, double* vmode);

// ---------------------------------------------------------------------------
// Lagrange multipliers

// The partitioned step of a bordered Hessian: uphill along the ncon
// constraint modes (and one more mode for negreq > ncon), downhill along
// the rest. On the failure of the upper shift against B(IT+1), B(1) :=
// B(IT+1) and B(2) := the shift (for ScalHESS). ierr 0 or -1.
void CONFormD(int ncyc, int ns, int n, int ncon, int negreq, int& mode, int iprnt,
              const double* V, double* B, const double* F, double* vmode, double* D, int& ierr);
// Internal coordinates: x (n + 2 ncon: values, constraint values,
// multipliers), gint (n + ncon), cdev (ncon) deviations, icon (ncon) 1 for
// an active constraint; gaug (n + 2 nact): free gradient, constraint
// gradient plus multiplier, minus deviation, active constraints in order.
void AugGRAD(int n, int ncon, int nact, const int* icon, const double* cdev, const double* x,
             const double* gint, double* gaug);
// haug (m, m), m = n + 2 nact, from hint (n + ncon, n + ncon).
void AugHESS(int n, int ncon, int nact, const int* icon, const double* hint, double* haug);
// hlag (n + ncon, n + ncon) from H (n, n) and the constraint vectors C (n, ncon).
void LagHESS(int n, int ncon, const double* H, const double* C, double* hlag);

// The oscillation watch of the Cartesian Lagrange step. n = 3 nat + ncon;
// xc, xsave, dx, gc (n): on entry dx holds the last step; ehist (3),
// chist (ncon, 3) oldest first; icyc, nosc, losc the caller's counters.
// When the energy oscillates and a deviation above tolg changed sign
// twice, xc is interpolated for that constraint (losc true); dx := the
// change made (0 where nothing was interpolated).
void ChkOSCIL(int& icyc, int n, int ncon, const int* ictyp, const int* ic, int iprnt, double tolg,
              double ec, double* xc, double* xsave, double* dx, const double* gc, double* ehist,
              double* chist, int& nosc, bool& losc);

// ---------------------------------------------------------------------------
// GDIIS

// History xstr, gstr (n, maxdiis) of points and gradients, ndiis of them
// (in/out). hinv (n, n), bmat ((maxdiis+1)^2), e (n, maxdiis), coef
// (maxdiis + 1), xw, gw (n): work. With ndiis > 1 on return d (n) is the
// GDIIS step; otherwise d is untouched and the caller forms the step.
void GDIIS(int ns, int n, int maxdiis, int& ndiis, int iprnt, const double* V, const double* B,
           double* hinv, const double* xc, const double* g, double* xstr, double* gstr,
           double* bmat, double* e, double* coef, double* xw, double* gw, double* d);

// ---------------------------------------------------------------------------
// Convergence tests (max |g| < tolg and (max |d| < told or |de| < tole) and
// neg == negreq), with the tables at print levels 2 and 3

// Cartesian: nat atoms, symbols (8 characters), xc, d, g (3 nat).
void CnvCART(int nat, std::span<const std::string> symbols, const double* xc, const double* d,
             const double* g, double ec, double eold, int iprnt, double tolg, double told,
             double tole, int neg, int negreq, bool& cnvgd);
// Cartesian with ncon multipliers after the 3 natc coordinates of xc, d, g.
void CnvCON(int nat, int natc, int ncon, std::span<const std::string> symbols, const double* xc,
            const double* d, const double* g, double ec, double eold, int iprnt, double tolg,
            double told, double tole, int neg, int negreq, bool& cnvgd);
// ns internal coordinates.
void CnvPARM(int ns, const double* xint, const double* d, const double* g, double ec, double eold,
             int iprnt, double tolg, double told, double tole, int neg, int negreq, bool& cnvgd);
// ns coordinates, then for the k-th of the nact active constraints (icon)
// components ns + k (its coordinate) and ns + nact + k (its multiplier) of
// d and g; xint (ns + 2 ncon): values, constraint values, multipliers.
void CnvINT(int ns, int ncon, int nact, const int* icon, const double* xint, const double* d,
            const double* g, double ec, double eold, int iprnt, double tolg, double told,
            double tole, int neg, int negreq, bool& cnvgd);

// ---------------------------------------------------------------------------
// Eigenvalue and step control

// Raises magnitudes below eigmin and lowers those above eigmax (ascending
// B(1..ns)), with a warning for each.
void LimEIGV(int ns, double eigmin, double eigmax, double* B);
// Scales D (n) down to length dmax.
void ScalSTEP(int n, double dmax, int iprnt, double* D);
// After a failed step: undoes an earlier scaling (scale != 1), or scales
// H (n x n values) by 2 B(2)/B(1) when B(1) >= 0.001, B(2) >= 0 and the
// factor is at most 5 (scale := the factor).
void ScalHESS(int n, int iprnt, const double* B, double* H, double& scale);

// ---------------------------------------------------------------------------
// Fixed coordinates and the translation/rotation projection

// Flags ifix(n): 0 free, 1 fixed, any other value a coordinate without an
// entry. gr (nvar), hr (nvar, nvar): the free part of g and H (hr not with
// gonly). A free count other than nvar stops the run (errstop 9).
void RmFIX(int n, const int* ifix, const double* g, const double* H, bool gonly, int nvar,
           double* gr, double* hr);
// The full step and gradient (ncoor = 3 (natoms + ndum)) from the compact
// ones, 0 at fixed coordinates; along each axis on which no real-atom
// coordinate is fixed, the real atoms' mean step is removed from every
// centre's step.
void ExpFIX(int natoms, int ndum, int ncoor, const int* ifix, const double* dr, const double* gr,
            double* d, double* g);
// Zeroes the fixed entries of v1, v2 (n) and the fixed rows and columns of H.
void ZapFIX(int n, const int* ifix, double* v1, double* v2, double* H);
// H (3 natoms)^2 := P H P, P = 1 - the translations (iproj 1) or
// translations and rotations (iproj 2) about the principal axes of the
// unweighted centred coordinates; any other iproj leaves P = 1. xc is not
// changed. P (3N, 3N) holds the projector on return; W needs 3N max(3N, 6).
void ProjTRO(int natoms, const double* xc, int iproj, int iprnt, double* P, double* W, double* H);
// The six unit translation and rotation vectors V (3 natoms, 6) of the
// centred coordinates xc about the axes (3, 3) (columns); a vector of
// squared length up to 1e-8 is left as it is.
void TRVEC(int natoms, const double* xc, const double* axes, double* V);
// The leading m x m block of A (leading dimension lda) into B (ldb).
void CpyMAT(int m, int lda, int ldb, const double* A, double* B);

// ---------------------------------------------------------------------------
// Constraint terms of the Cartesian constrained steps

// Distance, angle and dihedral constraints (ictyp, rcon, ic(4, ncon) in
// constraint order) at xc (3 nat + ncon): bcon (3 nat, ncon) the negative
// derivatives (dihedral: sgn(tau) dcos(tau)/dx), the residual target minus
// value into g(3 nat + i) (mode 1, Lagrange) or 10 times it into xc(3 nat +
// i) (mode 2, penalty), then g(1..3 nat) += sum xc(3 nat + i) bcon(:, i).
void ConGRAD(int nat, int ncon, int mode, const int* ictyp, const double* rcon, const int* ic,
             double* xc, double* g, double* bcon);
// H (3 nat)^2 += the multipliers (or penalty values) xc(3 nat + i) times
// the derivative of bcon(:, i); mode 2 also adds 10 bcon bcon^T. w1, w2
// (3 nat) work; xc is displaced and restored exactly.
void ConHESS(int nat, int ncon, int mode, const int* ictyp, const int* ic, double* xc,
             const double* bcon, double* w1, double* w2, double* H);
// Deviations target minus value of the constraints at xc (composites
// skipped); ifl 1 where beyond tol. Compacted over the constraints with
// iskip 0 (ifl, dev), deviations capped at 0.3 with a warning; notsat when
// any constraint was flagged.
void ChkCONS(int natoms, int ncon, const double* xc, const int* ictyp, const double* rcon,
             const int* ic, const int* iskip, double tol, int iprnt, int* ifl, double* dev,
             bool& notsat);
// Puts the nconx constraint modes of a bordered Hessian (n = nx + the
// multiplier rows) first among its nneg negative modes, the other negative
// modes after them. we (n), wv (n, n), indx (n), ifl (n - nx) work.
void ConMODES(int nx, int nconx, int n, int nneg, double* eig, double* V, int iprnt, double* we,
              double* wv, int* indx, int* ifl);

// ---------------------------------------------------------------------------
// Shared by the step routines

// The cycle summary: on the output at print level 1, always on the log
// (flushed): " ** Cycle " I4 "  Energy " F16.9 "   RMSG " F8.5 "   RMSD "
// F8.5 " **" after an empty line.
void cycle_summary(int ncyc, double energy, double rmsg, double rmsd, int iprnt);

}  // namespace xal
