// Constraint vectors over the primitives and the Schmidt orthogonalisation
// that rebuilds the delocalised coordinates around them.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/transform.h"

namespace xal {
namespace {

// Turns constraints into vectors over the primitives and rebuilds the coordinate set U around
// them. ConVECS runs first: it fills C with normalised constraint vectors and P with their
// projections on the span of U, merging duplicates in both. SchmCONS then drops projections that
// vanish or depend on others, orthogonalises the old coordinates against the rest, and returns U
// with the active vectors first and the constraint vectors last. Matrices are stored by columns of
// np elements, and column k of C and of P must go on describing the same constraint.
double* col(double* A, int np, int j) { return A + std::size_t(np) * std::size_t(j); }

double sqnorm(int n, const double* v) { return cblas_ddot(n, v, 1, v, 1); }

void print_cols(std::string_view title, int ncol, int np, const double* A) {
  intc::out(title);
  prmat6(ncol, np, ncol, A);
}

// v minus its components along the columns first..last of A, taken from the
// last back to the first; false as soon as |v|^2 falls below thr.
bool orthogonalise(int np, double* A, int first, int last, double* v, double thr) {
  for (int m = last; m >= first; --m) {
    const double* a = col(A, np, m);
    // The overlap is not divided by the length of a, so the columns of A must already have unit
    // length. The threshold applies to the squared length: thr = 1e-6 rejects a remainder shorter
    // than 1e-3. With an empty column range v is accepted untested.
    cblas_daxpy(np, -cblas_ddot(np, a, 1, v, 1), a, 1, v, 1);
    if (sqnorm(np, v) < thr) return false;
  }
  return true;
}

}  // namespace

void ConVECS(int nd, int np, int ncon, std::span<const int> iprim, std::span<const int> ncomp,
             std::span<const double> wcomp, std::span<const int> iprimc, const double* U,
             double thrsh, int iprnt, int* map, int& nconx, double* C, double* P) {
  if (iprnt >= 3) intc::out("\n Constructing Initial Set of Constraint Vectors");
  nconx = 0;
  if (ncon <= 0) return;
  const std::size_t n = std::size_t(np);
  std::fill_n(C, n * std::size_t(ncon), 0.0);
  std::size_t icmp = 0, k0 = 0;
  for (int I = 0; I < ncon; ++I) {
    const int p = iprim[std::size_t(I)];
    if (p != 0) {
      // A simple constraint is the unit vector of its primitive; positions in iprim count from 1.
      C[std::size_t(p - 1) + n * std::size_t(I)] = 1.0;
      continue;
    }
    // Composites take their entries of ncomp in order, and k0 marks where their components start
    // in wcomp and iprimc. Weights are scaled to unit length: 3 and 4 become 0.6 and 0.8.
    const std::size_t nc = std::size_t(ncomp[icmp++]);
    double s = 0.0;
    for (std::size_t k = 0; k < nc; ++k) s += wcomp[k0 + k] * wcomp[k0 + k];
    s = std::sqrt(s);
    for (std::size_t k = 0; k < nc; ++k)
      C[std::size_t(iprimc[k0 + k] - 1) + n * std::size_t(I)] = wcomp[k0 + k] / s;
    k0 += nc;
  }

  // Projections on the span of U.
  std::fill_n(P, n * std::size_t(ncon), 0.0);
  for (int I = 0; I < ncon; ++I)
    for (int J = 0; J < nd; ++J) {
      const double* u = U + n * std::size_t(J);
      // Adds up (u.c)u over the columns of U, which is the projection only while those columns are
      // orthonormal.
      cblas_daxpy(np, cblas_ddot(np, u, 1, col(C, np, I), 1), u, 1, col(P, np, I), 1);
    }
  if (iprnt >= 6) print_cols(" Projected Constraint Vectors", ncon, np, P);

  // Merging of duplicates: map(J) = +-K when constraint J merges into column K.
  std::fill_n(map, ncon, 0);
  map[0] = 1;
  int K = 1;
  for (;;) {
    const double* pk = col(P, np, K - 1);
    for (int J = K + 1; J <= ncon; ++J) {
      if (map[J - 1] != 0) continue;
      const double* pj = col(P, np, J - 1);
      bool dup = true;
      for (int i = 0; i < np && dup; ++i) dup = std::abs(pk[i]) - std::abs(pj[i]) <= thrsh;
      if (!dup) continue;
      // The first element of column K above the threshold settles the sign: 0.5 against -0.5
      // differs by 1.0 and gives -K, 0.5 against 0.5 gives +K. If column K has no such element,
      // map(J) stays 0 and J is taken up again later.
      for (int i = 0; i < np; ++i) {
        if (std::abs(pk[i]) <= thrsh) continue;
        map[J - 1] = std::abs(pk[i] - pj[i]) > thrsh ? -K : K;
        break;
      }
    }
    bool first = true;
    for (int m = 1; m <= ncon; ++m) {
      if (std::abs(map[m - 1]) != K) continue;
      // The first member of the group is the one already sitting in column K, so adding it would
      // count it twice.
      if (first) {
        first = false;
        continue;
      }
      const double sign = map[m - 1] > 0 ? 1.0 : -1.0;
      // The sign makes opposite vectors reinforce each other instead of cancelling. C and P get
      // the same sum, so P remains the projection of C.
      cblas_daxpy(np, sign, col(C, np, m - 1), 1, col(C, np, K - 1), 1);
      cblas_daxpy(np, sign, col(P, np, m - 1), 1, col(P, np, K - 1), 1);
    }
    int next = 0;
    for (int i = K + 1; i <= ncon && next == 0; ++i)
      if (map[i - 1] == 0) next = i;
    if (next == 0) break;
    map[next - 1] = K + 1;
    // The next unmerged constraint moves down to column K + 1. Whatever stood there is either this
    // constraint or one already merged, so nothing still needed is overwritten.
    std::copy_n(col(C, np, next - 1), n, col(C, np, K));
    std::copy_n(col(P, np, next - 1), n, col(P, np, K));
    ++K;
  }
  nconx = K;
  for (int k = 0; k < nconx; ++k) {
    const double s = std::sqrt(sqnorm(np, col(C, np, k)));
    // Merging lengthens a column, for example 1 + 1 = 2 for a repeated stretch, so C is scaled
    // back to unit length. P is not; SchmCONS normalises it.
    if (s > 0.0) cblas_dscal(np, 1.0 / s, col(C, np, k), 1);
  }
}

void SchmCONS(int nd, int np, int& nconx, double* C, double thrsh, int iprnt, double* P,
              int& nact, int* map, double* U, int& ierr) {
  // Stays -1 unless the dimension check at the end passes.
  ierr = -1;
  const std::size_t n = std::size_t(np);
  std::fill_n(map, std::max(nconx, 0), 0);
  if (iprnt >= 3) intc::out("\n Imposing Constraints by Schmidt Orthogonalization");

  // Zero projections go; the kept ones form a leading block.
  std::vector<int> orig(static_cast<std::size_t>(std::max(nconx, 0)));
  int k1 = 0;
  for (int j = 0; j < nconx; ++j) {
    double* v = col(P, np, j);
    const double sq = sqnorm(np, v);
    if (sq >= thrsh) {
      cblas_dscal(np, 1.0 / std::sqrt(sq), v, 1);
      if (k1 != j) {
        std::copy_n(v, n, col(P, np, k1));
        std::copy_n(col(C, np, j), n, col(C, np, k1));
      }
      // Columns shift as others are dropped, while map refers to the columns as received; orig
      // keeps the link for the independence test.
      orig[std::size_t(k1++)] = j;
    } else {
      map[j] = 1;
      if (iprnt >= 3)
        intc::out(" Eliminating Constraint " + fmt::I(j + 1, 5) + "  This has a Zero Constraint Vector");
    }
  }
  if (iprnt >= 6) print_cols(" Normalized Projected Constraint Vectors", k1, np, P);

  // Mutual independence.
  int k2 = k1 > 0 ? 1 : 0;
  for (int s = 1; s < k1; ++s) {
    double* v = col(P, np, s);
    // Works on the column in place, so a rejected column is left altered; it lies beyond the k2
    // kept ones and is not used as a constraint again.
    if (!orthogonalise(np, P, 0, k2 - 1, v, thrsh)) {
      map[orig[std::size_t(s)]] = 1;
      continue;
    }
    cblas_dscal(np, 1.0 / std::sqrt(sqnorm(np, v)), v, 1);
    if (k2 != s) {
      std::copy_n(v, n, col(P, np, k2));
      std::copy_n(col(C, np, s), n, col(C, np, k2));
    }
    ++k2;
  }
  if (k2 < k1 && iprnt >= 3)
    intc::out(" Imposed Constraints are not Independent.  Eliminating " + fmt::I(k1 - k2, 5) +
              " Constraints");
  nconx = k2;
  if (iprnt >= 6) print_cols(" Final Set of Constraint Vectors", nconx, np, P);

  // The delocalised coordinates orthogonalised against the constraints and
  // one another.
  nact = 0;
  // Stops once constraints and active vectors together number nd. With nd = 6 and two constraints,
  // four active vectors are taken and the rest of U is left out. P therefore needs room for nd
  // columns, not only for the constraints.
  for (int J = 0; J < nd && nconx + nact < nd; ++J) {
    const int at = nconx + nact;
    double* v = col(P, np, at);
    // Works on a copy, since later passes still read the old columns of U.
    std::copy_n(U + n * std::size_t(J), n, v);
    if (!orthogonalise(np, P, 0, at - 1, v, thrsh)) {
      if (iprnt >= 3)
        intc::out("**WARNING** Internal Coordinate " + fmt::I(J + 1, 5) +
                  " has Norm Below Threshold - Eliminating");
      continue;
    }
    cblas_dscal(np, 1.0 / std::sqrt(sqnorm(np, v)), v, 1);
    ++nact;
  }
  if (iprnt >= 3)
    intc::out(" Eliminated " + fmt::I(nconx, 5) + " Coordinates\n" +
              " Number of Internal Coordinates Left in Active Space is " + fmt::I(nact, 5));

  std::copy_n(col(P, np, nconx), n * std::size_t(nact), U);
  // The full vectors from C go in, not their projections. The active vectors lie in the span of
  // the old U, so being orthogonal to the projections makes them orthogonal to these as well.
  std::copy_n(C, n * std::size_t(nconx), U + n * std::size_t(nact));
  if (iprnt >= 5) {
    intc::out("\n   Schmidt-Orthogonalized Set of " + fmt::I(nact, 5) + " Active and " +
              fmt::I(nconx, 5) + " Constraint Vectors");
    prmat6(nact + nconx, np, nact + nconx, U);
  }
  for (std::size_t k = 0; k < n * std::size_t(std::max(nd, 0)); ++k)
    if (std::abs(U[k]) < thrsh) U[k] = 0.0;
  if (nact + nconx != nd) {
    intc::out("\n  ***ERROR*** Optimization Space has Incorrect Dimension\n"
              "   after Schmidt-Orthogonalization of Constraints");
    return;
  }
  ierr = 0;
}

}  // namespace xal
