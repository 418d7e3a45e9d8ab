// The bins of the MP2 gradient (.bins) and the amplitude-matrix helpers.
//
// A bin belongs to an index pair (x, y), x >= y (a virtual pair or a
// basis-function pair), number k = x(x-1)/2 + y. Entry e of record c of a
// bin holds occupied pair (c-1) f + e: value 1 is element (x, y) of the
// pair's matrix, value 2 element (y, x). Record c of bin k is record
// (k-1) npass + c of the file; a record of f entries is 2f codes, then 2f
// 4-byte integers (entry e's values at 2e-1 and 2e, 1-based), 10 f bytes.
// In memory a set of bins is 2f x nbins integers and as many codes, bin k
// in column k. Indices in the arguments are 1-based; matrices column-major.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mp2/canonical/mp2pack.h"

namespace xal {

// Writes record `rec` of the direct-access unit: the codes, then the
// integers (the record buffer sets the count, 2f for a bin). A failed write
// stops naming the file.
void binwrite(Mp2Record& buf, int unit, std::int64_t rec, std::span<const std::int32_t> ints,
              std::span<const std::int8_t> codes);

// Transposes the n x n matrix A in place.
void sqtransp(double* a, int n);

// The spin-component factors of the store: alpha = p1 + p2, beta = p2 when
// "iscs" > 0, else alpha = 2, beta = 1 (read anew at every call).
struct AmpFactors {
  double alpha = 2.0;
  double beta = 1.0;
};
AmpFactors amp_factors();

// M := alpha M - beta M^T, or with `transposed` M := alpha M^T - beta M, for
// the n x n matrix M and the store's factors; scratch holds n*n reals.
void ampcomb(double* m, int n, bool transposed, std::span<double> scratch);

// A set of nbins bins of f entries, with npass records per bin on the file.
struct GradBins {
  GradBins(int nbins, int f, int npass);
  int nbins, f, npass;
  std::vector<std::int32_t> ints;  // 2 f nbins
  std::vector<std::int8_t> codes;  // 2 f nbins
  Mp2Record rec;                   // one record of 2 f values
  // Entry pos (1-based) of bin k: the index of value 1 in ints/codes.
  std::size_t at(int k, int pos) const { return 2 * (std::size_t(k - 1) * std::size_t(f) + std::size_t(pos - 1)); }
};

// The bin-sort pass over npair occupied pairs: scatter(p, pos) puts pair p
// (1-based) into entry pos of every bin; the bins are written to `unit`
// whenever f pairs are in and once after the last. Returns the number of
// records written.
template <class Scatter>
std::int64_t binsort_pass(GradBins& bins, int unit, int npair, Scatter&& scatter);

// Reads bin k back into the nact x nact matrix M, unpacked with thresh t:
// M(i, j) = value 1 and M(j, i) = value 2 of the entry of pair (i, j),
// i >= j (on the diagonal value 2 wins). rec is a record of 2f values;
// codes and ints hold 2f each.
void binread(int unit, int k, int nact, int f, int npass, double t, Mp2Record& rec,
             std::span<std::int8_t> codes, std::span<std::int32_t> ints, double* m);

}  // namespace xal

namespace xal {

void binflush(GradBins& bins, int unit, int nflush, std::int64_t& written);

template <class Scatter>
std::int64_t binsort_pass(GradBins& bins, int unit, int npair, Scatter&& scatter) {
  int pos = 0, nflush = 0;
  std::int64_t written = 0;
  for (int p = 1; p <= npair; ++p) {
    if (++pos > bins.f) {
      binflush(bins, unit, nflush, written);
      ++nflush;
      pos = 1;
    }
    scatter(p, pos);
  }
  binflush(bins, unit, nflush, written);
  return written;
}

}  // namespace xal
