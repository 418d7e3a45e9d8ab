/*
 * Takes one occupied pair from its ncf x ncf matrix X to the virtual block, the pair energies and
 * the packed gradient records, and reorders the occupied orbitals. mp2vvtr fills xmos, which
 * mp2pener reads as K. mp2wtij then overwrites xmos with amplitudes, so the energies must be taken
 * first. mp2wkov works from X itself and shares the packing buffers of Mp2PairFiles with mp2wtij.
 */
#include "mp2/canonical/mp2pener.h"

#include <cblas.h>

#include <algorithm>

#include "framework/fatal.h"

namespace xal {

// Multiplying by V on the right first leaves an ncf x nvirt intermediate in work, so the second
// product is smaller. Both outputs are overwritten, not added to.
void mp2vvtr(int ncf, int nvirt, const double* X, const double* V, double* work, double* xmos) {
  if (nvirt < 1) return;
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, ncf, nvirt, ncf, 1.0, X, ncf, V, ncf, 0.0, work, ncf);
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, nvirt, nvirt, ncf, 1.0, V, ncf, work, ncf, 0.0, xmos,
              nvirt);
}

Mp2Sums mp2pener(int nocc, int nvirt, int i, int j, const double* K, std::span<const double> eps) {
  const double eij = eps[std::size_t(i - 1)] + eps[std::size_t(j - 1)];
  const double* ev = eps.data() + nocc;
  const std::size_t nv = std::size_t(nvirt);
  double E = 0, N = 0, S = 0, X = 0, O = 0;
  for (std::size_t b = 0; b < nv; ++b)
    for (std::size_t a = 0; a < nv; ++a) {
      const double k = K[a + nv * b], kt = K[b + nv * a];
      // Must not be zero; it is negative when the occupied energies lie below the virtual ones.
      // With eij = -1, both virtual energies 0.5 and k = kt = 0.2, d = -2, t = -0.1 and the term
      // of E is -0.02.
      const double d = eij - ev[a] - ev[b];
      const double t = k / d;
      E += t * (2.0 * k - kt);
      N += t * (2.0 * k - kt) / d;
      S += 0.5 * t * (k + kt);
      X += t * (k - kt);
      O += t * k;
    }
  const double f = i == j ? 1.0 : 2.0;
  // X takes no factor f: for i = j a symmetric K makes it zero, and for i > j the 3 and 2 already
  // include the doubling. The energy then equals singlet + triplet and also os + ss.
  return {f * E, f * N, f * S, 3.0 * X, f * O, 2.0 * X};
}

std::int64_t tij_reclen(int nvirt) { return 5 * std::int64_t(nvirt) * nvirt; }
std::int64_t kov_reclen(int nvirt, int m) { return 10 * std::int64_t(nvirt) * m; }

// codes and values serve both record types, so they take the larger size: nvirt = 100 and m = 20
// need max(10000, 4000). values reads codes.size(), so codes must stay declared before it.
Mp2PairFiles::Mp2PairFiles(int ncf, int nvirt_, int m_)
    : nvirt(nvirt_),
      m(m_),
      tss(std::size_t(nvirt_) * ncf),
      kijvo(2 * std::size_t(nvirt_) * m_),
      codes(std::max(std::size_t(nvirt_) * nvirt_, 2 * std::size_t(nvirt_) * m_)),
      values(codes.size()),
      tij(0, std::int64_t(nvirt_) * nvirt_),
      kov(0, 2 * std::int64_t(nvirt_) * m_) {}

void mp2wtij(int nocc, int nvirt, int i, int j, std::span<const double> eps, double t, double* xmos,
             int unit, int pair, Mp2PairFiles& w) {
  const double eij = eps[std::size_t(i - 1)] + eps[std::size_t(j - 1)];
  const std::size_t nv = std::size_t(nvirt);
  for (std::size_t b = 0; b < nv; ++b)
    for (std::size_t a = 0; a < nv; ++a) xmos[a + nv * b] /= eij - eps[nocc + b] - eps[nocc + a];
  const std::span<const double> x(xmos, nv * nv);
  mp2pack_array(x, 1.0 / t, w.codes, w.values);
  // The buffers may be longer than this record, hence the cut to nv * nv entries.
  if (w.tij.write(unit, pair, {}, std::span(w.codes).first(nv * nv), std::span(w.values).first(nv * nv)) != 0)
    fatalerr(1, "mp2wtij", " write error on the amplitude file, record", pair);
}

void mp2wkov(int ncf, const double* X, const double* V, const double* O, double t, int unit, int pair,
             Mp2PairFiles& w) {
  const int nv = w.nvirt, m = w.m;
  const std::size_t half = std::size_t(nv) * m;
  for (int part = 0; part < 2; ++part) {
    // part 0: V^T X, part 1: V^T X^T
    cblas_dgemm(CblasColMajor, CblasTrans, part == 0 ? CblasNoTrans : CblasTrans, nv, ncf, ncf, 1.0, V, ncf, X,
                ncf, 0.0, w.tss.data(), nv);
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nv, m, ncf, 1.0, w.tss.data(), nv, O, ncf, 0.0,
                w.kijvo.data() + half * part, nv);
  }
  mp2pack_array(w.kijvo, 1.0 / t, w.codes, w.values);
  if (w.kov.write(unit, pair, {}, std::span(w.codes).first(2 * half), std::span(w.values).first(2 * half)) != 0)
    fatalerr(1, "mp2wkov", " write error on the exchange block file, record", pair);
}

// nocc = 6 with range 3..5 gives 1, 2, 6, 3, 4, 5. The range must lie within 1..nocc, as the
// second loop does not clip it.
std::vector<int> mp2_frozen_first(int nocc, int first, int last) {
  std::vector<int> order;
  order.reserve(std::size_t(std::max(nocc, 0)));
  for (int k = 1; k <= nocc; ++k)
    if (k < first || k > last) order.push_back(k);
  for (int k = first; k <= last; ++k) order.push_back(k);
  return order;
}

void mp2_order_occupied(int ncf, int nocc, int first, int last, double* C, double* eps) {
  const std::vector<int> order = mp2_frozen_first(nocc, first, last);
  const std::size_t n = std::size_t(ncf);
  // Copies are needed because targets overwrite columns still to be moved: in order 1, 2, 6, 3, 4,
  // 5 column 6 lands on column 3 before column 3 is placed. A second call would permute again.
  const std::vector<double> c(C, C + n * std::size_t(nocc));
  const std::vector<double> e = eps ? std::vector<double>(eps, eps + nocc) : std::vector<double>();
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t from = std::size_t(order[k] - 1);
    std::copy(c.begin() + std::ptrdiff_t(n * from), c.begin() + std::ptrdiff_t(n * (from + 1)),
              C + n * k);
    if (eps) eps[k] = e[from];
  }
}

}  // namespace xal
