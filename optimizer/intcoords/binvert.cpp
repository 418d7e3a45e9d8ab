// Inverses of the B-matrix and the two products every transformation uses.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/linalg.h"
#include "framework/units.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/transform.h"

namespace xal {
namespace {

// C (n, n) = A^T A for A (k, n), both triangles equal.
void gram(int n, int k, const double* A, double* C) {
  // dsyrk writes the upper triangle only; the loop below mirrors it, because later steps read the
  // full square.
  cblas_dsyrk(CblasColMajor, CblasUpper, CblasTrans, n, k, 1.0, A, k, 0.0, C, n);
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i)
      C[std::size_t(i) + std::size_t(n) * j] = C[std::size_t(j) + std::size_t(n) * i];
}

void print6(std::string_view title, int ncol, int nrow, const double* A) {
  io::write_lines(6, title);
  prmat6(ncol, nrow, ncol, A);
}

}  // namespace

// Forms Bp = B (B^T B)^-1, of size 3N by nd, so that B^T Bp is the unit matrix. ierr stays -1
// until an inverse exists, which also covers nd below 1.
void BINVERT(int N, int nd, int iprnt, const double* B, double* G, double* Ginv, double* Bp,
             int& ierr) {
  ierr = -1;
  const int n3 = 3 * N;
  if (nd < 1) return;
  gram(nd, n3, B, G);
  // With one coordinate G is the squared length of its column: a value of 4 gives Ginv 0.25, while
  // one below 1e-5 is refused with ierr still -1.
  if (nd == 1) {
    if (std::abs(G[0]) < 1e-5) return;
    Ginv[0] = 1.0 / G[0];
    ierr = 0;
  } else {
    // B+ serves as the real work of the decomposition.
    std::vector<int> indx(static_cast<std::size_t>(nd));
    // What this leaves in Bp is overwritten by the product below, which runs with beta 0. After a
    // failed inversion Bp therefore holds no inverse.
    invlu(G, nd, Bp, indx.data(), Ginv, ierr);
    if (ierr != 0) return;
  }
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n3, nd, nd, 1.0, B, n3, Ginv, nd, 0.0,
              Bp, n3);
  if (iprnt >= 7) {
    intc::out("\n  Inverse B-Matrix\n");
    prmat6(nd, n3, nd, Bp);
  }
}

// Builds result = G^- B^T, np by 3N, the transposed shape of BINVERT's Bp. On success G has been
// replaced by the eigenvectors, the kept ones scaled, and work holds G^-.
void GenINV(int N, const double* x, primint& prim, int iprnt, double* Bprim, double* work,
            double* wgt, double* eig, double* G, double* result, int& ierr) {
  const int np = prim.np, n3 = 3 * N;
  if (iprnt >= 5) io::write_lines(6, "\n Constructing Generalized Inverse");
  ierr = -1;

  // The B-matrix of every primitive, whatever its weight in the list.
  std::copy_n(prim.wt.begin(), np, wgt);
  // PrimBMAT skips primitives of weight zero, and their empty columns would add zero eigenvalues
  // and upset the count below.
  std::fill_n(prim.wt.begin(), np, 1.0);
  int rc = 0;
  PrimBMAT(N, x, prim, 0, 1, 0, 1.0, iprnt, Bprim, nullptr, rc);
  // The weights go back before rc is tested, so a failure also leaves the list as it came; wgt
  // then holds the ones.
  std::swap_ranges(prim.wt.begin(), prim.wt.begin() + np, wgt);
  if (rc != 0) {
    ierr = rc;
    return;
  }

  gram(np, n3, Bprim, G);
  if (iprnt >= 7) print6("\n B*B(t) Matrix", np, np, G);
  int info = 0;
  eigsym(G, np, work, nullptr, eig, info);
  if (info != 0) {
    io::write_lines(6, "\n  ***ERROR*** Unable to Diagonalize B*B(t) in <GenINV>");
    return;
  }
  if (iprnt >= 6) {
    std::string t = "\n   Eigenvalues of B*B(t):";
    for (int k = 0; k < np; ++k) t += (k % 6 == 0 ? "\n " : "") + fmt::F(eig[k], 12, 6);
    print6(t + "\n\n   Eigenvectors:", np, np, G);
  }

  int nzero = 0;
  // The absolute value lets a slightly negative eigenvalue from rounding count as zero.
  for (int k = 0; k < np; ++k) nzero += std::abs(eig[k]) <= 1e-7 ? 1 : 0;
  // Exactly 3N - 6 eigenvalues must survive. Three atoms with four primitives need one zero: 1 + 9
  // = 4 + 6.
  if (nzero + n3 != np + 6) {
    io::write_lines(6, "\n  ***ERROR*** G-matrix has Wrong Number of Zero Eigenvalues");
    return;
  }

  // G- = sum over the kept eigenvectors of v v^T / lambda; G is positive
  // semidefinite, so each kept vector is scaled by 1/sqrt(lambda).
  const int nk = np - nzero;
  for (int k = 0; k < np; ++k) {
    // Ascending order: the eigenvalues above the cut are the last nk.
    if (k < nzero) continue;
    cblas_dscal(np, 1.0 / std::sqrt(eig[k]), G + std::size_t(np) * k, 1);
  }
  // Skips the nzero leading columns; V V^T then carries 1/lambda, as each factor brings
  // 1/sqrt(lambda).
  const double* V = G + std::size_t(np) * nzero;
  cblas_dsyrk(CblasColMajor, CblasUpper, CblasNoTrans, np, nk, 1.0, V, np, 0.0, work, np);
  for (int j = 0; j < np; ++j)
    for (int i = j + 1; i < np; ++i)
      work[std::size_t(i) + std::size_t(np) * j] = work[std::size_t(j) + std::size_t(np) * i];
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, np, n3, np, 1.0, work, np, Bprim, n3, 0.0,
              result, np);
  ierr = 0;
  if (iprnt >= 7) print6("\n  Generalized Inverse Matrix", n3, np, result);
}

// Computes s = A^T q for A of m rows and n columns. An empty sum is set to zero here, because
// dgemv returns at once for m = 0 and would leave s unchanged.
void AtxVEC(int m, int n, const double* q, const double* A, double* s) {
  if (n <= 0) return;
  if (m <= 0) {
    std::fill_n(s, n, 0.0);
    return;
  }
  cblas_dgemv(CblasColMajor, CblasTrans, m, n, 1.0, A, m, q, 1, 0.0, s, 1);
}

// Computes C = A^T H A through W = A^T H, so W needs n times m words. H is read in full and need
// not be symmetric.
void CongTR(int n, int m, const double* H, const double* A, double* W, double* C) {
  if (n <= 0) return;
  if (m <= 0) {
    std::fill_n(C, std::size_t(n) * n, 0.0);
    return;
  }
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n, m, m, 1.0, A, m, H, m, 0.0, W, n);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, m, 1.0, W, n, A, m, 0.0, C, n);
}

}  // namespace xal
