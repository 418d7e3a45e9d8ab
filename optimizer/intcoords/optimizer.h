// Geometry optimizer: internal coordinates (primitives, B-matrices,
// delocalised coordinates and their generation), the readers of the
// optimizer's options file, the symmetrisation of a Cartesian Hessian and
// the selection of Hessian modes. The services it shares with the geometry
// input live in the folders below it and are included here: the Hessian
// file reader RdHESS (jobfiles/derivfiles.h), the Hessian rotation RotHESS
// and the frame test ChkROT (framework/hessrot.h) and the connectivity
// matrix ConnMAT (molecule/connmat.h).
//
// Conventions: atoms 1..n in arguments, lists and messages; coordinates
// xc(3, n) in bohr, atom a at xc[3*(a-1)]; a Cartesian index 3(a-1)+c
// (1-based) for component c = 1, 2, 3 of atom a; angles in radians; a
// Cartesian Hessian H(3n, 3n) by columns; 3x3 matrices by columns; the
// connectivity ic(n, n) of 32-bit integers by columns, 1 bonded, 0 not.
// Every two-dimensional array is by columns: A(i, j) of an (m x n) array
// at A[(i-1) + m*(j-1)].
//
// The caller owns every array and record below; no routine keeps state
// between calls. Routines print on the output unit (named value "iout").
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/hessrot.h"
#include "jobfiles/derivfiles.h"
#include "molecule/connmat.h"

namespace xal {

// ---------------------------------------------------------------------------
// Caller-owned types

// Primitive type codes.
enum PrimType : int {
  kStretch = 1,    // (A, B): distance, bohr
  kBend = 2,       // (A, B, C): angle A-C-B at the apex C (third)
  kOutOfPlane = 3, // (A, B, C, D): bond D->A against the plane D, B, C (centre last)
  kTorsion = 4,    // (A, B, C, D): dihedral along A-B-C-D
  kLinBendC = 5,   // (A, B, C, R): near-linear A-C-B, in the plane of R
  kLinBendP = 6,   // (A, B, C, R): the same, perpendicular to that plane
  kInvDist = 7,    // (A, B): scale / distance
  kComposite = 9,  // constraints only: a weighted sum of primitives
};

// Atoms a primitive (or constraint) of a type code uses: 2, 3, 4, 4, 4, 4, 2
// for codes 1..7, 0 for any other code.
int prim_atoms(int type);

// The primitive list: parallel arrays dimensioned for a capacity the caller
// chooses (maxprim()); entries 1..np are in use. Weight 0 marks an inactive
// primitive that the B-matrix builders pass over; ref holds the torsion
// reference values (written in torsion mode 1, read in mode 2).
struct primint {
  explicit primint(int maxprim = 0);
  int np = 0;
  std::vector<int> ktyp;     // type code of primitive p at ktyp[p-1]
  std::vector<int> klist;    // atoms of p at klist[4(p-1) .. 4(p-1)+3], unused places 0
  std::vector<double> wt;    // weights
  std::vector<double> ref;   // torsion reference values
  int maxprim() const { return int(ktyp.size()); }
  int type(int p) const { return ktyp[std::size_t(p - 1)]; }
  int atom(int p, int k) const { return klist[std::size_t(4 * (p - 1) + k - 1)]; }
  // Appends a primitive of weight 1; false (nothing written) when full.
  bool add(int type, int a, int b, int c = 0, int d = 0);
};

// The constraint list. Atoms in constraint order: a bend (A, apex, B), a
// linear bend (A, centre, B, reference), every other type in the order of
// its primitive. Targets in bohr and radians (an inverse distance: 1/r in
// 1/bohr). Composite constraints (code 9) have no atoms and target 0; their
// components follow one another in icomp/wcomp, ncomp[k] of them for the
// k-th composite in list order.
struct conrec {
  std::vector<int> ictyp;    // type code of constraint t at ictyp[t-1]
  std::vector<int> ic;       // atoms of t at ic[4(t-1) .. 4(t-1)+3], unused places 0
  std::vector<double> rcon;  // targets
  std::vector<int> ncomp;    // components of each composite
  std::vector<int> icomp;    // per component: type 1..4, then four atoms (5 integers)
  std::vector<double> wcomp; // weight of each component
  std::vector<int> iprim;    // primitive of each constraint (ConPRIM; 0 for a composite)
  std::vector<int> iprimc;   // primitive of each component (ConPRIM)
  int ncon() const { return int(ictyp.size()); }
  int ncmp() const { return int(ncomp.size()); }
  int ncprim() const { return int(wcomp.size()); }
  int type(int t) const { return ictyp[std::size_t(t - 1)]; }
  int atom(int t, int k) const { return ic[std::size_t(4 * (t - 1) + k - 1)]; }
  void add(int type, int a, int b, int c, int d, double target);
  void clear();
};

// Elements of the options record (1-based, as the checkpoint stores them).
namespace opt {
enum : int {
  optcoord = 1, regenerate, contype, usesym, transition_state, mode, gdiis, gtol, dtol, etol,
  stol, stepsize, hessian = 14, update, project, gradterm, optcycle, ctol, linear, bskal,
  notors, qmmm, backtrans = 25, cutoff, hcnvrt, coordtype, print
};
}  // namespace opt

// The options record: 30 integers, tolerances as scaled integers (gtol,
// dtol, ctol and cutoff in units of 1e-6, etol 1e-8, stol, stepsize and bskal
// 1e-3, linear whole degrees). Elements 13, 24 and 30 are not used.
struct optrec {
  std::array<int, 30> v{};
  int& operator[](int element) { return v[std::size_t(element - 1)]; }
  int operator[](int element) const { return v[std::size_t(element - 1)]; }
};

// ---------------------------------------------------------------------------
// Primitives and B-matrices

// Value and compact B row of primitive i. The row (bi: 12 Cartesian
// indices, 1-based; bd: 12 derivatives dq/dx) is filled for the primitive's
// atoms when bflag == 1. tmode 1 stores a torsion's value as its reference,
// 2 keeps it on the reference's side of +-pi, other values give the plain
// value. scale multiplies inverse distances. ierr 0, or -1 on failure (an
// ill-defined coordinate; the error block is printed at print level 4 and
// above, an unknown type code at every level). vflag is not read.
void PrimBCOL(int i, int N, const double* x, primint& prim, int vflag, int bflag, int tmode,
              double scale, int iprnt, int* bi, double* bd, double& value, int& ierr);
// Linear bends of the chain A-C-B with reference atom R (centre second):
// in the plane of R, and perpendicular to it (0 when that is degenerate).
double LinCVAL(int A, int C, int B, int R, const double* x);
double LinPVAL(int A, int C, int B, int R, const double* x);
// Puts torsion t on the branch across +-pi when that lies nearer ref.
void TorCONT(double ref, double& t);

// Full primitive B-matrix B(3N, np) and the values (vflag 1) of the active
// primitives; ierr -1 after the first failing primitive (earlier columns and
// values filled), else 0.
void PrimBMAT(int N, const double* x, primint& prim, int vflag, int bflag, int tmode, double S,
              int iprnt, double* B, double* pval, int& ierr);
// Compact rows bd(12, np), bi(12, np) and values; a failing primitive ends
// the run (status 9) after its records. ierr as the last PrimBCOL left it.
void ActBMAT(int N, const double* x, primint& prim, int vflag, int bflag, int tmode, double S,
             int iprnt, double* bd, int* bi, double* pval, int& ierr);
// B(3N, nd) of the coordinates U(np, nd) (column k = coordinate k) and the
// primitive values; a failing primitive ends the run (status 9) after its
// records.
void DelBMAT(int N, const double* x, primint& prim, int vflag, int bflag, int tmode, double S,
             int iprnt, int nd, const double* U, double* B, double* pval, int& ierr);
// DelBMAT that returns false (ierr -1) at a failing primitive, its records
// in `fail` (nothing written), for a caller that has a way out.
bool TryDelBMAT(int N, const double* x, primint& prim, int vflag, int bflag, int tmode, double S,
                int iprnt, int nd, const double* U, double* B, double* pval, int& ierr,
                std::string& fail);

// Delocalised coordinates: U(np, nd) = the eigenvectors of G = B B^T with
// the nd largest eigenvalues (eig[0..nd) ascending), from the compact rows
// (overwritten: they serve as the eigensolver's work). G is np(np+1)/2
// packed work, ifail np integers. ierr 0, the solver's status, or -1 when a
// kept eigenvalue is below 1e-7 (the primitives miss an internal motion).
void MakeDIC(int N, int np, int nd, int iprnt, std::span<const int> ktyp, double* bd, int* bi,
             double* G, double* eig, int* ifail, double* U, int& ierr);

// ---------------------------------------------------------------------------
// Generation of the primitive set
//
// The generators append to the list only within its capacity; nfull comes
// back 0, or the number of primitives the list would have needed.

// Stretches, bends, out-of-plane bends (planar AX3 with N = 4 only) and
// torsions from the bonds, molecule by molecule (imol(nmol+1): the atoms of
// molecule m are imol[m-1]+1 .. imol[m]). notors 1 drops the first
// molecule's torsions. pgrp: point group, lower case; nq unique atoms.
void PrimTOPO(int N, int nmol, std::span<const int> imol, int notors, std::string_view pgrp,
              int nq, std::span<const int> ic, int iprnt, primint& prim, int& nfull);
// Replaces bends above lin (radians) by pairs of linear bends (codes 5, 6)
// with bridging torsions, or drops them with a warning. ctype 1 (surface):
// the first molecule's near-linear bends go silently. colin and addtor are
// work lists of 4-atom entries (their sizes / 4 entries each). ierr 0.
void LinBENDS(int N, int nmol, std::span<const int> imol, const double* xc, double lin, int ctype,
              std::span<const int> ic, int iprnt, std::span<int> colin, std::span<int> addtor,
              primint& prim, int& ierr, int& nfull);
// Inverse distances between atoms of different molecules closer than cut
// (angstrom), the cutoff raised by 1 until the list holds nmin; ic becomes
// the contact matrix. Past 40 angstrom: fatal 1 "dtopology".
void dtopology(int N, int nmol, std::span<const int> imol, const double* xc, int nmin,
               double& cut, int iprnt, std::span<int> ic, primint& prim, int& nfull);
// Stretches, bends and torsions linking the adsorbate (molecule 2) to the
// surface (molecule 1) through contacts closer than cut (angstrom), raised
// by 1 until one is found; beyond 10 angstrom the run stops (errstop 9).
void SurfLINK(int N, int nmol, std::span<const int> imol, const double* xc, double lin,
              double& cut, int iprnt, std::span<int> ic, primint& prim, int& nfull);
// Appends a constraint at its current value for every primitive whose atoms
// are all fixed (x flag of ifix(3, N) set); nfix out: the fixed atoms.
void FixATCON(int N, const double* xc, int& nfix, std::span<const int> ifix,
              const primint& prim, int iprnt, conrec& con);
// Maps each constraint and composite component onto its primitive
// (con.iprim, con.iprimc), appending a missing constraint primitive. A
// missing component is fatal 51.
void ConPRIM(conrec& con, int iprnt, primint& prim, int& nfull);
// Z-matrix from the primitive set (stretches, bends, out-of-plane bends,
// torsions in the runs PrimTOPO writes). placed: N work flags; iz(N, 5):
// bond, angle and third partner as line numbers, kind (0 torsion, 1 second
// bend, 2 out-of-plane) twice; zval(N, 3) the values; iord(N, 2) atom of
// line k and k; iprim(3N-6) the primitives used. iflag -1 failure, 0 input
// order kept, 1 reordered. mode -1 lets bends and out-of-plane bends place
// atoms.
void Tor2ZN(int N, int mode, const primint& prim, const double* pval, const double* xc,
            int iprnt, std::span<int> placed, std::span<int> iz, std::span<double> zval,
            std::span<int> iord, std::span<int> iprim, int& iflag);
// Stretches (ctype 2: inverse distances) of a linear chain; ierr -1 when the
// bonds do not form one chain.
void LinTOPO(int N, std::span<const int> ic, int ctype, primint& prim, int& ierr, int& nfull);

// The z-matrix correspondence MakeINTC builds for an ordinary molecule.
struct zmatmap {
  std::vector<int> iz;     // (N, 4): bond, angle, third partner (line numbers), kind
  std::vector<int> iord;   // (N, 2): atom of line k, k
  std::vector<int> iprim;  // 3N-6 primitives: bonds, angles, third coordinates
  int flag = 0;            // in/out: -1 none built, 0 input order, 1 reordered
};

// Builds the internal coordinates of a geometry. mode 2 generates the list
// (bonds from ic, which holds the user's bonds on entry and the bonds, or
// for a cluster the contacts, on return), 1 keeps prim and renews weights,
// references, values and U, <= 0 is not supported (ierr -1). ctype: 0
// molecule, 1 surface, 2 cluster. cutoff (angstrom, in/out), bskal, linear
// (radians) are the options. nd = 3N-6 (N-1 for "c*v "/"d*h ") coordinates
// come back in U(np, nd), the primitive values
// in pval. nfix/ifix: the caller's fixed-coordinate count and flags (the
// count is not changed). nlin out: np after the near-linear-bend step.
// bd, bi (12 x maxprim): work. work: `free` doubles, at least
// np(np+1)/2 + 2np. A full primitive list is fatal 1 "MakeINTC" naming the
// routine and both counts, unless cluster_regen, where ierr is -1 and
// nfull the count needed. ierr 0 success.
void MakeINTC(int N, std::span<const std::string> symbols, const double* x, int nmol,
              std::span<const int> imol, std::string_view pgrp, conrec& con, int nfix,
              std::span<const int> ifix, int nq, int ntrans, int iprnt, primint& prim,
              int& nlin, std::span<int> ic, int mode, int ctype, int notors, double& cutoff,
              double bskal, double linear, std::span<double> bd, std::span<int> bi,
              std::span<double> U, std::span<double> pval, zmatmap& zm, std::int64_t free,
              std::span<double> work, int& ierr, bool cluster_regen, int& nfull);

// ---------------------------------------------------------------------------
// The options file <job>.opt (unit 40). Values that cannot be read, and an
// end of file inside a section, are fatal 0 naming the routine, the file
// and the line.

// First pass: optcoord (-1), regenerate, coordtype, the lines of $fix and
// $surface together (nfix), of $dummy, the constraints, composites and
// their components, the $connect lines, gdiis.
void ScanOPT(int& optcoord, int& iregen, int& icoord, int& nfix, int& ndum, int& ncon,
             int& ncomp, int& ncprim, int& nconn, int& ndiis);
// The options record: defaults, then the keyword lines.
void RdOPTKEY(optrec& iopt);
// The first element of an options record (a checkpoint's) that the options
// file could not give (the reader's ranges in the record's units; the
// run-time Hessian states -3 to 2; mode 0 to 3 natoms): its text, empty
// when every element fits. The coordinate choice is not checked.
std::string optrec_outside(const optrec& o, int natoms);
// The first option in which the records of two cards differ, the cycle
// limit and the print level aside: "the coordinates z-matrix, this job's
// card delocalised internal"; empty when none does.
std::string optrec_difference(const optrec& was, const optrec& now);
// FNV-1a hash of the lines of the options file's sections ($fix, $dummy,
// $constraint, $connect, $surface); 0 when there is no options file.
std::uint64_t opt_sections_hash();
// $connect (fixed columns) into ic(natoms, natoms); iw: mxc integers.
void RdOPTCONN(int natoms, int nline, int mxc, int iprnt, std::span<int> iw, std::span<int> ic);
// $connect of the options file fname, free format.
void RdCONNECT(std::string_view fname, int natoms, int mxc, std::span<int> ic);
// $dummy into idum(ndum, mxd): type, then the real atoms.
void RdOPTDUM(int ndum, int mxd, std::span<int> idum);
// $fix into the flags ifix(3 natoms) (cleared by the caller); nfix in: the
// lines to read, out: the flags set.
void RdOPTFIX(int natoms, int& nfix, std::span<int> ifix);
// $surface: ifix cleared, then the listed (or all, "fixed all") atoms of
// the first molecule fixed; nfix in: the lines to read, out: the flags set.
void RdOPTSURF(int natoms, int nmol, std::span<const int> imol, int iprnt, int& nfix,
               std::span<int> ifix);
// $constraint into con (cleared first), targets in bohr and radians, missing
// ones measured at xc(3, natoms). ictype: the contype element (set when 0).
void RdOPTCONS(int maxcon, int& ictype, int ncon, int ncmp, int ncprim, int ioptc, int natoms,
               std::span<const double> xc, conrec& con);
// The value of the coordinate of type code on atoms a (constraint order:
// the apex or centre second) at xc (bohr, radians); 0 when an atom lies
// outside the coordinates given (optcons.cpp).
double constraint_value(int code, const int* a, std::span<const double> xc);
// Checks options, constraints, dummy atoms (idum(ndum, mxd)) and fixed
// coordinates together: warnings, GDIIS switched off (ndiis 0), contype 0
// without constraints; every error is listed, then the run stops (errstop 9).
void ChkOPT(int ntot, int natoms, int ndum, int ioptc, int icoord, int& ictype, const conrec& con,
            int linear, int nfix, int mxd, std::span<const int> idum, int& ndiis, bool lts,
            bool lsym);
// Atom pairs closer than cutoff (angstrom).
void NumPAIRS(int natoms, const double* xc, double cutoff, int& npair);
// Spreads the packed constraint blocks src(k + 2m) of the m active
// constraints (iflag 1) over all n places of dst(k + 2n); dst(1..k) kept.
void ExpCONB(int k, int n, int m, std::span<const int> iflag, const double* src, double* dst);

// ---------------------------------------------------------------------------
// Hessian symmetrisation and mode selection

// hout := the average over the ntrans operations of the Hessian hin(3n, 3n)
// carried by each operation (block (a, d) of an operation with matrix R
// and images b = neq(a), e = neq(d) is R^T hin(b, e) R), then every element
// of the lower triangle below thresh in magnitude set to 0 and the upper
// triangle copied from the lower one. trans(3, 3, ntrans) by columns,
// operation 1 the identity; neq(n, ntrans) 1-based images. With one
// operation only the cleaning and the copy. T and U (9n^2 each) are the
// work arrays of the interface and are not needed. hout must not be hin.
void SymHESS(int n, int ntrans, const int* neq, const double* trans, const double* hin,
             double* T, double* U, double thresh, double* hout);

// Keeps the modes of the ascending eigenvalues B(n) with eigenvectors
// V(n, n) (columns) that may carry a step: the eigenvalues of magnitude
// not above thresh between the last one below -thresh and the first one
// above thresh are removed, the later eigenvalues and columns moved up;
// with lgrad also every mode whose overlap with the gradient G (its first
// n - ncon components) is below thresh in magnitude (a negative one with a
// component above 1e-8 among the last ncon counts as a constraint mode and
// lowers nconx). nconx := ncon on entry when ncon >= 1. ns: the modes kept.
// No eigenvalue above thresh with n >= 10: "***ERROR*** Hessian Appears to
// have all zero or negative eigenvalues" and stop 9. Prints the kept modes
// at print level 2 and above, the eigenvectors at 4.
void SelMODES(int n, int ncon, int iprnt, double* V, double* B, bool lgrad, const double* G,
              double thresh, int& nconx, int& ns);

// neg := the number of leading entries of B(1..ns) that are not positive.
void NumNEG(int ns, const double* B, int& neg);

// ---------------------------------------------------------------------------
// The OPTIMIZE card and the entry of an optimisation pass (the driver's
// "opti" card; the pass and the step routines are in optstate.h)

// Reads the card (deck unit inp, positioned on it). On the first pass
// (ncycle <= 0) writes <job>.opt: "$optimize", the option lines, the deck's
// $-sections after the card, the lines of the card's FILE and "$end"
// (written beside and renamed over); and, for internal coordinates, the
// estimate of the primitive internal coordinates of the natoms atoms of
// .coord into the depot key "nprim" (the last estimate of the run when
// none is made). Later passes step over the sections. A value that does
// not fit its column in .opt, an "upda", "proj" or "hess" word outside
// their lists and a FILE naming no file are refused (fatal "OPTIMIZE
// module" naming the option); a section without its end line stops with
// "***ERROR*** Problems Reading Optimization Options" (status 9).
void optcard(int inp, int ncycle, int natoms);
// Back to the load-time state (no estimate made).
void optcard_reset();
// One pass of the optimisation in the work pool from `work` (nfree words):
// sizes, the block of its arrays, the cycle; finished when the
// optimisation has converged or reached its cycle limit.
void OPTGEOM(int nfree, double* work, bool& finished);
// Estimate of the primitive internal coordinates from the connectivity
// ic(N, N) (non-zero: bonded): stretches, bends, torsions when asked, 2N,
// and 3 out-of-plane bends for a centre bonded to the other three of four.
void NumPRIM(int N, bool torsions, std::span<const int> ic, int& count);

}  // namespace xal
