// Services of the CPHF solvers that other modules call: the argument block
// of the first-order Fock builder "cph2", the small routines on three
// stacked packed matrices, and the field CPHF solver (a stand-in until the
// solvers are built).
//
// Conventions: three stacked packed matrices hold x, y, z one after
// another, ntri = ncf(ncf+1)/2 each, lower triangle by rows; itri(i) =
// i(i-1)/2, the integral package's triangular offsets (0-based array of
// ncf entries, element (i, i) at itri[i-1] + i - 1).
#pragma once
#include "integrals/fock/respfock.h"

namespace xal {

// The arguments of the "cph2" task (cph2drv, reached through the task
// layer's slvcph2, which hands on the first eleven).
struct Cph2drvArgs {
  int nsblk = 0;                 // super-blocks of the integral task
  double* work = nullptr;        // base of the pool offsets
  const int* inx = nullptr;      // basis shell table
  int ntri = 0;
  double thrC = 0.0;             // current integral threshold
  const double* DM = nullptr;    // shell-pair maxima of the densities (ncs x ncs)
  const double* D = nullptr;     // first-order densities, three stacked
  double* F = nullptr;           // first-order Fock matrices, accumulated
  int* labels = nullptr;         // label area of the integral batches
  int first = 0;                 // first super-block (0: all)
  int count = 0;                 // super-block count of a range
  int ctl2 = 0;                  // the caller's second control word (not handed on)
};

// absmax3 and dscalxyz: integrals/fock/respfock.h.

// The field CPHF: from the first-order overlaps S1 and Fock matrices F1
// (three stacked, packed) the first-order densities D1 of a field along x,
// y, z. idft: functional number; closed: closed shell.
using CphffldFn = void (*)(int idft, bool closed, double* work, int n, int ntri, const double* S1,
                           double* F1, double* D1);
// The response kernels of the frequency module that the solvers use (see
// vibrations/respkern.h): one first-order density update (Wa n^2, Wc n
// max(nocc, n - nocc), which holds the first-order occupied coefficients
// n x nocc on return); the uncoupled densities of three perturbations
// from F1 and S1 (C, e, P: orbitals, energies, zeroth-order density);
// Out_k -= (0.5 f) R X_k R; the three-component convergence test and its
// iteration line.
using Den1UpdFn = void (*)(double f, int n, int nocc, double shift, const double* F1,
                           const double* C, const double* e, double* D1, double* Wa, double* Wc);
using Den1Upd3Fn = void (*)(int n, int ntri, int nocc, const double* C, const double* e,
                            const double* P, const double* F1, const double* S1, double* D1);
using PkSym3AccFn = void (*)(double* W, int n, int ntri, const int* iofs, const double* R,
                             const double* X, double f, double* Out);
using CphfConv3Fn = void (*)(const double* r, double thr, int m, int spare, int iter, double cpu,
                             double elapsed, int& conv, double& rmax, double& prevx,
                             double& prevy, double& prevz, int& rising);
// The atomic axial tensors of the unique-list positions first..last (see
// vibrations/atomtens.h: slots[A-1] the atom of position A, .pcoef record
// A - offset; T of na slots cleared first).
using VcdAatFn = void (*)(int& na, int first, int last, int offset, int n, int nocc, int extra,
                          const int* slots, int buffer, double* T);
struct CphfServices {
  CphffldFn cphffld;
  Den1UpdFn den1upd;
  Den1Upd3Fn den1upd3s;
  PkSym3AccFn pksym3acc;
  CphfConv3Fn cphfconv3;
  VcdAatFn vcdaat;
};
// The table the callers go through (tests may put doubles in it). cphffld
// is the field solver (cphffld.h); the response kernels are stand-ins
// (fatal 1 "<name> is not available in this build") until the program
// installs the frequency module's (the driver at start-up).
CphfServices& cphfsvc();
void cphfsvc_reset();

}  // namespace xal
