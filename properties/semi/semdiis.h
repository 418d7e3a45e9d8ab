// DIIS extrapolation of the semi-empirical Fock matrix of one spin, over a
// ring of at most m stored iterations on a direct-access scratch unit, and
// the product of two packed symmetric matrices it forms the commutator
// with.
//
// Conventions: packed lower triangles by rows (element (i, j), i >= j,
// 1-based, at index i(i-1)/2 + j - 1), ntri = n(n+1)/2. The DIIS matrix B
// is (m+1) x (m+1) by columns, element (i, j) 1-based at (i-1) + (j-1)(m+1).
// Record r (1..m) of the unit holds 2 ntri reals: the error vector e_r (the
// packed lower triangle of F_r P_r - P_r F_r) and then the Fock matrix F_r
// as it came in, so that the error vectors read without the Fock matrices.
#pragma once
#include <cstdint>

namespace xal {

// Largest subspace semdiis takes (the SCF's callers use 6).
constexpr int kSemDiisMax = 20;

// Units of the DIIS records of the two spins: <scrf>.da and <scrf>.db.
constexpr int kSemDiisUnitAlpha = 25;
constexpr int kSemDiisUnitBeta = 26;
constexpr int kSemDiisVectors = 6;  // m, the subspace size

// The DIIS files of one SCF, open for the object's life: the alpha file
// always, the beta file for an open shell; records of 2 ntri reals. Both
// are deleted when it ends (and, with the job's other scratch files, on
// any stop). A file that cannot be opened stops the job naming it.
class SemDiisFiles {
 public:
  SemDiisFiles(int n, bool beta);
  ~SemDiisFiles();
  SemDiisFiles(const SemDiisFiles&) = delete;
  SemDiisFiles& operator=(const SemDiisFiles&) = delete;
};

// Words of work that pkmatmul takes for order n: two panels of n x 64 and
// one 64 x 64 block.
std::int64_t pkmatmul_words(int n);

// C(i, j) := beta C(i, j) + sum_k A(i, k) B(k, j) for every i >= j (packed
// A, B symmetric; with beta = 0 C is not read). work: pkmatmul_words(n).
void pkmatmul(int n, const double* a, const double* b, double* c, double beta, double* work);

// The state of one spin's subspace, kept by the SCF between calls.
struct SemDiisState {
  int slot = 1, count = 1;  // record written last; valid records (at most m)
  bool reset = true;        // the next call starts a new subspace
};

// One DIIS step: stores F (in: built from the density p) with its error
// vector in the ring, adds the new row of scalar products to B and, with at
// least two vectors and a regular bordered matrix (determinant of the
// scaled matrix below -1e-6), replaces F by sum_i c_i F_i. A singular
// matrix resets the subspace and leaves F as it came. delta: the mean
// square of the error vector. work: 2 ntri + pkmatmul_words(n) reals (the
// error vector first). A zero error vector (F and P commute) gives delta 0,
// no extrapolation and a reset. Prints at print level above 3 and 4. A
// record that cannot be written or read stops the job naming the unit.
void semdiis(int n, const double* p, double* fock, double* work, double* bmat, SemDiisState& st,
             int m, int unit, int iprint, double& delta);

}  // namespace xal
