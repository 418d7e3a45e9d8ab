// Guess orbitals in a guess basis made into starting orbitals of the job's
// basis: the read, semi-empirical and extended-Hückel routes, the
// projection and the orbital swaps and mixing.
//
// Conventions: atoms 0..n-1; orbital arrays by columns with the row count
// of their basis as leading dimension; orbital numbers in swap pairs are
// 1-based as in .control.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace xal {

// C2 = S22^-1 S21 C1 (C1^T S12 S22^-1 S21 C1)^-1/2 for the first m columns
// of C1 (K x m); C2 is N x m with C2^T S22 C2 = 1. S22 (N x N) is replaced
// by its Cholesky factor; S21 (N x K) is read. Scratch: X (N x m), M and W
// (m x m each; W at least m*m words), R (m x m, may be the storage of S21),
// e (m). Stops ("GUESS module"): 7 "Unable to Convert Coeff Matrix!" when
// S22 is not positive definite; 8 "Unable to Diagonalize Composite
// Overlap!" when the eigen-solver fails; 11 when the projected orbitals are
// linearly dependent (an eigenvalue of M at or below kProjMinEigen).
inline constexpr double kProjMinEigen = 1e-10;
// Words of work of the overlap routine ovl2bas.
inline constexpr std::int64_t kOvlWork = 2 * 63504;
void projcoef(int m, int N, int K, double* S22, const double* S21, const double* C1, double* X,
              double* M, double* W, double* R, double* e, double* C2);

// A basis as the guess uses it: counts, primitive table, shell table and
// the pseudopotential core electrons per atom.
struct GuessBasis {
  int ncf = 0, ncs = 0, npseud = 0;
  double* basdat = nullptr;
  int* inx = nullptr;
  int* core = nullptr;
};

// The molecule the guess works on (compacted by the model routes).
struct GuessAtoms {
  int n = 0;
  std::span<std::string> labels;
  int* iz = nullptr;
  double* xyz = nullptr;
  double* charges = nullptr;
};

// Swap and mix options: pairs as in .control; further pairs alpha 1-3 then beta 1-3.
struct GuessSwaps {
  int swap[2] = {0, 0}, swab[2] = {0, 0}, mix[2] = {0, 0};
  double angle = 30.0;
  int pairs[12] = {};
};

// Orbital arrays: alpha and beta in the job's basis (N x N), in the guess
// basis (Ng x Ng) and their energies (Ng); the beta ones only with a beta set.
struct GuessOrbitals {
  double *ca = nullptr, *cag = nullptr, *ea = nullptr;
  double *cb = nullptr, *cbg = nullptr, *eb = nullptr;
};

// What SCFGUESS needs of its caller beyond the arrays.
struct GuessRun {
  std::string word;          // the guess word (lower case)
  int iprint = 1;
  int nalpha = 0, nbeta = 0;  // the job's counts; nbeta 0: closed shell
  double charge = 0;
  std::int64_t m = 0, t = 0;  // semi-empirical model sizes
  int ndiis = 6;
  std::string wavefunc;       // $wavefunc of the earlier job
  int read_columns = -1;      // read route: columns found on the file (-1: all)
};

// S22, S21: N x N and N x Ng (+5) arrays, on return the overlaps of the
// job's basis and of the job's basis with the guess basis. scratch: nscr
// words. result 0 success, non-zero when no guess was made.
void SCFGUESS(GuessAtoms& atoms, const GuessRun& run, GuessBasis& job, GuessBasis& guess,
              double* S22, double* S21, GuessOrbitals& orb, GuessSwaps& sw, std::int64_t nscr,
              double* scratch, int& result);

}  // namespace xal
