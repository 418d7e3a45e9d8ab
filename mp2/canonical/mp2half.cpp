#include "mp2/canonical/mp2half.h"

#include <cblas.h>

#include <cmath>

#include "framework/fatal.h"
#include "mp2/canonical/mp2pass.h"

namespace xal {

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

void mp2xblk(int ncf, int mu, int lambda, int i1, int k1, int k2, const double* X, double* B,
             std::span<const int> list1, std::span<const int> list2, int& nrow, int& ncol,
             std::vector<int>& rows, std::vector<int>& cols) {
  const std::size_t n = std::size_t(ncf), nk = std::size_t(k2 - k1 + 1);
  const double* x = X + n * n * ((std::size_t(lambda - k1)) + nk * std::size_t(mu - i1));
  const std::size_t n1 = list1.size(), n2 = list2.size();
  cols.clear();
  rows.clear();
  // gather and keep the columns at once
  for (std::size_t g = 0; g < n2; ++g) {
    double* col = B + n * cols.size();
    const double* xa = x + std::size_t(list2[g] - 1);
    bool keep = false;
    for (std::size_t h = 0; h < n1; ++h) {
      const double v = xa[n * std::size_t(list1[h] - 1)];
      col[h] = v;
      keep = keep || std::fabs(v) > 2.0;
    }
    if (keep) cols.push_back(list2[g]);
  }
  ncol = int(cols.size());
  for (std::size_t h = 0; h < n1; ++h) {
    bool keep = false;
    for (int c = 0; c < ncol && !keep; ++c) keep = std::fabs(B[h + n * std::size_t(c)]) > 2.0;
    if (!keep) continue;
    const std::size_t r = rows.size();
    if (r != h)
      for (int c = 0; c < ncol; ++c) B[r + n * std::size_t(c)] = B[h + n * std::size_t(c)];
    rows.push_back(list1[h]);
  }
  nrow = int(rows.size());
}

void mp2htblk(int ncf, int nact, int mu, int lambda, int htr_unit, int nrow, int ncol,
              const double* C, Mp2HalfWork& w, Mp2HalfCounts& counts) {
  // temp (nact x ncol) = C(rows, :)^T B
  mp2gather(ncf, nact, C, w.rows, w.gather.data());
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, nact, ncol, nrow, 1.0, w.gather.data(), nrow,
              w.block.data(), ncf, 0.0, w.temp.data(), nact);
  // halftra = temp C(cols, :)
  mp2gather(ncf, nact, C, w.cols, w.gather.data());
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nact, nact, ncol, 1.0, w.temp.data(), nact,
              w.gather.data(), ncol, 0.0, w.halftra.data(), nact);
  mp2pack_array(w.halftra, 1.0, w.codes, w.values);
  ++counts.records;
  const std::int32_t head[2] = {mu, lambda};
  if (w.record.write(htr_unit, counts.records, head, w.codes, w.values) != 0)
    fatalerr(1, "mp2half", " write error on the half-transformed integral file, record", counts.records);
}

void mp2half(int ncf, int nact, int i1, int i2, int k1, int k2, int htr_unit, const double* X,
             const double* C, std::span<const int> list1, std::span<const int> list2,
             Mp2HalfWork& w, Mp2HalfCounts& counts) {
  if (list1.empty() || list2.empty()) return;
  for (int mu = i1; mu <= i2; ++mu)
    for (int lambda = k1; lambda <= k2 && lambda <= mu; ++lambda) {
      int nrow = 0, ncol = 0;
      mp2xblk(ncf, mu, lambda, i1, k1, k2, X, w.block.data(), list1, list2, nrow, ncol, w.rows, w.cols);
      counts.elements += double(list1.size()) * double(list2.size());
      if (nrow > 0 && ncol > 0) {
        mp2htblk(ncf, nact, mu, lambda, htr_unit, nrow, ncol, C, w, counts);
        ++(mu == lambda ? counts.diag : counts.offdiag);
      }
    }
}

}  // namespace xal
