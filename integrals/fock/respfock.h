// The response Fock step of the field CPHF: the two-electron part of the
// three first-order Fock matrices (x, y, z) of three first-order densities,
// closed shell, and the small routines on three stacked packed matrices.
//
// Stacked packed: x, y, z one after another, ntri = ncf(ncf+1)/2 each,
// lower triangle by rows; itri(i) = i(i-1)/2, the task's triangular
// offsets (0-based array of ncf entries, element (i, i) at itri[i-1] + i - 1).
#pragma once

namespace xal {

// out(i) = max(|X(i)|, |X(n+i)|, |X(2n+i)|), i = 1..n.
void absmax3(const double* X, int n, double* out);
// The diagonals (ncf from the store) doubled, then all 3 ntri values times
// 0.5 factor: the diagonal scaled by factor, the rest by factor / 2.
void dscalxyz(double* F, int ntri, const int* itri, double factor);

// The arguments of fockdrv, as the task layer forwards them.
struct FockdrvArgs {
  int nsblk = 0;               // super-blocks of the integral task
  double* work = nullptr;      // pool base (not read)
  const int* inx = nullptr;    // shell table
  int ntri = 0;
  double thr = 0.0;            // integral threshold of the build
  const double* D1 = nullptr;  // three stacked densities (read only)
  double* F1 = nullptr;        // three stacked matrices, added to (threshold units)
  int* labels = nullptr;       // label area of calcint2
};

// F1 += the raw sums of the three densities (Coulomb 4x, exchange x per
// kept value, the SCF build's contraction) over super-blocks first ..
// first + count - 1 (first 0: all), every one computed by calcint2 under
// the task word "fock" as in "full-direct" whatever the task's storage
// mode (its storage words are left alone), screened by the shell-pair
// maxima of max(|Dx|, |Dy|, |Dz|). The batches go to the closed-shell
// first-order Fock kernels of CphfFockC (one perturbation group; with
// "nsym" > 0 the member adding the images of "SymFunPr").
void fockdrv(FockdrvArgs& a, int first, int count);

// One response step: F1 := 0, fockdrv through the task layer (slvfock),
// then dscalxyz by thr: F1 in true values. No integrals are stored here.
// Hartree-Fock only: idft != 0 stops (internal error), since the factor of
// a functional would scale the Coulomb part too. The eighth argument is
// not read.
void respfock(int idft, double xfac, int nsblk, double* work, const int* inx, int ntri,
              double thr, int unused, const double* D1, double* F1, int* labels);

}  // namespace xal
