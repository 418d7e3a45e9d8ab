// The optimizer's drivers: the sizes and work-pool layout of one pass, the
// state record that the set-up, the cycle driver, the checkpoint and the
// step dispatcher share, and the step routines.
//
// One pass (one "opti" card of the deck loop): OPTGEOM sizes the problem
// (opt_sizes), lays the arrays out in one block of the work pool
// (opt_layout) and calls optdrive, which restores the state from the
// checkpoint <job>.optchk (or starts a new optimisation from <job>.opt),
// reads the energy and forces the loop body left, calls OPTIMIZE for one
// cycle and writes the new geometry, the Hessian and the checkpoint.
//
// Conventions as in optimizer.h. Arrays of the state are views into the
// pool block; what an array holds between passes is in the checkpoint.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/transform.h"
#include "optimizer/intcoords/zcoord.h"

namespace xal {

// Sizes of one pass, from .control, .sym, .zmat, the first pass over .opt
// and the depot's primitive estimate.
struct OptSizes {
  int M = 0, nmol = 1, N = 0, T = 1, Z = 0;   // centres of .control, molecules, atoms, operations, z-matrix lines
  int optcoord = -1, regen = 0, coordtype = 0;
  int nfix = 0, ndum = 0, ncons = 0, ncomp = 0, ncprim = 0, nconn = 0, g = 0;
  int P = 0;                 // primitive bound (internal coordinates)
  int K = 0, NDIM = 0, C = 0;
  bool internal = false;     // |optcoord| 1 or optcoord 4
  std::int64_t arrays = 0;   // words of the arrays
  std::int64_t needed = 0;   // the block: arrays and scratch
  std::int64_t lwork() const { return needed - arrays; }
};
// The derived sizes and the block size from the counts (M, nmol, N, T, Z,
// the counts of .opt and P filled in); gdiis -1 counts as 4 here.
void opt_sizes(OptSizes& s);

// The state of an optimisation: the counts and option record of the
// checkpoint, the driver's texts, and the arrays of the pool block.
struct OptState {
  OptSizes sz;
  // Counts (record 1 of the checkpoint and the driver's own state).
  int ncycle = -1, natoms = 0, ndeg = 0, nfree = 0, ndum = 0, nfix = 0, ncons = 0, ncint = 0,
      ncomp = 0, ncprim = 0, ndiis = 0, nprim = 0, backflag = 0, nzvar = 0, nmol = 1;
  int npold = 0;        // primitives of the previous cycle (the primitive Hessian's order)
  int iunit = 0;        // the primitive Hessian started as a unit matrix
  int ncons_user = 0;   // constraints before the fixed-atom ones of the generation
  int lagcyc = 0, nosc = 0;
  bool losc = false;
  optrec opt;
  // What the optimisation is of, kept in the checkpoint's first record: the
  // options record its card gave (before the run changes it), a hash of the
  // options file's sections, the scan whose coordinate it holds (kind 0
  // none, 1 a primitive, 2 a z-matrix variable; the type word and atoms).
  struct Origin {
    optrec card;
    std::uint64_t sections = 0;
    int scan = 0;
    int scan_atoms[4] = {0, 0, 0, 0};
    std::string scan_word;
  } origin;
  double eold = 0.0;
  std::vector<std::string> symbols;  // NDIM, 8 characters
  std::vector<std::string> zsym;     // Z, the z-matrix labels
  std::vector<std::string> zvname;   // 3Z parameter names
  std::vector<std::string> ztext;    // 3N + 14Z, the z-matrix reader's text scratch
  // Symmetry and orientation, read every pass.
  std::string pgroup = "c1  ";
  int ntrans = 1, nq = 0;
  double rotmat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  // Arrays in the pool block (lengths of the layout).
  std::span<double> xc, xold, charges, masses, grad, gold, hessc, dxc, modevec;
  std::span<int> mollist, book;  // book: the primitive of each constraint
  std::span<double> intval, gint, goldint, hint, dint;
  std::span<int> ic, ptype, patoms;
  std::span<double> pwt, pref, pval, umat, pmat;
  std::span<double> zval, zpar2;  // z-matrix values; the second parameter list
  std::span<int> ziz, zmap;
  std::span<int> ictyp, iconat, icskip;
  std::span<double> rcon, ehist, chist;
  std::span<int> ncompv, icompv, icflag;
  std::span<double> wcomp;
  std::span<int> ifix, dumatoms, unique, atimage;
  std::span<double> symops, diisx, diisg;
  std::span<double> work;
};
// Lays out the arrays of s.sz over the pool block from word `first`
// (s.sz.needed words, taken by the caller) and sizes the texts.
void opt_layout(OptState& s, std::int64_t first);

// The constraint list and the primitive list of the state, and back.
conrec opt_constraints(const OptState& s);
void opt_store_constraints(OptState& s, const conrec& con);
primint opt_primitives(const OptState& s);
void opt_store_primitives(OptState& s, const primint& prim);
// The z-matrix correspondence of a delocalised set (kept in the z-matrix
// arrays) and back.
zmatmap opt_zmatmap(const OptState& s);
void opt_store_zmatmap(OptState& s, const zmatmap& zm);

// ---------------------------------------------------------------------------
// Checkpoint <job>.optchk: the record set of the state, in its record order,
// a fingerprint first (atoms, symbols, the sizes of the set-up). Written
// beside and renamed over. The read stops (fatal "OPTIMIZE module" naming
// the file) when the atoms or symbols differ or a stored size exceeds the
// set-up's capacity; returns false when there is no checkpoint. A
// checkpoint of another optimisation (its origin not s.origin: another
// coordinate system, search type, card option other than optc and prin,
// sections or scan) is not read: a line on the output and the log says why
// and the read returns false (a new optimisation). A checkpoint without the
// origin (an earlier version's) is read as before.
void optchk_write(OptState& s);  // s is only read
bool optchk_read(OptState& s);
// The record numbers a state writes (1 and the conditional ones).
std::vector<int> optchk_records(const OptState& s);

// ---------------------------------------------------------------------------
// One pass: restores or starts the state, reads energy and gradient, one
// cycle, writes geometry, Hessian and checkpoint; finished at convergence
// or at the cycle limit.
void optdrive(OptState& s, bool& finished);
// One cycle of the optimisation (the set-up call on ncycle -1): the
// coordinates, the step routine, the back-transformation.
void OPTIMIZE(OptState& s, double energy, bool& sdflag, double& rmsgrad, bool& cnvgd);
// The defaults of a cycle: the GDIIS subspace (a negative option:
// max(3, min(4, ndeg, natoms))) and the update (a negative option: 3 for
// a transition state without GDIIS, else 5, the BFGS update that is
// skipped when it would endanger positive definiteness).
void step_defaults(const optrec& o, int ndeg, int natoms, int& gdiis, int& update);
// The steepest-descent request of a cycle: rmsgrad = sqrt(g.g / natoms)
// over the Cartesian gradient; true when above stol in a minimum search.
bool steepest_descent(int natoms, const double* grad, double stol, bool ts, double& rmsgrad);
// Reset of the module's state: the consecutive passes without a gradient.
void optdrive_reset();
// The next pass is the first of a run of the loop (its card's first pass):
// the cycle limit counts from the cycle that pass finds.
void optdrive_new_run();

// The services of the dispatcher a test may replace (failing doubles); the
// real routines unless replaced.
struct OptimizeServices {
  std::function<void(int N, int nd, const double* qstar, double* dq, primint& prim, const double* U,
                     int iprnt, double* p, const zmatmap& zm, double* x, std::int64_t free,
                     double* work, int& ierr)>
      GetCARTZ;
  std::function<void(int N, int nreal, int nz, int nvar, int iprnt, int& ihess,
                     std::span<const std::string> symbols, double* zval, const int* iz,
                     const int* map, int idtyp, const double* gx, const double* Hx,
                     const double* R, double* x, double* zpar, double* zvar, double* gvar,
                     double* Hvar, std::int64_t free, double* work, int& ierr)>
      GetZINT;
  std::function<void(int N, int nd, double* qstar, double* dq, primint& prim, const double* U,
                     int ntrans, const double* trans, const int* neq, double bskal, int iprnt,
                     double& f, double* x, std::int64_t free, double* work, int& ierr)>
      GetCART;
};
OptimizeServices& optimize_services();
void optimize_services_reset();

// ---------------------------------------------------------------------------
// Step routines

// Settings of a step that every step routine reads.
struct StepOptions {
  bool ts = false;            // transition-state search
  int gdiis = 0;              // GDIIS subspace size (after the default)
  double gtol = 0, dtol = 0, etol = 0, dmax = 0;
  int hessian = 0;            // run-time Hessian state (1: update before the step)
  int update = 0;             // update method (after the default)
  int project = 2;            // translations/rotations projected: 0, 1, 2
  bool modescreen = true;     // drop modes without gradient overlap
  int iprnt = 2;
};

// Internal coordinates: n coordinates x (in/out), gradient g, previous
// gradient gold, Hessian H (n, n, in/out), d (in: the last step, out: the
// new one), the GDIIS history (n, gdiis), the followed mode's vector.
void OPTINT(int ncycle, int n, const StepOptions& o, int& ndiis, int& mode, double energy,
            double eold, double* x, const double* g, const double* gold, double* H, double* d,
            double* diisx, double* diisg, double* modevec, bool sdflag, std::int64_t lwork,
            double* work, double& rmsgrad, bool& cnvgd);
// The Lagrange step over nfree coordinates and the active constraints of
// ncint (active, dev from ChkCONS): intval (ndeg + ncint) in/out, gint
// (ndeg), hint (ndeg, ndeg; may be rescaled), dint (ndeg + ncint) out.
// ierr -1 when no step could be formed.
void OPTINTL(int ncycle, int ndeg, int nfree, int ncint, const StepOptions& o, int& mode,
             double energy, double eold, const int* active, const double* dev, double* intval,
             const double* gint, double* hint, double* dint, double* modevec, std::int64_t lwork,
             double* work, double& rmsgrad, bool& cnvgd, int& ierr);

// Cartesian steps share the molecule: atoms, dummy atoms, symbols,
// fixed flags and symmetry.
struct CartSystem {
  int natoms = 0, ndum = 0, nfix = 0;
  std::span<const std::string> symbols;
  const int* ifix = nullptr;
  int ntrans = 1;
  const double* symops = nullptr;
  const int* atimage = nullptr;
};
// Unconstrained Cartesian step of the real atoms.
void OPTCART(int ncycle, const CartSystem& m, const StepOptions& o, int& ndiis, int& mode,
             double energy, double eold, double* xc, const double* grad, const double* hessc,
             double* dxc, double* diisx, double* diisg, double* modevec, bool sdflag,
             std::int64_t lwork, double* work, double& rmsgrad, bool& cnvgd);
// Penalty-function step (a minimum): the constraints' penalty terms.
void OPTPEN(int ncycle, const CartSystem& m, const conrec& con, const StepOptions& o, int& ndiis,
            double energy, double eold, double* xc, const double* grad, const double* hessc,
            double* dxc, double* diisx, double* diisg, std::int64_t lwork, double* work,
            double& rmsgrad, bool& cnvgd);
// Lagrange-multiplier step in Cartesian coordinates with the oscillation
// watch (lagcyc, ehist (3), chist (ncons, 3), nosc, losc). hessc may be
// rescaled. ierr -1 when no step could be formed.
void OPTCON(int ncycle, const CartSystem& m, const conrec& con, const StepOptions& o, int& mode,
            double energy, double eold, double* xc, const double* grad, double* hessc, double* dxc,
            double* modevec, int& lagcyc, double* ehist, double* chist, int& nosc, bool& losc,
            std::int64_t lwork, double* work, double& rmsgrad, bool& cnvgd, int& ierr);
// Large-molecule quasi-Newton step on the stored matrix B (n, n): the
// Hessian on cycle 1 (inverted when invhess), its BFGS-updated inverse
// later. d: the previous step in, the new one out.
void optbfgs(int ncycle, int n, const StepOptions& o, bool invhess, double energy, double eold,
             double* x, const double* g, const double* gold, double* B, double* s, double* y,
             double* d, double& rmsgrad, bool& cnvgd);

// Helpers of the step routines: eigenpairs of V (n, n, in place; W n^2
// work) after printing it under `title` at print level 4, the stop
// "Unable to Diagonalize Hessian Matrix" on failure; sqrt(v.v / div).
void diagonalise(int n, double* V, double* W, double* B, int iprnt, const char* title);
double rms(int n, const double* v, int div);
// The step over the ns kept modes of n coordinates: GDIIS when allowed
// (gdiis_ok, a subspace above 1, an RMS gradient below 0.1, no negative
// eigenvalue, a minimum search) and it forms one, else FormSTEP, whose
// failure stops the run (status 9) after its message. W (n, n) work; the
// GDIIS work from take.
void quasi_newton_step(int ncycle, int ns, int n, const StepOptions& o, bool gdiis_ok, double rmsgrad,
                       int nneg, int& ndiis, int& mode, const double* V, const double* B, double* W,
                       const double* x, const double* g, double* diisx, double* diisg, double* modevec,
                       intc::Carver& take, double* d);

}  // namespace xal
