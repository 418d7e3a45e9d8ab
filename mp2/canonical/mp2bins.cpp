/*
 * Sorts the half-transformed integrals in two phases that share one Mp2Bins. mp2bins reads the
 * .htr file once, drops each nonzero element into the bin of its occupied pair, and writes a whole
 * granule of bins as one record as soon as one of them fills. mp2trans later picks out the records
 * of one granule and expands them into dense matrices with their symmetry images. The link between
 * the phases is reclist, which mp2bins clears on entry, so the matrices must be rebuilt before the
 * next sort with the same object. Both phases also use the same record buffer.
 */
#include "mp2/canonical/mp2bins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/fatal.h"
#include "framework/units.h"
#include "mp2/canonical/mp2pack.h"

namespace xal {

// With npair = 10 and P = 4 the granules are 1..4, 5..8 and 9..10. count() is read after the push,
// so of_pair holds 1-based granule numbers. P must be at least 1, because the loop advances by it.
Mp2Granules::Mp2Granules(int npair, int P_) : P(P_), of_pair(std::size_t(npair)) {
  for (int a = 1; a <= npair; a += P) {
    first.push_back(a);
    last.push_back(std::min(npair, a + P - 1));
    for (int p = a; p <= last.back(); ++p) of_pair[std::size_t(p - 1)] = count();
  }
}

std::int64_t bins_reclen(int f, int P) { return 9 * std::int64_t(f) * P; }

Mp2Bins::Mp2Bins(int nact_, int f_, const Mp2Granules& g)
    : nact(nact_),
      npair(nact_ * (nact_ + 1) / 2),
      f(f_),
      gr(g),
      entries(2 * std::size_t(f_) * std::size_t(npair)),
      codes(std::size_t(f_) * std::size_t(npair)),
      fill(std::size_t(npair)),
      record(std::size_t(bins_reclen(f_, g.P))),
      hcodes(std::size_t(nact_) * nact_),
      hvalues(std::size_t(nact_) * nact_) {}

void mp2pairij(int p, int& i, int& j) {
  // The square root gives a first guess and the two loops correct any rounding. For p = 4 the root
  // is 5, so i = 3 and j = 4 - 3 = 1.
  i = int((std::sqrt(8.0 * p - 7.0) + 1.0) / 2.0);
  while (i * (i - 1) / 2 >= p) --i;
  while (i * (i + 1) / 2 < p) ++i;
  j = p - i * (i - 1) / 2;
}

void mp2wbin(int unit, int rec, int a, int last, Mp2Bins& b) {
  const std::size_t f = std::size_t(b.f), n = f * std::size_t(last - a + 1), n_rec = f * std::size_t(b.gr.P);
  std::byte* r = b.record.data();
  std::memcpy(r, b.codes.data() + f * std::size_t(a - 1), n);
  // A short last granule leaves the tail of both areas unused. Zeroing it keeps the entries at the
  // fixed offset n_rec and makes the tail read back as empty places.
  std::memset(r + n, 0, n_rec - n);
  std::memcpy(r + n_rec, b.entries.data() + 2 * f * std::size_t(a - 1), 8 * n);
  std::memset(r + n_rec + 8 * n, 0, 8 * (n_rec - n));
  if (io::write_direct(unit, rec, b.record) != 0) fatalerr(1, "mp2bins", " write error on the bin file, record", rec);
}

int mp2bins(int htr_unit, int bins_unit, std::int64_t nrec, int g1, int g2, Mp2Bins& b) {
  std::fill(b.fill.begin(), b.fill.end(), 0);
  b.reclist.clear();
  const int pfirst = b.gr.first[std::size_t(g1 - 1)], plast = b.gr.last[std::size_t(g2 - 1)];
  const std::size_t f = std::size_t(b.f);
  const auto flush = [&](int p) {
    const int g = b.gr.of_pair[std::size_t(p - 1)];
    const int a = b.gr.first[std::size_t(g - 1)], z = b.gr.last[std::size_t(g - 1)];
    // The granule is noted before the write, so the size of reclist is already the 1-based number
    // of the new record.
    b.reclist.push_back(g);
    for (int q = a; q <= z; ++q) {
      const std::size_t base = f * std::size_t(q - 1), k = std::size_t(b.fill[std::size_t(q - 1)]);
      // Partly filled bins go out with the full one. Their unused places are zeroed because the
      // bins still hold entries from earlier flushes, which would otherwise be read back as
      // integrals.
      std::fill(b.codes.begin() + std::ptrdiff_t(base + k), b.codes.begin() + std::ptrdiff_t(base + f), 0);
      std::fill(b.entries.begin() + std::ptrdiff_t(2 * (base + k)), b.entries.begin() + std::ptrdiff_t(2 * (base + f)), 0);
      b.fill[std::size_t(q - 1)] = 0;
    }
    mp2wbin(bins_unit, int(b.reclist.size()), a, z, b);
  };
  const auto put = [&](int p, std::int8_t c, std::int32_t v, std::int32_t w) {
    int& k = b.fill[std::size_t(p - 1)];
    const std::size_t e = f * std::size_t(p - 1) + std::size_t(k);
    b.codes[e] = c;
    b.entries[2 * e] = v;
    b.entries[2 * e + 1] = w;
    // flush sets this pair's fill back to 0 through the same storage k refers to, so a bin has at
    // least one free place on entry to put.
    if (++k == b.f) flush(p);
  };
  Mp2Record rec(2, std::int64_t(b.nact) * b.nact);
  const std::size_t n = std::size_t(b.nact);
  for (std::int64_t r = 1; r <= nrec; ++r) {
    std::int32_t head[2];
    if (rec.read(htr_unit, r, head, b.hcodes, b.hvalues) != 0)
      fatalerr(1, "mp2bins", " read error on the half-transformed integral file, record", r);
    const std::int32_t mu = head[0], lam = head[1];
    if (mu == -1 && lam == -1) break;
    // For mu = 3 and lam = 5, w1 = 327683 and w2 = 196613. Indices up to 32767 keep the word
    // within 32 bits.
    const std::int32_t w1 = mu + 65536 * lam, w2 = lam + 65536 * mu;
    int p = 0;
    for (std::size_t i = 0; i < n && p < plast; ++i)
      for (std::size_t j = 0; j <= i; ++j) {
        // p is counted even for skipped pairs, so that it stays equal to i(i-1)/2 + j in 1-based
        // terms.
        if (++p < pfirst) continue;
        if (p > plast) break;
        const std::size_t ij = i + n * j, ji = j + n * i;
        if (b.hvalues[ij] != 0 || b.hcodes[ij] != 0) put(p, b.hcodes[ij], b.hvalues[ij], w1);
        // The transposed element belongs at (lam, mu). When mu = lam it would land on the place
        // just filled, so it is left out.
        if (mu != lam && (b.hvalues[ji] != 0 || b.hcodes[ji] != 0)) put(p, b.hcodes[ji], b.hvalues[ji], w2);
      }
  }
  // A flush empties all bins of its granule, so this loop adds at most one record per granule.
  for (int p = 1; p <= b.npair; ++p)
    if (b.fill[std::size_t(p - 1)] > 0) flush(p);
  return int(b.reclist.size());
}

void mp2trans(int ncf, int g, int bins_unit, int written, double t, int nsym, const int* orbimg,
              const int* funimg, std::span<double> X, Mp2Bins& b) {
  const int first = b.gr.first[std::size_t(g - 1)], last = b.gr.last[std::size_t(g - 1)];
  const std::size_t n = std::size_t(ncf), f = std::size_t(b.f), n_rec = f * std::size_t(b.gr.P);
  std::fill(X.begin(), X.begin() + std::ptrdiff_t(n * n * std::size_t(last - first + 1)), 0.0);
  for (int r = 1; r <= written; ++r) {
    if (b.reclist[std::size_t(r - 1)] != g) continue;
    if (io::read_direct(bins_unit, r, b.record) != 0) fatalerr(1, "mp2trans", " read error on the bin file, record", r);
    const std::byte* rb = b.record.data();
    for (int p = first; p <= last; ++p) {
      int i = 0, j = 0;
      mp2pairij(p, i, j);
      double* x = X.data() + n * n * std::size_t(p - first);
      const std::size_t off = f * std::size_t(p - first);
      for (std::size_t e = 0; e < f; ++e) {
        std::int8_t c;
        std::int32_t ent[2];
        std::memcpy(&c, rb + off + e, 1);
        std::memcpy(ent, rb + n_rec + 8 * (off + e), 8);
        // The cast restores the sign of the low half and the shift that of the high half. A zero
        // index marks padding, since real indices start at 1.
        const int row = std::int16_t(ent[1] & 0xFFFF), col = std::int16_t(ent[1] >> 16);
        if (row == 0 || col == 0) continue;
        if (row < 0 || row > ncf || col < 0 || col > ncf) fatalerr(1, "mp2trans", "wrong index", row, ncf);
        const double v = t * mp2unpack(c, ent[0]);
        x[std::size_t(row - 1) + n * std::size_t(col - 1)] = v;
        for (int k = 0; k < nsym; ++k) {
          const int a = funimg[k + 7 * (row - 1)], bb = funimg[k + 7 * (col - 1)];
          double vv = (a < 0) != (bb < 0) ? -v : v;
          // An image that falls on the element itself is skipped, so the stored value stands.
          // Elements are assigned, not summed, so reaching one place by several images does not
          // count it twice.
          if (std::abs(a) == row && std::abs(bb) == col) continue;
          if (orbimg[k + nsym * (i - 1)] < 0) vv = -vv;
          if (orbimg[k + nsym * (j - 1)] < 0) vv = -vv;
          x[std::size_t(std::abs(a) - 1) + n * std::size_t(std::abs(bb) - 1)] = vv;
        }
      }
    }
  }
}

}  // namespace xal
