// Symmetry completion and averaging of atom blocks.
#include "vibrations/symgen.h"

#include <cmath>
#include <cstddef>

namespace xal {

namespace {

// Out (leading dimension ldo, at row/column offsets) += R B R^T, with B the
// 3x3 block of In (leading dimension ldi) at its offsets.
void add_rot(const double* R, const double* In, std::size_t ldi, std::size_t ri, std::size_t ci,
             double* Out, std::size_t ldo, std::size_t ro, std::size_t co) {
  // The source block is fully read into W before Out is touched, so In and Out may be the same
  // array, as HesSymGen and DipSymGen use it.
  double W[9];  // W = R B
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      double s = 0.0;
      for (int m = 0; m < 3; ++m) s += R[3 * m + i] * In[(ci + j) * ldi + ri + m];
      W[3 * j + i] = s;
    }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      double s = 0.0;
      for (int m = 0; m < 3; ++m) s += W[3 * m + i] * R[3 * m + j];
      // Adds rather than assigns: the target must be zero or hold a partial sum.
      Out[(co + j) * ldo + ro + i] += s;
    }
}

}  // namespace

void HesSymGen(int N, int ntrans, const int* done, const int* img, const double* ops, int* marks,
               double* /*W*/, double* H) {
  const std::size_t ld = 3 * std::size_t(N);
  // marks starts as a copy so that done keeps telling computed atoms from generated ones.
  for (int a = 0; a < N; ++a) marks[a] = done[a];
  for (int a = 0; a < N; ++a) {
    // Tests done and not marks, so only computed rows serve as a source, never rows generated in
    // this call.
    if (!done[a]) continue;
    for (int op = 0; op < ntrans; ++op) {
      const int* im = img + std::size_t(op) * N;
      const int b = im[a] - 1;
      // The first operation to reach b wins. If two operations both carry a to b, a second pass
      // would add the same blocks again and double them.
      if (marks[b]) continue;
      marks[b] = 1;
      for (int c = 0; c < N; ++c) {
        const int d = im[c] - 1;
        // Blocks against a computed atom d keep what they hold; only those against atoms that were
        // not computed are added.
        if (done[d]) continue;
        add_rot(ops + 9 * std::size_t(op), H, ld, 3 * std::size_t(a), 3 * std::size_t(c), H, ld,
                3 * std::size_t(b), 3 * std::size_t(d));
      }
    }
  }
}

void DipSymGen(int N, int ntrans, const int* done, const int* img, const double* ops, int* marks,
               double* /*W*/, double* D) {
  const std::size_t ld = 3 * std::size_t(N);
  for (int a = 0; a < N; ++a) marks[a] = done[a];
  for (int a = 0; a < N; ++a) {
    if (!done[a]) continue;
    for (int op = 0; op < ntrans; ++op) {
      // Image numbers are 1-based, hence the -1. The same marking as in HesSymGen gives each
      // missing atom one contribution.
      const int b = img[std::size_t(op) * N + a] - 1;
      if (marks[b]) continue;
      marks[b] = 1;
      add_rot(ops + 9 * std::size_t(op), D, ld, 3 * std::size_t(a), 0, D, ld, 3 * std::size_t(b), 0);
    }
  }
}

void SymDIPD(int N, int ntrans, const int* img, const double* ops, double* /*W*/, double* work,
             double thresh, double* D) {
  const std::size_t ld = 3 * std::size_t(N), nd = 9 * std::size_t(N);
  if (ntrans > 1) {
    // The copy is the identity's share, which is why the operations start at 1. The sum grows in
    // work because D must stay unchanged as the source until the end.
    for (std::size_t k = 0; k < nd; ++k) work[k] = D[k];
    for (int a = 0; a < N; ++a)
      for (int op = 1; op < ntrans; ++op) {
        const int b = img[std::size_t(op) * N + a] - 1;
        add_rot(ops + 9 * std::size_t(op), D, ld, 3 * std::size_t(a), 0, work, ld,
                3 * std::size_t(b), 0);
      }
    for (std::size_t k = 0; k < nd; ++k) D[k] = work[k] / ntrans;
  }
  // Stands outside the test on ntrans, so small elements are cleared even without symmetry.
  for (std::size_t k = 0; k < nd; ++k)
    if (std::abs(D[k]) < thresh) D[k] = 0.0;
}

void SymPOL(int ntrans, const double* ops, double* S1, double* /*S2*/, double thresh,
            double* alpha) {
  for (int k = 0; k < 9; ++k) S1[k] = alpha[k];
  // For the two operations identity and diag(-1, -1, 1), an xz element of 0.4 receives -0.4 and
  // averages to 0, while zz is added twice and halved back to its value.
  for (int op = 1; op < ntrans; ++op) add_rot(ops + 9 * std::size_t(op), alpha, 3, 0, 0, S1, 3, 0, 0);
  for (int k = 0; k < 9; ++k) {
    alpha[k] = S1[k] / ntrans;
    if (std::abs(alpha[k]) < thresh) alpha[k] = 0.0;
  }
}

void SymPOLD(int N, int ntrans, const int* img, const double* ops, double* /*W*/, double* acc,
             double thresh, double* P) {
  const std::size_t ld = 3 * std::size_t(N), np = 18 * std::size_t(N);
  // Packed column q of (XX, XY, YY, XZ, YZ, ZZ) <-> tensor element (r, c).
  static constexpr int kRow[6] = {0, 0, 1, 0, 1, 2}, kCol[6] = {0, 1, 1, 2, 2, 2};
  for (std::size_t k = 0; k < np; ++k) acc[k] = P[k];
  for (int a = 0; a < N; ++a)
    for (int op = 1; op < ntrans; ++op) {
      const double* R = ops + 9 * std::size_t(op);
      const int b = img[std::size_t(op) * N + a] - 1;
      // The nuclear axis is rotated first, one row at a time; the six tensor components of that
      // row are then rotated as a 3x3 matrix.
      for (int i = 0; i < 3; ++i) {  // row i of R P_a
        double row[6] = {0, 0, 0, 0, 0, 0};
        for (int q = 0; q < 6; ++q)
          for (int m = 0; m < 3; ++m) row[q] += R[3 * m + i] * P[std::size_t(q) * ld + 3 * a + m];
        double M[9];
        // Off-diagonal components fill both places, giving add_rot a full symmetric matrix.
        for (int q = 0; q < 6; ++q) M[kRow[q] + 3 * kCol[q]] = M[kCol[q] + 3 * kRow[q]] = row[q];
        double T[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        add_rot(R, M, 3, 0, 0, T, 3, 0, 0);
        // The rotated matrix is symmetric again, so reading one triangle packs it: q = 3 takes
        // element (0, 2), the XZ column.
        for (int q = 0; q < 6; ++q) acc[std::size_t(q) * ld + 3 * b + i] += T[kRow[q] + 3 * kCol[q]];
      }
    }
  // P is overwritten only here, after every atom and operation has read it.
  for (std::size_t k = 0; k < np; ++k) {
    P[k] = acc[k] / ntrans;
    if (std::abs(P[k]) < thresh) P[k] = 0.0;
  }
}

}  // namespace xal
