/*
 * Takes a batch X of integrals and writes one packed half-transformed record for each function
 * pair that has surviving elements. mp2half walks the pairs; for each one an extraction routine
 * copies the pair's square into w.block, compact squeezes it, and mp2htblk multiplies it by
 * orbital coefficients on both sides, packs it and writes it. The extraction leaves in w.rows and
 * w.cols the functions by which mp2htblk picks the matching rows of C. counts.records doubles as
 * the record number, so the same counters must be carried through all passes that write to one
 * file.
 */
#include "mp2/canonical/mp2half.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "mp2/canonical/mp2pass.h"
#include "mp2/canonical/mp2print.h"

namespace xal {

// The two 4-byte header words and 5 bytes per element make 5 nact^2 + 8 bytes, so the buffer
// written is 8 bytes shorter than the record: 508 of 516 for nact = 10.
std::int64_t htr_reclen(int nact) { return 5 * std::int64_t(nact) * nact + 16; }

Mp2HalfWork::Mp2HalfWork(int ncf, int nact)
    : block(std::size_t(ncf) * ncf),
      gather(std::size_t(ncf) * nact),
      temp(std::size_t(nact) * ncf),
      halftra(std::size_t(nact) * nact),
      codes(std::size_t(nact) * nact),
      values(std::size_t(nact) * nact),
      record(2, std::int64_t(nact) * nact) {
  rows.reserve(std::size_t(ncf));
  cols.reserve(std::size_t(ncf));
}

namespace {

// B (leading dimension ncf) holds the n1 x n2 gathered block: the columns
// g with an element above `limit` kept in order and moved left, then the
// rows h with one above it over the kept columns moved up; their functions
// into cols and rows.
void compact(int ncf, double* B, std::span<const int> list1, std::span<const int> list2, double limit, int& nrow,
             int& ncol, std::vector<int>& rows, std::vector<int>& cols) {
  const std::size_t n = std::size_t(ncf), n1 = list1.size(), n2 = list2.size();
  cols.clear();
  rows.clear();
  // c never exceeds g, so the move in place overwrites only columns already examined; keeping
  // columns 1 and 3 puts them at 0 and 1.
  for (std::size_t g = 0; g < n2; ++g) {
    const double* col = B + n * g;
    bool keep = false;
    for (std::size_t h = 0; h < n1 && !keep; ++h) keep = std::fabs(col[h]) > limit;
    if (!keep) continue;
    const std::size_t c = cols.size();
    if (c != g) std::copy(col, col + n1, B + n * c);
    cols.push_back(list2[g]);
  }
  ncol = int(cols.size());
  // Testing the kept columns alone is enough, since a dropped column had no element above the
  // limit. With no column kept, every row goes too.
  for (std::size_t h = 0; h < n1; ++h) {
    bool keep = false;
    for (int c = 0; c < ncol && !keep; ++c) keep = std::fabs(B[h + n * std::size_t(c)]) > limit;
    if (!keep) continue;
    const std::size_t r = rows.size();
    if (r != h)
      for (int c = 0; c < ncol; ++c) B[r + n * std::size_t(c)] = B[h + n * std::size_t(c)];
    rows.push_back(list1[h]);
  }
  nrow = int(rows.size());
}

// B(h, g) = X(list2(g), list1(h)) of the square of (mu, lambda).
void gather_square(int ncf, int mu, int lambda, int i1, int k1, int k2, const double* X, double* B,
                   std::span<const int> list1, std::span<const int> list2) {
  const std::size_t n = std::size_t(ncf), nk = std::size_t(k2 - k1 + 1);
  // The squares lie with lambda fastest: for i1 = 2, k1 = 4, k2 = 6 the pair mu = 3, lambda = 5
  // starts 1 + 3 * 1 = 4 squares in.
  const double* x = X + n * n * ((std::size_t(lambda - k1)) + nk * std::size_t(mu - i1));
  // Column by column of X (read in order), each into a row of B.
  const std::size_t n1 = list1.size(), n2 = list2.size();
  for (std::size_t h = 0; h < n1; ++h) {
    const double* xc = x + n * std::size_t(list1[h] - 1);
    for (std::size_t g = 0; g < n2; ++g) B[h + n * g] = xc[list2[g] - 1];
  }
}

}  // namespace

void mp2xblk(int ncf, int mu, int lambda, int i1, int k1, int k2, const double* X, double* B,
             std::span<const int> list1, std::span<const int> list2, int& nrow, int& ncol,
             std::vector<int>& rows, std::vector<int>& cols) {
  gather_square(ncf, mu, lambda, i1, k1, k2, X, B, list1, list2);
  // X is in units of thresh, so this limit drops rows and columns whose integrals are all within 2
  // thresh.
  compact(ncf, B, list1, list2, 2.0, nrow, ncol, rows, cols);
}

void lmpgblk(int ncf, int mu, int lambda, int i1, int k1, int k2, const double* X, double* B,
             std::span<const int> rowlist, std::span<const int> collist, int& nr, int& nc,
             std::vector<int>& rows, std::vector<int>& cols) {
  gather_square(ncf, mu, lambda, i1, k1, k2, X, B, rowlist, collist);
  compact(ncf, B, rowlist, collist, 1.0, nr, nc, rows, cols);
}

void lmpxblk(int ncf, int mu, int lambda, int i1, int k1, int k2, const double* Xc, double* B,
             std::span<const int> rowlist, std::span<const int> collist, int& nr, int& nc,
             std::vector<int>& rows, std::vector<int>& cols) {
  const std::size_t n = std::size_t(ncf), nrow = rowlist.size(), ncol = collist.size();
  const std::size_t nk = std::size_t(k2 - k1 + 1);
  // Here the lists only supply the function numbers for rows and cols; the elements are addressed
  // by position, with a stride of ncol instead of ncf.
  const double* blk = Xc + (std::size_t(lambda - k1) + nk * std::size_t(mu - i1)) * nrow * ncol;
  // blk read in order, each of its rows into the same row of B
  for (std::size_t h = 0; h < nrow; ++h) {
    const double* br = blk + ncol * h;
    for (std::size_t g = 0; g < ncol; ++g) B[h + n * g] = br[g];
  }
  compact(ncf, B, rowlist, collist, 1.0, nr, nc, rows, cols);
}

void mp2htblk(int ncf, int nact, int mu, int lambda, int htr_unit, int nrow, int ncol,
              const double* C, Mp2HalfWork& w, Mp2HalfCounts& counts) {
  // temp (nact x ncol) = C(rows, :)^T B
  mp2gather(ncf, nact, C, w.rows, w.gather.data());
  // The block keeps its leading dimension ncf after compacting. This product must finish before
  // w.gather is refilled for the columns.
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, nact, ncol, nrow, 1.0, w.gather.data(), nrow,
              w.block.data(), ncf, 0.0, w.temp.data(), nact);
  // halftra = temp C(cols, :)
  mp2gather(ncf, nact, C, w.cols, w.gather.data());
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nact, nact, ncol, 1.0, w.temp.data(), nact,
              w.gather.data(), ncol, 0.0, w.halftra.data(), nact);
  if (w.iprint >= 4) {
    const int iout = getivalf(key::iout);
    io::write_line(iout, " mu: " + fmt::I(mu, 6) + " lam: " + fmt::I(lambda, 6) + " nrow: " + fmt::I(nrow, 6) +
                             " ncol: " + fmt::I(ncol, 6));
    mp2matprint("halftra", nact, nact, w.halftra.data(), w.thresh, iout);
  }
  mp2pack_array(w.halftra, 1.0, w.codes, w.values);
  ++counts.records;
  const std::int32_t head[2] = {mu, lambda};
  if (w.record.write(htr_unit, counts.records, head, w.codes, w.values) != 0)
    fatalerr(1, "mp2half", " write error on the half-transformed integral file, record", counts.records);
}

void mp2half(int ncf, int nact, int i1, int i2, int k1, int k2, int htr_unit, const double* X,
             const double* C, std::span<const int> list1, std::span<const int> list2,
             Mp2HalfWork& w, Mp2HalfCounts& counts, bool compact) {
  if (list1.empty() || list2.empty()) return;
  // The bound lambda <= mu cuts the k range short, but X is still addressed with all of k1..k2:
  // for k1..k2 = 2..5, mu = 3 takes lambda 2 and 3.
  for (int mu = i1; mu <= i2; ++mu)
    for (int lambda = k1; lambda <= k2 && lambda <= mu; ++lambda) {
      int nrow = 0, ncol = 0;
      if (compact)
        lmpxblk(ncf, mu, lambda, i1, k1, k2, X, w.block.data(), list1, list2, nrow, ncol, w.rows, w.cols);
      else
        mp2xblk(ncf, mu, lambda, i1, k1, k2, X, w.block.data(), list1, list2, nrow, ncol, w.rows, w.cols);
      counts.elements += double(list1.size()) * double(list2.size());
      // A pair with nothing left gets no record, so a record number does not tell the pair; the mu
      // and lambda in its header do. The test also keeps zero leading dimensions out of
      // cblas_dgemm.
      if (nrow > 0 && ncol > 0) {
        mp2htblk(ncf, nact, mu, lambda, htr_unit, nrow, ncol, C, w, counts);
        ++(mu == lambda ? counts.diag : counts.offdiag);
      }
    }
}

}  // namespace xal
