// The closed-shell CPHF iterations of one batch of perturbed atoms, and the
// restart of a subspace cycle that the CPHF solvers share.
//
// x = D1(0) + K x for the 3 components of each of the natb atoms of the
// batch (records from 1 = the batch position). Work files (direct access,
// 3 ntri doubles a record): 65 ".dcon1" D1(0) (read), 66 ".resi1" the
// cycle's first vector and at the end the final densities, 67 ".lasd1" the
// current solution; 60 ".brill" the right-hand sides of the Hessian-change
// test (records 3i-1..3i+1, ncf^2). History slots on unit 97 (cphfhist.h).
//
// Open shells (DB given): the same iterations on the alpha (D, F) and beta
// (DB, FB) arrays as one vector per component (cphfhist.h, spins 2); the
// beta records are on units 75, 76, 77 and the beta right-hand sides of
// the test are ".brill" records 3 natb + 3i + 2..3 natb + 3i + 4 (F0b D0b at
// 3 natb + 2); the measure is the change of the total density. The
// response step then updates both D and DB (the caller's arrays).
#pragma once
#include <functional>

#include "derivatives/cphf/cphfconv.h"
#include "derivatives/cphf/cphfset.h"

namespace xal {

// The response step K on the batch arrays: D (natb x 3 ntri, atom after
// atom) := K D for every atom with atflag 0, at integral threshold thrC; F
// (the same size) is the step's scratch. `final` marks the last step of
// the batch (all atoms active, the final threshold).
using CphfResponse =
    std::function<void(double* D, double* F, const int* atflag, double thrC, bool final)>;

struct CphfIterArgs {
  CphfSettings set;            // cphf_settings(false)
  int natb = 0, ncf = 0, ntri = 0;
  int idft = 0;                // > 0: the change of the solution drives the test
  const double* mass = nullptr;  // v(k + a) = 1/sqrt(mass) of batch atom a (hessrsc)
  int mass_k = 0;
  int* atflag = nullptr;       // natb
  CphfConvTrack* track = nullptr;
  double* D = nullptr;         // natb x 3 ntri: on return the final densities
  double* F = nullptr;         // natb x 3 ntri scratch
  double* DB = nullptr;        // open shell: the beta twins of D and F
  double* FB = nullptr;
  // With "delta" 0 the batch's screening record is made first (cphfscrn)
  // when the shell table is given.
  const int* inx = nullptr;
  int ncs = 0;
};

// Runs the iterations and the final step; returns true when converged
// (otherwise the not-converged box is printed and the job goes on).
bool cphfiterc(CphfIterArgs& a, const CphfResponse& K);

// The response step of a three-component solve (x, y, z stacked, 3 ntri):
// D := K D at integral threshold thrC, F (3 ntri) the step's scratch;
// `final` marks the step after the iterations, from the current solution.
using CphfStep3 = std::function<void(double* D, double* F, double thrC, bool final)>;

struct CphfLoop3 {
  CphfSettings set;             // thres, maxit, noacc, reset, thrfinal, thrloose
  int ntri = 0;
  bool final_threshold = false;  // the iterations start at the final threshold
  const char* routine = "CPHF";  // warning heading when not converged
  const char* warning = nullptr;  // its text; none when null
  bool incomplete = false;        // the warning marks the step as not done (status 2)
};

// The iterations x = D1(0) + K x from record 1 of 65 ".dcon1" (the
// uncoupled densities of the iterations; 63 ".dens1" holds each cycle's
// first vector), the threshold stages, the iteration lines, a restart
// from the residual of the current solution after `reset` iterations, the
// plain series folded every 30 iterations with "noac", the final step x
// := dcon0 + K x (always, from the current solution; the uncoupled
// densities when the first iteration converged), the SORRY box when not
// converged and the timing line. D and F: 3 ntri of scratch. Returns
// true when converged.
bool cphfiter(const CphfLoop3& a, const CphfStep3& K, double* D, double* F, double* x,
              const double* dcon0);

// The restart of a cycle of m slots of group irec (n doubles a component)
// whose first vector v(1) is record irec of `unit`, the cycle solving
// z = v(1) + K z in units of scale (3, one per component: the cycle's
// vectors are the true ones divided by it). The cycle's part y = scale z
// of the solution (z = v(1) for m = 1, the plain step; else the subspace
// solution) goes into base (3n, added to); its residual r = scale (v(1) +
// W c - V c) (m = 1: scale w(1)) gives x := base + r, the solution to go
// on from, and the new cycle z' = r/s + K z' with s the largest |r| of
// each component (1 for a zero one): v(1) := r/s on `unit` and in `next`,
// scale := s. So base + s z' solves the original equations, and the
// images of the new cycle are as large as those of a first one.
// Open shells (spins 2): base, x and next hold alpha then beta (6n), the
// beta first vector on unit + 10.
void cphfrestart(int unit, int m, int n, int irec, double* base, double* scale, double* x,
                 double* next, int spins = 1);

// The uncoupled densities of the level-shifted equations (shift s != 0)
// from the unshifted ones D (3 ntri, stacked packed), in place: D -= K_s D
// with K_s the response step without its two-electron part, K_s D =
// Den1Upd_s(-(s/2) S D S). The iterations x = D + K_s x then have the
// fixed point of the unshifted equations. itri(1..n) at [0..n-1]. With
// coef (3 n nocc: the x, y, z first-order occupied coefficients of D, n x
// nocc each) the coefficients of K_s D are taken off them too.
void cphf_shifted_start(int n, int ntri, int nocc, const int* itri, const double* S,
                        const double* C, const double* e, double s, double* D,
                        double* coef = nullptr);

}  // namespace xal
