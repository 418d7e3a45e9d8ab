// Half-transformation of one pass of integrals of a shell pair: for every
// function pair (mu, lambda), lambda <= mu, the block (mu b|lambda a) over
// the partner functions, compacted, transformed with the correlated
// occupied orbitals on both sides, H(p, q) = (mu p|lambda q) / thresh, and
// written packed as the next record of the .htr file (mu, lambda, the
// nact^2 codes, the nact^2 integers, p fastest).
// Functions and records 1-based; matrices column-major.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mp2/canonical/mp2pack.h"

namespace xal {

// The .htr record length in bytes: 5 nact^2 + 16.
std::int64_t htr_reclen(int nact);

// What the half-transformation counts over a run.
struct Mp2HalfCounts {
  std::int64_t records = 0;  // records written (the last record number)
  std::int64_t offdiag = 0;  // records with mu != lambda
  std::int64_t diag = 0;     // records with mu = lambda
  double elements = 0.0;     // nlist1 x nlist2 summed over the function pairs
};

// Scratch of the half-transformation, sized once for ncf and nact.
struct Mp2HalfWork {
  Mp2HalfWork(int ncf, int nact);
  std::vector<double> block;     // ncf x ncf compact block B
  std::vector<double> gather;    // ncf x nact rows of C
  std::vector<double> temp;      // nact x ncf
  std::vector<double> halftra;   // nact x nact
  std::vector<int> rows, cols;   // functions of the rows and columns of B
  std::vector<std::int8_t> codes;
  std::vector<std::int32_t> values;
  Mp2Record record;
  // print level 4 or more: each record's line and halftra times thresh on
  // the output unit
  int iprint = 0;
  double thresh = 1.0;
};

// The pass: X(a, b, l, m) = (mu b|lambda a)/thresh, a and b = 1..ncf, for
// mu = i1 + m - 1 in i1..i2 and lambda = k1 + l - 1 in k1..k2; list1 the
// functions b, list2 the functions a that can hold integrals. With
// `compact` (the large-memory route) X is the route's compact X(na, nb,
// nk, ni) over the positions in list2 (a, fastest) and list1 (b), the
// blocks extracted by lmpxblk (limit 1.0); else by mp2xblk (limit 2.0).
// C: ncf x nact (leading dimension ncf). Writes the records on `htr_unit`;
// stops (fatal 1, "mp2half") when a write fails.
void mp2half(int ncf, int nact, int i1, int i2, int k1, int k2, int htr_unit, const double* X,
             const double* C, std::span<const int> list1, std::span<const int> list2,
             Mp2HalfWork& w, Mp2HalfCounts& counts, bool compact = false);

// The block of (mu, lambda) of a large-route batch: B(h, g) = Xc(g, h) of
// the compact block at ((lambda - k1) + nk (mu - i1)) nrow ncol, g over the
// ncol functions of collist (fastest), h over the nrow of rowlist; rows and
// columns holding an element above 1.0 kept as in mp2xblk.
void lmpxblk(int ncf, int mu, int lambda, int i1, int k1, int k2, const double* Xc, double* B,
             std::span<const int> rowlist, std::span<const int> collist, int& nr, int& nc,
             std::vector<int>& rows, std::vector<int>& cols);
// The same for a small-route batch (the square of mp2xblk), limit 1.0.
void lmpgblk(int ncf, int mu, int lambda, int i1, int k1, int k2, const double* X, double* B,
             std::span<const int> rowlist, std::span<const int> collist, int& nr, int& nc,
             std::vector<int>& rows, std::vector<int>& cols);

// The block of (mu, lambda): B(h, g) = X(list2(g), list1(h), lambda - k1 + 1,
// mu - i1 + 1) (leading dimension ncf), then the columns and rows holding
// an element above 2.0 in magnitude kept, in order, and moved together;
// rows and cols receive their functions, nrow and ncol their numbers.
void mp2xblk(int ncf, int mu, int lambda, int i1, int k1, int k2, const double* X, double* B,
             std::span<const int> list1, std::span<const int> list2, int& nrow, int& ncol,
             std::vector<int>& rows, std::vector<int>& cols);

// halftra = C(rows, :)^T B C(cols, :), packed and written as record
// counts.records + 1 with mu and lambda (the counter advanced).
void mp2htblk(int ncf, int nact, int mu, int lambda, int htr_unit, int nrow, int ncol,
              const double* C, Mp2HalfWork& w, Mp2HalfCounts& counts);

}  // namespace xal
