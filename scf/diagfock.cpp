/*
 * Carries out the matrix steps that take a Fock matrix to orbitals through a triangular
 * orthogonalisation. Cholesky factors the packed overlap as S = U^T U, and U_inverse inverts such
 * a factor, giving an X with X^T S X = 1. diagfock diagonalises in that orthonormal basis and
 * transforms back, while orthcomm brings a matrix product into it and measures its size. Matrices
 * are passed by name through the matrix store, and each routine removes its own temporary before
 * returning.
 */
#include "scf/diagfock.h"

#include <cblas.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/fortfmt.h"
#include "framework/linalg.h"
#include "framework/linalg_lapack.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "framework/unpktri.h"

namespace xal {

namespace {

double* mat(std::string_view name) { return matview(name).data(); }

// Defines target as an n x n square when absent; otherwise it must be one.
void square_target(std::string_view routine, std::string_view target, int n,
                   std::string_view wrong_size) {
  int idx = 0;
  matindx(target, idx);
  // Index 0 means that no matrix of this name exists yet.
  if (idx == 0) {
    matdef(target, 'q', n, n);
    return;
  }
  int shape = 0, rows = 0, cols = 0;
  std::int64_t addr = 0, len = 0;
  matinfo(target, shape, rows, cols, addr, len);
  if (shape != 2) fatalerr(1, routine, "Target matrix is not square", shape, 0);
  if (len != n * n) fatalerr(2, routine, wrong_size, len, n * n);
}

// B := op(A) B (left) or B op(A) (right) for the n x n triangular A.
void trmm(bool left, char uplo, bool trans, int n, const double* A, double* B) {
  if (n < 1) return;
  cblas_dtrmm(CblasColMajor, left ? CblasLeft : CblasRight,
              (uplo == 'L' || uplo == 'l') ? CblasLower : CblasUpper,
              trans ? CblasTrans : CblasNoTrans, CblasNonUnit, n, n, 1.0, A, n, B, n);
}

}  // namespace

// Reads only the upper triangle, column by column; whatever lies below the diagonal is ignored.
// Element (1, 2) goes to 2 * 3 / 2 + 1 = 4.
void pktri(const double* square, double* packed, int n) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) packed[std::size_t(j) * (j + 1) / 2 + i] = square[i + std::size_t(j) * n];
}

void Cholesky(std::string_view source, std::string_view target, int n, double& xlow) {
  square_target("Cholesky", target, n, "Target matrix is not the right      size");
  const int ntri = n * (n + 1) / 2;
  matdef("temp", 'v', ntri, 1);
  double* t = mat("temp");
  cpyd(ntri, mat(source), t);
  // Only the lowest eigenvalue; its vector goes to a pool scratch column.
  PoolWord iz = 0, ie = 0;
  getmem(n, iz);
  getmem(1, ie);
  double* e = pool_doubles(ie, 1).data();
  eigselpk(t, pool_doubles(iz, n).data(), e, n, 1);
  xlow = *e;
  relmem(2);
  // Loads the overlap again, so that the factorisation does not depend on what eigselpk left in t.
  cpyd(ntri, mat(source), t);
  int info = 0;
  dpptrf_("U", &n, t, &info, 1);
  // Written before info is checked, so the eigenvalue is in the output even when the factorisation
  // fails.
  io::write_line(getivalf(key::iout), " Lowest eigenvalue of the overlap matrix" + fmt::E(xlow, 14, 6));
  if (info < 0) fatalerr(3, "Cholesky", "Invalid argument in lapack routine dpptrf : number ", info, 0);
  // A positive info is the order of the first leading minor that is not positive definite.
  if (info > 0) fatalerr(4, "Cholesky", "Matrix is notpositive definite", info, 0);
  unpktri(t, mat(target), n);
  matrem("temp");
}

void U_inverse(std::string_view source, std::string_view target, int n) {
  square_target("U_inverse", target, n, "Target matrix is not the right size");
  matdef("temp", 'v', n * (n + 1) / 2, 1);
  double* t = mat("temp");
  // The inversion works on this packed copy, and the target is written only at the end.
  pktri(mat(source), t, n);
  int info = 0;
  // A positive info marks a zero on the diagonal of the factor, which then has no inverse.
  dtptri_("U", "N", &n, t, &info, 1, 1);
  if (info != 0) fatalerr(1, "U_inverse", "S matrix is singular", info, info);
  unpktri(t, mat(target), n);
  matrem("temp");
}

void diagfock(std::string_view F, std::string_view P, std::string_view X, std::string_view eps,
              std::string_view C, std::string_view D, double sigma, int nvec, char letter) {
  const int n = getivalf(key::ncf);
  matdef("temp", 's', n, n);
  matcopy(F, C);
  double* c = mat(C);
  const double* x = mat(X);
  trmm(true, letter, true, n, x, c);    // C := X^T F
  trmm(false, letter, false, n, x, c);  // C := X^T F X
  matcopy(C, "temp");
  // Level shift: subtracts sigma P D P^T from the transformed matrix. C serves as work space, its
  // old content being already in temp. The eigenvalues in eps are those of the shifted matrix;
  // nothing here takes the shift out again.
  if (sigma != getrvalf(key::zero)) {
    const double* p = mat(P);
    matcopy(D, C);
    trmm(true, letter, false, n, p, c);  // P D
    cblas_dscal(n * n, -sigma, c, 1);
    trmm(false, letter, true, n, p, c);  // -sigma P D P^T
    matadd(C, "temp");
  }
  // Zero, a negative number or more than n asks for all vectors.
  if (nvec <= 0 || nvec > n) nvec = n;
  eigselpk(mat("temp"), c, mat(eps), n, nvec);
  // Back to the basis functions with the same triangle that formed F'.
  trmm(true, letter, false, n, x, c);
  matrem("temp");
}

void orthcomm(std::string_view P, std::string_view X, std::string_view A, std::string_view B,
              std::string_view R, double& m, double& s) {
  const int n = getivalf(key::ncf);
  matdef("imed", 'q', n, n);
  matzero("imed");
  matmmul2(A, B, "imed", 'n', 'n', 'n');
  double* im = mat("imed");
  // Both factors are taken as upper triangles, giving P A B X; unlike in diagfock, no letter
  // selects the triangle.
  trmm(true, 'U', false, n, mat(P), im);
  trmm(false, 'U', false, n, mat(X), im);
  matcopy("imed", R);
  matrem("imed");
  const int ntri = n * (n + 1) / 2;
  const double* r = mat(R);
  int idx = 0;
  absmax(ntri, r, idx, m);
  // Sum of squares over the packed elements, without a root; each stored off-diagonal element
  // counts once.
  s = ntri > 0 ? cblas_ddot(ntri, r, 1, r, 1) : 0.0;
}

}  // namespace xal
