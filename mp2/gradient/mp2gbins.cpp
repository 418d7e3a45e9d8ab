/*
 * Packs, writes and reads back the bins of the gradient sorts and forms the spin-scaled
 * combinations of amplitude matrices. The write side places its records with the formula that
 * binread uses to find them, so f and npass must be the same in both.
 */
#include "mp2/gradient/mp2gbins.h"

#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/units.h"

namespace xal {

void binwrite(Mp2Record& buf, int unit, std::int64_t rec, std::span<const std::int32_t> ints,
              std::span<const std::int8_t> codes) {
  if (buf.write(unit, rec, {}, codes, ints) != 0)
    fatalerr(1, "binwrite", "Unable to write record " + std::to_string(rec) + " of file " + io::unit_path(unit));
}

void sqtransp(double* a, int n) {
  const std::size_t ld = std::size_t(n);
  for (std::size_t j = 0; j < ld; ++j)
    for (std::size_t i = 0; i < j; ++i) std::swap(a[i + ld * j], a[j + ld * i]);
}

AmpFactors amp_factors() {
  AmpFactors f;
  if (getivalf("iscs") > 0) {
    const double p1 = getrvalf("p1"), p2 = getrvalf("p2");
    f.alpha = p1 + p2;
    f.beta = p2;
  }
  return f;
}

void ampcomb(double* m, int n, bool transposed, std::span<double> scratch) {
  const AmpFactors f = amp_factors();
  const std::size_t nn = std::size_t(n) * std::size_t(n);
  for (std::size_t k = 0; k < nn; ++k) scratch[k] = m[k];
  // m now holds the transpose and scratch the original. With factors 2 and 1 and a pair of
  // elements 3 and 1, the first becomes 2 * 3 - 1 = 5, or 2 * 1 - 3 = -1 with transposed.
  sqtransp(m, n);
  if (transposed) {
    for (std::size_t k = 0; k < nn; ++k) m[k] = f.alpha * m[k] - f.beta * scratch[k];
  } else {
    for (std::size_t k = 0; k < nn; ++k) m[k] = f.alpha * scratch[k] - f.beta * m[k];
  }
}

GradBins::GradBins(int nb, int fl, int np)
    : nbins(nb),
      f(fl),
      npass(np),
      ints(2 * std::size_t(fl) * std::size_t(nb)),
      codes(2 * std::size_t(fl) * std::size_t(nb)),
      rec(0, 2 * std::int64_t(fl)) {}

// nflush is the number of earlier flushes: with npass = 3, the second flush of bin 2 goes to
// record 1 + 1 + 3 = 5. Full records are written even when the last pass fills only part of them;
// binread stops at the last pair and never uses the rest.
void binflush(GradBins& bins, int unit, int nflush, std::int64_t& written) {
  const std::size_t len = 2 * std::size_t(bins.f);
  for (int k = 1; k <= bins.nbins; ++k) {
    const std::size_t at = len * std::size_t(k - 1);
    binwrite(bins.rec, unit, std::int64_t(nflush) + 1 + std::int64_t(k - 1) * bins.npass,
             std::span<const std::int32_t>(bins.ints.data() + at, len),
             std::span<const std::int8_t>(bins.codes.data() + at, len));
    ++written;
  }
}

void binread(int unit, int k, int nact, int f, int npass, double t, Mp2Record& rec,
             std::span<std::int8_t> codes, std::span<std::int32_t> ints, double* m) {
  const std::int64_t first = std::int64_t(k - 1) * npass + 1;
  auto read = [&](std::int64_t r) {
    if (rec.read(unit, r, {}, codes, ints) != 0)
      fatalerr(1, "binread", "Unable to read record " + std::to_string(r) + " of file " + io::unit_path(unit));
  };
  read(first);
  int c = 1, pos = 0;
  const std::size_t ld = std::size_t(nact);
  for (int i = 1; i <= nact; ++i)
    for (int j = 1; j <= i; ++j) {
      // Records are read as the pairs need them: with nact = 3 and f = 4, pair (3, 2) is the fifth
      // and brings in the bin's second record.
      if (++pos > f) {
        read(first + c);
        ++c;
        pos = 1;
      }
      const std::size_t e = 2 * std::size_t(pos - 1);
      m[std::size_t(i - 1) + ld * std::size_t(j - 1)] = t * mp2unpack(codes[e], ints[e]);
      m[std::size_t(j - 1) + ld * std::size_t(i - 1)] = t * mp2unpack(codes[e + 1], ints[e + 1]);
    }
}

}  // namespace xal
